// JPEG over libjpeg-turbo. libjpeg's error exit records the message and
// longjmps back into the one small step function that called setjmp; those
// functions hold no C++ object with a destructor, and the exception is thrown
// only after they return. A premature end of the file, which libjpeg would
// only warn about and pad with grey, is treated as an error here.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/codecs/kc_internal.h"

namespace kestrum::codecs::detail {
namespace {

// 2 << 30 is 2 GiB, the most memory libjpeg's memory manager may use for one picture. Its
// out-of-memory and backing-store codes come back through Check as "picture too large for memory".
constexpr long kJpegMemoryLimit = 2L << 30;
// Once the progress monitor sees a scan number above this, decoding stops.
constexpr int kMaxScans = 1000;

// pub must stay the first member: libjpeg hands back c->err as a pointer to it, and the handlers
// cast that pointer to JpegErrors.
struct JpegErrors {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool truncated = false;
};

// Writes libjpeg's text into message and jumps back to whichever step function last called setjmp.
// It never returns, so libjpeg's default exit never runs.
[[noreturn]] void OnJpegError(j_common_ptr c) {
  auto* e = reinterpret_cast<JpegErrors*>(c->err);
  c->err->format_message(c, e->message);
  std::longjmp(e->jump, 1);
}

// Negative levels are warnings. Only the premature-end warning becomes an error, with truncated
// set so Check reports "truncated data". Every other warning and trace message is dropped
// unprinted.
void OnJpegMessage(j_common_ptr c, int level) {
  if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) {
    reinterpret_cast<JpegErrors*>(c->err)->truncated = true;
    OnJpegError(c);
  }
}

// A hostile progressive file can hold endless tiny scans.
void OnJpegProgress(j_common_ptr c) {
  // Only a decompressor has input_scan_number. The message set here reaches the user through
  // Check's last branch unless msg_code matches one of the earlier codes.
  if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans) {
    auto* e = reinterpret_cast<JpegErrors*>(c->err);
    std::snprintf(e->message, sizeof e->message, "too many progressive scans");
    std::longjmp(e->jump, 1);
  }
}

// Holds everything the setjmp steps touch; none of it has a destructor that a longjmp would skip.
struct JpegReadJob {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  jpeg_progress_mgr progress;
  FILE* file = nullptr;
  bool cmyk = false;
};

bool JpegReadHeader(JpegReadJob* job) {
  j_decompress_ptr c = &job->cinfo;
  // setjmp returns nonzero only when an error handler jumps back, so each step reports failure as
  // false.
  if (setjmp(job->errors.jump)) return false;
  jpeg_stdio_src(c, job->file);
  jpeg_read_header(c, TRUE);
  return true;
}

// Must run after the header is read and before jpeg_start_decompress, which reads out_color_space.
// CMYK and YCCK come out as four ink bytes for ReadJpeg to convert; all else comes straight out as
// B, G, R, X.
bool JpegStart(JpegReadJob* job) {
  j_decompress_ptr c = &job->cinfo;
  if (setjmp(job->errors.jump)) return false;
  job->cmyk = c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK;
  c->out_color_space = job->cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(c);
  return true;
}

bool JpegReadRow(JpegReadJob* job, JSAMPROW row) {
  if (setjmp(job->errors.jump)) return false;
  return jpeg_read_scanlines(&job->cinfo, &row, 1) == 1;
}

class JpegReader {
 public:
  JpegReader(const std::string& path, FILE* f) : path_(path) {
    job_.file = f;
    job_.cinfo.err = jpeg_std_error(&job_.errors.pub);
    job_.errors.pub.error_exit = OnJpegError;
    job_.errors.pub.emit_message = OnJpegMessage;
    jpeg_create_decompress(&job_.cinfo);  // its only failure is a version mismatch
    job_.cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
    job_.progress.progress_monitor = OnJpegProgress;
    job_.cinfo.progress = &job_.progress;
  }
  ~JpegReader() { jpeg_destroy_decompress(&job_.cinfo); }
  JpegReadJob& job() { return job_; }
  // truncated is tested first: a promoted end-of-file warning leaves a warning code, not one of
  // the error codes below.
  void Check(bool ok) {
    if (ok) return;
    const int code = job_.errors.pub.msg_code;
    if (job_.errors.truncated) FailRead(path_, "truncated data");
    if (code == JERR_NO_SOI) FailRead(path_, "not a JPEG file");
    if (code == JERR_INPUT_EMPTY) FailRead(path_, "empty file");
    if (code == JERR_IMAGE_TOO_BIG) FailRead(path_, "picture too large");
    if (code == JERR_OUT_OF_MEMORY || code == JERR_BAD_ALLOC_CHUNK || code == JERR_NO_BACKING_STORE)
      FailRead(path_, "picture too large for memory");
    if (!job_.errors.message[0]) FailRead(path_, "corrupt JPEG data");
    FailRead(path_, std::string("corrupt or unsupported JPEG (") + job_.errors.message + ")");
  }

 private:
  std::string path_;
  JpegReadJob job_;
};

struct JpegWriteJob {
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  FILE* file = nullptr;
  const Bgrx8View* picture = nullptr;
};

// Creating, setting up and writing all sit in one setjmp scope. jpeg_set_defaults comes after
// in_color_space because the defaults depend on it.
bool JpegWriteAll(JpegWriteJob* job) {
  j_compress_ptr c = &job->cinfo;
  if (setjmp(job->errors.jump)) return false;
  const Bgrx8View& p = *job->picture;
  jpeg_create_compress(c);
  jpeg_stdio_dest(c, job->file);
  c->image_width = p.width;
  c->image_height = p.height;
  c->input_components = 4;
  c->in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, 100, TRUE);
  // No chroma subsampling: a normal map is data, every channel counts.
  for (int i = 0; i < c->num_components; ++i) {
    c->comp_info[i].h_samp_factor = 1;
    c->comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(c, TRUE);
  for (uint32_t y = 0; y < p.height; ++y) {
    // libjpeg's row type is not const. Writing only reads the row.
    JSAMPROW row = const_cast<JSAMPROW>(p.Row(y));
    jpeg_write_scanlines(c, &row, 1);
  }
  jpeg_finish_compress(c);
  return true;
}

}  // namespace

void ReadJpeg(const std::string& path, PictureSink& sink) {
  InFile in(path);
  JpegReader reader(path, in.get());
  JpegReadJob& job = reader.job();
  reader.Check(JpegReadHeader(&job));
  CheckReadSize(path, job.cinfo.image_width, job.cinfo.image_height);
  // Each file byte may account for at most 2048 pixels. A 1 MiB file allows about 2.1 billion
  // pixels, and CheckReadSize has already bounded the size.
  CheckDataCanHold(path, uint64_t(job.cinfo.image_width) * job.cinfo.image_height, in.size(), 2048);
  Announce(path, sink, job.cinfo.image_width, job.cinfo.image_height, PixelKind::Bgrx8);
  reader.Check(JpegStart(&job));
  const uint32_t w = job.cinfo.output_width, h = job.cinfo.output_height;
  const bool inverted = job.cinfo.saw_Adobe_marker;
  sink.Begin(w, h, PixelKind::Bgrx8);
  // A scratch row of w * 4 ink bytes, used only for CMYK. Other rows decode directly into the
  // sink.
  std::vector<uint8_t> cmyk(job.cmyk ? size_t(w) * 4 : 0);
  for (uint32_t y = 0; y < h; ++y) {
    auto* out = static_cast<uint8_t*>(sink.Row(y));
    reader.Check(JpegReadRow(&job, job.cmyk ? cmyk.data() : out));
    if (!job.cmyk) {
      for (uint32_t x = 0; x < w; ++x) out[x * 4 + 3] = 0;  // libjpeg fills X with 255
      continue;
    }
    // Adobe writes CMYK inverted (255 = no ink).
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t k[4];
      // Each k is the ink-free amount, 255 meaning no ink. A channel is that value times k[3],
      // rounded. For example, k[2] = 255 and k[3] = 128 give (32640 + 127) / 255 = 128 for blue.
      for (int i = 0; i < 4; ++i) k[i] = inverted ? cmyk[x * 4 + i] : 255u - cmyk[x * 4 + i];
      out[x * 4 + 0] = uint8_t((k[2] * k[3] + 127) / 255);
      out[x * 4 + 1] = uint8_t((k[1] * k[3] + 127) / 255);
      out[x * 4 + 2] = uint8_t((k[0] * k[3] + 127) / 255);
      out[x * 4 + 3] = 0;
    }
  }
}

void WriteJpeg(const std::string& path, FILE* out, const Bgrx8View& picture) {
  JpegWriteJob job;
  job.file = out;
  job.picture = &picture;
  job.cinfo.err = jpeg_std_error(&job.errors.pub);
  job.errors.pub.error_exit = OnJpegError;
  const bool ok = JpegWriteAll(&job);
  // Runs on success and failure alike, freeing whatever JpegWriteAll created before any error.
  jpeg_destroy_compress(&job.cinfo);
  if (!ok) FailWrite(path, job.errors.message[0] ? job.errors.message : "JPEG encoder failed");
}

}  // namespace kestrum::codecs::detail
