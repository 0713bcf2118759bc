// TIFF over libtiff. Float (32/64-bit IEEE), 16-bit (unsigned or signed) and
// signed 8-bit grey or RGB pictures are read sample by sample (strips through scanlines, tiles whole,
// contiguous or separate planes) into float rows; every other layout goes
// through libtiff's RGBA reader into 8-bit rows. libtiff's messages are
// collected by a handler installed per file instead of being printed.
#include <tiffio.h>

#include <algorithm>
#include <utility>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/codecs/kc_internal.h"

namespace kestrum::codecs::detail {
namespace {

constexpr tmsize_t kTiffMemoryLimit = tmsize_t(512) << 20;
constexpr uint64_t kMaxBlockBytes = uint64_t(256) << 20;
constexpr uint64_t kRgbaBandBytes = uint64_t(64) << 20;

struct TiffMessages {
  std::string last_error;  // the one closest to the failure
};

int OnTiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* m = static_cast<TiffMessages*>(user);
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  m->last_error = text[0] ? text : module ? module : "";
  return 1;
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Handlers outside any open file (none should fire) must not print either.
void SilenceGlobalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

class TiffFile {
 public:
  TiffFile(const std::string& path) : path_(path) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) FailRead(path, "out of memory");
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kTiffMemoryLimit);
    TIFFOpenOptionsSetErrorHandlerExtR(opts, OnTiffError, &messages_);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, OnTiffWarning, &messages_);
    tif_ = TIFFOpenExt(path.c_str(), "r", opts);
    TIFFOpenOptionsFree(opts);
    if (!tif_) {
      const std::string& m = messages_.last_error;
      if (m.find("Not a TIFF") != std::string::npos || m.find("Cannot read TIFF header") != std::string::npos ||
          m.find("bad magic") != std::string::npos)
        FailRead(path, "not a TIFF file");
      Fail("corrupt TIFF");
    }
  }
  ~TiffFile() {
    if (tif_) TIFFClose(tif_);
  }
  TIFF* get() const { return tif_; }
  const std::string& path() const { return path_; }
  [[noreturn]] void Fail(const std::string& what) {
    const std::string& m = messages_.last_error;
    if (m.find("beyond the limit") != std::string::npos) FailRead(path_, "picture too large for memory");
    if (m.find("Read error") != std::string::npos || m.find("Premature EOF") != std::string::npos)
      FailRead(path_, "truncated data");
    FailRead(path_, m.empty() ? what : what + " (" + m + ")");
  }

 private:
  std::string path_;
  TiffMessages messages_;
  TIFF* tif_ = nullptr;
};

enum class SampleType { F32, F64, U16, S16, U8, S8 };

struct Layout {
  uint32_t width = 0, height = 0;
  uint16_t spp = 1;
  bool separate = false;
  bool grey = false;
  SampleType type = SampleType::F32;
  uint32_t bytes = 4;  // per sample
};

float SampleAt(SampleType type, const uint8_t* p) {
  switch (type) {
    case SampleType::F32: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case SampleType::F64: {
      double v;
      std::memcpy(&v, p, 8);
      return float(v);
    }
    case SampleType::U16: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return float(v) * kU16ToF32;
    }
    case SampleType::S16: {
      // Shifted into 0..65535 so the order of heights is kept.
      int16_t v;
      std::memcpy(&v, p, 2);
      return float(int32_t(v) + 32768) * kU16ToF32;
    }
    case SampleType::U8: return float(*p);
    case SampleType::S8: return float(int32_t(int8_t(*p)) + 128);
  }
  return 0.0f;
}

// The two pixel layouts the samples go to: float R, G, B or bytes B, G, R, X.
struct FloatPixels {
  using T = float;
  static constexpr PixelKind kKind = PixelKind::RgbF32;
  static constexpr int kStride = 3;
  static int Slot(int c) { return c; }
  static T Get(SampleType type, const uint8_t* p) { return SampleAt(type, p); }
};
struct BytePixels {
  using T = uint8_t;
  static constexpr PixelKind kKind = PixelKind::Bgrx8;
  static constexpr int kStride = 4;
  static int Slot(int c) { return 2 - c; }
  // Signed bytes shifted into 0..255 (-128 reads as 0, 127 as 255), keeping
  // the order of heights like signed 16-bit samples.
  static T Get(SampleType type, const uint8_t* p) { return type == SampleType::S8 ? uint8_t(*p ^ 0x80) : *p; }
};

// Stores n pixels of row segment `src` (all samples when plane < 0, else the
// one sample `plane`) into the row `dst` starting at column x0; grey goes to
// all three channels, alpha nowhere.
template <class Px>
void PutSegment(const Layout& L, typename Px::T* dst, uint32_t x0, uint32_t n, int plane, const uint8_t* src) {
  typename Px::T* out = dst + size_t(x0) * Px::kStride;
  if (plane < 0) {
    const size_t step = size_t(L.spp) * L.bytes;
    for (uint32_t i = 0; i < n; ++i, src += step, out += Px::kStride) {
      if (L.grey) {
        out[0] = out[1] = out[2] = Px::Get(L.type, src);
      } else {
        for (int c = 0; c < 3; ++c) out[Px::Slot(c)] = Px::Get(L.type, src + size_t(c) * L.bytes);
      }
    }
  } else if (L.grey ? plane == 0 : plane < 3) {
    for (uint32_t i = 0; i < n; ++i, src += L.bytes, out += Px::kStride) {
      const typename Px::T v = Px::Get(L.type, src);
      if (L.grey) {
        out[0] = out[1] = out[2] = v;
      } else {
        out[Px::Slot(plane)] = v;
      }
    }
  }
}

// Hands out the rows of a picture stored bottom row first (orientations 3
// and 4) in reverse, and mirrors rows stored right to left (2 and 3) once
// complete, so that every picture reaches the sink top-left first.
template <class Px> class OrientedRows {
 public:
  OrientedRows(PictureSink& sink, uint16_t orientation, uint32_t width, uint32_t height)
      : sink_(sink), width_(width), height_(height),
        flip_rows_(orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_BOTRIGHT),
        mirror_(orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT) {}
  typename Px::T* Row(uint32_t y) { return static_cast<typename Px::T*>(sink_.Row(flip_rows_ ? height_ - 1 - y : y)); }
  void Finish() {
    if (!mirror_) return;
    for (uint32_t y = 0; y < height_; ++y) {
      typename Px::T* row = Row(y);
      for (uint32_t a = 0, b = width_ - 1; a < b; ++a, --b)
        for (int c = 0; c < Px::kStride; ++c) std::swap(row[a * Px::kStride + c], row[b * Px::kStride + c]);
    }
  }

 private:
  PictureSink& sink_;
  uint32_t width_, height_;
  bool flip_rows_, mirror_;
};

template <class Px> void ReadSamples(TiffFile& file, const Layout& L, PictureSink& sink) {
  TIFF* t = file.get();
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
  const uint32_t w = L.width, h = L.height;
  const int planes = L.separate ? L.spp : 1;
  const uint64_t pixel_bytes = uint64_t(L.separate ? 1 : L.spp) * L.bytes;
  Announce(file.path(), sink, w, h, Px::kKind);
  sink.Begin(w, h, Px::kKind);
  OrientedRows<Px> rows(sink, orientation, w, h);
  for (uint32_t y = 0; y < h; ++y) std::memset(rows.Row(y), 0, size_t(w) * Px::kStride * sizeof(typename Px::T));
  if (TIFFIsTiled(t)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
    const uint64_t need = uint64_t(tw) * th * pixel_bytes;
    const tmsize_t size = TIFFTileSize(t);
    if (tw == 0 || th == 0 || need > kMaxBlockBytes || size <= 0 || uint64_t(size) < need)
      file.Fail("unsupported TIFF tiles");
    std::vector<uint8_t> buf(static_cast<size_t>(size));
    for (int p = 0; p < planes; ++p)
      for (uint32_t ty = 0; ty < h; ty += th)
        for (uint32_t tx = 0; tx < w; tx += tw) {
          const uint32_t tile = TIFFComputeTile(t, tx, ty, 0, uint16_t(p));
          if (TIFFReadEncodedTile(t, tile, buf.data(), size) < 0) file.Fail("corrupt TIFF data");
          const uint32_t n = std::min(tw, w - tx);
          for (uint32_t r = 0; r < th && ty + r < h; ++r)
            PutSegment<Px>(L, rows.Row(ty + r), tx, n, L.separate ? p : -1, buf.data() + size_t(r) * tw * pixel_bytes);
        }
    rows.Finish();
    return;
  }
  const tmsize_t size = TIFFScanlineSize(t);
  if (size <= 0 || uint64_t(size) < w * pixel_bytes) file.Fail("corrupt TIFF layout");
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  for (int p = 0; p < planes; ++p)
    for (uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(t, buf.data(), y, uint16_t(p)) < 0) file.Fail("corrupt TIFF data");
      PutSegment<Px>(L, rows.Row(y), 0, w, L.separate ? p : -1, buf.data());
    }
  rows.Finish();
}

void ReadRgba(TiffFile& file, uint32_t w, uint32_t h, PictureSink& sink) {
  TIFF* t = file.get();
  char emsg[1024] = {};
  if (!TIFFRGBAImageOK(t, emsg)) file.Fail(std::string("unsupported TIFF layout: ") + emsg);
  TIFFRGBAImage img;
  if (!TIFFRGBAImageBegin(&img, t, 0, emsg)) file.Fail(std::string("unsupported TIFF layout: ") + emsg);
  struct End {
    TIFFRGBAImage* img;
    ~End() { TIFFRGBAImageEnd(img); }
  } end{&img};
  img.req_orientation = ORIENTATION_TOPLEFT;
  // Bands of whole strips or tile rows when the file is stored top row
  // first; any other orientation is flipped by libtiff as one band.
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
  uint32_t band = h;
  if (orientation == ORIENTATION_TOPLEFT) {
    uint32_t unit = 0;
    if (TIFFIsTiled(t)) {
      TIFFGetField(t, TIFFTAG_TILELENGTH, &unit);
    } else {
      TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &unit);
    }
    const uint64_t rows_fit = std::max<uint64_t>(1, kRgbaBandBytes / (uint64_t(w) * 4));
    band = uint32_t(std::clamp<uint64_t>(unit ? unit : h, 1, std::min<uint64_t>(h, rows_fit)));
  }
  Announce(file.path(), sink, w, h, PixelKind::Bgrx8);
  std::vector<uint32_t> raster(size_t(w) * band);
  sink.Begin(w, h, PixelKind::Bgrx8);
  for (uint32_t y0 = 0; y0 < h; y0 += band) {
    const uint32_t n = std::min(band, h - y0);
    img.row_offset = int(y0);
    img.col_offset = 0;
    if (!TIFFRGBAImageGet(&img, raster.data(), w, n)) file.Fail("corrupt TIFF data");
    for (uint32_t r = 0; r < n; ++r) {
      auto* out = static_cast<uint8_t*>(sink.Row(y0 + r));
      const uint32_t* src = &raster[size_t(r) * w];
      for (uint32_t x = 0; x < w; ++x) {
        out[x * 4 + 0] = uint8_t(TIFFGetB(src[x]));
        out[x * 4 + 1] = uint8_t(TIFFGetG(src[x]));
        out[x * 4 + 2] = uint8_t(TIFFGetR(src[x]));
        out[x * 4 + 3] = 0;
      }
    }
  }
}

// libtiff writes through our stdio file (the all-or-nothing output file) by
// these procedures; closing the TIFF leaves the stdio file open.
tmsize_t TiffFileRead(thandle_t h, void* buf, tmsize_t n) {
  return tmsize_t(std::fread(buf, 1, size_t(n), static_cast<FILE*>(h)));
}
tmsize_t TiffFileWrite(thandle_t h, void* buf, tmsize_t n) {
  return tmsize_t(std::fwrite(buf, 1, size_t(n), static_cast<FILE*>(h)));
}
toff_t TiffFileSeek(thandle_t h, toff_t off, int whence) {
  FILE* f = static_cast<FILE*>(h);
  if (fseeko(f, off_t(off), whence) != 0) return toff_t(-1);
  return toff_t(ftello(f));
}
int TiffFileClose(thandle_t) { return 0; }
toff_t TiffFileSize(thandle_t h) {
  FILE* f = static_cast<FILE*>(h);
  const off_t here = ftello(f);
  fseeko(f, 0, SEEK_END);
  const off_t end = ftello(f);
  fseeko(f, here, SEEK_SET);
  return toff_t(end);
}
int TiffFileMap(thandle_t, void**, toff_t*) { return 0; }
void TiffFileUnmap(thandle_t, void*, toff_t) {}

}  // namespace

void WriteTiff(const std::string& path, FILE* out, const Rgb3View& picture) {
  SilenceGlobalHandlers();
  TiffMessages messages;
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) FailWrite(path, "out of memory");
  TIFFOpenOptionsSetErrorHandlerExtR(opts, OnTiffError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, OnTiffWarning, &messages);
  TIFF* t = TIFFClientOpenExt(path.c_str(), "w", out, TiffFileRead, TiffFileWrite, TiffFileSeek, TiffFileClose,
                              TiffFileSize, TiffFileMap, TiffFileUnmap, opts);
  TIFFOpenOptionsFree(opts);
  if (!t) FailWrite(path, messages.last_error.empty() ? "cannot start TIFF" : messages.last_error);
  struct Close {
    TIFF* t;
    ~Close() {
      if (t) TIFFClose(t);
    }
  } close{t};
  const bool floats = picture.kind == SampleKind::F32;
  const uint32_t w = picture.width, h = picture.height;
  const size_t row_bytes = size_t(w) * 3 * (floats ? 4 : 2);
  bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w) && TIFFSetField(t, TIFFTAG_IMAGELENGTH, h) &&
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3) && TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, floats ? 32 : 16) &&
            TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, floats ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT) &&
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
            TIFFSetField(t, TIFFTAG_PREDICTOR, floats ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL) &&
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  // The predictor works in place: each row goes through a scratch copy.
  std::vector<uint8_t> row(row_bytes);
  const auto* top = static_cast<const uint8_t*>(picture.pixels);
  for (uint32_t y = 0; ok && y < h; ++y) {
    std::memcpy(row.data(), top + ptrdiff_t(y) * picture.stride, row_bytes);
    ok = TIFFWriteScanline(t, row.data(), y, 0) >= 0;
  }
  ok = ok && TIFFFlush(t);
  if (!ok) FailWrite(path, messages.last_error.empty() ? "TIFF encoder failed" : messages.last_error);
}

void ReadTiff(const std::string& path, PictureSink& sink) {
  { InFile check(path); }  // the usual "no such file" message
  SilenceGlobalHandlers();
  TiffFile file(path);
  TIFF* t = file.get();
  uint32_t w = 0, h = 0;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h))
    file.Fail("corrupt TIFF header");
  CheckReadSize(path, w, h);

  uint16_t bps = 1, spp = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG, photometric = 0;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  const bool has_photometric = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  // Stored samples come from at most the whole file, compressed ones at most
  // 4096 bytes a byte (deflate reaches about 1032, LZW about 2700).
  const uint64_t raw_bytes = (uint64_t(w) * spp * bps + 7) / 8 * h;
  CheckDataCanHold(path, raw_bytes, InFile(path).size(), compression == COMPRESSION_NONE ? 1 : 4096);

  Layout L;
  L.width = w;
  L.height = h;
  L.spp = spp;
  L.separate = planar == PLANARCONFIG_SEPARATE;
  const bool grey = (!has_photometric || photometric == PHOTOMETRIC_MINISBLACK) && (spp == 1 || spp == 2);
  const bool rgb = has_photometric && photometric == PHOTOMETRIC_RGB && (spp == 3 || spp == 4);
  L.grey = grey;
  L.bytes = bps / 8u;
  if (grey || rgb) {
    if (format == SAMPLEFORMAT_IEEEFP && (bps == 32 || bps == 64)) {
      L.type = bps == 32 ? SampleType::F32 : SampleType::F64;
      return ReadSamples<FloatPixels>(file, L, sink);
    }
    if ((format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_INT) && bps == 16) {
      L.type = format == SAMPLEFORMAT_INT ? SampleType::S16 : SampleType::U16;
      return ReadSamples<FloatPixels>(file, L, sink);
    }
    // 8-bit with alpha: the colours as stored, alpha ignored (libtiff's RGBA
    // reader would multiply unassociated alpha into them). Signed 8-bit: every
    // layout here, libtiff's RGBA reader would take the bytes as unsigned.
    if (bps == 8 && ((format == SAMPLEFORMAT_UINT && (spp == 2 || spp == 4)) || format == SAMPLEFORMAT_INT)) {
      L.type = format == SAMPLEFORMAT_INT ? SampleType::S8 : SampleType::U8;
      return ReadSamples<BytePixels>(file, L, sink);
    }
  }
  ReadRgba(file, w, h, sink);
}

}  // namespace kestrum::codecs::detail
