// A renderer, a camera holder and a bitmap wired together the way the
// controller wires them, with helpers to give the renderer small known
// textures.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>

#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "viewport/vp2d3.h"
#include "viewport/wgdi_bitmap.h"

namespace preview_test {

struct Rgb {
  float r, g, b;
};

// The byte a float channel becomes in a pixel.
inline uint32_t ToByte(float v) {
  if (!(v >= 0.0f)) return 0;
  if (v > 1.0f) return 255;
  return static_cast<uint32_t>(v * 255.99998474121094f);
}

// Pixel word (bytes B, G, R, 0) of a float colour.
inline uint32_t PixelOf(Rgb c) { return ToByte(c.b) | ToByte(c.g) << 8 | ToByte(c.r) << 16; }
inline uint32_t PixelOf(uint32_t r, uint32_t g, uint32_t b) { return b | g << 8 | r << 16; }

class Scene {
 public:
  // A viewport of w x h pixels on a bitmap of bw x bh (0: the viewport size),
  // set up as after "Fit To Screen" with camera scale s: the unit square is
  // centred and spans h / s pixels.
  Scene(uint32_t w, uint32_t h, double s, uint32_t bw = 0, uint32_t bh = 0)
      : record_(VP2D3_Create_f64()), holder_(record_) {
    bitmap_ = new T_WGDI_Bitmap(bw ? bw : w, bh ? bh : h, 0);
    VP2D3_Screen_Set_f64(record_, w, h, 0, 0);
    VP2D3_World_Set_f64(record_, 1, 1, 0, -0.5, -0.5);
    VP2D3_Camera_Set_f64(record_, s, s, 0, 0, 0);
  }
  ~Scene() {
    WGDI_Bitmap_Release(bitmap_->surface);
    delete bitmap_;
    VP2D3_Release_f64(record_);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  T_ZTD2NRenderer& renderer() { return renderer_; }
  T_WGDI_Bitmap* bitmap() { return bitmap_; }
  T_Viewport2D3_F64* viewport() { return &holder_; }
  _VP2D3_VIEWPORT_F64* camera() { return record_; }

  void Render() { renderer_.Render_Viewport_Preview(bitmap_, &holder_); }
  // The pixel work alone, without captions and dividers.
  void RenderPixels() {
    const uint32_t n = static_cast<uint32_t>(VP2D3_Screen_Size_Get_W_f64(record_)) *
                       static_cast<uint32_t>(VP2D3_Screen_Size_Get_H_f64(record_));
    T_ZTD2NRenderer::____Render_Viewport_Preview_Pixels____(&renderer_, bitmap_, 0, n, &holder_);
  }

  // The pixel word without the fourth byte (the drawing layer may set it).
  uint32_t Pixel(uint32_t x, uint32_t y) const { return *WGDI_Bitmap_Pixels(bitmap_->surface, x, y) & 0xFFFFFF; }

  // Height picture of n x n grey values.
  void SetHeight(uint32_t n, const std::function<float(uint32_t, uint32_t)>& value) {
    _ZTAPP_TEXTURE2D* t = ZTAppTexture2D_Create(nullptr, n, n, ZTAPP_TEXTURE2D_GRY_F32);
    float* p = reinterpret_cast<float*>(t->pixels);
    for (uint32_t y = 0; y < n; ++y)
      for (uint32_t x = 0; x < n; ++x) p[y * n + x] = value(x, y);
    renderer_.DepthTexture_Set(t);
    ZTAppTexture2D_Release(t);
  }

  // A clean normal map of n x n colours.
  void SetNormal(uint32_t n, const std::function<Rgb(uint32_t, uint32_t)>& colour) {
    ZTAppTexture2D_Release(renderer_.normal_texture);
    _ZTAPP_TEXTURE2D* t = ZTAppTexture2D_Create(nullptr, n, n, ZTAPP_TEXTURE2D_RGB_F32);
    float* p = reinterpret_cast<float*>(t->pixels);
    for (uint32_t y = 0; y < n; ++y)
      for (uint32_t x = 0; x < n; ++x) {
        const Rgb c = colour(x, y);
        float* q = p + 3 * (y * n + x);
        q[0] = c.r;
        q[1] = c.g;
        q[2] = c.b;
      }
    renderer_.normal_texture = t;
    renderer_.normal_dirty = 0;
  }
  void SetNormal(Rgb c) {
    SetNormal(4, [c](uint32_t, uint32_t) { return c; });
  }

 private:
  T_ZTD2NRenderer renderer_;
  _VP2D3_VIEWPORT_F64* record_;
  T_Viewport2D3_F64 holder_;
  T_WGDI_Bitmap* bitmap_;
};

}  // namespace preview_test
