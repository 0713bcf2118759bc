// Eight-lane AVX2 forms of the sampling and channel kernels of
// core/zt_kernels.h, shared by the vector kernels of core and the renderer.
// Each does, lane by lane, the scalar kernel's float operations in the same
// order, so results are the same bits.
//
// Including this header begins the file's AVX2 target region: every function
// defined after it, up to the inclusion of core/zt_simd_avx2_end.h, is built
// for AVX2. Include it after every other header, so that nothing shared with
// scalar code is built for AVX2, and call what the region defines only when
// the processor has AVX2. Pure functions: any thread may call them.
#pragma once

#include <immintrin.h>

#include <cstdint>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace zt_avx2 {

using V = __m256;
using VI = __m256i;

inline V Set1(float f) { return _mm256_set1_ps(f); }
inline V Add(V a, V b) { return _mm256_add_ps(a, b); }
inline V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
inline V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
inline V Div(V a, V b) { return _mm256_div_ps(a, b); }
inline V Floor(V a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
inline V Neg(V a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }

// The bilinear taps of one axis for eight coordinates (as EdgeAxis).
struct AxisTap8 {
  VI i0, i1;
  V s;
  int32_t run;  // i0 of lane 0 when the lanes read eight neighbours in a row (i1 = i0 + 1), else -1
};

template <bool kClamp> inline AxisTap8 Axis8(V c, uint32_t n) {
  V p;
  if constexpr (kClamp) {  // as BilinearAxisClamp: p held within [-1, n + 1]
    p = _mm256_max_ps(Mul(c, Set1(static_cast<float>(n))), Set1(-1.0f));
    p = _mm256_min_ps(p, Set1(static_cast<float>(n) + 1.0f));
  } else {
    p = Mul(Sub(c, Floor(c)), Set1(static_cast<float>(n)));
  }
  const V fl = Floor(Sub(p, Set1(0.5f)));
  // A NaN coordinate reads pixel 0 with the weight p - 0 - 0.5.
  const V ordered = _mm256_cmp_ps(fl, fl, _CMP_ORD_Q);
  const V fi = _mm256_and_ps(fl, ordered);
  const VI i = _mm256_and_si256(_mm256_cvttps_epi32(fl), _mm256_castps_si256(ordered));
  AxisTap8 t;
  t.s = Sub(Sub(p, fi), Set1(0.5f));
  const VI one = _mm256_set1_epi32(1);
  VI next;
  if constexpr (kClamp) {
    const VI zero = _mm256_setzero_si256(), last = _mm256_set1_epi32(static_cast<int32_t>(n) - 1);
    t.i0 = _mm256_min_epi32(_mm256_max_epi32(i, zero), last);
    t.i1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(i, one), zero), last);
    next = _mm256_add_epi32(t.i0, one);
  } else {
    // p lies in [0, n], so the index lies in [-1, n - 1]: -1 wraps to n - 1.
    const VI vn = _mm256_set1_epi32(static_cast<int32_t>(n));
    const VI neg = _mm256_cmpgt_epi32(_mm256_setzero_si256(), i);
    t.i0 = _mm256_add_epi32(i, _mm256_and_si256(neg, vn));
    next = _mm256_add_epi32(t.i0, one);
    t.i1 = _mm256_andnot_si256(_mm256_cmpeq_epi32(next, vn), next);
  }
  const int32_t first = _mm256_cvtsi256_si32(t.i0);
  const VI run = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const VI same = _mm256_and_si256(_mm256_cmpeq_epi32(run, t.i0), _mm256_cmpeq_epi32(next, t.i1));
  t.run = _mm256_movemask_epi8(same) == -1 ? first : -1;
  return t;
}

// Lerp2x2 of eight lanes: top and bottom along s, then between them along t.
inline V Lerp2x2(V c0, V c1, V c2, V c3, V s, V t) {
  const V top = Add(c0, Mul(Sub(c1, c0), s));
  const V bottom = Add(c2, Mul(Sub(c3, c2), s));
  return Add(top, Mul(Sub(bottom, top), t));
}

// NearestIndex of eight coordinates: truncation of n * (c - floor(c)),
// clamped to [0, n - 1]; NaN reads 0. n below 2^31.
inline VI NearestIndex8(V c, uint32_t n) {
  const V nf = Set1(static_cast<float>(n));
  const V p = Mul(nf, Sub(c, Floor(c)));
  const VI last = _mm256_set1_epi32(static_cast<int32_t>(n - 1));
  const VI i = _mm256_min_epu32(_mm256_cvttps_epi32(p), last);
  const VI at_end = _mm256_castps_si256(_mm256_cmp_ps(p, nf, _CMP_GE_OQ));
  const VI valid = _mm256_castps_si256(_mm256_cmp_ps(p, _mm256_setzero_ps(), _CMP_GE_OQ));  // false for NaN
  return _mm256_and_si256(_mm256_blendv_epi8(i, last, at_end), valid);
}

// Cv<uint8_t> of eight float channels as 32-bit lanes: below 0 or NaN 0,
// above 1 255, else truncation of v * 255.99998474121094f.
inline VI ToByte8(V v) {
  const VI t = _mm256_cvttps_epi32(Mul(v, Set1(255.99998474121094f)));
  const VI in_range = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GE_OQ));  // false for NaN
  const VI above = _mm256_castps_si256(_mm256_cmp_ps(v, Set1(1.0f), _CMP_GT_OQ));
  return _mm256_blendv_epi8(_mm256_and_si256(t, in_range), _mm256_set1_epi32(255), above);
}

}  // namespace zt_avx2
