// Painters of the panel, the rollouts and the drawn pointer.
#include "rui/win/ruiwin_state.h"

using namespace ruiwin_state;

void ruiwin_DrawPanel(TRUI_Control* control, void* context) {
  auto* draw = static_cast<_RUIWIN_DRAW_STRUCT*>(context);
  // Only the panel class is drawn; the class id check comes before the static_cast.
  if (!control || !draw || control->__GetClassID() != RUI_CLASSID_PANEL) return;
  auto* panel = static_cast<TRUI_Panel*>(control);
  T_WGDI_Bitmap* bm = draw->bitmap;
  const _RUIWIN_COLOR_STYLE& st = *draw->style;
  const int W = panel->GetWidth(), H = int(panel->GetHeight()), sb = panel->GetScrollBoxWidth();

  // The whole surface in a fixed grey, whatever the style.
  BrushStyle(bm, kBrushSolid);
  BrushColor(bm, 0x00787878);
  // The rectangle runs one pixel past the bitmap's size on both axes. The brush made from the
  // record is deleted right after filling.
  const _KDRAW_RECT all{0, 0, int(WGDI_Bitmap_GetWidth(bm->surface)) + 1, int(WGDI_Bitmap_GetHeight(bm->surface)) + 1};
  KDRAW_HBRUSH fill = KDraw_CreateBrush(&bm->brush_view->brush);
  WGDI_Bitmap_FillRect(bm->surface, fill, &all);
  KDraw_DeleteObject(fill);

  // The scroll strip.
  BrushColor(bm, 0x00606060);
  PenWidth(bm, 1);
  PenColor(bm, st.clr_border);
  // The strip is sb pixels wide at the panel's right edge and runs the full height.
  WGDI_Bitmap_RoundRect(bm->surface, W - sb, 0, W, H, 6, 6);

  // Its thumb: as long as the visible share of the content.
  BrushStyle(bm, kBrushSolid);
  PenColor(bm, 0x00000000);
  PenWidth(bm, 2);
  BrushColor(bm, 0x00404040);
  const uint32_t all_h = panel->GetAllHeight() + 1u;
  // Thumb length is H times the visible share H / all_h, and its position scales the scroll value
  // the same way. For example, H = 400 and content height 1599 give all_h = 1600 and a 100-pixel
  // thumb, and a scroll value of 800 puts it at 200.
  const uint32_t len = uint32_t(H) * uint32_t(H) / all_h;
  const uint32_t pos = panel->GetScrollValue() * uint32_t(H) / all_h;
  // The thumb is inset 4 pixels from the strip on every side.
  WGDI_Bitmap_RoundRect(bm->surface, W - sb + 4, int(pos) + 4, W - 4, int(pos + len) - 4, 4, 4);
}

void ruiwin_DrawRollout(TRUI_Control* control, void* context) {
  auto* draw = static_cast<_RUIWIN_DRAW_STRUCT*>(context);
  if (!control || !draw || control->__GetClassID() != RUI_CLASSID_ROLLOUT) return;
  auto* rollout = static_cast<TRUI_Rollout*>(control);
  TRUI_Panel* panel = rollout->GetParent();
  const int index = panel ? panel->FindRolloutIndex(rollout) : -1;
  // A rollout without a parent, or one the panel does not list, is not drawn.
  if (index < 0) return;
  T_WGDI_Bitmap* bm = draw->bitmap;
  const _RUIWIN_COLOR_STYLE& st = *draw->style;
  const int h = panel->GetHeaderHeight(), W = panel->GetWidth(), sb = panel->GetScrollBoxWidth();
  // As drawn below, the header spans c - h to c and the rolled-down body runs from c downwards.
  const int c = panel->GetRolloutTop(unsigned(index));
  const bool down = rollout->RolledDown() != 0;

  BrushStyle(bm, kBrushSolid);
  BrushColor(bm, st.clr_back);
  PenColor(bm, 0x00000000);
  PenWidth(bm, 1);

  // The body frame: the client area below half the header, or a thin strip
  // behind the header when rolled up.
  const int top = down ? c - h / 2 : c + (-4 * h) / 5;
  const int bottom = down ? c + rollout->GetHeight() : c + (-h) / 5;
  WGDI_Bitmap_RoundRect(bm->surface, 5, top, W - sb - 5, bottom, 4, 4);
  BrushStyle(bm, kBrushHollow);
  PenColor(bm, 0x00A0A0A0);
  WGDI_Bitmap_RoundRect(bm->surface, 6, top + 1, W - sb - 4, bottom + 1, 4, 4);

  // A zero header height draws no header or caption.
  if (h > 0) {
    PenColor(bm, st.clr_header_border);
    BrushStyle(bm, kBrushSolid);
    BrushColor(bm, st.clr_header);
    WGDI_Bitmap_RoundRect(bm->surface, 9, c - h, W - sb - 9, c, 4, 4);
    BrushStyle(bm, kBrushHollow);
    TextColor(bm, rollout->IsFocused() ? st.clr_focus : st.clr_text);
    const int y = (c - h) + (h - FontHeight(bm)) / 2;
    Text(bm, 20, y, down ? L"-" : L"+");
    const std::wstring name = rollout->GetName();
    // The name is centred on the full panel width, scroll strip included, while the +/- sign sits
    // at x 20.
    Text(bm, (W - TextSize(bm, name).cx) / 2, y, name);
    BrushStyle(bm, kBrushSolid);
  }
}

void ruiwin_DrawCursor(int x0, int y0, int width, int height, _RUIWIN_DRAW_STRUCT* draw) {
  if (!draw) return;
  _RUI_POINT p;
  RUIWin_GetCursorPos(&p);
  p.x -= x0;
  p.y -= y0;
  // A pointer outside the given rectangle draws nothing.
  if (p.x < 0 || p.x >= width || p.y < 0 || p.y >= height) return;
  T_WGDI_Bitmap* bm = draw->bitmap;
  PenStyle(bm, kPenSolid);
  PenWidth(bm, 1);
  PenColor(bm, 0x00000000);
  BrushStyle(bm, kBrushSolid);
  BrushColor(bm, 0x00FFFFFF);
  // An upward arrow whose tip is the pointer.
  const _KDRAW_POINT arrow[7] = {{p.x, p.y},          {p.x + 6, p.y + 18}, {p.x + 2, p.y + 16}, {p.x + 2, p.y + 22},
                                 {p.x - 2, p.y + 22}, {p.x - 2, p.y + 16}, {p.x - 6, p.y + 18}};
  // Seven points: the tip, two barbs 6 pixels to each side, and a 4-pixel-wide shaft ending 22
  // pixels below the tip.
  WGDI_Bitmap_Polygon(bm->surface, arrow, 7);
}
