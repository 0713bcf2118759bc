/*
 * Lays out a panel's rollouts and routes messages through the panel, its rollouts and their
 * controls. Every change to size, header height, roll state, the rollout list or the scroll value
 * runs __UpdateRolloutsPos, which caches each header's top in header_tops; all rectangle getters
 * read those tops. A press entering TRUI_Panel::__ProcMessage is hit-tested to start a
 * scroll-strip drag, toggle a header or focus a rollout. The rollout then picks its focused
 * control the same way; releases and moves go to the focused rollout and control. Focus indexes
 * follow their targets when rollouts or controls are removed.
 */
#include "rui/rui_panel.h"

#include <algorithm>

namespace {
bool InRange(int32_t i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; }
// Pixel coordinates wrap around in 32 bits (absurd heights stay defined).
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(v); }
}  // namespace

// rollouts[i] exists and has a laid-out header top.
bool TRUI_Panel::Listed(unsigned i) const { return i < rollouts.size() && i < header_tops.size(); }

// ---- TRUI_Panel: tree -----------------------------------------------------------

uint32_t TRUI_Panel::Childs_GetCount() { return RolloutsCount(); }
TRUI_Control* TRUI_Panel::Childs_GetByIndex(unsigned index) { return rollouts[index]; }
uint32_t TRUI_Panel::AllowPaintChilds() { return 1; }
uint32_t TRUI_Panel::__GetClassID() { return RUI_CLASSID_PANEL; }
int32_t TRUI_Panel::__OnUnFocuse() { return 0; }

uint32_t TRUI_Panel::RolloutsCount() const { return static_cast<uint32_t>(rollouts.size()); }

TRUI_Rollout* TRUI_Panel::GetRollout(unsigned i) const { return i < rollouts.size() ? rollouts[i] : nullptr; }

// A rollout already listed moves to the end rather than being listed twice; null returns
// 0xFFFFFFFF. The relayout gives the new entry its header top, and the new count is returned.
uint32_t TRUI_Panel::AddRollout(TRUI_Rollout* r) {
  if (!r) return 0xFFFFFFFFu;
  auto it = std::find(rollouts.begin(), rollouts.end(), r);
  if (it != rollouts.end()) rollouts.erase(it);
  rollouts.push_back(r);
  r->panel = this;
  __UpdateRolloutsPos();
  return RolloutsCount();
}

TRUI_Rollout* TRUI_Panel::RemoveRollout(unsigned i) {
  if (i >= rollouts.size()) return nullptr;
  TRUI_Rollout* r = rollouts[i];
  rollouts.erase(rollouts.begin() + i);
  r->panel = nullptr;
  __UpdateRolloutsPos();
  // The focus index keeps naming the rollout it named; the removed one
  // loses it.
  const int32_t removed = static_cast<int32_t>(i);
  if (focused_rollout == removed) {
    focused_rollout = -1;
  } else if (focused_rollout > removed) {
    --focused_rollout;
  }
  if (!InRange(focused_rollout, rollouts.size())) focused_rollout = -1;
  return r;
}

int32_t TRUI_Panel::FindRolloutIndex(const TRUI_Rollout* r) const {
  auto it = std::find(rollouts.begin(), rollouts.end(), r);
  return it == rollouts.end() ? -1 : static_cast<int32_t>(it - rollouts.begin());
}

int32_t TRUI_Panel::FindRolloutIndexByXY(int x, int y, int* ui_index) {
  _RUI_RECT sb;
  const _RUI_POINT p{x, y};
  // The scroll strip is tested first, so it wins over the rollout spans beneath it, which reach x
  // = width.
  if (RUI_IsPointInRect(&p, GetScrollBoxRect(&sb))) return -2;
  if (rollouts.empty()) return -1;
  const size_t n = std::min(rollouts.size(), header_tops.size());
  for (size_t i = 0; i < n; ++i) {
    const TRUI_Rollout* r = rollouts[i];
    const int64_t t = header_tops[i];
    // A rolled-up rollout spans only its header. Edges are inclusive: top 10, header 20 and client
    // height 100 span y 10 ... 130.
    const int64_t bottom = t + header_height + (r->rolled_up ? 0 : r->height);
    if (x < 0 || x > width || y < t || y > bottom) continue;
    if (ui_index) {
      // In that example y up to 30 is header, and y 31 becomes client y 1 for the rollout's own
      // hit test.
      if (y <= t + header_height) {
        *ui_index = -2;
      } else {
        *ui_index = rollouts[i]->FindUIIndexByXY(x, static_cast<int>(y - t - header_height));
      }
    }
    return static_cast<int32_t>(i);
  }
  return -1;
}

// ---- TRUI_Panel: geometry --------------------------------------------------------

_RUI_RECT* TRUI_Panel::GetScrollBoxRect(_RUI_RECT* r) const {
  *r = {Wrap32(int64_t{width} - scroll_box_width), 0, width, static_cast<int32_t>(height)};
  return r;
}

int32_t TRUI_Panel::GetRolloutHeaderTop(unsigned i) const {
  return i < header_tops.size() ? header_tops[i] : static_cast<int32_t>(0x80000001u);
}

int32_t TRUI_Panel::GetRolloutTop(unsigned i) const {
  return i < header_tops.size() ? Wrap32(int64_t{header_tops[i]} + header_height) : 0;
}

// Header, client and full rectangles end at the scroll strip's left edge.
_RUI_RECT* TRUI_Panel::GetRolloutHeaderRect(_RUI_RECT* r, unsigned i) const {
  if (!Listed(i)) return nullptr;
  const int64_t t = header_tops[i];
  *r = {0, Wrap32(t), Wrap32(int64_t{width} - scroll_box_width), Wrap32(t + header_height)};
  return r;
}

_RUI_RECT* TRUI_Panel::GetRolloutClientRect(_RUI_RECT* r, unsigned i) const {
  if (!Listed(i)) return nullptr;
  const int64_t c = int64_t{header_tops[i]} + header_height;
  *r = {0, Wrap32(c), Wrap32(int64_t{width} - scroll_box_width), Wrap32(c + rollouts[i]->height)};
  return r;
}

_RUI_RECT* TRUI_Panel::GetRolloutFullRect(_RUI_RECT* r, unsigned i) const {
  if (!Listed(i)) return nullptr;
  const int64_t t = header_tops[i];
  *r = {0, Wrap32(t), Wrap32(int64_t{width} - scroll_box_width), Wrap32(t + header_height + rollouts[i]->height)};
  return r;
}

unsigned TRUI_Panel::SetHeaderHeight(unsigned h) {
  header_height = static_cast<int32_t>(h);
  __UpdateRolloutsPos();
  return h;
}

void TRUI_Panel::SetWidth(unsigned w) {
  if (static_cast<int32_t>(w) == width) return;
  width = static_cast<int32_t>(w);
  __UpdateRolloutsPos();
}

void TRUI_Panel::SetHeight(unsigned h) {
  if (h == height) return;
  height = h;
  __UpdateRolloutsPos();
}

void TRUI_Panel::SetSize(unsigned w, unsigned h) {
  if (static_cast<int32_t>(w) == width && h == height) return;
  width = static_cast<int32_t>(w);
  height = h;
  __UpdateRolloutsPos();
}

// ---- TRUI_Panel: layout and scrolling ----------------------------------------------

void TRUI_Panel::__UpdateRolloutsPos() {
  header_tops.resize(rollouts.size());
  // Each header sits free_space_height below the previous rollout, the first one top_margin lower.
  // Example: gap 4, top_margin 2, header 20, client heights 100 and 50, both rolled down: tops 6
  // and 130, all_height 204 + bottom_margin.
  int64_t y = int64_t{free_space_height} + top_margin;
  for (size_t i = 0; i < rollouts.size(); ++i) {
    header_tops[i] = Wrap32(y);
    y += int64_t{header_height} + free_space_height + (rollouts[i]->rolled_up ? 0 : rollouts[i]->height);
  }
  all_height = static_cast<uint32_t>(y + bottom_margin);
  // Computed wide so that a huge scroll value cannot wrap past the test.
  if (static_cast<uint64_t>(all_height) < static_cast<uint64_t>(height) + scroll_value) {
    // With all_height 204, height 150 and scroll_value 80, 204 < 230, so scroll_value drops to 54;
    // content shorter than the panel gives 0.
    scroll_value = all_height > height ? all_height - height : 0;
  }
  // The tops then hold visible panel coordinates, so hit tests and rectangle getters add no scroll
  // offset of their own.
  if (scroll_value != 0) {
    for (int32_t& t : header_tops) t = Wrap32(int64_t{t} - scroll_value);
  }
}

int32_t TRUI_Panel::GetMaxScrollValue() const { return static_cast<int32_t>(all_height - height); }

// Clamping rule shared by every scroll change: negative candidates give 0,
// others are limited to all_height - height compared as unsigned; the
// layout pass then clamps to the real range.
void TRUI_Panel::ScrollFrom(int64_t candidate) {
  if (candidate < 0) {
    scroll_value = 0;
  } else {
    const uint32_t m = all_height - height;
    const uint64_t s = static_cast<uint64_t>(candidate);
    scroll_value = s < m ? static_cast<uint32_t>(s) : m;
  }
  __UpdateRolloutsPos();
}

uint32_t TRUI_Panel::SetScrollValue(unsigned v) {
  if (v != scroll_value) {
    scroll_value = std::min<uint32_t>(v, all_height - height);
    __UpdateRolloutsPos();
  }
  return scroll_value;
}

uint32_t TRUI_Panel::Scroll(int d) {
  // A positive d raises scroll_value and moves the content up.
  if (d != 0) ScrollFrom(static_cast<int64_t>(scroll_value) + d);
  return scroll_value;
}

// ---- TRUI_Panel: focus and messages -------------------------------------------------

uint32_t TRUI_Panel::SetFocusedRollout(int i) {
  // Returns 0 only for an index past the end; any negative index clears the focus. The old rollout
  // is told first, which also unfocuses its control, and a newly focused rollout starts with no
  // focused control.
  if (i >= static_cast<int64_t>(rollouts.size())) return 0;
  if (i == focused_rollout) return 1;
  if (InRange(focused_rollout, rollouts.size())) rollouts[focused_rollout]->__OnUnFocuse();
  focused_rollout = i < 0 ? -1 : i;
  if (i >= 0) {
    TRUI_Rollout* r = rollouts[i];
    if (r->focused_ui != -1) {
      if (InRange(r->focused_ui, r->uis.size())) r->uis[r->focused_ui]->__OnUnFocuse();
      r->focused_ui = -1;
    }
  }
  return 1;
}

int32_t TRUI_Panel::Forward(const _RUI_MESSAGE* m) {
  if (!InRange(focused_rollout, rollouts.size())) return 0;
  return rollouts[focused_rollout]->__ProcMessage(m);
}

int32_t TRUI_Panel::PressHitTest(const _RUI_MESSAGE* m) {
  int ui = -1;
  const int32_t r = FindRolloutIndexByXY(m->pos.x, m->pos.y, &ui);
  // A press on the strip only starts a drag; nothing is forwarded.
  if (r == -2) {
    scroll_box_dragging = 1;
    return 0;
  }
  // Outside every rollout the press still goes to the focused rollout.
  if (r < 0) return Forward(m);
  if (ui == -2) {
    TRUI_Rollout* ro = rollouts[r];
    // A header press toggles the roll state without forwarding; the rollout keeps focus only when
    // it is now rolled down.
    ro->RollInverse();
    SetFocusedRollout(ro->RolledDown() ? r : -1);
    return 0;
  }
  SetFocusedRollout(r);
  // The rollout hit-tests the press again in its own client coordinates to pick its control.
  return Forward(m);
}

int32_t TRUI_Panel::__ProcMessage(const _RUI_MESSAGE* m) {
  if (rollouts.empty()) return 0;
  switch (m->kind) {
    case RUI_MSG_LBUTTONDOWN:
      lbutton_held = 1;
      last_pos = m->pos;
      return PressHitTest(m);
    case RUI_MSG_MBUTTONDOWN:
    case RUI_MSG_RBUTTONDOWN:
      // While the left button is held, other presses skip hit testing, so they cannot move focus
      // during a left drag.
      if (lbutton_held != 0) return Forward(m);
      // Anchor a scroll-strip drag at this press, not at an older left press.
      last_pos = m->pos;
      return PressHitTest(m);
    case RUI_MSG_LBUTTONUP:
      lbutton_held = 0;
      // A left release ends any strip drag and still reaches the focused rollout.
      scroll_box_dragging = 0;
      return Forward(m);
    case RUI_MSG_MBUTTONUP:
    case RUI_MSG_RBUTTONUP: return Forward(m);
    case RUI_MSG_MOUSEMOVE:
      // The pointer delta is scaled by all_height / height, so the strip's length maps onto the
      // whole content: with height 200 and all_height 600, a 10-pixel move scrolls 30.
      if (scroll_box_dragging) {
        // An empty panel has no scroll range to map the strip onto.
        const int64_t d = height == 0 ? 0
                                      : static_cast<int64_t>(m->pos.y - last_pos.y) * static_cast<int64_t>(all_height) /
                                            static_cast<int64_t>(height);
        if (d != 0) ScrollFrom(static_cast<int64_t>(scroll_value) + static_cast<int32_t>(d));
        last_pos = m->pos;
        return 0;
      }
      return Forward(m);
    case RUI_MSG_MOUSEWHEEL:
      // Deltas within 3 either way are ignored; others scroll by param / 4 against the wheel, so
      // one notch away (+120) lowers scroll_value by 30 and moves the content down.
      if (m->param >= -3 && m->param <= 3) return 0;
      ScrollFrom(static_cast<int64_t>(scroll_value) - m->param / 4);
      return 0;
    default: return 0;
  }
}

// ---- TRUI_CustomUI: its place in the rollout and the panel ------------------------

_RUI_RECT* TRUI_CustomUI::GetRectInPanel(_RUI_RECT* r) {
  // The rollout's client top already includes the panel's scroll offset, so the result lines up
  // with message positions.
  GetRectInRollout(r);
  if (parent) {
    const int64_t dy = parent->ClientTopInPanel();  // 0 outside a panel
    r->top = Wrap32(r->top + dy);
    r->bottom = Wrap32(r->bottom + dy);
  }
  return r;
}

void TRUI_CustomUI::SetParent(TRUI_Rollout* rollout) {
  if (rollout == parent) return;
  if (parent) {
    auto& list = parent->uis;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) {
      const int32_t removed = static_cast<int32_t>(it - list.begin());
      list.erase(it);
      // Keep the focus index on the control it named; the removed control
      // loses it.
      if (parent->focused_ui == removed) {
        parent->focused_ui = -1;
      } else if (parent->focused_ui > removed) {
        --parent->focused_ui;
      }
      if (parent->focused_ui >= static_cast<int32_t>(list.size())) parent->focused_ui = -1;
    }
  }
  // The control goes to the end of the list: painted after its siblings and found last by
  // FindUIIndexByXY.
  if (rollout) rollout->uis.push_back(this);
  parent = rollout;
}

uint32_t TRUI_CustomUI::IsFocused() const {
  if (!parent) return 0;
  const int32_t f = parent->focused_ui;
  // Identity is compared, so a stale index naming another control reports 0.
  return (f >= 0 && static_cast<size_t>(f) < parent->uis.size() && parent->uis[f] == this) ? 1 : 0;
}

// ---- TRUI_Rollout ------------------------------------------------------------------

uint32_t TRUI_Rollout::Childs_GetCount() { return GetUIsCount(); }
TRUI_Control* TRUI_Rollout::Childs_GetByIndex(unsigned index) { return uis[index]; }
// A rolled-up rollout paints only itself, not its controls.
uint32_t TRUI_Rollout::AllowPaintChilds() { return rolled_up ? 0 : 1; }
uint32_t TRUI_Rollout::__GetClassID() { return RUI_CLASSID_ROLLOUT; }

int32_t TRUI_Rollout::__OnUnFocuse() {
  const int32_t old = focused_ui;
  // Focus is cleared before the control is told, so a handler calling IsFocused already sees 0.
  focused_ui = -1;
  return InRange(old, uis.size()) ? uis[old]->__OnUnFocuse() : 0;
}

void TRUI_Rollout::Relayout() {
  // Outside a panel the roll state and height are only stored.
  if (panel) panel->__UpdateRolloutsPos();
}

void TRUI_Rollout::RollDown() {
  if (rolled_up == 0) return;
  rolled_up = 0;
  Relayout();
}

void TRUI_Rollout::RollUp() {
  if (rolled_up == 1) return;
  rolled_up = 1;
  Relayout();
}

void TRUI_Rollout::RollInverse() {
  rolled_up = rolled_up ? 0 : 1;
  Relayout();
}

void TRUI_Rollout::SetHeight(unsigned h) {
  if (static_cast<int32_t>(h) == height) return;
  height = static_cast<int32_t>(h);
  Relayout();
}

uint32_t TRUI_Rollout::GetUIsCount() const { return static_cast<uint32_t>(uis.size()); }

TRUI_CustomUI* TRUI_Rollout::GetUI(unsigned i) const { return i < uis.size() ? uis[i] : nullptr; }

int32_t TRUI_Rollout::FindUIIndex(const TRUI_CustomUI* ui) const {
  auto it = std::find(uis.begin(), uis.end(), ui);
  return it == uis.end() ? -1 : static_cast<int32_t>(it - uis.begin());
}

int32_t TRUI_Rollout::FindUIIndexByXY(int x, int y) {
  const _RUI_POINT p{x, y};
  for (size_t i = 0; i < uis.size(); ++i) {
    TRUI_CustomUI* ui = uis[i];
    // Frozen or hidden controls are never hit; among overlapping controls the first listed wins.
    if (ui->IsFrozen() || ui->IsHidden()) continue;
    _RUI_RECT r;
    if (RUI_IsPointInRect(&p, ui->GetRectInRollout(&r))) return static_cast<int32_t>(i);
  }
  return -1;
}

_RUI_RECT* TRUI_Rollout::GetClientRectInPanel(_RUI_RECT* r) const {
  // Null unless the rollout is listed in its panel.
  if (!panel) return nullptr;
  const int32_t i = panel->FindRolloutIndex(this);
  if (i < 0) return nullptr;
  return panel->GetRolloutClientRect(r, static_cast<unsigned>(i));
}

uint32_t TRUI_Rollout::IsFocused() const {
  if (!panel) return 0;
  const int32_t f = panel->focused_rollout;
  return (InRange(f, panel->rollouts.size()) && panel->rollouts[f] == this) ? 1 : 0;
}

uint32_t TRUI_Rollout::SetFocusedUI(int i) {
  if (i >= static_cast<int64_t>(uis.size())) return 0;
  if (i == focused_ui) return 1;
  // Unlike SetFocusedRollout, this leaves the panel's focus alone.
  if (InRange(focused_ui, uis.size())) uis[focused_ui]->__OnUnFocuse();
  focused_ui = i < 0 ? -1 : i;
  return 1;
}

int32_t TRUI_Rollout::ClientTopInPanel() const {
  if (!panel) return 0;
  const int32_t i = panel->FindRolloutIndex(this);
  // Includes the panel's scroll offset, since it comes from the laid-out header tops.
  return i < 0 ? 0 : panel->GetRolloutTop(static_cast<unsigned>(i));
}

int32_t TRUI_Rollout::Forward(const _RUI_MESSAGE* m) {
  if (!InRange(focused_ui, uis.size())) return 0;
  return uis[focused_ui]->__ProcMessage(m);
}

int32_t TRUI_Rollout::__ProcMessage(const _RUI_MESSAGE* m) {
  if (uis.empty()) return 0;
  // Captured before a left press sets lbutton_held, so that press is hit-tested itself. Any press
  // arriving during a left drag only updates last_pos.
  uint32_t was_held = lbutton_held;
  switch (m->kind) {
    case RUI_MSG_LBUTTONDOWN: lbutton_held = 1; [[fallthrough]];
    case RUI_MSG_MBUTTONDOWN:
    case RUI_MSG_RBUTTONDOWN: {
      last_pos = m->pos;
      if (was_held) return 0;
      // Panel y becomes client y; x is the same in both systems.
      const int32_t k = FindUIIndexByXY(m->pos.x, m->pos.y - ClientTopInPanel());
      if (k < 0) {
        // A press on empty client space drags the panel instead.
        drag_scrolling = 1;
        return 0;
      }
      if (k != focused_ui) {
        // The old control is told before focus moves; then the press goes to the new one.
        if (InRange(focused_ui, uis.size())) uis[focused_ui]->__OnUnFocuse();
        focused_ui = k;
      }
      return uis[k]->__ProcMessage(m);
    }
    case RUI_MSG_LBUTTONUP:
      lbutton_held = 0;
      drag_scrolling = 0;
      return Forward(m);
    case RUI_MSG_MBUTTONUP:
    // Middle and right releases end a drag but leave lbutton_held as it is.
    case RUI_MSG_RBUTTONUP: drag_scrolling = 0; return Forward(m);
    case RUI_MSG_MOUSEMOVE:
      if (drag_scrolling) {
        if (panel) {
          // Moving the pointer up 10 pixels gives d = 10, so Scroll raises scroll_value by 10 and
          // the content follows the pointer.
          const int32_t d = last_pos.y - m->pos.y;
          if (d != 0) panel->Scroll(d);
        }
        last_pos = m->pos;
        return 0;
      }
      return Forward(m);
    default: return 0;
  }
}
