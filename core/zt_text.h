// Wide text to UTF-8, for handing the program's wide strings (file names,
// captions) to the byte-oriented platform libraries.
// Pure functions; any thread may call them.
#pragma once

#include <cstddef>
#include <string>

// Converts n wide characters (UTF-32, or UTF-16 where wchar_t is 16 bits) to
// UTF-8. Unpaired surrogates and values beyond U+10FFFF become U+FFFD.
std::string ZT_WideToUtf8(const wchar_t* s, size_t n);

// The same for a zero-terminated string; null gives "".
std::string ZT_WideToUtf8(const wchar_t* s);
