// The main window: menu bar, the settings column on the right and the
// viewport filling the rest; it owns the renderer and the controller and turns
// menu clicks, typed keys, wheel turns and viewport presses into controller
// calls.
//
// Ownership: TFormMain owns the platform form (with its panels), the renderer
// and the controller; the controller is destroyed before the renderer.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ui_window.h"

class T_ZTD2NRenderer;
class T_ZTD2NUserInterfaces;
class T_RuiWinWindow;
class TFormMain;

// The settings column: the controller's settings panel draws into it.
class TPanel_Command {
 public:
  TFormMain* main_form = nullptr;
  kestrum::ui::Panel* window = nullptr;
  void Paint();
};

// The viewport: painting is the controller's Display.
class TPanel_Viewport {
 public:
  TFormMain* main_form = nullptr;
  kestrum::ui::Panel* window = nullptr;
  void Paint();
};

// Menu entries that are not commands of the controller.
enum : int {
  TFORMMAIN_MENU_EXIT = 1000,
  TFORMMAIN_MENU_GREEN_DOWN = 1001,         // "Green Down (DirectX)", end of the Viewport menu
  TFORMMAIN_MENU_KEEP_PICTURE_SIZE = 1002,  // the conversion options after it
  TFORMMAIN_MENU_NORMALIZE_HEIGHTS = 1003,
  TFORMMAIN_MENU_CLAMP_EDGES = 1004,
  TFORMMAIN_MENU_RELOAD_ON_CHANGE = 1005,  // "Reload On Change", end of the File menu
};

// The conversion options' checkable entries at the end of the Viewport menu:
// caption, menu id and ZTD2N_SETTINGS_OPTION, in menu order.
struct ZTAppOptionEntry {
  const char* caption;
  int id;
  uint32_t option;
};
extern const ZTAppOptionEntry ZTAPP_OPTION_ENTRIES[3];

class TFormMain {
 public:
  std::unique_ptr<kestrum::ui::MainForm> form;  // the window with its menu
  kestrum::ui::Menu* MainMenu_File = nullptr;
  kestrum::ui::Menu* MainMenu_Viewport = nullptr;
  kestrum::ui::Menu* MainMenu_Channels = nullptr;
  kestrum::ui::Menu* MainMenu_Help = nullptr;

  T_ZTD2NRenderer* renderer = nullptr;
  T_ZTD2NUserInterfaces* controller = nullptr;
  TPanel_Viewport* viewport_panel = nullptr;
  TPanel_Command* command_panel = nullptr;

  // Builds the designed window (caption "Kestrum", client 784 x 561,
  // maximised) and its menu, runs FormCreate and CreateWnd, shows it.
  TFormMain();
  ~TFormMain();
  TFormMain(const TFormMain&) = delete;
  TFormMain& operator=(const TFormMain&) = delete;

  void CreateWnd();
  void FormCreate();
  void MenuItem_ViewMode_NormalClick(int id);
  void MenuItem_ViewportClick();
  void FormKeyPress(uint32_t key);
  void FormMouseWheel(int delta, int x, int y);
  bool FormCloseQuery();
  void FormDestroy();
  // Opens a picture named from outside (a drop, the command line) as File >
  // Open does after its dialog; a name of no picture type the program reads
  // throws std::runtime_error naming it, load errors pass through.
  void OpenPictureFile(const std::string& path);
  void PanelViewport_MouseDown(int button, int x, int y);
  void PanelCommand_MouseDown(int button, int x, int y);
  void PanelCommand_MouseUp(int button, int x, int y);
  void PanelCommand_MouseMove(int x, int y);
  void PanelCommand_MouseLeave();
  // The settings panel's host, or null while there is no controller.
  T_RuiWinWindow* SettingsHost() const;

 private:
  void BuildMenu();
  TPanel_Viewport viewport_panel_;
  TPanel_Command command_panel_;
};

extern TFormMain* FormMain;

// Masks the floating-point exceptions invalid operation, denormal operand and
// division by zero, so such operations give infinities and NaNs.
void ZTApp_MaskFloatExceptions();

// The "Viewport" menu's check marks for the renderer's state, as the pairs
// (command, checked) for commands 5 to 18.
struct ZTAppMenuCheck {
  int id;
  bool checked;
};
void ZTApp_ViewportMenuChecks(const T_ZTD2NRenderer& r, ZTAppMenuCheck out[14]);

// The toolkit message kind of a press (or release) of a platform mouse
// button on the settings panel: left, middle, right; 0 for other buttons.
int ZTApp_PanelMessageKind(int button, bool release);

// With KESTRUM_FIRST_PAINT set, the first finished viewport paint writes
// "kestrum: first viewport paint at SECONDS.MICROSECONDS, process CPU N ms"
// (wall clock; CPU time of all threads so far) to stderr, once;
// bench/startup-time.sh reads it to time the start-up.
void ZTApp_ReportFirstPaint();

// The command of a typed character (either case), or 0; 'z' gives -1 (fit,
// called directly), 'o' and 's' need ctrl.
int ZTApp_KeyCommand(uint32_t key, bool ctrl);
