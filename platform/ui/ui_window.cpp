/*
 * Wraps GTK 3 for the program: start-up and the main loop, a process-wide busy cursor, the Widget
 * base with geometry in device pixels, Panel, MainForm and its menus. A Panel keeps a device-pixel
 * cairo image as its backing picture; drawing reaches it through DCs or CopyPixels and is put on
 * screen at once by Present, or by the next draw signal. MainForm builds the window, the menu bar
 * and two Panels side by side, and records itself as the main window. It defers menu commands and
 * file drops to idle callbacks that run only while the form is open. Event callbacks run under
 * GuardEvent, which turns an exception into an error message box.
 */
#include "platform/ui/ui_window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>

#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_internal.h"

namespace kestrum::ui {

namespace {

GtkWindow* g_main_window = nullptr;

// Device pixels per logical pixel of w, at least 1; 1 for null.
int WidgetScale(GtkWidget* w) { return w ? std::max(1, gtk_widget_get_scale_factor(w)) : 1; }

}  // namespace

GtkWindow* MainGtkWindow() { return g_main_window; }

bool UiBusy() {
  // Without a display there can be no GTK grab, so nothing counts as busy.
  if (!gdk_display_get_default()) return false;
  if (gtk_grab_get_current()) return true;
  // A main form made insensitive through SetEnabled(false) on its top level also counts as busy.
  return g_main_window && !gtk_widget_get_sensitive(GTK_WIDGET(g_main_window));
}

// Returns the path of the first file URI whose host is absent, empty, localhost or this machine's
// name. Other schemes and remote hosts are skipped, and an empty list gives an empty string. A
// remote URI followed by a local one yields the local path.
std::string FirstLocalFile(const std::vector<std::string>& uris) {
  for (const std::string& uri : uris) {
    gchar* host = nullptr;
    gchar* name = g_filename_from_uri(uri.c_str(), &host, nullptr);  // null for other schemes
    const bool here = !host || !*host || g_strcmp0(host, "localhost") == 0 || g_strcmp0(host, g_get_host_name()) == 0;
    std::string path = name && here ? name : "";
    g_free(name);
    g_free(host);
    if (!path.empty()) return path;
  }
  return "";
}

bool AppInit(int* argc, char*** argv, std::string* error) {
  // Pointer polling and warping need an X server: on Wayland, XWayland.
  gdk_set_allowed_backends("x11");
  // Everything is drawn by the processor into image surfaces. Unless the
  // user asks otherwise, GDK does not probe OpenGL when it opens the display
  // (that loads the GL driver: tens of milliseconds of start-up); the
  // setting is read during the start and not handed on to programs we open.
  const bool gl_default = g_getenv("GDK_GL") == nullptr;
  if (gl_default) g_setenv("GDK_GL", "disable", TRUE);
  const bool opened = gtk_init_check(argc, argv);
  // Removed only when this call set it, so a GDK_GL chosen by the user is left as it was.
  if (gl_default) g_unsetenv("GDK_GL");
  if (!opened) {
    if (error) *error = "cannot open an X11 display (is DISPLAY set?)";
    return false;
  }
  return true;
}

void AppRun() { gtk_main(); }

void AppQuit() {
  // Does nothing outside gtk_main, so it may be called before AppRun or after it returns.
  if (gtk_main_level() > 0) gtk_main_quit();
}

// Dispatches queued events without blocking until none is pending.
void AppProcessPending() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Blocks until one event arrives and dispatches it.
void AppWaitEvent() { gtk_main_iteration_do(TRUE); }

int WheelDelta(const GdkEventScroll* e, double* rest) {
  // A discrete notch is a whole 120 and leaves the smooth remainder untouched.
  if (e->direction == GDK_SCROLL_UP) return 120;
  if (e->direction == GDK_SCROLL_DOWN) return -120;
  if (e->direction == GDK_SCROLL_SMOOTH) return SmoothScrollToWheelDelta(rest, e->delta_y);
  return 0;
}

// int() truncates toward zero, so small deltas add up. delta_y 0.004 gives 0 and keeps rest at
// -0.004; a further 0.005 makes rest -0.009, returns -1 and leaves about -0.00067.
int SmoothScrollToWheelDelta(double* rest, double delta_y) {
  *rest -= delta_y;  // negative delta_y: away from the user
  const int delta = int(*rest * 120.0);
  *rest -= delta / 120.0;
  return delta;
}

// Returns false when fn threw. A std::exception shows its message and any other exception shows an
// empty one; neither is rethrown.
bool GuardEvent(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    Dialogs().Message("Kestrum", e.what(), kMessageError);
  } catch (...) {
    Dialogs().Message("Kestrum", "", kMessageError);
  }
  return false;
}

// ---------------------------------------------------------------- BusyCursor

namespace {

// Nesting depth plus what is needed to undo the watch cursor; reset to defaults once the cursor is
// restored.
struct BusyState {
  int depth = 0;
  GdkWindow* window = nullptr;  // the main form's window while busy (ref held)
  GdkCursor* previous = nullptr;
  guint restore_source = 0;  // the pending put-back of the previous cursor
};
BusyState g_busy;

// Idle callback: puts back the saved cursor, drops the two references taken when busy began and
// clears the state.
gboolean RestoreCursor(gpointer) {
  gdk_window_set_cursor(g_busy.window, g_busy.previous);
  gdk_display_flush(gdk_window_get_display(g_busy.window));
  if (g_busy.previous) g_object_unref(g_busy.previous);
  g_object_unref(g_busy.window);
  g_busy = BusyState{};
  return G_SOURCE_REMOVE;
}

}  // namespace

BusyCursor::BusyCursor() {
  // Only the outermost BusyCursor changes the cursor; nested ones only count.
  if (g_busy.depth++ > 0) return;
  if (g_busy.restore_source) {  // busy again before the main loop ran: still showing
    g_source_remove(g_busy.restore_source);
    // The saved window and cursor stay as they are, to be restored after the next outermost
    // destructor.
    g_busy.restore_source = 0;
    return;
  }
  GdkWindow* gw = g_main_window ? gtk_widget_get_window(GTK_WIDGET(g_main_window)) : nullptr;
  // With no realized main window nothing is saved; window stays null and the destructor schedules
  // no restore.
  if (!gw) return;
  GdkDisplay* display = gdk_window_get_display(gw);
  GdkCursor* watch = gdk_cursor_new_for_display(display, GDK_WATCH);
  if (!watch) return;
  // References keep the window and the saved cursor valid until RestoreCursor releases them.
  g_busy.window = GDK_WINDOW(g_object_ref(gw));
  g_busy.previous = gdk_window_get_cursor(gw);
  if (g_busy.previous) g_object_ref(g_busy.previous);
  gdk_window_set_cursor(gw, watch);
  g_object_unref(watch);
  gdk_display_flush(display);
}

// The cursor goes back once the main loop runs again, so back-to-back busy
// steps (load, then regenerate) show no flicker between them.
BusyCursor::~BusyCursor() {
  // Only the last destructor schedules a restore, and only when a watch cursor was actually set.
  if (--g_busy.depth > 0 || !g_busy.window) return;
  g_busy.restore_source = g_idle_add(RestoreCursor, nullptr);
}

// ---------------------------------------------------------------- Widget

Widget::~Widget() = default;

// The allocation is in logical pixels and the result in device pixels from 0, 0: 400 x 300 at
// scale 2 gives right 800 and bottom 600. Negative sizes clamp to 0.
Rect Widget::ClientRect() const {
  Rect r;
  if (!widget_) return r;
  GtkAllocation a;
  gtk_widget_get_allocation(widget_, &a);
  const int s = WidgetScale(widget_);
  r.right = std::max(0, a.width) * s;
  r.bottom = std::max(0, a.height) * s;
  return r;
}

// The widget's top-left on screen in device pixels is the toplevel's screen origin plus the
// widget's offset inside it, times the scale; it is 0, 0 without a widget or a realized window.
void Widget::ClientOrigin(int* x, int* y) const {
  *x = 0;
  *y = 0;
  if (!widget_) return;
  GtkWidget* top = gtk_widget_get_toplevel(widget_);
  GdkWindow* gw = top ? gtk_widget_get_window(top) : nullptr;
  if (!gw) return;
  int ox = 0, oy = 0, wx = 0, wy = 0;
  gdk_window_get_origin(gw, &ox, &oy);
  gtk_widget_translate_coordinates(widget_, top, 0, 0, &wx, &wy);
  const int s = WidgetScale(widget_);
  *x = (ox + wx) * s;
  *y = (oy + wy) * s;
}

int Widget::ScaleFactor() const { return WidgetScale(widget_); }

// Sensitivity goes to the whole top level, which UiBusy reads for the main form; enabled_ answers
// IsEnabled when there is no top level.
void Widget::SetEnabled(bool enabled) {
  enabled_ = enabled;
  GtkWidget* top = widget_ ? gtk_widget_get_toplevel(widget_) : nullptr;
  if (top) gtk_widget_set_sensitive(top, enabled);
}

bool Widget::IsEnabled() const {
  GtkWidget* top = widget_ ? gtk_widget_get_toplevel(widget_) : nullptr;
  return top ? gtk_widget_get_sensitive(top) : enabled_;
}

// ---------------------------------------------------------------- Panel

struct Panel::Impl {
  Panel* self = nullptr;
  cairo_surface_t* backing = nullptr;  // device pixels, what the panel shows
  // Set while on_paint runs inside a draw signal, so Present does not draw a frame of its own
  // there.
  bool in_draw = false;

  ~Impl() {
    if (backing) cairo_surface_destroy(backing);
  }

  // Keeps the backing picture at the client size; new areas are black.
  void FitBacking() {
    const Rect r = self->ClientRect();
    // At least 1 x 1, so there is a surface even before the widget has an allocation.
    const int w = std::max(1, r.right), h = std::max(1, r.bottom);
    if (backing && cairo_image_surface_get_width(backing) == w && cairo_image_surface_get_height(backing) == h) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    // Old content is copied to the top-left: a larger picture keeps it whole, a smaller one crops
    // it.
    if (backing) {
      cairo_set_source_surface(cr, backing, 0, 0);
      cairo_paint(cr);
      cairo_surface_destroy(backing);
    }
    cairo_destroy(cr);
    backing = s;
  }

  // Paints the backing picture 1:1 onto device pixels.
  void PaintBacking(cairo_t* cr) {
    // The context is in logical units. Scaling by 1/s maps one backing pixel to one device pixel,
    // and nearest filtering with SOURCE copies it without smoothing or blending.
    const double s = self->ScaleFactor();
    cairo_save(cr);
    cairo_scale(cr, 1.0 / s, 1.0 / s);
    cairo_set_source_surface(cr, backing, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  // Puts the device-pixel area of the backing picture on screen now, also
  // from a loop that does not return to the main loop. Inside a draw the
  // handler shows the backing picture itself afterwards.
  void Present(int x, int y, int width, int height) {
    GtkWidget* w = self->gtk();
    GdkWindow* gw = gtk_widget_get_window(w);
    // Nothing is drawn for a zero or negative size, or for an unrealized or undrawable widget.
    if (in_draw || !gw || !gtk_widget_is_drawable(w) || width <= 0 || height <= 0) return;
    const double s = self->ScaleFactor();
    cairo_rectangle_int_t area;
    // The device rectangle widens to whole logical pixels: at scale 2, x 3 and width 4 give area.x
    // 1 and width ceil(3.5) - 1 = 3.
    area.x = int(std::floor(x / s));
    area.y = int(std::floor(y / s));
    area.width = int(std::ceil((x + width) / s)) - area.x;
    area.height = int(std::ceil((y + height) / s)) - area.y;
    cairo_region_t* region = cairo_region_create_rectangle(&area);
    // Draws the frame straight away instead of queueing a redraw; the flush sends it to the
    // server.
    GdkDrawingContext* ctx = gdk_window_begin_draw_frame(gw, region);
    PaintBacking(gdk_drawing_context_get_cairo_context(ctx));
    gdk_window_end_draw_frame(gw, ctx);
    cairo_region_destroy(region);
    gdk_display_flush(gdk_window_get_display(gw));
  }

  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    // The backing is sized before on_paint, so the paint callback already sees a resize.
    d->FitBacking();
    if (d->self->on_paint) {
      d->in_draw = true;
      GuardEvent(d->self->on_paint);
      d->in_draw = false;
    }
    // The backing is shown after on_paint, whatever it drew, and on_painted runs afterwards.
    d->PaintBacking(cr);
    if (d->self->on_painted) GuardEvent(d->self->on_painted);
    return TRUE;
  }

  static gboolean OnPress(GtkWidget*, GdkEventButton* e, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    if (e->type != GDK_BUTTON_PRESS) return TRUE;  // double/triple clicks repeat the press
    const int s = d->self->ScaleFactor();
    if (d->self->on_mouse_down) {
      // Event coordinates are fractional logical pixels, and flooring after scaling gives device
      // pixels: x 10.6 at scale 2 gives 21.
      const int b = static_cast<int>(e->button), x = int(std::floor(e->x * s)), y = int(std::floor(e->y * s));
      GuardEvent([&] { d->self->on_mouse_down(b, x, y); });
    }
    return TRUE;
  }

  static gboolean OnRelease(GtkWidget*, GdkEventButton* e, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    const int s = d->self->ScaleFactor();
    if (d->self->on_mouse_up) {
      const int b = static_cast<int>(e->button), x = int(std::floor(e->x * s)), y = int(std::floor(e->y * s));
      GuardEvent([&] { d->self->on_mouse_up(b, x, y); });
    }
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    const int s = d->self->ScaleFactor();
    if (d->self->on_mouse_move) {
      const int x = int(std::floor(e->x * s)), y = int(std::floor(e->y * s));
      GuardEvent([&] { d->self->on_mouse_move(x, y); });
    }
    return TRUE;
  }

  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    // Only normal crossings are reported; leaves caused by grabs, such as a menu opening, are not.
    if (e->mode == GDK_CROSSING_NORMAL && d->self->on_mouse_leave) GuardEvent(d->self->on_mouse_leave);
    return FALSE;
  }
};

Panel::Panel() : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  widget_ = gtk_drawing_area_new();
  // The Panel owns a reference to its drawing area, so the area survives removal from a container
  // until the destructor.
  g_object_ref_sink(widget_);
  gtk_widget_add_events(widget_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  g_signal_connect(widget_, "draw", G_CALLBACK(Impl::OnDraw), impl_.get());
  g_signal_connect(widget_, "button-press-event", G_CALLBACK(Impl::OnPress), impl_.get());
  g_signal_connect(widget_, "button-release-event", G_CALLBACK(Impl::OnRelease), impl_.get());
  g_signal_connect(widget_, "motion-notify-event", G_CALLBACK(Impl::OnMotion), impl_.get());
  g_signal_connect(widget_, "leave-notify-event", G_CALLBACK(Impl::OnLeave), impl_.get());
}

Panel::~Panel() {
  g_signal_handlers_disconnect_by_data(widget_, impl_.get());
  g_object_unref(widget_);
}

// Copies a width x height RGB24 picture with the given stride to device position x, y of the
// backing, then shows that area; null or empty input does nothing. The source surface wraps pixels
// without copying them and is destroyed before returning.
void Panel::CopyPixels(const void* pixels, int width, int height, int stride, int x, int y) {
  if (!pixels || width <= 0 || height <= 0) return;
  impl_->FitBacking();
  cairo_surface_t* src = cairo_image_surface_create_for_data(static_cast<unsigned char*>(const_cast<void*>(pixels)),
                                                             CAIRO_FORMAT_RGB24, width, height, stride);
  // Flushing before drawing and marking dirty afterwards keep cairo in step with drawing done on
  // the backing outside cairo.
  cairo_surface_flush(impl_->backing);
  cairo_t* cr = cairo_create(impl_->backing);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, src, x, y);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(src);
  cairo_surface_mark_dirty(impl_->backing);
  impl_->Present(x, y, width, height);
}

// Hands out a DC on the backing picture; ReleaseDC deletes it and presents the whole client area.
KDRAW_HDC Panel::GetDC() {
  impl_->FitBacking();
  return KDraw_CreateDCForSurface(impl_->backing);
}

int Panel::ReleaseDC(KDRAW_HDC dc) {
  // A null DC, or one on another surface, is refused with 0 and not deleted.
  if (!dc || KDraw_GetDCSurface(dc) != impl_->backing) return 0;
  KDraw_DeleteDC(dc);
  cairo_surface_mark_dirty(impl_->backing);
  const Rect r = ClientRect();
  impl_->Present(0, 0, r.right, r.bottom);
  return 1;
}

// ---------------------------------------------------------------- MainForm

struct MainForm::Impl {
  MainForm* self = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* menubar = nullptr;
  GtkAccelGroup* accel = nullptr;
  int client_w = 0, client_h = 0;
  bool open = false;
  // True while SetChecked changes a check item, so the activation it causes posts no command.
  bool setting_checks = false;
  double wheel_rest = 0;  // smooth-scroll remainder, in notches
  std::vector<std::unique_ptr<Menu>> menus;
  // Command id to menu item, for SetChecked and IsChecked; a repeated id keeps the last item
  // added.
  std::map<int, GtkWidget*> items;

  // Runs a menu command once the menu (or the accelerator's key press) has
  // finished, as a posted command message would: a command that opens a
  // dialog then never runs inside the menu's own event handling. Drops are
  // handled the same way, after the drag is over.
  struct PendingTask {
    Impl* form;
    std::function<void()> run;
  };
  // Idle sources not yet run; the destructor removes them so none runs on a freed Impl.
  std::vector<guint> pending_sources;
  void Post(std::function<void()> run) {
    auto* pt = new PendingTask{this, std::move(run)};
    const guint source = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer p) -> gboolean {
          auto* t = static_cast<PendingTask*>(p);
          Impl* d = t->form;
          // The callback first drops its own id, so the destructor never removes a source that has
          // already run.
          std::erase(d->pending_sources, g_source_get_id(g_main_current_source()));
          // After the form has closed the task is dropped unrun; the destroy notify frees it
          // either way.
          if (d->open) GuardEvent(t->run);
          return G_SOURCE_REMOVE;
        },
        pt, +[](gpointer p) { delete static_cast<PendingTask*>(p); });
    pending_sources.push_back(source);
  }
  void PostCommand(int id) {
    Post([this, id] {
      if (self->on_menu_command) self->on_menu_command(id);
    });
  }

  // Takes the first local file from the dropped URI list and posts on_file_drop with it. Nothing
  // happens when there is no local file or while UiBusy holds, for example during a modal dialog.
  static void OnDrop(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint, gpointer user) {
    Impl* d = static_cast<Impl*>(user);
    std::vector<std::string> list;
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
      for (gchar** u = uris; *u; ++u) list.emplace_back(*u);
      g_strfreev(uris);
    }
    const std::string path = FirstLocalFile(list);
    if (path.empty() || UiBusy()) return;
    d->Post([d, path] {
      if (d->self->on_file_drop) d->self->on_file_drop(path);
    });
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    if (e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return FALSE;  // accelerators, mnemonics
    const uint32_t ch = gdk_keyval_to_unicode(e->keyval);
    // Keys without a Unicode character, such as arrows or function keys, are left to GTK.
    if (!ch || !d->self->on_key_char) return FALSE;
    GuardEvent([&] { d->self->on_key_char(ch); });
    return TRUE;
  }

  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    const int delta = WheelDelta(e, &d->wheel_rest);
    if (delta == 0 || !d->self->on_mouse_wheel) return FALSE;
    int cx = 0, cy = 0;
    d->self->ClientOrigin(&cx, &cy);
    const int s = d->self->ScaleFactor();
    // Root coordinates are screen logical pixels; scaled, less the client origin, they give client
    // device pixels. Root x 500 at scale 2 with origin x 200 gives 800.
    const int x = int(std::floor(e->x_root * s)) - cx, y = int(std::floor(e->y_root * s)) - cy;
    GuardEvent([&] { d->self->on_mouse_wheel(delta, x, y); });
    // FALSE passes the event on to GTK after the callback.
    return FALSE;
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    bool may_close = true;
    if (d->self->on_close_query) {
      // An exception from on_close_query keeps the window open.
      if (!GuardEvent([&] { may_close = d->self->on_close_query(); })) may_close = false;
    }
    // FALSE lets GTK's default handler destroy the window, which leads to OnDestroy.
    return may_close ? FALSE : TRUE;
  }

  static void OnDestroy(GtkWidget*, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    // Runs once; it also does nothing when the destructor cleared open before destroying.
    if (!d->open) return;
    d->open = false;
    if (d->self->on_destroy) GuardEvent(d->self->on_destroy);
    if (g_main_window == GTK_WINDOW(d->window)) g_main_window = nullptr;
    // Closing the main form ends the main loop.
    AppQuit();
  }
};

MainForm::MainForm(const std::string& caption, int client_width, int client_height, int command_panel_width)
    : impl_(std::make_unique<Impl>()) {
  Impl* d = impl_.get();
  d->self = this;
  d->client_w = client_width;
  d->client_h = client_height;
  d->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(d->window);
  gtk_window_set_title(GTK_WINDOW(d->window), caption.c_str());
  d->accel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(d->window), d->accel);

  GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  d->menubar = gtk_menu_bar_new();
  gtk_box_pack_start(GTK_BOX(vbox), d->menubar, FALSE, FALSE, 0);
  GtkWidget* hbox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_box_pack_start(GTK_BOX(vbox), hbox, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(d->window), vbox);
  widget_ = hbox;  // the form's client area is below the menu bar

  viewport_ = std::make_unique<Panel>();
  command_ = std::make_unique<Panel>();
  gtk_widget_set_hexpand(viewport_->gtk(), TRUE);
  gtk_widget_set_vexpand(viewport_->gtk(), TRUE);
  // Fixed width and free height; the viewport takes the rest of the row.
  gtk_widget_set_size_request(command_->gtk(), command_panel_width, -1);
  gtk_box_pack_start(GTK_BOX(hbox), viewport_->gtk(), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(hbox), command_->gtk(), FALSE, FALSE, 0);

  gtk_widget_add_events(d->window, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  g_signal_connect(d->window, "key-press-event", G_CALLBACK(Impl::OnKey), d);
  g_signal_connect(d->window, "scroll-event", G_CALLBACK(Impl::OnScroll), d);
  g_signal_connect(d->window, "delete-event", G_CALLBACK(Impl::OnDelete), d);
  g_signal_connect(d->window, "destroy", G_CALLBACK(Impl::OnDestroy), d);
  // Files dragged from a file manager arrive as a text/uri-list.
  GtkTargetEntry uri_list = {const_cast<gchar*>("text/uri-list"), 0, 0};
  // The MOTION and DROP defaults let GTK accept the drag and request the data, which arrives in
  // drag-data-received.
  gtk_drag_dest_set(d->window, GtkDestDefaults(GTK_DEST_DEFAULT_MOTION | GTK_DEST_DEFAULT_DROP), &uri_list, 1,
                    GDK_ACTION_COPY);
  g_signal_connect(d->window, "drag-data-received", G_CALLBACK(Impl::OnDrop), d);
  d->open = true;
  // Becomes the parent of dialogs and the window UiBusy checks.
  g_main_window = GTK_WINDOW(d->window);
}

MainForm::~MainForm() {
  Impl* d = impl_.get();
  // Pending idle tasks go first; removing each one frees its PendingTask through the destroy
  // notify.
  for (guint source : d->pending_sources) g_source_remove(source);
  d->pending_sources.clear();
  if (d->open) {
    d->open = false;  // no callbacks from a form being torn down
    gtk_widget_destroy(d->window);
  }
  // Disconnected after the destroy, during which OnDestroy found open false and did nothing.
  g_signal_handlers_disconnect_by_data(d->window, d);
  if (g_main_window == GTK_WINDOW(d->window)) g_main_window = nullptr;
  // The reference sunk in the constructor keeps window valid up to this point.
  g_object_unref(d->window);
  g_object_unref(d->accel);
}

Menu& MainForm::AddMenu(const std::string& caption) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(MnemonicCaption(caption).c_str());
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), impl_->accel);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(impl_->menubar), item);
  impl_->menus.push_back(std::make_unique<Menu>(impl_.get(), menu));
  return *impl_->menus.back();
}

void MainForm::Show() {
  Impl* d = impl_.get();
  // Restored size: the client area below the menu bar is client_w x client_h.
  int menu_h = 0;
  gtk_widget_show_all(d->menubar);
  // The menu bar is shown first so its preferred height is known; this sets only the default size,
  // not later ones.
  gtk_widget_get_preferred_height(d->menubar, nullptr, &menu_h);
  gtk_window_set_default_size(GTK_WINDOW(d->window), d->client_w, d->client_h + menu_h);
  gtk_widget_show_all(d->window);
}

void MainForm::Maximize() { gtk_window_maximize(GTK_WINDOW(impl_->window)); }

void MainForm::Close() {
  if (impl_->open) gtk_window_close(GTK_WINDOW(impl_->window));
}

bool MainForm::IsOpen() const { return impl_->open; }

// ---------------------------------------------------------------- Menu

std::string MnemonicCaption(const std::string& caption) {
  // Doubles each underscore and marks the first letter or digit as the mnemonic: "File" becomes
  // "_File" and "my_x" becomes "_my__x".
  std::string out;
  bool marked = false;
  for (char c : caption) {
    if (c == '_') {
      out += "__";
      continue;
    }
    if (!marked && std::isalnum(static_cast<unsigned char>(c))) {
      out += '_';
      marked = true;
    }
    out += c;
  }
  return out;
}

namespace {

// Data of one item's activate handler, freed when its signal connection is.
struct ItemData {
  MainForm::Impl* form;
  MainForm* owner;
  int id;
};

}  // namespace

Menu::Menu(MainForm::Impl* form, GtkWidget* menu) : form_(form), menu_(menu) {
  // on_open runs each time the menu is shown.
  g_signal_connect(menu_, "show", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     Menu* m = static_cast<Menu*>(data);
                     if (m->on_open) GuardEvent(m->on_open);
                   }),
                   this);
}

void Menu::AddItem(const MenuItemDesc& item_desc) {
  GtkWidget* item;
  // A caption of "-" makes a separator, which gets no handler and no id entry.
  if (item_desc.caption == "-") {
    item = gtk_separator_menu_item_new();
  } else {
    item = item_desc.checkable ? gtk_check_menu_item_new_with_label(item_desc.caption.c_str())
                               : gtk_menu_item_new_with_label(item_desc.caption.c_str());
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
    // accel_key makes a real accelerator in the form's group, with Ctrl when accel_ctrl is set;
    // otherwise the shortcut text only labels the item.
    if (item_desc.accel_key) {
      gtk_widget_add_accelerator(item, "activate", form_->accel, gdk_unicode_to_keyval(item_desc.accel_key),
                                 item_desc.accel_ctrl ? GDK_CONTROL_MASK : GdkModifierType(0), GTK_ACCEL_VISIBLE);
    } else if (!item_desc.shortcut.empty() && GTK_IS_ACCEL_LABEL(label)) {
      // Shown only: the key itself is handled by the form's key handler.
      std::string lower;
      for (char c : item_desc.shortcut) lower += char(std::tolower(static_cast<unsigned char>(c)));
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), gdk_keyval_from_name(lower.c_str()), GdkModifierType(0));
    }
    auto* data = new ItemData{form_, form_->self, item_desc.id};
    g_signal_connect_data(
        item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
          ItemData* it = static_cast<ItemData*>(p);
          if (it->form->setting_checks) return;
          it->form->PostCommand(it->id);
        }),
        data, +[](gpointer p, GClosure*) { delete static_cast<ItemData*>(p); }, GConnectFlags(0));
    // Id 0 is not recorded, so SetChecked and IsChecked cannot find such an item.
    if (item_desc.id) form_->items[item_desc.id] = item;
  }
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
  if (item_desc.visible) {
    gtk_widget_show(item);
  } else {
    // no_show_all keeps a later show_all on the form from showing the hidden item.
    gtk_widget_set_no_show_all(item, TRUE);
    gtk_widget_hide(item);
  }
}

Menu& Menu::AddSubmenu(const std::string& caption) {
  GtkWidget* item = gtk_menu_item_new_with_label(caption.c_str());
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), form_->accel);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
  gtk_widget_show(item);
  submenus_.push_back(std::make_unique<Menu>(form_, menu));
  return *submenus_.back();
}

void Menu::SetChecked(int id, bool checked) {
  auto it = form_->items.find(id);
  // Unknown ids and items that are not check items are ignored.
  if (it == form_->items.end() || !GTK_IS_CHECK_MENU_ITEM(it->second)) return;
  form_->setting_checks = true;  // set_active activates the item: send no command
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(it->second), checked);
  form_->setting_checks = false;
}

// False for unknown ids and for items that are not check items.
bool Menu::IsChecked(int id) const {
  auto it = form_->items.find(id);
  return it != form_->items.end() && GTK_IS_CHECK_MENU_ITEM(it->second) &&
         gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(it->second));
}

}  // namespace kestrum::ui
