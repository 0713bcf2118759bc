/*
 * Converts 64-bit fixed-point values to decimal text and reads integers and floating-point numbers
 * from wide text. FormatFixed builds the digits once, in reverse, and places the point by
 * position; it serves the wide string, wide buffer and narrow buffer forms. The two readers share
 * the count and space-skipping helpers and report through *end where they stopped.
 */
#include "rui/rui_numtext.h"

#include <cmath>

namespace {

// Longest text any formatter writes: sign, 70 digits, point (no NUL).
constexpr int kMaxText = 1 + (RUI_I64FLOAT_MAX_DIGITS_A + 1) + 1;

// Writes the fixed-point text of v into out (at least kMaxText characters,
// no terminator) and returns its length; digits must be 0 ... 69.
template <class CharT> int FormatFixed(CharT* out, int64_t v, int digits) {
  // Unsigned negation keeps the most negative value formattable: its magnitude 2^63 has 19 digits
  // and fits rev.
  uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  char rev[20];
  int nd = 0;
  for (; mag != 0; mag /= 10) rev[nd++] = static_cast<char>('0' + mag % 10);
  // Zero padding puts at least one digit before the point: (-5, 2) has 1 digit, total 3, text
  // -0.05; (12345, 2) has total 5, text 123.45.
  const int total = nd > digits ? nd : digits + 1;
  int n = 0;
  if (v < 0) out[n++] = CharT('-');
  for (int i = total - 1; i >= 0; --i) {
    if (i == digits - 1) out[n++] = CharT('.');
    out[n++] = CharT(i < nd ? rev[i] : '0');
  }
  // With no decimals the in-loop test at index -1 never matches, so the point goes after the last
  // digit: (0, 0) gives "0.".
  if (digits == 0) out[n++] = CharT('.');
  return n;
}

template <class CharT> CharT* FormatInto(CharT* dst, int64_t v, int digits, int max_digits) {
  if (!dst || digits < 0 || digits > max_digits) return nullptr;
  const int n = FormatFixed(dst, v, digits);
  dst[n] = CharT(0);
  return dst;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int64_t ResolveCount(const wchar_t* text, int64_t count) { return count <= 0 ? RUI_WCStrLength_64(text) : count; }

int64_t SkipSpaces(const wchar_t* text, int64_t count, int64_t start) {
  int64_t i = start < 0 ? 0 : start;
  while (i < count && text[i] == L' ') ++i;
  return i;
}

}  // namespace

std::wstring RUI_i64FloatToWString(int64_t v, int digits) {
  if (digits < 0 || digits > RUI_I64FLOAT_MAX_DIGITS_WSTRING) return std::wstring();
  wchar_t buf[kMaxText];
  return std::wstring(buf, static_cast<size_t>(FormatFixed(buf, v, digits)));
}

wchar_t* RUI_i64FloatToStrW(wchar_t* dst, int64_t v, int digits) {
  return FormatInto(dst, v, digits, RUI_I64FLOAT_MAX_DIGITS_W);
}

char* RUI_i64FloatToStrA(char* dst, int64_t v, int digits) {
  return FormatInto(dst, v, digits, RUI_I64FLOAT_MAX_DIGITS_A);
}

int64_t RUI_WCStrLength_64(const wchar_t* text) {
  if (!text) return 0;
  int64_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

uint32_t RUI_ReadLLongNumberW(const wchar_t* text, int64_t count, int64_t start, int64_t* out, int64_t* end) {
  count = ResolveCount(text, count);
  int64_t i = SkipSpaces(text, count, start);
  if (i >= count) {
    if (end) *end = count;
    return 0;
  }
  const bool negative = text[i] == L'-';
  if (text[i] == L'+' || negative) ++i;
  // On failure *end points past the spaces and any sign that was read.
  if (i >= count || !IsDigit(text[i])) {
    if (end) *end = i;
    return 0;
  }
  uint64_t value = 0;  // wraps like the machine word instead of overflowing
  for (; i < count && IsDigit(text[i]); ++i) value = value * 10 + static_cast<uint64_t>(text[i] - L'0');
  if (end) *end = i;
  if (out) *out = static_cast<int64_t>(negative ? 0 - value : value);
  return 1;
}

uint32_t RUI_ReadFloatNumberW(const wchar_t* text, int64_t count, int64_t start, double* out, int64_t* end) {
  count = ResolveCount(text, count);
  const int64_t s = SkipSpaces(text, count, start);
  bool negative = false, exp_negative = false, seen_point = false, seen_exp = false;
  double mantissa = 0.0;
  int64_t fraction_digits = 0, exponent = 0, exp_mark = -1;
  constexpr int64_t kExponentCap = 1000000000000000LL;  // far past the +-50 limit
  int64_t i = s;
  // Example: "12.5e2" gives mantissa 125 with one fraction digit and exponent 2, so q = 2 - 1 = 1
  // and the result is 1250.
  for (; i < count; ++i) {
    const wchar_t c = text[i];
    if (c == L'+' || c == L'-') {
      // A sign counts only as the first character or right after the first e; elsewhere it is
      // skipped without ending the scan.
      if (i == s) {
        negative = c == L'-';
      } else if (seen_exp && i == exp_mark + 1) {
        exp_negative = c == L'-';
      }
    } else if (c == L'.' || c == L'/') {
      if (!seen_exp) seen_point = true;
    } else if (IsDigit(c)) {
      const int d = c - L'0';
      if (!seen_exp) {
        mantissa = mantissa * 10.0 + d;
        if (seen_point) ++fraction_digits;
      } else if (exponent < kExponentCap) {
        exponent = exponent * 10 + d;
      }
    } else if (c == L'e' || c == L'E') {
      if (!seen_exp) exp_mark = i;
      seen_exp = true;
    } else {
      break;
    }
  }
  if (end) *end = i;
  if (i == s) return 0;
  int64_t q = (exp_negative ? -exponent : exponent) - fraction_digits;
  // Example: "5e60" gives q = 60, limited to 50, so the result is 5e50.
  if (!exp_negative && q > 50) q = 50;
  if (exp_negative && q < -50) q = -50;
  const double r = mantissa * std::pow(10.0, static_cast<double>(q));
  if (out) *out = negative ? -r : r;
  return 1;
}
