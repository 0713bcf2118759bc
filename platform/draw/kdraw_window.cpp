/*
 * Backs a window's client area with a pixmap of one 32-bit word per pixel and lends out at most
 * one memory DC onto it at a time. GetDC creates and records that DC. ReleaseDC must get the same
 * DC back; it deletes it, counts a frame and calls Shown(). Resize swaps in a new pixmap only
 * while no DC is lent, so a DC is never left selected on a deleted pixmap.
 */
#include "platform/draw/kdraw_window.h"

#include <algorithm>
#include <cstring>

KDrawImageWindow::KDrawImageWindow(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixmap_(KDraw_CreatePixmap(static_cast<uint32_t>(width_), static_cast<uint32_t>(height_))) {
  // Width times height times 4 bytes, zeroed to black.
  if (pixmap_) std::memset(KDraw_PixmapBits(pixmap_), 0, static_cast<size_t>(width_) * height_ * 4);
}

KDrawImageWindow::~KDrawImageWindow() {
  if (lent_) KDraw_DeleteDC(lent_);
  KDraw_DeletePixmap(pixmap_);
}

KDRAW_HDC KDrawImageWindow::GetDC() {
  // A second GetDC before the matching ReleaseDC returns null.
  if (!pixmap_ || lent_) return nullptr;
  lent_ = KDraw_CreateMemoryDC();
  KDraw_SelectPixmap(lent_, pixmap_);
  return lent_;
}

int KDrawImageWindow::ReleaseDC(KDRAW_HDC dc) {
  if (!dc || dc != lent_) return 0;
  KDraw_DeleteDC(lent_);
  lent_ = nullptr;
  ++frames_;
  Shown();
  return 1;
}

int KDrawImageWindow::Resize(int width, int height) {
  if (lent_) return 0;
  width = std::max(width, 0);
  height = std::max(height, 0);
  KDRAW_HPIXMAP fresh = KDraw_CreatePixmap(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  if (!fresh) return 0;
  uint32_t* dst = KDraw_PixmapBits(fresh);
  std::memset(dst, 0, static_cast<size_t>(width) * height * 4);
  if (pixmap_) {
    const uint32_t* src = KDraw_PixmapBits(pixmap_);
    const int w = std::min(width, width_), h = std::min(height, height_);
    // Rows are copied one by one because each pixmap's stride is its own width: 100x50 resized to
    // 40x80 copies 50 rows of 40 pixels.
    for (int y = 0; y < h; ++y)
      std::memcpy(dst + static_cast<size_t>(y) * width, src + static_cast<size_t>(y) * width_,
                  static_cast<size_t>(w) * 4);
    KDraw_DeletePixmap(pixmap_);
  }
  pixmap_ = fresh;
  width_ = width;
  height_ = height;
  return 1;
}

cairo_surface_t* KDrawImageWindow::Surface() const { return KDraw_PixmapSurface(pixmap_); }

uint32_t KDrawImageWindow::Pixel(int x, int y) const {
  if (!pixmap_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return KDraw_PixmapBits(pixmap_)[static_cast<size_t>(y) * width_ + x] & 0x00FFFFFF;
}
