// OpenEXR heights: RGB(A) and single-channel files of half and float samples
// written with the OpenEXR library, read back as float rows; the data
// window, channel choice and refusals of unusable and corrupt files.
#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <half.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/codecs/kc_codecs.h"
#include "tests/platform/codec_support.h"
#include "tests/temp_dir_test.h"

namespace {

namespace fs = std::filesystem;
using codec_test::Decoded;
using codec_test::Read;
using kestrum::codecs::FileFormat;
using kestrum::codecs::PictureError;
using kestrum::codecs::PixelKind;

// Value of channel c at picture pixel (x, y).
float Value(int c, int x, int y) { return 0.25f * float(c) + 0.125f * float(x) - 0.5f * float(y) + 1.5f; }

// Writes a w x h EXR whose data window starts at (x0, y0), with the named
// channels of the given sample type; channel i holds Value(i, x, y).
void WriteExr(const std::string& path, int w, int h, const std::vector<std::string>& names, Imf::PixelType type,
              int x0 = 0, int y0 = 0) {
  Imf::Header header(w, h);
  header.dataWindow() = Imath::Box2i(Imath::V2i(x0, y0), Imath::V2i(x0 + w - 1, y0 + h - 1));
  header.displayWindow() = header.dataWindow();
  for (const std::string& n : names) header.channels().insert(n, Imf::Channel(type));
  std::vector<std::vector<half>> halves(names.size(), std::vector<half>(size_t(w) * h));
  std::vector<std::vector<float>> floats(names.size(), std::vector<float>(size_t(w) * h));
  Imf::FrameBuffer fb;
  for (size_t c = 0; c < names.size(); ++c) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        floats[c][size_t(y) * w + x] = Value(int(c), x, y);
        halves[c][size_t(y) * w + x] = half(Value(int(c), x, y));
      }
    char* base =
        type == Imf::HALF ? reinterpret_cast<char*>(halves[c].data()) : reinterpret_cast<char*>(floats[c].data());
    const size_t size = type == Imf::HALF ? sizeof(half) : sizeof(float);
    fb.insert(names[c], Imf::Slice::Make(type, base, header.dataWindow(), size, size * w));
  }
  Imf::OutputFile out(path.c_str(), header);
  out.setFrameBuffer(fb);
  out.writePixels(h);
}

using CodecExr = TempDirTest;

TEST_F(CodecExr, ChannelsAndSampleTypesBecomeFloatRows) {
  const struct {
    std::vector<std::string> names;
    Imf::PixelType type;
    int x0, y0;
    bool rgb;  // else channel 0 in all three
  } cases[] = {
      {{"R", "G", "B"}, Imf::HALF, 0, 0, true},
      {{"R", "G", "B", "A"}, Imf::FLOAT, 0, 0, true},
      {{"Y"}, Imf::HALF, 0, 0, false},
      {{"Y"}, Imf::FLOAT, -7, 100, false},
      {{"R"}, Imf::FLOAT, 0, 0, false},
      {{"height"}, Imf::FLOAT, 3, -2, false},
      {{"R", "G", "B"}, Imf::FLOAT, -1000000, 5, true},
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string path = File("h" + std::to_string(k++) + ".exr");
    SCOPED_TRACE(path);
    WriteExr(path, 5, 70, c.names, c.type, c.x0, c.y0);  // 70 rows: more than one band
    const Decoded d = Read(path, FileFormat::Exr);
    ASSERT_EQ(d.kind, PixelKind::RgbF32);
    ASSERT_EQ(d.width, 5u);
    ASSERT_EQ(d.height, 70u);
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 5; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const int source = c.rgb ? ch : 0;
          float want = Value(source, x, y);
          if (c.type == Imf::HALF) want = float(half(want));
          ASSERT_EQ(d.rgb[(size_t(y) * 5 + x) * 3 + ch], want) << x << "," << y << "," << ch;
        }
  }
}

TEST_F(CodecExr, UnusableAndCorruptFilesAreRefusedWithAReason) {
  WriteExr(File("za.exr"), 4, 4, {"Z", "A"}, Imf::FLOAT);
  try {
    Read(File("za.exr"), FileFormat::Exr);
    ADD_FAILURE() << "a file without height channels was read";
  } catch (const PictureError& e) {
    EXPECT_NE(std::string(e.what()).find("za.exr: no R, G, B or Y channel"), std::string::npos) << e.what();
  }
  { std::ofstream(File("text.exr")) << "not an EXR file at all"; }
  EXPECT_THROW(Read(File("text.exr"), FileFormat::Exr), PictureError);
  EXPECT_THROW(Read(File("missing.exr"), FileFormat::Exr), PictureError);

  // Every cut of a real file, and bytes flipped through it, is refused or
  // read; none crashes or hangs.
  WriteExr(File("full.exr"), 16, 16, {"R", "G", "B"}, Imf::HALF);
  std::ifstream in(File("full.exr"), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100u);
  int refused = 0;
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    { std::ofstream(File("cut.exr"), std::ios::binary).write(bytes.data(), std::streamsize(cut)); }
    try {
      Read(File("cut.exr"), FileFormat::Exr);
    } catch (const PictureError& e) {
      ++refused;
      EXPECT_NE(std::string(e.what()).find("cut.exr"), std::string::npos) << e.what();
    }
  }
  EXPECT_GT(refused, 0);
  for (size_t at = 0; at < bytes.size(); at += 3) {
    std::vector<char> bad = bytes;
    bad[at] = char(bad[at] ^ 0xA5);
    { std::ofstream(File("flip.exr"), std::ios::binary).write(bad.data(), std::streamsize(bad.size())); }
    try {
      Read(File("flip.exr"), FileFormat::Exr);
    } catch (const PictureError&) {
    }
  }
}

}  // namespace

namespace {

TEST(CodecExrFixtures, UncompressedFilesFromAnotherWriter) {
  const std::string dir = std::string(KESTRUM_TEST_DATA) + "/pictures/";
  const Decoded y = Read(dir + "ramp_y_half.exr", FileFormat::Exr);
  ASSERT_EQ(y.width, 8u);
  ASSERT_EQ(y.height, 6u);
  EXPECT_EQ(y.rgb[(5 * 8 + 7) * 3 + 1], 1.0f);                       // (7 + 5) / 12, grey in green
  EXPECT_EQ(y.rgb[(1 * 8 + 2) * 3 + 2], float(half(3.0f / 12.0f)));  // top row first
  const Decoded rgb = Read(dir + "rgb_float.exr", FileFormat::Exr);
  EXPECT_EQ(rgb.rgb[(2 * 8 + 3) * 3 + 0], float(1.0 + 3.0 / 7 - 2.0 / 5));  // R is channel 2
  EXPECT_EQ(rgb.rgb[(2 * 8 + 3) * 3 + 2], float(3.0 / 7 - 2.0 / 5));        // B is channel 0
}

}  // namespace
