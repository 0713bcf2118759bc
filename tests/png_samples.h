// Reads a PNG with libpng's own reader and no conversion, for tests that
// check what a writer put in the file: the header's facts and every sample
// (16-bit ones in native order), top row first. Header-only.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PngSamples {
  uint32_t width = 0, height = 0;
  int bit_depth = 0, colour_type = -1, channels = 0;
  std::vector<uint16_t> samples;  // width x channels per row
};

namespace png_samples_detail {

inline bool ReadAll(FILE* file, png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_SWAP_ENDIAN, nullptr);
  return true;
}

}  // namespace png_samples_detail

// False when the file cannot be opened or libpng refuses it.
inline bool ReadPngSamples(const std::string& path, PngSamples* out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = info && png_samples_detail::ReadAll(file, png, info);
  if (ok) {
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->bit_depth = png_get_bit_depth(png, info);
    out->colour_type = png_get_color_type(png, info);
    out->channels = png_get_channels(png, info);
    png_bytepp rows = png_get_rows(png, info);
    const size_t n = size_t(out->width) * out->channels;
    out->samples.clear();
    for (uint32_t y = 0; y < out->height; ++y)
      for (size_t i = 0; i < n; ++i)
        out->samples.push_back(out->bit_depth == 16 ? reinterpret_cast<const uint16_t*>(rows[y])[i] : rows[y][i]);
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  std::fclose(file);
  return ok;
}
