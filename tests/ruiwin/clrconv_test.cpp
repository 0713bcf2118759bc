// Colour helpers of the colour browser: gamma bytes, packed colours, the
// periodic shaping function and the HSV model, as tables of cases.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "rui/win/ruiwin_clrbrwsr.h"

namespace {

// One 8-bit channel step as a float; it is the round-trip tolerance below.
constexpr float kStep = 1.0f / 255.0f;

// The cases show the float raised to the exponent and kept within 0..1: negatives and NaN give 0,
// and 3.0 gives 255. The result is then scaled by 255.99 and truncated: 0.5 gives 127.99, so 127.
TEST(ColourBytes, GammaBytesFromFloats) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float c, e;
    int byte;
  } cases[] = {
      {0.5f, 1.0f, 127},   {1.0f, 1.0f, 255}, {1.0f, 0.4545f, 255}, {3.0f, 2.2f, 255},     {0.0f, 1.0f, 0},
      {0.0f, 0.4545f, 0},  {-0.2f, 1.0f, 0},  {nan, 1.0f, 0},       {0.5f, 1 / 2.2f, 186},  // trunc(0.72974 * 255.99)
      {0.999f, 1.0f, 255}, {0.25f, 2.0f, 15},                                               // trunc(0.0625 * 255.99)
  };
  for (const Case& c : cases) EXPECT_EQ(c.byte, int(Clr_ApplyGamma_f2u8(c.c, c.e))) << c.c << " ^ " << c.e;
}

TEST(ColourBytes, BytesAt0_128_255SurviveTheWayThroughFloats) {
  for (float gamma : {1.0f, 2.2f, 0.5f})
    for (int u : {0, 1, 128, 200, 254, 255}) {
      const float f = Clr_ApplyGamma_u82f(uint8_t(u), gamma);
      EXPECT_EQ(u, int(Clr_ApplyGamma_f2u8(f, 1.0f / gamma))) << u << " gamma " << gamma;
    }
  EXPECT_FLOAT_EQ(0.0f, Clr_ApplyGamma_u82f(0, 2.2f));
  EXPECT_NEAR(128.0f / 255.0f, Clr_ApplyGamma_u82f(128, 1.0f), 1e-6f);
  EXPECT_NEAR(std::pow(128.0 / 255.0, 2.2), Clr_ApplyGamma_u82f(128, 2.2f), 1e-5);
  EXPECT_NEAR(1.0f, Clr_ApplyGamma_u82f(255, 2.2f), 1e-6f);
}

TEST(ColourBytes, PackedColours) {
  // The low three bytes come back reversed and the top byte is dropped.
  EXPECT_EQ(0x00332211u, Clr_RUICOLOR_To_WinRGBAu8(0xAA112233u));
  EXPECT_EQ(0x00000000u, Clr_RUICOLOR_To_WinRGBAu8(0xFF000000u));
  const _RUI_VEC3D red{1.0f, 0.0f, 0.0f}, mix{0.5f, 1.0f, 0.0f};
  EXPECT_EQ(0x000000FFu, Clr_FRGB_To_WinRGBAu8(&red, 1.0f));
  // Red lands in the low byte: 0.5 gives 0x7F, and full green gives 0xFF one byte up.
  EXPECT_EQ(0x0000FF7Fu, Clr_FRGB_To_WinRGBAu8(&mix, 1.0f));
  _RUI_VEC3D out;
  EXPECT_EQ(&out, Clr_WinRGBAu8_To_FRGB(&out, 0x00FF8000u, 1.0f));
  EXPECT_FLOAT_EQ(0.0f, out.x);
  EXPECT_NEAR(128 * kStep, out.y, 1e-6f);
  EXPECT_NEAR(1.0f, out.z, 1e-6f);
  const _RUI_VEC3D a{0.0f, 1.0f, 0.5f}, b{1.0f, 0.0f, 0.5f};
  // The lerp is a + t*(b-a) per channel: green is 1 + 0.25*(0-1) = 0.75.
  EXPECT_EQ(&out, Clr_Lerp_FRGB(&out, &a, &b, 0.25f));
  EXPECT_FLOAT_EQ(0.25f, out.x);
  EXPECT_FLOAT_EQ(0.75f, out.y);
  EXPECT_FLOAT_EQ(0.5f, out.z);
}

// The cases show period 1, a top of 1 from 1/12 to 0.3, 0 over 0.7..0.8, and 0.5 at 0 and 0.5. At
// 1/24, halfway up the first ramp, the value is 0.5 + 0.5*sin(pi/4), about 0.854 rather than 0.75,
// so the rise is sine-shaped.
TEST(ColourHsv, ZigZagIsPeriodicWithFlatThirds) {
  // clang-format off
  struct Case {
    float x, y;
  } cases[] = {
      {0.0f, 0.5f},   {0.25f, 1.0f},  {0.75f, 0.0f},  {0.5f, 0.5f},   {1.0f, 0.5f},  {1.25f, 1.0f},
      {-0.75f, 1.0f}, {-0.25f, 0.0f}, {0.2f, 1.0f},   {0.3f, 1.0f},   {0.7f, 0.0f},  {0.8f, 0.0f},
      {1.0f / 12, 1.0f},                                             // the ramp's top
      {1.0f / 24, float(std::sin(3.0 * (1.0 / 6) * 3.1415927 / 2) * 0.5 + 0.5)},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_NEAR(c.y, ZigZag01(c.x), 1e-6f) << c.x;
}

// The conversion both reads and writes the two last-value pointers.
_RUI_VEC3D Hsv(float r, float g, float b, float* hue_last, float* sat_last) {
  const _RUI_VEC3D rgb{r, g, b};
  _RUI_VEC3D hsv;
  Clr_FRGB_To_FHSV(&hsv, &rgb, hue_last, sat_last);
  return hsv;
}

// Pure red comes out as hue 1, not 0. The value is the largest channel, and both last-value
// outputs receive the new hue and saturation.
TEST(ColourHsv, NamedHues) {
  struct Case {
    float r, g, b, h;
  } cases[] = {
      {1, 0, 0, 1.0f},     {1, 1, 0, 1.0f / 6}, {0, 1, 0, 1.0f / 3},        {0, 1, 1, 0.5f},
      {0, 0, 1, 2.0f / 3}, {1, 0, 1, 5.0f / 6}, {0.5f, 0.25f, 0.25f, 1.0f}, {1, 0.5f, 0, 1.0f / 12},
  };
  for (const Case& c : cases) {
    float hl = 0.4f, sl = 0.4f;
    const _RUI_VEC3D hsv = Hsv(c.r, c.g, c.b, &hl, &sl);
    EXPECT_NEAR(c.h, hsv.x, 1e-5f) << c.r << "," << c.g << "," << c.b;
    EXPECT_FLOAT_EQ(std::max({c.r, c.g, c.b}), hsv.z);
    EXPECT_FLOAT_EQ(hsv.x, hl);
    EXPECT_FLOAT_EQ(hsv.y, sl);
  }
  float hl = 0, sl = 0;
  const _RUI_VEC3D red = Hsv(1, 0, 0, &hl, &sl);
  EXPECT_FLOAT_EQ(1.0f, red.y);
  EXPECT_FLOAT_EQ(1.0f, red.z);
}

// Grey keeps the passed hue and zeroes the last saturation; black keeps both.
TEST(ColourHsv, GreyKeepsTheHueAndBlackTheSaturation) {
  float hl = 0.3f, sl = 0.7f;
  _RUI_VEC3D hsv = Hsv(0.5f, 0.5f, 0.5f, &hl, &sl);
  EXPECT_FLOAT_EQ(0.3f, hsv.x);
  EXPECT_FLOAT_EQ(0.0f, hsv.y);
  EXPECT_FLOAT_EQ(0.5f, hsv.z);
  EXPECT_FLOAT_EQ(0.3f, hl);
  EXPECT_FLOAT_EQ(0.0f, sl);
  hl = 0.6f;
  sl = 0.8f;
  hsv = Hsv(0, 0, 0, &hl, &sl);
  EXPECT_FLOAT_EQ(0.6f, hsv.x);
  EXPECT_FLOAT_EQ(0.8f, hsv.y);
  EXPECT_FLOAT_EQ(0.0f, hsv.z);
}

TEST(ColourHsv, HsvToRgbGreysPrimariesAndHueWrap) {
  auto rgb = [](float h, float s, float v) {
    const _RUI_VEC3D hsv{h, s, v};
    _RUI_VEC3D out;
    Clr_FHSV_To_FRGB(&out, &hsv);
    return out;
  };
  for (float h : {0.0f, 0.3f, 0.77f}) {
    const _RUI_VEC3D g = rgb(h, 0.0f, 0.4f);
    EXPECT_FLOAT_EQ(0.4f, g.x);
    EXPECT_FLOAT_EQ(0.4f, g.y);
    EXPECT_FLOAT_EQ(0.4f, g.z);
  }
  struct Case {
    float h, r, g, b;
  } cases[] = {{0.0f, 1, 0, 0}, {1.0f / 3, 0, 1, 0}, {2.0f / 3, 0, 0, 1}, {1.0f / 6, 1, 1, 0}, {0.5f, 0, 1, 1}};
  for (const Case& c : cases) {
    const _RUI_VEC3D o = rgb(c.h, 1.0f, 1.0f);
    EXPECT_NEAR(c.r, o.x, 1e-5f) << c.h;
    EXPECT_NEAR(c.g, o.y, 1e-5f) << c.h;
    EXPECT_NEAR(c.b, o.z, 1e-5f) << c.h;
  }
  // The hue wraps with period 1.
  for (float h : {0.1f, 0.45f, 0.9f})
    for (float k : {-2.0f, -1.0f, 1.0f, 3.0f}) {
      const _RUI_VEC3D a = rgb(h, 0.8f, 0.9f), b = rgb(h + k, 0.8f, 0.9f);
      EXPECT_NEAR(a.x, b.x, 1e-5f);
      EXPECT_NEAR(a.y, b.y, 1e-5f);
      EXPECT_NEAR(a.z, b.z, 1e-5f);
    }
}

TEST(ColourHsv, RoundTripsStayWithinOneStep) {
  int checked = 0;
  for (int r = 0; r <= 255; r += 17)
    for (int g = 0; g <= 255; g += 51)
      for (int b = 0; b <= 255; b += 15) {
        float hl = 0, sl = 0;
        const _RUI_VEC3D in{r * kStep, g * kStep, b * kStep};
        _RUI_VEC3D hsv, out;
        Clr_FRGB_To_FHSV(&hsv, &in, &hl, &sl);
        Clr_FHSV_To_FRGB(&out, &hsv);
        ASSERT_NEAR(in.x, out.x, kStep) << r << "," << g << "," << b;
        ASSERT_NEAR(in.y, out.y, kStep) << r << "," << g << "," << b;
        ASSERT_NEAR(in.z, out.z, kStep) << r << "," << g << "," << b;
        ++checked;
      }
  // The grid has 16 red, 6 green and 18 blue levels; the count shows every point passed its
  // ASSERTs.
  EXPECT_EQ(16 * 6 * 18, checked);
}

}  // namespace
