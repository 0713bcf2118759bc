// Writes small OpenEXR seeds for the exr fuzz target with the OpenEXR library
// (so that no binary seed files are kept): every compression, scanline and
// tiled (one level, mipmaps, ripmaps), half / float / unsigned channels,
// preview and string-vector attributes, and a two-part file.
// Usage: fuzz_exr_seeds FOLDER
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfOutputFile.h>
#include <ImfOutputPart.h>
#include <ImfPartType.h>
#include <ImfPreviewImageAttribute.h>
#include <ImfStringVectorAttribute.h>
#include <ImfTiledOutputFile.h>
#include <half.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Planes of one level for the channels of `header`, in their own types.
struct Level {
  // The slices in fb point into these planes, so a Level must stay alive until the write that uses
  // its frame buffer has finished.
  std::vector<std::vector<unsigned char>> planes;
  Imf::FrameBuffer fb;
  Level(const Imf::Header& header, int w, int h) {
    for (auto it = header.channels().begin(); it != header.channels().end(); ++it) {
      const Imf::PixelType type = it.channel().type;
      const size_t size = type == Imf::HALF ? sizeof(half) : 4;
      // Two bytes per HALF sample, four for FLOAT and UINT.
      std::vector<unsigned char>& p = planes.emplace_back(size * size_t(w) * h);
      for (size_t i = 0; i < size_t(w) * h; ++i) {
        // With w 11, sample 13 is column 2, row 1: 0.2 - 0.05 = 0.15.
        const float v = float(i % size_t(w)) * 0.1f - float(i / size_t(w)) * 0.05f;
        if (type == Imf::HALF) reinterpret_cast<half*>(p.data())[i] = half(v);
        if (type == Imf::FLOAT) reinterpret_cast<float*>(p.data())[i] = v;
        if (type == Imf::UINT) reinterpret_cast<unsigned*>(p.data())[i] = unsigned(i * 7);
      }
      const Imath::V2i o = header.dataWindow().min;
      // The base is moved back so the data window's first pixel lands at p.data(); with min (-2,
      // 1) and w 11 that is (1*11 - 2) = 9 samples.
      fb.insert(it.name(),
                Imf::Slice(type, reinterpret_cast<char*>(p.data()) - (ptrdiff_t(o.y) * w + o.x) * ptrdiff_t(size), size,
                           size * size_t(w)));
    }
  }
};

Imf::Header Make(int variant, Imf::Compression compression) {
  Imf::Header h(11, 7);
  // The data window is 11 x 7 like the display window but shifted, so it starts left of it and
  // ends past its bottom.
  h.dataWindow() = Imath::Box2i(Imath::V2i(-2, 1), Imath::V2i(8, 7));
  h.compression() = compression;
  static const char* const kChannelSets[][4] = {{"Y"}, {"R", "G", "B"}, {"A", "B", "G", "R"}, {"height"}};
  const Imf::PixelType types[] = {Imf::HALF, Imf::FLOAT, Imf::UINT};
  for (const char* name : kChannelSets[variant % 4])
    if (name) h.channels().insert(name, Imf::Channel(types[(variant + name[0]) % 3]));
  if (variant % 5 == 1) h.insert("preview", Imf::PreviewImageAttribute(Imf::PreviewImage(2, 3)));
  if (variant % 5 == 2) h.insert("views", Imf::StringVectorAttribute(std::vector<std::string>{"left", "right"}));
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  int k = 0;
  for (int c = 0; c < Imf::NUM_COMPRESSION_METHODS; ++c) {
    // k numbers every file, one scanline and one tiled per compression, and picks its header
    // variant.
    for (int layout = 0; layout < 2; ++layout, ++k) {
      Imf::Header h = Make(k, Imf::Compression(c));
      const std::string path = dir + "/exr-seed-" + std::to_string(k) + ".exr";
      const Imath::Box2i dw = h.dataWindow();
      if (layout == 0) {
        Imf::OutputFile out(path.c_str(), h);
        Level level(h, dw.max.x - dw.min.x + 1, dw.max.y - dw.min.y + 1);
        out.setFrameBuffer(level.fb);
        out.writePixels(dw.max.y - dw.min.y + 1);
        continue;
      }
      // Tiles are 4 to 6 wide and 4 high; c % 3 cycles one level, mipmaps and ripmaps, and c % 2
      // the rounding of level sizes.
      h.setTileDescription(Imf::TileDescription(4 + c % 3, 4, Imf::LevelMode(c % 3), Imf::LevelRoundingMode(c % 2)));
      Imf::TiledOutputFile out(path.c_str(), h);
      for (int ly = 0; ly < out.numYLevels(); ++ly)
        for (int lx = 0; lx < out.numXLevels(); ++lx) {
          // Mipmap files only have levels with lx equal to ly, so the other pairs are skipped.
          if (!out.isValidLevel(lx, ly)) continue;
          Level level(h, out.levelWidth(lx), out.levelHeight(ly));
          out.setFrameBuffer(level.fb);
          out.writeTiles(0, out.numXTiles(lx) - 1, 0, out.numYTiles(ly) - 1, lx, ly);
        }
    }
  }
  // Parts of one file need distinct names and a type.
  Imf::Header parts[] = {Make(0, Imf::ZIP_COMPRESSION), Make(1, Imf::RLE_COMPRESSION)};
  for (int p = 0; p < 2; ++p) {
    parts[p].setName("part" + std::to_string(p));
    parts[p].setType(Imf::SCANLINEIMAGE);
  }
  Imf::MultiPartOutputFile out((dir + "/exr-seed-parts.exr").c_str(), parts, 2);
  for (int p = 0; p < 2; ++p) {
    Imf::OutputPart part(out, p);
    Level level(parts[p], 11, 7);
    part.setFrameBuffer(level.fb);
    part.writePixels(7);
  }
  // k + 1 also counts the two-part file.
  std::printf("wrote %d seeds\n", k + 1);
  return 0;
}
