/*
 * Dispatches picture reads and writes to the codec for each FileFormat and provides their shared
 * error, size and file helpers. Every failure throws PictureError with "cannot read" or "cannot
 * write", the path and a reason. Reading opens an InFile, which refuses anything but a regular
 * file and records its size. Writing checks the picture, creates an OutFile that makes a temporary
 * file beside the target, lets the codec write into it, then calls Commit, which flushes, syncs,
 * checks the target was not changed meanwhile and renames the temporary over it; without a
 * completed Commit the destructor deletes the temporary.
 */
#include "platform/codecs/kc_codecs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/codecs/kc_internal.h"

namespace kestrum::codecs {
namespace detail {

void FailRead(const std::string& path, const std::string& reason) {
  throw PictureError("cannot read " + path + ": " + reason);
}

void FailWrite(const std::string& path, const std::string& reason) {
  throw PictureError("cannot write " + path + ": " + reason);
}

// The area is tested only after both sides pass their own limit.
void CheckReadSize(const std::string& path, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) FailRead(path, "bad picture size");
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) FailRead(path, "picture too large");
}

// ratio is the most raw bytes one data byte may expand to; ratio 128 with 1,000,000 raw bytes
// requires 7812 data bytes.
void CheckDataCanHold(const std::string& path, uint64_t raw_bytes, uint64_t data_bytes, uint64_t ratio) {
  if (raw_bytes / ratio > data_bytes) FailRead(path, "picture larger than its data");
}

void Announce(const std::string& path, PictureSink& sink, uint32_t width, uint32_t height, PixelKind kind) {
  CheckReadSize(path, width, height);
  sink.Announce(width, height, kind);
}

InFile::InFile(const std::string& path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) FailRead(path, std::strerror(errno));
  struct stat st;
  // Non-regular files such as directories or FIFOs are refused; the file is closed here since a
  // throwing constructor never reaches the destructor.
  if (fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
    FailRead(path, "not a regular file");
  }
  size_ = uint64_t(st.st_size);
}

InFile::~InFile() {
  if (file_) std::fclose(file_);
}

namespace {

// New files get the usual 0666 less the process umask, read without changing
// it (the umask() call would race with other threads creating files).
mode_t NewFileMode() {
  // Kept when /proc is unreadable or has no Umask line.
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        // The value is octal: Umask 0027 gives 0666 & ~0027 = 0640.
        mask = mode_t(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    }
    std::fclose(f);
  }
  return 0666 & ~mask;
}

}  // namespace

OutFile::OutFile(const std::string& path) : path_(path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) FailWrite(path, "no file name");
  // The target's stat is kept for copying its mode and for the change check in Commit.
  had_target_ = stat(path.c_str(), &target_) == 0;
  if (had_target_ && S_ISDIR(target_.st_mode)) FailWrite(path, std::strerror(EISDIR));
  // Short enough for the folder's name limit even when the target's name is at it.
  temp_ = dir + "." + base.substr(0, 200) + ".tmp-XXXXXX";
  // mkstemp replaces the Xs in place and creates the file exclusively, which needs the writable
  // buffer of temp_.
  const int fd = mkstemp(temp_.data());
  if (fd < 0) {
    const int err = errno;
    temp_.clear();
    FailWrite(path, std::strerror(err));
  }
  // An existing target's permission bits, including setuid, setgid and sticky, carry over; a new
  // file gets the umask-based mode.
  fchmod(fd, had_target_ ? (target_.st_mode & 07777) : NewFileMode());
  file_ = fdopen(fd, "wb");
  if (!file_) {
    const int err = errno;
    // Cleaned up here because the destructor does not run after a throwing constructor.
    close(fd);
    unlink(temp_.c_str());
    temp_.clear();
    FailWrite(path, std::strerror(err));
  }
}

OutFile::~OutFile() {
  if (file_) std::fclose(file_);
  // Unless Commit finished, the temporary is removed, so an abandoned write leaves the target
  // untouched.
  if (!temp_.empty()) unlink(temp_.c_str());
}

void OutFile::Commit() {
  int err = 0;
  // errno may be unset for an earlier stream error, in which case EIO is reported.
  if (std::fflush(file_) != 0 || std::ferror(file_)) err = errno ? errno : EIO;
  if (!err && fsync(fileno(file_)) != 0) err = errno;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (!err && closed != 0) err = errno;
  if (err) FailWrite(path_, std::strerror(err));
  struct stat now {};
  const bool has_target = stat(path_.c_str(), &now) == 0;
  // The target must still exist or not exist as before and keep its device, inode, size and
  // modification time.
  const bool same =
      has_target == had_target_ &&
      (!has_target || (now.st_dev == target_.st_dev && now.st_ino == target_.st_ino && now.st_size == target_.st_size &&
                       now.st_mtim.tv_sec == target_.st_mtim.tv_sec && now.st_mtim.tv_nsec == target_.st_mtim.tv_nsec));
  if (!same) FailWrite(path_, "the file was changed by another program while saving");
  // A new file never replaces one made meanwhile.
  int moved = had_target_ ? std::rename(temp_.c_str(), path_.c_str())
                          : renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE);
  // Where RENAME_NOREPLACE is unsupported (EINVAL, ENOSYS), plain rename is used instead.
  if (moved != 0 && !had_target_ && (errno == EINVAL || errno == ENOSYS))
    moved = std::rename(temp_.c_str(), path_.c_str());
  if (moved != 0) {
    if (errno == EEXIST) FailWrite(path_, "the file was changed by another program while saving");
    FailWrite(path_, std::strerror(errno));
  }
  // Cleared so the destructor does not unlink a name that no longer belongs to this write.
  temp_.clear();
}

}  // namespace detail

namespace {

void CheckWriteSize(const std::string& path, uint32_t width, uint32_t height) {
  if (width > kMaxSide || height > kMaxSide || uint64_t(width) * height > kMaxPixels)
    detail::FailWrite(path, "picture too large");
}

}  // namespace

void ReadPicture(const std::string& path, FileFormat format, PictureSink& sink) {
  switch (format) {
    case FileFormat::Bmp: return detail::ReadBmp(path, sink);
    case FileFormat::Jpeg: return detail::ReadJpeg(path, sink);
    case FileFormat::Png: return detail::ReadPng(path, sink);
    case FileFormat::Tiff: return detail::ReadTiff(path, sink);
    case FileFormat::Exr: return detail::ReadExr(path, sink);
  }
  detail::FailRead(path, "unknown picture format");
}

void WritePicture(const std::string& path, FileFormat format, const Bgrx8View& picture) {
  if (format == FileFormat::Tiff || format == FileFormat::Exr)
    detail::FailWrite(path, "8-bit pictures are written as BMP, JPEG or PNG only");
  // The picture needs pixels or row; the stride must hold a full row of 4-byte pixels unless row
  // is set.
  if ((!picture.pixels && !picture.row) || picture.width == 0 || picture.height == 0 ||
      (!picture.row && picture.stride < size_t(picture.width) * 4))
    detail::FailWrite(path, "empty picture");
  CheckWriteSize(path, picture.width, picture.height);
  // Opened only after every check, so a refused picture leaves nothing on disk; a codec that
  // throws leaves the temporary to the destructor.
  detail::OutFile out(path);
  switch (format) {
    case FileFormat::Bmp: detail::WriteBmp(path, out.get(), picture); break;
    case FileFormat::Jpeg: detail::WriteJpeg(path, out.get(), picture); break;
    case FileFormat::Png: detail::WritePng(path, out.get(), picture); break;
    case FileFormat::Tiff:
    case FileFormat::Exr: break;
  }
  out.Commit();
}

void WriteDeepPicture(const std::string& path, FileFormat format, const Rgb3View& picture) {
  const bool png = format == FileFormat::Png && picture.kind == SampleKind::U16;
  if (!png && format != FileFormat::Tiff)
    detail::FailWrite(path, picture.kind == SampleKind::F32 ? "float samples are written as TIFF only"
                                                            : "16-bit samples are written as PNG or TIFF only");
  const size_t row = size_t(picture.width) * 3 * (picture.kind == SampleKind::U16 ? 2 : 4);
  // A negative stride is compared by size: width 10 needs 60 bytes per row for U16 and 120
  // otherwise.
  const size_t stride = size_t(picture.stride < 0 ? -picture.stride : picture.stride);
  if (!picture.pixels || picture.width == 0 || picture.height == 0 || stride < row)
    detail::FailWrite(path, "empty picture");
  CheckWriteSize(path, picture.width, picture.height);
  detail::OutFile out(path);
  if (png) {
    detail::WritePng16(path, out.get(), picture);
  } else {
    detail::WriteTiff(path, out.get(), picture);
  }
  out.Commit();
}

void WriteAlphaPicture(const std::string& path, FileFormat format, const Rgba4View& picture) {
  if (format != FileFormat::Png) detail::FailWrite(path, "pictures with alpha are written as PNG only");
  if (picture.bits != 8 && picture.bits != 16) detail::FailWrite(path, "alpha pictures have 8 or 16 bits per sample");
  if (!picture.row || picture.width == 0 || picture.height == 0) detail::FailWrite(path, "empty picture");
  CheckWriteSize(path, picture.width, picture.height);
  detail::OutFile out(path);
  detail::WritePngRgba(path, out.get(), picture);
  out.Commit();
}

}  // namespace kestrum::codecs
