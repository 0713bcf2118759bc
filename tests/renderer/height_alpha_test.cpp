// Height in alpha: the heights the renderer hands out for the alpha channel,
// transcribed step by step from the picture (grey copy, normalisation, mip
// chain, the conversion's pixel centres), and the alpha samples of the PNG
// written from them, read back with libpng.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/imageio/zt_imageio.h"
#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_settings.h"
#include "tests/png_samples.h"
#include "tests/temp_dir_test.h"

namespace {

// A grey field stored like a texture, bottom row first.
struct Field {
  uint32_t w = 0, h = 0;
  std::vector<float> v;
  float at(uint32_t x, uint32_t y) const { return v[size_t(y) * w + x]; }
};

struct Taps {
  uint32_t i0, i1;
  float s;
};

// Wrap-around: fc = c - floor(c), p = fc * n, i = floor(p - 0.5), weight
// p - i - 0.5, i wrapped into the picture and its right neighbour after it.
Taps WrapTaps(float c, uint32_t n) {
  const float p = (c - std::floor(c)) * float(n);
  const int32_t i = int32_t(std::floor(p - 0.5f));
  const uint32_t i0 = uint32_t((i % int32_t(n) + int32_t(n)) % int32_t(n));
  return {i0, i0 + 1 == n ? 0 : i0 + 1, p - float(i) - 0.5f};
}

// Clamped: p = c * n held in [-1, n + 1], i = floor(p - 0.5), weight
// p - i - 0.5, both taps held in the picture.
Taps ClampTaps(float c, uint32_t n) {
  const float p = std::min(std::max(c * float(n), -1.0f), float(n) + 1.0f);
  const int32_t i = int32_t(std::floor(p - 0.5f)), last = int32_t(n) - 1;
  return {uint32_t(std::clamp(i, 0, last)), uint32_t(std::clamp(i + 1, 0, last)), p - float(i) - 0.5f};
}

float Bilinear(const Field& f, float u, float v, bool clamp) {
  const Taps x = clamp ? ClampTaps(u, f.w) : WrapTaps(u, f.w), y = clamp ? ClampTaps(v, f.h) : WrapTaps(v, f.h);
  const float top = f.at(x.i0, y.i0) + (f.at(x.i1, y.i0) - f.at(x.i0, y.i0)) * x.s;
  const float bottom = f.at(x.i0, y.i1) + (f.at(x.i1, y.i1) - f.at(x.i0, y.i1)) * x.s;
  return top + (bottom - top) * y.s;
}

// The resampling render into grey: the wrapped sample at ((x + 0.5) / W,
// (y + 0.5) / H), stored as its luma.
Field Resample(const Field& f, uint32_t w, uint32_t h) {
  Field out{w, h, {}};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const float g = Bilinear(f, (float(x) + 0.5f) * (1.0f / float(w)), (float(y) + 0.5f) * (1.0f / float(h)), false);
      out.v.push_back((g * 0.299f + g * 0.587f) + g * 0.114f);
    }
  return out;
}

// Finite minimum to 0 and maximum to 1 (in double), anything else to 0.
Field Normalized(Field f) {
  double lo = INFINITY, hi = -INFINITY;
  for (float g : f.v)
    if (std::isfinite(g)) lo = std::min(lo, double(g)), hi = std::max(hi, double(g));
  for (float& g : f.v) g = std::isfinite(g) && hi > lo ? float((double(g) - lo) / (hi - lo)) : 0.0f;
  return f;
}

// The next mip level: each pixel the mean of its 2 x 2 block.
Field Halved(const Field& f) {
  Field out{f.w / 2, f.h / 2, {}};
  for (uint32_t y = 0; y < out.h; ++y)
    for (uint32_t x = 0; x < out.w; ++x)
      out.v.push_back(
          (((f.at(2 * x, 2 * y) + f.at(2 * x + 1, 2 * y)) + f.at(2 * x, 2 * y + 1)) + f.at(2 * x + 1, 2 * y + 1)) *
          0.25f);
  return out;
}

// What the renderer converts a picture of `picture` heights from, and the
// height under each pixel of the W x H map: the sample at the conversion's
// pixel centre (x * (1 / W) + 0.5 / W, likewise in y).
Field ExpectedHeights(const Field& picture, bool normalize, bool square, uint32_t resolution, uint32_t w, uint32_t h,
                      bool clamp) {
  Field source = Resample(picture, picture.w, picture.h);  // the grey copy
  if (normalize) source = Normalized(source);
  if (square) {
    uint32_t top = 1;
    while (top < std::max(picture.w, picture.h)) top *= 2;
    source = Resample(source, top, top);
    while (source.w > (1u << resolution)) source = Halved(source);  // the level of the resolution, or the top
  }
  Field out{w, h, {}};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      out.v.push_back(Bilinear(source, float(x) * (1.0f / float(w)) + 0.5f / float(w),
                               float(y) * (1.0f / float(h)) + 0.5f / float(h), clamp));
  return out;
}

// The channel rules of the saves: 8-bit clamp(c) x 255.99998474121094 in
// float, 16-bit clamp(c) x 65535.99998 in double, truncated; NaN 0.
uint16_t Channel(float c, int bits) {
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return bits == 8 ? 255 : 65535;
  return bits == 8 ? uint16_t(uint8_t(c * 255.99998474121094f)) : uint16_t(double(c) * 65535.99998);
}

struct Release {
  void operator()(_ZTAPP_TEXTURE2D* t) const { ZTAppTexture2D_Release(t); }
};
using Texture = std::unique_ptr<_ZTAPP_TEXTURE2D, Release>;

class HeightAlpha : public TempDirTest {};

TEST_F(HeightAlpha, HeightsAndAlphaFollowTheWrittenSteps) {
  // 6 x 4 heights outside [0, 1]; the second picture holds a NaN, which
  // normalisation reads as the lowest height.
  Field plain{6, 4, {}}, holed{6, 4, {}};
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 6; ++x) {
      plain.v.push_back(std::sin(float(x) * 1.3f) * 5.0f - float(y * y) * 0.7f + 2.0f);
      holed.v.push_back(x == 2 && y == 1 ? std::nanf("") : float(x * 7 % 5) - 3.0f * float(y));
    }
  // size: 0 square 2^resolution, 1 the picture's own, 2 w x h.
  const struct {
    const Field* picture;
    bool normalize;
    int size;
    uint32_t resolution, w, h, edges;
  } cases[] = {{&plain, false, 1, 0, 6, 4, ZTAPP_EDGES_WRAP},    {&plain, false, 1, 0, 6, 4, ZTAPP_EDGES_CLAMP},
               {&holed, true, 1, 0, 6, 4, ZTAPP_EDGES_CLAMP},    {&plain, false, 2, 0, 5, 7, ZTAPP_EDGES_CLAMP},
               {&holed, true, 2, 0, 9, 2, ZTAPP_EDGES_WRAP},     {&plain, false, 0, 3, 8, 8, ZTAPP_EDGES_WRAP},
               {&plain, true, 0, 2, 4, 4, ZTAPP_EDGES_WRAP},     {&holed, true, 0, 1, 2, 2, ZTAPP_EDGES_CLAMP},
               {&plain, false, 0, 4, 16, 16, ZTAPP_EDGES_CLAMP}, {&plain, true, 0, 0, 1, 1, ZTAPP_EDGES_WRAP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " " << c.w << "x" << c.h << " normalize " << c.normalize
                                    << " edges " << c.edges);
    Texture picture(ZTAppTexture2D_Create(nullptr, 6, 4, ZTAPP_TEXTURE2D_GRY_F32));
    std::memcpy(picture->pixels, c.picture->v.data(), 6 * 4 * sizeof(float));
    T_ZTD2NRenderer r(static_cast<const _ZTAPP_TEXTURE2D*>(nullptr));
    r.normalize_heights = c.normalize;
    ASSERT_EQ(r.DepthTexture_Set(picture.get()), 0);
    ZTD2NSettings_Sliders_Set(&r, 0.6f, 1.0f, 0.2f);
    ZTD2NSettings_Resolution_Set(&r, c.resolution);
    r.keep_picture_size = c.size == 1;
    r.map_width = c.size == 2 ? c.w : 0;
    r.map_height = c.size == 2 ? c.h : 0;
    r.edges = c.edges;

    _ZTAPP_TEXTURE2D* got = nullptr;
    ASSERT_EQ(r.HeightTexture_Get(&got), 0);
    Texture heights(got);
    ASSERT_EQ(heights->format, uint32_t(ZTAPP_TEXTURE2D_GRY_F32));
    ASSERT_EQ(heights->width, c.w);
    ASSERT_EQ(heights->height, c.h);
    const Field want =
        ExpectedHeights(*c.picture, c.normalize, c.size == 0, c.resolution, c.w, c.h, c.edges == ZTAPP_EDGES_CLAMP);
    const float* px = reinterpret_cast<const float*>(heights->pixels);
    for (size_t i = 0; i < want.v.size(); ++i) ASSERT_EQ(px[i], want.v[i]) << i % c.w << "," << i / c.w;
    // Row by row, without the texture: the same bits; no row beyond the map.
    std::vector<float> row(c.w + 1, -7.0f);
    for (uint32_t y = 0; y < c.h; ++y) {
      ASSERT_EQ(r.HeightRow_Get(y, row.data()), 0);
      ASSERT_EQ(std::memcmp(row.data(), px + size_t(y) * c.w, c.w * sizeof(float)), 0) << y;
      ASSERT_EQ(row[c.w], -7.0f);
    }
    EXPECT_EQ(r.HeightRow_Get(c.h, row.data()), -1);

    // The file: R, G, B as the plain save of that depth writes them, alpha
    // the heights by the same channel rule, top row first.
    Texture normal;
    {
      _ZTAPP_TEXTURE2D* n = nullptr;
      ASSERT_EQ(r.NormalTexture_Get(&n), 0);
      normal.reset(n);
    }
    for (int bits : {8, 16}) {
      SCOPED_TRACE(bits);
      const std::string rgba = File("a" + std::to_string(bits) + ".png");
      const std::string rgb = File("p" + std::to_string(bits) + ".png");
      const std::wstring wide_rgba(rgba.begin(), rgba.end()), wide_rgb(rgb.begin(), rgb.end());
      ASSERT_EQ(ZTAppImageIO_SaveToFileAlphaW(normal.get(), heights.get(), wide_rgba.c_str(), bits), 0);
      ASSERT_EQ(ZTAppImageIO_SaveToFileBitsW(normal.get(), wide_rgb.c_str(), bits), 0);
      PngSamples a, p;
      ASSERT_TRUE(ReadPngSamples(rgba, &a));
      ASSERT_TRUE(ReadPngSamples(rgb, &p));
      EXPECT_EQ(a.colour_type, PNG_COLOR_TYPE_RGB_ALPHA);
      EXPECT_EQ(a.bit_depth, bits);
      ASSERT_EQ(a.width, c.w);
      ASSERT_EQ(a.height, c.h);
      ASSERT_EQ(a.samples.size(), size_t(c.w) * c.h * 4);
      for (uint32_t y = 0; y < c.h; ++y)
        for (uint32_t x = 0; x < c.w; ++x) {
          const size_t k = size_t(y) * c.w + x;
          for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(a.samples[k * 4 + ch], p.samples[k * 3 + ch]) << x << "," << y;
          ASSERT_EQ(a.samples[k * 4 + 3], Channel(want.at(x, c.h - 1 - y), bits)) << x << "," << y;
        }
    }
  }
}

TEST(HeightAlphaRenderer, NoMapNoHeights) {
  T_ZTD2NRenderer r(static_cast<const _ZTAPP_TEXTURE2D*>(nullptr));  // no picture: no chain
  _ZTAPP_TEXTURE2D* const untouched = reinterpret_cast<_ZTAPP_TEXTURE2D*>(0x10);
  _ZTAPP_TEXTURE2D* slot = untouched;
  EXPECT_EQ(r.HeightTexture_Get(&slot), -1);
  EXPECT_EQ(slot, untouched);
  float row[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
  EXPECT_EQ(r.HeightRow_Get(0, row), -1);
  EXPECT_EQ(row[0], -7.0f);
  // The hemisphere: heights at the square map's size, regenerating first.
  T_ZTD2NRenderer sphere;
  ZTD2NSettings_Resolution_Set(&sphere, 5);
  EXPECT_EQ(sphere.HeightTexture_Get(&slot), 0);
  EXPECT_EQ(sphere.render_count, 1u);
  EXPECT_EQ(sphere.normal_dirty, 0u);
  EXPECT_EQ(slot->width, 32u);
  ZTAppTexture2D_Release(slot);
  EXPECT_EQ(sphere.HeightTexture_Get(nullptr), 0);
  EXPECT_EQ(sphere.render_count, 1u);
}

}  // namespace
