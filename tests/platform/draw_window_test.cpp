// The off-screen window: lending its DC, frames shown, resizing.
#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/draw/kdraw_window.h"
#include "tests/platform/draw_canvas.h"

namespace {

class CountingWindow : public KDrawImageWindow {
 public:
  using KDrawImageWindow::KDrawImageWindow;
  int repaints = 0;

 protected:
  void Shown() override { ++repaints; }
};

TEST(DrawWindow, LendsOneDCAtATimeAndCountsFrames) {
  CountingWindow wnd(20, 10);
  KDRAW_HDC dc = KDraw_GetDC(&wnd);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(KDraw_GetDC(&wnd), nullptr);  // already lent
  EXPECT_EQ(KDraw_GetDCWidth(dc), 20);
  EXPECT_EQ(KDraw_GetDCHeight(dc), 10);
  KDRAW_HBRUSH red = KDraw_CreateSolidBrush(0x0000FF);
  const _KDRAW_RECT r{2, 2, 5, 5};
  KDraw_FillRect(dc, &r, red);
  KDraw_DeleteObject(red);
  DrawCanvas other(4, 4);
  EXPECT_EQ(KDraw_ReleaseDC(&wnd, other.dc), 0);  // not the window's
  EXPECT_EQ(KDraw_ReleaseDC(&wnd, dc), 1);
  EXPECT_EQ(wnd.FramesShown(), 1);
  EXPECT_EQ(wnd.repaints, 1);
  EXPECT_EQ(wnd.Pixel(2, 2), 0xFF0000u);  // 0x00RRGGBB
  EXPECT_EQ(wnd.Pixel(5, 5), 0u);
  EXPECT_EQ(KDraw_GetDC(nullptr), nullptr);
}

TEST(DrawWindow, ResizeKeepsTheTopLeftPicture) {
  KDrawImageWindow wnd(10, 10);
  KDRAW_HDC dc = wnd.GetDC();
  KDraw_Rectangle(dc, 0, 0, 10, 10);
  EXPECT_EQ(wnd.Resize(20, 5), 0);  // not while the DC is out
  wnd.ReleaseDC(dc);
  EXPECT_EQ(wnd.Resize(20, 5), 1);
  EXPECT_EQ(wnd.Width(), 20);
  EXPECT_EQ(wnd.Height(), 5);
  EXPECT_EQ(wnd.Pixel(5, 0), 0u);         // black outline kept
  EXPECT_EQ(wnd.Pixel(5, 3), 0xFFFFFFu);  // white inside kept
  EXPECT_EQ(wnd.Pixel(15, 3), 0u);        // new area black
  ASSERT_NE(wnd.Surface(), nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(wnd.Surface()), 20);
  EXPECT_EQ(wnd.Resize(0, 0), 1);
  EXPECT_EQ(wnd.Surface(), nullptr);
  EXPECT_EQ(wnd.GetDC() != nullptr, true);  // a DC with nothing to draw on
}

}  // namespace
