// Absurd sizes, counts and pointer positions for the controls, the value
// controls and the spinner: results stay defined and inside the ranges.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "rui/rui_controls.h"
#include "rui/rui_spinner.h"
#include "rui/rui_valuecontrols.h"
#include "tests/rui/rui_fakes.h"

namespace {

int32_t Send(TRUI_Control* c, int32_t kind, int x, int y, uint32_t keys = 0) {
  const _RUI_MESSAGE m = Msg(kind, x, y, keys);
  return c->__ProcMessage(&m);
}

TEST(RuiReviewControls, RadioGroupWithMoreColumnsThanItemsHasOneRow) {
  TRUI_RadioGroup g;
  g.SetPosSize(0, 0, 100, 50);  // items area {6, 10, 96, 46}
  g.PushBackItem(L"a");
  g.PushBackItem(L"b");
  for (unsigned c : {3u, 0x80000000u, UINT_MAX}) {
    g.SetColomns(c);
    EXPECT_EQ(g.GetRows(), 1u) << c;
    _RUI_RECT r;
    ASSERT_NE(g.GetItemRect(&r, 0), nullptr) << c;
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.bottom, 46);
    ASSERT_NE(g.GetItemRect(&r, 1), nullptr) << c;
    EXPECT_EQ(r.bottom, 46);
    // Past the first cells every point lands in an empty cell of the row.
    EXPECT_EQ(g.GetItemIndexByXYInPanel(95, 45), -1) << c;
  }
  g.SetColomns(3);
  EXPECT_EQ(g.GetItemIndexByXYInPanel(7, 11), 0);
  EXPECT_EQ(g.GetItemIndexByXYInPanel(40, 11), 1);
}

TEST(RuiReviewControls, RadioGroupGeometryAtTheCoordinateLimits) {
  TRUI_RadioGroup g;
  g.SetPosSize(INT_MAX - 50, INT_MAX - 50, 40, 40);
  const _RUI_RECT wide{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  g.SetOffsetsRect(&wide);
  g.PushBackItem(L"a");
  g.SetColomns(UINT_MAX);
  _RUI_RECT r;
  g.GetItemRectInRollout(&r, 0);
  g.GetAllItemsRectInPanel(&r);
  EXPECT_GE(g.GetItemIndexByXYInPanel(0, 0), -1);
  for (int32_t kind : {RUI_MSG_LBUTTONDOWN, RUI_MSG_LBUTTONUP}) Send(&g, kind, INT_MIN, INT_MAX);
  EXPECT_GE(g.GetItemIndex(), -1);
}

// A press and drags far outside along every orientation, with an area offset
// larger than any control: the value stays a number inside the range.
TEST(RuiReviewControls, ValueControlsWithAbsurdAreaOffsetsAndPositions) {
  const _RUI_POINT points[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {15, 15}, {INT_MAX, INT_MIN}};
  for (unsigned offset : {5u, 0x40000000u, 0x80000000u, UINT_MAX}) {
    for (uint32_t o = 0; o < 4; ++o) {
      TRUI_TrackBar tb;
      tb.SetPosSize(INT_MAX - 10, INT_MIN + 10, 0x90000000u, 20);
      tb.SetAreaOffset(offset);
      tb.SetOrientation(static_cast<_RUI_TRACKBAR_ORIENT>(o));
      TRUI_XYController xy;
      xy.SetPosSize(INT_MIN + 10, INT_MAX - 10, 118, 0x90000000u);
      xy.SetAreaOffset(offset);
      for (const _RUI_POINT& p : points) {
        for (int32_t kind : {RUI_MSG_LBUTTONDOWN, RUI_MSG_MOUSEMOVE}) {
          Send(&tb, kind, p.x, p.y);
          Send(&xy, kind, p.x, p.y);
          ASSERT_TRUE(tb.GetVal() >= 0.0f && tb.GetVal() <= 1.0f) << offset << " " << o;
          _RUI_VEC2D v;
          xy.GetVal(&v);
          ASSERT_TRUE(v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f) << offset;
        }
      }
    }
  }
}

// The plain 110-pixel bar keeps its mapping when the arithmetic is widened.
TEST(RuiReviewControls, TrackBarPressAndMoveMapping) {
  TRUI_TrackBar tb;
  tb.SetPosSize(10, 0, 110, 20);
  struct Case { uint32_t o; int x, y; float want; };
  for (Case c : {Case{0, 15, 0, 0.0f}, Case{0, 115, 0, 1.0f}, Case{0, 40, 0, 0.25f}, Case{2, 40, 0, 0.75f},
                 Case{1, 0, 5, 0.0f}, Case{3, 0, 5, 1.0f}}) {
    tb.SetOrientation(static_cast<_RUI_TRACKBAR_ORIENT>(c.o));
    Send(&tb, RUI_MSG_LBUTTONDOWN, c.x, c.y);
    EXPECT_FLOAT_EQ(tb.GetVal(), c.want) << c.o << " " << c.x << "," << c.y;
    Send(&tb, RUI_MSG_LBUTTONUP, c.x, c.y);
  }
  // Orientation 0, Ctrl press at 0.5: 25 pixels right give 0.75, 25 left
  // from there give 0.5 again.
  tb.SetOrientation(RUI_TBO_LEFTTORIGHT);
  tb.SetVal(0.5f);
  Send(&tb, RUI_MSG_LBUTTONDOWN, 0, 0, RUI_KEY_CTRL);
  Send(&tb, RUI_MSG_MOUSEMOVE, 25, 0);
  EXPECT_FLOAT_EQ(tb.GetVal(), 0.75f);
  Send(&tb, RUI_MSG_MOUSEMOVE, 0, 0);
  EXPECT_FLOAT_EQ(tb.GetVal(), 0.5f);
}

TEST(RuiReviewControls, SpinnerWithPointerJumpsAcrossTheWholeRange) {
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

namespace {

// With a unit other than 1e-5 the text still shows the value with five
// decimals, so reading it back (leaving the edit box) keeps the value.
TEST(RuiReviewSpinner, TextFollowsTheValueInAnyUnit) {
  struct Case { double unit, value; const wchar_t* text; int64_t units; };
  for (Case c : {Case{1e-5, 0.00525, L"0.00525", 525}, Case{0.001, 0.005, L"0.00500", 5},
                 Case{0.001, -0.007, L"-0.00700", -7}, Case{0.5, 3.5, L"3.50000", 7},
                 Case{1e-7, 0.0012345, L"0.00123", 12345}}) {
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

}  // namespace

namespace {

// Step counts past 2^31 snap like any other: the step index is not cut
// to 32 bits.
TEST(RuiReviewSnap, HugeStepCounts) {
  struct Case { float v; uint32_t n, edge; float want; };
  for (Case c : {Case{1.0f, UINT_MAX, 1, 1.0f}, Case{0.75f, UINT_MAX, 1, 0.75f}, Case{1.0f, 0x80000000u, 1, 1.0f},
                 Case{0.25f, 0x80000001u, 1, 0.25f}, Case{1.0f, UINT_MAX, 0, 1.0f}, Case{0.75f, 0xC0000000u, 0, 0.75f}}) {
    EXPECT_FLOAT_EQ(RUI_SnapValue(c.v, 0.0f, 1.0f, c.n, c.edge), c.want) << c.v << " n=" << c.n << " edge=" << c.edge;
    TRUI_TrackBar tb;
    tb.SetSnapToEdge(c.edge);
    tb.SetSnapCount(c.n);
    tb.SetVal(c.v);
    EXPECT_FLOAT_EQ(tb.GetVal(), c.want) << c.v << " n=" << c.n;
  }
}

}  // namespace
