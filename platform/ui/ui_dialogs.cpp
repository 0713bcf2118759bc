#include "platform/ui/ui_dialogs.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/ui/ui_internal.h"

namespace kestrum::ui {

std::vector<FilterEntry> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= filter.size()) {
    const size_t bar = filter.find('|', start);
    if (bar == std::string::npos) {
      parts.push_back(filter.substr(start));
      break;
    }
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<FilterEntry> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) out.push_back({parts[i], parts[i + 1]});
  return out;
}

std::string WithDefaultExtension(const std::string& name, const std::string& ext) {
  if (name.empty() || ext.empty()) return name;
  const size_t slash = name.find_last_of('/');
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (file.empty() || file.find('.') != std::string::npos) return name;
  return name + "." + ext;
}

namespace {

// The extension of the file part of name ("" for none).
std::string ExtensionOf(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(dot + 1);
}

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A filter's patterns, split at ';' (empty ones dropped).
std::vector<std::string> SplitPatterns(const std::string& patterns) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t semi = patterns.find(';', start);
    if (semi == std::string::npos) semi = patterns.size();
    if (semi > start) out.push_back(patterns.substr(start, semi - start));
    start = semi + 1;
  }
  return out;
}

// The extensions of a filter's "*.ext" patterns, in order.
std::vector<std::string> PatternExtensions(const std::string& patterns) {
  std::vector<std::string> out;
  for (const std::string& p : SplitPatterns(patterns))
    if (p.size() > 2 && p.compare(0, 2, "*.") == 0 && p.find_first_of("*?[", 2) == std::string::npos)
      out.push_back(p.substr(2));
  return out;
}

}  // namespace

std::string SaveExtension(const FileDialogRequest& request, int filter_index) {
  const auto entries = ParseFilter(request.filter);
  if (filter_index >= 1 && size_t(filter_index) <= entries.size()) {
    const auto exts = PatternExtensions(entries[filter_index - 1].patterns);
    if (!exts.empty()) return exts.front();
  }
  return request.default_ext;
}

std::string NameForFilter(const std::string& name, const FileDialogRequest& request, int filter_index) {
  const std::string ext = SaveExtension(request, filter_index);
  const std::string old_ext = ExtensionOf(name);
  if (old_ext.empty()) return WithDefaultExtension(name, ext);
  const auto entries = ParseFilter(request.filter);
  bool picked_owns = false, list_owns = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    for (const std::string& e : PatternExtensions(entries[i].patterns)) {
      if (!SameText(e, old_ext)) continue;
      list_owns = true;
      if (int(i) + 1 == filter_index) picked_owns = true;
    }
  }
  if (picked_owns || !list_owns || ext.empty()) return name;
  return name.substr(0, name.size() - old_ext.size()) + ext;
}

bool IsOpenableUrl(const std::string& url) {
  static const char kScheme[] = "https://";
  if (url.size() <= sizeof kScheme - 1) return false;
  for (size_t i = 0; i < sizeof kScheme - 1; ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;  // no spaces or control characters
  const char host0 = url[sizeof kScheme - 1];
  return host0 != '/' && host0 != '?' && host0 != '#';
}

namespace {

// "*.bmp" -> "*.[bB][mM][pP]": GTK patterns are case-sensitive.
std::string CaseFreePattern(const std::string& p) {
  std::string out;
  for (char c : p) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      out += '[';
      out += char(std::tolower(u));
      out += char(std::toupper(u));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

// The selected filter's place in the list, counted from 1 (0 for none).
int SelectedFilter(GtkFileChooser* chooser) {
  GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser);
  GSList* all = gtk_file_chooser_list_filters(chooser);
  const int index = selected ? g_slist_index(all, selected) : -1;
  g_slist_free(all);
  return index + 1;
}

// What a save chooser's type list needs to rename the suggested name.
struct ChooserState {
  const FileDialogRequest* request;

  // The suggested name follows the picked file type's extension.
  static void OnFilterChanged(GObject* obj, GParamSpec*, gpointer data) {
    auto* st = static_cast<ChooserState*>(data);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(obj);
    gchar* current = gtk_file_chooser_get_current_name(chooser);
    if (!current) return;
    const std::string name = current;
    g_free(current);
    if (name.empty()) return;
    const std::string renamed = NameForFilter(name, *st->request, SelectedFilter(chooser));
    if (renamed != name) gtk_file_chooser_set_current_name(chooser, renamed.c_str());
  }
};

void AddFilters(GtkFileChooser* chooser, const FileDialogRequest& request) {
  const auto entries = ParseFilter(request.filter);
  for (size_t i = 0; i < entries.size(); ++i) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, entries[i].name.c_str());
    for (const std::string& p : SplitPatterns(entries[i].patterns))
      gtk_file_filter_add_pattern(f, CaseFreePattern(p).c_str());
    gtk_file_chooser_add_filter(chooser, f);  // takes the floating reference
    if (int(i) + 1 == request.filter_index) gtk_file_chooser_set_filter(chooser, f);
  }
}

// Hides the dialog, lets the pending events (the key release of the key that
// closed it) arrive while it is still realized, then destroys it.
void DismissDialog(GtkWidget* dlg) {
  gtk_widget_hide(dlg);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  gtk_widget_destroy(dlg);
}

// A modal message box over `parent` (the main form when null) with the icon
// of its type: the error sign for errors, the question mark for questions.
GtkWidget* NewMessageBox(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons, const std::string& caption,
                         const std::string& text) {
  GtkWidget* dlg = gtk_message_dialog_new(parent ? parent : MainGtkWindow(),
                                          GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                          buttons, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dlg), caption.c_str());
  gtk_window_set_position(GTK_WINDOW(dlg), GTK_WIN_POS_CENTER_ON_PARENT);
  const char* icon = type == GTK_MESSAGE_ERROR      ? "dialog-error"
                     : type == GTK_MESSAGE_QUESTION ? "dialog-question"
                     : type == GTK_MESSAGE_WARNING  ? "dialog-warning"
                                                    : "dialog-information";
  // GTK 3 message boxes show no icon of their own: put one before the text.
  GtkWidget* text_area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dlg));
  GtkWidget* row = gtk_widget_get_parent(text_area);
  if (row && GTK_IS_BOX(row)) {
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), image, 0);
    gtk_widget_show(image);
  }
  return dlg;
}

// The overwrite question belongs to the save dialog that asks it: modal and
// transient for it, so a click on the save dialog cannot bury it.
bool AskReplace(GtkWindow* save_dialog, const std::string& name) {
  GtkWidget* dlg = NewMessageBox(save_dialog, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "Confirm Save As",
                                 name + " already exists.\nDo you want to replace it?");
  const int r = gtk_dialog_run(GTK_DIALOG(dlg));
  DismissDialog(dlg);
  return r == GTK_RESPONSE_YES;
}

// Counts the X exposures of any of the program's windows.
GdkFilterReturn CountExposures(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  if (static_cast<XEvent*>(xevent)->type == Expose) ++*static_cast<int*>(data);
  return GDK_FILTER_CONTINUE;
}

// Lets the main form repaint what a closed dialog covered before the caller
// starts long work on the main thread. Without a compositor the covered area
// is exposed only once the window manager has taken the dialog's frame away:
// wait a little for that.
void RepaintMainForm() {
  GtkWindow* main = MainGtkWindow();
  GdkWindow* gw = main ? gtk_widget_get_window(GTK_WIDGET(main)) : nullptr;
  if (!gw || !gdk_window_is_visible(gw)) return;
  GdkDisplay* display = gdk_window_get_display(gw);
  const bool composited = gdk_screen_is_composited(gdk_window_get_screen(gw));
  int exposures = 0;
  gdk_window_add_filter(nullptr, CountExposures, &exposures);
  const gint64 deadline = g_get_monotonic_time() + 250000;
  for (;;) {
    gdk_display_sync(display);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (composited || exposures > 0 || g_get_monotonic_time() > deadline) break;
    g_usleep(2000);
  }
  gdk_window_remove_filter(nullptr, CountExposures, &exposures);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // the one way left to paint a window synchronously
      gdk_window_process_updates(gw, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gdk_display_flush(display);
}

// An OK message box over `parent`, returning when it closes.
void ShowMessage(GtkWindow* parent, const std::string& caption, const std::string& text, MessageKind kind) {
  GtkWidget* dlg = NewMessageBox(parent, kind == kMessageError ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                 caption, text);
  gtk_dialog_run(GTK_DIALOG(dlg));
  DismissDialog(dlg);
}

std::string RunChooser(bool save, const FileDialogRequest& request) {
  GtkWidget* dlg = gtk_file_chooser_dialog_new(
      save ? "Save As" : "Open", MainGtkWindow(), save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      "_Cancel", GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dlg);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  ChooserState state{&request};
  AddFilters(chooser, request);
  if (!request.initial_folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.initial_folder.c_str());
  if (save) {
    // The name box holds UTF-8 text only.
    const std::string suggested = NameForFilter(request.initial_name, request, SelectedFilter(chooser));
    if (!suggested.empty() && g_utf8_validate(suggested.c_str(), -1, nullptr))
      gtk_file_chooser_set_current_name(chooser, suggested.c_str());
    g_signal_connect(dlg, "notify::filter", G_CALLBACK(ChooserState::OnFilterChanged), &state);
  }
  std::string name;
  for (;;) {
    name.clear();
    if (gtk_dialog_run(GTK_DIALOG(dlg)) != GTK_RESPONSE_ACCEPT) break;
    if (gchar* f = gtk_file_chooser_get_filename(chooser)) {
      name = f;
      g_free(f);
    }
    if (name.empty()) break;
    std::error_code ec;
    if (save) {
      // A name without extension takes the selected file type's.
      name = WithDefaultExtension(name, SaveExtension(request, SelectedFilter(chooser)));
      if (request.overwrite_prompt && std::filesystem::exists(name, ec) && !AskReplace(GTK_WINDOW(dlg), name)) continue;
    } else if (request.must_exist && !std::filesystem::is_regular_file(name, ec)) {
      ShowMessage(GTK_WINDOW(dlg), "Open", name + "\nFile not found.", kMessageError);
      continue;
    }
    break;
  }
  if (request.chosen_filter) *request.chosen_filter = SelectedFilter(chooser);
  g_signal_handlers_disconnect_by_data(dlg, &state);
  DismissDialog(dlg);
  RepaintMainForm();
  return name;
}

class GtkDialogs final : public DialogHost {
 public:
  std::string OpenFile(const FileDialogRequest& request) override { return RunChooser(false, request); }
  std::string SaveFile(const FileDialogRequest& request) override { return RunChooser(true, request); }

  Answer YesNoCancel(const std::string& caption, const std::string& text) override {
    GtkWidget* dlg = NewMessageBox(nullptr, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, caption, text);
    gtk_dialog_add_buttons(GTK_DIALOG(dlg), "_Yes", GTK_RESPONSE_YES, "_No", GTK_RESPONSE_NO, "_Cancel",
                           GTK_RESPONSE_CANCEL, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_YES);
    const int r = gtk_dialog_run(GTK_DIALOG(dlg));
    DismissDialog(dlg);
    switch (r) {
      case GTK_RESPONSE_YES: return kAnswerYes;
      case GTK_RESPONSE_NO: return kAnswerNo;
      case GTK_RESPONSE_CANCEL:
      case GTK_RESPONSE_DELETE_EVENT: return kAnswerCancel;  // Escape or the close box
      default: return kAnswerOther;
    }
  }

  void Message(const std::string& caption, const std::string& text, MessageKind kind) override {
    if (!gdk_display_get_default()) {  // no display: the log is all we have
      std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
      return;
    }
    ShowMessage(nullptr, caption, text, kind);
  }

  bool OpenUrl(const std::string& url) override {
    if (!IsOpenableUrl(url)) {
      std::fprintf(stderr, "kestrum: refused to open \"%s\": only https addresses are opened\n", url.c_str());
      return false;
    }
    // Launching can report success with no handler at all: ask first.
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme("https");
    if (!handler) {
      std::fprintf(stderr, "kestrum: cannot open %s: no web browser is installed\n", url.c_str());
      return false;
    }
    g_object_unref(handler);
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &err)) {
      std::fprintf(stderr, "kestrum: cannot open %s: %s\n", url.c_str(), err ? err->message : "launch failed");
      if (err) g_error_free(err);
      return false;
    }
    return true;
  }
};

GtkDialogs g_gtk_dialogs;
DialogHost* g_replacement = nullptr;

}  // namespace

DialogHost::~DialogHost() = default;

DialogHost& Dialogs() { return g_replacement ? *g_replacement : g_gtk_dialogs; }

DialogHost* SetDialogs(DialogHost* d) {
  DialogHost* old = g_replacement;
  g_replacement = d;
  return old;
}

}  // namespace kestrum::ui
