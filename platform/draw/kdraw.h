// kdraw: a small GDI-like 2D drawing layer over cairo and pango.
//
// Objects: pens, brushes and fonts are made from plain description records
// (_KDRAW_LOGPEN, _KDRAW_LOGBRUSH, _KDRAW_LOGFONT) and released with
// KDraw_DeleteObject. A drawing context (KDRAW_HDC) draws into a pixmap of
// 32-bit pixels (bytes B, G, R, X; rows top first, no gap between rows) or into
// any cairo surface, with the selected pen, brush and font, the text colour and
// the background mode and colour. A DC does not own the objects selected into
// it: whoever selects an object deletes it after selecting another one.
//
// Coordinates are whole pixels with y growing downward and follow the GDI
// conventions: shapes cover their left/top edge and stop one pixel short of
// their right/bottom edge; a line stops one pixel short of its end point; a
// filled area without a pen is one pixel smaller to the right and bottom.
// Colours are 0x00BBGGRR values.
//
// Threads: a DC is used by one thread at a time. Objects may be created on any
// thread; text layout is serialised internally.
#pragma once

#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

// ---- records ---------------------------------------------------------------

struct _KDRAW_POINT {
  int32_t x;
  int32_t y;
};

struct _KDRAW_SIZE {
  int32_t cx;
  int32_t cy;
};

struct _KDRAW_RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Pen description: style KDRAW_PS_..., width.x in pixels (0 means 1), colour.
struct _KDRAW_LOGPEN {
  uint32_t style;
  _KDRAW_POINT width;
  uint32_t color;
};

// Brush description: style KDRAW_BS_..., colour, hatch KDRAW_HS_... for hatched brushes.
struct _KDRAW_LOGBRUSH {
  uint32_t style;
  uint32_t color;
  uintptr_t hatch;
};

enum { KDRAW_LF_FACESIZE = 32 };

// Font description. height > 0: cell height (ascent + descent) in pixels;
// height < 0: character (em) height; 0: the default cell height of 16.
// width > 0: average character width in pixels (the glyphs are stretched
// horizontally to it); 0: the face's natural width. escapement: text angle in
// tenths of a degree, counter-clockwise. weight 100..900 (0 = 400).
// quality KDRAW_NONANTIALIASED_QUALITY draws text without smoothing.
struct _KDRAW_LOGFONT {
  int32_t height;
  int32_t width;
  int32_t escapement;
  int32_t orientation;
  int32_t weight;
  uint8_t italic;
  uint8_t underline;
  uint8_t strike_out;
  uint8_t char_set;
  uint8_t out_precision;
  uint8_t clip_precision;
  uint8_t quality;
  uint8_t pitch_and_family;
  wchar_t face_name[KDRAW_LF_FACESIZE];
};

// Margins and tab width for KDraw_DrawTextEx; length_drawn receives the number
// of characters processed.
struct _KDRAW_DRAWTEXTPARAMS {
  uint32_t size;
  int32_t tab_length;
  int32_t left_margin;
  int32_t right_margin;
  uint32_t length_drawn;
};

// ---- constants -------------------------------------------------------------

enum : uint32_t {
  KDRAW_PS_SOLID = 0,
  KDRAW_PS_DASH = 1,
  KDRAW_PS_DOT = 2,
  KDRAW_PS_DASHDOT = 3,
  KDRAW_PS_DASHDOTDOT = 4,
  KDRAW_PS_NULL = 5,
  KDRAW_PS_INSIDEFRAME = 6,
};

enum : uint32_t {
  KDRAW_BS_SOLID = 0,
  KDRAW_BS_HOLLOW = 1,  // also "null brush": nothing is filled
  KDRAW_BS_HATCHED = 2,
};

enum : uint32_t {
  KDRAW_HS_HORIZONTAL = 0,
  KDRAW_HS_VERTICAL = 1,
  KDRAW_HS_FDIAGONAL = 2,
  KDRAW_HS_BDIAGONAL = 3,
  KDRAW_HS_CROSS = 4,
  KDRAW_HS_DIAGCROSS = 5,
};

enum : int32_t {
  KDRAW_TRANSPARENT = 1,
  KDRAW_OPAQUE = 2,
};

enum : uint8_t {
  KDRAW_DEFAULT_CHARSET = 1,
  KDRAW_DEFAULT_QUALITY = 0,
  KDRAW_NONANTIALIASED_QUALITY = 3,
  KDRAW_ANTIALIASED_QUALITY = 4,
};

enum : int32_t {
  KDRAW_FW_NORMAL = 400,
  KDRAW_FW_BOLD = 700,
};

// KDraw_DrawTextEx format bits.
enum : uint32_t {
  KDRAW_DT_TOP = 0x0,
  KDRAW_DT_LEFT = 0x0,
  KDRAW_DT_CENTER = 0x1,
  KDRAW_DT_RIGHT = 0x2,
  KDRAW_DT_VCENTER = 0x4,  // with DT_SINGLELINE only
  KDRAW_DT_BOTTOM = 0x8,   // with DT_SINGLELINE only
  KDRAW_DT_WORDBREAK = 0x10,
  KDRAW_DT_SINGLELINE = 0x20,
  KDRAW_DT_EXPANDTABS = 0x40,
  KDRAW_DT_TABSTOP = 0x80,
  KDRAW_DT_NOCLIP = 0x100,
  KDRAW_DT_CALCRECT = 0x400,
  KDRAW_DT_NOPREFIX = 0x800,
};

// Raster operations understood by the block transfers.
enum : uint32_t {
  KDRAW_SRCCOPY = 0x00CC0020,
  KDRAW_BLACKNESS = 0x00000042,
  KDRAW_WHITENESS = 0x00FF0062,
};

// Stock objects (never deleted; KDraw_DeleteObject ignores them).
enum : int32_t {
  KDRAW_WHITE_BRUSH = 0,
  KDRAW_BLACK_BRUSH = 4,
  KDRAW_NULL_BRUSH = 5,
  KDRAW_WHITE_PEN = 6,
  KDRAW_BLACK_PEN = 7,
  KDRAW_NULL_PEN = 8,
  KDRAW_DEFAULT_FONT = 17,
};

// ---- handles ---------------------------------------------------------------

struct _KDRAW_OBJECT;  // a pen, brush or font
struct _KDRAW_PIXMAP;  // 32-bit pixel memory a memory DC draws into
struct _KDRAW_DC;      // a drawing context

typedef _KDRAW_OBJECT* KDRAW_HGDIOBJ;
typedef _KDRAW_OBJECT* KDRAW_HPEN;
typedef _KDRAW_OBJECT* KDRAW_HBRUSH;
typedef _KDRAW_OBJECT* KDRAW_HFONT;
typedef _KDRAW_PIXMAP* KDRAW_HPIXMAP;
typedef _KDRAW_DC* KDRAW_HDC;

// A window as the drawing layer sees it: something that lends a DC over its
// client area and takes it back. The desktop program implements it for its
// windows; KDrawImageWindow (kdraw_window.h) is an off-screen one.
class KDrawWindow {
 public:
  virtual ~KDrawWindow() = default;
  // A DC over the client area, or null when the window cannot be drawn now.
  virtual KDRAW_HDC GetDC() = 0;
  // Takes back a DC from GetDC and shows what was drawn; returns 1, or 0 when
  // dc did not come from this window.
  virtual int ReleaseDC(KDRAW_HDC dc) = 0;
};
typedef KDrawWindow* KDRAW_HWND;

// ---- colours ---------------------------------------------------------------

// The pixel word of a colour: bytes B, G, R in memory, the top byte kept.
constexpr uint32_t KDraw_ColorToPixel(uint32_t c) {
  return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
}
constexpr uint32_t KDraw_RGB(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// ---- objects ---------------------------------------------------------------

KDRAW_HPEN KDraw_CreatePen(const _KDRAW_LOGPEN* pen);
KDRAW_HBRUSH KDraw_CreateBrush(const _KDRAW_LOGBRUSH* brush);
KDRAW_HBRUSH KDraw_CreateSolidBrush(uint32_t color);
// Resolves the face through fontconfig with a substitution table for common
// proprietary faces ("Courier New" -> Liberation Mono, "Impact" -> a bold
// condensed sans); never resolves to a symbol font.
KDRAW_HFONT KDraw_CreateFont(const _KDRAW_LOGFONT* font);
KDRAW_HGDIOBJ KDraw_GetStockObject(int32_t which);
// Frees a pen, brush or font. Returns 1; 0 for null, for stock objects and
// for an object still selected into a DC (which is then kept).
int KDraw_DeleteObject(KDRAW_HGDIOBJ obj);
// Number of pens, brushes and fonts created and not yet deleted (all threads).
int KDraw_LiveObjectCount();

// The description an object was made from (copied into out); 1, or 0 when obj
// is not of that kind.
int KDraw_GetPenRecord(KDRAW_HPEN obj, _KDRAW_LOGPEN* out);
int KDraw_GetBrushRecord(KDRAW_HBRUSH obj, _KDRAW_LOGBRUSH* out);
int KDraw_GetFontRecord(KDRAW_HFONT obj, _KDRAW_LOGFONT* out);

// Font metrics in pixels, after substitution and size resolution.
struct _KDRAW_FONT_METRICS {
  int32_t height;  // cell height = ascent + descent
  int32_t ascent;
  int32_t descent;
  int32_t ave_char_width;
  double em_size;  // pixel size pango renders at
  double x_scale;  // horizontal stretch applied for the width
};
int KDraw_GetFontMetrics(KDRAW_HFONT font, _KDRAW_FONT_METRICS* out);
// Family name of the face actually used (UTF-8), e.g. "Liberation Mono".
const char* KDraw_GetFontFamily(KDRAW_HFONT font);

// ---- pixmaps ---------------------------------------------------------------

// width x height pixels of 4 bytes, row stride width * 4, rows top first,
// every byte 0 (large pixmaps get fresh zero pages from the system, so an
// area never drawn costs no memory traffic). Null when the memory cannot be
// obtained.
KDRAW_HPIXMAP KDraw_CreatePixmap(uint32_t width, uint32_t height);
void KDraw_DeletePixmap(KDRAW_HPIXMAP pm);  // must not be selected into a DC
uint32_t* KDraw_PixmapBits(KDRAW_HPIXMAP pm);
uint32_t KDraw_PixmapWidth(KDRAW_HPIXMAP pm);
uint32_t KDraw_PixmapHeight(KDRAW_HPIXMAP pm);
// The cairo image surface over the pixels (owned by the pixmap), or null when
// cairo cannot address its size. Flush it before reading the pixels directly.
cairo_surface_t* KDraw_PixmapSurface(KDRAW_HPIXMAP pm);

// ---- drawing contexts ------------------------------------------------------

// A memory DC with nothing to draw on until a pixmap is selected. Starts with
// the stock black pen, white brush and default font, black text, white opaque
// background.
KDRAW_HDC KDraw_CreateMemoryDC();
// A DC over any cairo surface (referenced while the DC lives).
KDRAW_HDC KDraw_CreateDCForSurface(cairo_surface_t* surface);
// Frees the DC; selected objects are not deleted.
int KDraw_DeleteDC(KDRAW_HDC dc);
// Selects a pixmap into a memory DC; returns the previous one (or null).
KDRAW_HPIXMAP KDraw_SelectPixmap(KDRAW_HDC dc, KDRAW_HPIXMAP pm);
// Selects a pen, brush or font; returns the object of that kind it replaces
// (a stock object the first time), or null when obj is null.
KDRAW_HGDIOBJ KDraw_SelectObject(KDRAW_HDC dc, KDRAW_HGDIOBJ obj);
KDRAW_HGDIOBJ KDraw_GetCurrentPen(KDRAW_HDC dc);
KDRAW_HGDIOBJ KDraw_GetCurrentBrush(KDRAW_HDC dc);
KDRAW_HGDIOBJ KDraw_GetCurrentFont(KDRAW_HDC dc);
// Size of what the DC draws on.
int32_t KDraw_GetDCWidth(KDRAW_HDC dc);
int32_t KDraw_GetDCHeight(KDRAW_HDC dc);
cairo_surface_t* KDraw_GetDCSurface(KDRAW_HDC dc);

// Each returns the previous value.
int32_t KDraw_SetBkMode(KDRAW_HDC dc, int32_t mode);
uint32_t KDraw_SetBkColor(KDRAW_HDC dc, uint32_t color);
uint32_t KDraw_SetTextColor(KDRAW_HDC dc, uint32_t color);
int32_t KDraw_GetBkMode(KDRAW_HDC dc);
uint32_t KDraw_GetBkColor(KDRAW_HDC dc);
uint32_t KDraw_GetTextColor(KDRAW_HDC dc);

// Shapes: outlined with the pen and filled with the brush. Return 1, or 0 when
// the DC has nothing to draw on.
int KDraw_Rectangle(KDRAW_HDC dc, int left, int top, int right, int bottom);
int KDraw_RoundRect(KDRAW_HDC dc, int left, int top, int right, int bottom, int corner_w, int corner_h);
int KDraw_Ellipse(KDRAW_HDC dc, int left, int top, int right, int bottom);
// Pie and arc run counter-clockwise (as seen on screen) on the ellipse of the
// box, from the ray through (x1, y1) to the ray through (x2, y2).
int KDraw_Pie(KDRAW_HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
int KDraw_Arc(KDRAW_HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
// Fills [left, right) x [top, bottom) with brush (not selected, not taken over).
int KDraw_FillRect(KDRAW_HDC dc, const _KDRAW_RECT* rect, KDRAW_HBRUSH brush);
// Moves the current position; old receives the previous one when not null.
int KDraw_MoveTo(KDRAW_HDC dc, int x, int y, _KDRAW_POINT* old);
// Line from the current position to (x, y), excluding (x, y); moves there.
int KDraw_LineTo(KDRAW_HDC dc, int x, int y);
int KDraw_Polygon(KDRAW_HDC dc, const _KDRAW_POINT* pts, int count);  // even-odd fill
int KDraw_Polyline(KDRAW_HDC dc, const _KDRAW_POINT* pts, int count);
// Cubic Bezier curves: 1 + 3n points (start, then control, control, end per curve).
int KDraw_PolyBezier(KDRAW_HDC dc, const _KDRAW_POINT* pts, int count);
// 3n points, starting from the current position, which moves to the last point.
int KDraw_PolyBezierTo(KDRAW_HDC dc, const _KDRAW_POINT* pts, int count);

// Text. length -1 means up to the terminating zero. (x, y) is the top-left
// corner of the text cell; an opaque background fills the cell with the
// background colour first.
int KDraw_TextOut(KDRAW_HDC dc, int x, int y, const wchar_t* text, int length);
// Text in a rectangle, formatted by KDRAW_DT_... bits (a single '&' marks the
// next character unless DT_NOPREFIX; "&&" is one '&'). Returns the height of
// the text, 0 on failure; with DT_CALCRECT only measures, widening or
// lengthening rect to fit. params may be null.
int KDraw_DrawTextEx(KDRAW_HDC dc, const wchar_t* text, int length, _KDRAW_RECT* rect, uint32_t format,
                     _KDRAW_DRAWTEXTPARAMS* params);
// Width and cell height of a one-line text in the selected font.
int KDraw_GetTextExtent(KDRAW_HDC dc, const wchar_t* text, int length, _KDRAW_SIZE* size);

// Block transfers between DCs (the same DC may be both); clipped to both.
int KDraw_BitBlt(KDRAW_HDC dst, int x, int y, int w, int h, KDRAW_HDC src, int sx, int sy, uint32_t rop);
// Nearest-pixel scaling of the source rectangle onto the destination one;
// negative sizes mirror.
int KDraw_StretchBlt(KDRAW_HDC dst, int x, int y, int w, int h, KDRAW_HDC src, int sx, int sy, int sw, int sh,
                     uint32_t rop);

// A DC over a window's client area, and its return (see KDrawWindow).
KDRAW_HDC KDraw_GetDC(KDRAW_HWND wnd);
int KDraw_ReleaseDC(KDRAW_HWND wnd, KDRAW_HDC dc);
