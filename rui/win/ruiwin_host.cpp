// The window host, its input device, the colour styles and the desktop
// queries (keys, pointer, client offset) every message is built from.
#include <algorithm>
#include <cwchar>
#include <iterator>

#include "platform/ui/ui_services.h"
#include "platform/ui/ui_window.h"
#include "rui/win/ruiwin.h"

namespace {

using kestrum::ui::Services;

// The desktop scale factor, never below 1, so it can always divide device pixels into logical
// ones.
int DesktopScale() { return std::max(1, Services().ScaleFactor()); }

// Rounds toward minus infinity, so a pointer left of or above the client area
// stays negative in logical pixels.
int FloorDiv(int a, int s) { return a >= 0 ? a / s : -((-a + s - 1) / s); }

// The screen point (0, 0) in the window's client logical pixels: the negated
// screen position of the client area's top-left corner.
_RUI_POINT ClientOffset(RUIWIN_HWND window) {
  const int s = DesktopScale();
  // Converting the screen origin into client coordinates yields the client's screen corner
  // negated. For example, a client at screen (100, 50) gives (-100, -50).
  const kestrum::ui::Point o = Services().ScreenToClient(window, kestrum::ui::Point{0, 0});
  // Floor division keeps negatives right: with scale 2, -3 becomes -2, where plain division would
  // give -1.
  return _RUI_POINT{FloorDiv(o.x, s), FloorDiv(o.y, s)};
}

// Client width and height in logical pixels.
void ClientSize(RUIWIN_HWND window, int* width, int* height) {
  const int s = DesktopScale();
  // A rectangle whose right or bottom lies before its left or top counts as zero size before the
  // scale divides it.
  const kestrum::ui::Rect r = Services().ClientRect(window);
  *width = std::max(0, r.right - r.left) / s;
  *height = std::max(0, r.bottom - r.top) / s;
}

// Builds a font from the stored record and selects it into the surface.
void ApplyFont(T_WGDI_Bitmap* bm) { WGDI_Bitmap_SetFont(bm->surface, KDraw_CreateFont(&bm->font_view->font)); }

}  // namespace

// ---- free functions ------------------------------------------------------------

uint32_t RUIWin_KeyIsDown(int key) {
  kestrum::ui::DesktopServices& sv = Services();
  bool down = false;
  // Only the six listed keys are queried; any other key reports up (0).
  switch (key) {
    case RUIWIN_KEY_LBUTTON: down = sv.ButtonDown(kestrum::ui::kButtonLeft); break;
    case RUIWIN_KEY_MBUTTON: down = sv.ButtonDown(kestrum::ui::kButtonMiddle); break;
    case RUIWIN_KEY_RBUTTON: down = sv.ButtonDown(kestrum::ui::kButtonRight); break;
    case RUIWIN_KEY_SHIFT: down = sv.ShiftDown(); break;
    case RUIWIN_KEY_CTRL: down = sv.CtrlDown(); break;
    case RUIWIN_KEY_ALT: down = sv.AltDown(); break;
    default: break;
  }
  return down ? 1 : 0;
}

_RUI_POINT* RUIWin_GetCursorPos(_RUI_POINT* p) {
  const int s = DesktopScale();
  const kestrum::ui::Point c = Services().CursorPos();
  // Cursor position in logical screen pixels, floored the same way as ClientOffset so the two
  // agree.
  p->x = FloorDiv(c.x, s);
  p->y = FloorDiv(c.y, s);
  return p;
}

_RUI_MESSAGE* RUIWin_GenerateMessage(_RUI_MESSAGE* m, int param, int kind, RUIWIN_HWND window) {
  const _RUI_POINT o = ClientOffset(window);
  _RUI_POINT c;
  RUIWin_GetCursorPos(&c);
  // Adding the negated client origin turns the screen cursor into client coordinates. A cursor at
  // (130, 70) with the client at (100, 50) gives (30, 20).
  m->pos.x = c.x + o.x;
  m->pos.y = c.y + o.y;
  static constexpr struct {
    int key;
    uint32_t bit;
  } kKeyBits[] = {
      {RUIWIN_KEY_LBUTTON, RUI_KEY_LBUTTON}, {RUIWIN_KEY_MBUTTON, RUI_KEY_MBUTTON},
      {RUIWIN_KEY_RBUTTON, RUI_KEY_RBUTTON}, {RUIWIN_KEY_SHIFT, RUI_KEY_SHIFT},
      {RUIWIN_KEY_CTRL, RUI_KEY_CTRL},       {RUIWIN_KEY_ALT, RUI_KEY_ALT},
  };
  // The key mask is rebuilt from the live key state when the message is made, one bit per key
  // found down.
  m->keys = 0;
  for (const auto& kb : kKeyBits)
    if (RUIWin_KeyIsDown(kb.key)) m->keys |= kb.bit;
  m->param = param;
  m->kind = kind;
  return m;
}

_RUIWIN_COLOR_STYLE* ruiwin_ColorStyle_CreateDark(_RUIWIN_COLOR_STYLE* style) {
  *style = _RUIWIN_COLOR_STYLE{
      0x00000000,  // frame dark
      0x00A0A0A0,  // frame light
      0x00EBEBEB,  // text
      0x0000C0FF,  // changed: orange
      0x00303030,  // header
      0x00A0A0A0,  // header border
      0x00606060,  // back
      0x00484848,  // button
      0x00000000,  // border
      0x00707070,  // check box
      0x00909090,  // track
      0x00909090,  // xy area
      0x00E0E0E0,  // radio default
      0x00707070,  // radio off
      0x000080FF,  // focus: orange
  };
  return style;
}

_RUIWIN_COLOR_STYLE* ruiwin_ColorStyle_CreateLight(_RUIWIN_COLOR_STYLE* style) {
  *style = _RUIWIN_COLOR_STYLE{
      0x00000000,  // frame dark
      0x00A0A0A0,  // frame light
      0x00000000,  // text
      0x0000FF80,  // changed: green
      0x00909090,  // header
      0x00A0A0A0,  // header border
      0x00C0C0C0,  // back
      0x00D0D8D4,  // button
      0x00000000,  // border
      0x00B8B8B8,  // check box
      0x00A0A2A4,  // track
      0x00A0A2A4,  // xy area
      0x00E0E0E0,  // radio default
      0x00A0A0A0,  // radio off
      0x00E0FFD0,  // focus
  };
  return style;
}

T_RuiWinWindow_D* T_RuiWinWindow_CreateNew() { return new T_RuiWinWindow_D(); }

// ---- input device ----------------------------------------------------------------

uint32_t T_RuiWinMouseKeyboard_Input::KeyIsDown_Alt() { return RUIWin_KeyIsDown(RUIWIN_KEY_ALT); }
uint32_t T_RuiWinMouseKeyboard_Input::KeyIsDown_Ctrl() { return RUIWin_KeyIsDown(RUIWIN_KEY_CTRL); }
uint32_t T_RuiWinMouseKeyboard_Input::KeyIsDown_Shift() { return RUIWin_KeyIsDown(RUIWIN_KEY_SHIFT); }
uint32_t T_RuiWinMouseKeyboard_Input::KeyIsDown_LButton() { return RUIWin_KeyIsDown(RUIWIN_KEY_LBUTTON); }
uint32_t T_RuiWinMouseKeyboard_Input::KeyIsDown_MButton() { return RUIWin_KeyIsDown(RUIWIN_KEY_MBUTTON); }
uint32_t T_RuiWinMouseKeyboard_Input::KeyIsDown_RButton() { return RUIWin_KeyIsDown(RUIWIN_KEY_RBUTTON); }

_RUI_POINT* T_RuiWinMouseKeyboard_Input::GetCursorPos(_RUI_POINT* p) { return RUIWin_GetCursorPos(p); }

void T_RuiWinMouseKeyboard_Input::SetCursorPos(int x, int y) {
  const int s = DesktopScale();
  // Logical coordinates are scaled up to device pixels, the inverse of RUIWin_GetCursorPos.
  Services().SetCursorPos(kestrum::ui::Point{x * s, y * s});
}

// ---- host ------------------------------------------------------------------------

T_RuiWinWindow_D::T_RuiWinWindow_D()
    : panel(nullptr), draw{}, style{}, bitmap(nullptr), window(nullptr), cursor(0), input(nullptr) {
  panel = new TRUI_Panel();
  const int s = DesktopScale();
  // The bitmap covers the whole virtual screen in logical pixels, at least 1 x 1, so any client
  // size fits in it.
  const int w = std::max(1, Services().VirtualScreenWidth() / s);
  const int h = std::max(1, Services().VirtualScreenHeight() / s);
  bitmap = new T_WGDI_Bitmap(unsigned(w), unsigned(h), 0);
  // A fixed-pitch cell 18 pixels high, 9 wide.
  bitmap->font_view->font.width = 9;
  ApplyFont(bitmap);
  bitmap->font_view->font.height = 18;
  ApplyFont(bitmap);
  bitmap->font_view->font.weight = 500;
  ApplyFont(bitmap);
  bitmap->font_view->font.char_set = KDRAW_DEFAULT_CHARSET;
  ApplyFont(bitmap);
  // The face name is cleared first and the copy stops one short of the buffer, so the name always
  // ends in a terminator.
  std::fill(std::begin(bitmap->font_view->font.face_name), std::end(bitmap->font_view->font.face_name), L'\0');
  std::wcsncpy(bitmap->font_view->font.face_name, L"Courier New", KDRAW_LF_FACESIZE - 1);
  ApplyFont(bitmap);
  // Starts with the dark style. draw points at the host's own bitmap and style, so ColorStyle_Set
  // changes what later paints use.
  ruiwin_ColorStyle_CreateDark(&style);
  draw.bitmap = bitmap;
  draw.style = &style;
  cursor = RUIWIN_CURSOR_NONE;
  input = new T_RuiWinMouseKeyboard_Input();
}

T_RuiWinWindow_D::~T_RuiWinWindow_D() {
  if (window) window->Destroy();  // a window of its own goes; a form's panel stays with its form
  // The surface is released before the bitmap object that holds it is deleted.
  WGDI_Bitmap_Release(bitmap->surface);
  delete bitmap;
  delete panel;
  delete input;
}

RUIWIN_HWND T_RuiWinWindow_D::Window_Get() { return window; }
void T_RuiWinWindow_D::Window_Set(RUIWIN_HWND w) { window = w; }
TRUI_Panel* T_RuiWinWindow_D::RUIPanel_Get() { return panel; }

_RUIWIN_COLOR_STYLE* T_RuiWinWindow_D::ColorStyle_Get(_RUIWIN_COLOR_STYLE* out) {
  *out = style;
  return out;
}

void T_RuiWinWindow_D::ColorStyle_Set(const _RUIWIN_COLOR_STYLE* s) { style = *s; }

_RUIWIN_CURSOR T_RuiWinWindow_D::Cursor_Get() { return cursor; }
void T_RuiWinWindow_D::Cursor_Set(_RUIWIN_CURSOR c) { cursor = c; }
TRUI_MouseKeyboard_Input* T_RuiWinWindow_D::MouseKeyboardInput_Get() { return input; }

void T_RuiWinWindow_D::__SendMouse(int param, int kind) {
  // Without a window there is no client to map the cursor into, so the event is dropped.
  if (!window) return;
  _RUI_MESSAGE m;
  RUIWin_GenerateMessage(&m, param, kind, window);
  // The panel handles the message first, then the whole surface is repainted and shown.
  panel->__ProcMessage(&m);
  Redraw();
}

void T_RuiWinWindow_D::Event_OnFormMouseDown(int kind) {
  // Any kind that is not a button-down message is treated as a left button down.
  if (kind != RUI_MSG_LBUTTONDOWN && kind != RUI_MSG_MBUTTONDOWN && kind != RUI_MSG_RBUTTONDOWN)
    kind = RUI_MSG_LBUTTONDOWN;
  __SendMouse(0, kind);
}

void T_RuiWinWindow_D::Event_OnFormMouseUp(int kind) {
  // Likewise, any kind that is not a button-up message becomes a left button up.
  if (kind != RUI_MSG_LBUTTONUP && kind != RUI_MSG_MBUTTONUP && kind != RUI_MSG_RBUTTONUP) kind = RUI_MSG_LBUTTONUP;
  __SendMouse(0, kind);
}

void T_RuiWinWindow_D::Event_OnFormMouseMove() { __SendMouse(0, RUI_MSG_MOUSEMOVE); }
void T_RuiWinWindow_D::Event_OnFormMouseWheel(int delta) { __SendMouse(delta, RUI_MSG_MOUSEWHEEL); }
// Repaints without sending a message. The drawn pointer, now outside the client, is left out by
// ruiwin_DrawCursor's bounds check.
void T_RuiWinWindow_D::Event_OnFormMouseLeave() { Redraw(); }

void T_RuiWinWindow_D::__FitPanel() {
  int w = 0, h = 0;
  ClientSize(window, &w, &h);
  // The panel is sized to the client in logical pixels.
  panel->SetSize(unsigned(w), unsigned(h));
}

void T_RuiWinWindow_D::Event_OnFormPaint() {
  if (!window) return;
  // The panel is refitted to the client before each paint, so a resize routed here also relays out
  // the panel.
  __FitPanel();
  Redraw();
}

void T_RuiWinWindow_D::Event_OnFormResize() { Event_OnFormPaint(); }

void T_RuiWinWindow_D::Redraw() {
  if (!window) return;
  panel->Paint(&draw);
  // A nonzero cursor setting draws the pointer in client coordinates. Passing the client's screen
  // corner (the negated offset) makes ruiwin_DrawCursor subtract it from the screen pointer.
  if (cursor) {
    const _RUI_POINT o = ClientOffset(window);
    int w = 0, h = 0;
    ClientSize(window, &w, &h);
    ruiwin_DrawCursor(-o.x, -o.y, w, h, &draw);
  }
  const int s = DesktopScale();
  // At scale 1, logical and device pixels match and the bitmap is copied straight to the window.
  if (s == 1) {
    WGDI_Bitmap_DrawOnWnd(bitmap->surface, 0, 0, window);
    return;
  }
  // HiDPI: every logical pixel becomes an s x s block of device pixels.
  int w = 0, h = 0;
  ClientSize(window, &w, &h);
  // The copied area is clamped to the bitmap so the stretch never reads beyond it.
  w = std::min<int>(w, int(WGDI_Bitmap_GetWidth(bitmap->surface)));
  h = std::min<int>(h, int(WGDI_Bitmap_GetHeight(bitmap->surface)));
  KDRAW_HDC dc = KDraw_GetDC(window);
  // Without a device context, nothing is shown this time.
  if (!dc) return;
  KDraw_StretchBlt(dc, 0, 0, w * s, h * s, WGDI_Bitmap_GetDC(bitmap->surface), 0, 0, w, h, KDRAW_SRCCOPY);
  KDraw_ReleaseDC(window, dc);
}
