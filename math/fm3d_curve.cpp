// Triangle areas, circles through three points, cubic Bezier and Hermite
// curves and multilinear interpolation over unit-cell corner grids.
#include "math/fm3d_emit.h"

namespace fm3d_detail {
namespace {

// Componentwise difference a - b of two K-component arrays, the building block for the edge
// vectors below.
template <class T, size_t K> std::array<T, K> SubA(const std::array<T, K>& a, const std::array<T, K>& b) {
  std::array<T, K> r;
  for (size_t i = 0; i < K; ++i) r[i] = a[i] - b[i];
  return r;
}
// Starts from the first product and adds the rest in component order, so dot products and lengths
// round the same way as the rest of the library.
template <class T, size_t K> T DotA(const std::array<T, K>& a, const std::array<T, K>& b) {
  T s = a[0] * b[0];
  for (size_t i = 1; i < K; ++i) s = s + a[i] * b[i];
  return s;
}
template <class T, size_t K> T LenA(const std::array<T, K>& a) { return std::sqrt(DotA(a, a)); }
template <class T> std::array<T, 3> CrossA(const std::array<T, 3>& a, const std::array<T, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// ---- areas and circles ---------------------------------------------------------

template <class V> S<V> TriangleArea(const V* pa, const V* pb, const V* pc) {
  using T = S<V>;
  // Two-dimensional points take half the absolute 2D cross product: a(0,0), b(2,0), c(0,2) gives
  // |0*0 - 2*2| * 0.5 = 2. Three-dimensional points take half the length of the cross product of
  // the two edges.
  const auto a = Ld(pa), b = Ld(pb), c = Ld(pc);
  if constexpr (N<V> == 2) {
    return std::fabs((b[1] - a[1]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[1] - a[1])) * T(0.5);
  } else {
    return T(0.5) * LenA(CrossA(SubA(b, a), SubA(c, a)));
  }
}

// Circumradius |ab| * |ac| * |bc| / (4 * area); for (0,0), (2,0), (0,2) that is 2 * 2 * 2√2 / 8 =
// √2. Zero area (collinear or repeated points) returns 0 before the division.
template <class V> S<V> CircleRadius(const V* pa, const V* pb, const V* pc) {
  using T = S<V>;
  const T area = TriangleArea(pa, pb, pc);
  if (area == T(0)) return T(0);
  const auto a = Ld(pa), b = Ld(pb), c = Ld(pc);
  return LenA(SubA(a, b)) * LenA(SubA(a, c)) * LenA(SubA(c, b)) / (area * T(4));
}

// Meets the perpendicular bisectors of ab and bc. Collinear points leave out
// unwritten; radiusOut then gets the step-4 formula fed with its own entry
// value in place of w.
template <class V> V* CircleCenter2(V* out, S<V>* radiusOut, const V* pa, const V* pb, const V* pc) {
  using T = S<V>;
  const auto a = Ld(pa), b = Ld(pb), c = Ld(pc);
  const auto ab = SubA(b, a), bc = SubA(c, b);
  const T lbc = LenA(bc);
  const T ka = InvLen(LenA(ab)), kb = InvLen(lbc);
  // n is bc turned a quarter turn and made unit length; m is ab reversed and made unit length.
  // Their dot product u is zero only when ab is parallel to bc.
  const std::array<T, 2> n{-bc[1] * kb, bc[0] * kb};
  const std::array<T, 2> m{-ab[0] * ka, -ab[1] * ka};
  const T u = DotA(n, m);
  T w;
  if (u == T(0)) {
    if (!radiusOut) return out;
    w = *radiusOut;
  } else {
    const std::array<T, 2> mab{(a[0] + b[0]) * T(0.5), (a[1] + b[1]) * T(0.5)};
    const std::array<T, 2> mbc{(b[0] + c[0]) * T(0.5), (b[1] + c[1]) * T(0.5)};
    // w is how far the centre lies along n from bc's midpoint, found by requiring (mbc + n * w -
    // mab) . m = 0 so the centre also sits on ab's bisector. For a(0,0), b(2,0), c(2,2): n = m =
    // (-1,0), u = 1, w = 1, centre (1,1).
    w = DotA(SubA(mab, mbc), m) / u;
    St(out, {mbc[0] + n[0] * w, mbc[1] + n[1] * w});
  }
  if (radiusOut) {
    // Pythagoras from half of bc and the unit-direction offset w; the example gives sqrt(1 + 1) =
    // √2.
    const T half = lbc * T(0.5);
    *radiusOut = std::sqrt(half * half + w * w);
  }
  return out;
}

template <class V> V* CircleCenter3(V* out, S<V>* radiusOut, const V* pa, const V* pb, const V* pc) {
  using T = S<V>;
  const T r = CircleRadius(pa, pb, pc);
  const auto a = Ld(pa), b = Ld(pb), c = Ld(pc);
  if (radiusOut) *radiusOut = r;
  const auto ab = SubA(b, a);
  const T lab = LenA(ab);
  const T ke = InvLen(lab);
  const std::array<T, 3> e{ab[0] * ke, ab[1] * ke, ab[2] * ke};
  // The two candidates m ± q * h lie on ab's bisector at the height that puts a and b at distance
  // r. The fabs keeps rounding from passing a negative value to sqrt.
  auto q = CrossA(CrossA(e, SubA(b, c)), e);  // in the plane, perpendicular to ab
  const T kq = InvLen(LenA(q));
  for (auto& x : q) x = x * kq;
  std::array<T, 3> m, c1, c2;
  for (int i = 0; i < 3; ++i) m[i] = a[i] + ab[i] * T(0.5);
  const T h = std::sqrt(std::fabs(r * r - lab * lab * T(0.25)));
  for (int i = 0; i < 3; ++i) {
    c1[i] = m[i] + q[i] * h;
    c2[i] = m[i] - q[i] * h;
  }
  const T dn = LenA(SubA(c1, c)), dq = LenA(SubA(c2, c));
  // Keeps the candidate whose distance to c is nearer to r.
  return St(out, std::fabs(dq - r) > std::fabs(dn - r) ? c1 : c2);
}

// ---- curves ---------------------------------------------------------------------

template <class T> struct BezierCoef {
  // Power-basis coefficients, so B(t) = p0 + c1 t + c2 t^2 + c3 t^3 with c1 = 3(p1 - p0), c2 = 3p0
  // - 6p1 + 3p2 and c3 = p3 - 3p2 + 3p1 - p0.
  T c1, c2, c3;
  BezierCoef(T p0, T p1, T p2, T p3)
      : c1(T(3) * p1 - T(3) * p0), c2(T(3) * p0 + T(3) * p2 - T(2) * (T(3) * p1)),
        c3(p3 + T(3) * p1 - (T(3) * p2 + p0)) {}
};

template <class T> T Bezier(T p0, T p1, T p2, T p3, T t) {
  const BezierCoef<T> k(p0, p1, p2, p3);
  return p0 + ((k.c2 + k.c3 * t) * t + k.c1) * t;
}

// One third of the derivative.
template <class T> T BezierTan(T p0, T p1, T p2, T p3, T t) {
  // At t = 0 this gives p1 - p0, and at t = 1 it gives p3 - p2.
  return ((T(2) - t) * p0 + (T(2) - T(3) * t) * p2 + p3 * t - (T(4) - T(3) * t) * p1) * t + p1 - p0;
}

template <class V> V* BezierV(V* out, const V* pp0, const V* pp1, const V* pp2, const V* pp3, S<V> t) {
  using T = S<V>;
  const auto p0 = Ld(pp0), p1 = Ld(pp1), p2 = Ld(pp2), p3 = Ld(pp3);
  const T t2 = t * t, t3 = t2 * t;
  Arr<V> r;
  for (int i = 0; i < N<V>; ++i) {
    const BezierCoef<T> k(p0[i], p1[i], p2[i], p3[i]);
    // Sums explicit powers rather than Bezier's Horner form, so the last bits can differ from the
    // scalar function.
    r[i] = k.c1 * t + (k.c3 * t3 + k.c2 * t2) + p0[i];
  }
  return St(out, r);
}

template <class V> V* BezierTanV(V* out, const V* pp0, const V* pp1, const V* pp2, const V* pp3, S<V> t) {
  const auto p0 = Ld(pp0), p1 = Ld(pp1), p2 = Ld(pp2), p3 = Ld(pp3);
  Arr<V> r;
  for (int i = 0; i < N<V>; ++i) r[i] = BezierTan(p0[i], p1[i], p2[i], p3[i], t);
  return St(out, r);
}

// Bisection on an increasing curve, n halvings, then one secant step.
template <class T> T InvBezier(T x, T p0, T p1, T p2, T p3, int32_t n) {
  // Exact endpoint values return 0 or 1 without searching.
  if (x == p0) return T(0);
  if (x == p3) return T(1);
  const BezierCoef<T> k(p0, p1, p2, p3);
  auto b = [&](T t) { return ((k.c3 * t + k.c2) * t + k.c1) * t + p0; };
  T t = T(0.5), step = T(0.5), v = T(0.5);
  // Step halves before each move, so after two rounds t is 0.5 ± 0.25 ± 0.125; v keeps the value
  // at the previous t.
  for (int32_t i = 0; i < n; ++i) {
    step = step * T(0.5);
    v = b(t);
    t = v < x ? t + step : t - step;
  }
  const T w = b(t);
  // The secant through (previous t, v) and (t, w) is solved for x; equal values would divide by
  // zero, so that step is skipped.
  if (w != v) {
    const T corr = step * ((w - x) / (w - v));
    t = v < w ? t - corr : t + corr;
  }
  return t;
}

template <class V> V* Hermite(V* out, const V* pp1, const V* pt1, const V* pp2, const V* pt2, S<V> s) {
  using T = S<V>;
  const auto p1 = Ld(pp1), t1 = Ld(pt1), p2 = Ld(pp2), t2 = Ld(pt2);
  const T s2 = s * s, s3 = s2 * s;
  // Cubic Hermite basis: s = 0 gives p1 and s = 1 gives p2, and t1 and t2 set the slopes at those
  // ends.
  const T kt2 = s3 - s2, kp2 = T(3) * s2 - T(2) * s3, kp1 = T(2) * s3 - T(3) * s2 + T(1), kt1 = s3 - T(2) * s2 + s;
  Arr<V> r;
  for (int i = 0; i < N<V>; ++i) r[i] = t2[i] * kt2 + (p2[i] * kp2 + (p1[i] * kp1 + t1[i] * kt1));
  return St(out, r);
}

// ---- interpolation grids --------------------------------------------------------

template <class T> T L(T x, T y, T s) { return (y - x) * s + x; }

// Multilinear interpolation of the 2^K corner values k[first ...], the
// first axis varying fastest; params[0] belongs to the first axis.
template <class T> T GridLerpAt(const T* k, const T* params, int axes) {
  // Blends the lower and upper halves over the remaining axes, then mixes them with the last
  // parameter. For two axes, k0 and k1 blend by params[0], k2 and k3 likewise, and the pair by
  // params[1]. Needs at least one axis.
  if (axes == 1) return L(k[0], k[1], params[0]);
  const int half = 1 << (axes - 1);
  return L(GridLerpAt(k, params, axes - 1), GridLerpAt(k + half, params, axes - 1), params[axes - 1]);
}

// The number of scalar parameters sets the axis count, so the grid holds 2^count corner values.
template <class G, class... P> S<G> GridLerp(const G* g, P... params) {
  const auto k = Ld(g);
  const S<G> p[] = {params...};
  return GridLerpAt(k.data(), p, static_cast<int>(sizeof...(P)));
}

}  // namespace
}  // namespace fm3d_detail

// Emits the out-of-line definitions of the curve list's entries from these templates.
#define FM3D_LIST "math/fm3d_list_curve.inc"
#include "math/fm3d_emit_defs.inc"
#undef FM3D_LIST
