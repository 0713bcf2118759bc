// The colour browser driven by synthetic window messages through its window
// procedure: scripted pointer and buttons, a window whose client area is an
// image, captured message boxes; the host, toolkit, callbacks, gradient
// pictures and painting are the real ones. (Without a display the tool
// window cannot be made, which is itself the failure path under test.)
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/ui_dialogs.h"
#include "rui/win/ruiwin_clrbrwsr.h"
#include "ruiwin_fakes.h"

namespace {

struct CapturedDialogs : kestrum::ui::DialogHost {
  std::vector<std::pair<std::string, std::string>> messages;  // caption, text
  std::string OpenFile(const kestrum::ui::FileDialogRequest&) override { return ""; }
  std::string SaveFile(const kestrum::ui::FileDialogRequest&) override { return ""; }
  kestrum::ui::Answer YesNoCancel(const std::string&, const std::string&) override {
    return kestrum::ui::kAnswerCancel;
  }
  void Message(const std::string& caption, const std::string& text, kestrum::ui::MessageKind) override {
    messages.emplace_back(caption, text);
  }
  bool OpenUrl(const std::string&) override { return false; }
};

// Panel position of a rollout point: the browser's rollout has no header, so
// its client area starts at y 9.
constexpr int kTop = 9;

struct Browser {
  ServicesScope scope;
  ScriptedServices& sv = scope.services;
  CapturedDialogs dialogs;
  kestrum::ui::DialogHost* previous_dialogs = kestrum::ui::SetDialogs(&dialogs);
  ImageWidget owner{10, 10};
  ImageWidget win{650, 300};
  std::unique_ptr<T_RuiWinClrBrwsr_D> b;

  Browser() {
    sv.client_w = 650;
    sv.client_h = 300;
    sv.screen_w = 1280;
    sv.screen_h = 800;
    b.reset(T_RuiWinClrBrwsr_CreateNew(&owner));
  }
  ~Browser() {
    b.reset();
    kestrum::ui::SetDialogs(previous_dialogs);
  }
  // Opens the dialog modeless; without a display its window is the image.
  void Open() {
    b->Dialog_Open(0);
    ASSERT_EQ(nullptr, b->wnd);
    b->wnd = &win;
    win.user_data = b.get();
    b->host->Window_Set(&win);
    Send(RUIWIN_WND_PAINT);
  }
  intptr_t Send(uint32_t m, uintptr_t wparam = 0) { return RuiWinClrBrwsr_WinProc(&win, m, wparam, 0); }
  // Left press at rollout point (x, y), optional drag to (x2, y), release.
  void Drag(int x, int y, int x2) {
    sv.PointAtClient(x, y + kTop);
    sv.buttons[kestrum::ui::kButtonLeft] = true;
    Send(RUIWIN_WND_LBUTTONDOWN);
    sv.PointAtClient(x2, y + kTop);
    Send(RUIWIN_WND_MOUSEMOVE);
    sv.buttons[kestrum::ui::kButtonLeft] = false;
    Send(RUIWIN_WND_LBUTTONUP);
  }
  void Click(int x, int y) { Drag(x, y, x); }
  uint32_t Window(int x, int y) { return WindowColor(win, x, y); }
};

void ExpectColour(float r, float g, float b, float a, const _RUI_VEC4D& c) {
  EXPECT_NEAR(r, c.x, 1e-5f);
  EXPECT_NEAR(g, c.y, 1e-5f);
  EXPECT_NEAR(b, c.z, 1e-5f);
  EXPECT_NEAR(a, c.w, 1e-5f);
}

uint32_t Pixel0(T_WGDI_Bitmap* bm) { return *WGDI_Bitmap_Pixels(bm->surface, 0, 0); }

TEST(ColourBrowser, StartsOrangeWithValChecked) {
  Browser t;
  T_RuiWinClrBrwsr_D& b = *t.b;
  ExpectColour(1.0f, 0.5f, 0.0f, 1.0f, b.color);
  ExpectColour(0.0f, 0.5f, 1.0f, 1.0f, b.color_saved);
  EXPECT_EQ(0u, b.Dialog_IsOpen());
  EXPECT_EQ(nullptr, b.WindowHandle_Get());
  EXPECT_EQ(uint32_t(RUIWIN_PLANE_VAL), b.plane_mode);
  EXPECT_EQ(1u, b.check_v->GetChecked());
  for (TRUI_CheckBox* c : {b.check_r, b.check_g, b.check_b, b.check_h, b.check_s}) EXPECT_EQ(0u, c->GetChecked());
  EXPECT_FLOAT_EQ(1.0f, b.track_r->GetVal01());
  EXPECT_FLOAT_EQ(0.5f, b.track_g->GetVal01());
  EXPECT_FLOAT_EQ(1.0f, b.track_a->GetVal01());
  EXPECT_NEAR(1.0f / 12, b.track_h->GetVal01(), 1e-5f);
  EXPECT_FLOAT_EQ(1.0f, b.track_v->GetVal01());
  _RUI_VEC2D p;
  b.xy_plane->GetVal01(&p);
  EXPECT_NEAR(1.0f / 12, p.x, 1e-5f);  // hue across, saturation down
  EXPECT_NEAR(1.0f, p.y, 1e-5f);
  EXPECT_EQ(L"Color Browser", b.rollout->GetName());
  EXPECT_EQ(0, b.panel->GetHeaderHeight());
  _RUI_RECT r;
  EXPECT_EQ(256, RUI_GetRectWidth(b.xy_plane->GetRectInRollout(&r)));
  EXPECT_EQ(256, RUI_GetRectHeight(&r));
}

TEST(ColourBrowser, ASecondBrowserReportsTheLostClassAndStillWorks) {
  Browser t;
  const size_t before = t.dialogs.messages.size();  // 0 unless an earlier test made one
  std::unique_ptr<T_RuiWinClrBrwsr_D> second(T_RuiWinClrBrwsr_CreateNew(nullptr));
  ASSERT_EQ(before + 1, t.dialogs.messages.size());
  EXPECT_EQ("Velmora", t.dialogs.messages.back().first);
  EXPECT_EQ("Lost RegisterClass!", t.dialogs.messages.back().second);
  ExpectColour(1.0f, 0.5f, 0.0f, 1.0f, second->color);
}

TEST(ColourBrowser, OpeningWithoutADisplayReportsTheWindowAndStaysModeless) {
  Browser t;
  t.owner.SetEnabled(true);
  t.dialogs.messages.clear();
  t.b->Dialog_Open(1);  // modal, yet no window could be made: it must not wait
  EXPECT_EQ(1u, t.b->Dialog_IsOpen());
  EXPECT_EQ(nullptr, t.b->WindowHandle_Get());
  EXPECT_TRUE(t.owner.IsEnabled());
  ASSERT_EQ(1u, t.dialogs.messages.size());
  EXPECT_EQ("Velmora", t.dialogs.messages[0].first);
  EXPECT_EQ("Failed Create Window!", t.dialogs.messages[0].second);
}

TEST(ColourBrowser, MovingRedUpdatesEverythingButItself) {
  Browser t;
  t.Open();
  T_RuiWinClrBrwsr_D& b = *t.b;
  // Mark every gradient picture: the red one must keep its mark.
  T_WGDI_Bitmap* pictures[] = {b.grad_r, b.grad_g, b.grad_b, b.grad_a, b.grad_h, b.grad_s, b.grad_v, b.grad_xy};
  for (T_WGDI_Bitmap* p : pictures) *WGDI_Bitmap_Pixels(p->surface, 0, 0) = 0x00ABCDEF;
  // Press red at 1/4 of its length, drag right by another quarter: R = 0.5.
  t.Drag(365 + 64, 27, 365 + 128);
  ExpectColour(0.5f, 0.5f, 0.0f, 1.0f, b.color);
  EXPECT_FLOAT_EQ(0.5f, b.track_r->GetVal01());
  EXPECT_EQ(0x00ABCDEFu, Pixel0(b.grad_r));
  for (T_WGDI_Bitmap* p : pictures)
    if (p != b.grad_r) {
      EXPECT_NE(0x00ABCDEFu, Pixel0(p));
    }
  // (0.5, 0.5, 0): yellow at half value.
  EXPECT_NEAR(1.0f / 6, b.track_h->GetVal01(), 1e-5f);
  EXPECT_FLOAT_EQ(1.0f, b.track_s->GetVal01());
  EXPECT_FLOAT_EQ(0.5f, b.track_v->GetVal01());
  EXPECT_FLOAT_EQ(0.5f, b.track_g->GetVal01());
  _RUI_VEC2D p;
  b.xy_plane->GetVal01(&p);
  EXPECT_NEAR(1.0f / 6, p.x, 1e-5f);
  EXPECT_FLOAT_EQ(1.0f, p.y);
  // The green gradient now starts at (R 127, G 0, B 0); pixels are B, G, R, 0.
  EXPECT_EQ(0x007F0000u, Pixel0(b.grad_g));
  // The current swatch shows the new colour, the saved one the colour at opening.
  EXPECT_EQ(0x00007F7Fu, t.Window(493 + 60, 205 + kTop + 15));
  EXPECT_EQ(0x00007FFFu, t.Window(365 + 60, 205 + kTop + 15));
}

TEST(ColourBrowser, CancelRestoresTheOpeningColourAndOkKeepsTheNewOne) {
  for (const bool ok : {false, true}) {
    Browser t;
    t.Open();
    T_RuiWinClrBrwsr_D& b = *t.b;
    t.owner.SetEnabled(false);
    t.Drag(365 + 128, 50, 365 + 64);  // green to 0.25
    ExpectColour(1.0f, 0.25f, 0.0f, 1.0f, b.color);
    t.Click(ok ? 470 + 35 : 550 + 35, 250 + 10);
    EXPECT_EQ(0u, b.Dialog_IsOpen());
    EXPECT_EQ(nullptr, b.WindowHandle_Get());
    EXPECT_EQ(nullptr, b.host->Window_Get());
    EXPECT_TRUE(t.owner.IsEnabled());
    if (ok) {
      ExpectColour(1.0f, 0.25f, 0.0f, 1.0f, b.color);
    } else {
      ExpectColour(1.0f, 0.5f, 0.0f, 1.0f, b.color);
    }
  }
}

TEST(ColourBrowser, ClosingTheWindowCancels) {
  Browser t;
  t.Open();
  t.Drag(365 + 128, 73, 365 + 300);  // blue to 1
  EXPECT_NEAR(1.0f, t.b->color.z, 1e-5f);
  EXPECT_EQ(0, t.Send(RUIWIN_WND_CLOSE));
  EXPECT_EQ(0u, t.b->Dialog_IsOpen());
  ExpectColour(1.0f, 0.5f, 0.0f, 1.0f, t.b->color);
  // A closed browser's window no longer routes anything.
  t.Click(550 + 35, 250 + 10);
  EXPECT_EQ(0u, t.b->Dialog_IsOpen());
}

TEST(ColourBrowser, HueBoxMakesThePlaneSaturationAcrossValueDown) {
  Browser t;
  t.Open();
  T_RuiWinClrBrwsr_D& b = *t.b;
  t.Click(290 + 8, 123 + 10);
  EXPECT_EQ(uint32_t(RUIWIN_PLANE_HUE), b.plane_mode);
  EXPECT_EQ(1u, b.check_h->GetChecked());
  for (TRUI_CheckBox* c : {b.check_r, b.check_g, b.check_b, b.check_s, b.check_v}) EXPECT_EQ(0u, c->GetChecked());
  auto px = [&](int x, int y) { return *WGDI_Bitmap_Pixels(b.grad_xy->surface, uint32_t(x), uint32_t(y)) & 0xFFFFFFu; };
  EXPECT_EQ(0x00000000u, px(100, 0));    // value 0 at the top
  EXPECT_EQ(0x007F7F7Fu, px(0, 64));     // no saturation: grey of value 0.5
  const uint32_t far = px(127, 127);     // the colour's hue (orange) nearly full
  EXPECT_GT((far >> 16) & 0xFF, 0xF0u);  // red
  EXPECT_LT(far & 0xFF, 0x08u);          // little blue
  _RUI_VEC2D p;
  b.xy_plane->GetVal01(&p);
  EXPECT_FLOAT_EQ(1.0f, p.x);  // saturation
  EXPECT_FLOAT_EQ(1.0f, p.y);  // value
  // Dragging on the plane now changes saturation and value at the fixed hue.
  t.Drag(20 + 128, 10 + 64, 20 + 128);
  EXPECT_NEAR(0.25f, std::max({b.color.x, b.color.y, b.color.z}), 1e-5f);
  float hl = 0, sl = 0;
  const _RUI_VEC3D rgb{b.color.x, b.color.y, b.color.z};
  _RUI_VEC3D hsv;
  Clr_FRGB_To_FHSV(&hsv, &rgb, &hl, &sl);
  EXPECT_NEAR(1.0f / 12, hsv.x, 1e-4f);
  EXPECT_NEAR(0.5f, hsv.y, 1e-4f);
  // Clicking the checked box again keeps it the only one checked.
  t.Click(290 + 8, 123 + 10);
  EXPECT_EQ(1u, b.check_h->GetChecked());
  EXPECT_EQ(uint32_t(RUIWIN_PLANE_HUE), b.plane_mode);
}

TEST(ColourBrowser, GammaAndPackedColours) {
  Browser t;
  T_RuiWinClrBrwsr_D& b = *t.b;
  b.Color_Set_u8(0x0000FF);
  ExpectColour(1.0f, 0.0f, 0.0f, 1.0f, b.color);
  EXPECT_EQ(0x0000FFu, b.Color_Get_u8());
  EXPECT_NEAR(2.2f, b.Gamma_Set(2.2f), 1e-5f);
  EXPECT_NEAR(1.0f / 2.2f, b.gamma_exp, 1e-7f);
  EXPECT_NEAR(2.2f, b.Gamma_Set(0.0f), 1e-5f);  // unchanged
  b.Color_Set_u8(0x00800000);
  EXPECT_NEAR(std::pow(128.0 / 255.0, 2.2), b.color.z, 1e-5);
  EXPECT_EQ(0x00800000u, b.Color_Get_u8());
  // The pictures follow the gamma: the red gradient's middle column.
  const uint32_t mid = *WGDI_Bitmap_Pixels(b.grad_r->surface, 128, 0);
  EXPECT_EQ(uint32_t(Clr_ApplyGamma_f2u8(128 * 0.003921569f, 1.0f / 2.2f)), (mid >> 16) & 0xFF);
  _RUI_VEC4D c{0.1f, 0.2f, 0.3f, 0.4f}, out;
  b.Color_Set(&c);
  EXPECT_EQ(&out, b.Color_Get(&out));
  ExpectColour(0.1f, 0.2f, 0.3f, 0.4f, out);
  EXPECT_NEAR(0.4f, b.track_a->GetVal01(), 1e-6f);
}

TEST(ColourBrowser, SlidersShowTheirGradientAndAThumb) {
  Browser t;
  t.Open();
  T_RuiWinClrBrwsr_D& b = *t.b;
  // Green at 0.5: thumb at x = 365 + trunc(0.5 * 255) = 492, white between black.
  const int y = 43 + kTop + 7;
  EXPECT_EQ(0x00FFFFFFu, t.Window(492, y));
  EXPECT_EQ(0x00000000u, t.Window(491, y));
  EXPECT_EQ(0x00000000u, t.Window(493, y));
  // Elsewhere the stretched gradient: G runs 0 .. 1 with R 1, B 0.
  EXPECT_EQ(0x000000FFu, t.Window(365, y));
  EXPECT_EQ(0x0000FFFFu & t.Window(620, y), t.Window(620, y));
  EXPECT_EQ(0xFFu, (t.Window(620, y) >> 8) & 0xFF);
  // The plane: its picture under a marker at the value point.
  _RUI_VEC2D p;
  b.xy_plane->GetVal01(&p);
  const int mx = 20 + int(256 * p.x), my = 10 + kTop + int(256 * p.y);
  EXPECT_EQ(0x00FFFFFFu, t.Window(mx - 6, my));
  EXPECT_EQ(0x00FFFFFFu, t.Window(mx, my - 6));
}

TEST(ColourBrowser, WheelAndSizeMessagesReachTheHost) {
  Browser t;
  t.sv.client_h = 200;
  t.Open();
  EXPECT_EQ(200u, t.b->panel->GetHeight());  // paint sized the panel
  t.Send(RUIWIN_WND_MOUSEWHEEL, uintptr_t(uint16_t(int16_t(-120))) << 16);
  EXPECT_EQ(30u, t.b->panel->GetScrollValue());
  t.sv.client_h = 300;
  t.Send(RUIWIN_WND_SIZE);
  EXPECT_EQ(300u, t.b->panel->GetHeight());
  EXPECT_EQ(0u, t.b->panel->GetScrollValue());
  // Unknown windows and messages are left alone.
  ImageWidget stranger(5, 5);
  EXPECT_EQ(0, RuiWinClrBrwsr_WinProc(&stranger, RUIWIN_WND_LBUTTONDOWN, 0, 0));
  EXPECT_EQ(0, RuiWinClrBrwsr_WinProc(nullptr, RUIWIN_WND_PAINT, 0, 0));
  EXPECT_EQ(0, t.Send(9999));
}

TEST(ColourBrowser, DefaultBrowserIsMadeOnce) {
  Browser t;
  T_RuiWinClrBrwsr_D* a = T_RuiWinClrBrwsr_GetDef(&t.owner);
  EXPECT_EQ(a, T_RuiWinClrBrwsr_GetDef(nullptr));
  EXPECT_EQ(&t.owner, a->wnd_owner);
}

}  // namespace
