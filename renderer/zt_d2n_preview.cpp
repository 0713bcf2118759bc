// Viewport preview: every viewport pixel is mapped through the camera to
// texture coordinates and shaded independently (height, normal map or lit
// material), on one worker per hardware thread; then the captions and, in the
// side-by-side view, the dividing lines are drawn on the calling thread.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <exception>

#include "core/zt_base.h"
#include "core/zt_kernels.h"
#include "core/zt_texture.h"
#include "math/fm3d.h"
#include "platform/draw/kdraw.h"
#include "renderer/zt_d2n_preview_detail.h"
#include "renderer/zt_d2n_renderer.h"
#include "viewport/vp2d3.h"
#include "viewport/wgdi_bitmap.h"

namespace {

using zt_preview::Frame;
using zt_preview::kChunk;
using zt_preview::Kept;
using zt_preview::Located;

enum : uint32_t { kViewHeight = 0, kViewNormal = 1, kViewMaterial = 2, kViewAll = 3 };

constexpr uint32_t kCaptionColor = 0x606060;
constexpr int32_t kCaptionTop = 20;
constexpr int32_t kCaptionBottom = 100;

// Whole pixels of a viewport extent, at most limit; NaN and values below 1
// give 0.
uint32_t ClipExtent(double v, uint32_t limit) {
  if (!(v >= 1.0)) return 0;
  return v < static_cast<double>(limit) ? static_cast<uint32_t>(v) : limit;
}

// The viewport's own width in whole pixels (the geometry of the thirds and the
// captions), kept within the drawing layer's coordinate range.
int32_t ViewportWidth(const _VP2D3_VIEWPORT_F64* camera) {
  return static_cast<int32_t>(ClipExtent(VP2D3_Screen_Size_Get_W_f64(camera), 0x3FFFFFFF));
}

// Width of a third for the pixel work: (W + 2) div 3, at least 1.
uint32_t ThirdWidth(int32_t w) { return w + 2 < 3 ? 1u : static_cast<uint32_t>((w + 2) / 3); }

using SampleFn = float* (*)(const _ZTAPP_TEXTURE2D*, float*, float, float);

// Samplers of the formats the renderer keeps (heights GRY_F32, normals
// RGB_F32), inlined from the texture module's kernels; any other texture goes
// through the public sampling functions.
struct NearestGrey {
  const _ZTAPP_TEXTURE2D* t;
  const float* px;
  ZT_KERNEL void operator()(float u, float v, float* c) const {
    const float g = px[static_cast<size_t>(zt_kernel::NearestIndex(v, t->height)) * t->width +
                       zt_kernel::NearestIndex(u, t->width)];
    c[0] = c[1] = c[2] = g;
  }
};
struct BilinearGrey {
  const _ZTAPP_TEXTURE2D* t;
  ZT_KERNEL void operator()(float u, float v, float* c) const { c[0] = c[1] = c[2] = zt_kernel::SampleGry(t, u, v); }
};
struct NearestRgb {
  const _ZTAPP_TEXTURE2D* t;
  const float* px;
  ZT_KERNEL void operator()(float u, float v, float* c) const {
    const float* p = px + 3 * (static_cast<size_t>(zt_kernel::NearestIndex(v, t->height)) * t->width +
                               zt_kernel::NearestIndex(u, t->width));
    c[0] = p[0];
    c[1] = p[1];
    c[2] = p[2];
  }
};
struct BilinearRgb {
  const _ZTAPP_TEXTURE2D* t;
  ZT_KERNEL void operator()(float u, float v, float* c) const { zt_kernel::Bilinear<3, float>(t, u, v, c); }
};
struct AnyTexture {
  const _ZTAPP_TEXTURE2D* t;
  SampleFn sample;
  ZT_KERNEL void operator()(float u, float v, float* c) const {
    float c4[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // a missing texture samples as black
    sample(t, c4, u, v);
    c[0] = c4[0];
    c[1] = c4[1];
    c[2] = c4[2];
  }
};

// Channel mask, mono, and the pixel word: each channel clamped to [0, 1] and
// truncated after multiplying by 255.99998474121094, bytes stored B, G, R, 0.
ZT_KERNEL uint32_t ToPixel(const Frame& f, float* c) {
  if (!(f.channels & 1)) c[0] = 0.0f;
  if (!(f.channels & 2)) c[1] = 0.0f;
  if (!(f.channels & 4)) c[2] = 0.0f;
  if (f.mono) c[0] = c[1] = c[2] = (c[0] + c[1] + c[2]) / f.kept;
  return zt_kernel::Pack(zt_kernel::Cv<uint8_t>(c[2]), zt_kernel::Cv<uint8_t>(c[1]), zt_kernel::Cv<uint8_t>(c[0]), 0);
}

// Locates n pixels of row sy whose camera x runs sx, sx + 1, ...
void Locate(const Frame& f, uint32_t sx, uint32_t n, double sy, Located& loc) {
  if (f.vector) return zt_preview::LocateAvx2(f, sx, n, sy, loc);
  const _FM3DMATRIX3X3_F64 to_object = f.to_object;  // kept in registers
  const double limit = f.inside_limit;
  for (uint32_t i = 0; i < n; ++i) {
    _FM3DVEC2_F64 uv{static_cast<double>(sx + i), sy};
    FM3DVec2TransformCoord3x3_f64(&uv, &uv, &to_object);
    loc.inside[i] = std::fabs(uv.x - 0.5) <= limit && std::fabs(uv.y - 0.5) <= limit;
    loc.u[i] = static_cast<float>(uv.x);
    loc.v[i] = static_cast<float>(uv.y);
  }
}

// With weight column (0, 0, 1) and moderate elements the transform is
// x * m0j + y * m1j + m2j, exactly rounded step by step, so along a row u and
// v are monotone in x and the inside pixels of a run form one interval.
bool IsMonotoneAlongRows(const _FM3DMATRIX3X3_F64& m) {
  const double limit = 1e100;  // no product with a pixel coordinate overflows
  for (double e : {m.m00, m.m01, m.m10, m.m11, m.m20, m.m21})
    if (!(std::fabs(e) <= limit)) return false;
  return m.m02 == 0.0 && m.m12 == 0.0 && m.m22 == 1.0;
}

struct Run {
  uint32_t begin, end;
};

// The true set of a predicate over [0, n) that is known to be a prefix, a
// suffix, empty or everything; found by bisection.
template <class Pred> Run TrueSet(uint32_t n, const Pred& pred) {
  const bool first = pred(0);
  if (first == pred(n - 1)) return first ? Run{0, n} : Run{0, 0};
  uint32_t lo = 0, hi = n - 1;  // pred(lo) == first != pred(hi)
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    (pred(mid) == first ? lo : hi) = mid;
  }
  return first ? Run{0, hi} : Run{hi, n};
}

// The pixels of a run of n (camera x sx, sx + 1, ...) that the inside test
// can accept: all of them unless the rows are monotone, then exactly the
// inside ones.
Run InsideRun(const Frame& f, uint32_t sx, uint32_t n, double sy) {
  if (!f.affine || n == 0) return Run{0, n};
  Run r{0, n};
  const double limit = f.inside_limit;
  for (int axis = 0; axis < 2; ++axis) {
    const auto offset = [&](uint32_t i) {
      _FM3DVEC2_F64 uv{static_cast<double>(sx + i), sy};
      FM3DVec2TransformCoord3x3_f64(&uv, &uv, &f.to_object);
      return (axis == 0 ? uv.x : uv.y) - 0.5;
    };
    const Run low = TrueSet(n, [&](uint32_t i) { return offset(i) >= -limit; });
    const Run high = TrueSet(n, [&](uint32_t i) { return offset(i) <= limit; });
    r.begin = std::max({r.begin, low.begin, high.begin});
    r.end = std::min({r.end, low.end, high.end});
  }
  return r.begin < r.end ? r : Run{0, 0};
}

void FillBackground(const Frame& f, uint32_t* out, uint32_t begin, uint32_t end) {
  std::fill(out + begin, out + end, f.background);
}

// Shades n located pixels into out. With kMaterial the sample is lit as
// material; when keep is given the raw samples are also stored there.
template <bool kMaterial, class Sampler>
void ShadeLocated(const Frame& f, const Sampler& sample, const Located& loc, uint32_t n, uint32_t* out, Kept* keep) {
  for (uint32_t i = 0; i < n; ++i) {
    if (!loc.inside[i]) {
      out[i] = f.background;
      if (keep) keep->r[i] = keep->g[i] = keep->b[i] = 0.0f;  // defined for the vector material pass
      continue;
    }
    float c[3];
    sample(loc.u[i], loc.v[i], c);
    if (keep) {
      keep->r[i] = c[0];
      keep->g[i] = c[1];
      keep->b[i] = c[2];
    }
    if constexpr (kMaterial) f.material.Shade(c);
    out[i] = ToPixel(f, c);
  }
}

// Material from normal samples kept by an earlier pass, from index from on.
void ShadeKeptAsMaterial(const Frame& f, const Located& loc, const Kept& kept, uint32_t from, uint32_t n,
                         uint32_t* out) {
  if (f.vector) return zt_preview::ShadeKeptAsMaterialAvx2(f, loc, kept, from, n, out);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t k = from + i;
    if (!loc.inside[k]) {
      out[i] = f.background;
      continue;
    }
    float c[3] = {kept.r[k], kept.g[k], kept.b[k]};
    f.material.Shade(c);
    out[i] = ToPixel(f, c);
  }
}

template <bool kMaterial>
void ShadeWith(const Frame& f, const _ZTAPP_TEXTURE2D* t, const Located& loc, uint32_t n, uint32_t* out, Kept* keep) {
  if (f.vector && zt_preview::VectorSamples(t)) {
    zt_preview::ShadeAvx2(f, t, kMaterial, loc, n, out, keep);
  } else if (t && t->format == ZTAPP_TEXTURE2D_GRY_F32) {
    const float* px = reinterpret_cast<const float*>(t->pixels);
    if (f.bilinear) ShadeLocated<kMaterial>(f, BilinearGrey{t}, loc, n, out, keep);
    else ShadeLocated<kMaterial>(f, NearestGrey{t, px}, loc, n, out, keep);
  } else if (t && t->format == ZTAPP_TEXTURE2D_RGB_F32) {
    const float* px = reinterpret_cast<const float*>(t->pixels);
    if (f.bilinear) ShadeLocated<kMaterial>(f, BilinearRgb{t}, loc, n, out, keep);
    else ShadeLocated<kMaterial>(f, NearestRgb{t, px}, loc, n, out, keep);
  } else {
    const SampleFn fn = f.bilinear ? ZTAppTexture2D_Tex2D_f32 : ZTAppTexture2D_Tex2D_Fast_f32;
    ShadeLocated<kMaterial>(f, AnyTexture{t, fn}, loc, n, out, keep);
  }
}

// A run of n pixels whose camera x runs sx, sx + 1, ..., of one kind.
template <int kKind> void ShadeRun(const Frame& f, uint32_t* out, uint32_t n, uint32_t sx, double sy) {
  const Run r = InsideRun(f, sx, n, sy);
  FillBackground(f, out, 0, r.begin);
  FillBackground(f, out, r.end, n);
  Located loc;
  for (uint32_t i = r.begin; i < r.end; i += kChunk) {
    const uint32_t m = std::min(kChunk, r.end - i);
    Locate(f, sx + i, m, sy, loc);
    if constexpr (kKind == 0) ShadeWith<false>(f, f.height, loc, m, out + i, nullptr);
    else if constexpr (kKind == 1) ShadeWith<false>(f, f.normal, loc, m, out + i, nullptr);
    else ShadeWith<true>(f, f.normal, loc, m, out + i, nullptr);
  }
}

// Columns [x, stop) of one row (out points at column 0), in runs of one kind
// whose camera x does not wrap.
void ShadeSegment(const Frame& f, uint32_t* out, uint32_t x, uint32_t stop, double sy) {
  const uint32_t w3 = f.w3;
  while (x < stop) {
    // Height left of w3, material right of 2 * w3, the normal map between.
    uint32_t part_end = stop;
    int kind = f.mode == kViewHeight ? 0 : (f.mode == kViewMaterial ? 2 : 1);
    uint32_t sx = x;
    if (f.mode == kViewAll) {
      kind = x < w3 ? 0 : (x <= 2 * w3 ? 1 : 2);
      part_end = kind == 0 ? std::min(stop, w3) : (kind == 1 ? std::min(stop, 2 * w3 + 1) : stop);
      sx = w3 + x % w3;
      part_end = std::min(part_end, x + (2 * w3 - sx));
    }
    const uint32_t n = part_end - x;
    if (kind == 0) ShadeRun<0>(f, out + x, n, sx, sy);
    else if (kind == 1) ShadeRun<1>(f, out + x, n, sx, sy);
    else ShadeRun<2>(f, out + x, n, sx, sy);
    x = part_end;
  }
}

// True when the height and the normal map are sampled at the same taps: both
// in the renderer's formats and of the same size (and, for the vector
// kernels, within their index range).
bool SharesTaps(const Frame& f) {
  return f.height && f.normal && f.height->format == ZTAPP_TEXTURE2D_GRY_F32 &&
         f.normal->format == ZTAPP_TEXTURE2D_RGB_F32 && f.height->width == f.normal->width &&
         f.height->height == f.normal->height && (!f.vector || zt_preview::VectorSamples(f.normal));
}

// Height and normal pixels of the same located columns, each sample position
// (bilinear taps or nearest texel) worked out once for both textures. The raw
// normal samples are kept for the material.
template <bool kBilinear>
void ShadeHeightAndNormal(const Frame& f, const Located& loc, uint32_t n, uint32_t* out_height, uint32_t* out_normal,
                          Kept& kept) {
  const _ZTAPP_TEXTURE2D* ht = f.height;
  const _ZTAPP_TEXTURE2D* nt = f.normal;
  const float* hp = reinterpret_cast<const float*>(ht->pixels);
  const float* np = reinterpret_cast<const float*>(nt->pixels);
  for (uint32_t i = 0; i < n; ++i) {
    if (!loc.inside[i]) {
      out_height[i] = out_normal[i] = f.background;
      continue;
    }
    float h, c[3];
    if constexpr (kBilinear) {
      const zt_kernel::AxisTap tx = zt_kernel::BilinearAxis(loc.u[i], nt->width);
      const zt_kernel::AxisTap ty = zt_kernel::BilinearAxis(loc.v[i], nt->height);
      h = zt_kernel::GryAt(ht, tx, ty);
      zt_kernel::BilinearAt<3, float>(nt, tx, ty, c);
    } else {
      const size_t o = static_cast<size_t>(zt_kernel::NearestIndex(loc.v[i], nt->height)) * nt->width +
                       zt_kernel::NearestIndex(loc.u[i], nt->width);
      h = hp[o];
      c[0] = np[3 * o];
      c[1] = np[3 * o + 1];
      c[2] = np[3 * o + 2];
    }
    float g[3] = {h, h, h};
    out_height[i] = ToPixel(f, g);
    kept.r[i] = c[0];
    kept.g[i] = c[1];
    kept.b[i] = c[2];
    out_normal[i] = ToPixel(f, c);
  }
}

// A whole row of the side-by-side view: the three thirds show the same
// camera view, so each folded column is located and its normal sampled once.
void ShadeFullRowAll(const Frame& f, uint32_t* out, uint32_t cols, double sy) {
  const uint32_t w3 = f.w3;
  const Run r = InsideRun(f, w3, w3, sy);
  for (uint32_t third = 0; third < 3; ++third) {
    const uint32_t base = third * w3;
    FillBackground(f, out, std::min(cols, base), std::min(cols, base + r.begin));
    FillBackground(f, out, std::min(cols, base + r.end), std::min(cols, base + w3));
  }
  const auto count = [cols](uint32_t start, uint32_t n) { return start >= cols ? 0u : std::min(n, cols - start); };
  Located loc;
  Kept kept;
  const bool shared = SharesTaps(f);
  for (uint32_t fold = r.begin; fold < r.end; fold += kChunk) {
    const uint32_t n = std::min(kChunk, r.end - fold);
    Locate(f, w3 + fold, n, sy, loc);
    const uint32_t nn = count(w3 + fold, n);
    if (shared && nn == n) {
      if (f.vector) zt_preview::ShadeHeightAndNormalAvx2(f, loc, n, out + fold, out + w3 + fold, kept);
      else if (f.bilinear) ShadeHeightAndNormal<true>(f, loc, n, out + fold, out + w3 + fold, kept);
      else ShadeHeightAndNormal<false>(f, loc, n, out + fold, out + w3 + fold, kept);
    } else {
      ShadeWith<false>(f, f.height, loc, count(fold, n), out + fold, nullptr);
      ShadeWith<false>(f, f.normal, loc, nn, out + w3 + fold, &kept);
    }
    // Column 2 * w3 still shows the normal map (fold 0); material follows.
    const uint32_t skip = fold == 0 ? 1 : 0;
    if (skip && 2 * w3 < cols) out[2 * w3] = out[w3];
    const uint32_t nm = std::min(count(2 * w3 + fold + skip, n - skip), nn > skip ? nn - skip : 0);
    ShadeKeptAsMaterial(f, loc, kept, skip, nm, out + 2 * w3 + fold + skip);
  }
}

// Shades columns [x, stop) of row y (out points at column 0).
void ShadeRow(const Frame& f, uint32_t* out, uint32_t x, uint32_t stop, uint32_t cols, uint32_t y) {
  const double sy = y;
  if (f.mode == kViewAll && x == 0 && stop == cols) ShadeFullRowAll(f, out, cols, sy);
  else ShadeSegment(f, out, x, stop, sy);
}

// Arguments of one worker thread.
struct WorkerSlot {
  const T_ZTD2NRenderer* renderer;
  T_WGDI_Bitmap* bitmap;
  uint32_t first;
  uint32_t count;
  const T_Viewport2D3_F64* viewport;
};

int32_t RunWorker(void* arg) {
  const auto* slot = static_cast<const WorkerSlot*>(arg);
  return T_ZTD2NRenderer::____Render_Viewport_Preview_Pixels____(slot->renderer, slot->bitmap, slot->first, slot->count,
                                                                 slot->viewport);
}

void ApplyFont(T_WGDI_Bitmap* bitmap) {
  WGDI_Bitmap_SetFont(bitmap->draw_view->surface, KDraw_CreateFont(&bitmap->font_view->font));
}

void ApplyPen(T_WGDI_Bitmap* bitmap) {
  WGDI_Bitmap_SetPen(bitmap->draw_view->surface, KDraw_CreatePen(&bitmap->pen_view->pen));
}

void DrawCaption(T_WGDI_Bitmap* bitmap, const wchar_t* text, int32_t left, int32_t right) {
  _KDRAW_RECT rect{left, kCaptionTop, right, kCaptionBottom};
  WGDI_Bitmap_DrawTextExW(bitmap->draw_view->surface, text, static_cast<int>(std::wcslen(text)), &rect, KDRAW_DT_CENTER,
                          nullptr);
}

void DrawDividers(T_WGDI_Bitmap* bitmap, int32_t c, int32_t h) {
  const WGDI_HBITMAP surface = bitmap->draw_view->surface;
  for (int32_t x : {c, 2 * c}) {
    WGDI_Bitmap_MoveTo(surface, x, 0);
    WGDI_Bitmap_LineTo(surface, x, h);
  }
}

// Captions in a large condensed face; in the side-by-side view a 5-pixel black
// line with a 2-pixel dark grey core between the thirds.
void DrawCaptions(T_WGDI_Bitmap* bitmap, uint32_t mode, int32_t w, int32_t h) {
  T_WGDI_Bitmap* fv = bitmap->font_view;
  std::wcsncpy(fv->font.face_name, L"Impact", KDRAW_LF_FACESIZE - 1);
  fv->font.face_name[KDRAW_LF_FACESIZE - 1] = L'\0';
  ApplyFont(bitmap);
  fv->font.width = 28;
  ApplyFont(bitmap);
  fv->font.height = 40;
  ApplyFont(bitmap);
  fv->text_color = kCaptionColor;
  WGDI_Bitmap_SetTextColor(bitmap->draw_view->surface, fv->text_color);

  const int32_t c = w / 3;
  static const wchar_t* const kCaptions[] = {L"Height", L"Normal", L"Material"};
  if (mode < kViewAll) {
    DrawCaption(bitmap, kCaptions[mode], c, 2 * c);
  } else if (mode == kViewAll) {
    T_WGDI_Bitmap* pv = bitmap->pen_view;
    pv->pen.color = 0;
    ApplyPen(bitmap);
    pv->pen.width.x = 5;
    ApplyPen(bitmap);
    DrawDividers(bitmap, c, h);
    pv->pen.width.x = 2;
    ApplyPen(bitmap);
    pv->pen.color = 0x404040;
    ApplyPen(bitmap);
    DrawDividers(bitmap, c, h);
    for (int32_t i = 0; i < 3; ++i) DrawCaption(bitmap, kCaptions[i], i * c, (i + 1) * c);
  }
}

}  // namespace

float* Vec3Reflect(float* out, const float* v, const float* n) {
  const float k = 2.0f * (v[0] * n[0] + v[1] * n[1] + v[2] * n[2]);
  const float n0 = n[0], n1 = n[1], n2 = n[2];
  out[0] = v[0] - n0 * k;
  out[1] = v[1] - n1 * k;
  out[2] = v[2] - n2 * k;
  return out;
}

int T_ZTD2NRenderer::____Render_Viewport_Preview_Pixels____(const T_ZTD2NRenderer* renderer, T_WGDI_Bitmap* bitmap,
                                                            uint32_t first, uint32_t count,
                                                            const T_Viewport2D3_F64* viewport) {
  const _VP2D3_VIEWPORT_F64* camera = viewport->screen_view->camera_record;
  const WGDI_HBITMAP surface = bitmap->draw_view->surface;
  Frame f;
  VP2D3_Screen_ToWorld_Matrix_Get_f64(camera, &f.to_object);
  f.affine = IsMonotoneAlongRows(f.to_object);
  f.vector = zt_preview::VectorKernels();
  f.height = renderer->depth_level;
  f.normal = renderer->normal_texture;
  f.bilinear = renderer->pixel_filter;
  f.w3 = ThirdWidth(ViewportWidth(camera));
  f.mode = renderer->view_mode;
  f.channels = renderer->channels;
  f.mono = renderer->mono;
  f.background = renderer->background_color;
  f.inside_limit = renderer->tiling ? 1.5f : 0.5f;
  f.kept = static_cast<float>(std::popcount(renderer->channels & 7u));
  f.material.green_down = renderer->green_down != 0;
  const uint32_t cols = ClipExtent(VP2D3_Screen_Size_Get_W_f64(camera), WGDI_Bitmap_GetWidth(surface));
  const uint32_t rows = ClipExtent(VP2D3_Screen_Size_Get_H_f64(camera), WGDI_Bitmap_GetHeight(surface));
  if (cols == 0 || count == 0) return 0;

  const uint64_t end = std::min<uint64_t>(uint64_t{first} + count, uint64_t{cols} * rows);
  uint32_t y = first / cols;
  uint32_t x = first % cols;
  for (uint64_t i = first; i < end; ++y, x = 0) {
    const uint32_t stop = static_cast<uint32_t>(std::min<uint64_t>(cols, x + (end - i)));
    ShadeRow(f, WGDI_Bitmap_Pixels(surface, 0, y), x, stop, cols, y);
    i += stop - x;
  }
  return 0;
}

void T_ZTD2NRenderer::Render_Viewport_Preview(T_WGDI_Bitmap* bitmap, T_Viewport2D3_F64* viewport) {
  if (mip_maps.level_count == 0 || !bitmap || !viewport) return;
  const _VP2D3_VIEWPORT_F64* camera = viewport->screen_view->camera_record;
  const WGDI_HBITMAP surface = bitmap->draw_view->surface;

  if (view_mode != kViewHeight) __Render_Normal();

  // Pixels beyond the bitmap are not drawn: the pixel range covers the part
  // of the viewport that lies on the bitmap.
  const uint32_t cols = ClipExtent(VP2D3_Screen_Size_Get_W_f64(camera), WGDI_Bitmap_GetWidth(surface));
  uint32_t rows = ClipExtent(VP2D3_Screen_Size_Get_H_f64(camera), WGDI_Bitmap_GetHeight(surface));
  if (cols != 0) rows = static_cast<uint32_t>(std::min<uint64_t>(rows, UINT32_MAX / cols));
  const uint32_t n = cols * rows;

  uint32_t workers = ZT_Thread_HardwareConcurrency();
  if (workers == 0) workers = 1;
  auto* threads = static_cast<ZT_THREAD*>(ZT_CAlloc(workers, sizeof(ZT_THREAD)));
  auto* slots = static_cast<WorkerSlot*>(ZT_CAlloc(workers, sizeof(WorkerSlot)));
  if (threads && slots) {
    const uint32_t q = n / workers, r = n % workers;
    uint32_t first = 0, started = 0;
    for (; started < workers; ++started) {
      const uint32_t count = q + (started < r ? 1 : 0);
      slots[started] = WorkerSlot{this, bitmap, first, count, viewport};
      try {
        threads[started] = ZT_Thread_Create(RunWorker, &slots[started]);
      } catch (const std::exception&) {
        break;  // no more threads: the calling thread shades the rest
      }
      first += count;
    }
    if (first < n) ____Render_Viewport_Preview_Pixels____(this, bitmap, first, n - first, viewport);
    for (uint32_t i = 0; i < started; ++i) {
      if (ZT_Thread_Joinable(threads[i])) ZT_Thread_Join(threads[i]);
      ZT_Thread_Release(threads[i]);
    }
  } else {
    ____Render_Viewport_Preview_Pixels____(this, bitmap, 0, n, viewport);
  }

  const int32_t h = static_cast<int32_t>(ClipExtent(VP2D3_Screen_Size_Get_H_f64(camera), 0x3FFFFFFF));
  DrawCaptions(bitmap, view_mode, ViewportWidth(camera), h);
  ZT_MFree(slots);
  ZT_MFree(threads);
}
