// Viewport camera: maps the pixels of a viewport window to the coordinates of
// a flat object shown in it, and pans, zooms and rolls the view about a pixel.
//
// The record `_VP2D3_VIEWPORT_F64` holds the parameters of four transforms
// (screen, projection, camera, world) and ten 3x3 matrices derived from them.
// Every setter rebuilds its group's matrix pair and both combined matrices
// before it returns, so a point conversion is exactly one matrix transform.
// Matrices are row-major and used with row vectors: p' = p * M, translation in
// the third row.
//
// Spaces: object -> world (world_mx) -> camera (camera_inv_mx; camera_mx maps
// camera to world) -> normalised screen (projection_mx) -> pixels (screen_mx).
// One camera unit spans the viewport height, origin at the viewport centre,
// y up; pixels are y down with the viewport's top-left at `screen_pos`.
//
// Ownership: `VP2D3_Create_f64` allocates the record, `VP2D3_Release_f64`
// frees it. The record holds no other resource.
// Threads: any number of threads may convert points through one record while
// nobody changes it; changes are made only by the owning thread.
#pragma once

#include "math/fm3d.h"

struct _VP2D3_VIEWPORT_F64 {
  _FM3DVEC2_F64 screen_size;                            // W, H in pixels, each kept at least 1
  _FM3DVEC2_F64 screen_pos;                             // pixel position of the top-left corner
  _FM3DVEC2_F64 camera_scale;                           // never 0 (see the scale clamp)
  double camera_rotation;                               // radians
  _FM3DVEC2_F64 camera_position;                        // world units
  _FM3DVEC2_F64 world_scale;                            // same clamp as the camera scale
  double world_rotation;                                // radians
  _FM3DVEC2_F64 world_position;                         // world units
  _FM3DMATRIX3X3_F64 world_mx, world_inv_mx;            // object -> world
  _FM3DMATRIX3X3_F64 camera_mx, camera_inv_mx;          // camera -> world
  _FM3DMATRIX3X3_F64 projection_mx, projection_inv_mx;  // camera -> normalised screen
  _FM3DMATRIX3X3_F64 screen_mx, screen_inv_mx;          // normalised screen -> pixels
  _FM3DMATRIX3X3_F64 screen_to_world_mx;                // pixels -> object
  _FM3DMATRIX3X3_F64 world_to_screen_mx;                // object -> pixels
};

// The holder the application passes around. Every reference points at the
// holder itself; callers reach the record as holder -> view -> camera_record:
// sizes and conversions through `screen_view`, camera changes through
// `camera_view`, world changes through `world_view`. The holder does not own
// a record it is given: its owner releases the record and frees the holder.
class T_Viewport2D3_F64 {
 public:
  explicit T_Viewport2D3_F64(_VP2D3_VIEWPORT_F64* record = nullptr)
      : camera_record(record), __view_ref0(this), screen_view(this), __view_ref2(this), camera_view(this),
        world_view(this) {}
  // Copies would point their references at the original.
  T_Viewport2D3_F64(const T_Viewport2D3_F64&) = delete;
  T_Viewport2D3_F64& operator=(const T_Viewport2D3_F64&) = delete;

  _VP2D3_VIEWPORT_F64* camera_record;
  T_Viewport2D3_F64* __view_ref0;  // unused self-reference
  T_Viewport2D3_F64* screen_view;
  T_Viewport2D3_F64* __view_ref2;  // unused self-reference
  T_Viewport2D3_F64* camera_view;
  T_Viewport2D3_F64* world_view;
};

// ---- Life ------------------------------------------------------------------

// Allocates a zero-filled record with the defaults (screen 800 x 800 at
// (400, 300), scales 1, rotations 0, positions 0) and every matrix built.
// Returns null when memory cannot be obtained.
_VP2D3_VIEWPORT_F64* VP2D3_Create_f64();
// Frees the record; null is allowed.
void VP2D3_Release_f64(_VP2D3_VIEWPORT_F64* vp);

// ---- Screen and projection -------------------------------------------------
// Setters return &vp->world_to_screen_mx.

// screen_pos = (x, y); screen_size = (w, h), each component below 1 raised to 1
// (NaN passes); rebuilds the screen, projection and combined matrices.
_FM3DMATRIX3X3_F64* VP2D3_Screen_Set_f64(_VP2D3_VIEWPORT_F64* vp, double w, double h, double x, double y);
_FM3DMATRIX3X3_F64* VP2D3_Screen_Size_Set_f64(_VP2D3_VIEWPORT_F64* vp, double w, double h);
_FM3DMATRIX3X3_F64* VP2D3_Screen_Pos_Set_f64(_VP2D3_VIEWPORT_F64* vp, double x, double y);
double VP2D3_Screen_Size_Get_W_f64(const _VP2D3_VIEWPORT_F64* vp);
double VP2D3_Screen_Size_Get_H_f64(const _VP2D3_VIEWPORT_F64* vp);
_FM3DVEC2_F64* VP2D3_Screen_Size_Get_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DVEC2_F64* out);
_FM3DVEC2_F64* VP2D3_Screen_Pos_Get_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DVEC2_F64* out);
double VP2D3_Screen_Pos_Get_X_f64(const _VP2D3_VIEWPORT_F64* vp);
double VP2D3_Screen_Pos_Get_Y_f64(const _VP2D3_VIEWPORT_F64* vp);

// Matrix getters copy the matrix to out and its inverse to out_inv, each only
// when its pointer is not null; they return out if not null, else out_inv.
_FM3DMATRIX3X3_F64* VP2D3_Screen_Matrix_Get_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DMATRIX3X3_F64* out,
                                                _FM3DMATRIX3X3_F64* out_inv);
// The projection follows the screen size; it has no setter.
_FM3DMATRIX3X3_F64* VP2D3_Projection_Matrix_Get_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DMATRIX3X3_F64* out,
                                                    _FM3DMATRIX3X3_F64* out_inv);

// ---- Camera and world ------------------------------------------------------
// Scales are clamped away from 0 keeping their sign; rotations and positions
// are stored as given. Matrix_Set decomposes M (weight m22 divided out, shear
// dropped, both scales positive) and stores the parts through the setter.

#define VP2D3_DECLARE_TRANSFORM_GROUP_(Group)                                                                        \
  _FM3DMATRIX3X3_F64* VP2D3_##Group##_Set_f64(_VP2D3_VIEWPORT_F64* vp, double sx, double sy, double angle, double x, \
                                              double y);                                                             \
  _FM3DMATRIX3X3_F64* VP2D3_##Group##_Scl_Set_f64(_VP2D3_VIEWPORT_F64* vp, double sx, double sy);                    \
  _FM3DMATRIX3X3_F64* VP2D3_##Group##_Rot_Set_f64(_VP2D3_VIEWPORT_F64* vp, double angle);                            \
  _FM3DMATRIX3X3_F64* VP2D3_##Group##_Pos_Set_f64(_VP2D3_VIEWPORT_F64* vp, double x, double y);                      \
  double VP2D3_##Group##_Scl_Get_X_f64(const _VP2D3_VIEWPORT_F64* vp);                                               \
  double VP2D3_##Group##_Scl_Get_Y_f64(const _VP2D3_VIEWPORT_F64* vp);                                               \
  double VP2D3_##Group##_Rot_Get_f64(const _VP2D3_VIEWPORT_F64* vp);                                                 \
  double VP2D3_##Group##_Pos_Get_X_f64(const _VP2D3_VIEWPORT_F64* vp);                                               \
  double VP2D3_##Group##_Pos_Get_Y_f64(const _VP2D3_VIEWPORT_F64* vp);                                               \
  _FM3DMATRIX3X3_F64* VP2D3_##Group##_Matrix_Get_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DMATRIX3X3_F64* out,         \
                                                     _FM3DMATRIX3X3_F64* out_inv);                                   \
  _FM3DMATRIX3X3_F64* VP2D3_##Group##_Matrix_Set_f64(_VP2D3_VIEWPORT_F64* vp, const _FM3DMATRIX3X3_F64* m);

VP2D3_DECLARE_TRANSFORM_GROUP_(Camera)
VP2D3_DECLARE_TRANSFORM_GROUP_(World)
#undef VP2D3_DECLARE_TRANSFORM_GROUP_

// Zoom about pixel (px, py) by factors (1 + dx, 1 + dy) of the camera scale:
// the object point under that pixel stays there (unless the clamp engages).
// A positive delta shows more of the world (zoom out).
_FM3DMATRIX3X3_F64* VP2D3_Camera_DoZoom_f64(_VP2D3_VIEWPORT_F64* vp, double dx, double dy, double px, double py);
// Moves the camera along its own scaled and rotated axes: a pan of 1 moves the
// view by one viewport height at any zoom.
_FM3DMATRIX3X3_F64* VP2D3_Camera_DoPan_f64(_VP2D3_VIEWPORT_F64* vp, double dx, double dy);
// Rotates the view by angle about pixel (px, py), which keeps its object point.
_FM3DMATRIX3X3_F64* VP2D3_Camera_DoRoll_f64(_VP2D3_VIEWPORT_F64* vp, double angle, double px, double py);

// ---- Conversions (in and out may be the same vector) -------------------------

// Pixel to object space. Inline: the preview converts every pixel this way.
inline _FM3DVEC2_F64* VP2D3_Screen_ToWorld_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DVEC2_F64* out,
                                               const _FM3DVEC2_F64* in) {
  return FM3DVec2TransformCoord3x3_f64(out, in, &vp->screen_to_world_mx);
}
// Object space to pixel.
inline _FM3DVEC2_F64* VP2D3_World_ToScreen_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DVEC2_F64* out,
                                               const _FM3DVEC2_F64* in) {
  return FM3DVec2TransformCoord3x3_f64(out, in, &vp->world_to_screen_mx);
}
// Single-precision vectors: widened, transformed, rounded back.
_FM3DVEC2_F32* VP2D3_Screen_ToWorld_f64_f32(const _VP2D3_VIEWPORT_F64* vp, _FM3DVEC2_F32* out, const _FM3DVEC2_F32* in);
_FM3DVEC2_F32* VP2D3_World_ToScreen_f64_f32(const _VP2D3_VIEWPORT_F64* vp, _FM3DVEC2_F32* out, const _FM3DVEC2_F32* in);
_FM3DMATRIX3X3_F64* VP2D3_Screen_ToWorld_Matrix_Get_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DMATRIX3X3_F64* out);
_FM3DMATRIX3X3_F64* VP2D3_World_ToScreen_Get_Mx_f64(const _VP2D3_VIEWPORT_F64* vp, _FM3DMATRIX3X3_F64* out);

// ---- Building blocks -------------------------------------------------------

// S(w, -h) with the translation row (w * 0.5 + x, h * 0.5 + y); no clamping.
_FM3DMATRIX3X3_F64* VP2D3_ScreenMatrix_Create_f64(_FM3DMATRIX3X3_F64* out, double w, double h, double x, double y);
// S(h / w, h / h).
_FM3DMATRIX3X3_F64* VP2D3_ProjectionMatrix_Create_f64(_FM3DMATRIX3X3_F64* out, double w, double h);
// (S(sx, sy) * R(angle)) * T(x, y); no clamping.
_FM3DMATRIX3X3_F64* VP2D3_CameraMatrix_Create_f64(_FM3DMATRIX3X3_F64* out, double sx, double sy, double angle, double x,
                                                  double y);
// v < lo ? lo : (hi < v ? hi : v).
double __VP2D__LimitToRange_f64(double v, double lo, double hi);
// Negative v is kept in [-hi, -lo]; zero, positive and NaN go through
// __VP2D__LimitToRange_f64(v, lo, hi).
double __VP2D__LimitToRange_bySign_f64(double v, double lo, double hi);
// Decomposes m into scale, angle and position; the first parameter is unused.
void __VP2D3_Set__Mx_InvMX__FromMatrix_f64(void* unused, const _FM3DMATRIX3X3_F64* m, double* sx, double* sy,
                                           double* angle, double* x, double* y);

// Rebuild steps: each recomputes its matrices from the stored parameters.
// Screen also rebuilds the projection; Final rebuilds screen_to_world_mx, then
// world_to_screen_mx. Each returns vp.
_VP2D3_VIEWPORT_F64* VP2D3__Update_Screen_Mx_f64(_VP2D3_VIEWPORT_F64* vp);
_VP2D3_VIEWPORT_F64* VP2D3__Update_Projection_Mx_f64(_VP2D3_VIEWPORT_F64* vp);
_VP2D3_VIEWPORT_F64* VP2D3__Update_Camera_Mx_f64(_VP2D3_VIEWPORT_F64* vp);
_VP2D3_VIEWPORT_F64* VP2D3__Update_World_Mx_f64(_VP2D3_VIEWPORT_F64* vp);
_VP2D3_VIEWPORT_F64* VP2D3__Update_Final_Mx_f64(_VP2D3_VIEWPORT_F64* vp);
