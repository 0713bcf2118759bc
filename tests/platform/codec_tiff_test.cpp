// TIFF layouts written with libtiff and read back: float and 16-bit samples
// become float rows, everything else 8-bit rows.
#include <tiffio.h>

#include <cstring>

#include "tests/platform/codec_support.h"

namespace codec_test {
namespace {

// One layout to write and read back. spp is samples per pixel, bits is bits per sample, and
// expected is the pixel kind the reader must report. The orientation defaults to top-left, so most
// cases need no flip.
struct TiffCase {
  const char* name;
  uint16_t spp, bits, sample_format, photometric, planar;
  uint32_t tile;  // 0: strips of 2 rows
  PixelKind expected;
  uint16_t orientation = ORIENTATION_TOPLEFT;
};

// Sample s of pixel (x, y) as a value in [0, 1.5] (some above 1).
double Value(uint32_t x, uint32_t y, int s) { return (x * 5 + y * 17 + s * 29) % 31 / 20.0; }

// The value as a 16-bit sample: unsigned 0..65535, or signed -32768..32767
// (the same steps shifted down, so low values are negative).
int32_t Sample16(double v, uint16_t sample_format) {
  // Clamps to 1.0, then truncates. v = 0.5 gives u = 32767, so it is stored as 32767 unsigned or
  // -1 signed; v = 0 gives 0 unsigned or -32768 signed.
  const int32_t u = int32_t(std::min(v, 1.0) * 65535);
  return sample_format == SAMPLEFORMAT_INT ? u - 32768 : u;
}

// Writes a w x h deflate-compressed TIFF in the case's layout, with each sample taken from Value.
void WriteTiff(const std::string& path, const TiffCase& c, uint32_t w, uint32_t h) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.spp);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bits);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, c.sample_format);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, c.planar);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(t, TIFFTAG_ORIENTATION, c.orientation);
  // With two or four samples, the last one is declared unassociated alpha, so the reader treats it
  // as an extra sample and not as colour.
  if (c.spp == 2 || c.spp == 4) {
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // In separate planes each plane holds one sample per pixel, so per_pixel is 1 and the plane
  // index chooses the sample; bytes is 1, 2, 4 or 8 for 8-, 16-, 32- and 64-bit samples.
  const bool separate = c.planar == PLANARCONFIG_SEPARATE;
  const uint32_t per_pixel = separate ? 1 : c.spp;
  const uint32_t bytes = c.bits / 8;
  auto store = [&](uint8_t* dst, uint32_t x, uint32_t y, int s) {
    const double v = Value(x, y, s);
    // Samples are copied in host byte order, which matches the native-order file opened with "w".
    // The last branch stores 8-bit samples clamped and truncated, so 0.5 becomes 127 and 1.1
    // becomes 255.
    if (c.sample_format == SAMPLEFORMAT_IEEEFP && c.bits == 32) {
      const float f = float(v);
      std::memcpy(dst, &f, 4);
    } else if (c.sample_format == SAMPLEFORMAT_IEEEFP) {
      std::memcpy(dst, &v, 8);
    } else if (c.bits == 16 && c.sample_format == SAMPLEFORMAT_INT) {
      const int16_t i = int16_t(Sample16(v, c.sample_format));
      std::memcpy(dst, &i, 2);
    } else if (c.bits == 16) {
      const uint16_t u = uint16_t(Sample16(v, c.sample_format));
      std::memcpy(dst, &u, 2);
    } else {
      *dst = uint8_t(std::min(v, 1.0) * 255);
    }
  };
  // Separate planes repeat the whole tile or strip pass once per sample, with p as the sample
  // index.
  const int planes = separate ? c.spp : 1;
  if (c.tile) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, c.tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, c.tile);
    // The buffer is always one full tile. With w = 19 and 16-pixel tiles, the second tile column
    // has only 3 columns inside the image.
    std::vector<uint8_t> buf(size_t(c.tile) * c.tile * per_pixel * bytes);
    for (int p = 0; p < planes; ++p)
      for (uint32_t ty = 0; ty < h; ty += c.tile)
        for (uint32_t tx = 0; tx < w; tx += c.tile) {
          // Zeroing before each tile keeps the padding outside the image from holding the previous
          // tile's samples.
          std::fill(buf.begin(), buf.end(), 0);
          for (uint32_t r = 0; r < c.tile && ty + r < h; ++r)
            for (uint32_t i = 0; i < c.tile && tx + i < w; ++i)
              for (uint32_t s = 0; s < per_pixel; ++s)
                store(&buf[((size_t(r) * c.tile + i) * per_pixel + s) * bytes], tx + i, ty + r, separate ? p : int(s));
          ASSERT_GE(TIFFWriteTile(t, buf.data(), tx, ty, 0, uint16_t(p)), 0);
        }
  } else {
    // Two rows per strip with h = 7 gives four strips, the last holding a single row.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
    std::vector<uint8_t> row(size_t(w) * per_pixel * bytes);
    for (int p = 0; p < planes; ++p)
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x)
          for (uint32_t s = 0; s < per_pixel; ++s)
            store(&row[(size_t(x) * per_pixel + s) * bytes], x, y, separate ? p : int(s));
        // Rows go in ascending order within each plane, so strips are produced in sequence, which
        // compressed scanline writing needs.
        ASSERT_GE(TIFFWriteScanline(t, row.data(), y, uint16_t(p)), 0);
      }
  }
  // Closing writes the directory; the file is only readable after this.
  TIFFClose(t);
}

class CodecTiff : public testing::TestWithParam<TiffCase> {};

TEST_P(CodecTiff, ReadsLayout) {
  const TiffCase& c = GetParam();
  ScratchDir dir;
  // Neither 19 nor 7 is a multiple of the 16-pixel tile, and 7 is odd for 2-row strips, so partial
  // tiles and a one-row final strip are exercised.
  const uint32_t w = 19, h = 7;
  const std::string path = dir.File("layout.tif");
  WriteTiff(path, c, w, h);
  const Decoded d = Read(path, FileFormat::Tiff);
  ASSERT_EQ(d.kind, c.expected);
  ASSERT_EQ(d.width, w);
  ASSERT_EQ(d.height, h);
  // Grey and grey-plus-alpha files must show sample 0 in all three channels. Alpha is never
  // compared, since k stops at 2.
  const bool grey = c.spp <= 2;
  // Stored bottom row first and/or right to left: read back top-left first.
  const bool flip = c.orientation == ORIENTATION_BOTLEFT || c.orientation == ORIENTATION_BOTRIGHT;
  const bool mirror = c.orientation == ORIENTATION_TOPRIGHT || c.orientation == ORIENTATION_BOTRIGHT;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        // Flipped files stored row 0 at the bottom: with h = 7, display row 0 holds what was
        // written for y = 6.
        const double v = Value(mirror ? w - 1 - x : x, flip ? h - 1 - y : y, grey ? 0 : k);
        if (c.expected == PixelKind::RgbF32) {
          // 16-bit: unsigned v x 1 / 65535, signed (v + 32768) x 1 / 65535.
          const int32_t offset = c.sample_format == SAMPLEFORMAT_INT ? 32768 : 0;
          // 1.5259022e-5 is close to 1/65535. For signed v = 0.5, the stored -1 reads as 32767 x
          // 1.5259022e-5. Float samples keep values above 1, up to 1.5, unclamped.
          const float want = c.bits == 16 ? float(Sample16(v, c.sample_format) + offset) * 1.5259022e-5f : float(v);
          ASSERT_EQ(d.Rgb(x, y)[k], want) << x << "," << y << " channel " << k;
        } else {
          // Bgrx8 keeps blue in byte 0 and red in byte 2, so RGB channel k sits at byte 2 - k.
          ASSERT_EQ(d.Pixel(x, y)[2 - k], uint8_t(std::min(v, 1.0) * 255)) << x << "," << y << " channel " << k;
        }
      }
}

constexpr uint16_t kF = SAMPLEFORMAT_IEEEFP, kU = SAMPLEFORMAT_UINT, kS = SAMPLEFORMAT_INT;
constexpr uint16_t kRgb = PHOTOMETRIC_RGB, kGrey = PHOTOMETRIC_MINISBLACK;
constexpr uint16_t kContig = PLANARCONFIG_CONTIG, kPlanes = PLANARCONFIG_SEPARATE;

// Each case's name becomes the test-name suffix. 16-bit and float layouts expect RgbF32; 8-bit
// layouts expect Bgrx8.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CodecTiff,
    testing::Values(
        TiffCase{"rgb_f32_strips", 3, 32, kF, kRgb, kContig, 0, PixelKind::RgbF32},
        TiffCase{"rgba_f32_planes_tiles", 4, 32, kF, kRgb, kPlanes, 16, PixelKind::RgbF32},
        TiffCase{"rgb_f64_tiles", 3, 64, kF, kRgb, kContig, 16, PixelKind::RgbF32},
        TiffCase{"grey_f32", 1, 32, kF, kGrey, kContig, 0, PixelKind::RgbF32},
        TiffCase{"grey_alpha_f32_planes", 2, 32, kF, kGrey, kPlanes, 0, PixelKind::RgbF32},
        TiffCase{"grey_u16", 1, 16, kU, kGrey, kContig, 0, PixelKind::RgbF32},
        TiffCase{"rgba_u16_tiles", 4, 16, kU, kRgb, kContig, 16, PixelKind::RgbF32},
        TiffCase{"grey_s16", 1, 16, kS, kGrey, kContig, 0, PixelKind::RgbF32},
        TiffCase{"rgb_s16_planes_tiles_bottom_up", 3, 16, kS, kRgb, kPlanes, 16, PixelKind::RgbF32,
                 ORIENTATION_BOTLEFT},
        TiffCase{"rgb_u8_planes", 3, 8, kU, kRgb, kPlanes, 0, PixelKind::Bgrx8},
        TiffCase{"grey_u8_tiles", 1, 8, kU, kGrey, kContig, 16, PixelKind::Bgrx8},
        TiffCase{"rgba_u8_alpha_ignored", 4, 8, kU, kRgb, kContig, 0, PixelKind::Bgrx8},
        TiffCase{"grey_alpha_u8_planes_tiles", 2, 8, kU, kGrey, kPlanes, 16, PixelKind::Bgrx8},
        TiffCase{"grey_f32_bottom_up", 1, 32, kF, kGrey, kContig, 0, PixelKind::RgbF32, ORIENTATION_BOTLEFT},
        TiffCase{"rgb_f32_tiles_bottom_right", 3, 32, kF, kRgb, kContig, 16, PixelKind::RgbF32, ORIENTATION_BOTRIGHT},
        TiffCase{"rgb_u8_bottom_up", 3, 8, kU, kRgb, kContig, 0, PixelKind::Bgrx8, ORIENTATION_BOTLEFT}),
    [](const testing::TestParamInfo<TiffCase>& p) { return std::string(p.param.name); });

// One row of signed samples, grey (spp 1) or the same value in R, G, B
// (spp 3), as a TIFF of the given byte order.
void WriteSignedRow(const std::string& path, const char* mode, uint16_t bits, uint16_t spp,
                    const std::vector<int32_t>& heights) {
  TIFF* t = TIFFOpen(path.c_str(), mode);
  ASSERT_NE(t, nullptr);
  const uint32_t w = uint32_t(heights.size());
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spp == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Only 8- or 16-bit samples are handled, so a row is w x spp bytes or twice that.
  std::vector<uint8_t> row(size_t(w) * spp * bits / 8);
  for (size_t i = 0; i < size_t(w) * spp; ++i) {
    // i / spp maps all three samples of a pixel to one height: with spp 3, i = 0, 1 and 2 all read
    // heights[0].
    const int32_t v = heights[i / spp];
    if (bits == 8) {
      // The int8 cast keeps the two's-complement byte, so -1 is stored as 0xFF.
      row[i] = uint8_t(int8_t(v));
    } else {
      // The value is copied in host order; libtiff swaps it when the mode asks for the other byte
      // order.
      const int16_t s16 = int16_t(v);
      std::memcpy(&row[i * 2], &s16, 2);
    }
  }
  ASSERT_GE(TIFFWriteScanline(t, row.data(), 0, 0), 0);
  TIFFClose(t);
}

// Signed heights (elevation data) keep their order: the lowest value reads as
// 0, the highest as the top, negative heights stay below zero heights.
// 16-bit as (v + 32768) x 1.5259022e-5 floats, 8-bit as the bytes v + 128.
TEST(CodecTiffSigned, HeightsKeepTheirOrder) {
  ScratchDir dir;
  // The extremes and the values around zero. -32768 must read as 0.0 and 32767 as 65535 x
  // 1.5259022e-5.
  const std::vector<int32_t> h16 = {-32768, -1000, -1, 0, 1, 32767};
  const std::vector<int32_t> h8 = {-128, -100, -1, 0, 1, 127};
  // The same file name is rewritten for each byte order and sample count; opening with a "w" mode
  // starts a fresh file.
  for (const char* mode : {"w", "wb", "wl"}) {  // native, big- and little-endian
    for (uint16_t spp : {1, 3}) {
      const std::string path = dir.File("dem.tif");
      WriteSignedRow(path, mode, 16, spp, h16);
      Decoded d = Read(path, FileFormat::Tiff);
      ASSERT_EQ(d.kind, PixelKind::RgbF32) << mode;
      for (uint32_t x = 0; x < h16.size(); ++x)
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(d.Rgb(x, 0)[k], float(h16[x] + 32768) * 1.5259022e-5f) << mode << " height " << h16[x];

      // The 8-bit form must read as v + 128: -128 gives 0 and 127 gives 255.
      WriteSignedRow(path, mode, 8, spp, h8);
      d = Read(path, FileFormat::Tiff);
      ASSERT_EQ(d.kind, PixelKind::Bgrx8) << mode;
      for (uint32_t x = 0; x < h8.size(); ++x)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(int(d.Pixel(x, 0)[k]), h8[x] + 128) << mode << " height " << h8[x];
    }
  }
}

}  // namespace
}  // namespace codec_test
