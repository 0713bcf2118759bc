// The normal map streamed in bands: every row has the bits of the renderer's
// own map, read from the top or from the bottom, across band and ring
// boundaries; a reader may stop early; no height source, no rows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_rows.h"
#include "renderer/zt_d2n_settings.h"

namespace {

struct TexturePtr {
  _ZTAPP_TEXTURE2D* t = nullptr;
  ~TexturePtr() { ZTAppTexture2D_Release(t); }
};

// An 8-bit picture of grain and slopes.
void FillPicture(_ZTAPP_TEXTURE2D* t) {
  uint32_t seed = 7;
  for (size_t i = 0; i < size_t(t->width) * t->height * 3; ++i) {
    seed = seed * 1664525u + 1013904223u;
    t->pixels[i] = static_cast<uint8_t>((i / 3 % t->width) * 3 + (seed >> 29));
  }
}

TEST(NormalRows, EveryRowIsTheRenderersRowInEitherOrder) {
  struct Case {
    uint32_t w, h;        // the height picture
    uint32_t resolution;  // square map 2^resolution, unless keep_size
    uint32_t keep_size, green_down, edges;
  };
  const Case cases[] = {
      {5, 3, 2, 0, 0, ZTAPP_EDGES_WRAP},         // one band
      {300, 451, 0, 1, 1, ZTAPP_EDGES_CLAMP},    // bands of 218 rows, the last one short
      {1024, 1024, 10, 0, 0, ZTAPP_EDGES_WRAP},  // 16 bands through a ring of fewer slots
      {77, 1200, 0, 1, 0, ZTAPP_EDGES_WRAP},     // 851 rows a band, odd width (scalar tail)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    TexturePtr picture;
    ASSERT_NE(ZTAppTexture2D_Create(&picture.t, c.w, c.h, ZTAPP_TEXTURE2D_RGB_U8), nullptr);
    FillPicture(picture.t);
    T_ZTD2NRenderer r(picture.t);
    ZTD2NSettings_Sliders_Set(&r, 0.6f, 2.0f, 0.02f);
    ZTD2NSettings_Resolution_Set(&r, c.resolution);
    r.keep_picture_size = c.keep_size;
    r.green_down = c.green_down;
    r.edges = c.edges;
    r.__Render_Normal();
    const _ZTAPP_TEXTURE2D* map = r.normal_texture;
    ASSERT_NE(map, nullptr);
    const size_t row_bytes = size_t(map->width) * 12;
    for (int bottom_first : {0, 1}) {
      T_ZTD2NNormalRows rows(r, bottom_first);
      ASSERT_EQ(rows.Status(), 0);
      ASSERT_EQ(rows.Width(), map->width);
      ASSERT_EQ(rows.Height(), map->height);
      int wrong = 0;
      for (uint32_t k = 0; k < map->height; ++k) {
        const uint32_t y = bottom_first ? map->height - 1 - k : k;
        const float* row = rows.Row(y);
        ASSERT_NE(row, nullptr) << y;
        wrong += std::memcmp(row, map->pixels + size_t(map->height - 1 - y) * row_bytes, row_bytes) != 0;
      }
      EXPECT_EQ(wrong, 0) << "bottom_first " << bottom_first;
      EXPECT_EQ(rows.Row(map->height), nullptr);
    }
  }
}

TEST(NormalRows, ReaderMayStopEarlyAndNotGoBack) {
  TexturePtr picture;
  ASSERT_NE(ZTAppTexture2D_Create(&picture.t, 1024, 1024, ZTAPP_TEXTURE2D_RGB_U8), nullptr);
  FillPicture(picture.t);
  T_ZTD2NRenderer r(picture.t);
  ZTD2NSettings_Resolution_Set(&r, 10);
  for (uint32_t stop_after : {0u, 1u, 200u}) {
    T_ZTD2NNormalRows rows(r, 0);
    for (uint32_t y = 0; y < stop_after; ++y) ASSERT_NE(rows.Row(y), nullptr);
    if (stop_after > 100) {
      EXPECT_EQ(rows.Row(0), nullptr);  // a band already left
    }
  }  // each stream's workers are stopped and joined here
}

TEST(NormalRows, NoHeightSourceNoRows) {
  T_ZTD2NRenderer r(static_cast<const _ZTAPP_TEXTURE2D*>(nullptr));
  T_ZTD2NNormalRows rows(r, 0);
  EXPECT_EQ(rows.Status(), -1);
  EXPECT_EQ(rows.Row(0), nullptr);
}

}  // namespace
