// Rollout toolkit: number text.
//
// Formats a 64-bit fixed-point integer as decimal text and reads integers
// and floating-point numbers from wide text. Used by the spinner for its
// edit text; free functions without state, safe on any thread.
//
// Ownership: the caller owns every buffer; RUI_i64FloatToWString returns a
// new string.
#pragma once

#include <cstdint>
#include <string>

// Largest implied decimals accepted by each formatter.
constexpr int RUI_I64FLOAT_MAX_DIGITS_A = 69;
constexpr int RUI_I64FLOAT_MAX_DIGITS_W = 65;
constexpr int RUI_I64FLOAT_MAX_DIGITS_WSTRING = 28;

// Text of v read with `digits` implied decimals: "-" when negative, at
// least one digit before the point, the point (always written, also for
// digits = 0), then `digits` decimals; (12345, 2) -> 123.45, (-5, 2) ->
// -0.05, (42, 0) -> 42.
//
// The buffer variants write the text and its terminating NUL into dst and
// return dst; dst must hold 1 + max(19, digits + 1) + 2 characters. digits
// outside 0 ... RUI_I64FLOAT_MAX_DIGITS_A (narrow) or _W (wide) is refused:
// nothing is written and null is returned. The string variant accepts
// 0 ... RUI_I64FLOAT_MAX_DIGITS_WSTRING (at most 32 characters with the
// terminator) and returns an empty string otherwise.
std::wstring RUI_i64FloatToWString(int64_t v, int digits);
wchar_t* RUI_i64FloatToStrW(wchar_t* dst, int64_t v, int digits);
char* RUI_i64FloatToStrA(char* dst, int64_t v, int digits);

// Characters before the terminating NUL (0 for null).
int64_t RUI_WCStrLength_64(const wchar_t* text);

// Reads an optionally signed decimal integer from text[start ...] after
// spaces (character 32 only). count <= 0 means the whole NUL-terminated
// text. Returns 1 and stores the value (wrapping on overflow) in *out when a
// digit follows the optional sign, else 0. *end (when given) receives the
// position of the first character not read.
uint32_t RUI_ReadLLongNumberW(const wchar_t* text, int64_t count, int64_t start, int64_t* out, int64_t* end);

// Reads a floating-point number after spaces: sign, digits, one decimal
// point ("." or "/"), exponent mark "e"/"E" with an optional sign; stray
// signs, points and marks are skipped and any other character ends the
// scan. The decimal exponent is limited to +50 (positive exponents) or -50
// (negative exponents). Returns 0 and leaves *out unchanged when nothing
// was accepted; "e5" reads as 0 and a lone "-" as negative zero. *end
// receives where the scan stopped.
uint32_t RUI_ReadFloatNumberW(const wchar_t* text, int64_t count, int64_t start, double* out, int64_t* end);
