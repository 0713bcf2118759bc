// Picture file decoding and encoding over libpng, libjpeg-turbo, libtiff and
// our own BMP reader/writer.
//
// Reading hands the decoded pixels to a caller-supplied sink, top row first:
//   - 8-bit pictures (every BMP and JPEG, 8-bit and palette PNGs, every TIFF
//     layout not listed below) as rows of 32-bit pixels B, G, R, X (X = 0),
//     width x 4 bytes per row, the layout of the drawing surface;
//   - high-precision pictures as rows of three floats R, G, B per pixel:
//       * TIFF with 32-bit or 64-bit IEEE float samples, RGB (3 samples) or
//         RGBA (4 samples): R, G, B as stored (64-bit narrowed to float),
//         alpha dropped, values outside [0, 1] kept;
//       * TIFF with 32/64-bit float grey (1 sample) or grey + alpha (2): the
//         grey value in all three channels;
//       * 16-bit unsigned PNG and TIFF (grey, grey + alpha, RGB, RGBA): each
//         channel times 1.5259022e-5 (1 / 65535 in single precision);
//       * 16-bit signed TIFF (same layouts; elevation data): each channel v
//         as (v + 32768) times 1.5259022e-5, so -32768 reads as 0, 0 as
//         about 0.5 and 32767 as 1, keeping the order of heights.
//   Signed 8-bit TIFFs (grey or RGB, with or without alpha) come as 8-bit
//   rows by the same offset rule: each channel v as the byte v + 128.
// Alpha is never applied to colours read from PNG, BMP and grey/RGB TIFF
// (float, 16-bit and 8-bit); other TIFF layouts with unassociated alpha come
// through libtiff's RGBA reader, which premultiplies it. TIFFs are read from
// their first page and turned upright by their orientation tag; JPEG EXIF
// orientation is not applied.
//
// Refused with a reason: what the libraries cannot decode (12-bit and
// lossless JPEG; TIFF sample sizes libtiff's RGBA reader refuses, e.g.
// 12-bit, 32-bit integer or 16-bit float), BMPs holding JPEG/PNG, RLE24,
// OS/2 Huffman or 64-bit pixels, truncated files (a JPEG that ends early is
// refused, not padded), and progressive JPEGs with more than 1000 scans.
//
// Limits (checked from the header before anything is allocated): a picture
// side may not exceed kMaxSide (32768) and its pixel count may not exceed
// kMaxPixels (2^28, e.g. 16384 x 16384). A picture larger than the file's
// data can hold is refused too ("picture larger than its data"): PNG and
// deflate, LZW or other compressed TIFF data at most 1032 (PNG) or 4096
// (TIFF) raw bytes per file byte, uncompressed TIFF and BMP one, RLE BMP 128
// pixels per byte (a run codes at most 255 pixels in two bytes), JPEG 2048
// pixels per byte (every 8 x 8 block of a scanned component, even a 4:2:0
// chroma block of 16 x 16 pixels, costs at least one bit). Decoder working
// memory is bounded too (libjpeg at 2 GiB, libpng's ancillary chunks at
// 8 MiB and at the file's size, libtiff's single allocations at 512 MiB).
// Corrupt, truncated or hostile files are refused with a PictureError; none
// crashes, hangs or allocates without bound.
//
// Writing takes 8-bit B, G, R, X rows (top row first) and writes a 24-bit
// BMP, a JPEG at quality 100 with no chroma subsampling (4:4:4), or an 8-bit
// RGB PNG without colour-management chunks (Paeth-filtered rows, deflate with
// run-length matching: fast, and close to libpng's default size); or takes
// rows of 16-bit or float R, G, B samples and writes a 16-bit RGB PNG, or a
// 16-bit or 32-bit float RGB TIFF (deflate with a predictor); or takes rows
// of R, G, B, A samples and writes an 8-bit or 16-bit RGBA PNG. The file is written to a
// temporary file beside the target and renamed over it only once complete:
// a failed write leaves an existing file untouched and nothing behind.
//
// Errors are thrown as PictureError; its message names the file and the
// reason ("cannot read heights.png: not a PNG file"). Every function may be
// called from any thread; calls share no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kestrum::codecs {

inline constexpr uint32_t kMaxSide = 32768;
inline constexpr uint64_t kMaxPixels = uint64_t(1) << 28;

class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FileFormat { Bmp, Jpeg, Png, Tiff, Exr };

enum class PixelKind {
  Bgrx8,   // 4 bytes per pixel: B, G, R, X
  RgbF32,  // 3 floats per pixel: R, G, B
};

// Receives a decoded picture. Begin is called once, with the picture's size
// (within the limits above) and pixel kind, before any row is asked for; Row
// returns where row y (0 = top) goes: width x 4 bytes for Bgrx8, width x 3
// floats for RgbF32. Rows may be asked for in any order and more than once;
// a row's address must stay the same until ReadPicture returns.
// A sink may throw from Begin (for example when it cannot allocate); the
// exception passes through the decoder unchanged.
class PictureSink {
 public:
  // Called once as soon as the header is read, before the decoder allocates
  // anything in proportion to the picture; may throw to refuse the picture.
  virtual void Announce(uint32_t width, uint32_t height, PixelKind kind) { (void)width, (void)height, (void)kind; }
  virtual void Begin(uint32_t width, uint32_t height, PixelKind kind) = 0;
  // Called after Begin and before the first Row by a decoder that asks for
  // every row once, top row first, and is done with row y when it asks for
  // row y + 1 (with the last row when ReadPicture returns): the sink may then
  // hand out the same memory for every row.
  virtual void Sequential() {}
  virtual void* Row(uint32_t y) = 0;

 protected:
  ~PictureSink() = default;
};

// Decodes the file with the decoder for `format` (never sniffed from the
// contents). Throws PictureError when the file cannot be opened, is not of
// that format, is corrupt or truncated, or exceeds the limits.
void ReadPicture(const std::string& path, FileFormat format, PictureSink& sink);

// 8-bit picture to write: rows of B, G, R, X bytes, top row first, `stride`
// bytes from one row to the next. Instead of pixels, a writer may be handed
// `row`: row(context, y) returns row y (width x 4 bytes), made on demand and
// valid until the next call; each row is asked for once, in the file's order,
// so a picture kept in another form needs no converted copy in memory.
struct Bgrx8View {
  const uint8_t* pixels = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  size_t stride = 0;
  const uint8_t* (*row)(void* context, uint32_t y) = nullptr;
  void* context = nullptr;

  const uint8_t* Row(uint32_t y) const { return row ? row(context, y) : pixels + size_t(y) * stride; }
};

// Writes the picture as `format` (Bmp, Jpeg or Png; Tiff is refused). Throws
// PictureError naming the file when the folder is missing, the disk is full,
// the size is outside the limits, or the encoder fails.
void WritePicture(const std::string& path, FileFormat format, const Bgrx8View& picture);

enum class SampleKind { U16, F32 };

// Picture of high-precision samples to write: three samples R, G, B per
// pixel (native-endian 16-bit or float), `pixels` at the top row, `stride`
// bytes from one row to the next (negative when the buffer holds the bottom
// row first).
struct Rgb3View {
  const void* pixels = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  ptrdiff_t stride = 0;
  SampleKind kind = SampleKind::U16;
};

// Writes the picture as a 16-bit RGB PNG (U16 only) or an RGB TIFF of 16-bit
// or 32-bit float samples; Bmp, Jpeg and float PNG are refused. Throws
// PictureError like WritePicture.
void WriteDeepPicture(const std::string& path, FileFormat format, const Rgb3View& picture);

// Picture with an alpha channel to write: rows of R, G, B, A samples, bytes
// or (bits 16) native-endian 16-bit, made on demand: row(context, y) returns
// row y (top first, width x 4 samples), valid until the next call; each row
// is asked for once, in the file's order.
struct Rgba4View {
  uint32_t width = 0;
  uint32_t height = 0;
  int bits = 8;  // 8 or 16
  const void* (*row)(void* context, uint32_t y) = nullptr;
  void* context = nullptr;
};

// Writes the picture as an RGBA PNG of its bits per sample; other formats
// and depths are refused. Throws PictureError like WritePicture.
void WriteAlphaPicture(const std::string& path, FileFormat format, const Rgba4View& picture);

}  // namespace kestrum::codecs
