// Internals of the viewport preview shared by its scalar pixel code
// (zt_d2n_preview.cpp) and its AVX2 forms (zt_d2n_preview_avx2.cpp): what a
// worker reads for a frame, a chunk of located pixels, and the vector chunk
// kernels. The vector kernels do, lane by lane, the scalar code's float
// operations in the same order, so both paint the same bits. Internal to
// renderer/; each worker calls them on its own chunks.
#pragma once

#include <cstdint>

#include "core/zt_kernels.h"
#include "core/zt_texture.h"
#include "math/fm3d.h"

namespace zt_preview {

// Half-Lambert gold with a white highlight for an encoded normal colour.
struct MaterialShader {
  _FM3DVEC3_F32 light;
  bool green_down = false;  // the map's green points down: the surface's Y is 1 - g

  MaterialShader() {
    const _FM3DVEC3_F32 towards{1.0f, 1.0f, 1.0f};
    FM3DVec3Normalize_f32(&light, &towards);
  }

  ZT_KERNEL void Shade(float* rgb) const {
    const float g = green_down ? 1.0f - rgb[1] : rgb[1];
    const _FM3DVEC3_F32 n{2.0f * rgb[0] - 1.0f, 2.0f * g - 1.0f, 2.0f * rgb[2] - 1.0f};
    const float d = FM3DVec3Dot_f32(&n, &light) * 0.5f + 0.5f;
    _FM3DVEC3_F32 r;
    FM3DVec3Reflect_f32(&r, &light, &n, 0);
    const float e = (r.z < 0.0f ? r.z : 0.0f) + 1.0f;
    float s = 1.0f - e * e;
    s = s * s;
    s = s * s;
    s = s * s;
    s = s * s;
    _FM3DVEC3_F32 c{d, d, d};
    FM3DVec3ScaleXYZ_f32(&c, &c, 1.0f, 0.8f, 0.0f);
    const _FM3DVEC3_F32 white{1.0f, 1.0f, 1.0f};
    FM3DVec3Lerp_f32(&c, &c, &white, s);
    rgb[0] = c.x;
    rgb[1] = c.y;
    rgb[2] = c.z;
  }
};

// Everything a worker reads, gathered once per range.
struct Frame {
  _FM3DMATRIX3X3_F64 to_object;  // the camera's pixel-to-object matrix
  bool affine;                   // see IsMonotoneAlongRows
  bool vector;                   // the AVX2 chunk kernels run
  const _ZTAPP_TEXTURE2D* height;
  const _ZTAPP_TEXTURE2D* normal;
  uint32_t bilinear;
  uint32_t w3;
  uint32_t mode;
  uint32_t channels;
  uint32_t mono;
  uint32_t background;
  float inside_limit;  // 1.5 with tiling, else 0.5
  float kept;          // number of kept channels
  MaterialShader material;
};

// Pixels are worked in chunks of one row: first located (camera transform and
// inside test), then shaded by one sampler per pass.
constexpr uint32_t kChunk = 128;

struct Located {
  alignas(32) float u[kChunk];
  alignas(32) float v[kChunk];
  alignas(32) uint8_t inside[kChunk];
};

// Raw normal samples of a chunk, kept for the material pass.
struct Kept {
  alignas(32) float r[kChunk];
  alignas(32) float g[kChunk];
  alignas(32) float b[kChunk];
};

// True when the AVX2 kernels were built and the processor level allows them.
bool VectorKernels();

// True when the vector samplers read texture t: the renderer's formats
// (GRY_F32, RGB_F32) with every float index within 32 bits.
bool VectorSamples(const _ZTAPP_TEXTURE2D* t);

// Locates n pixels of row sy whose camera x runs sx, sx + 1, ...
void LocateAvx2(const Frame& f, uint32_t sx, uint32_t n, double sy, Located& loc);

// Shades n located pixels sampled from t (VectorSamples(t)) into out, lit as
// material when material is set; raw samples also go to keep when given.
void ShadeAvx2(const Frame& f, const _ZTAPP_TEXTURE2D* t, bool material, const Located& loc, uint32_t n, uint32_t* out,
               Kept* keep);

// Height and normal pixels of the same located pixels at shared taps (both
// textures of the same size, VectorSamples of both); raw normals to keep.
void ShadeHeightAndNormalAvx2(const Frame& f, const Located& loc, uint32_t n, uint32_t* out_height,
                              uint32_t* out_normal, Kept& keep);

// Material pixels of kept samples from index from .. from + n - 1.
void ShadeKeptAsMaterialAvx2(const Frame& f, const Located& loc, const Kept& kept, uint32_t from, uint32_t n,
                             uint32_t* out);

}  // namespace zt_preview
