// A small top-level tool window the program paints itself: a client area of
// a given size (a Panel, so it lends a DC and reports mouse and paint), kept
// above its owner's window, with wheel, move/size and close notifications.
// A press in the client area holds the pointer until the release (the
// window system's implicit grab), so a drag keeps reporting moves and the
// release outside the window.
//
// Window class names: RegisterWindowClass refuses a name already registered
// in this process, as window systems with class registries do.
//
// Ownership: whoever creates a ToolWindow owns it until Destroy(), after
// which it frees itself once the current event is over.
//
// Threads: main (GTK) thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ui_window.h"

namespace kestrum::ui {

// Registers a window class name; false when it is registered already.
bool RegisterWindowClass(const std::string& name);

class ToolWindow : public Widget {
 public:
  // A hidden utility window titled title, client_width x client_height
  // logical pixels, kept above owner's top-level window (owner may be null).
  // Throws std::runtime_error when no display is open.
  ToolWindow(const std::string& title, int client_width, int client_height, Widget* owner);
  ~ToolWindow() override;

  KDRAW_HDC GetDC() override { return client_->GetDC(); }
  int ReleaseDC(KDRAW_HDC dc) override { return client_->ReleaseDC(dc); }

  // The client area: its mouse and paint callbacks are the window's.
  Panel& client() { return *client_; }
  // Top-left corner of the window in screen logical pixels.
  void Move(int x, int y);
  void Show();
  bool IsVisible() const;
  // Hides the window now and frees the object once the current event is over.
  void Destroy() override;

  // Wheel turn over the window: +120 per notch away from the user.
  std::function<void(int delta)> on_mouse_wheel;
  // The window was moved or resized.
  std::function<void()> on_move_size;
  // The frame's close button was pressed; the window stays until destroyed.
  std::function<void()> on_close;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Panel> client_;
};

}  // namespace kestrum::ui
