// Control painters checked pixel by pixel at characteristic points of each
// control kind and state, on the host's own surface and font.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rui/rui_controls.h"
#include "rui/rui_spinner.h"
#include "rui/rui_valuecontrols.h"
#include "ruiwin_fakes.h"

namespace {

// Every pixel a painter leaves alone keeps this colour, so cases can expect it just outside a
// frame to pin each edge to one exact pixel.
constexpr uint32_t kGround = 0x00123456;  // what the surface holds before a painter runs
// Paint puts each control at rollout client (L, T - 27) = (20, 30), so every expected pixel
// written as L + dx, T + dy is in surface coordinates. This holds only while the rollout stays
// rolled down and the panel is not scrolled.
constexpr int L = 20, T = 57;             // every control's panel position (rollout client top 27)

// A host (for its surface, font and style) with one rolled-down rollout of
// height 300 whose client area starts at panel y 27.
struct Stage {
  // Declared before host so the scripted services exist when the host is created and outlive it.
  // The host's surface size comes from these services, as the host tests check.
  ServicesScope scope;
  // The host is never given a window, so painting reaches only its surface. Nothing is copied or
  // framed.
  std::unique_ptr<T_RuiWinWindow_D> host{T_RuiWinWindow_CreateNew()};
  TRUI_Rollout rollout;
  // A reference, not a copy: ruiwin_ColorStyle_CreateLight(&stage.st) restyles the painters in
  // place, and the Px colour functions read this same style.
  _RUIWIN_COLOR_STYLE& st = host->style;

  Stage() {
    rollout.SetHeight(300);
    host->RUIPanel_Get()->AddRollout(&rollout);
    // With no window, no paint event ever sizes the panel, so the size is set here. Content is 300
    // plus 36 of rollout chrome (600 gives 636 in the host tests), so 336 is under 500, nothing
    // scrolls, and the client top stays at 27.
    host->RUIPanel_Get()->SetSize(400, 500);
  }
  T_WGDI_Bitmap* bm() { return host->bitmap; }
  // Fills the whole 800 x 600 surface so each painting starts from uniform kGround. The brush is
  // deleted at once, so no drawing object outlives the call.
  void Clear() {
    KDRAW_HBRUSH b = KDraw_CreateSolidBrush(kGround);
    const _KDRAW_RECT all{0, 0, 800, 600};
    WGDI_Bitmap_FillRect(bm()->surface, b, &all);
    KDraw_DeleteObject(b);
  }
  // Places c at rollout client (20, 30), focuses it when asked, paints it.
  void Paint(TRUI_CustomUI* c, void (*painter)(TRUI_Control*, void*), bool focused = false) {
    // (20, 30) in rollout client coordinates lands at panel (20, 27 + 30) = (L, T).
    c->SetPos(L, T - 27);
    // The control joins the rollout here. Every test detaches it with SetParent(nullptr) before it
    // is destroyed.
    c->SetParent(&rollout);
    c->paint_proc = painter;
    // focused_ui holds the control's index in the rollout, or -1 for none. FindUIIndex can find
    // the control only after SetParent, so this step must come after it.
    rollout.focused_ui = focused ? rollout.FindUIIndex(c) : -1;
    Clear();
    // host->draw carries the host's bitmap and style, which is how a painter finds its surface and
    // colours.
    c->Paint(&host->draw);
  }
  uint32_t At(int x, int y) { return SurfaceColor(bm(), x, y); }
  // Pixels of colour inside [x0, x1) x [y0, y1).
  int Count(int x0, int y0, int x1, int y1, uint32_t colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == colour;
    return n;
  }
  // Bounding box of the pixels of colour in [x0, x1) x [y0, y1).
  _RUI_RECT InkBox(int x0, int y0, int x1, int y1, uint32_t colour) {
    // The box starts inverted (left at x1, right at x0 - 1), so with no ink found right < left.
    // Found pixels grow it inclusively: a single ink pixel at (5, 7) gives {5, 7, 5, 7}.
    _RUI_RECT b{x1, y1, x0 - 1, y0 - 1};
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y) == colour) {
          b.left = std::min(b.left, x);
          b.top = std::min(b.top, y);
          b.right = std::max(b.right, x);
          b.bottom = std::max(b.bottom, y);
        }
    return b;
  }
  // Measures in a temporary weight and slant, then restores the saved description and selects a
  // font made from it again, so later painting sees the host font. In the default font each
  // character is 9 pixels wide, so "Save" measures 36.
  int TextWidth(const std::wstring& s, int weight = 500, bool italic = false) {
    T_WGDI_Bitmap* b = bm();
    const auto saved = b->font;
    b->font.weight = weight;
    b->font.italic = italic;
    WGDI_Bitmap_SetFont(b->surface, KDraw_CreateFont(&b->font));
    _KDRAW_SIZE size{};
    WGDI_Bitmap_GetTextSizeW(b->surface, &size, s.c_str(), int(s.size()));
    b->font = saved;
    WGDI_Bitmap_SetFont(b->surface, KDraw_CreateFont(&b->font));
    return size.cx;
  }
};

// One expected pixel: a fixed colour or a style colour picked at run time.
struct Px {
  int x, y;
  // The colour is a function of the style, so one expectation holds for both the dark and the
  // light run.
  std::function<uint32_t(const _RUIWIN_COLOR_STYLE&)> colour;
};
// Fixed colours such as 0x0u and kGround pick this overload.
Px At(int x, int y, uint32_t c) {
  return Px{x, y, [c](const _RUIWIN_COLOR_STYLE&) { return c; }};
}
// A pointer to a style member reads that field from whichever style the run uses.
Px At(int x, int y, uint32_t _RUIWIN_COLOR_STYLE::*m) {
  return Px{x, y, [m](const _RUIWIN_COLOR_STYLE& s) { return s.*m; }};
}

// make allocates with new and the test takes ownership. focused tells Paint to make the control
// its rollout's focused one.
struct Case {
  const char* name;
  // Builds the control (owned by the case run), returns it with its painter.
  std::function<TRUI_CustomUI*(Stage&)> make;
  void (*painter)(TRUI_Control*, void*);
  bool focused;
  std::vector<Px> pixels;
};

using S = _RUIWIN_COLOR_STYLE;

// Each make lambda captures its arguments by value, so it can build a fresh control for the dark
// run and again for the light run.
std::vector<Case> Cases() {
  // clang-format off
  std::vector<Case> cases;
  auto track = [](float val, float def, _RUI_TRACKBAR_ORIENT o, unsigned w, unsigned h) {
    return [=](Stage&) -> TRUI_CustomUI* {
      auto* t = new TRUI_TrackBar();
      t->SetSize(w, h);
      t->SetOrientation(o);
      t->SetDef(def);
      t->SetVal(val);
      return t;
    };
  };
  // The far edges of a 110-pixel control: R = 130, B = 167. Reversed orientations count from
  // these.
  const int R = L + 110, B = T + 110;
  // Track bar 0..1 at 0.5, area offset 5, 110 wide: k = 50, thumb L+50 .. L+60.
  cases.push_back({"TrackBarAtDefault", track(0.5f, 0.5f, RUI_TBO_LEFTTORIGHT, 110, 20), ruiwin_DrawTrackBar, false,
                   {At(L + 55, T + 10, 0x00E0E0E0), At(L + 50, T + 10, 0x0u), At(L + 59, T + 10, 0x0u),
                    At(L + 60, T + 10, &S::clr_track), At(L + 30, T + 10, &S::clr_track), At(L + 30, T + 6, 0x0u),
                    At(L + 30, T + 13, 0x0u), At(L + 30, T + 14, kGround), At(L + 5, T + 10, 0x0u),
                    At(L + 4, T + 10, kGround), At(L + 104, T + 10, 0x0u), At(L + 105, T + 10, kGround),
                    At(L, T + 10, kGround)}});
  // A value off its default fills the thumb in clr_changed instead of 0xE0E0E0. 0.3 gives k = 30,
  // so the thumb is L+30 .. L+39 with its black edge at L+30.
  cases.push_back({"TrackBarChanged", track(0.3f, 0.5f, RUI_TBO_LEFTTORIGHT, 110, 20), ruiwin_DrawTrackBar, false,
                   {At(L + 35, T + 10, &S::clr_changed), At(L + 30, T + 10, 0x0u), At(L + 55, T + 10, &S::clr_track)}});
  // Right to left counts from R, so 0.5 puts the thumb at R-60 .. R-51. It is clr_changed inside
  // because the default is 0.2.
  cases.push_back({"TrackBarReversed", track(0.5f, 0.2f, RUI_TBO_RIGHTTOLEFT, 110, 20), ruiwin_DrawTrackBar, false,
                   {At(R - 55, T + 10, &S::clr_changed), At(R - 60, T + 10, 0x0u), At(R - 51, T + 10, 0x0u),
                    At(R - 61, T + 10, &S::clr_track)}});
  // Top to bottom maps like left to right, only along y: thumb T+30 .. T+39 at 0.3. The track's
  // outline runs from x L+6 to L+13, as the horizontal one runs from y T+6 to T+13.
  cases.push_back({"TrackBarVertical", track(0.3f, 0.3f, RUI_TBO_TOPTOBOTTOM, 20, 110), ruiwin_DrawTrackBar, false,
                   {At(L + 10, T + 35, 0x00E0E0E0), At(L + 10, T + 30, 0x0u), At(L + 10, T + 60, &S::clr_track),
                    At(L + 6, T + 60, 0x0u), At(L + 13, T + 60, 0x0u), At(L + 14, T + 60, kGround)}});
  // Bottom to top counts from B: the thumb at 0.3 spans B-40 .. B-31.
  cases.push_back({"TrackBarBottomToTop", track(0.3f, 0.3f, RUI_TBO_BOTTOMTOTOP, 20, 110), ruiwin_DrawTrackBar, false,
                   {At(L + 10, B - 35, 0x00E0E0E0), At(L + 10, B - 40, 0x0u), At(L + 10, B - 31, 0x0u)}});
  // Focus draws a clr_focus frame on the control's outermost pixels: row T, row T+19, column L,
  // column L+109. The thumb is unchanged.
  cases.push_back({"TrackBarFocused", track(0.5f, 0.5f, RUI_TBO_LEFTTORIGHT, 110, 20), ruiwin_DrawTrackBar, true,
                   {At(L + 80, T, &S::clr_focus), At(L + 80, T + 19, &S::clr_focus), At(L, T + 10, &S::clr_focus),
                    At(L + 109, T + 3, &S::clr_focus), At(L + 55, T + 10, 0x00E0E0E0)}});

  // Button 100 x 24: face, outline in clr_border, or clr_focus when it and
  // its rollout are focused.
  auto button = [](const wchar_t* name) {
    return [=](Stage&) -> TRUI_CustomUI* {
      auto* b = new TRUI_Button();
      b->SetSize(100, 24);
      b->SetName(name);
      return b;
    };
  };
  // The outline sits on the outermost pixels L..L+99 and T..T+23, and one pixel past them is still
  // kGround, so the frame matches the control's size exactly.
  cases.push_back({"Button", button(L"OK"), ruiwin_DrawButton, false,
                   {At(L, T + 12, &S::clr_border), At(L + 99, T + 12, &S::clr_border), At(L + 50, T, &S::clr_border),
                    At(L + 50, T + 23, &S::clr_border), At(L + 100, T + 12, kGround), At(L + 50, T + 24, kGround),
                    At(L + 5, T + 12, &S::clr_button), At(L + 50, T + 1, &S::clr_button)}});
  // A label draws neither outline nor face, so those spots keep kGround.
  cases.push_back({"LabelHasNoFrame", button(L"Label"), ruiwin_DrawButton_Label, false,
                   {At(L, T + 12, kGround), At(L + 50, T, kGround), At(L + 5, T + 12, kGround)}});

  auto check = [](unsigned state, unsigned def) {
    return [=](Stage&) -> TRUI_CustomUI* {
      auto* c = new TRUI_CheckBox();
      c->SetSize(150, 20);
      c->SetName(L"Tile");
      c->SetDefault(def);
      c->SetChecked(state);
      return c;
    };
  };
  // A 13-pixel box from L+3 to L+15: two dark lines top-left (0x202020 outside, 0x080808 inside)
  // and two light lines bottom-right (0x707070, 0x909090). These are fixed colours, checked under
  // both styles.
  const std::vector<Px> sunken = {At(L + 3, T + 10, 0x00202020u), At(L + 10, T + 3, 0x00202020u),
                                  At(L + 4, T + 10, 0x00080808u), At(L + 10, T + 4, 0x00080808u),
                                  At(L + 10, T + 15, 0x00707070u), At(L + 15, T + 10, 0x00707070u),
                                  At(L + 10, T + 14, 0x00909090u), At(L + 14, T + 10, 0x00909090u),
                                  At(L + 2, T + 10, kGround),       At(L + 16, T + 10, kGround)};
  {
    std::vector<Px> px = sunken;
    px.push_back(At(L + 9, T + 9, &S::clr_check_box));
    px.push_back(At(L + 6, T + 6, &S::clr_check_box));
    px.push_back(At(L, T + 10, kGround));
    // Unfocused, nothing is drawn on the control's own border, so (L, T+10) stays kGround.
    cases.push_back({"CheckBoxOff", check(0, 0), ruiwin_DrawCheckBox, false, px});
  }
  {
    std::vector<Px> px = sunken;
    px.push_back(At(L + 6, T + 9, &S::clr_text));
    px.push_back(At(L + 11, T + 8, &S::clr_text));
    px.push_back(At(L + 12, T + 12, &S::clr_check_box));
    // Checked and at its default: the tick's ink is clr_text, and the box interior away from the
    // tick stays clr_check_box.
    cases.push_back({"CheckBoxOn", check(1, 1), ruiwin_DrawCheckBox, false, px});
  }
  // The focus frame follows the 150 x 20 control border, and the box interior is unchanged.
  cases.push_back({"CheckBoxFocused", check(0, 0), ruiwin_DrawCheckBox, true,
                   {At(L, T + 10, &S::clr_focus), At(L + 149, T + 10, &S::clr_focus), At(L + 100, T + 19, &S::clr_focus),
                    At(L + 9, T + 9, &S::clr_check_box)}});

  // XY controller 120 x 120, area offset 9: area L+9 .. L+111, grid lines at
  // L+9 + trunc(i * 102 / 5) = L+29, L+49, L+70, L+90; cross at L+61, T+61.
  auto xy = [](float x, float y, unsigned freq) {
    return [=](Stage&) -> TRUI_CustomUI* {
      auto* c = new TRUI_XYController();
      c->SetSize(120, 120);
      c->SetXFrequency(freq);
      c->SetYFrequency(freq);
      c->SetVal(x, y, nullptr);
      return c;
    };
  };
  // The cross arms end 6 pixels from the centre each way. The centre pixel, and a point 11 below
  // it, stay clr_xy_area.
  cases.push_back({"XYAtDefault", xy(0.5f, 0.5f, 5), ruiwin_DrawXYController, false,
                   {At(L + 29, T + 20, 0x0u), At(L + 49, T + 20, 0x0u), At(L + 70, T + 20, 0x0u),
                    At(L + 90, T + 20, 0x0u), At(L + 30, T + 20, &S::clr_xy_area), At(L + 20, T + 29, 0x0u),
                    At(L + 20, T + 30, &S::clr_xy_area), At(L + 9, T + 60, 0x0u), At(L + 8, T + 60, kGround),
                    At(L + 61, T + 61, &S::clr_xy_area), At(L + 55, T + 61, 0x00E0E0E0u),
                    At(L + 67, T + 61, 0x00E0E0E0u), At(L + 61, T + 55, 0x00E0E0E0u), At(L + 61, T + 67, 0x00E0E0E0u),
                    At(L + 61, T + 72, &S::clr_xy_area)}});
  // Frequency 1 gives no interior grid lines. X = 0 puts the cross at the area's left edge, in
  // clr_changed because the value is off its default.
  cases.push_back({"XYChangedOneGridCell", xy(0.0f, 0.5f, 1), ruiwin_DrawXYController, false,
                   {At(L + 29, T + 20, &S::clr_xy_area), At(L + 20, T + 29, &S::clr_xy_area),
                    At(L + 10 + 6, T + 61, &S::clr_changed), At(L + 10, T + 55, &S::clr_changed)}});
  // Frequency 0 also draws no grid line, so L+49 is clear. The focus frame takes the control's
  // border, column L and row T+119.
  cases.push_back({"XYFocused", xy(0.5f, 0.5f, 0), ruiwin_DrawXYController, true,
                   {At(L, T + 60, &S::clr_focus), At(L + 60, T + 119, &S::clr_focus), At(L + 49, T + 20, &S::clr_xy_area)}});

  // Radio group 200 x 60, two rows: items area {26, 67, 216, 113}, cells
  // {26, 67, 216, 90} and {26, 90, 216, 113}; ring centres (38, 78), (38, 101).
  auto radio = [](int sel, int def, int pressed) {
    return [=](Stage&) -> TRUI_CustomUI* {
      auto* g = new TRUI_RadioGroup();
      g->SetSize(200, 60);
      g->PushBackItem(L"512");
      g->PushBackItem(L"1024");
      g->SetDefault(def);
      g->SetItemIndex(sel);
      // Set directly: the item drawn as pressed, whose cell gets the focus frame when the control
      // is focused.
      g->focused_item = pressed;
      return g;
    };
  };
  // Each ring is dark top and left, lighter bottom and right. The group frame is a black line at
  // column L with a light line inside it. The coordinates are absolute because they come from the
  // items area.
  const std::vector<Px> rings = {At(38, 72, 0x00080808u), At(38, 83, 0x00404040u), At(32, 78, 0x00080808u),
                                 At(43, 78, 0x00404040u), At(L, T + 30, 0x0u), At(L + 1, T + 30, 0x00A0A0A0u)};
  {
    std::vector<Px> px = rings;
    px.push_back(At(38, 78, &S::clr_radio_off));
    px.push_back(At(38, 101, &S::clr_radio_off));
    px.push_back(At(26, 78, kGround));
    // With no selection both centres are clr_radio_off. The cell's own left edge at x 26 is not
    // drawn.
    cases.push_back({"RadioNoSelection", radio(-1, 0, 0), ruiwin_DrawRadioGroup, false, px});
  }
  {
    std::vector<Px> px = rings;
    px.push_back(At(38, 78, &S::clr_radio_default));
    px.push_back(At(38, 101, &S::clr_radio_off));
    // The selected item at its default fills with clr_radio_default.
    cases.push_back({"RadioAtDefault", radio(0, 0, 0), ruiwin_DrawRadioGroup, false, px});
  }
  // Item 1 is selected against default 0, so it is clr_changed. Being pressed with the control
  // focused frames its cell {26, 90, 216, 113} in clr_focus at x 26, y 90 and x 215.
  cases.push_back({"RadioChangedAndFocused", radio(1, 0, 1), ruiwin_DrawRadioGroup, true,
                   {At(38, 78, &S::clr_radio_off), At(38, 101, &S::clr_changed), At(26, 101, &S::clr_focus),
                    At(150, 90, &S::clr_focus), At(215, 100, &S::clr_focus), At(26, 78, kGround)}});
  // clang-format on
  return cases;
}

class Painters : public ::testing::TestWithParam<Case> {};

TEST_P(Painters, DrawTheirPixels) {
  const Case& c = GetParam();
  // Each case runs twice, dark then light, on a fresh Stage, so no state carries from one run to
  // the next.
  for (int light = 0; light < 2; ++light) {
    Stage stage;
    if (light) ruiwin_ColorStyle_CreateLight(&stage.st);
    // control is declared after stage, so it is destroyed first, after being detached at the end
    // of the run.
    std::unique_ptr<TRUI_CustomUI> control(c.make(stage));
    stage.Paint(control.get(), c.painter, c.focused);
    for (const Px& p : c.pixels)
      EXPECT_EQ(p.colour(stage.st), stage.At(p.x, p.y))
          << c.name << (light ? " light" : " dark") << " at (" << p.x << ", " << p.y << ")";
    control->SetParent(nullptr);
  }
}

// googletest names each instance after its case, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, Painters, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace

// ---- texts: the ink of each caption (pixels that differ from what lies
// under the text) is the ink of the same texts drawn directly, on that
// colour, at the positions the layout gives ----------------------------------

struct TextAt {
  int x, y;
  std::wstring text;
  // A pointer to a style member, read when the text is drawn, so the light run gets light colours.
  uint32_t _RUIWIN_COLOR_STYLE::*colour;  // null: black
  int weight = 500;
  bool italic = false;
};

// Row by row over [left, right) x [top, bottom), true wherever the pixel differs from under. Note
// that right and bottom are exclusive here, unlike InkBox.
std::vector<bool> InkMask(Stage& s, const _RUI_RECT& box, uint32_t under) {
  std::vector<bool> m;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) m.push_back(s.At(x, y) != under);
  return m;
}

// The ink of the texts drawn alone on a surface of colour under.
std::vector<bool> ReferenceInk(Stage& s, const _RUI_RECT& box, const std::vector<TextAt>& texts, uint32_t under) {
  T_WGDI_Bitmap* bm = s.bm();
  KDRAW_HBRUSH b = KDraw_CreateSolidBrush(under);
  const _KDRAW_RECT all{0, 0, 800, 600};
  WGDI_Bitmap_FillRect(bm->surface, b, &all);
  KDraw_DeleteObject(b);
  const auto saved = bm->font;
  // A transparent background changes only glyph pixels, which keeps the mask equal to what the
  // painter's text alone leaves.
  WGDI_Bitmap_SetBkMode(bm->surface, KDRAW_TRANSPARENT);
  for (const TextAt& t : texts) {
    bm->font.weight = t.weight;
    bm->font.italic = t.italic;
    WGDI_Bitmap_SetFont(bm->surface, KDraw_CreateFont(&bm->font));
    WGDI_Bitmap_SetTextColor(bm->surface, t.colour ? s.st.*t.colour : 0u);
    WGDI_Bitmap_DrawTextW(bm->surface, t.x, t.y, t.text.c_str(), int(t.text.size()));
  }
  // Restores the host font so later painting in the same Stage is unaffected.
  bm->font = saved;
  WGDI_Bitmap_SetFont(bm->surface, KDraw_CreateFont(&bm->font));
  return InkMask(s, box, under);
}

struct TextCase {
  const char* name;
  std::function<TRUI_CustomUI*(Stage&)> make;
  void (*painter)(TRUI_Control*, void*);
  // Exclusive right and bottom, as InkMask reads them.
  _RUI_RECT box;                         // where to compare
  uint32_t _RUIWIN_COLOR_STYLE::*under;  // null: the cleared surface
  std::function<std::vector<TextAt>(Stage&)> expected;
};

std::vector<TextCase> TextCases() {
  // clang-format off
  std::vector<TextCase> cases;
  auto button = [](unsigned w, unsigned h) {
    return [=](Stage&) -> TRUI_CustomUI* {
      auto* b = new TRUI_Button();
      b->SetSize(w, h);
      b->SetName(L"Save");
      return b;
    };
  };
  // Centred: (L + (w - tw) / 2, T + (h - 18) / 2), the label 2 pixels higher.
  cases.push_back({"ButtonCaptionCentred", button(100, 24), ruiwin_DrawButton, {L + 3, T + 2, L + 97, T + 22},
                   &S::clr_button, [](Stage& s) {
                     // tw("Save") = 36 gives x = L + 32, and (24 - 18) / 2 = 3 gives T + 3. The
                     // box stays inside the frame, on the clr_button face.
                     return std::vector<TextAt>{{L + (100 - s.TextWidth(L"Save")) / 2, T + 3, L"Save", &S::clr_text}};
                   }});
  cases.push_back({"ButtonCaptionOddSize", button(91, 31), ruiwin_DrawButton, {L + 3, T + 2, L + 88, T + 29},
                   &S::clr_button, [](Stage& s) {
                     // (91 - 36) / 2 = 27 and (31 - 18) / 2 = 6 after truncation, so the caption
                     // sits at (L + 27, T + 6).
                     return std::vector<TextAt>{{L + (91 - s.TextWidth(L"Save")) / 2, T + 6, L"Save", &S::clr_text}};
                   }});
  // The label has no face, so the ground is kGround, and the box reaches past the control to catch
  // any stray ink.
  cases.push_back({"LabelCaption", button(100, 24), ruiwin_DrawButton_Label, {L - 5, T - 10, L + 110, T + 30}, nullptr,
                   [](Stage& s) {
                     return std::vector<TextAt>{{L + (100 - s.TextWidth(L"Save")) / 2, T + 1, L"Save", &S::clr_text}};
                   }});
  auto check = [](unsigned state) {
    return [=](Stage&) -> TRUI_CustomUI* {
      auto* c = new TRUI_CheckBox();
      c->SetSize(150, 20);
      c->SetName(L"Mono");
      c->SetChecked(state);
      return c;
    };
  };
  // Caption at (L + 22, T - (h - 18) / 2 + 1) = (L + 22, T); when changed a
  // black shadow one pixel left and down first.
  const _RUI_RECT caption{L + 17, T - 5, L + 160, T + 30};
  cases.push_back({"CheckCaptionAtDefault", check(0), ruiwin_DrawCheckBox, caption, nullptr,
                   [](Stage&) { return std::vector<TextAt>{{L + 22, T, L"Mono", &S::clr_text}}; }});
  // Checked against its default, so it counts as changed. The later clr_changed text is drawn over
  // the black shadow where the two overlap.
  cases.push_back({"CheckCaptionChanged", check(1), ruiwin_DrawCheckBox, caption, nullptr, [](Stage&) {
                     return std::vector<TextAt>{{L + 21, T + 1, L"Mono", nullptr}, {L + 22, T, L"Mono", &S::clr_changed}};
                   }});
  // Title: bold italic at (L + 10, T - th / 2) on a patch of clr_back; the
  // compared box stays inside the patch's rows and columns.
  cases.push_back({"GroupBoxTitle",
                   [](Stage&) -> TRUI_CustomUI* {
                     auto* g = new TRUI_GroupBox();
                     g->SetSize(200, 80);
                     g->SetName(L"Normal");
                     return g;
                   },
                   ruiwin_DrawGroupBox, {L + 10, T - 9, L + 60, T + 9}, &S::clr_back,
                   [](Stage&) { return std::vector<TextAt>{{L + 10, T - 9, L"Normal", &S::clr_text, 700, true}}; }});
  // Radio item 1 of two rows: cell {26, 90, 216, 113}, cy 101: at (49, 92).
  cases.push_back({"RadioItemCaption",
                   [](Stage&) -> TRUI_CustomUI* {
                     auto* g = new TRUI_RadioGroup();
                     g->SetSize(200, 60);
                     g->PushBackItem(L"512");
                     g->PushBackItem(L"2048");
                     return g;
                   },
                   ruiwin_DrawRadioGroup, {46, 91, 200, 113}, nullptr,
                   [](Stage&) { return std::vector<TextAt>{{49, 92, L"2048", &S::clr_text}}; }});
  // clang-format on
  return cases;
}

class PainterTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(PainterTexts, SitWhereTheLayoutPutsThem) {
  const TextCase& c = GetParam();
  for (int light = 0; light < 2; ++light) {
    Stage stage;
    if (light) ruiwin_ColorStyle_CreateLight(&stage.st);
    std::unique_ptr<TRUI_CustomUI> control(c.make(stage));
    stage.Paint(control.get(), c.painter);
    const uint32_t under = c.under ? stage.st.*c.under : kGround;
    const std::vector<bool> drawn = InkMask(stage, c.box, under);
    // At least 31 ink pixels, so two empty masks can't pass as equal.
    EXPECT_GT(std::count(drawn.begin(), drawn.end(), true), 30) << c.name;
    // drawn was read before ReferenceInk repaints the surface.
    EXPECT_EQ(ReferenceInk(stage, c.box, c.expected(stage), under), drawn) << c.name << (light ? " light" : " dark");
    control->SetParent(nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PainterTexts, ::testing::ValuesIn(TextCases()),
                         [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

TEST(PainterTextsExtra, TitleSitsOnAPatchOfTheRolloutColourAndRestoresTheFont) {
  Stage stage;
  TRUI_GroupBox box;
  box.SetSize(200, 80);
  box.SetName(L"Normal");
  stage.Paint(&box, ruiwin_DrawGroupBox);
  // The patch hides the frame's top edge under the title, not beyond it.
  const int tw = stage.TextWidth(L"Normal", 700, true);
  // Inside the title's patch, on its top row, the fill is clr_back.
  EXPECT_EQ(stage.st.clr_back, stage.At(L + 12, T - 9));
  // Four pixels past the title the frame's top edge shows again: a dark line at row T over a light
  // line at T + 1.
  EXPECT_EQ(stage.st.clr_frame_dark, stage.At(L + 10 + tw + 4, T));
  EXPECT_EQ(stage.st.clr_frame_light, stage.At(L + 10 + tw + 4, T + 1));
  // After painting, the font description is back to weight 500, not italic, and the background
  // mode is left transparent.
  EXPECT_EQ(500, stage.bm()->font.weight);
  EXPECT_EQ(0, stage.bm()->font.italic);
  EXPECT_EQ(KDRAW_TRANSPARENT, stage.bm()->bk_mode);
  box.SetParent(nullptr);
}

TEST(PainterTextsExtra, SpinnerUsesTheCurrentPenBrushAndTextColour) {
  Stage stage;
  // The spinner is given the host's input device.
  TRUI_Spinner spinner(stage.host->MouseKeyboardInput_Get());
  spinner.SetSize(120, 22);
  spinner.SetVal(0.005);
  T_WGDI_Bitmap* bm = stage.bm();
  // Pen, brush and text get three distinct colours, so each checked pixel shows which tool drew
  // it.
  bm->pen.color = 0x000000FF;
  WGDI_Bitmap_SetPen(bm->surface, KDraw_CreatePen(&bm->pen));
  bm->brush.color = 0x0000FF00;
  WGDI_Bitmap_SetBrush(bm->surface, KDraw_CreateBrush(&bm->brush));
  WGDI_Bitmap_SetTextColor(bm->surface, 0x00FF0000);
  stage.Paint(&spinner, ruiwin_DrawSpinner);
  // Both side outlines of the 120-pixel spinner use the current pen, not a style colour.
  EXPECT_EQ(0x000000FFu, stage.At(L, T + 11));
  EXPECT_EQ(0x000000FFu, stage.At(L + 119, T + 11));
  EXPECT_EQ(0x0000FF00u, stage.At(L + 117, T + 19));
  const _RUI_RECT box{L + 1, T + 1, L + 119, T + 21};
  const std::vector<bool> drawn = InkMask(stage, box, 0x0000FF00);
  // Sets the style's text colour to the current text colour so ReferenceInk draws in the same
  // colour: 0.005 shown as "0.00500" in bold at (L + 2, T + 2).
  stage.st.clr_text = 0x00FF0000;
  EXPECT_EQ(ReferenceInk(stage, box, {{L + 2, T + 2, L"0.00500", &S::clr_text, 700}}, 0x0000FF00), drawn);
  // The bold used for the value does not stay in the font description.
  EXPECT_EQ(500, bm->font.weight);
  spinner.SetParent(nullptr);
}
