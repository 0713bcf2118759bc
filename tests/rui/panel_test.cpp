#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "rui/rui_controls.h"
#include "rui/rui_panel.h"
#include "tests/rui/rui_fakes.h"

namespace {

// Three rollouts of heights 160, 240, 190 in a 500 x 500 panel.
struct ThreeRollouts : ::testing::Test {
  void SetUp() override {
    const unsigned heights[3] = {160, 240, 190};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(panel.AddRollout(&r[i]), static_cast<uint32_t>(i + 1));
      r[i].SetHeight(heights[i]);
    }
  }
  int32_t Send(int32_t kind, int x, int y, uint32_t keys = 0, int32_t param = 0) {
    const _RUI_MESSAGE m = Msg(kind, x, y, keys, param);
    return panel.__ProcMessage(&m);
  }
  TRUI_Panel panel;
  TRUI_Rollout r[3];
};

TEST_F(ThreeRollouts, Layout) {
  EXPECT_EQ(panel.GetRolloutHeaderTop(0), 9);
  EXPECT_EQ(panel.GetRolloutHeaderTop(1), 191);
  EXPECT_EQ(panel.GetRolloutHeaderTop(2), 453);
  EXPECT_EQ(panel.GetRolloutHeaderTop(3), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(panel.GetRolloutTop(0), 27);
  EXPECT_EQ(panel.GetRolloutTop(7), 0);
  EXPECT_EQ(panel.GetAllHeight(), 670u);
  EXPECT_EQ(panel.GetMaxScrollValue(), 170);

  _RUI_RECT rc;
  ASSERT_NE(panel.GetRolloutHeaderRect(&rc, 1), nullptr);
  EXPECT_EQ(rc.top, 191);
  EXPECT_EQ(rc.right, 488);
  EXPECT_EQ(rc.bottom, 209);
  ASSERT_NE(panel.GetRolloutClientRect(&rc, 1), nullptr);
  EXPECT_EQ(rc.top, 209);
  EXPECT_EQ(rc.bottom, 449);
  ASSERT_NE(panel.GetRolloutFullRect(&rc, 2), nullptr);
  EXPECT_EQ(rc.bottom, 453 + 18 + 190);
  EXPECT_EQ(panel.GetRolloutFullRect(&rc, 3), nullptr);
  ASSERT_NE(r[2].GetClientRectInPanel(&rc), nullptr);
  EXPECT_EQ(rc.top, 471);
  panel.GetScrollBoxRect(&rc);
  EXPECT_EQ(rc.left, 488);
  EXPECT_EQ(rc.bottom, 500);

  // Scrolled to the end, then the second rollout rolled up: the content now
  // fits, so the scroll value resets.
  EXPECT_EQ(panel.Scroll(1000), 170u);
  EXPECT_EQ(panel.GetRolloutHeaderTop(0), 9 - 170);
  r[1].RollUp();
  EXPECT_EQ(panel.GetRolloutHeaderTop(2), 213);
  EXPECT_EQ(panel.GetAllHeight(), 430u);
  EXPECT_EQ(panel.GetScrollValue(), 0u);
  // Collapsed client rect keeps its full height.
  panel.GetRolloutClientRect(&rc, 1);
  EXPECT_EQ(rc.bottom - rc.top, 240);
  EXPECT_EQ(panel.Scroll(50), 0u);  // content shorter than the panel
  EXPECT_EQ(panel.SetScrollValue(40), 0u);
}

TEST_F(ThreeRollouts, ScrollClampingAndWheel) {
  EXPECT_EQ(panel.Scroll(-5), 0u);
  EXPECT_EQ(panel.SetScrollValue(100), 100u);
  EXPECT_EQ(panel.SetScrollValue(1000), 170u);
  struct Case {
    int32_t delta;
    uint32_t from, want;
  };
  for (Case c : {Case{3, 100, 100}, Case{-3, 100, 100}, Case{120, 100, 70}, Case{120, 10, 0}, Case{-120, 100, 130},
                 Case{-120, 160, 170}, Case{-240, 0, 60}, Case{7, 100, 99}}) {
    panel.SetScrollValue(c.from);
    ASSERT_EQ(panel.GetScrollValue(), c.from);
    EXPECT_EQ(Send(RUI_MSG_MOUSEWHEEL, 10, 10, 0, c.delta), 0);
    EXPECT_EQ(panel.GetScrollValue(), c.want) << "delta " << c.delta << " from " << c.from;
  }
  panel.SetSize(500, 800);  // taller than the content: scrolls back to 0
  EXPECT_EQ(panel.GetScrollValue(), 0u);
  EXPECT_EQ(panel.GetMaxScrollValue(), 670 - 800);
}

TEST_F(ThreeRollouts, ScrollBoxDrag) {
  // A right press in the strip starts the drag; only a left release ends it.
  Send(RUI_MSG_RBUTTONDOWN, 495, 100);
  EXPECT_EQ(panel.scroll_box_dragging, 1u);
  Send(RUI_MSG_MOUSEMOVE, 495, 110);  // 10 * 670 / 500 = 13
  EXPECT_EQ(panel.GetScrollValue(), 13u);
  Send(RUI_MSG_MOUSEMOVE, 100, 110);
  Send(RUI_MSG_MOUSEMOVE, 100, 110);  // no step
  EXPECT_EQ(panel.GetScrollValue(), 13u);
  Send(RUI_MSG_RBUTTONUP, 495, 110);
  EXPECT_EQ(panel.scroll_box_dragging, 1u);
  Send(RUI_MSG_MOUSEMOVE, 495, 300);
  EXPECT_EQ(panel.GetScrollValue(), 170u);
  Send(RUI_MSG_LBUTTONUP, 495, 300);
  EXPECT_EQ(panel.scroll_box_dragging, 0u);
  Send(RUI_MSG_MOUSEMOVE, 495, 0);
  EXPECT_EQ(panel.GetScrollValue(), 170u);
  // A zero-height panel has no range to map the strip onto.
  panel.SetHeight(0);
  Send(RUI_MSG_LBUTTONDOWN, 495, 0);
  EXPECT_EQ(Send(RUI_MSG_MOUSEMOVE, 495, 50), 0);
}

TEST_F(ThreeRollouts, HitTests) {
  struct Case {
    int x, y, want_r, want_ui;
  };
  int ui = 99;
  for (Case c : {Case{495, 5, -2, 99}, Case{100, 5, -1, 99}, Case{100, 9, 0, -2}, Case{100, 27, 0, -2},
                 Case{100, 28, 0, -1}, Case{100, 187, 0, -1}, Case{100, 188, -1, 99}, Case{100, 191, 1, -2},
                 Case{100, 660, 2, -1}, Case{100, 662, -1, 99}}) {
    ui = 99;
    EXPECT_EQ(panel.FindRolloutIndexByXY(c.x, c.y, &ui), c.want_r) << c.x << "," << c.y;
    EXPECT_EQ(ui, c.want_ui) << c.x << "," << c.y;
    EXPECT_EQ(panel.FindRolloutIndexByXY(c.x, c.y, nullptr), c.want_r);
  }
  RecordingUI a, hidden, frozen;
  hidden.SetHidden(1);
  frozen.SetFrozen(1);
  for (RecordingUI* u : {&hidden, &frozen, &a}) {
    u->SetPosSize(10, 10, 40, 20);
    u->SetParent(&r[1]);
  }
  EXPECT_EQ(panel.FindRolloutIndexByXY(10, 209 + 10, &ui), 1);
  EXPECT_EQ(ui, 2);
  EXPECT_EQ(panel.FindRolloutIndexByXY(50, 209 + 30, &ui), 1);
  EXPECT_EQ(ui, 2);  // far edges are inside too
  EXPECT_EQ(r[1].FindUIIndexByXY(51, 10), -1);
  EXPECT_EQ(r[1].FindUIIndex(&frozen), 1);
  EXPECT_EQ(r[1].GetUI(3), nullptr);
}

TEST_F(ThreeRollouts, HeaderPressesRollAndFocus) {
  RecordingUI a;
  a.SetParent(&r[0]);
  EXPECT_EQ(Send(RUI_MSG_LBUTTONDOWN, 100, 27), 0);  // bottom edge of the first header
  EXPECT_EQ(r[0].rolled_up, 1u);
  EXPECT_EQ(panel.GetFocusedRollout(), -1);
  EXPECT_EQ(panel.GetRolloutHeaderTop(1), 31);
  EXPECT_TRUE(a.kinds.empty());
  Send(RUI_MSG_LBUTTONUP, 100, 27);
  Send(RUI_MSG_LBUTTONDOWN, 100, 20);
  EXPECT_EQ(r[0].RolledDown(), 1u);
  EXPECT_EQ(panel.GetFocusedRollout(), 0);
  EXPECT_EQ(r[0].IsFocused(), 1u);
  EXPECT_EQ(r[0].GetFocusedUI(), -1);  // focusing a rollout resets its control focus
  EXPECT_TRUE(a.kinds.empty());
}

TEST_F(ThreeRollouts, RoutingAndFocusMoves) {
  RecordingUI a, b, c, hidden;
  a.SetPosSize(10, 10, 100, 20);
  b.SetPosSize(10, 40, 100, 20);
  c.SetPosSize(10, 10, 100, 20);
  hidden.SetPosSize(200, 10, 50, 20);
  hidden.SetHidden(1);
  a.SetParent(&r[0]);
  b.SetParent(&r[0]);
  hidden.SetParent(&r[0]);
  c.SetParent(&r[1]);
  const int top0 = 27, top1 = 209;

  // Press a: rollout 0 focused (its start index 0 named a, which is told it
  // lost focus), then a focused.
  EXPECT_EQ(Send(RUI_MSG_LBUTTONDOWN, 20, top0 + 15, RUI_KEY_LBUTTON), 7);
  EXPECT_EQ(a.unfocused, 1);
  EXPECT_EQ(panel.GetFocusedRollout(), 0);
  EXPECT_EQ(a.IsFocused(), 1u);
  // Moves and the release go to a wherever the pointer is; so does a right
  // press while the left button is held (the rollout swallows it).
  EXPECT_EQ(Send(RUI_MSG_MOUSEMOVE, 400, 480, RUI_KEY_LBUTTON), 7);
  EXPECT_EQ(Send(RUI_MSG_RBUTTONDOWN, 20, top0 + 45, RUI_KEY_LBUTTON | RUI_KEY_RBUTTON), 0);
  EXPECT_EQ(b.kinds.size(), 0u);
  EXPECT_EQ(Send(RUI_MSG_LBUTTONUP, 400, 480), 7);
  EXPECT_EQ(a.kinds, (std::vector<int32_t>{RUI_MSG_LBUTTONDOWN, RUI_MSG_MOUSEMOVE, RUI_MSG_LBUTTONUP}));
  // The wheel is never forwarded.
  Send(RUI_MSG_MOUSEWHEEL, 20, top0 + 15, 0, -120);
  EXPECT_EQ(a.kinds.size(), 3u);
  panel.SetScrollValue(0);

  // Press b in the same rollout: a loses focus.
  Send(RUI_MSG_RBUTTONDOWN, 20, top0 + 45);
  EXPECT_EQ(a.unfocused, 2);
  EXPECT_EQ(b.IsFocused(), 1u);
  Send(RUI_MSG_RBUTTONUP, 20, top0 + 45);

  // Press over the hidden control: background drag, focus unchanged; the
  // content follows the pointer.
  Send(RUI_MSG_LBUTTONDOWN, 210, top0 + 15);
  EXPECT_EQ(r[0].drag_scrolling, 1u);
  EXPECT_EQ(b.IsFocused(), 1u);
  EXPECT_EQ(Send(RUI_MSG_MOUSEMOVE, 210, top0 + 5), 0);
  EXPECT_EQ(panel.GetScrollValue(), 10u);
  Send(RUI_MSG_MOUSEMOVE, 210, top0 + 100);
  EXPECT_EQ(panel.GetScrollValue(), 0u);
  Send(RUI_MSG_LBUTTONUP, 210, top0 + 100);
  EXPECT_EQ(r[0].drag_scrolling, 0u);
  EXPECT_EQ(b.kinds.back(), RUI_MSG_LBUTTONUP);  // the release still reaches b

  // Press below the last rollout: goes to the focused rollout, which starts a
  // background drag.
  panel.SetHeight(800);
  Send(RUI_MSG_LBUTTONDOWN, 20, 700);
  EXPECT_EQ(r[0].drag_scrolling, 1u);
  Send(RUI_MSG_LBUTTONUP, 20, 700);

  // Press c in rollout 1: rollout 0 loses focus and passes it to b.
  Send(RUI_MSG_LBUTTONDOWN, 20, top1 + 15);
  EXPECT_EQ(panel.GetFocusedRollout(), 1);
  EXPECT_EQ(b.unfocused, 1);
  EXPECT_EQ(r[0].GetFocusedUI(), -1);
  EXPECT_EQ(c.IsFocused(), 1u);
  Send(RUI_MSG_LBUTTONUP, 20, top1 + 15);

  // Kinds nobody knows are ignored.
  const size_t n = c.kinds.size();
  EXPECT_EQ(Send(0x103, 20, top1 + 15), 0);
  EXPECT_EQ(Send(0x400, 20, top1 + 15), 0);
  EXPECT_EQ(c.kinds.size(), n);

  // Removing the focused rollout leaves none focused.
  EXPECT_EQ(panel.RemoveRollout(1), &r[1]);
  EXPECT_EQ(r[1].GetParent(), nullptr);
  EXPECT_EQ(panel.GetFocusedRollout(), -1);
  EXPECT_EQ(panel.RemoveRollout(5), nullptr);
}

TEST(RuiPanel, FocusOperations) {
  TRUI_Panel panel;
  TRUI_Rollout r0, r1;
  RecordingUI a, b;
  a.SetParent(&r0);
  b.SetParent(&r0);
  panel.AddRollout(&r0);
  panel.AddRollout(&r1);
  EXPECT_EQ(panel.AddRollout(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(panel.SetFocusedRollout(2), 0u);
  EXPECT_EQ(panel.SetFocusedRollout(0), 1u);
  EXPECT_EQ(r0.GetFocusedUI(), -1);
  EXPECT_EQ(a.unfocused, 1);  // start index 0 named a
  EXPECT_EQ(r0.SetFocusedUI(1), 1u);
  EXPECT_EQ(r0.SetFocusedUI(1), 1u);
  EXPECT_EQ(r0.SetFocusedUI(2), 0u);
  EXPECT_EQ(panel.SetFocusedRollout(1), 1u);
  EXPECT_EQ(b.unfocused, 1);
  EXPECT_EQ(r0.GetFocusedUI(), -1);
  EXPECT_EQ(panel.SetFocusedRollout(-4), 1u);
  EXPECT_EQ(panel.GetFocusedRollout(), -1);
  // Re-adding a listed rollout moves it to the end.
  EXPECT_EQ(panel.AddRollout(&r0), 2u);
  EXPECT_EQ(panel.GetRollout(1), &r0);
  EXPECT_EQ(panel.GetRollout(2), nullptr);
  EXPECT_EQ(panel.SetHeaderHeight(0), 0u);
  EXPECT_EQ(panel.GetRolloutTop(0), 9);
  // An empty panel ignores messages.
  TRUI_Panel empty;
  const _RUI_MESSAGE m = Msg(RUI_MSG_LBUTTONDOWN, 10, 10);
  EXPECT_EQ(empty.__ProcMessage(&m), 0);
  EXPECT_EQ(empty.lbutton_held, 0u);
}

// Start values of both containers.
TEST(RuiPanel, PanelAndRolloutStartValues) {
  TRUI_Panel p;
  EXPECT_EQ(p.GetWidth(), 500);
  EXPECT_EQ(p.GetHeight(), 500u);
  EXPECT_EQ(p.GetHeaderHeight(), 18);
  EXPECT_EQ(p.top_margin, 5);
  EXPECT_EQ(p.bottom_margin, 5);
  EXPECT_EQ(p.GetFreeSpaceHeight(), 4u);
  EXPECT_EQ(p.GetAllHeight(), 0u);
  EXPECT_EQ(p.GetScrollValue(), 0u);
  EXPECT_EQ(p.GetScrollBoxWidth(), 12);
  EXPECT_EQ(p.GetFocusedRollout(), -1);
  EXPECT_EQ(p.__GetClassID(), 1u);
  TRUI_Rollout r;
  EXPECT_EQ(r.GetParent(), nullptr);
  EXPECT_EQ(r.RolledDown(), 1u);
  EXPECT_EQ(r.GetHeight(), 0);
  EXPECT_EQ(r.GetFocusedUI(), 0);
  EXPECT_EQ(r.GetName(), L"");
  EXPECT_EQ(r.__GetClassID(), 2u);
  EXPECT_EQ(r.__OnUnFocuse(), 0);
  EXPECT_EQ(r.GetFocusedUI(), -1);
}

// Each step is (dy × all_height ÷ height) truncated toward zero, in both
// directions; a middle press starts the drag too and only a left release
// ends it.
TEST_F(ThreeRollouts, ScrollStripStepsTruncateTowardZero) {
  panel.SetScrollValue(100);
  Send(RUI_MSG_MBUTTONDOWN, 490, 200);
  ASSERT_EQ(panel.scroll_box_dragging, 1u);
  struct Step {
    int y;
    uint32_t want;
  };
  for (Step s : {Step{199, 99},      // -1 * 670 / 500 = -1.34
                 Step{197, 97},      // -2.68
                 Step{198, 98},      // +1.34
                 Step{201, 102}}) {  // +4.02
    EXPECT_EQ(Send(RUI_MSG_MOUSEMOVE, 490, s.y), 0);
    EXPECT_EQ(panel.GetScrollValue(), s.want) << "y " << s.y;
  }
  Send(RUI_MSG_MBUTTONUP, 490, 201);
  EXPECT_EQ(panel.scroll_box_dragging, 1u);
  Send(RUI_MSG_LBUTTONUP, 490, 201);
  EXPECT_EQ(panel.scroll_box_dragging, 0u);
}

// With content shorter than the panel, every kind of scroll request ends at 0.
TEST_F(ThreeRollouts, ShortContentNeverScrolls) {
  panel.SetHeight(900);
  RecordingUI u;
  u.SetPosSize(10, 10, 50, 20);
  u.SetParent(&r[0]);
  Send(RUI_MSG_MOUSEWHEEL, 100, 100, 0, -360);
  EXPECT_EQ(panel.GetScrollValue(), 0u);
  Send(RUI_MSG_LBUTTONDOWN, 495, 100);  // strip drag
  Send(RUI_MSG_MOUSEMOVE, 495, 300);
  EXPECT_EQ(panel.GetScrollValue(), 0u);
  Send(RUI_MSG_LBUTTONUP, 495, 300);
  Send(RUI_MSG_LBUTTONDOWN, 300, 100);  // background of rollout 0
  ASSERT_EQ(r[0].drag_scrolling, 1u);
  Send(RUI_MSG_MOUSEMOVE, 300, 20);
  EXPECT_EQ(panel.GetScrollValue(), 0u);
  Send(RUI_MSG_LBUTTONUP, 300, 20);
  EXPECT_EQ(panel.Scroll(INT_MAX), 0u);
  EXPECT_EQ(panel.SetScrollValue(UINT_MAX), 0u);
  EXPECT_EQ(panel.GetRolloutHeaderTop(0), 9);
}

// While the left button is held, middle and right presses are not hit-tested
// by the panel: a right press on a header neither rolls it nor moves focus.
TEST_F(ThreeRollouts, PressesWhileLeftHeldAreForwarded) {
  RecordingUI a;
  a.SetPosSize(10, 10, 100, 20);
  a.SetParent(&r[0]);
  EXPECT_EQ(Send(RUI_MSG_LBUTTONDOWN, 20, 27 + 15), 7);
  EXPECT_EQ(Send(RUI_MSG_RBUTTONDOWN, 20, 195), 0);  // header of rollout 1
  EXPECT_EQ(r[1].RolledDown(), 1u);
  EXPECT_EQ(panel.GetFocusedRollout(), 0);
  EXPECT_EQ(Send(RUI_MSG_RBUTTONDOWN, 495, 100), 0);  // the strip
  EXPECT_EQ(panel.scroll_box_dragging, 0u);
  EXPECT_EQ(Send(RUI_MSG_RBUTTONUP, 20, 195), 7);
  EXPECT_EQ(Send(RUI_MSG_LBUTTONUP, 20, 195), 7);
  EXPECT_EQ(a.kinds, (std::vector<int32_t>{RUI_MSG_LBUTTONDOWN, RUI_MSG_RBUTTONUP, RUI_MSG_LBUTTONUP}));
  // Released: a right press on the header now rolls it and, rolled up,
  // leaves no rollout focused; rollout 0 passed the loss on to a.
  EXPECT_EQ(Send(RUI_MSG_RBUTTONDOWN, 20, 195), 0);
  EXPECT_EQ(r[1].RolledDown(), 0u);
  EXPECT_EQ(panel.GetFocusedRollout(), -1);
  EXPECT_EQ(a.unfocused, 2);
  EXPECT_EQ(r[0].GetFocusedUI(), -1);
}

// A group box, a hidden and a frozen control are never focused by a press;
// the press over them starts a background drag instead.
TEST_F(ThreeRollouts, UnfocusableControlsStartBackgroundDrag) {
  TRUI_GroupBox box;
  RecordingUI hidden, frozen, a;
  hidden.SetHidden(1);
  frozen.SetFrozen(1);
  a.SetPosSize(10, 100, 50, 20);
  for (TRUI_CustomUI* u : {static_cast<TRUI_CustomUI*>(&box), static_cast<TRUI_CustomUI*>(&hidden),
                           static_cast<TRUI_CustomUI*>(&frozen), static_cast<TRUI_CustomUI*>(&a)}) {
    if (u != &a) u->SetPosSize(0, 0, 300, 80);
    u->SetParent(&r[0]);
  }
  Send(RUI_MSG_LBUTTONDOWN, 20, 27 + 110);
  EXPECT_EQ(a.IsFocused(), 1u);
  Send(RUI_MSG_LBUTTONUP, 20, 27 + 110);
  Send(RUI_MSG_LBUTTONDOWN, 20, 27 + 40);
  EXPECT_EQ(r[0].drag_scrolling, 1u);
  EXPECT_EQ(a.IsFocused(), 1u);
  EXPECT_EQ(box.IsFocused(), 0u);
  EXPECT_TRUE(hidden.kinds.empty());
  EXPECT_TRUE(frozen.kinds.empty());
  Send(RUI_MSG_LBUTTONUP, 20, 27 + 40);
  EXPECT_EQ(a.kinds.back(), RUI_MSG_LBUTTONUP);
}

// The panel paints itself, then each rollout and, for rolled-down ones, its
// controls, in list order.
TEST_F(ThreeRollouts, PaintWalksTheTree) {
  static std::vector<std::string>* log = nullptr;
  std::vector<std::string> calls;
  log = &calls;
  RecordingUI a, b;
  a.SetParent(&r[0]);
  b.SetParent(&r[1]);
  auto painter = [](TRUI_Control* c, void*) {
    switch (c->__GetClassID()) {
      case RUI_CLASSID_PANEL: log->push_back("panel"); break;
      case RUI_CLASSID_ROLLOUT: log->push_back("rollout"); break;
      default: log->push_back("ui"); break;
    }
  };
  for (TRUI_Control* c :
       {static_cast<TRUI_Control*>(&panel), static_cast<TRUI_Control*>(&r[0]), static_cast<TRUI_Control*>(&r[1]),
        static_cast<TRUI_Control*>(&r[2]), static_cast<TRUI_Control*>(&a), static_cast<TRUI_Control*>(&b)}) {
    c->paint_proc = painter;
  }
  r[1].RollUp();
  panel.Paint(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"panel", "rollout", "ui", "rollout", "rollout"}));
  log = nullptr;
}

// Absurd sizes, heights and deltas keep the layout and the scroll value in
// range (and stay defined arithmetic).
TEST_F(ThreeRollouts, AbsurdValues) {
  Send(RUI_MSG_MOUSEWHEEL, 10, 10, 0, INT_MIN);
  EXPECT_EQ(panel.GetScrollValue(), 170u);
  Send(RUI_MSG_MOUSEWHEEL, 10, 10, 0, INT_MAX);
  EXPECT_EQ(panel.GetScrollValue(), 0u);
  EXPECT_EQ(panel.Scroll(INT_MIN), 0u);
  EXPECT_EQ(panel.Scroll(INT_MAX), 170u);
  panel.SetScrollValue(0);
  r[0].SetHeight(0x7FFFFFFFu);
  r[1].SetHeight(0x7FFFFFFFu);
  r[2].SetHeight(0xFFFFFFFFu);
  panel.SetHeaderHeight(0x7FFFFFFFu);
  panel.Scroll(INT_MAX);
  int ui = 0;
  panel.FindRolloutIndexByXY(10, 10, &ui);
  _RUI_RECT rc;
  panel.GetRolloutFullRect(&rc, 2);
  panel.GetRolloutClientRect(&rc, 2);
  panel.SetSize(0, 0);
  Send(RUI_MSG_LBUTTONDOWN, 0, 0);
  Send(RUI_MSG_MOUSEMOVE, 0, INT_MAX);
  Send(RUI_MSG_LBUTTONUP, 0, INT_MAX);
  RecordingUI big;
  big.SetPosSize(INT_MAX, INT_MAX, 0xFFFFFFFFu, 0xFFFFFFFFu);
  big.SetParent(&r[0]);
  big.GetRectInPanel(&rc);
  EXPECT_EQ(r[0].FindUIIndexByXY(0, 0), -1);
  SUCCEED();
}

// A rollout outside any panel takes message y as client y and drags nothing.
TEST(RuiRollout, WithoutPanel) {
  TRUI_Rollout ro;
  RecordingUI a;
  a.SetPosSize(10, 10, 20, 20);
  a.SetParent(&ro);
  _RUI_RECT rc;
  EXPECT_EQ(ro.GetClientRectInPanel(&rc), nullptr);
  EXPECT_EQ(ro.IsFocused(), 0u);
  _RUI_MESSAGE m = Msg(RUI_MSG_LBUTTONDOWN, 30, 30);
  EXPECT_EQ(ro.__ProcMessage(&m), 7);
  EXPECT_EQ(a.IsFocused(), 1u);
  m = Msg(RUI_MSG_LBUTTONDOWN, 100, 100);  // still held: swallowed
  EXPECT_EQ(ro.__ProcMessage(&m), 0);
  EXPECT_EQ(ro.drag_scrolling, 0u);
  m = Msg(RUI_MSG_LBUTTONUP, 100, 100);
  EXPECT_EQ(ro.__ProcMessage(&m), 7);
  m = Msg(RUI_MSG_RBUTTONDOWN, 100, 100);
  EXPECT_EQ(ro.__ProcMessage(&m), 0);
  EXPECT_EQ(ro.drag_scrolling, 1u);
  m = Msg(RUI_MSG_MOUSEMOVE, 100, 50);
  EXPECT_EQ(ro.__ProcMessage(&m), 0);
  EXPECT_EQ(ro.last_pos.y, 50);
  m = Msg(RUI_MSG_RBUTTONUP, 100, 50);
  ro.__ProcMessage(&m);
  EXPECT_EQ(ro.drag_scrolling, 0u);
  m = Msg(RUI_MSG_MOUSEWHEEL, 30, 30, 0, 120);
  EXPECT_EQ(ro.__ProcMessage(&m), 0);
  EXPECT_EQ(a.kinds, (std::vector<int32_t>{RUI_MSG_LBUTTONDOWN, RUI_MSG_LBUTTONUP, RUI_MSG_RBUTTONUP}));
}

}  // namespace
