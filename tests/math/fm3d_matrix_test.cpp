// Matrix members and transforms: builders, products, inverses, rotations
// read back, perspective maps, homogeneous weight of zero, in-place calls.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "math/fm3d.h"
#include "tests/math/fm3d_test_util.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Checks for the exact all-ones bit pattern rather than any NaN: std::isnan would accept every NaN
// payload, and these tests need to tell the library's NaN result apart from other NaNs.
bool AllOnesNaN(double v) { return std::bit_cast<uint64_t>(v) == ~uint64_t{0}; }
bool AllOnesNaN(float v) { return std::bit_cast<uint32_t>(v) == ~uint32_t{0}; }

// Walks the matrix as a flat run of elements starting at m00, so it relies on same-typed members
// in order with no padding; n is 9 for a 3x3 of doubles (72 / 8). A tolerance of 0 demands
// equality, and a NaN in either operand fails.
template <class M> void ExpectNear(const M& a, const M& b, double tol) {
  constexpr int n = sizeof(M) / sizeof(a.m00);
  const auto* x = &a.m00;
  const auto* y = &b.m00;
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], y[i], tol) << "element " << i;
}

// With row vectors a point is multiplied from the left, so S*R*T scales, then rotates, then
// translates; an angle of 0 makes R the identity, and the translation (5, 7) ends up in the bottom
// row.
TEST(Fm3dMatrix, CameraStyleProductAndTransform) {
  _FM3DMATRIX3X3_F64 m, s, r, t;
  FM3DMatrix3x3Scaling_f64(&s, 2, 3, 1);
  FM3DMatrix3x3RotationZ_f64(&r, 0);
  FM3DMatrix3x3Translation_f64(&t, 5, 7);
  // Multiply returns its out pointer, so the inner result in m is fed straight back as the first
  // operand while m is also the destination; this depends on the in-place product checked further
  // down.
  FM3DMatrix3x3Multiply_f64(&m, FM3DMatrix3x3Multiply_f64(&m, &s, &r), &t);
  _FM3DMATRIX3X3_F64 want{2, 0, 0, 0, 3, 0, 5, 7, 1};
  EXPECT_EQ(Bits(m), Bits(want));
  _FM3DVEC2_F64 p{1, 1};
  // Trace: (1, 1) scaled by (2, 3) is (2, 3), then moved by (5, 7) gives (7, 10); the weight stays
  // 1 because the last column is (0, 0, 1).
  FM3DVec2TransformCoord3x3_f64(&p, &p, &m);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 10);
  // SclRotPos2D is the same product written out.
  _FM3DMATRIX3X3_F64 q;
  // Arguments are scale x and y, the angle, then the translation, matching the S, R(0.7), T
  // product built next; agreement is required within rounding, not bit for bit.
  FM3DMatrix3x3SclRotPos2D_f64(&q, 2, 3, 0.7, 5, 7);
  FM3DMatrix3x3RotationZ_f64(&r, 0.7);
  FM3DMatrix3x3Multiply_f64(&m, FM3DMatrix3x3Multiply_f64(&m, &s, &r), &t);
  ExpectNear(q, m, 1e-15);
}

// The last column is all zero, so the weight x*m02 + y*m12 + m22 is 0 for every point; each
// component must come out as the all-ones NaN, not the infinity that 9 / 0 or 12 / 0 would give.
TEST(Fm3dMatrix, ZeroWeightGivesAllOnesNaN) {
  _FM3DMATRIX3X3_F64 m{1, 2, 0, 3, 4, 0, 5, 6, 0};
  _FM3DVEC2_F64 p{1, 1};
  FM3DVec2TransformCoord3x3_f64(&p, &p, &m);
  EXPECT_TRUE(AllOnesNaN(p.x));
  EXPECT_TRUE(AllOnesNaN(p.y));
  _FM3DMATRIX3X3_F32 mf{1, 2, 0, 3, 4, 0, 5, 6, 0};
  _FM3DVEC2_F32 pf{1, 1};
  FM3DVec2TransformCoord3x3_f32(&pf, &pf, &mf);
  EXPECT_TRUE(AllOnesNaN(pf.x));
  // An all-zero 4x4 gives weight 0 for any point, so the 3D form follows the same rule.
  _FM3DMATRIX4X4_F64 m4{};
  _FM3DVEC3_F64 v{1, 2, 3};
  FM3DVec3TransformCoord4x4_f64(&v, &v, &m4);
  EXPECT_TRUE(AllOnesNaN(v.x) && AllOnesNaN(v.y) && AllOnesNaN(v.z));
  // The NaN of a first step flows through the second of a space conversion.
  _FM3DMATRIX3X3_F64 id;
  FM3DMatrix3x3Identity_f64(&id);
  p = {1, 1};
  // The first step uses m with its zero weight, so the intermediate point is already NaN and the
  // identity step cannot bring it back; only isnan is checked, not the bit pattern.
  FM3DVec2ConvertSpace3x3_f64(&p, &p, &m, &id);
  EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y));
}

TEST(Fm3dMatrix, TransformForms) {
  _FM3DMATRIX2X2_F64 r2;
  // A quarter turn carries (1, 0) to (0, 1); the tolerance absorbs cos(pi/2) not being exactly 0
  // in floating point.
  FM3DMatrix2x2Rotation_f64(&r2, kPi / 2);
  _FM3DVEC2_F64 v{1, 0};
  FM3DVec2Transform2x2_f64(&v, &v, &r2);
  EXPECT_NEAR(v.x, 0, 1e-15);
  EXPECT_NEAR(v.y, 1, 1e-15);

  _FM3DMATRIX3X3_F64 m{1, 2, 3, 4, 5, 6, 7, 8, 9};
  _FM3DVEC2_F64 p{1, 2};
  _FM3DVEC3_F64 h;
  FM3DVec2Transform3x3_f64(&h, &p, &m);  // (1, 2, 1) * M
  // Rows of M are (1,2,3), (4,5,6), (7,8,9): x = 1 + 8 + 7 = 16, y = 2 + 10 + 8 = 20, z = 3 + 12 +
  // 9 = 24, with no divide by the weight.
  EXPECT_EQ(h.x, 16);
  EXPECT_EQ(h.y, 20);
  EXPECT_EQ(h.z, 24);
  FM3DVec2TransformNormal3x3_f64(&p, &p, &m);  // (1, 2, 0) * M
  // The bottom row drops out: x = 1 + 8 = 9, y = 2 + 10 = 12.
  EXPECT_EQ(p.x, 9);
  EXPECT_EQ(p.y, 12);
  _FM3DVEC3_F64 v3{1, 2, 3};
  // x = 1 + 8 + 21 = 30 and z = 3 + 12 + 27 = 42, written back over the input.
  FM3DVec3Transform3x3_f64(&v3, &v3, &m);
  EXPECT_EQ(v3.x, 30);
  EXPECT_EQ(v3.z, 42);

  _FM3DMATRIX4X4_F64 t;
  FM3DMatrix4x4Translation_f64(&t, 10, 20, 30);
  _FM3DVEC3_F64 a{1, 2, 3}, n;
  _FM3DVEC4_F64 a4;
  // The point gets weight 1, so (1, 2, 3) plus the translation row gives (11, 22, 33, 1).
  FM3DVec3Transform4x4_f64(&a4, &a, &t);
  EXPECT_EQ(a4.x, 11);
  EXPECT_EQ(a4.z, 33);
  EXPECT_EQ(a4.w, 1);
  // The normal form ignores the translation row and returns the direction unchanged.
  FM3DVec3TransformNormal4x4_f64(&n, &a, &t);
  EXPECT_EQ(n.x, 1);
  EXPECT_EQ(n.z, 3);
  _FM3DVEC4_F64 w{1, 2, 3, 2};
  // A weight of 2 scales the translation: x = 1 + 10 * 2 = 21, and w stays 2 because the last
  // column is (0, 0, 0, 1).
  FM3DVec4Transform_f64(&w, &w, &t);
  EXPECT_EQ(w.x, 21);
  EXPECT_EQ(w.w, 2);
}

TEST(Fm3dMatrix, ConstructionAndConversion) {
  _FM3DMATRIX2X2_F64 m2;
  FM3DMatrix2x2SetVal_f64(&m2, 1, 2, 3, 4);
  _FM3DMATRIX3X3_F64 m3, want3{1, 2, 0, 3, 4, 0, 5, 6, 1};
  // The 2x2 becomes the upper-left block, the two extra arguments fill the bottom row as a
  // translation, and m22 is 1.
  FM3DMatrix2x2_To_Matrix3x3_f64(&m3, &m2, 5, 6);
  EXPECT_EQ(Bits(m3), Bits(want3));
  _FM3DMATRIX4X4_F64 m4, want4{1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 1, 0, 7, 8, 9, 1};
  // The 3x3 is again the upper-left block with a zero fourth column and the three extra arguments
  // form the bottom row; the 3x3's own bottom row (5, 6, 1) ends up as row 2.
  FM3DMatrix3x3_To_Matrix4x4_f64(&m4, &m3, 7, 8, 9);
  EXPECT_EQ(Bits(m4), Bits(want4));
  _FM3DMATRIX3X3_F64 back;
  // Dropping the fourth row and column recovers the 3x3 bit for bit, just as taking the upper-left
  // 2x2 recovers m2.
  FM3DMatrix4x4_To_Matrix3x3_f64(&back, &m4);
  EXPECT_EQ(Bits(back), Bits(want3));
  _FM3DMATRIX2X2_F64 back2;
  FM3DMatrix3x3_To_Matrix2x2_f64(&back2, &m3);
  EXPECT_EQ(Bits(back2), Bits(m2));

  _FM3DMATRIX4X4_F64 s4, ws{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5};
  // All four arguments land on the diagonal, including m33.
  FM3DMatrix4x4Scaling_f64(&s4, 2, 3, 4, 5);
  EXPECT_EQ(Bits(s4), Bits(ws));
  _FM3DMATRIX4X4_F64 t4, wt{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
  FM3DMatrix4x4Translation_f64(&t4, 4, 5, 6);
  EXPECT_EQ(Bits(t4), Bits(wt));
  _FM3DMATRIX2X2_F32 i2, wi{1, 0, 0, 1};
  FM3DMatrix2x2Identity_f32(&i2);
  EXPECT_EQ(Bits(i2), Bits(wi));
  _FM3DMATRIX2X2_F32 sc, wsc{2, 0, 0, 3};
  FM3DMatrix2x2Scaling_f32(&sc, 2, 3);
  EXPECT_EQ(Bits(sc), Bits(wsc));
  _FM3DMATRIX4X4_F64 c4;
  FM3DMatrix4x4_Copy_f64(&c4, &want4);
  EXPECT_EQ(Bits(c4), Bits(want4));
}

TEST(Fm3dMatrix, RotationDirections) {
  // With row vectors a positive angle turns x to y about z, y to z about x,
  // z to x about y.
  const double a = kPi / 2;
  // Each case pairs a builder with an input axis and the axis it should turn into; the
  // function-pointer type fixes the shared builder signature.
  struct Case {
    _FM3DMATRIX3X3_F64* (*build)(_FM3DMATRIX3X3_F64*, double);
    _FM3DVEC3_F64 from, to;
  } cases[] = {{FM3DMatrix3x3RotationZ_f64, {1, 0, 0}, {0, 1, 0}},
               {FM3DMatrix3x3RotationX_f64, {0, 1, 0}, {0, 0, 1}},
               {FM3DMatrix3x3RotationY_f64, {0, 0, 1}, {1, 0, 0}}};
  for (const auto& c : cases) {
    _FM3DMATRIX3X3_F64 m;
    c.build(&m, a);
    _FM3DVEC3_F64 v;
    FM3DVec3Transform3x3_f64(&v, &c.from, &m);
    // The tolerance covers sin and cos of pi/2 not being exactly 1 and 0.
    EXPECT_NEAR(v.x, c.to.x, 1e-15);
    EXPECT_NEAR(v.y, c.to.y, 1e-15);
    EXPECT_NEAR(v.z, c.to.z, 1e-15);
  }
  // The 4x4 forms carry the same block and m33 = 1.
  _FM3DMATRIX4X4_F64 r4;
  _FM3DMATRIX3X3_F64 r3, b3;
  FM3DMatrix4x4RotationY_f64(&r4, 0.3);
  FM3DMatrix3x3RotationY_f64(&r3, 0.3);
  // At the same angle the upper-left block of the 4x4 must match the 3x3 builder bit for bit.
  FM3DMatrix4x4_To_Matrix3x3_f64(&b3, &r4);
  EXPECT_EQ(Bits(b3), Bits(r3));
  EXPECT_EQ(r4.m33, 1);
  // The translation row and the fourth column outside m33 must add up to zero.
  EXPECT_EQ(r4.m30 + r4.m31 + r4.m32 + r4.m03 + r4.m13 + r4.m23, 0);
}

TEST(Fm3dMatrix, RotationXYZIsProductAndReadsBack) {
  _FM3DMATRIX3X3_F64 x, y, z, p, r;
  FM3DMatrix3x3RotationX_f64(&x, 0.1);
  FM3DMatrix3x3RotationY_f64(&y, 0.2);
  FM3DMatrix3x3RotationZ_f64(&z, 0.3);
  // RotationXYZ equals X times Y times Z in that order, so with row vectors the x rotation is
  // applied first.
  FM3DMatrix3x3Multiply_f64(&p, FM3DMatrix3x3Multiply_f64(&p, &x, &y), &z);
  FM3DMatrix3x3RotationXYZ_f64(&r, 0.1, 0.2, 0.3);
  ExpectNear(r, p, 1e-15);

  // Each set keeps the middle angle inside (-pi/2, pi/2) and the outer ones inside (-pi, pi), so
  // the three angles can come back as given; all zeros is included.
  const double angles[][3] = {{0.1, 0.2, 0.3}, {-1.2, 1.4, 3.0}, {2.5, -0.7, -2.9}, {0, 0, 0}};
  for (const auto& a : angles) {
    _FM3DVEC3_F64 out;
    FM3DMatrix3x3RotationXYZ_f64(&r, a[0], a[1], a[2]);
    FM3DMatrix3x3GetRotationXYZ_f64(&out, &r);
    EXPECT_NEAR(out.x, a[0], 1e-12);
    EXPECT_NEAR(out.y, a[1], 1e-12);
    EXPECT_NEAR(out.z, a[2], 1e-12);
    _FM3DMATRIX4X4_F64 r4;
    FM3DMatrix4x4RotationXYZ_f64(&r4, a[0], a[1], a[2]);
    // The 4x4 read-back and its z-only getter must give the same angles as the 3x3 one.
    FM3DMatrix4x4GetRotationXYZ_f64(&out, &r4);
    EXPECT_NEAR(out.y, a[1], 1e-12);
    EXPECT_NEAR(FM3DMatrix4x4GetRotationZ_f64(&r4), a[2], 1e-12);
    _FM3DMATRIX3X3_F32 rf;
    _FM3DVEC3_F32 of;
    // Single precision reads back only to about 1e-5.
    FM3DMatrix3x3RotationXYZ_f32(&rf, float(a[0]), float(a[1]), float(a[2]));
    FM3DMatrix3x3GetRotationXYZ_f32(&of, &rf);
    EXPECT_NEAR(of.x, a[0], 1e-5);
    EXPECT_NEAR(of.z, a[2], 1e-5);
  }
  _FM3DMATRIX2X2_F64 m2;
  FM3DMatrix2x2Rotation_f64(&m2, -2.0);
  // The 2x2 read-back returns -2.0 within rounding, and GetRotationZ gives identical bits for the
  // same matrix.
  EXPECT_NEAR(FM3DMatrix2x2GetRotation_f64(&m2), -2.0, 1e-15);
  EXPECT_EQ(FM3DMatrix2x2GetRotationZ_f64(&m2), FM3DMatrix2x2GetRotation_f64(&m2));
  FM3DMatrix3x3RotationZ_f64(&z, 1.0);
  EXPECT_NEAR(FM3DMatrix3x3GetRotationZ_f64(&z), 1.0, 1e-15);
}

// Each scale factor multiplies one row of the rotation (x the first, y the second, z the third),
// so scaling comes before rotating; the translation fills the bottom row and m33 is 1.
TEST(Fm3dMatrix, SclRotPos3D) {
  _FM3DMATRIX4X4_F64 m, r;
  FM3DMatrix4x4SclRotPos3D_f64(&m, 2, 3, 4, 0.1, 0.2, 0.3, 7, 8, 9);
  FM3DMatrix4x4RotationXYZ_f64(&r, 0.1, 0.2, 0.3);
  EXPECT_EQ(m.m00, r.m00 * 2);
  EXPECT_EQ(m.m12, r.m12 * 3);
  EXPECT_EQ(m.m21, r.m21 * 4);
  EXPECT_EQ(m.m03 + m.m13 + m.m23, 0);
  EXPECT_EQ(m.m30, 7);
  EXPECT_EQ(m.m32, 9);
  EXPECT_EQ(m.m33, 1);
}

TEST(Fm3dMatrix, RotationAxis) {
  const double th = 0.8;
  _FM3DVEC3_F64 axis{0, 0, 5}, zero{0, 0, 0};
  _FM3DMATRIX3X3_F64 m, z;
  // The axis (0, 0, 5) is not unit length, yet the result matches RotationZ with the angle
  // negated: the length drops out, and the turn runs opposite to the per-axis builders.
  FM3DMatrix3x3RotationAxis_f64(&m, &axis, th);
  FM3DMatrix3x3RotationZ_f64(&z, -th);
  ExpectNear(m, z, 1e-15);
  // A zero axis leaves exactly cos(th) on the diagonal and zero elsewhere, with no NaN.
  FM3DMatrix3x3RotationAxis_f64(&m, &zero, th);
  const double c = std::cos(th);
  _FM3DMATRIX3X3_F64 ci{c, 0, 0, 0, c, 0, 0, 0, c};
  ExpectNear(m, ci, 0);
  _FM3DMATRIX4X4_F64 m4;
  _FM3DVEC3_F32 xf{3, 0, 0};
  _FM3DMATRIX3X3_F32 mf, xf3;
  // The same holds in single precision about x: axis (3, 0, 0) gives RotationX(-0.5).
  FM3DMatrix3x3RotationAxis_f32(&mf, &xf, 0.5f);
  FM3DMatrix3x3RotationX_f32(&xf3, -0.5f);
  ExpectNear(mf, xf3, 1e-6);
  // The 4x4 axis form sets m33 to 1 and carries the 3x3 entries, checked here through m01 against
  // RotationZ(-th).
  FM3DMatrix4x4RotationAxis_f64(&m4, &axis, th);
  EXPECT_EQ(m4.m33, 1);
  EXPECT_NEAR(m4.m01, z.m01, 1e-15);
}

TEST(Fm3dMatrix, InversesAndDeterminants) {
  // det starts at -1 so that a written 0 is visible.
  double det = -1;
  _FM3DMATRIX3X3_F64 d{2, 0, 0, 0, 4, 0, 0, 0, 1}, inv, want{0.5, 0, 0, 0, 0.25, 0, 0, 0, 1};
  // Diagonal (2, 4, 1): det 2 * 4 * 1 = 8, and the inverse holds the reciprocals 0.5, 0.25 and 1,
  // which are exact in binary.
  FM3DMatrix3x3Inverse_f64(&inv, &det, &d);
  EXPECT_EQ(det, 8);
  ExpectNear(inv, want, 0);
  _FM3DMATRIX3X3_F64 zero{};
  // A singular matrix reports det 0 and fills the inverse with NaN.
  FM3DMatrix3x3Inverse_f64(&inv, &det, &zero);
  EXPECT_EQ(det, 0);
  // Only a sample of the inverse's entries is checked.
  for (double e : {inv.m00, inv.m01, inv.m11, inv.m22}) EXPECT_TRUE(std::isnan(e));
  // The rows (1, 2) and (2, 4) are parallel: det 1 * 4 - 2 * 2 = 0.
  _FM3DMATRIX2X2_F64 s2{1, 2, 2, 4}, i2;
  FM3DMatrix2x2Inverse_f64(&i2, &det, &s2);
  EXPECT_EQ(det, 0);
  _FM3DMATRIX4X4_F64 z4{}, i4;
  FM3DMatrix4x4Inverse_f64(&i4, &det, &z4);
  EXPECT_EQ(det, 0);
  // A null detOut is allowed.
  FM3DMatrix3x3Inverse_f64(&inv, nullptr, &d);
  ExpectNear(inv, want, 0);

  EXPECT_EQ(FM3DMatrix2x2Determinant_f64(&s2), 0);
  _FM3DMATRIX3X3_F64 g{2, -1, 0, 1, 3, 2, 0, 1, 4};
  // Expanding along the first row: 2 * (3*4 - 2*1) + 1 * (1*4 - 2*0) = 20 + 4 = 24.
  EXPECT_EQ(FM3DMatrix3x3Determinant_f64(&g), 24);
  _FM3DMATRIX4X4_F64 g4{1, 0, 2, -1, 3, 0, 0, 5, 2, 1, 4, -3, 1, 0, 5, 0};
  // Column 1 holds a single 1, in row 2; its cofactor is minus the det of rows (1,2,-1), (3,0,5),
  // (1,5,0), that is -(-25 + 10 - 15) = 30.
  EXPECT_EQ(FM3DMatrix4x4Determinant_f64(&g4), 30);
  FM3DMatrix4x4Inverse_f64(&i4, &det, &g4);
  EXPECT_EQ(det, 30);
  _FM3DMATRIX4X4_F64 by;
  // Inverse must give the same bits as ByInvDet fed 1.0/30, so both must scale by the reciprocal
  // in the same way.
  FM3DMatrix4x4Inverse_ByInvDet_f64(&by, &g4, 1.0 / 30);
  EXPECT_EQ(Bits(by), Bits(i4));
  _FM3DMATRIX3X3_F64 by3, i3;
  FM3DMatrix3x3Inverse_f64(&i3, nullptr, &g);
  FM3DMatrix3x3Inverse_ByInvDet_f64(&by3, &g, 1.0 / 24);
  EXPECT_EQ(Bits(by3), Bits(i3));
  _FM3DMATRIX2X2_F64 a2{4, 7, 2, 6}, ia2, by2;
  // det is 4*6 - 7*2 = 10; DOUBLE_EQ allows a few ulps, while the ByInvDet comparison with 0.1
  // must match exactly.
  FM3DMatrix2x2Inverse_f64(&ia2, &det, &a2);
  EXPECT_DOUBLE_EQ(det, 10);
  FM3DMatrix2x2Inverse_ByInvDet_f64(&by2, &a2, 0.1);
  EXPECT_EQ(Bits(by2), Bits(ia2));
}

// Inverse times matrix is the identity, over a table of matrices, 2x2 to 4x4,
// in place (out == m) as the camera calls it.
TEST(Fm3dMatrix, InverseRoundTrips) {
  // The first matrix is g4 with one entry changed, the second a scale with a translation row, the
  // third a general matrix; their upper-left 3x3 and 2x2 blocks are inverted too, so those blocks
  // must also be nonsingular.
  const _FM3DMATRIX4X4_F64 ms4[] = {{1, 4, 2, -1, 3, 0, 0, 5, 2, 1, 4, -3, 1, 0, 5, 0},
                                    {2, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1},
                                    {0.3, -2, 1, 0.5, 1.5, 0.1, -1, 2, 0.7, 0.9, 3, -0.2, 4, 1, -2, 1}};
  for (const auto& m : ms4) {
    _FM3DMATRIX4X4_F64 inv = m, prod, id;
    // inv is both source and destination, so the inverse must read all of its input before
    // writing.
    FM3DMatrix4x4Inverse_f64(&inv, nullptr, &inv);
    // The three sizes use inverse*m, m*inverse and inverse*m, which covers both sides.
    FM3DMatrix4x4Multiply_f64(&prod, &inv, &m);
    FM3DMatrix4x4Identity_f64(&id);
    ExpectNear(prod, id, 1e-12);
    _FM3DMATRIX3X3_F64 m3, i3, p3, id3;
    FM3DMatrix4x4_To_Matrix3x3_f64(&m3, &m);
    FM3DMatrix3x3Inverse_f64(&i3, nullptr, &m3);
    FM3DMatrix3x3Multiply_f64(&p3, &m3, &i3);
    FM3DMatrix3x3Identity_f64(&id3);
    ExpectNear(p3, id3, 1e-12);
    _FM3DMATRIX2X2_F64 m2, i2, p2, id2;
    FM3DMatrix3x3_To_Matrix2x2_f64(&m2, &m3);
    FM3DMatrix2x2Inverse_f64(&i2, nullptr, &m2);
    FM3DMatrix2x2Multiply_f64(&p2, &i2, &m2);
    FM3DMatrix2x2Identity_f64(&id2);
    ExpectNear(p2, id2, 1e-12);
  }
  // Single precision is held to 1e-6 against the identity.
  _FM3DMATRIX3X3_F32 f{2, 1, 0, -1, 3, 0.5f, 4, 2, 1}, fi, fp, fid;
  FM3DMatrix3x3Inverse_f32(&fi, nullptr, &f);
  FM3DMatrix3x3Multiply_f32(&fp, &f, &fi);
  FM3DMatrix3x3Identity_f32(&fid);
  ExpectNear(fp, fid, 1e-6);
}

TEST(Fm3dMatrix, InPlaceProductsAndTransposes) {
  // a ends in 10 rather than 9 because the entries 1 to 9 in order give dependent rows, and a is
  // inverted near the end.
  const _FM3DMATRIX3X3_F64 a{1, 2, 3, 4, 5, 6, 7, 8, 10}, b{-1, 0.5, 2, 3, 1, -2, 0, 4, 1};
  _FM3DMATRIX3X3_F64 want, x = a, y = b;
  FM3DMatrix3x3Multiply_f64(&want, &a, &b);
  // The destination is the first operand, and Multiply still returns its out pointer.
  EXPECT_EQ(FM3DMatrix3x3Multiply_f64(&x, &x, &b), &x);
  FM3DMatrix3x3Multiply_f64(&y, &a, &y);
  EXPECT_EQ(Bits(x), Bits(want));
  EXPECT_EQ(Bits(y), Bits(want));
  _FM3DMATRIX3X3_F64 sq = a, sqw;
  FM3DMatrix3x3Multiply_f64(&sqw, &a, &a);
  // With all three arguments the same matrix, the square must match the separate product bit for
  // bit.
  FM3DMatrix3x3Multiply_f64(&sq, &sq, &sq);
  EXPECT_EQ(Bits(sq), Bits(sqw));
  _FM3DMATRIX3X3_F64 t = a, tw{1, 4, 7, 2, 5, 8, 3, 6, 10};
  FM3DMatrix3x3Transpos_f64(&t, &t);
  EXPECT_EQ(Bits(t), Bits(tw));
  _FM3DMATRIX4X4_F32 t4{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Elements are listed row by row, so m23 held 11 and m10 held 4; after the in-place transpose
  // they sit at m32 and m01.
  FM3DMatrix4x4Transpos_f32(&t4, &t4);
  EXPECT_EQ(t4.m01, 4);
  EXPECT_EQ(t4.m32, 11);
  _FM3DMATRIX2X2_F64 t2{1, 2, 3, 4};
  FM3DMatrix2x2Transpos_f64(&t2, &t2);
  EXPECT_EQ(t2.m01, 3);
  _FM3DMATRIX2X2_F64 p2{1, 2, 3, 4};
  FM3DMatrix2x2Multiply_f64(&p2, &p2, &p2);
  // (1,2;3,4) squared is (1+6, 2+8; 3+12, 6+16) = (7, 10, 15, 22).
  EXPECT_EQ(Bits(p2), Bits(_FM3DMATRIX2X2_F64{7, 10, 15, 22}));
  _FM3DMATRIX3X3_F64 inv = a, invw;
  FM3DMatrix3x3Inverse_f64(&invw, nullptr, &a);
  FM3DMatrix3x3Inverse_f64(&inv, nullptr, &inv);
  EXPECT_EQ(Bits(inv), Bits(invw));
  // Transforms with the destination equal to the input.
  _FM3DVEC3_F64 v{1, 2, 3}, vw;
  FM3DVec3Transform3x3_f64(&vw, &v, &a);
  // Each output component must be built from the old x, y and z even though they are being
  // overwritten.
  FM3DVec3Transform3x3_f64(&v, &v, &a);
  EXPECT_EQ(Bits(v), Bits(vw));
}

TEST(Fm3dMatrix, PerspectiveMatrices) {
  _FM3DMATRIX4X4_F64 p;
  // Width 2, height 2, near 1, far 101: after the divide, the near plane maps to depth 0 and the
  // far plane to 1.
  FM3DMatrix4x4PerspectiveLH_f64(&p, 2, 2, 1, 101);
  _FM3DVEC3_F64 nearp{0, 0, 1}, farp{0, 0, 101};
  FM3DVec3TransformCoord4x4_f64(&nearp, &nearp, &p);
  FM3DVec3TransformCoord4x4_f64(&farp, &farp, &p);
  EXPECT_NEAR(nearp.z, 0, 1e-15);
  EXPECT_NEAR(farp.z, 1, 1e-15);
  // m23 = 1 and m33 = 0 make the weight equal to the view-space z, which is what the divide uses.
  EXPECT_EQ(p.m23, 1);
  EXPECT_EQ(p.m33, 0);

  // Inverse times forward is a multiple of the identity, not the identity itself; homogeneous maps
  // agree up to such a factor. With near 3 and far 9 the factor is 3*9/(9-3) = 4.5 for LH and
  // 27/(3-9) = -4.5 for RH.
  struct Case {
    _FM3DMATRIX4X4_F64* (*fwd)(_FM3DMATRIX4X4_F64*, double, double, double, double);
    _FM3DMATRIX4X4_F64* (*inv)(_FM3DMATRIX4X4_F64*, double, double, double, double);
    double f;
  } cases[] = {{FM3DMatrix4x4PerspectiveLH_f64, FM3DMatrix4x4InvPerspectiveLH_f64, 3.0 * 9 / (9 - 3)},
               {FM3DMatrix4x4PerspectiveRH_f64, FM3DMatrix4x4InvPerspectiveRH_f64, 3.0 * 9 / (3 - 9)}};
  for (const auto& c : cases) {
    _FM3DMATRIX4X4_F64 fw, iv, prod, fi;
    c.fwd(&fw, 4, 3, 3, 9);
    c.inv(&iv, 4, 3, 3, 9);
    FM3DMatrix4x4Multiply_f64(&prod, &iv, &fw);
    // Scaling with four equal arguments builds f times the identity.
    FM3DMatrix4x4Scaling_f64(&fi, c.f, c.f, c.f, c.f);
    ExpectNear(prod, fi, 1e-12);
  }
  _FM3DMATRIX4X4_F64 rh;
  FM3DMatrix4x4PerspectiveRH_f64(&rh, 2, 2, 1, 101);
  // In the right-handed form the near point lies at z = -1, and it maps to depth 0.
  _FM3DVEC3_F64 q{0, 0, -1};
  FM3DVec3TransformCoord4x4_f64(&q, &q, &rh);
  EXPECT_NEAR(q.z, 0, 1e-15);
}

TEST(Fm3dMatrix, FourPointPerspectiveMapsCorners) {
  // p1 + p2 - p0 is (105, 135), not p3, so these corners form no parallelogram and need a true
  // perspective map.
  const _FM3DVEC2_F64 p[4] = {{10, 20}, {110, 25}, {5, 130}, {120, 140}};
  struct Case {
    _FM3DMATRIX3X3_F64* (*build)(_FM3DMATRIX3X3_F64*, _FM3DMATRIX3X3_F64*, const _FM3DVEC2_F64*, const _FM3DVEC2_F64*,
                                 const _FM3DVEC2_F64*, const _FM3DVEC2_F64*);
    // Target rectangle: p0 goes to (x0, y0), p1 to (x1, y0), p2 to (x0, y1) and p3 to (x1, y1).
    double x0, y0, x1, y1;
  } cases[] = {{FM3DMatrix3x3Perspective4xP_01_f64, 0, 0, 1, 1},
               {FM3DMatrix3x3Perspective4xP_f64, -1, -1, 1, 1},
               {[](auto o, auto i, auto a, auto b, auto c, auto d) {
                  return FM3DMatrix3x3Perspective4xP_Ex_f64(o, i, a, b, c, d, 100, 50, 300, 20);
                },
                100, 50, 300, 20}};
  for (const auto& c : cases) {
    _FM3DMATRIX3X3_F64 m, inv;
    // With both outputs given, the builder returns the inverse's pointer.
    EXPECT_EQ(c.build(&m, &inv, &p[0], &p[1], &p[2], &p[3]), &inv);
    const _FM3DVEC2_F64 want[4] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x0, c.y1}, {c.x1, c.y1}};
    for (int k = 0; k < 4; ++k) {
      _FM3DVEC2_F64 q, back;
      // Each corner must reach its target through the forward map, and the target must come back
      // through the inverse, both within 1e-9.
      FM3DVec2TransformCoord3x3_f64(&q, &p[k], &m);
      EXPECT_NEAR(q.x, want[k].x, 1e-9) << k;
      EXPECT_NEAR(q.y, want[k].y, 1e-9) << k;
      FM3DVec2TransformCoord3x3_f64(&back, &want[k], &inv);
      EXPECT_NEAR(back.x, p[k].x, 1e-9) << k;
      EXPECT_NEAR(back.y, p[k].y, 1e-9) << k;
    }
    // Without outInv the result comes back in out; with neither, null.
    _FM3DMATRIX3X3_F64 m2;
    EXPECT_EQ(c.build(&m2, nullptr, &p[0], &p[1], &p[2], &p[3]), &m2);
    EXPECT_EQ(Bits(m2), Bits(m));
    EXPECT_EQ(c.build(nullptr, nullptr, &p[0], &p[1], &p[2], &p[3]), nullptr);
    _FM3DMATRIX3X3_F64 only;
    EXPECT_EQ(c.build(nullptr, &only, &p[0], &p[1], &p[2], &p[3]), &only);
    EXPECT_EQ(Bits(only), Bits(inv));
  }
  // A plain parallelogram (p3 = p1 + p2 - p0) maps affinely.
  const _FM3DVEC2_F32 f[4] = {{0, 0}, {2, 0}, {0, 4}, {2, 4}};
  _FM3DMATRIX3X3_F32 mf;
  // outInv may be null when only the forward map is wanted.
  FM3DMatrix3x3Perspective4xP_01_f32(&mf, nullptr, &f[0], &f[1], &f[2], &f[3]);
  _FM3DVEC2_F32 mid{1, 2};
  FM3DVec2TransformCoord3x3_f32(&mid, &mid, &mf);
  // (1, 2) is the centre of the parallelogram, so it lands at the centre (0.5, 0.5) of the unit
  // square.
  EXPECT_NEAR(mid.x, 0.5f, 1e-6f);
  EXPECT_NEAR(mid.y, 0.5f, 1e-6f);
}

}  // namespace
