// Vectorised forms of the image core's per-pixel kernels and the run-time
// choice between them and the scalar code. Each vector kernel does, lane by
// lane, the same float operations in the same order as its scalar form (no
// fused multiply-add, no reassociation), so both give the same bits. Which
// one runs is decided once from the processor (AVX2 or not); tests lower the
// level to compare the two. A build with KESTRUM_NO_SIMD has the scalar code
// only. Internal to core/; any thread may call the kernels.
#pragma once

#include <cstdint>

#include "core/zt_texture.h"

namespace zt_detail {

// 1 when the AVX2 kernels are to run (level 1 in force).
bool SimdAvx2();

// One row of the height-to-normal conversion: the shared settings.
struct Depth2NormalRowJob {
  const _ZTAPP_TEXTURE2D* source;  // GRY_F32 heights
  float height_scale, radius, radius_v;
  uint32_t clamp;  // 1: clamped edges, 0: wrap-around
  uint32_t g;      // supersampling grid size, 1 .. 32
  float inv_w, half_su, half_sv, inv_g2;
};

// Pixels x .. x + 8 * blocks - 1 of the row whose v origin is v0 (y / H),
// written as encoded normals (three floats each) from dst on. AVX2 only.
void Depth2NormalRowAvx2(const Depth2NormalRowJob& job, float v0, uint32_t x, uint32_t blocks, float* dst);

// Eight R, G, B float pixels per block to B, G, R, 0 bytes, each channel
// clamped to [0, 1] (NaN as 0) and truncated after multiplying by
// 255.99998474121094 (the rule of ZT_Clr_X_F32_to_X_U8). AVX2 only.
void FloatRowToBgrxAvx2(const float* rgb, uint8_t* bgrx, uint32_t blocks);

}  // namespace zt_detail
