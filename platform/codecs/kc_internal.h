// Shared pieces of the codec layer: error messages, the size limits, the
// stdio file holder and the all-or-nothing output file. Internal to
// platform/codecs; callers use kc_codecs.h.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/codecs/kc_codecs.h"

namespace kestrum::codecs::detail {

[[noreturn]] void FailRead(const std::string& path, const std::string& reason);
[[noreturn]] void FailWrite(const std::string& path, const std::string& reason);

// Throws "picture too large" (or "bad picture size" for a zero side) unless
// width x height is within kMaxSide / kMaxPixels.
void CheckReadSize(const std::string& path, uint64_t width, uint64_t height);

// Throws "picture larger than its data" when `raw_bytes` of decoded data
// cannot come from `data_bytes` of file at `ratio` bytes per byte at most.
void CheckDataCanHold(const std::string& path, uint64_t raw_bytes, uint64_t data_bytes, uint64_t ratio);

// CheckReadSize, then the sink's Announce.
void Announce(const std::string& path, PictureSink& sink, uint32_t width, uint32_t height, PixelKind kind);

// Owns a FILE* opened for reading; throws "cannot read P: <errno text>".
class InFile {
 public:
  explicit InFile(const std::string& path);
  ~InFile();
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  FILE* get() const { return file_; }
  uint64_t size() const { return size_; }

 private:
  FILE* file_ = nullptr;
  uint64_t size_ = 0;
};

// A temporary file in the target's folder; Commit() flushes, syncs and renames
// it over the target. Destroyed without a successful Commit() it removes the
// temporary file, so the target is either the complete new file or untouched.
// A target that is a folder is refused at once; one that another program
// replaced, changed, made or removed while the picture was being written is
// left as that program left it (the save fails).
class OutFile {
 public:
  explicit OutFile(const std::string& path);
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  FILE* get() const { return file_; }
  void Commit();

 private:
  std::string path_;
  std::string temp_;
  FILE* file_ = nullptr;
  bool had_target_ = false;
  struct stat target_ {};
};

void ReadBmp(const std::string& path, PictureSink& sink);
void ReadPng(const std::string& path, PictureSink& sink);
void ReadJpeg(const std::string& path, PictureSink& sink);
void ReadTiff(const std::string& path, PictureSink& sink);
void ReadExr(const std::string& path, PictureSink& sink);

void WriteBmp(const std::string& path, FILE* out, const Bgrx8View& picture);
void WritePng(const std::string& path, FILE* out, const Bgrx8View& picture);
void WriteJpeg(const std::string& path, FILE* out, const Bgrx8View& picture);
void WritePng16(const std::string& path, FILE* out, const Rgb3View& picture);
void WriteTiff(const std::string& path, FILE* out, const Rgb3View& picture);
void WritePngRgba(const std::string& path, FILE* out, const Rgba4View& picture);

// 16-bit channel to float, the factor of the colour conversions (1 / 65535).
inline constexpr float kU16ToF32 = 1.5259022e-5f;

}  // namespace kestrum::codecs::detail
