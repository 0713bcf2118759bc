/*
 * Implements the group box, button, check box and radio group on top of TRUI_CustomUI. Each
 * __ProcMessage gets messages from the parent rollout, tests the pointer against the control's
 * panel rectangle, updates state and fires the stored notify record. Every check box change goes
 * through the private Store and every radio selection through the private Select, so each event
 * fires from one place after the new value is stored. Radio group cells come from the control
 * size, the offsets rectangle and the column count, then are shifted into rollout or panel
 * coordinates.
 */
#include "rui/rui_controls.h"

namespace {
using Wide = __int128;

// Sum of two coordinates, wrapped to 32 bits instead of overflowing.
int32_t AddWrapped(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<int64_t>(a) + b); }

// Message positions are already panel pixels, so they are compared with the panel rectangle; edges
// count as inside, so a release on the right or bottom edge still hits.
bool PressedInside(TRUI_CustomUI* ui, const _RUI_MESSAGE* m) {
  _RUI_RECT r;
  return RUI_IsPointInRect(&m->pos, ui->GetRectInPanel(&r)) != 0;
}
}  // namespace

// ---- group box -----------------------------------------------------------------

uint32_t TRUI_GroupBox::__GetClassID() { return RUI_CLASSID_GROUPBOX; }
int32_t TRUI_GroupBox::__ProcMessage(const _RUI_MESSAGE*) { return 0; }
int32_t TRUI_GroupBox::__OnUnFocuse() { return 0; }
// Always 1, so the rollout's FindUIIndexByXY skips the box and a press over its frame reaches a
// control listed after it.
uint32_t TRUI_GroupBox::IsFrozen() { return 1; }

// ---- button ----------------------------------------------------------------------

uint32_t TRUI_Button::__GetClassID() { return RUI_CLASSID_BUTTON; }
int32_t TRUI_Button::__OnUnFocuse() { return 0; }

int32_t TRUI_Button::__ProcMessage(const _RUI_MESSAGE* m) {
  // Only the release position is tested. The rollout forwards a release to the control its press
  // focused, so a press that wanders off and comes back still clicks, while a release outside does
  // nothing.
  if (on_click.proc && m->kind == RUI_MSG_LBUTTONUP && PressedInside(this, m)) {
    on_click.proc(on_click.user_data, this);
  }
  return 0;
}

void TRUI_Button::OnClick_Set(const _RUI_NOTIFYEVENT_STRUCT* e) { NotifyEvent_Struct_Set_Safe(&on_click, e); }

_RUI_NOTIFYEVENT_STRUCT* TRUI_Button::OnClick_Get(_RUI_NOTIFYEVENT_STRUCT* e) const {
  *e = on_click;
  return e;
}

// ---- check box ---------------------------------------------------------------------

uint32_t TRUI_CheckBox::__GetClassID() { return RUI_CLASSID_CHECKBOX; }

// Stores first and fires second, so the handler reads the new value through GetChecked; every
// caller reaches this only with a value that differs from check_state.
void TRUI_CheckBox::Store(uint32_t c) {
  check_state = c;
  RUI_Fire(on_click, this);
}

int32_t TRUI_CheckBox::__ProcMessage(const _RUI_MESSAGE* m) {
  if (m->kind == RUI_MSG_MBUTTONUP && PressedInside(this, m)) {
    if (default_check_state != check_state) Store(default_check_state);
  } else if (m->kind == RUI_MSG_LBUTTONUP && PressedInside(this, m)) {
    Store(check_state == 0 ? 1 : 0);
  }
  return 0;
}

uint32_t TRUI_CheckBox::SetChecked(unsigned c) {
  if (c != check_state) Store(c);
  return check_state;
}

// Only records the default; check_state and the event stay untouched until ResetDefault or a
// middle release applies it.
unsigned TRUI_CheckBox::SetDefault(unsigned d) {
  default_check_state = d;
  return d;
}

uint32_t TRUI_CheckBox::ResetDefault() {
  if (default_check_state != check_state) Store(default_check_state);
  return check_state;
}

uint32_t TRUI_CheckBox::ReverseCheck() {
  Store(check_state == 0 ? 1 : 0);
  return check_state;
}

// ---- radio group ---------------------------------------------------------------------

uint32_t TRUI_RadioGroup::__GetClassID() { return RUI_CLASSID_RADIOGROUP; }
int32_t TRUI_RadioGroup::__OnUnFocuse() { return 0; }

void TRUI_RadioGroup::Select(int32_t i) {
  const int32_t v = i < 0 ? -1 : i;
  if (v == item_index) return;
  item_index = v;
  RUI_Fire(on_change, this);
}

int32_t TRUI_RadioGroup::SetItemIndex(int i) {
  // The highlight moves first, so a handler run from Select already sees the new focused item.
  focused_item = i;
  Select(i);
  return item_index;
}

int32_t TRUI_RadioGroup::GetFocusedItem() {
  if (!IsFocused()) return -1;
  // Only the upper bound is checked here; an index left past the item count by removed items is
  // reset to -1, which is why this getter is not const.
  if (focused_item < static_cast<int64_t>(items.size())) return focused_item;
  focused_item = -1;
  return -1;
}

int32_t TRUI_RadioGroup::SetItemsCount(unsigned n) {
  items.resize(n);
  if (item_index >= 0 && static_cast<uint32_t>(item_index) >= n) {
    focused_item = static_cast<int32_t>(n);
    Select(static_cast<int32_t>(n));
  }
  return item_index;
}

int32_t TRUI_RadioGroup::PushBackItem(const std::wstring& s) {
  items.push_back(s);
  return static_cast<int32_t>(items.size()) - 1;
}

std::wstring TRUI_RadioGroup::GetItemText(unsigned i) const { return i < items.size() ? items[i] : std::wstring(); }

uint32_t TRUI_RadioGroup::SetItemText(unsigned i, const std::wstring& s) {
  if (i >= items.size()) return 0;
  items[i] = s;
  return 1;
}

void TRUI_RadioGroup::CrearItems() {
  items.clear();
  if (item_index >= 0) {
    focused_item = 0;
    Select(0);
  }
}

int TRUI_RadioGroup::SetDefault(int d) {
  default_index = d;
  return d;
}

int32_t TRUI_RadioGroup::ResetDefault() {
  focused_item = default_index;
  Select(default_index);
  return item_index;
}

// 0 becomes 1 because GetRows, GetItemRect and GetItemIndexByXYInPanel divide by colomns.
unsigned TRUI_RadioGroup::SetColomns(unsigned c) {
  colomns = c == 0 ? 1 : c;
  return colomns;
}

uint32_t TRUI_RadioGroup::GetRows() const {
  const uint64_t n = items.size();
  // Ceiling division: 7 items in 3 columns give (7 + 2) / 3 = 3 rows; no items give 0.
  return static_cast<uint32_t>((n + colomns - 1) / colomns);
}

_RUI_RECT* TRUI_RadioGroup::GetOffsetsRect(_RUI_RECT* r) const {
  *r = offsets;
  return r;
}

void TRUI_RadioGroup::SetOffsetsRect(const _RUI_RECT* r) { offsets = *r; }

// Left and top inset from the top-left corner; right and bottom are added to the width and height.
// The default {6, 10, -4, -4} on a 40 x 20 control gives {6, 10, 36, 16}. The tests run in 64
// bits, so extreme offsets cannot wrap.
_RUI_RECT* TRUI_RadioGroup::GetAllItemsRect(_RUI_RECT* r) {
  const int64_t w = GetWidth(), h = GetHeight();
  if (static_cast<int64_t>(offsets.left) - offsets.right >= w ||
      static_cast<int64_t>(offsets.top) - offsets.bottom >= h) {
    return nullptr;
  }
  *r = {offsets.left, offsets.top, static_cast<int32_t>(w + offsets.right), static_cast<int32_t>(h + offsets.bottom)};
  return r;
}

_RUI_RECT* TRUI_RadioGroup::Shift(_RUI_RECT* r, const _RUI_RECT& by) {
  r->left = AddWrapped(r->left, by.left);
  r->right = AddWrapped(r->right, by.left);
  r->top = AddWrapped(r->top, by.top);
  r->bottom = AddWrapped(r->bottom, by.top);
  return r;
}

_RUI_RECT* TRUI_RadioGroup::GetAllItemsRectInRollout(_RUI_RECT* r) {
  _RUI_RECT me;
  return GetAllItemsRect(r) ? Shift(r, *GetRectInRollout(&me)) : nullptr;
}

_RUI_RECT* TRUI_RadioGroup::GetAllItemsRectInPanel(_RUI_RECT* r) {
  _RUI_RECT me;
  return GetAllItemsRect(r) ? Shift(r, *GetRectInPanel(&me)) : nullptr;
}

_RUI_RECT* TRUI_RadioGroup::GetItemRect(_RUI_RECT* r, unsigned i) {
  _RUI_RECT a;
  const uint32_t rows = GetRows();
  if (!GetAllItemsRect(&a) || rows == 0) return nullptr;
  // Products of a pixel span and a column or row count can pass 64 bits.
  const Wide W = Wide{a.right} - a.left, H = Wide{a.bottom} - a.top, c = colomns;
  // Cell edges are proportional splits of the area, so cells tile without gaps and differ by at
  // most one pixel: a 30-pixel span in 4 columns has edges at 0, 7, 15, 22 and 30.
  const Wide col = i % colomns, row = i / colomns;
  *r = {static_cast<int32_t>(a.left + W * col / c), static_cast<int32_t>(a.top + H * row / rows),
        static_cast<int32_t>(a.left + W * (col + 1) / c), static_cast<int32_t>(a.top + H * (row + 1) / rows)};
  return r;
}

_RUI_RECT* TRUI_RadioGroup::GetItemRectInRollout(_RUI_RECT* r, unsigned i) {
  _RUI_RECT me;
  return GetItemRect(r, i) ? Shift(r, *GetRectInRollout(&me)) : nullptr;
}

_RUI_RECT* TRUI_RadioGroup::GetItemRectInPanel(_RUI_RECT* r, unsigned i) {
  _RUI_RECT me;
  return GetItemRect(r, i) ? Shift(r, *GetRectInPanel(&me)) : nullptr;
}

int32_t TRUI_RadioGroup::GetItemIndexByXYInPanel(int x, int y) {
  _RUI_RECT a;
  if (!GetAllItemsRectInPanel(&a)) return -1;
  // Strict tests, so a point on the area's border hits no item. Example: a 30 x 20 area at 0, 0
  // with 3 columns and 2 rows maps (25, 12) to column 25 * 3 / 30 = 2, row 12 * 2 / 20 = 1, index
  // 2 + 3 = 5.
  if (!(a.left < x && x < a.right && a.top < y && y < a.bottom)) return -1;
  const Wide c = colomns, rows = GetRows();
  const Wide k =
      (Wide{x} - a.left) * c / (Wide{a.right} - a.left) + c * ((Wide{y} - a.top) * rows / (Wide{a.bottom} - a.top));
  return k < static_cast<Wide>(items.size()) ? static_cast<int32_t>(k) : -1;
}

void TRUI_RadioGroup::OnChange_Set(const _RUI_NOTIFYEVENT_STRUCT* e) { NotifyEvent_Struct_Set_Safe(&on_change, e); }

_RUI_NOTIFYEVENT_STRUCT* TRUI_RadioGroup::OnChange_Get(_RUI_NOTIFYEVENT_STRUCT* e) const {
  *e = on_change;
  return e;
}

// A left or right press only highlights the item under it. The selection changes on a left release
// over that same item, so moving off before releasing cancels.
int32_t TRUI_RadioGroup::__ProcMessage(const _RUI_MESSAGE* m) {
  switch (m->kind) {
    case RUI_MSG_LBUTTONDOWN:
    case RUI_MSG_RBUTTONDOWN: {
      const int32_t k = GetItemIndexByXYInPanel(m->pos.x, m->pos.y);
      if (k >= 0) focused_item = k;
      break;
    }
    case RUI_MSG_MBUTTONDOWN:
      // While the left button is down the reset is skipped, so it cannot move the highlight away
      // from the item a pending left release aims at.
      if (m->keys & RUI_KEY_LBUTTON) break;
      focused_item = default_index;
      Select(default_index);
      break;
    case RUI_MSG_LBUTTONUP: {
      const int32_t k = GetItemIndexByXYInPanel(m->pos.x, m->pos.y);
      if (k == focused_item) Select(k);
      break;
    }
    default: break;
  }
  return 0;
}
