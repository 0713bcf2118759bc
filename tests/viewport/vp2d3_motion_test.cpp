// Viewport camera: zoom, pan and roll about a pixel, matrix decomposition.
#include <cmath>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "viewport/vp2d3.h"

namespace {

struct RecordDeleter {
  void operator()(_VP2D3_VIEWPORT_F64* vp) const { VP2D3_Release_f64(vp); }
};
using Camera = std::unique_ptr<_VP2D3_VIEWPORT_F64, RecordDeleter>;

_FM3DVEC2_F64 ToWorld(const _VP2D3_VIEWPORT_F64* vp, double x, double y) {
  _FM3DVEC2_F64 p{x, y};
  return *VP2D3_Screen_ToWorld_f64(vp, &p, &p);
}

// A camera as the application sets it up, then moved off its rest position so
// that rotation and translation take part.
Camera SetUpCamera(double angle) {
  // This is the application's set-up: a 900x600 screen, a centred unit square and camera scale
  // 1.3. The angle and the offset (0.2, -0.1) make rotation and translation affect every check.
  Camera vp(VP2D3_Create_f64());
  VP2D3_Screen_Set_f64(vp.get(), 900, 600, 0, 0);
  VP2D3_World_Set_f64(vp.get(), 1, 1, 0, -0.5, -0.5);
  VP2D3_Camera_Set_f64(vp.get(), 1.3, 1.3, angle, 0.2, -0.1);
  return vp;
}

const double* El(const _FM3DMATRIX3X3_F64& m) { return &m.m00; }

struct Pixel {
  double x, y;
};
// The pixels are the screen centre, three corners and one fractional position, so the pivot need
// be neither central nor whole.
constexpr Pixel kPixels[] = {{450, 300}, {0, 0}, {899, 599}, {0, 599}, {123.5, 456.25}};
// The angles are zero, one positive, and one negative beyond -pi/2.
constexpr double kAngles[] = {0.0, 0.7, -2.5};

TEST(Vp2d3Motion, ZoomKeepsThePointUnderThePixel) {
  for (double angle : kAngles) {
    for (const Pixel& px : kPixels) {
      // Each delta is a relative change and the scale becomes scale * (1 + delta). For example,
      // 1.3 with -0.12 gives 1.144, and 3.0 quadruples it.
      for (double delta : {-0.12, 0.12, -0.5, 3.0}) {
        Camera vp = SetUpCamera(angle);
        const _FM3DVEC2_F64 before = ToWorld(vp.get(), px.x, px.y);
        const double scale = VP2D3_Camera_Scl_Get_X_f64(vp.get());
        // Zoom returns the world_to_screen_mx address and must not touch the rotation.
        EXPECT_EQ(VP2D3_Camera_DoZoom_f64(vp.get(), delta, delta, px.x, px.y), &vp->world_to_screen_mx);
        EXPECT_NEAR(VP2D3_Camera_Scl_Get_X_f64(vp.get()), scale * (1 + delta), 1e-15);
        EXPECT_NEAR(VP2D3_Camera_Scl_Get_Y_f64(vp.get()), scale * (1 + delta), 1e-15);
        EXPECT_EQ(VP2D3_Camera_Rot_Get_f64(vp.get()), angle);
        // The world point under the pivot pixel stays put to within 1e-12, so zoom moves the
        // camera position as well as its scale.
        const _FM3DVEC2_F64 after = ToWorld(vp.get(), px.x, px.y);
        EXPECT_NEAR(after.x, before.x, 1e-12) << angle << " " << px.x << "," << px.y << " " << delta;
        EXPECT_NEAR(after.y, before.y, 1e-12) << angle << " " << px.x << "," << px.y << " " << delta;
      }
    }
  }
}

TEST(Vp2d3Motion, ZoomByNotchMultipliesTheScaleAndClamps) {
  Camera vp = SetUpCamera(0);
  VP2D3_Camera_DoZoom_f64(vp.get(), -0.12, -0.12, 450, 300);
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_X_f64(vp.get()), 1.3 * 0.88);
  // Different factors per axis.
  VP2D3_Camera_DoZoom_f64(vp.get(), 1, 0, 450, 300);
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_X_f64(vp.get()), 1.3 * 0.88 * 2);
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_Y_f64(vp.get()), 1.3 * 0.88);
  // A factor of 0 or below is clamped (keeping a negative sign).
  VP2D3_Camera_DoZoom_f64(vp.get(), -1, -3, 10, 10);
  EXPECT_EQ(VP2D3_Camera_Scl_Get_X_f64(vp.get()), 1e-20);
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_Y_f64(vp.get()), 1.3 * 0.88 * -2);
}

TEST(Vp2d3Motion, PanMovesAlongTheCameraAxes) {
  const double h = std::numbers::pi / 2;
  // The camera moves by (dx, dy) times its scale, rotated by its angle. At scale 2 and angle 0, dx
  // = 1 moves x by 2. At pi/2 the same pan moves y by 2, and dy = 1 at scale 3 moves x by -3. At
  // scale 1.3, (-0.5, 0.25) moves by (-0.65, 0.325).
  const struct {
    double scale, angle, dx, dy, move_x, move_y;
  } cases[] = {
      {2, 0, 1, 0, 2, 0}, {2, 0, 0, 1, 0, 2},  {1.3, 0, -0.5, 0.25, -0.65, 0.325},
      {2, h, 1, 0, 0, 2}, {3, h, 0, 1, -3, 0}, {1, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Camera vp(VP2D3_Create_f64());
    VP2D3_Camera_Set_f64(vp.get(), c.scale, c.scale, c.angle, 5, -7);
    // Pan returns the world_to_screen_mx address and leaves the scale alone.
    EXPECT_EQ(VP2D3_Camera_DoPan_f64(vp.get(), c.dx, c.dy), &vp->world_to_screen_mx);
    EXPECT_NEAR(VP2D3_Camera_Pos_Get_X_f64(vp.get()), 5 + c.move_x, 1e-12);
    EXPECT_NEAR(VP2D3_Camera_Pos_Get_Y_f64(vp.get()), -7 + c.move_y, 1e-12);
    EXPECT_EQ(VP2D3_Camera_Scl_Get_X_f64(vp.get()), c.scale);
  }
  // A pan of one viewport height moves the picture by that many pixels.
  Camera vp = SetUpCamera(0);
  const _FM3DVEC2_F64 before = ToWorld(vp.get(), 100, 200);
  // -30 / 600 is thirty pixels as a fraction of the 600-pixel height. The world point that was at
  // x = 100 is afterwards found at x = 130, so a negative dx shifts the picture right.
  VP2D3_Camera_DoPan_f64(vp.get(), -30.0 / 600, 0);
  const _FM3DVEC2_F64 after = ToWorld(vp.get(), 130, 200);
  EXPECT_NEAR(after.x, before.x, 1e-12);
  EXPECT_NEAR(after.y, before.y, 1e-12);
}

TEST(Vp2d3Motion, RollKeepsThePointUnderThePixel) {
  for (double angle : kAngles) {
    for (const Pixel& px : kPixels) {
      Camera vp = SetUpCamera(angle);
      const _FM3DVEC2_F64 before = ToWorld(vp.get(), px.x, px.y);
      // Roll adds 0.4 to the angle and, like zoom, adjusts the position so the point under the
      // pivot pixel stays fixed.
      EXPECT_EQ(VP2D3_Camera_DoRoll_f64(vp.get(), 0.4, px.x, px.y), &vp->world_to_screen_mx);
      EXPECT_DOUBLE_EQ(VP2D3_Camera_Rot_Get_f64(vp.get()), angle + 0.4);
      const _FM3DVEC2_F64 after = ToWorld(vp.get(), px.x, px.y);
      EXPECT_NEAR(after.x, before.x, 1e-12);
      EXPECT_NEAR(after.y, before.y, 1e-12);
    }
  }
}

TEST(Vp2d3Motion, FullTurnRollReturnsToTheSameMatrices) {
  Camera vp = SetUpCamera(0.3);
  // Takes a copy of the whole record before the roll.
  const _VP2D3_VIEWPORT_F64 before = *vp;
  // After a full turn about an off-centre pixel, the camera and combined matrices must come back.
  // Each element is checked relative to its own size.
  VP2D3_Camera_DoRoll_f64(vp.get(), 2 * std::numbers::pi, 321, 123);
  for (const auto member : {&_VP2D3_VIEWPORT_F64::camera_mx, &_VP2D3_VIEWPORT_F64::camera_inv_mx,
                            &_VP2D3_VIEWPORT_F64::screen_to_world_mx, &_VP2D3_VIEWPORT_F64::world_to_screen_mx}) {
    for (int i = 0; i < 9; ++i)
      EXPECT_NEAR(El(vp.get()->*member)[i], El(before.*member)[i], 1e-9 * (1 + std::fabs(El(before.*member)[i])));
  }
}

TEST(Vp2d3Motion, MatrixDecomposition) {
  const double pi = std::numbers::pi;
  // The weight in m22 divides scale and position: weight 2 turns (2, 3) into (1, 1.5) and (5, -4)
  // into (2.5, -2), while weight 0.5 doubles them. Scale (-2, 3) at angle 0 is expected back as
  // (2, 3) at pi.
  const struct {
    double sx, sy, angle, x, y, weight;
    double out_sx, out_sy, out_angle, out_x, out_y;
  } cases[] = {
      {2, 3, 0.7, 5, -4, 1, 2, 3, 0.7, 5, -4},
      {2, 3, 0.7, 5, -4, 2, 1, 1.5, 0.7, 2.5, -2},  // weight 2 halves scale and position
      {1, 1, -2.5, 0, 0, 1, 1, 1, -2.5, 0, 0},
      {-2, 3, 0, 1, 1, 1, 2, 3, pi, 1, 1},  // a mirror comes back as a rotation
      {0.5, 0.25, 0, -1, 2, 0.5, 1, 0.5, 0, -2, 4},
  };
  for (const auto& c : cases) {
    _FM3DMATRIX3X3_F64 m;
    VP2D3_CameraMatrix_Create_f64(&m, c.sx, c.sy, c.angle, c.x, c.y);
    // Replaces m22 after the matrix is built, so the weight is the only change.
    m.m22 = c.weight;
    double sx, sy, angle, x, y;
    // Called with no record, only to read back the five decomposed values.
    __VP2D3_Set__Mx_InvMX__FromMatrix_f64(nullptr, &m, &sx, &sy, &angle, &x, &y);
    EXPECT_NEAR(sx, c.out_sx, 1e-12);
    EXPECT_NEAR(sy, c.out_sy, 1e-12);
    EXPECT_NEAR(angle, c.out_angle, 1e-12);
    EXPECT_NEAR(x, c.out_x, 1e-12);
    EXPECT_NEAR(y, c.out_y, 1e-12);

    Camera vp(VP2D3_Create_f64());
    // Matrix_Set stores exactly what the decomposition gave, with no further rounding, and returns
    // the world_to_screen_mx address.
    EXPECT_EQ(VP2D3_Camera_Matrix_Set_f64(vp.get(), &m), &vp->world_to_screen_mx);
    EXPECT_EQ(VP2D3_Camera_Scl_Get_X_f64(vp.get()), sx);
    EXPECT_EQ(VP2D3_Camera_Scl_Get_Y_f64(vp.get()), sy);
    EXPECT_EQ(VP2D3_Camera_Rot_Get_f64(vp.get()), angle);
    EXPECT_EQ(VP2D3_Camera_Pos_Get_X_f64(vp.get()), x);
    EXPECT_EQ(VP2D3_Camera_Pos_Get_Y_f64(vp.get()), y);
    // The world setter decomposes in the same way into the world members.
    VP2D3_World_Matrix_Set_f64(vp.get(), &m);
    EXPECT_EQ(VP2D3_World_Scl_Get_X_f64(vp.get()), sx);
    EXPECT_EQ(VP2D3_World_Rot_Get_f64(vp.get()), angle);
    EXPECT_EQ(VP2D3_World_Pos_Get_Y_f64(vp.get()), y);
  }
  // A decomposed zero scale is clamped like any other.
  _FM3DMATRIX3X3_F64 zero;
  // A zero-scale matrix decomposes to scale 0, which is then clamped to 1e-20 while the position
  // (1, 2) is kept.
  VP2D3_CameraMatrix_Create_f64(&zero, 0, 0, 0, 1, 2);
  Camera vp(VP2D3_Create_f64());
  VP2D3_World_Matrix_Set_f64(vp.get(), &zero);
  EXPECT_EQ(VP2D3_World_Scl_Get_X_f64(vp.get()), 1e-20);
  EXPECT_EQ(VP2D3_World_Pos_Get_X_f64(vp.get()), 1);
}

}  // namespace
