// The public per-pixel kernels: their documented steps pinned by exact values.
#include "core/zt_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The expected taps fit a sample point at c * n - 0.5, floored and wrapped: c = 0, n = 4 gives
// -0.5, so i0 wraps from -1 to 3, i1 is 0 and s is 0.5.
TEST(ZtKernels, WrapAroundTaps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float c;
    uint32_t n, i0, i1;
    float s;
  } taps[] = {{0.0f, 4, 3, 0, 0.5f}, {0.375f, 4, 1, 2, 0.0f}, {-0.25f, 4, 2, 3, 0.5f}, {0.5f, 1, 0, 0, 0.0f}};
  for (const auto& t : taps) {
    const zt_kernel::AxisTap a = zt_kernel::BilinearAxis(t.c, t.n);
    EXPECT_EQ(a.i0, t.i0) << t.c;
    EXPECT_EQ(a.i1, t.i1) << t.c;
    EXPECT_EQ(a.s, t.s) << t.c;
  }
  // A NaN coordinate still gives the in-range taps 0 and 1.
  const zt_kernel::AxisTap a = zt_kernel::BilinearAxis(nan, 4);
  EXPECT_EQ(a.i0, 0u);
  EXPECT_EQ(a.i1, 1u);

  const struct {
    float c;
    uint32_t n, i;
  } nearest[] = {{0.999999f, 4, 3}, {1.0f, 4, 0}, {-0.25f, 4, 3}, {nan, 4, 0}, {0.5f, 3, 1}};
  for (const auto& t : nearest) EXPECT_EQ(zt_kernel::NearestIndex(t.c, t.n), t.i) << t.c;
}

TEST(ZtKernels, SamplesAndChannels) {
  _ZTAPP_TEXTURE2D* grey = ZTAppTexture2D_Create(nullptr, 2, 1, ZTAPP_TEXTURE2D_GRY_F32);
  _ZTAPP_TEXTURE2D* rgb = ZTAppTexture2D_Create(nullptr, 1, 1, ZTAPP_TEXTURE2D_RGB_U8);
  ASSERT_TRUE(grey && rgb);
  reinterpret_cast<float*>(grey->pixels)[0] = 0.0f;
  reinterpret_cast<float*>(grey->pixels)[1] = 1.0f;
  rgb->pixels[0] = 255, rgb->pixels[1] = 51, rgb->pixels[2] = 0;
  EXPECT_EQ(zt_kernel::SampleGry(grey, 0.5f, 0.5f), 0.5f);
  float c[3];
  zt_kernel::Bilinear<3, uint8_t>(rgb, 0.3f, 0.7f, c);
  EXPECT_EQ(c[0], 1.0f);
  EXPECT_EQ(c[1], static_cast<float>(51.0 / 255.0));
  EXPECT_EQ(c[2], 0.0f);
  ZTAppTexture2D_Release(grey);
  ZTAppTexture2D_Release(rgb);

  const struct {
    float v;
    uint8_t b;
  } to8[] = {{1.0f, 255}, {0.5f, 127}, {-0.1f, 0}, {std::nanf(""), 0}, {2.0f, 255}, {1.0f / 255.0f, 1}};
  for (const auto& t : to8) EXPECT_EQ(zt_kernel::Cv<uint8_t>(t.v), t.b) << t.v;
  // The first argument lands in the lowest byte.
  EXPECT_EQ(zt_kernel::Pack(1, 2, 3, 4), 0x04030201u);
}

}  // namespace
