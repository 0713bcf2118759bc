// The generated version header: the packed number and the text say the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/kestrum_version.h"

TEST(Version, PackedFieldsSpellTheText) {
  char text[64];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(kestrum::kVersion64 >> 48 & 0xFFFF),
                unsigned(kestrum::kVersion64 >> 32 & 0xFFFF), unsigned(kestrum::kVersion64 >> 16 & 0xFFFF),
                unsigned(kestrum::kVersion64 & 0xFFFF));
  EXPECT_EQ(std::string(text), KESTRUM_VERSION_TEXT);
}
