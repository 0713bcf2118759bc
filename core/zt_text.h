// Wide text and UTF-8, for handing the program's wide strings (file names,
// captions) to the byte-oriented platform libraries and back.
// File names on Linux are bytes, not always valid UTF-8: the bytes of an
// invalid sequence travel through wide text as U+DC80..U+DCFF (one per byte)
// and come back out unchanged, so every name survives the round trip.
// Pure functions; any thread may call them.
#pragma once

#include <cstddef>
#include <string>

// Converts n wide characters (UTF-32, or UTF-16 where wchar_t is 16 bits) to
// UTF-8. U+DC80..U+DCFF standing alone become the byte they carry; other
// unpaired surrogates and values beyond U+10FFFF become U+FFFD.
std::string ZT_WideToUtf8(const wchar_t* s, size_t n);

// The same for a zero-terminated string; null gives "".
std::string ZT_WideToUtf8(const wchar_t* s);

// Decodes UTF-8; each byte of an invalid or truncated sequence becomes
// U+DC00 + the byte. Where wchar_t is 16 bits, characters beyond U+FFFF
// become surrogate pairs.
std::wstring ZT_Utf8ToWide(const std::string& s);
