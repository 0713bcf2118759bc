// The desktop program and the converter make the same normal map from the
// same picture and settings: the controller opens and saves through its
// commands (scripted dialogs), the real kestrum-cli converts the same file,
// and the two written files decode to identical pixels; also with the
// Viewport menu's conversion options and their converter options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include <unistd.h>

#include "app/zt_d2n_ui.h"
#include "core/imageio/zt_imageio.h"
#include "core/zt_text.h"
#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_settings.h"
#include "rui/rui_controls.h"
#include "rui/rui_valuecontrols.h"
#include "tests/app/app_fakes.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
  _ZTAPP_TEXTURE2D* t = nullptr;
  explicit Picture(const fs::path& p) { ZTAppImageIO_LoadFromFileW(&t, ZT_Utf8ToWide(p.string()).c_str()); }
  ~Picture() { ZTAppTexture2D_Release(t); }
};

class ConverterAgreement : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrum::ui::SetServices(&services_);
    kestrum::ui::SetDialogs(&dialogs_);
  }
  void TearDown() override {
    kestrum::ui::SetServices(nullptr);
    kestrum::ui::SetDialogs(nullptr);
  }

  // Runs the converter; returns its exit status.
  static int Convert(const std::string& args) {
    const std::string cmd = std::string(KESTRUM_BINARY_DIR) + "/kestrum-cli " + args + " 2>&1";
    return std::system(cmd.c_str());
  }

  static void ExpectSamePixels(const fs::path& a, const fs::path& b) {
    Picture pa(a), pb(b);
    ASSERT_NE(pa.t, nullptr) << a;
    ASSERT_NE(pb.t, nullptr) << b;
    ASSERT_EQ(pa.t->width, pb.t->width);
    ASSERT_EQ(pa.t->height, pb.t->height);
    ASSERT_EQ(pa.t->format, pb.t->format);
    EXPECT_EQ(std::memcmp(pa.t->pixels, pb.t->pixels, size_t(pa.t->width) * pa.t->height * 3), 0)
        << a << " and " << b << " differ";
  }

  // Opens `name` from the test pictures through the controller's command,
  // lets `settle` change the settings, saves through the command, converts
  // the same picture with `args` and expects the same pixels; returns the
  // saved map's width and height.
  template <class Settle>
  std::pair<uint32_t, uint32_t> Agree(const char* name, const Settle& settle, const std::string& args) {
    const fs::path in = fs::path(KESTRUM_TEST_DATA) / "pictures" / name;
    // Names of this test and process: CTest runs the cases (and other
    // checkouts their suites) at the same time in the same folder.
    const std::string tag =
        std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(getpid());
    const fs::path desktop = fs::path(testing::TempDir()) / ("kestrum_agree_desktop_" + tag + ".png");
    const fs::path cli = fs::path(testing::TempDir()) / ("kestrum_agree_cli_" + tag + ".png");
    fs::remove(desktop);
    T_ZTD2NRenderer renderer;
    T_ZTD2NUserInterfaces controller(nullptr, nullptr, nullptr, &renderer);
    dialogs_.open_names = {in.string()};
    controller.MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT);
    settle(controller);
    dialogs_.save_names = {desktop.string()};
    controller.MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);
    EXPECT_TRUE(fs::exists(desktop));
    EXPECT_EQ(Convert("'" + in.string() + "' -o '" + cli.string() + "' " + args), 0);
    ExpectSamePixels(desktop, cli);
    Picture p(desktop);
    fs::remove(desktop);
    fs::remove(cli);
    return p.t ? std::make_pair(p.t->width, p.t->height) : std::make_pair(0u, 0u);
  }

  FakeServices services_;
  FakeDialogs dialogs_;
};

TEST_F(ConverterAgreement, StartSettingsGiveTheSameMap) {
  for (const char* name : {"pal4rle.png", "grey32f.tif"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Agree(
                  name, [](T_ZTD2NUserInterfaces&) {}, "")
                  .first,
              512u);
  }
}

TEST_F(ConverterAgreement, PanelSettingsGiveTheSameMapAsTheSameOptions) {
  const auto panel = [](T_ZTD2NUserInterfaces& controller) {
    controller.value_bar->SetVal(-0.75f);
    controller.scale_bar->SetVal(2.5f);
    controller.radius_bar->SetVal(0.1f);
    controller.resolution_group->SetItemIndex(7);
  };
  EXPECT_EQ(Agree("pal4rle.png", panel, "--value -0.75 --scale 2.5 --radius 0.1 --resolution 7").first, 128u);
}

TEST_F(ConverterAgreement, ConversionOptionsGiveTheSameMapAsTheConverterOptions) {
  constexpr uint32_t kKeep = 1u << ZTD2N_SETTINGS_OPTION_KEEP_PICTURE_SIZE;
  constexpr uint32_t kNormalize = 1u << ZTD2N_SETTINGS_OPTION_NORMALIZE_HEIGHTS;
  constexpr uint32_t kClamp = 1u << ZTD2N_SETTINGS_OPTION_CLAMP_EDGES;
  const struct {
    uint32_t options;  // bits of the options turned on after the picture is open
    const char* args;
    uint32_t width, height;  // of the map from the 127 x 64 picture
  } cases[] = {
      {kKeep, "--size source", 127, 64},
      {kNormalize, "--normalize", 512, 512},
      {kClamp, "--edges clamp", 512, 512},
      {kKeep | kNormalize | kClamp, "--size source --normalize --edges clamp", 127, 64},
  };
  for (const char* name : {"pal4rle.png", "grey32f.tif"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.args);
      const auto options = [&c](T_ZTD2NUserInterfaces& controller) {
        for (uint32_t option = 0; option < 3; ++option) {
          if (c.options & (1u << option)) {
            ASSERT_EQ(controller.ConversionOption_Set(option, 1), 0);
          }
        }
      };
      const auto size = Agree(name, options, c.args);
      if (std::string(name) == "pal4rle.png") {
        EXPECT_EQ(size.first, c.width);
        EXPECT_EQ(size.second, c.height);
      }
    }
  }
}

}  // namespace
