// Rollout toolkit, desktop side: the window host, the colour styles, the
// drawing conventions and the painters of the panel, the rollouts, the drawn
// pointer and every control kind.
//
// T_RuiWinWindow_D owns one TRUI_Panel, one off-screen T_WGDI_Bitmap as large
// as the desktop and one T_RuiWinMouseKeyboard_Input. It does not create the
// window it draws into: the owner hands it a widget with Window_Set and calls
// the Event_... operations from that widget's mouse, paint and size events.
// Each event becomes a _RUI_MESSAGE (position and keys read live from the
// desktop services at that moment), goes to the panel, and the whole panel is
// repainted into the bitmap and copied to the widget's top-left corner.
//
// Pixels: the toolkit works in logical pixels. On a HiDPI desktop (scale s)
// the pointer, the client size and the desktop size are divided by s and the
// picture is copied to the widget enlarged s times pixel by pixel, so it keeps
// its size and stays sharp.
//
// Painters: each has the paint_proc signature (TRUI_Control*, void* context)
// and takes a _RUIWIN_DRAW_STRUCT as its context. They draw with the bitmap's
// current drawing state (pen, brush, font, text and background colours and
// mode), change it as they go and leave it changed. The application stores
// the painter of each object in its paint_proc; the host assigns none.
//
// Ownership: the host owns its panel, bitmap and input device, never the
// rollouts and controls the application adds to the panel (delete them
// yourself). Its destruction gives up the window still set in it
// (Widget::Destroy: a tool window of its own goes, a form's panel stays).
//
// Threads: the user-interface (GTK) thread only; painting happens inside the
// event calls.
#pragma once

#include <cstdint>

#include "rui/rui_base.h"
#include "rui/rui_panel.h"
#include "viewport/wgdi_bitmap.h"

namespace kestrum::ui {
class Widget;
}

// A window as the host sees it.
typedef kestrum::ui::Widget* RUIWIN_HWND;

// The host's drawn pointer: none, or a white arrow drawn into each picture.
typedef uint32_t _RUIWIN_CURSOR;
constexpr _RUIWIN_CURSOR RUIWIN_CURSOR_NONE = 0;
constexpr _RUIWIN_CURSOR RUIWIN_CURSOR_ARROW = 1;

// Keys and buttons RUIWin_KeyIsDown knows.
enum RUIWIN_KEY : int {
  RUIWIN_KEY_LBUTTON = 0x01,
  RUIWIN_KEY_RBUTTON = 0x02,
  RUIWIN_KEY_MBUTTON = 0x04,
  RUIWIN_KEY_SHIFT = 0x10,
  RUIWIN_KEY_CTRL = 0x11,
  RUIWIN_KEY_ALT = 0x12,
};

// The colours every painter takes, 0x00BBGGRR each.
struct _RUIWIN_COLOR_STYLE {
  uint32_t clr_frame_dark;     // outer line of the group box frame
  uint32_t clr_frame_light;    // inner line of the group box frame
  uint32_t clr_text;           // captions, labels, check mark, item texts
  uint32_t clr_changed;        // a value that differs from its default
  uint32_t clr_header;         // fill of a rollout header
  uint32_t clr_header_border;  // outline of a rollout header
  uint32_t clr_back;           // rollout body; patch behind frame titles
  uint32_t clr_button;         // button face
  uint32_t clr_border;         // button outline; scroll strip outline
  uint32_t clr_check_box;      // fill of the check box square
  uint32_t clr_track;          // track bar groove
  uint32_t clr_xy_area;        // XY controller area
  uint32_t clr_radio_default;  // dot of the selected radio item at its default
  uint32_t clr_radio_off;      // dot of an unselected radio item
  uint32_t clr_focus;          // focused control outline; focused rollout title
};

// The context every painter receives; painters only read it.
struct _RUIWIN_DRAW_STRUCT {
  T_WGDI_Bitmap* bitmap;
  _RUIWIN_COLOR_STYLE* style;
};

// Live keys, buttons and pointer through the desktop services.
class T_RuiWinMouseKeyboard_Input : public TRUI_MouseKeyboard_Input {
 public:
  uint32_t KeyIsDown_Alt() override;
  uint32_t KeyIsDown_Ctrl() override;
  uint32_t KeyIsDown_Shift() override;
  uint32_t KeyIsDown_LButton() override;
  uint32_t KeyIsDown_MButton() override;
  uint32_t KeyIsDown_RButton() override;
  // Screen position in logical pixels.
  _RUI_POINT* GetCursorPos(_RUI_POINT* p) override;
  void SetCursorPos(int x, int y) override;
};

// The host interface; callers use the host only through these operations.
class T_RuiWinWindow {
 public:
  T_RuiWinWindow() = default;
  T_RuiWinWindow(const T_RuiWinWindow&) = delete;
  T_RuiWinWindow& operator=(const T_RuiWinWindow&) = delete;
  virtual ~T_RuiWinWindow() = default;

  virtual RUIWIN_HWND Window_Get() = 0;
  // Stores the window (null allowed); nothing else happens.
  virtual void Window_Set(RUIWIN_HWND window) = 0;
  virtual TRUI_Panel* RUIPanel_Get() = 0;
  // Copy all 15 colours out (returns out) or in (no repaint).
  virtual _RUIWIN_COLOR_STYLE* ColorStyle_Get(_RUIWIN_COLOR_STYLE* out) = 0;
  virtual void ColorStyle_Set(const _RUIWIN_COLOR_STYLE* style) = 0;
  // Paints the whole panel (and the drawn pointer) and copies it to the
  // window; nothing while no window is set.
  virtual void Redraw() = 0;
  // RUI_MSG_LBUTTONDOWN / MBUTTONDOWN / RBUTTONDOWN; other kinds count as left.
  virtual void Event_OnFormMouseDown(int kind) = 0;
  // Repaints only (the drawn pointer is now outside).
  virtual void Event_OnFormMouseLeave() = 0;
  virtual void Event_OnFormMouseMove() = 0;
  // RUI_MSG_LBUTTONUP / MBUTTONUP / RBUTTONUP; other kinds count as left.
  virtual void Event_OnFormMouseUp(int kind) = 0;
  virtual void Event_OnFormMouseWheel(int delta) = 0;
  // Both size the panel to the window's client area, then repaint.
  virtual void Event_OnFormResize() = 0;
  virtual void Event_OnFormPaint() = 0;
  virtual _RUIWIN_CURSOR Cursor_Get() = 0;
  // No repaint.
  virtual void Cursor_Set(_RUIWIN_CURSOR cursor) = 0;
  // The owned input device (spinners are constructed with it).
  virtual TRUI_MouseKeyboard_Input* MouseKeyboardInput_Get() = 0;
};

class T_RuiWinWindow_D : public T_RuiWinWindow {
 public:
  // A new panel, a desktop-sized bitmap with the 18-pixel "Courier New" font,
  // the dark style, no window, no drawn pointer.
  T_RuiWinWindow_D();
  // Gives up the window still set, releases the bitmap, the panel (not its
  // rollouts) and the input device.
  ~T_RuiWinWindow_D() override;

  RUIWIN_HWND Window_Get() override;
  void Window_Set(RUIWIN_HWND window) override;
  TRUI_Panel* RUIPanel_Get() override;
  _RUIWIN_COLOR_STYLE* ColorStyle_Get(_RUIWIN_COLOR_STYLE* out) override;
  void ColorStyle_Set(const _RUIWIN_COLOR_STYLE* style) override;
  void Redraw() override;
  void Event_OnFormMouseDown(int kind) override;
  void Event_OnFormMouseLeave() override;
  void Event_OnFormMouseMove() override;
  void Event_OnFormMouseUp(int kind) override;
  void Event_OnFormMouseWheel(int delta) override;
  void Event_OnFormResize() override;
  void Event_OnFormPaint() override;
  _RUIWIN_CURSOR Cursor_Get() override;
  void Cursor_Set(_RUIWIN_CURSOR cursor) override;
  TRUI_MouseKeyboard_Input* MouseKeyboardInput_Get() override;

  TRUI_Panel* panel;                   // owned
  _RUIWIN_DRAW_STRUCT draw;            // {bitmap, &style}
  _RUIWIN_COLOR_STYLE style;           // starts dark
  T_WGDI_Bitmap* bitmap;               // owned, desktop-sized
  RUIWIN_HWND window;                  // not owned; null until Window_Set
  _RUIWIN_CURSOR cursor;               // 0: no drawn pointer
  T_RuiWinMouseKeyboard_Input* input;  // owned

 private:
  void __SendMouse(int param, int kind);
  void __FitPanel();
};

// ---- free functions ------------------------------------------------------------

T_RuiWinWindow_D* T_RuiWinWindow_CreateNew();

_RUIWIN_COLOR_STYLE* ruiwin_ColorStyle_CreateDark(_RUIWIN_COLOR_STYLE* style);
_RUIWIN_COLOR_STYLE* ruiwin_ColorStyle_CreateLight(_RUIWIN_COLOR_STYLE* style);

// 1 while the key or button (RUIWIN_KEY_...) is down now, else 0.
uint32_t RUIWin_KeyIsDown(int key);
// The pointer in screen logical pixels; returns p.
_RUI_POINT* RUIWin_GetCursorPos(_RUI_POINT* p);
// Fills m with kind, param, the keys held now and the pointer now in the
// client logical pixels of window; returns m.
_RUI_MESSAGE* RUIWin_GenerateMessage(_RUI_MESSAGE* m, int param, int kind, RUIWIN_HWND window);

// ---- painters (context: _RUIWIN_DRAW_STRUCT*) -------------------------------------

void ruiwin_DrawPanel(TRUI_Control* panel, void* context);
void ruiwin_DrawRollout(TRUI_Control* rollout, void* context);
// The arrow pointer at the cursor minus (x0, y0) when that lies inside
// width x height; nothing otherwise.
void ruiwin_DrawCursor(int x0, int y0, int width, int height, _RUIWIN_DRAW_STRUCT* draw);

void ruiwin_DrawGroupBox(TRUI_Control* control, void* context);
void ruiwin_DrawButton(TRUI_Control* control, void* context);
// A button (or a subclass) as plain centred text, for labels.
void ruiwin_DrawButton_Label(TRUI_Control* control, void* context);
void ruiwin_DrawCheckBox(TRUI_Control* control, void* context);
void ruiwin_DrawTrackBar(TRUI_Control* control, void* context);
void ruiwin_DrawRadioGroup(TRUI_Control* control, void* context);
void ruiwin_DrawXYController(TRUI_Control* control, void* context);
void ruiwin_DrawSpinner(TRUI_Control* control, void* context);
