// The update check's text decoding: UTF-8 bytes from the web site to wide
// text (counting first, then into a buffer of the counted size and into a
// shorter one), and the version numbers read from that text run by run.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/net/zt_internet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t count = uint32_t(size);
  const uint32_t needed = ZTAppInternet__Utf8ToWStr(nullptr, 0, data, count);
  if (needed > count) std::abort();  // one character per byte at most
  std::vector<wchar_t> text(size_t(needed) + 1, L'\0');
  if (ZTAppInternet__Utf8ToWStr(text.data(), needed, data, count) != needed) std::abort();
  // A buffer too short by half takes what fits and no more.
  std::vector<wchar_t> half(needed / 2 + 1, L'#');
  if (ZTAppInternet__Utf8ToWStr(half.data(), needed / 2, data, count) > needed / 2) std::abort();
  if (half[needed / 2] != L'#') std::abort();
  // Numbers run by run until the end of the text.
  uint32_t index = 0;
  for (uint32_t runs = 0; runs <= needed; ++runs) {
    uint32_t next = 0;
    ZTAppInternet__ReadULongFromWStr(text.data(), index, &next);
    if (next < index || next > needed) std::abort();
    if (text[next] == 0) return 0;
    index = next;
  }
  std::abort();  // a run that never ends
}
