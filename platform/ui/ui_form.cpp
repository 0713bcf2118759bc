/*
 * Builds a fixed-size dialog window whose client area is painted from an off-screen pixmap that
 * the caller's on_paint draws into, with buttons and clickable link areas placed at given
 * positions. ShowModal makes the window modal over the main form and runs a nested main loop until
 * Close quits it, whether from the close box, Escape or the caller, then hides the window. Impl
 * holds the widgets, the loop and the click callbacks, which live as long as the form so that
 * signal handlers can point at them.
 */
#include "platform/ui/ui_form.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_window.h"

namespace kestrum::ui {

struct ModalForm::Impl {
  ModalForm* self = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;
  int w = 0, h = 0;
  GMainLoop* loop = nullptr;
  // Each callback sits in its own heap block, so the pointer given to its signal handler stays
  // valid when the vector grows.
  std::vector<std::unique_ptr<std::function<void()>>> clicks;
  KDRAW_HPIXMAP face = nullptr;  // device pixels, what the form shows
  KDRAW_HDC face_dc = nullptr;   // a memory DC with face selected

  ~Impl() { DropFace(); }

  void DropFace() {
    if (face_dc) KDraw_DeleteDC(face_dc);
    if (face) KDraw_DeletePixmap(face);
    face_dc = nullptr;
    face = nullptr;
  }

  // Keeps the face at the client size in device pixels; a new one starts black.
  bool FitFace(int width, int height) {
    // A face of the right size is reused; otherwise both the DC and the pixmap are dropped and
    // rebuilt, and failure leaves neither, so OnDraw paints nothing.
    if (face && int(KDraw_PixmapWidth(face)) == width && int(KDraw_PixmapHeight(face)) == height) return true;
    DropFace();
    face = KDraw_CreatePixmap(uint32_t(width), uint32_t(height));
    if (!face || !KDraw_PixmapSurface(face)) {
      DropFace();
      return false;
    }
    face_dc = KDraw_CreateMemoryDC();
    KDraw_SelectPixmap(face_dc, face);
    KDraw_BitBlt(face_dc, 0, 0, width, height, nullptr, 0, 0, KDRAW_BLACKNESS);
    return true;
  }

  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    if (!d->self->on_paint) return FALSE;
    // Example: a 200x100 form at scale 2 gets a 400x200 face, on_paint draws in device pixels, and
    // the 1/2 cairo scale maps it back onto 200x100 logical pixels.
    const int s = std::max(1, gtk_widget_get_scale_factor(widget));
    if (!d->FitFace(d->w * s, d->h * s)) return FALSE;
    GuardEvent([&] { d->self->on_paint(d->face_dc, d->w * s, d->h * s, s); });
    cairo_save(cr);
    cairo_scale(cr, 1.0 / s, 1.0 / s);
    cairo_set_source_surface(cr, KDraw_PixmapSurface(d->face), 0, 0);
    // NEAREST keeps device pixels sharp, and SOURCE replaces the background instead of blending
    // with it.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE;  // the children draw on top
  }
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Impl*>(data)->self->Close();
    // TRUE keeps GTK from destroying the window; only the destructor does that.
    return TRUE;
  }
  // Escape closes the form as its close box does.
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer data) {
    if (e->keyval != GDK_KEY_Escape) return FALSE;
    static_cast<Impl*>(data)->self->Close();
    return TRUE;
  }
  // fn points at an entry of clicks.
  static void OnClicked(GtkWidget*, gpointer fn) { GuardEvent(*static_cast<std::function<void()>*>(fn)); }
  static gboolean OnLinkPress(GtkWidget*, GdkEventButton* e, gpointer fn) {
    // Only a single left press fires; double-press events are ignored, and every button event
    // stops here.
    if (e->type == GDK_BUTTON_PRESS && e->button == 1) GuardEvent(*static_cast<std::function<void()>*>(fn));
    return TRUE;
  }
  static void OnLinkRealize(GtkWidget* box, gpointer) {
    // Runs on realize because the box's GdkWindow exists only from then on.
    GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(box), "pointer");
    if (hand) {
      gdk_window_set_cursor(gtk_widget_get_window(box), hand);
      g_object_unref(hand);
    }
  }
};

ModalForm::ModalForm(const std::string& caption, int client_width, int client_height)
    : impl_(std::make_unique<Impl>()) {
  Impl* d = impl_.get();
  d->self = this;
  d->w = client_width;
  d->h = client_height;
  d->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Sinking the floating reference keeps the window object alive until the destructor's unref,
  // even after it is destroyed.
  g_object_ref_sink(d->window);
  gtk_window_set_title(GTK_WINDOW(d->window), caption.c_str());
  gtk_window_set_resizable(GTK_WINDOW(d->window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(d->window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(d->window), GTK_WIN_POS_CENTER);
  d->fixed = gtk_fixed_new();
  gtk_widget_set_size_request(d->fixed, client_width, client_height);
  gtk_widget_set_app_paintable(d->fixed, TRUE);
  gtk_container_add(GTK_CONTAINER(d->window), d->fixed);
  g_signal_connect(d->fixed, "draw", G_CALLBACK(Impl::OnDraw), d);
  g_signal_connect(d->window, "delete-event", G_CALLBACK(Impl::OnDelete), d);
  g_signal_connect(d->window, "key-press-event", G_CALLBACK(Impl::OnKey), d);
}

ModalForm::~ModalForm() {
  // Stops a loop still running before the window goes away.
  Close();
  gtk_widget_destroy(impl_->window);
  g_object_unref(impl_->window);
}

void ModalForm::AddButton(const std::string& caption, int x, int y, int w, int h, std::function<void()> on_click) {
  GtkWidget* b = gtk_button_new_with_label(caption.c_str());
  gtk_widget_set_size_request(b, w, h);
  gtk_fixed_put(GTK_FIXED(impl_->fixed), b, x, y);
  impl_->clicks.push_back(std::make_unique<std::function<void()>>(std::move(on_click)));
  g_signal_connect(b, "clicked", G_CALLBACK(Impl::OnClicked), impl_->clicks.back().get());
}

void ModalForm::AddLinkArea(int x, int y, int w, int h, std::function<void()> on_click) {
  GtkWidget* box = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
  gtk_widget_set_size_request(box, w, h);
  gtk_fixed_put(GTK_FIXED(impl_->fixed), box, x, y);
  impl_->clicks.push_back(std::make_unique<std::function<void()>>(std::move(on_click)));
  g_signal_connect(box, "button-press-event", G_CALLBACK(Impl::OnLinkPress), impl_->clicks.back().get());
  g_signal_connect(box, "realize", G_CALLBACK(Impl::OnLinkRealize), nullptr);
}

void ModalForm::ShowModal() {
  Impl* d = impl_.get();
  // A second call while the form is showing returns at once.
  if (d->loop) return;
  if (GtkWindow* parent = MainGtkWindow()) gtk_window_set_transient_for(GTK_WINDOW(d->window), parent);
  gtk_window_set_modal(GTK_WINDOW(d->window), TRUE);
  gtk_widget_show_all(d->window);
  gtk_window_present(GTK_WINDOW(d->window));
  d->loop = g_main_loop_new(nullptr, FALSE);
  // Blocks until Close quits the loop.
  g_main_loop_run(d->loop);
  g_main_loop_unref(d->loop);
  d->loop = nullptr;
  gtk_widget_hide(d->window);
  AppProcessPending();
}

void ModalForm::Close() {
  // Outside ShowModal there is no loop, so this does nothing.
  if (impl_->loop && g_main_loop_is_running(impl_->loop)) g_main_loop_quit(impl_->loop);
}

bool ModalForm::IsShowing() const { return impl_->loop != nullptr; }

}  // namespace kestrum::ui
