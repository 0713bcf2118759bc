// WGDI bitmap surface over a kdraw pixmap and memory DC.
#include "viewport/wgdi_bitmap.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

// Hands the pen, brush and font selected into `from` to `to` (replacing the
// stock objects there) and copies the colours, modes and current position.
void move_drawing_state(KDRAW_HDC from, KDRAW_HDC to) {
  // Each slot pairs a stock object with the current pen, brush or font of `from`, and the three
  // are moved in that order.
  const int32_t kinds[3] = {KDRAW_BLACK_PEN, KDRAW_WHITE_BRUSH, KDRAW_DEFAULT_FONT};
  KDRAW_HGDIOBJ current[3] = {KDraw_GetCurrentPen(from), KDraw_GetCurrentBrush(from), KDraw_GetCurrentFont(from)};
  for (int i = 0; i < 3; ++i) {
    // Putting a stock object into `from` first leaves that DC holding none of the moved objects,
    // so clearing or deleting `from` later cannot touch the pen, brush or font now in `to`.
    // Whatever `to` held before is displaced without being deleted.
    KDraw_SelectObject(from, KDraw_GetStockObject(kinds[i]));
    KDraw_SelectObject(to, current[i]);
  }
  KDraw_SetBkMode(to, KDraw_GetBkMode(from));
  KDraw_SetBkColor(to, KDraw_GetBkColor(from));
  KDraw_SetTextColor(to, KDraw_GetTextColor(from));
}

// Deselects the DC's objects and deletes them (stock objects are ignored).
void delete_selected_objects(KDRAW_HDC dc) {
  // Each SelectObject returns the object it displaces, so the pen, brush and font last set are the
  // ones deleted, and the DC ends up holding only stock objects.
  KDraw_DeleteObject(KDraw_SelectObject(dc, KDraw_GetStockObject(KDRAW_BLACK_PEN)));
  KDraw_DeleteObject(KDraw_SelectObject(dc, KDraw_GetStockObject(KDRAW_WHITE_BRUSH)));
  KDraw_DeleteObject(KDraw_SelectObject(dc, KDraw_GetStockObject(KDRAW_DEFAULT_FONT)));
}

// Selects obj into the surface's DC and deletes the object it displaced, so the surface owns one
// pen, one brush and one font at a time. A null handle or a null object does nothing.
void set_object(WGDI_HBITMAP handle, KDRAW_HGDIOBJ obj) {
  if (!handle || !obj) return;
  KDRAW_HGDIOBJ old = KDraw_SelectObject(WGB__GetResource(handle)->dc, obj);
  // Reselecting the object that is already selected returns that same object, and deleting it
  // would destroy the object now in use.
  if (old != obj) KDraw_DeleteObject(old);
}

}  // namespace

_WGDI_BITMAP_RES* WGB__GetResource(WGDI_HBITMAP handle) {
  // The handle is the address of the tag, the block's last member, so subtracting the tag's offset
  // gives the block's start. The handle must therefore come from WGDI_Bitmap_Create_BkClr.
  return reinterpret_cast<_WGDI_BITMAP_RES*>(reinterpret_cast<char*>(handle) - offsetof(_WGDI_BITMAP_RES, tag));
}

// Zeroing the block first means every early return leaves null rows and a 0 x 0 size.
_WGDI_BITMAP_RES* WGDI_Bitmap__CreateInRes_BkClr(_WGDI_BITMAP_RES* block, uint32_t width, uint32_t height,
                                                 uint32_t color) {
  *block = _WGDI_BITMAP_RES{};
  // The DC is made before the pixmap, so a surface without pixels still has a DC for drawing-state
  // calls.
  block->dc = KDraw_CreateMemoryDC();
  block->tag = WGDI_BITMAP_TAG;
  block->dib = KDraw_CreatePixmap(width, height);
  if (!block->dib) return block;  // no pixels: a 0 x 0 surface
  // At least one slot is requested so that a surface 0 rows high still gets a table. A zero-byte
  // malloc may return null, which would be taken as failure and zero the width.
  block->rows = static_cast<uint32_t**>(std::malloc(sizeof(uint32_t*) * std::max<size_t>(height, 1)));
  block->capacity_width = block->width = width;
  block->capacity_height = block->height = height;
  if (block->rows) {
    const uint32_t pixel = KDraw_ColorToPixel(color);
    uint32_t* first = KDraw_PixmapBits(block->dib);
    for (uint32_t y = 0; y < height; ++y) {
      // Rows are packed with a stride equal to the width. For width 3 and height 2, rows[0] =
      // first and rows[1] = first + 3.
      uint32_t* row = first + static_cast<size_t>(width) * y;
      block->rows[y] = row;
      if (pixel != 0) std::fill(row, row + width, pixel);  // a new pixmap is all 0 already
    }
  } else {
    // Without a row table the pixmap is kept and selected, but the surface reports 0 x 0, so no
    // caller indexes rows.
    block->width = block->height = block->capacity_width = block->capacity_height = 0;
  }
  // Once the pixmap is selected, DC drawing writes into the same memory that the row table points
  // at.
  KDraw_SelectPixmap(block->dc, block->dib);
  return block;
}

void WGDI_Bitmap__ReleaseInRes(_WGDI_BITMAP_RES* block) {
  if (block->dc) {
    delete_selected_objects(block->dc);
    // The pixmap is deselected before the DC is deleted, and only then is the pixmap itself
    // deleted.
    KDraw_SelectPixmap(block->dc, nullptr);
    KDraw_DeleteDC(block->dc);
  }
  KDraw_DeletePixmap(block->dib);
  std::free(block->rows);
  block->dc = nullptr;
  block->dib = nullptr;
  block->rows = nullptr;
}

WGDI_HBITMAP WGDI_Bitmap_Create_BkClr(uint32_t width, uint32_t height, uint32_t color) {
  // With nothrow, an allocation failure returns a null handle instead of throwing.
  auto* block = new (std::nothrow) _WGDI_BITMAP_RES;
  if (!block) return nullptr;
  // A failed pixmap still yields a usable handle to a 0 x 0 surface.
  return &WGDI_Bitmap__CreateInRes_BkClr(block, width, height, color)->tag;
}

void WGDI_Bitmap_Release(WGDI_HBITMAP handle) {
  if (!handle) return;
  _WGDI_BITMAP_RES* block = WGB__GetResource(handle);
  WGDI_Bitmap__ReleaseInRes(block);
  // The block came from new in WGDI_Bitmap_Create_BkClr, so only handles made there may be
  // released here.
  delete block;
}

void WGDI_Bitmap_SetSize(WGDI_HBITMAP handle, uint32_t width, uint32_t height, uint32_t color) {
  if (!handle) return;
  _WGDI_BITMAP_RES* block = WGB__GetResource(handle);
  // Example: with capacity 100 x 80, SetSize(50, 60) only sets the current size, while
  // SetSize(120, 60) rebuilds because 120 > 100.
  if (block->capacity_width >= width && block->capacity_height >= height) {
    block->width = width;
    block->height = height;
    return;
  }
  _WGDI_BITMAP_RES fresh;
  // The new surface is built in a separate block so that the old DC stays available as the copy
  // source.
  WGDI_Bitmap__CreateInRes_BkClr(&fresh, width, height, color);
  // The copied region is the overlap of the old current size and the new size. Going from 100 x 80
  // to 120 x 60 copies 100 x 60, and the rest keeps the fill colour.
  KDraw_BitBlt(fresh.dc, 0, 0, static_cast<int>(std::min(block->width, width)),
               static_cast<int>(std::min(block->height, height)), block->dc, 0, 0, KDRAW_SRCCOPY);
  // The surface keeps drawing with the objects and colours it had.
  move_drawing_state(block->dc, fresh.dc);
  // Writing fresh's fields into the same block keeps the handle, the tag's address, unchanged. old
  // keeps the previous DC, pixmap and row table so they can be freed.
  _WGDI_BITMAP_RES old = *block;
  *block = fresh;
  // After move_drawing_state the old DC holds only stock objects, so deleting it frees none of the
  // moved ones.
  KDraw_SelectPixmap(old.dc, nullptr);
  KDraw_DeleteDC(old.dc);
  KDraw_DeletePixmap(old.dib);
  std::free(old.rows);
}

// No null check is made here; the handle must be a live surface.
uint32_t WGDI_Bitmap_GetWidth(WGDI_HBITMAP handle) { return WGB__GetResource(handle)->width; }
uint32_t WGDI_Bitmap_GetHeight(WGDI_HBITMAP handle) { return WGB__GetResource(handle)->height; }
KDRAW_HDC WGDI_Bitmap_GetDC(WGDI_HBITMAP handle) { return WGB__GetResource(handle)->dc; }
KDRAW_HDC WGB_Bitmap_GetDC(WGDI_HBITMAP handle) { return WGDI_Bitmap_GetDC(handle); }

void WGDI_Bitmap_SetPen(WGDI_HBITMAP handle, KDRAW_HPEN pen) { set_object(handle, pen); }
void WGDI_Bitmap_SetBrush(WGDI_HBITMAP handle, KDRAW_HBRUSH brush) { set_object(handle, brush); }
void WGDI_Bitmap_SetFont(WGDI_HBITMAP handle, KDRAW_HFONT font) { set_object(handle, font); }

// These setters act on the DC only and leave T_WGDI_Bitmap's bk_mode, bk_color and text_color
// fields as they were.
int32_t WGDI_Bitmap_SetBkMode(WGDI_HBITMAP handle, int32_t mode) {
  return KDraw_SetBkMode(WGDI_Bitmap_GetDC(handle), mode);
}
uint32_t WGDI_Bitmap_SetBkColor(WGDI_HBITMAP handle, uint32_t color) {
  return KDraw_SetBkColor(WGDI_Bitmap_GetDC(handle), color);
}
uint32_t WGDI_Bitmap_SetTextColor(WGDI_HBITMAP handle, uint32_t color) {
  return KDraw_SetTextColor(WGDI_Bitmap_GetDC(handle), color);
}

int WGDI_Bitmap_Rectangle(WGDI_HBITMAP handle, int left, int top, int right, int bottom) {
  return KDraw_Rectangle(WGDI_Bitmap_GetDC(handle), left, top, right, bottom);
}
int WGDI_Bitmap_FillRect(WGDI_HBITMAP handle, KDRAW_HBRUSH brush, const _KDRAW_RECT* rect) {
  return KDraw_FillRect(WGDI_Bitmap_GetDC(handle), rect, brush);
}
int WGDI_Bitmap_RoundRect(WGDI_HBITMAP handle, int left, int top, int right, int bottom, int corner_w, int corner_h) {
  return KDraw_RoundRect(WGDI_Bitmap_GetDC(handle), left, top, right, bottom, corner_w, corner_h);
}
int WGDI_Bitmap_Ellipse(WGDI_HBITMAP handle, int left, int top, int right, int bottom) {
  return KDraw_Ellipse(WGDI_Bitmap_GetDC(handle), left, top, right, bottom);
}
int WGDI_Bitmap_Pie(WGDI_HBITMAP handle, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return KDraw_Pie(WGDI_Bitmap_GetDC(handle), left, top, right, bottom, x1, y1, x2, y2);
}
int WGDI_Bitmap_Arc(WGDI_HBITMAP handle, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return KDraw_Arc(WGDI_Bitmap_GetDC(handle), left, top, right, bottom, x1, y1, x2, y2);
}
int WGDI_Bitmap_MoveTo(WGDI_HBITMAP handle, int x, int y) {
  // The null last argument means the previous position is not reported.
  return KDraw_MoveTo(WGDI_Bitmap_GetDC(handle), x, y, nullptr);
}
int WGDI_Bitmap_LineTo(WGDI_HBITMAP handle, int x, int y) { return KDraw_LineTo(WGDI_Bitmap_GetDC(handle), x, y); }
int WGDI_Bitmap_Polygon(WGDI_HBITMAP handle, const _KDRAW_POINT* points, int count) {
  return KDraw_Polygon(WGDI_Bitmap_GetDC(handle), points, count);
}
int WGDI_Bitmap_Polyline(WGDI_HBITMAP handle, const _KDRAW_POINT* points, int count) {
  return KDraw_Polyline(WGDI_Bitmap_GetDC(handle), points, count);
}
int WGDI_Bitmap_PolyBezier(WGDI_HBITMAP handle, const _KDRAW_POINT* points, int count) {
  return KDraw_PolyBezier(WGDI_Bitmap_GetDC(handle), points, count);
}
int WGDI_Bitmap_PolyBezierTo(WGDI_HBITMAP handle, const _KDRAW_POINT* points, int count) {
  return KDraw_PolyBezierTo(WGDI_Bitmap_GetDC(handle), points, count);
}
int WGDI_Bitmap_DrawTextW(WGDI_HBITMAP handle, int x, int y, const wchar_t* text, int length) {
  return KDraw_TextOut(WGDI_Bitmap_GetDC(handle), x, y, text, length);
}
int WGDI_Bitmap_DrawTextExW(WGDI_HBITMAP handle, const wchar_t* text, int length, _KDRAW_RECT* rect, uint32_t format,
                            _KDRAW_DRAWTEXTPARAMS* params) {
  return KDraw_DrawTextEx(WGDI_Bitmap_GetDC(handle), text, length, rect, format, params);
}
_KDRAW_SIZE* WGDI_Bitmap_GetTextSizeW(WGDI_HBITMAP handle, _KDRAW_SIZE* size_out, const wchar_t* text, int length) {
  KDraw_GetTextExtent(WGDI_Bitmap_GetDC(handle), text, length, size_out);
  return size_out;
}

// The current width and height are copied, not the capacity, so pixels beyond a shrink within
// capacity are not shown.
int WGDI_Bitmap_DrawOnDC(WGDI_HBITMAP handle, int x, int y, KDRAW_HDC target) {
  _WGDI_BITMAP_RES* block = WGB__GetResource(handle);
  return KDraw_BitBlt(target, x, y, static_cast<int>(block->width), static_cast<int>(block->height), block->dc, 0, 0,
                      KDRAW_SRCCOPY);
}

int WGDI_Bitmap_DrawOnWnd(WGDI_HBITMAP handle, int x, int y, KDRAW_HWND window) {
  KDRAW_HDC dc = KDraw_GetDC(window);
  // The block transfer's result is discarded, and only ReleaseDC's result reaches the caller.
  WGDI_Bitmap_DrawOnDC(handle, x, y, dc);
  return KDraw_ReleaseDC(window, dc);
}

// ---- T_WGDI_Bitmap -------------------------------------------------------------

T_WGDI_Bitmap::T_WGDI_Bitmap(unsigned width, unsigned height, unsigned color)
    : bk_color(0), bk_mode(KDRAW_TRANSPARENT), text_color(0), font{}, pen{}, brush{}, surface(nullptr), pen_view(this),
      brush_view(this), font_view(this), draw_view(this) {
  // The surface is created first because every Set call below needs its handle.
  surface = WGDI_Bitmap_Create_BkClr(width, height, color);
  font.height = 0;
  font.width = 10;
  font.weight = KDRAW_FW_NORMAL;
  font.char_set = KDRAW_DEFAULT_CHARSET;
  // At most KDRAW_LF_FACESIZE - 1 characters are copied, and font{} zeroed the array, so the last
  // element stays a terminator.
  std::wcsncpy(font.face_name, L"Courier New", KDRAW_LF_FACESIZE - 1);
  pen.style = KDRAW_PS_SOLID;
  pen.width = {1, 1};
  pen.color = 0;
  brush.style = KDRAW_BS_SOLID;
  brush.color = 0x00FFFFFF;
  brush.hatch = 0;
  // Each object created here is handed to the surface, which deletes it when the next Set call
  // replaces it or at release.
  WGDI_Bitmap_SetFont(surface, KDraw_CreateFont(&font));
  WGDI_Bitmap_SetBkColor(surface, bk_color);
  WGDI_Bitmap_SetBkMode(surface, bk_mode);
  WGDI_Bitmap_SetBrush(surface, KDraw_CreateBrush(&brush));
  WGDI_Bitmap_SetPen(surface, KDraw_CreatePen(&pen));
}
