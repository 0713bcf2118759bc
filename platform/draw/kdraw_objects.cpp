// Pens, brushes, fonts, stock objects and pixmaps.
#include <cstdlib>
#include <mutex>

#include "platform/draw/kdraw_internal.h"

namespace {

// Counts pens, brushes and fonts made by the Create functions and not yet deleted. Stock objects
// are built by make_stock, which never touches this counter, so they are never included; relaxed
// ordering is enough because the value is only a tally.
std::atomic<int> g_live_objects{0};

// Stock objects carry the stock flag, which makes KDraw_DeleteObject refuse them, so every caller
// can share the same seven objects.
_KDRAW_OBJECT* make_stock(KDrawKind kind) {
  auto* o = new _KDRAW_OBJECT;
  o->kind = kind;
  o->stock = true;
  return o;
}

// All seven shared objects are built together on the first call to stock(); colours are 0x00BBGGRR
// words.
struct StockObjects {
  _KDRAW_OBJECT* white_brush;
  _KDRAW_OBJECT* black_brush;
  _KDRAW_OBJECT* null_brush;
  _KDRAW_OBJECT* white_pen;
  _KDRAW_OBJECT* black_pen;
  _KDRAW_OBJECT* null_pen;
  _KDRAW_OBJECT* default_font;

  StockObjects() {
    white_brush = make_stock(KDrawKind::brush);
    white_brush->brush = {KDRAW_BS_SOLID, 0x00FFFFFF, 0};
    black_brush = make_stock(KDrawKind::brush);
    black_brush->brush = {KDRAW_BS_SOLID, 0, 0};
    null_brush = make_stock(KDrawKind::brush);
    null_brush->brush = {KDRAW_BS_HOLLOW, 0, 0};
    white_pen = make_stock(KDrawKind::pen);
    white_pen->pen = {KDRAW_PS_SOLID, {1, 1}, 0x00FFFFFF};
    black_pen = make_stock(KDrawKind::pen);
    black_pen->pen = {KDRAW_PS_SOLID, {1, 1}, 0};
    null_pen = make_stock(KDrawKind::pen);
    null_pen->pen = {KDRAW_PS_NULL, {1, 1}, 0};
    // The rest of this logfont stays zero: an empty face name and height 0, which
    // KDraw__ResolveFont turns into the fallback families at a 16-pixel cell.
    default_font = make_stock(KDrawKind::font);
    default_font->logfont.weight = KDRAW_FW_NORMAL;
    default_font->logfont.char_set = KDRAW_DEFAULT_CHARSET;
    // Resolved on first use (fontconfig start-up is slow).
  }
};

StockObjects& stock() {
  static StockObjects s;  // lives until the process ends
  return s;
}

// Makes sure the default font is resolved exactly once, even when several threads ask for it at
// the same time.
std::once_flag g_default_font_once;

}  // namespace

// The record is copied, so the caller's struct may go away; the returned object must be released
// with KDraw_DeleteObject.
KDRAW_HPEN KDraw_CreatePen(const _KDRAW_LOGPEN* pen) {
  if (!pen) return nullptr;
  auto* o = new _KDRAW_OBJECT;
  o->kind = KDrawKind::pen;
  o->pen = *pen;
  g_live_objects.fetch_add(1, std::memory_order_relaxed);
  return o;
}

KDRAW_HBRUSH KDraw_CreateBrush(const _KDRAW_LOGBRUSH* brush) {
  if (!brush) return nullptr;
  auto* o = new _KDRAW_OBJECT;
  o->kind = KDrawKind::brush;
  o->brush = *brush;
  g_live_objects.fetch_add(1, std::memory_order_relaxed);
  return o;
}

KDRAW_HBRUSH KDraw_CreateSolidBrush(uint32_t color) {
  const _KDRAW_LOGBRUSH b{KDRAW_BS_SOLID, color, 0};
  return KDraw_CreateBrush(&b);
}

KDRAW_HFONT KDraw_CreateFont(const _KDRAW_LOGFONT* font) {
  if (!font) return nullptr;
  auto* o = new _KDRAW_OBJECT;
  o->kind = KDrawKind::font;
  o->logfont = *font;
  // Forces a terminator into the last slot, so the wcslen in KDraw__ResolveFont stops inside the
  // array even when the caller filled every character.
  o->logfont.face_name[KDRAW_LF_FACESIZE - 1] = 0;
  // Resolution happens here, once, so text calls only read face.desc and face.metrics afterwards.
  KDraw__ResolveFont(o);
  g_live_objects.fetch_add(1, std::memory_order_relaxed);
  return o;
}

// Any value not listed returns null; the default font's pango resolution is deferred to the first
// request for it.
KDRAW_HGDIOBJ KDraw_GetStockObject(int32_t which) {
  StockObjects& s = stock();
  switch (which) {
    case KDRAW_WHITE_BRUSH: return s.white_brush;
    case KDRAW_BLACK_BRUSH: return s.black_brush;
    case KDRAW_NULL_BRUSH: return s.null_brush;
    case KDRAW_WHITE_PEN: return s.white_pen;
    case KDRAW_BLACK_PEN: return s.black_pen;
    case KDRAW_NULL_PEN: return s.null_pen;
    case KDRAW_DEFAULT_FONT:
      std::call_once(g_default_font_once, [&s] { KDraw__ResolveFont(s.default_font); });
      return s.default_font;
    default: return nullptr;
  }
}

int KDraw_DeleteObject(KDRAW_HGDIOBJ obj) {
  // Null, stock, or still selected into any DC gives 0 and leaves the object alive; the caller has
  // to deselect it first.
  if (!obj || obj->stock || obj->selected.load() > 0) return 0;
  // Fonts own a pango description that must be freed before the object itself.
  if (obj->kind == KDrawKind::font) KDraw__ReleaseFont(obj);
  delete obj;
  g_live_objects.fetch_sub(1, std::memory_order_relaxed);
  return 1;
}

int KDraw_LiveObjectCount() { return g_live_objects.load(); }

int KDraw_GetPenRecord(KDRAW_HPEN obj, _KDRAW_LOGPEN* out) {
  if (!obj || obj->kind != KDrawKind::pen || !out) return 0;
  *out = obj->pen;
  return 1;
}

int KDraw_GetBrushRecord(KDRAW_HBRUSH obj, _KDRAW_LOGBRUSH* out) {
  if (!obj || obj->kind != KDrawKind::brush || !out) return 0;
  *out = obj->brush;
  return 1;
}

int KDraw_GetFontRecord(KDRAW_HFONT obj, _KDRAW_LOGFONT* out) {
  if (!obj || obj->kind != KDrawKind::font || !out) return 0;
  *out = obj->logfont;
  return 1;
}

int KDraw_GetFontMetrics(KDRAW_HFONT font, _KDRAW_FONT_METRICS* out) {
  if (!font || font->kind != KDrawKind::font || !out) return 0;
  *out = font->face.metrics;
  return 1;
}

const char* KDraw_GetFontFamily(KDRAW_HFONT font) {
  // A non-font handle yields an empty string rather than null; for fonts the pointer belongs to
  // the object and lives only until it is deleted.
  if (!font || font->kind != KDrawKind::font) return "";
  return font->face.family.c_str();
}

// ---- pixmaps -----------------------------------------------------------------

KDRAW_HPIXMAP KDraw_CreatePixmap(uint32_t width, uint32_t height) {
  // The product is taken in 64 bits so it cannot wrap; for example, 65536 x 65536 gives 2^32,
  // which is over the limit and returns null.
  const uint64_t words = static_cast<uint64_t>(width) * height;
  // At most 2^30 pixels (4 GiB), so a wild size fails here instead of
  // exhausting memory while the caller fills it.
  if (words > (uint64_t{1} << 30)) return nullptr;
  // A zero-area pixmap still gets a 4-byte buffer, so bits is never null for a pixmap that was
  // created.
  const size_t bytes = words ? static_cast<size_t>(words) * 4 : 4;
  auto* bits = static_cast<uint32_t*>(std::calloc(bytes, 1));
  if (!bits) return nullptr;
  auto* pm = new _KDRAW_PIXMAP;
  pm->width = width;
  pm->height = height;
  pm->bits = bits;
  // cairo addresses at most 32767 pixels per side; larger pixmaps keep their
  // pixels but cannot be drawn on.
  if (width > 0 && height > 0 && width <= 32767 && height <= 32767) {
    // The stride is width * 4 because RGB24 uses one 32-bit word per pixel; it fits in an int
    // because width is at most 32767.
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bits), CAIRO_FORMAT_RGB24,
                                                             static_cast<int>(width), static_cast<int>(height),
                                                             static_cast<int>(width * 4));
    // On failure surface stays null: the pixels remain reachable through KDraw_PixmapBits, but DCs
    // cannot draw on the pixmap.
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
      pm->surface = s;
    } else {
      cairo_surface_destroy(s);
    }
  }
  return pm;
}

void KDraw_DeletePixmap(KDRAW_HPIXMAP pm) {
  // Deleting a pixmap that is selected into a DC is silently ignored, so the DC never draws into
  // freed memory.
  if (!pm || pm->selected) return;
  if (pm->surface) {
    // The surface is finished before bits are freed, so cairo drops its use of the buffer first.
    cairo_surface_finish(pm->surface);
    cairo_surface_destroy(pm->surface);
  }
  std::free(pm->bits);
  delete pm;
}

uint32_t* KDraw_PixmapBits(KDRAW_HPIXMAP pm) { return pm ? pm->bits : nullptr; }
uint32_t KDraw_PixmapWidth(KDRAW_HPIXMAP pm) { return pm ? pm->width : 0; }
uint32_t KDraw_PixmapHeight(KDRAW_HPIXMAP pm) { return pm ? pm->height : 0; }
cairo_surface_t* KDraw_PixmapSurface(KDRAW_HPIXMAP pm) { return pm ? pm->surface : nullptr; }
