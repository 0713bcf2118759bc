// The window host: message building from the live desktop state, the event
// operations, sizing, the copy to the window (also at scale 2), the drawn
// pointer, the panel and rollout painters, the styles and the input device.
// The desktop services are scripted; surfaces, fonts and painting are real.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ruiwin_fakes.h"

namespace {

// A control that records the messages it receives.
struct Recorder : TRUI_CustomUI {
  std::vector<_RUI_MESSAGE> got;
  uint32_t __GetClassID() override { return 99; }
  int32_t __ProcMessage(const _RUI_MESSAGE* m) override {
    got.push_back(*m);
    return 0;
  }
  int32_t __OnUnFocuse() override { return 0; }
};

// A host on a 400 x 300 image window with one rollout (header 9..27, client
// from 27) holding a recorder at client (20, 10), 100 x 40: panel y 37..77.
struct Rig {
  ServicesScope scope;
  ScriptedServices& sv = scope.services;
  std::unique_ptr<ImageWidget> win;
  std::unique_ptr<T_RuiWinWindow_D> host;
  TRUI_Rollout rollout;
  Recorder rec;

  explicit Rig(int scale = 1, int rollout_height = 100) {
    sv.scale = scale;
    sv.screen_w = 800 * scale;
    sv.screen_h = 600 * scale;
    sv.client_w = 400 * scale;
    sv.client_h = 300 * scale;
    win = std::make_unique<ImageWidget>(sv.client_w, sv.client_h);
    host.reset(T_RuiWinWindow_CreateNew());
    TRUI_Panel* p = host->RUIPanel_Get();
    p->paint_proc = ruiwin_DrawPanel;
    rollout.paint_proc = ruiwin_DrawRollout;
    rollout.SetName(L"Normal Settings");
    rollout.SetHeight(unsigned(rollout_height));
    p->AddRollout(&rollout);
    rec.SetPosSize(20, 10, 100, 40);
    rec.SetParent(&rollout);
  }
  ~Rig() { rec.SetParent(nullptr); }
  void Attach() { host->Window_Set(win.get()); }
  void Grow(int w, int h) {
    sv.client_w = w * sv.scale;
    sv.client_h = h * sv.scale;
    ASSERT_EQ(1, win->image().Resize(sv.client_w, sv.client_h));
  }
  uint32_t Bitmap(int x, int y) { return SurfaceColor(host->bitmap, x, y); }
  uint32_t Window(int x, int y) { return WindowColor(*win, x, y); }
  int Frames() { return win->image().FramesShown(); }
};

TEST(RuiWinHost, StartsWithDarkStyleDesktopBitmapAndHostFont) {
  Rig rig;
  T_RuiWinWindow_D& h = *rig.host;
  _RUIWIN_COLOR_STYLE got, dark;
  h.ColorStyle_Get(&got);
  ruiwin_ColorStyle_CreateDark(&dark);
  EXPECT_EQ(0, std::memcmp(&got, &dark, sizeof dark));
  EXPECT_EQ(nullptr, h.Window_Get());
  EXPECT_EQ(RUIWIN_CURSOR_NONE, h.Cursor_Get());
  EXPECT_EQ(h.panel, h.RUIPanel_Get());
  EXPECT_EQ(h.input, h.MouseKeyboardInput_Get());
  EXPECT_EQ(h.bitmap, h.draw.bitmap);
  EXPECT_EQ(&h.style, h.draw.style);
  EXPECT_EQ(800u, WGDI_Bitmap_GetWidth(h.bitmap->surface));
  EXPECT_EQ(600u, WGDI_Bitmap_GetHeight(h.bitmap->surface));
  const _KDRAW_LOGFONT& f = h.bitmap->font;
  EXPECT_EQ(18, f.height);
  EXPECT_EQ(9, f.width);
  EXPECT_EQ(500, f.weight);
  EXPECT_EQ(std::wstring(L"Courier New"), std::wstring(f.face_name));
  // The selected font is the fixed-pitch look-alike, 9 pixels a character.
  EXPECT_STREQ("Liberation Mono", KDraw_GetFontFamily(KDraw_GetCurrentFont(WGDI_Bitmap_GetDC(h.bitmap->surface))));
  _KDRAW_SIZE size{};
  WGDI_Bitmap_GetTextSizeW(h.bitmap->surface, &size, L"0123456789", 10);
  EXPECT_EQ(90, size.cx);
}

TEST(RuiWinHost, StylesHoldTheirFifteenColours) {
  _RUIWIN_COLOR_STYLE s;
  const uint32_t dark[15] = {0x000000, 0xA0A0A0, 0xEBEBEB, 0x00C0FF, 0x303030, 0xA0A0A0, 0x606060, 0x484848,
                             0x000000, 0x707070, 0x909090, 0x909090, 0xE0E0E0, 0x707070, 0x0080FF};
  const uint32_t light[15] = {0x000000, 0xA0A0A0, 0x000000, 0x00FF80, 0x909090, 0xA0A0A0, 0xC0C0C0, 0xD0D8D4,
                              0x000000, 0xB8B8B8, 0xA0A2A4, 0xA0A2A4, 0xE0E0E0, 0xA0A0A0, 0xE0FFD0};
  static_assert(sizeof(_RUIWIN_COLOR_STYLE) == sizeof dark);
  EXPECT_EQ(&s, ruiwin_ColorStyle_CreateDark(&s));
  EXPECT_EQ(0, std::memcmp(&s, dark, sizeof dark));
  EXPECT_EQ(&s, ruiwin_ColorStyle_CreateLight(&s));
  EXPECT_EQ(0, std::memcmp(&s, light, sizeof light));
  EXPECT_EQ(0x0000FF80u, s.clr_changed);
}

TEST(RuiWinHost, StyleAndCursorSettersDoNotRepaint) {
  Rig rig;
  rig.Attach();
  _RUIWIN_COLOR_STYLE light;
  rig.host->ColorStyle_Set(ruiwin_ColorStyle_CreateLight(&light));
  rig.host->Cursor_Set(RUIWIN_CURSOR_ARROW);
  EXPECT_EQ(0, rig.Frames());
  _RUIWIN_COLOR_STYLE got;
  EXPECT_EQ(0, std::memcmp(rig.host->ColorStyle_Get(&got), &light, sizeof light));
  EXPECT_EQ(RUIWIN_CURSOR_ARROW, rig.host->Cursor_Get());
}

TEST(RuiWinHost, EventsBeforeWindowSetDoNothing) {
  Rig rig;
  rig.sv.PointAtClient(50, 50);
  rig.sv.buttons[kestrum::ui::kButtonLeft] = true;
  T_RuiWinWindow_D& h = *rig.host;
  h.Event_OnFormMouseDown(RUI_MSG_LBUTTONDOWN);
  h.Event_OnFormMouseMove();
  h.Event_OnFormMouseUp(RUI_MSG_LBUTTONUP);
  h.Event_OnFormMouseWheel(-120);
  h.Event_OnFormPaint();
  h.Event_OnFormResize();
  h.Event_OnFormMouseLeave();
  h.Redraw();
  EXPECT_TRUE(rig.rec.got.empty());
  EXPECT_EQ(500u, h.panel->GetHeight());  // never sized
  EXPECT_EQ(0x0u, rig.Bitmap(10, 10));    // never painted: still the black creation fill
  rig.Attach();
  EXPECT_EQ(rig.win.get(), h.Window_Get());
  EXPECT_EQ(0, rig.Frames());  // setting the window paints nothing
  h.Event_OnFormMouseDown(RUI_MSG_LBUTTONDOWN);
  EXPECT_EQ(1u, rig.rec.got.size());
  EXPECT_EQ(1, rig.Frames());
  h.Window_Set(nullptr);
  h.Event_OnFormMouseUp(RUI_MSG_LBUTTONUP);
  EXPECT_EQ(1u, rig.rec.got.size());
}

TEST(RuiWinHost, EventsBecomeMessagesOfTheirKindAndOtherKindsCountAsLeft) {
  Rig rig;
  rig.Attach();
  rig.sv.PointAtClient(50, 45);  // over the recorder
  struct Step {
    void (*call)(T_RuiWinWindow&);
    int32_t kind;
  };
  const Step steps[] = {
      {[](T_RuiWinWindow& h) { h.Event_OnFormMouseDown(5); }, RUI_MSG_LBUTTONDOWN},
      {[](T_RuiWinWindow& h) { h.Event_OnFormMouseMove(); }, RUI_MSG_MOUSEMOVE},
      {[](T_RuiWinWindow& h) { h.Event_OnFormMouseUp(0); }, RUI_MSG_LBUTTONUP},
      {[](T_RuiWinWindow& h) { h.Event_OnFormMouseDown(RUI_MSG_MBUTTONDOWN); }, RUI_MSG_MBUTTONDOWN},
      {[](T_RuiWinWindow& h) { h.Event_OnFormMouseUp(RUI_MSG_MBUTTONUP); }, RUI_MSG_MBUTTONUP},
      {[](T_RuiWinWindow& h) { h.Event_OnFormMouseDown(RUI_MSG_RBUTTONDOWN); }, RUI_MSG_RBUTTONDOWN},
      {[](T_RuiWinWindow& h) { h.Event_OnFormMouseUp(RUI_MSG_RBUTTONUP); }, RUI_MSG_RBUTTONUP},
      {[](T_RuiWinWindow& h) { h.Event_OnFormMouseDown(RUI_MSG_LBUTTONUP); }, RUI_MSG_LBUTTONDOWN},
      {[](T_RuiWinWindow& h) { h.Event_OnFormMouseUp(RUI_MSG_LBUTTONDOWN); }, RUI_MSG_LBUTTONUP},
  };
  for (const Step& s : steps) s.call(*rig.host);
  ASSERT_EQ(std::size(steps), rig.rec.got.size());
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(steps[i].kind, rig.rec.got[i].kind) << i;
    EXPECT_EQ(0, rig.rec.got[i].param);
    EXPECT_EQ(50, rig.rec.got[i].pos.x);
    EXPECT_EQ(45, rig.rec.got[i].pos.y);
  }
  EXPECT_EQ(int(std::size(steps)), rig.Frames());  // one repaint per event
  rig.host->Event_OnFormMouseLeave();
  EXPECT_EQ(int(std::size(steps)) + 1, rig.Frames());
  EXPECT_EQ(std::size(steps), rig.rec.got.size());
}

TEST(RuiWinHost, WheelScrollsThePanelAndIsNotForwarded) {
  Rig rig(1, 600);  // content 636 pixels high
  rig.Attach();
  rig.host->Event_OnFormPaint();
  rig.sv.PointAtClient(50, 45);
  rig.host->Event_OnFormMouseWheel(-240);
  EXPECT_EQ(60u, rig.host->panel->GetScrollValue());
  EXPECT_TRUE(rig.rec.got.empty());
}

TEST(RuiWinHost, MessagesCarryKeysAndClientPositionReadNow) {
  ScriptedServices sv;
  kestrum::ui::DesktopServices* prev = kestrum::ui::SetServices(&sv);
  ImageWidget w(10, 10);
  struct KeyCase {
    int button;  // 0 none
    bool ctrl, shift, alt;
    uint32_t keys;
  } cases[] = {
      {0, false, false, false, 0},
      {kestrum::ui::kButtonLeft, false, false, false, RUI_KEY_LBUTTON},
      {kestrum::ui::kButtonMiddle, false, false, false, RUI_KEY_MBUTTON},
      {kestrum::ui::kButtonRight, false, false, false, RUI_KEY_RBUTTON},
      {0, true, false, false, RUI_KEY_CTRL},
      {0, false, true, false, RUI_KEY_SHIFT},
      {0, false, false, true, RUI_KEY_ALT},
      {kestrum::ui::kButtonLeft, true, true, true, RUI_KEY_LBUTTON | RUI_KEY_CTRL | RUI_KEY_SHIFT | RUI_KEY_ALT},
  };
  for (const KeyCase& c : cases) {
    sv = ScriptedServices{};
    if (c.button) sv.buttons[c.button] = true;
    sv.ctrl = c.ctrl;
    sv.shift = c.shift;
    sv.alt = c.alt;
    sv.cursor = {sv.client_origin.x + 7, sv.client_origin.y - 3};
    _RUI_MESSAGE m{};
    EXPECT_EQ(&m, RUIWin_GenerateMessage(&m, 42, 0x123, &w));
    EXPECT_EQ(c.keys, m.keys);
    EXPECT_EQ(42, m.param);
    EXPECT_EQ(0x123, m.kind);
    EXPECT_EQ(7, m.pos.x);
    EXPECT_EQ(-3, m.pos.y);  // above the client area: negative
  }
  // Scale 2: client logical pixels, rounded toward minus infinity.
  sv = ScriptedServices{};
  sv.scale = 2;
  sv.cursor = {sv.client_origin.x + 61, sv.client_origin.y - 3};
  _RUI_MESSAGE m{};
  RUIWin_GenerateMessage(&m, 0, RUI_MSG_MOUSEMOVE, &w);
  EXPECT_EQ(30, m.pos.x);
  EXPECT_EQ(-2, m.pos.y);
  kestrum::ui::SetServices(prev);
}

TEST(RuiWinHost, InputDeviceReadsAndMovesThePointerLive) {
  ServicesScope scope;
  ScriptedServices& sv = scope.services;
  T_RuiWinMouseKeyboard_Input in;
  TRUI_MouseKeyboard_Input& i = in;
  EXPECT_EQ(0u, i.KeyIsDown_LButton() | i.KeyIsDown_MButton() | i.KeyIsDown_RButton() | i.KeyIsDown_Ctrl() |
                    i.KeyIsDown_Shift() | i.KeyIsDown_Alt());
  sv.buttons[kestrum::ui::kButtonMiddle] = true;
  sv.alt = true;
  EXPECT_NE(0u, i.KeyIsDown_MButton());
  EXPECT_NE(0u, i.KeyIsDown_Alt());
  EXPECT_EQ(0u, i.KeyIsDown_LButton());
  EXPECT_EQ(1u, RUIWin_KeyIsDown(RUIWIN_KEY_MBUTTON));
  EXPECT_EQ(0u, RUIWin_KeyIsDown(0x7F));  // unknown key
  sv.scale = 2;
  sv.cursor = {301, 201};
  _RUI_POINT p{};
  EXPECT_EQ(&p, i.GetCursorPos(&p));
  EXPECT_EQ(150, p.x);
  EXPECT_EQ(100, p.y);
  i.SetCursorPos(10, 20);
  EXPECT_EQ(20, sv.cursor.x);
  EXPECT_EQ(40, sv.cursor.y);
}

TEST(RuiWinHost, PaintSizesThePanelToTheClientAndCopiesThePicture) {
  Rig rig(1, 600);
  rig.Attach();
  rig.host->Event_OnFormPaint();
  TRUI_Panel& p = *rig.host->panel;
  EXPECT_EQ(400, p.GetWidth());
  EXPECT_EQ(300u, p.GetHeight());
  EXPECT_EQ(1, rig.Frames());
  for (int y = 0; y < 300; y += 13)
    for (int x = 0; x < 400; x += 7) ASSERT_EQ(rig.Bitmap(x, y), rig.Window(x, y)) << x << "," << y;
  rig.host->Event_OnFormMouseWheel(-1600);
  EXPECT_EQ(336u, p.GetScrollValue());           // 636 - 300
  EXPECT_EQ(0x00000000u, rig.Window(390, 299));  // the strip's bottom edge
  // The window grew: the next paint resizes the panel first, so the scroll
  // range and the strip follow the new height.
  rig.Grow(400, 560);
  rig.host->Event_OnFormPaint();
  EXPECT_EQ(560u, p.GetHeight());
  EXPECT_EQ(76u, p.GetScrollValue());
  EXPECT_EQ(0x00606060u, rig.Window(390, 299));  // strip fill between its outline and the thumb
  EXPECT_EQ(0x00000000u, rig.Window(390, 559));  // its bottom edge now
  EXPECT_EQ(0x00000000u, rig.Window(388, 400));  // its left edge (clr_border)
  rig.Grow(420, 300);
  rig.host->Event_OnFormResize();
  EXPECT_EQ(420, p.GetWidth());
  EXPECT_EQ(0x00000000u, rig.Window(408, 150));
}

TEST(RuiWinHost, ScaleTwoCopiesEveryPixelAsATwoByTwoBlock) {
  Rig rig(2);
  rig.Attach();
  EXPECT_EQ(800u, WGDI_Bitmap_GetWidth(rig.host->bitmap->surface));  // the desktop in logical pixels
  rig.host->Event_OnFormPaint();
  EXPECT_EQ(400, rig.host->panel->GetWidth());
  EXPECT_EQ(300u, rig.host->panel->GetHeight());
  int differing = 0;
  for (int y = 0; y < 300; y += 3)
    for (int x = 0; x < 400; ++x) {
      const uint32_t c = rig.Bitmap(x, y);
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) differing += rig.Window(2 * x + i, 2 * y + j) != c;
    }
  EXPECT_EQ(0, differing);
  // A press at device pixel (2 * 50 + 1, 2 * 45 + 1) of the client lands on
  // logical (50, 45).
  rig.sv.cursor = {rig.sv.client_origin.x + 101, rig.sv.client_origin.y + 91};
  rig.host->Event_OnFormMouseDown(RUI_MSG_LBUTTONDOWN);
  ASSERT_EQ(1u, rig.rec.got.size());
  EXPECT_EQ(50, rig.rec.got[0].pos.x);
  EXPECT_EQ(45, rig.rec.got[0].pos.y);
}

int WhitePixels(Rig& rig) {
  int n = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) n += rig.Window(x, y) == 0x00FFFFFFu;
  return n;
}

TEST(RuiWinHost, DrawnPointerFollowsThePointerInsideTheClientOnly) {
  Rig rig;
  rig.Attach();
  rig.sv.PointAtClient(150, 150);
  rig.host->Event_OnFormMouseMove();
  EXPECT_EQ(0, WhitePixels(rig));  // no drawn pointer by default
  rig.host->Cursor_Set(RUIWIN_CURSOR_ARROW);
  rig.host->Event_OnFormMouseMove();
  EXPECT_EQ(0x00000000u, rig.Window(150, 150));  // the tip, on the outline
  EXPECT_EQ(0x00FFFFFFu, rig.Window(150, 160));
  EXPECT_EQ(0x00FFFFFFu, rig.Window(150, 170));  // the stem
  EXPECT_EQ(0x00000000u, rig.Window(150, 172));  // its bottom edge (y + 22, one pixel in)
  EXPECT_NE(0x00FFFFFFu, rig.Window(150, 175));
  EXPECT_NE(0x00FFFFFFu, rig.Window(150, 149));
  EXPECT_GT(WhitePixels(rig), 40);
  // Outside the client area nothing is drawn, so a leave erases the arrow.
  for (const auto& [x, y] : {std::pair{-1, 10}, {10, -1}, {400, 10}, {10, 300}}) {
    rig.sv.PointAtClient(x, y);
    rig.host->Event_OnFormMouseLeave();
    EXPECT_EQ(0, WhitePixels(rig)) << x << "," << y;
  }
  rig.sv.PointAtClient(399, 299);  // the last client pixel still shows it
  rig.host->Redraw();
  EXPECT_EQ(0x00000000u, rig.Window(399, 299));
}

TEST(RuiWinHost, DestructionReleasesItsObjectsButNotTheWindowOrRollouts) {
  const int before = KDraw_LiveObjectCount();
  {
    Rig rig;
    rig.Attach();
    rig.host->Event_OnFormPaint();
    rig.host.reset();
    EXPECT_EQ(1, rig.win->image().Resize(10, 10));  // the window lives on
    EXPECT_EQ(L"Normal Settings", rig.rollout.GetName());
  }
  EXPECT_EQ(before, KDraw_LiveObjectCount());
}

// ---- panel and rollout painters ----------------------------------------------------

TEST(RuiWinPanelPainter, ClearsTheSurfaceAndDrawsTheStripWithNoRollouts) {
  Rig rig;
  rig.host->panel->RemoveRollout(0);
  rig.Attach();
  rig.host->Event_OnFormPaint();
  rig.sv.PointAtClient(100, 100);
  rig.host->Event_OnFormMouseDown(RUI_MSG_LBUTTONDOWN);  // ignored by an empty panel
  EXPECT_TRUE(rig.rec.got.empty());
  EXPECT_EQ(0x00787878u, rig.Bitmap(100, 100));
  EXPECT_EQ(0x00787878u, rig.Bitmap(799, 599));  // the whole surface
  EXPECT_EQ(0x00000000u, rig.Bitmap(388, 150));  // strip outline
  EXPECT_EQ(0x00000000u, rig.Bitmap(399, 150));
  EXPECT_EQ(0x00606060u, rig.Bitmap(389, 150));  // strip fill
  EXPECT_EQ(0x00787878u, rig.Bitmap(387, 150));
  // all_height 14: the thumb is longer than the strip, from y = 4 on.
  EXPECT_EQ(0x00000000u, rig.Bitmap(394, 4));
  EXPECT_EQ(0x00606060u, rig.Bitmap(394, 2));
}

TEST(RuiWinPanelPainter, ThumbShowsTheVisibleShareAtTheScrollPosition) {
  Rig rig(1, 600);  // all_height 636 in a 300-pixel panel
  rig.Attach();
  rig.host->Event_OnFormPaint();
  rig.host->Event_OnFormMouseWheel(-3600);  // scroll 336
  // len = 300 * 300 / 637 = 141, pos = 336 * 300 / 637 = 158: thumb 162 .. 295.
  for (int y : {150, 160}) EXPECT_EQ(0x00606060u, rig.Bitmap(394, y)) << y;
  for (int y : {163, 200, 292}) EXPECT_NE(0x00606060u, rig.Bitmap(394, y)) << y;
  EXPECT_EQ(0x00606060u, rig.Bitmap(394, 297));
}

struct GlyphTest {
  Rig rig;
  // Ink (differs from clr_header) in the header's "+"/"-" cell, x 20..29,
  // inside the header's outline.
  std::vector<bool> Ink(int y0) {
    std::vector<bool> m;
    for (int y = y0 + 1; y < y0 + 17; ++y)
      for (int x = 20; x < 29; ++x) m.push_back(rig.Bitmap(x, y) != rig.host->style.clr_header);
    return m;
  }
  std::vector<bool> Reference(const wchar_t* glyph, int y0) {
    T_WGDI_Bitmap* bm = rig.host->bitmap;
    KDRAW_HBRUSH b = KDraw_CreateSolidBrush(rig.host->style.clr_header);
    const _KDRAW_RECT r{0, 0, 400, 300};
    WGDI_Bitmap_FillRect(bm->surface, b, &r);
    KDraw_DeleteObject(b);
    WGDI_Bitmap_DrawTextW(bm->surface, 20, y0, glyph, 1);
    return Ink(y0);
  }
};

TEST(RuiWinRolloutPainter, HeaderBodyAndTitles) {
  GlyphTest g;
  Rig& rig = g.rig;
  const _RUIWIN_COLOR_STYLE& st = rig.host->style;
  rig.Attach();
  rig.host->Event_OnFormPaint();
  // Rolled down, header 9..27 (c = 27), body frame from c - 9 to c + 100.
  EXPECT_EQ(st.clr_header_border, rig.Bitmap(200, 9));
  EXPECT_EQ(st.clr_header_border, rig.Bitmap(9, 18));
  EXPECT_EQ(st.clr_header_border, rig.Bitmap(378, 18));  // W - sb - 9 - 1
  EXPECT_EQ(st.clr_header, rig.Bitmap(12, 18));
  EXPECT_EQ(0x00000000u, rig.Bitmap(5, 60));  // body outline
  EXPECT_EQ(0x00A0A0A0u, rig.Bitmap(6, 60));  // its light inner line
  EXPECT_EQ(st.clr_back, rig.Bitmap(8, 60));
  EXPECT_EQ(0x00000000u, rig.Bitmap(200, 126));  // bottom at c + 100 - 1
  EXPECT_EQ(0x00A0A0A0u, rig.Bitmap(200, 127));
  EXPECT_EQ(0x00000000u, rig.Bitmap(5, 20));  // top at c - 9 = 18
  EXPECT_EQ(0x00787878u, rig.Bitmap(5, 17));
  EXPECT_EQ(0x00787878u, rig.Bitmap(4, 60));
  const std::vector<bool> minus = g.Ink(9);
  EXPECT_EQ(g.Reference(L"-", 9), minus);
  // The title in clr_text, centred on the full panel width.
  rig.host->Redraw();
  const int tw = 15 * 9;  // "Normal Settings"
  int text = 0, outside = 0;
  for (int y = 9; y < 27; ++y)
    for (int x = 30; x < 370; ++x) {
      const bool ink = rig.Bitmap(x, y) == st.clr_text;
      text += ink;
      outside += ink && (x < (400 - tw) / 2 || x >= (400 - tw) / 2 + tw);
    }
  EXPECT_GT(text, 40);
  EXPECT_EQ(0, outside);

  // A press on the header rolls it up: "+" and a thin strip behind the header.
  rig.sv.PointAtClient(200, 15);
  rig.host->Event_OnFormMouseDown(RUI_MSG_LBUTTONDOWN);
  ASSERT_EQ(0u, rig.rollout.RolledDown());
  EXPECT_EQ(0x00000000u, rig.Bitmap(5, 20));  // frame 27 - 14 .. 27 - 3
  EXPECT_EQ(0x00000000u, rig.Bitmap(5, 14));
  EXPECT_EQ(0x00787878u, rig.Bitmap(5, 12));
  EXPECT_EQ(0x00787878u, rig.Bitmap(5, 25));
  EXPECT_EQ(0x00787878u, rig.Bitmap(200, 60));  // no body
  const std::vector<bool> plus = g.Ink(9);
  EXPECT_NE(minus, plus);
  EXPECT_EQ(g.Reference(L"+", 9), plus);

  // Rolled down again it is the focused rollout: the title turns clr_focus.
  rig.host->Event_OnFormMouseDown(RUI_MSG_LBUTTONDOWN);
  ASSERT_EQ(1u, rig.rollout.IsFocused());
  int focus = 0;
  for (int y = 9; y < 27; ++y)
    for (int x = 20; x < 370; ++x) focus += rig.Bitmap(x, y) == st.clr_focus;
  EXPECT_GT(focus, 40);
}

TEST(RuiWinRolloutPainter, NoHeaderWhenTheHeaderHeightIsZero) {
  Rig rig;
  rig.host->panel->SetHeaderHeight(0);
  rig.Attach();
  rig.host->Event_OnFormPaint();
  // Client from 9: the body frame spans 9 .. 109, nothing in header colours.
  EXPECT_EQ(0x00000000u, rig.Bitmap(5, 50));
  EXPECT_EQ(rig.host->style.clr_back, rig.Bitmap(200, 50));
}

TEST(RuiWinPainters, PainterOfAnotherClassDrawsNothing) {
  Rig rig;
  rig.Attach();
  rig.host->Event_OnFormPaint();
  const uint32_t before = rig.Bitmap(60, 50);
  for (auto* painter :
       {ruiwin_DrawGroupBox, ruiwin_DrawButton, ruiwin_DrawButton_Label, ruiwin_DrawCheckBox, ruiwin_DrawTrackBar,
        ruiwin_DrawRadioGroup, ruiwin_DrawXYController, ruiwin_DrawSpinner, ruiwin_DrawPanel}) {
    painter(&rig.rec, &rig.host->draw);
    painter(&rig.rollout, &rig.host->draw);
  }
  ruiwin_DrawRollout(rig.host->panel, &rig.host->draw);
  EXPECT_EQ(before, rig.Bitmap(60, 50));
}

}  // namespace
