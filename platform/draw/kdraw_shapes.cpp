// Shapes and lines with GDI pixel coverage.
//
// Outlines of solid 1-pixel pens on pixel memory are rasterised here with
// Bresenham's algorithm (exact pixels, end point excluded); other outlines are
// cairo strokes through pixel centres (+0.5 for odd widths) without
// anti-aliasing. Fills without a pen use pixel-edge coordinates, so a filled
// area stops one pixel short to the right and bottom as GDI's does.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/draw/kdraw_internal.h"

namespace {

// A pen reduced to what the drawing code needs: whether anything is drawn, whether dashes are
// skipped, a width of at least 1, and an RGB colour.
struct Pen {
  bool none;
  bool solid;
  int width;
  uint32_t color;
  uint32_t style;
};

Pen pen_of(KDRAW_HDC dc) {
  const _KDRAW_LOGPEN& p = dc->pen->pen;
  Pen r{};
  // Only the low four bits, the line style, are kept; the remaining bits of the style word are
  // ignored.
  r.style = p.style & 0x0F;
  r.none = r.style == KDRAW_PS_NULL;
  // Pens wider than one pixel always draw solid, whatever dash style they ask for; inside-frame
  // pens also count as solid.
  r.solid = r.style == KDRAW_PS_SOLID || r.style == KDRAW_PS_INSIDEFRAME || p.width.x > 1;
  r.width = std::max(p.width.x, 1);
  r.color = p.color & 0x00FFFFFF;
  return r;
}

// Every brush style except hollow fills.
bool has_fill(KDRAW_HDC dc) { return dc->brush->brush.style != KDRAW_BS_HOLLOW; }

// Offset of a stroke path from the pixel-edge grid: pixel centres for odd widths.
double stroke_offset(const Pen& p) { return (p.width & 1) ? 0.5 : 0.0; }

// Bresenham's line, excluding (x1, y1); false when the line is too long to
// walk pixel by pixel (the caller strokes it with cairo instead).
bool bresenham(KDRAW_HDC dc, int x0, int y0, int x1, int y1, uint32_t color) {
  // dx is kept non-negative and dy non-positive, the form of Bresenham that covers all eight
  // octants with a single error term err = dx + dy.
  const int64_t dx = std::llabs(int64_t{x1} - x0), dy = -std::llabs(int64_t{y1} - y0);
  // dx - dy is the step count |dx| + |dy|. On a 100 x 100 target the limit is 4 * 200 + 64 = 864
  // steps. A longer line writes no pixels and is handed back to cairo.
  if (dx - dy > 4 * (int64_t{dc->width} + dc->height) + 64) return false;
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // The top byte is forced to 0xFF so direct writes leave opaque pixels in an alpha-keeping
  // target.
  const uint32_t word = KDraw_ColorToPixel(color) | 0xFF000000u;
  int64_t err = dx + dy;
  int64_t x = x0, y = y0;
  // The loop ends when it reaches the end point without plotting it. Off-surface points are
  // skipped but still walked, so a line crossing the surface edge stays exact.
  while (x != x1 || y != y1) {
    if (x >= 0 && y >= 0 && x < dc->width && y < dc->height)
      reinterpret_cast<uint32_t*>(dc->data + static_cast<size_t>(y) * dc->stride)[x] = word;
    const int64_t e2 = 2 * err;
    // Both branches can fire in the same pass, which produces a diagonal step.
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return true;
}

// Sets up cairo to stroke with the pen's width, ends and colour.
void set_stroke(KDRAW_HDC dc, const Pen& p) {
  // Wide pens get round caps and joins; 1-pixel pens get butt caps and miter joins. Any dash left
  // from earlier is cleared.
  cairo_t* cr = dc->cr;
  cairo_set_line_width(cr, p.width);
  if (p.width > 1) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  } else {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  }
  cairo_set_dash(cr, nullptr, 0, 0);
  KDraw__SetSourceColor(cr, p.color);
}

void set_dashes(cairo_t* cr, uint32_t style) {
  // Dash lengths are fixed in pixels and do not grow with pen width; styles not listed leave the
  // line solid.
  static const double dash[] = {18, 6}, dot[] = {3, 3}, dashdot[] = {9, 6, 3, 6}, dashdotdot[] = {9, 3, 3, 3, 3, 3};
  switch (style) {
    case KDRAW_PS_DASH: cairo_set_dash(cr, dash, 2, 0); break;
    case KDRAW_PS_DOT: cairo_set_dash(cr, dot, 2, 0); break;
    case KDRAW_PS_DASHDOT: cairo_set_dash(cr, dashdot, 4, 0); break;
    case KDRAW_PS_DASHDOTDOT: cairo_set_dash(cr, dashdotdot, 6, 0); break;
    default: break;
  }
}

// Strokes the current path with the pen (dashes over the background colour
// in opaque mode) and clears the path.
void stroke_path(KDRAW_HDC dc, const Pen& p) {
  cairo_t* cr = dc->cr;
  set_stroke(dc, p);
  if (!p.solid) {
    // In opaque mode the whole path is first stroked solid in the background colour, so the gaps
    // between dashes show that colour. In transparent mode the gaps are left untouched.
    if (dc->bk_mode == KDRAW_OPAQUE) {
      KDraw__SetSourceColor(cr, dc->bk_color);
      cairo_stroke_preserve(cr);
      KDraw__SetSourceColor(cr, p.color);
    }
    set_dashes(cr, p.style);
  }
  cairo_stroke(cr);
  // The dash is cleared so the next fill or stroke on this cairo context is not dashed.
  cairo_set_dash(cr, nullptr, 0, 0);
}

cairo_pattern_t* hatch_pattern(uint32_t hatch, uint32_t color) {
  // An 8 x 8 ARGB tile whose off pixels are fully transparent, so only the hatch lines cover what
  // lies below. The default case draws both diagonals.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  auto* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const uint32_t word = KDraw_ColorToPixel(color) | 0xFF000000u;
  for (int y = 0; y < 8; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < 8; ++x) {
      bool on = false;
      switch (hatch) {
        case KDRAW_HS_HORIZONTAL: on = y == 7; break;
        case KDRAW_HS_VERTICAL: on = x == 7; break;
        case KDRAW_HS_FDIAGONAL: on = x == y; break;
        case KDRAW_HS_BDIAGONAL: on = x + y == 7; break;
        case KDRAW_HS_CROSS: on = x == 7 || y == 7; break;
        default: on = x == y || x + y == 7; break;
      }
      row[x] = on ? word : 0;
    }
  }
  // Tells cairo that the pixels were written directly, before the tile is used as a source.
  cairo_surface_mark_dirty(s);
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(s);
  // The pattern keeps its own reference, so dropping the surface here does not free the tile.
  cairo_surface_destroy(s);
  // Repeat tiles the hatch across the fill; nearest filtering keeps its lines one pixel sharp.
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  return pat;
}

// Fills the current path with a brush record's paint and keeps the path.
void fill_with(KDRAW_HDC dc, const _KDRAW_LOGBRUSH& b) {
  cairo_t* cr = dc->cr;
  if (b.style == KDRAW_BS_HATCHED) {
    // Hatched fills in opaque mode paint the background colour under the hatch first, because the
    // tile's gaps are transparent.
    if (dc->bk_mode == KDRAW_OPAQUE) {
      KDraw__SetSourceColor(cr, dc->bk_color);
      cairo_fill_preserve(cr);
    }
    cairo_pattern_t* pat = hatch_pattern(static_cast<uint32_t>(b.hatch), b.color);
    cairo_set_source(cr, pat);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(pat);
    return;
  }
  KDraw__SetSourceColor(cr, b.color);
  // The path is preserved for the caller, and every caller clears it afterwards.
  cairo_fill_preserve(cr);
}

void ellipse_path(cairo_t* cr, double cx, double cy, double rx, double ry) {
  // The scale is undone by cairo_restore before any stroke, so it shapes only the path and never
  // widens the pen.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// Corners go clockwise on screen, starting at the top right, with a quarter arc each; cairo joins
// consecutive arcs with the straight edges. A zero or negative radius gives a plain rectangle.
void round_rect_path(cairo_t* cr, double x0, double y0, double x1, double y1, double rx, double ry) {
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    return;
  }
  const struct {
    double cx, cy, a0;
  } corners[4] = {
      {x1 - rx, y0 + ry, -M_PI / 2}, {x1 - rx, y1 - ry, 0}, {x0 + rx, y1 - ry, M_PI / 2}, {x0 + rx, y0 + ry, M_PI}};
  cairo_new_sub_path(cr);
  for (const auto& c : corners) {
    cairo_save(cr);
    cairo_translate(cr, c.cx, c.cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, c.a0, c.a0 + M_PI / 2);
    cairo_restore(cr);
  }
  cairo_close_path(cr);
}

void normalise(int& l, int& t, int& r, int& b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
}

// Direct pixel drawing needs a mapped target and a solid pen exactly one pixel wide.
bool can_bresenham(KDRAW_HDC dc, const Pen& p) { return dc->data && p.solid && p.width == 1; }

// Closed outline through points (pixel coordinates) with a 1-pixel pen.
bool bresenham_loop(KDRAW_HDC dc, const _KDRAW_POINT* pts, int n, bool closed, uint32_t color) {
  // Each segment leaves out its end point, which is the next segment's start, so shared corners
  // are drawn once. A closing segment ends on the first point, which is already drawn; an open
  // polyline leaves its last point undrawn.
  for (int i = 0; i + 1 < n; ++i)
    if (!bresenham(dc, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, color)) return false;
  if (closed && n > 1) return bresenham(dc, pts[n - 1].x, pts[n - 1].y, pts[0].x, pts[0].y, color);
  return true;
}

// Cuts the segment to the box [lo, hi]^2 (Liang-Barsky); false when nothing is left.
bool clip_segment(double& x0, double& y0, double& x1, double& y1, double lo, double hix, double hiy) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  // The same lo bounds x and y. For example, (-10, 5) to (10, 5) with lo 0, hix 8, hiy 8 gives t0
  // = 0.5 and t1 = 0.9, so the segment becomes (0, 5) to (8, 5).
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - lo, hix - x0, y0 - lo, hiy - y0};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to an edge is rejected only when it lies wholly outside that edge.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  x1 = x0 + t1 * dx, y1 = y0 + t1 * dy;
  x0 = ax, y0 = ay;
  return true;
}

// Open line path; segments far outside the surface are cut to it first
// (cairo's fixed-point coordinates would overflow).
void line_path(KDRAW_HDC dc, const _KDRAW_POINT* pts, int n, double off, double margin) {
  cairo_t* cr = dc->cr;
  cairo_new_path(cr);
  bool huge = false;
  // A coordinate beyond 2^20 in any point switches the whole polyline to clipped segments.
  for (int i = 0; i < n; ++i) huge = huge || std::abs(pts[i].x) > (1 << 20) || std::abs(pts[i].y) > (1 << 20);
  if (!huge) {
    cairo_move_to(cr, pts[0].x + off, pts[0].y + off);
    for (int i = 1; i < n; ++i) cairo_line_to(cr, pts[i].x + off, pts[i].y + off);
    return;
  }
  // In the clipped case each segment is its own sub-path, so joins between segments are not drawn;
  // segments that miss the widened box are dropped.
  for (int i = 0; i + 1 < n; ++i) {
    double x0 = pts[i].x + off, y0 = pts[i].y + off, x1 = pts[i + 1].x + off, y1 = pts[i + 1].y + off;
    if (!clip_segment(x0, y0, x1, y1, -margin, dc->width + margin, dc->height + margin)) continue;
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
  }
}

void poly_path(cairo_t* cr, const _KDRAW_POINT* pts, int n, double off, bool closed) {
  cairo_new_path(cr);
  cairo_move_to(cr, pts[0].x + off, pts[0].y + off);
  for (int i = 1; i < n; ++i) cairo_line_to(cr, pts[i].x + off, pts[i].y + off);
  if (closed) cairo_close_path(cr);
}

// Outline and fill of a polygon given by pixel-centre corners.
void draw_polygon(KDRAW_HDC dc, const _KDRAW_POINT* pts, int n, bool fill, cairo_fill_rule_t rule) {
  cairo_t* cr = dc->cr;
  const Pen p = pen_of(dc);
  if (fill) {
    cairo_set_fill_rule(cr, rule);
    // With a pen the fill runs through pixel centres, the same grid as the outline; without a pen
    // it uses pixel edges.
    poly_path(cr, pts, n, p.none ? 0.0 : 0.5, true);
    fill_with(dc, dc->brush->brush);
    cairo_new_path(cr);
  }
  if (p.none) return;
  if (can_bresenham(dc, p)) {
    // The surface is flushed before direct writes and marked dirty after them, so cairo's cached
    // state and the raw pixels agree.
    cairo_surface_flush(dc->surface);
    const bool ok = bresenham_loop(dc, pts, n, true, p.color);
    cairo_surface_mark_dirty(dc->surface);
    if (ok) return;
  }
  // Reached when direct drawing does not apply or a segment was too long.
  poly_path(cr, pts, n, stroke_offset(p), true);
  stroke_path(dc, p);
}

// Fills (with the brush) and strokes (with the pen) a closed curve built by
// make_path(offset) where offset is the shift from pixel edges.
template <class MakePath> void draw_closed_curve(KDRAW_HDC dc, bool fill, MakePath make_path) {
  cairo_t* cr = dc->cr;
  const Pen p = pen_of(dc);
  // Curves fill with the winding rule; only KDraw_Polygon uses even-odd.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  if (fill && has_fill(dc)) {
    cairo_new_path(cr);
    make_path(p.none ? 0.0 : 0.5);
    fill_with(dc, dc->brush->brush);
    cairo_new_path(cr);
  }
  if (!p.none) {
    cairo_new_path(cr);
    make_path(stroke_offset(p));
    stroke_path(dc, p);
  }
}

// Centre and radii of the ellipse inscribed in a GDI box, in pixel-centre coordinates.
struct Oval {
  double cx, cy, rx, ry;
};
Oval oval_of(int l, int t, int r, int b) {
  normalise(l, t, r, b);
  // Right and bottom are exclusive. For a box (0, 0, 10, 6) this gives centre (4.5, 2.5) and radii
  // (4.5, 2.5); after the 0.5 stroke offset the outline runs over pixel centres 0 to 9 and 0 to 5.
  // A box one pixel wide gives rx = 0.
  return {(l + r - 1) / 2.0, (t + b - 1) / 2.0, (r - 1 - l) / 2.0, (b - 1 - t) / 2.0};
}

// Pie (with_centre) or arc path on an oval, counter-clockwise on screen from the
// ray through (x1, y1) to the ray through (x2, y2).
void arc_path(cairo_t* cr, const Oval& o, double off, int x1, int y1, int x2, int y2, bool with_centre) {
  // The angles are taken after dividing by the radii, so they are angles on the unit circle that
  // the scale maps onto the oval.
  const double a1 = std::atan2((y1 - o.cy) / o.ry, (x1 - o.cx) / o.rx);
  double a2 = std::atan2((y2 - o.cy) / o.ry, (x2 - o.cx) / o.rx);
  // Equal start and end rays produce a full turn instead of an empty arc.
  if (a2 == a1) a2 = a1 - 2 * M_PI;
  cairo_save(cr);
  cairo_translate(cr, o.cx + off, o.cy + off);
  cairo_scale(cr, o.rx, o.ry);
  // A pie starts at the centre and is closed back to it, forming a wedge; an arc starts a fresh
  // sub-path so no line joins it to earlier points.
  if (with_centre) cairo_move_to(cr, 0, 0);
  else cairo_new_sub_path(cr);
  cairo_arc_negative(cr, 0, 0, 1, a1, a2);
  if (with_centre) cairo_close_path(cr);
  cairo_restore(cr);
}

}  // namespace

int KDraw_Rectangle(KDRAW_HDC dc, int left, int top, int right, int bottom) {
  if (!KDraw__Begin(dc)) return 0;
  normalise(left, top, right, bottom);
  // An empty box draws nothing but still returns 1; the only 0 is when there is no drawing target.
  if (right > left && bottom > top) {
    const Pen p = pen_of(dc);
    // Right and bottom are exclusive, so the outline corners sit on the last pixel inside the box.
    int l = left, t = top, r = right - 1, b = bottom - 1;
    if (p.style == KDRAW_PS_INSIDEFRAME && p.width > 1) {
      // Moves the outline inward so an inside-frame stroke stays within the box. Width 3 moves
      // each side by 1; width 4 moves left and top by 2 and right and bottom by 1.
      const int in = p.width / 2;
      l += in, t += in, r -= (p.width - 1) / 2, b -= (p.width - 1) / 2;
    }
    if (p.none) {
      if (has_fill(dc) && r > l && b > t) {
        cairo_new_path(dc->cr);
        // Pixel-edge coordinates up to right - 1, so for left 0 and right 10 the fill covers
        // columns 0 through 8.
        cairo_rectangle(dc->cr, l, t, r - l, b - t);
        fill_with(dc, dc->brush->brush);
        cairo_new_path(dc->cr);
      }
    } else {
      const _KDRAW_POINT pts[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
      draw_polygon(dc, pts, 4, has_fill(dc), CAIRO_FILL_RULE_WINDING);
    }
  }
  KDraw__End(dc);
  return 1;
}

int KDraw_RoundRect(KDRAW_HDC dc, int left, int top, int right, int bottom, int corner_w, int corner_h) {
  if (!KDraw__Begin(dc)) return 0;
  normalise(left, top, right, bottom);
  if (right > left && bottom > top) {
    const double x0 = left, y0 = top, x1 = right - 1, y1 = bottom - 1;
    // Corner sizes are full ellipse diameters, so they are halved after being made positive and
    // capped at the box size.
    const double rx = std::min(std::abs(corner_w), right - left) / 2.0;
    const double ry = std::min(std::abs(corner_h), bottom - top) / 2.0;
    draw_closed_curve(dc, true,
                      [&](double off) { round_rect_path(dc->cr, x0 + off, y0 + off, x1 + off, y1 + off, rx, ry); });
  }
  KDraw__End(dc);
  return 1;
}

int KDraw_Ellipse(KDRAW_HDC dc, int left, int top, int right, int bottom) {
  if (!KDraw__Begin(dc)) return 0;
  const Oval o = oval_of(left, top, right, bottom);
  if (o.rx > 0 && o.ry > 0) {
    draw_closed_curve(dc, true, [&](double off) { ellipse_path(dc->cr, o.cx + off, o.cy + off, o.rx, o.ry); });
  } else if (o.rx >= 0 && o.ry >= 0) {
    // A box one pixel wide or high: the outline is a line.
    const Pen p = pen_of(dc);
    if (!p.none) {
      cairo_new_path(dc->cr);
      const double off = stroke_offset(p);
      cairo_move_to(dc->cr, o.cx - o.rx + off, o.cy - o.ry + off);
      cairo_line_to(dc->cr, o.cx + o.rx + off, o.cy + o.ry + off);
      stroke_path(dc, p);
    }
  }
  KDraw__End(dc);
  return 1;
}

int KDraw_Pie(KDRAW_HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  if (!KDraw__Begin(dc)) return 0;
  const Oval o = oval_of(left, top, right, bottom);
  // A box too small for an oval draws no pie at all.
  if (o.rx > 0 && o.ry > 0)
    draw_closed_curve(dc, true, [&](double off) { arc_path(dc->cr, o, off, x1, y1, x2, y2, true); });
  KDraw__End(dc);
  return 1;
}

int KDraw_Arc(KDRAW_HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  if (!KDraw__Begin(dc)) return 0;
  const Oval o = oval_of(left, top, right, bottom);
  const Pen p = pen_of(dc);
  // An arc uses only the pen; the brush is never used.
  if (o.rx > 0 && o.ry > 0 && !p.none) {
    cairo_new_path(dc->cr);
    arc_path(dc->cr, o, stroke_offset(p), x1, y1, x2, y2, false);
    stroke_path(dc, p);
  }
  KDraw__End(dc);
  return 1;
}

int KDraw_FillRect(KDRAW_HDC dc, const _KDRAW_RECT* rect, KDRAW_HBRUSH brush) {
  // The given brush is used, not the one selected into the DC, and no outline is drawn.
  if (!rect || !brush || brush->kind != KDrawKind::brush) return 0;
  if (!KDraw__Begin(dc)) return 0;
  if (rect->right > rect->left && rect->bottom > rect->top && brush->brush.style != KDRAW_BS_HOLLOW) {
    cairo_new_path(dc->cr);
    // The rectangle is in pixel edges with right and bottom exclusive; the widths are computed in
    // double so extreme coordinates do not overflow int.
    cairo_rectangle(dc->cr, rect->left, rect->top, static_cast<double>(rect->right) - rect->left,
                    static_cast<double>(rect->bottom) - rect->top);
    fill_with(dc, brush->brush);
    cairo_new_path(dc->cr);
  }
  KDraw__End(dc);
  return 1;
}

int KDraw_MoveTo(KDRAW_HDC dc, int x, int y, _KDRAW_POINT* old) {
  // Only the current position changes; no target is needed.
  if (!dc) return 0;
  if (old) *old = dc->pos;
  dc->pos = {x, y};
  return 1;
}

int KDraw_LineTo(KDRAW_HDC dc, int x, int y) {
  if (!dc) return 0;
  const _KDRAW_POINT pts[2] = {dc->pos, {x, y}};
  // The position moves even if the line cannot be drawn, for example when the DC has no target.
  dc->pos = {x, y};
  return KDraw_Polyline(dc, pts, 2);
}

int KDraw_Polygon(KDRAW_HDC dc, const _KDRAW_POINT* pts, int count) {
  if (!pts || count < 2) return 0;
  if (!KDraw__Begin(dc)) return 0;
  // Polygons fill with even-odd, so self-crossing shapes leave holes where the winding rule would
  // fill them.
  draw_polygon(dc, pts, count, has_fill(dc), CAIRO_FILL_RULE_EVEN_ODD);
  KDraw__End(dc);
  return 1;
}

int KDraw_Polyline(KDRAW_HDC dc, const _KDRAW_POINT* pts, int count) {
  if (!pts || count < 2) return 0;
  if (!KDraw__Begin(dc)) return 0;
  const Pen p = pen_of(dc);
  if (!p.none) {
    bool done = false;
    if (can_bresenham(dc, p)) {
      cairo_surface_flush(dc->surface);
      done = bresenham_loop(dc, pts, count, false, p.color);
      cairo_surface_mark_dirty(dc->surface);
    }
    if (!done) {
      // The clipping margin is the pen width plus 16, so caps and joins just outside the surface
      // still reach its edge.
      line_path(dc, pts, count, stroke_offset(p), p.width + 16.0);
      stroke_path(dc, p);
    }
  }
  KDraw__End(dc);
  return 1;
}

namespace {

int bezier(KDRAW_HDC dc, const _KDRAW_POINT& start, const _KDRAW_POINT* pts, int count) {
  if (!KDraw__Begin(dc)) return 0;
  const Pen p = pen_of(dc);
  if (!p.none) {
    const double off = stroke_offset(p);
    cairo_new_path(dc->cr);
    cairo_move_to(dc->cr, start.x + off, start.y + off);
    // Each group of three points is two control points and an end point, and each curve starts
    // where the previous one ended.
    for (int i = 0; i + 2 < count; i += 3)
      cairo_curve_to(dc->cr, pts[i].x + off, pts[i].y + off, pts[i + 1].x + off, pts[i + 1].y + off, pts[i + 2].x + off,
                     pts[i + 2].y + off);
    stroke_path(dc, p);
  }
  KDraw__End(dc);
  return 1;
}

}  // namespace

int KDraw_PolyBezier(KDRAW_HDC dc, const _KDRAW_POINT* pts, int count) {
  // 1 + 3k points are needed; for example, 7 points make two curves.
  if (!dc || !pts || count < 4 || (count - 1) % 3 != 0) return 0;
  return bezier(dc, pts[0], pts + 1, count - 1);
}

int KDraw_PolyBezierTo(KDRAW_HDC dc, const _KDRAW_POINT* pts, int count) {
  if (!dc || !pts || count < 3 || count % 3 != 0) return 0;
  const int r = bezier(dc, dc->pos, pts, count);
  // The position moves to the last end point only when the curves were drawn.
  if (r) dc->pos = pts[count - 1];
  return r;
}
