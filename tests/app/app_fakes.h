// Scripted stand-ins for the desktop services and dialogs, so the
// controller's logic runs without a display.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_services.h"

// Pointer script: every CursorPos call returns the current step's position
// and moves to the next step (staying on the last); ButtonDown answers from
// the current step.
class FakeServices : public kestrum::ui::DesktopServices {
 public:
  struct Step {
    kestrum::ui::Point cursor;
    bool left = false;
    bool right = false;
  };
  std::vector<Step> script{{{0, 0}}};
  size_t at = 0;
  kestrum::ui::Rect client{0, 0, 120, 80};
  kestrum::ui::Point origin{0, 0};  // screen position of every client area
  std::vector<kestrum::ui::Point> warps;
  bool ctrl = false;
  int idles = 0;

  bool ButtonDown(int button) override {
    const Step& s = script[at];
    return button == kestrum::ui::kButtonLeft ? s.left : button == kestrum::ui::kButtonRight ? s.right : false;
  }
  bool CtrlDown() override { return ctrl; }
  kestrum::ui::Point CursorPos() override {
    const kestrum::ui::Point p = script[at].cursor;
    if (at + 1 < script.size()) ++at;
    return p;
  }
  void SetCursorPos(kestrum::ui::Point p) override { warps.push_back(p); }
  kestrum::ui::Rect ClientRect(const kestrum::ui::Widget*) override { return client; }
  kestrum::ui::Point ScreenToClient(const kestrum::ui::Widget*, kestrum::ui::Point p) override {
    return {p.x - origin.x, p.y - origin.y};
  }
  int VirtualScreenWidth() override { return 1300; }
  int VirtualScreenHeight() override { return 900; }
  void Idle() override { ++idles; }
};

// Dialog answers come from queues; what was asked is recorded.
class FakeDialogs : public kestrum::ui::DialogHost {
 public:
  std::deque<std::string> open_names, save_names;
  int save_filter = 0;                 // the filter a save dialog reports as chosen (0: none)
  std::function<void()> while_saving;  // runs while a save dialog is open (e.g. a picture reloads)
  std::deque<kestrum::ui::Answer> answers;
  std::vector<kestrum::ui::FileDialogRequest> open_requests, save_requests;
  std::vector<std::string> questions, messages, captions, urls;

  std::string OpenFile(const kestrum::ui::FileDialogRequest& request) override {
    open_requests.push_back(request);
    return Pop(open_names);
  }
  std::string SaveFile(const kestrum::ui::FileDialogRequest& request) override {
    save_requests.push_back(request);
    if (request.chosen_filter) *request.chosen_filter = save_filter;
    if (while_saving) while_saving();
    return Pop(save_names);
  }
  kestrum::ui::Answer YesNoCancel(const std::string& caption, const std::string& text) override {
    questions.push_back(caption + ": " + text);
    if (answers.empty()) return kestrum::ui::kAnswerCancel;
    const kestrum::ui::Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  void Message(const std::string& caption, const std::string& text, kestrum::ui::MessageKind) override {
    captions.push_back(caption);
    messages.push_back(text);
  }
  bool OpenUrl(const std::string& url) override {
    urls.push_back(url);
    return kestrum::ui::IsOpenableUrl(url);
  }

 private:
  static std::string Pop(std::deque<std::string>& q) {
    if (q.empty()) return "";
    std::string s = q.front();
    q.pop_front();
    return s;
  }
};
