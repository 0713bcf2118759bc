// The WGDI bitmap surface: memory layout, creation fill, resizing, object
// ownership, copies to DCs and windows, and drawing reaching the pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <algorithm>
#include <thread>
#include <vector>

#include "platform/draw/kdraw_window.h"
#include "viewport/wgdi_bitmap.h"

namespace {

// Masks off the top byte so that comparisons see only the 24 colour bits.
uint32_t rgb_at(WGDI_HBITMAP s, uint32_t x, uint32_t y) { return *WGDI_Bitmap_Pixels(s, x, y) & 0x00FFFFFF; }

// Writes a distinct value into every pixel of the current size.
void paint_pattern(WGDI_HBITMAP s) {
  // (y << 12) | x is distinct while x < 4096 and fits in 24 bits for the sizes used. For example,
  // pixel (799, 599) holds 599 * 4096 + 799 = 2454303.
  for (uint32_t y = 0; y < WGDI_Bitmap_GetHeight(s); ++y)
    for (uint32_t x = 0; x < WGDI_Bitmap_GetWidth(s); ++x) *WGDI_Bitmap_Pixels(s, x, y) = (y << 12) | x;
}

TEST(WgdiBitmap, CreationFillSwapsRedAndBlueAndRowsAreContiguous) {
  // The fill is given as 0x00BBGGRR and stored as 0x00RRGGBB, whose little-endian bytes run blue,
  // green, red, zero.
  WGDI_HBITMAP s = WGDI_Bitmap_Create_BkClr(3, 2, 0x00112233);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(*s, 0x00010028u);  // the handle is the address of the tag
  // The resource is recovered from the handle, which points at its tag member.
  _WGDI_BITMAP_RES* res = WGB__GetResource(s);
  EXPECT_EQ(&res->tag, s);
  // At creation the capacity equals the size.
  EXPECT_EQ(res->capacity_width, 3u);
  EXPECT_EQ(res->capacity_height, 2u);
  EXPECT_EQ(WGDI_Bitmap_GetWidth(s), 3u);
  EXPECT_EQ(WGDI_Bitmap_GetHeight(s), 2u);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(*WGDI_Bitmap_Pixels(s, x, y), 0x00332211u);
      const auto* bytes = reinterpret_cast<const unsigned char*>(WGDI_Bitmap_Pixels(s, x, y));
      EXPECT_EQ(bytes[0], 0x11);  // blue
      EXPECT_EQ(bytes[1], 0x22);  // green
      EXPECT_EQ(bytes[2], 0x33);  // red
      EXPECT_EQ(bytes[3], 0x00);
    }
  }
  // Three pixels of 4 bytes give a 12-byte stride, so fresh rows are packed with no padding.
  const auto* row0 = reinterpret_cast<const char*>(WGDI_Bitmap_ScanLine(s, 0));
  const auto* row1 = reinterpret_cast<const char*>(WGDI_Bitmap_ScanLine(s, 1));
  EXPECT_EQ(row1 - row0, 12);
  EXPECT_EQ(WGDI_Bitmap_Pixels(s, 2, 1), WGDI_Bitmap_ScanLine(s, 1) + 2);
  // Both DC accessors must return the same DC.
  EXPECT_EQ(WGDI_Bitmap_GetDC(s), WGB_Bitmap_GetDC(s));
  WGDI_Bitmap_Release(s);
}

TEST(WgdiBitmap, ZeroSizedSurfaceAndNullReleaseAreHarmless) {
  WGDI_HBITMAP s = WGDI_Bitmap_Create_BkClr(0, 0, 0x123456);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WGDI_Bitmap_GetWidth(s), 0u);
  // Rectangle returns 0 when the surface has no pixels.
  EXPECT_EQ(WGDI_Bitmap_Rectangle(s, 0, 0, 5, 5), 0);  // nothing to draw on
  WGDI_Bitmap_Release(s);
  WGDI_Bitmap_Release(nullptr);
  // A wild size is refused before any pixel memory is taken.
  WGDI_HBITMAP huge = WGDI_Bitmap_Create_BkClr(100000, 100000, 0);
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(WGDI_Bitmap_GetWidth(huge), 0u);
  EXPECT_EQ(WGDI_Bitmap_GetHeight(huge), 0u);
  EXPECT_EQ(WGB__GetResource(huge)->rows, nullptr);
  WGDI_Bitmap_Release(huge);
}

TEST(WgdiBitmap, ShrinkKeepsPixelsAndStride) {
  WGDI_HBITMAP s = WGDI_Bitmap_Create_BkClr(800, 600, 0);
  paint_pattern(s);
  // Keeps row 1's address to show that shrinking does not move the memory.
  uint32_t* const row1 = WGDI_Bitmap_ScanLine(s, 1);
  // Shrinking keeps the 800x600 capacity, the rows and the 800-pixel stride. Pixels outside the
  // new size keep their pattern.
  WGDI_Bitmap_SetSize(s, 400, 300, 0x00FFFFFF);
  _WGDI_BITMAP_RES* res = WGB__GetResource(s);
  EXPECT_EQ(WGDI_Bitmap_GetWidth(s), 400u);
  EXPECT_EQ(WGDI_Bitmap_GetHeight(s), 300u);
  EXPECT_EQ(res->capacity_width, 800u);
  EXPECT_EQ(res->capacity_height, 600u);
  EXPECT_EQ(WGDI_Bitmap_ScanLine(s, 1), row1);
  EXPECT_EQ(WGDI_Bitmap_ScanLine(s, 1) - WGDI_Bitmap_ScanLine(s, 0), 800);
  EXPECT_EQ(*WGDI_Bitmap_Pixels(s, 799, 599), (599u << 12) | 799u);  // untouched beyond the size

  // A copy transfers the current 400 x 300 only.
  WGDI_HBITMAP target = WGDI_Bitmap_Create_BkClr(1000, 1000, 0x000000FF);
  // The target fill 0x000000FF is stored as 0x00FF0000. Only 400x300 is copied from the origin, so
  // (400, 10) and (10, 300) keep the fill.
  EXPECT_EQ(WGDI_Bitmap_DrawOnDC(s, 0, 0, WGDI_Bitmap_GetDC(target)), 1);
  EXPECT_EQ(*WGDI_Bitmap_Pixels(target, 399, 299), (299u << 12) | 399u);
  EXPECT_EQ(*WGDI_Bitmap_Pixels(target, 400, 10), 0x00FF0000u);
  EXPECT_EQ(*WGDI_Bitmap_Pixels(target, 10, 300), 0x00FF0000u);
  WGDI_Bitmap_Release(target);
  WGDI_Bitmap_Release(s);
}

TEST(WgdiBitmap, GrowthReallocatesAtExactlyTheNewSizeAndKeepsTheOldPicture) {
  WGDI_HBITMAP s = WGDI_Bitmap_Create_BkClr(800, 600, 0);
  paint_pattern(s);
  // The width outgrows the capacity, so the capacity becomes exactly 1000x400 and the height
  // capacity drops below 600. Old pixels inside the new height are copied, and columns 800 to 999
  // take the fill, 0x00332211 stored as 0x00112233.
  WGDI_Bitmap_SetSize(s, 1000, 400, 0x00332211);
  _WGDI_BITMAP_RES* res = WGB__GetResource(s);
  // Reading the tag through the same handle after the reallocation shows the handle stays valid.
  EXPECT_EQ(*s, 0x00010028u);
  EXPECT_EQ(res->capacity_width, 1000u);
  EXPECT_EQ(res->capacity_height, 400u);
  EXPECT_EQ(WGDI_Bitmap_GetWidth(s), 1000u);
  EXPECT_EQ(WGDI_Bitmap_GetHeight(s), 400u);
  EXPECT_EQ(WGDI_Bitmap_ScanLine(s, 1) - WGDI_Bitmap_ScanLine(s, 0), 1000);
  for (uint32_t y : {0u, 123u, 399u}) {
    for (uint32_t x : {0u, 456u, 799u}) EXPECT_EQ(*WGDI_Bitmap_Pixels(s, x, y), (y << 12) | x) << x << "," << y;
    for (uint32_t x : {800u, 999u}) EXPECT_EQ(*WGDI_Bitmap_Pixels(s, x, y), 0x00112233u) << x << "," << y;
  }
  // Still drawable after the rebuild.
  EXPECT_EQ(WGDI_Bitmap_Rectangle(s, 900, 300, 910, 310), 1);
  // The corner pixel of the outline is black, so drawing reaches the new rows after the rebuild.
  EXPECT_EQ(rgb_at(s, 900, 300), 0x000000u);
  WGDI_Bitmap_Release(s);
}

// After the shrink to 10x10, growing to 30x5 copies only the current 10 columns. Column 10, though
// inside the old 20x20 capacity, gets the new fill: 0x000000FF, stored as 0xFF0000.
TEST(WgdiBitmap, GrowthFromCurrentSizeCopiesOnlyTheCurrentPicture) {
  WGDI_HBITMAP s = WGDI_Bitmap_Create_BkClr(20, 20, 0x0000FF00);
  WGDI_Bitmap_SetSize(s, 10, 10, 0);  // shrink: capacity stays 20 x 20
  WGDI_Bitmap_SetSize(s, 30, 5, 0x000000FF);
  EXPECT_EQ(WGB__GetResource(s)->capacity_width, 30u);
  EXPECT_EQ(rgb_at(s, 9, 4), 0x00FF00u);
  EXPECT_EQ(rgb_at(s, 10, 4), 0xFF0000u);  // beyond the old current width: fill colour
  WGDI_Bitmap_Release(s);
}

TEST(WgdiBitmap, SettingAnObjectDeletesTheOneItReplaces) {
  WGDI_HBITMAP s = WGDI_Bitmap_Create_BkClr(8, 8, 0);
  // Counts are taken against a baseline, since the drawing layer may already hold other live
  // objects.
  const int base = KDraw_LiveObjectCount();
  const _KDRAW_LOGPEN red{KDRAW_PS_SOLID, {1, 1}, 0x0000FF};
  KDRAW_HPEN first = KDraw_CreatePen(&red);
  WGDI_Bitmap_SetPen(s, first);  // replaces the stock pen, which stays
  EXPECT_EQ(KDraw_LiveObjectCount(), base + 1);
  // Setting a second pen deletes the first, which the surface owned, so the count does not change.
  WGDI_Bitmap_SetPen(s, KDraw_CreatePen(&red));
  EXPECT_EQ(KDraw_LiveObjectCount(), base + 1);  // the first pen is gone
  // The brush has its own slot, so it adds one without deleting the pen.
  WGDI_Bitmap_SetBrush(s, KDraw_CreateSolidBrush(0x00FF00));
  EXPECT_EQ(KDraw_LiveObjectCount(), base + 2);
  WGDI_Bitmap_Release(s);  // the selected pen and brush die with the surface
  EXPECT_EQ(KDraw_LiveObjectCount(), base);
}

TEST(WgdiBitmap, GrowthKeepsTheDrawingState) {
  T_WGDI_Bitmap* bm = new T_WGDI_Bitmap(10, 10, 0);
  // 0x0000FF is red in 0x00BBGGRR and reads back as 0xFF0000 on the surface.
  bm->pen.color = 0x0000FF;
  WGDI_Bitmap_SetPen(bm->surface, KDraw_CreatePen(&bm->pen));
  WGDI_Bitmap_SetTextColor(bm->surface, 0x00FF00);
  KDRAW_HDC before = WGDI_Bitmap_GetDC(bm->surface);
  KDRAW_HGDIOBJ pen = KDraw_GetCurrentPen(before);
  KDRAW_HGDIOBJ font = KDraw_GetCurrentFont(before);
  // Growing from 10x10 to 40x40 rebuilds the rows, yet the selected pen and font, the text colour
  // and the transparent mode must carry over.
  WGDI_Bitmap_SetSize(bm->surface, 40, 40, 0);
  KDRAW_HDC after = WGDI_Bitmap_GetDC(bm->surface);
  EXPECT_EQ(KDraw_GetCurrentPen(after), pen);
  EXPECT_EQ(KDraw_GetCurrentFont(after), font);
  EXPECT_EQ(KDraw_GetTextColor(after), 0x00FF00u);
  EXPECT_EQ(KDraw_GetBkMode(after), KDRAW_TRANSPARENT);
  // The line lies entirely in the new area and is drawn with the kept red pen.
  WGDI_Bitmap_MoveTo(bm->surface, 30, 35);
  WGDI_Bitmap_LineTo(bm->surface, 39, 35);
  EXPECT_EQ(rgb_at(bm->surface, 30, 35), 0xFF0000u);
  WGDI_Bitmap_Release(bm->surface);
  delete bm;
}

TEST(WgdiBitmap, DrawOnWndCopiesTheCurrentSizeThroughTheWindowsDC) {
  // The 50x40 surface is shrunk to 20x10, so the window receives only pixels 5 to 24 by 5 to 14.
  // The window's Pixel reads 0x00A0B0C0 back as 0xC0B0A0, and the rest of the window stays 0.
  WGDI_HBITMAP s = WGDI_Bitmap_Create_BkClr(50, 40, 0x00A0B0C0);
  WGDI_Bitmap_SetSize(s, 20, 10, 0);
  KDrawImageWindow wnd(30, 30);
  EXPECT_EQ(WGDI_Bitmap_DrawOnWnd(s, 5, 5, &wnd), 1);
  EXPECT_EQ(wnd.FramesShown(), 1);
  EXPECT_EQ(wnd.Pixel(5, 5), 0xC0B0A0u);
  EXPECT_EQ(wnd.Pixel(24, 14), 0xC0B0A0u);
  EXPECT_EQ(wnd.Pixel(25, 14), 0u);
  EXPECT_EQ(wnd.Pixel(24, 15), 0u);
  EXPECT_EQ(wnd.Pixel(4, 5), 0u);
  // A surface larger than the window is clipped by it.
  WGDI_Bitmap_SetSize(s, 50, 40, 0);
  // At a negative offset the larger surface is clipped to the window. A null window returns 0.
  EXPECT_EQ(WGDI_Bitmap_DrawOnWnd(s, -10, -10, &wnd), 1);
  EXPECT_EQ(wnd.Pixel(29, 29), 0xC0B0A0u);
  EXPECT_EQ(WGDI_Bitmap_DrawOnWnd(s, 0, 0, nullptr), 0);
  WGDI_Bitmap_Release(s);
}

TEST(WgdiBitmap, WorkersWriteDistinctPixelsAndDrawingSeesThem) {
  WGDI_HBITMAP s = WGDI_Bitmap_Create_BkClr(64, 64, 0);
  std::vector<std::thread> workers;
  // The four workers each write their own 16-row band, so no pixel is shared. All of them are
  // joined before anything reads.
  for (uint32_t t = 0; t < 4; ++t)
    workers.emplace_back([s, t] {
      for (uint32_t y = t * 16; y < t * 16 + 16; ++y)
        for (uint32_t x = 0; x < 64; ++x) *WGDI_Bitmap_Pixels(s, x, y) = KDraw_ColorToPixel(0x0000FF);
    });
  for (auto& w : workers) w.join();
  // A copy of the directly written pixels through the DC, then a drawn shape over them.
  WGDI_HBITMAP copy = WGDI_Bitmap_Create_BkClr(64, 64, 0);
  // Copying through the DC picks up the pixels written directly through memory.
  WGDI_Bitmap_DrawOnDC(s, 0, 0, WGDI_Bitmap_GetDC(copy));
  EXPECT_EQ(rgb_at(copy, 63, 63), 0xFF0000u);
  // FillRect stops before right and bottom, so (7, 7) turns green while (8, 8) stays red.
  const _KDRAW_RECT r{0, 0, 8, 8};
  KDRAW_HBRUSH green = KDraw_CreateSolidBrush(0x00FF00);
  WGDI_Bitmap_FillRect(s, green, &r);
  // The brush is only lent for one fill and is deleted here, unlike one given to SetBrush, which
  // the surface owns.
  KDraw_DeleteObject(green);
  EXPECT_EQ(rgb_at(s, 7, 7), 0x00FF00u);
  EXPECT_EQ(rgb_at(s, 8, 8), 0xFF0000u);
  WGDI_Bitmap_Release(copy);
  WGDI_Bitmap_Release(s);
}

TEST(WgdiBitmapObject, StartsWithBlackCourierTextOnATransparentBackgroundAndWhiteFill) {
  T_WGDI_Bitmap* bm = new T_WGDI_Bitmap(80, 50, 0x00808080);
  // Every view member of the object refers to the object itself.
  EXPECT_EQ(bm->pen_view, bm);
  EXPECT_EQ(bm->brush_view, bm);
  EXPECT_EQ(bm->font_view, bm);
  EXPECT_EQ(bm->draw_view, bm);
  EXPECT_EQ(bm->bk_color, 0u);
  EXPECT_EQ(bm->bk_mode, KDRAW_TRANSPARENT);
  EXPECT_EQ(bm->text_color, 0u);
  EXPECT_EQ(bm->font.height, 0);
  EXPECT_EQ(bm->font.width, 10);
  EXPECT_EQ(bm->font.weight, 400);
  EXPECT_EQ(bm->font.char_set, 1);
  EXPECT_EQ(std::wstring(bm->font.face_name), L"Courier New");
  EXPECT_EQ(bm->pen.style, KDRAW_PS_SOLID);
  EXPECT_EQ(bm->pen.width.x, 1);
  EXPECT_EQ(bm->pen.color, 0u);
  EXPECT_EQ(bm->brush.style, KDRAW_BS_SOLID);
  EXPECT_EQ(bm->brush.color, 0x00FFFFFFu);

  WGDI_HBITMAP s = bm->draw_view->surface;
  KDRAW_HDC dc = WGDI_Bitmap_GetDC(s);
  EXPECT_EQ(KDraw_GetBkMode(dc), KDRAW_TRANSPARENT);
  // The requested Courier New face resolves to a Liberation Mono font.
  EXPECT_STREQ(KDraw_GetFontFamily(KDraw_GetCurrentFont(dc)), "Liberation Mono");
  _KDRAW_SIZE size{};
  EXPECT_EQ(WGDI_Bitmap_GetTextSizeW(s, &size, L"abcd", 4), &size);
  // At width 10 a character, "abcd" measures about 40 pixels.
  EXPECT_NEAR(size.cx, 40, 1);  // width 10 a character

  // The outline covers (10, 10) to (29, 29) with the black pen and the inside takes the white
  // brush, while (30, 30) stays grey.
  EXPECT_EQ(WGDI_Bitmap_Rectangle(s, 10, 10, 30, 30), 1);
  EXPECT_EQ(rgb_at(s, 10, 10), 0x000000u);
  EXPECT_EQ(rgb_at(s, 29, 29), 0x000000u);
  EXPECT_EQ(rgb_at(s, 20, 20), 0xFFFFFFu);
  EXPECT_EQ(rgb_at(s, 30, 30), 0x808080u);

  // Text on the grey: black ink, no background box.
  EXPECT_EQ(WGDI_Bitmap_DrawTextW(s, 40, 5, L"Wy", 2), 1);
  // Counts the pixels in a 20x16 box. Some black ink and many untouched grey pixels show that no
  // background box is painted.
  int black = 0, grey = 0;
  for (uint32_t y = 5; y < 5 + 16; ++y)
    for (uint32_t x = 40; x < 60; ++x) {
      black += rgb_at(s, x, y) == 0x000000u;
      grey += rgb_at(s, x, y) == 0x808080u;
    }
  EXPECT_GT(black, 10);
  EXPECT_GT(grey, 100);
  WGDI_Bitmap_Release(bm->surface);
  delete bm;
}

TEST(WgdiBitmapObject, CaptionInImpactIsCentredInItsThird) {
  // With W = 900 the middle third spans columns 300 to 599.
  const uint32_t W = 900, c = W / 3;
  T_WGDI_Bitmap* bm = new T_WGDI_Bitmap(W, 200, 0);
  const uint32_t back = 0x00C8C8C8;
  for (uint32_t y = 0; y < 200; ++y)
    for (uint32_t x = 0; x < W; ++x) *WGDI_Bitmap_Pixels(bm->surface, x, y) = KDraw_ColorToPixel(back);
  // Face, width, height, each change applied at once.
  std::wcsncpy(bm->font_view->font.face_name, L"Impact", KDRAW_LF_FACESIZE - 1);
  // Each change makes a new font, and SetFont replaces the previously selected one.
  WGDI_Bitmap_SetFont(bm->surface, KDraw_CreateFont(&bm->font_view->font));
  bm->font_view->font.width = 28;
  WGDI_Bitmap_SetFont(bm->surface, KDraw_CreateFont(&bm->font_view->font));
  bm->font_view->font.height = 40;
  WGDI_Bitmap_SetFont(bm->surface, KDraw_CreateFont(&bm->font_view->font));
  bm->font_view->text_color = 0x606060;
  WGDI_Bitmap_SetTextColor(bm->surface, bm->font_view->text_color);
  // The rectangle spans x 300 to 600 and y 20 to 100 and is centred horizontally; the returned 40
  // matches the font height.
  _KDRAW_RECT r{static_cast<int32_t>(c), 20, static_cast<int32_t>(2 * c), 100};
  EXPECT_EQ(WGDI_Bitmap_DrawTextExW(bm->surface, L"Normal", -1, &r, KDRAW_DT_CENTER, nullptr), 40);
  // Finds the bounding box of every pixel that differs from the background.
  int left = -1, right = -1, top = -1, bottom = -1, exact = 0;
  for (uint32_t y = 0; y < 200; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      const uint32_t v = rgb_at(bm->surface, x, y);
      if (v == back) continue;
      exact += v == 0x606060u;
      if (left < 0 || static_cast<int>(x) < left) left = static_cast<int>(x);
      right = std::max(right, static_cast<int>(x));
      if (top < 0) top = static_cast<int>(y);
      bottom = static_cast<int>(y);
    }
  // More than 200 pixels carry exactly the text colour; the other inked pixels are blended values.
  EXPECT_GT(exact, 200);
  EXPECT_GE(left, static_cast<int>(c));
  EXPECT_LT(right, static_cast<int>(2 * c));
  // The left and right margins may differ by at most 4 pixels. For example, left 350 and right 549
  // give margins of 50 and 50.
  EXPECT_LE(std::abs((left - static_cast<int>(c)) - (static_cast<int>(2 * c) - 1 - right)), 4);
  EXPECT_GE(top, 20);
  // Ink starts at or below 20 and ends above 60 in a rectangle reaching 100, so the text sits at
  // the top rather than centred vertically.
  EXPECT_LT(bottom, 60);
  WGDI_Bitmap_Release(bm->surface);
  delete bm;
}

}  // namespace
