// Every member exists in both precisions and under its s_ alias, with C
// linkage; the aliases and the two precisions agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "math/fm3d.h"
#include "tests/math/fm3d_test_util.h"

namespace {

// Calls name_f64 / s_name_f64 / name_f32 / s_name_f32 with the arguments
// made by MAKE(T) and checks: each s_ name gives the same bits as its plain
// name, and the f32 result is near the f64 one (CMP(f64 result, f32 result)).
#define FM3D_CHECK_FOUR(NAME, CALL, CMP)           \
  do {                                             \
    auto r64 = CALL(double, _F64, NAME##_f64);     \
    auto s64 = CALL(double, _F64, s_##NAME##_f64); \
    auto r32 = CALL(float, _F32, NAME##_f32);      \
    auto s32 = CALL(float, _F32, s_##NAME##_f32);  \
    EXPECT_EQ(Bits(r64), Bits(s64)) << #NAME;      \
    EXPECT_EQ(Bits(r32), Bits(s32)) << #NAME;      \
    CMP(r64, r32);                                 \
  } while (0)

#define CAT_(a, b) a##b
#define VEC3(P) CAT_(_FM3DVEC3, P)
#define VEC2(P) CAT_(_FM3DVEC2, P)
#define MAT3(P) CAT_(_FM3DMATRIX3X3, P)

#define NEAR3(a, b)            \
  EXPECT_NEAR(a.x, b.x, 1e-5); \
  EXPECT_NEAR(a.y, b.y, 1e-5); \
  EXPECT_NEAR(a.z, b.z, 1e-5)
#define NEAR2(a, b)            \
  EXPECT_NEAR(a.x, b.x, 1e-5); \
  EXPECT_NEAR(a.y, b.y, 1e-5)
#define NEAR1(a, b) EXPECT_NEAR(a, b, 1e-5)
#define SAME1(a, b) EXPECT_EQ(a, b)
#define NEARM3(a, b) \
  for (int i = 0; i < 9; ++i) EXPECT_NEAR((&a.m00)[i], (&b.m00)[i], 1e-4)

TEST(Fm3dNames, AliasesAndPrecisionsAgree) {
// clang-format off
#define ADD(T, P, F) ([] { VEC3(P) a{1, 2, 3}, b{0.5, -4, 2}, o; F(&o, &a, &b); return o; }())
  FM3D_CHECK_FOUR(FM3DVec3Add, ADD, NEAR3);
#define CROSS(T, P, F) ([] { VEC3(P) a{1, 2, 3}, b{0.5, -4, 2}, o; F(&o, &a, &b); return o; }())
  FM3D_CHECK_FOUR(FM3DVec3Cross, CROSS, NEAR3);
#define NORM(T, P, F) ([] { VEC3(P) a{1, 2, 3}; F(&a, &a); return a; }())
  FM3D_CHECK_FOUR(FM3DVec3Normalize, NORM, NEAR3);
#define DOT(T, P, F) ([] { VEC3(P) a{1, 2, 3}, b{0.5, -4, 2}; return F(&a, &b); }())
  FM3D_CHECK_FOUR(FM3DVec3Dot, DOT, NEAR1);
#define COORD(T, P, F) \
  ([] { VEC2(P) v{1, 2}; MAT3(P) m{1, 0, 0.1, 0, 2, 0.2, 3, 4, 1}; F(&v, &v, &m); return v; }())
  FM3D_CHECK_FOUR(FM3DVec2TransformCoord3x3, COORD, NEAR2);
#define MUL(T, P, F) \
  ([] { MAT3(P) a{1, 2, 3, 4, 5, 6, 7, 8, 10}, b{0, 1, 0, -1, 0, 0, 2, 3, 1}; F(&a, &a, &b); return a; }())
  FM3D_CHECK_FOUR(FM3DMatrix3x3Multiply, MUL, NEARM3);
#define INV(T, P, F) ([] { MAT3(P) a{1, 2, 3, 4, 5, 6, 7, 8, 10}; F(&a, nullptr, &a); return a; }())
  FM3D_CHECK_FOUR(FM3DMatrix3x3Inverse, INV, NEARM3);
#define SEG(T, P, F) ([] { VEC2(P) a{0, 0}, b{2, 2}, c{0, 2}, d{2, 0}; return F(nullptr, &a, &b, &c, &d); }())
  FM3D_CHECK_FOUR(FM3DLine2SegmentsIsIntersecting, SEG, SAME1);
#define TRI(T, P, F) \
  ([] { VEC3(P) p{0.2, 0.2, 1}, d{0, 0, -1}, a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}; return F(&p, &d, &a, &b, &c); }())
  FM3D_CHECK_FOUR(FM3DRay3IntersectTrianglePD, TRI, SAME1);
#define GRID(T, P, F) ([] { CAT_(_FM3DTENSOR2D2, P) g{{0, 1, 2, 3}}; return F(&g, T(0.25), T(0.75)); }())
  FM3D_CHECK_FOUR(FM3DTensor2D2Lerp, GRID, NEAR1);
#define SMOOTH(T, P, F) (F(T(0.3)))
  FM3D_CHECK_FOUR(FM3D_Smooth_X01, SMOOTH, NEAR1);
#define INVB(T, P, F) (F(T(1.2), 0, 1, 2, 3, 16))
  FM3D_CHECK_FOUR(FM3D_InvBezier, INVB, NEAR1);
  // clang-format on
}

// The address as the linker resolved it: read back through volatile, since a
// compiler may fold the comparison of two declared functions to "different"
// (clang does) without looking at the alias.
template <class F> uintptr_t LinkedAddress(F* f) {
  volatile uintptr_t a = reinterpret_cast<uintptr_t>(f);
  return a;
}

TEST(Fm3dNames, OutOfLineAliasesAreOneImplementation) {
  EXPECT_EQ(LinkedAddress(&s_FM3DMatrix3x3Multiply_f64), LinkedAddress(&FM3DMatrix3x3Multiply_f64));
  EXPECT_EQ(LinkedAddress(&s_FM3DCubeIntersectTriangle_f32), LinkedAddress(&FM3DCubeIntersectTriangle_f32));
  EXPECT_EQ(LinkedAddress(&s_FM3DTensor4D2Lerp_f64), LinkedAddress(&FM3DTensor4D2Lerp_f64));
}

// The library exports every member under its plain (C) name in four forms:
// name_f32, name_f64, s_name_f32, s_name_f64.
TEST(Fm3dNames, ExportedSymbolsComeInFours) {
  const std::string cmd =
      std::string("nm -g --defined-only ") + KESTRUM_BINARY_DIR + "/math/libkestrum_math.a 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) GTEST_SKIP() << "nm not available";
  std::set<std::string> syms;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    char addr[64], kind[8], name[400];
    if (sscanf(line, "%63s %7s %399s", addr, kind, name) == 3) syms.insert(name);
  }
  pclose(pipe);
  if (syms.empty()) GTEST_SKIP() << "no symbols read";
  std::map<std::string, int> forms;
  for (const auto& s : syms) {
    if (s.find("FM3D") == std::string::npos || s.rfind("_Z", 0) == 0 || s == "FM3D_Version") continue;
    std::string base = s.rfind("s_", 0) == 0 ? s.substr(2) : s;
    ASSERT_TRUE(base.ends_with("_f32") || base.ends_with("_f64")) << s;
    forms[base.substr(0, base.size() - 4)]++;
  }
  EXPECT_TRUE(syms.count("FM3D_Version"));
  for (const auto& [base, n] : forms) EXPECT_EQ(n, 4) << base;
  EXPECT_GE(forms.size(), 231u);
  for (const char* name : {"FM3DVec3Cross", "FM3DVec2TransformCoord3x3", "FM3DMatrix3x3Perspective4xP_Ex",
                           "FM3DRay3IntersectSphere", "FM3DTensor4D2SetVal", "FM3D_IsInRange", "FM3DNaN"})
    EXPECT_TRUE(forms.count(name)) << name;
}

}  // namespace
