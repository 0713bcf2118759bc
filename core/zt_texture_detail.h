// Per-pixel sampling kernels shared by the texture functions, the renders and
// the height-to-normal conversion, kept inline so they fold into the worker
// loops. Internal to core/.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/zt_texture.h"

// The sampling kernels must fold into the per-pixel loops.
#define ZT_KERNEL inline __attribute__((always_inline))

namespace zt_detail {

ZT_KERNEL uint32_t NegativeMod(uint32_t a, uint32_t b) { return b - (~a) % b - 1; }

// Floor of a float as an integer; a NaN coordinate reads pixel 0.
ZT_KERNEL int32_t FloorInt(float f) {
  const float fl = std::floor(f);
  return fl == fl ? static_cast<int32_t>(fl) : 0;
}

// One axis of a wrap-around bilinear sample: the two indices and the weight.
struct AxisTap {
  uint32_t i0, i1;
  float s;
};

ZT_KERNEL uint32_t WrapIndex(int32_t i, uint32_t n) {
  if (i < 0) return NegativeMod(static_cast<uint32_t>(i), n);
  const uint32_t ui = static_cast<uint32_t>(i);
  return ui >= n ? ui % n : ui;
}

// fc = c - floor(c); p = fc * n; i0 = floor(p - 0.5) wrapped; i1 = i0 + 1
// wrapped; weight p - i0 - 0.5 with the unwrapped i0.
ZT_KERNEL AxisTap BilinearAxis(float c, uint32_t n) {
  const float fc = c - std::floor(c);
  const float p = fc * static_cast<float>(n);
  const int32_t i = FloorInt(p - 0.5f);
  AxisTap t;
  t.s = p - static_cast<float>(i) - 0.5f;
  t.i0 = WrapIndex(i, n);
  t.i1 = t.i0 + 1 >= n ? 0 : t.i0 + 1;
  return t;
}

ZT_KERNEL float Lerp2x2(float c0, float c1, float c2, float c3, float s, float t) {
  const float top = c0 + (c1 - c0) * s;
  const float bottom = c2 + (c3 - c2) * s;
  return top + (bottom - top) * t;
}

// Nearest index: truncation of n * (c - floor(c)), clamped to [0, n - 1].
ZT_KERNEL uint32_t NearestIndex(float c, uint32_t n) {
  const float p = static_cast<float>(n) * (c - std::floor(c));
  if (!(p >= 0.0f)) return 0;
  if (p >= static_cast<float>(n)) return n - 1;
  const uint32_t i = static_cast<uint32_t>(p);
  return i >= n ? n - 1 : i;
}

// Bilinear sample of C channels of element type P; 8-bit data is blended raw
// and scaled by 1/255 in double precision.
template <int C, class P>
ZT_KERNEL void BilinearAt(const _ZTAPP_TEXTURE2D* tex, const AxisTap& tx, const AxisTap& ty,
                          float* out) {
  const uint32_t w = tex->width;
  const P* px = reinterpret_cast<const P*>(tex->pixels);
  const P* r0 = px + static_cast<size_t>(ty.i0) * w * C;
  const P* r1 = px + static_cast<size_t>(ty.i1) * w * C;
  for (int c = 0; c < C; ++c) {
    const float s = Lerp2x2(static_cast<float>(r0[tx.i0 * C + c]), static_cast<float>(r0[tx.i1 * C + c]),
                            static_cast<float>(r1[tx.i0 * C + c]), static_cast<float>(r1[tx.i1 * C + c]),
                            tx.s, ty.s);
    if constexpr (sizeof(P) == 1)
      out[c] = static_cast<float>(static_cast<double>(s) * (1.0 / 255.0));
    else
      out[c] = s;
  }
}

template <int C, class P> ZT_KERNEL void Bilinear(const _ZTAPP_TEXTURE2D* tex, float u, float v,
                                                  float* out) {
  BilinearAt<C, P>(tex, BilinearAxis(u, tex->width), BilinearAxis(v, tex->height), out);
}

// Grey sample at precomputed taps (the same arithmetic as SampleGry).
ZT_KERNEL float GryAt(const _ZTAPP_TEXTURE2D* tex, const AxisTap& tx, const AxisTap& ty) {
  float g;
  BilinearAt<1, float>(tex, tx, ty, &g);
  return g;
}

ZT_KERNEL float SampleGry(const _ZTAPP_TEXTURE2D* tex, float u, float v) {
  float g;
  Bilinear<1, float>(tex, u, v, &g);
  return g;
}

// Bilinear sample of any format as R, G, B, A.
inline void SampleRGBA(const _ZTAPP_TEXTURE2D* tex, float u, float v, float* out4) {
  switch (tex->format) {
    case ZTAPP_TEXTURE2D_GRY_F32:
      out4[0] = out4[1] = out4[2] = SampleGry(tex, u, v);
      out4[3] = 1.0f;
      break;
    case ZTAPP_TEXTURE2D_RGB_F32:
      Bilinear<3, float>(tex, u, v, out4);
      out4[3] = 1.0f;
      break;
    case ZTAPP_TEXTURE2D_RGB_U8:
      Bilinear<3, uint8_t>(tex, u, v, out4);
      out4[3] = 1.0f;
      break;
    default:
      out4[0] = out4[1] = out4[2] = out4[3] = 0.0f;
  }
}

}  // namespace zt_detail
