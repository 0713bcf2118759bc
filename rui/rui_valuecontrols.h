// Rollout toolkit: value controls.
//
// TRUI_TrackBar holds one float between a minimum and a maximum, changed by
// pressing or dragging along one axis; TRUI_XYController holds a two-axis
// value changed in a square area (x grows to the right, y downward). Both
// share one value rule (optional snapping to a number of steps, clamping to
// the range, a change event only when the value changes) and one drag
// scheme: a press jumps to the pointer (Ctrl: no jump), later moves are
// relative and keep working outside the control because the rollout keeps
// sending the focused control its messages. The middle button restores the
// default while no drag runs. All arithmetic is single precision.
//
// Ownership: the event record is copied; nothing it points to is owned.
//
// Threads: single-threaded, like the rest of the toolkit.
#pragma once

#include <cstdint>

#include "rui/rui_base.h"

// Bit 0: vertical; bit 1: reversed (minimum at the right or bottom).
enum _RUI_TRACKBAR_ORIENT : uint32_t {
  RUI_TBO_LEFTTORIGHT = 0,
  RUI_TBO_TOPTOBOTTOM = 1,
  RUI_TBO_RIGHTTOLEFT = 2,
  RUI_TBO_BOTTOMTOTOP = 3,
};

// Snaps v to one of n steps of min ... max: edge mode (e != 0) gives the
// n + 1 step edges, centre mode the centres of n equal bins; n = 0 returns v.
float RUI_SnapValue(float v, float min, float max, uint32_t n, uint32_t e);

class TRUI_TrackBar : public TRUI_CustomUI {
 public:
  uint32_t __GetClassID() override;  // 18
  int32_t __ProcMessage(const _RUI_MESSAGE* m) override;
  int32_t __OnUnFocuse() override;  // 0

  float GetMin() const { return min; }
  float GetVal() const { return val; }
  float GetDef() const { return def; }
  float GetMax() const { return max; }
  float GetVal01() const;
  // The value setters return val after the call.
  float SetMin(float v);  // raises max and val to v when below it
  float SetMax(float v);  // lowers min and val to v when above it
  float SetVal(float v);  // value rule
  float SetVal01(float t);
  float SetDef(float v);  // not clamped, no event; returns v
  float ResetDefault();
  uint32_t GetSnapCount() const { return snap_count; }
  unsigned SetSnapCount(unsigned n);  // re-snaps val
  uint32_t GetSnapToEdge() const { return snap_to_edge; }
  unsigned SetSnapToEdge(unsigned e);  // re-snaps val
  uint32_t GetAreaOffset() const { return area_offset; }
  unsigned SetAreaOffset(unsigned a);
  _RUI_TRACKBAR_ORIENT GetOrientation() const { return orientation; }
  // Values above 3 are ignored; returns the orientation in force.
  _RUI_TRACKBAR_ORIENT SetOrientation(_RUI_TRACKBAR_ORIENT o);
  void OnChange_Set(const _RUI_NOTIFYEVENT_STRUCT* e);
  _RUI_NOTIFYEVENT_STRUCT* OnChange_Get(_RUI_NOTIFYEVENT_STRUCT* e) const;

  float min = 0.0f;
  float val = 0.5f;
  float def = 0.5f;
  float max = 1.0f;
  float drag_value = 0.5f;  // unsnapped value followed while dragging
  uint32_t dragging = 0;
  _RUI_POINT last_pos{0, 0};
  uint32_t area_offset = 5;  // free pixels at each end of the track
  _RUI_TRACKBAR_ORIENT orientation = RUI_TBO_LEFTTORIGHT;
  uint32_t snap_count = 0;
  uint32_t snap_to_edge = 1;
  _RUI_NOTIFYEVENT_STRUCT on_change{nullptr, nullptr};
};

class TRUI_XYController : public TRUI_CustomUI {
 public:
  uint32_t __GetClassID() override;  // 20
  int32_t __ProcMessage(const _RUI_MESSAGE* m) override;
  int32_t __OnUnFocuse() override;  // 0

  // Operations taking an out pointer fill it when not null and return it.
  _RUI_VEC2D* GetMin(_RUI_VEC2D* out) const;
  _RUI_VEC2D* GetVal(_RUI_VEC2D* out) const;
  _RUI_VEC2D* GetDef(_RUI_VEC2D* out) const;
  _RUI_VEC2D* GetMax(_RUI_VEC2D* out) const;
  _RUI_VEC2D* GetVal01(_RUI_VEC2D* out) const;
  _RUI_VEC2D* SetMin(float x, float y, _RUI_VEC2D* out);  // out receives val
  _RUI_VEC2D* SetMax(float x, float y, _RUI_VEC2D* out);  // out receives val
  _RUI_VEC2D* SetVal(float x, float y, _RUI_VEC2D* out);  // value rule per axis
  _RUI_VEC2D* SetVal01(float tx, float ty, _RUI_VEC2D* out);
  _RUI_VEC2D* SetDef(float x, float y, _RUI_VEC2D* out);  // out receives def
  _RUI_VEC2D* ResetDefault(_RUI_VEC2D* out);
  uint32_t GetXFrequency() const { return x_frequency; }
  unsigned SetXFrequency(unsigned f);  // at most 1000
  uint32_t GetYFrequency() const { return y_frequency; }
  unsigned SetYFrequency(unsigned f);  // at most 1000
  uint32_t GetAreaOffset() const { return area_offset; }
  unsigned SetAreaOffset(unsigned a);
  // The snap setters store their argument and re-snap val.
  uint32_t GetSnapCount_X() const { return snap_count_x; }
  unsigned SetSnapCount_X(unsigned n);
  uint32_t GetSnapCount_Y() const { return snap_count_y; }
  unsigned SetSnapCount_Y(unsigned n);
  uint32_t GetSnapToEdge_X() const { return snap_to_edge_x; }
  unsigned SetSnapToEdge_X(unsigned e);
  uint32_t GetSnapToEdge_Y() const { return snap_to_edge_y; }
  unsigned SetSnapToEdge_Y(unsigned e);
  void OnChange_Set(const _RUI_NOTIFYEVENT_STRUCT* e);
  _RUI_NOTIFYEVENT_STRUCT* OnChange_Get(_RUI_NOTIFYEVENT_STRUCT* e) const;

  _RUI_VEC2D min{0.0f, 0.0f};
  _RUI_VEC2D val{0.5f, 0.5f};
  _RUI_VEC2D def{0.5f, 0.5f};
  _RUI_VEC2D max{1.0f, 1.0f};
  _RUI_VEC2D drag_value{0.5f, 0.5f};
  uint32_t dragging = 0;
  _RUI_POINT last_pos{0, 0};
  uint32_t x_frequency = 5;  // grid cells drawn across
  uint32_t y_frequency = 5;  // grid cells drawn down
  uint32_t area_offset = 9;  // free pixels on every side
  uint32_t snap_count_x = 0;
  uint32_t snap_count_y = 0;
  uint32_t snap_to_edge_x = 1;
  uint32_t snap_to_edge_y = 1;
  _RUI_NOTIFYEVENT_STRUCT on_change{nullptr, nullptr};
};
