#include "platform/codecs/kc_exr_header.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kestrum::codecs::detail {
namespace {

// The library reads attribute, type and channel names of up to 255 bytes
// whether or not the long-name flag is set.
constexpr size_t kMaxNameLength = 255;

// Version field: the format version (2) in the low byte, then the flags.
constexpr uint32_t kFlagTiled = 0x200, kFlagLongNames = 0x400, kFlagNonImage = 0x800, kFlagMultiPart = 0x1000;

// Every block takes an offset-table entry (8 bytes) and at least an 8-byte
// block header (line or tile number and data size).
constexpr uint64_t kMinBytesPerBlock = 16;

// A block buffer the library may size from a small file regardless of the
// compression ratio: it sizes its buffers by a whole block (e.g. 256 lines
// for DWAB) even for a picture of one row.
constexpr uint64_t kBlockBytesFloor = uint64_t(16) << 20;

// Per compression (by its number in the file): scan lines per block, and the
// largest expansion from stored to decoded bytes (RLE: 128 bytes from 2;
// zlib: about 1032:1, PXR24 stores floats in 3 bytes before zlib; B44A: a
// flat 4x4 half block in 3 bytes; DWA: pictures that flat from files that
// small are refused).
struct Compression {
  uint32_t lines;
  uint64_t ratio;
};
constexpr Compression kCompressions[] = {
    {1, 1},       // none
    {1, 64},      // RLE
    {1, 1032},    // ZIPS
    {16, 1032},   // ZIP
    {32, 1032},   // PIZ
    {16, 1376},   // PXR24
    {32, 11},     // B44
    {32, 11},     // B44A
    {32, 4096},   // DWAA
    {256, 4096},  // DWAB
};

// Attribute types the library reads as a fixed number of bytes, whatever size
// the file declares: the declared size must be exactly that.
struct FixedType {
  const char* type;
  uint32_t size;
};
// clang-format off
constexpr FixedType kFixedTypes[] = {
    {"box2i", 16},     {"box2f", 16},    {"chromaticities", 32}, {"compression", 1}, {"deepImageState", 1},
    {"double", 8},     {"envmap", 1},    {"float", 4},           {"int", 4},         {"keycode", 28},
    {"lineOrder", 1},  {"m33d", 72},     {"m33f", 36},           {"m44d", 128},      {"m44f", 64},
    {"rational", 8},   {"tiledesc", 9},  {"timecode", 8},        {"v2d", 16},        {"v2f", 8},
    {"v2i", 8},        {"v3d", 24},      {"v3f", 12},            {"v3i", 12},
};
// clang-format on

// Attributes the library (or this check) takes a meaning from, and the type
// each must have.
struct KnownAttribute {
  const char* name;
  const char* type;
};
constexpr KnownAttribute kKnownAttributes[] = {
    {"channels", "chlist"},        {"compression", "compression"},
    {"dataWindow", "box2i"},       {"displayWindow", "box2i"},
    {"lineOrder", "lineOrder"},    {"pixelAspectRatio", "float"},
    {"screenWindowCenter", "v2f"}, {"screenWindowWidth", "float"},
    {"tiles", "tiledesc"},         {"type", "string"},
    {"chunkCount", "int"},         {"name", "string"},
};

struct Box {
  int32_t min_x = 0, min_y = 0, max_x = -1, max_y = -1;
  int64_t Width() const { return int64_t(max_x) - min_x + 1; }
  int64_t Height() const { return int64_t(max_y) - min_y + 1; }
};

struct Channel {
  uint32_t bytes;  // per sample: 2 for half, 4 for float and unsigned int
  int32_t x_sampling, y_sampling;
};

// What one header says about the picture it describes.
struct Part {
  bool has_channels = false, has_compression = false, has_data_window = false, has_tiles = false, has_type = false;
  std::vector<Channel> channels;
  uint32_t compression = 0;
  Box data_window;
  uint32_t tile_width = 0, tile_height = 0, level_mode = 0, rounding_mode = 0;
  std::string type;
  int64_t chunk_count = -1;
};

uint32_t Le32(const unsigned char* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Sequential reads from the file; reading past its end is "truncated data".
class Reader {
 public:
  Reader(const std::string& path, const InFile& in) : path_(path), file_(in.get()), size_(in.size()) {}

  const std::string& path() const { return path_; }
  uint64_t size() const { return size_; }
  uint64_t left() const { return size_ - pos_; }

  [[noreturn]] void Corrupt(const std::string& what) const { FailRead(path_, "corrupt OpenEXR header (" + what + ")"); }

  void Need(uint64_t n) const {
    if (n > left()) FailRead(path_, "truncated data");
  }
  void Read(void* out, size_t n) {
    Need(n);
    if (std::fread(out, 1, n, file_) != n) FailRead(path_, "truncated data");
    pos_ += n;
  }
  void Skip(uint64_t n) {
    Need(n);
    if (fseeko(file_, off_t(n), SEEK_CUR) != 0) FailRead(path_, "truncated data");
    pos_ += n;
  }
  uint32_t U8() {
    unsigned char b;
    Read(&b, 1);
    return b;
  }
  uint32_t U32() {
    unsigned char b[4];
    Read(b, 4);
    return Le32(b);
  }
  int32_t I32() { return int32_t(U32()); }

  // A NUL-terminated name of at most kMaxNameLength bytes; `budget` (when
  // given) is what the name may take including its NUL, and shrinks by it.
  std::string Name(const char* what, uint64_t* budget = nullptr) {
    std::string name;
    for (;;) {
      if (budget) {
        if (*budget == 0) Corrupt(std::string(what) + " runs past its attribute");
        --*budget;
      }
      const uint32_t c = U8();
      if (c == 0) return name;
      if (name.size() == kMaxNameLength) Corrupt(std::string(what) + " longer than 255 bytes");
      name.push_back(char(c));
    }
  }

 private:
  std::string path_;
  FILE* file_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

// One attribute's value: reads stay within its declared size, and End()
// checks that the contents took all of it.
class Value {
 public:
  Value(Reader& r, const std::string& name, const std::string& type, uint64_t size)
      : r_(r), name_(name), type_(type), left_(size) {}

  [[noreturn]] void Corrupt(const std::string& what) const {
    r_.Corrupt("attribute \"" + name_ + "\" of type " + type_ + ": " + what);
  }
  void Take(uint64_t n) {
    if (n > left_) Corrupt("contents longer than its size");
    left_ -= n;
  }
  uint32_t U8() {
    Take(1);
    return r_.U8();
  }
  uint32_t U32() {
    Take(4);
    return r_.U32();
  }
  int32_t I32() { return int32_t(U32()); }
  void Skip(uint64_t n) {
    Take(n);
    r_.Skip(n);
  }
  void SkipRest() { Skip(left_); }
  std::string Name(const char* what) { return r_.Name(what, &left_); }
  uint64_t left() const { return left_; }
  void End() const {
    if (left_ != 0) Corrupt("contents shorter than its size");
  }

 private:
  Reader& r_;
  const std::string& name_;
  const std::string& type_;
  uint64_t left_;
};

void ReadChannels(Value& v, Part& part, bool keep) {
  std::vector<Channel> channels;
  for (;;) {
    const std::string name = v.Name("channel name");
    if (name.empty()) break;
    const int32_t type = v.I32();
    v.Skip(4);  // linear flag and three reserved bytes
    const int32_t xs = v.I32(), ys = v.I32();
    if (type < 0 || type > 2) v.Corrupt("channel \"" + name + "\" of pixel type " + std::to_string(type));
    if (xs < 1 || ys < 1)
      v.Corrupt("channel \"" + name + "\" with sampling " + std::to_string(xs) + "x" + std::to_string(ys));
    if (channels.size() == kExrMaxChannels) v.Corrupt("more than " + std::to_string(kExrMaxChannels) + " channels");
    channels.push_back({type == 1 ? 2u : 4u, xs, ys});
  }
  v.End();
  if (keep) {
    part.channels = std::move(channels);
    part.has_channels = true;
  }
}

Box ReadBox(Value& v) {
  Box b;
  b.min_x = v.I32(), b.min_y = v.I32(), b.max_x = v.I32(), b.max_y = v.I32();
  // The library computes with these in int: keep far from its limits.
  constexpr int32_t kLimit = INT32_MAX / 2;
  for (int32_t c : {b.min_x, b.min_y, b.max_x, b.max_y})
    if (c < -kLimit || c > kLimit) v.Corrupt("coordinate " + std::to_string(c) + " out of range");
  return b;
}

// Reads one attribute (its name already read) and checks its size against
// its type; records what `part` needs.
void ReadAttribute(Reader& r, const std::string& name, Part& part) {
  const std::string type = r.Name("attribute type");
  if (type.empty()) r.Corrupt("attribute \"" + name + "\" without a type");
  const int32_t declared = r.I32();
  if (declared < 0) r.Corrupt("attribute \"" + name + "\" of negative size");
  r.Need(uint64_t(declared));
  for (const KnownAttribute& k : kKnownAttributes)
    if (name == k.name && type != k.type) r.Corrupt("attribute \"" + name + "\" of type " + type + ", not " + k.type);
  Value v(r, name, type, uint64_t(declared));

  for (const FixedType& f : kFixedTypes) {
    if (type != f.type) continue;
    if (uint32_t(declared) != f.size) v.Corrupt(std::to_string(declared) + " bytes, not " + std::to_string(f.size));
    if (name == "compression") {
      part.compression = v.U8();
      part.has_compression = true;
      if (part.compression >= std::size(kCompressions))
        FailRead(r.path(), "unknown OpenEXR compression " + std::to_string(part.compression));
    } else if (name == "dataWindow") {
      part.data_window = ReadBox(v);
      part.has_data_window = true;
    } else if (name == "displayWindow") {
      const Box b = ReadBox(v);
      if (b.Width() <= 0 || b.Height() <= 0) v.Corrupt("empty window");
    } else if (name == "lineOrder") {
      if (v.U8() > 2) v.Corrupt("unknown line order");
    } else if (name == "tiles") {
      part.tile_width = v.U32();
      part.tile_height = v.U32();
      const uint32_t mode = v.U8();
      part.level_mode = mode & 0x0F;
      part.rounding_mode = mode >> 4;
      part.has_tiles = true;
    } else if (name == "chunkCount") {
      part.chunk_count = v.I32();
      if (part.chunk_count < 0) v.Corrupt("negative count");
    }
    v.SkipRest();
    return;
  }
  if (type == "chlist") {
    ReadChannels(v, part, name == "channels");
  } else if (type == "preview") {
    // Width and height, then 4 bytes per pixel.
    const int32_t w = v.I32(), h = v.I32();
    if (w < 0 || h < 0 || uint64_t(w) * uint64_t(h) * 4 != v.left())
      v.Corrupt(std::to_string(w) + "x" + std::to_string(h) + " pixels in " + std::to_string(declared) + " bytes");
    v.SkipRest();
  } else if (type == "stringvector") {
    // Strings as a 32-bit length and that many bytes, filling the value.
    while (v.left() > 0) {
      const int32_t n = v.I32();
      if (n < 0 || uint64_t(n) > v.left()) v.Corrupt("string of " + std::to_string(n) + " bytes");
      v.Skip(uint64_t(n));
    }
  } else if (type == "floatvector") {
    if (declared % 4 != 0) v.Corrupt(std::to_string(declared) + " bytes are not whole floats");
    v.SkipRest();
  } else if (type == "idmanifest") {
    // The installed library reads 4 bytes more than an ID manifest declares
    // (an 8-byte length, then the declared size less 4), so its walk and
    // ours would part; object-ID manifests carry no heights.
    FailRead(r.path(), "OpenEXR ID manifest attribute \"" + name + "\" is not read");
  } else if (type == "string" && name == "type") {
    part.type.resize(std::min<uint64_t>(v.left(), 64));
    v.Take(part.type.size());
    r.Read(part.type.data(), part.type.size());
    part.has_type = true;
    v.SkipRest();
  } else {
    // Strings, and types unknown to the library: kept as the bytes declared.
    v.SkipRest();
  }
  v.End();
}

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// The library's level count and level sizes of a mipmapped or ripmapped axis.
uint32_t LevelCount(uint64_t size, bool round_up) {
  uint32_t log = 0;
  if (round_up) {
    while ((uint64_t(1) << log) < size) ++log;
  } else {
    while ((size >> (log + 1)) > 0) ++log;
  }
  return log + 1;
}
uint64_t LevelSize(uint64_t size, uint32_t level, bool round_up) {
  const uint64_t s = round_up ? (size + (uint64_t(1) << level) - 1) >> level : size >> level;
  return std::max<uint64_t>(s, 1);
}

uint64_t TileCount(const Part& p, uint64_t w, uint64_t h) {
  const bool up = p.rounding_mode == 1;
  auto tiles = [&](uint32_t lx, uint32_t ly) {
    return CeilDiv(LevelSize(w, lx, up), p.tile_width) * CeilDiv(LevelSize(h, ly, up), p.tile_height);
  };
  uint64_t n = 0;
  if (p.level_mode == 0) {
    n = tiles(0, 0);
  } else if (p.level_mode == 1) {
    for (uint32_t l = 0, levels = LevelCount(std::max(w, h), up); l < levels; ++l) n += tiles(l, l);
  } else {
    for (uint32_t lx = 0, nx = LevelCount(w, up); lx < nx; ++lx)
      for (uint32_t ly = 0, ny = LevelCount(h, up); ly < ny; ++ly) n += tiles(lx, ly);
  }
  return n;
}

// Checks one part's picture against the limits and the file; returns the
// number of blocks its offset table lists.
uint64_t CheckPart(const Reader& r, const Part& p, bool tiled) {
  if (!p.has_channels) r.Corrupt("no channel list");
  if (!p.has_compression) r.Corrupt("no compression");
  if (!p.has_data_window) r.Corrupt("no data window");
  if (p.data_window.Width() <= 0 || p.data_window.Height() <= 0) FailRead(r.path(), "bad picture size");
  const uint64_t w = uint64_t(p.data_window.Width()), h = uint64_t(p.data_window.Height());
  CheckReadSize(r.path(), w, h);
  const Compression& c = kCompressions[p.compression];

  // Decoded bytes of the whole picture and of one row of every channel.
  uint64_t picture_bytes = 0, row_bytes = 0, pixel_bytes = 0;
  for (const Channel& ch : p.channels) {
    const uint64_t samples_per_row = CeilDiv(w, uint64_t(ch.x_sampling));
    picture_bytes += samples_per_row * CeilDiv(h, uint64_t(ch.y_sampling)) * ch.bytes;
    row_bytes += samples_per_row * ch.bytes;
    pixel_bytes += ch.bytes;
  }
  uint64_t blocks, block_bytes;
  if (tiled) {
    if (!p.has_tiles) r.Corrupt("tiled without a tile description");
    if (p.tile_width < 1 || p.tile_width > kMaxSide || p.tile_height < 1 || p.tile_height > kMaxSide)
      r.Corrupt("tiles of " + std::to_string(p.tile_width) + "x" + std::to_string(p.tile_height) + " pixels");
    if (p.level_mode > 2 || p.rounding_mode > 1) r.Corrupt("unknown tile level or rounding mode");
    blocks = TileCount(p, w, h);
    // The library's tile buffer, or a row of tiles of the float slices read.
    block_bytes = std::max<uint64_t>(p.tile_width, w) * p.tile_height * std::max<uint64_t>(pixel_bytes, 12);
  } else {
    blocks = CeilDiv(h, c.lines);
    block_bytes = row_bytes * c.lines;
  }
  if (p.chunk_count >= 0) blocks = std::max(blocks, uint64_t(p.chunk_count));
  CheckDataCanHold(r.path(), picture_bytes, r.size(), c.ratio);
  if (block_bytes > kBlockBytesFloor && block_bytes / c.ratio > r.size())
    FailRead(r.path(), "OpenEXR block larger than its data");
  return blocks;
}

}  // namespace

void CheckExrHeader(const std::string& path, const InFile& in) {
  Reader header(path, in);
  unsigned char start[8];
  if (in.size() < 4) FailRead(path, "not an OpenEXR file");
  header.Read(start, 4);
  if (Le32(start) != 20000630) FailRead(path, "not an OpenEXR file");
  header.Read(start + 4, 4);
  const uint32_t version = Le32(start + 4);
  const uint32_t flags = version & ~0xFFu;
  if ((version & 0xFF) != 2 || (flags & ~(kFlagTiled | kFlagLongNames | kFlagNonImage | kFlagMultiPart)) != 0 ||
      ((flags & kFlagMultiPart) && (flags & kFlagTiled)))
    FailRead(path, "unsupported OpenEXR version or flags (" + std::to_string(version) + ")");
  if (flags & kFlagNonImage) FailRead(path, "deep OpenEXR data is not read");
  const bool multi_part = (flags & kFlagMultiPart) != 0;

  // Headers: attributes up to an empty name. A single-part file has one; a
  // multi-part file's list of headers ends with an empty one.
  std::vector<Part> parts;
  do {
    std::string name = header.Name("attribute name");
    if (name.empty()) break;
    Part& part = parts.emplace_back();
    for (; !name.empty(); name = header.Name("attribute name")) ReadAttribute(header, name, part);
  } while (multi_part);
  if (parts.empty()) header.Corrupt(multi_part ? "no parts" : "no attributes");

  uint64_t blocks = 0;
  for (const Part& p : parts) {
    bool tiled = (flags & kFlagTiled) != 0;
    if (p.has_type && (p.type == "deepscanline" || p.type == "deeptile"))
      FailRead(path, "deep OpenEXR data is not read");
    if (multi_part) {
      if (!p.has_type) header.Corrupt("a part without a type");
      if (p.type != "scanlineimage" && p.type != "tiledimage")
        FailRead(path, "OpenEXR part type \"" + p.type.substr(0, 32) + "\" is not read");
      tiled = p.type == "tiledimage";
    }
    blocks += CheckPart(header, p, tiled);
  }
  // The offset tables follow the headers; every block needs its entry and
  // at least its block header.
  if (blocks > header.left() / kMinBytesPerBlock) FailRead(path, "truncated data");
}

}  // namespace kestrum::codecs::detail
