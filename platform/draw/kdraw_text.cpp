// Fonts and text through pango + fontconfig.
//
// Face names are mapped through a table of common proprietary faces to
// installed look-alikes, tried in order by fontconfig; a face that cannot draw
// Latin letters is replaced by DejaVu Sans: one without glyphs for 'A' and
// 'a', or a symbol face, known by its encoding (a Microsoft symbol character
// map, or a font-specific Type 1 / CFF encoding as the PostScript symbol and
// dingbat faces have, which put Greek letters or ornaments on Latin codes). A positive height
// is the cell height: the em size is H * H / (ascent + descent measured at
// em = H). A width stretches the glyphs horizontally by width / average
// character width. All pango calls are serialised by one mutex.
#include <pango/pangocairo.h>
#include <cairo-ft.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "platform/draw/kdraw_internal.h"

namespace {

// Every pango and fontconfig call in this file runs under this one lock.
std::mutex& pango_mutex() {
  static std::mutex m;
  return m;
}

// One font map for the process, created under pango_mutex, released at exit.
PangoFontMap* font_map() {
  static PangoFontMap* fm = [] {
    PangoFontMap* m = pango_cairo_font_map_new();
    // The lambda uses fm without capturing it, which works because fm is a static; the unref takes
    // the lock so it cannot race with a late drawing call.
    std::atexit([] {
      std::lock_guard<std::mutex> lock(pango_mutex());
      g_object_unref(fm);
    });
    return m;
  }();
  return fm;
}

cairo_font_options_t* measure_options() {
  // Unrounded metrics, so the em size for a cell height is exact.
  static cairo_font_options_t* o = [] {
    cairo_font_options_t* m = cairo_font_options_create();
    cairo_font_options_set_hint_style(m, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(m, CAIRO_HINT_METRICS_OFF);
    return m;
  }();
  return o;
}

// Both option sets are built once and shared by every context; sharp is a copy of smooth with only
// anti-aliasing turned off, so they hint alike.
cairo_font_options_t* font_options(bool antialias) {
  static cairo_font_options_t* smooth = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    return o;
  }();
  static cairo_font_options_t* sharp = [] {
    cairo_font_options_t* o = cairo_font_options_copy(smooth);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
    return o;
  }();
  return antialias ? smooth : sharp;
}

// Every caller here holds pango_mutex and unrefs the context when done. The resolution is fixed at
// 96 so sizes are in pixels.
PangoContext* new_context(bool antialias, bool measuring = false) {
  PangoContext* ctx = pango_font_map_create_context(font_map());
  pango_cairo_context_set_resolution(ctx, 96.0);
  pango_cairo_context_set_font_options(ctx, measuring ? measure_options() : font_options(antialias));
  return ctx;
}

// min_weight raises the requested weight to at least that value; 0 leaves it unchanged.
struct FaceEntry {
  const char* asked;     // face name as callers give it (case-insensitive)
  const char* families;  // fontconfig families, tried in order
  int min_weight;        // heavy faces
  PangoStretch stretch;
};

// The first case-insensitive match wins, and its list replaces the caller's face name entirely, so
// kFallbackFamilies is not appended to matched names.
const FaceEntry kFaces[] = {
    {"Courier New", "Liberation Mono,Cousine,DejaVu Sans Mono,Monospace", 0, PANGO_STRETCH_NORMAL},
    {"Courier", "Liberation Mono,DejaVu Sans Mono,Monospace", 0, PANGO_STRETCH_NORMAL},
    {"Consolas", "DejaVu Sans Mono,Liberation Mono,Monospace", 0, PANGO_STRETCH_NORMAL},
    {"Lucida Console", "DejaVu Sans Mono,Liberation Mono,Monospace", 0, PANGO_STRETCH_NORMAL},
    {"Arial", "Liberation Sans,Arimo,DejaVu Sans,Sans", 0, PANGO_STRETCH_NORMAL},
    {"Helvetica", "Liberation Sans,DejaVu Sans,Sans", 0, PANGO_STRETCH_NORMAL},
    {"Arial Narrow", "Liberation Sans Narrow,DejaVu Sans Condensed,Sans", 0, PANGO_STRETCH_CONDENSED},
    {"Impact", "Liberation Sans Narrow,DejaVu Sans Condensed,Liberation Sans,DejaVu Sans", 700,
     PANGO_STRETCH_CONDENSED},
    {"Times New Roman", "Liberation Serif,Tinos,DejaVu Serif,Serif", 0, PANGO_STRETCH_NORMAL},
    {"Segoe UI", "DejaVu Sans,Liberation Sans,Sans", 0, PANGO_STRETCH_NORMAL},
    {"Tahoma", "DejaVu Sans,Liberation Sans,Sans", 0, PANGO_STRETCH_NORMAL},
    {"Verdana", "DejaVu Sans,Liberation Sans,Sans", 0, PANGO_STRETCH_NORMAL},
    {"MS Sans Serif", "DejaVu Sans,Liberation Sans,Sans", 0, PANGO_STRETCH_NORMAL},
    {"MS Shell Dlg", "DejaVu Sans,Liberation Sans,Sans", 0, PANGO_STRETCH_NORMAL},
    {"System", "DejaVu Sans,Sans", 0, PANGO_STRETCH_NORMAL},
};
// Appended after an unknown face name, and used alone for an empty name or for a face that cannot
// draw Latin letters.
const char kFallbackFamilies[] = "DejaVu Sans,Liberation Sans,Sans";

// UTF-8 of a wide string; code points that cannot be encoded become U+FFFD
// and zeros are dropped.
std::string to_utf8(const wchar_t* text, size_t n) {
  std::string out;
  // The reserve is only a hint; non-ASCII text needs more bytes.
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (c == 0) continue;
    if constexpr (sizeof(wchar_t) == 2) {
      // A high surrogate followed by a low one is joined: 0xD83D, 0xDE00 gives 0x10000 + (0x3D <<
      // 10) + 0x200 = 0x1F600.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
        const uint32_t lo = static_cast<uint32_t>(text[i + 1]);
        if (lo >= 0xDC00 && lo < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
          ++i;
        }
      }
    }
    // A surrogate left unpaired after the join, or a value past U+10FFFF, is replaced.
    if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) c = 0xFFFD;
    char buf[6];
    const int len = g_unichar_to_utf8(c, buf);
    out.append(buf, static_cast<size_t>(len));
  }
  return out;
}

size_t text_length(const wchar_t* text, int length) {
  if (!text) return 0;
  // A negative length means the text ends at its terminator; null text has length 0.
  return length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
}

bool same_name(const std::string& a, const char* b) { return g_ascii_strcasecmp(a.c_str(), b) == 0; }

PangoFont* load(PangoContext* ctx, const PangoFontDescription* desc) {
  return pango_font_map_load_font(font_map(), ctx, desc);
}

bool is_symbol_face(PangoFont* f) {
  cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(f));
  // Only FreeType-backed fonts are inspected; any other font type is treated as not being a symbol
  // face.
  if (!scaled || cairo_scaled_font_get_type(scaled) != CAIRO_FONT_TYPE_FT) return false;
  // The face is locked only while its charmaps are read, and unlocked on the one path that locked
  // it.
  FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
  if (!face) return false;
  bool symbol = false;
  for (int i = 0; i < face->num_charmaps; ++i) {
    const FT_Encoding e = face->charmaps[i]->encoding;
    if (e == FT_ENCODING_MS_SYMBOL || e == FT_ENCODING_ADOBE_CUSTOM) symbol = true;
  }
  cairo_ft_scaled_font_unlock_face(scaled);
  return symbol;
}

bool draws_latin(PangoFont* f) {
  // A font that failed to load also counts as not drawing Latin, which sends the caller to the
  // fallback families.
  return f && pango_font_has_char(f, 'A') && pango_font_has_char(f, 'a') && !is_symbol_face(f);
}

struct Measured {
  double ascent, descent, approx_width;
};
Measured measure(PangoFont* f) {
  // Pango reports metrics in Pango units; dividing by PANGO_SCALE gives pixels at the context's
  // resolution.
  PangoFontMetrics* m = pango_font_get_metrics(f, nullptr);
  Measured r{pango_font_metrics_get_ascent(m) / double{PANGO_SCALE},
             pango_font_metrics_get_descent(m) / double{PANGO_SCALE},
             pango_font_metrics_get_approximate_char_width(m) / double{PANGO_SCALE}};
  pango_font_metrics_unref(m);
  return r;
}

// A layout of one text in a font on a context.
PangoLayout* make_layout(PangoContext* ctx, const _KDRAW_OBJECT* font, const std::string& utf8, bool single) {
  PangoLayout* layout = pango_layout_new(ctx);
  pango_layout_set_font_description(layout, font->face.desc);
  pango_layout_set_single_paragraph_mode(layout, single);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  // Underline and strike-out attributes without a range cover the whole text.
  if (font->logfont.underline || font->logfont.strike_out) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (font->logfont.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font->logfont.strike_out) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  return layout;
}

const _KDRAW_OBJECT* font_of(KDRAW_HDC dc) { return dc->font; }

int scaled_width(const _KDRAW_OBJECT* font, int pango_width_px) {
  // The layout is measured unstretched, so widths are scaled by the font's x scale; 100 pixels at
  // 0.8 becomes 80.
  return static_cast<int>(std::lround(pango_width_px * font->face.metrics.x_scale));
}

// Draws a layout with its top-left corner at (x, y) of the cell (the first
// baseline at y + ascent), stretched by the font's x scale.
void show_layout(KDRAW_HDC dc, PangoLayout* layout, const _KDRAW_OBJECT* font, double x, double y) {
  cairo_t* cr = dc->cr;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // The escapement is in tenths of a degree and is negated because y grows downward; 900 turns the
  // text a quarter turn counter-clockwise on screen.
  if (font->logfont.escapement) cairo_rotate(cr, -font->logfont.escapement * M_PI / 1800.0);
  // The stretch comes after the rotation, so it acts along the text direction.
  cairo_scale(cr, font->face.metrics.x_scale, 1.0);
  const double baseline = pango_layout_get_baseline(layout) / double{PANGO_SCALE};
  // Puts pango's first baseline at the font's ascent below y, so every font lines up on the cell
  // top.
  cairo_move_to(cr, 0, font->face.metrics.ascent - baseline);
  KDraw__SetSourceColor(cr, dc->text_color);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

void fill_background(KDRAW_HDC dc, double x, double y, double w, double h) {
  cairo_t* cr = dc->cr;
  // Save and restore keep the caller's path and source colour unchanged.
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, w, h);
  KDraw__SetSourceColor(cr, dc->bk_color);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Removes '&' prefix marks: "&x" -> "x" underlined, "&&" -> "&". Byte ranges
// of the marked characters (in the UTF-8 result) go to marks.
std::string strip_prefixes(const std::string& in, std::vector<std::pair<int, int>>& marks) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    // A lone '&' at the end is kept as text.
    if (in[i] == '&' && i + 1 < in.size()) {
      ++i;
      if (in[i] != '&') {
        const int start = static_cast<int>(out.size());
        size_t end = i + 1;
        while (end < in.size() && (static_cast<unsigned char>(in[end]) & 0xC0) == 0x80) ++end;
        out.append(in, i, end - i);
        // For example, "&File" gives "File" with the mark (0, 1), and "a&&b" gives "a&b" with no
        // mark.
        marks.emplace_back(start, static_cast<int>(out.size()));
        i = end - 1;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return out;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps a little of its configuration unreachable until FcFini,
// which cannot run while cairo still caches faces; OpenSSL's per-thread state
// of an update check still waiting on the network when the process ends is
// never handed back. Neither is our leak to report. (The one suppression list
// of every program that links the drawing layer.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcrypto.so\n"; }
#endif

void KDraw__ResolveFont(_KDRAW_OBJECT* o) {
  const _KDRAW_LOGFONT& lf = o->logfont;
  // The whole resolution holds the pango lock, including every font load below.
  std::lock_guard<std::mutex> lock(pango_mutex());
  const std::string asked = to_utf8(lf.face_name, text_length(lf.face_name, -1));
  // An unknown face name is tried first, followed by the fallback families.
  std::string families = asked.empty() ? std::string(kFallbackFamilies) : asked + "," + kFallbackFamilies;
  // A weight of 0 or less means normal; any other value is clamped to 100 through 1000.
  int weight = lf.weight > 0 ? std::clamp(lf.weight, 100, 1000) : KDRAW_FW_NORMAL;
  PangoStretch stretch = PANGO_STRETCH_NORMAL;
  for (const FaceEntry& e : kFaces) {
    if (same_name(asked, e.asked)) {
      families = e.families;
      weight = std::max(weight, e.min_weight);
      stretch = e.stretch;
      break;
    }
  }
  KDrawFontFace& face = o->face;
  face.antialias = lf.quality != KDRAW_NONANTIALIASED_QUALITY;
  face.desc = pango_font_description_new();
  pango_font_description_set_family(face.desc, families.c_str());
  pango_font_description_set_weight(face.desc, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(face.desc, lf.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_stretch(face.desc, stretch);

  PangoContext* ctx = new_context(face.antialias, true);
  // A positive height is a cell height and 0 means a 16-pixel cell. A negative height sets cell to
  // 0, meaning the em size is given directly as -height.
  const int cell = lf.height > 0 ? lf.height : lf.height == 0 ? 16 : 0;
  double em = lf.height < 0 ? -static_cast<double>(lf.height) : cell;
  pango_font_description_set_absolute_size(face.desc, em * PANGO_SCALE);
  PangoFont* f = load(ctx, face.desc);
  // When the chosen face cannot draw Latin letters, the family list is replaced by the fallback
  // families only.
  if (!draws_latin(f)) {
    if (f) g_object_unref(f);
    pango_font_description_set_family(face.desc, kFallbackFamilies);
    f = load(ctx, face.desc);
  }
  if (f && cell > 0) {
    const Measured m = measure(f);
    if (m.ascent + m.descent > 0) {
      // For height 20, when ascent plus descent measure 23 at em 20, the em becomes 400 / 23,
      // about 17.39. The em never drops below 1.
      em = std::max(1.0, em * em / (m.ascent + m.descent));
      pango_font_description_set_absolute_size(face.desc, em * PANGO_SCALE);
      g_object_unref(f);
      // The font is loaded again at the corrected size, so the final metrics match the em that is
      // stored.
      f = load(ctx, face.desc);
    }
  }
  _KDRAW_FONT_METRICS& fm = face.metrics;
  fm.em_size = em;
  fm.x_scale = 1.0;
  if (f) {
    const Measured m = measure(f);
    fm.ascent = static_cast<int32_t>(std::lround(m.ascent));
    fm.descent = static_cast<int32_t>(std::lround(m.descent));
    if (cell > 0) {
      fm.height = cell;
      // The ascent is capped at the cell and the descent takes the rest, so ascent plus descent
      // always equals the requested cell height.
      fm.ascent = std::min(fm.ascent, cell);
      fm.descent = cell - fm.ascent;
    } else {
      fm.height = fm.ascent + fm.descent;
    }
    fm.ave_char_width = static_cast<int32_t>(std::lround(m.approx_width));
    if (lf.width > 0 && m.approx_width > 0) {
      // For a requested width of 8 and a measured average of 10, x_scale is 0.8 and every drawn or
      // measured width is multiplied by it.
      fm.x_scale = lf.width / m.approx_width;
      fm.ave_char_width = lf.width;
    }
    PangoFontDescription* used = pango_font_describe(f);
    const char* fam = pango_font_description_get_family(used);
    // Records the family pango actually loaded, which can differ from every name that was asked
    // for.
    face.family = fam ? fam : "";
    pango_font_description_free(used);
    g_object_unref(f);
  } else {
    // Without a font the metrics are estimated: a 16-pixel cell gives ascent 12, descent 4 and
    // average width 8; a negative height gives a 1-pixel cell.
    fm.height = std::max(cell, 1);
    fm.ascent = fm.height * 4 / 5;
    fm.descent = fm.height - fm.ascent;
    fm.ave_char_width = lf.width > 0 ? lf.width : fm.height / 2;
  }
  g_object_unref(ctx);
}

void KDraw__ReleaseFont(_KDRAW_OBJECT* o) {
  // Setting desc to null makes a second release do nothing.
  if (o->face.desc) pango_font_description_free(o->face.desc);
  o->face.desc = nullptr;
}

int KDraw_GetTextExtent(KDRAW_HDC dc, const wchar_t* text, int length, _KDRAW_SIZE* size) {
  if (!dc || !size) return 0;
  const _KDRAW_OBJECT* font = font_of(dc);
  const size_t n = text_length(text, length);
  size->cx = 0;
  // The height is always the font's cell height, even for empty text; only the width is measured.
  size->cy = font->face.metrics.height;
  if (n == 0) return 1;
  // The text is converted before the lock is taken, keeping the locked section short.
  const std::string utf8 = to_utf8(text, n);
  std::lock_guard<std::mutex> lock(pango_mutex());
  PangoContext* ctx = new_context(font->face.antialias);
  PangoLayout* layout = make_layout(ctx, font, utf8, true);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  size->cx = scaled_width(font, logical.width);
  g_object_unref(layout);
  g_object_unref(ctx);
  return 1;
}

int KDraw_TextOut(KDRAW_HDC dc, int x, int y, const wchar_t* text, int length) {
  if (!KDraw__Begin(dc)) return 0;
  const _KDRAW_OBJECT* font = font_of(dc);
  const size_t n = text_length(text, length);
  if (n > 0) {
    const std::string utf8 = to_utf8(text, n);
    std::lock_guard<std::mutex> lock(pango_mutex());
    PangoContext* ctx = new_context(font->face.antialias);
    PangoLayout* layout = make_layout(ctx, font, utf8, true);
    // The background is filled only for unrotated text, because the rectangle is axis-aligned.
    if (dc->bk_mode == KDRAW_OPAQUE && font->logfont.escapement == 0) {
      PangoRectangle logical;
      pango_layout_get_pixel_extents(layout, nullptr, &logical);
      fill_background(dc, x, y, scaled_width(font, logical.width), font->face.metrics.height);
    }
    show_layout(dc, layout, font, x, y);
    g_object_unref(layout);
    g_object_unref(ctx);
  }
  KDraw__End(dc);
  return 1;
}

int KDraw_DrawTextEx(KDRAW_HDC dc, const wchar_t* text, int length, _KDRAW_RECT* rect, uint32_t format,
                     _KDRAW_DRAWTEXTPARAMS* params) {
  if (!dc || !rect) return 0;
  const bool calc = format & KDRAW_DT_CALCRECT;
  // Measuring with DT_CALCRECT needs no drawing target.
  if (!calc && !KDraw__Begin(dc)) return 0;
  const _KDRAW_OBJECT* font = font_of(dc);
  const size_t n = text_length(text, length);
  const bool single = format & KDRAW_DT_SINGLELINE;
  std::vector<std::pair<int, int>> marks;
  std::string utf8 = to_utf8(text, n);
  if (!(format & KDRAW_DT_NOPREFIX)) utf8 = strip_prefixes(utf8, marks);

  // Margins narrow the area the text is laid out in, but the clip below still uses the full
  // rectangle.
  const int left = rect->left + (params ? params->left_margin : 0);
  const int right = rect->right - (params ? params->right_margin : 0);
  const int width = right - left, height = rect->bottom - rect->top;
  int text_w = 0, text_h = 0, x = left, y = rect->top;
  {
    std::lock_guard<std::mutex> lock(pango_mutex());
    PangoContext* ctx = new_context(font->face.antialias);
    PangoLayout* layout = make_layout(ctx, font, utf8, single);
    if (!marks.empty()) {
      PangoAttrList* attrs = pango_layout_get_attributes(layout);
      attrs = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
      for (const auto& [start, end] : marks) {
        PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        a->start_index = static_cast<guint>(start);
        a->end_index = static_cast<guint>(end);
        pango_attr_list_insert(attrs, a);
      }
      pango_layout_set_attributes(layout, attrs);
      pango_attr_list_unref(attrs);
    }
    // Centre takes precedence over right when both flags are set.
    const PangoAlignment align = (format & KDRAW_DT_CENTER)  ? PANGO_ALIGN_CENTER
                                 : (format & KDRAW_DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout, align);
    const bool wrap = (format & KDRAW_DT_WORDBREAK) && !single && width > 0;
    if (wrap) {
      // The wrap width is divided by x_scale because the layout is drawn stretched; 80 pixels at
      // 0.8 gives pango a width of 100.
      pango_layout_set_width(layout, static_cast<int>(width / font->face.metrics.x_scale * PANGO_SCALE));
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    text_w = scaled_width(font, logical.width);
    // One line takes the font's cell height; several lines take pango's logical height.
    text_h = pango_layout_get_line_count(layout) <= 1 ? font->face.metrics.height : logical.height;
    if (!wrap) {
      // Lines are aligned among themselves by pango; place the block.
      if (format & KDRAW_DT_CENTER) x = left + (width - text_w) / 2;
      else if (format & KDRAW_DT_RIGHT) x = right - text_w;
    } else {
      x = left;
    }
    // Vertical centring and bottom placement apply only to single-line text.
    if (single && (format & KDRAW_DT_VCENTER)) y = rect->top + (height - text_h) / 2;
    else if (single && (format & KDRAW_DT_BOTTOM)) y = rect->bottom - text_h;
    if (!calc && n > 0) {
      cairo_t* cr = dc->cr;
      cairo_save(cr);
      if (!(format & KDRAW_DT_NOCLIP)) {
        cairo_rectangle(cr, rect->left, rect->top, static_cast<double>(rect->right) - rect->left,
                        static_cast<double>(rect->bottom) - rect->top);
        cairo_clip(cr);
      }
      if (dc->bk_mode == KDRAW_OPAQUE) {
        // With wrapping, pango aligns the lines inside its own width, so logical.x gives the
        // offset where the text block starts.
        const int bx = wrap ? left + scaled_width(font, logical.x) : x;
        fill_background(dc, bx, y, text_w, text_h);
      }
      show_layout(dc, layout, font, x, y);
      cairo_restore(cr);
    }
    g_object_unref(layout);
    g_object_unref(ctx);
  }
  // length_drawn is the count of wide characters taken from the input, counted before prefix marks
  // were removed.
  if (params) params->length_drawn = static_cast<uint32_t>(n);
  if (calc) {
    // The right edge is updated except for wrapped multi-line text, which keeps the caller's
    // width; the bottom is always updated.
    if (!(format & KDRAW_DT_WORDBREAK) || single)
      rect->right = rect->left + (params ? params->left_margin : 0) + text_w + (params ? params->right_margin : 0);
    rect->bottom = rect->top + text_h;
    return text_h;
  }
  KDraw__End(dc);
  // The result is the text height, or for single-line text that was centred or bottom-aligned, the
  // distance from the rectangle top to the bottom of the text.
  return (format & (KDRAW_DT_VCENTER | KDRAW_DT_BOTTOM)) && single ? y - rect->top + text_h : text_h;
}
