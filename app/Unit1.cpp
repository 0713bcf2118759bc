/*
 * Builds and drives the main window. The constructor builds the menu, connects the platform form's
 * callbacks to TFormMain's handlers and masks the float exceptions. CreateWnd then binds the two
 * panels, creates the renderer and the controller, and paints once. Menu clicks, keys, wheel turns
 * and panel mouse events pass through small free functions (a key table, a check-mark table and a
 * button-to-message table) and go on to the controller or to the settings panel's host. The panel
 * wrappers reach the controller through main_form, so their paints and presses do nothing while
 * controller is null.
 */
#include "app/Unit1.h"

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "app/zt_d2n_ui.h"
#include "platform/ui/ui_services.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_settings.h"
#include "rui/rui_base.h"
#include "rui/win/ruiwin.h"

using kestrum::ui::MenuItemDesc;

// Global main window; main sets it after construction and deletes it at exit.
TFormMain* FormMain = nullptr;

// Links each conversion option's menu id to its settings option. BuildMenu appends the entries in
// this order, and both the click handler and the check refresh find an entry by its id, so a new
// row here gives a working toggle.
const ZTAppOptionEntry ZTAPP_OPTION_ENTRIES[3] = {
    {"Keep Picture Size", TFORMMAIN_MENU_KEEP_PICTURE_SIZE, ZTD2N_SETTINGS_OPTION_KEEP_PICTURE_SIZE},
    {"Normalize Heights", TFORMMAIN_MENU_NORMALIZE_HEIGHTS, ZTD2N_SETTINGS_OPTION_NORMALIZE_HEIGHTS},
    {"Clamp Edges", TFORMMAIN_MENU_CLAMP_EDGES, ZTD2N_SETTINGS_OPTION_CLAMP_EDGES},
};

void ZTApp_MaskFloatExceptions() {
  // fedisableexcept stops these two from trapping, so 0/0 yields a NaN and x/0 an infinity instead
  // of a signal.
  fedisableexcept(FE_INVALID | FE_DIVBYZERO);
#if defined(__SSE__) || defined(__x86_64__)
  // The <cfenv> flags have no denormal-operand exception, so its mask bit is set in the SSE
  // control register directly, keeping the other bits as they are.
  _mm_setcsr(_mm_getcsr() | 0x0100);  // denormal operand
#endif
}

void ZTApp_ViewportMenuChecks(const T_ZTD2NRenderer& r, ZTAppMenuCheck out[14]) {
  // Only the low three bits count, one per channel (1 red, 2 green, 4 blue). For example, 3 checks
  // RG, 7 checks RGB and 0 checks no channel entry.
  const uint32_t c = r.channels & 7;
  const ZTAppMenuCheck checks[14] = {
      {ZTD2N_UI_MENU_ITEM_VIEW_HEIGHT, r.view_mode == 0},
      {ZTD2N_UI_MENU_ITEM_VIEW_NORMAL, r.view_mode == 1},
      {ZTD2N_UI_MENU_ITEM_VIEW_MATERIAL, r.view_mode == 2},
      {ZTD2N_UI_MENU_ITEM_VIEW_ALL, r.view_mode == 3},
      {ZTD2N_UI_MENU_ITEM_CHANNELS_RGB, c == 7},
      {ZTD2N_UI_MENU_ITEM_CHANNELS_R, c == 1},
      {ZTD2N_UI_MENU_ITEM_CHANNELS_G, c == 2},
      {ZTD2N_UI_MENU_ITEM_CHANNELS_B, c == 4},
      {ZTD2N_UI_MENU_ITEM_CHANNELS_RG, c == 3},
      {ZTD2N_UI_MENU_ITEM_CHANNELS_GB, c == 6},
      {ZTD2N_UI_MENU_ITEM_CHANNELS_BR, c == 5},
      {ZTD2N_UI_MENU_ITEM_MONO, r.mono != 0},
      {ZTD2N_UI_MENU_ITEM_TILE, r.tiling != 0},
      {ZTD2N_UI_MENU_ITEM_PIXEL_FILTER, r.pixel_filter == 1},
  };
  // Copied out in table order; the caller's array must hold 14 entries.
  for (int i = 0; i < 14; ++i) out[i] = checks[i];
}

void ZTApp_ReportFirstPaint() {
  // Function-local flag: only the first call prints, and every later paint returns at once.
  static bool reported = false;
  if (reported) return;
  reported = true;
  timespec now{}, cpu{};
  clock_gettime(CLOCK_REALTIME, &now);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  // Wall time prints as seconds plus microseconds (tv_nsec / 1000, padded to six digits). CPU time
  // prints in milliseconds: for example, 1 s and 250000000 ns print 1250.0.
  std::fprintf(stderr, "kestrum: first viewport paint at %lld.%06ld, process CPU %.1f ms\n",
               static_cast<long long>(now.tv_sec), now.tv_nsec / 1000,
               static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6);
  // Flushed at once so a reader of the stream gets the line while the program keeps running.
  std::fflush(stderr);
}

int ZTApp_KeyCommand(uint32_t key, bool ctrl) {
  // Upper-case letters fold to lower case, so 'H' and 'h' give the same command. Codes outside
  // 'A'..'Z' pass unchanged, and unknown ones reach the default 0.
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  switch (key) {
    case 'a': return ZTD2N_UI_MENU_ITEM_VIEW_ALL;
    case 'b': return ZTD2N_UI_MENU_ITEM_CHANNELS_B;
    case 'c': return ZTD2N_UI_MENU_ITEM_CHANNELS_RGB;
    case 'f': return ZTD2N_UI_MENU_ITEM_PIXEL_FILTER;
    case 'g': return ZTD2N_UI_MENU_ITEM_CHANNELS_G;
    case 'h': return ZTD2N_UI_MENU_ITEM_VIEW_HEIGHT;
    case 'm': return ZTD2N_UI_MENU_ITEM_VIEW_MATERIAL;
    case 'n': return ZTD2N_UI_MENU_ITEM_VIEW_NORMAL;
    // A plain 'o' or 's' gives 0 (no command); only with Ctrl held do they open or save, matching
    // the File menu accelerators.
    case 'o': return ctrl ? int(ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT) : 0;
    case 'r': return ZTD2N_UI_MENU_ITEM_CHANNELS_R;
    case 's': return ctrl ? int(ZTD2N_UI_MENU_ITEM_SAVE_NORMAL) : 0;
    case 't': return ZTD2N_UI_MENU_ITEM_TILE;
    // -1 is not a command id: FormKeyPress treats any negative value as a fit and calls
    // ViewportCameraReset directly.
    case 'z': return -1;
    default: return 0;
  }
}

int ZTApp_PanelMessageKind(int button, bool release) {
  static constexpr struct {
    int button;
    int press, release;
  } kKinds[] = {
      {kestrum::ui::kButtonLeft, RUI_MSG_LBUTTONDOWN, RUI_MSG_LBUTTONUP},
      {kestrum::ui::kButtonMiddle, RUI_MSG_MBUTTONDOWN, RUI_MSG_MBUTTONUP},
      {kestrum::ui::kButtonRight, RUI_MSG_RBUTTONDOWN, RUI_MSG_RBUTTONUP},
  };
  // Linear search of three rows. For example, the right button with release set gives
  // RUI_MSG_RBUTTONUP, and any other button falls through to 0, which the callers skip.
  for (const auto& k : kKinds)
    if (k.button == button) return release ? k.release : k.press;
  return 0;
}

// ---------------------------------------------------------------- panels

void TPanel_Viewport::Paint() {
  // The controller is null before CreateWnd finishes and after FormDestroy, so a paint at either
  // time draws nothing.
  if (main_form && main_form->controller) main_form->controller->Display();
}

T_RuiWinWindow* TFormMain::SettingsHost() const { return controller ? controller->rui_host : nullptr; }

void TPanel_Command::Paint() {
  if (!main_form) return;
  if (T_RuiWinWindow* host = main_form->SettingsHost()) host->Event_OnFormPaint();
}

// ---------------------------------------------------------------- the form

TFormMain::TFormMain() {
  form = std::make_unique<kestrum::ui::MainForm>("Kestrum", 784, 561, 400);
  BuildMenu();
  form->on_menu_command = [this](int id) { MenuItem_ViewMode_NormalClick(id); };
  form->on_key_char = [this](uint32_t ch) { FormKeyPress(ch); };
  form->on_mouse_wheel = [this](int delta, int x, int y) { FormMouseWheel(delta, x, y); };
  form->on_file_drop = [this](const std::string& path) { OpenPictureFile(path); };
  form->on_close_query = [this] { return FormCloseQuery(); };
  form->on_destroy = [this] { FormDestroy(); };
  // FormCreate masks the float exceptions before CreateWnd, so the controller's first Display and
  // every later render already run under those masks.
  FormCreate();
  CreateWnd();
  form->Maximize();
  form->Show();
}

// FormDestroy nulls both pointers, so running it here after on_destroy already ran deletes nothing
// a second time.
TFormMain::~TFormMain() {
  FormDestroy();  // when the window was not closed through the user
}

void TFormMain::BuildMenu() {
  // Each lambda builds one MenuItemDesc: item sets the caption, id, shortcut text and visibility,
  // check adds a check mark, and ctrl adds a Ctrl accelerator key.
  auto item = [](const char* caption, int id, const char* shortcut = "", bool visible = true) {
    MenuItemDesc s;
    s.caption = caption;
    s.id = id;
    s.shortcut = shortcut;
    s.visible = visible;
    return s;
  };
  auto check = [&](const char* caption, int id, const char* shortcut = "") {
    MenuItemDesc s = item(caption, id, shortcut);
    s.checkable = true;
    return s;
  };
  auto ctrl = [&](const char* caption, int id, char32_t key) {
    MenuItemDesc s = item(caption, id);
    s.accel_key = key;
    s.accel_ctrl = true;
    return s;
  };

  kestrum::ui::Menu& file = form->AddMenu("File");
  file.AddItem(ctrl("Open Height ...", ZTD2N_UI_MENU_ITEM_OPEN_HEIGHT, U'o'));
  file.AddItem(item("-", 0));
  file.AddItem(ctrl("Save As Normal ...", ZTD2N_UI_MENU_ITEM_SAVE_NORMAL, U's'));
  // A hidden entry keeps its id; MenuItems_OnClick's default branch ignores Save As Material.
  file.AddItem(item("Save As Material ...", ZTD2N_UI_MENU_ITEM_SAVE_MATERIAL, "", false));
  file.AddItem(item("-", 0));
  file.AddItem(item("Exit", TFORMMAIN_MENU_EXIT));
  file.AddItem(item("-", 0));
  file.AddItem(check("Reload On Change", TFORMMAIN_MENU_RELOAD_ON_CHANGE));
  // Check marks are not tracked as state changes. Each menu refreshes them when it opens, here
  // from controller->reload_on_change, which stays unchecked while there is no controller.
  file.on_open = [this] {
    MainMenu_File->SetChecked(TFORMMAIN_MENU_RELOAD_ON_CHANGE, controller && controller->reload_on_change);
  };
  // The menu pointers refer to menus the form owns and stay valid as long as form lives.
  MainMenu_File = &file;

  kestrum::ui::Menu& view = form->AddMenu("Viewport");
  view.on_open = [this] { MenuItem_ViewportClick(); };
  view.AddItem(check("Height", ZTD2N_UI_MENU_ITEM_VIEW_HEIGHT, "H"));
  view.AddItem(check("Normal", ZTD2N_UI_MENU_ITEM_VIEW_NORMAL, "N"));
  view.AddItem(check("Material", ZTD2N_UI_MENU_ITEM_VIEW_MATERIAL, "M"));
  view.AddItem(check("Height_Normal_Material", ZTD2N_UI_MENU_ITEM_VIEW_ALL, "A"));
  view.AddItem(item("-", 0));
  kestrum::ui::Menu& channels = view.AddSubmenu("Channels");
  channels.AddItem(check("RGB", ZTD2N_UI_MENU_ITEM_CHANNELS_RGB, "C"));
  channels.AddItem(check("R", ZTD2N_UI_MENU_ITEM_CHANNELS_R, "R"));
  channels.AddItem(check("G", ZTD2N_UI_MENU_ITEM_CHANNELS_G, "G"));
  channels.AddItem(check("B", ZTD2N_UI_MENU_ITEM_CHANNELS_B, "B"));
  channels.AddItem(check("RG", ZTD2N_UI_MENU_ITEM_CHANNELS_RG));
  channels.AddItem(check("GB", ZTD2N_UI_MENU_ITEM_CHANNELS_GB));
  channels.AddItem(check("BR", ZTD2N_UI_MENU_ITEM_CHANNELS_BR));
  MainMenu_Channels = &channels;
  view.AddItem(check("Mono (R+G+B) / 3", ZTD2N_UI_MENU_ITEM_MONO));
  view.AddItem(item("-", 0));
  view.AddItem(check("Tile Texture", ZTD2N_UI_MENU_ITEM_TILE, "T"));
  view.AddItem(item("-", 0));
  view.AddItem(check("Pixel Filter", ZTD2N_UI_MENU_ITEM_PIXEL_FILTER, "F"));
  view.AddItem(item("-", 0));
  view.AddItem(item("Fit To Screen", ZTD2N_UI_MENU_ITEM_FIT_TO_SCREEN, "Z"));
  view.AddItem(item("-", 0));
  view.AddItem(check("Green Down (DirectX)", TFORMMAIN_MENU_GREEN_DOWN));
  // The conversion options come last, in ZTAPP_OPTION_ENTRIES order.
  for (const ZTAppOptionEntry& e : ZTAPP_OPTION_ENTRIES) view.AddItem(check(e.caption, e.id));
  MainMenu_Viewport = &view;

  kestrum::ui::Menu& help = form->AddMenu("Help");
  help.AddItem(item("Online Document ...", ZTD2N_UI_MENU_ITEM_ONLINE_DOCUMENT));
  help.AddItem(item("Marketplace", ZTD2N_UI_MENU_ITEM_STOREFRONT, "", false));
  help.AddItem(item("-", 0, "", false));
  help.AddItem(item("Check For Update ...", ZTD2N_UI_MENU_ITEM_CHECK_FOR_UPDATE, "", false));
  help.AddItem(item("-", 0));
  help.AddItem(item("About", ZTD2N_UI_MENU_ITEM_ABOUT));
  MainMenu_Help = &help;
}

void TFormMain::CreateWnd() {
  // Each panel wrapper gets back pointers to this form and to the platform panel the form owns;
  // the public pointers then expose the wrappers.
  command_panel_.main_form = this;
  command_panel_.window = &form->command_panel();
  command_panel = &command_panel_;
  auto& cp = *command_panel_.window;
  cp.on_mouse_down = [this](int b, int x, int y) { PanelCommand_MouseDown(b, x, y); };
  cp.on_mouse_up = [this](int b, int x, int y) { PanelCommand_MouseUp(b, x, y); };
  cp.on_mouse_move = [this](int x, int y) { PanelCommand_MouseMove(x, y); };
  cp.on_mouse_leave = [this] { PanelCommand_MouseLeave(); };
  cp.on_paint = [this] { command_panel_.Paint(); };

  viewport_panel_.main_form = this;
  viewport_panel_.window = &form->viewport_panel();
  viewport_panel = &viewport_panel_;
  auto& vp = *viewport_panel_.window;
  vp.on_mouse_down = [this](int b, int x, int y) { PanelViewport_MouseDown(b, x, y); };
  vp.on_paint = [this] { viewport_panel_.Paint(); };
  // The first-paint report is hooked only when KESTRUM_FIRST_PAINT is set, with any value; without
  // it no timing code runs.
  if (std::getenv("KESTRUM_FIRST_PAINT")) vp.on_painted = ZTApp_ReportFirstPaint;

  // The renderer exists before the controller, which receives it and both panel windows;
  // FormDestroy deletes them in the reverse order.
  renderer = new T_ZTD2NRenderer();
  try {
    controller = T_ZTD2NUserInterfaces::CreateNew(form.get(), viewport_panel_.window, command_panel_.window, renderer);
  } catch (...) {  // the form is not built: it owns nothing yet
    delete renderer;
    renderer = nullptr;
    // Rethrows so TFormMain's constructor fails; since its destructor then never runs, this delete
    // is the renderer's only release.
    throw;
  }
  controller->Display();
}

void TFormMain::FormCreate() { ZTApp_MaskFloatExceptions(); }

void TFormMain::MenuItem_ViewMode_NormalClick(int id) {
  // Closing can run FormCloseQuery and on_destroy. When on_destroy has run, FormDestroy has nulled
  // controller and the handler stops.
  if (id == TFORMMAIN_MENU_EXIT) {
    form->Close();
    // Otherwise NONE is passed on, and MenuItems_OnClick's default branch does nothing with it.
    id = ZTD2N_UI_MENU_ITEM_NONE;
    if (!controller) return;  // the form closed
  } else if (id == TFORMMAIN_MENU_GREEN_DOWN) {
    // Toggles from the renderer's current value: green_down 0 sends 1, anything else sends 0.
    controller->GreenDown_Set(renderer->green_down ? 0 : 1);
    return;
  } else if (id == TFORMMAIN_MENU_RELOAD_ON_CHANGE) {
    controller->ReloadOnChange_Set(controller->reload_on_change ? 0 : 1);
    return;
  }
  // An option entry toggles from the renderer's current setting; for example, with Clamp Edges on,
  // ConversionOption_Set receives 0.
  for (const ZTAppOptionEntry& e : ZTAPP_OPTION_ENTRIES)
    if (id == e.id) {
      controller->ConversionOption_Set(e.option, ZTD2NSettings_Option_Get(renderer, e.option) ? 0 : 1);
      return;
    }
  // Every remaining id is a controller command.
  controller->MenuItems_OnClick(uint32_t(id));
}

void TFormMain::MenuItem_ViewportClick() {
  ZTAppMenuCheck checks[14];
  // The marks are recomputed each time the menu opens, from the renderer's state at that moment.
  ZTApp_ViewportMenuChecks(*renderer, checks);
  for (const ZTAppMenuCheck& c : checks) MainMenu_Viewport->SetChecked(c.id, c.checked);
  // Green down and the conversion options are in this menu but outside the 14-entry table, so they
  // are set separately.
  MainMenu_Viewport->SetChecked(TFORMMAIN_MENU_GREEN_DOWN, renderer->green_down != 0);
  for (const ZTAppOptionEntry& e : ZTAPP_OPTION_ENTRIES)
    MainMenu_Viewport->SetChecked(e.id, ZTD2NSettings_Option_Get(renderer, e.option) != 0);
}

void TFormMain::FormKeyPress(uint32_t key) {
  // The Ctrl state is read from the platform when the key arrives, not passed with the character.
  const int cmd = ZTApp_KeyCommand(key, kestrum::ui::Services().CtrlDown());
  // Negative means fit (from 'z'); zero means the key has no command and is dropped.
  if (cmd < 0) {
    controller->ViewportCameraReset();
  } else if (cmd > 0) {
    controller->MenuItems_OnClick(uint32_t(cmd));
  }
}

void TFormMain::FormMouseWheel(int delta, int x, int y) {
  const kestrum::ui::Rect vr = viewport_panel_.window->ClientRect();
  // Only the viewport's width is compared: the viewport fills the form's left part, so a larger x
  // lies over the settings column on the right.
  if (x > vr.right - vr.left) {  // over the settings column: the panel scrolls
    (void)y;
    if (T_RuiWinWindow* host = SettingsHost()) host->Event_OnFormMouseWheel(delta);
    return;
  }
  auto& services = kestrum::ui::Services();
  // The wheel position passed in is not used here; the cursor is read again, and
  // ViewportMouseWheel ignores these coordinates and re-reads the cursor against the viewport
  // window.
  const kestrum::ui::Point p = services.ScreenToClient(form.get(), services.CursorPos());
  controller->ViewportMouseWheel(delta, p.x, p.y);
}

void TFormMain::OpenPictureFile(const std::string& path) {
  // Without a controller nothing is opened and nothing is thrown. OpenHeightFile returns nonzero
  // when the loader reports failure or there is no renderer.
  if (controller && controller->OpenHeightFile(path) != 0)
    throw std::runtime_error("cannot read " + path + ": not a picture type this program reads");
}

// CanCloseApp may ask whether to save and open the save dialog; 0 keeps the window open.
bool TFormMain::FormCloseQuery() { return controller->CanCloseApp() != 0; }

// The controller goes first because it holds the renderer pointer; nulling both makes a second
// call harmless.
void TFormMain::FormDestroy() {
  delete controller;
  controller = nullptr;
  delete renderer;
  renderer = nullptr;
}

void TFormMain::PanelViewport_MouseDown(int, int x, int y) {
  // The button number is ignored: ViewportMouseDown itself polls the platform for the left or
  // right button and loops while it is held.
  if (controller) controller->ViewportMouseDown(x, y);
}

// The settings column's events go to the settings panel's host, which reads
// the pointer itself; buttons other than left, middle and right are ignored.
void TFormMain::PanelCommand_MouseDown(int button, int, int) {
  T_RuiWinWindow* host = SettingsHost();
  const int kind = ZTApp_PanelMessageKind(button, false);
  if (host && kind) host->Event_OnFormMouseDown(kind);
}

void TFormMain::PanelCommand_MouseUp(int button, int, int) {
  T_RuiWinWindow* host = SettingsHost();
  // Same path as the press, with release set, so the UP message kinds are sent.
  const int kind = ZTApp_PanelMessageKind(button, true);
  if (host && kind) host->Event_OnFormMouseUp(kind);
}

void TFormMain::PanelCommand_MouseMove(int, int) {
  if (T_RuiWinWindow* host = SettingsHost()) host->Event_OnFormMouseMove();
}

void TFormMain::PanelCommand_MouseLeave() {
  if (T_RuiWinWindow* host = SettingsHost()) host->Event_OnFormMouseLeave();
}
