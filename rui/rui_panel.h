// Rollout toolkit: panel and rollouts.
//
// TRUI_Panel is the root of a toolkit tree: a vertical, scrollable column
// of rollouts with a scroll strip at its right edge. TRUI_Rollout is one
// collapsible group: a header that rolls it up or down when pressed and a
// client area of fixed height holding controls. The panel lays the
// rollouts out, scrolls (scroll strip drag, wheel, background drag), hit
// tests, routes messages to the focused rollout and control, and keeps
// focus; nothing is repainted here (the host repaints after each message).
//
// Ownership: the panel does not own its rollouts and a rollout does not own
// its controls; their destructors release only their own lists and names.
// Controls join a rollout only through TRUI_CustomUI::SetParent.
//
// Threads: single-threaded, like the rest of the toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rui/rui_base.h"

class TRUI_Panel : public TRUI_Control {
 public:
  TRUI_Panel() = default;
  ~TRUI_Panel() override = default;

  uint32_t Childs_GetCount() override;
  TRUI_Control* Childs_GetByIndex(unsigned index) override;  // index must be in range
  uint32_t AllowPaintChilds() override;                      // 1
  uint32_t __GetClassID() override;                          // 1
  int32_t __ProcMessage(const _RUI_MESSAGE* m) override;
  int32_t __OnUnFocuse() override;  // 0

  uint32_t RolloutsCount() const;
  TRUI_Rollout* GetRollout(unsigned i) const;  // null when out of range
  // Appends r (moving it to the end when already listed), makes this its
  // panel and lays out; returns the new count, 0xFFFFFFFF for null.
  uint32_t AddRollout(TRUI_Rollout* r);
  // Unlists rollouts[i], clears its panel and lays out; null when out of
  // range. Removing the focused rollout leaves no rollout focused.
  TRUI_Rollout* RemoveRollout(unsigned i);
  int32_t FindRolloutIndex(const TRUI_Rollout* r) const;
  // -2 in the scroll strip, -1 over no rollout, else the rollout index; when
  // ui_index is given it receives -2 for a header press or the control hit
  // in the rollout's client area (-1 for none).
  int32_t FindRolloutIndexByXY(int x, int y, int* ui_index);

  _RUI_RECT* GetScrollBoxRect(_RUI_RECT* r) const;
  int32_t GetRolloutHeaderTop(unsigned i) const;  // 0x80000001 when out of range
  int32_t GetRolloutTop(unsigned i) const;        // 0 when out of range
  _RUI_RECT* GetRolloutHeaderRect(_RUI_RECT* r, unsigned i) const;
  _RUI_RECT* GetRolloutClientRect(_RUI_RECT* r, unsigned i) const;
  _RUI_RECT* GetRolloutFullRect(_RUI_RECT* r, unsigned i) const;

  int32_t GetHeaderHeight() const { return header_height; }
  unsigned SetHeaderHeight(unsigned h);
  uint32_t GetFreeSpaceHeight() const { return free_space_height; }
  int32_t GetScrollBoxWidth() const { return scroll_box_width; }
  int32_t GetWidth() const { return width; }
  uint32_t GetHeight() const { return height; }
  uint32_t GetAllHeight() const { return all_height; }
  void SetWidth(unsigned w);
  void SetHeight(unsigned h);
  void SetSize(unsigned w, unsigned h);

  // all_height - height; negative when the content is shorter than the panel.
  int32_t GetMaxScrollValue() const;
  uint32_t GetScrollValue() const { return scroll_value; }
  uint32_t SetScrollValue(unsigned v);
  // Scrolls by d pixels under the clamping rule; returns scroll_value.
  uint32_t Scroll(int d);

  int32_t GetFocusedRollout() const { return focused_rollout; }
  uint32_t SetFocusedRollout(int i);

  // Recomputes header_tops and all_height and clamps scroll_value.
  void __UpdateRolloutsPos();

  int32_t width = 500;
  uint32_t height = 500;
  int32_t header_height = 18;
  int32_t top_margin = 5;
  int32_t bottom_margin = 5;
  uint32_t free_space_height = 4;
  uint32_t all_height = 0;
  uint32_t scroll_value = 0;
  int32_t scroll_box_width = 12;
  int32_t focused_rollout = -1;
  uint32_t lbutton_held = 0;
  _RUI_POINT last_pos{0, 0};
  uint32_t scroll_box_dragging = 0;
  std::vector<TRUI_Rollout*> rollouts;  // not owned
  std::vector<int32_t> header_tops;     // scrolled, one per rollout

 private:
  bool Listed(unsigned i) const;
  int32_t Forward(const _RUI_MESSAGE* m);
  int32_t PressHitTest(const _RUI_MESSAGE* m);
  void ScrollFrom(int64_t candidate);
};

class TRUI_Rollout : public TRUI_Control {
 public:
  TRUI_Rollout() = default;
  ~TRUI_Rollout() override = default;

  uint32_t Childs_GetCount() override;
  TRUI_Control* Childs_GetByIndex(unsigned index) override;
  uint32_t AllowPaintChilds() override;  // 0 while rolled up
  uint32_t __GetClassID() override;      // 2
  int32_t __ProcMessage(const _RUI_MESSAGE* m) override;
  // Clears focused_ui and passes the call on to the control it named.
  int32_t __OnUnFocuse() override;

  uint32_t RolledDown() const { return rolled_up ? 0 : 1; }
  void RollDown();
  void RollUp();
  void RollInverse();
  int32_t GetHeight() const { return height; }
  void SetHeight(unsigned h);
  std::wstring GetName() const { return name; }
  void SetName(const std::wstring& s) { name = s; }
  TRUI_Panel* GetParent() const { return panel; }

  uint32_t GetUIsCount() const;
  TRUI_CustomUI* GetUI(unsigned i) const;  // null when out of range
  int32_t FindUIIndex(const TRUI_CustomUI* ui) const;
  // First visible, unfrozen control containing the client point; -1 if none.
  int32_t FindUIIndexByXY(int x, int y);
  // This rollout's client rect in the panel; null when not listed in one.
  _RUI_RECT* GetClientRectInPanel(_RUI_RECT* r) const;
  uint32_t IsFocused() const;
  int32_t GetFocusedUI() const { return focused_ui; }
  uint32_t SetFocusedUI(int i);

  TRUI_Panel* panel = nullptr;  // not owned
  uint32_t rolled_up = 0;
  int32_t height = 0;
  int32_t focused_ui = 0;
  uint32_t lbutton_held = 0;
  _RUI_POINT last_pos{0, 0};
  uint32_t drag_scrolling = 0;
  std::wstring name;
  std::vector<TRUI_CustomUI*> uis;  // not owned

 private:
  friend class TRUI_CustomUI;
  int32_t Forward(const _RUI_MESSAGE* m);
  int32_t ClientTopInPanel() const;
  void Relayout();
};
