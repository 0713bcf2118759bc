/*
 * Tests the track bar, the XY controller and the free RUI_SnapValue against one another. Setters
 * are checked for clamping, snapping and OnChange notifications, which an EventCounter counts
 * through the struct its Event() returns. Pointer messages go in through Send to test several
 * behaviours: presses per orientation, Ctrl drags relative to the current value, and middle
 * presses that reset to the default. Fixtures put a control in a rollout inside a panel, so
 * rollout positions turn into panel coordinates. The last tests push step counts and coordinates
 * to 32-bit limits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "rui/rui_panel.h"
#include "rui/rui_valuecontrols.h"
#include "tests/rui/rui_fakes.h"

namespace {

// Edge mode (edge 1) snaps to min + k*(max-min)/n. Centre mode (edge 0) snaps to the middle of the
// bin the value falls in: 0.3 with n 4 lies in bin 1 and becomes 1.5/4 = 0.375, and 1.0 falls into
// the last bin, 0.875. An n of 0 leaves the value alone.
TEST(RuiSnap, EdgeAndCentreModes) {
  struct Case {
    float v;
    uint32_t n, edge;
    float want;
  };
  for (Case c : {Case{0.3f, 4, 1, 0.25f}, Case{0.9f, 4, 1, 1.0f}, Case{0.0f, 4, 1, 0.0f}, Case{0.3f, 4, 0, 0.375f},
                 Case{1.0f, 4, 0, 0.875f}, Case{0.0f, 4, 0, 0.125f}, Case{0.3f, 0, 1, 0.3f}, Case{0.3f, 0, 0, 0.3f}}) {
    EXPECT_FLOAT_EQ(RUI_SnapValue(c.v, 0, 1, c.n, c.edge), c.want) << c.v << " n=" << c.n << " edge=" << c.edge;
    // The bar's default range is 0..1, so it must agree with the free function over 0..1.
    TRUI_TrackBar tb;
    tb.SetSnapToEdge(c.edge);
    tb.SetSnapCount(c.n);
    tb.SetVal(c.v);
    EXPECT_FLOAT_EQ(tb.GetVal(), c.want) << c.v << " n=" << c.n << " edge=" << c.edge;
  }
  // (7-2)/2 = 2.5 steps; the tie goes up to step 3, which is 8.
  EXPECT_FLOAT_EQ(RUI_SnapValue(7.0f, 2, 12, 5, 1), 8.0f);  // steps of 2 from 2
}

TEST(RuiTrackBar, ValueRuleAndEvents) {
  TRUI_TrackBar tb;
  EventCounter ec;
  const _RUI_NOTIFYEVENT_STRUCT e = ec.Event();
  tb.OnChange_Set(&e);
  // 5 clamps to the top of the default 0..1 range, and the value changes, so one event fires.
  EXPECT_EQ(tb.SetVal(5), 1.0f);
  EXPECT_EQ(ec.count, 1);
  EXPECT_EQ(tb.SetVal(5), 1.0f);  // clamps to the value it already holds
  EXPECT_EQ(ec.count, 1);
  EXPECT_EQ(tb.SetVal(0.3f), 0.3f);
  // Raising the snap count re-snaps the held 0.3 to 0.25, which is the third event.
  EXPECT_EQ(tb.SetSnapCount(4), 4u);
  EXPECT_EQ(tb.GetVal(), 0.25f);
  EXPECT_EQ(ec.count, 3);
  // Turning snapping off neither moves the value nor fires.
  tb.SetSnapCount(0);
  EXPECT_EQ(tb.GetVal(), 0.25f);
  EXPECT_EQ(ec.count, 3);
  EXPECT_FLOAT_EQ(tb.SetVal01(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(tb.GetVal01(), 0.5f);
  // A min above the held 0.5 lifts the value to 0.7 and fires the fifth event; SetVal01 fired the
  // fourth.
  EXPECT_EQ(tb.SetMin(0.7f), 0.7f);
  EXPECT_EQ(ec.count, 5);
  // A max below the min drags the min down with it.
  EXPECT_EQ(tb.SetMax(0.2f), 0.2f);
  EXPECT_EQ(tb.GetMin(), 0.2f);
  EXPECT_EQ(tb.GetMax(), 0.2f);
  // The default is stored unclamped; ResetDefault clamps it into 0.2..0.2 when applying it.
  EXPECT_EQ(tb.SetDef(9.0f), 9.0f);
  EXPECT_EQ(tb.GetDef(), 9.0f);
  EXPECT_EQ(tb.ResetDefault(), 0.2f);
  EXPECT_EQ(tb.SetOrientation(static_cast<_RUI_TRACKBAR_ORIENT>(4)), RUI_TBO_LEFTTORIGHT);
  EXPECT_EQ(tb.SetOrientation(RUI_TBO_BOTTOMTOTOP), RUI_TBO_BOTTOMTOTOP);
  TRUI_TrackBar fresh;
  fresh.SetVal(std::numeric_limits<float>::quiet_NaN());  // NaN lands on the range, never in val
  EXPECT_EQ(fresh.GetVal(), 0.0f);
}

// A 110 x 20 track bar in a rollout whose client area starts at y = 27.
struct TrackBarDrag : ::testing::Test {
  void SetUp() override {
    rollout.SetHeight(300);
    panel.AddRollout(&rollout);
    tb.SetParent(&rollout);
    tb.SetPosSize(10, 10, 110, 20);  // panel rect {10, 37, 120, 57}
    const _RUI_NOTIFYEVENT_STRUCT e = ec.Event();
    tb.OnChange_Set(&e);
  }
  TRUI_Panel panel;
  TRUI_Rollout rollout;
  TRUI_TrackBar tb;
  EventCounter ec;
};

TEST_F(TrackBarDrag, PressMapsThePointerPerOrientation) {
  struct Case {
    _RUI_TRACKBAR_ORIENT o;
    int x, y;
    float want;
  };
  // The usable track is 100 pixels, inset 5 from each end of the 110-pixel bar, so x 15 is 0 and x
  // 115 is 1. Right-to-left, x 35 gives (115-35)/100 = 0.8. Vertically, the track runs y 42..52,
  // so bottom-to-top y 43 gives (52-43)/10 = 0.9.
  for (Case c : {Case{RUI_TBO_LEFTTORIGHT, 15, 40, 0.0f}, Case{RUI_TBO_LEFTTORIGHT, 115, 40, 1.0f},
                 Case{RUI_TBO_LEFTTORIGHT, 65, 40, 0.5f}, Case{RUI_TBO_LEFTTORIGHT, 0, 40, 0.0f},
                 Case{RUI_TBO_LEFTTORIGHT, 300, 40, 1.0f}, Case{RUI_TBO_RIGHTTOLEFT, 35, 40, 0.8f},
                 Case{RUI_TBO_TOPTOBOTTOM, 15, 42, 0.0f}, Case{RUI_TBO_TOPTOBOTTOM, 15, 47, 0.5f},
                 Case{RUI_TBO_BOTTOMTOTOP, 15, 47, 0.5f}, Case{RUI_TBO_BOTTOMTOTOP, 15, 43, 0.9f}}) {
    tb.SetOrientation(c.o);
    Send(&tb, RUI_MSG_LBUTTONDOWN, c.x, c.y);
    EXPECT_FLOAT_EQ(tb.GetVal(), c.want) << "orientation " << c.o << " at " << c.x << "," << c.y;
    EXPECT_EQ(tb.dragging, 1u);
    Send(&tb, RUI_MSG_LBUTTONUP, c.x, c.y);
    EXPECT_EQ(tb.dragging, 0u);
  }
}

TEST_F(TrackBarDrag, RelativeDragsAndMiddleButton) {
  tb.SetVal(0.3f);
  // Ctrl press: no jump; a 10-pixel move adds 0.1, even outside the bar.
  Send(&tb, RUI_MSG_LBUTTONDOWN, 100, 40, RUI_KEY_CTRL);
  EXPECT_FLOAT_EQ(tb.GetVal(), 0.3f);
  // A horizontal bar reads only x, so y 400 does not matter; each pixel is 0.01.
  Send(&tb, RUI_MSG_MOUSEMOVE, 110, 400);
  EXPECT_FLOAT_EQ(tb.GetVal(), 0.4f);
  // A middle press during the drag does not reset.
  Send(&tb, RUI_MSG_MBUTTONDOWN, 110, 400);
  EXPECT_FLOAT_EQ(tb.GetVal(), 0.4f);
  Send(&tb, RUI_MSG_MOUSEMOVE, 500, 400);
  EXPECT_FLOAT_EQ(tb.GetVal(), 1.0f);
  Send(&tb, RUI_MSG_MOUSEMOVE, 450, 400);  // back from the clamp at once
  // Moves count from the last pointer position, not from the press. Measured from the press at
  // 100, x 450 would give 0.3+3.5 and still clamp; instead the 50 pixels back from 500 take 0.5
  // off the clamped 1.0.
  EXPECT_FLOAT_EQ(tb.GetVal(), 0.5f);
  Send(&tb, RUI_MSG_LBUTTONUP, 450, 400);
  const int before = ec.count;
  Send(&tb, RUI_MSG_MOUSEMOVE, 10, 400);  // no drag: ignored
  EXPECT_FLOAT_EQ(tb.GetVal(), 0.5f);
  tb.SetDef(0.25f);
  // Outside a drag, a middle press restores the default and fires exactly one event.
  Send(&tb, RUI_MSG_MBUTTONDOWN, 0, 0);
  EXPECT_FLOAT_EQ(tb.GetVal(), 0.25f);
  EXPECT_EQ(ec.count, before + 1);
}

TEST_F(TrackBarDrag, SnappedDragAccumulates) {
  tb.SetSnapCount(4);
  tb.SetVal(0.0f);
  Send(&tb, RUI_MSG_LBUTTONDOWN, 15, 40);
  // Zeroing the count after the press leaves only the events that the moves cause.
  ec.count = 0;
  for (int x = 16; x <= 27; ++x) Send(&tb, RUI_MSG_MOUSEMOVE, x, 40);
  EXPECT_EQ(tb.GetVal(), 0.0f);  // 0.12: still nearest to 0
  EXPECT_EQ(ec.count, 0);
  Send(&tb, RUI_MSG_MOUSEMOVE, 28, 40);  // 0.13 rounds to the 0.25 step
  EXPECT_EQ(tb.GetVal(), 0.25f);
  EXPECT_EQ(ec.count, 1);
}

TEST(RuiXYController, ValuesAndSnapping) {
  TRUI_XYController xy;
  EventCounter ec;
  const _RUI_NOTIFYEVENT_STRUCT e = ec.Event();
  xy.OnChange_Set(&e);
  _RUI_VEC2D v;
  EXPECT_EQ(xy.SetVal(0.3f, 0.5f, &v), &v);
  EXPECT_EQ(v.x, 0.3f);
  EXPECT_EQ(ec.count, 1);
  // A null vector receives nothing and comes back null; the value is unchanged, so no event fires.
  EXPECT_EQ(xy.SetVal(0.3f, 0.5f, nullptr), nullptr);
  EXPECT_EQ(ec.count, 1);
  xy.SetSnapToEdge_Y(0);
  xy.SetSnapCount_Y(4);  // 0.5 -> centre of bin 2
  xy.SetSnapCount_X(4);  // 0.3 -> edge 0.25; one event for both axes of each call
  xy.GetVal(&v);
  EXPECT_FLOAT_EQ(v.x, 0.25f);
  EXPECT_FLOAT_EQ(v.y, 0.625f);
  EXPECT_EQ(ec.count, 3);
  xy.SetMin(0.5f, 0.0f, &v);
  EXPECT_EQ(v.x, 0.5f);
  EXPECT_EQ(ec.count, 4);
  xy.SetMax(2.0f, 0.5f, &v);
  EXPECT_EQ(v.y, 0.5f);
  EXPECT_EQ(ec.count, 5);
  xy.SetSnapCount_X(0);
  xy.SetSnapCount_Y(0);
  // Each axis maps into its own range: x is 0.5 + 0.5*(2-0.5) = 1.25, and y is 0.5*0.5 = 0.25.
  xy.SetVal01(0.5f, 0.5f, &v);
  EXPECT_FLOAT_EQ(v.x, 1.25f);
  EXPECT_FLOAT_EQ(v.y, 0.25f);
  xy.GetVal01(&v);
  EXPECT_FLOAT_EQ(v.x, 0.5f);
  // Frequencies above 1000 are capped at 1000.
  EXPECT_EQ(xy.SetXFrequency(5000), 1000u);
  EXPECT_EQ(xy.SetYFrequency(7), 7u);
  xy.SetDef(1.0f, 0.1f, &v);
  xy.ResetDefault(&v);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 0.1f);
  EXPECT_EQ(xy.__GetClassID(), 20u);
}

TEST(RuiXYController, PressAndDrag) {
  TRUI_Panel panel;
  TRUI_Rollout rollout;
  rollout.SetHeight(300);
  panel.AddRollout(&rollout);
  TRUI_XYController xy;
  xy.SetParent(&rollout);
  // The value area is inset 9 pixels, so it spans x 29..129 and y 46..146.
  xy.SetPosSize(20, 10, 118, 118);  // panel rect {20, 37, 138, 155}; area 100 x 100
  _RUI_VEC2D v;
  Send(&xy, RUI_MSG_LBUTTONDOWN, 29, 46);  // inner top-left corner: min
  xy.GetVal(&v);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 0.0f);
  // The value is (54-29)/100 = 0.25 across and (96-46)/100 = 0.5 down.
  Send(&xy, RUI_MSG_MOUSEMOVE, 54, 96);  // y grows downward
  xy.GetVal(&v);
  EXPECT_FLOAT_EQ(v.x, 0.25f);
  EXPECT_FLOAT_EQ(v.y, 0.5f);
  Send(&xy, RUI_MSG_MBUTTONDOWN, 0, 0);  // dragging: no reset
  xy.GetVal(&v);
  EXPECT_FLOAT_EQ(v.x, 0.25f);
  Send(&xy, RUI_MSG_LBUTTONUP, 0, 0);
  Send(&xy, RUI_MSG_LBUTTONDOWN, 500, 500, RUI_KEY_CTRL);  // fine drag: no jump
  xy.GetVal(&v);
  EXPECT_FLOAT_EQ(v.y, 0.5f);
  // Each axis adds its own pixel delta: -10 in x gives 0.15, and -100 in y takes 0.5 to -0.5,
  // which clamps to 0.
  Send(&xy, RUI_MSG_MOUSEMOVE, 490, 400);
  xy.GetVal(&v);
  EXPECT_FLOAT_EQ(v.x, 0.15f);
  EXPECT_FLOAT_EQ(v.y, 0.0f);
  Send(&xy, RUI_MSG_LBUTTONUP, 0, 0);
  Send(&xy, RUI_MSG_MBUTTONDOWN, 0, 0);
  xy.GetVal(&v);
  EXPECT_EQ(v.x, 0.5f);
  Send(&xy, RUI_MSG_LBUTTONDOWN, 1000, 1000);  // outside: clamps to max
  xy.GetVal(&v);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 1.0f);
}

// Step counts past 2^31 snap like any other: the step index is not cut
// to 32 bits.
TEST(RuiSnap, HugeStepCounts) {
  struct Case {
    float v;
    uint32_t n, edge;
    float want;
  };
  // With n = UINT_MAX, the edge step index of 1.0 is UINT_MAX itself, which is beyond a signed
  // 32-bit integer.
  for (Case c :
       {Case{1.0f, UINT_MAX, 1, 1.0f}, Case{0.75f, UINT_MAX, 1, 0.75f}, Case{1.0f, 0x80000000u, 1, 1.0f},
        Case{0.25f, 0x80000001u, 1, 0.25f}, Case{1.0f, UINT_MAX, 0, 1.0f}, Case{0.75f, 0xC0000000u, 0, 0.75f}}) {
    EXPECT_FLOAT_EQ(RUI_SnapValue(c.v, 0.0f, 1.0f, c.n, c.edge), c.want) << c.v << " n=" << c.n << " edge=" << c.edge;
    TRUI_TrackBar tb;
    tb.SetSnapToEdge(c.edge);
    tb.SetSnapCount(c.n);
    tb.SetVal(c.v);
    EXPECT_FLOAT_EQ(tb.GetVal(), c.want) << c.v << " n=" << c.n;
  }
}

// The plain 110-pixel bar keeps its mapping when the arithmetic is widened.
TEST(RuiTrackBar, PressAndMoveMapping) {
  TRUI_TrackBar tb;
  tb.SetPosSize(10, 0, 110, 20);
  struct Case {
    uint32_t o;
    int x, y;
    float want;
  };
  // Orientation 2 mirrors 0: x 40 is 25 of 100 pixels from the left, giving 0.75. Orientations 1
  // and 3 read y, where y 5 is the first row of the track; it gives 0 for 1 and 1 for 3.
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

// A press and drags far outside along every orientation, with an area offset
// larger than any control: the value stays a number inside the range.
TEST(RuiValueControls, AbsurdAreaOffsetsAndPositions) {
  const _RUI_POINT points[] = {
      {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {15, 15}, {INT_MAX, INT_MIN}};
  for (unsigned offset : {5u, 0x40000000u, 0x80000000u, UINT_MAX}) {
    for (uint32_t o = 0; o < 4; ++o) {
      TRUI_TrackBar tb;
      // A left edge of INT_MAX-10 plus a width of 0x90000000 lies far past INT_MAX.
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
          // NaN fails both comparisons, so this check also rules NaN out.
          ASSERT_TRUE(tb.GetVal() >= 0.0f && tb.GetVal() <= 1.0f) << offset << " " << o;
          _RUI_VEC2D v;
          xy.GetVal(&v);
          ASSERT_TRUE(v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f) << offset;
        }
      }
    }
  }
}

}  // namespace
