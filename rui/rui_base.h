// Rollout toolkit: control model and messages.
//
// The platform-neutral core shared by every toolkit object: geometry and
// value records, the input message record with its kinds and key bits, the
// event and paint callback records, the abstract control classes and the
// input-device interface. Nothing here knows of windows or drawing APIs:
// a host turns its window events into _RUI_MESSAGE records, and every pixel
// is drawn by the paint_proc the host or the application stores in each
// object.
//
// Ownership: containers never own what they hold (a panel does not own its
// rollouts, a rollout does not own its controls). A control owns only its
// custom data buffer and its own strings and lists. Event records are
// copied by value; the toolkit never frees what they point to.
//
// Threads: single-threaded. Every object is created, sent messages and
// painted on the thread that owns the host window; callbacks run inside the
// call that triggered them and may call back into the toolkit.
#pragma once

#include <cstdint>

// ---- geometry and value records ---------------------------------------------

struct _RUI_POINT {
  int32_t x;
  int32_t y;
};

// right = left + width, bottom = top + height; hit tests treat both edges
// as inside.
struct _RUI_RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct _RUI_VEC2D {
  float x;
  float y;
};

struct _RUI_VEC3D {
  float x;
  float y;
  float z;
};

struct _RUI_VEC4D {
  float x;
  float y;
  float z;
  float w;
};

// ---- messages ---------------------------------------------------------------

// Second hex digit: 1 = pressed, 2 = released; lowest digit: 1 left,
// 2 middle, 4 right.
constexpr int32_t RUI_MSG_LBUTTONDOWN = 0x101;
constexpr int32_t RUI_MSG_MBUTTONDOWN = 0x102;
constexpr int32_t RUI_MSG_RBUTTONDOWN = 0x104;
constexpr int32_t RUI_MSG_LBUTTONUP = 0x201;
constexpr int32_t RUI_MSG_MBUTTONUP = 0x202;
constexpr int32_t RUI_MSG_RBUTTONUP = 0x204;
constexpr int32_t RUI_MSG_MOUSEMOVE = 0x800;
constexpr int32_t RUI_MSG_MOUSEWHEEL = 0x1000;

// Bits of _RUI_MESSAGE::keys, set while the key or button is down.
constexpr uint32_t RUI_KEY_CTRL = 0x01;
constexpr uint32_t RUI_KEY_SHIFT = 0x02;
constexpr uint32_t RUI_KEY_ALT = 0x04;
constexpr uint32_t RUI_KEY_LBUTTON = 0x10;
constexpr uint32_t RUI_KEY_MBUTTON = 0x20;
constexpr uint32_t RUI_KEY_RBUTTON = 0x40;

// Built by the host, read only by the toolkit.
struct _RUI_MESSAGE {
  int32_t kind;    // RUI_MSG_...
  int32_t param;   // wheel delta (+120 per notch away from the user), else 0
  uint32_t keys;   // RUI_KEY_... bits when the message was made
  _RUI_POINT pos;  // pointer in panel pixels (panel's top-left is 0, 0)
};

// ---- event records ----------------------------------------------------------

class TRUI_Control;

// proc(user_data, sender) when a control is clicked or changes its value;
// nothing is called while proc is null.
struct _RUI_NOTIFYEVENT_STRUCT {
  void* user_data;
  void (*proc)(void* user_data, TRUI_Control* sender);
};

// Called before or after a control is painted; a before-callback returning
// 0 suppresses the painter and the children.
struct _RUI_PAINTEVENT_STRUCT {
  void* user_data;
  int32_t (*proc)(void* user_data, TRUI_Control* control, void* context);
};

// ---- class identifiers (__GetClassID) -----------------------------------------

constexpr uint32_t RUI_CLASSID_PANEL = 1;
constexpr uint32_t RUI_CLASSID_ROLLOUT = 2;
constexpr uint32_t RUI_CLASSID_GROUPBOX = 3;
constexpr uint32_t RUI_CLASSID_BUTTON = 16;
constexpr uint32_t RUI_CLASSID_CHECKBOX = 17;
constexpr uint32_t RUI_CLASSID_TRACKBAR = 18;
constexpr uint32_t RUI_CLASSID_RADIOGROUP = 19;
constexpr uint32_t RUI_CLASSID_XYCONTROLLER = 20;
constexpr uint32_t RUI_CLASSID_SPINNER = 18;  // shares the track bar's value

// ---- class tree ---------------------------------------------------------------

class TRUI_BaseControl {};

class TRUI_Rollout;
class TRUI_Panel;

// Abstract base of everything that is painted and receives messages. The
// virtual operations below are declared in their binding slot order.
class TRUI_Control : public TRUI_BaseControl {
 public:
  TRUI_Control() = default;
  TRUI_Control(const TRUI_Control&) = delete;
  TRUI_Control& operator=(const TRUI_Control&) = delete;

  virtual ~TRUI_Control() = default;
  virtual uint32_t Childs_GetCount() = 0;
  virtual TRUI_Control* Childs_GetByIndex(unsigned index) = 0;
  // Paints this object and its subtree: before-callback, painter, children
  // in order (when AllowPaintChilds), after-callback. The context is passed
  // through untouched.
  virtual void Paint(void* context);
  virtual uint32_t AllowPaintChilds() = 0;
  virtual uint32_t __GetClassID() = 0;
  virtual int32_t __ProcMessage(const _RUI_MESSAGE* m) = 0;
  virtual int32_t __OnUnFocuse() = 0;

  // Copy the record in or out; the argument must not be null. The getters
  // return their argument.
  void OnPaintBefore_Set(const _RUI_PAINTEVENT_STRUCT* e);
  _RUI_PAINTEVENT_STRUCT* OnPaintBefore_Get(_RUI_PAINTEVENT_STRUCT* e) const;
  void OnPaintAfter_Set(const _RUI_PAINTEVENT_STRUCT* e);
  _RUI_PAINTEVENT_STRUCT* OnPaintAfter_Get(_RUI_PAINTEVENT_STRUCT* e) const;

  _RUI_PAINTEVENT_STRUCT on_paint_before{nullptr, nullptr};
  _RUI_PAINTEVENT_STRUCT on_paint_after{nullptr, nullptr};
  // The painter of this object, assigned directly by the host or the
  // application; null draws nothing.
  void (*paint_proc)(TRUI_Control* control, void* context) = nullptr;
};

// Abstract base of the controls inside a rollout. Positions are client
// coordinates of the rollout (x from the panel's left edge, y from the
// bottom of the rollout's header) and are never laid out automatically.
// The members that reach into the rollout and the panel (GetRectInPanel,
// SetParent, IsFocused) are defined in rui_panel.cpp, beside those classes.
class TRUI_CustomUI : public TRUI_Control {
 public:
  TRUI_CustomUI() = default;
  // Releases custom_data. The control stays in its parent's list: detach it
  // with SetParent(nullptr) first when the rollout outlives it.
  ~TRUI_CustomUI() override;

  uint32_t Childs_GetCount() override;                       // 0
  TRUI_Control* Childs_GetByIndex(unsigned index) override;  // null
  uint32_t AllowPaintChilds() override;                      // 1

  // Added virtual operations, in their binding slot order.
  virtual uint32_t IsHidden();
  virtual uint32_t IsFrozen();
  virtual void SetHidden(unsigned v);
  virtual void SetFrozen(unsigned v);
  // The control's rectangle in panel pixels: the rollout rectangle moved
  // down by the rollout's client top when the parent rollout is listed in a
  // panel. Fills and returns r.
  virtual _RUI_RECT* GetRectInPanel(_RUI_RECT* r);
  // {left, top, left + width, top + height}; fills and returns r.
  virtual _RUI_RECT* GetRectInRollout(_RUI_RECT* r);
  virtual int32_t GetLeft();
  virtual int32_t GetTop();
  virtual uint32_t GetWidth();
  virtual uint32_t GetHeight();
  virtual uint32_t GetCursor();  // 0 for every control class
  // The position and size setters store only when a value differs and never
  // lay out or repaint anything.
  virtual void SetLeft(int x);
  virtual void SetTop(int y);
  virtual void SetPos(int x, int y);
  virtual void SetWidth(unsigned w);
  virtual void SetHeight(unsigned h);
  virtual void SetSize(unsigned w, unsigned h);
  virtual unsigned SetPosSize(int x, int y, unsigned w, unsigned h);  // returns h

  TRUI_Rollout* GetParent() const { return parent; }
  // Moves this control from its current rollout's list (first occurrence)
  // to the end of rollout's list; null detaches it. Same parent: no-op.
  void SetParent(TRUI_Rollout* rollout);
  // 1 when the parent rollout's focused-control index names this control.
  uint32_t IsFocused() const;

  uint64_t CustomData_GetSize() const { return custom_data_size; }
  // Grows (new tail zeroed) or shrinks the buffer to n bytes; 0 releases it.
  // Nothing changes when memory cannot be obtained. Returns the size after
  // the call.
  uint64_t CustomData_SetSize(uint64_t n);
  // Copy between the buffer at offset and dst/src: n bytes, or up to the
  // end when n is 0 or would run past it; 0 when offset >= size. Return the
  // byte count copied.
  uint64_t CustomData_Read(void* dst, uint64_t offset, uint64_t n) const;
  uint64_t CustomData_Write(const void* src, uint64_t offset, uint64_t n);

  TRUI_Rollout* parent = nullptr;  // not owned
  int32_t left = 0;
  int32_t top = 0;
  uint32_t width = 40;
  uint32_t height = 20;
  uint32_t hidden = 0;
  uint32_t frozen = 0;
  uint8_t* custom_data = nullptr;  // owned
  uint64_t custom_data_size = 0;
};

// Keys and pointer outside of messages; only the spinner uses it. The host
// provides the platform implementation.
class TRUI_MouseKeyboard_Input {
 public:
  virtual ~TRUI_MouseKeyboard_Input() = default;
  // Nonzero while the key or button is down at the moment of the call.
  virtual uint32_t KeyIsDown_Alt() = 0;
  virtual uint32_t KeyIsDown_Ctrl() = 0;
  virtual uint32_t KeyIsDown_Shift() = 0;
  virtual uint32_t KeyIsDown_LButton() = 0;
  virtual uint32_t KeyIsDown_MButton() = 0;
  virtual uint32_t KeyIsDown_RButton() = 0;
  // Fills p with the pointer position in screen pixels and returns p.
  virtual _RUI_POINT* GetCursorPos(_RUI_POINT* p) = 0;
  // Moves the pointer to a screen position.
  virtual void SetCursorPos(int x, int y) = 0;
};

// ---- free helpers -------------------------------------------------------------

// Copies src into dst, or clears both members of dst when src is null.
void NotifyEvent_Struct_Set_Safe(_RUI_NOTIFYEVENT_STRUCT* dst, const _RUI_NOTIFYEVENT_STRUCT* src);
// max when max < v, otherwise the greater of min and v.
float RUI_SetVal_InRange_Safe(float v, float min, float max);
// (v - min) / (max - min + 1e-16), not clamped.
float RUI_GetVal01(float v, float min, float max);
// 1 when p lies inside r, edges inclusive, each coordinate pair in either
// order.
uint32_t RUI_IsPointInRect(const _RUI_POINT* p, const _RUI_RECT* r);
int32_t RUI_GetRectWidth(const _RUI_RECT* r);
int32_t RUI_GetRectHeight(const _RUI_RECT* r);

// Guards every division by a value range (single precision).
constexpr float RUI_RANGE_EPSILON = 1e-16f;

// Fires e when its procedure is set.
inline void RUI_Fire(const _RUI_NOTIFYEVENT_STRUCT& e, TRUI_Control* sender) {
  if (e.proc) e.proc(e.user_data, sender);
}
