// WGDI bitmap surface: the off-screen 32-bit picture every view is drawn into
// before it is copied to a window.
//
// A surface is one heap block (_WGDI_BITMAP_RES) holding its capacity and
// current size, a row table, its pixel memory (a kdraw pixmap) and a memory DC
// with the pixmap selected. Pixels are 32-bit words whose bytes in memory are
// B, G, R, X; row y starts capacity_width * 4 * y bytes after the first pixel
// (top row first, no gap). The handle callers pass around is the address of
// the block's tag, its last member. Drawing through the DC and direct writes
// through WGDI_Bitmap_Pixels / WGDI_Bitmap_ScanLine see each other's results.
//
// Ownership: the surface owns its pixel memory, DC, row table and block, and
// the pen, brush and font last selected into it (each Set... deletes the object
// it replaces). T_WGDI_Bitmap owns one surface; it has no destructor: its owner
// calls WGDI_Bitmap_Release(surface) and then frees the object.
//
// Threads: pixel access is a table lookup with no lock, so several threads may
// write distinct pixels at once; DC calls (drawing, state, copies, SetSize) are
// made by one thread at a time and not while such writers run.
#pragma once

#include <cstdint>

#include "platform/draw/kdraw.h"

enum : uint32_t { WGDI_BITMAP_TAG = 0x00010028 };

struct _WGDI_BITMAP_RES {
  uint32_t capacity_width;   // width the pixel memory was made for
  uint32_t capacity_height;  // height the pixel memory was made for
  uint32_t width;            // current width
  uint32_t height;           // current height
  uint32_t** rows;           // capacity_height row pointers; rows[0] is the top row
  KDRAW_HPIXMAP dib;         // the pixel memory
  KDRAW_HDC dc;              // memory DC with dib selected
  uint32_t tag;              // WGDI_BITMAP_TAG
};

// The address of a surface's tag member.
typedef uint32_t* WGDI_HBITMAP;

// ---- creation and life -------------------------------------------------------

// A new surface of width x height filled with colour (0x00BBGGRR). A surface
// whose pixel memory or row table cannot be obtained (or of more than 2^30
// pixels) has size 0 x 0 and no rows: callers must not touch its pixels.
WGDI_HBITMAP WGDI_Bitmap_Create_BkClr(uint32_t width, uint32_t height, uint32_t color);
// Builds a surface in an existing block (overwriting it); returns block.
_WGDI_BITMAP_RES* WGDI_Bitmap__CreateInRes_BkClr(_WGDI_BITMAP_RES* block, uint32_t width, uint32_t height,
                                                 uint32_t color);
// Releases the DC (with the objects selected into it), the pixel memory and
// the row table; the block itself is kept.
void WGDI_Bitmap__ReleaseInRes(_WGDI_BITMAP_RES* block);
// Frees everything; a null handle is ignored.
void WGDI_Bitmap_Release(WGDI_HBITMAP handle);
// Within the capacity only the current size changes (pixels, rows and stride
// stay). Beyond it the surface is rebuilt at exactly width x height filled
// with colour, the old picture's top-left part is copied over, and the drawing
// state (selected pen, brush, font, colours, background mode) carries over.
// The handle stays valid.
void WGDI_Bitmap_SetSize(WGDI_HBITMAP handle, uint32_t width, uint32_t height, uint32_t color);
_WGDI_BITMAP_RES* WGB__GetResource(WGDI_HBITMAP handle);

// ---- queries -----------------------------------------------------------------

uint32_t WGDI_Bitmap_GetWidth(WGDI_HBITMAP handle);
uint32_t WGDI_Bitmap_GetHeight(WGDI_HBITMAP handle);
KDRAW_HDC WGDI_Bitmap_GetDC(WGDI_HBITMAP handle);
KDRAW_HDC WGB_Bitmap_GetDC(WGDI_HBITMAP handle);

// Row y (0 = top) and pixel (x, y); no bounds checks (y < capacity height).
inline uint32_t* WGDI_Bitmap_ScanLine(WGDI_HBITMAP handle, uint32_t y) { return WGB__GetResource(handle)->rows[y]; }
inline uint32_t* WGDI_Bitmap_Pixels(WGDI_HBITMAP handle, uint32_t x, uint32_t y) {
  return WGB__GetResource(handle)->rows[y] + x;
}

// ---- drawing state -------------------------------------------------------------

// Select the object and delete the one it replaces (the surface takes over obj).
void WGDI_Bitmap_SetPen(WGDI_HBITMAP handle, KDRAW_HPEN pen);
void WGDI_Bitmap_SetBrush(WGDI_HBITMAP handle, KDRAW_HBRUSH brush);
void WGDI_Bitmap_SetFont(WGDI_HBITMAP handle, KDRAW_HFONT font);
// Each returns the previous value.
int32_t WGDI_Bitmap_SetBkMode(WGDI_HBITMAP handle, int32_t mode);
uint32_t WGDI_Bitmap_SetBkColor(WGDI_HBITMAP handle, uint32_t color);
uint32_t WGDI_Bitmap_SetTextColor(WGDI_HBITMAP handle, uint32_t color);

// ---- drawing (the kdraw call of the same meaning on the surface's DC) ----------

int WGDI_Bitmap_Rectangle(WGDI_HBITMAP handle, int left, int top, int right, int bottom);
// brush is not taken over.
int WGDI_Bitmap_FillRect(WGDI_HBITMAP handle, KDRAW_HBRUSH brush, const _KDRAW_RECT* rect);
int WGDI_Bitmap_RoundRect(WGDI_HBITMAP handle, int left, int top, int right, int bottom, int corner_w, int corner_h);
int WGDI_Bitmap_Ellipse(WGDI_HBITMAP handle, int left, int top, int right, int bottom);
int WGDI_Bitmap_Pie(WGDI_HBITMAP handle, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
int WGDI_Bitmap_Arc(WGDI_HBITMAP handle, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
int WGDI_Bitmap_MoveTo(WGDI_HBITMAP handle, int x, int y);
int WGDI_Bitmap_LineTo(WGDI_HBITMAP handle, int x, int y);
int WGDI_Bitmap_Polygon(WGDI_HBITMAP handle, const _KDRAW_POINT* points, int count);
int WGDI_Bitmap_Polyline(WGDI_HBITMAP handle, const _KDRAW_POINT* points, int count);
int WGDI_Bitmap_PolyBezier(WGDI_HBITMAP handle, const _KDRAW_POINT* points, int count);
int WGDI_Bitmap_PolyBezierTo(WGDI_HBITMAP handle, const _KDRAW_POINT* points, int count);
// Text with its cell's top-left corner at (x, y).
int WGDI_Bitmap_DrawTextW(WGDI_HBITMAP handle, int x, int y, const wchar_t* text, int length);
// Text formatted in a rectangle (KDRAW_DT_... bits); returns the text height.
int WGDI_Bitmap_DrawTextExW(WGDI_HBITMAP handle, const wchar_t* text, int length, _KDRAW_RECT* rect, uint32_t format,
                            _KDRAW_DRAWTEXTPARAMS* params);
// Width and height of the text in the current font into size_out; returns size_out.
_KDRAW_SIZE* WGDI_Bitmap_GetTextSizeW(WGDI_HBITMAP handle, _KDRAW_SIZE* size_out, const wchar_t* text, int length);

// ---- output --------------------------------------------------------------------

// Copies the current width x height from (0, 0) to (x, y) of target; the
// target clips. Returns the block transfer's result (1 or 0).
int WGDI_Bitmap_DrawOnDC(WGDI_HBITMAP handle, int x, int y, KDRAW_HDC target);
// The same into a window's DC; returns the window's ReleaseDC result.
int WGDI_Bitmap_DrawOnWnd(WGDI_HBITMAP handle, int x, int y, KDRAW_HWND window);

// ---- the drawing object --------------------------------------------------------

// One surface with its drawing state kept as plain records that callers edit
// through the views and re-apply, e.g. a pen:
//   bm->pen_view->pen.color = 0x404040;
//   WGDI_Bitmap_SetPen(bm->surface, KDraw_CreatePen(&bm->pen_view->pen));
class T_WGDI_Bitmap {
 public:
  uint32_t bk_color;      // applied with WGDI_Bitmap_SetBkColor
  int32_t bk_mode;        // applied with WGDI_Bitmap_SetBkMode
  uint32_t text_color;    // applied with WGDI_Bitmap_SetTextColor
  _KDRAW_LOGFONT font;    // applied with KDraw_CreateFont + WGDI_Bitmap_SetFont
  _KDRAW_LOGPEN pen;      // applied with KDraw_CreatePen + WGDI_Bitmap_SetPen
  _KDRAW_LOGBRUSH brush;  // applied with KDraw_CreateBrush + WGDI_Bitmap_SetBrush
  WGDI_HBITMAP surface;   // owned
  T_WGDI_Bitmap* pen_view;
  T_WGDI_Bitmap* brush_view;
  T_WGDI_Bitmap* font_view;
  T_WGDI_Bitmap* draw_view;

  // A surface filled with colour and drawing in black "Courier New" on a
  // transparent background, outlining with a 1-pixel black pen, filling white.
  T_WGDI_Bitmap(unsigned width, unsigned height, unsigned color);
  T_WGDI_Bitmap(const T_WGDI_Bitmap&) = delete;
  T_WGDI_Bitmap& operator=(const T_WGDI_Bitmap&) = delete;
};
