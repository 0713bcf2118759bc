// Hostile and broken input: every truncation of valid files, corrupt headers,
// files that are not pictures, headers claiming huge pictures, missing output
// folders and a disk that fills up half-way through a save.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "tests/platform/codec_support.h"

namespace codec_test {
namespace {

// Reads the file; success or a PictureError naming the file are both fine,
// anything else (another exception, a crash under the sanitizers) is not.
// Returns the message, empty on success.
std::string ReadOrRefuse(const std::string& path, FileFormat format) {
  try {
    Read(path, format);
    return {};
  } catch (const PictureError& e) {
    const std::string prefix = "cannot read " + path + ": ";
    EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
    EXPECT_GT(std::strlen(e.what()), prefix.size()) << "no reason given";
    return e.what();
  }
}

std::string Refusal(const std::string& path, FileFormat format) {
  const std::string message = ReadOrRefuse(path, format);
  EXPECT_FALSE(message.empty()) << path << " was read";
  return message;
}

std::vector<uint8_t> ValidFile(FileFormat format, const ScratchDir& dir) {
  const std::string path = dir.File(std::string("valid") + Extension(format));
  if (format == FileFormat::Tiff) {
    return ReadBytes(std::string(KESTRUM_TEST_DATA) + "/pictures/rgba32f_deflate_pred3.tif");
  }
  const auto pattern = Pattern(13, 9);
  kestrum::codecs::WritePicture(path, format, View(pattern, 13, 9));
  return ReadBytes(path);
}

class CodecTruncation : public testing::TestWithParam<FileFormat> {};

TEST_P(CodecTruncation, EveryPrefixIsReadOrRefused) {
  const FileFormat format = GetParam();
  ScratchDir dir;
  const auto bytes = ValidFile(format, dir);
  ASSERT_GT(bytes.size(), 100u);
  const std::string path = dir.File(std::string("cut") + Extension(format));
  int refused = 0;
  // Every length for small files; TIFF (11 KB) in steps to bound the time.
  const size_t step = format == FileFormat::Tiff ? 7 : 1;
  for (size_t n = 0; n < bytes.size(); n += step) {
    WriteBytes(path, bytes, n);
    refused += !ReadOrRefuse(path, format).empty();
  }
  EXPECT_GT(refused, int(bytes.size() / step / 2));
}

// Valid files with a few random bytes overwritten (fixed seed): each is read
// or refused, never a crash, a hang or a sanitizer report.
TEST_P(CodecTruncation, MutatedFilesAreReadOrRefused) {
  const FileFormat format = GetParam();
  ScratchDir dir;
  const auto bytes = ValidFile(format, dir);
  const std::string path = dir.File(std::string("mutant") + Extension(format));
  uint32_t seed = 2024;
  auto next = [&seed] { return (seed = seed * 1664525 + 1013904223) >> 8; };
  for (int round = 0; round < 300; ++round) {
    auto mutant = bytes;
    const int changes = 1 + int(next() % 8);
    for (int k = 0; k < changes; ++k) mutant[next() % mutant.size()] = uint8_t(next());
    WriteBytes(path, mutant);
    ReadOrRefuse(path, format);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, CodecTruncation,
                         testing::Values(FileFormat::Bmp, FileFormat::Png, FileFormat::Jpeg, FileFormat::Tiff));

TEST(CodecBadInput, TruncatedPngSaysSo) {
  ScratchDir dir;
  const auto bytes = ValidFile(FileFormat::Png, dir);
  const std::string path = dir.File("heights.png");
  WriteBytes(path, bytes, bytes.size() * 2 / 3);
  EXPECT_EQ(Refusal(path, FileFormat::Png), "cannot read " + path + ": truncated data");
}

TEST(CodecBadInput, TruncatedBmpAndJpegSaySo) {
  ScratchDir dir;
  for (FileFormat format : {FileFormat::Bmp, FileFormat::Jpeg}) {
    const auto bytes = ValidFile(format, dir);
    const std::string path = dir.File(std::string("heights") + Extension(format));
    WriteBytes(path, bytes, bytes.size() * 2 / 3);
    EXPECT_EQ(Refusal(path, format), "cannot read " + path + ": truncated data");
  }
}

TEST(CodecBadInput, JpegWithCorruptHeaderIsRefused) {
  ScratchDir dir;
  auto bytes = ValidFile(FileFormat::Jpeg, dir);
  const std::string path = dir.File("corrupt.jpg");
  // Huffman table counts far beyond the table size.
  for (size_t i = 2; i + 4 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC4) {
      std::fill(bytes.begin() + long(i) + 5, bytes.begin() + long(i) + 21, 0xFF);
      break;
    }
  WriteBytes(path, bytes);
  EXPECT_NE(Refusal(path, FileFormat::Jpeg).find("corrupt or unsupported JPEG"), std::string::npos);
  // A frame header with no components.
  bytes = ValidFile(FileFormat::Jpeg, dir);
  for (size_t i = 2; i + 10 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      bytes[i + 9] = 0;
      break;
    }
  WriteBytes(path, bytes);
  Refusal(path, FileFormat::Jpeg);
}

TEST(CodecBadInput, TextWithPictureExtensionIsNotAPicture) {
  ScratchDir dir;
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ',', ' ', 'n', 'o', ' ', 'p', 'i',
                                     'c', 't', 'u', 'r', 'e', ' ', 'h', 'e', 'r', 'e', '.', '\n'};
  const struct {
    FileFormat format;
    const char* reason;
  } cases[] = {{FileFormat::Png, "not a PNG file"},
               {FileFormat::Jpeg, "not a JPEG file"},
               {FileFormat::Bmp, "not a BMP file"},
               {FileFormat::Tiff, "not a TIFF file"}};
  for (const auto& c : cases) {
    const std::string path = dir.File(std::string("notes") + Extension(c.format));
    WriteBytes(path, text);
    EXPECT_EQ(Refusal(path, c.format), "cannot read " + path + ": " + c.reason);
  }
  // An empty file and a missing one.
  const std::string empty = dir.File("empty.png");
  WriteBytes(empty, {});
  Refusal(empty, FileFormat::Png);
  EXPECT_EQ(Refusal(dir.File("missing.png"), FileFormat::Png),
            "cannot read " + dir.File("missing.png") + ": No such file or directory");
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

void PutBe32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}
void PutLe(std::vector<uint8_t>& v, uint64_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

struct Claims {
  std::vector<uint8_t> png, bmp, jpeg, tiff;
};

// Headers of each format claiming a w x h picture (JPEG: its largest, 65535
// square, when w is above that), followed by a few bytes of data; the BMP is
// RLE8 when `compressed`, else 24-bit, the TIFF deflate or stored.
Claims ClaimingHeaders(uint32_t w, uint32_t h, bool compressed) {
  Claims c;
  c.png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  {
    std::vector<uint8_t> ihdr = {'I', 'H', 'D', 'R'};
    PutBe32(ihdr, w);
    PutBe32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    PutBe32(c.png, 13);
    c.png.insert(c.png.end(), ihdr.begin(), ihdr.end());
    PutBe32(c.png, Crc32(ihdr.data(), ihdr.size()));
    std::vector<uint8_t> idat = {'I', 'D', 'A', 'T', 0x78, 0x9C, 0, 0, 0, 0, 0, 0};
    PutBe32(c.png, uint32_t(idat.size() - 4));
    c.png.insert(c.png.end(), idat.begin(), idat.end());
    PutBe32(c.png, Crc32(idat.data(), idat.size()));
  }
  c.bmp = {'B', 'M'};
  PutLe(c.bmp, 1000, 4);
  PutLe(c.bmp, 0, 4);
  PutLe(c.bmp, compressed ? 54 + 1024 : 54, 4);
  PutLe(c.bmp, 40, 4);
  PutLe(c.bmp, w, 4);
  PutLe(c.bmp, h, 4);
  PutLe(c.bmp, 1, 2);
  PutLe(c.bmp, compressed ? 8 : 24, 2);
  PutLe(c.bmp, compressed ? 1 : 0, 4);
  c.bmp.resize(compressed ? 54 + 1024 + 100 : 100, 0);
  const uint16_t js = uint16_t(std::min<uint32_t>(w, 0xFFFF)), jh = uint16_t(std::min<uint32_t>(h, 0xFFFF));
  // clang-format off
  c.jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, uint8_t(jh >> 8), uint8_t(jh), uint8_t(js >> 8), uint8_t(js), 3,
            1,    0x11, 0,    2,    0x11, 0, 3, 0x11, 0,
            0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0, 0, 0, 0, 0};
  // clang-format on
  // Little-endian TIFF, one IFD: width, length, bits, compression, photometric, strip offset/rows/bytes.
  c.tiff = {'I', 'I', 42, 0};
  PutLe(c.tiff, 8, 4);
  const uint32_t tags[][3] = {{256, 4, w}, {257, 4, h},   {258, 3, 8}, {259, 3, compressed ? 8u : 1u},
                              {262, 3, 1}, {273, 4, 200}, {278, 4, h}, {279, 4, 100}};
  PutLe(c.tiff, std::size(tags), 2);
  for (const auto& t : tags) {
    PutLe(c.tiff, t[0], 2);
    PutLe(c.tiff, t[1], 2);
    PutLe(c.tiff, 1, 4);
    PutLe(c.tiff, t[2], 4);
  }
  PutLe(c.tiff, 0, 4);
  c.tiff.resize(300, 0);
  return c;
}

void ExpectRefusals(const Claims& claims, const std::string& reason, const char* name) {
  ScratchDir dir;
  const struct {
    FileFormat format;
    const std::vector<uint8_t>& bytes;
  } cases[] = {{FileFormat::Png, claims.png},
               {FileFormat::Bmp, claims.bmp},
               {FileFormat::Jpeg, claims.jpeg},
               {FileFormat::Tiff, claims.tiff}};
  for (const auto& c : cases) {
    const std::string path = dir.File(std::string(name) + Extension(c.format));
    WriteBytes(path, c.bytes);
    EXPECT_EQ(Refusal(path, c.format), "cannot read " + path + ": " + reason);
  }
}

// Pictures far beyond the limits: refused before any pixel memory is taken.
TEST(CodecBadInput, HugeHeadersAreRefusedBeforeAllocating) {
  ExpectRefusals(ClaimingHeaders(100000, 100000, false), "picture too large", "huge");
}

// Within the limits (16000 x 16000, 768 MB of RGB) but in a few hundred bytes
// of compressed data that cannot expand that far: refused before allocating.
TEST(CodecBadInput, PicturesLargerThanTheirDataAreRefusedBeforeAllocating) {
  ExpectRefusals(ClaimingHeaders(16000, 16000, true), "picture larger than its data", "claims");
}

TEST(CodecBadInput, SaveIntoMissingFolderFails) {
  ScratchDir dir;
  const auto pattern = Pattern(4, 4);
  for (FileFormat format : {FileFormat::Bmp, FileFormat::Png, FileFormat::Jpeg}) {
    const std::string path = dir.File(std::string("no/such/folder/normal") + Extension(format));
    try {
      kestrum::codecs::WritePicture(path, format, View(pattern, 4, 4));
      ADD_FAILURE() << "no error for " << path;
    } catch (const PictureError& e) {
      EXPECT_EQ(std::string(e.what()), "cannot write " + path + ": No such file or directory");
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);
}

// The save runs in a child process with its own mount namespace holding a
// 128 KiB tmpfs; the child reports through its exit status.
enum ChildResult { kOk = 0, kSkip = 77, kNoError = 10, kOldFileChanged = 11, kLeftovers = 12, kSetup = 13 };

int SaveOnFullDisk(const std::string& mount_point, FileFormat format) {
  if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return kSkip;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkip;
  if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=128k") != 0) return kSkip;
  const std::string target = mount_point + "/normal" + Extension(format);
  const auto old_picture = Pattern(8, 8);
  try {
    kestrum::codecs::WritePicture(target, format, View(old_picture, 8, 8));
  } catch (...) {
    return kSetup;
  }
  const auto old_bytes = ReadBytes(target);
  // A 160 x 160 picture (about 77 KB as BMP; noise makes PNG and JPEG large)
  // cannot fit beside a 96 KB filler.
  WriteBytes(mount_point + "/filler", std::vector<uint8_t>(96 * 1024, 1));
  std::vector<uint8_t> noise(160 * 160 * 4);
  uint32_t seed = 12345;
  for (auto& b : noise) b = uint8_t((seed = seed * 1664525 + 1013904223) >> 24);
  try {
    kestrum::codecs::WritePicture(target, format, {noise.data(), 160, 160, 160 * 4});
    return kNoError;
  } catch (const PictureError&) {
  }
  if (ReadBytes(target) != old_bytes) return kOldFileChanged;
  size_t entries = 0;
  for (auto it = fs::directory_iterator(mount_point); it != fs::directory_iterator(); ++it) ++entries;
  if (entries != 2) return kLeftovers;
  return kOk;
}

// The PNG's image data rewritten with a correct checksum: cut to half (the
// chunk after it comes before the last row) or with a broken deflate header.
TEST(CodecBadInput, PngImageDataFailuresNameTheirReason) {
  ScratchDir dir;
  const auto bytes = ValidFile(FileFormat::Png, dir);
  const struct {
    bool cut;
    const char* reason;
  } cases[] = {{true, "truncated data"}, {false, "corrupt PNG data ("}};
  for (const auto& c : cases) {
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + 8);
    for (size_t at = 8; at + 12 <= bytes.size();) {
      const uint32_t n =
          uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
      std::vector<uint8_t> body(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8 + long(n));
      if (std::memcmp(body.data(), "IDAT", 4) == 0) {
        if (c.cut) body.resize(4 + n / 2);
        else body[4] = 0;
      }
      PutBe32(out, uint32_t(body.size() - 4));
      out.insert(out.end(), body.begin(), body.end());
      PutBe32(out, Crc32(body.data(), body.size()));
      at += 12 + n;
    }
    const std::string path = dir.File("data.png");
    WriteBytes(path, out);
    EXPECT_EQ(Refusal(path, FileFormat::Png).rfind("cannot read " + path + ": " + c.reason, 0), 0u)
        << Refusal(path, FileFormat::Png);
  }
}

TEST(CodecBadInput, FailedSaveKeepsOldFileAndLeavesNothingBehind) {
  for (FileFormat format : {FileFormat::Bmp, FileFormat::Png, FileFormat::Jpeg}) {
    ScratchDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(SaveOnFullDisk(dir.path().string(), format));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child died";
    if (WEXITSTATUS(status) == kSkip) GTEST_SKIP() << "cannot mount a tmpfs here";
    EXPECT_EQ(WEXITSTATUS(status), kOk) << Extension(format)
                                        << ": 10 no error, 11 old file changed, 12 leftovers, 13 setup";
  }
}

}  // namespace
}  // namespace codec_test
