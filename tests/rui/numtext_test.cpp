/*
 * Checks conversion of a 64-bit fixed-point integer to decimal text, where digits says how many of
 * its last decimal places follow the point, through the char and wchar_t buffer writers and the
 * std::wstring wrapper, which must agree on every case. It also bounds how much each writer stores
 * and checks that digit counts outside the accepted range are refused. It then covers the
 * wide-text readers for integers and floats, which take a count and a start index, report where
 * reading stopped and leave the output untouched on failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "rui/rui_numtext.h"

namespace {

struct FormatCase {
  int64_t v;
  int digits;
  const char* want;
};

// v is scaled by 10^digits, so 12345 with 2 digits is 123.45. Every case ends up with a point,
// even with 0 digits, and INT64_MIN prints its full magnitude.
constexpr FormatCase kFormats[] = {
    {12345, 2, "123.45"},
    {5, 3, "0.005"},
    {-5, 2, "-0.05"},
    {0, 5, "0.00000"},
    {42, 0, "42."},
    {0, 0, "0."},
    {-1, 5, "-0.00001"},
    {100000, 5, "1.00000"},
    {INT64_MAX, 0, "9223372036854775807."},
    {INT64_MIN, 0, "-9223372036854775808."},
    {INT64_MIN, 19, "-0.9223372036854775808"},
    {INT64_MIN, 3, "-9223372036854775.808"},
    {7, 8, "0.00000007"},
};

TEST(RuiNumText, FormatsAllThreeWays) {
  for (const FormatCase& c : kFormats) {
    const std::string want = c.want;
    char a[80];
    wchar_t w[80];
    EXPECT_EQ(RUI_i64FloatToStrA(a, c.v, c.digits), a);
    EXPECT_EQ(std::string(a), want) << c.v << "/" << c.digits;
    EXPECT_EQ(RUI_i64FloatToStrW(w, c.v, c.digits), w);
    EXPECT_EQ(std::wstring(w), std::wstring(want.begin(), want.end())) << c.v << "/" << c.digits;
    EXPECT_EQ(RUI_i64FloatToWString(c.v, c.digits), std::wstring(want.begin(), want.end()));
  }
}

// Every accepted digit count, with the extreme values, stays within the
// documented buffer size (sign, max(19, digits + 1) digits, point, NUL).
template <class CharT> void CheckBufferBounds(CharT* (*format)(CharT*, int64_t, int), int max_digits) {
  for (int digits = 0; digits <= max_digits; ++digits) {
    for (int64_t v : {INT64_MIN, INT64_MAX, int64_t{0}, int64_t{-1}, int64_t{123456789}}) {
      // For 28 digits the bound is 1 + 29 + 2 = 32, and INT64_MIN gives "-0." plus 28 digits, 31
      // characters, as checked below.
      const size_t need = 1 + static_cast<size_t>(std::max(19, digits + 1)) + 2;
      CharT buf[128];
      // Prefilling with '#' exposes any write past the terminating NUL.
      std::fill(std::begin(buf), std::end(buf), CharT('#'));
      ASSERT_EQ(format(buf, v, digits), buf);
      size_t len = 0;
      while (buf[len] != 0) ++len;
      EXPECT_LE(len + 1, need) << "digits " << digits << " v " << v;
      for (size_t i = len + 1; i < 128; ++i) ASSERT_EQ(buf[i], CharT('#')) << "digits " << digits;
    }
  }
  CharT buf[4] = {CharT('#'), CharT('#'), CharT('#'), CharT('#')};
  // A refused count returns null without writing into the buffer.
  for (int bad : {-1, max_digits + 1, 1000}) {
    EXPECT_EQ(format(buf, 1, bad), nullptr) << bad;
    EXPECT_EQ(buf[0], CharT('#'));
  }
}

TEST(RuiNumText, BuffersNeverOverrunAndBadDigitsAreRefused) {
  CheckBufferBounds<char>(&RUI_i64FloatToStrA, RUI_I64FLOAT_MAX_DIGITS_A);
  CheckBufferBounds<wchar_t>(&RUI_i64FloatToStrW, RUI_I64FLOAT_MAX_DIGITS_W);
  EXPECT_EQ(RUI_i64FloatToWString(INT64_MIN, 28).size(), 31u);
  // The wstring wrapper returns an empty string for a refused count of 29 or -1.
  EXPECT_EQ(RUI_i64FloatToWString(1, 29), L"");
  EXPECT_EQ(RUI_i64FloatToWString(1, -1), L"");
  EXPECT_EQ(RUI_i64FloatToStrA(nullptr, 1, 2), nullptr);
}

TEST(RuiNumText, ReadsIntegers) {
  struct Case {
    const wchar_t* text;
    int64_t start;
    uint32_t ok;
    int64_t value, end;
  };
  // A count of 0 reads up to the terminator. Leading spaces and one sign are skipped, and on
  // failure out keeps -1 while end still moves past what was skipped, so "   " ends at 3 and " -x"
  // ends at 2.
  for (Case c : {Case{L"  123x", 0, 1, 123, 5}, Case{L"-42", 0, 1, -42, 3}, Case{L"+7", 0, 1, 7, 2},
                 Case{L"ab 99", 2, 1, 99, 5}, Case{L"   ", 0, 0, -1, 3}, Case{L"-", 0, 0, -1, 1},
                 Case{L" -x", 0, 0, -1, 2}, Case{L"x", 0, 0, -1, 0}, Case{L"", 0, 0, -1, 0}}) {
    int64_t out = -1, end = -9;
    EXPECT_EQ(RUI_ReadLLongNumberW(c.text, 0, c.start, &out, &end), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(out, c.value) << "'" << c.text << "'";
    EXPECT_EQ(end, c.end) << "'" << c.text << "'";
  }
  int64_t out = 0, end = 0;
  EXPECT_EQ(RUI_ReadLLongNumberW(L"12345", 3, 0, &out, &end), 1u);  // count limits the text
  EXPECT_EQ(out, 123);
  EXPECT_EQ(end, 3);
  EXPECT_EQ(RUI_WCStrLength_64(L"abc"), 3);
  EXPECT_EQ(RUI_WCStrLength_64(nullptr), 0);
}

TEST(RuiNumText, ReadsFloats) {
  struct Case {
    const wchar_t* text;
    uint32_t ok;
    double value;
    int64_t end;
  };
  // A comma stops the number, a bare exponent reads as 0, '/' acts as a decimal point, extra
  // points and a minus between digits are skipped, and exponents clamp to ±50. A second 'e' only
  // adds digits to the exponent, so "2e3e-1" reads exponent 31.
  for (Case c :
       {Case{L"  12.5", 1, 12.5, 6}, Case{L"-3e2", 1, -300.0, 4}, Case{L"1.5e-2", 1, 0.015, 6}, Case{L"7,5", 1, 7.0, 1},
        Case{L"e5", 1, 0.0, 2}, Case{L"x", 0, 99.0, 0}, Case{L"3/25", 1, 3.25, 4}, Case{L"1.2.3", 1, 1.23, 5},
        Case{L"5-1", 1, 51.0, 3}, Case{L"2e+3", 1, 2000.0, 4}, Case{L"1e99", 1, 1e50, 4}, Case{L"1e-99", 1, 1e-50, 5},
        Case{L"2e3e-1", 1, 2e31, 6}, Case{L"0.00001", 1, 1e-5, 7}, Case{L"", 0, 99.0, 0}}) {
    double out = 99.0;
    int64_t end = -9;
    EXPECT_EQ(RUI_ReadFloatNumberW(c.text, 0, 0, &out, &end), c.ok) << "'" << c.text << "'";
    EXPECT_DOUBLE_EQ(out, c.value) << "'" << c.text << "'";
    EXPECT_EQ(end, c.end) << "'" << c.text << "'";
  }
  double out = 1.0;
  // A lone minus succeeds as negative zero, and end may be null.
  EXPECT_EQ(RUI_ReadFloatNumberW(L"-", 0, 0, &out, nullptr), 1u);
  EXPECT_EQ(out, 0.0);
  EXPECT_TRUE(std::signbit(out));
}

}  // namespace
