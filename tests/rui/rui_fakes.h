// Test doubles for the toolkit: a control that records what it receives,
// a scripted input device, and message and event helpers.
#pragma once

#include <vector>

#include "rui/rui_base.h"

// A plain control that logs the kinds of the messages it receives and how
// often it lost focus.
class RecordingUI : public TRUI_CustomUI {
 public:
  uint32_t __GetClassID() override { return 99; }
  int32_t __ProcMessage(const _RUI_MESSAGE* m) override {
    kinds.push_back(m->kind);
    return 7;
  }
  int32_t __OnUnFocuse() override {
    ++unfocused;
    return 0;
  }
  std::vector<int32_t> kinds;
  int unfocused = 0;
};

// Keys and pointer under the test's control; SetCursorPos moves the pointer
// and is counted. An optional script runs on every poll of the left button
// (used to drive blocking drags).
class FakeInput : public TRUI_MouseKeyboard_Input {
 public:
  uint32_t KeyIsDown_Alt() override { return alt; }
  uint32_t KeyIsDown_Ctrl() override { return ctrl; }
  uint32_t KeyIsDown_Shift() override { return shift; }
  uint32_t KeyIsDown_LButton() override {
    if (on_lbutton_poll) on_lbutton_poll(*this);
    return lbutton;
  }
  uint32_t KeyIsDown_MButton() override { return mbutton; }
  uint32_t KeyIsDown_RButton() override { return rbutton; }
  _RUI_POINT* GetCursorPos(_RUI_POINT* p) override {
    *p = cursor;
    return p;
  }
  void SetCursorPos(int x, int y) override {
    cursor = {x, y};
    ++warps;
  }
  uint32_t alt = 0, ctrl = 0, shift = 0, lbutton = 0, mbutton = 0, rbutton = 0;
  _RUI_POINT cursor{0, 0};
  int warps = 0;
  void (*on_lbutton_poll)(FakeInput&) = nullptr;
  int polls = 0;
};

inline _RUI_MESSAGE Msg(int32_t kind, int x, int y, uint32_t keys = 0, int32_t param = 0) {
  return _RUI_MESSAGE{kind, param, keys, {x, y}};
}

// Sends one message straight to a control; returns its answer.
inline int32_t Send(TRUI_Control* c, int32_t kind, int x, int y, uint32_t keys = 0) {
  const _RUI_MESSAGE m = Msg(kind, x, y, keys);
  return c->__ProcMessage(&m);
}

// Counts change/click events and remembers the last sender.
struct EventCounter {
  int count = 0;
  TRUI_Control* last = nullptr;
  static void Proc(void* self, TRUI_Control* sender) {
    auto* c = static_cast<EventCounter*>(self);
    ++c->count;
    c->last = sender;
  }
  _RUI_NOTIFYEVENT_STRUCT Event() { return _RUI_NOTIFYEVENT_STRUCT{this, &EventCounter::Proc}; }
};
