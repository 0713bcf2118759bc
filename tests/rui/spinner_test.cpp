#include <gtest/gtest.h>

#include <climits>

#include "rui/rui_spinner.h"
#include "tests/rui/rui_fakes.h"

namespace {

// A spinner of the default 40 x 20 size at the panel origin (no rollout):
// y < 10 is its upper half.
struct SpinnerTest : ::testing::Test {
  void SetUp() override {
    input.cursor = {100, 100};
    input.lbutton = 1;
  }
  void Send(int32_t kind, int y, uint32_t keys = 0) {
    const _RUI_MESSAGE m = Msg(kind, 5, y, keys);
    sp.__ProcMessage(&m);
  }
  void Click(int y) {
    Send(RUI_MSG_LBUTTONDOWN, y, RUI_KEY_LBUTTON);
    Send(RUI_MSG_LBUTTONUP, y);
  }
  // Moves the pointer by dy screen pixels and reports the move.
  void Drag(int dy, uint32_t keys = RUI_KEY_LBUTTON) {
    input.cursor.y += dy;
    Send(RUI_MSG_MOUSEMOVE, 5, keys);
  }
  FakeInput input;
  TRUI_Spinner sp{&input};
};

TEST_F(SpinnerTest, StartsAndStepsWithinTheDefaultRange) {
  EXPECT_EQ(sp.GetEditText(), L"0.0");
  EXPECT_EQ(sp.__GetClassID(), 18u);
  EXPECT_DOUBLE_EQ(sp.GetMin(), -0.01);
  EXPECT_DOUBLE_EQ(sp.GetScale(), 0.01);
  struct Step {
    int y;
    int64_t units;
    const wchar_t* text;
  };
  for (Step s :
       {Step{5, 1000, L"0.01000"}, Step{5, 1000, L"0.01000"}, Step{15, 0, L"0.00000"}, Step{10, -1000, L"-0.01000"}}) {
    Click(s.y);
    EXPECT_EQ(sp.value_units, s.units) << s.y;
    EXPECT_EQ(sp.GetEditText(), s.text) << s.y;
    EXPECT_EQ(sp.IsMouseDowned(), 0u);
  }
  EXPECT_DOUBLE_EQ(sp.GetVal(), -0.01);
  // Alt divides the step by 10, Ctrl multiplies it.
  sp.SetMax(1.0);
  input.alt = 1;
  Click(5);
  EXPECT_EQ(sp.value_units, -900);
  input.alt = 0;
  input.ctrl = 1;
  Click(5);
  EXPECT_EQ(sp.value_units, 9100);
}

TEST_F(SpinnerTest, EventsFireOnEveryUpdate) {
  EventCounter ec;
  const _RUI_NOTIFYEVENT_STRUCT e = ec.Event();
  sp.OnChange_Set(&e);
  sp.SetVal(0.005);
  EXPECT_EQ(ec.count, 2);
  EXPECT_EQ(sp.GetEditText(), L"0.00500");
  sp.SetVal(0.005);
  EXPECT_EQ(ec.count, 4);
  sp.OnChange_Set(nullptr);
  sp.SetVal(1.0);
  EXPECT_EQ(ec.count, 4);
  EXPECT_DOUBLE_EQ(sp.GetVal(), 0.01);
}

TEST_F(SpinnerTest, LoopRangeWraps) {
  sp.SetMin(0.0);
  sp.SetMax(0.0036);    // 0 ... 360 units
  sp.SetScale(0.0002);  // 20 units
  sp.SetEnableLoopRange(1);
  struct Case {
    int64_t from;
    int dir;
    int64_t want;
  };
  for (Case c : {Case{350, 1, 10}, Case{5, -1, 345}, Case{340, 1, 0}, Case{0, -1, 340}}) {
    sp.value_units = c.from;
    sp.__ButtonOnClick(c.dir);
    EXPECT_EQ(sp.value_units, c.want) << c.from << " " << c.dir;
  }
  sp.SetVal(0.0036);
  EXPECT_EQ(sp.value_units, 0);
  EXPECT_EQ(sp.__Set_iValue(725), 1u);
  EXPECT_EQ(sp.value_units, 5);

  // Equal bounds leave nothing to wrap in: the value is the bound.
  sp.SetMin(0.001);
  sp.SetMax(0.001);
  sp.__ButtonOnClick(1);
  EXPECT_EQ(sp.value_units, 100);
  EXPECT_DOUBLE_EQ(sp.SetVal(5.0), 0.001);
  Click(5);
  EXPECT_EQ(sp.GetEditText(), L"0.00100");
}

TEST_F(SpinnerTest, DragStepsFromWhereThePressBegan) {
  sp.SetMin(-1.0);
  sp.SetMax(1.0);
  EventCounter ec;
  const _RUI_NOTIFYEVENT_STRUCT e = ec.Event();
  sp.OnChange_Set(&e);
  Send(RUI_MSG_LBUTTONDOWN, 15, RUI_KEY_LBUTTON);  // lower half: one step down
  EXPECT_EQ(sp.value_units, -1000);
  EXPECT_EQ(sp.IsMouseDowned(), 1u);
  struct Move {
    int dy;
    uint32_t ctrl;
    int64_t units;
    int warps;
  };
  // Each row: pointer move, Ctrl held, value afterwards, warps so far.
  for (Move mv : {Move{-2, 0, 0, 0},            // 2 px: no step, the press step is undone
                  Move{-10, 0, 2000, 1},        // 12 px up: two steps; pointer back at the anchor
                  Move{+4, 0, 1000, 2},         // 8 px: one step
                  Move{-2, 1, 20000, 2},        // 10 px with Ctrl: the whole drag rescaled
                  Move{-500, 0, 100000, 3}}) {  // beyond the bound: clamped
    input.ctrl = mv.ctrl;
    Drag(mv.dy);
    EXPECT_EQ(sp.value_units, mv.units) << mv.dy;
    EXPECT_EQ(input.warps, mv.warps) << mv.dy;
  }
  EXPECT_EQ(input.cursor.y, 100);
  // The movement past the bound was discarded (back to the 10 px applied
  // before): reversing by 5 px acts at once.
  Drag(+5);
  EXPECT_EQ(sp.value_units, 1000);
  // A middle press during the drag does nothing.
  Send(RUI_MSG_MBUTTONDOWN, 5, RUI_KEY_LBUTTON);
  EXPECT_EQ(sp.value_units, 1000);
  // Moves without the left button are ignored.
  Drag(-50, 0);
  EXPECT_EQ(sp.value_units, 1000);
  // Right button during the drag cancels back to the value from the press.
  Send(RUI_MSG_RBUTTONDOWN, 5, RUI_KEY_LBUTTON | RUI_KEY_RBUTTON);
  EXPECT_EQ(sp.value_units, 0);
  EXPECT_EQ(sp.IsMouseDowned(), 0u);
  EXPECT_GT(ec.count, 0);
}

TEST_F(SpinnerTest, RightAndMiddleButtons) {
  sp.SetMin(0.002);
  sp.SetMax(0.008);
  sp.SetDef(0.005);
  Click(5);
  EXPECT_EQ(sp.value_units, 800);
  Send(RUI_MSG_RBUTTONDOWN, 5);  // zero is out of range: nearest bound
  EXPECT_EQ(sp.value_units, 200);
  Send(RUI_MSG_MBUTTONDOWN, 5);
  EXPECT_EQ(sp.value_units, 500);
  // A move with both buttons cancels a drag like a right press.
  Send(RUI_MSG_LBUTTONDOWN, 5, RUI_KEY_LBUTTON);
  Drag(-20);
  EXPECT_EQ(sp.value_units, 800);
  Drag(0, RUI_KEY_LBUTTON | RUI_KEY_RBUTTON);
  EXPECT_EQ(sp.value_units, 500);
  EXPECT_EQ(sp.IsMouseDowned(), 0u);
  EXPECT_DOUBLE_EQ(sp.SetDef(1.0), 0.008);
}

TEST_F(SpinnerTest, FracMultiKeepsNumericValues) {
  EXPECT_DOUBLE_EQ(sp.SetFracMulti(0.001), 0.001);
  EXPECT_EQ(sp.min_units, -10);
  EXPECT_EQ(sp.max_units, 10);
  EXPECT_EQ(sp.scale, 10);
  EXPECT_DOUBLE_EQ(sp.GetMin(), -0.01);
  EXPECT_DOUBLE_EQ(sp.GetScale(), 0.01);
  EXPECT_EQ(sp.__Get_i_from_f(-0.0025), -3);  // half away from zero
  EXPECT_EQ(sp.__Get_i_from_f(0.0025), 3);
}

TEST_F(SpinnerTest, EditTextIsReadBack) {
  sp.SetEditText(L" 0.00525");
  sp.__EditOnExit(nullptr);
  EXPECT_EQ(sp.value_units, 525);
  EXPECT_EQ(sp.GetEditText(), L"0.00525");
  EXPECT_DOUBLE_EQ(sp.restore_value, sp.GetVal());
  sp.SetEditText(L"abc");
  unsigned short enter = 13, other = 65;
  sp.__EditOnKeyDown(nullptr, &other, 0);
  EXPECT_EQ(sp.GetEditText(), L"abc");
  sp.__EditOnKeyDown(nullptr, &enter, 0);
  EXPECT_EQ(sp.value_units, 525);  // unreadable text keeps the value
  EXPECT_EQ(sp.GetEditText(), L"0.00525");
  sp.SetEditText(L"1e9");
  sp.__Update_iValue_ByEditText();
  EXPECT_DOUBLE_EQ(sp.GetVal(), 0.01);
}

TEST_F(SpinnerTest, BlockingUpDownDrag) {
  sp.SetMin(-1.0);
  sp.SetMax(1.0);
  // First poll: the pointer moves 12 px up; second poll: release.
  input.on_lbutton_poll = [](FakeInput& in) {
    if (++in.polls == 1) in.cursor.y -= 12;
    if (in.polls == 2) in.lbutton = 0;
  };
  sp.__UpDownOnMouseDown(&sp, 0, 15);
  EXPECT_EQ(sp.value_units, 2000);
  EXPECT_EQ(input.cursor.y, 100);
  EXPECT_EQ(sp.IsMouseDowned(), 0u);
  EXPECT_DOUBLE_EQ(sp.restore_value, 0.02);

  // Right button with the left one: cancel to the restore value.
  input.on_lbutton_poll = nullptr;
  input.lbutton = 1;
  input.rbutton = 1;
  sp.__UpDownOnMouseDown(&sp, 0, 2);
  EXPECT_EQ(sp.value_units, 2000);
  input.lbutton = 0;
  sp.__UpDownOnMouseDown(&sp, 0, 2);  // right alone: zero
  EXPECT_EQ(sp.value_units, 0);
}

TEST(RuiSpinner, WorksWithoutAnInputDevice) {
  TRUI_Spinner sp(nullptr);
  const _RUI_MESSAGE down = Msg(RUI_MSG_LBUTTONDOWN, 0, 0, RUI_KEY_LBUTTON);
  const _RUI_MESSAGE move = Msg(RUI_MSG_MOUSEMOVE, 0, 0, RUI_KEY_LBUTTON);
  sp.__ProcMessage(&down);
  sp.__ProcMessage(&move);
  EXPECT_EQ(sp.value_units, 1000);  // the press stepped up; the pointer never moves
}

// With a unit other than 1e-5 the text still shows the value with five
// decimals, so reading it back (leaving the edit box) keeps the value.
TEST(RuiSpinner, TextFollowsTheValueInAnyUnit) {
  struct Case {
    double unit, value;
    const wchar_t* text;
    int64_t units;
  };
  for (Case c :
       {Case{1e-5, 0.00525, L"0.00525", 525}, Case{0.001, 0.005, L"0.00500", 5}, Case{0.001, -0.007, L"-0.00700", -7},
        Case{0.5, 3.5, L"3.50000", 7}, Case{1e-7, 0.0012345, L"0.00123", 12345}}) {
    TRUI_Spinner sp(nullptr);
    sp.SetFracMulti(c.unit);
    sp.SetMin(-10.0);
    sp.SetMax(10.0);
    sp.SetVal(c.value);
    EXPECT_EQ(sp.value_units, c.units) << c.unit;
    EXPECT_EQ(sp.GetEditText(), c.text) << c.unit;
    if (c.unit >= 1e-5) {
      sp.__EditOnExit(nullptr);
      EXPECT_EQ(sp.value_units, c.units) << c.unit;
      EXPECT_EQ(sp.GetEditText(), c.text) << c.unit;
    }
  }
}

TEST(RuiSpinner, PointerJumpsAcrossTheWholeRange) {
  FakeInput input;
  TRUI_Spinner sp(&input);
  sp.SetPosSize(0, INT_MAX - 5, 40, 20);
  sp.SetMin(-1.0);
  sp.SetMax(1.0);
  input.lbutton = 1;
  input.cursor = {INT_MAX, INT_MAX};
  Send(&sp, RUI_MSG_LBUTTONDOWN, 0, INT_MIN, RUI_KEY_LBUTTON);
  for (int y : {INT_MIN, INT_MAX, INT_MIN, 0}) {
    input.cursor.y = y;
    Send(&sp, RUI_MSG_MOUSEMOVE, 0, 0, RUI_KEY_LBUTTON);
    ASSERT_GE(sp.value_units, sp.min_units);
    ASSERT_LE(sp.value_units, sp.max_units);
  }
  Send(&sp, RUI_MSG_LBUTTONUP, 0, 0);

  // The blocking drag sees the same jumps between two polls.
  input.cursor = {0, INT_MAX};
  input.on_lbutton_poll = [](FakeInput& in) {
    ++in.polls;
    in.cursor.y = in.polls % 2 ? INT_MIN : INT_MAX;
    if (in.polls == 6) in.lbutton = 0;
  };
  sp.__UpDownOnMouseDown(&sp, 0, INT_MIN);
  EXPECT_GE(sp.value_units, sp.min_units);
  EXPECT_LE(sp.value_units, sp.max_units);
  EXPECT_EQ(sp.IsMouseDowned(), 0u);
}

}  // namespace
