/*
 * Exercises the group box, button, check box and radio group controls inside a panel that holds
 * one rollout. Each test parents a control to the fixture's rollout and either sends messages
 * straight to it with Send, in panel coordinates where rollout client y is offset by kTop, or
 * routes them through the panel's __ProcMessage, which hit-tests and moves focus first.
 * EventCounter supplies the notify struct, and its count and last fields show how often the
 * handler fired and with which sender.
 */
#include <gtest/gtest.h>

#include <climits>

#include "rui/rui_controls.h"
#include "rui/rui_panel.h"
#include "tests/rui/rui_fakes.h"

namespace {

// One rollout in a panel; its client area starts at y = 27.
struct InRollout : ::testing::Test {
  void SetUp() override {
    rollout.SetHeight(300);
    panel.AddRollout(&rollout);
  }
  // 27 is the first header's top 9 plus the default header height 18.
  static constexpr int kTop = 27;
  TRUI_Panel panel;
  TRUI_Rollout rollout;
};

TEST_F(InRollout, GroupBoxIsNeverHit) {
  TRUI_GroupBox box;
  box.SetParent(&rollout);
  // SetFrozen(0) does not unfreeze a group box.
  box.SetFrozen(0);
  EXPECT_EQ(box.IsFrozen(), 1u);
  EXPECT_EQ(box.__GetClassID(), 3u);
  // The rollout's hit test does not return the group box, here its only control.
  EXPECT_EQ(rollout.FindUIIndexByXY(5, 5), -1);
  box.SetName(L"Height");
  EXPECT_EQ(box.GetName(), L"Height");
  const _RUI_MESSAGE m = Msg(RUI_MSG_LBUTTONDOWN, 5, kTop + 5);
  panel.__ProcMessage(&m);
  EXPECT_EQ(box.IsFocused(), 0u);
}

TEST_F(InRollout, ButtonClicksOnReleaseInside) {
  TRUI_Button b;
  b.SetParent(&rollout);
  b.SetPosSize(10, 10, 100, 24);  // panel rect {10, 37, 110, 61}
  EventCounter ec;
  // No handler: every message ignored.
  EXPECT_EQ(Send(&b, RUI_MSG_LBUTTONUP, 20, kTop + 20), 0);
  const _RUI_NOTIFYEVENT_STRUCT e = ec.Event();
  b.OnClick_Set(&e);
  struct Case {
    int32_t kind;
    int x, y;
    int clicks;
  };
  // The far edges (110, 61) and the near edges (10, 37) both count as inside, while one pixel
  // right of the far edge does not; only a left release clicks, so a left press or a middle
  // release fires nothing.
  for (Case c :
       {Case{RUI_MSG_LBUTTONUP, 110, 61, 1}, Case{RUI_MSG_LBUTTONUP, 10, 37, 1}, Case{RUI_MSG_LBUTTONUP, 111, 50, 0},
        Case{RUI_MSG_LBUTTONDOWN, 50, 50, 0}, Case{RUI_MSG_MBUTTONUP, 50, 50, 0}}) {
    // Reset so each case counts only its own clicks.
    ec.count = 0;
    Send(&b, c.kind, c.x, c.y);
    EXPECT_EQ(ec.count, c.clicks) << c.kind << " at " << c.x << "," << c.y;
  }
  // The handler receives the button itself as the sender.
  EXPECT_EQ(ec.last, &b);
  b.OnClick_Set(nullptr);
  _RUI_NOTIFYEVENT_STRUCT got{};
  // After clearing, OnClick_Get fills got and returns a struct whose proc is null.
  EXPECT_EQ(b.OnClick_Get(&got)->proc, nullptr);
  // Through the panel: press and release over the button click it.
  b.OnClick_Set(&e);
  ec.count = 0;
  // (50, 50) lies inside {10, 37, 110, 61}; the press makes the button the focused control, so the
  // panel hands it the release.
  for (int32_t kind : {RUI_MSG_LBUTTONDOWN, RUI_MSG_LBUTTONUP}) {
    const _RUI_MESSAGE m = Msg(kind, 50, 50);
    panel.__ProcMessage(&m);
  }
  EXPECT_EQ(ec.count, 1);
}

TEST_F(InRollout, CheckBox) {
  TRUI_CheckBox cb;
  cb.SetParent(&rollout);
  cb.SetPosSize(0, 0, 100, 20);
  EXPECT_EQ(cb.__GetClassID(), 17u);
  EventCounter ec;
  const _RUI_NOTIFYEVENT_STRUCT e = ec.Event();
  cb.OnClick_Set(&e);
  // Setting 5 returns 5 and fires; setting 5 again returns 5 without firing.
  EXPECT_EQ(cb.SetChecked(5), 5u);
  EXPECT_EQ(ec.count, 1);
  EXPECT_EQ(cb.SetChecked(5), 5u);
  EXPECT_EQ(ec.count, 1);
  // A left release inside toggles: the nonzero 5 becomes 0, then 0 becomes 1; the release outside
  // changes nothing and fires nothing, leaving 1 + 2 = 3 events.
  Send(&cb, RUI_MSG_LBUTTONUP, 5, kTop + 5);
  EXPECT_EQ(cb.GetChecked(), 0u);
  Send(&cb, RUI_MSG_LBUTTONUP, 5, kTop + 5);
  EXPECT_EQ(cb.GetChecked(), 1u);
  Send(&cb, RUI_MSG_LBUTTONUP, 500, kTop + 5);  // outside
  EXPECT_EQ(cb.GetChecked(), 1u);
  EXPECT_EQ(ec.count, 3);
  // Middle release restores the default, and fires only on a change.
  Send(&cb, RUI_MSG_MBUTTONUP, 5, kTop + 5);
  EXPECT_EQ(cb.GetChecked(), 0u);
  EXPECT_EQ(ec.count, 4);
  Send(&cb, RUI_MSG_MBUTTONUP, 5, kTop + 5);
  EXPECT_EQ(ec.count, 4);
  // SetDefault only records the default; the state stays 0 until ResetDefault applies it, which
  // fires once, and the second call returns 1 without firing.
  EXPECT_EQ(cb.SetDefault(1), 1u);
  EXPECT_EQ(cb.GetChecked(), 0u);
  EXPECT_EQ(cb.ResetDefault(), 1u);
  EXPECT_EQ(cb.ResetDefault(), 1u);
  EXPECT_EQ(ec.count, 5);
  // ReverseCheck flips 1 to 0 and fires.
  EXPECT_EQ(cb.ReverseCheck(), 0u);
  EXPECT_EQ(ec.count, 6);
  // The state changes without a handler too.
  cb.OnClick_Set(nullptr);
  EXPECT_EQ(cb.ReverseCheck(), 1u);
}

TEST_F(InRollout, RadioGroupGeometry) {
  TRUI_RadioGroup g;
  g.SetParent(&rollout);
  g.SetPosSize(0, 0, 100, 50);
  _RUI_RECT r;
  // The items area is the control rect inset by 6 on the left, 10 on top and 4 on the right and
  // bottom: {0, 0, 100, 50} gives {6, 10, 96, 46}, which is 90 x 36.
  ASSERT_NE(g.GetAllItemsRect(&r), nullptr);
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right, 96);
  EXPECT_EQ(r.bottom, 46);
  EXPECT_EQ(g.GetItemRect(&r, 0), nullptr);  // no items, no rows
  for (const wchar_t* s : {L"a", L"b", L"c", L"d", L"e"}) g.PushBackItem(s);
  // A column count of 0 is stored as 1.
  EXPECT_EQ(g.SetColomns(0), 1u);
  g.SetColomns(2);
  // Five items in two columns need ceil(5 / 2) = 3 rows.
  EXPECT_EQ(g.GetRows(), 3u);
  // Cells 0 1 / 2 3 / 4 over the 90 x 36 area.
  struct Cell {
    unsigned i;
    _RUI_RECT want;
  };
  // Each cell is 90 / 2 = 45 wide and 36 / 3 = 12 tall, so item i sits at column i % 2, row i / 2;
  // item 4 in row 2 spans y 34 to 46.
  for (Cell c :
       {Cell{0, {6, 10, 51, 22}}, Cell{1, {51, 10, 96, 22}}, Cell{2, {6, 22, 51, 34}}, Cell{4, {6, 34, 51, 46}}}) {
    ASSERT_NE(g.GetItemRect(&r, c.i), nullptr);
    EXPECT_EQ(r.left, c.want.left) << c.i;
    EXPECT_EQ(r.top, c.want.top) << c.i;
    EXPECT_EQ(r.right, c.want.right) << c.i;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.i;
  }
  // The panel version shifts the cell by the rollout's client top, so item 3's top 22 becomes 27 +
  // 22.
  ASSERT_NE(g.GetItemRectInPanel(&r, 3), nullptr);
  EXPECT_EQ(r.left, 51);
  EXPECT_EQ(r.top, kTop + 22);
  struct Hit {
    int x, y, want;
  };
  // Subtract kTop, then find the cell: (60, 30) is column 1, row (30 - 10) / 12 = 1, item 3; (60,
  // 40) is row 2, column 1, item 5, which does not exist. Points on the border of the items area
  // (x 6, y 10, x 96) miss.
  for (Hit h : {Hit{7, kTop + 11, 0}, Hit{95, kTop + 11, 1}, Hit{60, kTop + 30, 3}, Hit{20, kTop + 40, 4},
                Hit{60, kTop + 40, -1}, Hit{6, kTop + 20, -1}, Hit{20, kTop + 10, -1}, Hit{96, kTop + 20, -1}}) {
    EXPECT_EQ(g.GetItemIndexByXYInPanel(h.x, h.y), h.want) << h.x << "," << h.y;
  }
  // Too narrow: the items area is empty and every query fails.
  g.SetWidth(10);
  EXPECT_EQ(g.GetAllItemsRect(&r), nullptr);
  EXPECT_EQ(g.GetItemRectInRollout(&r, 0), nullptr);
  EXPECT_EQ(g.GetItemIndexByXYInPanel(7, kTop + 11), -1);
}

TEST_F(InRollout, RadioGroupSelection) {
  TRUI_RadioGroup g;
  g.SetParent(&rollout);
  g.SetPosSize(0, 0, 100, 50);
  for (const wchar_t* s : {L"a", L"b", L"c", L"d", L"e"}) g.PushBackItem(s);
  g.SetColomns(2);
  EventCounter ec;
  const _RUI_NOTIFYEVENT_STRUCT e = ec.Event();
  g.OnChange_Set(&e);
  // In rollout space, 15 and 30 fall in rows (15 - 10) / 12 = 0 and (30 - 10) / 12 = 1.
  const int y0 = kTop + 15, y1 = kTop + 30;  // rows 0 and 1

  // Press and release over the same item selects it.
  Send(&g, RUI_MSG_LBUTTONDOWN, 60, y1);
  Send(&g, RUI_MSG_LBUTTONUP, 60, y1);
  // x 60 in row 1 is column 1, item 3.
  EXPECT_EQ(g.GetItemIndex(), 3);
  EXPECT_EQ(ec.count, 1);
  // Release over another item: nothing.
  Send(&g, RUI_MSG_LBUTTONDOWN, 20, y0);
  Send(&g, RUI_MSG_LBUTTONUP, 60, y0);
  EXPECT_EQ(g.GetItemIndex(), 3);
  // A right press only moves the highlight; the focused item shows only
  // while the group is its rollout's focused control.
  Send(&g, RUI_MSG_RBUTTONDOWN, 60, y0);
  // x 60 in row 0 is item 1.
  EXPECT_EQ(g.focused_item, 1);
  rollout.SetFocusedUI(-1);
  EXPECT_EQ(g.GetFocusedItem(), -1);
  // The group is the rollout's only control, index 0.
  rollout.SetFocusedUI(0);
  EXPECT_EQ(g.GetFocusedItem(), 1);
  // Middle press restores the default, unless the left button is held.
  g.SetDefault(2);
  Send(&g, RUI_MSG_MBUTTONDOWN, 0, 0, RUI_KEY_LBUTTON);
  EXPECT_EQ(g.GetItemIndex(), 3);
  Send(&g, RUI_MSG_MBUTTONDOWN, 0, 0);
  EXPECT_EQ(g.GetItemIndex(), 2);
  EXPECT_EQ(ec.count, 2);
  // ResetDefault returns the index and fires nothing, because the index already equals the default
  // 2.
  EXPECT_EQ(g.ResetDefault(), 2);
  EXPECT_EQ(ec.count, 2);

  EXPECT_EQ(g.SetItemIndex(3), 3);
  // A negative index is stored as -1: -7 changes 3 to -1 and fires, and the following -1 changes
  // nothing.
  EXPECT_EQ(g.SetItemIndex(-7), -1);
  EXPECT_EQ(g.SetItemIndex(-1), -1);
  EXPECT_EQ(ec.count, 4);  // the second negative index changes nothing
  g.SetItemIndex(3);
  ec.count = 0;
  // The selection 3 does not fit two items; the call fires the change once.
  EXPECT_EQ(g.SetItemsCount(2), 2);  // one past the last item
  EXPECT_EQ(ec.count, 1);
  EXPECT_EQ(g.GetItemsCount(), 2u);
  EXPECT_EQ(g.GetFocusedItem(), -1);  // focused_item 2 is past the items
  // Growing to four items leaves the return at 2, and the added items have empty text.
  EXPECT_EQ(g.SetItemsCount(4), 2);
  EXPECT_EQ(g.GetItemText(3), L"");
  // SetItemText returns 1 for index 3, below the count of four, and 0 for index 4.
  EXPECT_EQ(g.SetItemText(3, L"x"), 1u);
  EXPECT_EQ(g.SetItemText(4, L"x"), 0u);
  EXPECT_EQ(g.GetItemText(3), L"x");
  // Clearing empties the list, sets the index to 0 and fires once more.
  g.CrearItems();
  EXPECT_EQ(g.GetItemIndex(), 0);
  EXPECT_EQ(g.GetItemsCount(), 0u);
  EXPECT_EQ(ec.count, 2);
}

TEST_F(InRollout, RadioGroupReleaseOverNothing) {
  TRUI_RadioGroup g;
  g.SetParent(&rollout);
  g.SetPosSize(0, 0, 100, 50);
  g.PushBackItem(L"a");
  g.SetItemIndex(0);  // also highlights 0
  // A left release over no item selects the highlighted item, here still 0.
  Send(&g, RUI_MSG_LBUTTONUP, 300, 300);
  EXPECT_EQ(g.GetItemIndex(), 0);
  g.focused_item = -1;
  // With no highlight, the same release selects -1.
  Send(&g, RUI_MSG_LBUTTONUP, 300, 300);
  EXPECT_EQ(g.GetItemIndex(), -1);
}

TEST(RuiRadioGroup, MoreColumnsThanItemsMakeOneRow) {
  TRUI_RadioGroup g;
  // With no parent, hits use the control's own coordinates, so they match the items area directly.
  g.SetPosSize(0, 0, 100, 50);  // items area {6, 10, 96, 46}
  g.PushBackItem(L"a");
  g.PushBackItem(L"b");
  // Two items fill a single row at every column count, so each cell keeps the full height from 10
  // to 46.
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
  // Three columns over 90 pixels are 30 wide each: x 7 is column 0, and x 40 is column (40 - 6) /
  // 30 = 1.
  EXPECT_EQ(g.GetItemIndexByXYInPanel(7, 11), 0);
  EXPECT_EQ(g.GetItemIndexByXYInPanel(40, 11), 1);
}

TEST(RuiRadioGroup, GeometryAtTheCoordinateLimits) {
  TRUI_RadioGroup g;
  // The rect reaches INT_MAX - 10 and the offsets span the whole int range; the test only requires
  // every call to return and the indices to stay at -1 or above.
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

}  // namespace
