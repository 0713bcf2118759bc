// The settings panel the controller builds: its rollouts, controls, texts and
// painters, the handlers that write the renderer's settings, and the handlers
// detached by the destructor. No window: the controls are changed directly.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>

#include "app/zt_d2n_ui.h"
#include "renderer/zt_d2n_renderer.h"
#include "rui/rui_controls.h"
#include "rui/rui_panel.h"
#include "rui/rui_valuecontrols.h"
#include "rui/win/ruiwin.h"
#include "tests/app/app_fakes.h"

namespace {

using Painter = void (*)(TRUI_Control*, void*);

// Each test builds a fresh controller over a fresh renderer with fake services and dialogs
// installed, so handlers fired in one test cannot touch another test's state.
class SettingsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrum::ui::SetServices(&services_);
    kestrum::ui::SetDialogs(&dialogs_);
    renderer_ = std::make_unique<T_ZTD2NRenderer>();
    // The unique_ptr takes what CreateNew returns. The controller keeps the raw renderer pointer,
    // so the renderer is destroyed after it.
    c_.reset(T_ZTD2NUserInterfaces::CreateNew(nullptr, nullptr, nullptr, renderer_.get()));
    // The height view regenerates nothing, so a marked map stays marked.
    renderer_->view_mode = 0;
  }
  void TearDown() override {
    // The controller goes first, since its destructor detaches the control handlers while the
    // renderer it points at still exists. The service hooks are cleared last.
    c_.reset();
    renderer_.reset();
    kestrum::ui::SetServices(nullptr);
    kestrum::ui::SetDialogs(nullptr);
  }

  FakeServices services_;
  FakeDialogs dialogs_;
  std::unique_ptr<T_ZTD2NRenderer> renderer_;
  std::unique_ptr<T_ZTD2NUserInterfaces> c_;
};

// The panel must be the one the host returns, with the three rollouts in this order, all rolled
// down and drawn by the ruiwin painters.
TEST_F(SettingsPanelTest, RolloutsInOrderWithNamesHeightsAndPainters) {
  ASSERT_NE(c_->rui_host, nullptr);
  TRUI_Panel* panel = c_->rui_panel;
  ASSERT_EQ(panel, c_->rui_host->RUIPanel_Get());
  EXPECT_EQ(panel->paint_proc, static_cast<Painter>(ruiwin_DrawPanel));
  struct Case {
    TRUI_Rollout* rollout;
    const wchar_t* name;
    int height;
  } cases[] = {{c_->rollout_render, L"Render Settings", 160},
               {c_->rollout_normal, L"Normal Settings", 240},
               {c_->rollout_updates, L"Updates", 190}};
  ASSERT_EQ(panel->RolloutsCount(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(panel->GetRollout(i), cases[i].rollout) << i;
    EXPECT_EQ(cases[i].rollout->GetName(), cases[i].name);
    EXPECT_EQ(cases[i].rollout->GetHeight(), cases[i].height);
    EXPECT_TRUE(cases[i].rollout->RolledDown());
    EXPECT_EQ(cases[i].rollout->paint_proc, static_cast<Painter>(ruiwin_DrawRollout));
  }
}

TEST_F(SettingsPanelTest, ControlsTheirPlacesTextsAndPainters) {
  struct Case {
    TRUI_CustomUI* control;
    TRUI_Rollout* rollout;
    int left, top;
    unsigned width, height;  // 0: the toolkit's default height
    const wchar_t* text;     // button or group box name; null for bars
    Painter painter;
  } cases[] = {
      {c_->height_box, c_->rollout_normal, 20, 15, 350, 120, L"Height", ruiwin_DrawGroupBox},
      {c_->sample_box, c_->rollout_normal, 20, 150, 350, 70, L"Sample", ruiwin_DrawGroupBox},
      {c_->value_label, c_->rollout_normal, 40, 35, 100, 20, L"            Value : ", ruiwin_DrawButton_Label},
      {c_->value_text, c_->rollout_normal, 160, 35, 150, 20, L"1.000000", ruiwin_DrawButton_Label},
      {c_->scale_label, c_->rollout_normal, 40, 85, 100, 20, L"            Scale : ", ruiwin_DrawButton_Label},
      {c_->scale_text, c_->rollout_normal, 160, 85, 150, 20, L"0.500000", ruiwin_DrawButton_Label},
      {c_->radius_label, c_->rollout_normal, 40, 170, 100, 20, L"           Radius : ", ruiwin_DrawButton_Label},
      {c_->radius_text, c_->rollout_normal, 160, 170, 150, 20, L"0.000074", ruiwin_DrawButton_Label},
      {c_->value_bar, c_->rollout_normal, 35, 55, 320, 0, nullptr, ruiwin_DrawTrackBar},
      {c_->scale_bar, c_->rollout_normal, 35, 105, 320, 0, nullptr, ruiwin_DrawTrackBar},
      {c_->radius_bar, c_->rollout_normal, 35, 190, 320, 0, nullptr, ruiwin_DrawTrackBar},
      {c_->resolution_group, c_->rollout_render, 20, 20, 350, 120, nullptr, ruiwin_DrawRadioGroup},
      {c_->version_box, c_->rollout_updates, 20, 15, 350, 160, L"Version", ruiwin_DrawGroupBox},
      {c_->current_version_text, c_->rollout_updates, 20, 40, 400, 20, L"Current Version : 1.0.0.2                ",
       ruiwin_DrawButton_Label},
      {c_->latest_version_text, c_->rollout_updates, 20, 80, 400, 20, L"Connecting to site ...",
       ruiwin_DrawButton_Label},
      {c_->update_button, c_->rollout_updates, 50, 110, 300, 50, L"...", ruiwin_DrawButton},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text ? std::string(k.text, k.text + std::wcslen(k.text)) : std::to_string(k.top));
    ASSERT_NE(k.control, nullptr);
    EXPECT_EQ(k.control->GetParent(), k.rollout);
    EXPECT_EQ(k.control->GetLeft(), k.left);
    EXPECT_EQ(k.control->GetTop(), k.top);
    EXPECT_EQ(k.control->GetWidth(), k.width);
    // A height of 0 in a row is compared with a default-built TRUI_TrackBar, so the toolkit's
    // default height is not written into the table.
    EXPECT_EQ(k.control->GetHeight(), k.height ? k.height : TRUI_TrackBar().GetHeight());
    EXPECT_EQ(k.control->paint_proc, k.painter);
    // Bars and the radio group have no text and are skipped. dynamic_cast picks which GetName
    // applies for buttons and group boxes.
    if (!k.text) continue;
    if (auto* b = dynamic_cast<TRUI_Button*>(k.control)) {
      EXPECT_EQ(b->GetName(), k.text);
    } else if (auto* g = dynamic_cast<TRUI_GroupBox*>(k.control)) {
      EXPECT_EQ(g->GetName(), k.text);
    }
  }
  // Creation order is the paint and hit-test order.
  const TRUI_CustomUI* normal[] = {c_->height_box,  c_->sample_box, c_->value_label,  c_->value_text,
                                   c_->scale_label, c_->scale_text, c_->radius_label, c_->radius_text,
                                   c_->value_bar,   c_->scale_bar,  c_->radius_bar};
  ASSERT_EQ(c_->rollout_normal->GetUIsCount(), 11u);
  for (unsigned i = 0; i < 11; ++i) EXPECT_EQ(c_->rollout_normal->GetUI(i), normal[i]) << i;
}

// A pointer to member ties each bar to the renderer field it drives, so one loop checks the range,
// value, default and the renderer's copy.
TEST_F(SettingsPanelTest, StartValues) {
  // Bars at 1, -1 and 0.025 in their ranges; the renderer holds the same.
  struct Case {
    TRUI_TrackBar* bar;
    float min, max, val;
    float T_ZTD2NRenderer::*member;
  } cases[] = {{c_->value_bar, -1, 1, 1, &T_ZTD2NRenderer::max_height},
               {c_->scale_bar, -1, 12, -1, &T_ZTD2NRenderer::max_height_range},
               {c_->radius_bar, 0.0001f, 1, 0.025f, &T_ZTD2NRenderer::pixel_radius}};
  for (const Case& k : cases) {
    EXPECT_EQ(k.bar->GetMin(), k.min);
    EXPECT_EQ(k.bar->GetMax(), k.max);
    EXPECT_EQ(k.bar->GetVal(), k.val);
    EXPECT_EQ(k.bar->GetDef(), k.val);
    EXPECT_EQ(renderer_.get()->*k.member, k.val);
  }
  TRUI_RadioGroup* g = c_->resolution_group;
  ASSERT_EQ(g->GetItemsCount(), 14u);
  // Item i is labelled 2 to the power i, from 1 to 8192, so the start index 9 is 512, as the
  // group's name shows.
  for (unsigned i = 0; i < 14; ++i) EXPECT_EQ(g->GetItemText(i), std::to_wstring(1u << i));
  EXPECT_EQ(g->GetColomns(), 4u);
  EXPECT_EQ(g->GetItemIndex(), 9);
  EXPECT_EQ(g->GetDefault(), 9);
  EXPECT_EQ(g->GetName(), L"Resolution(Pixel) : 512 x 512");
  EXPECT_EQ(renderer_->resolution, 9u);
  EXPECT_EQ(renderer_->depth_level, renderer_->mip_maps.levels[9]);
  // Value 0 for the resolution handler's display, then 1: two maps at start.
  EXPECT_EQ(renderer_->render_count, 2u);
}

// The texts are set to "stale" first to show that moving the scale bar rewrites all three, not
// only its own. The scale text shows 2 to the bar's value: 2 gives 4, and the start value -1 gives
// 0.5.
TEST_F(SettingsPanelTest, MovingOneBarRewritesEveryTextAndMarksTheMap) {
  for (TRUI_Button* t : {c_->value_text, c_->scale_text, c_->radius_text}) t->SetName(L"stale");
  renderer_->normal_dirty = 0;
  c_->scale_bar->SetVal(2.0f);
  EXPECT_EQ(c_->scale_text->GetName(), L"4.000000");
  EXPECT_EQ(c_->value_text->GetName(), L"1.000000");
  EXPECT_EQ(c_->radius_text->GetName(), L"0.000074");
  EXPECT_EQ(renderer_->max_height_range, 2.0f);
  EXPECT_EQ(renderer_->normal_dirty, 1u);

  struct Case {
    TRUI_TrackBar* bar;
    float v;
    TRUI_Button* text;
    const wchar_t* shown;
  } cases[] = {
      {c_->value_bar, -1, c_->value_text, L"-1.000000"},   {c_->value_bar, 0, c_->value_text, L"0.000000"},
      {c_->value_bar, 0.5f, c_->value_text, L"0.017986"},  {c_->scale_bar, 12, c_->scale_text, L"4096.000000"},
      {c_->scale_bar, 40, c_->scale_text, L"4096.000000"},  // clamped to the range
      {c_->radius_bar, 1, c_->radius_text, L"1.000000"},   {c_->radius_bar, 0.01f, c_->radius_text, L"0.000028"}};
  // A value beyond the range is clamped before the handler runs, so 40 shows the same 4096 as 12.
  for (const Case& k : cases) {
    k.bar->SetVal(k.v);
    EXPECT_EQ(k.text->GetName(), k.shown) << k.v;
  }
  // After the loop the renderer holds the last value set on each of the value and radius bars.
  EXPECT_EQ(renderer_->max_height, 0.5f);
  EXPECT_EQ(renderer_->pixel_radius, 0.01f);
}

// The texture returned by NormalTexture_Get is released at once, while the renderer's own
// normal_texture stays set for the resolution change to free.
TEST_F(SettingsPanelTest, PickingAResolution) {
  _ZTAPP_TEXTURE2D* map = nullptr;
  ASSERT_EQ(renderer_->NormalTexture_Get(&map), 0);
  ZTAppTexture2D_Release(map);
  ASSERT_NE(renderer_->normal_texture, nullptr);

  // "2048": the map is freed and made again at the new size.
  c_->resolution_group->SetItemIndex(11);
  EXPECT_EQ(renderer_->resolution, 11u);
  EXPECT_EQ(renderer_->normal_texture, nullptr);
  EXPECT_EQ(renderer_->normal_dirty, 1u);
  EXPECT_EQ(renderer_->depth_level, renderer_->mip_maps.levels[10]);
  EXPECT_EQ(c_->resolution_group->GetName(), L"Resolution(Pixel) : 2048 x 2048");

  // The current resolution again keeps the map but marks it.
  renderer_->__Render_Normal();
  _ZTAPP_TEXTURE2D* kept = renderer_->normal_texture;
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->width, 2048u);
  c_->resolution_group->SetName(L"stale");
  // The handler is called directly with the current index. It must keep the map, mark it and still
  // rewrite the group's name.
  T_ZTD2NUserInterfaces::__rui_event_OnResolutionChange__(c_.get(), c_->resolution_group);
  EXPECT_EQ(renderer_->normal_texture, kept);
  EXPECT_EQ(renderer_->normal_dirty, 1u);
  EXPECT_EQ(c_->resolution_group->GetName(), L"Resolution(Pixel) : 2048 x 2048");

  // "1" and "8192", the ends of the list.
  c_->resolution_group->SetItemIndex(0);
  EXPECT_EQ(c_->resolution_group->GetName(), L"Resolution(Pixel) : 1 x 1");
  EXPECT_EQ(renderer_->resolution, 0u);
  c_->resolution_group->SetItemIndex(13);
  EXPECT_EQ(c_->resolution_group->GetName(), L"Resolution(Pixel) : 8192 x 8192");
}

// Presses and releases in panel pixels, as the host hands them to the panel.
void Send(TRUI_Panel* panel, int32_t kind, int x, int y, int32_t param = 0) {
  // The message is zero-filled first, so fields not set here carry no stray values into the
  // panel's dispatch.
  _RUI_MESSAGE m{};
  m.kind = kind;
  m.param = param;
  m.pos = {x, y};
  panel->__ProcMessage(&m);
}

TEST_F(SettingsPanelTest, MessagesReachTheControlsWhereTheyAreDrawn) {
  TRUI_Panel* panel = c_->rui_panel;
  // The panel's 500-pixel height fixes the layout the coordinates below assume, including the
  // scroll limit at the end.
  panel->SetSize(400, 500);
  // "2048": item 11 of the 4-column grid, cell (281, 110) .. (366, 136).
  Send(panel, RUI_MSG_LBUTTONDOWN, 320, 123);
  Send(panel, RUI_MSG_LBUTTONUP, 320, 123);
  // A press and release inside the cell pick item 11, through the same handler as SetItemIndex.
  EXPECT_EQ(renderer_->resolution, 11u);
  EXPECT_EQ(c_->resolution_group->GetName(), L"Resolution(Pixel) : 2048 x 2048");

  // The Scale bar spans (35, 314) .. (355, 334): a press 76 pixels in is
  // (76 - 5) / 310 of the way from -1 to 12, then a drag of 31 pixels adds 1.3.
  Send(panel, RUI_MSG_LBUTTONDOWN, 111, 324);
  const float pressed = -1.0f + 71.0f * 13.0f / 310.0f;
  EXPECT_NEAR(renderer_->max_height_range, pressed, 1e-4f);
  Send(panel, RUI_MSG_MOUSEMOVE, 142, 300);  // off the bar: the drag goes on
  EXPECT_NEAR(renderer_->max_height_range, pressed + 1.3f, 1e-4f);
  Send(panel, RUI_MSG_LBUTTONUP, 142, 300);
  // After the release, a move over the bar changes nothing, because only a press starts a drag.
  Send(panel, RUI_MSG_MOUSEMOVE, 300, 324);
  EXPECT_NEAR(renderer_->max_height_range, pressed + 1.3f, 1e-4f);
  wchar_t shown[32];
  // The scale text must equal the renderer's computed display value printed with %f.
  std::swprintf(shown, 32, L"%f", static_cast<double>(renderer_->ui_val_MaxHeightRange_Calc()));
  EXPECT_EQ(c_->scale_text->GetName(), shown);

  // A press on the "Normal Settings" header rolls it up; the wheel scrolls
  // only while the content is taller than the panel.
  Send(panel, RUI_MSG_LBUTTONDOWN, 200, 200);
  Send(panel, RUI_MSG_LBUTTONUP, 200, 200);
  EXPECT_FALSE(c_->rollout_normal->RolledDown());
  // With Normal Settings rolled up, the Updates header rises to 213.
  EXPECT_EQ(panel->GetRolloutHeaderTop(2), 213);
  Send(panel, RUI_MSG_LBUTTONDOWN, 200, 200);
  Send(panel, RUI_MSG_LBUTTONUP, 200, 200);
  EXPECT_TRUE(c_->rollout_normal->RolledDown());
  // One notch of -120 scrolls 30 pixels. Ten notches stop at the content height minus the panel
  // height.
  Send(panel, RUI_MSG_MOUSEWHEEL, 200, 300, -120);
  EXPECT_EQ(panel->GetScrollValue(), 30u);
  Send(panel, RUI_MSG_MOUSEWHEEL, 200, 300, -1200);
  EXPECT_EQ(panel->GetScrollValue(), 170u);  // 670 - 500
}

TEST_F(SettingsPanelTest, NullUserDataDoesNothing) {
  const float range = renderer_->max_height_range;
  // Writing val and item_index directly fires no handler, so only the direct calls with null user
  // data below could change anything.
  c_->scale_bar->val = 5.0f;
  c_->resolution_group->item_index = 3;
  T_ZTD2NUserInterfaces::__rui_event_OnTrackBarsChange__(nullptr, c_->scale_bar);
  T_ZTD2NUserInterfaces::__rui_event_OnResolutionChange__(nullptr, c_->resolution_group);
  T_ZTD2NUserInterfaces::__rui_event_OnUpdateClick__(nullptr, c_->update_button);
  EXPECT_EQ(renderer_->max_height_range, range);
  EXPECT_EQ(renderer_->resolution, 9u);
  EXPECT_EQ(c_->scale_text->GetName(), L"0.500000");
}

TEST_F(SettingsPanelTest, DestructionDetachesTheChangeHandlers) {
  TRUI_TrackBar* bars[] = {c_->value_bar, c_->scale_bar, c_->radius_bar};
  TRUI_RadioGroup* group = c_->resolution_group;
  T_RuiWinWindow_D* host = c_->rui_host;
  // The controller is gone, but the bars and the group still exist with the host's panel, so they
  // can still be read and changed.
  c_.reset();
  _RUI_NOTIFYEVENT_STRUCT e;
  for (TRUI_TrackBar* b : bars) {
    b->OnChange_Get(&e);
    EXPECT_EQ(e.proc, nullptr);
    EXPECT_EQ(e.user_data, nullptr);
    b->SetVal(0.75f);  // reaches no controller
  }
  group->OnChange_Get(&e);
  EXPECT_EQ(e.proc, nullptr);
  group->SetItemIndex(2);
  // Neither change reached the renderer: resolution stays at its start value 9 and max_height at
  // 1.
  EXPECT_EQ(renderer_->resolution, 9u);
  EXPECT_EQ(renderer_->max_height, 1.0f);
  // The host and its panel outlive the controller.
  EXPECT_EQ(host->RUIPanel_Get()->RolloutsCount(), 3u);
}

TEST_F(SettingsPanelTest, WorksWithoutARenderer) {
  // With a null renderer the controller still builds the panel, and its handlers still rewrite the
  // group's name.
  T_ZTD2NUserInterfaces bare(nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(bare.rui_host, nullptr);
  EXPECT_EQ(bare.resolution_group->GetName(), L"Resolution(Pixel) : 512 x 512");
  bare.scale_bar->SetVal(3.0f);
  bare.resolution_group->SetItemIndex(4);
  EXPECT_EQ(bare.resolution_group->GetName(), L"Resolution(Pixel) : 16 x 16");
}

}  // namespace
