// Live desktop services the program polls: mouse button and Ctrl state at the
// moment of the call, the cursor position in screen pixels and its warping,
// client rectangles, the virtual screen size, and a short pause for polling
// loops.
//
// The X11 implementation asks the X server on every call (XQueryPointer), so a
// loop running inside an event handler sees moves and the release without
// returning to the main loop. Services() is replaceable so tests can run the
// program's logic with a scripted pointer and no display.
//
// Threads: main thread only.
#pragma once

#include "platform/ui/ui_window.h"

namespace kestrum::ui {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

class DesktopServices {
 public:
  virtual ~DesktopServices();
  // True while the button (kButtonLeft, kButtonMiddle, kButtonRight) is held.
  virtual bool ButtonDown(int button) = 0;
  virtual bool CtrlDown() = 0;
  // Shift and Alt held now; false where the services cannot tell.
  virtual bool ShiftDown() { return false; }
  virtual bool AltDown() { return false; }
  virtual Point CursorPos() = 0;  // screen device pixels
  virtual void SetCursorPos(Point p) = 0;
  virtual Rect ClientRect(const Widget* w) = 0;  // {0, 0, 0, 0} for null
  virtual Point ScreenToClient(const Widget* w, Point p) = 0;
  virtual int VirtualScreenWidth() = 0;
  virtual int VirtualScreenHeight() = 0;
  // Device pixels per logical pixel on this desktop (2 with GDK_SCALE=2).
  virtual int ScaleFactor() { return 1; }
  // Called by polling loops when nothing changed: sleeps briefly.
  virtual void Idle() = 0;
};

// The services in use: the X11 ones unless replaced.
DesktopServices& Services();
// Replaces the services (nullptr restores the X11 ones); returns the previous
// replacement or nullptr. The caller keeps ownership.
DesktopServices* SetServices(DesktopServices* s);

}  // namespace kestrum::ui
