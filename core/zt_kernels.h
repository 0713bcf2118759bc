// Per-pixel kernels of core that the renders outside core share: the
// wrap-around texture samples and the channel conversions and packing of the
// pixel words. Their arithmetic is part of the contract: pictures made from
// them are compared bit for bit, so any change here changes results.
//
// Sampling (textures stored bottom row first, u and v in texture units where
// 1 is the whole width or height, repeating in both directions):
//   - NearestIndex(c, n): p = float(n) * (c - floor(c)); truncated, clamped
//     to [0, n - 1]; a NaN reads index 0.
//   - BilinearAxis(c, n): fc = c - floor(c); p = fc * float(n);
//     i = floor(p - 0.5f) (NaN gives 0); weight s = p - float(i) - 0.5f;
//     i0 = i wrapped into [0, n); i1 = i0 + 1, 0 past the end.
//   - Lerp2x2: top = c0 + (c1 - c0) * s, bottom = c2 + (c3 - c2) * s,
//     top + (bottom - top) * t, all in float.
//   - BilinearAt / Bilinear / GryAt / SampleGry: C channels of element type P
//     blended with Lerp2x2 at the two axes' taps; 8-bit data is blended raw
//     and the float result scaled by 1/255 in double, then rounded to float.
// Channels (Cv<D>(v) converts one channel of kind S to kind D):
//   - integer to wider integer shifts left, to narrower shifts right;
//   - integer to float multiplies by the float reciprocal of full scale
//     (8-bit 0.003921569f, 16-bit 1.5259022e-5f; in double 1/255, 1/65535);
//   - float to integer: below 0 or NaN gives 0, above 1 full scale, else
//     truncation of v * the largest value below 2^bits (float to 8-bit:
//     v * 255.99998474121094f in float).
//   - Pack(r, g, b, a): the word r | g << 8 | b << 16 | a << 24.
//
// Every function is pure: any thread may call them at once; a texture is only
// read, and must not change while it is sampled.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "core/zt_base.h"
#include "core/zt_texture.h"

// The kernels must fold into the per-pixel loops.
#define ZT_KERNEL inline __attribute__((always_inline))

namespace zt_kernel {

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
ZT_KERNEL void BilinearAt(const _ZTAPP_TEXTURE2D* tex, const AxisTap& tx, const AxisTap& ty, float* out) {
  const uint32_t w = tex->width;
  const P* px = reinterpret_cast<const P*>(tex->pixels);
  const P* r0 = px + static_cast<size_t>(ty.i0) * w * C;
  const P* r1 = px + static_cast<size_t>(ty.i1) * w * C;
  for (int c = 0; c < C; ++c) {
    const float s = Lerp2x2(static_cast<float>(r0[tx.i0 * C + c]), static_cast<float>(r0[tx.i1 * C + c]),
                            static_cast<float>(r1[tx.i0 * C + c]), static_cast<float>(r1[tx.i1 * C + c]), tx.s, ty.s);
    if constexpr (sizeof(P) == 1) out[c] = static_cast<float>(static_cast<double>(s) * (1.0 / 255.0));
    else out[c] = s;
  }
}

template <int C, class P> ZT_KERNEL void Bilinear(const _ZTAPP_TEXTURE2D* tex, float u, float v, float* out) {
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

template <class T> struct Kind;
template <> struct Kind<uint8_t> {
  static constexpr uint8_t full = 0xFF;
  static constexpr int bits = 8;
};
template <> struct Kind<uint16_t> {
  static constexpr uint16_t full = 0xFFFF;
  static constexpr int bits = 16;
};
template <> struct Kind<uint32_t> {
  static constexpr uint32_t full = 0xFFFFFFFFu;
  static constexpr int bits = 32;
};
template <> struct Kind<float> { static constexpr float full = 1.0f; };
template <> struct Kind<double> { static constexpr double full = 1.0; };

// Reciprocal of the full scale of integer kind S in float type F.
template <class S, class F> constexpr F Reciprocal() {
  if constexpr (std::is_same_v<S, uint8_t>) {
    if constexpr (std::is_same_v<F, float>) return 0.003921569f;
    else return 1.0 / 255.0;
  } else if constexpr (std::is_same_v<S, uint16_t>) {
    if constexpr (std::is_same_v<F, float>) return 1.5259022e-5f;
    else return 1.0 / 65535.0;
  } else {
    return static_cast<F>(2.3283064370807974e-10);
  }
}

// Largest value below 2^n for float source F and integer target D.
template <class F, class D> constexpr auto BelowTwoPowN() {
  if constexpr (std::is_same_v<F, float>) {
    if constexpr (std::is_same_v<D, uint8_t>) return 255.99998474121094f;
    else if constexpr (std::is_same_v<D, uint16_t>) return 65535.99609375f;
    else return 4294967295.99998;  // the float is widened first
  } else {
    if constexpr (std::is_same_v<D, uint8_t>) return 255.999999999998;
    else if constexpr (std::is_same_v<D, uint16_t>) return 65535.9999999998;
    else return 4294967295.99998;
  }
}

// One channel from kind S to kind D.
template <class D, class S> inline D Cv(S v) {
  if constexpr (std::is_same_v<D, S>) {
    return v;
  } else if constexpr (std::is_integral_v<D> && std::is_integral_v<S>) {
    if constexpr (Kind<D>::bits > Kind<S>::bits)
      return static_cast<D>(static_cast<D>(v) << (Kind<D>::bits - Kind<S>::bits));
    else return static_cast<D>(v >> (Kind<S>::bits - Kind<D>::bits));
  } else if constexpr (std::is_floating_point_v<D> && std::is_integral_v<S>) {
    return static_cast<D>(v) * Reciprocal<S, D>();
  } else if constexpr (std::is_integral_v<D>) {
    if (!(v >= S(0))) return 0;  // below 0 or NaN
    if (v > S(1)) return Kind<D>::full;
    constexpr auto k = BelowTwoPowN<S, D>();
    using M = std::remove_const_t<decltype(k)>;
    return static_cast<D>(static_cast<M>(v) * k);
  } else {
    return static_cast<D>(v);
  }
}

inline ZT_ULONG Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return static_cast<ZT_ULONG>(r) | static_cast<ZT_ULONG>(g) << 8 | static_cast<ZT_ULONG>(b) << 16 |
         static_cast<ZT_ULONG>(a) << 24;
}

}  // namespace zt_kernel
