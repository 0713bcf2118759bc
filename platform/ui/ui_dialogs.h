// Dialogs the program asks the user through: picture open and save choosers,
// the Yes/No/Cancel question, OK message boxes, and opening an address in the
// user's browser.
//
// The dialogs sit behind DialogHost so that tests answer them directly; the
// GTK implementation (GtkFileChooserDialog, GtkMessageDialog) is used unless
// replaced. Texts are UTF-8.
//
// Threads: main thread only.
#pragma once

#include <string>
#include <vector>

namespace kestrum::ui {

// A file-type filter in the classic "Name|*.a;*.b|Name2|*.c" form; patterns
// match without regard to case.
struct FileDialogRequest {
  std::string filter;
  int filter_index = 1;           // initially selected filter, counted from 1
  std::string default_ext;        // save: extension of a name without one when the
                                  // selected filter names none
  bool must_exist = false;        // open: the chosen file must exist
  bool overwrite_prompt = false;  // save: ask before replacing an existing file
  int* chosen_filter = nullptr;   // when set: receives the filter selected at confirmation (from 1)
  std::string initial_folder;     // folder shown first ("" for the working folder)
  std::string initial_name;       // save: name suggested, given the selected filter's extension
};

enum Answer { kAnswerYes = 0, kAnswerNo = 1, kAnswerCancel = 2, kAnswerOther = 3 };
enum MessageKind { kMessageInfo, kMessageError };

class DialogHost {
 public:
  virtual ~DialogHost();
  // The chosen file name, or "" when cancelled.
  virtual std::string OpenFile(const FileDialogRequest& request) = 0;
  virtual std::string SaveFile(const FileDialogRequest& request) = 0;
  virtual Answer YesNoCancel(const std::string& caption, const std::string& text) = 0;
  virtual void Message(const std::string& caption, const std::string& text, MessageKind kind) = 0;
  // Opens an https address in the user's browser. Anything else, or no
  // browser installed, is refused and logged; returns true when launched.
  virtual bool OpenUrl(const std::string& url) = 0;
};

DialogHost& Dialogs();
// Replaces the dialogs (nullptr restores the GTK ones); returns the previous
// replacement or nullptr. The caller keeps ownership.
DialogHost* SetDialogs(DialogHost* d);

// Parses a "Name|patterns|Name|patterns" filter into (name, patterns) pairs;
// patterns are split at ';'. Exposed for tests.
struct FilterEntry {
  std::string name;
  std::string patterns;
};
std::vector<FilterEntry> ParseFilter(const std::string& filter);

// Appends "." + ext when the file part of name has no extension.
std::string WithDefaultExtension(const std::string& name, const std::string& ext);

// The extension a save dialog gives a name without one while filter
// `filter_index` (from 1) is selected: that filter's first "*.ext" pattern,
// else request.default_ext.
std::string SaveExtension(const FileDialogRequest& request, int filter_index);

// The suggested name after the user picks filter `filter_index`: a name with
// no extension, or with one that another filter of the list owns, takes the
// picked filter's extension; any other name stays as typed.
std::string NameForFilter(const std::string& name, const FileDialogRequest& request, int filter_index);

// True for addresses the browser launch accepts (https://host...).
bool IsOpenableUrl(const std::string& url);

}  // namespace kestrum::ui
