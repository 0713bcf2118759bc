// OpenEXR over the OpenEXR library. Heights come as floats: the R, G and B
// channels when all three are present, else one channel (Y, then R, then the
// only channel of a one-channel file) in all three. Half, float and 32-bit
// unsigned samples are converted to float by the library. The picture is the
// file's data window, read in bands of rows; the display window is ignored.
// The library's exceptions become PictureError naming the file. The file
// passes our own header check (kc_exr_header.h) before the library opens it.
#include <IexBaseExc.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/codecs/kc_exr_header.h"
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

// The library reads the file we checked, through the same open FILE (so a
// file replaced in between is not read unchecked).
class CheckedFileStream final : public Imf::IStream {
 public:
  CheckedFileStream(const std::string& path, FILE* file) : Imf::IStream(path.c_str()), file_(file) { seekg(0); }
  bool read(char c[], int n) override {
    if (n < 0 || std::fread(c, 1, size_t(n), file_) != size_t(n)) throw Iex::InputExc("Early end of file.");
    return true;
  }
  uint64_t tellg() override { return uint64_t(ftello(file_)); }
  void seekg(uint64_t pos) override {
    if (pos > uint64_t(INT64_MAX) || fseeko(file_, off_t(pos), SEEK_SET) != 0) throw Iex::InputExc("Seek failed.");
  }
  void clear() override { std::clearerr(file_); }

 private:
  FILE* file_;
};

void ReadExrFile(const std::string& path, FILE* opened, PictureSink& sink) {
  CheckedFileStream stream(path, opened);
  Imf::InputFile file(stream);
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

}  // namespace

void ReadExr(const std::string& path, PictureSink& sink) {
  InFile in(path);  // the usual "no such file" and "not a regular file" messages
  CheckExrHeader(path, in);
  try {
    ReadExrFile(path, in.get(), sink);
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
