// Painters of the controls. Positions are panel pixels from GetRectInPanel:
// L, T, R, B the rectangle, w and h the control's width and height.
#include <algorithm>

#include "rui/rui_controls.h"
#include "rui/rui_spinner.h"
#include "rui/rui_valuecontrols.h"
#include "rui/win/ruiwin_state.h"

using namespace ruiwin_state;

namespace {

// The painter's control when it is of class C, else null (a painter given
// another kind draws nothing).
template <class C> C* As(TRUI_Control* control, void* context) {
  // Both the control and the draw context must be non-null. dynamic_cast then yields null for any
  // other class, so every painter below returns early when handed the wrong control.
  return control && context ? dynamic_cast<C*>(control) : nullptr;
}

// The control's panel rectangle plus its own size, read once per paint so the painters work from
// plain integers.
struct Frame {
  int L, T, R, B, w, h;
};

// Asks the control for its panel rectangle and pairs it with GetWidth and GetHeight truncated to
// int.
Frame FrameOf(TRUI_CustomUI* ui) {
  _RUI_RECT r;
  ui->GetRectInPanel(&r);
  return Frame{r.left, r.top, r.right, r.bottom, int(ui->GetWidth()), int(ui->GetHeight())};
}

// Bold italic caption sitting on the frame's top edge over a patch of the
// rollout colour; the weight and italic flag are restored afterwards.
void DrawTitle(T_WGDI_Bitmap* bm, const _RUIWIN_COLOR_STYLE& st, int L, int T, const std::wstring& name) {
  TextColor(bm, st.clr_text);
  // The current weight and italic flag are saved before bolding so they can be put back at the
  // end. Text colour and background mode are not restored and stay as set here.
  const int32_t weight = bm->font_view->font.weight;
  const uint8_t italic = bm->font_view->font.italic;
  FontWeight(bm, KDRAW_FW_BOLD);
  FontItalic(bm, 1);
  const _KDRAW_SIZE ts = TextSize(bm, name);
  // The opaque background in the rollout colour blanks the frame line behind the caption. The mode
  // goes back to transparent right after drawing.
  BkMode(bm, KDRAW_OPAQUE);
  BkColor(bm, st.clr_back);
  // Starts 10 pixels in from the left edge and is raised by half the text height so the caption
  // straddles the top edge. For example, an 18-pixel-high caption at T = 100 is drawn from y 91.
  Text(bm, L + 10, T - ts.cy / 2, name);
  BkMode(bm, KDRAW_TRANSPARENT);
  FontWeight(bm, weight);
  FontItalic(bm, italic);
}

// An outline in clr_focus around the control.
void DrawFocusFrame(T_WGDI_Bitmap* bm, const _RUIWIN_COLOR_STYLE& st, const Frame& f) {
  // A hollow brush draws only the outline, so the control's contents stay visible.
  BrushStyle(bm, kBrushHollow);
  PenStyle(bm, kPenSolid);
  PenWidth(bm, 1);
  PenColor(bm, st.clr_focus);
  WGDI_Bitmap_Rectangle(bm->surface, f.L, f.T, f.R, f.B);
}

void Line(T_WGDI_Bitmap* bm, std::initializer_list<_KDRAW_POINT> pts) {
  // Draws a polyline through the points in order. The list must hold at least one point because
  // the first is read unconditionally.
  auto it = pts.begin();
  WGDI_Bitmap_MoveTo(bm->surface, it->x, it->y);
  for (++it; it != pts.end(); ++it) WGDI_Bitmap_LineTo(bm->surface, it->x, it->y);
}

// A value differs from its default; a NaN on either side counts as different.
bool Differs(float a, float b) { return !(a == b); }

}  // namespace

void ruiwin_DrawGroupBox(TRUI_Control* control, void* context) {
  auto* box = As<TRUI_GroupBox>(control, context);
  if (!box) return;
  const auto* draw = static_cast<_RUIWIN_DRAW_STRUCT*>(context);
  T_WGDI_Bitmap* bm = draw->bitmap;
  const _RUIWIN_COLOR_STYLE& st = *draw->style;
  const Frame f = FrameOf(box);
  // An etched frame: dark, then light one pixel to the lower right.
  BrushStyle(bm, kBrushHollow);
  PenStyle(bm, kPenSolid);
  PenWidth(bm, 1);
  PenColor(bm, st.clr_frame_dark);
  // Round rectangles with 4-pixel corner ellipses. The second, offset one pixel down and right in
  // the light colour, gives the etched look.
  WGDI_Bitmap_RoundRect(bm->surface, f.L, f.T, f.R, f.B, 4, 4);
  PenColor(bm, st.clr_frame_light);
  WGDI_Bitmap_RoundRect(bm->surface, f.L + 1, f.T + 1, f.R + 1, f.B + 1, 4, 4);
  DrawTitle(bm, st, f.L, f.T, box->GetName());
}

void ruiwin_DrawButton(TRUI_Control* control, void* context) {
  auto* button = As<TRUI_Button>(control, context);
  if (!button) return;
  const auto* draw = static_cast<_RUIWIN_DRAW_STRUCT*>(context);
  T_WGDI_Bitmap* bm = draw->bitmap;
  const _RUIWIN_COLOR_STYLE& st = *draw->style;
  const Frame f = FrameOf(button);
  // The focus colour is used only when both the button and its parent report focus, so a focused
  // button in an unfocused parent keeps the normal border.
  const bool focused = button->IsFocused() && button->GetParent() && button->GetParent()->IsFocused();
  PenStyle(bm, kPenSolid);
  PenColor(bm, focused ? st.clr_focus : st.clr_border);
  PenWidth(bm, 1);
  BrushStyle(bm, kBrushSolid);
  BrushColor(bm, st.clr_button);
  TextColor(bm, st.clr_text);
  WGDI_Bitmap_RoundRect(bm->surface, f.L, f.T, f.R, f.B, 4, 4);
  BrushStyle(bm, kBrushHollow);
  const std::wstring name = button->GetName();
  // Centres the caption: a 100-pixel-wide button with 40-pixel-wide text starts it at L + 30.
  // Vertically it centres by the font height rather than the measured text height.
  Text(bm, f.L + (f.w - TextSize(bm, name).cx) / 2, f.T + (f.h - FontHeight(bm)) / 2, name);
}

void ruiwin_DrawButton_Label(TRUI_Control* control, void* context) {
  auto* button = As<TRUI_Button>(control, context);
  if (!button) return;
  const auto* draw = static_cast<_RUIWIN_DRAW_STRUCT*>(context);
  T_WGDI_Bitmap* bm = draw->bitmap;
  const Frame f = FrameOf(button);
  TextColor(bm, draw->style->clr_text);
  BrushStyle(bm, kBrushHollow);
  const std::wstring name = button->GetName();
  // Same centring as ruiwin_DrawButton but two pixels higher, with no face or border, so only the
  // caption shows.
  Text(bm, f.L + (f.w - TextSize(bm, name).cx) / 2, f.T + (f.h - FontHeight(bm)) / 2 - 2, name);
}

void ruiwin_DrawCheckBox(TRUI_Control* control, void* context) {
  auto* box = As<TRUI_CheckBox>(control, context);
  if (!box) return;
  const auto* draw = static_cast<_RUIWIN_DRAW_STRUCT*>(context);
  T_WGDI_Bitmap* bm = draw->bitmap;
  const _RUIWIN_COLOR_STYLE& st = *draw->style;
  const Frame f = FrameOf(box);
  const int L = f.L, T = f.T;
  // The focus outline comes first so the box and caption drawn afterwards paint over it.
  if (box->IsFocused()) {
    PenStyle(bm, kPenSolid);
    BrushStyle(bm, kBrushHollow);
    PenColor(bm, st.clr_focus);
    WGDI_Bitmap_Rectangle(bm->surface, f.L, f.T, f.R, f.B);
  }
  // The square at fixed offsets, whatever the control's size.
  PenStyle(bm, kPenNone);
  BrushStyle(bm, kBrushSolid);
  BrushColor(bm, st.clr_check_box);
  // Filled with the null pen, so the border lines drawn below define the edges.
  WGDI_Bitmap_Rectangle(bm->surface, L + 5, T + 5, L + 15, T + 15);
  // The pen goes back to solid here, so the tick and border lines are not drawn with the null pen
  // left by the fill.
  PenStyle(bm, kPenSolid);
  if (box->GetChecked()) {
    PenColor(bm, st.clr_text);
    PenWidth(bm, 2);
    // A two-pixel tick through three points relative to the top-left corner: down-right from (4,7)
    // to (8,11), then up to (14,5).
    Line(bm, {{L + 4, T + 7}, {L + 8, T + 11}, {L + 14, T + 5}});
  }
  // The sunken border.
  BrushStyle(bm, kBrushHollow);
  PenStyle(bm, kPenSolid);
  PenWidth(bm, 1);
  PenColor(bm, 0x00707070);
  WGDI_Bitmap_Rectangle(bm->surface, L + 5, T + 4, L + 14, T + 15);
  PenColor(bm, 0x00202020);
  // Fixed greys independent of the colour style: darker lines on the top and left, lighter on the
  // bottom and right, which reads as sunken.
  Line(bm, {{L + 3, T + 15}, {L + 3, T + 3}, {L + 16, T + 3}});
  PenColor(bm, 0x00080808);
  Line(bm, {{L + 4, T + 15}, {L + 4, T + 4}, {L + 16, T + 4}});
  PenColor(bm, 0x00707070);
  Line(bm, {{L + 4, T + 15}, {L + 15, T + 15}, {L + 15, T + 3}});
  PenColor(bm, 0x00909090);
  Line(bm, {{L + 5, T + 14}, {L + 14, T + 14}, {L + 14, T + 4}});

  // The caption; a changed state gets a black shadow and clr_changed.
  const std::wstring name = box->GetName();
  const int y = T - (f.h - FontHeight(bm)) / 2 + 1;
  // The caption counts as unchanged when the checked state equals the default.
  if (box->GetChecked() == box->GetDefault()) {
    TextColor(bm, st.clr_text);
    Text(bm, L + 22, y, name);
  } else {
    TextColor(bm, 0x00000000);
    // The shadow copy goes one pixel left and one down, then the coloured copy is drawn on top at
    // the normal position.
    Text(bm, L + 21, y + 1, name);
    TextColor(bm, st.clr_changed);
    Text(bm, L + 22, y, name);
  }
}

void ruiwin_DrawRadioGroup(TRUI_Control* control, void* context) {
  auto* group = As<TRUI_RadioGroup>(control, context);
  if (!group) return;
  const auto* draw = static_cast<_RUIWIN_DRAW_STRUCT*>(context);
  T_WGDI_Bitmap* bm = draw->bitmap;
  const _RUIWIN_COLOR_STYLE& st = *draw->style;
  const Frame f = FrameOf(group);
  BrushStyle(bm, kBrushHollow);
  PenStyle(bm, kPenSolid);
  PenWidth(bm, 1);
  PenColor(bm, 0x00000000);
  WGDI_Bitmap_RoundRect(bm->surface, f.L, f.T, f.R, f.B, 4, 4);
  PenColor(bm, 0x00A0A0A0);
  WGDI_Bitmap_RoundRect(bm->surface, f.L + 1, f.T + 1, f.R + 1, f.B + 1, 4, 4);
  DrawTitle(bm, st, f.L, f.T, group->GetName());

  TextColor(bm, st.clr_text);
  const int sel = group->GetItemIndex();
  const int count = int(group->GetItemsCount());
  const int focused = group->GetFocusedItem();
  const int fh = FontHeight(bm);
  PenStyle(bm, kPenNone);
  for (int i = 0; i < count; ++i) {
    _RUI_RECT cell;
    // Items for which the group reports no cell are skipped and draw nothing.
    if (!group->GetItemRectInPanel(&cell, unsigned(i))) continue;
    // Each item is laid out from its cell's left edge and vertical centre.
    const int cl = cell.left, cy = (cell.top + cell.bottom) / 2;
    // The focused item gets an outline. The pen then goes back to null so the ring and dot below
    // have no outlines.
    if (i == focused) {
      PenStyle(bm, kPenSolid);
      PenColor(bm, st.clr_focus);
      BrushStyle(bm, kBrushHollow);
      WGDI_Bitmap_Rectangle(bm->surface, cell.left, cell.top, cell.right, cell.bottom);
      PenStyle(bm, kPenNone);
    }
    // A sunken ring: dark upper-left half, lighter lower-right half.
    BrushStyle(bm, kBrushSolid);
    BrushColor(bm, 0x00080808);
    // Both pies share the same 14-pixel bounding box and swap the two radial points, splitting the
    // circle along the diagonal into its two shaded halves.
    WGDI_Bitmap_Pie(bm->surface, cl + 5, cy - 7, cl + 19, cy + 7, cl + 19, cy - 7, cl + 5, cy + 7);
    BrushColor(bm, 0x00404040);
    WGDI_Bitmap_Pie(bm->surface, cl + 5, cy - 7, cl + 19, cy + 7, cl + 5, cy + 7, cl + 19, cy - 7);
    // Unselected items use clr_radio_off. The selected one uses clr_changed when it is not the
    // default index, and clr_radio_default when it is.
    const uint32_t dot = i != sel                     ? st.clr_radio_off
                         : group->GetDefault() != sel ? st.clr_changed
                                                      : st.clr_radio_default;
    BrushColor(bm, dot);
    // A 10-pixel dot inset 2 pixels inside the ring.
    WGDI_Bitmap_Ellipse(bm->surface, cl + 7, cy - 5, cl + 17, cy + 5);
    // Item text sits 23 pixels right of the cell edge, centred on cy by half the font height.
    Text(bm, cl + 23, cy - fh / 2, group->GetItemText(unsigned(i)));
  }
}

void ruiwin_DrawTrackBar(TRUI_Control* control, void* context) {
  auto* bar = As<TRUI_TrackBar>(control, context);
  if (!bar) return;
  const auto* draw = static_cast<_RUIWIN_DRAW_STRUCT*>(context);
  T_WGDI_Bitmap* bm = draw->bitmap;
  const _RUIWIN_COLOR_STYLE& st = *draw->style;
  const Frame f = FrameOf(bar);
  const int a = int(bar->GetAreaOffset());
  const uint32_t o = bar->GetOrientation();
  // Bit 0 of the orientation makes the bar vertical. Bit 1 measures the thumb from the far end
  // (right or bottom).
  const bool vertical = (o & 1u) != 0, reversed = (o & 2u) != 0;

  PenStyle(bm, kPenSolid);
  PenColor(bm, 0x00000000);
  PenWidth(bm, 1);
  BrushStyle(bm, kBrushSolid);
  BrushColor(bm, st.clr_track);
  // An 8-pixel-wide track, inset by the area offset at both ends along its axis.
  if (vertical) WGDI_Bitmap_RoundRect(bm->surface, f.L + 6, f.T + a, f.L + 14, f.B - a, 2, 2);
  else WGDI_Bitmap_RoundRect(bm->surface, f.L + a, f.T + 6, f.R - a, f.T + 14, 2, 2);

  // The usable travel is this length minus the area offset at each end.
  const int len = vertical ? f.h : f.w;
  const float span = bar->GetMax() - bar->GetMin() + RUI_RANGE_EPSILON;
  // The value's share of the range times the travel. A 200-pixel bar with a = 10, range 0 to 1 and
  // value 0.5 gives k of roughly 90, since the range is widened by RUI_RANGE_EPSILON.
  const int k = TruncToInt((bar->GetVal() - bar->GetMin()) * float(len - 2 * a) / span);
  PenWidth(bm, 1);
  // The thumb is filled with clr_changed when the value differs from its default, otherwise with a
  // fixed light grey.
  BrushColor(bm, Differs(bar->GetVal(), bar->GetDef()) ? st.clr_changed : 0x00E0E0E0);
  // The thumb, 2a long along the axis and 20 across; its centre is a + k
  // pixels from the track's minimum end.
  int x1, y1, x2, y2;
  if (!vertical) {
    // Reversed horizontal bars measure k from the right edge, so the thumb's right end sits k
    // pixels in from f.R.
    x1 = reversed ? f.R - k - 2 * a : f.L + k;
    x2 = x1 + 2 * a;
    y1 = f.T;
    y2 = f.T + 20;
  } else {
    // The same for vertical bars along y, with reversed ones measured up from the bottom.
    y1 = reversed ? f.B - k - 2 * a : f.T + k;
    y2 = y1 + 2 * a;
    x1 = f.L;
    x2 = f.L + 20;
  }
  WGDI_Bitmap_RoundRect(bm->surface, x1, y1, x2, y2, 8, 8);
  // The focus outline is drawn last so it lies over the track and thumb.
  if (bar->IsFocused()) DrawFocusFrame(bm, st, f);
}

void ruiwin_DrawXYController(TRUI_Control* control, void* context) {
  auto* xy = As<TRUI_XYController>(control, context);
  if (!xy) return;
  const auto* draw = static_cast<_RUIWIN_DRAW_STRUCT*>(context);
  T_WGDI_Bitmap* bm = draw->bitmap;
  const _RUIWIN_COLOR_STYLE& st = *draw->style;
  const Frame f = FrameOf(xy);
  const int a = int(xy->GetAreaOffset());

  PenStyle(bm, kPenSolid);
  PenColor(bm, 0x00000000);
  PenWidth(bm, 1);
  BrushStyle(bm, kBrushSolid);
  BrushColor(bm, st.clr_xy_area);
  // The area is inset by the offset on all four sides.
  WGDI_Bitmap_RoundRect(bm->surface, f.L + a, f.T + a, f.R - a, f.B - a, 8, 8);

  const uint32_t fx = xy->GetXFrequency(), fy = xy->GetYFrequency();
  // fx divisions give fx - 1 interior lines, and an fx of 0 or 1 draws none. For example, fx = 4
  // over a 200-pixel inner width puts lines at 50, 100 and 150 from its left edge.
  for (uint32_t i = 1; fx > 1 && i < fx; ++i) {
    const int x = f.L + a + TruncToInt(float(i) * float(f.R - f.L - 2 * a) * (1.0f / float(fx)));
    Line(bm, {{x, f.T + a}, {x, f.B - a}});
  }
  for (uint32_t i = 1; fy > 1 && i < fy; ++i) {
    const int y = f.T + a + TruncToInt(float(i) * float(f.B - f.T - 2 * a) * (1.0f / float(fy)));
    Line(bm, {{f.L + a, y}, {f.R - a, y}});
  }

  _RUI_VEC2D val, mn, mx, def;
  xy->GetVal(&val);
  xy->GetMin(&mn);
  xy->GetMax(&mx);
  xy->GetDef(&def);
  // Each axis maps its value into the inner width or height as the track bar does, measured from
  // the minimum at the top-left corner.
  const int tx = TruncToInt((val.x - mn.x) * float(f.w - 2 * a) / (mx.x - mn.x + RUI_RANGE_EPSILON));
  const int ty = TruncToInt((val.y - mn.y) * float(f.h - 2 * a) / (mx.y - mn.y + RUI_RANGE_EPSILON));
  // The cross centre is one pixel in from the mapped position, and n = a/2 is the gap. For
  // example, a = 10 leaves 5 pixels clear around the centre, with arms 5 pixels long.
  const int cx = f.L + a + tx + 1, cy = f.T + a + ty + 1, n = a / 2;
  PenWidth(bm, 2);
  // The changed colour is used when either coordinate differs from its default.
  PenColor(bm, Differs(val.x, def.x) || Differs(val.y, def.y) ? st.clr_changed : 0x00E0E0E0);
  // Four arms with a gap of n around the centre, reaching a pixels out.
  Line(bm, {{cx - n, cy}, {cx - a, cy}});
  Line(bm, {{cx + n, cy}, {cx + a, cy}});
  Line(bm, {{cx, cy - n}, {cx, cy - a}});
  Line(bm, {{cx, cy + n}, {cx, cy + a}});
  if (xy->IsFocused()) DrawFocusFrame(bm, st, f);
}

void ruiwin_DrawSpinner(TRUI_Control* control, void* context) {
  auto* spinner = As<TRUI_Spinner>(control, context);
  if (!spinner) return;
  T_WGDI_Bitmap* bm = static_cast<_RUIWIN_DRAW_STRUCT*>(context)->bitmap;
  const Frame f = FrameOf(spinner);
  // The box uses whatever pen and brush the previous painter left selected, since none are set
  // here.
  WGDI_Bitmap_Rectangle(bm->surface, f.L, f.T, f.R, f.B);
  const int32_t weight = bm->font_view->font.weight;
  // Bold only for the edit text; the saved weight is put back afterwards.
  FontWeight(bm, KDRAW_FW_BOLD);
  Text(bm, f.L + 2, f.T + 2, spinner->GetEditText());
  FontWeight(bm, weight);
}
