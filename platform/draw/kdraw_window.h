// KDrawImageWindow: a window whose client area is an off-screen image. Every
// ReleaseDC counts as one frame shown and calls Shown(). Used where a window is
// needed without a display (tests, batch tools), and as the backing image of an
// on-screen window: a subclass overrides Shown() to ask for a repaint and its
// paint handler copies Surface() to the screen.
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

  // New client size; the overlapping top-left part of the picture is kept,
  // the rest is black. Refused (0) while a DC is lent out.
  int Resize(int width, int height);
  // The client image (RGB24, bytes B, G, R, X), or null for an empty window.
  cairo_surface_t* Surface() const;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Pixel (x, y) of the client area as 0x00RRGGBB (the X byte masked off).
  uint32_t Pixel(int x, int y) const;
  int FramesShown() const { return frames_; }

 protected:
  // Called after each frame shown.
  virtual void Shown() {}

 private:
  int width_;
  int height_;
  KDRAW_HPIXMAP pixmap_;
  KDRAW_HDC lent_ = nullptr;
  int frames_ = 0;
};
