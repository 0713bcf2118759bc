/*
 * Builds a tool window as a GTK toplevel with a utility type hint and no taskbar entry, transient
 * for the owner's toplevel when there is one. Its only child is a Panel serving as the client
 * area. Impl holds the back pointer and the smooth-scroll remainder, receives the scroll,
 * configure and delete signals, and forwards them through GuardEvent to the public callbacks.
 * Destroy hides the window and schedules an idle callback that deletes the object; the destructor
 * disconnects the signals before tearing down the GTK window.
 */
#include "platform/ui/ui_toolwindow.h"

#include <gtk/gtk.h>

#include <set>
#include <stdexcept>

#include "platform/ui/ui_internal.h"

namespace kestrum::ui {

bool RegisterWindowClass(const std::string& name) {
  // A process-wide set: insert reports false for a name seen before, so a second call with the
  // same name returns false.
  static std::set<std::string> registered;
  return registered.insert(name).second;
}

struct ToolWindow::Impl {
  ToolWindow* self = nullptr;
  GtkWidget* window = nullptr;
  double wheel_rest = 0;
  bool destroyed = false;

  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    const int delta = WheelDelta(e, &d->wheel_rest);
    if (delta != 0 && d->self->on_mouse_wheel) GuardEvent([&] { d->self->on_mouse_wheel(delta); });
    return TRUE;
  }

  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    if (d->self->on_move_size) GuardEvent(d->self->on_move_size);
    return FALSE;
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    if (d->self->on_close) GuardEvent(d->self->on_close);
    // TRUE stops GTK's default handler from destroying the window, leaving that to ~ToolWindow.
    return TRUE;  // the owner of the object destroys it
  }
};

ToolWindow::ToolWindow(const std::string& title, int client_width, int client_height, Widget* owner)
    : impl_(std::make_unique<Impl>()) {
  if (!gdk_display_get_default()) throw std::runtime_error("no display to open a window on");
  Impl* d = impl_.get();
  d->self = this;
  d->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Sinks the floating toplevel so it stays valid until the unref at the end of the destructor.
  g_object_ref_sink(d->window);
  gtk_window_set_title(GTK_WINDOW(d->window), title.c_str());
  gtk_window_set_type_hint(GTK_WINDOW(d->window), GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(d->window), TRUE);
  GtkWidget* owner_top = owner && owner->gtk() ? gtk_widget_get_toplevel(owner->gtk()) : nullptr;
  if (owner_top && GTK_IS_WINDOW(owner_top)) gtk_window_set_transient_for(GTK_WINDOW(d->window), GTK_WINDOW(owner_top));
  client_ = std::make_unique<Panel>();
  gtk_widget_set_size_request(client_->gtk(), client_width, client_height);
  gtk_container_add(GTK_CONTAINER(d->window), client_->gtk());
  widget_ = client_->gtk();
  gtk_widget_add_events(d->window, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_STRUCTURE_MASK);
  g_signal_connect(d->window, "scroll-event", G_CALLBACK(Impl::OnScroll), d);
  g_signal_connect(d->window, "configure-event", G_CALLBACK(Impl::OnConfigure), d);
  g_signal_connect(d->window, "delete-event", G_CALLBACK(Impl::OnDelete), d);
}

ToolWindow::~ToolWindow() {
  Impl* d = impl_.get();
  // Disconnected first, so no handler runs on this Impl while the window is torn down.
  g_signal_handlers_disconnect_by_data(d->window, d);
  // The panel is taken out of the window before it is freed; the Panel holds its own reference to
  // its drawing area.
  gtk_container_remove(GTK_CONTAINER(d->window), client_->gtk());
  client_.reset();
  gtk_widget_destroy(d->window);
  g_object_unref(d->window);
}

void ToolWindow::Move(int x, int y) { gtk_window_move(GTK_WINDOW(impl_->window), x, y); }

void ToolWindow::Show() { gtk_widget_show_all(impl_->window); }

bool ToolWindow::IsVisible() const { return gtk_widget_get_visible(impl_->window); }

void ToolWindow::Destroy() {
  // A second Destroy does nothing, so only one delete is ever scheduled.
  if (impl_->destroyed) return;
  impl_->destroyed = true;
  gtk_widget_hide(impl_->window);
  g_idle_add(
      +[](gpointer p) -> gboolean {
        delete static_cast<ToolWindow*>(p);
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace kestrum::ui
