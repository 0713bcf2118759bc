// Rollout toolkit: spinner.
//
// TRUI_Spinner is a numeric field with up/down behaviour: a left press in
// its upper half steps the value up, in its lower half down; keeping the
// button down while moving the pointer vertically changes the value
// continuously (one step per 5 pixels, pointer up = value up) while the
// pointer is held near where the press began. Ctrl multiplies the step by
// 10, Alt divides it by 10; the middle button restores the default; the
// right button sets zero or, during a drag, cancels it. The value is held
// as a 64-bit count of a small unit (frac_multi) so that steps never
// accumulate rounding error, and shown as fixed-point text with five
// decimals (with a unit other than 1e-5 the text shows the value rounded to
// five decimals, so that it reads back to the same value). With loop range
// on, values wrap around instead of stopping at the bounds (equal bounds:
// the value is the bound).
//
// Ownership: the input device is not owned and must outlive the spinner;
// the event record is copied.
//
// Threads: single-threaded, like the rest of the toolkit.
#pragma once

#include <cstdint>
#include <string>

#include "rui/rui_base.h"

class TRUI_Spinner : public TRUI_CustomUI {
 public:
  explicit TRUI_Spinner(TRUI_MouseKeyboard_Input* input_device);

  uint32_t __GetClassID() override;  // 18, shared with the track bar
  int32_t __ProcMessage(const _RUI_MESSAGE* m) override;
  int32_t __OnUnFocuse() override;  // 0

  double GetVal() const { return value; }
  // Value rule on v, on_change, then __Update_fValue; returns value.
  double SetVal(double v);
  double GetMin() const { return static_cast<double>(min_units) * frac_multi; }
  double GetMax() const { return static_cast<double>(max_units) * frac_multi; }
  double GetDef() const { return static_cast<double>(def_units) * frac_multi; }
  // Moves one bound (pushing the other along), re-applies the value rule,
  // fires and refreshes; returns the new bound as a number.
  double SetMin(double v);
  double SetMax(double v);
  double SetDef(double v);  // clamped to the bounds, no event
  double ResetDefault();
  double GetScale() const { return static_cast<double>(scale) * frac_multi; }
  double SetScale(double v);
  double GetFracMulti() const { return frac_multi; }
  // Changes the unit; bounds, step and value keep their numeric values as
  // far as the new unit can express them. Returns m.
  double SetFracMulti(double m);
  uint32_t GetEnableLoopRange() const { return enable_loop_range; }
  unsigned SetEnableLoopRange(unsigned e);  // no re-evaluation
  uint32_t IsMouseDowned() const { return mouse_downed; }
  std::wstring GetEditText() const { return edit_text; }
  // Stores typed text without reading it; a host's edit box calls this and
  // then __EditOnExit or __EditOnKeyDown to apply it.
  void SetEditText(const std::wstring& text) { edit_text = text; }
  void OnChange_Set(const _RUI_NOTIFYEVENT_STRUCT* e);
  _RUI_NOTIFYEVENT_STRUCT* OnChange_Get(_RUI_NOTIFYEVENT_STRUCT* e) const;

  // Refreshes value, value_units and edit_text from value_units; fires
  // on_change whether or not the value changed.
  void __Update_fValue();
  int64_t __Get_i_from_f(double x) const;  // x / frac_multi, rounded half away from zero
  void __Set_fValue(double v);             // value rule and on_change; text not refreshed
  int64_t __Set_fMin(double v);            // new min_units; value untouched
  int64_t __Set_fMax(double v);            // new max_units; value untouched
  // Reads edit_text back into the value (unreadable text keeps the value).
  void __Update_iValue_ByEditText();
  // scale / 10 while Alt is down, else scale * 10 while Ctrl is down, else
  // scale.
  int64_t __Get_RealTime_IncStep();
  // Stores u wrapped (loop range) or clamped; 0 when clamping cut it.
  uint32_t __Set_iValue(int64_t u);
  void __ButtonOnClick(int direction);
  // A whole press and drag for an external up/down button that reports
  // only the press (y relative to the spinner's top); polls the input
  // device until the left button is released.
  void __UpDownOnMouseDown(TRUI_Control* sender, int x, int y);
  // Enter (13) applies edit_text; every key makes the value the one a
  // right-button cancel restores.
  void __EditOnKeyDown(void* sender, unsigned short* key, int shift);
  void __EditOnExit(void* sender);

  int64_t min_units = -1000;
  int64_t value_units = 0;
  int64_t def_units = 0;
  int64_t max_units = 1000;
  int64_t scale = 1000;        // step of one click, in units
  uint32_t frac_digits = 5;    // decimals of edit_text
  double value = 0.0;          // value_units * frac_multi after every update
  double restore_value = 0.0;  // value when the current press began
  double frac_multi = 1e-5;    // size of one unit
  uint32_t enable_loop_range = 0;
  TRUI_MouseKeyboard_Input* input;  // not owned
  std::wstring edit_text = L"0.0";
  uint32_t mouse_downed = 0;
  _RUI_POINT last_cursor{0, 0};    // screen pixels at the last drag step
  _RUI_POINT anchor_cursor{0, 0};  // screen pixels where the press began
  int64_t drag_pixels = 0;         // vertical movement accumulated by the drag
  int64_t applied_pixels = 0;      // drag_pixels last turned into a value
  int64_t drag_start_units = 0;
  _RUI_NOTIFYEVENT_STRUCT on_change{nullptr, nullptr};

 private:
  int64_t WrapOrClamp(int64_t u) const;
  // value_units as a count of the text's last decimal, so that edit_text
  // shows the value (and reads back to it) whatever the unit.
  int64_t TextUnits() const;
  void ValueRule(double v);
  // Value rule on v, event, refresh, and the result becomes the restore
  // value; ends any press.
  void SetAndEndPress(double v);
};
