// PNG over libpng. libpng reports errors by calling our error function, which
// records the message and longjmps back into the one small function that
// called setjmp; no C++ object with a destructor lives in that function, and
// the exception is thrown only after it returns. The reason the user sees is
// put in the state by whoever knows it (our read function at the end of the
// file, our signature and size checks, the chunk libpng stopped at); libpng's
// own text only appears quoted after "corrupt PNG data".
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/codecs/kc_internal.h"

namespace kestrum::codecs::detail {
namespace {

struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const char* reason = nullptr;  // set before the longjmp when the cause is known
  bool reading_rows = false;
  char message[256] = {};
};

constexpr png_uint_32 kImageDataChunk = 0x49444154;  // "IDAT"

void OnPngError(png_structp png, png_const_charp msg) {
  auto* st = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(st->message, sizeof st->message, "%s", msg ? msg : "PNG error");
  // While rows are read, libpng stopping at a chunk other than image data
  // means the image data ended before the last row.
  if (!st->reason && st->reading_rows && png_get_io_chunk_type(png) != kImageDataChunk) st->reason = "truncated data";
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromFile(png_structp png, png_bytep data, size_t length) {
  auto* file = static_cast<FILE*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, file) != length) {
    static_cast<PngState*>(png_get_error_ptr(png))->reason = "truncated data";
    png_error(png, "Read Error");
  }
}

std::string Reason(const PngState& st) {
  if (st.reason) return st.reason;
  return std::string("corrupt PNG data (") + st.message + ")";
}

// Everything libpng does while reading, in steps the caller drives. Each step
// is one setjmp scope with only trivially destructible locals.
struct PngReadJob {
  PngState st;
  FILE* file = nullptr;
  uint64_t file_size = 0;
  uint32_t width = 0, height = 0;
  int bit_depth = 0, colour_type = 0, passes = 1;
  bool grey_bytes = false;  // 8-bit grey rows as stored, widened to B, G, R, X by us
};

bool PngReadHeader(PngReadJob* job) {
  png_structp png = job->st.png;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, job->file, ReadFromFile);
  png_byte signature[8];
  ReadFromFile(png, signature, sizeof signature);
  if (png_sig_cmp(signature, 0, sizeof signature) != 0) {
    job->st.reason = "not a PNG file";
    return false;
  }
  png_set_sig_bytes(png, sizeof signature);
  // Any size the format allows passes libpng's header check; ours below names
  // the reason before a row buffer is made.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_cache_max(png, 128);
  // No chunk is read into more memory than the file holds.
  png_set_chunk_malloc_max(png, png_alloc_size_t(std::min<uint64_t>(8u << 20, job->file_size)));
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_read_info(png, job->st.info);
  png_uint_32 w, h;
  int interlace;
  png_get_IHDR(png, job->st.info, &w, &h, &job->bit_depth, &job->colour_type, &interlace, nullptr, nullptr);
  job->width = w;
  job->height = h;
  if (w > kMaxSide || h > kMaxSide) {
    job->st.reason = "picture too large";
    return false;
  }
  if (job->bit_depth == 16) {
    // Native-endian 16-bit R, G, B (grey widened), alpha stripped.
    png_set_swap(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
  } else if (job->bit_depth == 8 && job->colour_type == PNG_COLOR_TYPE_GRAY && interlace == PNG_INTERLACE_NONE &&
             !png_get_valid(png, job->st.info, PNG_INFO_tRNS)) {
    // One byte a pixel: widened in our own loop, quicker than libpng's
    // general grey-to-RGB, filler and BGR steps for the same bytes.
    job->grey_bytes = true;
  } else {
    png_set_expand(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  }
  job->passes = png_set_interlace_handling(png);
  png_read_update_info(png, job->st.info);
  return true;
}

bool PngReadRows(PngReadJob* job, png_bytepp rows, uint32_t first, uint32_t count) {
  if (setjmp(png_jmpbuf(job->st.png))) return false;
  job->st.reading_rows = true;
  png_read_rows(job->st.png, rows + first, nullptr, count);
  return true;
}

bool PngReadEnd(PngReadJob* job) {
  if (setjmp(png_jmpbuf(job->st.png))) return false;
  png_read_end(job->st.png, nullptr);
  return true;
}

class PngReader {
 public:
  PngReader(const std::string& path, const InFile& in) : path_(path) {
    job_.file = in.get();
    job_.file_size = in.size();
    job_.st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job_.st, OnPngError, OnPngWarning);
    if (!job_.st.png) FailRead(path, "out of memory");
    job_.st.info = png_create_info_struct(job_.st.png);
    if (!job_.st.info) FailRead(path, "out of memory");
  }
  ~PngReader() { png_destroy_read_struct(&job_.st.png, &job_.st.info, nullptr); }
  PngReadJob& job() { return job_; }
  void Check(bool ok) {
    if (!ok) FailRead(path_, Reason(job_.st));
  }

 private:
  std::string path_;
  PngReadJob job_;
};

// 16-bit R, G, B rows to float rows.
void WidenRow(const uint16_t* src, float* dst, uint32_t width) {
  for (size_t i = 0; i < size_t(width) * 3; ++i) dst[i] = float(src[i]) * kU16ToF32;
}

// One write: 8-bit B, G, R, X rows or native 16-bit R, G, B rows; with
// alpha, R, G, B, A rows of either depth.
struct PngWriteJob {
  PngState st;
  FILE* file = nullptr;
  const void* picture = nullptr;  // a Bgrx8View, an Rgb3View or an Rgba4View
  const uint8_t* (*row)(const void* picture, uint32_t y) = nullptr;
  uint32_t width = 0, height = 0;
  int bits = 8;
  int colour_type = PNG_COLOR_TYPE_RGB;
};

bool PngWriteAll(PngWriteJob* job) {
  png_structp png = job->st.png;
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, job->file);
  // Paeth prediction on every row and run-length matching in deflate: on
  // real normal maps 1.6 to 5 times as fast as libpng's default (every
  // filter tried per row, zlib level 6) for files 0.4 to 7 % larger.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, job->st.info, job->width, job->height, job->bits, job->colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, job->st.info);
  if (job->bits == 16) {
    png_set_swap(png);  // our samples are native (little-endian); PNG stores big-endian
  } else if (job->colour_type == PNG_COLOR_TYPE_RGB) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  }
  for (uint32_t y = 0; y < job->height; ++y) png_write_row(png, job->row(job->picture, y));
  png_write_end(png, nullptr);
  return true;
}

void RunPngWrite(const std::string& path, PngWriteJob& job) {
  job.st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.st, OnPngError, OnPngWarning);
  // Released however the write ends, also when a row source throws.
  struct Release {
    PngState& st;
    ~Release() { png_destroy_write_struct(&st.png, &st.info); }
  } release{job.st};
  if (job.st.png) job.st.info = png_create_info_struct(job.st.png);
  if (!(job.st.info && PngWriteAll(&job))) FailWrite(path, job.st.message[0] ? job.st.message : "out of memory");
}

// Walks the chunks before the image data: one whose declared length is more
// than the rest of the file holds is refused here, before libpng allocates a
// buffer of that length for it. Leaves the file at its start.
void CheckChunkLengths(const std::string& path, const InFile& in) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  unsigned char head[8];
  FILE* f = in.get();
  uint64_t pos = 8;
  if (std::fread(head, 1, 8, f) == 8 && std::memcmp(head, kSignature, 8) == 0) {
    while (pos + 8 <= in.size() && std::fseek(f, long(pos), SEEK_SET) == 0 && std::fread(head, 1, 8, f) == 8) {
      const uint64_t length = uint64_t(head[0]) << 24 | uint64_t(head[1]) << 16 | uint64_t(head[2]) << 8 | head[3];
      if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0) break;
      if (length > in.size() - pos - 8) FailRead(path, "truncated data");
      pos += 12 + length;
    }
  }
  std::rewind(f);
}

}  // namespace

void ReadPng(const std::string& path, PictureSink& sink) {
  InFile in(path);
  CheckChunkLengths(path, in);
  PngReader reader(path, in);
  PngReadJob& job = reader.job();
  reader.Check(PngReadHeader(&job));
  const uint32_t w = job.width, h = job.height;
  CheckReadSize(path, w, h);
  // Filtered rows (a filter byte each) come out of deflate, which expands at
  // most about 1032:1.
  const int channels = job.colour_type == PNG_COLOR_TYPE_RGB          ? 3
                       : job.colour_type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : job.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                      : 1;
  const uint64_t row_bytes = (uint64_t(w) * channels * job.bit_depth + 7) / 8;
  CheckDataCanHold(path, uint64_t(h) * (1 + row_bytes), in.size(), 1032);
  Announce(path, sink, w, h, job.bit_depth == 16 ? PixelKind::RgbF32 : PixelKind::Bgrx8);
  if (job.bit_depth == 16) {
    sink.Begin(w, h, PixelKind::RgbF32);
    if (job.passes == 1) {
      std::vector<uint16_t> row(size_t(w) * 3);
      png_bytep rp = reinterpret_cast<png_bytep>(row.data());
      for (uint32_t y = 0; y < h; ++y) {
        reader.Check(PngReadRows(&job, &rp, 0, 1));
        WidenRow(row.data(), static_cast<float*>(sink.Row(y)), w);
      }
    } else {
      // Interlaced: every pass revisits the rows, so the whole picture stays.
      std::vector<uint16_t> all(size_t(w) * 3 * h);
      std::vector<png_bytep> rows(h);
      for (uint32_t y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(&all[size_t(y) * w * 3]);
      for (int pass = 0; pass < job.passes; ++pass) reader.Check(PngReadRows(&job, rows.data(), 0, h));
      for (uint32_t y = 0; y < h; ++y) WidenRow(&all[size_t(y) * w * 3], static_cast<float*>(sink.Row(y)), w);
    }
  } else if (job.passes == 1) {
    sink.Begin(w, h, PixelKind::Bgrx8);
    sink.Sequential();
    std::vector<uint8_t> grey(job.grey_bytes ? w : 0);
    for (uint32_t y = 0; y < h; ++y) {
      auto* out = static_cast<png_bytep>(sink.Row(y));
      png_bytep rp = job.grey_bytes ? grey.data() : out;
      reader.Check(PngReadRows(&job, &rp, 0, 1));
      if (job.grey_bytes)
        for (uint32_t x = 0; x < w; ++x) {
          png_bytep p = out + size_t(x) * 4;
          p[0] = p[1] = p[2] = grey[x];
          p[3] = 0;
        }
    }
  } else {
    sink.Begin(w, h, PixelKind::Bgrx8);
    std::vector<png_bytep> rows(h);
    for (uint32_t y = 0; y < h; ++y) rows[y] = static_cast<png_bytep>(sink.Row(y));
    // Interlaced: later passes combine with what earlier ones left.
    for (uint32_t y = 0; y < h; ++y) std::memset(rows[y], 0, size_t(w) * 4);
    for (int pass = 0; pass < job.passes; ++pass) reader.Check(PngReadRows(&job, rows.data(), 0, h));
  }
  reader.Check(PngReadEnd(&job));
}

void WritePng(const std::string& path, FILE* out, const Bgrx8View& picture) {
  PngWriteJob job;
  job.file = out;
  job.picture = &picture;
  job.row = [](const void* p, uint32_t y) { return static_cast<const Bgrx8View*>(p)->Row(y); };
  job.width = picture.width;
  job.height = picture.height;
  RunPngWrite(path, job);
}

void WritePng16(const std::string& path, FILE* out, const Rgb3View& picture) {
  PngWriteJob job;
  job.file = out;
  job.picture = &picture;
  job.row = [](const void* p, uint32_t y) {
    const auto* v = static_cast<const Rgb3View*>(p);
    return static_cast<const uint8_t*>(v->pixels) + ptrdiff_t(y) * v->stride;
  };
  job.width = picture.width;
  job.height = picture.height;
  job.bits = 16;
  RunPngWrite(path, job);
}

void WritePngRgba(const std::string& path, FILE* out, const Rgba4View& picture) {
  PngWriteJob job;
  job.file = out;
  job.picture = &picture;
  job.row = [](const void* p, uint32_t y) {
    const auto* v = static_cast<const Rgba4View*>(p);
    return static_cast<const uint8_t*>(v->row(v->context, y));
  };
  job.width = picture.width;
  job.height = picture.height;
  job.bits = picture.bits;
  job.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
  RunPngWrite(path, job);
}

}  // namespace kestrum::codecs::detail
