// The colour browser: layout, gradient pictures, the central refresh, the
// event and paint callbacks, the tool window and its message procedure.
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <utility>

#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_toolwindow.h"
#include "rui/win/ruiwin_clrbrwsr.h"
#include "rui/win/ruiwin_state.h"

namespace {

constexpr const char kClassName[] = "ZT_ColorBrowser";
constexpr const char kCaption[] = "Velmora";
constexpr int kClientWidth = 650, kClientHeight = 300;
constexpr float kStep = 0.003921569f;  // one column of a 256-column gradient

// Turns the context pointer back into the browser. Every callback this browser registers passes
// `this` as its context.
T_RuiWinClrBrwsr_D* Of(void* p) { return static_cast<T_RuiWinClrBrwsr_D*>(p); }

// Drops the alpha channel.
_RUI_VEC3D Rgb(const _RUI_VEC4D& c) { return _RUI_VEC3D{c.x, c.y, c.z}; }

// The picture, made on first use.
T_WGDI_Bitmap* Picture(T_WGDI_Bitmap*& bm, unsigned w, unsigned h) {
  // Created once. Later calls return the existing picture whatever w and h they pass.
  if (!bm) bm = new T_WGDI_Bitmap(w, h, 0);
  return bm;
}

// Writes one pixel (bytes B, G, R, 0) of the channels through the gamma.
void Put(T_WGDI_Bitmap* bm, int x, int y, float r, float g, float b, float e) {
  *WGDI_Bitmap_Pixels(bm->surface, uint32_t(x), uint32_t(y)) = (uint32_t(Clr_ApplyGamma_f2u8(r, e)) << 16) |
                                                               (uint32_t(Clr_ApplyGamma_f2u8(g, e)) << 8) |
                                                               uint32_t(Clr_ApplyGamma_f2u8(b, e));
}

void Release(T_WGDI_Bitmap*& bm) {
  // The pointer is nulled after deletion, so releasing the same picture a second time stops at the
  // null check.
  if (!bm) return;
  WGDI_Bitmap_Release(bm->surface);
  delete bm;
  bm = nullptr;
}

// The plane's (x, y) for each plane mode, from RGB and HSV.
_RUI_VEC2D PlanePoint(uint32_t mode, const _RUI_VEC4D& c, const _RUI_VEC3D& hsv) {
  // Gives the plane's (x, y) for each mode. It must match the axes UpdateBitmGrad_XY draws and the
  // ones event__OnTrackBarChange reads back. Example: the red plane puts green across and blue
  // down.
  switch (mode) {
    case RUIWIN_PLANE_RED: return {c.y, c.z};
    case RUIWIN_PLANE_GREEN: return {c.z, c.x};
    case RUIWIN_PLANE_BLUE: return {c.x, c.y};
    case RUIWIN_PLANE_HUE: return {hsv.y, hsv.z};
    case RUIWIN_PLANE_SAT: return {hsv.z, hsv.x};
    case RUIWIN_PLANE_VAL: return {hsv.x, hsv.y};
    // An unknown mode places the point at the top-left corner.
    default: return {0.0f, 0.0f};
  }
}

// The control's rectangle in panel pixels.
_RUI_RECT PanelRect(TRUI_Control* control) {
  _RUI_RECT r;
  // The control must be a TRUI_CustomUI; it is cast without a check.
  static_cast<TRUI_CustomUI*>(control)->GetRectInPanel(&r);
  return r;
}

// Stretches the whole picture over r of the surface.
void StretchPicture(T_WGDI_Bitmap* bm, const _RUI_RECT& r, T_WGDI_Bitmap* picture) {
  // Stretches the whole picture over r. For example, a 256 x 1 gradient becomes a band as tall as
  // the track.
  KDraw_StretchBlt(WGDI_Bitmap_GetDC(bm->surface), r.left, r.top, r.right - r.left, r.bottom - r.top,
                   WGDI_Bitmap_GetDC(picture->surface), 0, 0, int(WGDI_Bitmap_GetWidth(picture->surface)),
                   int(WGDI_Bitmap_GetHeight(picture->surface)), KDRAW_SRCCOPY);
}

}  // namespace

// ---- construction -----------------------------------------------------------------

T_RuiWinClrBrwsr_D::T_RuiWinClrBrwsr_D(RUIWIN_HWND owner)
    : wnd(nullptr), wnd_owner(nullptr), instance(nullptr), is_open(0),
      host(nullptr), color_saved{0.0f, 0.5f, 1.0f, 1.0f}, color{0.0f, 0.5f, 1.0f, 1.0f}, gamma_exp(1.0f),
      hue_last(0.0f), sat_last(0.0f), plane_mode(RUIWIN_PLANE_VAL), check_r(nullptr), check_g(nullptr),
      check_b(nullptr), label_a(nullptr), check_h(nullptr), check_s(nullptr), check_v(nullptr), panel(nullptr),
      rollout(nullptr), button_ok(nullptr), button_cancel(nullptr), swatch_saved(nullptr), swatch_current(nullptr),
      xy_plane(nullptr), track_r(nullptr), track_g(nullptr), track_b(nullptr), track_a(nullptr), track_h(nullptr),
      track_s(nullptr), track_v(nullptr), grad_r(nullptr), grad_g(nullptr), grad_b(nullptr), grad_a(nullptr),
      grad_h(nullptr), grad_s(nullptr), grad_v(nullptr), grad_xy(nullptr) {
  color_saved = color;
  _RUI_VEC3D rgb = Rgb(color), hsv;
  // Seeds hue_last and sat_last from the starting colour. Every later RGB-to-HSV conversion in
  // this file receives them.
  Clr_FRGB_To_FHSV(&hsv, &rgb, &hue_last, &sat_last);

  // The pictures are built before any control exists. This is why UpdateBitmGrad_S tests track_h
  // and track_v for null.
  UpdateBitmGrad_R();
  UpdateBitmGrad_G();
  UpdateBitmGrad_B();
  UpdateBitmGrad_A();
  UpdateBitmGrad_H();
  UpdateBitmGrad_S();
  UpdateBitmGrad_V();
  UpdateBitmGrad_XY();

  wnd_owner = owner;
  // Only the window class is registered here. The window itself is created the first time the
  // dialog opens.
  __Window_Register(RuiWinClrBrwsr_WinProc, nullptr);

  // The host owns the panel. The rollout and controls made below are deleted by this class's
  // destructor.
  host = T_RuiWinWindow_CreateNew();
  panel = host->RUIPanel_Get();
  panel->SetSize(650, 240);
  panel->SetHeaderHeight(0);
  panel->paint_proc = ruiwin_DrawPanel;
  rollout = new TRUI_Rollout();
  rollout->SetName(L"Color Browser");
  rollout->SetHeight(282);
  rollout->RollDown();
  rollout->paint_proc = ruiwin_DrawRollout;
  panel->AddRollout(rollout);

  auto place = [this](TRUI_CustomUI* c, int x, int y, unsigned w, unsigned h) {
    c->SetParent(rollout);
    c->SetPos(x, y);
    c->SetSize(w, h);
  };
  const _RUI_NOTIFYEVENT_STRUCT ok_cancel{this, event__OnOkCancelClick};
  auto button = [&](const wchar_t* name, int x) {
    auto* b = new TRUI_Button();
    place(b, x, 250, 70, 20);
    b->SetName(name);
    b->OnClick_Set(&ok_cancel);
    b->paint_proc = ruiwin_DrawButton;
    return b;
  };
  // Both buttons share one handler, which tells them apart by comparing the sender with button_ok.
  button_ok = button(L"Ok", 470);
  button_cancel = button(L"Cancel", 550);

  const _RUI_PAINTEVENT_STRUCT swatch_paint{this, paint__PlaneClr_PaintBefore};
  // Swatches have no painter of their own. Their paint-before callback fills them with the saved
  // or the current colour.
  auto swatch = [&](int x) {
    auto* b = new TRUI_Button();
    place(b, x, 205, 128, 30);
    b->OnPaintBefore_Set(&swatch_paint);
    return b;
  };
  swatch_saved = swatch(365);
  swatch_current = swatch(493);

  const _RUI_PAINTEVENT_STRUCT track_paint{this, paint__OnTrckBrGrad_PaintBefore};
  auto track = [&](int y, unsigned h) {
    auto* t = new TRUI_TrackBar();
    place(t, 365, y, 256, h);
    // With no margin, the 256-pixel track maps one pixel to each gradient column. A press at pixel
    // x gives x / 256 of the range (kEps ignored).
    t->SetAreaOffset(0);
    t->SetOrientation(RUI_TBO_LEFTTORIGHT);
    t->OnPaintBefore_Set(&track_paint);
    t->paint_proc = ruiwin_DrawTrackBar;
    return t;
  };
  auto check = [&](const wchar_t* name, int y) {
    auto* c = new TRUI_CheckBox();
    place(c, 290, y, 65, 20);
    c->SetName(name);
    c->paint_proc = ruiwin_DrawCheckBox;
    return c;
  };
  track_r = track(20, 15);
  check_r = check(L"Red", 20);
  track_g = track(43, 15);
  check_g = check(L"Green", 43);
  track_b = track(66, 15);
  check_b = check(L"Blue", 66);
  // Alpha has a plain label instead of a check box, because alpha can never be the plane's fixed
  // channel.
  track_a = track(89, 16);
  label_a = new TRUI_Button();
  place(label_a, 317, 89, 30, 20);
  label_a->SetName(L"Alpha");
  label_a->paint_proc = ruiwin_DrawButton_Label;
  // The hue track is taller than the others to show both rows of its picture: the pure hues and
  // the colour's own row.
  track_h = track(123, 20);
  check_h = check(L"Hue", 123);
  track_s = track(150, 15);
  check_s = check(L"Sat", 150);
  track_v = track(173, 15);
  check_v = check(L"Val", 173);

  xy_plane = new TRUI_XYController();
  xy_plane->SetAreaOffset(0);
  // The margin is 0, so the area is 256 x 256 and the 128 x 128 plane picture is drawn at twice
  // its size.
  place(xy_plane, 20, 10, 256 + 2 * xy_plane->GetAreaOffset(), 256 + 2 * xy_plane->GetAreaOffset());
  const _RUI_PAINTEVENT_STRUCT plane_paint{this, paint__OnXYCtrlGrad_PaintBefore};
  xy_plane->OnPaintBefore_Set(&plane_paint);
  xy_plane->paint_proc = ruiwin_DrawXYController;

  // The box of the plane's fixed channel starts checked ("Val": hue across,
  // saturation down).
  check_v->SetChecked(1);
  // The click handler is attached to the six channel boxes only. The alpha label is a button and
  // gets none.
  const _RUI_NOTIFYEVENT_STRUCT box_click{this, event__OnCheckBox_RGBHSV_Click};
  for (TRUI_CheckBox* c : {check_r, check_g, check_b, check_h, check_s, check_v}) c->OnClick_Set(&box_click);
  // No change handler is attached yet, so these initial values fire nothing. Color_Set below
  // overwrites all of them.
  track_a->SetVal01(1.0f);
  for (TRUI_TrackBar* t : {track_r, track_g, track_b, track_h, track_s, track_v}) t->SetVal01(0.0f);
  xy_plane->SetVal(0.0f, 0.0f, nullptr);

  _RUIWIN_COLOR_STYLE dark;
  host->ColorStyle_Set(ruiwin_ColorStyle_CreateDark(&dark));

  color.x = 1.0f;
  color.y = 0.5f;
  color.z = 0.0f;
  const _RUI_VEC4D start = color;
  // A null-source Color_Update rebuilds every picture, sets every slider and the plane, and
  // attaches the change handlers. color_saved keeps its first value until a dialog opens.
  Color_Set(&start);
}

T_RuiWinClrBrwsr_D::~T_RuiWinClrBrwsr_D() {
  // Each picture pointer is released through its address, so it ends up null.
  for (T_WGDI_Bitmap** bm : {&grad_r, &grad_g, &grad_b, &grad_a, &grad_h, &grad_s, &grad_v, &grad_xy}) Release(*bm);
  // The host goes first, together with its panel and any window still set. The controls and the
  // rollout are deleted afterwards.
  delete host;  // gives up a window still set in it, deletes the panel
  for (TRUI_CustomUI* c : std::initializer_list<TRUI_CustomUI*>{
           button_ok, button_cancel, swatch_saved, swatch_current, track_r, check_r, track_g, check_g, track_b, check_b,
           track_a, label_a, track_h, check_h, track_s, check_s, track_v, check_v, xy_plane})
    delete c;
  delete rollout;
}

// The caller owns the new browser.
T_RuiWinClrBrwsr_D* T_RuiWinClrBrwsr_CreateNew(RUIWIN_HWND owner) { return new T_RuiWinClrBrwsr_D(owner); }

T_RuiWinClrBrwsr_D* T_RuiWinClrBrwsr_GetDef(RUIWIN_HWND owner) {
  // The browser is created on the first call only; the owner passed in later calls is ignored. It
  // is never deleted.
  static T_RuiWinClrBrwsr_D* def = new T_RuiWinClrBrwsr_D(owner);
  return def;
}

// ---- accessors ------------------------------------------------------------------------

RUIWIN_HWND T_RuiWinClrBrwsr_D::WindowHandle_Get() { return wnd; }
// gamma_exp holds the reciprocal of the gamma. Gamma_Set(2.2) stores about 0.4545, and this
// returns 2.2 again.
float T_RuiWinClrBrwsr_D::Gamma_Get() { return 1.0f / gamma_exp; }

float T_RuiWinClrBrwsr_D::Gamma_Set(float g) {
  // A gamma of 0 is ignored and the previous exponent is kept. The pictures are rebuilt in either
  // case.
  if (g != 0.0f) gamma_exp = 1.0f / g;
  const _RUI_VEC4D c = color;
  Color_Update(nullptr, &c);
  return Gamma_Get();
}

// out must not be null, because it is written unchecked.
_RUI_VEC4D* T_RuiWinClrBrwsr_D::Color_Get(_RUI_VEC4D* out) {
  *out = color;
  return out;
}

void T_RuiWinClrBrwsr_D::Color_Set(const _RUI_VEC4D* c) {
  color = *c;
  const _RUI_VEC4D copy = color;
  Color_Update(nullptr, &copy);
}

// Alpha is dropped, and the channels are converted through the current gamma exponent.
uint32_t T_RuiWinClrBrwsr_D::Color_Get_u8() {
  const _RUI_VEC3D rgb = Rgb(color);
  return Clr_FRGB_To_WinRGBAu8(&rgb, gamma_exp);
}

void T_RuiWinClrBrwsr_D::Color_Set_u8(uint32_t packed) {
  _RUI_VEC3D rgb;
  // Uses the inverse exponent, so the colour round-trips with Color_Get_u8. Alpha is always set to
  // 1.
  Clr_WinRGBAu8_To_FRGB(&rgb, packed, 1.0f / gamma_exp);
  const _RUI_VEC4D c{rgb.x, rgb.y, rgb.z, 1.0f};
  Color_Set(&c);
}

uint32_t T_RuiWinClrBrwsr_D::Dialog_IsOpen() { return is_open; }

// ---- gradient pictures -------------------------------------------------------------------

void T_RuiWinClrBrwsr_D::UpdateBitmGrad_R() {
  T_WGDI_Bitmap* bm = Picture(grad_r, 256, 1);
  // Column 255 times kStep is about 1.0, so the last column shows the channel at full. The other
  // two channels come from the current colour, so the bar shows what changing red alone would
  // give.
  for (int i = 0; i < 256; ++i) Put(bm, i, 0, float(i) * kStep, color.y, color.z, gamma_exp);
}

void T_RuiWinClrBrwsr_D::UpdateBitmGrad_G() {
  T_WGDI_Bitmap* bm = Picture(grad_g, 256, 1);
  for (int i = 0; i < 256; ++i) Put(bm, i, 0, color.x, float(i) * kStep, color.z, gamma_exp);
}

void T_RuiWinClrBrwsr_D::UpdateBitmGrad_B() {
  T_WGDI_Bitmap* bm = Picture(grad_b, 256, 1);
  for (int i = 0; i < 256; ++i) Put(bm, i, 0, color.x, color.y, float(i) * kStep, gamma_exp);
}

void T_RuiWinClrBrwsr_D::UpdateBitmGrad_A() {
  // The colour over a checkerboard of 8-pixel squares (grey 0.5 and black).
  T_WGDI_Bitmap* bm = Picture(grad_a, 256, 2);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 256; ++i) {
      const float t = float(i) * kStep;
      // Bit 3 of the column decides the square, and row 1 takes the opposite. Columns 0 to 7 are
      // light on row 0 and dark on row 1; columns 8 to 15 are the reverse.
      const bool light = ((i & 8) == 0) == (row == 0);
      const float k = light ? 0.5f : 0.0f;
      // Blends from the bare checkerboard at t = 0 to the opaque colour at the last column.
      Put(bm, i, row, color.x * t + (1.0f - t) * k, color.y * t + (1.0f - t) * k, color.z * t + (1.0f - t) * k,
          gamma_exp);
    }
}

void T_RuiWinClrBrwsr_D::UpdateBitmGrad_H() {
  // Row 0: the pure hues; row 1: each hue at the colour's saturation and value.
  T_WGDI_Bitmap* bm = Picture(grad_h, 256, 2);
  const _RUI_VEC3D rgb = Rgb(color);
  _RUI_VEC3D hsv;
  // Recomputes saturation and value from the current colour. It also refreshes hue_last and
  // sat_last.
  Clr_FRGB_To_FHSV(&hsv, &rgb, &hue_last, &sat_last);
  for (int i = 0; i < 256; ++i) {
    const float h = float(i) * kStep;
    // Three copies of ZigZag01, each shifted by a third of the hue circle, give the red, green and
    // blue of hue h.
    const float z[3] = {ZigZag01(h + 0.25f), ZigZag01(h + 0.25f - 0.3333333f), ZigZag01(h + 0.25f - 0.6666666f)};
    Put(bm, i, 0, z[0], z[1], z[2], gamma_exp);
    float c[3];
    // Scales each pure hue to the colour's saturation s and value v. With z 0, s 0.5 and v 0.8,
    // the result is (0 - 1) * 0.5 + 1 = 0.5, times 0.8, which is 0.4.
    for (int k = 0; k < 3; ++k) c[k] = ((z[k] - 1.0f) * hsv.y + 1.0f) * hsv.z;
    Put(bm, i, 1, c[0], c[1], c[2], gamma_exp);
  }
}

void T_RuiWinClrBrwsr_D::UpdateBitmGrad_S() {
  // From the grey of the colour's value to the fully saturated colour.
  T_WGDI_Bitmap* bm = Picture(grad_s, 256, 1);
  const float c[3] = {color.x, color.y, color.z};
  const float mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
  float f[3] = {0.0f, 0.0f, 0.0f};
  // A grey has no hue in RGB, so the saturated end is built from the hue and value tracks. Before
  // those exist, 0 is used for both.
  if (c[0] == c[1] && c[1] == c[2]) {
    const _RUI_VEC3D hsv{track_h ? track_h->GetVal() : 0.0f, 1.0f, track_v ? track_v->GetVal() : 0.0f};
    _RUI_VEC3D rgb;
    Clr_FHSV_To_FRGB(&rgb, &hsv);
    f[0] = rgb.x;
    f[1] = rgb.y;
    f[2] = rgb.z;
  } else if (mx != 0.0f && mx - mn != 0.0f) {
    const float d = mx - mn;
    // Stretches the channels so the largest stays at mx and the smallest reaches 0. For (0.8, 0.6,
    // 0.4), d is 0.4 and the result is (0.8, 0.4, 0).
    for (int k = 0; k < 3; ++k) f[k] = mx - (mx / d) * (mx - c[k]);
  } else if (mx != 0.0f) {
    f[0] = 1.0f;
  }
  for (int i = 0; i < 256; ++i) {
    const float t = float(i) * kStep;
    // t = 0 gives the grey of the largest channel, mx; the last column gives f.
    Put(bm, i, 0, (f[0] - mx) * t + mx, (f[1] - mx) * t + mx, (f[2] - mx) * t + mx, gamma_exp);
  }
}

void T_RuiWinClrBrwsr_D::UpdateBitmGrad_V() {
  // From black to the colour at full value.
  T_WGDI_Bitmap* bm = Picture(grad_v, 256, 1);
  const float mx = std::max({color.x, color.y, color.z});
  _RUI_VEC3D base;
  if (mx != 0.0f) {
    // Dividing by the largest channel gives the colour at full value. For example, (0.4, 0.2, 0)
    // becomes (1, 0.5, 0).
    base = _RUI_VEC3D{color.x / mx, color.y / mx, color.z / mx};
  } else {
    // Black has no hue in RGB. The conversion gets copies of hue_last and sat_last, so the stored
    // values stay untouched, and value is then forced to 1.
    float h = hue_last, s = sat_last;
    const _RUI_VEC3D rgb = Rgb(color);
    _RUI_VEC3D hsv;
    Clr_FRGB_To_FHSV(&hsv, &rgb, &h, &s);
    hsv.z = 1.0f;
    Clr_FHSV_To_FRGB(&base, &hsv);
  }
  for (int i = 0; i < 256; ++i) {
    const float t = float(i) * kStep;
    Put(bm, i, 0, base.x * t, base.y * t, base.z * t, gamma_exp);
  }
}

void T_RuiWinClrBrwsr_D::UpdateBitmGrad_XY() {
  T_WGDI_Bitmap* bm = Picture(grad_xy, 128, 128);
  // An unknown mode leaves the picture as it was.
  if (plane_mode > RUIWIN_PLANE_VAL) return;
  const _RUI_VEC3D rgb = Rgb(color);
  _RUI_VEC3D fixed{0.0f, 0.0f, 0.0f};
  // Only the HSV planes need the fixed channel as HSV.
  if (plane_mode >= RUIWIN_PLANE_HUE) Clr_FRGB_To_FHSV(&fixed, &rgb, &hue_last, &sat_last);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      // u runs across and v down, both from 0 to 127/128. The assignments below match PlanePoint's
      // axes mode by mode.
      const float u = float(x) / 128.0f, v = float(y) / 128.0f;
      _RUI_VEC3D p;
      switch (plane_mode) {
        case RUIWIN_PLANE_RED: p = {rgb.x, u, v}; break;
        case RUIWIN_PLANE_GREEN: p = {v, rgb.y, u}; break;
        case RUIWIN_PLANE_BLUE: p = {u, v, rgb.z}; break;
        default: {
          const _RUI_VEC3D hsv = plane_mode == RUIWIN_PLANE_HUE   ? _RUI_VEC3D{fixed.x, u, v}
                                 : plane_mode == RUIWIN_PLANE_SAT ? _RUI_VEC3D{v, fixed.y, u}
                                                                  : _RUI_VEC3D{u, v, fixed.z};
          Clr_FHSV_To_FRGB(&p, &hsv);
        }
      }
      Put(bm, x, y, p.x, p.y, p.z, gamma_exp);
    }
}

// ---- the central refresh -----------------------------------------------------------------

void T_RuiWinClrBrwsr_D::Color_Update(TRUI_Control* source, const _RUI_VEC4D* c) {
  // Every path that changes the colour ends here, so all pictures, sliders and the plane are
  // refreshed from one place.
  color = *c;
  struct Pair {
    TRUI_Control* control;
    void (T_RuiWinClrBrwsr_D::*update)();
  };
  const Pair pictures[] = {
      {track_r, &T_RuiWinClrBrwsr_D::UpdateBitmGrad_R}, {track_g, &T_RuiWinClrBrwsr_D::UpdateBitmGrad_G},
      {track_b, &T_RuiWinClrBrwsr_D::UpdateBitmGrad_B}, {track_a, &T_RuiWinClrBrwsr_D::UpdateBitmGrad_A},
      {track_h, &T_RuiWinClrBrwsr_D::UpdateBitmGrad_H}, {track_s, &T_RuiWinClrBrwsr_D::UpdateBitmGrad_S},
      {track_v, &T_RuiWinClrBrwsr_D::UpdateBitmGrad_V}, {xy_plane, &T_RuiWinClrBrwsr_D::UpdateBitmGrad_XY},
  };
  // The source control's own picture is skipped. Moving the red track, for example, rebuilds every
  // picture except red's, which depends only on green and blue. A null source rebuilds all of
  // them.
  for (const Pair& p : pictures)
    if (!source || p.control != source) (this->*p.update)();

  // The sliders and the plane are set between UI_Events_Disable and UI_Events_Enable. A change
  // fired by these SetVal01 calls would otherwise run event__OnTrackBarChange, which calls
  // Color_Update again.
  UI_Events_Disable();
  const _RUI_VEC3D rgb = Rgb(color);
  _RUI_VEC3D hsv;
  Clr_FRGB_To_FHSV(&hsv, &rgb, &hue_last, &sat_last);
  const std::pair<TRUI_TrackBar*, float> sliders[] = {{track_r, color.x}, {track_g, color.y}, {track_b, color.z},
                                                      {track_a, color.w}, {track_h, hsv.x},   {track_s, hsv.y},
                                                      {track_v, hsv.z}};
  for (const auto& [t, v] : sliders)
    if (t && t != source) t->SetVal01(v);
  if (xy_plane && source != xy_plane) {
    const _RUI_VEC2D p = PlanePoint(plane_mode, color, hsv);
    xy_plane->SetVal01(p.x, p.y, nullptr);
  }
  UI_Events_Enable();
  // Without a host there is nothing to repaint.
  if (host) host->Redraw();
}

void T_RuiWinClrBrwsr_D::UI_Events_Disable() {
  for (TRUI_TrackBar* t : {track_r, track_g, track_b, track_a, track_h, track_s, track_v})
    if (t) t->OnChange_Set(nullptr);
  if (xy_plane) xy_plane->OnChange_Set(nullptr);
}

void T_RuiWinClrBrwsr_D::UI_Events_Enable() {
  // One handler serves all eight controls; it tells them apart by sender.
  const _RUI_NOTIFYEVENT_STRUCT e{this, event__OnTrackBarChange};
  for (TRUI_TrackBar* t : {track_r, track_g, track_b, track_a, track_h, track_s, track_v})
    if (t) t->OnChange_Set(&e);
  if (xy_plane) xy_plane->OnChange_Set(&e);
}

// ---- events ------------------------------------------------------------------------------

void event__OnTrackBarChange(void* browser, TRUI_Control* sender) {
  T_RuiWinClrBrwsr_D* b = Of(browser);
  _RUI_VEC4D& c = b->color;
  auto hsv_to_color = [&c](float h, float s, float v) {
    const _RUI_VEC3D hsv{h, s, v};
    _RUI_VEC3D rgb;
    Clr_FHSV_To_FRGB(&rgb, &hsv);
    c.x = rgb.x;
    c.y = rgb.y;
    c.z = rgb.z;
  };
  // The class ID separates the plane from the tracks, because both kinds share this handler.
  if (sender->__GetClassID() == RUI_CLASSID_XYCONTROLLER) {
    _RUI_VEC2D p;
    static_cast<TRUI_XYController*>(sender)->GetVal01(&p);
    switch (b->plane_mode) {
      case RUIWIN_PLANE_RED:
        c.y = p.x;
        c.z = p.y;
        break;
      case RUIWIN_PLANE_GREEN:
        c.z = p.x;
        c.x = p.y;
        break;
      case RUIWIN_PLANE_BLUE:
        c.x = p.x;
        c.y = p.y;
        break;
      // The HSV planes take their fixed channel from its track. The saturation plane puts value
      // across and hue down, matching PlanePoint.
      case RUIWIN_PLANE_HUE: hsv_to_color(b->track_h->GetVal01(), p.x, p.y); break;
      case RUIWIN_PLANE_SAT: hsv_to_color(p.y, b->track_s->GetVal01(), p.x); break;
      case RUIWIN_PLANE_VAL: hsv_to_color(p.x, p.y, b->track_v->GetVal01()); break;
      default: break;
    }
  } else {
    auto* t = static_cast<TRUI_TrackBar*>(sender);
    if (t == b->track_r) c.x = t->GetVal01();
    else if (t == b->track_g) c.y = t->GetVal01();
    else if (t == b->track_b) c.z = t->GetVal01();
    else if (t == b->track_a) c.w = t->GetVal01();
    else if (t == b->track_h || t == b->track_s || t == b->track_v) {
      // Any HSV track rebuilds red, green and blue from all three HSV tracks together.
      hsv_to_color(b->track_h->GetVal01(), b->track_s->GetVal01(), b->track_v->GetVal01());
      if (t == b->track_h) b->hue_last = t->GetVal01();
      if (t == b->track_v) b->sat_last = b->track_s->GetVal01();
    }
  }
  const _RUI_VEC4D copy = c;
  // The sender is passed as the source, so its own picture and slider are left as the user set
  // them.
  b->Color_Update(sender, &copy);
}

void event__OnCheckBox_RGBHSV_Click(void* browser, TRUI_Control* sender) {
  T_RuiWinClrBrwsr_D* b = Of(browser);
  TRUI_CheckBox* boxes[] = {b->check_r, b->check_g, b->check_b, b->check_h, b->check_s, b->check_v};
  for (TRUI_CheckBox* c : boxes) {
    // Every box is unchecked with the click handler detached. Only the sender is checked again,
    // and the handler is re-attached once the mode is chosen.
    c->OnClick_Set(nullptr);
    c->SetChecked(0);
  }
  static_cast<TRUI_CheckBox*>(sender)->SetChecked(1);
  // The sender's index in boxes becomes plane_mode, in the order red, green, blue, hue, sat, val.
  // A sender not in the list leaves the mode unchanged.
  for (uint32_t mode = 0; mode < 6; ++mode)
    if (boxes[mode] == sender) b->plane_mode = mode;
  const _RUI_NOTIFYEVENT_STRUCT e{b, event__OnCheckBox_RGBHSV_Click};
  for (TRUI_CheckBox* c : boxes) c->OnClick_Set(&e);
  const _RUI_VEC4D copy = b->color;
  // A full refresh redraws the plane picture and moves the point for the new mode.
  b->Color_Update(nullptr, &copy);
}

void event__OnOkCancelClick(void* browser, TRUI_Control* sender) {
  T_RuiWinClrBrwsr_D* b = Of(browser);
  // Only the Ok button accepts. Cancel, or any other sender, restores the colour saved when the
  // dialog opened.
  b->Dialog_Close(sender == b->button_ok ? 1 : 0);
}

// ---- paint-before callbacks (each returns 0: the control's own painter is skipped) ----------

int32_t paint__PlaneClr_PaintBefore(void* browser, TRUI_Control* control, void* context) {
  T_RuiWinClrBrwsr_D* b = Of(browser);
  T_WGDI_Bitmap* bm = static_cast<_RUIWIN_DRAW_STRUCT*>(context)->bitmap;
  const _RUI_RECT r = PanelRect(control);
  uint32_t packed = 0;
  // Controls other than the two swatches are filled with black (packed 0).
  if (control == b->swatch_saved || control == b->swatch_current) {
    const _RUI_VEC3D rgb = Rgb(control == b->swatch_saved ? b->color_saved : b->color);
    packed = Clr_FRGB_To_WinRGBAu8(&rgb, b->gamma_exp);
  }
  const _KDRAW_RECT rect{r.left, r.top, r.right, r.bottom};
  KDRAW_HBRUSH brush = KDraw_CreateSolidBrush(packed);
  WGDI_Bitmap_FillRect(bm->surface, brush, &rect);
  KDraw_DeleteObject(brush);
  // The brush is left solid in the fill colour, following the painters' rule of leaving the
  // drawing state changed.
  bm->brush_view->brush.style = KDRAW_BS_SOLID;
  ruiwin_state::BrushColor(bm, packed);
  return 0;
}

int32_t paint__OnTrckBrGrad_PaintBefore(void* browser, TRUI_Control* control, void* context) {
  T_RuiWinClrBrwsr_D* b = Of(browser);
  T_WGDI_Bitmap* bm = static_cast<_RUIWIN_DRAW_STRUCT*>(context)->bitmap;
  auto* t = static_cast<TRUI_TrackBar*>(control);
  const _RUI_RECT r = PanelRect(control);
  const std::pair<TRUI_TrackBar*, T_WGDI_Bitmap*> pictures[] = {
      {b->track_r, b->grad_r}, {b->track_g, b->grad_g}, {b->track_b, b->grad_b}, {b->track_a, b->grad_a},
      {b->track_h, b->grad_h}, {b->track_s, b->grad_s}, {b->track_v, b->grad_v}};
  // Draws the picture belonging to this track, stretched over the track's rectangle.
  for (const auto& [track, picture] : pictures)
    if (track == t && picture) StretchPicture(bm, r, picture);
  // The thumb: a white line between two black ones.
  const float v = t->GetVal01();
  const bool vertical = (t->GetOrientation() & 1u) != 0;
  using ruiwin_state::TruncToInt;
  // Places the thumb inside the track. With a width of 256 and v 0.5, 0.5 * 255 truncates to 127,
  // so at is left + 127.
  const int at = vertical ? r.top + TruncToInt(v * float(r.bottom - r.top - 1))
                          : r.left + TruncToInt(v * float(r.right - r.left - 1));
  auto line = [&](int d) {
    if (vertical) {
      WGDI_Bitmap_MoveTo(bm->surface, r.left, at + d);
      WGDI_Bitmap_LineTo(bm->surface, r.right, at + d);
    } else {
      WGDI_Bitmap_MoveTo(bm->surface, at + d, r.top);
      WGDI_Bitmap_LineTo(bm->surface, at + d, r.bottom);
    }
  };
  ruiwin_state::PenStyle(bm, KDRAW_PS_SOLID);
  ruiwin_state::PenWidth(bm, 1);
  ruiwin_state::PenColor(bm, 0x00000000);
  // Black lines on both sides of a white one keep the thumb visible on any gradient.
  line(-1);
  line(1);
  ruiwin_state::PenColor(bm, 0x00FFFFFF);
  line(0);
  return 0;
}

int32_t paint__OnXYCtrlGrad_PaintBefore(void* browser, TRUI_Control* control, void* context) {
  T_RuiWinClrBrwsr_D* b = Of(browser);
  T_WGDI_Bitmap* bm = static_cast<_RUIWIN_DRAW_STRUCT*>(context)->bitmap;
  auto* xy = static_cast<TRUI_XYController*>(control);
  const _RUI_RECT r = PanelRect(control);
  const int w = r.right - r.left, h = r.bottom - r.top;
  StretchPicture(bm, r, b->grad_xy);
  _RUI_VEC2D v;
  xy->GetVal01(&v);
  // With w 256 and v.x 0.25, the marker sits 64 pixels from the left edge.
  const int x = r.left + ruiwin_state::TruncToInt(float(w) * v.x);
  const int y = r.top + ruiwin_state::TruncToInt(float(h) * v.y);
  ruiwin_state::PenStyle(bm, KDRAW_PS_SOLID);
  ruiwin_state::PenWidth(bm, 1);
  ruiwin_state::PenColor(bm, 0x00FFFFFF);
  // Four white ticks run from 8 to 4 pixels out on each side, leaving the centre clear for the
  // circle.
  const _KDRAW_POINT ticks[4][2] = {
      {{x - 8, y}, {x - 4, y}}, {{x + 8, y}, {x + 4, y}}, {{x, y - 8}, {x, y - 4}}, {{x, y + 8}, {x, y + 4}}};
  for (const auto& t : ticks) {
    WGDI_Bitmap_MoveTo(bm->surface, t[0].x, t[0].y);
    WGDI_Bitmap_LineTo(bm->surface, t[1].x, t[1].y);
  }
  ruiwin_state::PenColor(bm, 0x00000000);
  // A black circle of radius 4 marks the point itself.
  WGDI_Bitmap_Ellipse(bm->surface, x - 4, y - 4, x + 4, y + 4);
  return 0;
}

// ---- the window -------------------------------------------------------------------------------

void T_RuiWinClrBrwsr_D::__Window_Register(intptr_t (*)(RUIWIN_HWND, uint32_t, uintptr_t, intptr_t), void* module) {
  // On failure the message is shown and construction goes on; the window creation later reports
  // its own failure.
  if (!kestrum::ui::RegisterWindowClass(kClassName))
    kestrum::ui::Dialogs().Message(kCaption, "Lost RegisterClass!", kestrum::ui::kMessageError);
  instance = module;
}

void T_RuiWinClrBrwsr_D::__Window_Create(int x, int y, uint32_t use_pos) {
  kestrum::ui::ToolWindow* w = nullptr;
  // If construction throws, a message is shown and wnd stays null, so the dialog opens without a
  // window.
  try {
    w = new kestrum::ui::ToolWindow(kClassName, kClientWidth, kClientHeight, wnd_owner);
  } catch (const std::exception&) {
    kestrum::ui::Dialogs().Message(kCaption, "Failed Create Window!", kestrum::ui::kMessageError);
    return;
  }
  if (!use_pos) {
    // Centred on the desktop (logical pixels).
    kestrum::ui::DesktopServices& sv = kestrum::ui::Services();
    // A scale of at least 1 keeps the division defined. Example: a 1920-pixel desktop at scale 1
    // puts x at (1920 - 650) / 2 = 635.
    const int s = std::max(1, sv.ScaleFactor());
    x = (sv.VirtualScreenWidth() / s - kClientWidth) / 2;
    y = (sv.VirtualScreenHeight() / s - kClientHeight) / 2;
  }
  w->Move(x, y);
  w->user_data = this;
  // Every widget event is routed through RuiWinClrBrwsr_WinProc, which finds the browser through
  // user_data. That is why user_data is set first.
  auto send = [w](uint32_t message, uintptr_t wparam = 0) { RuiWinClrBrwsr_WinProc(w, message, wparam, 0); };
  // Button numbers 1, 2 and 3 map to left, left + 1 and left + 2. Any other number gives 0, and no
  // message is sent.
  auto button = [](int b, uint32_t left) { return b == 1 ? left : b == 2 ? left + 1 : b == 3 ? left + 2 : 0u; };
  kestrum::ui::Panel& client = w->client();
  client.on_mouse_down = [send, button](int b, int, int) {
    if (const uint32_t m = button(b, RUIWIN_WND_LBUTTONDOWN)) send(m);
  };
  client.on_mouse_up = [send, button](int b, int, int) {
    if (const uint32_t m = button(b, RUIWIN_WND_LBUTTONUP)) send(m);
  };
  client.on_mouse_move = [send](int, int) { send(RUIWIN_WND_MOUSEMOVE); };
  client.on_mouse_leave = [send] { send(RUIWIN_WND_MOUSELEAVE); };
  client.on_paint = [send] { send(RUIWIN_WND_PAINT); };
  // The delta is packed as a 16-bit two's-complement value into the high half of wparam; the
  // window procedure unpacks it back to the same signed number.
  w->on_mouse_wheel = [send](int delta) { send(RUIWIN_WND_MOUSEWHEEL, uintptr_t(uint16_t(int16_t(delta))) << 16); };
  w->on_move_size = [send] { send(RUIWIN_WND_SIZE); };
  w->on_close = [send] { send(RUIWIN_WND_CLOSE); };
  // wnd is set only once creation has succeeded.
  wnd = w;
}

// Without an explicit position, a new window is centred on the desktop.
int T_RuiWinClrBrwsr_D::Dialog_Open(uint32_t modal) { return __Dialog_Open_XY(0, 0, modal, 0); }
int T_RuiWinClrBrwsr_D::Dialog_Open_XY(int x, int y, uint32_t modal) { return __Dialog_Open_XY(x, y, modal, 1); }

int T_RuiWinClrBrwsr_D::__Dialog_Open_XY(int x, int y, uint32_t modal, uint32_t use_pos) {
  // The snapshot that a cancel restores.
  color_saved = color;
  const _RUI_VEC4D c = color;
  Color_Update(nullptr, &c);
  // The window is created once and reused until Dialog_Close destroys it.
  if (!wnd) {
    __Window_Create(x, y, use_pos);
    host->Window_Set(wnd);
  }
  auto* tool = dynamic_cast<kestrum::ui::ToolWindow*>(wnd);
  // An explicit position also moves a window that already exists.
  if (tool && use_pos) tool->Move(x, y);
  if (tool) tool->Show();
  is_open = 1;
  // Without a window nothing could ever close a modal dialog: it stays modeless.
  if (modal && wnd) {
    // The owner stays disabled while the loop processes events. Dialog_Close clears is_open, which
    // ends the loop, and enables the owner again.
    if (wnd_owner) wnd_owner->SetEnabled(false);
    while (is_open) kestrum::ui::AppWaitEvent();
  }
  // Always returns 0. The result is read afterwards with Color_Get.
  return 0;
}

void T_RuiWinClrBrwsr_D::Dialog_Close(uint32_t accept) {
  if (!accept) color = color_saved;
  if (wnd_owner) wnd_owner->SetEnabled(true);
  if (wnd) wnd->Destroy();
  // Nulling wnd makes the next open create a new window.
  wnd = nullptr;
  // The host forgets the destroyed window, so its destructor does not try to give it up again.
  host->Window_Set(nullptr);
  // Clearing is_open ends the wait loop of a modal open.
  is_open = 0;
}

intptr_t RuiWinClrBrwsr_WinProc(RUIWIN_HWND window, uint32_t message, uintptr_t wparam, intptr_t) {
  T_RuiWinClrBrwsr_D* b = window ? static_cast<T_RuiWinClrBrwsr_D*>(window->user_data) : nullptr;
  // A null window, or one without a browser or host, is ignored.
  if (!b || !b->host) return 0;
  T_RuiWinWindow_D* h = b->host;
  switch (message) {
    case RUIWIN_WND_MOVE:
    case RUIWIN_WND_SIZE:
    case RUIWIN_WND_ENTERSIZEMOVE:
    // Moves and size changes all refit the panel to the client area and repaint.
    case RUIWIN_WND_EXITSIZEMOVE: h->Event_OnFormResize(); break;
    case RUIWIN_WND_PAINT: h->Event_OnFormPaint(); break;
    // Closing the window counts as a cancel.
    case RUIWIN_WND_CLOSE: b->Dialog_Close(0); break;
    case RUIWIN_WND_MOUSEMOVE: h->Event_OnFormMouseMove(); break;
    // A press holds the pointer until the release: the window system's
    // implicit grab of the client area does it.
    case RUIWIN_WND_LBUTTONDOWN: h->Event_OnFormMouseDown(RUI_MSG_LBUTTONDOWN); break;
    case RUIWIN_WND_MBUTTONDOWN: h->Event_OnFormMouseDown(RUI_MSG_MBUTTONDOWN); break;
    case RUIWIN_WND_RBUTTONDOWN: h->Event_OnFormMouseDown(RUI_MSG_RBUTTONDOWN); break;
    case RUIWIN_WND_LBUTTONUP: h->Event_OnFormMouseUp(RUI_MSG_LBUTTONUP); break;
    case RUIWIN_WND_MBUTTONUP: h->Event_OnFormMouseUp(RUI_MSG_MBUTTONUP); break;
    case RUIWIN_WND_RBUTTONUP: h->Event_OnFormMouseUp(RUI_MSG_RBUTTONUP); break;
    // Recovers the signed delta from the high 16 bits of wparam.
    case RUIWIN_WND_MOUSEWHEEL: h->Event_OnFormMouseWheel(int16_t(uint16_t(wparam >> 16))); break;
    case RUIWIN_WND_MOUSELEAVE: h->Event_OnFormMouseLeave(); break;
    default: break;
  }
  return 0;
}
