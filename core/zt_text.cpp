/*
 * Converts between wide strings and UTF-8 by hand, without locale functions. ZT_WideToUtf8 joins
 * UTF-16 surrogate pairs when wchar_t is 16 bits, emits lone U+DC80..U+DCFF as the raw bytes they
 * carry, and replaces other invalid values with U+FFFD. ZT_Utf8ToWide accepts only shortest-form
 * sequences in range and outside the surrogates, and escapes every other byte as U+DC00 + byte.
 * AppendUtf8 and AppendWide encode one code point each.
 */
#include "core/zt_text.h"

#include <cstdint>
#include <cwchar>

namespace {

// The caller keeps c at or below U+10FFFF. For example, U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// For example, U+1F600 becomes D83D DE00 where wchar_t is 16 bits; with a 32-bit wchar_t it is
// stored whole.
void AppendWide(std::wstring& out, uint32_t c) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (c >= 0x10000) {
      out += wchar_t(0xD800 + ((c - 0x10000) >> 10));
      out += wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
      return;
    }
  }
  out += wchar_t(c);
}

}  // namespace

std::string ZT_WideToUtf8(const wchar_t* s, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = uint32_t(s[i]);
    if constexpr (sizeof(wchar_t) == 2) {
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && uint32_t(s[i + 1]) >= 0xDC00 && uint32_t(s[i + 1]) < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(s[++i]) - 0xDC00);
    }
    // Only a low surrogate that was not consumed as half of a pair reaches this check. Escaped
    // bytes are always 0x80..0xFF, because ASCII is never escaped.
    if (c >= 0xDC80 && c < 0xDD00) {
      out += char(c - 0xDC00);  // an escaped byte of a name that was not UTF-8
      continue;
    }
    if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) c = 0xFFFD;
    AppendUtf8(out, c);
  }
  return out;
}

std::string ZT_WideToUtf8(const wchar_t* s) { return s ? ZT_WideToUtf8(s, std::wcslen(s)) : std::string(); }

std::wstring ZT_Utf8ToWide(const std::string& s) {
  std::wstring out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += wchar_t(b);
      ++i;
      continue;
    }
    size_t need = 0;
    if (b >= 0xC2 && b < 0xE0) need = 2;
    else if (b >= 0xE0 && b < 0xF0) need = 3;
    else if (b >= 0xF0 && b < 0xF5) need = 4;
    // The lead-byte mask is 0x1F, 0x0F or 0x07 for sequences of 2, 3 or 4 bytes. C0, C1, F5..FF
    // and stray continuation bytes leave need at 0 and fall through to the escape.
    uint32_t v = b & (0x7F >> need);
    size_t k = 1;
    for (; need && k < need && i + k < s.size(); ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) break;
      v = v << 6 | (t & 0x3F);
    }
    // The minimum rejects overlong forms. E0 80 80 decodes to 0, below 0x800, so it is escaped.
    const uint32_t min = need == 2 ? 0x80 : (need == 3 ? 0x800 : 0x10000);
    if (need && k == need && v >= min && v <= 0x10FFFF && !(v >= 0xD800 && v < 0xE000)) {
      AppendWide(out, v);
      i += need;
    } else {
      // Only the lead byte is consumed here, so the bytes after it are examined again and each is
      // escaped on its own.
      out += wchar_t(0xDC00 + b);  // not UTF-8: keep the byte
      ++i;
    }
  }
  return out;
}
