// Drawing contexts: creation, object selection, colours and modes, block
// transfers and the window glue.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/draw/kdraw_internal.h"

namespace {

// Drops the DC's current cairo context (before its surface) and resets size and pixel access; a
// null s leaves it that way, which is how deletion detaches. Otherwise it takes its own surface
// reference and a fresh context. Only 32-bit image surfaces get a direct pixel pointer; every
// other surface keeps data null, so block transfers fall back to drawing through cairo.
void attach_surface(KDRAW_HDC dc, cairo_surface_t* s) {
  if (dc->cr) cairo_destroy(dc->cr);
  if (dc->surface) cairo_surface_destroy(dc->surface);
  dc->cr = nullptr;
  dc->surface = nullptr;
  dc->data = nullptr;
  dc->width = dc->height = dc->stride = 0;
  dc->alpha = false;
  if (!s) return;
  dc->surface = cairo_surface_reference(s);
  dc->cr = cairo_create(s);
  // Edges are not smoothed, so shapes land on whole pixels as the coordinate rules require.
  cairo_set_antialias(dc->cr, CAIRO_ANTIALIAS_NONE);
  if (cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE) {
    const cairo_format_t f = cairo_image_surface_get_format(s);
    dc->width = cairo_image_surface_get_width(s);
    dc->height = cairo_image_surface_get_height(s);
    if (f == CAIRO_FORMAT_RGB24 || f == CAIRO_FORMAT_ARGB32) {
      dc->data = cairo_image_surface_get_data(s);
      dc->stride = cairo_image_surface_get_stride(s);
      dc->alpha = f == CAIRO_FORMAT_ARGB32;
    }
  } else {
    // A surface of another kind has no size query, so the clip extents of a fresh context, which
    // cover the whole surface, give it, truncated to whole pixels.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(dc->cr, &x1, &y1, &x2, &y2);
    dc->width = static_cast<int>(x2);
    dc->height = static_cast<int>(y2);
  }
}

// The DC starts with the stock pen, brush and font; its other fields take the defaults of
// _KDRAW_DC.
KDRAW_HDC new_dc() {
  auto* dc = new _KDRAW_DC;
  dc->pen = KDraw_GetStockObject(KDRAW_BLACK_PEN);
  dc->brush = KDraw_GetStockObject(KDRAW_WHITE_BRUSH);
  dc->font = KDraw_GetStockObject(KDRAW_DEFAULT_FONT);
  return dc;
}

// The size_t product keeps y * stride from overflowing int on tall surfaces; y must lie in
// 0..height-1 and data must be set.
uint32_t* row_of(KDRAW_HDC dc, int y) {
  return reinterpret_cast<uint32_t*>(dc->data + static_cast<size_t>(y) * dc->stride);
}

// Clips a w x h transfer from (sx, sy) of a source of size (sw_, sh_) to
// (dx, dy) of a destination of size (dw_, dh_). False when nothing is left.
bool clip_copy(int& dx, int& dy, int& w, int& h, int& sx, int& sy, int dw_, int dh_, int sw_, int sh_) {
  // An empty or negative size yields false, which BitBlt reports as success with nothing copied.
  if (w <= 0 || h <= 0) return false;
  // Worked in 64 bits so dx + w near the int limits cannot wrap. Example: dx -3, sx 0, w 10, dw_
  // 5, sw_ 100 gives x0 3, x1 8, so dx 0, sx 3, w 5.
  int64_t x0 = 0, y0 = 0, x1 = w, y1 = h;  // offsets within the transfer
  x0 = std::max<int64_t>({x0, -int64_t{dx}, -int64_t{sx}});
  y0 = std::max<int64_t>({y0, -int64_t{dy}, -int64_t{sy}});
  x1 = std::min<int64_t>({x1, int64_t{dw_} - dx, int64_t{sw_} - sx});
  y1 = std::min<int64_t>({y1, int64_t{dh_} - dy, int64_t{sh_} - sy});
  if (x1 <= x0 || y1 <= y0) return false;
  dx += static_cast<int>(x0);
  dy += static_cast<int>(y0);
  sx += static_cast<int>(x0);
  sy += static_cast<int>(y0);
  w = static_cast<int>(x1 - x0);
  h = static_cast<int>(y1 - y0);
  return true;
}

// BLACKNESS and WHITENESS need no source; any rop other than WHITENESS fills black, and cairo
// clips the rectangle to the surface.
int fill_rop(KDRAW_HDC dst, int x, int y, int w, int h, uint32_t rop) {
  if (!KDraw__Begin(dst)) return 0;
  cairo_t* cr = dst->cr;
  cairo_save(cr);
  KDraw__SetSourceColor(cr, rop == KDRAW_WHITENESS ? 0x00FFFFFF : 0);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
  KDraw__End(dst);
  return 1;
}

}  // namespace

// Red is the low byte of a 0x00BBGGRR colour: 0x0000FF00 sets green to 1.0 and red and blue to 0.
void KDraw__SetSourceColor(cairo_t* cr, uint32_t color) {
  cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0);
}

// Fails for a null DC or one without a context (no pixmap, or one too large for cairo). Marking
// the surface dirty makes cairo drop anything it cached, since pixels may have been written
// directly since its last use.
bool KDraw__Begin(KDRAW_HDC dc) {
  if (!dc || !dc->cr) return false;
  if (cairo_status(dc->cr) != CAIRO_STATUS_SUCCESS) {
    // A failed call leaves a cairo context unusable: start a fresh one.
    cairo_destroy(dc->cr);
    // The new context has default state, so smoothing is switched off again.
    dc->cr = cairo_create(dc->surface);
    cairo_set_antialias(dc->cr, CAIRO_ANTIALIAS_NONE);
  }
  cairo_surface_mark_dirty(dc->surface);
  return true;
}

// Pushes pending cairo drawing into pixel memory so direct readers see it; only called after a
// successful KDraw__Begin, which guarantees a surface.
void KDraw__End(KDRAW_HDC dc) { cairo_surface_flush(dc->surface); }

KDRAW_HDC KDraw_CreateMemoryDC() { return new_dc(); }

KDRAW_HDC KDraw_CreateDCForSurface(cairo_surface_t* surface) {
  KDRAW_HDC dc = new_dc();
  // A null or failed surface leaves a DC with nothing to draw on, so its shape calls return 0.
  if (surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) attach_surface(dc, surface);
  return dc;
}

// Lowering the selection counts lets KDraw_DeleteObject and KDraw_DeletePixmap accept these
// objects again; detaching releases the context and the surface reference.
int KDraw_DeleteDC(KDRAW_HDC dc) {
  if (!dc) return 0;
  if (dc->pixmap) dc->pixmap->selected--;
  for (KDRAW_HGDIOBJ o : {dc->pen, dc->brush, dc->font})
    if (o) o->selected--;
  attach_surface(dc, nullptr);
  delete dc;
  return 1;
}

KDRAW_HPIXMAP KDraw_SelectPixmap(KDRAW_HDC dc, KDRAW_HPIXMAP pm) {
  if (!dc) return nullptr;
  KDRAW_HPIXMAP old = dc->pixmap;
  if (old) old->selected--;
  dc->pixmap = pm;
  if (pm) pm->selected++;
  // A null pm detaches, leaving the memory DC with nothing to draw on.
  attach_surface(dc, pm ? pm->surface : nullptr);
  if (pm && !pm->surface) {
    // Too large for cairo: keep direct access for block transfers.
    dc->data = reinterpret_cast<unsigned char*>(pm->bits);
    // Clamped so the stride width * 4 computed below stays within int.
    dc->width = static_cast<int>(std::min<uint32_t>(pm->width, 0x7FFFFFFF / 4));
    dc->height = static_cast<int>(std::min<uint32_t>(pm->height, 0x7FFFFFFF));
    dc->stride = dc->width * 4;
  }
  return old;
}

KDRAW_HGDIOBJ KDraw_SelectObject(KDRAW_HDC dc, KDRAW_HGDIOBJ obj) {
  if (!dc || !obj) return nullptr;
  // Anything that is neither pen nor brush goes to the font slot.
  KDRAW_HGDIOBJ* slot = obj->kind == KDrawKind::pen ? &dc->pen : obj->kind == KDrawKind::brush ? &dc->brush : &dc->font;
  KDRAW_HGDIOBJ old = *slot;
  // Reselecting the current object returns it without touching its count, so the count is not
  // raised twice.
  if (old == obj) return old;
  obj->selected++;
  if (old) old->selected--;
  *slot = obj;
  return old;
}

KDRAW_HGDIOBJ KDraw_GetCurrentPen(KDRAW_HDC dc) { return dc ? dc->pen : nullptr; }
KDRAW_HGDIOBJ KDraw_GetCurrentBrush(KDRAW_HDC dc) { return dc ? dc->brush : nullptr; }
KDRAW_HGDIOBJ KDraw_GetCurrentFont(KDRAW_HDC dc) { return dc ? dc->font : nullptr; }
int32_t KDraw_GetDCWidth(KDRAW_HDC dc) { return dc ? dc->width : 0; }
int32_t KDraw_GetDCHeight(KDRAW_HDC dc) { return dc ? dc->height : 0; }
cairo_surface_t* KDraw_GetDCSurface(KDRAW_HDC dc) { return dc ? dc->surface : nullptr; }

int32_t KDraw_SetBkMode(KDRAW_HDC dc, int32_t mode) {
  // An unknown mode is refused and the current mode kept; 0 is never a valid mode, so callers can
  // tell.
  if (!dc || (mode != KDRAW_TRANSPARENT && mode != KDRAW_OPAQUE)) return 0;
  return std::exchange(dc->bk_mode, mode);
}
uint32_t KDraw_SetBkColor(KDRAW_HDC dc, uint32_t color) {
  // The top byte is dropped; the null-DC result 0xFFFFFFFF can never equal a stored colour, whose
  // top byte is always 0.
  return dc ? std::exchange(dc->bk_color, color & 0x00FFFFFF) : 0xFFFFFFFF;
}
uint32_t KDraw_SetTextColor(KDRAW_HDC dc, uint32_t color) {
  return dc ? std::exchange(dc->text_color, color & 0x00FFFFFF) : 0xFFFFFFFF;
}
int32_t KDraw_GetBkMode(KDRAW_HDC dc) { return dc ? dc->bk_mode : 0; }
uint32_t KDraw_GetBkColor(KDRAW_HDC dc) { return dc ? dc->bk_color : 0; }
uint32_t KDraw_GetTextColor(KDRAW_HDC dc) { return dc ? dc->text_color : 0; }

// ---- block transfers ---------------------------------------------------------

int KDraw_BitBlt(KDRAW_HDC dst, int x, int y, int w, int h, KDRAW_HDC src, int sx, int sy, uint32_t rop) {
  if (!dst) return 0;
  if (rop == KDRAW_BLACKNESS || rop == KDRAW_WHITENESS) return fill_rop(dst, x, y, w, h, rop);
  // Other raster operations, and a missing source, are refused.
  if (rop != KDRAW_SRCCOPY || !src) return 0;
  if (!clip_copy(x, y, w, h, sx, sy, dst->width, dst->height, src->width, src->height)) return 1;
  // With pixel memory on both sides, both surfaces are flushed so pending cairo drawing is in
  // memory, then rows are copied directly.
  if (dst->data && src->data) {
    if (src->surface) cairo_surface_flush(src->surface);
    if (dst->surface) cairo_surface_flush(dst->surface);
    // Compares memory, so one pixmap selected into two DCs also counts as the same.
    const bool same = dst->data == src->data;
    const size_t bytes = static_cast<size_t>(w) * 4;
    // When destination rows lie below source rows in one buffer, copying bottom up reads each row
    // before it is overwritten: with sy 0, y 1, h 2, copying top down would overwrite row 1 before
    // it reaches row 2. memmove handles overlap within a row.
    if (same && y > sy) {
      for (int r = h - 1; r >= 0; --r) std::memmove(row_of(dst, y + r) + x, row_of(src, sy + r) + sx, bytes);
    } else {
      for (int r = 0; r < h; ++r) std::memmove(row_of(dst, y + r) + x, row_of(src, sy + r) + sx, bytes);
    }
    // An RGB24 source's top byte is not defined, while an ARGB32 destination needs it as alpha, so
    // copied pixels are made opaque.
    if (dst->alpha && !src->alpha) {
      for (int r = 0; r < h; ++r) {
        uint32_t* d = row_of(dst, y + r) + x;
        for (int i = 0; i < w; ++i) d[i] |= 0xFF000000u;
      }
    }
    // The pixels changed behind cairo's back, so it must reread them.
    if (dst->surface) cairo_surface_mark_dirty(dst->surface);
    return 1;
  }
  if (!dst->cr || !src->surface) return 0;
  cairo_t* cr = dst->cr;
  cairo_save(cr);
  // SOURCE replaces destination pixels, alpha included, instead of blending; the offset x - sx
  // puts source point (sx, sy) on (x, y).
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, src->surface, x - sx, y - sy);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_flush(dst->surface);
  return 1;
}

int KDraw_StretchBlt(KDRAW_HDC dst, int x, int y, int w, int h, KDRAW_HDC src, int sx, int sy, int sw, int sh,
                     uint32_t rop) {
  if (!dst) return 0;
  if (rop == KDRAW_BLACKNESS || rop == KDRAW_WHITENESS)
    return fill_rop(dst, std::min(x, x + w), std::min(y, y + h), std::abs(w), std::abs(h), rop);
  if (rop != KDRAW_SRCCOPY || !src) return 0;
  // A zero size on either side transfers nothing and counts as success.
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return 1;
  const int dx0 = std::min(x, x + w), dy0 = std::min(y, y + h);
  const int dw = std::abs(w), dh = std::abs(h);
  const int sx0 = std::min(sx, sx + sw), sy0 = std::min(sy, sy + sh);
  const int sa = std::abs(sw), sb = std::abs(sh);
  // A mirror happens when exactly one side is negative: w -10 with sw 10 covers x - 10 .. x - 1
  // reversed, while both negative cancel out.
  const bool flip_x = (w < 0) != (sw < 0), flip_y = (h < 0) != (sh < 0);
  if (dst->data && src->data) {
    if (src->surface) cairo_surface_flush(src->surface);
    if (dst->surface) cairo_surface_flush(dst->surface);
    // Source column / row of each destination pixel centre (nearest pixel).
    std::vector<int> cols(dw), rows(dh);
    for (int i = 0; i < dw; ++i) {
      // Index of the source pixel under the centre of destination pixel i, always below sa. With
      // sa 3 and dw 6, i = 0..5 give 0, 0, 1, 1, 2, 2.
      const int t = static_cast<int>((2 * int64_t{i} + 1) * sa / (2 * int64_t{dw}));
      cols[i] = sx0 + (flip_x ? sa - 1 - t : t);
    }
    for (int j = 0; j < dh; ++j) {
      const int t = static_cast<int>((2 * int64_t{j} + 1) * sb / (2 * int64_t{dh}));
      rows[j] = sy0 + (flip_y ? sb - 1 - t : t);
    }
    // Read everything first so a transfer within one surface sees the old picture.
    std::vector<uint32_t> tmp(static_cast<size_t>(dw) * dh);
    std::vector<uint8_t> ok(static_cast<size_t>(dw) * dh);
    for (int j = 0; j < dh; ++j) {
      const int r = rows[j];
      if (r < 0 || r >= src->height) continue;
      const uint32_t* s = row_of(src, r);
      for (int i = 0; i < dw; ++i) {
        const int c = cols[i];
        if (c < 0 || c >= src->width) continue;
        tmp[static_cast<size_t>(j) * dw + i] = s[c];
        ok[static_cast<size_t>(j) * dw + i] = 1;
      }
    }
    for (int j = 0; j < dh; ++j) {
      const int yy = dy0 + j;
      if (yy < 0 || yy >= dst->height) continue;
      uint32_t* d = row_of(dst, yy);
      for (int i = 0; i < dw; ++i) {
        const int xx = dx0 + i;
        if (xx < 0 || xx >= dst->width || !ok[static_cast<size_t>(j) * dw + i]) continue;
        d[xx] = tmp[static_cast<size_t>(j) * dw + i] | (dst->alpha && !src->alpha ? 0xFF000000u : 0u);
      }
    }
    if (dst->surface) cairo_surface_mark_dirty(dst->surface);
    return 1;
  }
  if (!dst->cr || !src->surface) return 0;
  cairo_t* cr = dst->cr;
  cairo_save(cr);
  cairo_rectangle(cr, dx0, dy0, dw, dh);
  cairo_clip(cr);
  // The negative scale mirrors about the far edge the translation moves to, and the clip limits
  // painting to the destination rectangle.
  cairo_translate(cr, dx0 + (flip_x ? dw : 0), dy0 + (flip_y ? dh : 0));
  cairo_scale(cr, (flip_x ? -1.0 : 1.0) * dw / sa, (flip_y ? -1.0 : 1.0) * dh / sb);
  cairo_set_source_surface(cr, src->surface, -sx0, -sy0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  // Beyond the source surface the edge pixels are repeated instead of reading as transparent.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_flush(dst->surface);
  return 1;
}

// ---- windows -----------------------------------------------------------------

KDRAW_HDC KDraw_GetDC(KDRAW_HWND wnd) { return wnd ? wnd->GetDC() : nullptr; }

// A null window or DC yields 0 without calling the window.
int KDraw_ReleaseDC(KDRAW_HWND wnd, KDRAW_HDC dc) { return wnd && dc ? wnd->ReleaseDC(dc) : 0; }
