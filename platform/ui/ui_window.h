// Desktop windows on GTK 3 (X11 backend): the application object, the main
// form with its menu bar, and the panels the program draws into.
//
// Every size and position this module reports is in device pixels (GTK's
// logical pixels times the window's scale factor), so a surface of the client
// size copied 1:1 stays sharp on a HiDPI screen and matches the cursor
// positions of ui_services.h, which come straight from the X server.
//
// Ownership: the main form owns its menu bar and its panels (they live as long
// as the form). Callbacks are plain std::function members set by the program;
// each one runs inside an event boundary: an exception escaping it is shown in
// an error message box (ui_dialogs.h) and the program keeps running.
//
// Threads: everything here belongs to the main (GTK) thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/kdraw.h"

typedef struct _GtkWidget GtkWidget;

namespace kestrum::ui {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Opens the display through the X11 backend (also on a Wayland session, where
// XWayland serves it: pointer polling and warping need X). Returns false and a
// reason when no display can be opened.
bool AppInit(int* argc, char*** argv, std::string* error);
// Runs the main loop until AppQuit (or the main form closes).
void AppRun();
void AppQuit();
// Handles pending events without blocking (used by tests and after dialogs).
void AppProcessPending();
// Waits for the next event and handles it (a modal dialog's own loop).
void AppWaitEvent();

// Runs fn inside the event boundary: an exception is shown in a message box
// titled caption (default "Kestrum") and swallowed. Returns false if fn threw.
bool GuardEvent(const std::function<void()>& fn);

// Smooth scrolling in wheel units: +120 per notch away from the user (delta_y
// -1); fractions carry over in *rest until they make a whole unit.
int SmoothScrollToWheelDelta(double* rest, double delta_y);

// Anything the program treats as a window handle: a widget with a client
// area. As a drawing-layer window it lends no DC unless it is a Panel.
class Widget : public KDrawWindow {
 public:
  ~Widget() override;
  KDRAW_HDC GetDC() override { return nullptr; }
  int ReleaseDC(KDRAW_HDC) override { return 0; }
  GtkWidget* gtk() const { return widget_; }
  // Client rectangle (0, 0, width, height) in device pixels.
  Rect ClientRect() const;
  // Top-left of the client area in screen (root window) device pixels.
  void ClientOrigin(int* x, int* y) const;
  int ScaleFactor() const;

  // Input to the top-level window holding this widget (a modal dialog
  // disables its owner meanwhile). Widgets without a GTK widget keep a flag.
  void SetEnabled(bool enabled);
  bool IsEnabled() const;
  // Gives the window up: a top-level window of its own (ToolWindow) hides
  // at once and is freed once the current event is over; widgets that live
  // in a form go with the form and ignore it.
  virtual void Destroy() {}

  // Free for the program (the object a window procedure works for).
  void* user_data = nullptr;

 protected:
  GtkWidget* widget_ = nullptr;
  bool enabled_ = true;
};

enum MouseButton { kButtonNone = 0, kButtonLeft = 1, kButtonMiddle = 2, kButtonRight = 3 };

// A child area of the main form the program paints itself. Mouse positions
// are client device pixels.
class Panel : public Widget {
 public:
  Panel();
  ~Panel() override;

  std::function<void(int button, int x, int y)> on_mouse_down;
  std::function<void(int button, int x, int y)> on_mouse_up;
  std::function<void(int x, int y)> on_mouse_move;
  std::function<void()> on_mouse_leave;
  // Asked to repaint: should end in CopyPixels covering the client area.
  // Without it the panel shows its last copied picture (black at first).
  std::function<void()> on_paint;
  // After a repaint has put the panel's picture on the window.
  std::function<void()> on_painted;

  // Copies a width x height block of 32-bit pixels (bytes B, G, R, X; rows
  // `stride` bytes apart, top row first) to (x, y) of the client area and
  // shows it now, also from inside a loop that does not return to the main
  // loop (a drag). Parts outside the client area are dropped.
  void CopyPixels(const void* pixels, int width, int height, int stride, int x, int y);

  // A DC over the panel's picture (device pixels); ReleaseDC shows what was
  // drawn at once, as CopyPixels does.
  KDRAW_HDC GetDC() override;
  int ReleaseDC(KDRAW_HDC dc) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

struct MenuItemDesc {
  std::string caption;     // "-" makes a separator
  std::string shortcut;    // shown only, e.g. "H"; empty for none
  char32_t accel_key = 0;  // real accelerator key: its character, e.g. U'o'; 0 for none
  bool accel_ctrl = false;
  bool visible = true;
  bool checkable = false;  // shows a check mark when SetChecked(true)
  int id = 0;              // handed to on_menu_command
};

class Menu;

// The local path of the first "file:" address of a dropped list that names a
// file on this machine; "" when there is none.
std::string FirstLocalFile(const std::vector<std::string>& uris);

// A top-level menu caption whose first letter or digit is its mnemonic
// (Alt+letter opens the menu); other underscores of the caption stay literal.
std::string MnemonicCaption(const std::string& caption);

// Shows the busy (watch) cursor over the main form from construction until
// the main loop runs again after destruction, and sends it to the screen at
// once, since the work it covers keeps the main loop from running. Nested
// scopes keep it until the outermost ends. Harmless without a display or a
// main form.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// The main form: a top-level window holding the menu bar and a client area
// laid out as [viewport panel | command panel (fixed width)].
class MainForm : public Widget {
 public:
  // client_width x client_height is the restored client size (below the menu).
  MainForm(const std::string& caption, int client_width, int client_height, int command_panel_width);
  ~MainForm() override;

  Panel& viewport_panel() { return *viewport_; }
  Panel& command_panel() { return *command_; }

  // Adds a top-level menu with its first letter as mnemonic; returns it for
  // adding entries.
  Menu& AddMenu(const std::string& caption);

  void Maximize();
  void Show();
  // Asks the form to close: runs on_close_query, destroys on yes.
  void Close();
  bool IsOpen() const;

  std::function<void(int id)> on_menu_command;
  // A typed character with no Ctrl/Alt held (Ctrl/Alt go to accelerators).
  std::function<void(uint32_t ch)> on_key_char;
  // Wheel turn: delta +120 per notch away from the user; x, y in the form's
  // client device pixels (the client area starts below the menu bar).
  std::function<void(int delta, int x, int y)> on_mouse_wheel;
  // A file dropped on the window, as a local path: the first local file of
  // the drop (other addresses are ignored). Runs once the drop is over;
  // drops during a modal dialog or an open menu are ignored.
  std::function<void(const std::string& path)> on_file_drop;
  // Returns true when the form may close.
  std::function<bool()> on_close_query;
  std::function<void()> on_destroy;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Panel> viewport_;
  std::unique_ptr<Panel> command_;
};

class Menu {
 public:
  explicit Menu(MainForm::Impl* form, GtkWidget* menu);
  void AddItem(const MenuItemDesc& item_desc);
  Menu& AddSubmenu(const std::string& caption);
  // Sets the check mark of the entry with this id (no command is sent).
  void SetChecked(int id, bool checked);
  bool IsChecked(int id) const;
  // Runs just before the menu opens (to set check marks).
  std::function<void()> on_open;

 private:
  MainForm::Impl* form_;
  GtkWidget* menu_;
  std::vector<std::unique_ptr<Menu>> submenus_;
};

}  // namespace kestrum::ui
