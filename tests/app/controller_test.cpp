// The controller's logic with scripted pointer and dialogs and a real
// renderer, no window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/zt_d2n_ui.h"
#include "app/zt_imageio_dialogs.h"
#include "core/imageio/zt_imageio.h"
#include "core/kestrum_version.h"
#include "core/zt_kernels.h"
#include "core/zt_text.h"
#include "platform/ui/ui_filewatch.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_settings.h"
#include "tests/app/app_fakes.h"
#include "tests/png_samples.h"
#include "viewport/vp2d3.h"

// test_app links with --wrap for the camera allocation, so a test can make it
// fail the way an exhausted heap would.
static bool g_fail_camera_create = false;
extern "C" _VP2D3_VIEWPORT_F64* __real__Z16VP2D3_Create_f64v();
extern "C" _VP2D3_VIEWPORT_F64* __wrap__Z16VP2D3_Create_f64v() {
  return g_fail_camera_create ? nullptr : __real__Z16VP2D3_Create_f64v();
}

namespace {

namespace fs = std::filesystem;
using kestrum::ui::kAnswerCancel;
using kestrum::ui::kAnswerNo;
using kestrum::ui::kAnswerOther;
using kestrum::ui::kAnswerYes;

class ControllerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared_renderer_ = new T_ZTD2NRenderer(); }
  static void TearDownTestSuite() {
    delete shared_renderer_;
    shared_renderer_ = nullptr;
  }

  void SetUp() override {
    kestrum::ui::SetServices(&services_);
    kestrum::ui::SetDialogs(&dialogs_);
    ZTAppImageIO_DialogSetPictureW(nullptr);
    renderer_ = shared_renderer_;
    renderer_->view_mode = 3;
    renderer_->channels = 7;
    renderer_->mono = renderer_->tiling = renderer_->pixel_filter = 0;
    controller_.reset(T_ZTD2NUserInterfaces::CreateNew(nullptr, nullptr, nullptr, renderer_));
  }
  void TearDown() override {
    controller_.reset();
    kestrum::ui::SetServices(nullptr);
    kestrum::ui::SetDialogs(nullptr);
  }

  _VP2D3_VIEWPORT_F64* Camera() { return controller_->viewport->camera_view->camera_record; }

  // A fresh camera in the controller's start state for the current viewport.
  std::unique_ptr<_VP2D3_VIEWPORT_F64, void (*)(_VP2D3_VIEWPORT_F64*)> ReferenceCamera() {
    std::unique_ptr<_VP2D3_VIEWPORT_F64, void (*)(_VP2D3_VIEWPORT_F64*)> ref(VP2D3_Create_f64(), VP2D3_Release_f64);
    VP2D3_Screen_Set_f64(ref.get(), services_.client.right, services_.client.bottom, 0, 0);
    VP2D3_Camera_Scl_Set_f64(ref.get(), 3, 3);
    VP2D3_World_Set_f64(ref.get(), 1, 1, 0, -0.5, -0.5);
    return ref;
  }

  static T_ZTD2NRenderer* shared_renderer_;
  FakeServices services_;
  FakeDialogs dialogs_;
  T_ZTD2NRenderer* renderer_ = nullptr;
  std::unique_ptr<T_ZTD2NUserInterfaces> controller_;
};

T_ZTD2NRenderer* ControllerTest::shared_renderer_ = nullptr;

TEST(ControllerMath, MiddlePanelMapping) {
  struct Case {
    uint32_t mode;
    double w;
    int32_t x, expect;
  } cases[] = {
      {3, 1200, 50, 450},
      {3, 1200, 850, 450},
      {3, 1200, 450, 450},
      {3, 1201.9, 799, 799},
      {0, 1200, 850, 850},
      {2, 1200, 50, 50},
      // Narrower than three pixels: the press stays where it is.
      {3, 2, 1, 1},
      {3, 1, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZTD2N__MiddlePanelX(c.mode, c.w, c.x), c.expect) << c.mode << " " << c.w << " " << c.x;
}

TEST_F(ControllerTest, VersionAndStartState) {
  EXPECT_EQ(controller_->GetVersion64(), kestrum::kVersion64);
  // The first update check is running, with no link yet.
  EXPECT_EQ(controller_->update_busy, 1u);
  EXPECT_NE(controller_->update_check, nullptr);
  EXPECT_TRUE(controller_->update_link.empty());
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_X_f64(Camera()), 3.0);
  EXPECT_DOUBLE_EQ(VP2D3_Screen_Size_Get_W_f64(controller_->viewport->screen_view->camera_record), 120.0);
}

TEST_F(ControllerTest, ClosingRightAfterStartAsks) {
  // The first display in view mode 3 already generates a normal map.
  T_ZTD2NRenderer fresh;
  T_ZTD2NUserInterfaces c(nullptr, nullptr, nullptr, &fresh);
  EXPECT_EQ(c.saved_count, 0u);
  // The settings panel's start: one map for the resolution handler's
  // display, one when the value bar moves to its start value.
  EXPECT_EQ(fresh.render_count, 2u);
  dialogs_.answers = {kAnswerCancel};
  EXPECT_EQ(c.CanCloseApp(), 0u);
  EXPECT_EQ(dialogs_.questions.size(), 1u);

  // In the height view nothing is generated: closing asks nothing.
  T_ZTD2NRenderer heights;
  heights.view_mode = 0;
  T_ZTD2NUserInterfaces c0(nullptr, nullptr, nullptr, &heights);
  EXPECT_EQ(heights.render_count, 0u);
  EXPECT_EQ(c0.CanCloseApp(), 1u);
  EXPECT_EQ(dialogs_.questions.size(), 1u);
}

TEST_F(ControllerTest, WorksWithoutARenderer) {
  // Construction and Display tolerate a missing renderer (black viewport).
  T_ZTD2NUserInterfaces c(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(c.saved_count, 0u);
  services_.client = {0, 0, 300, 200};
  c.Display();
  EXPECT_DOUBLE_EQ(VP2D3_Screen_Size_Get_W_f64(c.viewport->screen_view->camera_record), 300.0);
  EXPECT_DOUBLE_EQ(VP2D3_Screen_Size_Get_H_f64(c.viewport->screen_view->camera_record), 200.0);
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_X_f64(c.viewport->camera_view->camera_record), 3.0);
}

TEST_F(ControllerTest, NoCameraRefusesConstruction) {
  // Without a camera record the controller cannot work: construction is
  // refused with an error instead of writing through a null record.
  g_fail_camera_create = true;
  T_ZTD2NUserInterfaces* c = nullptr;
  EXPECT_THROW(c = T_ZTD2NUserInterfaces::CreateNew(nullptr, nullptr, nullptr, renderer_), std::runtime_error);
  g_fail_camera_create = false;
  EXPECT_EQ(c, nullptr);
  EXPECT_TRUE(dialogs_.questions.empty());
}

TEST_F(ControllerTest, CommandTable) {
  using M = uint32_t T_ZTD2NRenderer::*;
  struct Case {
    uint32_t cmd;
    M member;
    uint32_t before, after;
  } cases[] = {
      {5, &T_ZTD2NRenderer::view_mode, 3, 0},
      {6, &T_ZTD2NRenderer::view_mode, 3, 1},
      {7, &T_ZTD2NRenderer::view_mode, 3, 2},
      {8, &T_ZTD2NRenderer::view_mode, 0, 3},
      {9, &T_ZTD2NRenderer::channels, 1, 7},
      {10, &T_ZTD2NRenderer::channels, 7, 1},
      {11, &T_ZTD2NRenderer::channels, 7, 2},
      {12, &T_ZTD2NRenderer::channels, 7, 4},
      {13, &T_ZTD2NRenderer::channels, 7, 3},
      {14, &T_ZTD2NRenderer::channels, 7, 6},
      {15, &T_ZTD2NRenderer::channels, 7, 5},
      // The toggles differ: mono and tiling test against 0, the filter against 1.
      {16, &T_ZTD2NRenderer::mono, 0, 1},
      {16, &T_ZTD2NRenderer::mono, 1, 0},
      {16, &T_ZTD2NRenderer::mono, 2, 0},
      {17, &T_ZTD2NRenderer::tiling, 0, 1},
      {17, &T_ZTD2NRenderer::tiling, 5, 0},
      {18, &T_ZTD2NRenderer::pixel_filter, 0, 1},
      {18, &T_ZTD2NRenderer::pixel_filter, 1, 0},
      {18, &T_ZTD2NRenderer::pixel_filter, 2, 1},
  };
  for (const Case& c : cases) {
    renderer_->*c.member = c.before;
    controller_->MenuItems_OnClick(c.cmd);
    EXPECT_EQ(renderer_->*c.member, c.after) << "command " << c.cmd << " from " << c.before;
    renderer_->view_mode = 3;
    renderer_->channels = 7;
    renderer_->mono = renderer_->tiling = renderer_->pixel_filter = 0;
  }
}

TEST_F(ControllerTest, NonCommandsChangeNothing) {
  for (uint32_t cmd : {0u, 3u, 4u, 20u, 21u, 22u, 23u, 24u, 1000u}) {
    const uint32_t count = renderer_->render_count;
    controller_->MenuItems_OnClick(cmd);
    EXPECT_EQ(renderer_->view_mode, 3u) << cmd;
    EXPECT_EQ(renderer_->channels, 7u) << cmd;
    EXPECT_EQ(renderer_->mono + renderer_->tiling + renderer_->pixel_filter, 0u) << cmd;
    EXPECT_EQ(renderer_->render_count, count) << cmd;
    EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_X_f64(Camera()), 3.0) << cmd;
  }
  EXPECT_TRUE(dialogs_.open_requests.empty());
  EXPECT_TRUE(dialogs_.save_requests.empty());
  EXPECT_TRUE(dialogs_.questions.empty());
}

TEST_F(ControllerTest, FitToScreenInEveryMode) {
  services_.client = {0, 0, 1200, 800};
  struct Case {
    uint32_t mode;
    double scale;
  } cases[] = {{3, 2.6}, {0, 1.3}, {1, 1.3}};
  for (const Case& c : cases) {
    renderer_->view_mode = c.mode;
    controller_->Display();  // the camera takes the viewport's size
    controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_FIT_TO_SCREEN);
    EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_X_f64(Camera()), c.scale) << c.mode;
    EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_Y_f64(Camera()), c.scale) << c.mode;
    EXPECT_DOUBLE_EQ(VP2D3_Camera_Pos_Get_X_f64(Camera()), 0.0);
    EXPECT_DOUBLE_EQ(VP2D3_Camera_Rot_Get_f64(Camera()), 0.0);
  }
}

TEST_F(ControllerTest, WheelZoomsOnlyStrictlyInsideTheViewport) {
  services_.origin = {500, 300};
  struct Case {
    int x, y;
    bool zooms;
  } cases[] = {{0, 40, false}, {1, 40, true},  {119, 40, true}, {120, 40, false},
               {60, 0, false}, {60, 79, true}, {-5, 40, false}};
  for (const Case& c : cases) {
    VP2D3_Camera_Scl_Set_f64(Camera(), 3, 3);
    services_.script = {{{500 + c.x, 300 + c.y}}};
    services_.at = 0;
    controller_->ViewportMouseWheel(120, 9999, 9999);  // the arguments are not used
    const double s = VP2D3_Camera_Scl_Get_X_f64(Camera());
    if (c.zooms) EXPECT_NEAR(s, 3 * 0.88, 1e-12) << c.x << "," << c.y;
    else EXPECT_DOUBLE_EQ(s, 3.0) << c.x << "," << c.y;
  }
  // Towards the user zooms out.
  VP2D3_Camera_Scl_Set_f64(Camera(), 3, 3);
  services_.script = {{{560, 340}}};
  services_.at = 0;
  controller_->ViewportMouseWheel(-120, 0, 0);
  EXPECT_NEAR(VP2D3_Camera_Scl_Get_X_f64(Camera()), 3 * 1.12, 1e-12);
}

TEST_F(ControllerTest, HugeWheelTurnMagnifiesWithoutMirroring) {
  services_.origin = {500, 300};
  for (int delta : {1000, 1200, 120000, 2147483647}) {
    VP2D3_Camera_Scl_Set_f64(Camera(), 3, 3);
    services_.script = {{{560, 340}}};
    services_.at = 0;
    controller_->ViewportMouseWheel(delta, 0, 0);
    EXPECT_GT(VP2D3_Camera_Scl_Get_X_f64(Camera()), 0.0) << delta;
    EXPECT_LT(VP2D3_Camera_Scl_Get_X_f64(Camera()), 3.0) << delta;
  }
}

TEST_F(ControllerTest, WheelInViewModeThreeZoomsAboutTheMiddlePanel) {
  services_.client = {0, 0, 1200, 800};
  controller_->Display();
  auto ref = ReferenceCamera();
  VP2D3_Screen_Set_f64(ref.get(), 1200, 800, 0, 0);
  VP2D3_Camera_DoZoom_f64(ref.get(), 120 * -0.001, 120 * -0.001, 450, 200);
  services_.script = {{{50, 200}}};
  controller_->ViewportMouseWheel(120, 0, 0);
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Pos_Get_X_f64(Camera()), VP2D3_Camera_Pos_Get_X_f64(ref.get()));
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Pos_Get_Y_f64(Camera()), VP2D3_Camera_Pos_Get_Y_f64(ref.get()));
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_X_f64(Camera()), VP2D3_Camera_Scl_Get_X_f64(ref.get()));
}

TEST_F(ControllerTest, LeftDragPansWithTheMouse) {
  renderer_->view_mode = 0;
  services_.script = {{{100, 100}, true},
                      {{110, 100}, true},
                      {{110, 100}, true},  // no move: the loop idles
                      {{110, 120}, true},
                      {{110, 120}, false}};
  controller_->ViewportMouseDown(30, 30);
  auto ref = ReferenceCamera();
  const double k = 1.0 / 80;
  VP2D3_Camera_DoPan_f64(ref.get(), -10 * k, 0);
  VP2D3_Camera_DoPan_f64(ref.get(), -0.0 * k, 20 * k);
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Pos_Get_X_f64(Camera()), VP2D3_Camera_Pos_Get_X_f64(ref.get()));
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Pos_Get_Y_f64(Camera()), VP2D3_Camera_Pos_Get_Y_f64(ref.get()));
  EXPECT_NE(VP2D3_Camera_Pos_Get_X_f64(Camera()), 0.0);
  EXPECT_EQ(services_.idles, 1);
  EXPECT_TRUE(services_.warps.empty());
}

TEST_F(ControllerTest, RightDragZoomsAboutThePressAndPutsTheCursorBack) {
  renderer_->view_mode = 0;
  services_.script = {{{100, 100}, false, true}, {{100, 104}, false, true}, {{100, 100}, false, false}};
  controller_->ViewportMouseDown(40, 20);
  auto ref = ReferenceCamera();
  const double f = 4 * (-10) * (1.0 / 80);
  VP2D3_Camera_DoZoom_f64(ref.get(), f, f, 40, 20);
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_X_f64(Camera()), VP2D3_Camera_Scl_Get_X_f64(ref.get()));
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Pos_Get_X_f64(Camera()), VP2D3_Camera_Pos_Get_X_f64(ref.get()));
  EXPECT_LT(VP2D3_Camera_Scl_Get_X_f64(Camera()), 3.0);  // moving down zooms in
  ASSERT_EQ(services_.warps.size(), 1u);
  EXPECT_EQ(services_.warps[0], (kestrum::ui::Point{100, 100}));
}

TEST_F(ControllerTest, FastRightDragDownMagnifiesWithoutMirroring) {
  // A step of a tenth of the viewport height or more between two polls
  // would take the factor 1 + f to 0 or below and mirror the picture.
  renderer_->view_mode = 0;
  for (int dy : {8, 40, 160}) {  // 80 pixels high: f = -1, -5, -20
    VP2D3_Camera_Scl_Set_f64(Camera(), 3, 3);
    services_.script = {{{100, 100}, false, true}, {{100, 100 + dy}, false, true}, {{100, 100}, false, false}};
    services_.at = 0;
    controller_->ViewportMouseDown(40, 20);
    const double s = VP2D3_Camera_Scl_Get_X_f64(Camera());
    EXPECT_GT(s, 0.0) << dy;
    EXPECT_LT(s, 3.0) << dy;
    EXPECT_EQ(s, VP2D3_Camera_Scl_Get_Y_f64(Camera())) << dy;
  }
}

TEST_F(ControllerTest, PressWithoutButtonsReturnsAtOnce) {
  services_.script = {{{100, 100}}, {{300, 300}}};
  controller_->ViewportMouseDown(10, 10);
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Pos_Get_X_f64(Camera()), 0.0);
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_X_f64(Camera()), 3.0);
}

TEST_F(ControllerTest, CloseQuestionStates) {
  // Saved: no question.
  controller_->saved_count = renderer_->render_count;
  EXPECT_EQ(controller_->CanCloseApp(), 1u);
  EXPECT_TRUE(dialogs_.questions.empty());

  // Unsaved: Cancel and any other answer keep the program open.
  controller_->saved_count = renderer_->render_count - 1;
  for (auto a : {kAnswerCancel, kAnswerOther}) {
    dialogs_.answers = {a};
    EXPECT_EQ(controller_->CanCloseApp(), 0u);
  }
  ASSERT_EQ(dialogs_.questions.size(), 2u);
  EXPECT_EQ(dialogs_.questions[0], "Kestrum: Do you want to save Normal?");

  // No closes, and a second close without changes asks nothing.
  dialogs_.answers = {kAnswerNo};
  EXPECT_EQ(controller_->CanCloseApp(), 1u);
  EXPECT_EQ(controller_->saved_count, renderer_->render_count);
  EXPECT_EQ(controller_->CanCloseApp(), 1u);
  EXPECT_EQ(dialogs_.questions.size(), 3u);

  // Yes, then a cancelled save dialog: stays open and still unsaved.
  controller_->saved_count = renderer_->render_count - 1;
  dialogs_.answers = {kAnswerYes};
  dialogs_.save_names = {""};
  EXPECT_EQ(controller_->CanCloseApp(), 0u);
  EXPECT_NE(controller_->saved_count, renderer_->render_count);
  EXPECT_EQ(dialogs_.save_requests.size(), 1u);

  // Yes and a real save: the file is written and the program may close.
  const fs::path out = fs::path(testing::TempDir()) / "kestrum_close_normal.png";
  fs::remove(out);
  dialogs_.answers = {kAnswerYes};
  dialogs_.save_names = {out.string()};
  EXPECT_EQ(controller_->CanCloseApp(), 1u);
  EXPECT_EQ(controller_->saved_count, renderer_->render_count);
  EXPECT_TRUE(fs::exists(out));
  fs::remove(out);
}

// The save writes the renderer's own map, the one the user chose to save: a
// change while the dialog was open (a reload, a setting) writes nothing, a
// message names the file and the reason, and the map stays unsaved.
TEST_F(ControllerTest, SaveWritesTheRendererMapUnlessItChangedWhileTheDialogWasOpen) {
  const float height = renderer_->max_height, range = renderer_->max_height_range, radius = renderer_->pixel_radius;
  const fs::path out = fs::path(testing::TempDir()) / "kestrum_saved_live.png";
  fs::remove(out);
  controller_->saved_count = renderer_->render_count + 1;
  dialogs_.save_names = {out.string()};
  dialogs_.while_saving = [this] { ZTD2NSettings_Sliders_Set(renderer_, -0.4f, 1.0f, 0.03f); };
  dialogs_.messages.clear();
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);
  dialogs_.while_saving = nullptr;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_NE(controller_->saved_count, renderer_->render_count);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find(out.string()), std::string::npos) << dialogs_.messages[0];
  EXPECT_NE(dialogs_.messages[0].find("changed while the dialog was open"), std::string::npos) << dialogs_.messages[0];

  dialogs_.save_names = {out.string()};
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);  // the changed map, now unchanged
  EXPECT_EQ(controller_->saved_count, renderer_->render_count);
  _ZTAPP_TEXTURE2D* saved = nullptr;
  ASSERT_EQ(ZTAppImageIO_LoadFromFileW(&saved, out.wstring().c_str()), 0);
  const _ZTAPP_TEXTURE2D* map = renderer_->normal_texture;
  ASSERT_EQ(saved->width, map->width);
  ASSERT_EQ(saved->height, map->height);
  const float* f = reinterpret_cast<const float*>(map->pixels);
  size_t differing = 0;
  for (size_t i = 0; i < size_t{map->width} * map->height * 3; ++i)
    differing += saved->pixels[i] != zt_kernel::Cv<uint8_t>(f[i]);
  EXPECT_EQ(differing, 0u);
  ZTAppTexture2D_Release(saved);
  fs::remove(out);
  ZTD2NSettings_Sliders_Set(renderer_, height, range, radius);
}

TEST_F(ControllerTest, SaveNormalRemembersTheGenerationOnlyWhenWritten) {
  controller_->saved_count = renderer_->render_count + 7;
  dialogs_.save_names = {""};
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);
  EXPECT_NE(controller_->saved_count, renderer_->render_count);

  const fs::path out = fs::path(testing::TempDir()) / "kestrum_saved_normal";  // no extension: .bmp
  fs::remove(fs::path(out.string() + ".bmp"));
  dialogs_.save_names = {out.string() + ".bmp"};
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);
  EXPECT_EQ(controller_->saved_count, renderer_->render_count);
  EXPECT_TRUE(fs::exists(out.string() + ".bmp"));
  fs::remove(out.string() + ".bmp");

  ASSERT_EQ(dialogs_.save_requests.size(), 2u);
  const auto& request = dialogs_.save_requests[0];
  // The classic filters first, the 16-bit and float ones after them, then height in alpha.
  EXPECT_EQ(request.filter, std::string(ZTAPP_IMAGEIO_SAVE_FILTER) + "|" + ZTAPP_IMAGEIO_SAVE_DEEP_FILTERS + "|" +
                                ZTAPP_IMAGEIO_SAVE_ALPHA_FILTER);
  EXPECT_EQ(request.filter_index, 2);
  EXPECT_EQ(request.default_ext, "bmp");
  EXPECT_TRUE(request.overwrite_prompt);
}

TEST_F(ControllerTest, SaveThroughDeepFiltersWritesSixteenBitAndFloat) {
  // (filter, name, bytes per sample read back by libtiff / the PNG header)
  struct Case {
    int filter;
    const char* name;
    const char* magic;  // first bytes of the file
    int bits;           // bit depth the file declares
  };
  const Case cases[] = {
      {5, "kestrum_deep16.png", "\x89PNG", 16},
      {6, "kestrum_deep16.tif", "II*", 16},
      {7, "kestrum_deep32.tiff", "II*", 32},
      {5, "kestrum_deep8.bmp", "BM", 8},  // a deep filter with a .bmp name: the classic save
      {4, "kestrum_deep8.png", "\x89PNG", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = fs::path(testing::TempDir()) / c.name;
    fs::remove(out);
    dialogs_.save_filter = c.filter;
    dialogs_.save_names = {out.string()};
    controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);
    EXPECT_EQ(controller_->saved_count, renderer_->render_count);
    std::FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[64] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    ASSERT_GE(n, 30u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head), std::strlen(c.magic)), c.magic);
    if (head[0] == 0x89) {
      EXPECT_EQ(head[24], c.bits);  // IHDR bit depth
    }
    // Read back by the program's own reader: a flat normal in the middle.
    _ZTAPP_TEXTURE2D* back = nullptr;
    ASSERT_EQ(ZTAppImageIO_LoadFromFileW(&back, out.wstring().c_str()), 0);
    EXPECT_EQ(back->format, c.bits == 8 ? uint32_t(ZTAPP_TEXTURE2D_RGB_U8) : uint32_t(ZTAPP_TEXTURE2D_RGB_F32));
    ZTAppTexture2D_Release(back);
    fs::remove(out);
  }
  dialogs_.save_filter = 0;
  ASSERT_GE(dialogs_.save_requests.size(), 1u);
  EXPECT_EQ(ZTAppImageIO__FilterBits(1), 8);
  EXPECT_EQ(ZTAppImageIO__FilterBits(7), 32);
}

// Every entry of the save dialog's list, by its place as the dialog reports
// it: the depth and alpha its name promises.
TEST(SaveFilters, PlacesMatchTheNames) {
  const auto entries =
      kestrum::ui::ParseFilter(std::string(ZTAPP_IMAGEIO_SAVE_FILTER) + "|" + ZTAPP_IMAGEIO_SAVE_DEEP_FILTERS + "|" +
                               ZTAPP_IMAGEIO_SAVE_ALPHA_FILTER);
  ASSERT_EQ(entries.size(), 8u);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& name = entries[i].name;
    const int index = int(i) + 1;
    const int bits = name.find("16-bit") != std::string::npos ? 16 : name.find("32-bit") != std::string::npos ? 32 : 8;
    EXPECT_EQ(ZTAppImageIO__FilterBits(index), bits) << name;
    EXPECT_EQ(ZTAppImageIO__FilterAlpha(index), name.rfind("PNG with height in alpha", 0) == 0) << name;
  }
  EXPECT_EQ(ZTAppImageIO__FilterBits(0), 8);
  EXPECT_EQ(ZTAppImageIO__FilterBits(9), 8);
  EXPECT_FALSE(ZTAppImageIO__FilterAlpha(9));
}

TEST_F(ControllerTest, SaveWithHeightInAlphaWritesTheRendererHeights) {
  const uint32_t resolution = renderer_->resolution;
  ZTD2NSettings_Resolution_Set(renderer_, 6);
  const fs::path rgba = fs::path(testing::TempDir()) / "kestrum_alpha.png";
  const fs::path plain = fs::path(testing::TempDir()) / "kestrum_alpha_plain.png";
  const fs::path other = fs::path(testing::TempDir()) / "kestrum_alpha.bmp";
  for (const fs::path& p : {rgba, plain, other}) fs::remove(p);
  dialogs_.save_filter = 8;
  dialogs_.save_names = {rgba.string(), other.string()};
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);
  EXPECT_EQ(controller_->saved_count, renderer_->render_count);
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);  // a .bmp name: the classic save
  dialogs_.save_filter = 4;
  dialogs_.save_names = {plain.string()};
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);
  dialogs_.save_filter = 0;
  ASSERT_EQ(dialogs_.save_requests.size(), 3u);
  EXPECT_EQ(dialogs_.save_requests[0].filter, std::string(ZTAPP_IMAGEIO_SAVE_FILTER) + "|" +
                                                  ZTAPP_IMAGEIO_SAVE_DEEP_FILTERS + "|" +
                                                  ZTAPP_IMAGEIO_SAVE_ALPHA_FILTER);
  EXPECT_EQ(std::string(ZTAPP_IMAGEIO_SAVE_ALPHA_FILTER).rfind("PNG with height in alpha", 0), 0u);

  PngSamples a, p;
  ASSERT_TRUE(ReadPngSamples(rgba.string(), &a));
  ASSERT_TRUE(ReadPngSamples(plain.string(), &p));
  EXPECT_EQ(a.colour_type, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(a.bit_depth, 8);
  ASSERT_EQ(a.width, 64u);
  ASSERT_EQ(a.height, 64u);
  _ZTAPP_TEXTURE2D* heights = nullptr;
  ASSERT_EQ(renderer_->HeightTexture_Get(&heights), 0);
  const float* h = reinterpret_cast<const float*>(heights->pixels);
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const size_t k = size_t(y) * 64 + x;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(a.samples[k * 4 + c], p.samples[k * 3 + c]);
      const float v = h[size_t(63 - y) * 64 + x];  // texture rows bottom first
      const uint8_t want = !(v > 0.0f) ? 0 : v >= 1.0f ? 255 : uint8_t(v * 255.99998474121094f);
      ASSERT_EQ(a.samples[k * 4 + 3], want) << x << "," << y;
    }
  ZTAppTexture2D_Release(heights);
  std::FILE* f = std::fopen(other.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'B');
  std::fclose(f);
  for (const fs::path& q : {rgba, plain, other}) fs::remove(q);

  // The map changes while the dialog is open (a reload, a setting): the
  // heights would belong to another map than the colours; nothing is
  // written, a message names the file and the reason, the map stays unsaved.
  controller_->saved_count = renderer_->render_count + 1;
  dialogs_.save_filter = 8;
  dialogs_.save_names = {rgba.string()};
  dialogs_.while_saving = [this] { renderer_->normal_dirty = 1; };
  dialogs_.messages.clear();
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);
  dialogs_.while_saving = nullptr;
  dialogs_.save_filter = 0;
  EXPECT_FALSE(fs::exists(rgba));
  EXPECT_NE(controller_->saved_count, renderer_->render_count);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find(rgba.string()), std::string::npos) << dialogs_.messages[0];
  EXPECT_NE(dialogs_.messages[0].find("changed while the dialog was open"), std::string::npos) << dialogs_.messages[0];
  ZTD2NSettings_Resolution_Set(renderer_, resolution);
}

TEST_F(ControllerTest, GreenDownFlipsTheSavedMapsGreen) {
  _ZTAPP_TEXTURE2D* up = nullptr;
  ASSERT_EQ(renderer_->NormalTexture_Get(&up), 0);
  const uint32_t count = renderer_->render_count;
  controller_->GreenDown_Set(1);
  EXPECT_EQ(renderer_->green_down, 1u);
  _ZTAPP_TEXTURE2D* down = nullptr;
  ASSERT_EQ(renderer_->NormalTexture_Get(&down), 0);
  EXPECT_GT(renderer_->render_count, count);  // a new generation: unsaved again
  const float* u = reinterpret_cast<const float*>(up->pixels);
  const float* d = reinterpret_cast<const float*>(down->pixels);
  const size_t n = size_t(up->width) * up->height * 3;
  for (size_t i = 0; i < n; i += 97) {
    EXPECT_EQ(d[i], i % 3 == 1 ? 1.0f - u[i] : u[i]) << i;
  }
  const uint32_t again = renderer_->render_count;
  controller_->GreenDown_Set(1);  // no change: nothing regenerated
  _ZTAPP_TEXTURE2D* same = nullptr;
  ASSERT_EQ(renderer_->NormalTexture_Get(&same), 0);
  EXPECT_EQ(renderer_->render_count, again);
  controller_->GreenDown_Set(0);
  EXPECT_EQ(renderer_->green_down, 0u);
  ZTAppTexture2D_Release(up);
  ZTAppTexture2D_Release(down);
  ZTAppTexture2D_Release(same);
}

TEST_F(ControllerTest, RefusedSaveThrowsAndStaysUnsaved) {
  // The write error reaches the event boundary; the normal map copy is
  // released on the way (the sanitizer build checks for the leak).
  const std::string unwritable = (fs::path(testing::TempDir()) / "kestrum_no_such_dir" / "n.png").string();
  controller_->saved_count = renderer_->render_count + 1;
  dialogs_.save_names = {unwritable};
  EXPECT_ANY_THROW(controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL));
  EXPECT_NE(controller_->saved_count, renderer_->render_count);

  dialogs_.answers = {kAnswerYes};
  dialogs_.save_names = {unwritable};
  EXPECT_ANY_THROW(controller_->CanCloseApp());
  EXPECT_NE(controller_->saved_count, renderer_->render_count);
}

TEST_F(ControllerTest, NamesNoFormatOwnsAreRefusedWithAMessage) {
  // The save and the close question: a message box names the file and the
  // reason, nothing is written and the map stays unsaved.
  const fs::path dir = testing::TempDir();
  for (const char* file : {"n6.tga", "n8.tif", "n7.tiff"}) {
    const fs::path out = dir / file;
    fs::remove(out);
    dialogs_.messages.clear();
    controller_->saved_count = renderer_->render_count + 1;
    dialogs_.save_names = {out.string()};
    controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);
    dialogs_.answers = {kAnswerYes};
    dialogs_.save_names = {out.string()};
    EXPECT_EQ(controller_->CanCloseApp(), 0u) << file;
    EXPECT_NE(controller_->saved_count, renderer_->render_count) << file;
    EXPECT_FALSE(fs::exists(out)) << file;
    const std::string expect = "cannot write " + out.string() + ": the name must end in .png, .jpg, .jpeg or .bmp";
    EXPECT_EQ(dialogs_.messages, (std::vector<std::string>{expect, expect})) << file;
  }
}

TEST_F(ControllerTest, SaveDialogStartsAtTheOpenedPicture) {
  // Nothing opened yet: the working folder and no name.
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);
  ASSERT_EQ(dialogs_.save_requests.size(), 1u);
  EXPECT_EQ(dialogs_.save_requests[0].initial_folder, "");
  EXPECT_EQ(dialogs_.save_requests[0].initial_name, "");

  _ZTAPP_TEXTURE2D* t = ZTAppTexture2D_Create(nullptr, 4, 4, ZTAPP_TEXTURE2D_RGB_U8);
  ASSERT_NE(t, nullptr);
  const fs::path dir = fs::path(testing::TempDir()) / "kestrum pictures";
  fs::create_directories(dir);
  const fs::path pic = dir / "rock.wall.jpg";
  ASSERT_EQ(ZTAppImageIO_SaveToFileW(t, pic.wstring().c_str()), 0);
  ZTAppTexture2D_Release(t);

  // A refused picture leaves the start of the save dialog as it was.
  dialogs_.open_names = {(dir / "missing.png").string()};
  EXPECT_ANY_THROW(controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT));
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);
  EXPECT_EQ(dialogs_.save_requests.back().initial_name, "");

  dialogs_.open_names = {pic.string()};
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT);
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL);
  EXPECT_EQ(dialogs_.save_requests.back().initial_folder, dir.string());
  EXPECT_EQ(dialogs_.save_requests.back().initial_name, "rock.wall_normal");
  fs::remove_all(dir);

  controller_.reset();
  delete shared_renderer_;
  shared_renderer_ = new T_ZTD2NRenderer();
}

TEST_F(ControllerTest, OpenHeightLoadsThePicture) {
  // A 6 x 4 picture written by the real codec.
  _ZTAPP_TEXTURE2D* t = ZTAppTexture2D_Create(nullptr, 6, 4, ZTAPP_TEXTURE2D_RGB_U8);
  ASSERT_NE(t, nullptr);
  for (uint32_t i = 0; i < 6 * 4 * 3; ++i) t->pixels[i] = uint8_t(i * 7);
  const fs::path pic = fs::path(testing::TempDir()) / "kestrum_open_height.png";
  ASSERT_EQ(ZTAppImageIO_SaveToFileW(t, pic.wstring().c_str()), 0);
  ZTAppTexture2D_Release(t);

  // Cancel: nothing changes.
  const uint32_t w_before = renderer_->depth_texture->width;
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT);
  EXPECT_EQ(renderer_->depth_texture->width, w_before);

  dialogs_.open_names = {pic.string()};
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT);
  EXPECT_EQ(renderer_->depth_texture->width, 6u);
  EXPECT_EQ(renderer_->depth_texture->height, 4u);
  ASSERT_EQ(dialogs_.open_requests.size(), 2u);
  EXPECT_EQ(dialogs_.open_requests[0].filter,
            std::string(ZTAPP_IMAGEIO_OPEN_FILTER) + "|" + ZTAPP_IMAGEIO_OPEN_EXR_FILTER);  // classic first
  EXPECT_TRUE(dialogs_.open_requests[0].must_exist);
  fs::remove(pic);

  // An unreadable picture: the error passes out to the event boundary.
  const fs::path bad = fs::path(testing::TempDir()) / "kestrum_not_a_picture.png";
  if (FILE* f = std::fopen(bad.c_str(), "wb")) {
    std::fputs("this is not a picture", f);
    std::fclose(f);
  }
  dialogs_.open_names = {bad.string()};
  EXPECT_ANY_THROW(controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT));
  EXPECT_EQ(renderer_->depth_texture->width, 6u);
  fs::remove(bad);

  // Back to the hemisphere for the other tests.
  controller_.reset();
  delete shared_renderer_;
  shared_renderer_ = new T_ZTD2NRenderer();
}

// A w x h picture written by the real codec.
void SavePicture(const fs::path& path, uint32_t w, uint32_t h) {
  _ZTAPP_TEXTURE2D* t = ZTAppTexture2D_Create(nullptr, w, h, ZTAPP_TEXTURE2D_RGB_U8);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(ZTAppImageIO_SaveToFileW(t, path.wstring().c_str()), 0);
  ZTAppTexture2D_Release(t);
}

TEST_F(ControllerTest, OpenedPicturesAreFollowedAndReloaded) {
  const fs::path dir = fs::path(testing::TempDir()) / "kestrum_reload";
  fs::create_directories(dir);
  const fs::path pic = dir / "relief.png";
  SavePicture(pic, 6, 4);
  EXPECT_EQ(controller_->reload_on_change, 1u);
  EXPECT_EQ(controller_->HeightFile_Reload(), -1) << "nothing opened yet";
  EXPECT_EQ(controller_->height_watch, nullptr);

  // Opened through the dialog, or by name (a drop, the command line): watched.
  dialogs_.open_names = {pic.string()};
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT);
  EXPECT_EQ(controller_->height_path, pic.string());
  ASSERT_NE(controller_->height_watch, nullptr);
  EXPECT_EQ(controller_->height_watch->path(), pic.string());
  fs::current_path(dir);
  ASSERT_EQ(controller_->OpenHeightFile("relief.png"), 0);
  EXPECT_EQ(controller_->height_path, pic.string()) << "a relative name is kept as an absolute one";
  EXPECT_EQ(ZT_WideToUtf8(ZTAppImageIO_DialogGetPictureW().c_str()), pic.string()) << "Save As starts beside it";
  EXPECT_EQ(controller_->OpenHeightFile("relief.txt"), -1);
  EXPECT_EQ(controller_->height_path, pic.string());

  // Rewritten: read again, camera kept.
  VP2D3_Camera_DoPan_f64(Camera(), 0.25, 0.125);
  const double cx = VP2D3_Camera_Pos_Get_X_f64(Camera()), sx = VP2D3_Camera_Scl_Get_X_f64(Camera());
  SavePicture(pic, 8, 2);
  EXPECT_EQ(controller_->HeightFile_Reload(), 0);
  EXPECT_EQ(renderer_->depth_texture->width, 8u);
  EXPECT_EQ(VP2D3_Camera_Pos_Get_X_f64(Camera()), cx);
  EXPECT_EQ(VP2D3_Camera_Scl_Get_X_f64(Camera()), sx);

  // Not readable yet (cut short, or gone): the picture stays, nothing is said.
  for (const char* content : {"\x89PNG\r\n", ""}) {
    if (FILE* f = std::fopen(pic.c_str(), "wb")) {
      std::fputs(content, f);
      std::fclose(f);
    }
    EXPECT_EQ(controller_->HeightFile_Reload(), -1);
    EXPECT_EQ(renderer_->depth_texture->width, 8u);
  }
  fs::remove(pic);
  EXPECT_EQ(controller_->HeightFile_Reload(), -1);
  EXPECT_TRUE(dialogs_.messages.empty());

  // "Reload On Change" off stops watching; on again reads the file at once.
  controller_->ReloadOnChange_Set(0);
  EXPECT_EQ(controller_->height_watch, nullptr);
  SavePicture(pic, 3, 5);
  EXPECT_EQ(renderer_->depth_texture->width, 8u);
  controller_->ReloadOnChange_Set(1);
  EXPECT_NE(controller_->height_watch, nullptr);
  EXPECT_EQ(renderer_->depth_texture->width, 3u);
  // Off, a picture opened now is not watched.
  controller_->ReloadOnChange_Set(0);
  ASSERT_EQ(controller_->OpenHeightFile(pic.string()), 0);
  EXPECT_EQ(controller_->height_watch, nullptr);

  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  controller_.reset();
  delete shared_renderer_;
  shared_renderer_ = new T_ZTD2NRenderer();
}

TEST_F(ControllerTest, YesNoCancelMapsTheAnswers) {
  struct Case {
    kestrum::ui::Answer a;
    uint32_t expect;
  } cases[] = {{kAnswerYes, 0}, {kAnswerNo, 1}, {kAnswerCancel, 2}, {kAnswerOther, 3}};
  for (const Case& c : cases) {
    dialogs_.answers = {c.a};
    EXPECT_EQ(ZTAppDialogsYesNoCancel(L"Kestrum", L"Sure?"), c.expect);
  }
  EXPECT_EQ(dialogs_.questions.back(), "Kestrum: Sure?");
}

}  // namespace

namespace {

// A black w x h PNG in the temporary folder.
fs::path BlackPicture(uint32_t w, uint32_t h, const char* name) {
  _ZTAPP_TEXTURE2D* t = ZTAppTexture2D_Create(nullptr, w, h, ZTAPP_TEXTURE2D_RGB_U8);
  const fs::path pic = fs::path(testing::TempDir()) / name;
  EXPECT_EQ(ZTAppImageIO_SaveToFileW(t, pic.wstring().c_str()), 0);
  ZTAppTexture2D_Release(t);
  return pic;
}

TEST_F(ControllerTest, ConversionOptionsBudgetTheirMapAndKeepTheCamera) {
  const fs::path pic = BlackPicture(40, 30, "kestrum_options_budget.png");

  T_ZTD2NRenderer fresh;
  T_ZTD2NUserInterfaces c(nullptr, nullptr, nullptr, &fresh);
  ASSERT_EQ(c.ConversionOption_Set(ZTD2N_SETTINGS_OPTION_KEEP_PICTURE_SIZE, 1), 0);
  // Enough for the picture's own 40 x 30 map, not for the 512 x 512 one.
  ZTAppImageIO__MemoryBudget_Set(ZTAppImageIO__HeightMapPlanBytes(40, 30, 0, ZTD2NSettings_LoadPlan(&fresh)));
  dialogs_.open_names = {pic.string()};
  c.MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT);
  ASSERT_EQ(fresh.depth_texture->width, 40u);
  ASSERT_NE(fresh.normal_texture, nullptr);
  EXPECT_EQ(fresh.normal_texture->height, 30u);
  // Shown with the picture's aspect.
  const _VP2D3_VIEWPORT_F64* camera = c.viewport->camera_view->camera_record;
  EXPECT_EQ(VP2D3_World_Scl_Get_Y_f64(camera), 0.75);

  // The map's size changes, the camera stays; the square map fills the unit square again.
  VP2D3_Camera_Set_f64(c.viewport->camera_view->camera_record, 2, 2, 0, 0.1, 0.2);
  ASSERT_EQ(c.ConversionOption_Set(ZTD2N_SETTINGS_OPTION_KEEP_PICTURE_SIZE, 0), 0);
  EXPECT_EQ(fresh.normal_texture->height, 512u);
  EXPECT_EQ(VP2D3_World_Scl_Get_Y_f64(camera), 1.0);
  EXPECT_EQ(VP2D3_Camera_Scl_Get_X_f64(camera), 2.0);
  EXPECT_EQ(VP2D3_Camera_Pos_Get_Y_f64(camera), 0.2);

  for (int via_dialog : {1, 0}) {
    try {
      if (via_dialog) {
        dialogs_.open_names = {pic.string()};
        c.MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT);
      } else {
        c.OpenHeightFile(pic.string());
      }
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("memory budget"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(c.ConversionOption_Set(7, 1), -1);
  ZTAppImageIO__MemoryBudget_Set(0);
  fs::remove(pic);
}

TEST_F(ControllerTest, OpenHeightOverTheMemoryBudgetKeepsThePicture) {
  const fs::path pic = BlackPicture(6, 4, "kestrum_over_budget.png");

  // Fits alone, not with the normal map of the chosen resolution (512 x 512).
  ZTAppImageIO__MemoryBudget_Set(ZTAppImageIO__HeightMapBytes(6, 4, 0, 0));
  const _ZTAPP_TEXTURE2D* before = renderer_->depth_texture;
  dialogs_.open_names = {pic.string()};
  try {
    controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(pic.string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("memory budget"), std::string::npos) << e.what();
  }
  EXPECT_EQ(renderer_->depth_texture, before);
  ZTAppImageIO__MemoryBudget_Set(0);
  fs::remove(pic);
}

}  // namespace
