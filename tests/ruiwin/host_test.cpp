#include <gtest/gtest.h>

#include "rui/win/ruiwin.h"

TEST(RuiWinHost, StartsWithDarkStyleAndNoWindow) {
  T_RuiWinWindow_D* host = T_RuiWinWindow_CreateNew();
  _RUIWIN_COLOR_STYLE got, dark;
  host->ColorStyle_Get(&got);
  ruiwin_ColorStyle_CreateDark(&dark);
  EXPECT_EQ(0, memcmp(&got, &dark, sizeof dark));
  EXPECT_EQ(nullptr, host->Window_Get());
  EXPECT_EQ(0u, host->Cursor_Get());
  EXPECT_NE(nullptr, host->RUIPanel_Get());
  delete host;
}
