// The kdraw shapes, lines, fills and block transfers reach the pixels with
// GDI's coverage rules.
#include <gtest/gtest.h>

#include <cairo.h>

#include <climits>

#include "tests/platform/draw_canvas.h"

namespace {

// Colours are 0x00BBGGRR, as DrawCanvas::at returns them, so red sits in the low byte.
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x00FF00;

bool same_rect(const _KDRAW_RECT& a, const _KDRAW_RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
::testing::AssertionResult BoxIs(const _KDRAW_RECT& got, _KDRAW_RECT want) {
  if (same_rect(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "box (" << got.left << "," << got.top << ")-(" << got.right << ","
                                       << got.bottom << "), want (" << want.left << "," << want.top << ")-("
                                       << want.right << "," << want.bottom << ")";
}

TEST(DrawShapes, RectangleCoversLeftTopToOneShortOfRightBottom) {
  DrawCanvas c(80, 60);
  // Corners (10,10)-(60,40) cover pixels 10..59 by 10..39.
  ASSERT_EQ(KDraw_Rectangle(c.dc, 10, 10, 60, 40), 1);  // stock black pen, white brush
  EXPECT_TRUE(BoxIs(c.changed(), {10, 10, 59, 39}));
  for (int x = 10; x <= 59; ++x) {
    EXPECT_EQ(c.at(x, 10), kBlack) << x;
    EXPECT_EQ(c.at(x, 39), kBlack) << x;
  }
  for (int y = 10; y <= 39; ++y) {
    EXPECT_EQ(c.at(10, y), kBlack) << y;
    EXPECT_EQ(c.at(59, y), kBlack) << y;
  }
  // The top and bottom rows have 50 pixels each; the left and right columns have 28 each once the
  // corner pixels are excluded, giving 156.
  EXPECT_EQ(c.count(kBlack), 2 * 50 + 2 * 28);
  // The interior runs x 11..58 and y 11..38, which is 48 x 28.
  EXPECT_EQ(c.count(kWhite), 48 * 28);
}

TEST(DrawShapes, RectangleWithoutPenOrBrush) {
  struct Case {
    uint32_t pen_style, brush_style;
    _KDRAW_RECT box;
    int black, white;
  } cases[] = {
      {KDRAW_PS_NULL, KDRAW_BS_SOLID, {10, 10, 18, 18}, 0, 81},    // a fill alone is one pixel smaller
      {KDRAW_PS_SOLID, KDRAW_BS_HOLLOW, {10, 10, 19, 19}, 36, 0},  // outline only
      {KDRAW_PS_NULL, KDRAW_BS_HOLLOW, {0, 0, -1, -1}, 0, 0},      // nothing
  };
  for (const Case& k : cases) {
    DrawCanvas c(30, 30);
    c.pen(k.pen_style, 1, kBlack);
    c.brush(k.brush_style, kWhite);
    // Swapped corners are normalised to (10,10)-(20,20) before drawing.
    KDraw_Rectangle(c.dc, 20, 20, 10, 10);  // corners in any order
    EXPECT_TRUE(BoxIs(c.changed(), k.box)) << k.pen_style << "/" << k.brush_style;
    EXPECT_EQ(c.count(kBlack), k.black);
    EXPECT_EQ(c.count(kWhite), k.white);
  }
}

TEST(DrawShapes, FillRectCoversExactlyItsRectangle) {
  DrawCanvas c(30, 30);
  KDRAW_HBRUSH red = KDraw_CreateSolidBrush(kRed);
  const _KDRAW_RECT r{5, 5, 15, 10};
  // Right and bottom are exclusive: 10 x 5 = 50 pixels.
  EXPECT_EQ(KDraw_FillRect(c.dc, &r, red), 1);
  EXPECT_TRUE(BoxIs(c.changed(), {5, 5, 14, 9}));
  EXPECT_EQ(c.count(kRed), 50);
  // Zero width and reversed corners both draw nothing. Unlike Rectangle, FillRect does not
  // normalise reversed corners, so the count stays 50.
  const _KDRAW_RECT empty{20, 20, 20, 25}, reversed{25, 25, 20, 20};
  KDraw_FillRect(c.dc, &empty, red);
  KDraw_FillRect(c.dc, &reversed, red);
  EXPECT_EQ(c.count(kRed), 50);
  EXPECT_EQ(KDraw_GetCurrentBrush(c.dc), KDraw_GetStockObject(KDRAW_WHITE_BRUSH));  // not selected
  // Deleting succeeds because FillRect never selected the brush.
  EXPECT_EQ(KDraw_DeleteObject(red), 1);
}

TEST(DrawShapes, LinesStopOneShortOfTheirEnd) {
  struct Case {
    _KDRAW_POINT from, to;
    _KDRAW_RECT box;
    int pixels;
  } cases[] = {
      {{2, 3}, {12, 3}, {2, 3, 11, 3}, 10}, {{12, 3}, {2, 3}, {3, 3, 12, 3}, 10}, {{4, 2}, {4, 9}, {4, 2, 4, 8}, 7},
      {{0, 0}, {5, 5}, {0, 0, 4, 4}, 5},    {{10, 0}, {0, 3}, {1, 0, 10, 3}, 10}, {{5, 5}, {5, 5}, {0, 0, -1, -1}, 0},
  };
  for (const Case& k : cases) {
    DrawCanvas c(20, 20);
    c.pen(KDRAW_PS_SOLID, 1, kRed);
    KDraw_MoveTo(c.dc, k.from.x, k.from.y, nullptr);
    KDraw_LineTo(c.dc, k.to.x, k.to.y);
    EXPECT_TRUE(BoxIs(c.changed(), k.box)) << k.from.x << "," << k.from.y << " -> " << k.to.x << "," << k.to.y;
    EXPECT_EQ(c.count(kRed), k.pixels);
  }
}

TEST(DrawShapes, LineToMovesTheCurrentPosition) {
  DrawCanvas c(20, 20);
  _KDRAW_POINT old{};
  // MoveTo reports the previous position through its last argument.
  KDraw_MoveTo(c.dc, 2, 2, &old);
  KDraw_LineTo(c.dc, 10, 2);
  KDraw_LineTo(c.dc, 10, 8);
  // The position returned is the end of the last LineTo.
  KDraw_MoveTo(c.dc, 0, 0, &old);
  EXPECT_EQ(old.x, 10);
  EXPECT_EQ(old.y, 8);
  EXPECT_EQ(c.at(10, 2), kBlack);  // the corner is drawn by the second line
  EXPECT_EQ(c.at(10, 7), kBlack);
  EXPECT_EQ(c.at(10, 8), DrawCanvas::kBack);
  // The first line covers x 2..9 (8 pixels) and the second covers y 2..7 (6 pixels).
  EXPECT_EQ(c.count(kBlack), 8 + 6);
}

TEST(DrawShapes, PolylineAndPolygon) {
  const _KDRAW_POINT pts[3] = {{1, 1}, {8, 1}, {8, 6}};
  {
    DrawCanvas c(12, 12);
    // (8,6) is the end point and is not drawn, so the box stops at row 5: 7 pixels across plus 5
    // down.
    EXPECT_EQ(KDraw_Polyline(c.dc, pts, 3), 1);
    EXPECT_TRUE(BoxIs(c.changed(), {1, 1, 8, 5}));
    EXPECT_EQ(c.count(kBlack), 7 + 5);
    // A single point is refused with 0.
    EXPECT_EQ(KDraw_Polyline(c.dc, pts, 1), 0);
  }
  {
    DrawCanvas c(12, 12);
    c.brush(KDRAW_BS_SOLID, kGreen);
    // The closing edge starts at (8,6), so that pixel is drawn, unlike in the polyline.
    EXPECT_EQ(KDraw_Polygon(c.dc, pts, 3), 1);  // closed: the diagonal back to (1, 1) is drawn
    EXPECT_TRUE(BoxIs(c.changed(), {1, 1, 8, 6}));
    EXPECT_EQ(c.at(8, 6), kBlack);
    // On the edge from (8,6) to (1,1), x = 4 gives y = 1 + 3 x 5/7 = 3.1, which lands in row 3.
    EXPECT_EQ(c.at(4, 3), kBlack);  // on the diagonal
    EXPECT_EQ(c.at(6, 2), kGreen);  // inside
    EXPECT_EQ(c.at(2, 5), DrawCanvas::kBack);
  }
  {
    // Without a pen an axis-aligned polygon fills up to one pixel short of its right and bottom.
    DrawCanvas c(12, 12);
    c.pen(KDRAW_PS_NULL, 1, kBlack);
    c.brush(KDRAW_BS_SOLID, kGreen);
    const _KDRAW_POINT square[4] = {{2, 2}, {7, 2}, {7, 6}, {2, 6}};
    KDraw_Polygon(c.dc, square, 4);
    EXPECT_TRUE(BoxIs(c.changed(), {2, 2, 6, 5}));
    // The fill covers x 2..6 and y 2..5, which is 5 x 4 = 20 pixels.
    EXPECT_EQ(c.count(kGreen), 20);
  }
}

TEST(DrawShapes, EllipseStaysInItsBoxAndTouchesEachSide) {
  DrawCanvas c(40, 30);
  EXPECT_EQ(KDraw_Ellipse(c.dc, 10, 10, 30, 20), 1);
  // The ellipse stays within box pixels 10..29 by 10..19, misses the box corners and reaches the
  // middle of each side.
  EXPECT_TRUE(BoxIs(c.changed(), {10, 10, 29, 19}));
  EXPECT_EQ(c.at(20, 15), kWhite);
  EXPECT_EQ(c.at(10, 10), DrawCanvas::kBack);
  EXPECT_EQ(c.at(29, 19), DrawCanvas::kBack);
  EXPECT_EQ(c.at(10, 14), kBlack);
  EXPECT_EQ(c.at(29, 14), kBlack);
  EXPECT_EQ(c.at(19, 10), kBlack);
  EXPECT_EQ(c.at(19, 19), kBlack);
}

TEST(DrawShapes, RoundRectRoundsItsCorners) {
  DrawCanvas c(30, 20);
  EXPECT_EQ(KDraw_RoundRect(c.dc, 0, 0, 20, 10, 6, 6), 1);
  EXPECT_TRUE(BoxIs(c.changed(), {0, 0, 19, 9}));
  // With 6 x 6 corner ellipses, the four box corners stay background.
  for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 9}, {19, 9}}) EXPECT_EQ(c.at(x, y), DrawCanvas::kBack);
  EXPECT_EQ(c.at(10, 0), kBlack);
  EXPECT_EQ(c.at(10, 9), kBlack);
  EXPECT_EQ(c.at(0, 5), kBlack);
  EXPECT_EQ(c.at(19, 5), kBlack);
  EXPECT_EQ(c.at(10, 5), kWhite);
  // Zero corners: a plain rectangle.
  DrawCanvas d(30, 20);
  KDraw_RoundRect(d.dc, 0, 0, 20, 10, 0, 0);
  EXPECT_EQ(d.at(0, 0), kBlack);
}

TEST(DrawShapes, PieRunsCounterClockwiseFromTheFirstRay) {
  // The two halves of a ring: from the upper-right corner to the lower-left one
  // counter-clockwise is the upper-left half.
  DrawCanvas c(20, 20);
  c.pen(KDRAW_PS_NULL, 1, 0);
  c.brush(KDRAW_BS_SOLID, kRed);
  // The rays point at (14,0) and (0,14). A null pen leaves only the fill, so only the colours show
  // which half was chosen.
  EXPECT_EQ(KDraw_Pie(c.dc, 0, 0, 14, 14, 14, 0, 0, 14), 1);
  EXPECT_EQ(c.at(3, 3), kRed);
  EXPECT_EQ(c.at(10, 10), DrawCanvas::kBack);
  c.brush(KDRAW_BS_SOLID, kGreen);
  // Swapping the rays fills the other half, the lower-right, without covering the first.
  KDraw_Pie(c.dc, 0, 0, 14, 14, 0, 14, 14, 0);
  EXPECT_EQ(c.at(3, 3), kRed);
  EXPECT_EQ(c.at(10, 10), kGreen);
  const _KDRAW_RECT box = c.changed();
  EXPECT_GE(box.left, 0);
  EXPECT_LE(box.right, 13);
  EXPECT_LE(box.bottom, 13);
}

TEST(DrawShapes, ArcDrawsOnlyItsCurve) {
  DrawCanvas c(20, 20);
  c.brush(KDRAW_BS_SOLID, kGreen);  // an arc fills nothing
  // The same rays as the first pie: only the upper-left half of the curve is drawn.
  EXPECT_EQ(KDraw_Arc(c.dc, 0, 0, 15, 15, 15, 0, 0, 15), 1);
  EXPECT_EQ(c.count(kGreen), 0);
  EXPECT_EQ(c.at(7, 7), DrawCanvas::kBack);
  EXPECT_EQ(c.at(7, 0), kBlack);              // top: on the upper-left half
  EXPECT_EQ(c.at(0, 7), kBlack);              // left
  EXPECT_EQ(c.at(7, 14), DrawCanvas::kBack);  // bottom: not on it
  EXPECT_EQ(c.at(14, 7), DrawCanvas::kBack);  // right
}

TEST(DrawShapes, BeziersFollowTheirPoints) {
  DrawCanvas c(40, 20);
  const _KDRAW_POINT straight[4] = {{2, 5}, {10, 5}, {20, 5}, {30, 5}};
  EXPECT_EQ(KDraw_PolyBezier(c.dc, straight, 4), 1);
  EXPECT_EQ(c.at(15, 5), kBlack);
  // Three points is not of the form 1 + 3n, so the call fails.
  EXPECT_EQ(KDraw_PolyBezier(c.dc, straight, 3), 0);  // not 1 + 3n points
  KDraw_MoveTo(c.dc, 2, 12, nullptr);
  const _KDRAW_POINT to[3] = {{10, 12}, {20, 12}, {30, 12}};
  // The current position (2,12) serves as the first point, and the call moves the position to the
  // last point.
  EXPECT_EQ(KDraw_PolyBezierTo(c.dc, to, 3), 1);
  EXPECT_EQ(c.at(15, 12), kBlack);
  _KDRAW_POINT pos{};
  KDraw_MoveTo(c.dc, 0, 0, &pos);
  EXPECT_EQ(pos.x, 30);
  EXPECT_EQ(pos.y, 12);
}

TEST(DrawShapes, WidePensCentreOnTheLine) {
  struct Case {
    int width, first, last;
  } cases[] = {{5, 18, 22}, {2, 19, 20}, {3, 19, 21}};
  for (const Case& k : cases) {
    DrawCanvas c(40, 40);
    c.pen(KDRAW_PS_SOLID, k.width, kBlack);
    KDraw_MoveTo(c.dc, 20, 0, nullptr);
    KDraw_LineTo(c.dc, 20, 40);
    int first = -1, last = -1;
    for (int x = 0; x < 40; ++x)
      if (c.at(x, 20) == kBlack) {
        if (first < 0) first = x;
        last = x;
      }
    EXPECT_EQ(first, k.first) << k.width;
    EXPECT_EQ(last, k.last) << k.width;
  }
}

TEST(DrawShapes, DashedPensAndHatchedBrushesLeaveGaps) {
  DrawCanvas c(120, 40);
  c.pen(KDRAW_PS_DASH, 1, kRed);
  KDraw_MoveTo(c.dc, 0, 5, nullptr);
  KDraw_LineTo(c.dc, 100, 5);
  const int dashed = c.count(kRed);
  EXPECT_GT(dashed, 30);
  EXPECT_LT(dashed, 100);
  // A transparent background leaves the gaps between hatch lines untouched, so only green hatch
  // pixels are counted.
  KDraw_SetBkMode(c.dc, KDRAW_TRANSPARENT);
  c.pen(KDRAW_PS_NULL, 1, 0);
  c.brush(KDRAW_BS_HATCHED, kGreen, KDRAW_HS_CROSS);
  // With no pen, the fill covers 0..38 by 10..38, which is 39 x 29. The hatch must be more than
  // two lines but less than that full area.
  KDraw_Rectangle(c.dc, 0, 10, 40, 40);
  const int hatch = c.count(kGreen);
  EXPECT_GT(hatch, 39 * 2);
  EXPECT_LT(hatch, 39 * 29);
}

TEST(DrawShapes, DrawingOutsideTheSurfaceIsClipped) {
  DrawCanvas c(10, 10);
  EXPECT_EQ(KDraw_Rectangle(c.dc, -100, -100, 10000, 10000), 1);
  // The outline lies off the surface, so only the fill lands: all 100 pixels are white.
  EXPECT_EQ(c.count(kWhite), 100);
  // The extreme coordinates must be clipped without overflowing the rasteriser.
  KDraw_MoveTo(c.dc, INT_MIN / 4, 3, nullptr);
  EXPECT_EQ(KDraw_LineTo(c.dc, INT_MAX / 4, 3), 1);
  EXPECT_EQ(c.at(5, 3), kBlack);
  EXPECT_EQ(KDraw_Ellipse(c.dc, -1000000, -1000000, 1000000, 1000000), 1);
  EXPECT_EQ(KDraw_Ellipse(c.dc, 3, 3, 3, 9), 1);  // degenerate boxes draw at most a line
  EXPECT_EQ(KDraw_Pie(c.dc, 3, 3, 3, 3, 0, 0, 1, 1), 1);
  // Still drawing normally afterwards.
  KDraw_Rectangle(c.dc, 0, 0, 10, 10);
  EXPECT_EQ(c.at(0, 0), kBlack);
  EXPECT_EQ(c.at(5, 5), kWhite);
}

TEST(DrawShapes, BlockTransfersCopyClipAndScale) {
  DrawCanvas src(4, 2);
  const uint32_t colours[8] = {0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006, 0x000007, 0x000008};
  // The pixels are row-major: indices 0..3 are the top row and 4..7 the bottom row.
  for (int i = 0; i < 8; ++i) KDraw_PixmapBits(src.pm)[i] = KDraw_ColorToPixel(colours[i]);

  DrawCanvas dst(10, 10);
  EXPECT_EQ(KDraw_BitBlt(dst.dc, 8, 9, 4, 2, src.dc, 0, 0, KDRAW_SRCCOPY), 1);  // clipped to 2 x 1
  EXPECT_EQ(dst.at(8, 9), colours[0]);
  EXPECT_EQ(dst.at(9, 9), colours[1]);
  EXPECT_TRUE(BoxIs(dst.changed(), {8, 9, 9, 9}));

  // Within one surface, overlapping: shift the top row right by one.
  EXPECT_EQ(KDraw_BitBlt(src.dc, 1, 0, 3, 2, src.dc, 0, 0, KDRAW_SRCCOPY), 1);
  EXPECT_EQ(src.at(1, 0), colours[0]);
  EXPECT_EQ(src.at(3, 0), colours[2]);
  EXPECT_EQ(src.at(3, 1), colours[6]);

  // Nearest-pixel stretch of the left 2 x 2 to 4 x 4, then mirrored horizontally.
  DrawCanvas big(8, 4);
  // Each source pixel becomes a 2 x 2 block: (2,1) comes from source (1,0), and (3,3) from (1,1).
  EXPECT_EQ(KDraw_StretchBlt(big.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, KDRAW_SRCCOPY), 1);
  EXPECT_EQ(big.at(0, 0), src.at(0, 0));
  EXPECT_EQ(big.at(1, 1), src.at(0, 0));
  EXPECT_EQ(big.at(2, 1), src.at(1, 0));
  EXPECT_EQ(big.at(3, 3), src.at(1, 1));
  // A negative source width reads columns leftward from x = 2, so columns 1 and 0 land mirrored.
  EXPECT_EQ(KDraw_StretchBlt(big.dc, 4, 0, 4, 4, src.dc, 2, 0, -2, 2, KDRAW_SRCCOPY), 1);
  EXPECT_EQ(big.at(4, 0), src.at(1, 0));
  EXPECT_EQ(big.at(7, 0), src.at(0, 0));
  EXPECT_EQ(KDraw_BitBlt(big.dc, 0, 0, 1, 1, src.dc, 0, 0, 0x00EE0086), 0);  // unsupported raster operation
}

TEST(DrawShapes, ObjectsSelectedIntoADCAreNotDeleted) {
  const int base = KDraw_LiveObjectCount();
  {
    DrawCanvas c(4, 4);
    // A null record creates nothing and returns null.
    KDRAW_HPEN pen = KDraw_CreatePen(nullptr);
    EXPECT_EQ(pen, nullptr);
    const _KDRAW_LOGPEN red{KDRAW_PS_SOLID, {1, 1}, kRed};
    pen = KDraw_CreatePen(&red);
    EXPECT_EQ(KDraw_LiveObjectCount(), base + 1);
    // Selecting returns the object it replaced, here the stock black pen.
    KDRAW_HGDIOBJ stock = KDraw_SelectObject(c.dc, pen);
    EXPECT_EQ(stock, KDraw_GetStockObject(KDRAW_BLACK_PEN));
    EXPECT_EQ(KDraw_DeleteObject(stock), 0);  // stock objects stay
    EXPECT_EQ(KDraw_DeleteObject(pen), 0);    // still selected
    // Reselecting the stock pen hands back the created pen, which can then be deleted.
    EXPECT_EQ(KDraw_SelectObject(c.dc, stock), pen);
    EXPECT_EQ(KDraw_DeleteObject(pen), 1);
    EXPECT_EQ(KDraw_LiveObjectCount(), base);
    _KDRAW_LOGPEN back{};
    const _KDRAW_LOGBRUSH b{KDRAW_BS_HOLLOW, 1, 0};
    KDRAW_HBRUSH brush = KDraw_CreateBrush(&b);
    // Asking for a pen record from a brush fails with 0.
    EXPECT_EQ(KDraw_GetPenRecord(brush, &back), 0);
    _KDRAW_LOGBRUSH got{};
    EXPECT_EQ(KDraw_GetBrushRecord(brush, &got), 1);
    EXPECT_EQ(got.style, KDRAW_BS_HOLLOW);
    KDraw_DeleteObject(brush);
  }
  // The canvas destructor reselects stock objects, so the live count returns to base.
  EXPECT_EQ(KDraw_LiveObjectCount(), base);
}

TEST(DrawShapes, DCOverAForeignSurface) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  KDRAW_HDC dc = KDraw_CreateDCForSurface(s);
  EXPECT_EQ(KDraw_GetDCWidth(dc), 16);
  EXPECT_EQ(KDraw_Rectangle(dc, 2, 2, 6, 6), 1);
  // The surface is flushed before its memory is read directly.
  cairo_surface_flush(s);
  const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
  const int stride = cairo_image_surface_get_stride(s) / 4;
  EXPECT_EQ(px[2 * stride + 2] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[3 * stride + 3] & 0xFFFFFF, 0xFFFFFFu);
  // Pixels written directly keep 0 in their X byte; a copy into a surface with
  // alpha makes them opaque.
  DrawCanvas src(4, 4, 0x00123456);
  for (int i = 0; i < 16; ++i) KDraw_PixmapBits(src.pm)[i] &= 0x00FFFFFF;
  EXPECT_EQ(KDraw_BitBlt(dc, 8, 8, 4, 4, src.dc, 0, 0, KDRAW_SRCCOPY), 1);
  // An ARGB32 word with alpha 0xFF and R, G, B of 0x56, 0x34, 0x12: the cleared X byte became
  // opaque.
  EXPECT_EQ(px[9 * stride + 9], 0xFF563412u);
  EXPECT_EQ(KDraw_StretchBlt(dc, 0, 8, 8, 8, src.dc, 0, 0, 4, 4, KDRAW_SRCCOPY), 1);
  // The 4 x 4 source is stretched to 8 x 8 at rows 8..15, so (0,15) holds the source colour.
  EXPECT_EQ(px[15 * stride + 0], 0xFF563412u);
  KDraw_DeleteDC(dc);
  cairo_surface_destroy(s);
  KDRAW_HDC empty = KDraw_CreateMemoryDC();
  // A memory DC with no pixmap selected refuses to draw and returns 0.
  EXPECT_EQ(KDraw_Rectangle(empty, 0, 0, 4, 4), 0);
  KDraw_DeleteDC(empty);
}

}  // namespace
