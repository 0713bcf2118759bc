// Formula templates behind the FM3D functions, written once over the scalar
// type and instantiated for float and double by the exported names in fm3d.h.
// Records are loaded into local arrays before anything is stored, so a
// destination may always be one of the inputs. Internal; include fm3d.h.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "math/fm3d_types.h"

namespace fm3d_detail {

template <class T> struct Prec;
template <> struct Prec<double> {
  static constexpr double EPS = 1e-150;
  static constexpr double TRI_EPS = static_cast<double>(1e-10f);
  static constexpr uint64_t NAN_BITS = ~uint64_t{0};
  using Bits = uint64_t;
};
template <> struct Prec<float> {
  static constexpr float EPS = 1e-16f;
  static constexpr float TRI_EPS = 1e-5f;
  static constexpr uint32_t NAN_BITS = ~uint32_t{0};
  using Bits = uint32_t;
};

// The NaN whose bits are all ones.
template <class T> inline T Nan() { return std::bit_cast<T>(Prec<T>::NAN_BITS); }

// Record traits: scalar type and element count.
template <class R> struct Rec;
#define FM3D_REC_(R, N)                                                \
  template <> struct Rec<R##_F64> { using T = double; static constexpr int n = N; }; \
  template <> struct Rec<R##_F32> { using T = float; static constexpr int n = N; };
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

template <class R> inline Arr<R> Ld(const R* p) { return std::bit_cast<Arr<R>>(*p); }
template <class R> inline R* St(R* p, const Arr<R>& a) {
  *p = std::bit_cast<R>(a);
  return p;
}
template <class R> inline R Mk(const Arr<R>& a) { return std::bit_cast<R>(a); }

// ---- vectors ------------------------------------------------------------

template <class V> inline S<V> Dot(const V* pa, const V* pb) {
  const auto a = Ld(pa), b = Ld(pb);
  S<V> s = a[0] * b[0];
  for (int i = 1; i < Rec<V>::n; ++i) s = s + a[i] * b[i];
  return s;
}
template <class V> inline S<V> LengthSqr(const V* v) { return Dot(v, v); }
template <class V> inline S<V> Length(const V* v) { return std::sqrt(Dot(v, v)); }

template <class V> inline V* Add(V* out, const V* pa, const V* pb) {
  const auto a = Ld(pa), b = Ld(pb);
  Arr<V> r;
  for (int i = 0; i < Rec<V>::n; ++i) r[i] = a[i] + b[i];
  return St(out, r);
}

template <class V> inline V* Scale(V* out, const V* pv, S<V> s) {
  const auto v = Ld(pv);
  Arr<V> r;
  for (int i = 0; i < Rec<V>::n; ++i) r[i] = v[i] * s;
  return St(out, r);
}

template <class V> inline V* SetLength(V* out, const V* v, S<V> len) {
  return Scale(out, v, len / (Length(v) + Prec<S<V>>::EPS));
}
template <class V> inline V* Normalize(V* out, const V* v) {
  return Scale(out, v, S<V>(1) / (Length(v) + Prec<S<V>>::EPS));
}

template <class V> inline V* Cross3(V* out, const V* pa, const V* pb) {
  const auto a = Ld(pa), b = Ld(pb);
  return St(out, {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]});
}

// ---- transforms of vectors ------------------------------------------------

template <class V2, class M3> inline V2* TransformCoord3x3(V2* out, const V2* pv, const M3* pm) {
  using T = S<V2>;
  const auto v = Ld(pv);
  const auto m = Ld(pm);
  const T w = v[0] * m[2] + v[1] * m[5] + m[8];
  if (w == T(0)) return St(out, {Nan<T>(), Nan<T>()});
  const T k = T(1) / w;
  return St(out, {(v[0] * m[0] + v[1] * m[3] + m[6]) * k, (v[0] * m[1] + v[1] * m[4] + m[7]) * k});
}

}  // namespace fm3d_detail
