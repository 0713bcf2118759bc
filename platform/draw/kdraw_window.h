// KDrawImageWindow: a window with no screen behind it. Its client area is an
// image the owner can read; every ReleaseDC counts as one frame shown. Used
// where a window is needed without a display (tests, batch tools).
// One thread at a time.
#pragma once

#include "platform/draw/kdraw.h"

class KDrawImageWindow : public KDrawWindow {
 public:
  // A client area of width x height pixels, black.
  KDrawImageWindow(int width, int height);
  ~KDrawImageWindow() override;
  KDrawImageWindow(const KDrawImageWindow&) = delete;
  KDrawImageWindow& operator=(const KDrawImageWindow&) = delete;

  KDRAW_HDC GetDC() override;
  int ReleaseDC(KDRAW_HDC dc) override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Pixel (x, y) of the client area as 0x00RRGGBB (the X byte masked off).
  uint32_t Pixel(int x, int y) const;
  int FramesShown() const { return frames_; }

 private:
  int width_;
  int height_;
  KDRAW_HPIXMAP pixmap_;
  KDRAW_HDC lent_ = nullptr;
  int frames_ = 0;
};
