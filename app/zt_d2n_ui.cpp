#include "app/zt_d2n_ui.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/Unit_About.h"
#include "app/zt_imageio_dialogs.h"
#include "app/zt_update.h"
#include "core/imageio/zt_imageio.h"
#include "core/kestrum_version.h"
#include "core/zt_text.h"
#include "core/zt_texture.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_filewatch.h"
#include "platform/ui/ui_services.h"
#include "renderer/zt_d2n_renderer.h"
#include "rui/rui_controls.h"
#include "renderer/zt_d2n_settings.h"
#include "viewport/vp2d3.h"
#include "viewport/wgdi_bitmap.h"

using kestrum::ui::Point;
using kestrum::ui::Rect;
using kestrum::ui::Services;

namespace {

// Smallest zoom step of the right drag and the wheel (the factor 1 + f stays
// 0.1 or more).
constexpr double kMaxZoomStepIn = -0.9;

// A texture handed out to the controller, released when the command ends,
// also when a load or save error passes through on its way to the caller.
struct OwnedTexture {
  _ZTAPP_TEXTURE2D* texture = nullptr;
  OwnedTexture() = default;
  OwnedTexture(const OwnedTexture&) = delete;
  OwnedTexture& operator=(const OwnedTexture&) = delete;
  ~OwnedTexture() { ZTAppTexture2D_Release(texture); }
};

}  // namespace

uint32_t ZTAppDialogsYesNoCancel(const wchar_t* caption, const wchar_t* text) {
  switch (kestrum::ui::Dialogs().YesNoCancel(ZT_WideToUtf8(caption), ZT_WideToUtf8(text))) {
    case kestrum::ui::kAnswerYes: return 0;
    case kestrum::ui::kAnswerNo: return 1;
    case kestrum::ui::kAnswerCancel: return 2;
    default: return 3;
  }
}

int32_t ZTD2N__MiddlePanelX(uint32_t view_mode, double screen_width, int32_t x) {
  if (view_mode != 3) return x;
  const int32_t t = static_cast<int32_t>(screen_width) / 3;
  if (t <= 0) return x;  // too narrow for three panels: the press stays
  return t + x % t;
}

T_ZTD2NUserInterfaces* T_ZTD2NUserInterfaces::CreateNew(ZTAPP_HWND form, ZTAPP_HWND viewport_window,
                                                        ZTAPP_HWND panel_window, T_ZTD2NRenderer* r) {
  return new T_ZTD2NUserInterfaces(form, viewport_window, panel_window, r);
}

T_ZTD2NUserInterfaces::T_ZTD2NUserInterfaces(ZTAPP_HWND form, ZTAPP_HWND viewport_window, ZTAPP_HWND panel_window,
                                             T_ZTD2NRenderer* r)
    : main_wnd(form), viewport_wnd(viewport_window), panel_wnd(panel_window), viewport(nullptr), renderer(r),
      saved_count(0), update_busy(0), latest_version(0), rui_host(nullptr), rui_panel(nullptr), rollout_render(nullptr),
      resolution_group(nullptr), rollout_normal(nullptr), height_box(nullptr), value_label(nullptr),
      value_text(nullptr), value_bar(nullptr), scale_label(nullptr), scale_text(nullptr), scale_bar(nullptr),
      sample_box(nullptr), radius_label(nullptr), radius_text(nullptr), radius_bar(nullptr), rollout_updates(nullptr),
      version_box(nullptr), current_version_text(nullptr), latest_version_text(nullptr), update_button(nullptr),
      reload_on_change(1) {
  if (renderer) saved_count = renderer->render_count;

  const Rect rc = Services().ClientRect(viewport_wnd);
  viewport = new T_Viewport2D3_F64();
  viewport->camera_record = VP2D3_Create_f64();
  if (!viewport->camera_record) {
    delete viewport;
    throw std::runtime_error("Kestrum: not enough memory for the viewport camera");
  }
  VP2D3_Screen_Set_f64(viewport->screen_view->camera_record, rc.right - rc.left, rc.bottom - rc.top, 0, 0);
  // Until the first fit the picture fills one third of the viewport height.
  VP2D3_Camera_Scl_Set_f64(viewport->camera_view->camera_record, 3, 3);

  __SettingsPanel_Build();
  Display();
  update_busy = 0;
  __rui_event_OnUpdateClick__(this, update_button);  // the first update check
}

T_ZTD2NUserInterfaces::~T_ZTD2NUserInterfaces() {
  height_watch.reset();
  ZTD2N__AbandonUpdateCheck(update_check.get());
  __SettingsPanel_Release();
  VP2D3_Release_f64(viewport->camera_record);
  delete viewport;
}

uint64_t T_ZTD2NUserInterfaces::GetVersion64() const { return kestrum::kVersion64; }

void T_ZTD2NUserInterfaces::Display() {
  // One surface for the whole process, large enough for every viewport size.
  static T_WGDI_Bitmap* p_RenTar = nullptr;
  if (!p_RenTar) {
    const int w = Services().VirtualScreenWidth(), h = Services().VirtualScreenHeight();
    p_RenTar = new T_WGDI_Bitmap(unsigned(w > 0 ? w : 1), unsigned(h > 0 ? h : 1), 0);
  }
  const Rect rc = Services().ClientRect(viewport_wnd);
  _VP2D3_VIEWPORT_F64* screen = viewport->screen_view->camera_record;
  VP2D3_Screen_Set_f64(screen, rc.right - rc.left, rc.bottom - rc.top, 0, 0);
  if (renderer) {
    // A normal map regenerates first (for every caller: commands, the
    // settings panel, painting): large ones take a while.
    std::optional<kestrum::ui::BusyCursor> busy;
    if (renderer->normal_dirty && renderer->view_mode != 0) busy.emplace();
    ZTD2NSettings_World_Set(viewport, renderer);
    renderer->Render_Viewport_Preview(p_RenTar, viewport);
  } else {
    T_WGDI_Bitmap* draw = p_RenTar->draw_view;
    const _KDRAW_RECT all = {0, 0, int32_t(WGDI_Bitmap_GetWidth(draw->surface)) + 1,
                             int32_t(WGDI_Bitmap_GetHeight(draw->surface)) + 1};
    WGDI_Bitmap_FillRect(draw->surface, static_cast<KDRAW_HBRUSH>(KDraw_GetStockObject(KDRAW_BLACK_BRUSH)), &all);
  }
  if (viewport_wnd) WGDI_Bitmap_DrawOnWnd(p_RenTar->surface, 0, 0, viewport_wnd);
}

void T_ZTD2NUserInterfaces::ViewportCameraReset() {
  ZTD2NSettings_Camera_Fit(viewport, renderer ? renderer->view_mode : 0);
  Display();
}

void T_ZTD2NUserInterfaces::ViewportMouseDown(int32_t x, int32_t y) {
  auto& services = Services();
  _VP2D3_VIEWPORT_F64* screen = viewport->screen_view->camera_record;
  _VP2D3_VIEWPORT_F64* camera = viewport->camera_view->camera_record;
  x = ZTD2N__MiddlePanelX(renderer ? renderer->view_mode : 0, VP2D3_Screen_Size_Get_W_f64(screen), x);
  const double k = 1.0 / VP2D3_Screen_Size_Get_H_f64(screen);
  Point start = services.CursorPos();

  // Pan: the picture follows the mouse pixel for pixel.
  while (services.ButtonDown(kestrum::ui::kButtonLeft)) {
    const Point cur = services.CursorPos();
    if (cur == start) {
      services.Idle();
      continue;
    }
    VP2D3_Camera_DoPan_f64(camera, -(cur.x - start.x) * k, (cur.y - start.y) * k);
    start = cur;
    Display();
  }
  // Zoom about the press: down zooms in, up zooms out; the cursor goes back
  // to where it was after every step, so the drag never runs out of screen.
  while (services.ButtonDown(kestrum::ui::kButtonRight)) {
    const Point cur = services.CursorPos();
    if (cur == start) {
      services.Idle();
      continue;
    }
    double f = (cur.y - start.y) * (-10) * k;
    // A fast move down (a tenth of the height or more between two polls)
    // would take the factor 1 + f to 0 or below and mirror the picture:
    // one step magnifies at most ten times.
    if (f < kMaxZoomStepIn) f = kMaxZoomStepIn;
    VP2D3_Camera_DoZoom_f64(camera, f, f, x, y);
    services.SetCursorPos(start);
    Display();
  }
}

void T_ZTD2NUserInterfaces::ViewportMouseWheel(int32_t delta, int32_t, int32_t) {
  auto& services = Services();
  const Rect rc = services.ClientRect(viewport_wnd);
  const Point p = services.ScreenToClient(viewport_wnd, services.CursorPos());
  if (!(p.x > 0 && p.x < rc.right - rc.left) || !(p.y > 0 && p.y < rc.bottom - rc.top)) return;
  _VP2D3_VIEWPORT_F64* screen = viewport->screen_view->camera_record;
  const int32_t x = ZTD2N__MiddlePanelX(renderer ? renderer->view_mode : 0, VP2D3_Screen_Size_Get_W_f64(screen), p.x);
  double m = delta * -0.001;
  if (m < kMaxZoomStepIn) m = kMaxZoomStepIn;  // a turn of 1000 or more would mirror the picture
  VP2D3_Camera_DoZoom_f64(viewport->camera_view->camera_record, m, m, x, p.y);
  Display();
}

// The renderer and its generation when the map to save was made.
struct SavedMap {
  T_ZTD2NRenderer* renderer;
  uint32_t render_count;
};

// The renderer's own map, as it was when the dialog opened; none when it
// changed since (a picture reloaded while the dialog was open, a setting):
// the file would not be the map the user chose to save.
static const _ZTAPP_TEXTURE2D* MapForSaving(void* context, const char** reason) {
  const auto* map = static_cast<const SavedMap*>(context);
  if (map->renderer->render_count != map->render_count || map->renderer->normal_dirty) {
    *reason = "the map changed while the dialog was open; save it again";
    return nullptr;
  }
  return map->renderer->normal_texture;
}

// The heights of that map, for a save with height in alpha.
static _ZTAPP_TEXTURE2D* HeightsForSaving(void* context, const char** reason) {
  const auto* map = static_cast<const SavedMap*>(context);
  if (!MapForSaving(context, reason)) return nullptr;
  _ZTAPP_TEXTURE2D* heights = nullptr;
  if (map->renderer->HeightTexture_Get(&heights) != 0) {
    *reason = "not enough memory for the heights";
    return nullptr;
  }
  return heights;
}

// Offers the renderer's map (regenerated first when dirty) in the save
// dialog; the encoder reads the renderer's own map row by row, no copy is
// made. True when saved.
static bool SaveThroughDialog(T_ZTD2NRenderer* renderer) {
  {
    kestrum::ui::BusyCursor busy;
    renderer->__Render_Normal();
  }
  if (!renderer->normal_texture || renderer->normal_dirty) return false;
  SavedMap map{renderer, renderer->render_count};
  return ZTAppImageIO_DialogSaveFileW(MapForSaving, HeightsForSaving, &map) >= 0;
}

uint32_t T_ZTD2NUserInterfaces::CanCloseApp() {
  if (saved_count == renderer->render_count) return 1;
  const uint32_t answer = ZTAppDialogsYesNoCancel(L"Kestrum", L"Do you want to save Normal?");
  if (answer == 1) {
    saved_count = renderer->render_count;
    return 1;
  }
  if (answer != 0) return 0;
  if (SaveThroughDialog(renderer)) saved_count = renderer->render_count;
  // A cancelled save dialog keeps the program open.
  return saved_count == renderer->render_count ? CanCloseApp() : 0;
}

void T_ZTD2NUserInterfaces::MenuItems_OnClick(uint32_t item) {
  auto set_and_show = [this](uint32_t T_ZTD2NRenderer::*member, uint32_t value) {
    renderer->*member = value;
    Display();
  };
  switch (item) {
    case ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT: {
      OwnedTexture height;
      if (ZTAppImageIO_DialogOpenFileW(&height.texture, ZTD2NSettings_LoadPlan(renderer)) >= 0)
        __HeightPicture_Set(height.texture, ZT_WideToUtf8(ZTAppImageIO_DialogGetPictureW().c_str()));
      break;
    }
    case ZTD2N_UI_MENU_ITEM_SAVE_NORMAL:
      if (SaveThroughDialog(renderer)) saved_count = renderer->render_count;
      break;
    case ZTD2N_UI_MENU_ITEM_VIEW_HEIGHT: set_and_show(&T_ZTD2NRenderer::view_mode, 0); break;
    case ZTD2N_UI_MENU_ITEM_VIEW_NORMAL: set_and_show(&T_ZTD2NRenderer::view_mode, 1); break;
    case ZTD2N_UI_MENU_ITEM_VIEW_MATERIAL: set_and_show(&T_ZTD2NRenderer::view_mode, 2); break;
    case ZTD2N_UI_MENU_ITEM_VIEW_ALL: set_and_show(&T_ZTD2NRenderer::view_mode, 3); break;
    case ZTD2N_UI_MENU_ITEM_CHANNELS_RGB: set_and_show(&T_ZTD2NRenderer::channels, 7); break;
    case ZTD2N_UI_MENU_ITEM_CHANNELS_R: set_and_show(&T_ZTD2NRenderer::channels, 1); break;
    case ZTD2N_UI_MENU_ITEM_CHANNELS_G: set_and_show(&T_ZTD2NRenderer::channels, 2); break;
    case ZTD2N_UI_MENU_ITEM_CHANNELS_B: set_and_show(&T_ZTD2NRenderer::channels, 4); break;
    case ZTD2N_UI_MENU_ITEM_CHANNELS_RG: set_and_show(&T_ZTD2NRenderer::channels, 3); break;
    case ZTD2N_UI_MENU_ITEM_CHANNELS_GB: set_and_show(&T_ZTD2NRenderer::channels, 6); break;
    case ZTD2N_UI_MENU_ITEM_CHANNELS_BR: set_and_show(&T_ZTD2NRenderer::channels, 5); break;
    // The toggles differ: mono and tiling test against 0, the filter against 1.
    case ZTD2N_UI_MENU_ITEM_MONO: set_and_show(&T_ZTD2NRenderer::mono, renderer->mono == 0 ? 1 : 0); break;
    case ZTD2N_UI_MENU_ITEM_TILE: set_and_show(&T_ZTD2NRenderer::tiling, renderer->tiling == 0 ? 1 : 0); break;
    case ZTD2N_UI_MENU_ITEM_PIXEL_FILTER:
      set_and_show(&T_ZTD2NRenderer::pixel_filter, renderer->pixel_filter == 1 ? 0 : 1);
      break;
    case ZTD2N_UI_MENU_ITEM_FIT_TO_SCREEN: ViewportCameraReset(); break;
    case ZTD2N_UI_MENU_ITEM_ONLINE_DOCUMENT:
    case ZTD2N_UI_MENU_ITEM_STOREFRONT:
    case ZTD2N_UI_MENU_ITEM_CHECK_FOR_UPDATE: OnlineCommand(item); break;
    case ZTD2N_UI_MENU_ITEM_ABOUT:
      if (Form_About) Form_About->ShowModal();
      break;
    default:  // none, save material, exit
      break;
  }
}

void T_ZTD2NUserInterfaces::GreenDown_Set(uint32_t down) {
  if (!renderer || renderer->green_down == (down ? 1u : 0u)) return;
  renderer->green_down = down ? 1 : 0;
  renderer->normal_dirty = 1;
  Display();
}

int32_t T_ZTD2NUserInterfaces::ConversionOption_Set(uint32_t option, uint32_t on) {
  if (!renderer) return -1;
  int32_t r = 0;
  {
    kestrum::ui::BusyCursor busy;  // renormalising a large picture takes a while
    r = ZTD2NSettings_Option_Set(renderer, option, on);
  }
  if (r != 0 && option == ZTD2N_SETTINGS_OPTION_NORMALIZE_HEIGHTS)
    kestrum::ui::Dialogs().Message("Kestrum", "not enough memory to change the height normalisation",
                                   kestrum::ui::kMessageError);
  Display();
  return r;
}

int32_t T_ZTD2NUserInterfaces::OpenHeightFile(const std::string& path) {
  if (!renderer) return -1;
  const std::wstring wide = ZT_Utf8ToWide(std::filesystem::absolute(path).string());
  OwnedTexture height;
  {
    kestrum::ui::BusyCursor busy;
    if (ZTAppImageIO__LoadHeightMapPlanW(&height.texture, wide.c_str(), ZTD2NSettings_LoadPlan(renderer)) != 0)
      return -1;
  }
  ZTAppImageIO_DialogSetPictureW(wide.c_str());  // Save As starts beside it, as after the open dialog
  __HeightPicture_Set(height.texture, ZT_WideToUtf8(wide.c_str()));
  return 0;
}

void T_ZTD2NUserInterfaces::__HeightPicture_Set(const _ZTAPP_TEXTURE2D* texture, const std::string& path) {
  {
    kestrum::ui::BusyCursor busy;  // the mip chain of a large picture takes a while
    renderer->DepthTexture_Set(texture);
  }
  height_path = path;
  height_watch.reset();
  __HeightWatch_Arm();
  Display();
}

void T_ZTD2NUserInterfaces::__HeightWatch_Arm() {
  if (!reload_on_change || height_path.empty() || height_watch) return;
  try {
    height_watch = std::make_unique<kestrum::ui::FileWatch>(height_path, [this] { HeightFile_Reload(); });
  } catch (const std::exception& e) {  // the picture stays shown, only not followed
    std::fprintf(stderr, "kestrum: %s\n", e.what());
  }
}

int32_t T_ZTD2NUserInterfaces::HeightFile_Reload() {
  if (!renderer || height_path.empty()) return -1;
  OwnedTexture height;
  try {
    kestrum::ui::BusyCursor busy;
    if (ZTAppImageIO__LoadHeightMapPlanW(&height.texture, ZT_Utf8ToWide(height_path).c_str(),
                                         ZTD2NSettings_LoadPlan(renderer)) != 0)
      return -1;
    if (renderer->DepthTexture_Set(height.texture) != 0) return -1;
  } catch (const std::exception&) {  // not readable yet: the next change tries again
    return -1;
  }
  Display();
  return 0;
}

void T_ZTD2NUserInterfaces::ReloadOnChange_Set(uint32_t on) {
  reload_on_change = on ? 1 : 0;
  if (!reload_on_change) {
    height_watch.reset();
    return;
  }
  if (height_watch) return;
  __HeightWatch_Arm();
  HeightFile_Reload();
}
