// Scalar and vector members: formulas, degenerate guards, NaN handling.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "math/fm3d.h"
#include "tests/math/fm3d_test_util.h"

namespace {

// Quiet NaN used to probe which argument positions Min, Max, Length and the range check let a NaN
// through.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Fm3dScalar, VersionAndNaNBits) {
  EXPECT_EQ(FM3D_Version(), 140112220512LL);
  // The NaN members return the all-ones bit pattern in both precisions and under the alias.
  EXPECT_EQ(std::bit_cast<uint64_t>(FM3DNaN_f64()), ~uint64_t{0});
  EXPECT_EQ(std::bit_cast<uint32_t>(FM3DNaN_f32()), ~uint32_t{0});
  EXPECT_EQ(std::bit_cast<uint64_t>(s_FM3DNaN_f64()), ~uint64_t{0});
}

TEST(Fm3dScalar, GuardConstants) {
  EXPECT_EQ(FM3D_EPS<double>, 1e-150);
  EXPECT_EQ(FM3D_EPS<float>, 1e-16f);
  // The double guard equals 1e-10 rounded to float and widened; the float guard, read back as
  // double, equals 1e-5 rounded to float.
  EXPECT_EQ(FM3D_TRI_EPS<double>, 1.000000013351432e-10);
  EXPECT_EQ(static_cast<double>(FM3D_TRI_EPS<float>), 9.999999747378752e-06);
  // A zero vector normalises with the factor 1/EPS and stays exactly zero.
  _FM3DVEC2_F64 z{0, -0.0};
  FM3DVec2Normalize_f64(&z, &z);
  // EXPECT_EQ also passes for -0, so the sign of these zeroes is not checked here.
  EXPECT_EQ(z.x, 0);
  EXPECT_EQ(z.y, 0);
}

TEST(Fm3dScalar, MinMaxLerpSmooth) {
  // A NaN first argument yields the second argument, while a NaN second argument is returned, so
  // the result depends on argument order.
  EXPECT_EQ(FM3D_Min_f64(kNaN, 1), 1);
  EXPECT_TRUE(std::isnan(FM3D_Min_f64(1, kNaN)));
  EXPECT_EQ(FM3D_Max_f64(kNaN, 1), 1);
  EXPECT_TRUE(std::isnan(FM3D_Max_f64(1, kNaN)));
  EXPECT_EQ(FM3D_Min_f32(2, 3), 2);
  EXPECT_EQ(FM3D_Max_f32(2, 3), 3);
  EXPECT_EQ(FM3D_Lerp_f64(10, 20, 1.5), 25);  // t not clamped
  // The expected values fit 2x^2 below 0.5 and 1 - 2(1-x)^2 from 0.5 on: 0.25 gives 0.125 and 0.75
  // gives 0.875, and without clamping -1 gives 2 and 2 gives -1.
  struct {
    double x, y;
  } smooth[] = {{0, 0}, {0.25, 0.125}, {0.5, 0.5}, {0.75, 0.875}, {1, 1}, {-1, 2}, {2, -1}};
  for (auto c : smooth) {
    EXPECT_EQ(FM3D_Smooth_X01_f64(c.x), c.y) << c.x;
    EXPECT_EQ(FM3D_Smooth_X01_f32(static_cast<float>(c.x)), static_cast<float>(c.y)) << c.x;
  }
  EXPECT_EQ(FM3D_Lerp_X2_f64(10, 20, 0.5), 15);
  // Lerp_X2 follows the same curve: t = 0.25 gives weight 0.125, so 10 + 10 * 0.125 = 11.25, and t
  // = 0.5 gives the midpoint 15.
  EXPECT_EQ(FM3D_Lerp_X2_f64(10, 20, 0.25), 11.25);
}

TEST(Fm3dScalar, IsInRange) {
  // Bounds may come in either order, both ends count as inside, and a NaN in the value or in
  // either bound gives 0.
  struct {
    double v, b1, b2;
    uint8_t in;
  } cases[] = {{5, 10, 0, 1},  {5, 0, 10, 1},  {10, 10, 10, 1}, {0, 0, 10, 1},     {10, 0, 10, 1},
               {-1, 0, 10, 0}, {11, 10, 0, 0}, {kNaN, 0, 1, 0}, {0.5, kNaN, 1, 0}, {0.5, 0, kNaN, 0}};
  for (auto c : cases) {
    EXPECT_EQ(FM3D_IsInRange_f64(c.v, c.b1, c.b2), c.in) << c.v << " " << c.b1 << " " << c.b2;
    // The float alias must give the same answers.
    EXPECT_EQ(s_FM3D_IsInRange_f32(float(c.v), float(c.b1), float(c.b2)), c.in);
  }
}

TEST(Fm3dVec, NormalizeAndZeroGuards) {
  _FM3DVEC3_F32 v{3, 0, 4}, z{0, 0, 0};
  // (3, 0, 4) has length 5, so it becomes (0.6, 0, 0.8).
  FM3DVec3Normalize_f32(&v, &v);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  FM3DVec3Normalize_f32(&z, &z);
  // The zero vector keeps +0 bits in every component: no -0 and no NaN.
  EXPECT_EQ(Bits(z), Bits(_FM3DVEC3_F32{0, 0, 0}));

  _FM3DVEC2_F64 z2{0, 0}, r2{9, 9};
  // Setting the length of a zero vector gives zero rather than NaN and overwrites the 9s in the
  // output.
  FM3DVec2SetLength_f64(&r2, &z2, 123);
  EXPECT_EQ(r2.x, 0);
  EXPECT_EQ(r2.y, 0);
  _FM3DVEC2_F64 a{1, 1}, b{1, 1};
  // Equal points have no direction between them, so the normal comes back zero.
  FM3DVec2NormalBetween_f64(&r2, &a, &b);
  EXPECT_EQ(r2.x, 0);
  EXPECT_EQ(r2.y, 0);
  _FM3DVEC4_F64 v4{0, 3, 0, 4}, r4;
  // (0, 3, 0, 4) has length 5, so a length of 10 doubles it to (0, 6, 0, 8).
  FM3DVec4SetLength_f64(&r4, &v4, 10);
  EXPECT_DOUBLE_EQ(r4.y, 6);
  EXPECT_DOUBLE_EQ(r4.w, 8);
  // A tiny single-precision vector near the guard comes out shorter than 1.
  _FM3DVEC3_F32 tiny{1e-16f, 0, 0};
  FM3DVec3Normalize_f32(&tiny, &tiny);
  // 0.5 is what dividing by the length plus EPS gives here: 1e-16 / (1e-16 + 1e-16).
  EXPECT_NEAR(tiny.x, 0.5f, 1e-6f);
}

TEST(Fm3dVec, LengthsAndDistances) {
  _FM3DVEC2_F64 a{1, 2}, b{4, 6};
  // (4, 6) - (1, 2) = (3, 4): distance 5, squared 25.
  EXPECT_EQ(FM3DVec2Distance_f64(&a, &b), 5);
  EXPECT_EQ(FM3DVec2DistanceSqr_f64(&a, &b), 25);
  _FM3DVEC3_F64 n{kNaN, 0, 0};
  EXPECT_TRUE(std::isnan(FM3DVec3Length_f64(&n)));
  _FM3DVEC3_F64 big{1e200, 0, 0};
  // 1e200 squared overflows a double, and the expected length is infinity rather than 1e200.
  EXPECT_EQ(FM3DVec3Length_f64(&big), std::numeric_limits<double>::infinity());
  _FM3DVEC4_F32 v{1, 2, 2, 4};
  // 1 + 4 + 4 + 16 = 25, whose root 5 is exact in float.
  EXPECT_EQ(FM3DVec4Length_f32(&v), 5);
  EXPECT_EQ(FM3DVec4LengthSqr_f32(&v), 25);
  _FM3DVEC2_F64 l{3, 4};
  EXPECT_EQ(FM3DVec2Length_f64(&l), 5);
}

TEST(Fm3dVec, CrossProducts) {
  _FM3DVEC3_F32 x{1, 0, 0}, y{0, 1, 0}, r;
  // x cross y is +z, and swapping the operands flips the sign.
  FM3DVec3Cross_f32(&r, &x, &y);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.z, 1);
  FM3DVec3Cross_f32(&r, &y, &x);
  EXPECT_EQ(r.z, -1);
  _FM3DVEC2_F64 a{1, 0}, b{0, 1};
  _FM3DVEC3_F64 c{7, 7, 7};
  // The 2D cross writes a full Vec3: x and y must be +0 bit for bit, and z = a.x*b.y - a.y*b.x =
  // 1, overwriting the 7s.
  FM3DVec2Cross_f64(&c, &a, &b);
  EXPECT_EQ(std::bit_cast<uint64_t>(c.x), 0u);  // +0
  EXPECT_EQ(std::bit_cast<uint64_t>(c.y), 0u);
  EXPECT_EQ(c.z, 1);
  // b.x*a.y - b.y*a.x = 0 - 1 = -1.
  EXPECT_EQ(FM3DVec2CrossZ_f64(&b, &a), -1);
}

TEST(Fm3dVec, Reflect) {
  _FM3DVEC3_F32 v{1, -1, 0}, n{0, 1, 0}, n2{0, 2, 0}, r;
  // With a unit normal and last argument 0: v - 2(v.n)n = (1, -1, 0) + 2(0, 1, 0) = (1, 1, 0).
  FM3DVec3Reflect_f32(&r, &v, &n, 0);
  EXPECT_EQ(r.x, 1);
  EXPECT_EQ(r.y, 1);
  EXPECT_EQ(r.z, 0);
  // With last argument 1, a normal of length 2 gives the same y as the unit normal did.
  FM3DVec3Reflect_f32(&r, &v, &n2, 1);
  EXPECT_FLOAT_EQ(r.y, 1);
  _FM3DVEC2_F64 v2{3, -2}, zero{0, 0}, r2;
  // A zero normal with last argument 1 leaves the vector as it was, with no NaN.
  FM3DVec2Reflect_f64(&r2, &v2, &zero, 1);
  EXPECT_EQ(r2.x, 3);
  EXPECT_EQ(r2.y, -2);
}

TEST(Fm3dVec, MinMaxSplits) {
  _FM3DVEC2_F64 a{1, 5}, b{3, 2}, lo, hi;
  // MinMax returns its min pointer and splits per component, so lo is (1, 2) and hi is (3, 5).
  EXPECT_EQ(FM3DVec2MinMax_f64(&lo, &hi, &a, &b), &lo);
  EXPECT_EQ(lo.x, 1);
  EXPECT_EQ(lo.y, 2);
  EXPECT_EQ(hi.x, 3);
  EXPECT_EQ(hi.y, 5);
  // MaxMin takes the max destination first and returns it.
  EXPECT_EQ(FM3DVec2MaxMin_f64(&hi, &lo, &a, &b), &hi);
  EXPECT_EQ(hi.x, 3);
  EXPECT_EQ(hi.y, 5);
  EXPECT_EQ(lo.x, 1);
  EXPECT_EQ(lo.y, 2);
  FM3DVec2Min_f64(&lo, &a, &b);
  FM3DVec2Max_f64(&hi, &a, &b);
  EXPECT_EQ(lo.y, 2);
  EXPECT_EQ(hi.x, 3);
}

// Component-wise members over Vec3 (f64) against hand results.
TEST(Fm3dVec, ComponentWiseTable) {
  // Worked values: MoveDir adds b * 0.5 to a, giving (1+2, 2+3, 3+4) = (3, 5, 7); Lerp with t = 2
  // extrapolates, 1 + 2 * 3 = 7.
  const _FM3DVEC3_F64 a{1, 2, 3}, b{4, 6, 8};
  // Each lambda adapts one member to a shared signature and ignores the inputs it does not use.
  struct Case {
    const char* name;
    _FM3DVEC3_F64* (*run)(_FM3DVEC3_F64*, const _FM3DVEC3_F64*, const _FM3DVEC3_F64*);
    _FM3DVEC3_F64 want;
  } cases[] = {
      {"Add", [](auto o, auto x, auto y) { return FM3DVec3Add_f64(o, x, y); }, {5, 8, 11}},
      {"Subtract", [](auto o, auto x, auto y) { return FM3DVec3Subtract_f64(o, x, y); }, {-3, -4, -5}},
      {"Scale", [](auto o, auto x, auto) { return FM3DVec3Scale_f64(o, x, 2); }, {2, 4, 6}},
      {"ScaleXYZ", [](auto o, auto x, auto) { return FM3DVec3ScaleXYZ_f64(o, x, 2, 3, 4); }, {2, 6, 12}},
      {"Move", [](auto o, auto x, auto) { return FM3DVec3Move_f64(o, x, 1); }, {2, 3, 4}},
      {"MoveXYZ", [](auto o, auto x, auto) { return FM3DVec3MoveXYZ_f64(o, x, 1, 2, 3); }, {2, 4, 6}},
      {"MoveDir", [](auto o, auto x, auto y) { return FM3DVec3MoveDir_f64(o, x, y, 0.5); }, {3, 5, 7}},
      {"Lerp", [](auto o, auto x, auto y) { return FM3DVec3Lerp_f64(o, x, y, 0.5); }, {2.5, 4, 5.5}},
      {"Lerp2", [](auto o, auto x, auto y) { return FM3DVec3Lerp_f64(o, x, y, 2); }, {7, 10, 13}},
      {"Avrage", [](auto o, auto x, auto y) { return FM3DVec3Avrage_f64(o, x, y); }, {2.5, 4, 5.5}},
      {"SetVal", [](auto o, auto, auto) { return FM3DVec3SetVal_f64(o, 9, 8, 7); }, {9, 8, 7}},
      {"Copy", [](auto o, auto x, auto) { return FM3DVec3_Copy_f64(o, x); }, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    // out starts zeroed so that an unwritten component shows; inplace starts as a copy of a for
    // the aliasing run.
    _FM3DVEC3_F64 out{}, inplace = a;
    EXPECT_EQ(c.run(&out, &a, &b), &out) << c.name;
    EXPECT_EQ(out.x, c.want.x) << c.name;
    EXPECT_EQ(out.y, c.want.y) << c.name;
    EXPECT_EQ(out.z, c.want.z) << c.name;
    c.run(&inplace, &inplace, &b);  // destination equal to the first input
    EXPECT_EQ(Bits(inplace), Bits(out)) << c.name;
  }
  // 4 + 12 + 24 = 40.
  EXPECT_EQ(FM3DVec3Dot_f64(&a, &b), 40);
  _FM3DVEC2_F32 v2{1, 2}, r2;
  FM3DVec2ScaleXY_f32(&r2, &v2, 3, 4);
  EXPECT_EQ(r2.y, 8);
  FM3DVec2MoveXY_f32(&r2, &v2, 3, 4);
  EXPECT_EQ(r2.x, 4);
  _FM3DVEC4_F32 v4{1, 2, 3, 4}, r4;
  FM3DVec4ScaleXYZW_f32(&r4, &v4, 1, 1, 1, 2);
  EXPECT_EQ(r4.w, 8);
  FM3DVec4MoveXYZW_f32(&r4, &v4, 0, 0, 0, 1);
  EXPECT_EQ(r4.w, 5);
  FM3DVec4SetVal_f32(&r4, 1, 2, 3, 4);
  // (1,2,3,4) with itself: 1 + 4 + 9 + 16 = 30.
  EXPECT_EQ(FM3DVec4Dot_f32(&r4, &v4), 30);
}

// Operations that are not component-wise read all inputs before writing.
TEST(Fm3dVec, DestinationMayBeAnInput) {
  const _FM3DVEC3_F32 a{1, 2, 3}, b{-4, 5, 0.5f};
  _FM3DVEC3_F32 want, x = a, y = b;
  // Cross reads each input component more than once, so writing into an input early would change
  // the result.
  FM3DVec3Cross_f32(&want, &a, &b);
  FM3DVec3Cross_f32(&x, &x, &b);
  FM3DVec3Cross_f32(&y, &a, &y);
  for (auto* r : {&x, &y}) {
    EXPECT_EQ(r->x, want.x);
    EXPECT_EQ(r->y, want.y);
    EXPECT_EQ(r->z, want.z);
  }
  FM3DVec3Reflect_f32(&want, &a, &b, 1);
  x = a, y = b;
  FM3DVec3Reflect_f32(&x, &x, &b, 1);
  FM3DVec3Reflect_f32(&y, &a, &y, 1);
  for (auto* r : {&x, &y}) {
    EXPECT_EQ(r->x, want.x);
    EXPECT_EQ(r->y, want.y);
    EXPECT_EQ(r->z, want.z);
  }
  _FM3DVEC2_F64 p{1, 5}, q{3, 2};
  FM3DVec2MinMax_f64(&p, &q, &p, &q);  // both destinations are inputs
  // lo takes (1, 2) and hi takes (3, 5) even though each destination is also an input.
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  EXPECT_EQ(q.x, 3);
  EXPECT_EQ(q.y, 5);
}

TEST(Fm3dVec, RayCopy) {
  // A ray holds a start and a dir; the copy returns dst and carries both.
  _FM3DRAY3_F64 src{{1, 2, 3}, {4, 5, 6}}, dst{};
  EXPECT_EQ(FM3DRay3_Copy_f64(&dst, &src), &dst);
  EXPECT_EQ(dst.dir.z, 6);
  _FM3DRAY4_F32 s4{{1, 2, 3, 4}, {5, 6, 7, 8}}, d4{};
  FM3DRay4_Copy_f32(&d4, &s4);
  EXPECT_EQ(d4.dir.w, 8);
  _FM3DRAY2_F32 s2{{1, 2}, {3, 4}}, d2{};
  s_FM3DRay2_Copy_f32(&d2, &s2);
  EXPECT_EQ(d2.dir.y, 4);
}

}  // namespace
