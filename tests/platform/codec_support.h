// Helpers shared by the codec tests: a sink that keeps the decoded picture,
// a scratch folder, whole-file reads and writes, and a coloured test picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/codecs/kc_codecs.h"

namespace codec_test {

namespace fs = std::filesystem;
using kestrum::codecs::FileFormat;
using kestrum::codecs::PictureError;
using kestrum::codecs::PictureSink;
using kestrum::codecs::PixelKind;

struct Decoded final : PictureSink {
  uint32_t width = 0, height = 0;
  PixelKind kind = PixelKind::Bgrx8;
  std::vector<uint8_t> bgrx;  // top row first
  std::vector<float> rgb;     // top row first

  void Begin(uint32_t w, uint32_t h, PixelKind k) override {
    width = w;
    height = h;
    kind = k;
    if (k == PixelKind::Bgrx8) {
      bgrx.assign(size_t(w) * h * 4, 0xCD);
    } else {
      rgb.assign(size_t(w) * h * 3, -99.0f);
    }
  }
  void* Row(uint32_t y) override {
    if (kind == PixelKind::Bgrx8) return bgrx.data() + size_t(y) * width * 4;
    return rgb.data() + size_t(y) * width * 3;
  }
  const uint8_t* Pixel(uint32_t x, uint32_t y) const { return &bgrx[(size_t(y) * width + x) * 4]; }
  const float* Rgb(uint32_t x, uint32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

inline Decoded Read(const std::string& path, FileFormat format) {
  Decoded d;
  kestrum::codecs::ReadPicture(path, format, d);
  return d;
}

// A fresh folder under the test temp dir, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::path(testing::TempDir()) / "kestrum-codec-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, size_t count = SIZE_MAX) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(std::min(count, bytes.size())));
}

// Coloured detail in every channel (alternating columns, stripes, a ramp):
// subsampled chroma or a swapped channel shows at once.
inline std::vector<uint8_t> Pattern(uint32_t w, uint32_t h) {
  std::vector<uint8_t> p(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* q = &p[(size_t(y) * w + x) * 4];
      q[0] = uint8_t(((x + y) % 3) * 100);  // B
      q[1] = uint8_t(y * 10);               // G
      q[2] = x % 2 ? 255 : 0;               // R
      q[3] = 0;
    }
  return p;
}

inline kestrum::codecs::Bgrx8View View(const std::vector<uint8_t>& p, uint32_t w, uint32_t h) {
  return {p.data(), w, h, size_t(w) * 4};
}

inline const char* Extension(FileFormat f) {
  switch (f) {
    case FileFormat::Bmp: return ".bmp";
    case FileFormat::Jpeg: return ".jpg";
    case FileFormat::Png: return ".png";
    case FileFormat::Tiff: return ".tif";
    case FileFormat::Exr: return ".exr";
  }
  return "";
}

}  // namespace codec_test
