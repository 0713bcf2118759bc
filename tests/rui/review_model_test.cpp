// Routing, scrolling and geometry cases of the panel and its rollouts that
// the main panel tests leave out: strip drags in both directions, short
// content, presses while the left button is held, rollouts outside a panel,
// painting the whole tree, and absurd sizes and deltas.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "rui/rui_controls.h"
#include "rui/rui_panel.h"
#include "tests/rui/rui_fakes.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Slot of a virtual operation in its class's virtual table: under the
// Itanium C++ ABI a pointer to a virtual member holds 1 + the slot's byte
// offset.
template <class F>
int64_t Slot(F f) {
  struct Rep {
    uintptr_t ptr;
    ptrdiff_t adj;
  } rep;
  static_assert(sizeof(F) == sizeof(Rep));
  std::memcpy(&rep, &f, sizeof rep);
  if ((rep.ptr & 1) == 0) return -1;  // not virtual
  return static_cast<int64_t>((rep.ptr - 1) / sizeof(void*));
}

// Applications reach these operations through the virtual table, so their
// order binds; slots 0 and 1 hold the destructor pair.
TEST(RuiModel, VirtualSlotOrder) {
  using C = TRUI_CustomUI;
  const int64_t control[] = {Slot(&C::Childs_GetCount), Slot(&C::Childs_GetByIndex), Slot(&C::Paint),
                             Slot(&C::AllowPaintChilds), Slot(&C::__GetClassID), Slot(&C::__ProcMessage),
                             Slot(&C::__OnUnFocuse), Slot(&C::IsHidden), Slot(&C::IsFrozen),
                             Slot(&C::SetHidden), Slot(&C::SetFrozen), Slot(&C::GetRectInPanel),
                             Slot(&C::GetRectInRollout), Slot(&C::GetLeft), Slot(&C::GetTop),
                             Slot(&C::GetWidth), Slot(&C::GetHeight), Slot(&C::GetCursor),
                             Slot(&C::SetLeft), Slot(&C::SetTop), Slot(&C::SetPos), Slot(&C::SetWidth),
                             Slot(&C::SetHeight), Slot(&C::SetSize), Slot(&C::SetPosSize)};
  for (size_t i = 0; i < std::size(control); ++i) EXPECT_EQ(control[i], static_cast<int64_t>(i + 2)) << i;
  EXPECT_EQ(Slot(&TRUI_Panel::__OnUnFocuse), 8);
  EXPECT_EQ(Slot(&TRUI_Rollout::__ProcMessage), 7);
  using I = TRUI_MouseKeyboard_Input;
  const int64_t input[] = {Slot(&I::KeyIsDown_Alt),     Slot(&I::KeyIsDown_Ctrl),    Slot(&I::KeyIsDown_Shift),
                           Slot(&I::KeyIsDown_LButton), Slot(&I::KeyIsDown_MButton), Slot(&I::KeyIsDown_RButton),
                           Slot(&I::GetCursorPos),      Slot(&I::SetCursorPos)};
  for (size_t i = 0; i < std::size(input); ++i) EXPECT_EQ(input[i], static_cast<int64_t>(i + 2)) << i;
}
#endif

// Start values of both containers.
TEST(RuiModel, PanelAndRolloutStartValues) {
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

// A size the allocator refuses leaves the buffer and its bytes as they were.
TEST(RuiModel, CustomDataRefusedSizeChangesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer aborts on impossible allocations";
#endif
  RecordingUI u;
  ASSERT_EQ(u.CustomData_SetSize(8), 8u);
  const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  u.CustomData_Write(src, 0, 0);
  EXPECT_EQ(u.CustomData_SetSize(UINT64_MAX), 8u);
  uint8_t back[8] = {};
  EXPECT_EQ(u.CustomData_Read(back, 0, 0), 8u);
  EXPECT_EQ(std::memcmp(back, src, 8), 0);
  // A count that would wrap the offset past the end is cut at the end.
  EXPECT_EQ(u.CustomData_Read(back, 4, UINT64_MAX - 2), 4u);
}

struct Tree : ::testing::Test {
  void SetUp() override {
    const unsigned heights[3] = {160, 240, 190};
    for (int i = 0; i < 3; ++i) {
      panel.AddRollout(&r[i]);
      r[i].SetHeight(heights[i]);
    }
  }
  int32_t Send(int32_t kind, int x, int y, int32_t param = 0) {
    const _RUI_MESSAGE m = Msg(kind, x, y, 0, param);
    return panel.__ProcMessage(&m);
  }
  TRUI_Panel panel;
  TRUI_Rollout r[3];
};

// Each step is (dy × all_height ÷ height) truncated toward zero, in both
// directions; a middle press starts the drag too and only a left release
// ends it.
TEST_F(Tree, ScrollStripStepsTruncateTowardZero) {
  panel.SetScrollValue(100);
  Send(RUI_MSG_MBUTTONDOWN, 490, 200);
  ASSERT_EQ(panel.scroll_box_dragging, 1u);
  struct Step { int y; uint32_t want; };
  for (Step s : {Step{199, 99},     // -1 * 670 / 500 = -1.34
                 Step{197, 97},     // -2.68
                 Step{198, 98},     // +1.34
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
TEST_F(Tree, ShortContentNeverScrolls) {
  panel.SetHeight(900);
  RecordingUI u;
  u.SetPosSize(10, 10, 50, 20);
  u.SetParent(&r[0]);
  Send(RUI_MSG_MOUSEWHEEL, 100, 100, -360);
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
TEST_F(Tree, PressesWhileLeftHeldAreForwarded) {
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
TEST_F(Tree, UnfocusableControlsStartBackgroundDrag) {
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

// The panel paints itself, then each rollout and, for rolled-down ones, its
// controls, in list order.
TEST_F(Tree, PaintWalksTheTree) {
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
  for (TRUI_Control* c : {static_cast<TRUI_Control*>(&panel), static_cast<TRUI_Control*>(&r[0]),
                          static_cast<TRUI_Control*>(&r[1]), static_cast<TRUI_Control*>(&r[2]),
                          static_cast<TRUI_Control*>(&a), static_cast<TRUI_Control*>(&b)}) {
    c->paint_proc = painter;
  }
  r[1].RollUp();
  panel.Paint(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"panel", "rollout", "ui", "rollout", "rollout"}));
  log = nullptr;
}

// Absurd sizes, heights and deltas keep the layout and the scroll value in
// range (and stay defined arithmetic).
TEST_F(Tree, AbsurdValues) {
  Send(RUI_MSG_MOUSEWHEEL, 10, 10, INT_MIN);
  EXPECT_EQ(panel.GetScrollValue(), 170u);
  Send(RUI_MSG_MOUSEWHEEL, 10, 10, INT_MAX);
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

}  // namespace
