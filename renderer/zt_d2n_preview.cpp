// Viewport preview: every viewport pixel is mapped through the camera to
// texture coordinates and shaded independently (height, normal map or lit
// material), on one worker per hardware thread; then the captions and, in the
// side-by-side view, the dividing lines are drawn on the calling thread.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cwchar>
#include <exception>

#include "core/zt_base.h"
#include "core/zt_texture.h"
#include "math/fm3d.h"
#include "platform/draw/kdraw.h"
#include "renderer/zt_d2n_renderer.h"
#include "viewport/vp2d3.h"
#include "viewport/wgdi_bitmap.h"

namespace {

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

// Half-Lambert gold with a white highlight for an encoded normal colour.
struct MaterialShader {
  _FM3DVEC3_F32 light;

  MaterialShader() {
    const _FM3DVEC3_F32 towards{1.0f, 1.0f, 1.0f};
    FM3DVec3Normalize_f32(&light, &towards);
  }

  void Shade(float* rgb) const {
    const _FM3DVEC3_F32 n{2.0f * rgb[0] - 1.0f, 2.0f * rgb[1] - 1.0f, 2.0f * rgb[2] - 1.0f};
    const float d = FM3DVec3Dot_f32(&n, &light) * 0.5f + 0.5f;
    _FM3DVEC3_F32 r;
    FM3DVec3Reflect_f32(&r, &light, &n, 0);
    const float e = (r.z < 0.0f ? r.z : 0.0f) + 1.0f;
    float s = 1.0f - e * e;
    s = s * s;
    s = s * s;
    s = s * s;
    s = s * s;
    _FM3DVEC3_F32 c{d, d, d};
    FM3DVec3ScaleXYZ_f32(&c, &c, 1.0f, 0.8f, 0.0f);
    const _FM3DVEC3_F32 white{1.0f, 1.0f, 1.0f};
    FM3DVec3Lerp_f32(&c, &c, &white, s);
    rgb[0] = c.x;
    rgb[1] = c.y;
    rgb[2] = c.z;
  }
};

using SampleFn = float* (*)(const _ZTAPP_TEXTURE2D*, float*, float, float);

// Everything a worker reads, gathered once per range.
struct Frame {
  const _VP2D3_VIEWPORT_F64* camera;
  const _ZTAPP_TEXTURE2D* height;
  const _ZTAPP_TEXTURE2D* normal;
  SampleFn sample;
  uint32_t cols;  // viewport columns written (clipped to the bitmap)
  uint32_t w3;
  uint32_t mode;
  uint32_t channels;
  uint32_t mono;
  uint32_t background;
  float inside_limit;  // 1.5 with tiling, else 0.5
  float kept;          // number of kept channels
  MaterialShader material;
};

// One pixel at viewport column x, row y; sx is the screen x the camera sees.
inline uint32_t ShadePixel(const Frame& f, uint32_t x, double sx, double sy) {
  _FM3DVEC2_F64 uv{sx, sy};
  VP2D3_Screen_ToWorld_f64(f.camera, &uv, &uv);
  const double du = uv.x - 0.5 < 0 ? 0.5 - uv.x : uv.x - 0.5;
  const double dv = uv.y - 0.5 < 0 ? 0.5 - uv.y : uv.y - 0.5;
  if (!(du <= f.inside_limit && dv <= f.inside_limit)) return f.background;

  const bool height_column = f.mode == kViewHeight || (f.mode == kViewAll && x < f.w3);
  const bool material_column = f.mode == kViewMaterial || (f.mode == kViewAll && x > 2 * f.w3);
  float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  f.sample(height_column ? f.height : f.normal, c, static_cast<float>(uv.x), static_cast<float>(uv.y));
  if (material_column) f.material.Shade(c);

  if (!(f.channels & 1)) c[0] = 0.0f;
  if (!(f.channels & 2)) c[1] = 0.0f;
  if (!(f.channels & 4)) c[2] = 0.0f;
  if (f.mono) c[0] = c[1] = c[2] = (c[0] + c[1] + c[2]) / f.kept;

  const _ZT_RGB_F32 rgb{c[0], c[1], c[2]};
  return ZT_Clr_RGBA_U8_ReOrder(ZT_Clr_RGB_F32_to_ULONG(&rgb, 0), ZT_CLR_CH_B, ZT_CLR_CH_G, ZT_CLR_CH_R,
                                ZT_CLR_CH_A);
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
  return T_ZTD2NRenderer::____Render_Viewport_Preview_Pixels____(slot->renderer, slot->bitmap, slot->first,
                                                                  slot->count, slot->viewport);
}

void ApplyFont(T_WGDI_Bitmap* bitmap) {
  WGDI_Bitmap_SetFont(bitmap->draw_view->surface, KDraw_CreateFont(&bitmap->font_view->font));
}

void ApplyPen(T_WGDI_Bitmap* bitmap) {
  WGDI_Bitmap_SetPen(bitmap->draw_view->surface, KDraw_CreatePen(&bitmap->pen_view->pen));
}

void DrawCaption(T_WGDI_Bitmap* bitmap, const wchar_t* text, int32_t left, int32_t right) {
  _KDRAW_RECT rect{left, kCaptionTop, right, kCaptionBottom};
  WGDI_Bitmap_DrawTextExW(bitmap->draw_view->surface, text, static_cast<int>(std::wcslen(text)), &rect,
                          KDRAW_DT_CENTER, nullptr);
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

int T_ZTD2NRenderer::____Render_Viewport_Preview_Pixels____(const T_ZTD2NRenderer* renderer,
                                                            T_WGDI_Bitmap* bitmap, uint32_t first,
                                                            uint32_t count,
                                                            const T_Viewport2D3_F64* viewport) {
  const _VP2D3_VIEWPORT_F64* camera = viewport->screen_view->camera_record;
  const WGDI_HBITMAP surface = bitmap->draw_view->surface;
  Frame f;
  f.camera = camera;
  f.height = renderer->depth_level;
  f.normal = renderer->normal_texture;
  f.sample = renderer->pixel_filter ? ZTAppTexture2D_Tex2D_f32 : ZTAppTexture2D_Tex2D_Fast_f32;
  f.cols = ClipExtent(VP2D3_Screen_Size_Get_W_f64(camera), WGDI_Bitmap_GetWidth(surface));
  const uint32_t rows = ClipExtent(VP2D3_Screen_Size_Get_H_f64(camera), WGDI_Bitmap_GetHeight(surface));
  f.w3 = ThirdWidth(ViewportWidth(camera));
  f.mode = renderer->view_mode;
  f.channels = renderer->channels;
  f.mono = renderer->mono;
  f.background = renderer->background_color;
  f.inside_limit = renderer->tiling ? 1.5f : 0.5f;
  f.kept = static_cast<float>(std::popcount(renderer->channels & 7u));
  if (f.cols == 0 || count == 0) return 0;

  // Walk the range row by row; in the side-by-side view the camera sees every
  // column folded into the middle third.
  const uint64_t end = std::min<uint64_t>(uint64_t{first} + count, uint64_t{f.cols} * rows);
  uint32_t y = first / f.cols;
  uint32_t x = first % f.cols;
  for (uint64_t i = first; i < end; ++y, x = 0) {
    const uint32_t stop = static_cast<uint32_t>(std::min<uint64_t>(f.cols, x + (end - i)));
    uint32_t* row = WGDI_Bitmap_Pixels(surface, 0, y);
    const double sy = y;
    i += stop - x;
    if (f.mode == kViewAll) {
      uint32_t folded = x % f.w3;
      for (; x < stop; ++x) {
        row[x] = ShadePixel(f, x, static_cast<double>(f.w3 + folded), sy);
        if (++folded == f.w3) folded = 0;
      }
    } else {
      for (; x < stop; ++x) row[x] = ShadePixel(f, x, static_cast<double>(x), sy);
    }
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
