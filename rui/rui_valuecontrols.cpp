/*
 * Implements the track bar and the XY controller on one shared value rule and one shared drag
 * scheme. Every value change goes through AxisRule: RUI_SnapValue snaps the candidate,
 * RUI_SetVal_InRange_Safe clamps it, and on_change fires only when the stored value actually
 * moves. Plain setters, snap setters and drag handling all follow that path. __ProcMessage hands
 * each message to RunDragScheme with three lambdas. A press turns a pointer position into a value
 * (AxisPressValue), a move adds pixel deltas to the unsnapped drag_value (AxisMoveValue), and a
 * middle press restores the default. The dragging, drag_value and last_pos fields carry the drag
 * between messages.
 */
#include "rui/rui_valuecontrols.h"

#include <algorithm>
#include <cmath>

namespace {

// Added to each range or pixel length that this file divides by, so every division uses range +
// kEps rather than the bare range.
constexpr float kEps = RUI_RANGE_EPSILON;

// Truncation toward zero to a step index. 64 bits hold every index of a
// 32-bit step count (edge mode reaches n itself); values far outside the
// range saturate instead of overflowing.
int64_t TruncSteps(float x) {
  // The negated comparison also catches NaN, which fails every comparison. The x != x test then
  // separates NaN (step 0) from values at or below the lowest int64_t (INT64_MIN).
  if (!(x > -9.2233720368547758e18f)) return x != x ? 0 : INT64_MIN;
  if (x >= 9.2233720368547758e18f) return INT64_MAX;
  return static_cast<int64_t>(x);
}

// One axis of the value rule: the snapped and clamped candidate; true when
// it differs from the current value (a NaN counts as different).
bool AxisRule(float candidate, float min, float max, uint32_t n, uint32_t e, float* cur) {
  // The value is snapped first and clamped second. A snapped step that lands outside the range is
  // still pulled back to min or max.
  const float c = RUI_SetVal_InRange_Safe(RUI_SnapValue(candidate, min, max, n, e), min, max);
  // Equal values return early, so re-applying the current value fires nothing.
  if (c == *cur) return false;
  *cur = c;
  return true;
}

// Signed pixel distance moved along the track since last_pos.
int64_t AxisDelta(uint32_t orientation, const _RUI_POINT& now, const _RUI_POINT& last) {
  switch (orientation) {
    // For the reversed and upward orientations the difference is taken the other way round. A
    // positive delta then always moves the value towards max.
    case RUI_TBO_TOPTOBOTTOM: return int64_t{now.y} - last.y;
    case RUI_TBO_RIGHTTOLEFT: return int64_t{last.x} - now.x;
    case RUI_TBO_BOTTOMTOTOP: return int64_t{last.y} - now.y;
    default: return int64_t{now.x} - last.x;
  }
}

// One axis of the drag scheme, shared by the track bar and the XY
// controller. Pixel terms are 64-bit so that any position, size and area
// offset stays exact before the conversion to float.
//
// Press: the value at `along` pixels from the start of a track whose usable
// length is `usable` pixels, clamped to the range.
float AxisPressValue(int64_t along, int64_t usable, float min, float max) {
  // Worked example with min 0, max 1, and kEps ignored: along 50 on a usable length of 100 gives
  // 0.5. Pixels in the free margins give values outside the range, which the clamp pulls back.
  return RUI_SetVal_InRange_Safe(static_cast<float>(along) * (max - min) / (static_cast<float>(usable) + kEps) + min,
                                 min, max);
}

// Move: drag_value followed by `moved` pixels, clamped to the range.
float AxisMoveValue(float drag_value, int64_t moved, int64_t usable, float min, float max) {
  // drag_value is the unsnapped running value, so several small moves can add up past a snap step
  // even while the snapped val has not changed yet.
  return RUI_SetVal_InRange_Safe(
      drag_value + static_cast<float>(moved) * (max - min) / (static_cast<float>(usable) + kEps), min, max);
}

// The drag scheme both controls share: a left press jumps to the pointer
// (`jump`), or with Ctrl starts from the current value, and begins a drag;
// moves during the drag are relative (`move`, before last_pos advances); the
// left release ends it; a middle press restores the default (`reset`) unless
// a drag runs. Everything else is ignored.
template <class Control, class Jump, class Move, class Reset>
void RunDragScheme(Control& c, const _RUI_MESSAGE* m, Jump jump, Move move, Reset reset) {
  switch (m->kind) {
    case RUI_MSG_LBUTTONDOWN:
      if (m->keys & RUI_KEY_CTRL) {
        // With Ctrl held, the drag starts from the current value, so the value only follows
        // relative moves and never jumps to the pointer.
        c.drag_value = c.val;
      } else {
        jump();
      }
      c.dragging = 1;
      c.last_pos = m->pos;
      break;
    case RUI_MSG_MBUTTONDOWN:
      // A middle press during a left drag is ignored, so a reset cannot fight the running drag.
      if (!c.dragging) reset();
      break;
    case RUI_MSG_LBUTTONUP: c.dragging = 0; break;
    case RUI_MSG_MOUSEMOVE:
      if (c.dragging) {
        // move() reads last_pos as the previous point, so last_pos must advance only after it
        // runs.
        move();
        c.last_pos = m->pos;
      }
      break;
    default: break;
  }
}

// dst is written without a null check, so the caller must pass a valid record.
_RUI_NOTIFYEVENT_STRUCT* EventOut(_RUI_NOTIFYEVENT_STRUCT* dst, const _RUI_NOTIFYEVENT_STRUCT& src) {
  *dst = src;
  return dst;
}

_RUI_VEC2D* CopyOut(_RUI_VEC2D* out, const _RUI_VEC2D& v) {
  // A null out skips the copy and returns null, which lets setters be called only for their
  // effect.
  if (out) *out = v;
  return out;
}

}  // namespace

float RUI_SnapValue(float v, float min, float max, uint32_t n, uint32_t e) {
  // n = 0 disables snapping and returns v unchanged, even when v lies outside the range.
  if (n == 0) return v;
  const float t = (v - min) / (kEps + (max - min));
  // A NaN position (for example a NaN v) leaves v as it is.
  if (t != t) return v;
  const float fn = static_cast<float>(n);
  if (e != 0) {
    // Edge mode rounds to the nearest of the n + 1 edges. With min 0, max 1, n 4 and v 0.6 (kEps
    // ignored), 0.6 * 4 + 0.5 = 2.9 truncates to 2, giving 0.5.
    const int64_t k = TruncSteps(t * fn + 0.5f);
    return min + ((max - min) * static_cast<float>(k)) / fn;
  }
  int64_t k = TruncSteps(t * fn);
  // v at or just past max would give index n, one bin too many, so it falls back to the last bin.
  // A value far beyond max can still give a larger index, which the caller's clamp handles.
  if (k == static_cast<int64_t>(n)) k = static_cast<int64_t>(n) - 1;
  // Centre mode returns the middle of bin k. With the same numbers, 0.6 * 4 = 2.4 truncates to 2,
  // giving (2 + 0.5) / 4 = 0.625.
  return min + ((max - min) * (static_cast<float>(k) + 0.5f)) / fn;
}

// ---- track bar ------------------------------------------------------------------

uint32_t TRUI_TrackBar::__GetClassID() { return RUI_CLASSID_TRACKBAR; }
int32_t TRUI_TrackBar::__OnUnFocuse() { return 0; }

// Because kEps is added to the divisor, the result at val == max comes out at or just below 1.
float TRUI_TrackBar::GetVal01() const { return (val - min) / (max - min + kEps); }

float TRUI_TrackBar::SetMin(float v) {
  min = v;
  // Keeps min <= max by raising max along with min.
  if (v > max) max = v;
  if (v > val) {
    // val is raised straight to the new min without going through AxisRule, so no snapping happens
    // here. The event fires only when val actually moved.
    val = v;
    RUI_Fire(on_change, this);
  }
  return val;
}

float TRUI_TrackBar::SetMax(float v) {
  max = v;
  // Keeps min <= max by lowering min along with max. val is lowered without snapping, as in
  // SetMin.
  if (v < min) min = v;
  if (v < val) {
    val = v;
    RUI_Fire(on_change, this);
  }
  return val;
}

float TRUI_TrackBar::SetVal(float v) {
  if (AxisRule(v, min, max, snap_count, snap_to_edge, &val)) RUI_Fire(on_change, this);
  return val;
}

// Maps t linearly onto the range before the value rule runs. With min 10, max 30 and t 0.25, the
// candidate is 15.
float TRUI_TrackBar::SetVal01(float t) { return SetVal(t * (max - min) + min); }

float TRUI_TrackBar::SetDef(float v) {
  def = v;
  return v;
}

// The default goes through the value rule, so a default outside the range or off the snap grid
// lands on the nearest allowed value.
float TRUI_TrackBar::ResetDefault() { return SetVal(def); }

unsigned TRUI_TrackBar::SetSnapCount(unsigned n) {
  snap_count = n;
  // Re-applying val puts it on the new grid at once, and may fire on_change.
  SetVal(val);
  return n;
}

unsigned TRUI_TrackBar::SetSnapToEdge(unsigned e) {
  snap_to_edge = e;
  SetVal(val);
  return e;
}

unsigned TRUI_TrackBar::SetAreaOffset(unsigned a) {
  area_offset = a;
  return a;
}

_RUI_TRACKBAR_ORIENT TRUI_TrackBar::SetOrientation(_RUI_TRACKBAR_ORIENT o) {
  // The enum is unsigned, so this single comparison rejects everything past the last orientation.
  if (o <= RUI_TBO_BOTTOMTOTOP) orientation = o;
  return orientation;
}

void TRUI_TrackBar::OnChange_Set(const _RUI_NOTIFYEVENT_STRUCT* e) { NotifyEvent_Struct_Set_Safe(&on_change, e); }

_RUI_NOTIFYEVENT_STRUCT* TRUI_TrackBar::OnChange_Get(_RUI_NOTIFYEVENT_STRUCT* e) const {
  return EventOut(e, on_change);
}

int32_t TRUI_TrackBar::__ProcMessage(const _RUI_MESSAGE* m) {
  // The margin is applied at both ends, which is why twice its size comes off the length.
  const int64_t a = area_offset;
  RunDragScheme(
      *this, m,
      [&] {
        _RUI_RECT r;
        GetRectInPanel(&r);
        int64_t pos, len;
        switch (orientation) {
          case RUI_TBO_TOPTOBOTTOM:
            // pos is measured from the side that holds min. For right-to-left that is the right
            // edge, for bottom-to-top the bottom edge.
            pos = int64_t{m->pos.y} - r.top;
            len = int64_t{r.bottom} - r.top;
            break;
          case RUI_TBO_RIGHTTOLEFT:
            pos = int64_t{r.right} - m->pos.x;
            len = int64_t{r.right} - r.left;
            break;
          case RUI_TBO_BOTTOMTOTOP:
            pos = int64_t{r.bottom} - m->pos.y;
            len = int64_t{r.bottom} - r.top;
            break;
          default:
            pos = int64_t{m->pos.x} - r.left;
            len = int64_t{r.right} - r.left;
            break;
        }
        // Example with area_offset 5 on a track 110 pixels long: a press 55 pixels in gives 50 of
        // 100 usable pixels, which is half of the range.
        drag_value = AxisPressValue(pos - a, len - 2 * a, min, max);
        SetVal(drag_value);
      },
      [&] {
        // Bit 0 of the orientation marks the vertical kinds, so their moves are scaled by the
        // height instead of the width.
        const int64_t len = (orientation & 1) ? GetHeight() : GetWidth();
        drag_value = AxisMoveValue(drag_value, AxisDelta(orientation, m->pos, last_pos), len - 2 * a, min, max);
        SetVal(drag_value);
      },
      [&] { ResetDefault(); });
  // Every message reports 0, handled or not.
  return 0;
}

// ---- XY controller --------------------------------------------------------------------

uint32_t TRUI_XYController::__GetClassID() { return RUI_CLASSID_XYCONTROLLER; }
int32_t TRUI_XYController::__OnUnFocuse() { return 0; }

_RUI_VEC2D* TRUI_XYController::GetMin(_RUI_VEC2D* out) const { return CopyOut(out, min); }
_RUI_VEC2D* TRUI_XYController::GetVal(_RUI_VEC2D* out) const { return CopyOut(out, val); }
_RUI_VEC2D* TRUI_XYController::GetDef(_RUI_VEC2D* out) const { return CopyOut(out, def); }
_RUI_VEC2D* TRUI_XYController::GetMax(_RUI_VEC2D* out) const { return CopyOut(out, max); }

_RUI_VEC2D* TRUI_XYController::GetVal01(_RUI_VEC2D* out) const {
  // Each axis is normalised independently. As with the track bar, kEps keeps a value at max at or
  // just below 1.
  return CopyOut(out, {(val.x - min.x) / (max.x - min.x + kEps), (val.y - min.y) / (max.y - min.y + kEps)});
}

_RUI_VEC2D* TRUI_XYController::SetMin(float x, float y, _RUI_VEC2D* out) {
  min = {x, y};
  if (x > max.x) max.x = x;
  if (y > max.y) max.y = y;
  // Both axes are adjusted first and one event is fired at the end. A change on both axes
  // therefore produces only one notification.
  bool changed = false;
  if (x > val.x) {
    val.x = x;
    changed = true;
  }
  if (y > val.y) {
    val.y = y;
    changed = true;
  }
  if (changed) RUI_Fire(on_change, this);
  return CopyOut(out, val);
}

_RUI_VEC2D* TRUI_XYController::SetMax(float x, float y, _RUI_VEC2D* out) {
  max = {x, y};
  if (x < min.x) min.x = x;
  if (y < min.y) min.y = y;
  bool changed = false;
  if (x < val.x) {
    val.x = x;
    changed = true;
  }
  if (y < val.y) {
    val.y = y;
    changed = true;
  }
  if (changed) RUI_Fire(on_change, this);
  return CopyOut(out, val);
}

_RUI_VEC2D* TRUI_XYController::SetVal(float x, float y, _RUI_VEC2D* out) {
  // Both axis rules are evaluated into separate constants before being tested. Folding them into
  // one || expression would skip the y axis whenever x changed.
  const bool cx = AxisRule(x, min.x, max.x, snap_count_x, snap_to_edge_x, &val.x);
  const bool cy = AxisRule(y, min.y, max.y, snap_count_y, snap_to_edge_y, &val.y);
  if (cx || cy) RUI_Fire(on_change, this);
  return CopyOut(out, val);
}

_RUI_VEC2D* TRUI_XYController::SetVal01(float tx, float ty, _RUI_VEC2D* out) {
  return SetVal(tx * (max.x - min.x) + min.x, ty * (max.y - min.y) + min.y, out);
}

_RUI_VEC2D* TRUI_XYController::SetDef(float x, float y, _RUI_VEC2D* out) {
  def = {x, y};
  return CopyOut(out, def);
}

_RUI_VEC2D* TRUI_XYController::ResetDefault(_RUI_VEC2D* out) { return SetVal(def.x, def.y, out); }

unsigned TRUI_XYController::SetXFrequency(unsigned f) {
  // Values above 1000 are stored as 1000, and the stored value is returned.
  x_frequency = std::min(f, 1000u);
  return x_frequency;
}

unsigned TRUI_XYController::SetYFrequency(unsigned f) {
  y_frequency = std::min(f, 1000u);
  return y_frequency;
}

unsigned TRUI_XYController::SetAreaOffset(unsigned a) {
  area_offset = a;
  return a;
}

unsigned TRUI_XYController::SetSnapCount_X(unsigned n) {
  snap_count_x = n;
  // Re-applying both axes puts val on the new grid, and may fire on_change.
  SetVal(val.x, val.y, nullptr);
  return n;
}

unsigned TRUI_XYController::SetSnapCount_Y(unsigned n) {
  snap_count_y = n;
  SetVal(val.x, val.y, nullptr);
  return n;
}

unsigned TRUI_XYController::SetSnapToEdge_X(unsigned e) {
  snap_to_edge_x = e;
  SetVal(val.x, val.y, nullptr);
  return e;
}

unsigned TRUI_XYController::SetSnapToEdge_Y(unsigned e) {
  snap_to_edge_y = e;
  SetVal(val.x, val.y, nullptr);
  return e;
}

void TRUI_XYController::OnChange_Set(const _RUI_NOTIFYEVENT_STRUCT* e) { NotifyEvent_Struct_Set_Safe(&on_change, e); }

_RUI_NOTIFYEVENT_STRUCT* TRUI_XYController::OnChange_Get(_RUI_NOTIFYEVENT_STRUCT* e) const {
  return EventOut(e, on_change);
}

int32_t TRUI_XYController::__ProcMessage(const _RUI_MESSAGE* m) {
  const int64_t a = area_offset;
  RunDragScheme(
      *this, m,
      [&] {
        _RUI_RECT r;
        GetRectInPanel(&r);
        // The y axis has no orientation option: y grows downward from the top of the area, and x
        // grows rightward from the left.
        drag_value.x = AxisPressValue(int64_t{m->pos.x} - a - r.left, int64_t{r.right} - r.left - 2 * a, min.x, max.x);
        drag_value.y = AxisPressValue(int64_t{m->pos.y} - a - r.top, int64_t{r.bottom} - r.top - 2 * a, min.y, max.y);
        SetVal(drag_value.x, drag_value.y, nullptr);
      },
      [&] {
        // Moves are scaled by the control's width and height minus both margins, which matches the
        // lengths used for a press.
        const int64_t w = GetWidth(), h = GetHeight();
        drag_value.x = AxisMoveValue(drag_value.x, int64_t{m->pos.x} - last_pos.x, w - 2 * a, min.x, max.x);
        drag_value.y = AxisMoveValue(drag_value.y, int64_t{m->pos.y} - last_pos.y, h - 2 * a, min.y, max.y);
        SetVal(drag_value.x, drag_value.y, nullptr);
      },
      [&] { ResetDefault(nullptr); });
  return 0;
}
