#include "core/imageio/zt_imageio.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "core/zt_colour_detail.h"
#include "core/zt_pixel_rows.h"
#include "core/zt_simd.h"
#include "core/zt_text.h"
#include "platform/codecs/kc_codecs.h"
#include "viewport/wgdi_bitmap.h"

namespace {

using kestrum::codecs::FileFormat;
using kestrum::codecs::PictureError;
using kestrum::codecs::PixelKind;

struct NameInfo {
  size_t length = 0;  // after trimming
  bool ok = false;
  FileFormat format = FileFormat::Bmp;
  size_t ext_length = 0;  // characters that chose the format
};

bool EndsWith(const wchar_t* name, size_t length, const char* ext) {
  const size_t n = std::strlen(ext);
  if (length < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(wint_t(name[length - n + i])) != wint_t(ext[i])) return false;
  return true;
}

NameInfo JudgeName(const wchar_t* name) {
  NameInfo info;
  if (!name) return info;
  size_t length = std::wcslen(name);
  while (length > 0 && (name[length - 1] == 10 || name[length - 1] == 13 || name[length - 1] == 32)) --length;
  info.length = length;
  if (length < 2) return info;
  static constexpr struct {
    const char* ext;
    FileFormat format;
  } kTable[] = {{"jpeg", FileFormat::Jpeg}, {"tiff", FileFormat::Tiff}, {"jpg", FileFormat::Jpeg},
                {"png", FileFormat::Png},   {"bmp", FileFormat::Bmp},   {"tif", FileFormat::Tiff},
                {"exr", FileFormat::Exr}};
  for (const auto& e : kTable) {
    if (EndsWith(name, length, e.ext)) {
      info.ok = true;
      info.format = e.format;
      info.ext_length = std::strlen(e.ext);
      break;
    }
  }
  return info;
}

}  // namespace

const char ZTAPP_IMAGEIO_SAVE_NAME_RULE[] = "the name must end in .png, .jpg, .jpeg or .bmp";

namespace {

// Whether a save of `bits` per channel writes this format: 8 bits BMP, JPEG
// and PNG; 16 bits PNG and TIFF; 32 bits TIFF.
bool WritesAt(FileFormat format, int32_t bits) {
  switch (bits) {
    case 8: return format == FileFormat::Bmp || format == FileFormat::Jpeg || format == FileFormat::Png;
    case 16: return format == FileFormat::Png || format == FileFormat::Tiff;
    case 32: return format == FileFormat::Tiff;
    default: return false;
  }
}

}  // namespace

size_t ZTAppImageIO__SaveExtensionBits(const wchar_t* name, int32_t bits, size_t* trimmed_length) {
  const NameInfo info = JudgeName(name);
  if (trimmed_length) *trimmed_length = info.length;
  return info.ok && WritesAt(info.format, bits) ? info.ext_length : 0;
}

size_t ZTAppImageIO__SaveExtensionAlpha(const wchar_t* name, int32_t bits, size_t* trimmed_length) {
  const NameInfo info = JudgeName(name);
  if (trimmed_length) *trimmed_length = info.length;
  return info.ok && info.format == FileFormat::Png && (bits == 8 || bits == 16) ? info.ext_length : 0;
}

size_t ZTAppImageIO__LoadExtension(const wchar_t* name, size_t* trimmed_length) {
  const NameInfo info = JudgeName(name);
  if (trimmed_length) *trimmed_length = info.length;
  return info.ok ? info.ext_length : 0;
}

size_t ZTAppImageIO__SaveExtension(const wchar_t* name, size_t* trimmed_length) {
  return ZTAppImageIO__SaveExtensionBits(name, 8, trimmed_length);
}

uint16_t ZTAppImageIO__ChannelToU16(float c) {
  const double v = c;
  if (!(v > 0.0)) return 0;
  return uint16_t((v < 1.0 ? v : 1.0) * 65535.99998);
}

namespace {

struct FreeBlock {
  void operator()(void* p) const { ZT_MFree(p); }
};
using Block = std::unique_ptr<uint8_t, FreeBlock>;
struct ReleaseTexture {
  void operator()(_ZTAPP_TEXTURE2D* t) const { ZTAppTexture2D_Release(t); }
};
using Texture = std::unique_ptr<_ZTAPP_TEXTURE2D, ReleaseTexture>;

// Copies between an 8-bit texture (bottom row first, R, G, B) and B, G, R, X
// rows (top row first) of the same size, row(y) giving the address of row y:
// to_rows 0 reads the rows into the texture, anything else writes the texture
// to the rows with X = 0.
template <class RowAt> void CopyFlipped(_ZTAPP_TEXTURE2D* texture, RowAt row, int to_rows) {
  const uint32_t w = texture->width, h = texture->height;
  for (uint32_t i = 0; i < h; ++i) {
    uint8_t* t = texture->pixels + size_t(i) * w * 3;
    uint8_t* s = row(h - 1 - i);
    if (!to_rows) {
      ZT_Row_BGRX_to_RGB_U8(t, s, w);
    } else {
      ZT_Row_RGB_U8_to_BGRX(s, t, w);
    }
  }
}

// Float pixels of `channels` (3: R, G, B; 1: grey) to B, G, R, 0 bytes.
void FloatRowToBgrx8(const float* in, uint32_t channels, uint32_t w, uint8_t* out) {
  uint32_t x = 0;
  if (channels == 3 && zt_detail::SimdAvx2()) {
    x = w / 8 * 8;
    zt_detail::FloatRowToBgrxAvx2(in, out, w / 8);
    in += size_t(x) * 3;
    out += size_t(x) * 4;
  }
  for (; x < w; ++x, in += channels, out += 4) {
    out[0] = zt_detail::Cv<uint8_t>(in[channels - 1]);  // the rule of ZT_Clr_X_F32_to_X_U8, inline
    out[1] = zt_detail::Cv<uint8_t>(in[channels / 2]);
    out[2] = zt_detail::Cv<uint8_t>(in[0]);
    out[3] = 0;
  }
}

void CheckSaveSize(const std::string& path, uint32_t w, uint32_t h) {
  if (w > kestrum::codecs::kMaxSide || h > kestrum::codecs::kMaxSide || uint64_t(w) * h > kestrum::codecs::kMaxPixels)
    throw PictureError("cannot write " + path + ": picture too large");
}

// Makes the writer's rows one at a time into one row buffer: from a texture
// (ZTAppImageIO__Row_Bgrx8) or from the float rows of a row source.
struct RowMaker {
  const _ZTAPP_TEXTURE2D* texture;
  const float* (*rgb_row)(void* context, uint32_t y);
  void* rgb_context;
  uint32_t width;
  uint8_t* row;

  static const uint8_t* Make(void* context, uint32_t y) {
    const auto* self = static_cast<const RowMaker*>(context);
    if (self->texture) ZTAppImageIO__Row_Bgrx8(self->texture, y, self->row);
    else if (const float* rgb = self->rgb_row(self->rgb_context, y)) FloatRowToBgrx8(rgb, 3, self->width, self->row);
    else throw PictureError("the normal map's row " + std::to_string(y) + " could not be made");
    return self->row;
  }
};

// The 8-bit save of a texture or of a float row source (RowMaker's fields).
int32_t SaveBgrx8Rows(const wchar_t* name, uint32_t w, uint32_t h, RowMaker maker) {
  const NameInfo info = JudgeName(name);
  if (!info.ok || !WritesAt(info.format, 8)) return -1;
  const std::string path = ZT_WideToUtf8(name, info.length);
  CheckSaveSize(path, w, h);
  // Each pixel converted on its own (the same-size resampling render would
  // blend in a little of its neighbours where 1 / size is not exact), one row
  // at a time as the encoder asks for it: no converted copy of the picture.
  Block row(static_cast<uint8_t*>(ZT_MAlloc(uint64_t(w) * 4)));
  if (!row) throw PictureError("cannot write " + path + ": picture too large for memory");
  maker.width = w;
  maker.row = row.get();
  kestrum::codecs::Bgrx8View view;
  view.width = w;
  view.height = h;
  view.row = RowMaker::Make;
  view.context = &maker;
  kestrum::codecs::WritePicture(path, info.format, view);
  return 0;
}

// Receives the decoder's rows: float pictures straight into an RGB_F32
// texture, bottom row first; 8-bit pictures as B, G, R, X rows like the
// drawing surface's, already in the texture's bottom-first order and inside
// the block that becomes the RGB_U8 texture: Finish packs them to three
// bytes per pixel in place and gives the unused quarter back.
//
// Asked for the grey copy and mip chain instead (GreyAndChain), an 8-bit
// power-of-two square picture whose decoder hands its rows over in order
// never exists whole: each row is turned into its grey values and top-level
// values once the decoder moves on to the next, in one row buffer.
class TextureSink final : public kestrum::codecs::PictureSink {
 public:
  TextureSink(const std::string& path, const _ZTAPP_HEIGHTMAP_PLAN& plan) : path_(path), plan_(plan) {}

  // Makes Sequential take the row-by-row way where it can; want_grey 0 makes
  // no grey copy there.
  void StreamGreyAndChain(int want_grey) {
    stream_wanted_ = true;
    want_grey_ = want_grey != 0;
  }

  void Sequential() override {
    const uint32_t n = width_;
    if (!stream_wanted_ || kind_ != PixelKind::Bgrx8 || height_ != n || __RoundToPowerOf2(n) != n || n > 32768) return;
    top_.reset(ZTAppTexture2D_Create(nullptr, n, n, ZTAPP_TEXTURE2D_GRY_F32));
    if (want_grey_) grey_.reset(ZTAppTexture2D_Create(nullptr, n, n, ZTAPP_TEXTURE2D_GRY_F32));
    if (!top_ || (want_grey_ && !grey_)) OutOfMemory();
    rows_.reset(static_cast<uint8_t*>(ZT_MAlloc(uint64_t(n) * 4)));
    if (!rows_) OutOfMemory();
    streaming_ = true;
  }

  void Announce(uint32_t width, uint32_t height, PixelKind kind) override {
    const uint64_t need = ZTAppImageIO__HeightMapPlanBytes(width, height, kind == PixelKind::RgbF32, plan_);
    const uint64_t budget = ZTAppImageIO__MemoryBudget();
    if (need > budget)
      throw PictureError("cannot read " + path_ + ": a " + std::to_string(width) + " x " + std::to_string(height) +
                         " picture needs " + Amount(need) + " of memory, over the memory budget of " + Amount(budget) +
                         " (KESTRUM_MEMORY_BUDGET)");
  }

  void Begin(uint32_t width, uint32_t height, PixelKind kind) override {
    width_ = width;
    height_ = height;
    kind_ = kind;
    if (kind == PixelKind::RgbF32) {
      texture_.reset(ZTAppTexture2D_Create(nullptr, width, height, ZTAPP_TEXTURE2D_RGB_F32));
      if (!texture_) OutOfMemory();
    } else {
      // Within the decoders' limits (2^28 pixels) the 8-bit texture's byte size fits 32 bits.
      if (uint64_t(width) * height * 3 > 0xFFFFFFFFull - sizeof(_ZTAPP_TEXTURE2D)) OutOfMemory();
      rows_.reset(static_cast<uint8_t*>(ZT_MAlloc(sizeof(_ZTAPP_TEXTURE2D) + uint64_t(width) * height * 4)));
      if (!rows_) OutOfMemory();
    }
  }

  void* Row(uint32_t y) override {
    if (streaming_) {
      if (y > 0) GreyTopRow(y - 1);  // the decoder is done with the row before
      return rows_.get();
    }
    if (kind_ == PixelKind::RgbF32)
      return reinterpret_cast<float*>(texture_->pixels) + size_t(height_ - 1 - y) * width_ * 3;
    return rows_.get() + sizeof(_ZTAPP_TEXTURE2D) + size_t(height_ - 1 - y) * width_ * 4;
  }

  // The grey copy (unless not wanted on the row-by-row way) and the chain,
  // either way; false when memory runs out.
  bool FinishGreyAndChain(_ZTAPP_TEXTURE2D** grey, _ZTAPP_TEXTURE2D_MIPMAPS* chain) {
    if (!streaming_) {
      const Texture picture(Finish());
      _ZTAPP_TEXTURE2D* copy = ZTAppTexture2D__CreateGreyAndMipMaps(chain, picture.get());
      if (!copy) return false;
      if (grey) *grey = copy;
      else ZTAppTexture2D_Release(copy);
      return true;
    }
    GreyTopRow(height_ - 1);
    rows_.reset();
    if (ZTAppTexture2D__MipMaps_FromTop(chain, top_.release()) <= 0) return false;
    if (grey) *grey = grey_.release();
    return true;
  }

  _ZTAPP_TEXTURE2D* Finish() {
    if (kind_ == PixelKind::Bgrx8) {
      // Pixel k moves from 4k to 3k: every write lands below what is still to be read.
      uint8_t* p = rows_.get() + sizeof(_ZTAPP_TEXTURE2D);
      const size_t n = size_t(width_) * height_;
      for (size_t k = 0; k < n; ++k) {
        const uint8_t b = p[k * 4 + 0], g = p[k * 4 + 1], r = p[k * 4 + 2];
        p[k * 3 + 0] = r;
        p[k * 3 + 1] = g;
        p[k * 3 + 2] = b;
      }
      const uint64_t bytes = sizeof(_ZTAPP_TEXTURE2D) + uint64_t(n) * 3;
      auto* t = static_cast<_ZTAPP_TEXTURE2D*>(ZT_MReAlloc(rows_.get(), bytes));
      if (t) rows_.release();
      else t = reinterpret_cast<_ZTAPP_TEXTURE2D*>(rows_.release());  // keeps the longer block
      t->byte_size = static_cast<uint32_t>(bytes);
      t->width = width_;
      t->height = height_;
      t->format = ZTAPP_TEXTURE2D_RGB_U8;
      texture_.reset(t);
    }
    return texture_.release();
  }

 private:
  // Picture row y (texture row height - 1 - y), held in the row buffer.
  void GreyTopRow(uint32_t y) {
    const size_t at = size_t(height_ - 1 - y) * width_;
    ZTAppTexture2D__GreyTopPixels(rows_.get(), 4, 2, width_,
                                  grey_ ? reinterpret_cast<float*>(grey_->pixels) + at : nullptr,
                                  reinterpret_cast<float*>(top_->pixels) + at);
  }

  [[noreturn]] void OutOfMemory() { throw PictureError("cannot read " + path_ + ": picture too large for memory"); }

  static std::string Amount(uint64_t bytes) {
    char text[32];
    if (bytes >= (uint64_t(1) << 30)) {
      std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(uint64_t(1) << 30));
    } else if (bytes >= (uint64_t(1) << 20)) {
      std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(1 << 20));
    } else {
      std::snprintf(text, sizeof text, "%.1f KiB", double(bytes) / 1024.0);
    }
    return text;
  }

  std::string path_;
  _ZTAPP_HEIGHTMAP_PLAN plan_;
  uint32_t width_ = 0, height_ = 0;
  PixelKind kind_ = PixelKind::Bgrx8;
  Texture texture_;
  Block rows_;
  bool stream_wanted_ = false, want_grey_ = true, streaming_ = false;
  Texture grey_, top_;
};

std::atomic<uint64_t> g_budget_override{0};

}  // namespace

uint64_t ZTAppImageIO__ParseBytes(const char* text) {
  if (!text || *text < '0' || *text > '9') return 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  int shift = 0;
  switch (*end) {
    case '\0': break;
    // clang-format off
    case 'k': case 'K': shift = 10; ++end; break;
    case 'm': case 'M': shift = 20; ++end; break;
    case 'g': case 'G': shift = 30; ++end; break;
    // clang-format on
    default: return 0;
  }
  if (*end != '\0' || v > (~0ull >> shift)) return 0;
  return uint64_t(v) << shift;
}

uint64_t ZTAppImageIO__MemoryBudget() {
  if (const uint64_t set = g_budget_override.load(std::memory_order_relaxed)) return set;
  if (const uint64_t env = ZTAppImageIO__ParseBytes(std::getenv("KESTRUM_MEMORY_BUDGET"))) return env;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return uint64_t(1) << 31;
  return uint64_t(pages) * uint64_t(page) / 2;
}

void ZTAppImageIO__MemoryBudget_Set(uint64_t bytes) { g_budget_override.store(bytes, std::memory_order_relaxed); }

uint64_t ZTAppImageIO__HeightMapPlanBytes(uint32_t width, uint32_t height, int32_t high_precision,
                                          const _ZTAPP_HEIGHTMAP_PLAN& plan) {
  const uint64_t pixels = uint64_t(width) * height;
  uint64_t top = 1;
  while (top < width || top < height) top <<= 1;
  uint64_t map = 0;
  if (plan.keep_picture_size) {
    map = pixels;
  } else if (plan.map_width && plan.map_height) {
    map = uint64_t(plan.map_width) * plan.map_height;
  } else {
    const uint64_t side = uint64_t(1) << std::min<uint32_t>(plan.resolution, 31);
    map = side * side;
  }
  const uint64_t grey_copies = plan.normalize_heights ? 2 : 1;
  return pixels * (high_precision ? 12 : 4) + pixels * 4 * grey_copies + top * top * 16 / 3 +
         map * (plan.height_alpha ? 16 : 12);
}

uint64_t ZTAppImageIO__HeightMapBytes(uint32_t width, uint32_t height, int32_t high_precision, uint32_t resolution) {
  _ZTAPP_HEIGHTMAP_PLAN plan;
  plan.resolution = resolution;
  return ZTAppImageIO__HeightMapPlanBytes(width, height, high_precision, plan);
}

int32_t ZTAppImageIO_LoadFromFileW(_ZTAPP_TEXTURE2D** out, const wchar_t* name) {
  return ZTAppImageIO__LoadHeightMapW(out, name, 0);
}

int32_t ZTAppImageIO__LoadHeightMapW(_ZTAPP_TEXTURE2D** out, const wchar_t* name, uint32_t resolution) {
  _ZTAPP_HEIGHTMAP_PLAN plan;
  plan.resolution = resolution;
  return ZTAppImageIO__LoadHeightMapPlanW(out, name, plan);
}

int32_t ZTAppImageIO__LoadHeightMapPlanW(_ZTAPP_TEXTURE2D** out, const wchar_t* name,
                                         const _ZTAPP_HEIGHTMAP_PLAN& plan) {
  const NameInfo info = JudgeName(name);
  if (!info.ok) return -1;
  const std::string path = ZT_WideToUtf8(name, info.length);
  TextureSink sink(path, plan);
  kestrum::codecs::ReadPicture(path, info.format, sink);
  _ZTAPP_TEXTURE2D* texture = sink.Finish();
  if (out) {
    *out = texture;
  } else {
    ZTAppTexture2D_Release(texture);
  }
  return 0;
}

int32_t ZTAppImageIO__LoadGreyAndMipMapsW(const wchar_t* name, const _ZTAPP_HEIGHTMAP_PLAN& plan,
                                          _ZTAPP_TEXTURE2D** grey, _ZTAPP_TEXTURE2D_MIPMAPS* chain) {
  const NameInfo info = JudgeName(name);
  if (!info.ok || !chain) return -1;
  const std::string path = ZT_WideToUtf8(name, info.length);
  TextureSink sink(path, plan);
  sink.StreamGreyAndChain(grey != nullptr);
  kestrum::codecs::ReadPicture(path, info.format, sink);
  if (!sink.FinishGreyAndChain(grey, chain))
    throw PictureError("cannot read " + path + ": picture too large for memory");
  return 0;
}

int32_t ZTAppImageIO_SaveToFileW(const _ZTAPP_TEXTURE2D* texture, const wchar_t* name) {
  if (!texture) return -1;
  return SaveBgrx8Rows(name, texture->width, texture->height, RowMaker{texture, nullptr, nullptr, 0, nullptr});
}

int32_t ZTAppImageIO__SaveRgbRowsW(const wchar_t* name, uint32_t width, uint32_t height,
                                   const float* (*row)(void* context, uint32_t y), void* context) {
  if (!row || width == 0 || height == 0) return -1;
  return SaveBgrx8Rows(name, width, height, RowMaker{nullptr, row, context, 0, nullptr});
}

int32_t ZTAppImageIO__SaveBottomFirstW(const wchar_t* name) {
  const NameInfo info = JudgeName(name);
  return info.ok && info.format == FileFormat::Bmp ? 1 : 0;
}

void ZTAppImageIO__Row_Bgrx8(const _ZTAPP_TEXTURE2D* t, uint32_t y, uint8_t* out) {
  const uint32_t w = t->width;
  const size_t i = t->height - 1 - y;
  if (t->format == ZTAPP_TEXTURE2D_RGB_U8) {
    ZT_Row_RGB_U8_to_BGRX(out, t->pixels + i * w * 3, w);
  } else if (t->format == ZTAPP_TEXTURE2D_RGB_F32 || t->format == ZTAPP_TEXTURE2D_GRY_F32) {
    const uint32_t channels = t->format == ZTAPP_TEXTURE2D_RGB_F32 ? 3 : 1;
    FloatRowToBgrx8(reinterpret_cast<const float*>(t->pixels) + i * w * channels, channels, w, out);
  } else {
    std::memset(out, 0, size_t(w) * 4);
  }
}

namespace {

// Texture row i's channels as floats (R, G, B per texel): grey in all three,
// bytes / 255. Float RGB rows are the texture's own, others go to `scratch`
// (width x 3 floats).
const float* TexelRow(const _ZTAPP_TEXTURE2D* texture, uint32_t i, float* scratch) {
  const uint32_t w = texture->width;
  if (texture->format == ZTAPP_TEXTURE2D_RGB_F32)
    return reinterpret_cast<const float*>(texture->pixels) + size_t(i) * w * 3;
  if (texture->format == ZTAPP_TEXTURE2D_GRY_F32) {
    const float* g = reinterpret_cast<const float*>(texture->pixels) + size_t(i) * w;
    for (uint32_t x = 0; x < w; ++x) scratch[3 * x] = scratch[3 * x + 1] = scratch[3 * x + 2] = g[x];
  } else {
    const uint8_t* b = texture->pixels + size_t(i) * w * 3;
    for (size_t k = 0; k < size_t(w) * 3; ++k) scratch[k] = float(double(b[k]) / 255.0);
  }
  return scratch;
}

template <class Emit> void ForEachTexelRow(const _ZTAPP_TEXTURE2D* texture, Emit emit) {
  std::vector<float> rgb(size_t(texture->width) * 3);
  for (uint32_t i = 0; i < texture->height; ++i)
    emit(texture->height - 1 - i, TexelRow(texture, i, rgb.data()));  // picture row (top first) of texture row i
}

// Makes the RGBA writer's rows one at a time from float rows (picture row y,
// 0 = the top): R, G, B by the channel rule of the save of that depth, alpha
// the heights by the same rule.
struct AlphaRowMaker {
  const float* (*rgb_row)(void* context, uint32_t y);  // width x 3 floats
  void* rgb_context;
  const float* (*alpha_row)(void* context, uint32_t y);  // width floats
  void* alpha_context;
  uint32_t width;
  int32_t bits;
  uint8_t* row;  // width x 4 samples of `bits`

  static const void* Make(void* context, uint32_t y) {
    const auto* self = static_cast<const AlphaRowMaker*>(context);
    const uint32_t w = self->width;
    const float* rgb = self->rgb_row(self->rgb_context, y);
    const float* a = self->alpha_row(self->alpha_context, y);
    if (!rgb || !a) throw PictureError("the normal map's row " + std::to_string(y) + " could not be made");
    if (self->bits == 8) {
      uint8_t* o = self->row;
      FloatRowToBgrx8(rgb, 3, w, o);
      for (uint32_t x = 0; x < w; ++x, o += 4) {
        std::swap(o[0], o[2]);
        o[3] = zt_detail::Cv<uint8_t>(a[x]);
      }
    } else {
      auto* o = reinterpret_cast<uint16_t*>(self->row);
      for (uint32_t x = 0; x < w; ++x, o += 4, rgb += 3) {
        for (int c = 0; c < 3; ++c) o[c] = ZTAppImageIO__ChannelToU16(rgb[c]);
        o[3] = ZTAppImageIO__ChannelToU16(a[x]);
      }
    }
    return self->row;
  }
};

// A texture's rows as float rows, top row first (TexelRow).
struct TexelRows {
  const _ZTAPP_TEXTURE2D* texture;
  float* scratch;

  static const float* Row(void* context, uint32_t y) {
    const auto* self = static_cast<const TexelRows*>(context);
    return TexelRow(self->texture, self->texture->height - 1 - y, self->scratch);
  }
};

}  // namespace

int32_t ZTAppImageIO__SaveRgbaRowsW(const wchar_t* name, uint32_t width, uint32_t height, int32_t bits,
                                    const float* (*rgb_row)(void* context, uint32_t y), void* rgb_context,
                                    const float* (*alpha_row)(void* context, uint32_t y), void* alpha_context) {
  if (!rgb_row || !alpha_row || width == 0 || height == 0) return -1;
  if (ZTAppImageIO__SaveExtensionAlpha(name, bits, nullptr) == 0) return -1;
  const NameInfo info = JudgeName(name);
  const std::string path = ZT_WideToUtf8(name, info.length);
  CheckSaveSize(path, width, height);
  Block row(static_cast<uint8_t*>(ZT_MAlloc(uint64_t(width) * 4 * 2)));
  if (!row) throw PictureError("cannot write " + path + ": picture too large for memory");
  AlphaRowMaker maker{rgb_row, rgb_context, alpha_row, alpha_context, width, bits, row.get()};
  kestrum::codecs::Rgba4View view;
  view.width = width;
  view.height = height;
  view.bits = bits;
  view.row = AlphaRowMaker::Make;
  view.context = &maker;
  kestrum::codecs::WriteAlphaPicture(path, info.format, view);
  return 0;
}

int32_t ZTAppImageIO_SaveToFileAlphaW(const _ZTAPP_TEXTURE2D* texture, const _ZTAPP_TEXTURE2D* alpha,
                                      const wchar_t* name, int32_t bits) {
  if (!texture || !alpha || alpha->format != ZTAPP_TEXTURE2D_GRY_F32 || alpha->width != texture->width ||
      alpha->height != texture->height)
    return -1;
  if (ZTAppImageIO__SaveExtensionAlpha(name, bits, nullptr) == 0) return -1;
  const uint32_t w = texture->width;
  Block scratch(static_cast<uint8_t*>(ZT_MAlloc(uint64_t(w) * 3 * sizeof(float))));
  if (!scratch) {
    const NameInfo info = JudgeName(name);
    throw PictureError("cannot write " + ZT_WideToUtf8(name, info.length) + ": picture too large for memory");
  }
  TexelRows colours{texture, reinterpret_cast<float*>(scratch.get())};
  auto heights = [](void* context, uint32_t y) -> const float* {
    const auto* t = static_cast<const _ZTAPP_TEXTURE2D*>(context);
    return reinterpret_cast<const float*>(t->pixels) + size_t(t->height - 1 - y) * t->width;
  };
  return ZTAppImageIO__SaveRgbaRowsW(name, w, texture->height, bits, TexelRows::Row, &colours, heights,
                                     const_cast<_ZTAPP_TEXTURE2D*>(alpha));
}

int32_t ZTAppImageIO_SaveToFileBitsW(const _ZTAPP_TEXTURE2D* texture, const wchar_t* name, int32_t bits) {
  if (bits == 8) return ZTAppImageIO_SaveToFileW(texture, name);
  if (!texture) return -1;
  const NameInfo info = JudgeName(name);
  if (!info.ok || !WritesAt(info.format, bits)) return -1;
  const std::string path = ZT_WideToUtf8(name, info.length);
  const uint32_t w = texture->width, h = texture->height;
  CheckSaveSize(path, w, h);
  const size_t row = size_t(w) * 3;
  kestrum::codecs::Rgb3View view;
  view.width = w;
  view.height = h;
  if (bits == 32 && texture->format == ZTAPP_TEXTURE2D_RGB_F32) {
    // Written straight from the texture, bottom row last.
    const auto* px = reinterpret_cast<const float*>(texture->pixels);
    view.kind = kestrum::codecs::SampleKind::F32;
    view.pixels = px + (h - 1) * row;
    view.stride = -ptrdiff_t(row * sizeof(float));
    kestrum::codecs::WriteDeepPicture(path, info.format, view);
    return 0;
  }
  const size_t sample = bits == 16 ? sizeof(uint16_t) : sizeof(float);
  Block rows(static_cast<uint8_t*>(ZT_MAlloc(uint64_t(row) * h * sample)));
  if (!rows) throw PictureError("cannot write " + path + ": picture too large for memory");
  ForEachTexelRow(texture, [&](uint32_t y, const float* rgb) {
    uint8_t* out = rows.get() + size_t(y) * row * sample;
    if (bits == 16) {
      auto* o = reinterpret_cast<uint16_t*>(out);
      for (size_t k = 0; k < row; ++k) o[k] = ZTAppImageIO__ChannelToU16(rgb[k]);
    } else {
      std::memcpy(out, rgb, row * sizeof(float));
    }
  });
  view.kind = bits == 16 ? kestrum::codecs::SampleKind::U16 : kestrum::codecs::SampleKind::F32;
  view.pixels = rows.get();
  view.stride = ptrdiff_t(row * sample);
  kestrum::codecs::WriteDeepPicture(path, info.format, view);
  return 0;
}

int32_t ZTAppImageIO_SupportFormats() { return 7; }

int32_t ZTAppTexture2D_From_WGDIBitmap(_ZTAPP_TEXTURE2D* texture, WGDI_HBITMAP surface, int32_t direction) {
  if (!texture || !surface || texture->format != ZTAPP_TEXTURE2D_RGB_U8 ||
      texture->width != WGDI_Bitmap_GetWidth(surface) || texture->height != WGDI_Bitmap_GetHeight(surface))
    return -1;
  CopyFlipped(
      texture, [surface](uint32_t y) { return reinterpret_cast<uint8_t*>(WGDI_Bitmap_ScanLine(surface, y)); },
      direction);
  return 0;
}
