// Application controller: ties the menu commands, the viewport's mouse and
// wheel, the renderer and the close question together.
//
// The main form creates one controller after the renderer and hands it three
// window handles (form, viewport panel, settings panel). The controller owns
// the viewport camera; the renderer stays the form's. It draws the viewport
// by rendering the preview into one surface the size of the virtual screen
// (kept for the whole process) and copying it to the viewport window.
//
// The controller also builds the settings panel beside the viewport (a
// rollout host on the settings panel's window, zt_d2n_ui_panel.cpp): three
// rollouts whose track bars and resolution group write the renderer's
// settings through static handlers and redraw the viewport. The host, its
// panel and the controls live until the process ends (the update check may
// still write the Updates texts); the destructor only detaches the change
// handlers. The update check (zt_update) reads the maker's site on a
// detached worker that hands its answers back to the main thread; a
// controller that goes away drops them.
//
// Threads: every function runs on the main thread. ViewportMouseDown holds
// that thread in a polling loop until the mouse buttons are released.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ui_window.h"

class T_ZTD2NRenderer;
struct _ZTAPP_TEXTURE2D;
class T_Viewport2D3_F64;
class T_RuiWinWindow_D;
class TRUI_Panel;
class TRUI_Rollout;
class TRUI_Control;
class TRUI_GroupBox;
class TRUI_Button;
class TRUI_TrackBar;
class TRUI_RadioGroup;
struct ZTD2N_UpdateCheck;
namespace kestrum::ui {
class FileWatch;
}

// A window handle as the controller sees it.
typedef kestrum::ui::Widget* ZTAPP_HWND;

enum ZTD2N_UI_MENU_ITEM : uint32_t {
  ZTD2N_UI_MENU_ITEM_NONE = 0,
  ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT = 1,
  ZTD2N_UI_MENU_ITEM_SAVE_NORMAL = 2,
  ZTD2N_UI_MENU_ITEM_SAVE_MATERIAL = 3,
  ZTD2N_UI_MENU_ITEM_EXIT = 4,
  ZTD2N_UI_MENU_ITEM_VIEW_HEIGHT = 5,
  ZTD2N_UI_MENU_ITEM_VIEW_NORMAL = 6,
  ZTD2N_UI_MENU_ITEM_VIEW_MATERIAL = 7,
  ZTD2N_UI_MENU_ITEM_VIEW_ALL = 8,
  ZTD2N_UI_MENU_ITEM_CHANNELS_RGB = 9,
  ZTD2N_UI_MENU_ITEM_CHANNELS_R = 10,
  ZTD2N_UI_MENU_ITEM_CHANNELS_G = 11,
  ZTD2N_UI_MENU_ITEM_CHANNELS_B = 12,
  ZTD2N_UI_MENU_ITEM_CHANNELS_RG = 13,
  ZTD2N_UI_MENU_ITEM_CHANNELS_GB = 14,
  ZTD2N_UI_MENU_ITEM_CHANNELS_BR = 15,
  ZTD2N_UI_MENU_ITEM_MONO = 16,
  ZTD2N_UI_MENU_ITEM_TILE = 17,
  ZTD2N_UI_MENU_ITEM_PIXEL_FILTER = 18,
  ZTD2N_UI_MENU_ITEM_FIT_TO_SCREEN = 19,
  ZTD2N_UI_MENU_ITEM_ONLINE_DOCUMENT = 20,
  ZTD2N_UI_MENU_ITEM_STOREFRONT = 21,
  ZTD2N_UI_MENU_ITEM_CHECK_FOR_UPDATE = 22,
  ZTD2N_UI_MENU_ITEM_ABOUT = 23,
};

class T_ZTD2NUserInterfaces {
 public:
  ZTAPP_HWND main_wnd;          // stored, not used
  ZTAPP_HWND viewport_wnd;      // its client area is the viewport
  ZTAPP_HWND panel_wnd;         // the settings panel's window
  T_Viewport2D3_F64* viewport;  // camera holder, owned
  T_ZTD2NRenderer* renderer;    // not owned
  uint32_t saved_count;         // render_count when last saved/declined, or at start
  uint32_t update_busy;         // 1 while an update check runs
  uint64_t latest_version;      // packed version read by the last update check
  std::wstring update_link;     // address the Updates button opens
  T_RuiWinWindow_D* rui_host;   // settings panel host, drawing on panel_wnd
  TRUI_Panel* rui_panel;        // the host's panel
  // The settings panel's rollouts and controls (not owned: see above).
  TRUI_Rollout* rollout_render;
  TRUI_RadioGroup* resolution_group;
  TRUI_Rollout* rollout_normal;
  TRUI_GroupBox* height_box;
  TRUI_Button* value_label;
  TRUI_Button* value_text;
  TRUI_TrackBar* value_bar;
  TRUI_Button* scale_label;
  TRUI_Button* scale_text;
  TRUI_TrackBar* scale_bar;
  TRUI_GroupBox* sample_box;
  TRUI_Button* radius_label;
  TRUI_Button* radius_text;
  TRUI_TrackBar* radius_bar;
  TRUI_Rollout* rollout_updates;
  TRUI_GroupBox* version_box;
  TRUI_Button* current_version_text;
  TRUI_Button* latest_version_text;
  TRUI_Button* update_button;
  // The update check in progress, shared with its worker (main thread).
  std::shared_ptr<ZTD2N_UpdateCheck> update_check;
  // The height picture shown, as an absolute path ("" for the hemisphere),
  // and whether a change to it on disk reloads it (1, the default).
  std::string height_path;
  uint32_t reload_on_change;
  // Watches height_path while reload_on_change is 1 (null otherwise).
  std::unique_ptr<kestrum::ui::FileWatch> height_watch;

  // Construction throws std::runtime_error when the camera record cannot be
  // allocated (nothing is left behind).
  static T_ZTD2NUserInterfaces* CreateNew(ZTAPP_HWND form, ZTAPP_HWND viewport_window, ZTAPP_HWND panel_window,
                                          T_ZTD2NRenderer* renderer);
  T_ZTD2NUserInterfaces(ZTAPP_HWND form, ZTAPP_HWND viewport_window, ZTAPP_HWND panel_window,
                        T_ZTD2NRenderer* renderer);
  ~T_ZTD2NUserInterfaces();
  T_ZTD2NUserInterfaces(const T_ZTD2NUserInterfaces&) = delete;
  T_ZTD2NUserInterfaces& operator=(const T_ZTD2NUserInterfaces&) = delete;

  // The program's version, four 16-bit fields, major in the top bits.
  uint64_t GetVersion64() const;
  // Renders the preview for the viewport's current size and shows it
  // (black without a renderer).
  void Display();
  // Fits the picture to the viewport (one panel of three in view mode 3)
  // and redraws.
  void ViewportCameraReset();
  // A press at client pixel (x, y): pans while the left button is held, then
  // zooms about the press while the right button is held.
  void ViewportMouseDown(int32_t x, int32_t y);
  // Zooms about the cursor (read live; x, y are not used).
  void ViewportMouseWheel(int32_t delta, int32_t x, int32_t y);
  // 1 when the program may close; asks to save an unsaved normal map.
  uint32_t CanCloseApp();
  // Runs one ZTD2N_UI_MENU_ITEM command; other values do nothing.
  void MenuItems_OnClick(uint32_t item);
  // Green channel convention of the normal map (saved and shown): 1 down
  // (DirectX style), 0 up (OpenGL style). A change regenerates and redraws.
  void GreenDown_Set(uint32_t down);
  // Turns a conversion option (ZTD2N_SETTINGS_OPTION) on or off; the map
  // regenerates and the viewport redraws, the camera stays. 0, or -1 with
  // nothing changed (unknown option, or no memory to renormalise: an
  // error message box says so).
  int32_t ConversionOption_Set(uint32_t option, uint32_t on);
  // Opens the named height picture as "Open Height ..." does after its
  // dialog (a picture given on the command line). 0 when opened; -1 when the
  // name's extension is not a picture type the program reads (nothing
  // changes). Load errors pass through as exceptions, nothing changed.
  int32_t OpenHeightFile(const std::string& path);
  // Reads height_path again (after it changed on disk): the new picture
  // replaces the shown one and the map regenerates, camera and settings
  // staying. A file that cannot be read (yet: still being written, or
  // gone) keeps the shown picture silently. 0 when reloaded, else -1.
  int32_t HeightFile_Reload();
  // "Reload On Change": 1 watches the height picture and reads it again at
  // once (it may have changed meanwhile), 0 stops watching.
  void ReloadOnChange_Set(uint32_t on);

  // Settings panel handlers (toolkit notify signature; user_data is the
  // controller, null does nothing). A track bar change writes all three
  // slider values and their texts; a resolution change picks the map's
  // size and renames the group; both mark the map dirty and redraw.
  static void __rui_event_OnTrackBarsChange__(void* user_data, TRUI_Control* sender);
  static void __rui_event_OnResolutionChange__(void* user_data, TRUI_Control* sender);
  // The Updates button: opens update_link when one was read, otherwise
  // starts a check on a detached worker unless one is running.
  static void __rui_event_OnUpdateClick__(void* controller, TRUI_Control* sender);
  // Main thread, with a finished check's answers: writes the Updates
  // rollout's texts, latest_version and update_link, redraws; returns 1.
  uint32_t UpdateUI_From_Site(ZTD2N_UpdateCheck& check);

 private:
  void OnlineCommand(uint32_t item);  // commands 20 to 22
  // Shows a freshly loaded height picture read from path and watches it.
  void __HeightPicture_Set(const _ZTAPP_TEXTURE2D* texture, const std::string& path);
  // Starts watching height_path when reloading is on and there is a picture.
  void __HeightWatch_Arm();
  void RedrawUpdates();
  // Builds the settings panel on panel_wnd and hands its start values to
  // the renderer (the resolution handler redraws the viewport).
  void __SettingsPanel_Build();
  // Detaches the change handlers and keeps the panel alive for the rest
  // of the process.
  void __SettingsPanel_Release();
};

// Shows a Yes/No/Cancel question: 0 Yes, 1 No, 2 Cancel, 3 anything else.
uint32_t ZTAppDialogsYesNoCancel(const wchar_t* caption, const wchar_t* text);

// The press position moved into the middle panel of view mode 3 (all three
// panels show the middle panel's camera view): with t = trunc(screen_width) / 3,
// x becomes t + x mod t. Other modes, and viewports narrower than 3 pixels,
// keep x.
int32_t ZTD2N__MiddlePanelX(uint32_t view_mode, double screen_width, int32_t x);
