// BMP reader and 24-bit writer. Reads the Windows (INFO, V2-V5) and OS/2
// (core, v2) headers; 1/2/4/8-bit palettes, 16/24/32-bit direct colour with
// or without bit fields, RLE8 and RLE4. Embedded JPEG/PNG, OS/2 Huffman and
// RLE24 are refused.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/codecs/kc_internal.h"

namespace kestrum::codecs::detail {
namespace {

// Compression values the reader knows; any other value fails the support test in ReadBmp, and
// kAlphaBitFields uses its three colour masks only.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
  PutLe16(p, v);
  PutLe16(p + 2, v >> 16);
}

// One channel of a bit-field pixel, scaled to 0..255 with rounding.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;
  // shift is the mask's lowest set bit and max its largest channel value: 0x03E0 gives shift 5 and
  // max 31.
  explicit Field(uint32_t m = 0) : mask(m), shift(m ? std::countr_zero(m) : 0), max(m ? m >> shift : 0) {}
  uint8_t operator()(uint32_t pixel) const {
    if (!max) return 0;
    const uint64_t v = (pixel & mask) >> shift;
    // Rounds v * 255 / max to nearest: v = 16 with max 31 gives (4080 + 15) / 31 = 132.
    return uint8_t((v * 255 + max / 2) / max);
  }
};

// Header facts shared by row and RLE decoding; height is stored positive, with top_down set when
// the header's was negative.
struct BmpInfo {
  uint32_t width = 0, height = 0, bpp = 0, compression = kRgb;
  bool top_down = false;
  Field red, green, blue;
  std::vector<uint8_t> palette;  // B, G, R, X entries
};

bool ReadExact(FILE* f, void* dst, size_t n) { return std::fread(dst, 1, n, f) == n; }

void StorePixel(uint8_t* out, uint8_t b, uint8_t g, uint8_t r) {
  out[0] = b;
  out[1] = g;
  out[2] = r;
  out[3] = 0;
}

// An index past the palette, possible when the file's palette is short, yields black instead of a
// read outside it.
void StoreIndex(const BmpInfo& info, uint8_t* out, uint32_t index) {
  if (size_t(index) * 4 + 4 <= info.palette.size()) {
    const uint8_t* c = &info.palette[size_t(index) * 4];
    StorePixel(out, c[0], c[1], c[2]);
  } else {
    StorePixel(out, 0, 0, 0);
  }
}

void DecodeRow(const BmpInfo& info, const uint8_t* src, uint8_t* dst) {
  const uint32_t w = info.width;
  switch (info.bpp) {
    case 1:
    case 2:
    case 4:
    case 8: {
      // Indices are packed high bits first: at 4 bpp x = 3 is the low nibble of byte 1, shift (2 -
      // 1 - 1) * 4 = 0.
      const uint32_t per_byte = 8 / info.bpp;
      const uint32_t mask = (1u << info.bpp) - 1;
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t shift = (per_byte - 1 - x % per_byte) * info.bpp;
        StoreIndex(info, dst + size_t(x) * 4, (src[x / per_byte] >> shift) & mask);
      }
      break;
    }
    case 16:
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t p = Le16(src + size_t(x) * 2);
        StorePixel(dst + size_t(x) * 4, info.blue(p), info.green(p), info.red(p));
      }
      break;
    case 24:
      for (uint32_t x = 0; x < w; ++x) StorePixel(dst + size_t(x) * 4, src[x * 3], src[x * 3 + 1], src[x * 3 + 2]);
      break;
    case 32:
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t p = Le32(src + size_t(x) * 4);
        StorePixel(dst + size_t(x) * 4, info.blue(p), info.green(p), info.red(p));
      }
      break;
  }
}

// RLE8 / RLE4 stream; pixels it never sets stay black. A stream that ends
// early (no end-of-bitmap code) leaves the rest black, as other readers do.
void DecodeRle(const BmpInfo& info, const std::vector<uint8_t>& d, PictureSink& sink) {
  const uint32_t w = info.width, h = info.height;
  const bool rle4 = info.compression == kRle4;
  uint64_t x = 0, y = 0;  // y counts from the bottom row
  auto put = [&](uint32_t index) {
    // Rows are flipped since y counts from the bottom; x advances even for pixels outside the
    // picture, which are dropped.
    if (x < w && y < h) StoreIndex(info, static_cast<uint8_t*>(sink.Row(uint32_t(h - 1 - y))) + x * 4, index);
    ++x;
  };
  size_t i = 0;
  while (i + 1 < d.size() && y < h) {
    const uint32_t a = d[i], b = d[i + 1];
    i += 2;
    // Encoded run of a pixels: RLE4 alternates the high and low nibble of b, so (5, 0x12) gives 1,
    // 2, 1, 2, 1.
    if (a > 0) {
      for (uint32_t k = 0; k < a; ++k) put(rle4 ? (k & 1 ? b & 15 : b >> 4) : b);
    } else if (b == 0) {
      x = 0;
      ++y;
    } else if (b == 1) {
      break;
    } else if (b == 2) {
      if (i + 1 >= d.size()) break;
      x += d[i];
      y += d[i + 1];
      i += 2;
    } else {
      // Absolute run of b pixels from b bytes, or (b + 1) / 2 in RLE4, padded to an even count:
      // RLE4 b = 5 reads 3 bytes and skips 4.
      const size_t bytes = rle4 ? (b + 1) / 2 : b;
      if (i + bytes > d.size()) break;
      for (uint32_t k = 0; k < b; ++k) put(rle4 ? (k & 1 ? d[i + k / 2] & 15 : d[i + k / 2] >> 4) : d[i + k]);
      i += (bytes + 1) & ~size_t(1);
    }
  }
}

}  // namespace

// Reads the 14-byte file header and the 4-byte header size together, then the rest of the info
// header into h + 4, so offsets into h follow the info header's layout; h holds the largest
// accepted size, 124.
void ReadBmp(const std::string& path, PictureSink& sink) {
  InFile in(path);
  FILE* f = in.get();
  uint8_t fh[18];
  if (!ReadExact(f, fh, sizeof fh) || fh[0] != 'B' || fh[1] != 'M') FailRead(path, "not a BMP file");
  const uint32_t off_bits = Le32(fh + 10);
  const uint32_t hsize = Le32(fh + 14);
  const bool core = hsize == 12;
  // OS/2 v2 headers are any size from 16 to 64 bytes other than the Windows sizes 40, 52 and 56.
  const bool os2v2 = hsize >= 16 && hsize <= 64 && hsize != 40 && hsize != 52 && hsize != 56;
  if (!core && !os2v2 && hsize != 40 && hsize != 52 && hsize != 56 && hsize != 108 && hsize != 124)
    FailRead(path, "unsupported BMP header");
  uint8_t h[124] = {};
  if (!ReadExact(f, h + 4, hsize - 4)) FailRead(path, "truncated data");

  BmpInfo info;
  int64_t width, height;
  uint32_t planes, colours_used = 0;
  // The core header has unsigned 16-bit sizes, so it cannot be top-down; the others are signed
  // 32-bit, a negative height meaning rows run top to bottom.
  if (core) {
    width = Le16(h + 4);
    height = Le16(h + 6);
    planes = Le16(h + 8);
    info.bpp = Le16(h + 10);
  } else {
    width = int32_t(Le32(h + 4));
    height = int32_t(Le32(h + 8));
    planes = Le16(h + 12);
    info.bpp = Le16(h + 14);
    if (hsize >= 20) info.compression = Le32(h + 16);
    if (hsize >= 36) colours_used = Le32(h + 32);
  }
  if (planes != 1 || width <= 0 || height == 0) FailRead(path, "bad BMP header");
  info.top_down = height < 0;
  if (height < 0) height = -height;
  CheckReadSize(path, uint64_t(width), uint64_t(height));
  info.width = uint32_t(width);
  info.height = uint32_t(height);

  const uint32_t c = info.compression, bpp = info.bpp;
  // Core headers carry no compression field; OS/2 v2 is accepted only uncompressed, RLE only at
  // its own depth and bit fields only at 16 or 32 bpp.
  const bool supported = (os2v2 && c == kRgb) || core ||
                         (!os2v2 && (c == kRgb || (c == kRle8 && bpp == 8) || (c == kRle4 && bpp == 4) ||
                                     ((c == kBitFields || c == kAlphaBitFields) && (bpp == 16 || bpp == 32))));
  if (!supported) FailRead(path, "unsupported BMP compression");
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    FailRead(path, "unsupported BMP bit depth");
  if ((c == kRle8 || c == kRle4) && info.top_down) FailRead(path, "bad BMP header");

  uint64_t pos = 14 + uint64_t(hsize);
  if (c == kBitFields || c == kAlphaBitFields) {
    // Headers shorter than 52 bytes keep the masks in 12 or 16 bytes after the header; they are
    // read to h + 40, where V2 and later headers hold them.
    if (hsize < 52) {
      const uint32_t n = c == kBitFields ? 12 : 16;
      if (!ReadExact(f, h + 40, n)) FailRead(path, "truncated data");
      pos += n;
    }
    info.red = Field(Le32(h + 40));
    info.green = Field(Le32(h + 44));
    info.blue = Field(Le32(h + 48));
  } else if (bpp == 16) {
    info.red = Field(0x7C00);
    info.green = Field(0x03E0);
    info.blue = Field(0x001F);
  } else if (bpp == 32) {
    info.red = Field(0xFF0000);
    info.green = Field(0xFF00);
    info.blue = Field(0xFF);
  }

  if (bpp <= 8) {
    const uint32_t most = 1u << bpp;
    // colours_used limits the palette only when nonzero and below 2^bpp: 8 bpp with 16 used reads
    // 16 entries.
    uint32_t entries = colours_used && colours_used < most ? colours_used : most;
    const uint32_t entry_size = core ? 3 : 4;
    // The palette ends where the pixels start; a short one reads as black.
    if (off_bits > pos) entries = uint32_t(std::min<uint64_t>(entries, (off_bits - pos) / entry_size));
    std::vector<uint8_t> raw(size_t(entries) * entry_size);
    if (!ReadExact(f, raw.data(), raw.size())) FailRead(path, "truncated data");
    info.palette.resize(size_t(entries) * 4);
    // Core entries are 3 bytes, others 4; only B, G, R are copied and the fourth byte stays 0 from
    // resize.
    for (uint32_t k = 0; k < entries; ++k) std::memcpy(&info.palette[k * 4], &raw[k * entry_size], 3);
    pos += raw.size();
  }

  // Pixels start at off_bits when it points past the header, otherwise right after the palette.
  const uint64_t data_start = off_bits >= 14 + uint64_t(hsize) ? off_bits : pos;
  if (data_start > in.size()) FailRead(path, "truncated data");
  if (std::fseek(f, long(data_start), SEEK_SET) != 0) FailRead(path, "truncated data");
  const uint64_t available = in.size() - data_start;

  if (c == kRle8 || c == kRle4) {
    // At most 128 pixels per data byte: 1000 x 1000 needs at least 7812 bytes.
    CheckDataCanHold(path, uint64_t(info.width) * info.height, available, 128);
    Announce(path, sink, info.width, info.height, PixelKind::Bgrx8);
    std::vector<uint8_t> data(available);
    if (!ReadExact(f, data.data(), data.size())) FailRead(path, "truncated data");
    sink.Begin(info.width, info.height, PixelKind::Bgrx8);
    // Rows are zeroed first because DecodeRle leaves skipped pixels unset.
    for (uint32_t y = 0; y < info.height; ++y) std::memset(sink.Row(y), 0, size_t(info.width) * 4);
    DecodeRle(info, data, sink);
    return;
  }

  // Rows are padded to 4 bytes but the last needs only its used bytes: width 3 at 24 bpp uses 9 of
  // a 12-byte stride.
  const uint64_t used = (uint64_t(info.width) * bpp + 7) / 8;
  const uint64_t stride = (uint64_t(info.width) * bpp + 31) / 32 * 4;
  if (stride * (info.height - 1) + used > available) FailRead(path, "truncated data");
  Announce(path, sink, info.width, info.height, PixelKind::Bgrx8);
  sink.Begin(info.width, info.height, PixelKind::Bgrx8);
  std::vector<uint8_t> row(stride);
  for (uint32_t r = 0; r < info.height; ++r) {
    const size_t n = r + 1 < info.height ? size_t(stride) : size_t(used);
    if (!ReadExact(f, row.data(), n)) FailRead(path, "truncated data");
    DecodeRow(info, row.data(), static_cast<uint8_t*>(sink.Row(info.top_down ? r : info.height - 1 - r)));
  }
}

void WriteBmp(const std::string& path, FILE* out, const Bgrx8View& picture) {
  const uint32_t w = picture.width, h = picture.height;
  // Rows of 3 bytes per pixel padded to 4: width 5 gives 15, rounded to 16.
  const uint32_t stride = (w * 3 + 3) & ~3u;
  const uint64_t image_size = uint64_t(stride) * h;
  uint8_t head[54] = {'B', 'M'};
  PutLe32(head + 2, uint32_t(54 + image_size));
  PutLe32(head + 10, 54);
  PutLe32(head + 14, 40);
  PutLe32(head + 18, w);
  PutLe32(head + 22, h);
  PutLe16(head + 26, 1);
  PutLe16(head + 28, 24);
  PutLe32(head + 34, uint32_t(image_size));
  PutLe32(head + 38, 2835);  // 72 dpi
  PutLe32(head + 42, 2835);
  if (std::fwrite(head, 1, sizeof head, out) != sizeof head) FailWrite(path, std::strerror(errno));
  std::vector<uint8_t> row(stride, 0);
  for (uint32_t r = 0; r < h; ++r) {
    // Written bottom-up, last picture row first, dropping each pixel's fourth byte.
    const uint8_t* src = picture.Row(h - 1 - r);
    for (uint32_t x = 0; x < w; ++x) std::memcpy(&row[size_t(x) * 3], src + size_t(x) * 4, 3);
    if (std::fwrite(row.data(), 1, stride, out) != stride) FailWrite(path, std::strerror(errno));
  }
}

}  // namespace kestrum::codecs::detail
