// The OpenEXR header check in front of the library: files the OpenEXR library
// writes (every compression, tiled levels, multi-part, every attribute type
// it knows plus previews and unknown types) read exactly as the library
// itself reads them; crafted headers that would make the library allocate
// what the file cannot hold, deep data, ID manifests and unknown versions
// are refused with the file and the reason named.
#include <gtest/gtest.h>

#include <ImfBoxAttribute.h>
#include <ImfChannelList.h>
#include <ImfChannelListAttribute.h>
#include <ImfChromaticitiesAttribute.h>
#include <ImfDeepFrameBuffer.h>
#include <ImfDeepImageStateAttribute.h>
#include <ImfDeepScanLineOutputFile.h>
#include <ImfDoubleAttribute.h>
#include <ImfEnvmapAttribute.h>
#include <ImfFloatVectorAttribute.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIDManifestAttribute.h>
#include <ImfInputFile.h>
#include <ImfIntAttribute.h>
#include <ImfKeyCodeAttribute.h>
#include <ImfMatrixAttribute.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfOutputFile.h>
#include <ImfOutputPart.h>
#include <ImfPartType.h>
#include <ImfPreviewImageAttribute.h>
#include <ImfRationalAttribute.h>
#include <ImfStringAttribute.h>
#include <ImfStringVectorAttribute.h>
#include <ImfTiledOutputFile.h>
#include <ImfTiledOutputPart.h>
#include <ImfTimeCodeAttribute.h>
#include <ImfVecAttribute.h>
#include <half.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/codecs/kc_codecs.h"
#include "tests/platform/codec_support.h"
#include "tests/temp_dir_test.h"

namespace {

using codec_test::Decoded;
using codec_test::Read;
using kestrum::codecs::FileFormat;
using kestrum::codecs::PictureError;

// Sample of channel c (in channel-list order) at level coordinates (x, y); e.g. c = 1, x = 4, y =
// 2 gives 0.5 + 0.25 - 0.125 + 0.25 = 0.875.
float Height(int c, int x, int y) {
  return 0.5f + 0.03125f * float(x * (c + 1)) - 0.0625f * float(y) + 0.25f * float(c);
}

Imf::Header MakeHeader(int w, int h, const std::vector<std::string>& names, Imf::PixelType type,
                       Imf::Compression compression) {
  Imf::Header header(w, h);
  // Header(w, h) sets both windows to 0..w-1 × 0..h-1. The data window is then moved to start at
  // (-3, 5) while keeping w × h, so readers must honour a non-zero origin: max x = w - 4 gives a
  // width of (w - 4) - (-3) + 1 = w.
  header.dataWindow() = Imath::Box2i(Imath::V2i(-3, 5), Imath::V2i(w - 4, h + 4));
  header.compression() = compression;
  for (const std::string& n : names) header.channels().insert(n, Imf::Channel(type));
  return header;
}

// Planes of Height() for every channel of `header` over a w x h level, in
// the channel's own sample type, and a frame buffer over them (origin at
// `origin`).
struct Planes {
  std::vector<std::vector<float>> floats;
  std::vector<std::vector<half>> halves;
  Imf::FrameBuffer fb;
  Planes(const Imf::Header& header, int w, int h, Imath::V2i origin) {
    int c = 0;
    // c follows the channel list's own order, which is sorted by name, so for B, G, R, A the R
    // plane holds Height(3, ...).
    for (auto it = header.channels().begin(); it != header.channels().end(); ++it, ++c) {
      std::vector<float>& f = floats.emplace_back(size_t(w) * h);
      std::vector<half>& hf = halves.emplace_back(size_t(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) hf[size_t(y) * w + x] = half(f[size_t(y) * w + x] = Height(c, x, y));
      const bool is_half = it.channel().type == Imf::HALF;
      const size_t size = is_half ? sizeof(half) : sizeof(float);
      char* data = is_half ? reinterpret_cast<char*>(hf.data()) : reinterpret_cast<char*>(f.data());
      // Shifts the base so that sample (origin.x, origin.y), the data window's top-left, lands on
      // element 0, since a Slice addresses base + y * yStride + x * xStride.
      char* base = data - (ptrdiff_t(origin.y) * w + origin.x) * ptrdiff_t(size);
      // fb keeps raw pointers into the inner vectors; their buffers stay put when the outer
      // vectors grow, but a copied Planes would still point into the original.
      fb.insert(it.name(), Imf::Slice(is_half ? Imf::HALF : Imf::FLOAT, base, size, size * size_t(w)));
    }
  }
};

void WriteScanlines(const std::string& path, const Imf::Header& header) {
  const Imath::Box2i dw = header.dataWindow();
  // Writes all h rows in one call, from a Planes whose origin is the data window's minimum.
  const int w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
  Planes planes(header, w, h, dw.min);
  Imf::OutputFile out(path.c_str(), header);
  out.setFrameBuffer(planes.fb);
  out.writePixels(h);
}

template <typename TiledOut> void WriteTileLevels(TiledOut& out, const Imf::Header& header) {
  const Imath::Box2i dw = header.dataWindow();
  for (int ly = 0; ly < out.numYLevels(); ++ly)
    for (int lx = 0; lx < out.numXLevels(); ++lx) {
      // Mipmapped files hold only the levels with lx == ly; isValidLevel skips the rest.
      if (!out.isValidLevel(lx, ly)) continue;
      // Each level gets its own Planes, sized to that level and filled from Height anew, so levels
      // are not reductions of level 0; the frame buffer must be set again per level because planes
      // dies at the end of each pass.
      Planes planes(header, out.levelWidth(lx), out.levelHeight(ly), dw.min);
      out.setFrameBuffer(planes.fb);
      out.writeTiles(0, out.numXTiles(lx) - 1, 0, out.numYTiles(ly) - 1, lx, ly);
    }
}

void WriteTiled(const std::string& path, Imf::Header header, const Imf::TileDescription& tiles) {
  // The header is taken by value, so the tile description does not reach the caller's copy.
  header.setTileDescription(tiles);
  Imf::TiledOutputFile out(path.c_str(), header);
  WriteTileLevels(out, header);
}

// What the library itself reads: the float planes of `names` over the data
// window (level 0, first part).
std::vector<std::vector<float>> LibraryRead(const std::string& path, const std::vector<std::string>& names) {
  Imf::InputFile in(path.c_str());
  const Imath::Box2i dw = in.header().dataWindow();
  const int w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
  std::vector<std::vector<float>> planes(names.size(), std::vector<float>(size_t(w) * h));
  Imf::FrameBuffer fb;
  for (size_t c = 0; c < names.size(); ++c)
    fb.insert(names[c], Imf::Slice::Make(Imf::FLOAT, planes[c].data(), dw, sizeof(float), sizeof(float) * size_t(w)));
  in.setFrameBuffer(fb);
  in.readPixels(dw.min.y, dw.max.y);
  return planes;
}

// The picture read through the program's reader equals the library's own
// read of the height channels (`names`: R, G, B or the one grey channel).
void ExpectReadsAsTheLibrary(const std::string& path, const std::vector<std::string>& names) {
  SCOPED_TRACE(path);
  const std::vector<std::vector<float>> want = LibraryRead(path, names);
  const Decoded d = Read(path, FileFormat::Exr);
  // Only the sample count is compared, not the width and height separately.
  ASSERT_EQ(size_t(d.width) * d.height, want[0].size());
  for (size_t i = 0; i < want[0].size(); ++i)
    for (size_t ch = 0; ch < 3; ++ch)
      ASSERT_EQ(d.rgb[i * 3 + ch], want[names.size() == 1 ? 0 : ch][i]) << "sample " << i << " channel " << ch;
}

using ExrHeaderCheck = TempDirTest;

TEST_F(ExrHeaderCheck, EveryCompressionReadsAsTheLibraryReadsIt) {
  // Covers every compression the library defines, from none to the last lossy one, in half and
  // float; lossy methods still compare exactly because the reference is the library's own decode.
  for (int c = 0; c < Imf::NUM_COMPRESSION_METHODS; ++c)
    for (const Imf::PixelType type : {Imf::HALF, Imf::FLOAT}) {
      const std::string path = File("c" + std::to_string(c) + "_" + std::to_string(int(type)) + ".exr");
      // 300 rows: more than one block of 256 lines (DWAB), 37 columns: B44 edge blocks
      WriteScanlines(path, MakeHeader(37, 300, {"Y"}, type, Imf::Compression(c)));
      ExpectReadsAsTheLibrary(path, {"Y"});
      // The same path is written again with four channels; A is stored but not compared.
      WriteScanlines(path, MakeHeader(9, 3, {"B", "G", "R", "A"}, type, Imf::Compression(c)));
      ExpectReadsAsTheLibrary(path, {"R", "G", "B"});
    }
}

TEST_F(ExrHeaderCheck, TiledLevelsAndMultiPartFilesRead) {
  const struct {
    int tile_w, tile_h;
    Imf::LevelMode levels;
    Imf::LevelRoundingMode rounding;
  } tilings[] = {
      {16, 8, Imf::ONE_LEVEL, Imf::ROUND_DOWN},
      {64, 64, Imf::ONE_LEVEL, Imf::ROUND_DOWN},  // tile larger than the picture
      {8, 8, Imf::MIPMAP_LEVELS, Imf::ROUND_DOWN},
      {5, 7, Imf::MIPMAP_LEVELS, Imf::ROUND_UP},
      {4, 16, Imf::RIPMAP_LEVELS, Imf::ROUND_DOWN},
      {3, 3, Imf::RIPMAP_LEVELS, Imf::ROUND_UP},
  };
  int k = 0;
  for (const auto& t : tilings) {
    // One file per tiling; ExpectReadsAsTheLibrary checks level 0 only.
    const std::string path = File("tiled" + std::to_string(k++) + ".exr");
    WriteTiled(path, MakeHeader(37, 23, {"Y"}, Imf::HALF, Imf::ZIP_COMPRESSION),
               Imf::TileDescription(t.tile_w, t.tile_h, t.levels, t.rounding));
    ExpectReadsAsTheLibrary(path, {"Y"});
  }

  // Two parts, a scanline one and a tiled one: the first gives the heights.
  Imf::Header first = MakeHeader(20, 11, {"height"}, Imf::FLOAT, Imf::PIZ_COMPRESSION);
  first.setName("heights");
  first.setType(Imf::SCANLINEIMAGE);
  Imf::Header second = MakeHeader(20, 11, {"R", "G", "B"}, Imf::HALF, Imf::ZIP_COMPRESSION);
  second.setName("colour");
  second.setType(Imf::TILEDIMAGE);
  second.setTileDescription(Imf::TileDescription(4, 4, Imf::MIPMAP_LEVELS));
  {
    const Imf::Header headers[] = {first, second};
    // The enclosing block destroys out, finishing the file, before it is read back; planes must
    // outlive writePixels, which it does within the same block.
    Imf::MultiPartOutputFile out(File("parts.exr").c_str(), headers, 2);
    Imf::OutputPart scanlines(out, 0);
    Planes planes(first, 20, 11, first.dataWindow().min);
    scanlines.setFrameBuffer(planes.fb);
    scanlines.writePixels(11);
    Imf::TiledOutputPart tiles(out, 1);
    WriteTileLevels(tiles, second);
  }
  // InputFile opens the first part, the scanline one, and the program's reader must read that same
  // part.
  ExpectReadsAsTheLibrary(File("parts.exr"), {"height"});
}

TEST_F(ExrHeaderCheck, AttributesOfEveryTypeAndOfUnknownTypesAreRead) {
  // The header gains one attribute of each type listed below, including zero-length values: an
  // empty float vector, an empty string, an empty entry in a string vector and a 0 × 0 preview.
  Imf::Header header = MakeHeader(6, 5, {"Y"}, Imf::FLOAT, Imf::ZIP_COMPRESSION);
  header.insert("b2f", Imf::Box2fAttribute(Imath::Box2f(Imath::V2f(0, 1), Imath::V2f(2, 3))));
  header.insert("chroma", Imf::ChromaticitiesAttribute(Imf::Chromaticities()));
  header.insert("deepState", Imf::DeepImageStateAttribute(Imf::DIS_TIDY));
  header.insert("d", Imf::DoubleAttribute(2.5));
  header.insert("env", Imf::EnvmapAttribute(Imf::ENVMAP_CUBE));
  header.insert("fv", Imf::FloatVectorAttribute(std::vector<float>{1.0f, 2.0f, 3.0f}));
  header.insert("fvEmpty", Imf::FloatVectorAttribute(std::vector<float>()));
  header.insert("i", Imf::IntAttribute(-7));
  header.insert("key", Imf::KeyCodeAttribute(Imf::KeyCode(1, 2, 3, 4, 5, 4, 64)));
  header.insert("m33d", Imf::M33dAttribute(Imath::M33d()));
  header.insert("m33f", Imf::M33fAttribute(Imath::M33f()));
  header.insert("m44d", Imf::M44dAttribute(Imath::M44d()));
  header.insert("m44f", Imf::M44fAttribute(Imath::M44f()));
  header.insert("rate", Imf::RationalAttribute(Imf::Rational(24000, 1001)));
  header.insert("owner", Imf::StringAttribute("terrain tool"));
  header.insert("empty", Imf::StringAttribute(""));
  header.insert("views", Imf::StringVectorAttribute(std::vector<std::string>{"left", "", "right"}));
  header.insert("tc", Imf::TimeCodeAttribute(Imf::TimeCode(1, 2, 3, 4)));
  header.insert("v2d", Imf::V2dAttribute(Imath::V2d(1, 2)));
  header.insert("v2i", Imf::V2iAttribute(Imath::V2i(1, 2)));
  header.insert("v3d", Imf::V3dAttribute(Imath::V3d(1, 2, 3)));
  header.insert("v3f", Imf::V3fAttribute(Imath::V3f(1, 2, 3)));
  header.insert("v3i", Imf::V3iAttribute(Imath::V3i(1, 2, 3)));
  // A chlist attribute not named channels, holding a copy of the channel list.
  header.insert("otherChannels", Imf::ChannelListAttribute(header.channels()));
  Imf::PreviewImage preview(3, 2);
  header.insert("preview", Imf::PreviewImageAttribute(preview));
  header.insert("emptyPreview", Imf::PreviewImageAttribute(Imf::PreviewImage(0, 0)));
  WriteScanlines(File("attributes.exr"), header);
  ExpectReadsAsTheLibrary(File("attributes.exr"), {"Y"});
  // The library read every attribute where the check did (a walk that
  // parted from ours would misread the names after it).
  const Imf::InputFile in(File("attributes.exr").c_str());
  // header also holds the standard attributes the library's constructor put there, so those names
  // are expected back too.
  for (auto it = header.begin(); it != header.end(); ++it)
    EXPECT_NE(in.header().find(it.name()), in.header().end()) << it.name();

  // ID manifests: the library reads 4 bytes beyond their declared size.
  header.insert("manifest", Imf::IDManifestAttribute(Imf::CompressedIDManifest()));
  WriteScanlines(File("manifest.exr"), header);
  try {
    Read(File("manifest.exr"), FileFormat::Exr);
    ADD_FAILURE() << "a file with an ID manifest was read";
  } catch (const PictureError& e) {
    EXPECT_NE(std::string(e.what()).find("manifest.exr: OpenEXR ID manifest attribute \"manifest\" is not read"),
              std::string::npos)
        << e.what();
  }
}

// --- Crafted files -------------------------------------------------------

std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// Le32 writes the low byte first; Le64 writes the low 32 bits first.
std::string Le64(uint64_t v) { return Le32(uint32_t(v)) + Le32(uint32_t(v >> 32)); }
// A box2i as stored: min x, min y, max x, max y, each a little-endian int32.
std::string Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return Le32(uint32_t(x0)) + Le32(uint32_t(y0)) + Le32(uint32_t(x1)) + Le32(uint32_t(y1));
}
// One chlist entry is a NUL-terminated name, an int32 pixel type (0 uint, 1 half, 2 float), four
// zero bytes, then the x and y sampling; a list ends with one more NUL, which callers append.
std::string Channel(const std::string& name, int32_t type, int32_t xs = 1, int32_t ys = 1) {
  return name + '\0' + Le32(uint32_t(type)) + std::string(4, '\0') + Le32(uint32_t(xs)) + Le32(uint32_t(ys));
}

struct Attr {
  std::string name, type, value;
  std::optional<int64_t> size = {};  // the declared size when not the value's
};

// A file of the given version field and header attributes, then the offset
// table and uncompressed blocks of an 8 x 4 float picture (row y = y / 4).
struct CraftedExr {
  // Version 2 with no flag bits: a single-part scanline file.
  uint32_t version = 2;
  // The required attributes of a valid file: one float channel Y, no compression, 8 × 4 windows,
  // increasing line order, and aspect ratio and window width of 1.0.
  std::vector<Attr> attrs = {
      {"channels", "chlist", Channel("Y", 2) + '\0'},
      {"compression", "compression", std::string(1, '\0')},
      {"dataWindow", "box2i", Box(0, 0, 7, 3)},
      {"displayWindow", "box2i", Box(0, 0, 7, 3)},
      {"lineOrder", "lineOrder", std::string(1, '\0')},
      {"pixelAspectRatio", "float", Le32(0x3F800000)},
      {"screenWindowCenter", "v2f", std::string(8, '\0')},
      {"screenWindowWidth", "float", Le32(0x3F800000)},
  };
  std::string after_header;  // replaces the offset table and blocks when set

  Attr* Find(const std::string& name) {
    for (Attr& a : attrs)
      if (a.name == name) return &a;
    return nullptr;
  }
  // The magic number and version field come first, then each attribute as name NUL, type NUL,
  // int32 size and value, and a NUL ending the header.
  std::string HeaderBytes() const {
    std::string s = Le32(20000630) + Le32(version);
    for (const Attr& a : attrs)
      s += a.name + '\0' + a.type + '\0' + Le32(uint32_t(a.size.value_or(int64_t(a.value.size())))) + a.value;
    s += '\0';
    // With the multi-part bit 0x1000, a second NUL forms an empty header that ends the list of
    // parts.
    return version & 0x1000 ? s + '\0' : s;  // a multi-part file's empty header
  }
  std::string Bytes() const {
    std::string s = HeaderBytes();
    if (!after_header.empty()) return s + after_header;
    // Without compression each block is one row. An offset table of 4 uint64 entries comes first,
    // then blocks of int32 y, int32 size 32 and 8 floats, 40 bytes each; for a header of S bytes
    // the offsets are S + 32, S + 72, S + 112 and S + 152.
    const size_t first_block = s.size() + 4 * 8, block = 8 + 8 * 4;
    for (uint64_t y = 0; y < 4; ++y) s += Le64(first_block + y * block);
    for (uint32_t y = 0; y < 4; ++y) {
      s += Le32(y) + Le32(32);
      // Row y holds y / 4 in every pixel: 0, 0.25, 0.5, 0.75.
      float row = float(y) / 4;
      uint32_t bits;
      std::memcpy(&bits, &row, 4);
      for (int x = 0; x < 8; ++x) s += Le32(bits);
    }
    return s;
  }
};

TEST_F(ExrHeaderCheck, TheCraftedBaseFileAndUnknownAttributeTypesRead) {
  CraftedExr base;
  // An attribute of a type no reader knows, with 100 bytes of value, must be skipped by its size.
  base.attrs.push_back({"vendorBlob", "myStudioData", std::string(100, 'x')});
  base.attrs.push_back({std::string(200, 'n'), std::string(255, 't'), ""});  // long names, empty value
  { std::ofstream(File("base.exr"), std::ios::binary) << base.Bytes(); }
  const Decoded d = Read(File("base.exr"), FileFormat::Exr);
  ASSERT_EQ(d.width, 8u);
  ASSERT_EQ(d.height, 4u);
  // Pixel (5, 3), channel 1: row 3 holds 3 / 4, and the one channel Y appears in green as well.
  EXPECT_EQ(d.rgb[(3 * 8 + 5) * 3 + 1], 0.75f);
}

TEST_F(ExrHeaderCheck, CraftedHeadersAreRefusedWithTheReason) {
  using Edit = std::function<void(CraftedExr&)>;
  // set needs an attribute of that name to be present, since it writes through Find's pointer;
  // with no size given, the value's own length is declared.
  auto set = [](const char* name, std::string value, std::optional<int64_t> size = {}) -> Edit {
    return [=](CraftedExr& f) {
      Attr* a = f.Find(name);
      a->value = value;
      a->size = size;
    };
  };
  // add appends, so adding an existing name such as dataWindow gives the header a second attribute
  // of that name after the valid one.
  auto add = [](Attr a) -> Edit { return [=](CraftedExr& f) { f.attrs.push_back(a); }; };
  const std::string two_parts_flag = Le32(2 | 0x1000);
  const struct {
    const char* what;
    Edit edit;
    const char* reason;
  } cases[] = {
      // The library reads these by their contents, not by the declared size.
      {"box2i of size 0 (fuzz finding)", add({"dataWindow", "box2i", "", 0}),
       "corrupt OpenEXR header (attribute \"dataWindow\" of type box2i: 0 bytes, not 16)"},
      {"channel list longer than declared", set("channels", Channel("Y", 2) + '\0', 10),
       "attribute \"channels\" of type chlist: contents longer than its size"},
      {"channel list shorter than declared", add({"extra", "chlist", Channel("Z", 1) + '\0' + "pad"}),
       "attribute \"extra\" of type chlist: contents shorter than its size"},
      {"channel without terminator", set("channels", Channel("Y", 2)), "channel name runs past its attribute"},
      {"pixel type 3", set("channels", Channel("Y", 3) + '\0'), "channel \"Y\" of pixel type 3"},
      {"x sampling 0", set("channels", Channel("Y", 2, 0, 1) + '\0'), "channel \"Y\" with sampling 0x1"},
      {"negative y sampling", set("channels", Channel("Y", 2, 1, -4) + '\0'), "with sampling 1x-4"},
      {"1025 channels",
       [](CraftedExr& f) {
         // 1025 half channels, one more than the 1024 allowed.
         std::string list;
         for (int i = 0; i < 1025; ++i) list += Channel("c" + std::to_string(i), 1);
         f.Find("channels")->value = list + '\0';
       },
       "more than 1024 channels"},
      {"preview of 30000 x 30000 in 8 bytes", add({"preview", "preview", Le32(30000) + Le32(30000)}),
       "attribute \"preview\" of type preview: 30000x30000 pixels in 8 bytes"},
      {"preview one byte short", add({"preview", "preview", Le32(2) + Le32(2) + std::string(15, 'p')}),
       "2x2 pixels in 23 bytes"},
      {"string of 1 GB in a string vector", add({"views", "stringvector", Le32(4) + "left" + Le32(1u << 30)}),
       "attribute \"views\" of type stringvector: string of 1073741824 bytes"},
      {"string vector length cut", add({"views", "stringvector", Le32(1) + "a" + "xy"}),
       "contents longer than its size"},
      {"float vector of 5 bytes", add({"fv", "floatvector", std::string(5, '\0')}), "5 bytes are not whole floats"},
      {"ID manifest", add({"m", "idmanifest", "abcdefgh"}), "OpenEXR ID manifest attribute \"m\" is not read"},
      {"tiledesc of 8 bytes", add({"t", "tiledesc", std::string(8, '\0')}), "8 bytes, not 9"},
      {"compression of 4 bytes", set("compression", std::string(4, '\0')), "4 bytes, not 1"},
      {"attribute beyond the file", add({"blob", "unknownType", "abc", 1 << 30}), "truncated data"},
      {"negative size", add({"blob", "unknownType", "", -5}), "attribute \"blob\" of negative size"},
      {"name of 256 bytes", add({std::string(256, 'n'), "int", Le32(1)}), "attribute name longer than 255 bytes"},
      {"data window of type box2f", set("dataWindow", Box(0, 0, 7, 3)),  // type fixed below
       nullptr},
      // Values the library would size tables or buffers from.
      {"unknown compression", set("compression", std::string(1, '\x2a')), "unknown OpenEXR compression 42"},
      {"unknown line order", set("lineOrder", std::string(1, '\3')), "unknown line order"},
      {"data window wider than the limits", set("dataWindow", Box(0, 0, 40000, 3)), "picture too large"},
      {"empty data window", set("dataWindow", Box(5, 0, 4, 3)), "bad picture size"},
      {"data window far out", set("dataWindow", Box(0, 2000000000, 7, 2000000003)),
       "coordinate 2000000000 out of range"},
      {"empty display window", set("displayWindow", Box(0, 0, -8, 3)),
       "attribute \"displayWindow\" of type box2i: empty window"},
      {"16384 x 16384 zip picture in a small file",
       [](CraftedExr& f) {
         // Compression 3 is ZIP, with 16 rows per block, so 16384 rows need 1024 offsets (8192
         // bytes); the 17600 zero bytes hold that table but not the 16384 × 16384 floats.
         f.Find("compression")->value = std::string(1, '\3');
         f.Find("dataWindow")->value = Box(0, 0, 16383, 16383);
         f.after_header = std::string(1100 * 16, '\0');
       },
       "picture larger than its data"},
      {"4096 rows of offsets in a small file",
       [](CraftedExr& f) {
         // With ZIP, 4096 rows need 256 offsets, 2048 bytes, but Bytes still writes only the
         // four-row table and blocks.
         f.Find("compression")->value = std::string(1, '\3');
         f.Find("dataWindow")->value = Box(0, 0, 7, 4095);
       },
       "truncated data"},
      {"no channel list", [](CraftedExr& f) { f.attrs.erase(f.attrs.begin()); }, "no channel list"},
      {"no compression", [](CraftedExr& f) { f.attrs.erase(f.attrs.begin() + 1); }, "no compression"},
      {"no data window", [](CraftedExr& f) { f.attrs.erase(f.attrs.begin() + 2); }, "no data window"},
      // Tiles.
      {"tiled without a description", [](CraftedExr& f) { f.version |= 0x200; }, "tiled without a tile description"},
      {"tiles of 0 x 8",
       [](CraftedExr& f) {
         // 0x200 marks a single-part tiled file; a tiledesc is an int32 width, an int32 height and
         // one mode byte, 9 bytes.
         f.version |= 0x200;
         f.attrs.push_back({"tiles", "tiledesc", Le32(0) + Le32(8) + '\0'});
       },
       "tiles of 0x8 pixels"},
      {"tiles of 32768 x 32768 in a small file",
       [](CraftedExr& f) {
         // One tile of 32768 × 32768 floats over an 8 × 4 picture, far beyond the file's few
         // blocks.
         f.version |= 0x200;
         f.attrs.push_back({"tiles", "tiledesc", Le32(32768) + Le32(32768) + '\0'});
       },
       "OpenEXR block larger than its data"},
      {"unknown level mode",
       [](CraftedExr& f) {
         // Mode byte 3 is a level mode past the known one-level, mipmap and ripmap modes.
         f.version |= 0x200;
         f.attrs.push_back({"tiles", "tiledesc", Le32(8) + Le32(8) + '\3'});
       },
       "unknown tile level or rounding mode"},
      // Versions, flags and kinds of files not read.
      {"version 1", [](CraftedExr& f) { f.version = 1; }, "unsupported OpenEXR version or flags (1)"},
      {"unknown flag", [](CraftedExr& f) { f.version |= 0x100; }, "unsupported OpenEXR version or flags (258)"},
      {"deep flag", [](CraftedExr& f) { f.version |= 0x800; }, "deep OpenEXR data is not read"},
      {"deep type in a single part", add({"type", "string", "deepscanline"}), "deep OpenEXR data is not read"},
      {"multi-part and tiled flags", [](CraftedExr& f) { f.version |= 0x1200; },
       "unsupported OpenEXR version or flags"},
      {"part without a type", [](CraftedExr& f) { f.version |= 0x1000; }, "a part without a type"},
      {"deep part",
       [](CraftedExr& f) {
         // A multi-part header needs a type attribute, and deeptile is a deep part type.
         f.version |= 0x1000;
         f.attrs.push_back({"type", "string", "deeptile"});
       },
       "deep OpenEXR data is not read"},
      {"unknown part type",
       [](CraftedExr& f) {
         // A type string the reader does not know must be named in the refusal.
         f.version |= 0x1000;
         f.attrs.push_back({"type", "string", "volume"});
       },
       "OpenEXR part type \"volume\" is not read"},
      {"chunk count of 2^31 - 1",
       [](CraftedExr& f) {
         // 2^31 - 1 chunks would need an offset table of about 16 GiB, far beyond the file's end.
         f.version |= 0x1000;
         f.attrs.push_back({"type", "string", "scanlineimage"});
         f.attrs.push_back({"chunkCount", "int", Le32(0x7FFFFFFF)});
       },
       "truncated data"},
      {"negative chunk count",
       [](CraftedExr& f) {
         // Le32 of -1 is 0xFFFFFFFF, which is read as a chunk count of -1.
         f.version |= 0x1000;
         f.attrs.push_back({"type", "string", "scanlineimage"});
         f.attrs.push_back({"chunkCount", "int", Le32(uint32_t(-1))});
       },
       "attribute \"chunkCount\" of type int: negative count"},
      {"no parts",
       [](CraftedExr& f) {
         // With the attributes cleared and the multi-part bit set, the first header is already the
         // empty one that ends the list.
         f.version |= 0x1000;
         f.attrs.clear();
       },
       "no parts"},
      {"empty header", [](CraftedExr& f) { f.attrs.clear(); }, "no attributes"},
  };
  int k = 0;
  for (const auto& c : cases) {
    // Each case edits a fresh copy of the valid base file, so edits never accumulate.
    CraftedExr f;
    c.edit(f);
    const char* reason = c.reason;
    // The box2f case keeps the base's 16-byte value; only its type is changed here, after the
    // edit.
    if (!reason) {  // the type mismatch case
      f.Find("dataWindow")->type = "box2f";
      reason = "attribute \"dataWindow\" of type box2f, not box2i";
    }
    // Each case writes its own file, named by its index, so the path in the message is checked per
    // case.
    const std::string path = File("crafted" + std::to_string(k++) + ".exr");
    { std::ofstream(path, std::ios::binary) << f.Bytes(); }
    SCOPED_TRACE(c.what);
    try {
      Read(path, FileFormat::Exr);
      ADD_FAILURE() << "read";
    } catch (const PictureError& e) {
      const std::string message = e.what();
      // Every refusal must start with the file's path and then contain the case's reason.
      EXPECT_EQ(message.rfind("cannot read " + path + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(reason), std::string::npos) << message;
    }
  }
}

TEST_F(ExrHeaderCheck, DeepFilesAreRefused) {
  Imf::Header header(4, 4);
  header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
  header.setType(Imf::DEEPSCANLINE);
  header.compression() = Imf::ZIPS_COMPRESSION;
  // All 16 sample counts are 0, so the null sample pointers are never read, yet the library still
  // writes a real deep scanline file.
  std::vector<unsigned int> counts(16, 0);
  std::vector<float*> pointers(16, nullptr);
  {
    // The block closes the file before it is read.
    Imf::DeepScanLineOutputFile out(File("deep.exr").c_str(), header);
    Imf::DeepFrameBuffer fb;
    fb.insertSampleCountSlice(
        Imf::Slice(Imf::UINT, reinterpret_cast<char*>(counts.data()), sizeof(unsigned), 4 * sizeof(unsigned)));
    fb.insert("Z", Imf::DeepSlice(Imf::FLOAT, reinterpret_cast<char*>(pointers.data()), sizeof(float*),
                                  4 * sizeof(float*), sizeof(float)));
    out.setFrameBuffer(fb);
    out.writePixels(4);
  }
  try {
    Read(File("deep.exr"), FileFormat::Exr);
    ADD_FAILURE() << "a deep file was read";
  } catch (const PictureError& e) {
    // Deep files get an exact message: the path, then the reason, with nothing more.
    EXPECT_EQ(std::string(e.what()), "cannot read " + File("deep.exr") + ": deep OpenEXR data is not read");
  }
}

}  // namespace
