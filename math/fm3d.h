// FM3D: the math library. Stateless free functions on 2/3/4-component vectors,
// rays, lines, 2x2/3x3/4x4 matrices and interpolation grids, each in double
// (_f64) and single (_f32) precision and also under an s_-prefixed alias
// (every name except FM3D_Version). All have C linkage.
//
// Conventions: a function whose result is a record takes the destination
// first, then its inputs (read only), then scalars, fills the destination and
// returns it, so calls nest. The destination may be any of the inputs.
// Matrices are row by row, used with row vectors (v' = v * M), translation in
// the last row; Multiply(out, A, B) = A * B applies A first. Lengths and dot
// products sum in component order. A zero length is guarded by adding
// FM3D_EPS (1e-150 / 1e-16f) before inverting; a homogeneous weight of exactly
// zero yields the all-ones NaN. Truth results are 8-bit 0 or 1.
// Nothing allocates, nothing keeps state: any thread may call anything.
//
// The members are declared from four lists, one entry per member with its
// parameters; the entry's last argument is the formula template in namespace
// fm3d_detail that computes it:
//   fm3d_list_vec.inc     scalars and vectors           -> fm3d_detail.h
//   fm3d_list_matrix.inc  matrices and transforms       -> fm3d_matrix.cpp
//                                                          (vector transforms: fm3d_detail.h)
//   fm3d_list_geom.inc    rays, lines, containment,     -> fm3d_geom.cpp
//                         intersections
//   fm3d_list_curve.inc   areas, circles, curves, grids -> fm3d_curve.cpp
// An exported name is FM3D + the entry's name + _f32 / _f64; entries written
// over the vector sizes use Vec##N##, so FM3DVec3Normalize_f32 is the
// Vec##N##Normalize entry of fm3d_list_vec.inc (template Normalize).
// fm3d_expand.inc expands a list once per precision; each fm3d_<list>.cpp
// emits that list's definitions through fm3d_emit_defs.inc.
// The per-pixel members (vector operations, transforms of vectors) are
// defined inline here so they inline into callers' loops; the library also
// emits them out of line.
#pragma once

#include <cstdint>

#include "math/fm3d_types.h"
#include "math/fm3d_detail.h"

// Guard constants by precision: FM3D_EPS<double> is 1e-150 and
// FM3D_EPS<float> 1e-16f (added to a length before inverting it);
// FM3D_TRI_EPS<double> is the float 1e-10f widened, FM3D_TRI_EPS<float> 1e-5f
// (the triangle intersection tolerance).
template <class T> inline constexpr T FM3D_EPS = fm3d_detail::Prec<T>::EPS;
template <class T> inline constexpr T FM3D_TRI_EPS = fm3d_detail::Prec<T>::TRI_EPS;

#define FM3D_CAT3_(a, b, c) a##b##c
#define FM3D_NAME_(name, sfx) FM3D_CAT3_(FM3D, name, sfx)
#define FM3D_SNAME_(name, sfx) FM3D_CAT3_(s_FM3D, name, sfx)

// clang-format off
#define FM3D_FN(RET, NAME, PARAMS, CALL)          \
  RET FM3D_NAME_(NAME, FM3D_SFX) PARAMS noexcept; \
  RET FM3D_SNAME_(NAME, FM3D_SFX) PARAMS noexcept;
#define FM3D_FNI(RET, NAME, PARAMS, CALL)                                                  \
  inline RET FM3D_NAME_(NAME, FM3D_SFX) PARAMS noexcept { return ::fm3d_detail::CALL; }  \
  inline RET FM3D_SNAME_(NAME, FM3D_SFX) PARAMS noexcept { return ::fm3d_detail::CALL; }
// clang-format on

extern "C" {

// 140112220512 (0x209F56D160).
int64_t FM3D_Version(void) noexcept;

#define FM3D_LIST "math/fm3d_list_vec.inc"
#include "math/fm3d_expand.inc"
#undef FM3D_LIST
#define FM3D_LIST "math/fm3d_list_matrix.inc"
#include "math/fm3d_expand.inc"
#undef FM3D_LIST
#define FM3D_LIST "math/fm3d_list_geom.inc"
#include "math/fm3d_expand.inc"
#undef FM3D_LIST
#define FM3D_LIST "math/fm3d_list_curve.inc"
#include "math/fm3d_expand.inc"
#undef FM3D_LIST

}  // extern "C"

#undef FM3D_FN
#undef FM3D_FNI
