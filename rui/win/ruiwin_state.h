// Drawing-state steps shared by the painters (rui/win sources only): each
// stores the value in the bitmap's record, makes the object from the record
// and selects it into the surface, which deletes the one it replaces. The
// state is left as set; painters never restore it unless they say so.
#pragma once

#include <cmath>
#include <climits>
#include <string>

#include "rui/win/ruiwin.h"

namespace ruiwin_state {

constexpr uint32_t kPenSolid = KDRAW_PS_SOLID;
constexpr uint32_t kPenNone = KDRAW_PS_NULL;
constexpr uint32_t kBrushSolid = KDRAW_BS_SOLID;
constexpr uint32_t kBrushHollow = KDRAW_BS_HOLLOW;

inline void ApplyPen(T_WGDI_Bitmap* bm) { WGDI_Bitmap_SetPen(bm->surface, KDraw_CreatePen(&bm->pen_view->pen)); }
inline void ApplyBrush(T_WGDI_Bitmap* bm) {
  WGDI_Bitmap_SetBrush(bm->surface, KDraw_CreateBrush(&bm->brush_view->brush));
}
inline void ApplyFont(T_WGDI_Bitmap* bm) { WGDI_Bitmap_SetFont(bm->surface, KDraw_CreateFont(&bm->font_view->font)); }

inline void PenStyle(T_WGDI_Bitmap* bm, uint32_t style) {
  bm->pen_view->pen.style = style;
  ApplyPen(bm);
}
inline void PenWidth(T_WGDI_Bitmap* bm, int width) {
  bm->pen_view->pen.width.x = width;
  ApplyPen(bm);
}
inline void PenColor(T_WGDI_Bitmap* bm, uint32_t color) {
  bm->pen_view->pen.color = color;
  ApplyPen(bm);
}
inline void BrushStyle(T_WGDI_Bitmap* bm, uint32_t style) {
  bm->brush_view->brush.style = style;
  ApplyBrush(bm);
}
inline void BrushColor(T_WGDI_Bitmap* bm, uint32_t color) {
  bm->brush_view->brush.color = color;
  ApplyBrush(bm);
}
inline void FontWeight(T_WGDI_Bitmap* bm, int32_t weight) {
  bm->font_view->font.weight = weight;
  ApplyFont(bm);
}
inline void FontItalic(T_WGDI_Bitmap* bm, uint8_t italic) {
  bm->font_view->font.italic = italic;
  ApplyFont(bm);
}
inline void TextColor(T_WGDI_Bitmap* bm, uint32_t color) {
  bm->font_view->text_color = color;
  WGDI_Bitmap_SetTextColor(bm->surface, color);
}
inline void BkColor(T_WGDI_Bitmap* bm, uint32_t color) {
  bm->font_view->bk_color = color;
  WGDI_Bitmap_SetBkColor(bm->surface, color);
}
inline void BkMode(T_WGDI_Bitmap* bm, int32_t mode) {
  bm->font_view->bk_mode = mode;
  WGDI_Bitmap_SetBkMode(bm->surface, mode);
}

// The font height text is centred with (18 with the host's font).
inline int FontHeight(T_WGDI_Bitmap* bm) { return std::abs(bm->font_view->font.height); }

inline _KDRAW_SIZE TextSize(T_WGDI_Bitmap* bm, const std::wstring& s) {
  _KDRAW_SIZE size{0, 0};
  WGDI_Bitmap_GetTextSizeW(bm->surface, &size, s.c_str(), int(s.size()));
  return size;
}
inline void Text(T_WGDI_Bitmap* bm, int x, int y, const std::wstring& s) {
  WGDI_Bitmap_DrawTextW(bm->surface, x, y, s.c_str(), int(s.size()));
}

// Float to int by truncation toward zero; NaN gives 0 and values beyond the
// int range stop at its ends (a plain conversion would be undefined there).
inline int TruncToInt(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483520.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace ruiwin_state
