// Viewport preview: the AVX2 pixel kernels paint the scalar code's pixels bit
// for bit, over modes, filters, channels, mono, tiling, green convention,
// cameras that cross the picture's borders and tiles, texture sizes and
// formats, and pixel ranges that start and end inside rows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/zt_texture.h"
#include "tests/renderer/preview_scene.h"

namespace {

using preview_test::Scene;

// Restores the processor level a test lowered or raised.
class SimdLevel {
 public:
  SimdLevel() : saved_(ZTAppTexture2D__SimdLevel_Get()) {}
  ~SimdLevel() { ZTAppTexture2D__SimdLevel_Set(saved_); }
  SimdLevel(const SimdLevel&) = delete;
  SimdLevel& operator=(const SimdLevel&) = delete;

 private:
  uint32_t saved_;
};

// Random channel values mostly in [-0.25, 1.25] (beyond both clamps), with
// some NaN and infinities.
float RandomValue(std::mt19937& rng) {
  const uint32_t pick = rng() % 64;
  if (pick == 0) return std::numeric_limits<float>::quiet_NaN();
  if (pick == 1) return std::numeric_limits<float>::infinity();
  if (pick == 2) return -std::numeric_limits<float>::infinity();
  return std::uniform_real_distribution<float>(-0.25f, 1.25f)(rng);
}

_ZTAPP_TEXTURE2D* RandomTexture(std::mt19937& rng, uint32_t w, uint32_t h, uint32_t format) {
  _ZTAPP_TEXTURE2D* t = ZTAppTexture2D_Create(nullptr, w, h, format);
  if (format == ZTAPP_TEXTURE2D_RGB_U8) {
    for (uint32_t i = 0; i < w * h * 3; ++i) t->pixels[i] = static_cast<uint8_t>(rng());
  } else {
    const uint32_t channels = format == ZTAPP_TEXTURE2D_GRY_F32 ? 1 : 3;
    float* p = reinterpret_cast<float*>(t->pixels);
    for (uint32_t i = 0; i < w * h * channels; ++i) p[i] = RandomValue(rng);
  }
  return t;
}

// The raw pixel words of the viewport, painted in pieces of `piece` indices
// (0: one range) at the given level.
std::vector<uint32_t> Paint(Scene& s, uint32_t w, uint32_t h, uint32_t level, uint32_t piece) {
  ZTAppTexture2D__SimdLevel_Set(level);
  const uint32_t n = w * h, step = piece ? piece : n;
  for (uint32_t first = 0; first < n; first += step)
    T_ZTD2NRenderer::____Render_Viewport_Preview_Pixels____(&s.renderer(), s.bitmap(), first, std::min(step, n - first),
                                                            s.viewport());
  std::vector<uint32_t> out;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) out.push_back(*WGDI_Bitmap_Pixels(s.bitmap()->surface, x, y));
  return out;
}

TEST(PreviewSimd, VectorKernelsPaintTheScalarPixelsBitForBit) {
  const SimdLevel restore;
  if (ZTAppTexture2D__SimdLevel_Set(1) < 1) GTEST_SKIP() << "the processor has no AVX2";

  const struct {
    uint32_t w, h, height_size, normal_size, normal_format;
  } scenes[] = {
      {61, 23, 32, 32, ZTAPP_TEXTURE2D_RGB_F32},  // height and normal at shared taps
      {97, 19, 16, 64, ZTAPP_TEXTURE2D_RGB_F32},  // different sizes
      {45, 13, 8, 8, ZTAPP_TEXTURE2D_RGB_U8},     // a normal map the vector samplers leave to the scalar ones
      {7, 5, 4, 4, ZTAPP_TEXTURE2D_RGB_F32},      // rows narrower than one vector
      {64, 16, 16, 16, ZTAPP_TEXTURE2D_RGB_F32},  // with the cameras below, pixels on the borders exactly
  };
  const struct {
    double scale, angle, x, y;
  } cameras[] = {
      {1.3, 0.0, 0.0, 0.0},  // fitted
      {1.0, 0.0, 0.0, 0.0},  // a pixel step of a power-of-two fraction of the picture
      {0.5, 0.0, 0.0, 0.0},
      {0.04, 0.0, 0.49, 0.49},  // magnified across the picture's corner (wrap-around taps)
      {9.0, 0.0, 0.1, -0.2},    // minified: all tiles and the background
      {1.7, 0.6, -0.3, 0.2},    // rolled
      {-0.9, 2.5, 0.05, 0.45},  // mirrored
      {0.3, 0.0, -1.5, 1.5},    // the corner of the tiles
      {0.5, 1.5707963267948966, 0.5, 0.0},
  };
  std::mt19937 rng(1234);
  uint64_t compared = 0;
  for (const auto& sc : scenes) {
    Scene s(sc.w, sc.h, 1.0);
    T_ZTD2NRenderer& r = s.renderer();
    _ZTAPP_TEXTURE2D* height = RandomTexture(rng, sc.height_size, sc.height_size, ZTAPP_TEXTURE2D_GRY_F32);
    r.depth_level = height;
    ZTAppTexture2D_Release(r.normal_texture);
    r.normal_texture = RandomTexture(rng, sc.normal_size, sc.normal_size, sc.normal_format);
    r.normal_dirty = 0;
    r.background_color = 0xA1123456;
    for (const auto& cam : cameras) {
      VP2D3_Camera_Set_f64(s.camera(), cam.scale, cam.scale, cam.angle, cam.x, cam.y);
      for (uint32_t mode : {0u, 1u, 2u, 3u, 5u})
        for (uint32_t filter : {0u, 1u})
          for (uint32_t tiling : {0u, 1u})
            for (uint32_t channels = 0; channels < 8; ++channels)
              for (uint32_t mono : {0u, 1u}) {
                r.view_mode = mode;
                r.pixel_filter = filter;
                r.tiling = tiling;
                r.channels = channels;
                r.mono = mono;
                r.green_down = (channels + mode) & 1;
                const uint32_t piece = (channels % 3) * 23;  // whole range, or pieces ending inside rows
                const std::vector<uint32_t> scalar = Paint(s, sc.w, sc.h, 0, piece);
                const std::vector<uint32_t> vector = Paint(s, sc.w, sc.h, 1, piece);
                for (uint32_t i = 0; i < scalar.size(); ++i)
                  ASSERT_EQ(vector[i], scalar[i])
                      << "view " << sc.w << "x" << sc.h << " normal " << sc.normal_size << " camera " << cam.scale
                      << "/" << cam.angle << " mode " << mode << " filter " << filter << " tiling " << tiling
                      << " channels " << channels << " mono " << mono << " at " << i % sc.w << "," << i / sc.w;
                compared += scalar.size();
              }
    }
    r.depth_level = nullptr;  // not owned by the renderer
    ZTAppTexture2D_Release(height);
  }
  EXPECT_GT(compared, 0u);
}

}  // namespace
