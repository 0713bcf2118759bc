// Normal-map renderer: settings, response curve, lazy normal-map regeneration.
#include "renderer/zt_d2n_renderer.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/zt_pixel_rows.h"
#include "viewport/wgdi_bitmap.h"

namespace {

constexpr uint32_t kHemisphereSize = 1024;
// e^8 - 1 in single precision.
constexpr float kCurveDenominator = 2979.9580078125f;

// Response curve S(x) = sign(x) (e^(8|x|) - 1) / (e^8 - 1); the exponential is
// taken in double precision on the single-precision product, then rounded.
float ResponseCurve(float x) {
  const float p = 8.0f * std::fabs(x);
  const float e = static_cast<float>(std::exp(static_cast<double>(p)));
  const float r = (e - 1.0f) / kCurveDenominator;
  // x = 1 gives exactly 1, since e^8 rounds to a float that minus 1 equals kCurveDenominator; x =
  // 0.5 gives about 0.018. A NaN x fails both tests and returns NaN.
  return x < 0.0f ? -r : (x > 0.0f ? r : 0.0f * r);
}

}  // namespace

float __Slow_01_f32__(float a, float b) {
  // With b = 8 this gives the same bits as ResponseCurve, since |a| * 8 equals 8 * |a| and den
  // rounds to kCurveDenominator; b = 0 makes num and den zero and gives NaN.
  const float num = static_cast<float>(std::exp(static_cast<double>(std::fabs(a) * b))) - 1.0f;
  const float den = static_cast<float>(std::exp(static_cast<double>(b))) - 1.0f;
  const float r = num / den;
  return a < 0.0f ? -r : (a > 0.0f ? r : 0.0f * r);
}

T_ZTD2NRenderer::T_ZTD2NRenderer(const _ZTAPP_TEXTURE2D* heights)
    : mip_maps{}, depth_level(nullptr), normal_texture(nullptr), depth_texture(nullptr), normal_dirty(1),
      render_count(0), tiling(0), pixel_filter(0), mono(0), view_mode(3), channels(7), background_color(0x404040),
      resolution(10), max_height(1.0f), max_height_range(0.0f), pixel_radius(0.01f), green_down(0) {
  DepthTexture_Set(heights);  // null: nothing, the chain stays empty
}

// Delegating with null first leaves an empty chain, which the rendered hemisphere then fills.
T_ZTD2NRenderer::T_ZTD2NRenderer() : T_ZTD2NRenderer(static_cast<const _ZTAPP_TEXTURE2D*>(nullptr)) {
  ZTAppTexture2D_CreateRenderSphereDepthAndNormal(&depth_texture, nullptr, kHemisphereSize, 1);
  if (depth_texture) ZTAppTexture2D_MipMaps_Generate(&mip_maps, depth_texture, ZTAPP_TEXTURE2D_GRY_F32);
  // With an empty chain depth_level stays null, and __Render_Normal and NormalJob_Get then return
  // early.
  depth_level = mip_maps.level_count ? ZTAppTexture2D_MipMaps_GetLevel(&mip_maps, resolution) : nullptr;
}

T_ZTD2NRenderer::~T_ZTD2NRenderer() {
  ZTAppTexture2D_MipMaps_ReleaseLevels(&mip_maps);
  ZTAppTexture2D_Release(normal_texture);
  ZTAppTexture2D_Release(depth_texture);
  ZTAppTexture2D_Release(raw_depth_texture);
}

namespace {

// A bit-exact copy (a same-size resampling render is not exact where 1 / size
// is not); null when memory runs out.
_ZTAPP_TEXTURE2D* CopyOf(const _ZTAPP_TEXTURE2D* t) {
  _ZTAPP_TEXTURE2D* copy = ZTAppTexture2D_Create(nullptr, t->width, t->height, t->format);
  // byte_size counts the _ZTAPP_TEXTURE2D header too, so subtracting it leaves the pixel bytes.
  if (copy) std::memcpy(copy->pixels, t->pixels, t->byte_size - sizeof(_ZTAPP_TEXTURE2D));
  return copy;
}

// A normalised copy of a grey picture, its mip chain filled; null with the
// chain empty when memory runs out.
_ZTAPP_TEXTURE2D* NormalizedWithChain(const _ZTAPP_TEXTURE2D* raw, _ZTAPP_TEXTURE2D_MIPMAPS* chain) {
  _ZTAPP_TEXTURE2D* copy = CopyOf(raw);
  if (!copy) return nullptr;
  ZTAppTexture2D_NormalizeHeights(copy);
  // A nonpositive result and a chain with no levels both count as failure; the partial chain and
  // the copy are released before returning null.
  if (ZTAppTexture2D_MipMaps_Generate(chain, copy, ZTAPP_TEXTURE2D_GRY_F32) <= 0 || chain->level_count == 0) {
    ZTAppTexture2D_MipMaps_ReleaseLevels(chain);
    ZTAppTexture2D_Release(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

void T_ZTD2NRenderer::Heights_Adopt(_ZTAPP_TEXTURE2D* heights, _ZTAPP_TEXTURE2D* raw,
                                    const _ZTAPP_TEXTURE2D_MIPMAPS& chain) {
  // The old heights survive only as the new raw picture or as the old raw one; turning
  // normalisation on passes the old heights as raw, so they are kept.
  if (depth_texture != raw && depth_texture != raw_depth_texture) ZTAppTexture2D_Release(depth_texture);
  // The old raw picture survives when it stays raw or becomes the heights, as when normalisation
  // is turned off and it is adopted again.
  if (raw_depth_texture != raw && raw_depth_texture != heights) ZTAppTexture2D_Release(raw_depth_texture);
  depth_texture = heights;
  raw_depth_texture = raw;
  // The new chain is taken by value after the old levels are released; its levels now belong to
  // this renderer.
  ZTAppTexture2D_MipMaps_ReleaseLevels(&mip_maps);
  mip_maps = chain;
  depth_level = ZTAppTexture2D_MipMaps_GetLevel(&mip_maps, resolution);
  // Any new picture makes the normal map stale until __Render_Normal regenerates it.
  normal_dirty = 1;
}

int T_ZTD2NRenderer::DepthTexture_Set(const _ZTAPP_TEXTURE2D* texture) {
  if (!texture) return -1;
  // Build the new copies and chain first so that a failed allocation keeps
  // the current picture intact.
  _ZTAPP_TEXTURE2D_MIPMAPS chain{};
  if (!normalize_heights) {
    _ZTAPP_TEXTURE2D* copy = ZTAppTexture2D__CreateGreyAndMipMaps(&chain, texture);
    if (!copy) return -1;
    Heights_Adopt(copy, nullptr, chain);
    return 0;
  }
  // The heights are normalised between the grey copy and its chain.
  _ZTAPP_TEXTURE2D* raw =
      ZTAppTexture2D_CreateRender(nullptr, texture->width, texture->height, ZTAPP_TEXTURE2D_GRY_F32, texture);
  _ZTAPP_TEXTURE2D* copy = raw ? NormalizedWithChain(raw, &chain) : nullptr;
  // raw must be released here; NormalizedWithChain frees only its own copy and chain.
  if (!copy) {
    ZTAppTexture2D_Release(raw);
    return -1;
  }
  Heights_Adopt(copy, raw, chain);
  return 0;
}

int T_ZTD2NRenderer::GreyAndMipMaps_Take(_ZTAPP_TEXTURE2D* grey, const _ZTAPP_TEXTURE2D_MIPMAPS& chain) {
  // On refusal the caller still owns grey and chain; on success the renderer does.
  if (normalize_heights || chain.level_count == 0) return -1;
  Heights_Adopt(grey, nullptr, chain);
  return 0;
}

int T_ZTD2NRenderer::NormalizeHeights_Set(uint32_t on) {
  on = on ? 1 : 0;
  if (on == normalize_heights) return 0;
  if (depth_texture) {
    _ZTAPP_TEXTURE2D_MIPMAPS chain{};
    if (on) {
      // Turning on keeps the current heights as raw and adopts a normalised copy.
      _ZTAPP_TEXTURE2D* copy = NormalizedWithChain(depth_texture, &chain);
      if (!copy) return -1;
      Heights_Adopt(copy, depth_texture, chain);
    } else if (raw_depth_texture) {
      if (ZTAppTexture2D_MipMaps_Generate(&chain, raw_depth_texture, ZTAPP_TEXTURE2D_GRY_F32) <= 0 ||
          chain.level_count == 0) {
        ZTAppTexture2D_MipMaps_ReleaseLevels(&chain);
        return -1;
      }
      Heights_Adopt(raw_depth_texture, nullptr, chain);
    }
  }
  // The flag changes only after the pictures did, so a failed call leaves both as they were.
  normalize_heights = on;
  return 0;
}

uint32_t T_ZTD2NRenderer::NormalSize_Get(uint32_t* width, uint32_t* height) const {
  if (keep_picture_size && depth_texture) {
    *width = depth_texture->width;
    *height = depth_texture->height;
    return 0;
  }
  if (!keep_picture_size && map_width && map_height) {
    *width = map_width;
    *height = map_height;
    return 0;
  }
  *width = *height = 1u << (resolution & 31u);
  return 1;
}

void T_ZTD2NRenderer::__Render_Normal() {
  if (mip_maps.level_count == 0) return;
  uint32_t w = 0, h = 0;
  NormalSize_Get(&w, &h);
  // A size change, from resolution, map size or picture, discards the old map and forces a
  // regeneration.
  if (normal_texture && (normal_texture->width != w || normal_texture->height != h)) {
    ZTAppTexture2D_Release(normal_texture);
    normal_texture = nullptr;
    normal_dirty = 1;
  }
  if (!normal_texture) {
    ZTAppTexture2D_Create(&normal_texture, w, h, ZTAPP_TEXTURE2D_RGB_F32);
    if (!normal_texture) return;  // out of memory: stays dirty, retried on the next call
  }
  if (!normal_dirty) return;
  _ZTAPP_DEPTH2NORMAL_JOB job{};
  // On failure normal_dirty stays set, so a later call retries.
  if (NormalJob_Get(&job, &w, &h) != 0) return;
  ZTAppTexture2D_Ren2D_Depth2NormalEx(normal_texture, job.source, job.height_scale, job.radius, job.radius_v,
                                      job.samples, job.edges);
  if (green_down) __GreenDown_Rows(normal_texture);
  normal_dirty = 0;
  ++render_count;
}

int T_ZTD2NRenderer::NormalJob_Get(_ZTAPP_DEPTH2NORMAL_JOB* job, uint32_t* width, uint32_t* height) const {
  if (mip_maps.level_count == 0) return -1;
  const bool square = NormalSize_Get(width, height) != 0;
  // A square size renders from the mip level chosen by resolution, any other size from the full
  // depth texture.
  const _ZTAPP_TEXTURE2D* source = square ? depth_level : depth_texture;
  if (!source) return -1;
  const float r = ResponseCurve(pixel_radius);
  *job = {};
  job->source = source;
  // With max_height_range 0 and max_height 1 the scale is 2^0 times S(1), which is 1.
  job->height_scale = std::exp2(max_height_range) * ResponseCurve(max_height);
  job->radius = r;
  // The vertical radius is scaled by the source's aspect ratio: a 2048 by 1024 source gets
  // radius_v = 2r.
  job->radius_v = square ? r : r * (static_cast<float>(source->width) / static_cast<float>(source->height));
  job->samples = 1;
  job->edges = edges;
  return 0;
}

void T_ZTD2NRenderer::__GreenDown_Rows(_ZTAPP_TEXTURE2D* normals) {
  float* px = reinterpret_cast<float*>(normals->pixels);
  const size_t n = size_t(normals->width) * normals->height;
  // Green is every third float starting at index 1, so the texture must be RGB_F32, as
  // __Render_Normal creates it.
  for (size_t i = 0; i < n; ++i) px[3 * i + 1] = 1.0f - px[3 * i + 1];
}

int T_ZTD2NRenderer::NormalTexture_Get(_ZTAPP_TEXTURE2D** out) {
  __Render_Normal();
  if (!normal_texture || normal_dirty) return -1;
  _ZTAPP_TEXTURE2D* copy = CopyOf(normal_texture);
  if (!copy) return -1;
  // The copy belongs to the caller; with out null it is released, and the result only tells
  // whether a map is available.
  if (out) *out = copy;
  else ZTAppTexture2D_Release(copy);
  return 0;
}

int T_ZTD2NRenderer::HeightTexture_Get(_ZTAPP_TEXTURE2D** out) {
  __Render_Normal();
  _ZTAPP_DEPTH2NORMAL_JOB job{};
  uint32_t w = 0, h = 0;
  // Heights come straight from job.source, yet are refused while the normal map is missing or
  // dirty; w and h are the normal map's size.
  if (!normal_texture || normal_dirty || NormalJob_Get(&job, &w, &h) != 0) return -1;
  _ZTAPP_TEXTURE2D* heights = ZTAppTexture2D_Create(nullptr, w, h, ZTAPP_TEXTURE2D_GRY_F32);
  if (!heights) return -1;
  ZTAppTexture2D_Ren2D_Depth2NormalHeights(heights, job.source, job.edges);
  if (out) *out = heights;
  else ZTAppTexture2D_Release(heights);
  return 0;
}

int T_ZTD2NRenderer::HeightRow_Get(uint32_t i, float* out) const {
  _ZTAPP_DEPTH2NORMAL_JOB job{};
  uint32_t w = 0, h = 0;
  if (NormalJob_Get(&job, &w, &h) != 0 || i >= h) return -1;
  // Row i starts at pixel i * w and runs w pixels, so out must hold w floats.
  __ZTAppTexture2D_Ren2D_Depth2NormalHeights_Pixels(job.source, w, h, job.edges, i * w, w, out);
  return 0;
}

int T_ZTD2NRenderer::MaterialTexture_Get(_ZTAPP_TEXTURE2D** /*out*/) { return -1; }

float T_ZTD2NRenderer::ui_val_MaxHeight_Calc() const { return ResponseCurve(max_height); }

float T_ZTD2NRenderer::ui_val_MaxHeightRange_Calc() const { return std::exp2(max_height_range); }

float T_ZTD2NRenderer::ui_val_PixelRadius_Calc() const { return ResponseCurve(pixel_radius); }

int T_ZTD2NRenderer::Copy_WGDIBitmap_To_Texture2D(_ZTAPP_TEXTURE2D* texture, T_WGDI_Bitmap* bitmap,
                                                  uint32_t direction) {
  // Only RGB_U8 textures of exactly the bitmap's size are accepted.
  if (!texture || !bitmap || !bitmap->surface || texture->format != ZTAPP_TEXTURE2D_RGB_U8) return -1;
  const uint32_t w = texture->width;
  const uint32_t h = texture->height;
  if (WGDI_Bitmap_GetWidth(bitmap->surface) != w || WGDI_Bitmap_GetHeight(bitmap->surface) != h) return -1;
  uint8_t* texels = reinterpret_cast<uint8_t*>(texture->pixels);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = reinterpret_cast<uint8_t*>(WGDI_Bitmap_Pixels(bitmap->surface, 0, y));
    uint8_t* t = texels + static_cast<size_t>(y) * w * 3;
    // Direction 0 runs the BGRX-to-RGB conversion into the texture row; any other value converts
    // the texture row back into the bitmap row.
    if (direction == 0) {
      ZT_Row_BGRX_to_RGB_U8(t, row, w);
    } else {
      ZT_Row_RGB_U8_to_BGRX(row, t, w);
    }
  }
  return 0;
}
