// Triangle areas, circles, Bezier/Hermite curves and interpolation grids.
#include <gtest/gtest.h>

#include <cmath>

#include "math/fm3d.h"
#include "tests/math/fm3d_test_util.h"

namespace {

using V2 = _FM3DVEC2_F64;
using V3 = _FM3DVEC3_F64;

// Areas are unsigned. Swapping b and c reverses the winding, yet the expected area stays 6, which
// is |4 * 3| / 2. The points a, b and d all lie on the x axis, so that triangle's area is 0.
TEST(Fm3dCurve, TriangleAreas) {
  const V2 a{0, 0}, b{4, 0}, c{0, 3}, d{8, 0};
  EXPECT_EQ(FM3DVec2TriangleArea_f64(&a, &b, &c), 6);
  EXPECT_EQ(FM3DVec2TriangleArea_f64(&a, &c, &b), 6);  // either winding
  EXPECT_EQ(FM3DVec2TriangleArea_f64(&a, &b, &d), 0);
  // This is the same right triangle lifted to z = 1, so it gives 6 again. The f32 triangle lies in
  // the plane x = 0 with legs of 2, giving 2 * 2 / 2 = 2.
  const V3 p{0, 0, 1}, q{4, 0, 1}, r{0, 3, 1};
  EXPECT_EQ(FM3DVec3TriangleArea_f64(&p, &q, &r), 6);
  const _FM3DVEC3_F32 fp{0, 0, 0}, fq{0, 2, 0}, fr{0, 0, 2};
  EXPECT_EQ(FM3DVec3TriangleArea_f32(&fp, &fq, &fr), 2);
}

TEST(Fm3dCurve, Circles) {
  const V2 a{1, 0}, b{0, 1}, c{-1, 0};
  EXPECT_DOUBLE_EQ(FM3DVec2GetCircleRadius_f64(&a, &b, &c), 1);
  // The centre starts at (9, 9) so the test can tell whether the call wrote it. The call must hand
  // back the same centre pointer it was given.
  V2 centre{9, 9};
  double radius = 0;
  EXPECT_EQ(FM3DVec2GetCircleCenter_f64(&centre, &radius, &a, &b, &c), &centre);
  EXPECT_NEAR(centre.x, 0, 1e-15);
  EXPECT_NEAR(centre.y, 0, 1e-15);
  EXPECT_DOUBLE_EQ(radius, 1);
  // An off-centre circle: centre (3, -2), radius 5.
  const V2 e{8, -2}, f{3, 3}, g{-1, -5};
  EXPECT_NEAR(FM3DVec2GetCircleRadius_f64(&e, &f, &g), 5, 1e-12);
  // A null radius pointer is accepted, and the centre is still written.
  FM3DVec2GetCircleCenter_f64(&centre, nullptr, &e, &f, &g);
  EXPECT_NEAR(centre.x, 3, 1e-12);
  EXPECT_NEAR(centre.y, -2, 1e-12);

  // Collinear points: radius 0, the centre left unwritten, radiusOut fed
  // with its own entry value in place of the bisector offset.
  const V2 l0{0, 0}, l1{1, 0}, l2{3, 0};
  EXPECT_EQ(FM3DVec2GetCircleRadius_f64(&l0, &l1, &l2), 0);
  centre = {9, 9};
  // The radius is reset to 0 so that the 1 checked below can only come from the call. Here |l1 l2|
  // = 2, so sqrt((2 / 2)^2 + 0^2) = 1.
  radius = 0;
  FM3DVec2GetCircleCenter_f64(&centre, &radius, &l0, &l1, &l2);
  EXPECT_EQ(Bits(centre), Bits(V2{9, 9}));
  EXPECT_DOUBLE_EQ(radius, 1);  // sqrt((|bc| / 2)^2 + 0^2)

  const V3 p{1, 0, 0}, q{0, 1, 0}, r{-1, 0, 0};
  V3 c3{9, 9, 9};
  radius = 0;
  // The 3D variant also returns its centre pointer. All three points lie on the unit circle in z =
  // 0.
  EXPECT_EQ(FM3DVec3GetCircleCenter_f64(&c3, &radius, &p, &q, &r), &c3);
  EXPECT_NEAR(c3.x, 0, 1e-12);
  EXPECT_NEAR(c3.y, 0, 1e-12);
  EXPECT_NEAR(c3.z, 0, 1e-12);
  EXPECT_DOUBLE_EQ(radius, 1);
  // A tilted circle: centre (1, 2, 3), radius 2, in the plane x + z = 4.
  const double s = std::sqrt(0.5);
  // u and w are offset from (1, 2, 3) by (±2s, 0, ∓2s), whose length is 2 * sqrt(0.5) * sqrt(2) =
  // 2. v is offset by (0, 2, 0). All three points satisfy x + z = 4.
  const V3 u{1 + 2 * s, 2, 3 - 2 * s}, v{1, 4, 3}, w{1 - 2 * s, 2, 3 + 2 * s};
  EXPECT_EQ(FM3DVec3GetCircleCenter_f64(&c3, nullptr, &u, &v, &w), &c3);
  EXPECT_NEAR(c3.x, 1, 1e-12);
  EXPECT_NEAR(c3.y, 2, 1e-12);
  EXPECT_NEAR(c3.z, 3, 1e-12);
  EXPECT_NEAR(FM3DVec3GetCircleRadius_f64(&u, &v, &w), 2, 1e-12);
}

TEST(Fm3dCurve, BezierScalar) {
  // Evenly spaced control values 0, 1, 2, 3 reduce the cubic to 3t, and the tangent is 1
  // everywhere. This also holds for t = -0.5 and t = 2, which the test expects to be evaluated
  // without clamping.
  for (double t : {-0.5, 0.0, 0.25, 0.5, 0.8, 1.0, 2.0}) {
    EXPECT_NEAR(FM3D_Bezier_f64(0, 1, 2, 3, t), 3 * t, 1e-14) << t;
    EXPECT_NEAR(FM3D_BezierTan_f64(0, 1, 2, 3, t), 1, 1e-14) << t;
  }
  // Tangent is a third of the derivative of a general curve.
  const double p[4] = {1, 4, -2, 3};
  for (double t : {0.1, 0.5, 0.9}) {
    // This is a central difference with h = 1e-6. The 1e-6 tolerance covers both its truncation
    // error and its rounding error.
    const double h = 1e-6;
    const double deriv =
        (FM3D_Bezier_f64(p[0], p[1], p[2], p[3], t + h) - FM3D_Bezier_f64(p[0], p[1], p[2], p[3], t - h)) / (2 * h);
    EXPECT_NEAR(FM3D_BezierTan_f64(p[0], p[1], p[2], p[3], t), deriv / 3, 1e-6);
  }
  // The endpoints are compared exactly: t = 0 must give p[0] and t = 1 must give p[3].
  EXPECT_EQ(FM3D_Bezier_f64(p[0], p[1], p[2], p[3], 0), 1);
  EXPECT_EQ(FM3D_Bezier_f64(p[0], p[1], p[2], p[3], 1), 3);
}

TEST(Fm3dCurve, InverseBezier) {
  // With control values 0, 1, 2, 3 the forward curve is 3t, so x = 1.5 inverts to t = 0.5. The end
  // values 0 and 3 must map exactly to t = 0 and t = 1.
  EXPECT_NEAR(FM3D_InvBezier_f64(1.5, 0, 1, 2, 3, 20), 0.5, 1e-6);
  EXPECT_EQ(FM3D_InvBezier_f64(0, 0, 1, 2, 3, 20), 0);
  EXPECT_EQ(FM3D_InvBezier_f64(3, 0, 1, 2, 3, 20), 1);
  // An eased curve, both precisions, inverse of the forward value.
  for (double t : {0.1, 0.3, 0.7, 0.95}) {
    // Control values 0, 0, 1, 1 give an eased curve. The forward value is fed back and must return
    // the same t: within 1e-7 in double with 30, and within 1e-4 in float with 20.
    const double x = FM3D_Bezier_f64(0, 0, 1, 1, t);
    EXPECT_NEAR(FM3D_InvBezier_f64(x, 0, 0, 1, 1, 30), t, 1e-7) << t;
    EXPECT_NEAR(FM3D_InvBezier_f32(float(x), 0, 0, 1, 1, 20), t, 1e-4) << t;
  }
  // No probe: the secant step compares B(0.5) with 0.5 using step 0.5.
  const double b = FM3D_Bezier_f64(0, 1, 2, 3, 0.5);        // 1.5
  // Trace: 0.5 - 0.5 * (1.5 - 2.4) / (1.5 - 0.5) = 0.5 + 0.45.
  const double want = 0.5 - 0.5 * ((b - 2.4) / (b - 0.5));  // 0.95
  EXPECT_DOUBLE_EQ(FM3D_InvBezier_f64(2.4, 0, 1, 2, 3, 0), want);
}

TEST(Fm3dCurve, VectorCurves) {
  // Each component of the vector curve is checked against the scalar curve built from that
  // component's control values. For example, x uses 0, 1, 2, 3 and z uses 0, 0, 1, 4.
  const V3 p0{0, 0, 0}, p1{1, 2, 0}, p2{2, 2, 1}, p3{3, 0, 4};
  for (double t : {0.0, 0.3, 1.0}) {
    V3 out, tan;
    FM3DVec3Bezier_f64(&out, &p0, &p1, &p2, &p3, t);
    FM3DVec3BezierTan_f64(&tan, &p0, &p1, &p2, &p3, t);
    EXPECT_NEAR(out.x, FM3D_Bezier_f64(0, 1, 2, 3, t), 1e-14);
    EXPECT_NEAR(out.y, FM3D_Bezier_f64(0, 2, 2, 0, t), 1e-14);
    EXPECT_NEAR(out.z, FM3D_Bezier_f64(0, 0, 1, 4, t), 1e-14);
    // The tangent's z is compared exactly, so the vector tangent must match the scalar tangent bit
    // for bit on that component.
    EXPECT_EQ(tan.z, FM3D_BezierTan_f64(0, 0, 1, 4, t));
  }
  const _FM3DVEC2_F64 a{1, 2}, ta{5, 0}, b{4, -1}, tb{0, 5};
  _FM3DVEC2_F64 h;
  // At t = 0 and t = 1 the Hermite curve must reproduce a and b exactly, whatever the tangents (5,
  // 0) and (0, 5) are.
  FM3DVec2Hermite_f64(&h, &a, &ta, &b, &tb, 0);
  EXPECT_EQ(Bits(h), Bits(a));
  FM3DVec2Hermite_f64(&h, &a, &ta, &b, &tb, 1);
  EXPECT_EQ(Bits(h), Bits(b));
  // Straight line with matching tangents: the midpoint.
  const _FM3DVEC4_F32 s{0, 0, 0, 0}, e{2, 4, 6, 8};
  _FM3DVEC4_F32 hm;
  // Both tangents equal the chord e - s = e, so the curve is the straight line s + t * e. At t =
  // 0.5 it gives half of e: y = 2 and w = 4.
  FM3DVec4Hermite_f32(&hm, &s, &e, &e, &e, 0.5f);
  EXPECT_FLOAT_EQ(hm.y, 2);
  EXPECT_FLOAT_EQ(hm.w, 4);
  _FM3DVEC2_F32 q0{0, 0}, q1{1, 1}, q2{2, 2}, q3{3, 3}, bz;
  FM3DVec2Bezier_f32(&bz, &q0, &q1, &q2, &q3, 0.5f);
  EXPECT_FLOAT_EQ(bz.x, 1.5f);
  // Destination equal to an input.
  V3 alias = p1, want;
  FM3DVec3Bezier_f64(&want, &p0, &p1, &p2, &p3, 0.4);
  // The destination is also passed as the second control point. The result must still equal the
  // non-aliased call bit for bit.
  FM3DVec3Bezier_f64(&alias, &p0, &alias, &p2, &p3, 0.4);
  EXPECT_EQ(Bits(alias), Bits(want));
}

TEST(Fm3dCurve, InterpolationGrids) {
  _FM3DTENSOR1D2_F64 g1;
  // The lerp is 2 + t * (6 - 2): at t = 0.25 it gives 3, and at t = 2 it gives 2 + 8 = 10.
  FM3DTensor1D2SetVal_f64(&g1, 2, 6);
  EXPECT_EQ(FM3DTensor1D2Lerp_f64(&g1, 0.25), 3);
  EXPECT_EQ(FM3DTensor1D2Lerp_f64(&g1, 2), 10);  // not clamped
  _FM3DTENSOR2D2_F64 g2;
  FM3DTensor2D2SetVal_f64(&g2, 0, 1, 2, 3);
  struct {
    double a, b, v;
  } c2[] = {{0.5, 0.5, 1.5}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}, {0, 0, 0}};
  // The corners 0, 1, 2, 3 make the bilinear value a + 2b. For example, (0.5, 0.5) gives 0.5 + 1 =
  // 1.5.
  for (auto c : c2) EXPECT_EQ(FM3DTensor2D2Lerp_f64(&g2, c.a, c.b), c.v) << c.a << "," << c.b;
  // Corner index i + 2j + 4k: each corner reproduces its own value.
  _FM3DTENSOR3D2_F32 g3;
  FM3DTensor3D2SetVal_f32(&g3, 0, 1, 2, 3, 4, 5, 6, 7);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(FM3DTensor3D2Lerp_f32(&g3, float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)), i);
  // Each corner value is i + 2j + 4k, so the trilinear result is linear in the parameters: 0.5 + 1
  // + 2 = 3.5.
  EXPECT_FLOAT_EQ(FM3DTensor3D2Lerp_f32(&g3, 0.5f, 0.5f, 0.5f), 3.5f);
  _FM3DTENSOR4D2_F64 g4;
  // All sixteen corners are 7, so the result is 7 even for parameters -2 and 5, which lie outside
  // [0, 1].
  FM3DTensor4D2SetVal_f64(&g4, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7);
  EXPECT_EQ(FM3DTensor4D2Lerp_f64(&g4, 0.3, -2, 5, 0.9), 7);
  for (int i = 0; i < 16; ++i) g4.k[i] = i;
  // Filling k with its own index makes corner (1, 0, 1, 1) read 1 + 4 + 8 = 13. The parameters
  // therefore weigh index bits 1, 2, 4 and 8 in order. The centre gives 7.5, the mean of 0 to 15.
  EXPECT_EQ(FM3DTensor4D2Lerp_f64(&g4, 1, 0, 1, 1), 13);
  EXPECT_EQ(FM3DTensor4D2Lerp_f64(&g4, 0.5, 0.5, 0.5, 0.5), 7.5);
}

}  // namespace
