// Formula templates behind the FM3D functions, written once over the scalar
// type and instantiated for float and double by the exported names in fm3d.h.
// Records are loaded into local arrays before anything is stored, so a
// destination may always be one of the inputs. Internal; include fm3d.h.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "math/fm3d_types.h"

namespace fm3d_detail {

template <class T> struct Prec;
template <> struct Prec<double> {
  static constexpr double EPS = 1e-150;
  static constexpr double TRI_EPS = static_cast<double>(1e-10f);
  static constexpr uint64_t NAN_BITS = ~uint64_t{0};
};
template <> struct Prec<float> {
  static constexpr float EPS = 1e-16f;
  static constexpr float TRI_EPS = 1e-5f;
  static constexpr uint32_t NAN_BITS = ~uint32_t{0};
};

// The NaN whose bits are all ones.
template <class T> inline T Nan() { return std::bit_cast<T>(Prec<T>::NAN_BITS); }

// Record traits: scalar type and element count.
template <class R> struct Rec;
// clang-format off
#define FM3D_REC_(R, N)                                                             \
  template <> struct Rec<R##_F64> { using T = double; static constexpr int n = N; }; \
  template <> struct Rec<R##_F32> { using T = float; static constexpr int n = N; };  \
  static_assert(sizeof(R##_F64) == N * sizeof(double) && sizeof(R##_F32) == N * sizeof(float));
// clang-format on
FM3D_REC_(_FM3DVEC2, 2)
FM3D_REC_(_FM3DVEC3, 3)
FM3D_REC_(_FM3DVEC4, 4)
FM3D_REC_(_FM3DRAY2, 4)
FM3D_REC_(_FM3DRAY3, 6)
FM3D_REC_(_FM3DRAY4, 8)
FM3D_REC_(_FM3DMATRIX2X2, 4)
FM3D_REC_(_FM3DMATRIX3X3, 9)
FM3D_REC_(_FM3DMATRIX4X4, 16)
FM3D_REC_(_FM3DTENSOR1D2, 2)
FM3D_REC_(_FM3DTENSOR2D2, 4)
FM3D_REC_(_FM3DTENSOR3D2, 8)
FM3D_REC_(_FM3DTENSOR4D2, 16)
#undef FM3D_REC_

template <class R> using S = typename Rec<R>::T;
template <class R> using Arr = std::array<S<R>, Rec<R>::n>;

// Vector and matrix records: scalar members only (rays and grids nest).
// clang-format off
template <class R> concept FlatRec = requires(const R& r) { r.x; } || requires(const R& r) { r.m00; };
// clang-format on

// Load a record into a local array (element by element for the flat vector
// and matrix records, so the compiler keeps them in registers) and store one
// back with a single aggregate assignment.
template <class R> inline Arr<R> Ld(const R* p) {
  if constexpr (FlatRec<R>) {
    constexpr int n = Rec<R>::n;
    const R& r = *p;
    if constexpr (n == 2) {
      const auto& [a, b] = r;
      return {a, b};
    } else if constexpr (n == 3) {
      const auto& [a, b, c] = r;
      return {a, b, c};
    } else if constexpr (n == 4) {
      const auto& [a, b, c, d] = r;
      return {a, b, c, d};
    } else if constexpr (n == 9) {
      const auto& [a, b, c, d, e, f, g, h, i] = r;
      return {a, b, c, d, e, f, g, h, i};
    } else {
      const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n2, o, q] = r;
      return {a, b, c, d, e, f, g, h, i, j, k, l, m, n2, o, q};
    }
  } else {
    return std::bit_cast<Arr<R>>(*p);
  }
}
template <class R> inline R Mk(const Arr<R>& a) {
  if constexpr (FlatRec<R>) {
    // clang-format off
    return [&]<size_t... I>(std::index_sequence<I...>) { return R{a[I]...}; }(
        std::make_index_sequence<Rec<R>::n>{});
    // clang-format on
  } else {
    return std::bit_cast<R>(a);
  }
}
template <class R> inline R* St(R* p, const Arr<R>& a) {
  *p = Mk<R>(a);
  return p;
}

// ---- scalars -------------------------------------------------------------

template <class T> inline T Min(T a, T b) { return a < b ? a : b; }
template <class T> inline T Max(T a, T b) { return a > b ? a : b; }
template <class T> inline T LerpS(T a, T b, T t) { return a + (b - a) * t; }
template <class T> inline T Smooth01(T x) { return x < T(0.5) ? x * x * T(2) : (T(4) - (x + x)) * x - T(1); }
template <class T> inline T LerpX2(T a, T b, T t) { return (b - a) * Smooth01(t) + a; }
template <class T> inline uint8_t IsInRange(T v, T b1, T b2) {
  if (b2 > b1) return (b1 <= v && v <= b2) ? 1 : 0;
  return (b2 <= v && v <= b1) ? 1 : 0;
}
// Guarded divisor: d itself unless |d| < EPS, then -EPS / +EPS by sign (+EPS
// for zero). A NaN is not small: it stays NaN.
template <class T> inline T Guard(T d) {
  if (!(std::fabs(d) < Prec<T>::EPS)) return d;
  return d < T(0) ? -Prec<T>::EPS : Prec<T>::EPS;
}
// Factor 1 / (len + EPS) that maps a vector of length len to unit length.
template <class T> inline T InvLen(T len) { return T(1) / (len + Prec<T>::EPS); }

// ---- vectors ------------------------------------------------------------

template <class V> constexpr int N = Rec<V>::n;

template <class V, class... A> inline V* SetVal(V* out, A... a) { return St(out, Arr<V>{a...}); }
template <class R> inline R* Copy(R* out, const R* src) {
  *out = *src;
  return out;
}

template <class V> inline S<V> Dot(const V* pa, const V* pb) {
  const auto a = Ld(pa), b = Ld(pb);
  S<V> s = a[0] * b[0];
  for (int i = 1; i < N<V>; ++i) s = s + a[i] * b[i];
  return s;
}
template <class V> inline S<V> LengthSqr(const V* v) { return Dot(v, v); }
template <class V> inline S<V> Length(const V* v) { return std::sqrt(Dot(v, v)); }

// Component-wise map of one or two records (all reads before the store).
template <class V, class F> inline V* Map(V* out, const V* pa, F f) {
  const auto a = Ld(pa);
  Arr<V> r;
  for (int i = 0; i < N<V>; ++i) r[i] = f(a[i], i);
  return St(out, r);
}
template <class V, class F> inline V* Map2(V* out, const V* pa, const V* pb, F f) {
  const auto a = Ld(pa), b = Ld(pb);
  Arr<V> r;
  for (int i = 0; i < N<V>; ++i) r[i] = f(a[i], b[i]);
  return St(out, r);
}

template <class V> inline V* Add(V* out, const V* a, const V* b) {
  return Map2(out, a, b, [](S<V> x, S<V> y) { return x + y; });
}
template <class V> inline V* Subtract(V* out, const V* a, const V* b) {
  return Map2(out, a, b, [](S<V> x, S<V> y) { return x - y; });
}
template <class V> inline V* MinV(V* out, const V* a, const V* b) {
  return Map2(out, a, b, [](S<V> x, S<V> y) { return x < y ? x : y; });
}
template <class V> inline V* MaxV(V* out, const V* a, const V* b) {
  return Map2(out, a, b, [](S<V> x, S<V> y) { return x > y ? x : y; });
}
template <class V> inline V* Avrage(V* out, const V* a, const V* b) {
  return Map2(out, a, b, [](S<V> x, S<V> y) { return (x + y) * S<V>(0.5); });
}
template <class V> inline V* Lerp(V* out, const V* a, const V* b, S<V> t) {
  return Map2(out, a, b, [t](S<V> x, S<V> y) { return (y - x) * t + x; });
}
template <class V> inline V* Scale(V* out, const V* v, S<V> s) {
  return Map(out, v, [s](S<V> x, int) { return x * s; });
}
template <class V> inline V* Move(V* out, const V* v, S<V> s) {
  return Map(out, v, [s](S<V> x, int) { return x + s; });
}
template <class V, class... A> inline V* ScaleEach(V* out, const V* v, A... s) {
  const Arr<V> k{s...};
  return Map(out, v, [&k](S<V> x, int i) { return x * k[i]; });
}
template <class V, class... A> inline V* MoveEach(V* out, const V* v, A... s) {
  const Arr<V> k{s...};
  return Map(out, v, [&k](S<V> x, int i) { return x + k[i]; });
}
template <class V> inline V* MoveDir(V* out, const V* pp, const V* pdir, S<V> d) {
  return Map2(out, pp, pdir, [d](S<V> p, S<V> dir) { return dir * d + p; });
}

// out receives the per-component smaller of a, b and other the larger when
// minFirst, the other way round otherwise.
template <class V> inline V* Split(V* out, V* other, const V* pa, const V* pb, bool minFirst) {
  const auto a = Ld(pa), b = Ld(pb);
  Arr<V> lo, hi;
  for (int i = 0; i < N<V>; ++i) {
    if (a[i] < b[i]) {
      lo[i] = a[i];
      hi[i] = b[i];
    } else {
      lo[i] = b[i];
      hi[i] = a[i];
    }
  }
  St(other, minFirst ? hi : lo);
  return St(out, minFirst ? lo : hi);
}

template <class V> inline V* SetLength(V* out, const V* v, S<V> len) {
  return Scale(out, v, len / (Length(v) + Prec<S<V>>::EPS));
}
template <class V> inline V* Normalize(V* out, const V* v) { return Scale(out, v, InvLen(Length(v))); }
template <class V> inline V* NormalBetween(V* out, const V* a, const V* b) {
  V d;
  Subtract(&d, b, a);
  return Scale(out, &d, InvLen(Length(&d)));
}
template <class V> inline S<V> DistanceSqr(const V* a, const V* b) {
  V d;
  Subtract(&d, a, b);
  return Dot(&d, &d);
}
template <class V> inline S<V> Distance(const V* a, const V* b) { return std::sqrt(DistanceSqr(a, b)); }

template <class V2> inline S<V2> CrossZ(const V2* a, const V2* b) { return a->x * b->y - b->x * a->y; }
template <class V3, class V2> inline V3* Cross2(V3* out, const V2* a, const V2* b) {
  using T = S<V2>;
  const T z = CrossZ(a, b);
  return St(out, {T(0), T(0), z});
}
template <class V> inline V* Cross3(V* out, const V* pa, const V* pb) {
  const auto a = Ld(pa), b = Ld(pb);
  return St(out, {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]});
}
template <class V> inline V* Reflect(V* out, const V* v, const V* n, int32_t normalizeFlag) {
  using T = S<V>;
  T k = T(2) * Dot(v, n);
  if (normalizeFlag != 0) k = k / (Dot(n, n) + Prec<T>::EPS);
  return Map2(out, v, n, [k](T a, T b) { return a - b * k; });
}

// ---- transforms of vectors ------------------------------------------------

// Matrix side length of a matrix record.
template <class M> constexpr int D = Rec<M>::n == 4 ? 2 : Rec<M>::n == 9 ? 3 : 4;

// Column j of the row vector v (K components, plus a trailing weight 1 when
// Affine) times the D x D matrix m, summed in index order.
template <bool Affine, class T, size_t K, size_t NM>
inline T RowCol(const std::array<T, K>& v, const std::array<T, NM>& m, int d, int j) {
  T s = v[0] * m[j];
  for (size_t i = 1; i < K; ++i) s = s + v[i] * m[i * d + j];
  if constexpr (Affine) s = s + m[K * d + j];
  return s;
}

// out = the first N<Vo> columns of (v [, 1]) * m, without division.
template <bool Affine, class Vo, class Vi, class M> inline Vo* Transform(Vo* out, const Vi* pv, const M* pm) {
  const auto v = Ld(pv);
  const auto m = Ld(pm);
  Arr<Vo> r;
  for (int j = 0; j < N<Vo>; ++j) r[j] = RowCol<Affine>(v, m, D<M>, j);
  return St(out, r);
}

// out = the first components of (v, 1) * m divided by the weight (last
// column); a weight of exactly zero gives all-ones NaNs.
template <class V, class M> inline V* TransformCoord(V* out, const V* pv, const M* pm) {
  using T = S<V>;
  const auto v = Ld(pv);
  const auto m = Ld(pm);
  const T w = RowCol<true>(v, m, D<M>, D<M> - 1);
  Arr<V> r;
  if (w == T(0)) {
    r.fill(Nan<T>());
    return St(out, r);
  }
  const T k = T(1) / w;
  for (int j = 0; j < N<V>; ++j) r[j] = RowCol<true>(v, m, D<M>, j) * k;
  return St(out, r);
}

template <class V, class M> inline V* ConvertSpace(V* out, const V* v, const M* a, const M* b) {
  V t;
  TransformCoord(&t, v, a);
  return TransformCoord(out, &t, b);
}

}  // namespace fm3d_detail
