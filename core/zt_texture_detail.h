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

// Corner indices and weights of a wrap-around bilinear sample.
struct Taps {
  uint32_t x0, x1, y0, y1;
  float sx, sy;
};

ZT_KERNEL uint32_t WrapIndex(int32_t i, uint32_t n) {
  if (i < 0) return NegativeMod(static_cast<uint32_t>(i), n);
  const uint32_t ui = static_cast<uint32_t>(i);
  return ui >= n ? ui % n : ui;
}

ZT_KERNEL Taps BilinearTaps(uint32_t w, uint32_t h, float u, float v) {
  const float fu = u - std::floor(u);
  const float fv = v - std::floor(v);
  const float px = fu * static_cast<float>(w);
  const float py = fv * static_cast<float>(h);
  const int32_t ix = FloorInt(px - 0.5f);
  const int32_t iy = FloorInt(py - 0.5f);
  Taps t;
  t.sx = px - static_cast<float>(ix) - 0.5f;
  t.sy = py - static_cast<float>(iy) - 0.5f;
  t.x0 = WrapIndex(ix, w);
  t.y0 = WrapIndex(iy, h);
  t.x1 = t.x0 + 1 >= w ? 0 : t.x0 + 1;
  t.y1 = t.y0 + 1 >= h ? 0 : t.y0 + 1;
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
template <int C, class P> ZT_KERNEL void Bilinear(const _ZTAPP_TEXTURE2D* tex, float u, float v,
                                               float* out) {
  const uint32_t w = tex->width;
  const Taps t = BilinearTaps(w, tex->height, u, v);
  const P* px = reinterpret_cast<const P*>(tex->pixels);
  const P* r0 = px + static_cast<size_t>(t.y0) * w * C;
  const P* r1 = px + static_cast<size_t>(t.y1) * w * C;
  for (int c = 0; c < C; ++c) {
    const float s = Lerp2x2(static_cast<float>(r0[t.x0 * C + c]), static_cast<float>(r0[t.x1 * C + c]),
                            static_cast<float>(r1[t.x0 * C + c]), static_cast<float>(r1[t.x1 * C + c]),
                            t.sx, t.sy);
    if constexpr (sizeof(P) == 1)
      out[c] = static_cast<float>(static_cast<double>(s) * (1.0 / 255.0));
    else
      out[c] = s;
  }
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
