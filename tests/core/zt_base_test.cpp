// Base services: memory, threads, setters, names, colour conversions.
#include "core/zt_base.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "math/fm3d_types.h"

namespace {

// Used to check that NaN channels convert to 0.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ZtMemory, ZeroSizesGiveNullAndFreeAcceptsNull) {
  EXPECT_EQ(ZT_MAlloc(0), nullptr);
  EXPECT_EQ(ZT_CAlloc(0, 8), nullptr);
  EXPECT_EQ(ZT_CAlloc(8, 0), nullptr);
  // 2^40 times 2^40 is 2^80, which exceeds 64 bits, so the call must return null rather than a
  // block sized by the wrapped product.
  EXPECT_EQ(ZT_CAlloc(uint64_t{1} << 40, uint64_t{1} << 40), nullptr);  // count x size overflows
  ZT_MFree(nullptr);
}

TEST(ZtMemory, CAllocIsZeroFilled) {
  auto* p = static_cast<unsigned char*>(ZT_CAlloc(100, 3));
  ASSERT_NE(p, nullptr);
  // Checks all 100 x 3 = 300 bytes.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0);
  ZT_MFree(p);
  void* m = ZT_MAlloc(17);
  EXPECT_NE(m, nullptr);
  ZT_MFree(m);
}

TEST(ZtThread, RunsJoinsAndDetaches) {
  std::atomic<int> hits{0};
  auto fn = [](void* arg) -> int32_t {
    static_cast<std::atomic<int>*>(arg)->fetch_add(1);
    return 7;
  };
  ZT_THREAD t = ZT_Thread_Create(fn, &hits);
  // A created thread is joinable until it is joined; after the join it reports 0.
  EXPECT_EQ(ZT_Thread_Joinable(t), 1);
  ZT_Thread_Join(t);
  EXPECT_EQ(ZT_Thread_Joinable(t), 0);
  EXPECT_EQ(hits.load(), 1);
  ZT_Thread_Release(t);
  // Releasing null is accepted.
  ZT_Thread_Release(nullptr);

  // Static so that the captureless lambda, which converts to a plain function pointer, can still
  // reach it.
  static std::atomic<int> detached{0};
  ZT_THREAD d = ZT_Thread_Create(
      [](void*) -> int32_t {
        detached = 1;
        return 0;
      },
      nullptr);
  ZT_Thread_Detach(d);
  EXPECT_EQ(ZT_Thread_Joinable(d), 0);
  ZT_Thread_Release(d);
  // Spins until the detached thread has run, so the test ends only after it has written its flag.
  while (detached.load() == 0) {
  }
}

TEST(ZtReserveMath, InverseHyperbolics) {
  // Inputs stay inside each domain: acosh needs x >= 1 and atanh needs |x| < 1.
  for (double x : {1.0, 1.5, 3.0, 10.0}) EXPECT_NEAR(ZT_ReserveMath_ACosH_f64(x), std::acosh(x), 1e-12);
  for (double x : {-2.0, 0.0, 0.5, 4.0}) EXPECT_NEAR(ZT_ReserveMath_ASinH_f64(x), std::asinh(x), 1e-12);
  for (double x : {-0.5, 0.0, 0.25, 0.9}) EXPECT_NEAR(ZT_ReserveMath_ATanH_f64(x), std::atanh(x), 1e-12);
}

TEST(ZtRecords, SettersAndLayouts) {
  static_assert(sizeof(_ZT_VEC3D_F32) == sizeof(_FM3DVEC3_F32));
  static_assert(sizeof(_ZT_RAY3D_F64) == sizeof(_FM3DRAY3_F64));
  static_assert(sizeof(_ZT_MAT3X3_F32) == sizeof(_FM3DMATRIX3X3_F32));
  static_assert(sizeof(_ZT_MAT4X4_F64) == sizeof(_FM3DMATRIX4X4_F64));
  // Four one-byte fields take 4 bytes and two 8-byte fields take 16, so these records have no
  // padding.
  static_assert(sizeof(_ZT_VEC4D_I8) == 4 && sizeof(_ZT_VEC2D_U64) == 16);

  _ZT_VEC3D_I16 v;
  // The setter returns its destination pointer.
  EXPECT_EQ(ZT_Vec3D_I16_Set(&v, -1, 2, -3), &v);
  EXPECT_EQ(v.x, -1);
  EXPECT_EQ(v.z, -3);
  const _ZT_VEC4D_U64 w = ZT_Vec4D_U64_Create(1, 2, 3, uint64_t{1} << 60);
  EXPECT_EQ(w.w, uint64_t{1} << 60);
  const _ZT_RAY2D_F32 r = ZT_Ray2D_F32_Create(1, 2, 3, 4);
  EXPECT_EQ(r.dx, 3.0f);
  _ZT_MAT3X3_F64 m;
  ZT_Mat3x3_F64_Set(&m, 0, 1, 2, 3, 4, 5, 6, 7, 8);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], i);
  const _ZT_MAT4X4_F32 m4 = ZT_Mat4x4_F32_Create(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  EXPECT_EQ(m4.m[14], 14.0f);

  _ZT_RGBA_U8 c;
  // The least significant byte 0x11 goes to r and the top byte 0x44 to a.
  ZT_RGBA_U8_Set_L(&c, 0x44332211u);
  EXPECT_EQ(c.r, 0x11);
  EXPECT_EQ(c.a, 0x44);
  _ZT_LRECT rect;
  ZT_LRect_Set(&rect, 4, 3, 2, 1);
  EXPECT_EQ(rect.v0, 4);
  EXPECT_EQ(rect.v3, 1);

  // The second argument fills the high 32 bits.
  EXPECT_EQ(ZT_FaceIndex_MF(0x11111111u, 0x22222222u), 0x2222222211111111ull);
  EXPECT_EQ(ZT_FaceIndex_i64(-5), -5);
  _ZT_GUID a{}, b{};
  a.bytes[15] = b.bytes[15] = 9;
  EXPECT_EQ(ZT_GUID_IsEqual(&a, &b), 1);
  b.bytes[0] = 1;
  // A difference in byte 0 alone is enough to make the GUIDs unequal.
  EXPECT_EQ(ZT_GUID_IsEqual(&a, &b), 0);
}

TEST(ZtNames, CopiesAndCutsAtNMinusOne) {
  const std::string src40(40, 'x');
  _ZT_ANAME32 a;
  // Filling with 0x55 first means a missing terminator would show up as extra characters.
  std::memset(&a, 0x55, sizeof a);
  EXPECT_EQ(ZT_AName32_Set(&a, src40.c_str()), &a);
  EXPECT_EQ(std::string(a.text), std::string(31, 'x'));

  _ZT_ANAME64 s;
  std::memset(&s, 0x55, sizeof s);
  ZT_AName64_Set(&s, "height");
  EXPECT_STREQ(s.text, "height");

  _ZT_WNAME256 w;
  ZT_WName256_Set(&w, u"normal");
  EXPECT_EQ(std::u16string(w.text), u"normal");
  const std::u16string long_w(300, u'y');
  _ZT_WNAME128 w128;
  ZT_WName128_Set(&w128, long_w.c_str());
  // 300 characters into a 128-slot name keep 127 plus the terminator.
  EXPECT_EQ(std::u16string(w128.text).size(), 127u);
}

// Single-channel conversions, as doubles for one table.
struct XCase {
  const char* name;
  double (*fn)(double);
  double in, out;
};
// clang-format off
#define XC(S, D, in, out) \
  XCase{#S "->" #D, [](double v) { return double(ZT_Clr_X_##S##_to_X_##D(static_cast<ZT_CH_##S>(v))); }, in, out}
// clang-format on

TEST(ZtClrX, SingleChannelRules) {
  // clang-format off
  const XCase cases[] = {
      XC(U8, U16, 255, 65280),        XC(U8, U32, 255, 4278190080.0), XC(U8, F32, 255, 1.0),
      XC(U8, F64, 51, 0.2),           XC(U16, U8, 0xABCD, 0xAB),      XC(U16, U32, 1, 65536),
      XC(U16, F32, 65535, 1.0),       XC(U16, F64, 65535, 1.0),       XC(U32, U8, 0xFEDCBA98u, 0xFE),
      XC(U32, U16, 0xFEDCBA98u, 0xFEDC), XC(U32, F32, 4294967295.0, 1.0), XC(U32, F64, 4294967295.0, 1.0),
      XC(F32, U8, -0.1, 0),           XC(F32, U8, 0.5, 127),          XC(F32, U8, 1.0, 255),
      XC(F32, U8, 1.5, 255),          XC(F32, U16, 0.5, 32767),       XC(F32, U16, 1.0, 65535),
      XC(F32, U32, 1.0, 4294967295.0), XC(F32, U32, 0.5, 2147483647.0), XC(F32, F64, 0.25, 0.25),
      XC(F64, U8, 1.0, 255),          XC(F64, U8, 0.5, 127),          XC(F64, U16, 2.0, 65535),
      XC(F64, U32, -3.0, 0),          XC(F64, U32, 1.0, 4294967295.0), XC(F64, F32, 0.5, 0.5),
  };
  // clang-format on
  for (const XCase& c : cases) EXPECT_NEAR(c.fn(c.in), c.out, 1e-7) << c.name << " of " << c.in;
  EXPECT_EQ(ZT_Clr_X_F32_to_X_U8(kNaN), 0);
  EXPECT_EQ(ZT_Clr_X_F64_to_X_U16(std::nan("")), 0);
  // 1/255 rounded to float.
  EXPECT_EQ(ZT_Clr_X_U8_to_X_F32(1), 0.003921569f);
}
#undef XC

TEST(ZtClr, RecordConversions) {
  const _ZT_RGB_U8 c8{255, 128, 0};
  _ZT_RGB_F32 f;
  ZT_Clr_RGB_U8_to_RGB_F32(&f, &c8);
  EXPECT_FLOAT_EQ(f.r, 1.0f);
  EXPECT_NEAR(f.g, 0.50196, 1e-5);
  EXPECT_EQ(f.b, 0.0f);

  const _ZT_RGB_F32 orange{1.0f, 0.5f, 0.0f};
  const ZT_ULONG packed = ZT_Clr_RGB_F32_to_ULONG(&orange, 0);
  // 1.0 becomes 255 in the low byte and 0.5 x 255 = 127.5 becomes 127 (0x7F); b and the alpha
  // argument are 0.
  EXPECT_EQ(packed, 0x00007FFFu);
  // B,G,R,A swaps the low and third bytes: 0x00007FFF becomes 0x00FF7F00.
  EXPECT_EQ(ZT_Clr_RGBA_U8_ReOrder(packed, ZT_CLR_CH_B, ZT_CLR_CH_G, ZT_CLR_CH_R, ZT_CLR_CH_A), 0x00FF7F00u);

  _ZT_RGB_U8 back;
  EXPECT_EQ(ZT_Clr_RGB_F32_to_RGB_U8(&back, &orange), &back);
  EXPECT_EQ(back.r, 255);
  EXPECT_EQ(back.g, 127);

  _ZT_RGBA_U16 a16;
  ZT_Clr_RGB_U8_to_RGBA_U16(&a16, &c8, 1234);
  // U8 to U16 multiplies by 256: 255 becomes 65280 and 128 becomes 32768.
  EXPECT_EQ(a16.r, 65280);
  EXPECT_EQ(a16.g, 32768);
  EXPECT_EQ(a16.a, 1234);
  // Takes each channel's high byte: 0xFF, 0x80, 0x00, and alpha 1234 = 0x04D2 gives 0x04.
  EXPECT_EQ(ZT_Clr_RGBA_U16_to_ULONG(&a16), 0x040080FFu);

  const _ZT_RGBA_U32 u32{0x12345678u, 0x9ABCDEF0u, 0x0u, 0xFFFFFFFFu};
  // High bytes 0x12, 0x9A, 0x00 and 0xFF, with r in the lowest byte.
  EXPECT_EQ(ZT_Clr_RGBA_U32_to_ULONG(&u32), 0xFF009A12u);
  _ZT_RGBA_F64 d;
  ZT_Clr_ULONG_to_RGBA_F64(&d, 0xFF0000FFu);
  EXPECT_DOUBLE_EQ(d.r, 1.0);
  EXPECT_DOUBLE_EQ(d.g, 0.0);
  EXPECT_DOUBLE_EQ(d.a, 1.0);
  _ZT_RGB_U16 rgb16;
  ZT_Clr_ULONG_to_RGB_U16(&rgb16, 0x00030201u);
  // Byte 0x03 widens to 0x0300.
  EXPECT_EQ(rgb16.b, 0x0300);

  _ZT_RGB_U32 same{1, 2, 3}, copy;
  ZT_Clr_RGB_U32_to_RGB_U32(&copy, &same);
  EXPECT_EQ(copy.b, 3u);

  const _ZT_RGBA_F32 neg{-1.0f, 2.0f, kNaN, 0.5f};
  _ZT_RGBA_U16 clamped;
  ZT_Clr_RGBA_F32_to_RGBA_U16(&clamped, &neg);
  EXPECT_EQ(clamped.r, 0);
  EXPECT_EQ(clamped.g, 65535);
  EXPECT_EQ(clamped.b, 0);
  // -1 clamps to 0, 2 to 65535, NaN to 0, and 0.5 gives 32767.
  EXPECT_EQ(clamped.a, 32767);

  // Destination may be the source.
  _ZT_RGB_F64 in_place{0.25, 0.5, 1.0};
  ZT_Clr_RGB_F64_to_RGBA_F64(reinterpret_cast<_ZT_RGBA_F64*>(&d), &in_place, 0.75);
  // Alpha comes from the last argument.
  EXPECT_DOUBLE_EQ(d.a, 0.75);
}

TEST(ZtClr, Lerps) {
  const _ZT_RGB_U8 white{255, 255, 255}, black{0, 0, 0};
  _ZT_RGB_U8 r;
  ZT_Clr_RGB_U8_Lerp(&r, &white, &white, 0.3f);
  EXPECT_EQ(r.r, 255);
  ZT_Clr_RGB_U8_Lerp(&r, &black, &white, 0.5f);
  EXPECT_EQ(r.g, 127);  // 127.5 scaled by just below 256/255 stays below 128
  EXPECT_EQ(ZT_Clr_ULONG_Lerp(0xFFFFFFFFu, 0xFFFFFFFFu, 0.7f), 0xFFFFFFFFu);
  EXPECT_EQ(ZT_Clr_ULONG_Lerp(0x00000000u, 0x000000FFu, 1.0f), 0x000000FFu);
  EXPECT_EQ(ZT_Clr_ULONG_Lerp(0x10u, 0xFFu, 2.0f), 0xFFu);  // beyond the ends saturates

  const _ZT_RGBA_U8 q0{0, 0, 0, 0}, q1{100, 0, 0, 0}, q2{0, 200, 0, 0}, q3{100, 200, 200, 255};
  _ZT_RGBA_U8 q;
  // At (0.5, 0.5) each corner weighs 1/4: r = 200/4 = 50, g = 400/4 = 100, b = 200/4 = 50, a =
  // 255/4 = 63.75.
  ZT_Clr_RGBA_U8_Lerp4(&q, &q0, &q1, &q2, &q3, 0.5f, 0.5f);
  EXPECT_EQ(q.r, 50);  // 50 * 1.0039 = 50.19
  EXPECT_EQ(q.g, 100);
  EXPECT_EQ(q.b, 50);
  EXPECT_EQ(q.a, 63);  // 63.75 scaled by 1.0039215 stays below 64
  const _ZT_RGB_U16 h0{0, 0, 0}, h1{65535, 0, 0};
  _ZT_RGB_U16 h;
  ZT_Clr_RGB_U16_Lerp4(&h, &h1, &h1, &h1, &h1, 0.3f, 0.6f);
  EXPECT_EQ(h.r, 65535);
  ZT_Clr_RGB_U16_Lerp4(&h, &h0, &h1, &h0, &h1, 0.5f, 0.0f);
  // Half of 65535 is 32767.5, which gives 32768 here, unlike the 127 in the U8 case.
  EXPECT_EQ(h.r, 32768);
  const _ZT_RGB_F64 d0{0, 0, 0}, d1{1, 2, 3};
  _ZT_RGB_F64 d;
  ZT_Clr_RGB_F64_Lerp4(&d, &d0, &d1, &d1, &d1, 0.25, 0.5);
  // The first corner weighs 0.75 x 0.5 = 0.375 and the rest weigh 0.625, so b = 3 x 0.625 = 1.875.
  EXPECT_DOUBLE_EQ(d.b, 1.875);
  const _ZT_RGB_F32 f0{0, 0, 0}, f1{1, 1, 1};
  _ZT_RGB_F32 f;
  ZT_Clr_RGB_F32_Lerp4(&f, &f0, &f1, &f0, &f1, 0.25f, 0.75f);
  // f1 sits in the corners selected by the first weight, which is 0.25, so g = 0.25.
  EXPECT_EQ(f.g, 0.25f);
}

struct SelCase {
  uint32_t selector;
  double rgb_u8, rgba_u16, rgb_u32, rgba_f32;
};

// A selector below 0x10000 is a constant: 0x1234 is kept in U16, gives its high byte 0x12 in U8,
// is shifted left 16 bits in U32, and is divided by 65535 in float. Inverted channels subtract
// from the maximum, for example 255 - 20 = 235. Alpha reads as the maximum on RGB records.
TEST(ZtClr, ChannelSelectors) {
  const _ZT_RGB_U8 c8{10, 20, 30};
  const _ZT_RGBA_U16 c16{1, 2, 3, 4};
  const _ZT_RGB_U32 c32{5, 6, 7};
  const _ZT_RGBA_F32 cf{0.25f, 0.5f, 0.75f, 0.125f};
  const SelCase cases[] = {
      {0x0000, 0, 0, 0, 0},
      {0x1234, 0x12, 0x1234, 0x12340000, 0x1234 / 65535.0},
      {ZT_CLR_CH_ONE, 255, 65535, 4294967295.0, 1},
      {ZT_CLR_CH_R, 10, 1, 5, 0.25},
      {ZT_CLR_CH_B, 30, 3, 7, 0.75},
      {ZT_CLR_CH_A, 255, 4, 4294967295.0, 0.125},
      {ZT_CLR_CH_INV_G, 235, 65533, 4294967289.0, 0.5},
      {ZT_CLR_CH_INV_A, 0, 65531, 0, 0.875},
      {0x20000, 0, 0, 0, 0},
      {0x10004, 0, 0, 0, 0},
      {0x30004, 0, 0, 0, 0},
  };
  for (const SelCase& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(ZT_Clr__RGB_U8_GetChannel(&c8, c.selector), c.rgb_u8);
    EXPECT_EQ(ZT_Clr__RGBA_U16_GetChannel(&c16, c.selector), c.rgba_u16);
    EXPECT_EQ(ZT_Clr__RGB_U32_GetChannel(&c32, c.selector), c.rgb_u32);
    EXPECT_FLOAT_EQ(ZT_Clr__RGBA_F32_GetChannel(&cf, c.selector), static_cast<float>(c.rgba_f32));
  }

  _ZT_RGB_F32 f{0.1f, 0.2f, 0.3f};
  // r takes the old b and b the old r, which works in place only because every source channel is
  // read before any is written.
  ZT_Clr_RGB_F32_ReOrder(&f, &f, ZT_CLR_CH_B, ZT_CLR_CH_ONE, ZT_CLR_CH_R);  // in place
  EXPECT_EQ(f.r, 0.3f);
  EXPECT_EQ(f.g, 1.0f);
  EXPECT_EQ(f.b, 0.1f);
  _ZT_RGBA_U16 o;
  // A gives 4, INV_R gives 65535 - 1 = 65534, 0x20000 gives 0, and R gives 1.
  ZT_Clr_RGBA_U16_ReOrder(&o, &c16, ZT_CLR_CH_A, ZT_CLR_CH_INV_R, 0x20000, ZT_CLR_CH_R);
  EXPECT_EQ(o.r, 4);
  EXPECT_EQ(o.g, 65534);
  EXPECT_EQ(o.b, 0);
  EXPECT_EQ(o.a, 1);
  // A gives 0x44 in the low byte, 0x20000 gives 0, ONE gives 0xFF, and INV_R gives 0xFF - 0x11 =
  // 0xEE in the top byte.
  EXPECT_EQ(ZT_Clr_RGBA_U8_ReOrder(0x44332211u, ZT_CLR_CH_A, 0x20000, ZT_CLR_CH_ONE, ZT_CLR_CH_INV_R), 0xEEFF0044u);
}

}  // namespace
