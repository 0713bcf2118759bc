// Picture files through textures: extension rules, trimming, bottom-row-first
// storage, float and 16-bit pictures, the save conversion, and errors passing
// through with the file's name.
#include <gtest/gtest.h>

#include <limits>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/imageio/zt_imageio.h"
#include "tests/png_samples.h"
#include "tests/temp_dir_test.h"
#include "platform/codecs/kc_codecs.h"
#include "viewport/wgdi_bitmap.h"

namespace {

namespace fs = std::filesystem;
using kestrum::codecs::PictureError;

// Folder of the checked-in test pictures. The trailing slash lets a bare file name be appended
// directly, as in kData + "grey32f.tif".
const std::string kData = std::string(KESTRUM_TEST_DATA) + "/pictures/";

// Deleter that lets std::unique_ptr hand textures back to ZTAppTexture2D_Release. A texture is
// then released even when an ASSERT leaves the test early.
struct Release {
  void operator()(_ZTAPP_TEXTURE2D* t) const { ZTAppTexture2D_Release(t); }
};
using Texture = std::unique_ptr<_ZTAPP_TEXTURE2D, Release>;

// Copies each char into one wide character of the same code. Plain ASCII paths come through
// unchanged.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Loads through the program's own entry and expects 0, with the path in the failure message.
// Because this is an EXPECT and not an ASSERT, a failed load still returns, holding whatever
// pointer the call left.
Texture Load(const std::string& path) {
  _ZTAPP_TEXTURE2D* t = nullptr;
  EXPECT_EQ(ZTAppImageIO_LoadFromFileW(&t, Wide(path).c_str()), 0) << path;
  return Texture(t);
}

// Entries counts what sits directly in dir_, the folder these tests save into. Tests use it to
// check that a batch of saves produced exactly the expected files, or none at all.
class ImageIO : public TempDirTest {
 protected:
  size_t Entries() const { return size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
};

// An 8-bit texture whose pixel (x, y) is (x * 40, y * 60, 200 - x - y).
Texture MakeU8(uint32_t w, uint32_t h) {
  // Pixels are packed three bytes each, row after row with no padding. The uint8_t casts wrap: at
  // x = 7, x * 40 = 280 becomes 24, so 64-wide pictures repeat their red pattern.
  Texture t(ZTAppTexture2D_Create(nullptr, w, h, ZTAPP_TEXTURE2D_RGB_U8));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = t->pixels + (size_t(y) * w + x) * 3;
      p[0] = uint8_t(x * 40), p[1] = uint8_t(y * 60), p[2] = uint8_t(200 - x - y);
    }
  return t;
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// byte_size counts 16 bytes beyond the pixels (a 2 x 1 RGB 8-bit texture has byte_size 16 + 6), so
// only the pixel bytes are compared. Null on either side compares unequal.
bool SamePixels(const _ZTAPP_TEXTURE2D* a, const _ZTAPP_TEXTURE2D* b) {
  return a && b && a->byte_size == b->byte_size && a->width == b->width && a->height == b->height &&
         a->format == b->format && std::memcmp(a->pixels, b->pixels, a->byte_size - 16) == 0;
}

// The count of formats the loader reports.
TEST_F(ImageIO, SupportFormatsIsSeven) { EXPECT_EQ(ZTAppImageIO_SupportFormats(), 7); }

// The decoder is chosen by the name's last three or four characters, without
// regard to case and with no dot needed; trailing line breaks and spaces go.
TEST_F(ImageIO, ExtensionRulesPickTheDecoder) {
  // A 5-pixel width is checked after each load, so a decoder that returned some other picture
  // would show.
  const Texture picture = MakeU8(5, 4);
  // A file written by one encoder only loads through the matching decoder.
  const struct {
    const char* saved_as;
    const char* loaded_as;  // the same file, the name trimmed or not
  } cases[] = {{"a.PNG", "a.PNG"}, {"b.Bmp", "b.Bmp"},     {"c.JPG", "c.JPG"},      {"d.JPEG", "d.JPEG"},
               {"epng", "epng"},   {"f.png", "f.png  \n"}, {"g.bmp", "g.bmp\r\n "}, {"h.jpg \n", "h.jpg"}};
  // Each name is saved and then loaded. A wrong decoder pick fails the load, because every file
  // holds one encoder's bytes.
  for (const auto& c : cases) {
    ASSERT_EQ(ZTAppImageIO_SaveToFileW(picture.get(), Wide(File(c.saved_as)).c_str()), 0) << c.saved_as;
    _ZTAPP_TEXTURE2D* t = nullptr;
    ASSERT_EQ(ZTAppImageIO_LoadFromFileW(&t, Wide(File(c.loaded_as)).c_str()), 0) << c.loaded_as;
    Texture loaded(t);
    EXPECT_EQ(loaded->format, uint32_t(ZTAPP_TEXTURE2D_RGB_U8));
    EXPECT_EQ(loaded->width, 5u);
  }
  // One file per case proves the save trims its name: "h.jpg \n" was written as h.jpg and not
  // under a name with a trailing space and line break.
  EXPECT_EQ(Entries(), std::size(cases));
  // TIFF by .tiff and .TIF.
  for (const char* name : {"h.tiff", "h.TIF"}) {
    // copy_file refuses an existing target, so the two names must differ. Both load as the float
    // format through the TIFF decoder.
    fs::copy_file(kData + "grey32f.tif", File(name));
    EXPECT_EQ(Load(File(name))->format, uint32_t(ZTAPP_TEXTURE2D_RGB_F32)) << name;
  }
}

// The first number is the length of the recognised save extension (0 when the save does not handle
// it). The second is the name's length after trailing blanks go. For "a.JPEG \r\n", 9 characters
// trim to 6 and "JPEG" gives 4.
TEST(ImageIOName, SaveExtensionAsTheSaveJudgesIt) {
  const struct {
    const wchar_t* name;
    size_t ext, trimmed;
  } cases[] = {
      {L"a.png", 3, 5}, {L"a.JPEG \r\n", 4, 6}, {L"abmp", 3, 4}, {L"a.jpg", 3, 5},
      {L"a.tif", 0, 5}, {L"a.gif", 0, 5},       {L"p", 0, 1},    {L"  ", 0, 0},
  };
  for (const auto& c : cases) {
    // 99 is a marker: it shows the trimmed length is written even when the extension is refused.
    size_t trimmed = 99;
    // The wide name is streamed as a pointer, since gtest messages take narrow text.
    EXPECT_EQ(ZTAppImageIO__SaveExtension(c.name, &trimmed), c.ext) << static_cast<const void*>(c.name);
    EXPECT_EQ(trimmed, c.trimmed);
  }
  // Null name and null output give 0 rather than a crash.
  EXPECT_EQ(ZTAppImageIO__SaveExtension(nullptr, nullptr), 0u);
}

TEST_F(ImageIO, UnhandledNamesReturnMinusOneWithoutTouchingFiles) {
  const Texture picture = MakeU8(2, 2);
  // The sentinel is only compared, never dereferenced. It shows a refused load leaves the caller's
  // pointer as it was.
  _ZTAPP_TEXTURE2D* sentinel = reinterpret_cast<_ZTAPP_TEXTURE2D*>(0x1234);
  // "p \n" trims to the one-letter "p", and "\n\n\n" trims to nothing. Neither has room for an
  // extension.
  for (const std::wstring& name : {Wide(File("missing.gif")), Wide(File("noextension")), std::wstring(L"a"),
                                   std::wstring(L"p \n"), std::wstring(L"\n\n\n")}) {
    _ZTAPP_TEXTURE2D* out = sentinel;
    EXPECT_EQ(ZTAppImageIO_LoadFromFileW(&out, name.c_str()), -1);
    EXPECT_EQ(out, sentinel);
  }
  EXPECT_EQ(ZTAppImageIO_LoadFromFileW(nullptr, nullptr), -1);
  // TIFF and GIF are refused by the plain save, with or without a name that could be trimmed.
  for (const char* name : {"n.tif", "n.tiff", "n.gif", "n"})
    EXPECT_EQ(ZTAppImageIO_SaveToFileW(picture.get(), Wide(File(name)).c_str()), -1) << name;
  EXPECT_EQ(ZTAppImageIO_SaveToFileW(nullptr, Wide(File("n.png")).c_str()), -1);
  EXPECT_EQ(ZTAppImageIO_SaveToFileW(picture.get(), nullptr), -1);
  // No refused call, load or save, has left a file behind.
  EXPECT_EQ(Entries(), 0u);
}

// A 3 x 2 BMP written by hand: row 0 of the texture is the picture's bottom
// row, and saving it as BMP reproduces the file.
TEST_F(ImageIO, BmpIsStoredBottomRowFirstAndSavesBack) {
  // Each 3-pixel row takes 9 bytes plus 3 padding bytes, to reach a multiple of four. The rows
  // follow the header as the inline comments mark them.
  const uint8_t file[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                          40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0,
                          0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          // bottom row: B, G, R x 3 + padding
                          1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,
                          // top row
                          10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
  const std::string path = File("small.bmp");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
  const Texture t = Load(path);
  ASSERT_EQ(t->width, 3u);
  ASSERT_EQ(t->height, 2u);
  ASSERT_EQ(t->format, uint32_t(ZTAPP_TEXTURE2D_RGB_U8));
  // Each file triple B, G, R becomes R, G, B, and the rows keep the file's order. So texture row 0
  // starts with the bottom row's 1, 2, 3 read as 3, 2, 1, and the padding is dropped.
  const uint8_t expected[] = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16};
  EXPECT_EQ(std::memcmp(t->pixels, expected, sizeof expected), 0);
  const std::string again = File("again.bmp");
  // Saving the loaded texture as BMP must write the same row order and padding back.
  ASSERT_EQ(ZTAppImageIO_SaveToFileW(t.get(), Wide(again).c_str()), 0);
  std::vector<uint8_t> written = Bytes(again);
  ASSERT_EQ(written.size(), sizeof file);
  // Our header says 72 dpi and the exact image size; the pixels are the same.
  EXPECT_EQ(std::memcmp(written.data() + 54, file + 54, sizeof file - 54), 0);
}

// A 7 x 5 picture has an odd row width, so BMP rows need padding.
TEST_F(ImageIO, EightBitTexturesRoundTripThroughEveryFormat) {
  const Texture picture = MakeU8(7, 5);
  for (const char* name : {"r.bmp", "r.png", "r.jpg"}) {
    ASSERT_EQ(ZTAppImageIO_SaveToFileW(picture.get(), Wide(File(name)).c_str()), 0);
    const Texture back = Load(File(name));
    ASSERT_EQ(back->byte_size, picture->byte_size);
    int worst = 0;
    for (size_t i = 0; i < picture->byte_size - 16; ++i)
      worst = std::max(worst, std::abs(int(back->pixels[i]) - int(picture->pixels[i])));
    // BMP and PNG must be exact. JPEG is lossy, so each byte may move by up to 4.
    EXPECT_LE(worst, std::string(name) == "r.jpg" ? 4 : 0) << name;
  }
}

// Float channels are clamped and truncated to bytes: the flat normal
// (0.5, 0.5, 1.0) becomes (127, 127, 255).
TEST_F(ImageIO, FloatTexturesSaveAsClampedBytes) {
  // Expected bytes follow channel * 255, clamped to [0, 255] and truncated: 0.5 gives 127.5 and
  // then 127, -0.5 gives 0, 2.0 gives 255, and 0.25 gives 63.75 and then 63.
  Texture t(ZTAppTexture2D_Create(nullptr, 2, 1, ZTAPP_TEXTURE2D_RGB_F32));
  const float values[] = {0.5f, 0.5f, 1.0f, -0.5f, 2.0f, 0.25f};
  std::memcpy(t->pixels, values, sizeof values);
  ASSERT_EQ(ZTAppImageIO_SaveToFileW(t.get(), Wide(File("n.png")).c_str()), 0);
  const Texture back = Load(File("n.png"));
  const uint8_t expected[] = {127, 127, 255, 0, 255, 63};
  // The file reads back as 8-bit RGB: 16 bytes beyond the pixels plus 6 pixel bytes.
  ASSERT_EQ(back->byte_size, 16u + sizeof expected);
  EXPECT_EQ(std::memcmp(back->pixels, expected, sizeof expected), 0);
  // Grey textures save as grey.
  Texture grey(ZTAppTexture2D_Create(nullptr, 1, 1, ZTAPP_TEXTURE2D_GRY_F32));
  const float g = 0.5f;
  std::memcpy(grey->pixels, &g, 4);
  ASSERT_EQ(ZTAppImageIO_SaveToFileW(grey.get(), Wide(File("g.bmp")).c_str()), 0);
  const uint8_t mid[] = {127, 127, 127};
  EXPECT_EQ(std::memcmp(Load(File("g.bmp"))->pixels, mid, 3), 0);
}

// Every pixel is converted on its own, whatever the texture's size: a flat
// normal beside steep ones still saves as (127, 127, 255), with no blend of
// its neighbours tipping a channel over a byte step.
TEST_F(ImageIO, FloatPixelsConvertOnTheirOwnAtAnySize) {
  // 7 x 99 is an odd size with a checkerboard of flat and steep normals. A conversion that mixed
  // neighbouring pixels, or handled widths or row counts in blocks, would change some bytes.
  const uint32_t w = 7, h = 99;
  Texture t(ZTAppTexture2D_Create(nullptr, w, h, ZTAPP_TEXTURE2D_RGB_F32));
  float* px = reinterpret_cast<float*>(t->pixels);
  const float flat[3] = {0.5f, 0.5f, 1.0f}, steep[3] = {1.0f, 1.0f, 0.0f};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) std::memcpy(px + (size_t(y) * w + x) * 3, (x + y) % 2 ? steep : flat, 12);
  for (const char* name : {"c.png", "c.bmp"}) {
    ASSERT_EQ(ZTAppImageIO_SaveToFileW(t.get(), Wide(File(name)).c_str()), 0);
    const Texture back = Load(File(name));
    ASSERT_EQ(back->byte_size, 16 + w * h * 3);
    int wrong = 0;
    // The loaded file keeps the texture's row order, so each byte is matched against the scalar
    // conversion of the same float.
    for (size_t i = 0; i < size_t(w) * h * 3; ++i) wrong += back->pixels[i] != ZT_Clr_X_F32_to_X_U8(px[i]);
    EXPECT_EQ(wrong, 0) << name;
    // Pixel (0, 0) has x + y = 0 and so is flat: 0.5 gives 127 and 1.0 gives 255.
    EXPECT_EQ(back->pixels[0], 127);
    EXPECT_EQ(back->pixels[2], 255);
  }
}

// A float picture saved from a row source is byte for byte the texture's
// save; rows are asked for once each in the file's order (BMP from the bottom).
TEST_F(ImageIO, RowSourceSavesAsTheTextureSaves) {
  // Values run from -0.1 to 1.1 (36 / 30 - 0.1), so clamping at both ends is part of the
  // comparison.
  const uint32_t w = 13, h = 9;
  Texture t(ZTAppTexture2D_Create(nullptr, w, h, ZTAPP_TEXTURE2D_RGB_F32));
  float* px = reinterpret_cast<float*>(t->pixels);
  for (size_t i = 0; i < size_t(w) * h * 3; ++i) px[i] = float(i % 37) / 30.0f - 0.1f;
  struct Source {
    const _ZTAPP_TEXTURE2D* texture;
    std::vector<uint32_t> asked;
    // y counts file rows from the top. The callback turns it into texture row height - 1 - y,
    // because texture row 0 is the picture's bottom. Every request is recorded, to check the order
    // and that each row is asked for once.
    static const float* Row(void* context, uint32_t y) {
      auto* self = static_cast<Source*>(context);
      self->asked.push_back(y);
      const _ZTAPP_TEXTURE2D* tex = self->texture;
      return reinterpret_cast<const float*>(tex->pixels) + size_t(tex->height - 1 - y) * tex->width * 3;
    }
  };
  for (const char* ext : {"bmp", "png", "jpg"}) {
    SCOPED_TRACE(ext);
    const std::wstring rows_name = Wide(File(std::string("rows.") + ext));
    Source source{t.get(), {}};
    // The row-source save takes only the name, the size and the callback, with no texture, and
    // must give the same file bytes as the texture save.
    ASSERT_EQ(ZTAppImageIO__SaveRgbRowsW(rows_name.c_str(), w, h, Source::Row, &source), 0);
    ASSERT_EQ(ZTAppImageIO_SaveToFileW(t.get(), Wide(File(std::string("texture.") + ext)).c_str()), 0);
    EXPECT_EQ(Bytes(File(std::string("rows.") + ext)), Bytes(File(std::string("texture.") + ext)));
    // 1 for BMP, which stores rows from the bottom, and 0 for PNG and JPEG.
    const int bottom_first = ZTAppImageIO__SaveBottomFirstW(rows_name.c_str());
    EXPECT_EQ(bottom_first, std::string(ext) == "bmp" ? 1 : 0);
    ASSERT_EQ(source.asked.size(), size_t(h));
    // With h = 9, BMP must ask for y = 8, 7, ..., 0, and the others for 0, 1, ..., 8.
    for (uint32_t k = 0; k < h; ++k) EXPECT_EQ(source.asked[k], bottom_first ? h - 1 - k : k);
  }
  Source none{t.get(), {}};
  // Refused are an unsupported name, a zero width and a null callback. Each returns -1 before any
  // row is asked for.
  EXPECT_EQ(ZTAppImageIO__SaveRgbRowsW(Wide(File("x.tif")).c_str(), w, h, Source::Row, &none), -1);
  EXPECT_EQ(ZTAppImageIO__SaveRgbRowsW(Wide(File("x.png")).c_str(), 0, h, Source::Row, &none), -1);
  EXPECT_EQ(ZTAppImageIO__SaveRgbRowsW(Wide(File("x.png")).c_str(), w, h, nullptr, &none), -1);
  EXPECT_TRUE(none.asked.empty());
  // Names the row save does not handle report 0.
  EXPECT_EQ(ZTAppImageIO__SaveBottomFirstW(Wide(File("x.tif")).c_str()), 0);
}

// The generated 64 x 48 height field: h at file row y (0 = top) and column x.
double Height(uint32_t x, uint32_t y) {
  // A linear ramp from 1.5 at the top row (y = 0) to -0.25 at the bottom (y = 47), plus a bump of
  // height 0.2 centred on (40, 12). At (40, 0) the value is about 1.5 + 0.2 * exp(-3.6), about
  // 1.5055. At (0, 47) it stays near -0.25.
  return 1.5 - 1.75 * y / 47 + 0.2 * std::exp(-((x - 40.0) * (x - 40.0) + (y - 12.0) * (y - 12.0)) / 40);
}

// Float TIFFs (grey, RGB tiled big-endian, RGBA with Deflate and the float
// predictor) keep their values, also above 1 and below 0; texture row 0 is
// the picture's bottom row. 16-bit TIFFs become floats too.
TEST_F(ImageIO, FloatAndSixteenBitTiffsKeepTheirValuesBottomRowFirst) {
  const struct {
    const char* file;
    bool grey;
    bool deep16;
  } cases[] = {{"grey32f.tif", true, false},
               {"rgb32f_be_tiled.tif", false, false},
               {"rgba32f_deflate_pred3.tif", false, false},
               {"grey16.tif", true, true}};
  for (const auto& c : cases) {
    const Texture t = Load(kData + c.file);
    ASSERT_EQ(t->format, uint32_t(ZTAPP_TEXTURE2D_RGB_F32)) << c.file;
    ASSERT_EQ(t->width, 64u);
    ASSERT_EQ(t->height, 48u);
    const float* px = reinterpret_cast<const float*>(t->pixels);
    double worst = 0;
    for (uint32_t row = 0; row < 48; ++row)
      for (uint32_t x = 0; x < 64; ++x) {
        // Texture row 0 holds file row 47, so the expected value is read with the row flipped.
        const double h = Height(x, 47 - row);
        // Grey files give h in all three channels. The colour fixtures are expected to hold h, h /
        // 2 and 1 - h.
        const double rgb[3] = {h, c.grey ? h : h / 2, c.grey ? h : 1 - h};
        for (int k = 0; k < 3; ++k) {
          // 16-bit files are expected to hold h / 1.5 clamped to [0, 1]. Values above 1.5 or below
          // 0 are flattened there.
          const double want = c.deep16 ? std::clamp(rgb[k] / 1.5, 0.0, 1.0) : rgb[k];
          worst = std::max(worst, std::abs(px[(size_t(row) * 64 + x) * 3 + k] - want));
        }
      }
    // 16-bit samples may be off by two steps of 1 / 65535. Floats must match to 1e-6.
    EXPECT_LE(worst, c.deep16 ? 2.0 / 65535 : 1e-6) << c.file;
    if (!c.deep16) {
      // Index (47 * 64 + 40) * 3 is the top file row at column 40, about 1.5055. px[0] is the
      // bottom-left pixel, about -0.25.
      EXPECT_GT(px[(47 * 64 + 40) * 3], 1.0f) << "top row stays above 1";
      EXPECT_LT(px[0], 0.0f) << "bottom row below 0";
    }
  }
}

// A big-endian TIFF of signed 16-bit heights (elevation data), built byte by
// byte: heights h become (h + 32768) / 65535 in all three channels, so their
// order is kept and negative heights stay below zero; bottom row first.
TEST_F(ImageIO, SignedSixteenBitTiffKeepsTheOrderOfHeights) {
  // The picture's top row holds the three lowest heights, so flipping the rows changes which
  // values sit at texture row 0.
  const int16_t top[3] = {-32768, -1, 0}, bottom[3] = {1, 1000, 32767};
  // "MM" marks a big-endian TIFF, followed by 42 and the first directory's offset, 8.
  std::vector<uint8_t> f = {'M', 'M', 0, 42, 0, 0, 0, 8};
  auto put16 = [&](uint32_t v) { f.insert(f.end(), {uint8_t(v >> 8), uint8_t(v)}); };
  auto put32 = [&](uint32_t v) {
    put16(v >> 16);
    put16(v & 0xFFFF);
  };
  // The strip starts after the 8-byte header, the 2-byte entry count, ten 12-byte entries and the
  // 4-byte next-directory offset: 8 + 2 + 120 + 4 = 134.
  const uint32_t entries = 10, data = 8 + 2 + entries * 12 + 4;
  // Tag, type (3 = SHORT, 4 = LONG), count 1, value.
  const uint32_t ifd[entries][3] = {{256, 3, 3}, {257, 3, 2}, {258, 3, 16}, {259, 3, 1}, {262, 3, 1}, {273, 4, data},
                                    {277, 3, 1}, {278, 3, 2}, {279, 4, 12}, {339, 3, 2}};  // 339 SampleFormat 2: signed
  // Each entry is written as tag, type, count 1 and a 4-byte value field.
  put16(entries);
  for (const auto& e : ifd) {
    put16(e[0]);
    put16(e[1]);
    put32(1);
    // In a big-endian file a SHORT is left-justified in its 4-byte field, so the value shifts up
    // 16 bits.
    put32(e[1] == 3 ? e[2] << 16 : e[2]);  // a SHORT sits in the field's first two bytes
  }
  // A next-directory offset of 0 ends the list after one picture.
  put32(0);
  for (const int16_t v : top) put16(uint16_t(v));
  for (const int16_t v : bottom) put16(uint16_t(v));
  // Two rows of three 2-byte samples: 12 bytes after offset 134.
  ASSERT_EQ(f.size(), data + 12);
  const std::string path = File("dem.tif");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));

  const Texture t = Load(path);
  ASSERT_EQ(t->format, uint32_t(ZTAPP_TEXTURE2D_RGB_F32));
  ASSERT_EQ(t->width, 3u);
  ASSERT_EQ(t->height, 2u);
  const float* px = reinterpret_cast<const float*>(t->pixels);
  // Texture row 0 is the file's second row, the bottom one.
  const int16_t* rows[2] = {bottom, top};
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 3; ++x) {
      // 1.5259022e-5 is close to 1 / 65535. Height -1 gives 32767 * 1.5259022e-5, just under 0.5.
      // Height 32767 gives 65535 steps, which is about 1.
      const float want = float(rows[row][x] + 32768) * 1.5259022e-5f;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(px[(row * 3 + x) * 3 + k], want) << "row " << row << " x " << x;
    }
  // The heights in rising order: the top row's three, then the bottom row's.
  const int rising[6] = {3, 4, 5, 0, 1, 2};
  for (int i = 1; i < 6; ++i) EXPECT_GT(px[rising[i] * 3], px[rising[i - 1] * 3]);
  // px[9] is texture pixel 3, the first top-row height.
  EXPECT_EQ(px[3 * 3], 0.0f);                   // -32768, the lowest
  // px[6] is texture pixel 2, the last bottom-row height.
  EXPECT_EQ(px[2 * 3], 65535 * 1.5259022e-5f);  // 32767, the highest
}

TEST_F(ImageIO, BmpReaderMatchesReferenceRendering) {
  // A 4-bit palette BMP with run-length rows must decode to the same pixels as its PNG rendering.
  // A null from either load makes SamePixels false.
  EXPECT_TRUE(SamePixels(Load(kData + "pal4rle.bmp").get(), Load(kData + "pal4rle.png").get()));
}

TEST_F(ImageIO, ErrorsPassThroughNamingTheFile) {
  const std::string path = File("heights.png");
  // The .png name selects the PNG decoder, which then meets text and raises the error.
  std::ofstream(path) << "this is not a picture\n";
  _ZTAPP_TEXTURE2D* sentinel = reinterpret_cast<_ZTAPP_TEXTURE2D*>(0x1234);
  _ZTAPP_TEXTURE2D* out = sentinel;
  try {
    // The name's trailing blanks are trimmed, and the message names the trimmed path.
    ZTAppImageIO_LoadFromFileW(&out, Wide(path + " \n").c_str());
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot read " + path + ": not a PNG file");
  }
  // The error leaves the caller's pointer untouched.
  EXPECT_EQ(out, sentinel);

  const Texture picture = MakeU8(2, 2);
  // The folder does not exist, so opening the file fails. The message ends with the system's text
  // for that error.
  const std::string missing = File("no-such-folder/normal.png");
  try {
    ZTAppImageIO_SaveToFileW(picture.get(), Wide(missing).c_str());
    ADD_FAILURE() << "no error";
  } catch (const PictureError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + missing + ": No such file or directory");
  }
}

TEST_F(ImageIO, NonAsciiNamesAreWrittenAsUtf8) {
  const Texture picture = MakeU8(3, 3);
  // The wide name holds ö and a CJK character.
  const std::wstring name = Wide(dir_.string()) + L"/h\u00f6he\u6df1.png";
  ASSERT_EQ(ZTAppImageIO_SaveToFileW(picture.get(), name.c_str()), 0);
  // On disk the name is the UTF-8 bytes of those characters: C3 B6 for ö and E6 B7 B1 for the CJK
  // one.
  EXPECT_TRUE(fs::exists(dir_ / "h\xc3\xb6he\xe6\xb7\xb1.png"));
  _ZTAPP_TEXTURE2D* t = nullptr;
  // Loading by the same wide name must find the file the save created.
  ASSERT_EQ(ZTAppImageIO_LoadFromFileW(&t, name.c_str()), 0);
  Texture back(t);
  EXPECT_TRUE(SamePixels(back.get(), picture.get()));
}

}  // namespace

namespace {

// The rows a save writes, vector and scalar: the same bytes for every kind of
// float (in range, 0 and 1, -0, negative, above 1, NaN, infinities), for
// widths with and without a remainder of eight.
TEST(ImageIORows, VectorByteRowsMatchTheScalarRule) {
  // The current SIMD level is kept, so each row can be built once at that level and once at level
  // 0, the scalar rule, and the level restored after each texture.
  const uint32_t level = ZTAppTexture2D__SimdLevel_Get();
  // clang-format off
  const float specials[] = {0.0f, -0.0f, 1.0f, 0.5f, 0.999999f, 1.000001f, -1e-30f, 1e30f, -5.0f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 0.00390625f, 0.1f};
  // clang-format on
  for (uint32_t w : {1u, 8u, 13u, 64u, 67u}) {
    _ZTAPP_TEXTURE2D* t = ZTAppTexture2D_Create(nullptr, w, 3, ZTAPP_TEXTURE2D_RGB_F32);
    float* p = reinterpret_cast<float*>(t->pixels);
    uint32_t seed = w;
    for (uint32_t i = 0; i < w * 3 * 3; ++i) {
      // A linear congruential step seeded with the width, so every width gets a repeatable mix of
      // values.
      seed = seed * 1664525u + 1013904223u;
      // When the top four bits are below 4 (4 of 16 cases) a special value is taken from the
      // table. Otherwise the value falls in [-0.1, 1.1): (seed >> 8) / 2^24 * 1.2 - 0.1.
      p[i] = (seed >> 28) < 4 ? specials[(seed >> 8) % 14] : float(seed >> 8) / float(1 << 24) * 1.2f - 0.1f;
    }
    // A Bgrx8 row has four bytes per pixel: B, G, R and a fourth byte.
    std::vector<uint8_t> vec(size_t(w) * 4), ref(size_t(w) * 4);
    for (uint32_t y = 0; y < 3; ++y) {
      ZTAppTexture2D__SimdLevel_Set(level);
      ZTAppImageIO__Row_Bgrx8(t, y, vec.data());
      ZTAppTexture2D__SimdLevel_Set(0);
      ZTAppImageIO__Row_Bgrx8(t, y, ref.data());
      ASSERT_EQ(vec, ref) << w << " " << y;
      for (uint32_t x = 0; x < w; ++x) {  // the scalar rule itself
        // Output row y reads texture row 2 - y, so the row function counts rows from the picture's
        // top.
        const float* px = p + (size_t(2 - y) * w + x) * 3;
        // R sits at byte 2 and B at byte 0. The fourth byte must be 0.
        ASSERT_EQ(ref[x * 4 + 2], ZT_Clr_X_F32_to_X_U8(px[0]));
        ASSERT_EQ(ref[x * 4 + 0], ZT_Clr_X_F32_to_X_U8(px[2]));
        ASSERT_EQ(ref[x * 4 + 3], 0);
      }
    }
    // Restores the level for every later test, since the level is shared state.
    ZTAppTexture2D__SimdLevel_Set(level);
    ZTAppTexture2D_Release(t);
  }
}

TEST(ImageIOSurface, CopiesWithAVerticalFlipBothWays) {
  WGDI_HBITMAP surface = WGDI_Bitmap_Create_BkClr(3, 2, 0);
  ASSERT_NE(surface, nullptr);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) *WGDI_Bitmap_Pixels(surface, x, y) = 0xAA000000u | (y * 3 + x) * 0x010203u;
  Texture t(ZTAppTexture2D_Create(nullptr, 3, 2, ZTAPP_TEXTURE2D_RGB_U8));
  // Direction 0 copies surface to texture, turning the rows over.
  ASSERT_EQ(ZTAppTexture2D_From_WGDIBitmap(t.get(), surface, 0), 0);
  // Texture row 0 is the surface's bottom row (y = 1): pixel 3 has bytes B 9, G 6, R 3.
  const uint8_t bottom_left[] = {3, 6, 9};
  EXPECT_EQ(std::memcmp(t->pixels, bottom_left, 3), 0);
  // Surface (2, 0) is n = 2, 0x020406, which gives R 2, G 4, B 6. It lands in texture row 1 at x =
  // 2, byte 15.
  const uint8_t top_right[] = {2, 4, 6};  // surface (2, 0)
  EXPECT_EQ(std::memcmp(t->pixels + 15, top_right, 3), 0);

  // A change made in the texture must come back through direction 1, texture to surface.
  t->pixels[0] = 200;  // R of the bottom-left pixel
  ASSERT_EQ(ZTAppTexture2D_From_WGDIBitmap(t.get(), surface, 1), 0);
  // Surface (0, 1) is the texture's first pixel: R 200 (0xC8), G 6, B 9. The top byte comes back
  // as 0, not the 0xAA written at the start.
  EXPECT_EQ(*WGDI_Bitmap_Pixels(surface, 0, 1), 0x00C80609u);
  EXPECT_EQ(*WGDI_Bitmap_Pixels(surface, 2, 0), 0x00020406u);

  // A float texture, a 2 x 3 texture for a 3 x 2 surface, and null on either side are each refused
  // with -1.
  Texture wrong_format(ZTAppTexture2D_Create(nullptr, 3, 2, ZTAPP_TEXTURE2D_RGB_F32));
  Texture wrong_size(ZTAppTexture2D_Create(nullptr, 2, 3, ZTAPP_TEXTURE2D_RGB_U8));
  EXPECT_EQ(ZTAppTexture2D_From_WGDIBitmap(wrong_format.get(), surface, 0), -1);
  EXPECT_EQ(ZTAppTexture2D_From_WGDIBitmap(wrong_size.get(), surface, 0), -1);
  EXPECT_EQ(ZTAppTexture2D_From_WGDIBitmap(nullptr, surface, 0), -1);
  EXPECT_EQ(ZTAppTexture2D_From_WGDIBitmap(t.get(), nullptr, 0), -1);
  WGDI_Bitmap_Release(surface);
}

}  // namespace

namespace {

// Byte counts are decimal with an optional k, M or G suffix, each a power of 1024: "3M" is 3 <<
// 20. Empty text, unknown suffixes, a sign, a fraction, a suffix with no digits and a count that
// overflows 64 bits all give 0.
TEST(ImageIOBudget, BytesTextsAndTheEnvironment) {
  const struct {
    const char* text;
    uint64_t bytes;
  } cases[] = {
      {"4096", 4096}, {"1k", 1024}, {"3M", 3u << 20}, {"2G", uint64_t(2) << 30},   {"0", 0}, {"", 0}, {"12X", 0},
      {"-5M", 0},     {"1.5G", 0},  {"M", 0},         {"99999999999999999999G", 0}};
  for (const auto& c : cases) EXPECT_EQ(ZTAppImageIO__ParseBytes(c.text), c.bytes) << c.text;
  EXPECT_EQ(ZTAppImageIO__ParseBytes(nullptr), 0u);

  // The environment variable sets the budget until an explicit one is set.
  setenv("KESTRUM_MEMORY_BUDGET", "5M", 1);
  EXPECT_EQ(ZTAppImageIO__MemoryBudget(), 5u << 20);
  ZTAppImageIO__MemoryBudget_Set(7u << 20);  // the converter's option wins
  EXPECT_EQ(ZTAppImageIO__MemoryBudget(), 7u << 20);
  // Setting 0 removes the explicit budget. With the variable also gone, the budget falls back to
  // half the physical memory, as sysconf reports it.
  ZTAppImageIO__MemoryBudget_Set(0);
  unsetenv("KESTRUM_MEMORY_BUDGET");
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  EXPECT_EQ(ZTAppImageIO__MemoryBudget(), uint64_t(pages) * uint64_t(page) / 2);
}

TEST(ImageIOBudget, CostCountsPictureGreyCopyMipChainAndNormalMap) {
  // 8-bit 100 x 60: 4 + 4 bytes a pixel, a 128 x 128 chain, a 4 x 4 normal map.
  EXPECT_EQ(ZTAppImageIO__HeightMapBytes(100, 60, 0, 2), 6000u * 8 + 128 * 128 * 16 / 3 + 16 * 12);
  // High precision doubles the per-pixel cost to 16. Resolution 0 gives a 1 x 1 normal map of 12
  // bytes.
  EXPECT_EQ(ZTAppImageIO__HeightMapBytes(100, 60, 1, 0), 6000u * 16 + 128 * 128 * 16 / 3 + 12);
  // At this size the products exceed 32 bits, so the sum must be taken in 64 bits. The chain is
  // 32768 square, the picture's larger side.
  EXPECT_EQ(ZTAppImageIO__HeightMapBytes(32768, 8192, 1, 13),
            uint64_t(32768) * 8192 * 16 + uint64_t(32768) * 32768 * 16 / 3 + uint64_t(8192) * 8192 * 12);
  // The map the options make: the picture's own size, an explicit one; a
  // normalised copy beside the grey one.
  const struct {
    uint32_t keep, w, h, normalize, alpha;
    uint64_t need;
  } plans[] = {
      {1, 0, 0, 0, 0, 6000u * 8 + 128 * 128 * 16 / 3 + 6000u * 12},
      {1, 50, 50, 0, 0, 6000u * 8 + 128 * 128 * 16 / 3 + 6000u * 12},  // the picture's size wins
      {0, 300, 20, 0, 0, 6000u * 8 + 128 * 128 * 16 / 3 + 6000u * 12},
      {0, 300, 0, 0, 0, 6000u * 8 + 128 * 128 * 16 / 3 + 16 * 12},  // no explicit size: 2^2 square
      {0, 0, 0, 1, 0, 6000u * 12 + 128 * 128 * 16 / 3 + 16 * 12},
      {0, 300, 20, 0, 1, 6000u * 8 + 128 * 128 * 16 / 3 + 6000u * 16},  // the heights for alpha too
  };
  for (const auto& c : plans) {
    _ZTAPP_HEIGHTMAP_PLAN plan;
    // Resolution 2 gives the fallback map's 2^2 = 4 side, and so the 16 * 12 of the plans that
    // have no size.
    plan.resolution = 2;
    plan.keep_picture_size = c.keep;
    plan.map_width = c.w;
    plan.map_height = c.h;
    plan.normalize_heights = c.normalize;
    plan.height_alpha = c.alpha;
    EXPECT_EQ(ZTAppImageIO__HeightMapPlanBytes(100, 60, 0, plan), c.need) << c.keep << " " << c.w << "x" << c.h;
  }
}

// The grey copy and chain straight from the file are the load followed by
// the one-pass build, bit for bit: row by row for an 8-bit power-of-two
// square PNG (with or without the copy), whole for other sizes, interlaced
// PNGs and other decoders; refused over the budget like the load.
TEST_F(ImageIO, GreyCopyAndChainStraightFromTheFile) {
  // The square PNG is the row-by-row case. The 64 x 48 PNG and the BMP are whole-picture cases.
  const std::string square = File("square.png"), wide = File("wide.png"), bmp = File("square.bmp");
  ASSERT_EQ(ZTAppImageIO_SaveToFileW(MakeU8(64, 64).get(), Wide(square).c_str()), 0);
  ASSERT_EQ(ZTAppImageIO_SaveToFileW(MakeU8(64, 48).get(), Wide(wide).c_str()), 0);
  ASSERT_EQ(ZTAppImageIO_SaveToFileW(MakeU8(64, 64).get(), Wide(bmp).c_str()), 0);
  // The 16-bit TIFF and the palette PNG add two more decoders and pixel layouts.
  std::vector<std::string> files = {square, wide, bmp, kData + "grey16.tif", kData + "pal4rle.png"};
  // Interlaced, grey and palette PNGs of the third-party suite, when present.
  for (const char* name : {"basi2c08.png", "basn0g08.png", "basn3p08.png"}) {
    const std::string suite = std::string(KESTRUM_SHARED_TESTDATA) + "/pngsuite/" + name;
    // Suite pictures are compared only when the shared test data is installed.
    if (fs::exists(suite)) files.push_back(suite);
  }
  const _ZTAPP_HEIGHTMAP_PLAN plan;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const Texture picture = Load(f);
    ASSERT_TRUE(picture);
    _ZTAPP_TEXTURE2D_MIPMAPS expected{};
    // The reference: the picture loaded whole, then the grey copy and chain built from it in one
    // pass.
    const Texture expected_grey(ZTAppTexture2D__CreateGreyAndMipMaps(&expected, picture.get()));
    ASSERT_TRUE(expected_grey);
    // Without a grey output the chain must still match, so the direct path cannot rely on keeping
    // the copy.
    for (bool with_grey : {true, false}) {
      _ZTAPP_TEXTURE2D* grey = nullptr;
      _ZTAPP_TEXTURE2D_MIPMAPS chain{};
      ASSERT_EQ(ZTAppImageIO__LoadGreyAndMipMapsW(Wide(f).c_str(), plan, with_grey ? &grey : nullptr, &chain), 0);
      const Texture held(grey);
      if (with_grey) {
        EXPECT_TRUE(SamePixels(grey, expected_grey.get()));
      }
      ASSERT_EQ(chain.level_count, expected.level_count);
      for (uint32_t k = 0; k < chain.level_count; ++k)
        EXPECT_TRUE(SamePixels(chain.levels[k], expected.levels[k])) << k;
      // Each chain's levels are released before the next run fills the same kind of struct again.
      ZTAppTexture2D_MipMaps_ReleaseLevels(&chain);
    }
    ZTAppTexture2D_MipMaps_ReleaseLevels(&expected);
  }
  _ZTAPP_TEXTURE2D_MIPMAPS chain{};
  // An unsupported name and a null chain output each return -1.
  EXPECT_EQ(ZTAppImageIO__LoadGreyAndMipMapsW(Wide(File("x.gif")).c_str(), plan, nullptr, &chain), -1);
  EXPECT_EQ(ZTAppImageIO__LoadGreyAndMipMapsW(Wide(square).c_str(), plan, nullptr, nullptr), -1);
  // A 1000-byte budget is far below any of these pictures, so the load throws instead of returning
  // -1.
  ZTAppImageIO__MemoryBudget_Set(1000);
  EXPECT_THROW(ZTAppImageIO__LoadGreyAndMipMapsW(Wide(square).c_str(), plan, nullptr, &chain), PictureError);
  // Back to the default budget for later tests.
  ZTAppImageIO__MemoryBudget_Set(0);
  // The refused load left the chain empty.
  EXPECT_EQ(chain.level_count, 0u);
}

TEST_F(ImageIO, PicturesOverTheMemoryBudgetAreRefusedBeforeLoading) {
  const std::string png = File("budget.png");
  ASSERT_EQ(ZTAppImageIO_SaveToFileW(MakeU8(64, 48).get(), Wide(png).c_str()), 0);
  const struct {
    std::string path;
    uint32_t w, h;
    int32_t high_precision;
  } cases[] = {{png, 64, 48, 0}, {kData + "grey32f.tif", 0, 0, 1}};
  for (const auto& c : cases) {
    // The probe load gives the width and height that the expected cost is computed from.
    Texture probe = Load(c.path);
    ASSERT_TRUE(probe);
    for (uint32_t resolution : {0u, 9u}) {
      // Resolution 0 and 9 give normal maps of 1 x 1 and 512 x 512.
      const uint64_t need = ZTAppImageIO__HeightMapBytes(probe->width, probe->height, c.high_precision, resolution);
      // One byte short of the cost must already refuse the picture.
      ZTAppImageIO__MemoryBudget_Set(need - 1);
      _ZTAPP_TEXTURE2D* t = nullptr;
      try {
        ZTAppImageIO__LoadHeightMapW(&t, Wide(c.path).c_str(), resolution);
        ADD_FAILURE() << c.path << " loaded over the budget";
      } catch (const PictureError& e) {
        const std::string m = e.what();
        // rfind(prefix, 0) == 0 checks that the message starts with the path and the picture's
        // size.
        EXPECT_EQ(m.rfind("cannot read " + c.path + ": a " + std::to_string(probe->width) + " x " +
                              std::to_string(probe->height) + " picture needs ",
                          0),
                  0u)
            << m;
        EXPECT_NE(m.find("over the memory budget of"), std::string::npos) << m;
      }
      // A refused load leaves the output null.
      EXPECT_EQ(t, nullptr);
      ZTAppImageIO__MemoryBudget_Set(need);
      // The exact cost is enough, so the check is a strict "over".
      EXPECT_EQ(ZTAppImageIO__LoadHeightMapW(&t, Wide(c.path).c_str(), resolution), 0);
      ZTAppTexture2D_Release(t);
    }
  }
  // Clears the explicit budget for later tests.
  ZTAppImageIO__MemoryBudget_Set(0);
}

}  // namespace

namespace {

TEST(ImageIODeep, ChannelToSixteenBits) {
  const struct {
    float c;
    uint16_t v;
  } cases[] = {{0.0f, 0},     {-0.5f, 0},     {NAN, 0},          {1.0f, 65535},      {7.0f, 65535},
               {0.5f, 32767}, {0.25f, 16383}, {1.0f / 65535, 1}, {0.999999f, 65535}, {0.0000152f, 0}};
  for (const auto& k : cases) EXPECT_EQ(ZTAppImageIO__ChannelToU16(k.c), k.v) << k.c;
}

TEST(ImageIODeep, SaveExtensionsPerDepth) {
  const struct {
    const wchar_t* name;
    int32_t bits;
    size_t n;
  } cases[] = {{L"a.png", 8, 3},   {L"a.bmp", 8, 3},   {L"a.tif", 8, 0},  {L"a.png", 16, 3},
               {L"a.tif", 16, 3},  {L"a.TIFF", 16, 4}, {L"a.jpg", 16, 0}, {L"a.bmp", 16, 0},
               {L"a.tiff", 32, 4}, {L"a.png", 32, 0},  {L"a.png", 12, 0}};
  for (const auto& k : cases) EXPECT_EQ(ZTAppImageIO__SaveExtensionBits(k.name, k.bits, nullptr), k.n) << k.bits;
  // The load side knows .tif and trims the trailing space: length 3.
  EXPECT_EQ(ZTAppImageIO__LoadExtension(L"a.tif ", nullptr), 3u);
  EXPECT_EQ(ZTAppImageIO__LoadExtension(L"a.gif", nullptr), 0u);
}

}  // namespace

TEST_F(ImageIO, SixteenBitAndFloatSavesReadBackBottomRowFirst) {
  // 3 x 2 texture, bottom row first, with values outside [0, 1].
  const float values[18] = {0.0f, 0.25f, 0.5f, 1.0f,  1.5f,   -0.25f,  0.1f, 0.2f,  0.3f,
                            0.7f, 0.8f,  0.9f, 0.33f, 0.999f, 0.0001f, 0.6f, 0.61f, 0.62f};
  // Values include 1.5 and -0.25, so the 16-bit files show the clamping.
  Texture t(ZTAppTexture2D_Create(nullptr, 3, 2, ZTAPP_TEXTURE2D_RGB_F32));
  std::memcpy(t->pixels, values, sizeof values);
  const struct {
    const char* name;
    int32_t bits;
  } cases[] = {{"d.png", 16}, {"d.tif", 16}, {"d.tiff", 32}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(ZTAppImageIO_SaveToFileBitsW(t.get(), Wide(File(k.name)).c_str(), k.bits), 0);
    Texture back = Load(File(k.name));
    ASSERT_EQ(back->format, uint32_t(ZTAPP_TEXTURE2D_RGB_F32));
    ASSERT_EQ(back->width, 3u);
    ASSERT_EQ(back->height, 2u);
    const float* px = reinterpret_cast<const float*>(back->pixels);
    for (int i = 0; i < 18; ++i) {
      // 32-bit TIFF keeps each float exactly. The 16-bit saves read back as ChannelToU16(v) steps
      // times about 1 / 65535, so 1.5 reads as that step times 65535 and -0.25 as 0.
      const float want = k.bits == 32 ? values[i] : float(ZTAppImageIO__ChannelToU16(values[i])) * 1.5259022e-5f;
      EXPECT_EQ(px[i], want) << i;
    }
  }
  // Depths and names that do not go together write nothing.
  const struct {
    const char* name;
    int32_t bits;
  } refused[] = {{"r.bmp", 16}, {"r.jpg", 16}, {"r.png", 32}, {"r.tif", 8}, {"r.png", 24}};
  for (const auto& k : refused) {
    EXPECT_EQ(ZTAppImageIO_SaveToFileBitsW(t.get(), Wide(File(k.name)).c_str(), k.bits), -1) << k.name;
    EXPECT_FALSE(fs::exists(File(k.name))) << k.name;
  }
  EXPECT_EQ(ZTAppImageIO_SaveToFileBitsW(nullptr, Wide(File("n.tif")).c_str(), 16), -1);
  // Eight bits through the same function is the classic save.
  ASSERT_EQ(ZTAppImageIO_SaveToFileBitsW(t.get(), Wide(File("e.png")).c_str(), 8), 0);
  // Depth 8 gives an 8-bit file, which reads back as RGB_U8.
  EXPECT_EQ(Load(File("e.png"))->format, uint32_t(ZTAPP_TEXTURE2D_RGB_U8));
}

TEST_F(ImageIO, SixteenBitSavesOfGreyAndByteTextures) {
  Texture grey(ZTAppTexture2D_Create(nullptr, 2, 1, ZTAPP_TEXTURE2D_GRY_F32));
  reinterpret_cast<float*>(grey->pixels)[0] = 0.5f;
  reinterpret_cast<float*>(grey->pixels)[1] = 1.0f;
  // A grey float texture saved as 32-bit TIFF reads back as RGB, each grey value in all three
  // channels.
  ASSERT_EQ(ZTAppImageIO_SaveToFileBitsW(grey.get(), Wide(File("g.tif")).c_str(), 32), 0);
  Texture g = Load(File("g.tif"));
  const float* gp = reinterpret_cast<const float*>(g->pixels);
  EXPECT_EQ(std::vector<float>(gp, gp + 6), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f}));

  Texture bytes(ZTAppTexture2D_Create(nullptr, 2, 1, ZTAPP_TEXTURE2D_RGB_U8));
  const uint8_t b[6] = {0, 1, 127, 128, 254, 255};
  std::memcpy(bytes->pixels, b, 6);
  // Byte textures go to 16 bits as v * 257, so 128 becomes 32896 and 255 becomes 65535.
  ASSERT_EQ(ZTAppImageIO_SaveToFileBitsW(bytes.get(), Wide(File("b.png")).c_str(), 16), 0);
  Texture back = Load(File("b.png"));
  const float* bp = reinterpret_cast<const float*>(back->pixels);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bp[i], float(b[i] * 257) * 1.5259022e-5f) << i;  // v x 257 exactly
}

TEST(ImageIOAlpha, SaveExtensions) {
  const struct {
    const wchar_t* name;
    int32_t bits;
    size_t n;
  } cases[] = {{L"a.png", 8, 3},  {L"a.PNG \n", 16, 3}, {L"a.png", 32, 0}, {L"a.png", 12, 0},
               {L"a.tif", 16, 0}, {L"a.bmp", 8, 0},     {L"a.jpg", 8, 0}};
  for (const auto& k : cases) EXPECT_EQ(ZTAppImageIO__SaveExtensionAlpha(k.name, k.bits, nullptr), k.n) << k.bits;
}

// The alpha channel by the save's channel rule at both depths, the colours
// as the plain save writes them (read back by libpng), and the program's own
// reader seeing the plain save's pixels (it drops alpha).
TEST_F(ImageIO, AlphaSavesWriteTheHeightsByTheChannelRule) {
  // 4 x 2, bottom row first; alpha across the rule's edges.
  const float alpha[8] = {-0.5f, 0.0f, NAN, 1.0f, 1.5f, 0.5f, 0.999999f, 1.0f / 65535};
  // The alpha source is a grey float texture of the same size as the picture.
  Texture heights(ZTAppTexture2D_Create(nullptr, 4, 2, ZTAPP_TEXTURE2D_GRY_F32));
  std::memcpy(heights->pixels, alpha, sizeof alpha);
  Texture rgb_f32(ZTAppTexture2D_Create(nullptr, 4, 2, ZTAPP_TEXTURE2D_RGB_F32));
  for (int i = 0; i < 24; ++i) reinterpret_cast<float*>(rgb_f32->pixels)[i] = float(i) / 20.0f - 0.1f;
  Texture grey(ZTAppTexture2D_Create(nullptr, 4, 2, ZTAPP_TEXTURE2D_GRY_F32));
  for (int i = 0; i < 8; ++i) reinterpret_cast<float*>(grey->pixels)[i] = float(i) / 7.0f;
  const Texture bytes = MakeU8(4, 2);
  // By the channel rule at 8 bits: -0.5, 0 and NaN give 0, 1 and above give 255, 0.5 gives 127,
  // 0.999999 gives 255, and 1 / 65535 gives 0. At 16 bits the last one gives 1.
  const uint8_t want8[8] = {0, 0, 0, 255, 255, 127, 255, 0};
  const uint16_t want16[8] = {0, 0, 0, 65535, 65535, 32767, 65535, 1};
  // Float RGB, float grey and 8-bit RGB sources must all take the same alpha.
  for (const _ZTAPP_TEXTURE2D* t : {rgb_f32.get(), grey.get(), bytes.get()}) {
    for (int bits : {8, 16}) {
      SCOPED_TRACE(testing::Message() << std::hex << t->format << std::dec << " " << bits);
      // The alpha save and the plain save of the same texture go side by side, so their colour
      // samples can be compared.
      ASSERT_EQ(ZTAppImageIO_SaveToFileAlphaW(t, heights.get(), Wide(File("a.png")).c_str(), bits), 0);
      ASSERT_EQ(ZTAppImageIO_SaveToFileBitsW(t, Wide(File("p.png")).c_str(), bits), 0);
      PngSamples a, p;
      ASSERT_TRUE(ReadPngSamples(File("a.png"), &a));
      ASSERT_TRUE(ReadPngSamples(File("p.png"), &p));
      EXPECT_EQ(a.colour_type, PNG_COLOR_TYPE_RGB_ALPHA);
      EXPECT_EQ(a.bit_depth, bits);
      ASSERT_EQ(a.samples.size(), 32u);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
          // File rows run top first and texture rows bottom first, so file row y reads texture row
          // 1 - y.
          const int k = y * 4 + x, texel = (1 - y) * 4 + x;  // file rows top first
          // Alpha files have four samples per pixel and plain files three. The colours must agree.
          for (int c = 0; c < 3; ++c) EXPECT_EQ(a.samples[k * 4 + c], p.samples[k * 3 + c]) << k;
          EXPECT_EQ(a.samples[k * 4 + 3], bits == 8 ? want8[texel] : want16[texel]) << k;
        }
      const Texture back_alpha = Load(File("a.png")), back_plain = Load(File("p.png"));
      // The program's reader drops alpha, so both files load as the same pixels.
      EXPECT_TRUE(SamePixels(back_alpha.get(), back_plain.get()));
    }
  }
  // Refused: no file written.
  Texture small(ZTAppTexture2D_Create(nullptr, 3, 2, ZTAPP_TEXTURE2D_GRY_F32));
  const struct {
    const _ZTAPP_TEXTURE2D* texture;
    const _ZTAPP_TEXTURE2D* alpha;
    const char* name;
    int32_t bits;
  } refused[] = {{rgb_f32.get(), heights.get(), "r.tif", 16}, {rgb_f32.get(), heights.get(), "r.bmp", 8},
                 {rgb_f32.get(), heights.get(), "r.png", 32}, {rgb_f32.get(), heights.get(), "r.png", 24},
                 {rgb_f32.get(), small.get(), "r.png", 8},    {rgb_f32.get(), rgb_f32.get(), "r.png", 8},
                 {nullptr, heights.get(), "r.png", 8},        {rgb_f32.get(), nullptr, "r.png", 8}};
  for (const auto& k : refused) {
    EXPECT_EQ(ZTAppImageIO_SaveToFileAlphaW(k.texture, k.alpha, Wide(File(k.name)).c_str(), k.bits), -1) << k.name;
    EXPECT_FALSE(fs::exists(File(k.name))) << k.name;
  }
  // A null name returns -1 and does not throw.
  EXPECT_EQ(ZTAppImageIO_SaveToFileAlphaW(rgb_f32.get(), heights.get(), nullptr, 8), -1);
  // A write error names the file, as every save does.
  try {
    // The folder does not exist, so the write fails with PictureError.
    ZTAppImageIO_SaveToFileAlphaW(rgb_f32.get(), heights.get(), Wide(File("none/a.png")).c_str(), 8);
    ADD_FAILURE() << "no error";
  } catch (const PictureError& e) {
    EXPECT_NE(std::string(e.what()).find("none/a.png"), std::string::npos) << e.what();
  }
}
