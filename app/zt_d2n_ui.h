// Application controller: ties the menu commands, the viewport's mouse and
// wheel, the renderer and the close question together.
//
// The main form creates one controller after the renderer and hands it three
// window handles (form, viewport panel, settings panel). The controller owns
// the viewport camera; the renderer stays the form's. It draws the viewport
// by rendering the preview into one surface the size of the virtual screen
// (kept for the whole process) and copying it to the viewport window.
//
// The settings panel is built by its own module; until then its members stay
// null and the controller works without them. The update check (zt_update)
// reads the maker's site on a detached worker that hands its answers back to
// the main thread; a controller that goes away drops them.
//
// Threads: every function runs on the main thread. ViewportMouseDown holds
// that thread in a polling loop until the mouse buttons are released.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ui_window.h"

class T_ZTD2NRenderer;
class T_Viewport2D3_F64;
class T_RuiWinWindow_D;
class TRUI_Panel;
class TRUI_Button;
class TRUI_Control;
struct ZTD2N_UpdateCheck;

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
    ZTAPP_HWND main_wnd;            // stored, not used
    ZTAPP_HWND viewport_wnd;        // its client area is the viewport
    ZTAPP_HWND panel_wnd;           // the settings panel's window
    T_Viewport2D3_F64* viewport;    // camera holder, owned
    T_ZTD2NRenderer* renderer;      // not owned
    uint32_t saved_count;           // render_count when last saved/declined, or at start
    uint32_t update_busy;           // 1 while an update check runs
    uint64_t latest_version;        // packed version read by the last update check
    std::wstring update_link;       // address the Updates button opens
    T_RuiWinWindow_D* rui_host;     // settings panel host (null until that panel exists)
    TRUI_Panel* rui_panel;          // the host's panel
    // Controls of the Updates rollout (null until the settings panel exists).
    TRUI_Button* current_version_text;
    TRUI_Button* latest_version_text;
    TRUI_Button* update_button;
    // The update check in progress, shared with its worker (main thread).
    std::shared_ptr<ZTD2N_UpdateCheck> update_check;

    // Construction throws std::runtime_error when the camera record cannot be
    // allocated (nothing is left behind).
    static T_ZTD2NUserInterfaces* CreateNew(ZTAPP_HWND form, ZTAPP_HWND viewport_window,
                                            ZTAPP_HWND panel_window, T_ZTD2NRenderer* renderer);
    T_ZTD2NUserInterfaces(ZTAPP_HWND form, ZTAPP_HWND viewport_window, ZTAPP_HWND panel_window,
                          T_ZTD2NRenderer* renderer);
    ~T_ZTD2NUserInterfaces();
    T_ZTD2NUserInterfaces(const T_ZTD2NUserInterfaces&) = delete;
    T_ZTD2NUserInterfaces& operator=(const T_ZTD2NUserInterfaces&) = delete;

    // 1.0.0.2 packed as four 16-bit fields, major in the top bits.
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

    // The Updates button: opens update_link when one was read, otherwise
    // starts a check on a detached worker unless one is running.
    static void __rui_event_OnUpdateClick__(void* controller, TRUI_Control* sender);
    // Main thread, with a finished check's answers: writes the Updates
    // rollout's texts, latest_version and update_link, redraws; returns 1.
    uint32_t UpdateUI_From_Site(ZTD2N_UpdateCheck& check);

private:
    void OnlineCommand(uint32_t item);  // commands 20 to 22
    void RedrawUpdates();
};

// Shows a Yes/No/Cancel question: 0 Yes, 1 No, 2 Cancel, 3 anything else.
uint32_t ZTAppDialogsYesNoCancel(const wchar_t* caption, const wchar_t* text);

// The press position moved into the middle panel of view mode 3 (all three
// panels show the middle panel's camera view): with t = trunc(screen_width) / 3,
// x becomes t + x mod t. Other modes, and viewports narrower than 3 pixels,
// keep x.
int32_t ZTD2N__MiddlePanelX(uint32_t view_mode, double screen_width, int32_t x);
