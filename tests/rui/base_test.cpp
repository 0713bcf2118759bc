/*
 * Exercises the panel's control library with recording fakes: paint order of callbacks, painters
 * and children, control geometry and parent moves, custom-data sizing and clipping, the value and
 * rectangle helpers, and on x86 the virtual-table slot order. Paint runs the before callback
 * first; when it returns 0 nothing is painted, yet the after callback still runs. A control's
 * panel position adds its rollout's place in the panel, and focus is an index into the rollout's
 * list that SetParent keeps on the same control.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "rui/rui_panel.h"
#include "tests/rui/rui_fakes.h"

namespace {

// Records the order in which painters and callbacks run.
struct PaintLog {
  std::vector<std::string> calls;
  // Value Before returns; 0 makes Paint skip every painter.
  int32_t before_result = 1;
};

// Logs "rollout" or "ui" by class ID, so the log shows the rollout's painter running before its
// two children's.
void Painter(TRUI_Control* c, void* ctx) {
  static_cast<PaintLog*>(ctx)->calls.push_back(c->__GetClassID() == RUI_CLASSID_ROLLOUT ? "rollout" : "ui");
}
int32_t Before(void* log, TRUI_Control*, void*) {
  static_cast<PaintLog*>(log)->calls.push_back("before");
  return static_cast<PaintLog*>(log)->before_result;
}
int32_t After(void* log, TRUI_Control*, void*) {
  static_cast<PaintLog*>(log)->calls.push_back("after");
  return 1;
}

TEST(RuiPaint, CallbacksPainterAndChildrenInOrder) {
  for (int32_t before_result : {1, 0}) {
    PaintLog log;
    log.before_result = before_result;
    TRUI_Rollout ro;
    RecordingUI a, b;
    a.SetParent(&ro);
    b.SetParent(&ro);
    ro.paint_proc = Painter;
    a.paint_proc = Painter;
    b.paint_proc = Painter;
    _RUI_PAINTEVENT_STRUCT be{&log, Before}, af{&log, After};
    ro.OnPaintBefore_Set(&be);
    ro.OnPaintAfter_Set(&af);
    ro.Paint(&log);
    const std::vector<std::string> want = before_result
                                              ? std::vector<std::string>{"before", "rollout", "ui", "ui", "after"}
                                              : std::vector<std::string>{"before", "after"};
    EXPECT_EQ(log.calls, want) << "before returned " << before_result;

    // A rolled-up rollout paints its header only.
    log.calls.clear();
    log.before_result = 1;
    // Rolled up, the rollout runs its own painter but none of its children's.
    ro.RollUp();
    ro.Paint(&log);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"before", "rollout", "after"}));
    _RUI_PAINTEVENT_STRUCT got{};
    // OnPaintAfter_Get copies the stored callback into its argument and returns that argument.
    EXPECT_EQ(ro.OnPaintAfter_Get(&got), &got);
    EXPECT_EQ(got.proc, &After);
  }
}

TEST(RuiCustomUI, StartValuesAndAccessors) {
  RecordingUI u;
  _RUI_RECT r;
  u.GetRectInRollout(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.bottom, 20);
  EXPECT_EQ(u.Childs_GetCount(), 0u);
  EXPECT_EQ(u.Childs_GetByIndex(0), nullptr);
  EXPECT_EQ(u.AllowPaintChilds(), 1u);
  EXPECT_EQ(u.GetCursor(), 0u);
  // SetPosSize returns the new height; right and bottom then equal left + width and top + height,
  // 3 + 50 and 4 + 60.
  EXPECT_EQ(u.SetPosSize(3, 4, 50, 60), 60u);
  EXPECT_EQ(u.GetRectInRollout(&r), &r);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.right, 53);
  EXPECT_EQ(r.bottom, 64);
  // SetHidden stores the value as given, so IsHidden returns 5 rather than 1.
  u.SetHidden(5);
  EXPECT_EQ(u.IsHidden(), 5u);
  EXPECT_EQ(u.IsFocused(), 0u);
}

TEST(RuiCustomUI, RectInPanelAddsRolloutClientTop) {
  TRUI_Panel panel;
  TRUI_Rollout r0, r1;
  r0.SetHeight(160);
  panel.AddRollout(&r0);
  panel.AddRollout(&r1);
  RecordingUI u;
  u.SetPos(10, 20);
  u.SetParent(&r1);
  _RUI_RECT r;
  u.GetRectInPanel(&r);
  EXPECT_EQ(r.left, 10);
  // The control's top of 20 is added to the offset of r1's client area in the panel, 191 + 18 with
  // r0 at height 160; once r1 is removed only 20 is left.
  EXPECT_EQ(r.top, 191 + 18 + 20);
  // A rollout that is not listed in its panel adds nothing.
  panel.RemoveRollout(1);
  u.GetRectInPanel(&r);
  EXPECT_EQ(r.top, 20);
}

TEST(RuiCustomUI, SetParentMovesAndKeepsFocus) {
  TRUI_Rollout r1, r2;
  RecordingUI a, b, c;
  a.SetParent(&r1);
  b.SetParent(&r1);
  c.SetParent(&r1);
  r1.focused_ui = 2;  // c
  EXPECT_EQ(c.IsFocused(), 1u);
  a.SetParent(&r1);  // same parent: no-op
  EXPECT_EQ(r1.uis, (std::vector<TRUI_CustomUI*>{&a, &b, &c}));
  // Moving a out of r1 shifts c from index 2 to 1, and focused_ui follows so c stays focused;
  // detaching c leaves r1 with no focus, -1.
  a.SetParent(&r2);
  EXPECT_EQ(r1.uis, (std::vector<TRUI_CustomUI*>{&b, &c}));
  EXPECT_EQ(r2.uis, (std::vector<TRUI_CustomUI*>{&a}));
  EXPECT_EQ(c.IsFocused(), 1u);  // the index followed c
  c.SetParent(nullptr);
  EXPECT_EQ(r1.GetFocusedUI(), -1);
  EXPECT_EQ(c.GetParent(), nullptr);
  b.SetParent(&r2);
  EXPECT_EQ(r2.uis, (std::vector<TRUI_CustomUI*>{&a, &b}));
  EXPECT_EQ(b.GetParent(), &r2);
}

TEST(RuiCustomUI, CustomData) {
  RecordingUI u;
  EXPECT_EQ(u.CustomData_SetSize(16), 16u);
  uint8_t buf[32];
  std::memset(buf, 0xAA, sizeof buf);
  // A count of 0 reads to the end, all 16 bytes, and the new bytes read as zero.
  EXPECT_EQ(u.CustomData_Read(buf, 0, 0), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(buf[i], 0);
  const uint8_t src[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(u.CustomData_Write(src, 0, 16), 16u);
  // Growing to 32 keeps the first 16 bytes and zeroes the rest.
  EXPECT_EQ(u.CustomData_SetSize(32), 32u);
  EXPECT_EQ(u.CustomData_Read(buf, 0, 0), 32u);
  EXPECT_EQ(std::memcmp(buf, src, 16), 0);
  for (int i = 16; i < 32; ++i) EXPECT_EQ(buf[i], 0);
  EXPECT_EQ(u.CustomData_SetSize(16), 16u);

  struct Case {
    uint64_t offset, n, want;
  };
  // Read and Write clip alike: offset 10 with 0 or 20 bytes moves the 6 that remain, offset 16 is
  // the end and moves nothing, and 2 + 3 fits whole.
  for (Case c : {Case{10, 0, 6}, Case{10, 20, 6}, Case{16, 1, 0}, Case{2, 3, 3}, Case{0, 16, 16}}) {
    EXPECT_EQ(u.CustomData_Read(buf, c.offset, c.n), c.want) << c.offset << "," << c.n;
    EXPECT_EQ(u.CustomData_Write(src, c.offset, c.n), c.want) << c.offset << "," << c.n;
  }
  // Size 0 frees the buffer and leaves custom_data null.
  EXPECT_EQ(u.CustomData_SetSize(0), 0u);
  EXPECT_EQ(u.custom_data, nullptr);
  EXPECT_EQ(u.CustomData_Read(buf, 0, 0), 0u);
}

TEST(RuiHelpers, ValuesAndRects) {
  // RUI_GetVal01 returns 0 when min equals max.
  EXPECT_EQ(RUI_GetVal01(5, 5, 5), 0.0f);
  EXPECT_FLOAT_EQ(RUI_GetVal01(0.25f, 0, 1), 0.25f);
  EXPECT_EQ(RUI_SetVal_InRange_Safe(2, 0, 1), 1.0f);
  EXPECT_EQ(RUI_SetVal_InRange_Safe(-1, 0, 1), 0.0f);
  EXPECT_EQ(RUI_SetVal_InRange_Safe(0.5f, 1, 0), 0.0f);  // min > max: the upper test wins

  // Left and right, top and bottom are swapped, yet points from 0 to 10 on both axes count as
  // inside, edges included, while 11 and -1 do not.
  const _RUI_RECT swapped{10, 10, 0, 0};
  for (_RUI_POINT p : {_RUI_POINT{5, 5}, _RUI_POINT{0, 5}, _RUI_POINT{10, 5}, _RUI_POINT{5, 0}, _RUI_POINT{5, 10}}) {
    EXPECT_EQ(RUI_IsPointInRect(&p, &swapped), 1u) << p.x << "," << p.y;
  }
  for (_RUI_POINT p : {_RUI_POINT{11, 5}, _RUI_POINT{5, -1}}) EXPECT_EQ(RUI_IsPointInRect(&p, &swapped), 0u);
  const _RUI_RECT r{2, 3, 12, 23};
  EXPECT_EQ(RUI_GetRectWidth(&r), 10);
  EXPECT_EQ(RUI_GetRectHeight(&r), 20);

  EventCounter ec;
  _RUI_NOTIFYEVENT_STRUCT dst{}, src = ec.Event();
  NotifyEvent_Struct_Set_Safe(&dst, &src);
  EXPECT_EQ(dst.user_data, &ec);
  // A null source clears both the user data and the procedure.
  NotifyEvent_Struct_Set_Safe(&dst, nullptr);
  EXPECT_EQ(dst.user_data, nullptr);
  EXPECT_EQ(dst.proc, nullptr);
}

// A size the allocator refuses leaves the buffer and its bytes as they were.
TEST(RuiCustomUI, CustomDataRefusedSizeChangesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer aborts on impossible allocations";
#endif
  RecordingUI u;
  ASSERT_EQ(u.CustomData_SetSize(8), 8u);
  const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  u.CustomData_Write(src, 0, 0);
  // A size the allocator refuses returns the old size, 8.
  EXPECT_EQ(u.CustomData_SetSize(UINT64_MAX), 8u);
  uint8_t back[8] = {};
  EXPECT_EQ(u.CustomData_Read(back, 0, 0), 8u);
  EXPECT_EQ(std::memcmp(back, src, 8), 0);
  // A count that would wrap the offset past the end is cut at the end.
  EXPECT_EQ(u.CustomData_Read(back, 4, UINT64_MAX - 2), 4u);
}

#if defined(__x86_64__) || defined(__i386__)
// Slot of a virtual operation in its class's virtual table: under the
// Itanium C++ ABI a pointer to a virtual member holds 1 + the slot's byte
// offset.
template <class F> int64_t Slot(F f) {
  struct Rep {
    uintptr_t ptr;
    ptrdiff_t adj;
  } rep;
  // The member pointer must be two words, code pointer and this adjustment, for the copy into Rep
  // to be read this way.
  static_assert(sizeof(F) == sizeof(Rep));
  std::memcpy(&rep, &f, sizeof rep);
  if ((rep.ptr & 1) == 0) return -1;  // not virtual
  // ptr - 1 is the slot's byte offset; on 64-bit, ptr 17 gives (17 - 1) / 8 = slot 2, the first
  // after the destructor pair.
  return static_cast<int64_t>((rep.ptr - 1) / sizeof(void*));
}

// Applications reach these operations through the virtual table, so their
// order binds; slots 0 and 1 hold the destructor pair.
TEST(RuiControl, VirtualSlotOrder) {
  using C = TRUI_CustomUI;
  const int64_t control[] = {
      Slot(&C::Childs_GetCount),  Slot(&C::Childs_GetByIndex), Slot(&C::Paint),        Slot(&C::AllowPaintChilds),
      Slot(&C::__GetClassID),     Slot(&C::__ProcMessage),     Slot(&C::__OnUnFocuse), Slot(&C::IsHidden),
      Slot(&C::IsFrozen),         Slot(&C::SetHidden),         Slot(&C::SetFrozen),    Slot(&C::GetRectInPanel),
      Slot(&C::GetRectInRollout), Slot(&C::GetLeft),           Slot(&C::GetTop),       Slot(&C::GetWidth),
      Slot(&C::GetHeight),        Slot(&C::GetCursor),         Slot(&C::SetLeft),      Slot(&C::SetTop),
      Slot(&C::SetPos),           Slot(&C::SetWidth),          Slot(&C::SetHeight),    Slot(&C::SetSize),
      Slot(&C::SetPosSize)};
  // The listed operations must sit at slots 2, 3, 4 and onward in exactly the listed order.
  for (size_t i = 0; i < std::size(control); ++i) EXPECT_EQ(control[i], static_cast<int64_t>(i + 2)) << i;
  // Overrides keep the base slot: __OnUnFocuse is seventh in the list, slot 8, and __ProcMessage
  // sixth, slot 7.
  EXPECT_EQ(Slot(&TRUI_Panel::__OnUnFocuse), 8);
  EXPECT_EQ(Slot(&TRUI_Rollout::__ProcMessage), 7);
  using I = TRUI_MouseKeyboard_Input;
  const int64_t input[] = {Slot(&I::KeyIsDown_Alt),     Slot(&I::KeyIsDown_Ctrl),    Slot(&I::KeyIsDown_Shift),
                           Slot(&I::KeyIsDown_LButton), Slot(&I::KeyIsDown_MButton), Slot(&I::KeyIsDown_RButton),
                           Slot(&I::GetCursorPos),      Slot(&I::SetCursorPos)};
  // The input interface's eight operations sit at slots 2 to 9.
  for (size_t i = 0; i < std::size(input); ++i) EXPECT_EQ(input[i], static_cast<int64_t>(i + 2)) << i;
}
#endif

}  // namespace
