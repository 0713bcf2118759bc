// kdraw internals shared by the implementation files of platform/draw only.
#pragma once

#include <cairo.h>

#include <atomic>
#include <string>

#include "platform/draw/kdraw.h"

typedef struct _PangoFontDescription PangoFontDescription;

enum class KDrawKind : int { pen, brush, font };

// A font resolved to a pango description and its pixel metrics.
struct KDrawFontFace {
  PangoFontDescription* desc = nullptr;  // family list, weight, style, absolute em size
  std::string family;                    // family of the face pango loaded
  _KDRAW_FONT_METRICS metrics{};
  bool antialias = true;
};

struct _KDRAW_OBJECT {
  KDrawKind kind;
  bool stock = false;
  std::atomic<int> selected{0};  // DCs this object is selected into
  _KDRAW_LOGPEN pen{};
  _KDRAW_LOGBRUSH brush{};
  _KDRAW_LOGFONT logfont{};
  KDrawFontFace face;  // fonts only
};

struct _KDRAW_PIXMAP {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t* bits = nullptr;            // width * height words
  cairo_surface_t* surface = nullptr;  // RGB24 over bits; null when cairo cannot address the size
  int selected = 0;
};

struct _KDRAW_DC {
  cairo_surface_t* surface = nullptr;  // what the DC draws on (referenced), or null
  KDRAW_HPIXMAP pixmap = nullptr;      // selected pixmap of a memory DC
  cairo_t* cr = nullptr;
  // Direct access when the target is a 32-bit image surface.
  unsigned char* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  bool alpha = false;  // the target keeps alpha in the X byte: copies make it opaque
  KDRAW_HGDIOBJ pen;
  KDRAW_HGDIOBJ brush;
  KDRAW_HGDIOBJ font;
  uint32_t text_color = 0;
  uint32_t bk_color = 0x00FFFFFF;
  int32_t bk_mode = KDRAW_OPAQUE;
  _KDRAW_POINT pos{0, 0};
};

// Sets the cairo source to a 0x00BBGGRR colour.
void KDraw__SetSourceColor(cairo_t* cr, uint32_t color);
// Prepares the DC's target for drawing (false when there is none) and
// finishes after drawing (so direct pixel writes and cairo stay in step).
bool KDraw__Begin(KDRAW_HDC dc);
void KDraw__End(KDRAW_HDC dc);
// Resolves a font description (called once per font object).
void KDraw__ResolveFont(_KDRAW_OBJECT* font);
void KDraw__ReleaseFont(_KDRAW_OBJECT* font);
