// OpenEXR over the OpenEXR library. Heights come as floats: the R, G and B
// channels when all three are present, else one channel (Y, then R, then the
// only channel of a one-channel file) in all three. Half, float and 32-bit
// unsigned samples are converted to float by the library. The picture is the
// file's data window, read in bands of rows; the display window is ignored.
// The library's exceptions become PictureError naming the file.
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/codecs/kc_internal.h"

namespace kestrum::codecs::detail {
namespace {

constexpr uint32_t kBandRows = 64;

// The channel names the heights come from: three (R, G, B) or one.
std::vector<std::string> HeightChannels(const Imf::ChannelList& channels) {
  if (channels.findChannel("R") && channels.findChannel("G") && channels.findChannel("B")) return {"R", "G", "B"};
  for (const char* name : {"Y", "R"})
    if (channels.findChannel(name)) return {name};
  auto it = channels.begin();
  if (it != channels.end() && ++channels.begin() == channels.end()) return {it.name()};
  return {};
}

void ReadExrFile(const std::string& path, PictureSink& sink) {
  Imf::InputFile file(path.c_str());
  const Imath::Box2i dw = file.header().dataWindow();
  const int64_t w = int64_t(dw.max.x) - dw.min.x + 1, h = int64_t(dw.max.y) - dw.min.y + 1;
  if (w <= 0 || h <= 0) FailRead(path, "bad picture size");
  const std::vector<std::string> names = HeightChannels(file.header().channels());
  if (names.empty()) FailRead(path, "no R, G, B or Y channel (nor a single channel) for the heights");
  Announce(path, sink, uint32_t(std::min<int64_t>(w, UINT32_MAX)), uint32_t(std::min<int64_t>(h, UINT32_MAX)),
           PixelKind::RgbF32);
  const uint32_t width = uint32_t(w), height = uint32_t(h);
  sink.Begin(width, height, PixelKind::RgbF32);
  const size_t row_floats = size_t(width) * 3;
  std::vector<float> band(row_floats * std::min(kBandRows, height));
  for (uint32_t y0 = 0; y0 < height; y0 += kBandRows) {
    const uint32_t n = std::min(kBandRows, height - y0);
    // The band holds file rows dw.min.y + y0 ... + n - 1.
    const Imath::Box2i window(Imath::V2i(dw.min.x, dw.min.y + int(y0)),
                              Imath::V2i(dw.max.x, dw.min.y + int(y0 + n - 1)));
    Imf::FrameBuffer fb;
    for (size_t c = 0; c < names.size(); ++c)
      fb.insert(names[c], Imf::Slice::Make(Imf::FLOAT, band.data() + c, window, 3 * sizeof(float),
                                           row_floats * sizeof(float), 1, 1, 0.0));
    file.setFrameBuffer(fb);
    file.readPixels(window.min.y, window.max.y);
    for (uint32_t r = 0; r < n; ++r) {
      float* src = band.data() + size_t(r) * row_floats;
      if (names.size() == 1)
        for (uint32_t x = 0; x < width; ++x) src[3 * x + 1] = src[3 * x + 2] = src[3 * x];
      std::memcpy(sink.Row(y0 + r), src, row_floats * sizeof(float));
    }
  }
}

// Walks the header's attributes (name, type, 32-bit size, value; a header
// ends with an empty name, a multi-part file's headers with an empty header):
// one whose declared size is more than the rest of the file holds is refused
// here, before the library allocates that much for it. A walk that cannot go
// on is left to the library to report.
void CheckAttributeSizes(const std::string& path, const InFile& in) {
  FILE* f = in.get();
  unsigned char version[4];
  if (std::fseek(f, 4, SEEK_SET) != 0 || std::fread(version, 1, 4, f) != 4) return;
  const bool multi_part = (version[1] & 0x10) != 0;
  // Reads a name of at most 255 characters; false at the end of the file or
  // without a terminator.
  auto read_name = [f](std::string& name) {
    name.clear();
    for (int c; (c = std::fgetc(f)) != EOF;) {
      if (c == 0) return true;
      if (name.size() == 255) return false;
      name.push_back(char(c));
    }
    return false;
  };
  std::string name, type;
  bool header_start = true;
  while (read_name(name)) {
    if (name.empty()) {
      if (!multi_part || header_start) return;
      header_start = true;
      continue;
    }
    header_start = false;
    unsigned char size_bytes[4];
    if (!read_name(type) || std::fread(size_bytes, 1, 4, f) != 4) return;
    const int32_t size = int32_t(uint32_t(size_bytes[0]) | uint32_t(size_bytes[1]) << 8 |
                                 uint32_t(size_bytes[2]) << 16 | uint32_t(size_bytes[3]) << 24);
    const long at = std::ftell(f);
    if (size < 0 || at < 0 || uint64_t(size) > in.size() - uint64_t(at)) FailRead(path, "truncated data");
    if (name == "dataWindow" && type == "box2i" && size == 16) {
      // The library sizes its tables from the data window: check it first.
      int32_t box[4];
      unsigned char b[16];
      if (std::fread(b, 1, 16, f) != 16) return;
      for (int i = 0; i < 4; ++i)
        box[i] = int32_t(uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
                         uint32_t(b[4 * i + 3]) << 24);
      const int64_t w = int64_t(box[2]) - box[0] + 1, h = int64_t(box[3]) - box[1] + 1;
      if (w <= 0 || h <= 0) FailRead(path, "bad picture size");
      CheckReadSize(path, uint32_t(std::min<int64_t>(w, UINT32_MAX)), uint32_t(std::min<int64_t>(h, UINT32_MAX)));
      continue;
    }
    if (std::fseek(f, size, SEEK_CUR) != 0) return;
  }
}

}  // namespace

void ReadExr(const std::string& path, PictureSink& sink) {
  {
    InFile in(path);  // the usual "no such file" and "not a regular file" messages
    unsigned char magic[4] = {};
    if (std::fread(magic, 1, 4, in.get()) != 4 || magic[0] != 0x76 || magic[1] != 0x2f || magic[2] != 0x31 ||
        magic[3] != 0x01)
      FailRead(path, "not an OpenEXR file");
    CheckAttributeSizes(path, in);
  }
  try {
    ReadExrFile(path, sink);
  } catch (const PictureError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    // Iex exceptions: the library's own words.
    FailRead(path, "corrupt OpenEXR data (" + std::string(e.what()).substr(0, 200) + ")");
  }
}

}  // namespace kestrum::codecs::detail
