// Records of the FM3D math library: plain contiguous arrays of one scalar
// type (double for _F64, float for _F32), elements in storage order, nothing
// else. Matrices are stored row by row (element mij at i*n + j) and used with
// row vectors, v' = v * M. The library never owns a record; callers do.
#pragma once

// clang-format off
#define FM3D_DECLARE_RECORDS_(S, SFX)                                                      \
  typedef struct _FM3DVEC2_##SFX { S x, y; } _FM3DVEC2_##SFX;                               \
  typedef struct _FM3DVEC3_##SFX { S x, y, z; } _FM3DVEC3_##SFX;                            \
  typedef struct _FM3DVEC4_##SFX { S x, y, z, w; } _FM3DVEC4_##SFX;                         \
  typedef struct _FM3DRAY2_##SFX { _FM3DVEC2_##SFX origin, dir; } _FM3DRAY2_##SFX;          \
  typedef struct _FM3DRAY3_##SFX { _FM3DVEC3_##SFX origin, dir; } _FM3DRAY3_##SFX;          \
  typedef struct _FM3DRAY4_##SFX { _FM3DVEC4_##SFX origin, dir; } _FM3DRAY4_##SFX;          \
  typedef struct _FM3DMATRIX2X2_##SFX { S m00, m01, m10, m11; } _FM3DMATRIX2X2_##SFX;       \
  typedef struct _FM3DMATRIX3X3_##SFX {                                                     \
    S m00, m01, m02, m10, m11, m12, m20, m21, m22;                                          \
  } _FM3DMATRIX3X3_##SFX;                                                                   \
  typedef struct _FM3DMATRIX4X4_##SFX {                                                     \
    S m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33;       \
  } _FM3DMATRIX4X4_##SFX;                                                                   \
  /* Corner values of a unit square/cube/4-cube; index i + 2j + 4k + 8l. */                \
  typedef struct _FM3DTENSOR1D2_##SFX { S k[2]; } _FM3DTENSOR1D2_##SFX;                     \
  typedef struct _FM3DTENSOR2D2_##SFX { S k[4]; } _FM3DTENSOR2D2_##SFX;                     \
  typedef struct _FM3DTENSOR3D2_##SFX { S k[8]; } _FM3DTENSOR3D2_##SFX;                     \
  typedef struct _FM3DTENSOR4D2_##SFX { S k[16]; } _FM3DTENSOR4D2_##SFX;
// clang-format on

FM3D_DECLARE_RECORDS_(double, F64)
FM3D_DECLARE_RECORDS_(float, F32)

#undef FM3D_DECLARE_RECORDS_
