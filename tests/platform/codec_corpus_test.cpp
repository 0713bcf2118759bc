// Walks the third-party picture corpora in ../shared/testdata (PngSuite, BMP
// Suite, JPEG and TIFF sets; skipped when absent): every file is read or
// refused with a message naming it, and pictures that come with reference
// renderings match them.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>

#include "tests/platform/codec_support.h"

namespace codec_test {
namespace {

// Root of every walk; each test skips through SKIP_WITHOUT_CORPUS when it is not a directory.
const fs::path kCorpus = KESTRUM_SHARED_TESTDATA;

// The extension is lowercased first, so "X.PNG" counts; unknown extensions give nullopt, and
// PicturesUnder keeps only paths that have a format.
std::optional<FileFormat> FormatOf(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == ".png") return FileFormat::Png;
  if (ext == ".jpg" || ext == ".jpeg") return FileFormat::Jpeg;
  if (ext == ".bmp") return FileFormat::Bmp;
  if (ext == ".tif" || ext == ".tiff") return FileFormat::Tiff;
  return std::nullopt;
}

// Recursive, and sorted so that walks and printed refusals come in the same order on every
// filesystem; a missing directory gives an empty list.
std::vector<fs::path> PicturesUnder(const fs::path& dir) {
  std::vector<fs::path> out;
  if (!fs::is_directory(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && FormatOf(e.path())) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

#define SKIP_WITHOUT_CORPUS()             \
  if (!fs::is_directory(kCorpus)) {       \
    GTEST_SKIP() << kCorpus << " absent"; \
  }

TEST(CodecCorpus, EveryFileIsReadOrRefusedWithAReason) {
  SKIP_WITHOUT_CORPUS();
  int read = 0, refused = 0;
  for (const fs::path& p : PicturesUnder(kCorpus)) {
    const std::string path = p.string();
    const std::string rel = fs::relative(p, kCorpus).string();
    std::string message;
    try {
      // A return counts as read; only a caught message marks a refusal, so a PictureError with an
      // empty what() would count as read.
      Read(path, *FormatOf(p));
    } catch (const PictureError& e) {
      message = e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << rel << ": unexpected " << e.what();
      continue;
    }
    if (message.empty()) {
      ++read;
    } else {
      ++refused;
      // A refusal must start with "cannot read <full path>: " and give more than three characters
      // of reason; rfind(prefix, 0) == 0 tests the start.
      const std::string prefix = "cannot read " + path + ": ";
      EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
      EXPECT_GT(message.size(), prefix.size() + 3) << message;
      std::cout << "refused " << rel << ": " << message.substr(prefix.size()) << "\n";
    }
    const std::string name = p.filename().string();
    // Only files directly in pngsuite/ (no '/' after its 9 characters) are checked: names starting
    // 'x' must be refused and all others read; "pngsuite/sub/x.png" is not checked.
    if (rel.rfind("pngsuite/", 0) == 0 && rel.find('/', 9) == std::string::npos) {
      if (name[0] == 'x') {
        EXPECT_FALSE(message.empty()) << rel << " is corrupt but was read";
      } else {
        EXPECT_TRUE(message.empty()) << rel << ": " << message;
      }
    }
    // Every .bmp in bmpsuite/g must read; the extension test is case-sensitive.
    if (rel.rfind("bmp/bmpsuite/g/", 0) == 0 && p.extension() == ".bmp") {
      EXPECT_TRUE(message.empty()) << message;
    }
  }
  std::cout << read << " read, " << refused << " refused\n";
  // At least 401 files must decode, so a corpus that is present but mostly unreadable still fails.
  EXPECT_GT(read, 400);
}

// The same walk in a child process whose address space is capped at 1 GiB:
// no file makes a decoder reach for more. (Sanitizer builds reserve far more
// address space for their shadow memory, so they skip this.)
TEST(CodecCorpus, WalkFitsInOneGigabyte) {
  SKIP_WITHOUT_CORPUS();
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address space cap does not combine with AddressSanitizer";
#else
  const auto files = PicturesUnder(kCorpus);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Soft and hard limits are both 2^30 bytes. Exit codes are 0 when done, 1 for another
    // exception, 2 for bad_alloc (file printed) and 3 when setrlimit fails. _exit skips
    // destructors and atexit handlers in the forked copy.
    const rlimit cap{rlim_t(1) << 30, rlim_t(1) << 30};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
    for (const fs::path& p : files) {
      try {
        Read(p.string(), *FormatOf(p));
      } catch (const PictureError&) {
      } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "out of memory: %s\n", p.c_str());
        _exit(2);
      } catch (...) {
        _exit(1);
      }
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal, e.g. by a decoder crash, has no exit status and fails here.
  ASSERT_TRUE(WIFEXITED(status)) << "child died";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: a file exhausted memory, 1: unexpected exception";
#endif
}

struct Diff {
  int max = 0;
  double mean = 0;
};

// Channel differences over B, G, R; float pictures compare at 8 bits.
Diff Compare(const Decoded& a, const Decoded& b) {
  Diff d;
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  // Differing sizes give 999 for both values, above every ReferenceSet limit, after the EXPECT_EQs
  // have recorded the mismatch.
  if (a.width != b.width || a.height != b.height) return {999, 999};
  // Sample bgr (0 B, 1 G, 2 R): Bgrx8 keeps four bytes per pixel in that order, while float
  // pictures keep R, G, B, hence 2 - bgr, clamped to 0..1 and rounded; e.g. 0.5 gives
  // lround(127.5) = 128.
  auto byte = [](const Decoded& p, size_t pixel, int bgr) -> int {
    if (p.kind == PixelKind::Bgrx8) return p.bgrx[pixel * 4 + bgr];
    return int(std::lround(std::clamp(p.rgb[pixel * 3 + 2 - bgr], 0.0f, 1.0f) * 255.0f));
  };
  double sum = 0;
  const size_t n = size_t(a.width) * a.height;
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      const int diff = std::abs(byte(a, i, c) - byte(b, i, c));
      d.max = std::max(d.max, diff);
      sum += diff;
    }
  d.mean = sum / double(n * 3);
  return d;
}

// Binary PBM (P4), PGM (P5) and PPM (P6) with 8-bit samples.
Decoded ReadPnm(const std::string& path) {
  const auto b = ReadBytes(path);
  Decoded d;
  // Parsing starts after the two-byte magic, whose second byte is the kind; every b.at throws
  // std::out_of_range on a file that ends early.
  size_t at = 2;
  // Skips whitespace and '#' comments to the end of their line, then reads decimal digits; no
  // digits give 0.
  auto number = [&] {
    while (at < b.size() && (std::isspace(b[at]) || b[at] == '#')) {
      if (b[at] == '#') {
        while (at < b.size() && b[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    uint32_t v = 0;
    while (at < b.size() && std::isdigit(b[at])) v = v * 10 + (b[at++] - '0');
    return v;
  };
  const char kind = char(b.at(1));
  const uint32_t w = number(), h = number();
  // P4 has no maximum value; for P5 and P6 it is read and ignored, so samples are always taken as
  // 8-bit.
  if (kind != '4') number();
  // Skips the one whitespace byte that ends the header.
  ++at;
  d.Begin(w, h, PixelKind::Bgrx8);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* q = static_cast<uint8_t*>(d.Row(y)) + x * 4;
      uint8_t r, g, bl;
      if (kind == '6') {
        const size_t i = at + (size_t(y) * w + x) * 3;
        r = b.at(i), g = b.at(i + 1), bl = b.at(i + 2);
      } else if (kind == '5') {
        r = g = bl = b.at(at + size_t(y) * w + x);
      } else {
        // P4 rows are padded to whole bytes, high bit first, and a set bit is black: for w = 10 a
        // row takes 2 bytes, and x = 9 is bit 6 of the second.
        const size_t row = (w + 7) / 8;
        r = g = bl = (b.at(at + y * row + x / 8) >> (7 - x % 8)) & 1 ? 0 : 255;
      }
      q[0] = bl, q[1] = g, q[2] = r, q[3] = 0;
    }
  return d;
}

// Picture, its reference and the largest / mean channel difference allowed.
struct Pair {
  fs::path picture, reference;
};

std::vector<Pair> ReferencePairs(const fs::path& dir) {
  std::vector<Pair> out;
  for (const fs::path& p : PicturesUnder(dir)) {
    if (*FormatOf(p) == FileFormat::Png) continue;
    // The first existing candidate wins; for a.bmp the order is a.png, a.ppm, a.pgm, a.pbm,
    // reference/a.bmp.png, reference/a.png. Pictures with none are left out.
    const fs::path candidates[] = {fs::path(p).replace_extension(".png"),
                                   fs::path(p).replace_extension(".ppm"),
                                   fs::path(p).replace_extension(".pgm"),
                                   fs::path(p).replace_extension(".pbm"),
                                   p.parent_path() / "reference" / (p.filename().string() + ".png"),
                                   p.parent_path() / "reference" / p.filename().replace_extension(".png")};
    for (const auto& c : candidates)
      if (fs::exists(c)) {
        out.push_back({p, c});
        break;
      }
  }
  return out;
}

Decoded ReadReference(const fs::path& p) {
  // PNG references go through the program's own PNG reader, the rest through ReadPnm.
  if (*FormatOf(p) == FileFormat::Png || p.extension() == ".png") return Read(p.string(), FileFormat::Png);
  return ReadPnm(p.string());
}

// Folders whose reference renderings the decoders must match: BMP exactly,
// JPEG within IDCT rounding of another decoder, TIFF exactly (float pictures
// compared at 8 bits). A refusal is allowed only for a JPEG process libjpeg
// does not implement (lossless).
struct ReferenceSet {
  const char* folder;
  int max;
  double mean;
};

class CodecCorpusReference : public testing::TestWithParam<ReferenceSet> {};

TEST_P(CodecCorpusReference, PicturesMatchTheirReferences) {
  SKIP_WITHOUT_CORPUS();
  const ReferenceSet& set = GetParam();
  const auto pairs = ReferencePairs(kCorpus / set.folder);
  // Fails rather than passing with nothing compared, e.g. when the folder is missing.
  ASSERT_FALSE(pairs.empty()) << set.folder;
  for (const Pair& pair : pairs) {
    const std::string rel = fs::relative(pair.picture, kCorpus).string();
    try {
      const Diff d = Compare(Read(pair.picture.string(), *FormatOf(pair.picture)), ReadReference(pair.reference));
      EXPECT_LE(d.max, set.max) << rel;
      EXPECT_LE(d.mean, set.mean) << rel;
    } catch (const PictureError& e) {
      // A refusal passes only when it names an unsupported JPEG process, and this holds in every
      // folder, not only jpeg.
      EXPECT_NE(std::string(e.what()).find("Unsupported JPEG process"), std::string::npos) << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpora, CodecCorpusReference,
                         testing::Values(ReferenceSet{"bmp/bmpsuite/g", 0, 0}, ReferenceSet{"bmp/image-rs", 0, 0},
                                         ReferenceSet{"jpeg", 4, 0.25}, ReferenceSet{"tiff", 0, 0}),
                         [](const testing::TestParamInfo<ReferenceSet>& p) {
                           // "bmp/bmpsuite/g" becomes "bmp_bmpsuite_g", because parameter names
                           // may hold only letters, digits and '_'.
                           std::string name = p.param.folder;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// PngSuite's interlaced pictures hold the same pixels as their non-interlaced
// twins.
TEST(CodecCorpus, InterlacedPngSuiteMatchesNonInterlaced) {
  SKIP_WITHOUT_CORPUS();
  int pairs = 0;
  for (const fs::path& p : PicturesUnder(kCorpus / "pngsuite")) {
    const std::string name = p.filename().string();
    if (name.rfind("basi", 0) != 0) continue;
    // basiXYZ.png pairs with basnXYZ.png in the same folder; names without a twin are skipped.
    const fs::path twin = p.parent_path() / ("basn" + name.substr(4));
    if (!fs::exists(twin)) continue;
    const Decoded a = Read(p.string(), FileFormat::Png), b = Read(twin.string(), FileFormat::Png);
    ASSERT_EQ(a.kind, b.kind) << name;
    // Both buffers are compared, whichever of them the kind fills.
    EXPECT_TRUE(a.bgrx == b.bgrx && a.rgb == b.rgb) << name;
    ++pairs;
  }
  EXPECT_GE(pairs, 15);
}

// The generated float and 16-bit TIFFs hold a known height field: every
// layout reads to the same floats, top row first.
TEST(CodecCorpus, GeneratedTiffsHoldTheirHeightField) {
  SKIP_WITHOUT_CORPUS();
  const auto files = PicturesUnder(kCorpus / "tiff" / "generated");
  ASSERT_EQ(files.size(), 10u);
  for (const fs::path& p : files) {
    const std::string name = p.filename().string();
    const Decoded d = Read(p.string(), FileFormat::Tiff);
    ASSERT_EQ(d.kind, PixelKind::RgbF32) << name;
    ASSERT_EQ(d.width, 64u);
    ASSERT_EQ(d.height, 48u);
    // Names starting "grey" hold h in all channels, others hold (h, h/2, 1 - h); a "16" anywhere
    // in the name marks 16-bit samples.
    const bool grey = name.rfind("grey", 0) == 0, deep16 = name.find("16") != std::string::npos;
    double worst = 0;
    for (uint32_t y = 0; y < 48; ++y)
      for (uint32_t x = 0; x < 64; ++x) {
        // A slope from 1.5 at row 0 to -0.25 at row 47, plus a 0.2 bump at (40, 12): there h = 1.5
        // - 1.75·12/47 + 0.2 ≈ 1.253.
        const double h =
            1.5 - 1.75 * y / 47 + 0.2 * std::exp(-((x - 40.0) * (x - 40.0) + (y - 12.0) * (y - 12.0)) / 40);
        const double rgb[3] = {h, grey ? h : h / 2, grey ? h : 1 - h};
        for (int c = 0; c < 3; ++c) {
          // 16-bit files hold values scaled by 1/1.5 and clamped to 0..1, so the negative heights
          // near row 47 are expected as 0; their limit is 2 steps of 1/65535, against 1e-6 for
          // floats.
          const double want = deep16 ? std::clamp(rgb[c] / 1.5, 0.0, 1.0) : rgb[c];
          worst = std::max(worst, std::abs(d.Rgb(x, y)[c] - want));
        }
      }
    EXPECT_LE(worst, deep16 ? 2.0 / 65535 : 1e-6) << name;
  }
}

}  // namespace
}  // namespace codec_test
