/*
 * Pins the conversion between UTF-8 strings and wide strings both ways: valid characters of one to
 * four bytes convert exactly, bytes that are not valid UTF-8 survive a round trip unchanged, and
 * wide input that no byte maps to becomes U+FFFD.
 */
#include "core/zt_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
  const char* what;
  std::string utf8;
  std::wstring wide;
};

TEST(ZtText, ConvertsBothWays) {
  const Utf8Case cases[] = {
      {"ascii", "heights.png", L"heights.png"},
      {"two-byte", "h\xC3\xB6he.png", L"h\u00F6he.png"},
      {"three-byte", "\xE2\x82\xAC", L"\u20AC"},
      {"four-byte", "\xF0\x9F\x97\xBB", L"\U0001F5FB"},
      {"empty", "", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZT_Utf8ToWide(c.utf8), c.wide) << c.what;
    EXPECT_EQ(ZT_WideToUtf8(c.wide.c_str()), c.utf8) << c.what;
  }
}

TEST(ZtText, NamesThatAreNotUtf8SurviveTheRoundTrip) {
  const std::string names[] = {
      "h\xF6he.png",       // Latin-1
      "\xC3",              // truncated sequence
      "a\xE2\x82z",        // sequence cut by an ASCII byte
      "\xC0\xAF",          // overlong
      "\xED\xA0\x80",      // encoded surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFF\xFE mixed \xC3\xA4",
  };
  for (const std::string& n : names) {
    const std::wstring w = ZT_Utf8ToWide(n);
    for (wchar_t c : w) EXPECT_FALSE(c == 0xFFFD) << "a byte was replaced";
    EXPECT_EQ(ZT_WideToUtf8(w.c_str()), n);
  }
  // A lone 0xF6 is not UTF-8, so it is held as the wide unit 0xDCF6, which the reverse conversion
  // turns back into that byte.
  EXPECT_EQ(ZT_Utf8ToWide("h\xF6he"), std::wstring(L"h\xDCF6he"));
}

TEST(ZtText, UnpairedSurrogatesAndOutOfRangeBecomeReplacement) {
  const wchar_t lone_high[] = {L'a', wchar_t(0xD800), L'b', 0};
  EXPECT_EQ(ZT_WideToUtf8(lone_high),
            "a\xEF\xBF\xBD"
            "b");
  const wchar_t low_not_escape[] = {wchar_t(0xDC10), 0};  // below the escaped bytes
  EXPECT_EQ(ZT_WideToUtf8(low_not_escape), "\xEF\xBF\xBD");
  // A null pointer gives an empty string.
  EXPECT_EQ(ZT_WideToUtf8(static_cast<const wchar_t*>(nullptr)), "");
}

}  // namespace
