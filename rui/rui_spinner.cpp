/*
 * Implements a numeric spinner whose value is held as a 64-bit count of units of size frac_multi,
 * with value, value_units and edit_text brought back into step by __Update_fValue. Setters pass
 * through ValueRule (clamp the number to the bounds, round to units, then wrap or clamp), and
 * __Update_fValue fires on_change and rebuilds the text. Step sizes are read from the input device
 * at each step, and unit sums and products are computed in 128 bits and saturated. Presses arrive
 * as messages in __ProcMessage, or through __UpDownOnMouseDown, which polls the device itself
 * until the left button is released; both keep restore_value so that a right press can cancel.
 */
#include "rui/rui_spinner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "rui/rui_numtext.h"

namespace {

// Stands in when a spinner is built without an input device: no keys down,
// pointer at the origin.
class NoInput final : public TRUI_MouseKeyboard_Input {
 public:
  uint32_t KeyIsDown_Alt() override { return 0; }
  uint32_t KeyIsDown_Ctrl() override { return 0; }
  uint32_t KeyIsDown_Shift() override { return 0; }
  uint32_t KeyIsDown_LButton() override { return 0; }
  uint32_t KeyIsDown_MButton() override { return 0; }
  uint32_t KeyIsDown_RButton() override { return 0; }
  _RUI_POINT* GetCursorPos(_RUI_POINT* p) override {
    *p = {0, 0};
    return p;
  }
  void SetCursorPos(int, int) override {}
};

// One instance holds no state and is shared by every spinner built without a device.
NoInput g_no_input;

// Used where value_units plus or times a step can pass the 64-bit range; for example, INT64_MAX
// plus a step of 1000 stays at INT64_MAX.
int64_t Saturate(__int128 v) {
  if (v > INT64_MAX) return INT64_MAX;
  if (v < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// Half away from zero; NaN gives 0 and values beyond the 64-bit range
// saturate instead of overflowing.
int64_t RoundUnits(double x) {
  if (std::isnan(x)) return 0;
  // 2^63 and beyond cannot be converted to int64_t. Below this bound, for example, 2.5 rounds to 3
  // and -2.5 to -3.
  if (x >= 9.2233720368547758e18) return INT64_MAX;
  if (x <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

// One step per 5 pixels, truncated toward zero.
int64_t DragSteps(int64_t pixels) { return static_cast<int64_t>(std::trunc(static_cast<double>(pixels) * 0.2)); }

}  // namespace

TRUI_Spinner::TRUI_Spinner(TRUI_MouseKeyboard_Input* input_device) : input(input_device ? input_device : &g_no_input) {}

uint32_t TRUI_Spinner::__GetClassID() { return RUI_CLASSID_SPINNER; }
int32_t TRUI_Spinner::__OnUnFocuse() { return 0; }

// ---- value rules -------------------------------------------------------------------

int64_t TRUI_Spinner::WrapOrClamp(int64_t u) const {
  if (enable_loop_range) {
    // Equal (or crossed) bounds leave no range to wrap in: the value is the
    // lower bound.
    if (max_units <= min_units) return min_units;
    // The width is taken in 128 bits because max_units - min_units can overflow int64_t.
    const __int128 range = static_cast<__int128>(max_units) - min_units;
    // The % operator keeps the sign of the dividend, so r lies strictly between -range and range.
    // With bounds -1000 and 1000, u = 1200 gives r = 200 and the result -800, and u = -1200 gives
    // r = -200 and the result 800. max_units itself wraps to min_units.
    const __int128 r = (static_cast<__int128>(u) - min_units) % range;
    return static_cast<int64_t>(r >= 0 ? min_units + r : max_units + r);
  }
  if (u < min_units) return min_units;
  if (u > max_units) return max_units;
  return u;
}

void TRUI_Spinner::ValueRule(double v) {
  const double lo = static_cast<double>(min_units) * frac_multi;
  const double hi = static_cast<double>(max_units) * frac_multi;
  // The clamp is on the number, so a NaN v becomes hi, because std::min(hi, v) returns hi when the
  // comparison fails.
  value = v < lo ? lo : std::min(hi, v);
  value_units = WrapOrClamp(RoundUnits(value / frac_multi));
}

int64_t TRUI_Spinner::__Get_i_from_f(double x) const { return RoundUnits(x / frac_multi); }

void TRUI_Spinner::__Update_fValue() {
  // Re-running the rule on the unit count makes value agree exactly with value_units.
  ValueRule(static_cast<double>(value_units) * frac_multi);
  RUI_Fire(on_change, this);
  edit_text = RUI_i64FloatToWString(TextUnits(), static_cast<int>(frac_digits));
}

int64_t TRUI_Spinner::TextUnits() const {
  // Text steps (10^-frac_digits) per unit: 1 with the standard unit, where
  // the count is shown as it stands.
  const double per_unit = frac_multi * std::pow(10.0, static_cast<double>(frac_digits));
  // For example, frac_multi 1e-3 with 5 digits gives 100 per unit, so 7 units become 700 text
  // steps.
  if (per_unit == 1.0) return value_units;
  return RoundUnits(static_cast<double>(value_units) * per_unit);
}

void TRUI_Spinner::__Set_fValue(double v) {
  ValueRule(v);
  RUI_Fire(on_change, this);
}

uint32_t TRUI_Spinner::__Set_iValue(int64_t u) {
  // With wrapping every input is accepted. When clamping, 0 tells a drag that it hit a bound.
  if (enable_loop_range) {
    value_units = WrapOrClamp(u);
    return 1;
  }
  value_units = WrapOrClamp(u);
  return value_units == u ? 1 : 0;
}

int64_t TRUI_Spinner::__Set_fMin(double v) {
  min_units = __Get_i_from_f(v);
  // Pushing max along keeps min_units <= max_units. For example, setting min to 2.0 while max is
  // 1.0 makes both 200000 units.
  if (max_units < min_units) max_units = min_units;
  return min_units;
}

int64_t TRUI_Spinner::__Set_fMax(double v) {
  max_units = __Get_i_from_f(v);
  if (min_units > max_units) min_units = max_units;
  return max_units;
}

int64_t TRUI_Spinner::__Get_RealTime_IncStep() {
  // Alt is checked first. scale / 10 truncates, so a scale below 10 units gives a step of 0 while
  // Alt is down.
  if (input->KeyIsDown_Alt()) return scale / 10;
  if (input->KeyIsDown_Ctrl()) return Saturate(static_cast<__int128>(scale) * 10);
  return scale;
}

// ---- public operations ----------------------------------------------------------------

double TRUI_Spinner::SetVal(double v) {
  // on_change fires twice here: once in __Set_fValue and once in __Update_fValue.
  __Set_fValue(v);
  __Update_fValue();
  return value;
}

double TRUI_Spinner::SetMin(double v) {
  __Set_fMin(v);
  __Set_fValue(value);
  __Update_fValue();
  return static_cast<double>(min_units) * frac_multi;
}

double TRUI_Spinner::SetMax(double v) {
  __Set_fMax(v);
  __Set_fValue(value);
  __Update_fValue();
  return static_cast<double>(max_units) * frac_multi;
}

double TRUI_Spinner::SetDef(double v) {
  // The lower clamp bound is min(min_units, max_units) so that std::clamp always gets lo <= hi,
  // even if the bounds have crossed.
  def_units = std::clamp(__Get_i_from_f(v), std::min(min_units, max_units), max_units);
  return static_cast<double>(def_units) * frac_multi;
}

double TRUI_Spinner::ResetDefault() {
  __Set_fValue(static_cast<double>(def_units) * frac_multi);
  __Update_fValue();
  return value;
}

double TRUI_Spinner::SetScale(double v) {
  scale = __Get_i_from_f(v);
  return static_cast<double>(scale) * frac_multi;
}

double TRUI_Spinner::SetFracMulti(double m) {
  const double f = frac_multi;
  const int64_t old_min = min_units, old_max = max_units, old_scale = scale;
  frac_multi = m;
  // The step keeps its number. For example, going from 1e-5 to 1e-3 turns a scale of 1000 units
  // into 10.
  scale = RoundUnits(static_cast<double>(old_scale) * f / m);
  // The old bounds are passed as numbers so that SetMin and SetMax convert them into the new unit.
  // Each call pushes the other bound if they cross.
  SetMin(static_cast<double>(old_min) * f);
  SetMax(static_cast<double>(old_max) * f);
  __Set_fValue(value);
  __Update_fValue();
  __Update_fValue();
  return m;
}

unsigned TRUI_Spinner::SetEnableLoopRange(unsigned e) {
  enable_loop_range = e;
  return e;
}

void TRUI_Spinner::OnChange_Set(const _RUI_NOTIFYEVENT_STRUCT* e) { NotifyEvent_Struct_Set_Safe(&on_change, e); }

_RUI_NOTIFYEVENT_STRUCT* TRUI_Spinner::OnChange_Get(_RUI_NOTIFYEVENT_STRUCT* e) const {
  *e = on_change;
  return e;
}

void TRUI_Spinner::__Update_iValue_ByEditText() {
  double v = value;
  // If the text cannot be read, the current value is applied again, which still fires on_change
  // and rewrites the text.
  if (!RUI_ReadFloatNumberW(edit_text.c_str(), 0, 0, &v, nullptr)) v = value;
  __Set_fValue(v);
  __Update_fValue();
}

void TRUI_Spinner::__ButtonOnClick(int direction) {
  const int64_t step = __Get_RealTime_IncStep();
  // direction scales the step. For example, 1 with the default scale adds 1000 units, which is
  // 0.01.
  value_units = WrapOrClamp(Saturate(static_cast<__int128>(value_units) + static_cast<__int128>(step) * direction));
  __Update_fValue();
}

void TRUI_Spinner::__EditOnKeyDown(void*, unsigned short* key, int) {
  if (key && *key == 13) __Update_iValue_ByEditText();
  restore_value = value;
}

void TRUI_Spinner::__EditOnExit(void*) {
  __Update_iValue_ByEditText();
  restore_value = value;
}

void TRUI_Spinner::SetAndEndPress(double v) {
  __Set_fValue(v);
  __Update_fValue();
  restore_value = value;
  mouse_downed = 0;
}

// ---- mouse --------------------------------------------------------------------------------

int32_t TRUI_Spinner::__ProcMessage(const _RUI_MESSAGE* m) {
  switch (m->kind) {
    case RUI_MSG_LBUTTONDOWN: {
      // A repeated left press while one is active is ignored.
      if (mouse_downed) break;
      mouse_downed = 1;
      input->GetCursorPos(&anchor_cursor);
      last_cursor = anchor_cursor;
      drag_pixels = applied_pixels = 0;
      drag_start_units = value_units;
      restore_value = value;
      const int64_t step = __Get_RealTime_IncStep();
      _RUI_RECT r;
      GetRectInPanel(&r);
      // The press point is made relative to the spinner's top. With a height of 20, a press 9
      // pixels down steps up, and one 10 pixels down steps down.
      const bool upper = int64_t{m->pos.y} - r.top < int64_t{GetHeight() / 2};
      value_units =
          WrapOrClamp(Saturate(static_cast<__int128>(value_units) + (upper ? step : -static_cast<__int128>(step))));
      __Update_fValue();
      break;
    }
    case RUI_MSG_MOUSEMOVE: {
      // Moves count only while the message reports the left button held and a press is active.
      if (!(m->keys & RUI_KEY_LBUTTON) || !mouse_downed) break;
      if (m->keys & RUI_KEY_RBUTTON) {
        SetAndEndPress(restore_value);
        break;
      }
      _RUI_POINT p;
      input->GetCursorPos(&p);
      // Screen y grows downward, so moving the pointer down adds pixels and lowers the target
      // below.
      drag_pixels += int64_t{p.y} - last_cursor.y;
      last_cursor = p;
      // Hold the pointer near the anchor so the drag is not limited by the
      // screen edge; the accumulated movement keeps growing.
      if (std::abs(static_cast<int64_t>(p.y) - anchor_cursor.y) >= 3) {
        input->SetCursorPos(anchor_cursor.x, anchor_cursor.y);
        // Measuring from the anchor again keeps the next delta right after the pointer is put
        // back.
        last_cursor = anchor_cursor;
      }
      if (drag_pixels != applied_pixels) {
        // The target counts from the value before the press's own step. So the first move, even 1
        // pixel (0 steps), replaces that step. A move 12 pixels up gives drag_start_units + 2
        // steps.
        const __int128 target = static_cast<__int128>(drag_start_units) -
                                static_cast<__int128>(DragSteps(drag_pixels)) * __Get_RealTime_IncStep();
        // Movement beyond a bound is discarded, so reversing acts at once.
        if (__Set_iValue(Saturate(target))) {
          applied_pixels = drag_pixels;
        } else {
          drag_pixels = applied_pixels;
        }
        __Update_fValue();
      }
      break;
    }
    case RUI_MSG_MBUTTONDOWN:
      // The default is restored only when no press is active.
      if (!mouse_downed) ResetDefault();
      break;
    // While the left button is held this cancels to the value at the press start; otherwise it
    // sets 0, clamped by the value rule.
    case RUI_MSG_RBUTTONDOWN: SetAndEndPress((m->keys & RUI_KEY_LBUTTON) ? restore_value : 0.0); break;
    case RUI_MSG_LBUTTONUP:
    case RUI_MSG_RBUTTONUP:
      // The press ends and its result becomes the value a later cancel restores.
      restore_value = value;
      mouse_downed = 0;
      __Update_fValue();
      break;
    default: break;
  }
  return 0;
}

void TRUI_Spinner::__UpDownOnMouseDown(TRUI_Control* sender, int x, int y) {
  mouse_downed = 1;
  _RUI_POINT a;
  input->GetCursorPos(&a);
  drag_start_units = value_units;
  const int64_t step = __Get_RealTime_IncStep();
  const bool upper = y < int64_t{GetHeight() / 2};
  value_units =
      WrapOrClamp(Saturate(static_cast<__int128>(value_units) + (upper ? step : -static_cast<__int128>(step))));
  __Update_fValue();
  // If the right button is already down, the press ends at once: it cancels when the left button
  // is also held, and otherwise sets 0.
  if (input->KeyIsDown_RButton()) {
    SetAndEndPress(input->KeyIsDown_LButton() ? restore_value : 0.0);
    return;
  }
  // count holds the pixels already turned into value; movement past a bound is not added to it, so
  // it is discarded.
  int64_t count = 0;
  int32_t previous = a.y;
  while (input->KeyIsDown_LButton()) {
    if (input->KeyIsDown_RButton()) {
      // Re-entering applies one more step, then sees the right button down and ends the press
      // through SetAndEndPress.
      __UpDownOnMouseDown(sender, x, y);
      return;
    }
    _RUI_POINT p;
    input->GetCursorPos(&p);
    const bool warped = std::abs(static_cast<int64_t>(p.y) - a.y) >= 3;
    if (warped) input->SetCursorPos(a.x, a.y);
    if (p.y != previous) {
      const int64_t moved = count + (int64_t{p.y} - previous);
      const __int128 target =
          static_cast<__int128>(drag_start_units) - static_cast<__int128>(DragSteps(moved)) * __Get_RealTime_IncStep();
      if (__Set_iValue(Saturate(target))) count = moved;
      __Update_fValue();
    }
    // After the pointer is put back, the next delta is measured from the anchor.
    previous = warped ? a.y : p.y;
  }
  restore_value = value;
  mouse_downed = 0;
  __Update_fValue();
}
