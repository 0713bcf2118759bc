// Matrix construction, rotations, products, inverses and perspective maps,
// and the out-of-line copies of the vector transforms.
#include "math/fm3d_emit.h"

namespace fm3d_detail {
namespace {

template <class T> T Atan2(T y, T x) {
  // Single precision widens to double for the angle and narrows the result.
  return static_cast<T>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// Ones go at flat index i*n + i of a zeroed local array (0, 5, 10 and 15 for a 4x4), and the whole
// array is stored at once.
template <class M> M* Identity(M* out) {
  Arr<M> r{};
  for (int i = 0; i < D<M>; ++i) r[i * D<M> + i] = S<M>(1);
  return St(out, r);
}

template <class M, class... A> M* Diag(M* out, A... d) {
  const std::array<S<M>, sizeof...(A)> k{d...};
  Arr<M> r{};
  for (int i = 0; i < D<M>; ++i) r[i * D<M> + i] = k[i];
  return St(out, r);
}

// Starts from the identity and writes the offsets into the last row, which a row vector v * M
// picks up through its final 1: a 4x4 with (2, 3, 4) gets m30 = 2, m31 = 3, m32 = 4.
template <class M, class... A> M* Translation(M* out, A... t) {
  const std::array<S<M>, sizeof...(A)> k{t...};
  Identity(out);
  Arr<M> r = Ld(out);
  for (size_t j = 0; j < k.size(); ++j) r[(D<M> - 1) * D<M> + j] = k[j];
  return St(out, r);
}

// Upper-left block of m in a zero matrix one size larger, last row (t..., 1).
template <class Mo, class Mi, class... A> Mo* Embed(Mo* out, const Mi* pm, A... t) {
  // A 3x3 into a 4x4 with t = (5, 6, 7) fills rows and columns 0-2 from m, flat entries 12-14 with
  // 5, 6, 7 and entry 15 with 1; the last column above it stays zero.
  constexpr int n = D<Mo>, k = D<Mi>;
  const auto m = Ld(pm);
  const std::array<S<Mo>, sizeof...(A)> tr{t...};
  Arr<Mo> r{};
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) r[i * n + j] = m[i * k + j];
  for (int j = 0; j < k; ++j) r[k * n + j] = tr[j];
  r[n * n - 1] = S<Mo>(1);
  return St(out, r);
}

// Upper-left block of a larger matrix.
template <class Mo, class Mi> Mo* Block(Mo* out, const Mi* pm) {
  constexpr int n = D<Mo>, k = D<Mi>;
  const auto m = Ld(pm);
  Arr<Mo> r;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) r[i * n + j] = m[i * k + j];
  return St(out, r);
}

// Writes a 3x3 block as a 3x3 matrix, or into a 4x4 one with m33 = 1.
template <class M> M* FromBlock3(M* out, const std::array<S<M>, 9>& b) {
  if constexpr (D<M> == 3) {
    return St(out, b);
  } else {
    Arr<M> r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i * 4 + j] = b[i * 3 + j];
    r[15] = S<M>(1);
    return St(out, r);
  }
}

// For row vectors (1, 0) * M = (cos, sin), so a positive angle in radians turns x towards y.
template <class M> M* Rotation2(M* out, S<M> angle) {
  const S<M> c = std::cos(angle), s = std::sin(angle);
  return St(out, {c, s, -s, c});
}

// Rotation about axis A (0 = x, 1 = y, 2 = z); for row vectors a positive
// angle turns the next axis towards the one after it (x->y about z).
template <int A, class M> M* RotationAbout(M* out, S<M> angle) {
  using T = S<M>;
  const T c = std::cos(angle), s = std::sin(angle);
  std::array<T, 9> b{};
  // u and v are the two turned axes in cyclic order: A = 1 gives u = 2 and v = 0, so about y a
  // positive angle turns z towards x.
  const int u = (A + 1) % 3, v = (A + 2) % 3;
  b[A * 3 + A] = T(1);
  b[u * 3 + u] = c;
  b[u * 3 + v] = s;
  b[v * 3 + u] = -s;
  b[v * 3 + v] = c;
  return FromBlock3(out, b);
}

// RotationX(ax) * RotationY(ay) * RotationZ(az), written out.
template <class T> std::array<T, 9> RotXYZBlock(T ax, T ay, T az) {
  const T cx = std::cos(ax), sx = std::sin(ax);
  const T cy = std::cos(ay), sy = std::sin(ay);
  const T cz = std::cos(az), sz = std::sin(az);
  // clang-format off
  return {cy * cz,           cy * sz,           -sy,
          sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy,
          cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy};
  // clang-format on
}

template <class M> M* RotationXYZ(M* out, S<M> ax, S<M> ay, S<M> az) {
  return FromBlock3(out, RotXYZBlock(ax, ay, az));
}

// Row 0 is the rotated x axis scaled by sx, row 1 the rotated y axis scaled by sy and the last row
// the position; angle 0 gives diag(sx, sy) above (px, py, 1).
template <class M> M* SclRotPos2D(M* out, S<M> sx, S<M> sy, S<M> angle, S<M> px, S<M> py) {
  using T = S<M>;
  const T c = std::cos(angle), s = std::sin(angle);
  return St(out, {sx * c, sx * s, T(0), -sy * s, sy * c, T(0), px, py, T(1)});
}

template <class M>
M* SclRotPos3D(M* out, S<M> sx, S<M> sy, S<M> sz, S<M> ax, S<M> ay, S<M> az, S<M> px, S<M> py, S<M> pz) {
  using T = S<M>;
  const auto b = RotXYZBlock(ax, ay, az);
  const T sc[3] = {sx, sy, sz};
  Arr<M> r{};
  // Scaling row i scales the i-th axis of the rotation, that is diag(sx, sy, sz) times the block,
  // so a row vector is scaled before it is rotated.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i * 4 + j] = b[i * 3 + j] * sc[i];
  r[12] = px;
  r[13] = py;
  r[14] = pz;
  r[15] = T(1);
  return St(out, r);
}

template <class M, class V> M* RotationAxis(M* out, const V* axis, S<M> angle) {
  using T = S<M>;
  V u;
  // The axis is normalised into a local copy, so any nonzero length gives the same matrix; axis
  // (0, 0, 1) gives the block (c, -s, 0 / s, c, 0 / 0, 0, 1).
  Normalize(&u, axis);
  const T X = u.x, Y = u.y, Z = u.z;
  const T c = std::cos(angle), s = std::sin(angle), h = T(1) - c;
  // clang-format off
  return FromBlock3<M>(out, {X * X * h + c, X * Y * h - Z * s, X * Z * h + Y * s,
                             X * Y * h + Z * s, Y * Y * h + c, Y * Z * h - X * s,
                             X * Z * h - Y * s, Y * Z * h + X * s, Z * Z * h + c});
  // clang-format on
}

// In the XYZ block the first row is (cos az, sin az) times cy, and atan2 cancels that factor while
// cy > 0.
template <class M> S<M> GetRotationZ(const M* m) { return Atan2(m->m01, m->m00); }

// Undoes RotXYZBlock: m00*cz + m01*sz equals cy, so t = atan2(-sy, cy) = -ay, and the last atan2
// works out to atan2(sx, cx) = ax.
template <class V, class M> V* GetRotationXYZ(V* out, const M* m) {
  using T = S<M>;
  const T az = Atan2(m->m01, m->m00);
  const T cz = std::cos(az), sz = std::sin(az);
  const T t = Atan2(m->m02, m->m00 * cz + m->m01 * sz);
  const T ct = std::cos(t), st = std::sin(t);
  const T ax = Atan2(ct * m->m12 - (cz * m->m10 + sz * m->m11) * st, cz * m->m11 - sz * m->m10);
  return St(out, {ax, -t, az});
}

template <class M> M* Multiply(M* out, const M* pa, const M* pb) {
  constexpr int n = D<M>;
  // a and b are local values (const auto), so out may be the same record as either input, as
  // Perspective4xP uses it.
  const auto a = Ld(pa), b = Ld(pb);
  Arr<M> r;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      S<M> s = a[i * n] * b[j];
      for (int k = 1; k < n; ++k) s = s + a[i * n + k] * b[k * n + j];
      r[i * n + j] = s;
    }
  return St(out, r);
}

template <class M> M* Transpose(M* out, const M* pm) {
  constexpr int n = D<M>;
  const auto m = Ld(pm);
  Arr<M> r;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) r[i * n + j] = m[j * n + i];
  return St(out, r);
}

// 4x4 cofactors through the 2x2 minors of the upper and lower row pairs.
template <class T> struct Minors4 {
  // s0-s5 are the minors of rows 0-1 and c0-c5 those of rows 2-3, over the column pairs (0,1),
  // (0,2), (0,3), (1,2), (1,3), (2,3) in that order.
  T s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;
  explicit Minors4(const std::array<T, 16>& m)
      : s0(m[0] * m[5] - m[4] * m[1]), s1(m[0] * m[6] - m[4] * m[2]), s2(m[0] * m[7] - m[4] * m[3]),
        s3(m[1] * m[6] - m[5] * m[2]), s4(m[1] * m[7] - m[5] * m[3]), s5(m[2] * m[7] - m[6] * m[3]),
        c0(m[8] * m[13] - m[12] * m[9]), c1(m[8] * m[14] - m[12] * m[10]), c2(m[8] * m[15] - m[12] * m[11]),
        c3(m[9] * m[14] - m[13] * m[10]), c4(m[9] * m[15] - m[13] * m[11]), c5(m[10] * m[15] - m[14] * m[11]) {}
  T Det() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

template <class M> S<M> Determinant(const M* pm) {
  const auto m = Ld(pm);
  if constexpr (D<M> == 2) {
    return m[0] * m[3] - m[2] * m[1];
  } else if constexpr (D<M> == 3) {
    return m[0] * (m[4] * m[8] - m[7] * m[5]) + m[1] * (m[5] * m[6] - m[8] * m[3]) + m[2] * (m[3] * m[7] - m[6] * m[4]);
  } else {
    return Minors4<S<M>>(m).Det();
  }
}

// Adjugate (transposed cofactors) times k.
template <class M> Arr<M> AdjugateTimes(const Arr<M>& m, S<M> k) {
  // k = 1/det gives the inverse, since m times its adjugate is det times the identity; in 2x2,
  // diag(2, 4) with k = 1/8 gives diag(0.5, 0.25).
  if constexpr (D<M> == 2) {
    return {m[3] * k, -m[1] * k, -m[2] * k, m[0] * k};
  } else if constexpr (D<M> == 3) {
    // clang-format off
    return {(m[4] * m[8] - m[5] * m[7]) * k, (m[2] * m[7] - m[1] * m[8]) * k,
            (m[1] * m[5] - m[2] * m[4]) * k, (m[5] * m[6] - m[3] * m[8]) * k,
            (m[0] * m[8] - m[2] * m[6]) * k, (m[2] * m[3] - m[0] * m[5]) * k,
            (m[3] * m[7] - m[4] * m[6]) * k, (m[1] * m[6] - m[0] * m[7]) * k,
            (m[0] * m[4] - m[1] * m[3]) * k};
    // clang-format on
  } else {
    const Minors4<S<M>> q(m);
    // clang-format off
    return {(m[5] * q.c5 - m[6] * q.c4 + m[7] * q.c3) * k,
            (-m[1] * q.c5 + m[2] * q.c4 - m[3] * q.c3) * k,
            (m[13] * q.s5 - m[14] * q.s4 + m[15] * q.s3) * k,
            (-m[9] * q.s5 + m[10] * q.s4 - m[11] * q.s3) * k,
            (-m[4] * q.c5 + m[6] * q.c2 - m[7] * q.c1) * k,
            (m[0] * q.c5 - m[2] * q.c2 + m[3] * q.c1) * k,
            (-m[12] * q.s5 + m[14] * q.s2 - m[15] * q.s1) * k,
            (m[8] * q.s5 - m[10] * q.s2 + m[11] * q.s1) * k,
            (m[4] * q.c4 - m[5] * q.c2 + m[7] * q.c0) * k,
            (-m[0] * q.c4 + m[1] * q.c2 - m[3] * q.c0) * k,
            (m[12] * q.s4 - m[13] * q.s2 + m[15] * q.s0) * k,
            (-m[8] * q.s4 + m[9] * q.s2 - m[11] * q.s0) * k,
            (-m[4] * q.c3 + m[5] * q.c1 - m[6] * q.c0) * k,
            (m[0] * q.c3 - m[1] * q.c1 + m[2] * q.c0) * k,
            (-m[12] * q.s3 + m[13] * q.s1 - m[14] * q.s0) * k,
            (m[8] * q.s3 - m[9] * q.s1 + m[10] * q.s0) * k};
    // clang-format on
  }
}

template <class M> M* InverseByInvDet(M* out, const M* pm, S<M> invDet) {
  return St(out, AdjugateTimes<M>(Ld(pm), invDet));
}

// No singularity test: a zero determinant gives infinities / NaN (and the
// determinant stored in detOut tells the caller).
template <class M> M* Inverse(M* out, S<M>* detOut, const M* pm) {
  using T = S<M>;
  const auto m = Ld(pm);
  if constexpr (D<M> == 2) {
    // The 2x2 path keeps the reciprocal and hands back 1/k, the determinant up to rounding; a zero
    // determinant makes k infinite and detOut 0.
    const T k = T(1) / (m[0] * m[3] - m[1] * m[2]);
    if (detOut) *detOut = T(1) / k;
    return St(out, AdjugateTimes<M>(m, k));
  } else {
    T det;
    if constexpr (D<M> == 3)
      det =
          m[2] * (m[3] * m[7] - m[4] * m[6]) + m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]);
    else det = Minors4<T>(m).Det();
    if (detOut) *detOut = det;
    return St(out, AdjugateTimes<M>(m, T(1) / det));
  }
}

// w and h are the view's width and height at distance 1: w = 2 puts x = 1 at z = 1 on the edge.
// Depth maps zn to 0 and zf to 1; for LH, z = zf gives (zf*zf - zn*zf) / (zf - zn) = zf = w'.
template <bool LH, class M> M* Perspective(M* out, S<M> w, S<M> h, S<M> zn, S<M> zf) {
  using T = S<M>;
  Arr<M> r{};
  r[0] = T(2) / w;
  r[5] = T(2) / h;
  r[10] = LH ? zf / (zf - zn) : zf / (zn - zf);
  r[11] = LH ? T(1) : T(-1);
  r[14] = zn * zf / (zn - zf);
  return St(out, r);
}

template <bool LH, class M> M* InvPerspective(M* out, S<M> w, S<M> h, S<M> zn, S<M> zf) {
  using T = S<M>;
  // Perspective times this gives f times the identity, which the divide by w removes: LH row 2 (0,
  // 0, A, 1), A = zf/(zf - zn), gives (0, 0, f, f/zn - A) = (0, 0, f, 0).
  const T f = LH ? zn * zf / (zf - zn) : zn * zf / (zn - zf);
  Arr<M> r{};
  r[0] = w * T(0.5) * f;
  r[5] = h * T(0.5) * f;
  r[11] = LH ? T(-1) : T(1);
  r[14] = LH ? f : -f;
  r[15] = f / zn;
  return St(out, r);
}

// Projective map of the quadrilateral p0..p3 onto the rectangle (x0, y0) -
// (x1, y1): p0 -> (x0, y0), p1 -> (x1, y0), p2 -> (x0, y1), p3 -> (x1, y1).
template <class M, class V>
M* Perspective4xP(M* out, M* outInv, const V* p0, const V* p1, const V* p2, const V* p3, S<M> x0, S<M> y0, S<M> x1,
                  S<M> y1) {
  using T = S<M>;
  const T nan = Nan<T>();
  // A: the affine map taking p0, p1, p2 to (0, 0), (1, 0), (0, 1).
  M a;
  St(&a, {p1->x - p0->x, p1->y - p0->y, T(0), p2->x - p0->x, p2->y - p0->y, T(0), p0->x, p0->y, T(1)});
  Inverse(&a, static_cast<T*>(nullptr), &a);
  V st;
  // s and t place p3 in the frame where p0, p1, p2 are (0, 0), (1, 0), (0, 1); a parallelogram
  // gives s = t = 1, so n = 0, d = 1, r = 0 and b is the identity.
  TransformCoord(&st, p3, &a);
  const T s = st.x, t = st.y;
  // A zero s or t2 is divided as 1, and d = 0 makes s2 and t2 NaN, which spread through r into the
  // whole result.
  const T n = (t - T(1)) / (s == T(0) ? T(1) : s);
  const T d = s * n + T(1);
  const T s2 = d == T(0) ? nan : s * (T(1) + n) / d;
  const T t2 = d == T(0) ? nan : t / d;
  const T r = (s2 - T(1)) / (t2 == T(0) ? T(1) : t2);
  M b, dm, res;
  St(&b, {T(1) + n, T(0), n, T(0), T(1) + r, r, T(0), T(0), T(1)});
  St(&dm, {x1 - x0, T(0), T(0), T(0), y1 - y0, T(0), x0, y0, T(1)});
  // A row vector passes through a first, then the projective b, then dm, which stretches the unit
  // square over the rectangle; res serves as both output and input.
  Multiply(&res, &a, &b);
  Multiply(&res, &res, &dm);
  if (out) *out = res;
  if (outInv) return Inverse(outInv, static_cast<T*>(nullptr), &res);
  return out;
}

}  // namespace
}  // namespace fm3d_detail

#define FM3D_LIST "math/fm3d_list_matrix.inc"
#include "math/fm3d_emit_defs.inc"
#undef FM3D_LIST
