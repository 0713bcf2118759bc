/*
 * Prepares, once per process, the loader's memory budget and a scratch folder that is removed at
 * exit, then writes each fuzz input there and loads it through the program's height-map loader. A
 * PictureError means a rejected input and yields null; any other failure aborts so the fuzzer
 * reports it.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/imageio/zt_imageio.h"
#include "core/zt_text.h"
#include "platform/codecs/kc_codecs.h"

namespace kestrum::fuzz {
namespace {

std::string& Scratch() {
  static std::string dir;
  return dir;
}

}  // namespace

void Setup() {
  // Empty until the first call, so later calls return here.
  if (!Scratch().empty()) return;
  ZTAppImageIO__MemoryBudget_Set(kFuzzBudget);
  const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/kestrum-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  Scratch() = pattern;
  // A static copy lets the captureless exit handler reach the path.
  static const std::string keep = pattern;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(keep, ec);
  });
}

std::string ScratchName(const char* name) { return Scratch() + "/" + name; }

std::string WriteInput(const uint8_t* data, size_t size, const char* extension) {
  // One name per extension, so each input overwrites the last.
  const std::string path = ScratchName((std::string("input") + extension).c_str());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

_ZTAPP_TEXTURE2D* LoadQuietly(const std::string& path, uint32_t resolution) {
  _ZTAPP_TEXTURE2D* t = nullptr;
  try {
    if (ZTAppImageIO__LoadHeightMapW(&t, ZT_Utf8ToWide(path).c_str(), resolution) != 0) std::abort();
  } catch (const kestrum::codecs::PictureError&) {
    return nullptr;
  }
  return t;
}

const char* SniffExtension(const uint8_t* data, size_t size) {
  if (size >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return ".png";
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return ".jpg";
  if (size >= 2 && ((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) return ".tif";
  return ".bmp";
}

void FixPngChecksums(uint8_t* data, size_t size) {
  size_t pos = 8;
  // Chunks follow the 8-byte signature; each has 12 bytes around its data: length, type, CRC.
  while (pos + 12 <= size) {
    const uint32_t length =
        uint32_t(data[pos]) << 24 | uint32_t(data[pos + 1]) << 16 | uint32_t(data[pos + 2]) << 8 | data[pos + 3];
    if (length > size - pos - 12) break;
    // The CRC covers type and data: for a 13-byte IHDR, 17 bytes, stored at pos + 21, and the next
    // chunk starts at pos + 25.
    const uint32_t crc = uint32_t(crc32(0, data + pos + 4, uInt(length + 4)));
    uint8_t* out = data + pos + 8 + length;
    out[0] = uint8_t(crc >> 24), out[1] = uint8_t(crc >> 16), out[2] = uint8_t(crc >> 8), out[3] = uint8_t(crc);
    pos += size_t(length) + 12;
  }
}

}  // namespace kestrum::fuzz
