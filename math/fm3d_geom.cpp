// Geometry queries: rays, 2D lines and containment, rectangles and boxes,
// axis planes, planes, triangles and spheres.
#include <cstring>
#include <type_traits>

#include "math/fm3d_emit.h"

namespace fm3d_detail {
namespace {

// ---- small fixed-size array algebra (records are loaded into these) ------

template <class T, size_t K> using A = std::array<T, K>;

template <class T, size_t K> A<T, K> Sub(const A<T, K>& a, const A<T, K>& b) {
  A<T, K> r;
  for (size_t i = 0; i < K; ++i) r[i] = a[i] - b[i];
  return r;
}
template <class T, size_t K> A<T, K> Mul(const A<T, K>& a, T k) {
  A<T, K> r;
  for (size_t i = 0; i < K; ++i) r[i] = a[i] * k;
  return r;
}
// p + d * k per component.
template <class T, size_t K> A<T, K> Along(const A<T, K>& p, const A<T, K>& d, T k) {
  A<T, K> r;
  for (size_t i = 0; i < K; ++i) r[i] = p[i] + d[i] * k;
  return r;
}
template <class T, size_t K> T DotA(const A<T, K>& a, const A<T, K>& b) {
  T s = a[0] * b[0];
  for (size_t i = 1; i < K; ++i) s = s + a[i] * b[i];
  return s;
}
template <class T, size_t K> T LenA(const A<T, K>& a) { return std::sqrt(DotA(a, a)); }
// Scales by 1 / (len + EPS): (3, 4) gives about (0.6, 0.8), and a zero vector stays zero instead
// of dividing by zero.
template <class T, size_t K> A<T, K> Unit(const A<T, K>& a) { return Mul(a, InvLen(LenA(a))); }
template <class T> A<T, 3> CrossA(const A<T, 3>& a, const A<T, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// u x v of 2D vectors.
template <class T> T Cross2A(const A<T, 2>& u, const A<T, 2>& v) { return u[0] * v[1] - u[1] * v[0]; }

// Inclusive on both ends and indifferent to bound order: InRange(2, 5, 1) is 1. InBox needs every
// axis inside, and a NaN coordinate fails its comparisons, so it counts as outside.
template <class T> uint8_t InRange(T v, T b1, T b2) { return IsInRange(v, b1, b2); }
template <class T, size_t K> uint8_t InBox(const A<T, K>& p, const A<T, K>& a, const A<T, K>& b) {
  for (size_t i = 0; i < K; ++i)
    if (!InRange(p[i], a[i], b[i])) return 0;
  return 1;
}

// ---- rays -------------------------------------------------------------------

template <class R, class V> R* EyeTarget(R* out, const V* eye, const V* target) {
  // The ray record holds the origin's N<V> components followed by the unit direction's; eye equal
  // to target gives a zero direction.
  const auto e = Ld(eye), t = Ld(target);
  const auto dir = Unit(Sub(t, e));
  Arr<R> r;
  for (int i = 0; i < N<V>; ++i) {
    r[i] = e[i];
    r[N<V> + i] = dir[i];
  }
  return St(out, r);
}

// With normalizeFlag set, depth is a distance along d; without it, depth multiplies d as given.
// For p = 0, d = (0, 2, 0), depth 3: about (0, 3, 0) with the flag, (0, 6, 0) without it.
template <class V> V* PosOfDepth(V* out, const V* pp, const V* pd, S<V> depth, int32_t normalizeFlag) {
  const auto p = Ld(pp), d = Ld(pd);
  const S<V> k = normalizeFlag != 0 ? depth / (LenA(d) + Prec<S<V>>::EPS) : depth;
  return St(out, Along(p, d, k));
}

// ---- 2D lines -----------------------------------------------------------

// Solve the line through p0, p1 for the coordinate other than K at p[K] = v.
template <int K, class V> S<V> LineSolvePP(const V* pp0, const V* pp1, S<V> v) {
  const auto p0 = Ld(pp0), p1 = Ld(pp1);
  constexpr int O = 1 - K;
  // K = 0 reads v as an x and returns y, K = 1 the reverse. For p0 = (0, 0), p1 = (2, 4), K = 0, v
  // = 1: 4 * 1 / 2 + 0 = 2. Guard turns a zero run into EPS, so a line perpendicular to axis K
  // gives a huge value, not an infinity.
  return (p1[O] - p0[O]) * (v - p0[K]) / Guard(p1[K] - p0[K]) + p0[O];
}
template <int K, class V> S<V> LineSolvePD(const V* pp, const V* pd, S<V> v) {
  const auto p = Ld(pp), d = Ld(pd);
  constexpr int O = 1 - K;
  return (v - p[K]) * d[O] / Guard(d[K]) + p[O];
}

template <class V>
V* Line2Intersection(V* out, S<V>* tOut, const V* pp1, const V* pd1, const V* pp2, const V* pd2,
                     int32_t normalizeFlag) {
  using T = S<V>;
  const auto p1 = Ld(pp1), p2 = Ld(pp2);
  auto d1 = Ld(pd1), d2 = Ld(pd2);
  if (normalizeFlag != 0) {
    d1 = Unit(d1);
    d2 = Unit(d2);
  }
  // c is the cross product d1 x d2, and only an exact zero counts as parallel. On that path out
  // and tOut are left untouched.
  const T c = d2[1] * d1[0] - d2[0] * d1[1];
  if (c == T(0)) return nullptr;  // parallel
  // Solving d1 x (p2 + t*d2 - p1) = 0 gives t = d1 x (p1 - p2) / c, the hit's parameter on the
  // second line. For p1 = (0, 0), d1 = (1, 0), p2 = (2, -1), d2 = (0, 1): c = 1, t = 1, point (2,
  // 0).
  const T t = ((p1[0] - p2[0]) * (-d1[1]) + (p1[1] - p2[1]) * d1[0]) / c;
  St(out, Along(p2, d2, t));
  if (tOut) *tOut = t;
  return out;
}

template <class V>
V* Line2IntersectionPP(V* out, S<V>* tOut, const V* a1, const V* b1, const V* a2, const V* b2, int32_t normalizeFlag) {
  // Directions are b - a, so with normalizeFlag clear tOut is the fraction from a2 (0) to b2 (1).
  const V d1 = Mk<V>(Sub(Ld(b1), Ld(a1))), d2 = Mk<V>(Sub(Ld(b2), Ld(a2)));
  const V p1 = *a1, p2 = *a2;
  return Line2Intersection(out, tOut, &p1, &d1, &p2, &d2, normalizeFlag);
}

template <class V> uint8_t SegmentsIntersect(V* out, const V* pa1, const V* pb1, const V* pa2, const V* pb2) {
  using T = S<V>;
  const auto a1 = Ld(pa1), b1 = Ld(pb1), a2 = Ld(pa2), b2 = Ld(pb2);
  const auto d1 = Sub(b1, a1), d2 = Sub(b2, a2);
  // s1 and s2 place a2 and b2 against the first segment's line and share the divisor c, so only
  // their sign agreement matters. A zero product, where an end lies on the line, passes.
  const T c = d1[0] * d2[1] - d2[0] * d1[1];
  if (c != T(0)) {
    const T s1 = Cross2A(d1, Sub(a2, a1)) / c;
    const T s2 = Cross2A(d1, Sub(b2, a1)) / c;
    if (s1 * s2 > T(0)) return 0;  // the second segment lies on one side
    // s = (b2 - a1) x d2 / c is the hit's fraction along the first segment. For a1 = (0, 0), b1 =
    // (2, 0), a2 = (1, -1), b2 = (1, 1): c = 4, s1 = -0.5, s2 = 0.5, s = 0.5, hit (1, 0). out may
    // be null.
    const T s = (b2[0] - a1[0]) * (d2[1] / c) - (b2[1] - a1[1]) * (d2[0] / c);
    if (s < T(0) || s > T(1)) return 0;
    if (out) St(out, Along(a1, d1, s));
    return 1;
  }
  // Parallel or collinear: an end of the second segment on the first.
  const T len = LenA(Sub(a1, b1));
  // A point is on the first segment when its distances to a1 and b1 sum to no more than the
  // segment's length. a2 is tried before b2.
  const A<T, 2>* hit = nullptr;
  if (LenA(Sub(a1, a2)) + LenA(Sub(b1, a2)) <= len) hit = &a2;
  else if (LenA(Sub(a1, b2)) + LenA(Sub(b1, b2)) <= len) hit = &b2;
  else return 0;
  if (out) St(out, *hit);
  return 1;
}

template <class V> uint8_t InTriangle(const V* pp, const V* pa, const V* pb, const V* pc) {
  using T = S<V>;
  const auto p = Ld(pp), a = Ld(pa), b = Ld(pb), c = Ld(pc);
  // h = (c - a) x (b - a), and a degenerate triangle contains nothing. wb and wc are the
  // barycentric weights of b and c, divided by h so either winding works.
  const T h = (c[0] - a[0]) * (b[1] - a[1]) - (b[0] - a[0]) * (c[1] - a[1]);
  if (h == T(0)) return 0;
  const T ih = T(1) / h;
  const T wb = ((p[0] - a[0]) * (-(c[1] - a[1])) + (p[1] - a[1]) * (c[0] - a[0])) * ih;
  const T wc = ((p[0] - a[0]) * (b[1] - a[1]) - (p[1] - a[1]) * (b[0] - a[0])) * ih;
  // Edges count as inside. For a = (0, 0), b = (1, 0), c = (0, 1), p = (0.25, 0.25): h = -1, wb =
  // wc = 0.25, sum 0.5, so 1.
  return (wb < T(0) || wc < T(0) || wb > T(1) - wc) ? 0 : 1;
}

// Vertex k of an interleaved buffer: offset is the vector's byte position inside a vertex and
// stride the bytes between vertices. memcpy makes no alignment demand on base.
template <class V> V Vertex(const void* base, intptr_t stride, intptr_t offset, intptr_t k) {
  V v;
  std::memcpy(&v, static_cast<const char*>(base) + offset + k * stride, sizeof v);
  return v;
}

template <class V> uint8_t InTriangleByVerts(const V* p, const void* base, intptr_t stride, intptr_t offset) {
  const V a = Vertex<V>(base, stride, offset, 0), b = Vertex<V>(base, stride, offset, 1),
          c = Vertex<V>(base, stride, offset, 2);
  return InTriangle(p, &a, &b, &c);
}

// p lies within the interior angle at every vertex (convex polygons, either
// winding).
template <class V> uint8_t InNGon(const V* pp, const void* base, int32_t count, intptr_t stride, intptr_t offset) {
  // At each vertex a, with prev before it and b after it, p is rejected when the angle between
  // a->prev and a->p exceeds the angle between a->prev and a->b. The angles are compared as
  // cosines through din.
  if (count < 3) return 0;
  const auto p = Ld(pp);
  auto vert = [&](int32_t k) {
    const V v = Vertex<V>(base, stride, offset, k);
    return Ld(&v);
  };
  auto e = Unit(Sub(vert(0), vert(1)));
  for (int32_t i = 0; i < count; ++i) {
    const auto a = vert((i + 1) % count), b = vert((i + 2) % count);
    const auto din = Mul(e, S<V>(-1));
    // e carries over as the next vertex's edge back to prev, so each edge is normalized once.
    // Indices mod count visit vertices 1 through count - 1 and then 0.
    e = Unit(Sub(a, b));
    const auto w = Unit(Sub(a, p));
    if (DotA(din, e) > DotA(din, w)) return 0;
  }
  return 1;
}

// ---- rectangles and boxes ---------------------------------------------------

template <class V>
uint8_t RectLength(S<V>* nearOut, S<V>* farOut, const V* pp, const V* pd, const V* pa, const V* pb,
                   int32_t normalizeFlag) {
  using T = S<V>;
  const auto p = Ld(pp), a = Ld(pa), b = Ld(pb);
  auto d = Ld(pd);
  if (normalizeFlag != 0) d = Unit(d);
  const A<T, 2> corner[4] = {{a[0], a[1]}, {a[0], b[1]}, {b[0], a[1]}, {b[0], b[1]}};
  T dist[4], side[4];
  int negatives = 0;
  for (int k = 0; k < 4; ++k) {
    // dist is each corner's position along d, and side the cross product d x (corner - p) that
    // tells which side of the line the corner lies on.
    dist[k] = DotA(Sub(corner[k], p), d);
    side[k] = d[0] * (corner[k][1] - p[1]) - d[1] * (corner[k][0] - p[0]);
    if (side[k] < T(0)) ++negatives;
  }
  if (negatives == 0 || negatives == 4) return 0;  // the line misses
  // Corner of class N (side < 0) or Q (side >= 0) with the smallest or
  // largest dist, the earlier corner on ties.
  auto pick = [&](bool negative, bool largest) {
    int best = -1;
    for (int k = 0; k < 4; ++k) {
      if ((side[k] < T(0)) != negative) continue;
      if (best < 0 || (largest ? dist[k] > dist[best] : dist[k] < dist[best])) best = k;
    }
    return best;
  };
  auto cross = [&](int n, int q) {
    // Interpolates dist to where side reaches zero between corner n (side < 0) and corner q (side
    // >= 0). side[q] - side[n] is positive, so adding EPS cannot flip its sign.
    return (dist[n] - dist[q]) * (side[q] / (side[q] - side[n] + Prec<T>::EPS)) + dist[q];
  };
  // For p = (0, 0.5), d = (1, 0), a = (1, 0), b = (2, 1): dist = 1, 1, 2, 2 and side = -0.5, 0.5,
  // -0.5, 0.5, so near = 1, far = 2 and the result is 1. Either output may be null.
  if (nearOut) *nearOut = cross(pick(true, false), pick(false, false));
  const T far = cross(pick(true, true), pick(false, true));
  if (farOut) *farOut = far;
  return far >= T(0) ? 1 : 0;
}

template <class V> uint8_t RayRect(const V* pp, const V* pd, const V* pa, const V* pb, int32_t normalizeFlag) {
  const auto p = Ld(pp), a = Ld(pa), b = Ld(pb);
  auto d = Ld(pd);
  // A start inside counts as a hit. Otherwise the ray is dropped when the rectangle lies wholly on
  // one side of p along an axis and d points away from it.
  if (InBox(p, a, b)) return 1;
  for (int i = 0; i < 2; ++i) {
    if (a[i] > p[i] && b[i] > p[i] && d[i] < 0) return 0;
    if (a[i] < p[i] && b[i] < p[i] && d[i] > 0) return 0;
  }
  if (normalizeFlag != 0) d = Unit(d);
  // d within the angle the diagonal u1, u2 spans as seen from p.
  auto within = [&](const A<S<V>, 2>& c1, const A<S<V>, 2>& c2) {
    // span is the cosine between the two corner directions. d lies inside that angle when its
    // cosine to each corner is at least span, which treats d as unit length. The diagonal (a, b)
    // is tried first.
    const auto u1 = Unit(Sub(c1, p)), u2 = Unit(Sub(c2, p));
    const S<V> span = DotA(u1, u2);
    return DotA(d, u1) >= span && span <= DotA(d, u2);
  };
  if (within(a, b)) return 1;
  return within({a[0], b[1]}, {b[0], a[1]}) ? 1 : 0;
}

template <class V> uint8_t SegmentRect(const V* pp0, const V* pp1, const V* pa, const V* pb) {
  using T = S<V>;
  const auto p0 = Ld(pp0), p1 = Ld(pp1), a = Ld(pa), b = Ld(pb);
  if (InBox(p0, a, b) || InBox(p1, a, b)) return 1;
  for (int i = 0; i < 2; ++i) {
    if (p0[i] < a[i] && p0[i] < b[i] && p1[i] < a[i] && p1[i] < b[i]) return 0;
    if (p0[i] > a[i] && p0[i] > b[i] && p1[i] > a[i] && p1[i] > b[i]) return 0;
  }
  // Crossings with the border lines y = a.y, y = b.y, then x = a.x, x = b.x.
  for (int k = 1; k >= 0; --k) {
    const int o = 1 - k;
    const T dk = Guard(p1[k] - p0[k]);
    for (const T border : {a[k], b[k]}) {
      // For p0 = (0, -1), p1 = (0, 1), a = (-1, -0.5), b = (1, 0.5): border -0.5 gives x = 0,
      // which lies inside both ranges, so 1.
      const T x = (border - p0[k]) * (p1[o] - p0[o]) / dk + p0[o];
      if (InRange(x, p0[o], p1[o]) && InRange(x, a[o], b[o])) return 1;
    }
  }
  return 0;
}

// Ray against the axis plane coordinate K = c.
template <int K, class V> V* AxisPlane(V* out, const V* pp, const V* pd, S<V> c) {
  using T = S<V>;
  const auto p = Ld(pp), d = Ld(pd);
  // A start on the plane is returned as is. A plane below p needs d[K] < 0 and one above needs
  // d[K] > 0.
  if (p[K] == c) return St(out, p);
  if (d[K] == T(0)) return nullptr;
  if ((c <= p[K]) != (d[K] < T(0))) return nullptr;  // plane behind the ray
  // Coordinate K is set to c exactly. For p = (0, 0, 5), d = (1, 0, -2), K = 2, c = 1: t = 2,
  // point (2, 0, 1).
  const T t = (c - p[K]) / d[K];
  A<T, 3> r;
  for (int i = 0; i < 3; ++i) r[i] = i == K ? c : p[i] + d[i] * t;
  return St(out, r);
}

// Ray against the rectangle a, b of the axis plane coordinate K = c, the
// rectangle given in the plane's coordinates (K + 1, K + 2) mod 3.
template <int K, class V3, class V2>
uint8_t AxisRect(V3* out, const V3* pp, const V3* pd, S<V3> c, const V2* pa, const V2* pb) {
  using T = S<V3>;
  // U and W follow cyclic order, so K = 1 reads the rectangle as (z, x) and K = 2 as (x, y).
  constexpr int U = (K + 1) % 3, W = (K + 2) % 3;
  const auto p = Ld(pp), d = Ld(pd);
  const auto a = Ld(pa), b = Ld(pb);
  T y, z;
  if (p[K] != c) {
    if (d[K] == T(0)) return 0;
    if ((c <= p[K]) != (d[K] < T(0))) return 0;
    const T t = (c - p[K]) / d[K];
    y = t * d[U] + p[U];
    z = t * d[W] + p[W];
    if (!InRange(y, a[0], b[0]) || !InRange(z, a[1], b[1])) return 0;
  } else {
    // The ray starts in the plane: the in-plane line through the rectangle.
    const V2 q = Mk<V2>({p[U], p[W]});
    // The in-plane direction is made unit so near and far are distances. The near crossing is used
    // when it lies ahead of p; otherwise the far one is used.
    const V2 dir = Mk<V2>(Unit(A<T, 2>{d[U], d[W]}));
    T nearD, farD;
    if (!RectLength(&nearD, &farD, &q, &dir, pa, pb, 0)) return 0;
    const T dist = nearD >= T(0) ? nearD : farD;
    y = p[U] + dir.x * dist;
    z = p[W] + dir.y * dist;
  }
  // With a null out this is a yes/no test; otherwise out is written only on a hit.
  if (out) {
    A<T, 3> r;
    r[K] = c;
    r[U] = y;
    r[W] = z;
    St(out, r);
  }
  return 1;
}

template <int K, class V3, class V2>
uint8_t FaceHit(V3* out, const V3* p, const V3* d, S<V3> c, const A<S<V3>, 3>& lo, const A<S<V3>, 3>& hi) {
  constexpr int U = (K + 1) % 3, W = (K + 2) % 3;
  const V2 ra = Mk<V2>({lo[U], lo[W]}), rb = Mk<V2>({hi[U], hi[W]});
  return AxisRect<K>(out, p, d, c, &ra, &rb);
}

template <class V> using Vec2Of = std::conditional_t<std::is_same_v<S<V>, double>, _FM3DVEC2_F64, _FM3DVEC2_F32>;

// lo and hi are per-axis minima and maxima, so any two opposite corners define the box.
template <class V> void LoHi(const V* pa, const V* pb, A<S<V>, 3>& lo, A<S<V>, 3>& hi) {
  const auto a = Ld(pa), b = Ld(pb);
  for (int i = 0; i < 3; ++i) {
    lo[i] = Min(a[i], b[i]);
    hi[i] = Max(a[i], b[i]);
  }
}

template <class V> V* CubeEntry(V* out, const V* pp, const V* d, const V* a, const V* b) {
  A<S<V>, 3> lo, hi;
  LoHi(a, b, lo, hi);
  const auto p = Ld(pp);
  // Own copy of p: out may be p and is written only on a hit.
  const V pc = *pp;
  auto face = [&]<int K>() -> bool {
    // Only faces that p is on or outside of are candidates. If p is strictly inside on every axis,
    // the result is null. The first face hit, in x, y, z order, returns out.
    if (!(p[K] <= lo[K] || p[K] >= hi[K])) return false;
    return FaceHit<K, V, Vec2Of<V>>(out, &pc, d, p[K] <= lo[K] ? lo[K] : hi[K], lo, hi) != 0;
  };
  if (face.template operator()<0>() || face.template operator()<1>() || face.template operator()<2>()) return out;
  return nullptr;
}

template <class V> V* CubeExit(V* out, const V* pp, const V* pd, const V* a, const V* b) {
  using T = S<V>;
  A<T, 3> lo, hi;
  LoHi(a, b, lo, hi);
  const auto p = Ld(pp), d = Ld(pd);
  const V pc = *pp, dc = *pd;
  auto face = [&]<int K>() -> bool {
    // A face is tried when p is not already beyond it and d does not point away from it. With d[K]
    // = 0, both faces of axis K are tried.
    if (!(p[K] > hi[K]) && d[K] >= T(0) && FaceHit<K, V, Vec2Of<V>>(out, &pc, &dc, hi[K], lo, hi)) return true;
    if (!(p[K] < lo[K]) && d[K] <= T(0) && FaceHit<K, V, Vec2Of<V>>(out, &pc, &dc, lo[K], lo, hi)) return true;
    return false;
  };
  if (face.template operator()<0>() || face.template operator()<1>() || face.template operator()<2>()) return out;
  return nullptr;
}

template <class V> V* CubePos(V* out, const V* p, const V* d, const V* a, const V* b) {
  // The entry point is preferred and the exit point is used when there is none. The copies keep
  // all four inputs fixed whatever out points at.
  const V pc = *p, dc = *d, ac = *a, bc = *b;
  if (V* r = CubeEntry(out, &pc, &dc, &ac, &bc)) return r;
  return CubeExit(out, &pc, &dc, &ac, &bc);
}

// Conservative: the ray meets the box's projection on each axis pair.
template <class V> uint8_t RayCube(const V* pp, const V* pd, const V* pa, const V* pb) {
  using V2 = Vec2Of<V>;
  const auto p = Ld(pp), d = Ld(pd), a = Ld(pa), b = Ld(pb);
  // Each pair projects the box and ray onto a coordinate plane, and a miss in any projection is a
  // miss in 3D.
  const int pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  for (const auto& ij : pairs) {
    const int i = ij[0], j = ij[1];
    const V2 p2 = Mk<V2>({p[i], p[j]}), d2 = Mk<V2>({d[i], d[j]}), a2 = Mk<V2>({a[i], a[j]}), b2 = Mk<V2>({b[i], b[j]});
    if (!RayRect(&p2, &d2, &a2, &b2, 1)) return 0;
  }
  return 1;
}

// The triangle's cross-section with the plane coordinate K = c against the
// rectangle a, b of that plane.
template <int K, class V3, class V2>
uint8_t PlaneTriangle(const V3* pt0, const V3* pt1, const V3* pt2, S<V3> c, const V2* a, const V2* b) {
  using T = S<V3>;
  constexpr int U = (K + 1) % 3, W = (K + 2) % 3;
  const A<T, 3> t[3] = {Ld(pt0), Ld(pt1), Ld(pt2)};
  // A vertex exactly at c counts as not below. apex is the vertex alone on its side: below =
  // (true, false, false) gives apex 0, o1 = 1, o2 = 2.
  const bool below[3] = {t[0][K] < c, t[1][K] < c, t[2][K] < c};
  if (below[0] == below[1] && below[1] == below[2]) return 0;
  const int apex = below[0] == below[1] ? 2 : below[0] == below[2] ? 1 : 0;
  const int o1 = apex == 0 ? 1 : 0, o2 = apex == 2 ? 1 : 2;
  auto crossing = [&](int o) {
    const T ti = (c - t[apex][K]) / Guard(t[o][K] - t[apex][K]);
    return Mk<V2>({t[apex][U] + (t[o][U] - t[apex][U]) * ti, t[apex][W] + (t[o][W] - t[apex][W]) * ti});
  };
  const V2 q1 = crossing(o1), q2 = crossing(o2);
  return SegmentRect(&q1, &q2, a, b);
}

template <class V> uint8_t AnyVertexInBox(const V* a, const V* b, const V* t0, const V* t1, const V* t2) {
  const auto pa = Ld(a), pb = Ld(b);
  return (InBox(Ld(t0), pa, pb) || InBox(Ld(t1), pa, pb) || InBox(Ld(t2), pa, pb)) ? 1 : 0;
}

template <class V> uint8_t CubeTriangle(const V* a, const V* b, const V* pt0, const V* pt1, const V* pt2) {
  using V2 = Vec2Of<V>;
  // All three vertices past the same face means a miss. Otherwise the triangle's section with each
  // of the six face planes is tested against that face's rectangle.
  if (AnyVertexInBox(a, b, pt0, pt1, pt2)) return 1;
  A<S<V>, 3> lo, hi;
  LoHi(a, b, lo, hi);
  const A<S<V>, 3> t[3] = {Ld(pt0), Ld(pt1), Ld(pt2)};
  for (int k = 0; k < 3; ++k) {
    if (t[0][k] < lo[k] && t[1][k] < lo[k] && t[2][k] < lo[k]) return 0;
    if (t[0][k] > hi[k] && t[1][k] > hi[k] && t[2][k] > hi[k]) return 0;
  }
  auto faces = [&]<int K>() -> bool {
    constexpr int U = (K + 1) % 3, W = (K + 2) % 3;
    const V2 ra = Mk<V2>({lo[U], lo[W]}), rb = Mk<V2>({hi[U], hi[W]});
    return PlaneTriangle<K>(pt0, pt1, pt2, lo[K], &ra, &rb) || PlaneTriangle<K>(pt0, pt1, pt2, hi[K], &ra, &rb);
  };
  return (faces.template operator()<0>() || faces.template operator()<1>() || faces.template operator()<2>()) ? 1 : 0;
}

// ---- triangles --------------------------------------------------------------

enum TriKind { TriRay, TriLine, TriSegment };

// Moeller-Trumbore style test of the line p + d*t against the triangle;
// farEnd (segments only) is the segment's second end.
template <TriKind Kind, class V>
uint8_t TriangleCore(const V* pp, const V* pd, const V* pt0, const V* pt1, const V* pt2, const V* farEnd) {
  using T = S<V>;
  // eps bounds the determinant, so a nearly parallel line misses. It also bounds t, which excludes
  // hits within eps of a ray's start or a segment's ends.
  constexpr T eps = Prec<T>::TRI_EPS;
  const auto p = Ld(pp), d = Ld(pd), t0 = Ld(pt0);
  const auto e1 = Sub(Ld(pt1), t0), e2 = Sub(Ld(pt2), t0);
  const auto pv = CrossA(d, e2);
  const T det = DotA(e1, pv);
  if (-eps < det && det < eps) return 0;
  const T inv = T(1) / det;
  const auto tv = Sub(p, t0);
  // u and v are the weights of t1 and t2; edges count as inside.
  const T u = DotA(tv, pv) * inv;
  if (u < T(0) || u > T(1)) return 0;
  const auto qv = CrossA(tv, e1);
  const T v = DotA(d, qv) * inv;
  if (v < T(0) || u + v > T(1)) return 0;
  if constexpr (Kind != TriRay) {
    // Lines and segments need weights inside the triangle; NaN ones are not.
    if (!(u >= T(0) && v >= T(0) && u + v <= T(1) && u <= T(1))) return 0;
  }
  if constexpr (Kind == TriLine) return 1;
  // TriangleHitPP passes d = p1 - p0, so for segments t runs from 0 at p0 to 1 at p1.
  const T t = DotA(e2, qv) * inv;
  if constexpr (Kind == TriRay) return t > eps ? 1 : 0;
  const T rest = -DotA(e2, CrossA(Sub(Ld(farEnd), t0), e1)) * inv;  // 1 - t from the far end
  return (t > eps && rest > eps) ? 1 : 0;
}

template <TriKind Kind, class V> uint8_t TriangleHit(const V* p, const V* d, const V* t0, const V* t1, const V* t2) {
  // farEnd is read only for TriSegment.
  return TriangleCore<Kind>(p, d, t0, t1, t2, static_cast<const V*>(nullptr));
}
template <TriKind Kind, class V>
uint8_t TriangleHitPP(const V* p0, const V* p1, const V* t0, const V* t1, const V* t2) {
  const V d = Mk<V>(Sub(Ld(p1), Ld(p0)));
  return TriangleCore<Kind>(p0, &d, t0, t1, t2, p1);
}

template <class V> uint8_t RayTriangle(const V* p, const V* d, const V* t0, const V* t1, const V* t2) {
  return TriangleHit<TriRay>(p, d, t0, t1, t2);
}
template <class V> uint8_t LineTriangle(const V* p, const V* d, const V* t0, const V* t1, const V* t2) {
  return TriangleHit<TriLine>(p, d, t0, t1, t2);
}
template <class V> uint8_t LineTrianglePP(const V* p0, const V* p1, const V* t0, const V* t1, const V* t2) {
  return TriangleHitPP<TriLine>(p0, p1, t0, t1, t2);
}
template <class V> uint8_t SegmentTriangle(const V* p0, const V* p1, const V* t0, const V* t1, const V* t2) {
  return TriangleHitPP<TriSegment>(p0, p1, t0, t1, t2);
}

template <class V> uint8_t CubeTriangleByLines(const V* a, const V* b, const V* t0, const V* t1, const V* t2) {
  if (AnyVertexInBox(a, b, t0, t1, t2)) return 1;
  A<S<V>, 3> lo, hi;
  LoHi(a, b, lo, hi);
  // Corner i takes hi on axis n when bit n of i is set, so corner 5 is (hi x, lo y, hi z). Pairing
  // i with i | bit, where that bit is clear in i, visits each edge once.
  V corner[8];
  for (int i = 0; i < 8; ++i)
    corner[i] = Mk<V>({(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
  // The 12 box edges against the triangle.
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1)
      if (!(i & bit) && TriangleHitPP<TriSegment>(&corner[i], &corner[i | bit], t0, t1, t2)) return 1;
  // The triangle's edges against the faces, each split into two triangles.
  const V* edges[3][2] = {{t0, t1}, {t1, t2}, {t2, t0}};
  for (int axis = 0; axis < 3; ++axis) {
    const int ub = 1 << ((axis + 1) % 3), wb = 1 << ((axis + 2) % 3);
    for (int side = 0; side < 2; ++side) {
      // base sets the axis bit for the hi face. c00, c10, c11 and c01 run around the face, and the
      // diagonal c00-c11 splits it into two triangles.
      const int base = side ? (1 << axis) : 0;
      const V* c00 = &corner[base];
      const V* c10 = &corner[base | ub];
      const V* c11 = &corner[base | ub | wb];
      const V* c01 = &corner[base | wb];
      for (const auto& e : edges)
        if (TriangleHitPP<TriSegment>(e[0], e[1], c00, c10, c11) ||
            TriangleHitPP<TriSegment>(e[0], e[1], c00, c11, c01))
          return 1;
    }
  }
  return 0;
}

// ---- 3D lines, planes, sphere -------------------------------------------------

template <int K, class V> V* Line3SolvePP(V* out, const V* pp0, const V* pp1, S<V> v) {
  const auto p0 = Ld(pp0), p1 = Ld(pp1);
  // For p0 = (0, 0, 0), p1 = (2, 4, 6), K = 1, v = 2: k = 0.5 and the point is (1, 2, 3).
  // Coordinate K is interpolated too, not set to v.
  const S<V> k = (v - p0[K]) / Guard(p1[K] - p0[K]);
  const auto d = Sub(p1, p0);
  A<S<V>, 3> r;
  for (int i = 0; i < 3; ++i) r[i] = d[i] * k + p0[i];
  return St(out, r);
}
template <int K, class V> V* Line3SolvePD(V* out, const V* pp, const V* pd, S<V> v) {
  const auto p = Ld(pp), d = Ld(pd);
  const S<V> k = (v - p[K]) / Guard(d[K]);
  A<S<V>, 3> r;
  for (int i = 0; i < 3; ++i) r[i] = d[i] * k + p[i];
  return St(out, r);
}

template <class V> S<V> HeightFromPlane(const V* p, const V* q, const V* pn, int32_t normalizeFlag) {
  const auto n = Ld(pn);
  // The signed distance of p from the plane through q, positive on the side n points to. Without
  // normalizeFlag it is scaled by the length of n.
  const S<V> s = normalizeFlag != 0 ? InvLen(LenA(n)) : S<V>(1);
  return DotA(Sub(Ld(p), Ld(q)), n) * s;
}

template <class V> S<V> PlaneDepth(V* out, const V* pp, const V* pd, const V* q, const V* pn, int32_t normalizeFlag) {
  using T = S<V>;
  const auto p = Ld(pp), d = Ld(pd), n = Ld(pn);
  const T s = normalizeFlag != 0 ? InvLen(LenA(d)) : T(1);
  // t solves (p + t*d - q) . n = 0. For p = 0, d = (0, 0, 2), q = (0, 0, 4), n = (0, 0, 1): t = 2
  // and out = (0, 0, 4). The return is about 4 with normalizeFlag and 2 without it.
  const T t = DotA(Sub(Ld(q), p), n) / Guard(DotA(d, n));
  if (out) St(out, Along(p, d, t));
  return t / s;
}

template <class V>
uint8_t Sphere(S<V>* depthOut, const V* pp, const V* pd, const V* center, S<V> radius, int32_t normalizeFlag) {
  using T = S<V>;
  const auto l = Sub(Ld(center), Ld(pp));
  const auto d = Ld(pd);
  const T e = DotA(l, l), r2 = radius * radius;
  // inside is strict, so a start on the surface is outside. When no depth is wanted, an inside
  // start is a hit at once.
  const bool inside = r2 > e;
  if (!depthOut && inside) return 1;
  const T s = normalizeFlag != 0 ? InvLen(LenA(d)) : T(1);
  const T m = DotA(l, d) * s;  // the centre projected on the ray
  if (m >= T(0) || inside) {
    // It hits when e - m*m, the squared distance from the centre to the line, is below r2; a
    // tangent misses. h is half the chord, so the depth is the entry m - h from outside and the
    // exit m + h from inside.
    const bool hit = m * m > e - r2;
    if (!depthOut) return hit ? 1 : 0;
    if (hit) {
      // For p = 0, d = (1, 0, 0), centre (5, 0, 0), radius 1: e = 25, m = 5, h = 1, depth 4. m is
      // a distance only when d is unit or normalizeFlag is set.
      const T h = std::sqrt(std::fabs(r2 - e + m * m));
      *depthOut = inside ? m + h : m - h;
      return 1;
    }
  }
  // On a miss, depthOut gets -1 when it is given.
  if (depthOut) *depthOut = T(-1);
  return 0;
}

}  // namespace
}  // namespace fm3d_detail

// fm3d_emit_defs.inc reads FM3D_LIST as the list of functions to emit from the templates above.
#define FM3D_LIST "math/fm3d_list_geom.inc"
#include "math/fm3d_emit_defs.inc"
#undef FM3D_LIST
