/*
 * Provides the desktop services through X11, reaching the Xlib display through the default GDK
 * display. Each pointer and modifier query is a fresh XQueryPointer on the default root window,
 * and the cursor is moved with XWarpPointer. Services() returns the object installed by
 * SetServices when there is one, else the single static X11 instance; the choice is a plain global
 * with no locking.
 */
#include "platform/ui/ui_services.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace kestrum::ui {

namespace {

Display* XDisplay() {
  GdkDisplay* gd = gdk_display_get_default();
  // With no default GDK display, or a non-X11 one, there is no Xlib display, and the queries below
  // report false, zero or an unchanged point.
  if (!gd || !GDK_IS_X11_DISPLAY(gd)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(gd);
}

// Asks the X server for the pointer now; false without a display.
bool QueryPointer(int* x, int* y, unsigned* mask) {
  Display* dpy = XDisplay();
  if (!dpy) return false;
  ::Window root_ret, child;
  int wx, wy;
  return XQueryPointer(dpy, DefaultRootWindow(dpy), &root_ret, &child, x, y, &wx, &wy, mask);
}

class X11Services final : public DesktopServices {
 public:
  bool ButtonDown(int button) override {
    int x, y;
    unsigned mask = 0;
    if (!QueryPointer(&x, &y, &mask)) return false;
    switch (button) {
      case kButtonLeft: return mask & Button1Mask;
      case kButtonMiddle: return mask & Button2Mask;
      case kButtonRight: return mask & Button3Mask;
      default: return false;
    }
  }
  bool CtrlDown() override {
    int x, y;
    unsigned mask = 0;
    return QueryPointer(&x, &y, &mask) && (mask & ControlMask);
  }
  bool ShiftDown() override { return ModifierDown(ShiftMask); }
  bool AltDown() override { return ModifierDown(Mod1Mask); }
  Point CursorPos() override {
    Point p;
    unsigned mask;
    // If the query fails, p keeps the {0, 0} from Point's initialisers.
    QueryPointer(&p.x, &p.y, &mask);
    return p;
  }
  void SetCursorPos(Point p) override {
    Display* dpy = XDisplay();
    if (!dpy) return;
    // Moves the pointer to absolute root coordinates; the flush sends the request now instead of
    // with the next batch.
    XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, p.x, p.y);
    XFlush(dpy);
  }
  Rect ClientRect(const Widget* w) override { return w ? w->ClientRect() : Rect{}; }
  Point ScreenToClient(const Widget* w, Point p) override {
    if (!w) return p;
    int ox, oy;
    w->ClientOrigin(&ox, &oy);
    return {p.x - ox, p.y - oy};
  }
  int VirtualScreenWidth() override {
    Display* dpy = XDisplay();
    return dpy ? WidthOfScreen(DefaultScreenOfDisplay(dpy)) : 0;
  }
  int VirtualScreenHeight() override {
    Display* dpy = XDisplay();
    return dpy ? HeightOfScreen(DefaultScreenOfDisplay(dpy)) : 0;
  }
  int ScaleFactor() override {
    GdkDisplay* gd = gdk_display_get_default();
    if (!gd) return 1;
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(gd));
    return root ? std::max(1, gdk_window_get_scale_factor(root)) : 1;
  }
  void Idle() override { g_usleep(3000); }

 private:
  static bool ModifierDown(unsigned which) {
    int x, y;
    unsigned mask = 0;
    return QueryPointer(&x, &y, &mask) && (mask & which);
  }
};

X11Services g_x11;
// Not owned; SetServices stores the caller's pointer as given.
DesktopServices* g_replacement = nullptr;

}  // namespace

DesktopServices::~DesktopServices() = default;

DesktopServices& Services() { return g_replacement ? *g_replacement : g_x11; }

DesktopServices* SetServices(DesktopServices* s) {
  DesktopServices* old = g_replacement;
  g_replacement = s;
  return old;
}

}  // namespace kestrum::ui
