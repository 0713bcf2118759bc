// Colour browser: a tool window of 650 x 300 client pixels holding one
// rollout panel with seven channel sliders (red, green, blue, alpha, hue,
// saturation, value) painted as gradients, a 256 x 256 colour plane over two
// channels with the third held fixed, swatches of the colour saved at opening
// and of the current colour, and Ok / Cancel. Opened modally (its own event
// loop, the owner window disabled meanwhile) or modelessly. Colours are float
// RGBA, nominally 0 to 1, shown through a display gamma.
//
// Also the colour helpers it is built on: gamma byte conversions, packed
// colours (R in the low byte), and an HSV model whose hue runs 0 .. 1
// (0 red, 1/6 yellow, 1/3 green, 1/2 cyan, 2/3 blue, 5/6 magenta, 1 red).
//
// Ownership: the browser owns its host (with the host's panel), its rollout
// and controls, its gradient pictures and its window. T_RuiWinClrBrwsr_GetDef
// gives a process-wide browser that is never destroyed.
//
// Threads: the user-interface (GTK) thread only.
#pragma once

#include <cstdint>

#include "rui/rui_controls.h"
#include "rui/rui_valuecontrols.h"
#include "rui/win/ruiwin.h"

// Messages the browser's window procedure handles.
enum RUIWIN_WND_MESSAGE : uint32_t {
  RUIWIN_WND_MOVE = 1,
  RUIWIN_WND_SIZE,
  RUIWIN_WND_ENTERSIZEMOVE,
  RUIWIN_WND_EXITSIZEMOVE,
  RUIWIN_WND_PAINT,
  RUIWIN_WND_CLOSE,
  RUIWIN_WND_MOUSEMOVE,
  RUIWIN_WND_LBUTTONDOWN,
  RUIWIN_WND_MBUTTONDOWN,
  RUIWIN_WND_RBUTTONDOWN,
  RUIWIN_WND_LBUTTONUP,
  RUIWIN_WND_MBUTTONUP,
  RUIWIN_WND_RBUTTONUP,
  RUIWIN_WND_MOUSEWHEEL,  // wparam: the signed wheel delta in bits 16..31
  RUIWIN_WND_MOUSELEAVE,
};

// Channel the plane holds fixed.
enum RUIWIN_CLRBRWSR_PLANE : uint32_t {
  RUIWIN_PLANE_RED = 0,
  RUIWIN_PLANE_GREEN = 1,
  RUIWIN_PLANE_BLUE = 2,
  RUIWIN_PLANE_HUE = 3,
  RUIWIN_PLANE_SAT = 4,
  RUIWIN_PLANE_VAL = 5,
};

class T_RuiWinClrBrwsr {
 public:
  T_RuiWinClrBrwsr() = default;
  T_RuiWinClrBrwsr(const T_RuiWinClrBrwsr&) = delete;
  T_RuiWinClrBrwsr& operator=(const T_RuiWinClrBrwsr&) = delete;
  virtual ~T_RuiWinClrBrwsr() = default;

  virtual RUIWIN_HWND WindowHandle_Get() = 0;
  virtual float Gamma_Get() = 0;
  // g = 0 keeps the gamma; either way everything is refreshed. Returns the gamma.
  virtual float Gamma_Set(float g) = 0;
  virtual _RUI_VEC4D* Color_Get(_RUI_VEC4D* out) = 0;
  virtual void Color_Set(const _RUI_VEC4D* c) = 0;
  // Packed R, G, B through the gamma (alpha dropped).
  virtual uint32_t Color_Get_u8() = 0;
  // R, G, B from a packed colour, alpha 1.
  virtual void Color_Set_u8(uint32_t packed) = 0;
  virtual uint32_t Dialog_IsOpen() = 0;
  // Centred on the desktop; modal returns when the dialog closes.
  virtual int Dialog_Open(uint32_t modal) = 0;
  virtual int Dialog_Open_XY(int x, int y, uint32_t modal) = 0;
  // accept 0 restores the colour saved at opening.
  virtual void Dialog_Close(uint32_t accept) = 0;
};

class T_RuiWinClrBrwsr_D : public T_RuiWinClrBrwsr {
 public:
  explicit T_RuiWinClrBrwsr_D(RUIWIN_HWND owner);
  ~T_RuiWinClrBrwsr_D() override;

  RUIWIN_HWND WindowHandle_Get() override;
  float Gamma_Get() override;
  float Gamma_Set(float g) override;
  _RUI_VEC4D* Color_Get(_RUI_VEC4D* out) override;
  void Color_Set(const _RUI_VEC4D* c) override;
  uint32_t Color_Get_u8() override;
  void Color_Set_u8(uint32_t packed) override;
  uint32_t Dialog_IsOpen() override;
  int Dialog_Open(uint32_t modal) override;
  int Dialog_Open_XY(int x, int y, uint32_t modal) override;
  void Dialog_Close(uint32_t accept) override;

  // Each makes its picture on first use, then redraws it from color.
  void UpdateBitmGrad_R();
  void UpdateBitmGrad_G();
  void UpdateBitmGrad_B();
  void UpdateBitmGrad_A();
  void UpdateBitmGrad_H();
  void UpdateBitmGrad_S();
  void UpdateBitmGrad_V();
  void UpdateBitmGrad_XY();
  // color = c; every picture and control but source's follows; repaint.
  void Color_Update(TRUI_Control* source, const _RUI_VEC4D* c);
  void UI_Events_Enable();
  void UI_Events_Disable();
  // Registers the window class "ZT_ColorBrowser" (a message box when that fails).
  void __Window_Register(intptr_t (*procedure)(RUIWIN_HWND, uint32_t, uintptr_t, intptr_t), void* instance);
  // Makes the tool window (a message box when that fails, wnd stays null).
  void __Window_Create(int x, int y, uint32_t use_pos);
  int __Dialog_Open_XY(int x, int y, uint32_t modal, uint32_t use_pos);

  RUIWIN_HWND wnd;        // own window, null while closed
  RUIWIN_HWND wnd_owner;  // disabled while a modal dialog runs
  void* instance;         // unused on this platform
  uint32_t is_open;
  T_RuiWinWindow_D* host;  // owned
  _RUI_VEC4D color_saved;  // restored by Cancel
  _RUI_VEC4D color;
  float gamma_exp;      // 1 / gamma
  float hue_last;       // hue kept for greys
  float sat_last;       // saturation kept for black
  uint32_t plane_mode;  // RUIWIN_PLANE_...
  TRUI_CheckBox* check_r;
  TRUI_CheckBox* check_g;
  TRUI_CheckBox* check_b;
  TRUI_Button* label_a;
  TRUI_CheckBox* check_h;
  TRUI_CheckBox* check_s;
  TRUI_CheckBox* check_v;
  TRUI_Panel* panel;  // the host's
  TRUI_Rollout* rollout;
  TRUI_Button* button_ok;
  TRUI_Button* button_cancel;
  TRUI_Button* swatch_saved;
  TRUI_Button* swatch_current;
  TRUI_XYController* xy_plane;
  TRUI_TrackBar* track_r;
  TRUI_TrackBar* track_g;
  TRUI_TrackBar* track_b;
  TRUI_TrackBar* track_a;
  TRUI_TrackBar* track_h;
  TRUI_TrackBar* track_s;
  TRUI_TrackBar* track_v;
  T_WGDI_Bitmap* grad_r;  // 256 x 1
  T_WGDI_Bitmap* grad_g;
  T_WGDI_Bitmap* grad_b;
  T_WGDI_Bitmap* grad_a;  // 256 x 2
  T_WGDI_Bitmap* grad_h;  // 256 x 2
  T_WGDI_Bitmap* grad_s;  // 256 x 1
  T_WGDI_Bitmap* grad_v;
  T_WGDI_Bitmap* grad_xy;  // 128 x 128
};

// ---- free functions ------------------------------------------------------------

T_RuiWinClrBrwsr_D* T_RuiWinClrBrwsr_CreateNew(RUIWIN_HWND owner);
// The process-wide browser, made with owner on the first call.
T_RuiWinClrBrwsr_D* T_RuiWinClrBrwsr_GetDef(RUIWIN_HWND owner);

// 0 for c <= 0 (and NaN), 255 for c >= 1, else trunc(pow(c, e) * 255.99).
uint8_t Clr_ApplyGamma_f2u8(float c, float e);
// pow(u / 255, p).
float Clr_ApplyGamma_u82f(uint8_t u, float p);
uint32_t Clr_FRGB_To_WinRGBAu8(const _RUI_VEC3D* rgb, float e);
_RUI_VEC3D* Clr_WinRGBAu8_To_FRGB(_RUI_VEC3D* out, uint32_t packed, float p);
// Bytes 0 and 2 swapped, byte 3 cleared.
uint32_t Clr_RUICOLOR_To_WinRGBAu8(uint32_t c);
_RUI_VEC3D* Clr_Lerp_FRGB(_RUI_VEC3D* out, const _RUI_VEC3D* a, const _RUI_VEC3D* b, float t);
// Period 1: 1 on a third, 0 on a third, half-sine ramps between.
float ZigZag01(float x);
_RUI_VEC3D* Clr_FHSV_To_FRGB(_RUI_VEC3D* out, const _RUI_VEC3D* hsv);
// Greys keep *hue_last, black keeps *sat_last; both are updated.
_RUI_VEC3D* Clr_FRGB_To_FHSV(_RUI_VEC3D* out, const _RUI_VEC3D* rgb, float* hue_last, float* sat_last);

// The browser window's message procedure; unknown windows and messages get 0.
intptr_t RuiWinClrBrwsr_WinProc(RUIWIN_HWND window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Event and paint callbacks (user data: the browser).
void event__OnOkCancelClick(void* browser, TRUI_Control* sender);
void event__OnTrackBarChange(void* browser, TRUI_Control* sender);
void event__OnCheckBox_RGBHSV_Click(void* browser, TRUI_Control* sender);
int32_t paint__PlaneClr_PaintBefore(void* browser, TRUI_Control* control, void* context);
int32_t paint__OnTrckBrGrad_PaintBefore(void* browser, TRUI_Control* control, void* context);
int32_t paint__OnXYCtrlGrad_PaintBefore(void* browser, TRUI_Control* control, void* context);
