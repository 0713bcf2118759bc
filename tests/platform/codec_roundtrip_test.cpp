// Writes pictures with the real encoders and reads them back with the real
// decoders; checks the written files' format details.
#include <png.h>

#include <algorithm>
#include <cstring>

#include "tests/platform/codec_support.h"
#include "tests/png_samples.h"

namespace codec_test {
namespace {

struct RoundTripCase {
  FileFormat format;
  int tolerance;  // largest channel difference allowed
};

class CodecRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(CodecRoundTrip, ReadsBackWhatItWrote) {
  const auto [format, tolerance] = GetParam();
  ScratchDir dir;
  const uint32_t w = 37, h = 23;  // odd sizes: row padding, partial JPEG blocks
  const auto pattern = Pattern(w, h);
  const std::string path = dir.File(std::string("picture") + Extension(format));
  kestrum::codecs::WritePicture(path, format, View(pattern, w, h));
  const Decoded d = Read(path, format);
  // Both 8-bit formats decode to Bgrx8, four bytes per pixel in the same layout as the pattern, so
  // the bytes can be compared index by index.
  ASSERT_EQ(d.kind, PixelKind::Bgrx8);
  ASSERT_EQ(d.width, w);
  ASSERT_EQ(d.height, h);
  int worst = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Every fourth byte is the unused X byte; the decoder must leave it zero, so it is checked
    // exactly and kept out of the tolerance.
    if (i % 4 == 3) {
      EXPECT_EQ(d.bgrx[i], 0) << "X byte at " << i;
      continue;
    }
    // worst ends as the largest difference over all colour bytes, so a single pixel off by 5 fails
    // JPEG even if every other pixel is exact.
    worst = std::max(worst, std::abs(int(d.bgrx[i]) - int(pattern[i])));
  }
  EXPECT_LE(worst, tolerance);
  // The temporary file was renamed away: only the picture is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, CodecRoundTrip,
                         testing::Values(RoundTripCase{FileFormat::Bmp, 0}, RoundTripCase{FileFormat::Png, 0},
                                         RoundTripCase{FileFormat::Jpeg, 4}));

// PNG chunk lengths are big-endian, so bytes 00 00 00 0D give 13, the length of IHDR's data.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
// BMP header fields are little-endian, so bytes 36 00 00 00 give 54.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

TEST(CodecFormat, BmpIs24BitBottomUpWithPaddedRows) {
  ScratchDir dir;
  const auto pattern = Pattern(3, 2);
  const std::string path = dir.File("p.bmp");
  kestrum::codecs::WritePicture(path, FileFormat::Bmp, View(pattern, 3, 2));
  const auto b = ReadBytes(path);
  // 54 is the 14-byte file header plus the 40-byte info header; 3 pixels of 3 bytes make 9, and
  // BMP rows are padded to a multiple of 4, so 12.
  ASSERT_EQ(b.size(), 54u + 2 * 12);  // rows of 9 bytes padded to 12
  EXPECT_EQ(b[0], 'B');
  // Offset 2 holds the whole file size, offset 14 the info header size, offset 22 the signed
  // height, offset 28 bits per pixel and offset 30 the compression, where 0 means none.
  EXPECT_EQ(Le32(&b[2]), b.size());
  EXPECT_EQ(Le32(&b[14]), 40u);
  EXPECT_EQ(int32_t(Le32(&b[22])), 2);  // positive height: bottom row first
  EXPECT_EQ(b[28], 24);
  EXPECT_EQ(Le32(&b[30]), 0u);
  // First stored row is the picture's bottom row (y = 1), pixel 0 in B, G, R.
  EXPECT_EQ(0, std::memcmp(&b[54], &pattern[(1 * 3 + 0) * 4], 3));
}

TEST(CodecFormat, PngIsPlainRgbWithoutColourManagement) {
  ScratchDir dir;
  const auto pattern = Pattern(8, 8);
  const std::string path = dir.File("p.png");
  kestrum::codecs::WritePicture(path, FileFormat::Png, View(pattern, 8, 8));
  const auto b = ReadBytes(path);
  std::vector<std::string> chunks;
  // The walk starts after the 8-byte PNG signature. Each chunk is a 4-byte length, a 4-byte type,
  // its data and a 4-byte CRC, hence the step of 12 plus the length.
  for (size_t at = 8; at + 8 <= b.size();) {
    chunks.emplace_back(reinterpret_cast<const char*>(&b[at + 4]), 4);
    // IHDR's data starts at at + 8, and width and height take 8 bytes, so bit depth and colour
    // type sit at at + 16 and at + 17.
    if (chunks.size() == 1) {
      EXPECT_EQ(b[at + 16], 8);  // bit depth
      EXPECT_EQ(b[at + 17], 2);  // colour type RGB
    }
    at += 12 + Be32(&b[at]);
  }
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks.front(), "IHDR");
  EXPECT_EQ(chunks.back(), "IEND");
  // These four are the PNG colour-management chunks.
  for (const char* unwanted : {"gAMA", "sRGB", "iCCP", "cHRM"})
    EXPECT_EQ(std::count(chunks.begin(), chunks.end(), unwanted), 0) << unwanted;
}

TEST(CodecFormat, JpegIsQuality100WithoutChromaSubsampling) {
  ScratchDir dir;
  const auto pattern = Pattern(16, 16);
  const std::string path = dir.File("p.jpg");
  kestrum::codecs::WritePicture(path, FileFormat::Jpeg, View(pattern, 16, 16));
  const auto b = ReadBytes(path);
  int frames = 0, tables = 0;
  // Starting after the 2-byte start-of-image marker, each segment is FF, a marker byte and a
  // big-endian length that counts its own two bytes, so the next segment is at at + 2 + length.
  for (size_t at = 2; at + 4 <= b.size() && b[at] == 0xFF;) {
    const uint8_t marker = b[at + 1];
    const size_t length = size_t(b[at + 2]) << 8 | b[at + 3];
    const uint8_t* seg = &b[at + 4];
    // In a baseline frame header seg[5] follows precision (1 byte), height and width (2 each).
    // Each component then takes 3 bytes: id, sampling factors, table; 0x11 is 1x1, i.e. no
    // subsampling.
    if (marker == 0xC0) {
      ++frames;
      ASSERT_EQ(seg[5], 3);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(seg[6 + c * 3 + 1], 0x11) << "component " << c;
    } else if (marker == 0xDB) {
      // With 8-bit entries each table is one precision/id byte plus 64 values, 65 bytes. length -
      // 2 is the payload, and k starts at 1 to skip the id byte.
      for (size_t i = 0; i + 65 <= length - 2; i += 65, ++tables)
        for (int k = 1; k <= 64; ++k) EXPECT_EQ(seg[i + k], 1) << "quality 100 quantises by 1";
    } else if (marker == 0xDA) {
      // Entropy-coded scan data follows, which this length walk cannot step over.
      break;
    }
    at += 2 + length;
  }
  EXPECT_EQ(frames, 1);
  EXPECT_GE(tables, 2);
}

// 16-bit PNGs are read as floats, each channel times 1/65535.
TEST(CodecPng, SixteenBitPicturesReadAsFloats) {
  ScratchDir dir;
  struct Case {
    uint32_t format;
    int channels;
  };
  for (const Case c : {Case{PNG_FORMAT_LINEAR_RGB, 3}, Case{PNG_FORMAT_LINEAR_Y, 1}}) {
    const uint32_t w = 5, h = 3;
    std::vector<uint16_t> values(size_t(w) * h * c.channels);
    // Products past 65535 wrap on the cast to uint16_t. values[0] is set to 65535 so that the top
    // of the range is covered.
    for (size_t i = 0; i < values.size(); ++i) values[i] = uint16_t(i * 4099 + 1);
    values[0] = 65535;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = c.format;
    const std::string path = dir.File("deep.png");
    // Row stride 0 asks libpng for tightly packed rows; on failure image.message says why.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, values.data(), 0, nullptr)) << image.message;
    const Decoded d = Read(path, FileFormat::Png);
    ASSERT_EQ(d.kind, PixelKind::RgbF32);
    ASSERT_EQ(d.width, w);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) {
          // Single-channel files repeat their one sample in all three output channels. The
          // constant is about 1/65535, so 65535 maps to about 1.0.
          const uint16_t v = values[(size_t(y) * w + x) * c.channels + (c.channels == 1 ? 0 : k)];
          EXPECT_EQ(d.Rgb(x, y)[k], float(v) * 1.5259022e-5f) << x << "," << y << " channel " << k;
        }
  }
}

// RGBA rows made on demand: asked for once each, top row first, written as
// they are (8-bit and native 16-bit samples), without colour-management
// chunks; other formats and depths are refused before a file is made.
TEST(CodecPng, RgbaPicturesKeepEverySample) {
  ScratchDir dir;
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    const uint32_t w = 7, h = 5;
    // next counts the calls, and in_order stays true only while each call asks for y equal to that
    // count. One row buffer of each width is reused, so each returned row is overwritten by the
    // next call.
    struct Rows {
      int bits;
      uint32_t w, next = 0;
      bool in_order = true;
      std::vector<uint16_t> wide;
      std::vector<uint8_t> narrow;
      static uint16_t Sample(uint32_t x, uint32_t y, int c, int bits) {
        const uint32_t v = x * 9173 + y * 40503 + uint32_t(c) * 21011 + 7;
        // For x = y = c = 0 this gives 7 at both depths; 8-bit keeps the low byte and 16-bit the
        // low 16 bits.
        return uint16_t(bits == 8 ? v % 256 : v % 65536);
      }
      static const void* Make(void* context, uint32_t y) {
        auto* self = static_cast<Rows*>(context);
        // Once in_order is false the && skips next++, so the later count check also fails after
        // any out-of-order request.
        self->in_order = self->in_order && y == self->next++;
        for (uint32_t x = 0; x < self->w; ++x)
          for (int c = 0; c < 4; ++c) {
            self->wide[x * 4 + c] = Sample(x, y, c, self->bits);
            self->narrow[x * 4 + c] = uint8_t(Sample(x, y, c, self->bits));
          }
        // Returns the buffer matching the depth; the writer reads it as 8-bit or 16-bit samples.
        return self->bits == 8 ? static_cast<const void*>(self->narrow.data()) : self->wide.data();
      }
    } rows{bits, w, 0, true, std::vector<uint16_t>(w * 4), std::vector<uint8_t>(w * 4)};
    kestrum::codecs::Rgba4View view;
    view.width = w;
    view.height = h;
    view.bits = bits;
    view.row = Rows::Make;
    view.context = &rows;
    const std::string path = dir.File("rgba.png");
    kestrum::codecs::WriteAlphaPicture(path, FileFormat::Png, view);
    EXPECT_TRUE(rows.in_order);
    // h calls in all means each row was asked for exactly once.
    EXPECT_EQ(rows.next, h);
    PngSamples got;
    ASSERT_TRUE(ReadPngSamples(path, &got));
    EXPECT_EQ(got.colour_type, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(got.bit_depth, bits);
    ASSERT_EQ(got.samples.size(), size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c)
          ASSERT_EQ(got.samples[(size_t(y) * w + x) * 4 + c], Rows::Sample(x, y, c, bits)) << x << "," << y;
    const auto b = ReadBytes(path);
    // A raw byte search of the chunk names is enough here, since the file has no text chunks
    // holding those names.
    for (const char* unwanted : {"gAMA", "sRGB", "iCCP", "cHRM"})
      EXPECT_EQ(std::search(b.begin(), b.end(), unwanted, unwanted + 4), b.end()) << unwanted;
    // The program's reader drops alpha.
    const Decoded d = Read(path, FileFormat::Png);
    EXPECT_EQ(d.kind, bits == 8 ? PixelKind::Bgrx8 : PixelKind::RgbF32);
  }
  // The zeroed static row of 8 bytes covers 2 pixels of 4 samples at 8 bits.
  kestrum::codecs::Rgba4View view;
  view.width = 2;
  view.height = 2;
  view.row = [](void*, uint32_t) -> const void* {
    static const uint8_t row[8] = {};
    return row;
  };
  const struct {
    FileFormat format;
    int bits;
    uint32_t width;
  } refused[] = {{FileFormat::Tiff, 8, 2},
                 {FileFormat::Bmp, 8, 2},
                 {FileFormat::Png, 12, 2},
                 {FileFormat::Png, 8, 0},
                 {FileFormat::Png, 8, kestrum::codecs::kMaxSide + 1}};
  for (const auto& r : refused) {
    view.bits = r.bits;
    view.width = r.width;
    EXPECT_THROW(kestrum::codecs::WriteAlphaPicture(dir.File("no.png"), r.format, view), PictureError);
    // The refusal must come before the file is opened.
    EXPECT_FALSE(fs::exists(dir.File("no.png")));
  }
}

// A row source that fails half-way: its error passes through, the map that
// was there stays as it was, and the encoder's state is released (the
// sanitizer build reports a leak otherwise).
TEST(CodecPng, RowSourceFailureKeepsTheOldFile) {
  ScratchDir dir;
  const std::string path = dir.File("kept.png");
  // Three bytes that are not a PNG; only their survival is checked.
  WriteBytes(path, {'o', 'l', 'd'});
  kestrum::codecs::Rgba4View view;
  view.width = 4;
  view.height = 6;
  view.row = [](void*, uint32_t y) -> const void* {
    static const uint8_t row[16] = {};
    // Rows 0 to 2 are produced before the source fails on row 3 of 6.
    if (y == 3) throw std::runtime_error("row source failed");
    return row;
  };
  // The source's own exception type arrives, not a PictureError.
  EXPECT_THROW(kestrum::codecs::WriteAlphaPicture(path, FileFormat::Png, view), std::runtime_error);
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // Only kept.png remains, so no temporary file was left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace codec_test
