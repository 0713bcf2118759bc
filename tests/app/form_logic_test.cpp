// The main window's tables (keys, menu check marks), the About box's texts
// and the dialog helpers, without a window.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "app/Unit1.h"
#include "app/Unit_About.h"
#include "app/zt_d2n_ui.h"
#include "app/zt_imageio_dialogs.h"
#include "core/kestrum_version.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_window.h"
#include "renderer/zt_d2n_renderer.h"
#include "tests/app/app_fakes.h"

namespace {

// Each row gives a key code, whether Ctrl is held and the command ZTApp_KeyCommand must return. A
// letter maps the same in either case, and 0 means no command. o and s give a command only with
// Ctrl, z gives -1 rather than 0, and 0xE9, outside ASCII, gives 0.
TEST(FormKeys, KeyTable) {
  struct Case {
    uint32_t key;
    bool ctrl;
    int cmd;
  } cases[] = {
      {'a', false, 8},  {'A', false, 8},  {'b', false, 12}, {'c', false, 9}, {'f', false, 18}, {'g', false, 11},
      {'h', false, 5},  {'H', false, 5},  {'m', false, 7},  {'n', false, 6}, {'r', false, 10}, {'t', false, 17},
      {'T', false, 17}, {'z', false, -1}, {'Z', false, -1}, {'o', false, 0}, {'o', true, 1},   {'O', true, 1},
      {'s', false, 0},  {'s', true, 2},   {'x', false, 0},  {'1', false, 0}, {' ', false, 0},  {0xE9, false, 0},
  };
  // The failure message prints the key as a character and the Ctrl flag, so a failing row can be
  // found in the table.
  for (const Case& c : cases) EXPECT_EQ(ZTApp_KeyCommand(c.key, c.ctrl), c.cmd) << char(c.key) << c.ctrl;
}

// Each of the left, middle and right buttons has one message kind for a press and another for a
// release. kButtonNone and the extra buttons 8 and 9 give 0, so nothing reaches the panel for
// them.
TEST(FormPanel, SettingsColumnButtonsBecomeToolkitMessages) {
  struct Case {
    int button;
    bool release;
    int kind;
  } cases[] = {
      {kestrum::ui::kButtonLeft, false, 0x101},
      {kestrum::ui::kButtonMiddle, false, 0x102},
      {kestrum::ui::kButtonRight, false, 0x104},
      {kestrum::ui::kButtonLeft, true, 0x201},
      {kestrum::ui::kButtonMiddle, true, 0x202},
      {kestrum::ui::kButtonRight, true, 0x204},
      {kestrum::ui::kButtonNone, false, 0},
      {8, false, 0},  // back/forward buttons: not forwarded
      {9, true, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ZTApp_PanelMessageKind(c.button, c.release), c.kind) << c.button;
}

TEST(FormCreate, MasksInvalidDenormalAndDivisionByZeroOnly) {
  // Start with every trap on: the three are added to the mask, the others stay.
  const int all = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;
  // glibc's fedisableexcept and feenableexcept give a known start: only invalid, division by zero
  // and overflow trap, whatever earlier tests left behind.
  fedisableexcept(all);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#if defined(__x86_64__)
  const unsigned csr = _mm_getcsr();
  // Clearing MXCSR bit 0x0100 unmasks the denormal-operand exception, so the later check shows
  // that ZTApp_MaskFloatExceptions set the bit itself.
  _mm_setcsr(csr & ~0x0100u);
#endif
  ZTApp_MaskFloatExceptions();
  // The trap state is read before anything is restored, because the restore below would hide what
  // the call did.
  const int traps = fegetexcept();
#if defined(__x86_64__)
  const unsigned after = _mm_getcsr();
  // The saved MXCSR is put back and every trap is disabled before any expectation runs. A failed
  // check therefore cannot leave traps on for later tests in the same process.
  _mm_setcsr(csr);
#endif
  fedisableexcept(all);
  EXPECT_EQ(traps & (FE_INVALID | FE_DIVBYZERO), 0);
  // Overflow stays trapped, so the call only adds invalid and division by zero to the mask and
  // leaves the other traps as they were.
  EXPECT_NE(traps & FE_OVERFLOW, 0);
#if defined(__x86_64__)
  EXPECT_NE(after & 0x0100u, 0u);  // denormal operand
#endif
  // volatile makes the divisions run at run time instead of being folded, so they yield inf and
  // NaN under the masked state.
  volatile double zero = 0.0;
  EXPECT_TRUE(std::isinf(1.0 / zero));
  EXPECT_TRUE(std::isnan(zero / zero));
}

// ZTApp_ViewportMenuChecks fills all 14 entries from the renderer's fields. In the first pass
// exactly three are checked: view mode 3, channel bits 5 and a nonzero mono, while tiling 0 stays
// unchecked.
TEST(FormMenu, ViewportChecksFollowTheRenderer) {
  T_ZTD2NRenderer r;
  r.view_mode = 3;
  r.channels = 5;
  r.mono = 2;
  r.tiling = 0;
  r.pixel_filter = 2;  // only exactly 1 shows a check
  ZTAppMenuCheck checks[14];
  ZTApp_ViewportMenuChecks(r, checks);
  for (const ZTAppMenuCheck& c : checks) {
    const bool expect = c.id == ZTD2N_UI_MENU_ITEM_VIEW_ALL || c.id == ZTD2N_UI_MENU_ITEM_CHANNELS_BR ||
                        c.id == ZTD2N_UI_MENU_ITEM_MONO;
    EXPECT_EQ(c.checked, expect) << c.id;
  }
  // In the second pass, entries 1, 4 and 13 are the Normal, RGB and Pixel Filter items. Mono stays
  // checked from the first pass, which makes four in all.
  r.view_mode = 1;
  r.channels = 0xF;  // only the low three bits count
  r.pixel_filter = 1;
  ZTApp_ViewportMenuChecks(r, checks);
  int checked = 0;
  for (const ZTAppMenuCheck& c : checks) checked += c.checked;
  EXPECT_EQ(checked, 4);  // Normal, RGB, Mono, Pixel Filter
  EXPECT_TRUE(checks[1].checked);
  EXPECT_TRUE(checks[4].checked);
  EXPECT_TRUE(checks[13].checked);
}

// rfind with position 0 only matches at the start, so Label4 must begin with the version line.
TEST(AboutBox, Texts) {
  TForm_About about;
  EXPECT_EQ(about.Caption, "About Kestrum");
  EXPECT_EQ(about.Label_NameVersion, "Kestrum x64");
  EXPECT_EQ(about.Label4.rfind("Kestrum Version " KESTRUM_VERSION_TEXT "\n", 0), 0u);
  EXPECT_NE(about.Label9.find("Software for convert Height-Map to Normal-Map for creating bump"), std::string::npos);
  EXPECT_FALSE(about.Label7.empty());
  EXPECT_FALSE(about.Label5.empty());

  // The link opens the maker's address through the browser launcher.
  FakeDialogs dialogs;
  kestrum::ui::SetDialogs(&dialogs);
  // The click goes through the dialogs service installed just before, and the fake records the
  // address instead of opening it. The service is removed again before the local fake goes out of
  // scope.
  about.Label1Click();
  kestrum::ui::SetDialogs(nullptr);
  ASSERT_EQ(dialogs.urls.size(), 1u);
  EXPECT_EQ(dialogs.urls[0], about.Label10);
  // The About link must itself pass the https-only check that gates opening an address.
  EXPECT_TRUE(kestrum::ui::IsOpenableUrl(about.Label10));
}

TEST(Wheel, SmoothScrollGivesWheelUnits) {
  struct Case {
    std::vector<double> deltas;
    std::vector<int> expect;
  } cases[] = {
      {{-1.0}, {120}},
      {{1.0, 1.0}, {-120, -120}},
      {{-0.25, -0.25, -0.25, -0.25}, {30, 30, 30, 30}},
      {{-0.004, -0.004, -0.004}, {0, 0, 1}},  // fractions of a unit add up
      {{0.5, -0.5}, {-60, 60}},
  };
  for (const Case& c : cases) {
    // rest starts at zero for each case, so a fraction left by one case does not carry into the
    // next.
    double rest = 0;
    std::vector<int> got;
    for (double d : c.deltas) got.push_back(kestrum::ui::SmoothScrollToWheelDelta(&rest, d));
    EXPECT_EQ(got, c.expect);
  }
}

// ParseFilter splits a "name|patterns|name|patterns" string into pairs. The app's open filter
// yields five, and an empty string yields none.
TEST(Dialogs, ParseFilter) {
  const auto f = kestrum::ui::ParseFilter("All (*.a;*.b)|*.a;*.b|B (*.b)|*.b");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].name, "All (*.a;*.b)");
  EXPECT_EQ(f[0].patterns, "*.a;*.b");
  EXPECT_EQ(f[1].name, "B (*.b)");
  EXPECT_EQ(f[1].patterns, "*.b");
  EXPECT_EQ(kestrum::ui::ParseFilter(ZTAPP_IMAGEIO_OPEN_FILTER).size(), 5u);
  EXPECT_TRUE(kestrum::ui::ParseFilter("").empty());
}

// The extension is added only when the last path part has no dot. A dot in a folder name, as in
// dir.d, does not count, and an empty name stays empty.
TEST(Dialogs, DefaultExtension) {
  struct Case {
    const char* name;
    const char* expect;
  } cases[] = {
      {"/tmp/out", "/tmp/out.bmp"},
      {"/tmp/out.png", "/tmp/out.png"},
      {"/tmp/dir.d/out", "/tmp/dir.d/out.bmp"},
      {"out", "out.bmp"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kestrum::ui::WithDefaultExtension(c.name, "bmp"), c.expect) << c.name;
}

// SaveExtension takes a 1-based filter index, and any index outside the list falls back to
// default_ext.
TEST(Dialogs, SaveNamesFollowTheChosenFileType) {
  kestrum::ui::FileDialogRequest save;
  save.filter = ZTAPP_IMAGEIO_SAVE_FILTER;
  save.default_ext = "bmp";
  // Filters: 1 All, 2 BMP, 3 JPG, 4 PNG; 0 and 5 are no filter.
  const char* const kExt[] = {"bmp", "bmp", "bmp", "jpg", "png", "bmp"};
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(kestrum::ui::SaveExtension(save, i), kExt[i]) << i;
  kestrum::ui::FileDialogRequest odd;
  odd.filter = "Any|*|Raw|*.r?w;*.raw";
  odd.default_ext = "dat";
  // "*" names no extension, so the default is used. In the second filter the wildcard pattern
  // *.r?w is passed over and raw is taken.
  EXPECT_EQ(kestrum::ui::SaveExtension(odd, 1), "dat");
  EXPECT_EQ(kestrum::ui::SaveExtension(odd, 2), "raw");

  // An extension changes only when it belongs to the list but not to the picked type, and a name
  // without one gets the picked type's extension. A dot inside a folder name is not an extension.
  struct Case {
    const char* name;
    int index;
    const char* expect;
  } cases[] = {
      {"n9", 4, "n9.png"},
      {"n9", 1, "n9.bmp"},
      {"rock_normal.bmp", 4, "rock_normal.png"},
      {"rock_normal.png", 3, "rock_normal.jpg"},
      {"rock_normal.JPEG", 3, "rock_normal.JPEG"},  // the picked type owns it
      {"rock_normal.jpeg", 2, "rock_normal.bmp"},
      {"rock_normal.png", 1, "rock_normal.png"},  // "All" owns every one
      {"rock_normal.tga", 4, "rock_normal.tga"},  // not the list's: left as typed
      {"v1.2/n", 4, "v1.2/n.png"},
      {"", 4, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kestrum::ui::NameForFilter(c.name, save, c.index), c.expect) << c.name;
}

// An underscore goes before the first letter or digit, and any underscore already in the caption
// is doubled, so "(x)_y" becomes "(_x)__y".
TEST(Menus, MnemonicOnTheFirstLetter) {
  struct Case {
    const char* caption;
    const char* expect;
  } cases[] = {
      {"File", "_File"},       {"Viewport", "_Viewport"}, {"Help", "_Help"},
      {"3D view", "_3D view"}, {"(x)_y", "(_x)__y"},      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kestrum::ui::MnemonicCaption(c.caption), c.expect) << c.caption;
}

// Only https opens, with the scheme matched in any case. A missing host, a space or a control
// character is refused.
TEST(Dialogs, OnlyHttpsAddressesOpen) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://example.org/kestrum", true},
      {"HTTPS://example.org", true},
      {"http://example.org", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https:///path", false},
      {"javascript:alert(1)", false},
      {"https://exa mple.org", false},
      {"https://example.org/\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(kestrum::ui::IsOpenableUrl(c.url), c.ok) << c.url;
}

}  // namespace
