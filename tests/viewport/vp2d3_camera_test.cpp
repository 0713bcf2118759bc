// Viewport camera: the record's mapping, set-up, clamps, getters, conversions.
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "viewport/vp2d3.h"

namespace {

// Lets a unique_ptr free the record through VP2D3_Release_f64, so every Camera in these tests is
// released when it leaves scope, including when an assertion ends the test early.
struct RecordDeleter {
  void operator()(_VP2D3_VIEWPORT_F64* vp) const { VP2D3_Release_f64(vp); }
};
using Camera = std::unique_ptr<_VP2D3_VIEWPORT_F64, RecordDeleter>;

// The result is not checked here; the tests that go on to read fields first assert that it is not
// null.
Camera MakeCamera() { return Camera(VP2D3_Create_f64()); }

// The conversion runs in place, with the same vector as input and output, and its returned pointer
// is dereferenced, so the call must hand back its output argument.
_FM3DVEC2_F64 ToWorld(const _VP2D3_VIEWPORT_F64* vp, double x, double y) {
  _FM3DVEC2_F64 p{x, y};
  return *VP2D3_Screen_ToWorld_f64(vp, &p, &p);
}

// The reverse of ToWorld, with the same in-place call and the same reliance on the returned output
// pointer.
_FM3DVEC2_F64 ToScreen(const _VP2D3_VIEWPORT_F64* vp, double u, double v) {
  _FM3DVEC2_F64 p{u, v};
  return *VP2D3_World_ToScreen_f64(vp, &p, &p);
}

// Reads the nine members as an array starting at m00, which needs m00 to m22 to be laid out in row
// order with no gaps.
const double* El(const _FM3DMATRIX3X3_F64& m) { return &m.m00; }

// With a tolerance of 0, EXPECT_NEAR demands equal values, which several tests use to require
// bit-identical matrices.
void ExpectNearMatrix(const _FM3DMATRIX3X3_F64& a, const _FM3DMATRIX3X3_F64& b, double tol) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(El(a)[i], El(b)[i], tol) << "element " << i;
}

// In row-major 3x3 order the diagonal is at indices 0, 4 and 8, the ones with i % 4 == 0; they
// must be 1 and all others 0.
void ExpectIdentity(const _FM3DMATRIX3X3_F64& m, double tol) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(El(m)[i], (i % 4 == 0) ? 1.0 : 0.0, tol) << "element " << i;
}

// Every inverse member is its partner's inverse; the combined matrices are
// the products of their parts.
void ExpectInvariants(const _VP2D3_VIEWPORT_F64* vp) {
  // Each pair is a matrix and its inverse. The last pair checks that the two combined matrices
  // undo each other.
  const std::pair<const _FM3DMATRIX3X3_F64*, const _FM3DMATRIX3X3_F64*> pairs[] = {
      {&vp->world_mx, &vp->world_inv_mx},
      {&vp->camera_mx, &vp->camera_inv_mx},
      {&vp->projection_mx, &vp->projection_inv_mx},
      {&vp->screen_mx, &vp->screen_inv_mx},
      {&vp->screen_to_world_mx, &vp->world_to_screen_mx},
  };
  // Each product must be the identity to within 1e-9.
  for (const auto& [m, inv] : pairs) {
    _FM3DMATRIX3X3_F64 p;
    FM3DMatrix3x3Multiply_f64(&p, m, inv);
    ExpectIdentity(p, 1e-9);
  }
  // Rebuilds world-to-screen as world times inverse camera times projection times screen,
  // multiplied left to right. This rounds differently from the record's own grouping, so an exact
  // match is not expected.
  _FM3DMATRIX3X3_F64 w;
  FM3DMatrix3x3Multiply_f64(&w, &vp->world_mx, &vp->camera_inv_mx);
  FM3DMatrix3x3Multiply_f64(&w, &w, &vp->projection_mx);
  FM3DMatrix3x3Multiply_f64(&w, &w, &vp->screen_mx);
  // Row 2 holds the translation (m20, m21), and pixel offsets in the hundreds carry larger
  // absolute error. The tolerance therefore grows with them: for example m20 = 330 and m21 = 260
  // give about 5.9e-7.
  ExpectNearMatrix(w, vp->world_to_screen_mx, 1e-9 * (1 + std::fabs(w.m20) + std::fabs(w.m21)));
}

TEST(Vp2d3Record, FreshRecordDefaultsAndMapping) {
  Camera vp = MakeCamera();
  ASSERT_TRUE(vp);
  EXPECT_EQ(VP2D3_Screen_Size_Get_W_f64(vp.get()), 800.0);
  EXPECT_EQ(VP2D3_Screen_Size_Get_H_f64(vp.get()), 800.0);
  EXPECT_EQ(VP2D3_Screen_Pos_Get_X_f64(vp.get()), 400.0);
  EXPECT_EQ(VP2D3_Screen_Pos_Get_Y_f64(vp.get()), 300.0);
  EXPECT_EQ(VP2D3_Camera_Scl_Get_X_f64(vp.get()), 1.0);
  EXPECT_EQ(VP2D3_World_Scl_Get_Y_f64(vp.get()), 1.0);
  ExpectIdentity(vp->world_mx, 0);
  ExpectIdentity(vp->camera_mx, 0);

  // On the default record the 800x800 screen sits at (400, 300). Its centre, 400 + 400 and 300 +
  // 400, gives (800, 700), which maps to the world origin. The top-left corner maps to (-0.5,
  // 0.5), so one screen height spans one world unit and world y grows upwards.
  const struct { double px, py, u, v; } cases[] = {{800, 700, 0, 0}, {400, 300, -0.5, 0.5}, {1200, 1100, 0.5, -0.5}};
  for (const auto& c : cases) {
    // World values are near 1 and are checked to 1e-12; pixel values are in the hundreds and get
    // 1e-9.
    const _FM3DVEC2_F64 w = ToWorld(vp.get(), c.px, c.py);
    EXPECT_NEAR(w.x, c.u, 1e-12) << c.px << "," << c.py;
    EXPECT_NEAR(w.y, c.v, 1e-12) << c.px << "," << c.py;
    const _FM3DVEC2_F64 s = ToScreen(vp.get(), c.u, c.v);
    EXPECT_NEAR(s.x, c.px, 1e-9);
    EXPECT_NEAR(s.y, c.py, 1e-9);
  }
  ExpectInvariants(vp.get());
}

// Sets up the screen at the origin, the world offset by -0.5 so that the unit square is centred on
// the world origin, and the camera scaled by s on both axes.
TEST(Vp2d3Record, ApplicationSetUpCentresTheUnitSquare) {
  const struct { double w, h, s; } cases[] = {{900, 600, 1.3}, {600, 900, 1.95}, {1920, 1080, 0.25}, {1, 1, 1}};
  for (const auto& c : cases) {
    Camera vp = MakeCamera();
    VP2D3_Screen_Set_f64(vp.get(), c.w, c.h, 0, 0);
    VP2D3_World_Set_f64(vp.get(), 1, 1, 0, -0.5, -0.5);
    VP2D3_Camera_Set_f64(vp.get(), c.s, c.s, 0, 0, 0);
    // The screen centre lands on (0.5, 0.5), the middle of the square, for wide, tall and
    // one-pixel screens alike.
    const _FM3DVEC2_F64 centre = ToWorld(vp.get(), c.w / 2, c.h / 2);
    EXPECT_NEAR(centre.x, 0.5, 1e-12);
    EXPECT_NEAR(centre.y, 0.5, 1e-12);
    // The unit square spans H / s pixels and object y grows upwards.
    const _FM3DVEC2_F64 bottom = ToScreen(vp.get(), 0.5, 0);
    const _FM3DVEC2_F64 top = ToScreen(vp.get(), 0.5, 1);
    // For 900x600 at s = 1.3 the square is about 461.5 pixels tall (600 / 1.3). The tolerance
    // scales with h.
    EXPECT_NEAR(bottom.y - top.y, c.h / c.s, 1e-9 * c.h);
    const _FM3DVEC2_F64 left = ToScreen(vp.get(), 0, 0.5);
    const _FM3DVEC2_F64 right = ToScreen(vp.get(), 1, 0.5);
    // The width is also h / s rather than w / s, because the projection scales x by h / w. The
    // square therefore stays square on a non-square screen.
    EXPECT_NEAR(right.x - left.x, c.h / c.s, 1e-9 * c.h);
    ExpectInvariants(vp.get());
  }
}

TEST(Vp2d3Record, ScreenSizeIsKeptAtLeastOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Any size under 1 is stored as 1, including 0, negatives and 0.5. Values of 1.5 and above are
  // kept exactly, so this is a lower bound with no rounding.
  const struct { double in, stored; } cases[] = {{0, 1}, {-10, 1}, {0.5, 1}, {1, 1}, {1.5, 1.5}, {4000, 4000}};
  for (const auto& c : cases) {
    Camera vp = MakeCamera();
    VP2D3_Screen_Set_f64(vp.get(), c.in, c.in, 7, -3);
    EXPECT_EQ(VP2D3_Screen_Size_Get_W_f64(vp.get()), c.stored);
    EXPECT_EQ(VP2D3_Screen_Size_Get_H_f64(vp.get()), c.stored);
    EXPECT_EQ(VP2D3_Screen_Pos_Get_X_f64(vp.get()), 7);
    EXPECT_EQ(VP2D3_Screen_Pos_Get_Y_f64(vp.get()), -3);
    // Size_Set clamps each axis on its own: the clamped width sits beside an unchanged height of
    // 5.
    VP2D3_Screen_Size_Set_f64(vp.get(), c.in, 5);
    EXPECT_EQ(VP2D3_Screen_Size_Get_W_f64(vp.get()), c.stored);
    EXPECT_EQ(VP2D3_Screen_Size_Get_H_f64(vp.get()), 5);
  }
  Camera vp = MakeCamera();
  // A NaN width is stored as NaN; the lower bound does not replace it.
  VP2D3_Screen_Size_Set_f64(vp.get(), nan, 3);
  EXPECT_TRUE(std::isnan(VP2D3_Screen_Size_Get_W_f64(vp.get())));
  // The position is not clamped.
  VP2D3_Screen_Pos_Set_f64(vp.get(), -50, -0.25);
  _FM3DVEC2_F64 pos;
  // The getter fills the caller's vector and returns that same pointer.
  EXPECT_EQ(VP2D3_Screen_Pos_Get_f64(vp.get(), &pos), &pos);
  EXPECT_EQ(pos.x, -50);
  EXPECT_EQ(pos.y, -0.25);
}

TEST(Vp2d3Record, ScalesAreClampedAwayFromZeroKeepingTheirSign) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Magnitudes are held within [1e-20, 1e20] and keep their sign. Both 0 and -0.0 become +1e-20,
  // -1e-30 becomes -1e-20, and ±1e30 become ±1e20. Values already inside the range are stored
  // unchanged.
  const struct {
    double in, stored;
  } cases[] = {{0, 1e-20}, {-0.0, 1e-20}, {-1e-30, -1e-20}, {1e30, 1e20},  {-1e30, -1e20},
               {-5, -5},   {3, 3},        {1e-20, 1e-20},   {-1e20, -1e20}};
  for (const auto& c : cases) {
    Camera vp = MakeCamera();
    VP2D3_Camera_Set_f64(vp.get(), c.in, c.in, 0.25, -3, 4);
    EXPECT_EQ(VP2D3_Camera_Scl_Get_X_f64(vp.get()), c.stored) << c.in;
    EXPECT_EQ(VP2D3_Camera_Scl_Get_Y_f64(vp.get()), c.stored) << c.in;
    // Each axis is clamped separately: x = 2 is kept while y takes the clamped value.
    VP2D3_World_Scl_Set_f64(vp.get(), 2, c.in);
    EXPECT_EQ(VP2D3_World_Scl_Get_X_f64(vp.get()), 2);
    EXPECT_EQ(VP2D3_World_Scl_Get_Y_f64(vp.get()), c.stored) << c.in;
    // Rotations and positions are stored as given.
    EXPECT_EQ(VP2D3_Camera_Rot_Get_f64(vp.get()), 0.25);
    EXPECT_EQ(VP2D3_Camera_Pos_Get_X_f64(vp.get()), -3);
    EXPECT_EQ(VP2D3_Camera_Pos_Get_Y_f64(vp.get()), 4);
  }
  // NaN passes through both helpers. The plain range helper pins -2 to 0 and 2 to 1.
  EXPECT_TRUE(std::isnan(__VP2D__LimitToRange_bySign_f64(nan, 1e-20, 1e20)));
  EXPECT_TRUE(std::isnan(__VP2D__LimitToRange_f64(nan, 0, 1)));
  EXPECT_EQ(__VP2D__LimitToRange_f64(-2, 0, 1), 0);
  EXPECT_EQ(__VP2D__LimitToRange_f64(2, 0, 1), 1);
}

TEST(Vp2d3Record, SettersStoreAndRebuild) {
  Camera vp = MakeCamera();
  VP2D3_Screen_Set_f64(vp.get(), 640, 480, 10, 20);
  VP2D3_World_Set_f64(vp.get(), 2, 3, 0.5, -1, 2);
  VP2D3_Camera_Scl_Set_f64(vp.get(), 1.5, 2.5);
  VP2D3_Camera_Rot_Set_f64(vp.get(), -0.75);
  // Setters return the address of the record's world_to_screen_mx, the last matrix they rebuild.
  _FM3DMATRIX3X3_F64* ret = VP2D3_Camera_Pos_Set_f64(vp.get(), 0.3, -0.2);
  EXPECT_EQ(ret, &vp->world_to_screen_mx);
  VP2D3_World_Rot_Set_f64(vp.get(), 1.25);
  VP2D3_World_Pos_Set_f64(vp.get(), 4, 5);
  EXPECT_EQ(VP2D3_World_Rot_Get_f64(vp.get()), 1.25);
  EXPECT_EQ(VP2D3_World_Pos_Get_X_f64(vp.get()), 4);
  EXPECT_EQ(VP2D3_World_Pos_Get_Y_f64(vp.get()), 5);

  // Each part matrix must equal, with zero tolerance, the one the Create function builds from the
  // stored values. The setters must therefore produce the same bits.
  _FM3DMATRIX3X3_F64 expect;
  VP2D3_CameraMatrix_Create_f64(&expect, 1.5, 2.5, -0.75, 0.3, -0.2);
  ExpectNearMatrix(vp->camera_mx, expect, 0);
  VP2D3_CameraMatrix_Create_f64(&expect, 2, 3, 1.25, 4, 5);
  ExpectNearMatrix(vp->world_mx, expect, 0);
  VP2D3_ScreenMatrix_Create_f64(&expect, 640, 480, 10, 20);
  ExpectNearMatrix(vp->screen_mx, expect, 0);
  // For 640x480 at (10, 20): m00 is the width, and m11 is the negated height, which turns world-up
  // into screen-up. The translation is position plus half the size: 10 + 320 = 330 and 20 + 240 =
  // 260.
  EXPECT_EQ(expect.m00, 640);
  EXPECT_EQ(expect.m11, -480);
  EXPECT_EQ(expect.m20, 330);
  EXPECT_EQ(expect.m21, 260);
  VP2D3_ProjectionMatrix_Create_f64(&expect, 640, 480);
  ExpectNearMatrix(vp->projection_mx, expect, 0);
  // The x factor is 480 / 640 = 0.75 and the y factor is 1, so both axes are measured in units of
  // screen height.
  EXPECT_EQ(expect.m00, 0.75);
  EXPECT_EQ(expect.m11, 1);
  ExpectInvariants(vp.get());
}

// The combined matrices are grouped from the right (pixels: inverse screen
// times (inverse projection times (camera times inverse world))); a plain
// left-to-right chain rounds differently, and the preview's edge pixels follow
// these exact bits.
TEST(Vp2d3Record, CombinedMatricesAreGroupedFromTheRight) {
  const struct {
    double w, h, x, y, cs, ca, cx, cy, wa;
  } cases[] = {{900, 600, 0, 0, 1.3, 0.7, 0.2, -0.1, 0}, {333, 217, 5, -9, 0.37, -2.5, 0.01, 0.3, 0.4}};
  for (const auto& c : cases) {
    Camera vp = MakeCamera();
    VP2D3_Screen_Set_f64(vp.get(), c.w, c.h, c.x, c.y);
    VP2D3_World_Set_f64(vp.get(), 1.1, 0.9, c.wa, -0.5, -0.5);
    VP2D3_Camera_Set_f64(vp.get(), c.cs, c.cs * 1.5, c.ca, c.cx, c.cy);
    // Returns the product by value, relying on the multiply returning its output pointer.
    auto mul = [](const _FM3DMATRIX3X3_F64& a, const _FM3DMATRIX3X3_F64& b) {
      _FM3DMATRIX3X3_F64 r;
      return *FM3DMatrix3x3Multiply_f64(&r, &a, &b);
    };
    // The nesting groups the products from the right, and the zero tolerance demands the same bits
    // as the record's stored matrices.
    const _FM3DMATRIX3X3_F64 to_object =
        mul(vp->screen_inv_mx, mul(vp->projection_inv_mx, mul(vp->camera_mx, vp->world_inv_mx)));
    const _FM3DMATRIX3X3_F64 to_pixel =
        mul(vp->world_mx, mul(vp->camera_inv_mx, mul(vp->projection_mx, vp->screen_mx)));
    ExpectNearMatrix(vp->screen_to_world_mx, to_object, 0);
    ExpectNearMatrix(vp->world_to_screen_mx, to_pixel, 0);
  }
}

TEST(Vp2d3Record, MatrixGettersCopyWhatIsAskedFor) {
  Camera vp = MakeCamera();
  // Uses a rotated, scaled and moved camera so that no matrix under test is the identity.
  VP2D3_Camera_Set_f64(vp.get(), 2, 2, 0.5, 1, 1);
  using Getter = _FM3DMATRIX3X3_F64* (*)(const _VP2D3_VIEWPORT_F64*, _FM3DMATRIX3X3_F64*, _FM3DMATRIX3X3_F64*);
  const struct {
    Getter get;
    const _FM3DMATRIX3X3_F64* m;
    const _FM3DMATRIX3X3_F64* inv;
  } cases[] = {
      {VP2D3_Screen_Matrix_Get_f64, &vp->screen_mx, &vp->screen_inv_mx},
      {VP2D3_Projection_Matrix_Get_f64, &vp->projection_mx, &vp->projection_inv_mx},
      {VP2D3_Camera_Matrix_Get_f64, &vp->camera_mx, &vp->camera_inv_mx},
      {VP2D3_World_Matrix_Get_f64, &vp->world_mx, &vp->world_inv_mx},
  };
  for (const auto& c : cases) {
    _FM3DMATRIX3X3_F64 out, inv;
    // A scaling of 9s serves as a sentinel, so an output the getter did not write can be detected.
    FM3DMatrix3x3Scaling_f64(&out, 9, 9, 9);
    const _FM3DMATRIX3X3_F64 untouched = out;
    // With both outputs null the getter returns null. If only the inverse is asked for, it returns
    // the inverse pointer; otherwise it returns the matrix pointer.
    EXPECT_EQ(c.get(vp.get(), nullptr, nullptr), nullptr);
    EXPECT_EQ(c.get(vp.get(), nullptr, &inv), &inv);
    ExpectNearMatrix(inv, *c.inv, 0);
    // Resets the sentinel so the next call can show that asking only for the matrix leaves the
    // inverse untouched.
    FM3DMatrix3x3Scaling_f64(&inv, 9, 9, 9);
    EXPECT_EQ(c.get(vp.get(), &out, nullptr), &out);
    ExpectNearMatrix(out, *c.m, 0);
    ExpectNearMatrix(inv, untouched, 0);
    EXPECT_EQ(c.get(vp.get(), &out, &inv), &out);
    ExpectNearMatrix(inv, *c.inv, 0);
  }
  _FM3DMATRIX3X3_F64 m;
  // The combined-matrix getters take one output each and return it.
  EXPECT_EQ(VP2D3_Screen_ToWorld_Matrix_Get_f64(vp.get(), &m), &m);
  ExpectNearMatrix(m, vp->screen_to_world_mx, 0);
  EXPECT_EQ(VP2D3_World_ToScreen_Get_Mx_f64(vp.get(), &m), &m);
  ExpectNearMatrix(m, vp->world_to_screen_mx, 0);
}

TEST(Vp2d3Record, SinglePrecisionConversionsRoundTheDoubleResult) {
  Camera vp = MakeCamera();
  VP2D3_Screen_Set_f64(vp.get(), 333, 217, 0, 0);
  VP2D3_World_Set_f64(vp.get(), 1, 1, 0, -0.5, -0.5);
  VP2D3_Camera_Set_f64(vp.get(), 1.3, 1.3, 0.1, 0.01, -0.02);
  _FM3DVEC2_F32 p{12.5f, 100.25f};
  _FM3DVEC2_F64 d{12.5, 100.25};
  VP2D3_Screen_ToWorld_f64(vp.get(), &d, &d);
  // The float version must equal the double result rounded to float, which shows that the
  // arithmetic is done in double.
  EXPECT_EQ(VP2D3_Screen_ToWorld_f64_f32(vp.get(), &p, &p), &p);
  EXPECT_EQ(p.x, static_cast<float>(d.x));
  EXPECT_EQ(p.y, static_cast<float>(d.y));
  VP2D3_World_ToScreen_f64(vp.get(), &d, &d);
  // The world point went through float rounding, so the round trip only comes back to within 1e-4
  // of the original pixel.
  VP2D3_World_ToScreen_f64_f32(vp.get(), &p, &p);
  EXPECT_NEAR(p.x, 12.5f, 1e-4);
  EXPECT_NEAR(p.y, 100.25f, 1e-4);
}

TEST(Vp2d3Holder, AllReferencesPointAtTheHolder) {
  Camera record = MakeCamera();
  // Every view member of the holder points back at the holder, so any view reaches the same
  // camera_record.
  T_Viewport2D3_F64 holder(record.get());
  EXPECT_EQ(holder.camera_record, record.get());
  EXPECT_EQ(holder.__view_ref0, &holder);
  EXPECT_EQ(holder.screen_view, &holder);
  EXPECT_EQ(holder.__view_ref2, &holder);
  EXPECT_EQ(holder.camera_view, &holder);
  EXPECT_EQ(holder.world_view, &holder);
  // The default width of 800 read through screen_view confirms the link to the record.
  EXPECT_EQ(VP2D3_Screen_Size_Get_W_f64(holder.screen_view->camera_record), 800.0);
  // Releasing null must return without effect.
  VP2D3_Release_f64(nullptr);
}

}  // namespace
