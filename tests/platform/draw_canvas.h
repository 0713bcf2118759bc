// A small off-screen canvas for the drawing-layer tests: a pixmap selected
// into a memory DC, cleared to a background colour, with pixel queries.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/draw/kdraw.h"

struct DrawCanvas {
  static constexpr uint32_t kBack = 0x00808080;
  int w, h;
  KDRAW_HPIXMAP pm;
  KDRAW_HDC dc;

  DrawCanvas(int width, int height, uint32_t back = kBack) : w(width), h(height) {
    pm = KDraw_CreatePixmap(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    std::fill(KDraw_PixmapBits(pm), KDraw_PixmapBits(pm) + static_cast<size_t>(w) * h, KDraw_ColorToPixel(back));
    dc = KDraw_CreateMemoryDC();
    KDraw_SelectPixmap(dc, pm);
  }
  ~DrawCanvas() {
    // Deselect and delete whatever the test selected.
    KDraw_DeleteObject(KDraw_SelectObject(dc, KDraw_GetStockObject(KDRAW_BLACK_PEN)));
    KDraw_DeleteObject(KDraw_SelectObject(dc, KDraw_GetStockObject(KDRAW_WHITE_BRUSH)));
    KDraw_DeleteObject(KDraw_SelectObject(dc, KDraw_GetStockObject(KDRAW_DEFAULT_FONT)));
    KDraw_DeleteDC(dc);
    KDraw_DeletePixmap(pm);
  }
  DrawCanvas(const DrawCanvas&) = delete;
  DrawCanvas& operator=(const DrawCanvas&) = delete;

  // Colour at (x, y) as 0x00BBGGRR, the value the drawing calls take.
  uint32_t at(int x, int y) const {
    const uint32_t p = KDraw_PixmapBits(pm)[static_cast<size_t>(y) * w + x];
    return KDraw_ColorToPixel(p) & 0x00FFFFFF;
  }
  void pen(uint32_t style, int width, uint32_t color) {
    const _KDRAW_LOGPEN p{style, {width, width}, color};
    KDraw_DeleteObject(KDraw_SelectObject(dc, KDraw_CreatePen(&p)));
  }
  void brush(uint32_t style, uint32_t color, uintptr_t hatch = 0) {
    const _KDRAW_LOGBRUSH b{style, color, hatch};
    KDraw_DeleteObject(KDraw_SelectObject(dc, KDraw_CreateBrush(&b)));
  }
  void font(const wchar_t* face, int height, int width, int weight = KDRAW_FW_NORMAL) {
    _KDRAW_LOGFONT f{};
    f.height = height;
    f.width = width;
    f.weight = weight;
    f.char_set = KDRAW_DEFAULT_CHARSET;
    for (int i = 0; face[i] && i < KDRAW_LF_FACESIZE - 1; ++i) f.face_name[i] = face[i];
    KDraw_DeleteObject(KDraw_SelectObject(dc, KDraw_CreateFont(&f)));
  }

  // Bounding box of the pixels that differ from the background: {l, t, r, b} inclusive,
  // or {0, 0, -1, -1} when none do.
  _KDRAW_RECT changed(uint32_t back = kBack) const {
    _KDRAW_RECT r{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (at(x, y) != back) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x);
          r.bottom = std::max(r.bottom, y);
        }
    if (r.right < 0) return {0, 0, -1, -1};
    return r;
  }
  int count(uint32_t color) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += at(x, y) == color;
    return n;
  }
};
