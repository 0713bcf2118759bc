#include "platform/ui/ui_dialogs.h"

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

void AddFilters(GtkFileChooser* chooser, const FileDialogRequest& request) {
    const auto entries = ParseFilter(request.filter);
    for (size_t i = 0; i < entries.size(); ++i) {
        GtkFileFilter* f = gtk_file_filter_new();
        gtk_file_filter_set_name(f, entries[i].name.c_str());
        size_t start = 0;
        const std::string& pats = entries[i].patterns;
        while (start <= pats.size()) {
            size_t semi = pats.find(';', start);
            if (semi == std::string::npos) semi = pats.size();
            const std::string p = pats.substr(start, semi - start);
            if (!p.empty()) gtk_file_filter_add_pattern(f, CaseFreePattern(p).c_str());
            start = semi + 1;
        }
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

bool AskReplace(const std::string& name) {
    GtkWidget* dlg = gtk_message_dialog_new(MainGtkWindow(), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                            GTK_BUTTONS_YES_NO, "%s already exists.\nDo you want to replace it?",
                                            name.c_str());
    gtk_window_set_title(GTK_WINDOW(dlg), "Confirm Save As");
    const int r = gtk_dialog_run(GTK_DIALOG(dlg));
    DismissDialog(dlg);
    return r == GTK_RESPONSE_YES;
}

// The selected filter's place in the list, counted from 1 (0 for none).
int SelectedFilter(GtkFileChooser* chooser) {
    GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser);
    GSList* all = gtk_file_chooser_list_filters(chooser);
    const int index = selected ? g_slist_index(all, selected) : -1;
    g_slist_free(all);
    return index + 1;
}

std::string RunChooser(bool save, const FileDialogRequest& request) {
    GtkWidget* dlg = gtk_file_chooser_dialog_new(
        save ? "Save As" : "Open", MainGtkWindow(),
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_ACCEPT);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dlg);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    AddFilters(chooser, request);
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
            name = WithDefaultExtension(name, request.default_ext);
            if (request.overwrite_prompt && std::filesystem::exists(name, ec) && !AskReplace(name)) continue;
        } else if (request.must_exist && !std::filesystem::is_regular_file(name, ec)) {
            Dialogs().Message("Open", name + "\nFile not found.", kMessageError);
            continue;
        }
        break;
    }
    if (request.chosen_filter) *request.chosen_filter = SelectedFilter(chooser);
    DismissDialog(dlg);
    return name;
}

class GtkDialogs final : public DialogHost {
public:
    std::string OpenFile(const FileDialogRequest& request) override { return RunChooser(false, request); }
    std::string SaveFile(const FileDialogRequest& request) override { return RunChooser(true, request); }

    Answer YesNoCancel(const std::string& caption, const std::string& text) override {
        GtkWidget* dlg = gtk_message_dialog_new(MainGtkWindow(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                                GTK_BUTTONS_NONE, "%s", text.c_str());
        gtk_dialog_add_buttons(GTK_DIALOG(dlg), "_Yes", GTK_RESPONSE_YES, "_No", GTK_RESPONSE_NO,
                               "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
        gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_YES);
        gtk_window_set_title(GTK_WINDOW(dlg), caption.c_str());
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
        GtkWidget* dlg = gtk_message_dialog_new(
            MainGtkWindow(), GTK_DIALOG_MODAL, kind == kMessageError ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
            GTK_BUTTONS_OK, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(dlg), caption.c_str());
        gtk_dialog_run(GTK_DIALOG(dlg));
        DismissDialog(dlg);
    }

    bool OpenUrl(const std::string& url) override {
        if (!IsOpenableUrl(url)) {
            std::fprintf(stderr, "kestrum: refused to open \"%s\": only https addresses are opened\n",
                         url.c_str());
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
            std::fprintf(stderr, "kestrum: cannot open %s: %s\n", url.c_str(),
                         err ? err->message : "launch failed");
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
