// The settings panel beside the viewport: three rollouts ("Render Settings",
// "Normal Settings", "Updates") in a rollout host on the settings panel's
// window, and the handlers that write the renderer's settings.
#include <cwchar>
#include <string>
#include <vector>

#include "app/zt_d2n_ui.h"
#include "app/zt_update.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_settings.h"
#include "rui/rui_controls.h"
#include "rui/rui_panel.h"
#include "rui/rui_valuecontrols.h"
#include "rui/win/ruiwin.h"

namespace {

// A float as the panel shows it: six decimals.
std::wstring ValueText(float v) {
  wchar_t text[64];
  std::swprintf(text, sizeof text / sizeof text[0], L"%f", static_cast<double>(v));
  return text;
}

// "Resolution(Pixel) : n x n" with n = 2^index (the exponent taken modulo 32).
std::wstring ResolutionText(uint32_t index) {
  const std::wstring n = std::to_wstring(uint32_t(1) << (index & 31u));
  return L"Resolution(Pixel) : " + n + L" x " + n;
}

// A new control in rollout r at (left, top), width x height set in that
// order; a height of 0 keeps the toolkit's default.
template <class T>
T* NewControl(TRUI_Rollout* r, int left, int top, unsigned width, unsigned height,
              void (*painter)(TRUI_Control*, void*)) {
  T* c = new T();
  c->SetParent(r);
  c->SetLeft(left);
  c->SetTop(top);
  c->SetWidth(width);
  if (height) c->SetHeight(height);
  c->paint_proc = painter;
  return c;
}

TRUI_Button* NewLabel(TRUI_Rollout* r, int left, int top, unsigned width, const std::wstring& text) {
  TRUI_Button* b = NewControl<TRUI_Button>(r, left, top, width, 20, ruiwin_DrawButton_Label);
  b->SetName(text);
  return b;
}

TRUI_GroupBox* NewGroupBox(TRUI_Rollout* r, int left, int top, unsigned width, unsigned height, const wchar_t* name) {
  TRUI_GroupBox* g = NewControl<TRUI_GroupBox>(r, left, top, width, height, ruiwin_DrawGroupBox);
  g->SetName(name);
  return g;
}

TRUI_TrackBar* NewTrackBar(TRUI_Rollout* r, int top, const _ZTD2N_SLIDER_RANGE& range, float def) {
  TRUI_TrackBar* t = NewControl<TRUI_TrackBar>(r, 35, top, 320, 0, ruiwin_DrawTrackBar);
  t->SetMin(range.min);
  t->SetMax(range.max);
  t->SetDef(def);
  t->ResetDefault();
  return t;
}

TRUI_Rollout* NewRollout(TRUI_Panel* panel, const wchar_t* name, unsigned height) {
  TRUI_Rollout* r = new TRUI_Rollout();
  panel->AddRollout(r);
  r->SetName(name);
  r->SetHeight(height);
  r->paint_proc = ruiwin_DrawRollout;
  return r;
}

// Hosts of controllers that are gone. The hosts (and through their panels
// every rollout and control) stay reachable until the process ends, as a
// late update check may still write their texts.
std::vector<T_RuiWinWindow_D*>& RetiredHosts() {
  static auto* hosts = new std::vector<T_RuiWinWindow_D*>();
  return *hosts;
}

}  // namespace

void T_ZTD2NUserInterfaces::__SettingsPanel_Build() {
  rui_host = T_RuiWinWindow_CreateNew();
  rui_host->Window_Set(panel_wnd);
  rui_panel = rui_host->RUIPanel_Get();
  rui_panel->paint_proc = ruiwin_DrawPanel;

  rollout_render = NewRollout(rui_panel, L"Render Settings", 160);
  rollout_normal = NewRollout(rui_panel, L"Normal Settings", 240);
  rollout_updates = NewRollout(rui_panel, L"Updates", 190);

  // "Normal Settings": frames, labels padded so that the colons line up,
  // value texts, then the bars.
  height_box = NewGroupBox(rollout_normal, 20, 15, 350, 120, L"Height");
  sample_box = NewGroupBox(rollout_normal, 20, 150, 350, 70, L"Sample");
  value_label = NewLabel(rollout_normal, 40, 35, 100, L"            Value : ");
  value_text = NewLabel(rollout_normal, 160, 35, 150, L"1.0");
  scale_label = NewLabel(rollout_normal, 40, 85, 100, L"            Scale : ");
  scale_text = NewLabel(rollout_normal, 160, 85, 150, L"1.0");
  radius_label = NewLabel(rollout_normal, 40, 170, 100, L"           Radius : ");
  radius_text = NewLabel(rollout_normal, 160, 170, 150, L"0.025");
  // The value bar starts at 0 and is moved to its start value last, which
  // fires the handler that writes every setting and text.
  value_bar = NewTrackBar(rollout_normal, 55, ZTD2N_SETTINGS_VALUE, 0.0f);
  scale_bar = NewTrackBar(rollout_normal, 105, ZTD2N_SETTINGS_SCALE, ZTD2N_SETTINGS_SCALE.start);
  radius_bar = NewTrackBar(rollout_normal, 190, ZTD2N_SETTINGS_RADIUS, ZTD2N_SETTINGS_RADIUS.start);

  // "Render Settings": one item per power of two, item i being 2^i.
  resolution_group = new TRUI_RadioGroup();
  resolution_group->SetParent(rollout_render);
  resolution_group->SetSize(350, 120);
  resolution_group->SetPos(20, 20);
  resolution_group->SetColomns(4);
  for (uint32_t i = 0; i <= ZTD2N_SETTINGS_RESOLUTION_MAX; ++i)
    resolution_group->PushBackItem(std::to_wstring(uint32_t(1) << i));
  resolution_group->SetDefault(int32_t(ZTD2N_SETTINGS_RESOLUTION_START));
  resolution_group->ResetDefault();
  resolution_group->SetName(ResolutionText(ZTD2N_SETTINGS_RESOLUTION_START));
  resolution_group->paint_proc = ruiwin_DrawRadioGroup;

  // "Updates": the update check writes the latest version and the button.
  version_box = NewGroupBox(rollout_updates, 20, 15, 350, 160, L"Version");
  current_version_text = NewLabel(rollout_updates, 20, 40, 400,
                                  L"Current Version : " + ZTD2N__VersionText(GetVersion64()) + L"                ");
  latest_version_text = NewLabel(rollout_updates, 20, 80, 400, L"Connecting to site ...");
  update_button = new TRUI_Button();
  update_button->SetParent(rollout_updates);
  update_button->SetTop(110);
  update_button->SetWidth(300);
  update_button->SetLeft(50);
  update_button->SetHeight(50);
  update_button->SetName(L"...");
  update_button->paint_proc = ruiwin_DrawButton;

  // One record, its procedure changed before each registration (the
  // controls copy it).
  _RUI_NOTIFYEVENT_STRUCT event{this, __rui_event_OnTrackBarsChange__};
  value_bar->OnChange_Set(&event);
  scale_bar->OnChange_Set(&event);
  radius_bar->OnChange_Set(&event);
  event.proc = __rui_event_OnResolutionChange__;
  resolution_group->OnChange_Set(&event);
  event.proc = __rui_event_OnUpdateClick__;
  update_button->OnClick_Set(&event);

  // Start values: the bars' values and the picked resolution go to the
  // renderer, the resolution handler names the group and redraws.
  if (renderer) {
    ZTD2NSettings_Sliders_Set(renderer, value_bar->GetVal(), scale_bar->GetVal(), radius_bar->GetVal());
    ZTD2NSettings_Resolution_Set(renderer, uint32_t(resolution_group->GetItemIndex()));
  }
  __rui_event_OnResolutionChange__(this, resolution_group);
  value_bar->SetDef(ZTD2N_SETTINGS_VALUE.start);
  value_bar->ResetDefault();  // fires __rui_event_OnTrackBarsChange__

  rui_host->Event_OnFormPaint();
}

void T_ZTD2NUserInterfaces::__SettingsPanel_Release() {
  if (!rui_host) return;
  const _RUI_NOTIFYEVENT_STRUCT none{nullptr, nullptr};
  value_bar->OnChange_Set(&none);
  scale_bar->OnChange_Set(&none);
  radius_bar->OnChange_Set(&none);
  resolution_group->OnChange_Set(&none);
  update_button->OnClick_Set(&none);
  RetiredHosts().push_back(rui_host);
}

void T_ZTD2NUserInterfaces::__rui_event_OnTrackBarsChange__(void* user_data, TRUI_Control*) {
  auto* self = static_cast<T_ZTD2NUserInterfaces*>(user_data);
  if (!self) return;
  T_ZTD2NRenderer* r = self->renderer;
  if (r) {
    ZTD2NSettings_Sliders_Set(r, self->value_bar->GetVal(), self->scale_bar->GetVal(), self->radius_bar->GetVal());
    self->value_text->SetName(ValueText(r->ui_val_MaxHeight_Calc()));
    self->scale_text->SetName(ValueText(r->ui_val_MaxHeightRange_Calc()));
    self->radius_text->SetName(ValueText(r->ui_val_PixelRadius_Calc()));
  }
  self->Display();
}

void T_ZTD2NUserInterfaces::__rui_event_OnResolutionChange__(void* user_data, TRUI_Control*) {
  auto* self = static_cast<T_ZTD2NUserInterfaces*>(user_data);
  if (!self) return;
  const uint32_t i = uint32_t(self->resolution_group->GetItemIndex());
  if (self->renderer) ZTD2NSettings_Resolution_Set(self->renderer, i);
  self->resolution_group->SetName(ResolutionText(i));
  self->Display();
}
