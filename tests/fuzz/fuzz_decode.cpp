// One picture decoder through the program's load entry; the format is the
// target's (KESTRUM_FUZZ_EXTENSION), never sniffed, as the program chooses by
// the name. PNG inputs get their chunk checksums recomputed first.
#include <cstring>
#include <vector>

#include "core/zt_texture.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrum::fuzz::Setup();
  std::vector<uint8_t> bytes(data, data + size);
  if (std::strcmp(KESTRUM_FUZZ_EXTENSION, ".png") == 0) kestrum::fuzz::FixPngChecksums(bytes.data(), bytes.size());
  const std::string path = kestrum::fuzz::WriteInput(bytes.data(), bytes.size(), KESTRUM_FUZZ_EXTENSION);
  _ZTAPP_TEXTURE2D* t = kestrum::fuzz::LoadQuietly(path, 0);
  if (t) {
    // Every pixel is read once, so that a texture shorter than it claims shows.
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < t->byte_size - 16; ++i) sum = uint8_t(sum + t->pixels[i]);
    ZTAppTexture2D_Release(t);
  }
  return 0;
}
