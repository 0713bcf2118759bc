// Entry point of the desktop program: opens the display, creates the main
// window, the About box and the (hidden) update form, and runs the main loop.
#include <cstdio>
#include <exception>
#include <string>

#include "app/Unit1.h"
#include "app/Unit_About.h"
#include "app/Unit_CheckForUpdate.h"
#include "app/zt_d2n_ui.h"
#include "core/kestrum_version.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_window.h"
#include "rui/win/ruiwin_clrbrwsr.h"

namespace {

// --help and --version answer without a display (the manual page is made
// from them).
bool AnswerInfoOption(int argc, char** argv) {
  if (argc != 2) return false;
  const std::string arg = argv[1];
  if (arg == "--version") {
    std::printf("%s\n", KESTRUM_VERSION_TEXT);
    return true;
  }
  if (arg == "--help") {
    std::printf(
        "Usage: kestrum [OPTION] [FILE]\n"
        "\n"
        "Turns a height picture (BMP, JPEG, PNG, TIFF) into a tangent-space normal map\n"
        "in a desktop window: set the output resolution and the conversion, inspect\n"
        "the height, normal or lit-material view in a pannable, zoomable viewport and\n"
        "save the normal map as BMP, JPEG or PNG. Needs an X11 display (XWayland on a\n"
        "Wayland desktop). kestrum-cli does the same without a window.\n"
        "\n"
        "FILE, a height picture (also OpenEXR), is opened at start as File > Open\n"
        "Height does; one that cannot be read is reported and the window stays.\n"
        "A picture file dropped onto the window opens the same way. The opened\n"
        "picture is read again whenever it changes on disk (File > Reload On Change).\n"
        "\n"
        "Options:\n"
        "  --colour-browser[=modal]\n"
        "                         also open the colour browser over the main window\n"
        "                         (=modal: the main window waits for it)\n"
        "  --help                 show this help and exit\n"
        "  --version              show the version and exit\n");
    return true;
  }
  return false;
}

// Opens a picture named on the command line; a file that cannot be read is
// reported in a message box (and on stderr) and the program goes on.
void OpenAtStart(const std::string& path) {
  std::string problem;
  try {
    FormMain->OpenPictureFile(path);
  } catch (const std::exception& e) {
    problem = e.what();
  }
  if (problem.empty()) return;
  std::fprintf(stderr, "kestrum: %s\n", problem.c_str());
  kestrum::ui::Dialogs().Message("Kestrum", problem, kestrum::ui::kMessageError);
}

}  // namespace

// A fatal error is shown in a message box and on stderr, and ends the
// program with status 1.
int main(int argc, char** argv) {
  if (AnswerInfoOption(argc, argv)) return 0;
  std::string error;
  if (!kestrum::ui::AppInit(&argc, &argv, &error)) {
    std::fprintf(stderr, "kestrum: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  try {
    FormMain = new TFormMain();
    Form_About = new TForm_About();
    Form_CheckForUpdate = new TForm_CheckForUpdate();
    // The colour browser has no menu entry: --colour-browser opens it over
    // the main window, modeless (=modal: the window waits for it first).
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--colour-browser" || arg == "--colour-browser=modal")
        T_RuiWinClrBrwsr_GetDef(FormMain->form.get())->Dialog_Open(arg.size() > 16 ? 1 : 0);
      else if (!arg.empty() && (arg[0] != '-' || arg == "-") && FormMain->controller) OpenAtStart(arg);
    }
    kestrum::ui::AppRun();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrum: %s\n", e.what());
    kestrum::ui::Dialogs().Message("Kestrum", e.what(), kestrum::ui::kMessageError);
    status = 1;
  } catch (...) {
    std::fprintf(stderr, "kestrum: unknown error\n");
    kestrum::ui::Dialogs().Message("Kestrum", "unknown error", kestrum::ui::kMessageError);
    status = 1;
  }
  delete Form_CheckForUpdate;
  delete Form_About;
  delete FormMain;
  Form_CheckForUpdate = nullptr;
  Form_About = nullptr;
  FormMain = nullptr;
  return status;
}
