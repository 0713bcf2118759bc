/*
 * Painting and layout for user-interface controls. TRUI_Control::Paint lets an optional
 * before-hook veto the control's own paint procedure and its children, which are painted
 * recursively in index order, while the after-hook runs in every case. TRUI_CustomUI is a leaf
 * control: it reports no children, keeps its position, size and hidden/frozen flags as plain
 * fields that setters overwrite without any notification, and owns a zero-filled byte buffer that
 * can be resized, read and written by offset and is freed in the destructor. The free helpers
 * clamp and scale values into ranges and test and measure rectangles.
 */
#include "rui/rui_base.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---- TRUI_Control -------------------------------------------------------------

void TRUI_Control::Paint(void* context) {
  // Starts at 1 so that a control without a before-hook paints normally.
  int32_t go_on = 1;
  if (on_paint_before.proc) go_on = on_paint_before.proc(on_paint_before.user_data, this, context);
  if (go_on != 0) {
    if (paint_proc) paint_proc(this, context);
    if (AllowPaintChilds() != 0) {
      const uint32_t n = Childs_GetCount();
      for (uint32_t i = 0; i < n; ++i) Childs_GetByIndex(i)->Paint(context);
    }
  }
  // Runs even when the before-hook returned 0, so hooks set before and after always pair up.
  if (on_paint_after.proc) on_paint_after.proc(on_paint_after.user_data, this, context);
}

void TRUI_Control::OnPaintBefore_Set(const _RUI_PAINTEVENT_STRUCT* e) { on_paint_before = *e; }

_RUI_PAINTEVENT_STRUCT* TRUI_Control::OnPaintBefore_Get(_RUI_PAINTEVENT_STRUCT* e) const {
  *e = on_paint_before;
  return e;
}

void TRUI_Control::OnPaintAfter_Set(const _RUI_PAINTEVENT_STRUCT* e) { on_paint_after = *e; }

_RUI_PAINTEVENT_STRUCT* TRUI_Control::OnPaintAfter_Get(_RUI_PAINTEVENT_STRUCT* e) const {
  *e = on_paint_after;
  return e;
}

// ---- TRUI_CustomUI ------------------------------------------------------------

TRUI_CustomUI::~TRUI_CustomUI() { std::free(custom_data); }

// With no children, Paint's child loop does nothing even though AllowPaintChilds returns 1.
uint32_t TRUI_CustomUI::Childs_GetCount() { return 0; }
TRUI_Control* TRUI_CustomUI::Childs_GetByIndex(unsigned) { return nullptr; }
uint32_t TRUI_CustomUI::AllowPaintChilds() { return 1; }

uint32_t TRUI_CustomUI::IsHidden() { return hidden; }
uint32_t TRUI_CustomUI::IsFrozen() { return frozen; }
void TRUI_CustomUI::SetHidden(unsigned v) { hidden = v; }
void TRUI_CustomUI::SetFrozen(unsigned v) { frozen = v; }

_RUI_RECT* TRUI_CustomUI::GetRectInRollout(_RUI_RECT* r) {
  r->left = left;
  r->top = top;
  // Wraps around in 32 bits like every pixel coordinate.
  r->right = static_cast<int32_t>(int64_t{left} + static_cast<int32_t>(width));
  r->bottom = static_cast<int32_t>(int64_t{top} + static_cast<int32_t>(height));
  return r;
}

int32_t TRUI_CustomUI::GetLeft() { return left; }
int32_t TRUI_CustomUI::GetTop() { return top; }
uint32_t TRUI_CustomUI::GetWidth() { return width; }
uint32_t TRUI_CustomUI::GetHeight() { return height; }
uint32_t TRUI_CustomUI::GetCursor() { return 0; }

void TRUI_CustomUI::SetLeft(int x) {
  if (x != left) left = x;
}
void TRUI_CustomUI::SetTop(int y) {
  if (y != top) top = y;
}
void TRUI_CustomUI::SetPos(int x, int y) {
  if (x != left || y != top) {
    left = x;
    top = y;
  }
}
void TRUI_CustomUI::SetWidth(unsigned w) {
  if (w != width) width = w;
}
void TRUI_CustomUI::SetHeight(unsigned h) {
  if (h != height) height = h;
}
void TRUI_CustomUI::SetSize(unsigned w, unsigned h) {
  if (w != width || h != height) {
    width = w;
    height = h;
  }
}
unsigned TRUI_CustomUI::SetPosSize(int x, int y, unsigned w, unsigned h) {
  if (x != left || y != top || w != width || h != height) {
    left = x;
    top = y;
    width = w;
    height = h;
  }
  // Returns the height passed in, whether or not anything changed.
  return h;
}

// On a failed realloc or a size beyond size_t the old buffer and size are kept and the old size is
// returned, so a caller detects failure by comparing the result with n. Growing from 4 to 10 bytes
// zeroes bytes 4 to 9; shrinking keeps the leading bytes.
uint64_t TRUI_CustomUI::CustomData_SetSize(uint64_t n) {
  if (n == custom_data_size) return custom_data_size;
  if (n == 0) {
    std::free(custom_data);
    custom_data = nullptr;
    custom_data_size = 0;
    return 0;
  }
  if (n > SIZE_MAX) return custom_data_size;
  void* grown = std::realloc(custom_data, static_cast<size_t>(n));
  if (!grown) return custom_data_size;
  custom_data = static_cast<uint8_t*>(grown);
  if (n > custom_data_size) {
    std::memset(custom_data + custom_data_size, 0, static_cast<size_t>(n - custom_data_size));
  }
  custom_data_size = n;
  return custom_data_size;
}

namespace {
// n 0 means up to the end, and an n that passes the end is cut to it. Example with size 10: offset
// 4, n 0 gives 6; n 3 gives 3; n 8 gives 6; offset 10 gives 0.
uint64_t CustomDataSpan(uint64_t size, uint64_t offset, uint64_t n) {
  if (offset >= size) return 0;
  return (n != 0 && n <= size - offset) ? n : size - offset;
}
}  // namespace

// dst must have room for the returned count, at most size - offset bytes.
uint64_t TRUI_CustomUI::CustomData_Read(void* dst, uint64_t offset, uint64_t n) const {
  const uint64_t count = CustomDataSpan(custom_data_size, offset, n);
  if (count) std::memcpy(dst, custom_data + offset, static_cast<size_t>(count));
  return count;
}

uint64_t TRUI_CustomUI::CustomData_Write(const void* src, uint64_t offset, uint64_t n) {
  const uint64_t count = CustomDataSpan(custom_data_size, offset, n);
  if (count) std::memcpy(custom_data + offset, src, static_cast<size_t>(count));
  return count;
}

// ---- free helpers -------------------------------------------------------------

void NotifyEvent_Struct_Set_Safe(_RUI_NOTIFYEVENT_STRUCT* dst, const _RUI_NOTIFYEVENT_STRUCT* src) {
  // A null source clears the handler instead of copying.
  if (src) {
    *dst = *src;
  } else {
    dst->user_data = nullptr;
    dst->proc = nullptr;
  }
}

float RUI_SetVal_InRange_Safe(float v, float min, float max) {
  if (max < v) return max;
  // A NaN v fails both comparisons and comes back as min.
  return (min < v) ? v : min;
}

// The epsilon keeps min == max from dividing by zero; at v = max the result is slightly below 1.
float RUI_GetVal01(float v, float min, float max) { return (v - min) / (max - min + RUI_RANGE_EPSILON); }

uint32_t RUI_IsPointInRect(const _RUI_POINT* p, const _RUI_RECT* r) {
  // Corners may be given in either order, and points on the edges count as inside.
  const int32_t x0 = std::min(r->left, r->right), x1 = std::max(r->left, r->right);
  const int32_t y0 = std::min(r->top, r->bottom), y1 = std::max(r->top, r->bottom);
  return (p->x >= x0 && p->x <= x1 && p->y >= y0 && p->y <= y1) ? 1 : 0;
}

// Signed difference: negative when right lies left of left.
int32_t RUI_GetRectWidth(const _RUI_RECT* r) { return r->right - r->left; }
int32_t RUI_GetRectHeight(const _RUI_RECT* r) { return r->bottom - r->top; }
