// Viewport preview, drawing after the pixel work: captions centred in their
// thirds and the two dividing lines of the side-by-side view.
#include <algorithm>
#include <cstdint>
#include <cwchar>

#include <gtest/gtest.h>

#include "tests/renderer/preview_scene.h"

namespace {

using preview_test::Scene;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kCaption = 0x606060;

struct Box {
  int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  bool has_caption_colour = false;
  bool empty() const { return right < 0; }
};

// Bounding box of the non-white pixels in columns [x0, x1).
Box InkBox(const Scene& s, uint32_t x0, uint32_t x1, uint32_t h) {
  Box b;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      const uint32_t p = s.Pixel(x, y);
      if (p == kWhite) continue;
      b.left = std::min<int32_t>(b.left, x);
      b.right = std::max<int32_t>(b.right, x);
      b.top = std::min<int32_t>(b.top, y);
      b.bottom = std::max<int32_t>(b.bottom, y);
      b.has_caption_colour |= p == kCaption;
    }
  return b;
}

// A 900 x 200 viewport looking away from the picture onto a white background.
void RenderEmptyView(Scene& s, uint32_t mode) {
  T_ZTD2NRenderer& r = s.renderer();
  r.background_color = kWhite;
  r.view_mode = mode;
  r.resolution = 4;
  r.depth_level = ZTAppTexture2D_MipMaps_GetLevel(&r.mip_maps, 4);
  VP2D3_Camera_Pos_Set_f64(s.camera(), 100, 100);
  s.Render();
}

void ExpectCaptionCentredIn(const Scene& s, int32_t left, int32_t right) {
  // Stay clear of the dividing lines at the edges of the thirds.
  const Box b = InkBox(s, left + 4, right - 4, 200);
  ASSERT_FALSE(b.empty()) << left;
  EXPECT_TRUE(b.has_caption_colour) << left;
  EXPECT_GE(b.top, 20) << left;
  EXPECT_LT(b.bottom, 100) << left;
  EXPECT_GT(b.right - b.left, 60) << left;  // a large face, not a default one
  EXPECT_NEAR((b.left + b.right) / 2.0, (left + right) / 2.0, 3.0) << left;
}

TEST(PreviewCaptions, SideBySideCaptionsAndDividers) {
  Scene s(900, 200, 1.0);
  RenderEmptyView(s, 3);
  for (int32_t third = 0; third < 3; ++third) ExpectCaptionCentredIn(s, third * 300, third * 300 + 300);
  // Below the captions: a 5-pixel black line with a 2-pixel dark grey core.
  for (uint32_t x0 : {300u, 600u}) {
    for (uint32_t y : {0u, 150u, 199u}) {
      int black = 0, core = 0, other = 0;
      for (uint32_t x = x0 - 8; x <= x0 + 8; ++x) {
        const uint32_t p = s.Pixel(x, y);
        black += p == 0;
        core += p == 0x404040;
        other += p != 0 && p != 0x404040 && p != kWhite;
      }
      EXPECT_EQ(black, 3) << x0 << "," << y;
      EXPECT_EQ(core, 2) << x0 << "," << y;
      EXPECT_EQ(other, 0) << x0 << "," << y;
      EXPECT_NE(s.Pixel(x0, y), kWhite);
    }
  }
  // The drawing state stays on the bitmap.
  const T_WGDI_Bitmap* bm = s.bitmap();
  EXPECT_EQ(std::wcscmp(bm->font.face_name, L"Impact"), 0);
  EXPECT_EQ(bm->font.width, 28);
  EXPECT_EQ(bm->font.height, 40);
  EXPECT_EQ(bm->text_color, kCaption);
  EXPECT_EQ(bm->pen.width.x, 2);
  EXPECT_EQ(bm->pen.color, 0x404040u);
}

TEST(PreviewCaptions, SingleViewCaptionInTheMiddleThird) {
  for (uint32_t mode : {0u, 1u, 2u}) {
    Scene s(900, 200, 1.0);
    RenderEmptyView(s, mode);
    ExpectCaptionCentredIn(s, 300, 600);
    EXPECT_TRUE(InkBox(s, 0, 300, 200).empty()) << mode;
    EXPECT_TRUE(InkBox(s, 600, 900, 200).empty()) << mode;
  }
}

TEST(PreviewCaptions, DifferentCaptionsDiffer) {
  Scene height(900, 200, 1.0), material(900, 200, 1.0);
  RenderEmptyView(height, 0);
  RenderEmptyView(material, 2);
  const Box h = InkBox(height, 300, 600, 200), m = InkBox(material, 300, 600, 200);
  EXPECT_LT(h.right - h.left, m.right - m.left);  // "Height" is shorter than "Material"
}

TEST(PreviewCaptions, UnknownModeDrawsNoCaption) {
  Scene s(900, 200, 1.0);
  RenderEmptyView(s, 7);
  EXPECT_TRUE(InkBox(s, 0, 900, 200).empty());
}

}  // namespace
