/*
 * Keeps a viewport record's four transforms (screen, projection, camera, world) and its two
 * combined pixel/object matrices in step with their stored parameters. Every setter writes
 * parameters, rebuilds the matrix and inverse of the group it touched, and then calls
 * VP2D3__Update_Final_Mx_f64, which reads all eight group matrices, so the combined matrices must
 * be rebuilt last. The camera and the world share one code path, chosen by a Group of member
 * pointers, and a macro stamps out the public functions for each. Zoom and roll first find the
 * world point under a pixel through the combined pixel-to-object matrix, then move the camera so
 * that point stays put.
 */
#include "viewport/vp2d3.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Scale magnitudes are held in [1e-20, 1e20], so a zero scale cannot make a group matrix singular.
constexpr double kScaleMin = 1e-20;
constexpr double kScaleMax = 1e20;

inline void SetVec(_FM3DVEC2_F64* v, double x, double y) {
  v->x = x;
  v->y = y;
}

// Keeps the sign and clamps the magnitude: 0 becomes 1e-20, -3e25 becomes -1e20, and 2.5 is
// unchanged; NaN passes through.
inline double ClampScale(double v) { return __VP2D__LimitToRange_bySign_f64(v, kScaleMin, kScaleMax); }

// Screen sizes below 1, including 0 and negatives, become 1, so h / w in the projection and the
// screen inverse stay finite; NaN passes.
inline double AtLeastOne(double v) { return v < 1.0 ? 1.0 : v; }

// Either output may be null. Returns out when given, else out_inv, so two null outputs yield null.
inline _FM3DMATRIX3X3_F64* CopyPair(const _FM3DMATRIX3X3_F64* m, const _FM3DMATRIX3X3_F64* inv, _FM3DMATRIX3X3_F64* out,
                                    _FM3DMATRIX3X3_F64* out_inv) {
  if (out) FM3DMatrix3x3_Copy_f64(out, m);
  if (out_inv) FM3DMatrix3x3_Copy_f64(out_inv, inv);
  return out ? out : out_inv;
}

// The camera and the world groups share every operation; a group names the
// members it works on.
struct Group {
  // These are pointers to members, applied as vp->*g.scale, so one function body serves whichever
  // record fields the group names.
  _FM3DVEC2_F64 _VP2D3_VIEWPORT_F64::*scale;
  double _VP2D3_VIEWPORT_F64::*rotation;
  _FM3DVEC2_F64 _VP2D3_VIEWPORT_F64::*position;
  // mx maps the group's space to its parent (object to world, or camera to world), and inv_mx must
  // stay its inverse, which UpdateGroup maintains.
  _FM3DMATRIX3X3_F64 _VP2D3_VIEWPORT_F64::*mx;
  _FM3DMATRIX3X3_F64 _VP2D3_VIEWPORT_F64::*inv_mx;
};

// Every public Camera and World function passes one of these two constants; they differ only in
// which record fields they name.
constexpr Group kCamera{&_VP2D3_VIEWPORT_F64::camera_scale, &_VP2D3_VIEWPORT_F64::camera_rotation,
                        &_VP2D3_VIEWPORT_F64::camera_position, &_VP2D3_VIEWPORT_F64::camera_mx,
                        &_VP2D3_VIEWPORT_F64::camera_inv_mx};
constexpr Group kWorld{&_VP2D3_VIEWPORT_F64::world_scale, &_VP2D3_VIEWPORT_F64::world_rotation,
                       &_VP2D3_VIEWPORT_F64::world_position, &_VP2D3_VIEWPORT_F64::world_mx,
                       &_VP2D3_VIEWPORT_F64::world_inv_mx};

// Recomputes mx as S(scale) * R(rotation) * T(position), then its inverse from it. The combined
// matrices are left untouched, so callers must follow with the final step.
_VP2D3_VIEWPORT_F64* UpdateGroup(_VP2D3_VIEWPORT_F64* vp, const Group& g) {
  const _FM3DVEC2_F64& s = vp->*g.scale;
  const _FM3DVEC2_F64& p = vp->*g.position;
  VP2D3_CameraMatrix_Create_f64(&(vp->*g.mx), s.x, s.y, vp->*g.rotation, p.x, p.y);
  FM3DMatrix3x3Inverse_f64(&(vp->*g.inv_mx), nullptr, &(vp->*g.mx));
  return vp;
}

// Order matters: the final step reads the group's fresh mx and inv_mx, so the group is rebuilt
// first. Returns the object-to-pixel matrix, as every public setter does.
_FM3DMATRIX3X3_F64* Rebuild(_VP2D3_VIEWPORT_F64* vp, const Group& g) {
  UpdateGroup(vp, g);
  VP2D3__Update_Final_Mx_f64(vp);
  return &vp->world_to_screen_mx;
}

// Scales are clamped keeping their sign, while angle and position are stored unchanged; e.g. sx =
// 0, sy = -4 stores (1e-20, -4).
_FM3DMATRIX3X3_F64* GroupSet(_VP2D3_VIEWPORT_F64* vp, const Group& g, double sx, double sy, double angle, double x,
                             double y) {
  SetVec(&(vp->*g.scale), ClampScale(sx), ClampScale(sy));
  vp->*g.rotation = angle;
  SetVec(&(vp->*g.position), x, y);
  return Rebuild(vp, g);
}

_FM3DMATRIX3X3_F64* GroupSclSet(_VP2D3_VIEWPORT_F64* vp, const Group& g, double sx, double sy) {
  SetVec(&(vp->*g.scale), ClampScale(sx), ClampScale(sy));
  return Rebuild(vp, g);
}

_FM3DMATRIX3X3_F64* GroupRotSet(_VP2D3_VIEWPORT_F64* vp, const Group& g, double angle) {
  vp->*g.rotation = angle;
  return Rebuild(vp, g);
}

_FM3DMATRIX3X3_F64* GroupPosSet(_VP2D3_VIEWPORT_F64* vp, const Group& g, double x, double y) {
  SetVec(&(vp->*g.position), x, y);
  return Rebuild(vp, g);
}

// Stores the decomposed parts through GroupSet, so the scale clamp applies and the group matrix is
// rebuilt from the parts rather than copied from m.
_FM3DMATRIX3X3_F64* GroupMatrixSet(_VP2D3_VIEWPORT_F64* vp, const Group& g, const _FM3DMATRIX3X3_F64* m) {
  double sx, sy, angle, x, y;
  __VP2D3_Set__Mx_InvMX__FromMatrix_f64(nullptr, m, &sx, &sy, &angle, &x, &y);
  return GroupSet(vp, g, sx, sy, angle, x, y);
}

// The world point under pixel (px, py).
_FM3DVEC2_F64* WorldUnderPixel(const _VP2D3_VIEWPORT_F64* vp, _FM3DVEC2_F64* w, double px, double py) {
  SetVec(w, px, py);
  // Goes to object space through the combined matrix, then back out to world space with world_mx,
  // because zoom and roll move the camera in world units.
  FM3DVec2TransformCoord3x3_f64(w, w, &vp->screen_to_world_mx);
  return FM3DVec2TransformCoord3x3_f64(w, w, &vp->world_mx);
}

}  // namespace

// ---- Building blocks -------------------------------------------------------

double __VP2D__LimitToRange_f64(double v, double lo, double hi) { return v < lo ? lo : (hi < v ? hi : v); }

// Negative input is clamped by magnitude into [-hi, -lo]; with lo 1e-20 and hi 1e20, -1e-30 gives
// -1e-20. Zero takes the positive branch and becomes lo.
double __VP2D__LimitToRange_bySign_f64(double v, double lo, double hi) {
  if (v < 0.0) return v < -hi ? -hi : (-lo < v ? -lo : v);
  return __VP2D__LimitToRange_f64(v, lo, hi);
}

// With row vectors, normalised (0, 0) lands at the viewport centre and y flips to point down. E.g.
// w 800, h 600, x 400, y 300: normalised (0.5, 0.5) gives pixel (1200, 300), the top-right corner.
_FM3DMATRIX3X3_F64* VP2D3_ScreenMatrix_Create_f64(_FM3DMATRIX3X3_F64* out, double w, double h, double x, double y) {
  FM3DMatrix3x3Scaling_f64(out, w, -h, 1.0);
  out->m20 = w * 0.5 + x;
  out->m21 = h * 0.5 + y;
  return out;
}

// Camera x is scaled by h / w so that, after the screen scale by w, one camera unit is h pixels on
// both axes. E.g. w 800, h 600: camera x 0.5 becomes 0.375, then 300 pixels.
_FM3DMATRIX3X3_F64* VP2D3_ProjectionMatrix_Create_f64(_FM3DMATRIX3X3_F64* out, double w, double h) {
  return FM3DMatrix3x3Scaling_f64(out, h / w, h / h, 1.0);
}

// In row-vector order a point is scaled, then rotated, then translated, so position is the world
// location of the camera's origin.
_FM3DMATRIX3X3_F64* VP2D3_CameraMatrix_Create_f64(_FM3DMATRIX3X3_F64* out, double sx, double sy, double angle, double x,
                                                  double y) {
  _FM3DMATRIX3X3_F64 r, t;
  FM3DMatrix3x3Scaling_f64(out, sx, sy, 1.0);
  FM3DMatrix3x3RotationZ_f64(&r, angle);
  FM3DMatrix3x3Translation_f64(&t, x, y);
  return FM3DMatrix3x3Multiply_f64(out, FM3DMatrix3x3Multiply_f64(out, out, &r), &t);
}

void __VP2D3_Set__Mx_InvMX__FromMatrix_f64(void* /*unused*/, const _FM3DMATRIX3X3_F64* m, double* sx, double* sy,
                                           double* angle, double* x, double* y) {
  // Divides the homogeneous weight out of all six entries used. E.g. m = S(2, 3) * R(0) * T(5, 7)
  // with m22 = 1 gives angle 0, sx 2, sy 3, x 5, y 7.
  const double s = 1.0 / m->m22;
  const _FM3DVEC2_F64 a{m->m00 * s, m->m01 * s};
  // The angle comes from the first row alone; the second row contributes only its length, so its
  // direction is not used.
  const _FM3DVEC2_F64 b{m->m10 * s, m->m11 * s};
  *angle = std::atan2(a.y, a.x);
  *sx = FM3DVec2Length_f64(&a);
  *sy = FM3DVec2Length_f64(&b);
  *x = m->m20 * s;
  *y = m->m21 * s;
}

// ---- Rebuild steps ---------------------------------------------------------

_VP2D3_VIEWPORT_F64* VP2D3__Update_Screen_Mx_f64(_VP2D3_VIEWPORT_F64* vp) {
  // The screen and projection matrices both depend on screen_size, so this step ends by rebuilding
  // the projection as well.
  VP2D3_ScreenMatrix_Create_f64(&vp->screen_mx, vp->screen_size.x, vp->screen_size.y, vp->screen_pos.x,
                                vp->screen_pos.y);
  FM3DMatrix3x3Inverse_f64(&vp->screen_inv_mx, nullptr, &vp->screen_mx);
  return VP2D3__Update_Projection_Mx_f64(vp);
}

_VP2D3_VIEWPORT_F64* VP2D3__Update_Projection_Mx_f64(_VP2D3_VIEWPORT_F64* vp) {
  VP2D3_ProjectionMatrix_Create_f64(&vp->projection_mx, vp->screen_size.x, vp->screen_size.y);
  FM3DMatrix3x3Inverse_f64(&vp->projection_inv_mx, nullptr, &vp->projection_mx);
  return vp;
}

_VP2D3_VIEWPORT_F64* VP2D3__Update_Camera_Mx_f64(_VP2D3_VIEWPORT_F64* vp) { return UpdateGroup(vp, kCamera); }

_VP2D3_VIEWPORT_F64* VP2D3__Update_World_Mx_f64(_VP2D3_VIEWPORT_F64* vp) { return UpdateGroup(vp, kWorld); }

// Reads the screen, projection, camera and world matrix pairs, so each must already be current;
// every setter and Do function ends with this step.
_VP2D3_VIEWPORT_F64* VP2D3__Update_Final_Mx_f64(_VP2D3_VIEWPORT_F64* vp) {
  _FM3DMATRIX3X3_F64 t;
  // Pixels -> normalised screen -> camera -> world -> object.
  FM3DMatrix3x3Multiply_f64(&t, &vp->camera_mx, &vp->world_inv_mx);
  // Row vectors apply the leftmost matrix first, so screen_inv_mx ends up leftmost in
  // screen_to_world_mx and world_mx leftmost in world_to_screen_mx.
  FM3DMatrix3x3Multiply_f64(&t, &vp->projection_inv_mx, &t);
  FM3DMatrix3x3Multiply_f64(&vp->screen_to_world_mx, &vp->screen_inv_mx, &t);
  // Object -> world -> camera -> normalised screen -> pixels.
  FM3DMatrix3x3Multiply_f64(&t, &vp->projection_mx, &vp->screen_mx);
  FM3DMatrix3x3Multiply_f64(&t, &vp->camera_inv_mx, &t);
  FM3DMatrix3x3Multiply_f64(&vp->world_to_screen_mx, &vp->world_mx, &t);
  return vp;
}

// ---- Life ------------------------------------------------------------------

_VP2D3_VIEWPORT_F64* VP2D3_Create_f64() {
  // calloc zero-fills, so rotations and positions start at 0 and only the nonzero defaults are set
  // below.
  auto* vp = static_cast<_VP2D3_VIEWPORT_F64*>(std::calloc(1, sizeof(_VP2D3_VIEWPORT_F64)));
  if (!vp) return nullptr;
  SetVec(&vp->screen_size, 800.0, 800.0);
  SetVec(&vp->screen_pos, 400.0, 300.0);
  SetVec(&vp->camera_scale, 1.0, 1.0);
  SetVec(&vp->world_scale, 1.0, 1.0);
  // The world group is not rebuilt below; identity already matches its defaults of scale 1,
  // rotation 0 and position 0.
  for (_FM3DMATRIX3X3_F64* m :
       {&vp->world_mx, &vp->world_inv_mx, &vp->camera_mx, &vp->camera_inv_mx, &vp->projection_mx,
        &vp->projection_inv_mx, &vp->screen_mx, &vp->screen_inv_mx, &vp->screen_to_world_mx, &vp->world_to_screen_mx})
    FM3DMatrix3x3Identity_f64(m);
  // The group and screen matrices must be current before the final step combines them.
  VP2D3__Update_Camera_Mx_f64(vp);
  VP2D3__Update_Screen_Mx_f64(vp);  // also the projection
  VP2D3__Update_Final_Mx_f64(vp);
  return vp;
}

void VP2D3_Release_f64(_VP2D3_VIEWPORT_F64* vp) { std::free(vp); }

// ---- Screen and projection -------------------------------------------------

_FM3DMATRIX3X3_F64* VP2D3_Screen_Set_f64(_VP2D3_VIEWPORT_F64* vp, double w, double h, double x, double y) {
  // The position is stored first because the size setter performs the whole rebuild for both.
  SetVec(&vp->screen_pos, x, y);
  return VP2D3_Screen_Size_Set_f64(vp, w, h);
}

_FM3DMATRIX3X3_F64* VP2D3_Screen_Size_Set_f64(_VP2D3_VIEWPORT_F64* vp, double w, double h) {
  // Rebuilds the screen and the projection, which follows the size, then the combined matrices.
  SetVec(&vp->screen_size, AtLeastOne(w), AtLeastOne(h));
  VP2D3__Update_Screen_Mx_f64(vp);
  VP2D3__Update_Final_Mx_f64(vp);
  return &vp->world_to_screen_mx;
}

_FM3DMATRIX3X3_F64* VP2D3_Screen_Pos_Set_f64(_VP2D3_VIEWPORT_F64* vp, double x, double y) {
  SetVec(&vp->screen_pos, x, y);
  VP2D3__Update_Screen_Mx_f64(vp);
  VP2D3__Update_Final_Mx_f64(vp);
  return &vp->world_to_screen_mx;
}

double VP2D3_Screen_Size_Get_W_f64(const _VP2D3_VIEWPORT_F64* vp) { return vp->screen_size.x; }
double VP2D3_Screen_Size_Get_H_f64(const _VP2D3_VIEWPORT_F64* vp) { return vp->screen_size.y; }
double VP2D3_Screen_Pos_Get_X_f64(const _VP2D3_VIEWPORT_F64* vp) { return vp->screen_pos.x; }
double VP2D3_Screen_Pos_Get_Y_f64(const _VP2D3_VIEWPORT_F64* vp) { return vp->screen_pos.y; }

_FM3DVEC2_F64* VP2D3_Screen_Size_Get_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DVEC2_F64* out) {
  *out = vp->screen_size;
  return out;
}

_FM3DVEC2_F64* VP2D3_Screen_Pos_Get_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DVEC2_F64* out) {
  *out = vp->screen_pos;
  return out;
}

_FM3DMATRIX3X3_F64* VP2D3_Screen_Matrix_Get_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DMATRIX3X3_F64* out,
                                                _FM3DMATRIX3X3_F64* out_inv) {
  return CopyPair(&vp->screen_mx, &vp->screen_inv_mx, out, out_inv);
}

_FM3DMATRIX3X3_F64* VP2D3_Projection_Matrix_Get_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DMATRIX3X3_F64* out,
                                                    _FM3DMATRIX3X3_F64* out_inv) {
  return CopyPair(&vp->projection_mx, &vp->projection_inv_mx, out, out_inv);
}

// ---- Camera and world ------------------------------------------------------

#define VP2D3_DEFINE_TRANSFORM_GROUP_(Group, g)                                                                      \
  _FM3DMATRIX3X3_F64* VP2D3_##Group##_Set_f64(_VP2D3_VIEWPORT_F64* vp, double sx, double sy, double angle, double x, \
                                              double y) {                                                            \
    return GroupSet(vp, g, sx, sy, angle, x, y);                                                                     \
  }                                                                                                                  \
  _FM3DMATRIX3X3_F64* VP2D3_##Group##_Scl_Set_f64(_VP2D3_VIEWPORT_F64* vp, double sx, double sy) {                   \
    return GroupSclSet(vp, g, sx, sy);                                                                               \
  }                                                                                                                  \
  _FM3DMATRIX3X3_F64* VP2D3_##Group##_Rot_Set_f64(_VP2D3_VIEWPORT_F64* vp, double angle) {                           \
    return GroupRotSet(vp, g, angle);                                                                                \
  }                                                                                                                  \
  _FM3DMATRIX3X3_F64* VP2D3_##Group##_Pos_Set_f64(_VP2D3_VIEWPORT_F64* vp, double x, double y) {                     \
    return GroupPosSet(vp, g, x, y);                                                                                 \
  }                                                                                                                  \
  double VP2D3_##Group##_Scl_Get_X_f64(const _VP2D3_VIEWPORT_F64* vp) { return (vp->*g.scale).x; }                   \
  double VP2D3_##Group##_Scl_Get_Y_f64(const _VP2D3_VIEWPORT_F64* vp) { return (vp->*g.scale).y; }                   \
  double VP2D3_##Group##_Rot_Get_f64(const _VP2D3_VIEWPORT_F64* vp) { return vp->*g.rotation; }                      \
  double VP2D3_##Group##_Pos_Get_X_f64(const _VP2D3_VIEWPORT_F64* vp) { return (vp->*g.position).x; }                \
  double VP2D3_##Group##_Pos_Get_Y_f64(const _VP2D3_VIEWPORT_F64* vp) { return (vp->*g.position).y; }                \
  _FM3DMATRIX3X3_F64* VP2D3_##Group##_Matrix_Get_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DMATRIX3X3_F64* out,         \
                                                     _FM3DMATRIX3X3_F64* out_inv) {                                  \
    return CopyPair(&(vp->*g.mx), &(vp->*g.inv_mx), out, out_inv);                                                   \
  }                                                                                                                  \
  _FM3DMATRIX3X3_F64* VP2D3_##Group##_Matrix_Set_f64(_VP2D3_VIEWPORT_F64* vp, const _FM3DMATRIX3X3_F64* m) {         \
    return GroupMatrixSet(vp, g, m);                                                                                 \
  }

// Each expansion defines eleven public functions for one group, which forward to the shared Group
// helpers or read the members the group names.
VP2D3_DEFINE_TRANSFORM_GROUP_(Camera, kCamera)
VP2D3_DEFINE_TRANSFORM_GROUP_(World, kWorld)
#undef VP2D3_DEFINE_TRANSFORM_GROUP_

_FM3DMATRIX3X3_F64* VP2D3_Camera_DoZoom_f64(_VP2D3_VIEWPORT_F64* vp, double dx, double dy, double px, double py) {
  // These are the scale factors; e.g. dx = 0.1 zooms out by 10%, and dx = -1 gives k = 0, which
  // the clamp turns into a scale of 1e-20.
  const double kx = 1.0 + dx, ky = 1.0 + dy;
  _FM3DVEC2_F64 w, d;
  WorldUnderPixel(vp, &w, px, py);
  // The same point in camera space, scaled by k and taken back to the world
  // with the current camera: the shift that keeps it under the pixel.
  _FM3DMATRIX2X2_F64 k;
  FM3DVec2TransformCoord3x3_f64(&d, &w, &vp->camera_inv_mx);
  FM3DVec2Transform2x2_f64(&d, &d, FM3DMatrix2x2Scaling_f64(&k, kx, ky));
  FM3DVec2TransformCoord3x3_f64(&d, &d, &vp->camera_mx);
  // Moving by w - d cancels the drift. E.g. scale 1, no rotation, position 0, w = (2, 0), k = 2
  // gives d = (4, 0) and position (-2, 0), and the pixel again shows world (2, 0).
  vp->camera_position.x += w.x - d.x;
  vp->camera_position.y += w.y - d.y;
  // camera_mx still holds the old camera, which the shift was computed with, until Rebuild applies
  // both the new position and the new scale.
  SetVec(&vp->camera_scale, ClampScale(vp->camera_scale.x * kx), ClampScale(vp->camera_scale.y * ky));
  return Rebuild(vp, kCamera);
}

_FM3DMATRIX3X3_F64* VP2D3_Camera_DoPan_f64(_VP2D3_VIEWPORT_F64* vp, double dx, double dy) {
  const _FM3DMATRIX3X3_F64& m = vp->camera_mx;
  // Rows 0 and 1 of camera_mx are the camera's x and y axes in world units, scale and rotation
  // included, so the pan moves by dx, dy camera units. E.g. scale 2, rotation 0, dx 1 grows
  // position.x by 2.
  _FM3DVEC2_F64 ax{m.m00, m.m01}, ay{m.m10, m.m11};
  FM3DVec2Scale_f64(&ax, &ax, dx);
  FM3DVec2Scale_f64(&ay, &ay, dy);
  vp->camera_position.x += ax.x + ay.x;
  vp->camera_position.y += ax.y + ay.y;
  return Rebuild(vp, kCamera);
}

_FM3DMATRIX3X3_F64* VP2D3_Camera_DoRoll_f64(_VP2D3_VIEWPORT_F64* vp, double angle, double px, double py) {
  _FM3DVEC2_F64 w, d;
  WorldUnderPixel(vp, &w, px, py);
  _FM3DVEC2_F64& pos = vp->camera_position;
  // Rotates the offset from w to the camera position by angle and adds angle to the rotation, so
  // the camera turns about w and w keeps its pixel.
  SetVec(&d, pos.x - w.x, pos.y - w.y);
  _FM3DMATRIX2X2_F64 r;
  FM3DVec2Transform2x2_f64(&d, &d, FM3DMatrix2x2Rotation_f64(&r, angle));
  SetVec(&pos, w.x + d.x, w.y + d.y);
  vp->camera_rotation += angle;
  return Rebuild(vp, kCamera);
}

// ---- Conversions -----------------------------------------------------------

namespace {
// Widens to double for the transform and rounds each result to float. in and out may alias because
// the input is copied before out is written.
_FM3DVEC2_F32* TransformF32(_FM3DVEC2_F32* out, const _FM3DVEC2_F32* in, const _FM3DMATRIX3X3_F64* m) {
  _FM3DVEC2_F64 v{in->x, in->y};
  FM3DVec2TransformCoord3x3_f64(&v, &v, m);
  out->x = static_cast<float>(v.x);
  out->y = static_cast<float>(v.y);
  return out;
}
}  // namespace

_FM3DVEC2_F32* VP2D3_Screen_ToWorld_f64_f32(const _VP2D3_VIEWPORT_F64* vp, _FM3DVEC2_F32* out,
                                            const _FM3DVEC2_F32* in) {
  return TransformF32(out, in, &vp->screen_to_world_mx);
}

_FM3DVEC2_F32* VP2D3_World_ToScreen_f64_f32(const _VP2D3_VIEWPORT_F64* vp, _FM3DVEC2_F32* out,
                                            const _FM3DVEC2_F32* in) {
  return TransformF32(out, in, &vp->world_to_screen_mx);
}

_FM3DMATRIX3X3_F64* VP2D3_Screen_ToWorld_Matrix_Get_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DMATRIX3X3_F64* out) {
  return FM3DMatrix3x3_Copy_f64(out, &vp->screen_to_world_mx);
}

_FM3DMATRIX3X3_F64* VP2D3_World_ToScreen_Get_Mx_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DMATRIX3X3_F64* out) {
  return FM3DMatrix3x3_Copy_f64(out, &vp->world_to_screen_mx);
}
