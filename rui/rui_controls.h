// Rollout toolkit: basic controls without a continuous value.
//
// TRUI_GroupBox  a titled frame that only decorates (always frozen, so it is
//                never hit, focused or sent a message);
// TRUI_Button    fires on_click on a left press and release over it;
// TRUI_CheckBox  a button with an on/off state and a default; fires the
//                inherited on_click whenever its state changes;
// TRUI_RadioGroup a grid of mutually exclusive items with a default; fires
//                on_change when the selection changes.
//
// Each control follows one order: geometry, behaviour on the message, state
// change, event fired. Painting is the painters' business and reads state
// only. Controls receive messages only through their rollout.
//
// Ownership: each control owns its strings and item list; the event records
// are copied and what they point to is never freed here.
//
// Threads: single-threaded, like the rest of the toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rui/rui_base.h"

class TRUI_GroupBox : public TRUI_CustomUI {
 public:
  uint32_t __GetClassID() override;                       // 3
  int32_t __ProcMessage(const _RUI_MESSAGE* m) override;  // 0
  int32_t __OnUnFocuse() override;                        // 0
  uint32_t IsFrozen() override;                           // always 1

  std::wstring GetName() const { return name; }
  void SetName(const std::wstring& s) { name = s; }

  std::wstring name;
};

class TRUI_Button : public TRUI_CustomUI {
 public:
  uint32_t __GetClassID() override;  // 16
  // A left release inside the button's panel rectangle (edges inclusive)
  // clicks it; everything else is ignored, as is every message while no
  // handler is set.
  int32_t __ProcMessage(const _RUI_MESSAGE* m) override;
  int32_t __OnUnFocuse() override;  // 0

  std::wstring GetName() const { return name; }
  void SetName(const std::wstring& s) { name = s; }
  // Copies e, or clears the record when e is null.
  void OnClick_Set(const _RUI_NOTIFYEVENT_STRUCT* e);
  _RUI_NOTIFYEVENT_STRUCT* OnClick_Get(_RUI_NOTIFYEVENT_STRUCT* e) const;

  std::wstring name;
  _RUI_NOTIFYEVENT_STRUCT on_click{nullptr, nullptr};
};

class TRUI_CheckBox : public TRUI_Button {
 public:
  uint32_t __GetClassID() override;  // 17
  // Left release inside: toggle; middle release inside: back to the default.
  int32_t __ProcMessage(const _RUI_MESSAGE* m) override;

  uint32_t GetChecked() const { return check_state; }
  // Stores c unchanged and fires when it differs; returns check_state.
  uint32_t SetChecked(unsigned c);
  uint32_t GetDefault() const { return default_check_state; }
  unsigned SetDefault(unsigned d);
  uint32_t ResetDefault();
  uint32_t ReverseCheck();

  uint32_t check_state = 0;
  uint32_t default_check_state = 0;

 private:
  void Store(uint32_t c);
};

class TRUI_RadioGroup : public TRUI_CustomUI {
 public:
  uint32_t __GetClassID() override;  // 19
  int32_t __ProcMessage(const _RUI_MESSAGE* m) override;
  int32_t __OnUnFocuse() override;  // 0

  std::wstring GetName() const { return name; }
  void SetName(const std::wstring& s) { name = s; }
  int32_t GetItemIndex() const { return item_index; }
  // Highlights i and selects it (negative = none; the upper bound is not
  // tested); returns item_index.
  int32_t SetItemIndex(int i);
  // The highlighted item while this group is its rollout's focused control,
  // else -1.
  int32_t GetFocusedItem();
  uint32_t GetItemsCount() const { return static_cast<uint32_t>(items.size()); }
  // Grows with empty captions or cuts from the end. A selection at or past
  // the new count moves to index n (one past the last item). Returns
  // item_index.
  int32_t SetItemsCount(unsigned n);
  int32_t PushBackItem(const std::wstring& s);              // index of the new item
  std::wstring GetItemText(unsigned i) const;               // empty when out of range
  uint32_t SetItemText(unsigned i, const std::wstring& s);  // 0 when out of range
  // Removes every caption; a selection moves to index 0.
  void CrearItems();
  int32_t GetDefault() const { return default_index; }
  int SetDefault(int d);
  int32_t ResetDefault();
  uint32_t GetColomns() const { return colomns; }
  unsigned SetColomns(unsigned c);  // 0 stores 1
  uint32_t GetRows() const;         // ceil(count / colomns)
  _RUI_RECT* GetOffsetsRect(_RUI_RECT* r) const;
  void SetOffsetsRect(const _RUI_RECT* r);
  // Items area in control, rollout or panel coordinates; null when empty.
  _RUI_RECT* GetAllItemsRect(_RUI_RECT* r);
  _RUI_RECT* GetAllItemsRectInRollout(_RUI_RECT* r);
  _RUI_RECT* GetAllItemsRectInPanel(_RUI_RECT* r);
  // Cell of item i (rows filled left to right); null when the items area is
  // empty or there are no rows.
  _RUI_RECT* GetItemRect(_RUI_RECT* r, unsigned i);
  _RUI_RECT* GetItemRectInRollout(_RUI_RECT* r, unsigned i);
  _RUI_RECT* GetItemRectInPanel(_RUI_RECT* r, unsigned i);
  // Item under a panel point strictly inside the items area, else -1.
  int32_t GetItemIndexByXYInPanel(int x, int y);
  void OnChange_Set(const _RUI_NOTIFYEVENT_STRUCT* e);
  _RUI_NOTIFYEVENT_STRUCT* OnChange_Get(_RUI_NOTIFYEVENT_STRUCT* e) const;

  int32_t item_index = -1;
  int32_t focused_item = -1;
  int32_t default_index = -1;
  uint32_t colomns = 1;
  _RUI_RECT offsets{6, 10, -4, -4};
  std::wstring name;
  std::vector<std::wstring> items;
  _RUI_NOTIFYEVENT_STRUCT on_change{nullptr, nullptr};

 private:
  // Selects i (negative = none) and fires when the selection changes.
  void Select(int32_t i);
  _RUI_RECT* Shift(_RUI_RECT* r, const _RUI_RECT& by);
};
