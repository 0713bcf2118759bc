// Viewport preview, pixel work: inside test and tiling, sampling, material,
// channels and mono, the side-by-side split, lazy normal map, clipping.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/zt_base.h"
#include "math/fm3d.h"
#include "tests/renderer/preview_scene.h"

namespace {

using preview_test::PixelOf;
using preview_test::Rgb;
using preview_test::Scene;

// 16 x 16 height picture whose column x holds (x + 1) / 20.
float ColumnHeight(uint32_t x, uint32_t) { return static_cast<float>(x + 1) / 20.0f; }

// Without tiling a point counts as inside only when u and v lie within 0.5 of 0.5; with tiling the
// bound widens to 1.5, so three tiles across. Outside pixels take the background, which reads
// 0x404040 here until the test sets its own. Worked example: x = 135 gives u = 1.2, which is
// outside the single square but inside the tiles, and it repeats u = 0.2.
TEST(PreviewPixels, InsideTestWithAndWithoutTiling) {
  // 200 x 100 viewport, unit square 50 pixels wide centred at (100, 50): the
  // pixel x maps to u = 0.5 + (x - 100) * 0.02, row 50 to v = 0.5.
  Scene s(200, 100, 2.0);
  s.SetHeight(16, ColumnHeight);
  T_ZTD2NRenderer& r = s.renderer();
  r.view_mode = 0;
  // u = 0.2 scales to texel 3.2 of 16, so nearest sampling picks column 3, whose value is 4 / 20.
  const uint32_t col3 = PixelOf({0.2f, 0.2f, 0.2f});      // u = 0.2 or 1.2
  // u = -0.2 tiles to 0.8, which is texel 12.8, column 12, value 13 / 20.
  const uint32_t col12 = PixelOf({0.65f, 0.65f, 0.65f});  // u = -0.2
  const struct {
    uint32_t x, tiling, expect;
  } cases[] = {
      {85, 0, col3},      {85, 1, col3},       // u = 0.2: the picture
      {135, 0, 0x404040}, {135, 1, col3},      // u = 1.2: a neighbour tile
      {65, 0, 0x404040},  {65, 1, col12},      // u = -0.2
      {180, 0, 0x404040}, {180, 1, 0x404040},  // u = 2.1: beyond the tiles
      {5, 1, 0x404040},                        // u = -1.4: beyond the tiles
  };
  // Row 50 maps to v = 0.5, so only u decides each case; every case renders again because tiling
  // changes.
  for (const auto& c : cases) {
    r.tiling = c.tiling;
    s.RenderPixels();
    EXPECT_EQ(s.Pixel(c.x, 50), c.expect) << "x " << c.x << " tiling " << c.tiling;
  }
  // The background is written as a raw pixel value.
  r.tiling = 0;
  // The fourth byte of the background is zero, and Pixel masks that byte off anyway, so the whole
  // word must come back unchanged.
  r.background_color = 0x00123456;
  s.RenderPixels();
  EXPECT_EQ(s.Pixel(135, 50), 0x123456u);
}

// Column x holds x / 16. At u = 0.5 nearest sampling lands on texel coordinate 8.0, which is
// column 8, value 0.5. Bilinear sampling measures from texel centres: 0.5 * 16 - 0.5 = 7.5,
// halfway between 0.4375 and 0.5, which gives 0.46875.
TEST(PreviewPixels, NearestAndBilinearSampling) {
  Scene s(200, 100, 2.0);
  s.SetHeight(16, [](uint32_t x, uint32_t) { return static_cast<float>(x) / 16.0f; });
  T_ZTD2NRenderer& r = s.renderer();
  r.view_mode = 0;
  // Pixel (100, 50) maps to u = 0.5, between the centres of columns 7 and 8.
  r.pixel_filter = 0;
  s.RenderPixels();
  EXPECT_EQ(s.Pixel(100, 50), PixelOf({0.5f, 0.5f, 0.5f}));
  r.pixel_filter = 1;
  s.RenderPixels();
  EXPECT_EQ(s.Pixel(100, 50), PixelOf({0.46875f, 0.46875f, 0.46875f}));
}

// Flat normal: diffuse d = 0.577 * 0.5 + 0.5 = 0.789, tinted to (d, 0.8d, 0), which alone would
// give bytes 201, 161, 0. The blue byte of 10 shows a specular weight near 0.04 blending toward
// white, and that same weight lifts red to 204 and green to 165. A normal facing the light gives d
// = 1 and the same weight, hence 255, 206, 10.
TEST(PreviewPixels, MaterialColours) {
  _FM3DVEC3_F32 l{1, 1, 1};
  FM3DVec3Normalize_f32(&l, &l);
  const struct {
    Rgb normal;
    uint32_t expect;
  } cases[] = {
      {{0.5f, 0.5f, 1.0f}, PixelOf(204, 165, 10)},                                         // flat
      {{l.x * 0.5f + 0.5f, l.y * 0.5f + 0.5f, l.z * 0.5f + 0.5f}, PixelOf(255, 206, 10)},  // towards the light
  };
  for (const auto& c : cases) {
    Scene s(64, 48, 0.5);  // the picture covers the whole viewport
    s.SetNormal(c.normal);
    // Mode 2 shows the shaded material, not the raw normal colour.
    s.renderer().view_mode = 2;
    s.RenderPixels();
    for (uint32_t y : {0u, 24u, 47u})
      for (uint32_t x : {0u, 31u, 63u}) EXPECT_EQ(s.Pixel(x, y), c.expect) << x << "," << y;
  }
}

// Bit 0 keeps red, bit 1 green and bit 2 blue; a masked channel becomes 0. Mono averages over the
// enabled channels only, so mask 5 divides the sum of R and B by 2.
TEST(PreviewPixels, ChannelMaskAndMono) {
  const Rgb n{0.2f, 0.6f, 0.9f};
  const struct {
    uint32_t channels, mono;
    Rgb expect;
  } cases[] = {
      {7, 0, {0.2f, 0.6f, 0.9f}},
      {1, 0, {0.2f, 0.0f, 0.0f}},
      {6, 0, {0.0f, 0.6f, 0.9f}},
      {2, 1, {0.6f, 0.6f, 0.6f}},  // G / 1
      {5, 1, {(0.2f + 0.0f + 0.9f) / 2, (0.2f + 0.0f + 0.9f) / 2, (0.2f + 0.0f + 0.9f) / 2}},
      {7, 1, {(0.2f + 0.6f + 0.9f) / 3, (0.2f + 0.6f + 0.9f) / 3, (0.2f + 0.6f + 0.9f) / 3}},
  };
  Scene s(32, 32, 0.5);
  s.SetNormal(n);
  T_ZTD2NRenderer& r = s.renderer();
  r.view_mode = 1;
  for (const auto& c : cases) {
    r.channels = c.channels;
    r.mono = c.mono;
    s.RenderPixels();
    EXPECT_EQ(s.Pixel(16, 16), PixelOf(c.expect)) << "channels " << c.channels << " mono " << c.mono;
  }
}

// The third width is w3 = (w + 2) / 3. Height takes x < w3, material takes x > 2 * w3, and the
// normal view takes the rest. For w = 901, w3 = 301: height covers 0 .. 300, normal 301 .. 602,
// material 603 onwards. For w = 8, w3 = 3, which gives 0 .. 2, 3 .. 6 and 7.
TEST(PreviewPixels, SideBySideColumnSplit) {
  const uint32_t height = PixelOf({0.25f, 0.25f, 0.25f});
  // 0.5 becomes byte 127, so the flat normal (0.5, 0.5, 1) reads 127, 127, 255.
  const uint32_t normal = PixelOf(127, 127, 255);
  const uint32_t material = PixelOf(204, 165, 10);
  const struct { uint32_t w, last_height, last_normal; } cases[] = {{900, 299, 600}, {901, 300, 602}, {8, 2, 6}};
  for (const auto& c : cases) {
    Scene s(c.w, 20, 0.01);  // zoomed far in: every pixel inside
    s.SetHeight(4, [](uint32_t, uint32_t) { return 0.25f; });
    s.SetNormal({0.5f, 0.5f, 1.0f});
    s.renderer().view_mode = 3;
    s.RenderPixels();
    for (uint32_t y : {0u, 19u}) {
      EXPECT_EQ(s.Pixel(0, y), height);
      EXPECT_EQ(s.Pixel(c.last_height, y), height) << c.w;
      EXPECT_EQ(s.Pixel(c.last_height + 1, y), normal) << c.w;
      EXPECT_EQ(s.Pixel(c.last_normal, y), normal) << c.w;
      EXPECT_EQ(s.Pixel(c.last_normal + 1, y), material) << c.w;
      EXPECT_EQ(s.Pixel(c.w - 1, y), material) << c.w;
    }
  }
}

// Screen x in any third samples as if it were x % w3 within the middle third. The red byte (>> 16)
// of the grey height and of the normal ramp must therefore match column for column.
TEST(PreviewPixels, SideBySideThirdsShowTheSamePartOfThePicture) {
  // Height and normal map carry the same column ramp in their red channel.
  const auto ramp = [](uint32_t x, uint32_t) { return static_cast<float>(x) / 64.0f; };
  Scene s(900, 300, 1.0);
  s.SetHeight(64, ramp);
  s.SetNormal(64, [&](uint32_t x, uint32_t y) { return Rgb{ramp(x, y), 0.5f, 1.0f}; });
  s.renderer().view_mode = 3;
  s.RenderPixels();
  for (uint32_t x = 0; x < 300; x += 7) {
    ASSERT_EQ(s.Pixel(x, 150) >> 16, s.Pixel(x + 300, 150) >> 16) << x;
  }
  // The left third is the middle third's picture, not its own camera view:
  // its left edge is inside the picture, which spans screen x 300 .. 600.
  EXPECT_NE(s.Pixel(10, 150), 0x404040u);
}

// The height view never touches the normal map, so the map stays dirty and unbuilt. The first
// normal view builds it once, and a second Render reuses it because the dirty flag is now clear.
TEST(PreviewPixels, HeightViewLeavesADirtyNormalMapAlone) {
  Scene s(32, 32, 1.0);
  T_ZTD2NRenderer& r = s.renderer();
  r.resolution = 5;
  // Resolution and depth_level are set together so the sampled level matches the chosen
  // resolution.
  r.depth_level = ZTAppTexture2D_MipMaps_GetLevel(&r.mip_maps, 5);
  ASSERT_EQ(r.normal_dirty, 1u);
  r.view_mode = 0;
  s.Render();
  EXPECT_EQ(r.normal_dirty, 1u);
  EXPECT_EQ(r.render_count, 0u);
  EXPECT_EQ(r.normal_texture, nullptr);
  r.view_mode = 1;
  s.Render();
  EXPECT_EQ(r.normal_dirty, 0u);
  EXPECT_EQ(r.render_count, 1u);
  s.Render();
  EXPECT_EQ(r.render_count, 1u);
}

// With no mip levels Render paints nothing, not even captions or dividers, so the fresh bitmap
// reads all zero.
TEST(PreviewPixels, NothingIsPaintedWithoutAMipChain) {
  Scene s(40, 30, 1.0);
  ZTAppTexture2D_MipMaps_ReleaseLevels(&s.renderer().mip_maps);
  s.Render();
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 40; ++x) ASSERT_EQ(s.Pixel(x, y), 0u) << x << "," << y;
}

// A bitmap smaller than the viewport gets only the pixels that fit, each one identical to the same
// pixel of the full-size render.
TEST(PreviewPixels, ViewportLargerThanTheBitmapIsClipped) {
  const auto prepare = [](Scene& s) {
    T_ZTD2NRenderer& r = s.renderer();
    r.resolution = 5;
    r.depth_level = ZTAppTexture2D_MipMaps_GetLevel(&r.mip_maps, 5);
    s.Render();
  };
  Scene full(200, 120, 1.3);
  prepare(full);
  const struct { uint32_t bw, bh; } cases[] = {{64, 48}, {200, 50}, {50, 120}, {1, 1}};
  for (const auto& c : cases) {
    Scene clipped(200, 120, 1.3, c.bw, c.bh);
    prepare(clipped);
    for (uint32_t y = 0; y < c.bh; ++y)
      for (uint32_t x = 0; x < c.bw; ++x)
        ASSERT_EQ(clipped.Pixel(x, y), full.Pixel(x, y)) << c.bw << "x" << c.bh << " at " << x << "," << y;
  }
  // Within the capacity, the bitmap's current width bounds the pixel work.
  Scene shrunk(200, 120, 1.3);
  // The surface keeps its larger storage, but the pixel work now stops at 50 x 40. Outside that
  // area, away from captions and dividers, pixels stay 0.
  WGDI_Bitmap_SetSize(shrunk.bitmap()->surface, 50, 40, 0);
  prepare(shrunk);
  // (Rows 20 .. 100 hold the captions, columns near 66 and 133 the dividers.)
  EXPECT_EQ(shrunk.Pixel(49, 10), full.Pixel(49, 10));
  EXPECT_NE(full.Pixel(60, 10), 0u);
  EXPECT_EQ(shrunk.Pixel(60, 10), 0u);
  EXPECT_NE(full.Pixel(10, 110), 0u);
  EXPECT_EQ(shrunk.Pixel(10, 110), 0u);
}

// The cases fit v - 2(v·n)n: a zero normal leaves v as it was. The function returns its out
// pointer, and it may write over its own input.
TEST(PreviewPixels, Vec3Reflect) {
  const struct {
    float v[3], n[3], out[3];
  } cases[] = {
      {{1, -1, 0}, {0, 1, 0}, {1, 1, 0}},
      {{0, 0, -1}, {0, 0, 1}, {0, 0, 1}},
      {{1, 2, 3}, {0, 0, 0}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    float out[3];
    EXPECT_EQ(Vec3Reflect(out, c.v, c.n), out);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], c.out[i]);
    float in_place[3] = {c.v[0], c.v[1], c.v[2]};
    Vec3Reflect(in_place, in_place, c.n);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(in_place[i], c.out[i]);
  }
}

}  // namespace

namespace {

// Workers get arbitrary contiguous index ranges; how the pixels are split
// must not change them.
TEST(PreviewPixels, AnySplitOfThePixelRangeGivesTheSamePicture) {
  // 151 * 37 = 5587 pixels in chunks of 97. The last chunk starts at 5529 with only 58 pixels
  // left, yet it still asks for 97.
  const uint32_t w = 151, h = 37;
  Scene whole(w, h, 1.0), pieces(w, h, 1.0);
  for (Scene* s : {&whole, &pieces}) {
    T_ZTD2NRenderer& r = s->renderer();
    r.resolution = 6;
    r.depth_level = ZTAppTexture2D_MipMaps_GetLevel(&r.mip_maps, 6);
    // Both scenes build their normal map before the loop, so every mode samples the same map in
    // both.
    r.__Render_Normal();
    r.tiling = 1;
    // Rotating and offsetting the camera makes neighbouring indices land on different texels and
    // tiles.
    VP2D3_Camera_Set_f64(s->camera(), 1.7, 1.7, 0.3, 0.05, -0.1);
  }
  for (uint32_t mode : {0u, 1u, 2u, 3u}) {
    for (uint32_t filter : {0u, 1u}) {
      for (Scene* s : {&whole, &pieces}) {
        s->renderer().view_mode = mode;
        s->renderer().pixel_filter = filter;
      }
      whole.RenderPixels();
      for (uint32_t first = 0; first < w * h; first += 97)
        T_ZTD2NRenderer::____Render_Viewport_Preview_Pixels____(&pieces.renderer(), pieces.bitmap(), first, 97,
                                                                pieces.viewport());
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
          ASSERT_EQ(pieces.Pixel(x, y), whole.Pixel(x, y))
              << "mode " << mode << " filter " << filter << " at " << x << "," << y;
    }
  }
}

}  // namespace

namespace {

// Background appears exactly where the inside test fails, whatever the camera.
TEST(PreviewPixels, BackgroundExactlyWhereTheInsideTestFails) {
  const uint32_t w = 173, h = 61, bg = 0x123456;  // no height, normal or material colour
  Scene s(w, h, 1.0);
  T_ZTD2NRenderer& r = s.renderer();
  r.resolution = 5;
  r.depth_level = ZTAppTexture2D_MipMaps_GetLevel(&r.mip_maps, 5);
  r.__Render_Normal();
  r.background_color = bg;
  const struct {
    double scale, angle, x, y;
  } cameras[] = {
      {1.0, 0.0, 0.0, 0.0},  {1.3, 0.3, 0.1, -0.2},  {0.2, 1.5707963267948966, 0.0, 0.0},
      {7.0, -2.0, 0.5, 0.5}, {-1.1, 0.0, 0.0, 0.0},  {1e-20, 0.0, 0.0, 0.0},
      {1e6, 0.7, 3.0, 0.0},  {0.9, 3.0, -0.45, 0.3},
  };
  for (const auto& c : cameras) {
    VP2D3_Camera_Set_f64(s.camera(), c.scale, c.scale, c.angle, c.x, c.y);
    for (uint32_t mode : {0u, 3u}) {
      for (uint32_t tiling : {0u, 1u}) {
        r.view_mode = mode;
        r.tiling = tiling;
        s.RenderPixels();
        // This is the half-width of the inside test around 0.5: one unit square, or three tiles
        // with tiling.
        const double limit = tiling ? 1.5 : 0.5;
        // 175 / 3 gives w3 = 58 here.
        const uint32_t w3 = (w + 2) / 3;
        for (uint32_t y = 0; y < h; ++y)
          for (uint32_t x = 0; x < w; ++x) {
            // In mode 3 each third maps back onto the middle third's columns; for example x = 120
            // becomes 58 + 4 = 62.
            _FM3DVEC2_F64 p{static_cast<double>(mode == 3 ? w3 + x % w3 : x), static_cast<double>(y)};
            VP2D3_Screen_ToWorld_f64(s.camera(), &p, &p);
            const bool inside = std::fabs(p.x - 0.5) <= limit && std::fabs(p.y - 0.5) <= limit;
            ASSERT_EQ(s.Pixel(x, y) == bg, !inside) << "scale " << c.scale << " angle " << c.angle << " mode " << mode
                                                    << " tiling " << tiling << " at " << x << "," << y;
          }
      }
    }
  }
}

}  // namespace

namespace {

// One viewport pixel worked out step by step with the public sampling, vector
// and colour functions, as the preview's per-pixel rules read.
uint32_t ReferencePixel(T_ZTD2NRenderer& r, _VP2D3_VIEWPORT_F64* camera, uint32_t x, uint32_t y) {
  const uint32_t w = static_cast<uint32_t>(VP2D3_Screen_Size_Get_W_f64(camera));
  // Only w = 0 takes the first branch, which keeps w3 at 1 so the modulo below never divides by
  // zero.
  const uint32_t w3 = w + 2 < 3 ? 1 : (w + 2) / 3;
  _FM3DVEC2_F64 p{static_cast<double>(x), static_cast<double>(y)};
  if (r.view_mode == 3) p.x = w3 + x % w3;
  VP2D3_Screen_ToWorld_f64(camera, &p, &p);
  const bool inside = (r.tiling && std::fabs(p.x - 0.5) <= 1.5 && std::fabs(p.y - 0.5) <= 1.5) ||
                      (std::fabs(p.x - 0.5) <= 0.5 && std::fabs(p.y - 0.5) <= 0.5);
  if (!inside) return r.background_color;
  // Mode 0 and the left third of mode 3 sample the height level; every other mode, including
  // unknown ones, samples the normal map.
  const _ZTAPP_TEXTURE2D* t = r.view_mode == 0 || (r.view_mode == 3 && x < w3) ? r.depth_level : r.normal_texture;
  float c[4] = {0, 0, 0, 0};
  if (r.pixel_filter) ZTAppTexture2D_Tex2D_f32(t, c, static_cast<float>(p.x), static_cast<float>(p.y));
  else ZTAppTexture2D_Tex2D_Fast_f32(t, c, static_cast<float>(p.x), static_cast<float>(p.y));
  // A grey texture fills only the first channel, so copying it makes height show as grey.
  if (t->format == ZTAPP_TEXTURE2D_GRY_F32) c[1] = c[2] = c[0];
  // Pixel x = 2 * w3 still belongs to the normal third; only columns past it are shaded.
  if (r.view_mode == 2 || (r.view_mode == 3 && x > 2 * w3)) {
    const _FM3DVEC3_F32 n{2 * c[0] - 1, 2 * c[1] - 1, 2 * c[2] - 1};
    const _FM3DVEC3_F32 one{1, 1, 1};
    _FM3DVEC3_F32 l, refl;
    FM3DVec3Normalize_f32(&l, &one);
    // This maps the cosine from [-1, 1] to [0, 1].
    const float d = FM3DVec3Dot_f32(&n, &l) * 0.5f + 0.5f;
    FM3DVec3Reflect_f32(&refl, &l, &n, 0);
    const float e = std::min(refl.z, 0.0f) + 1;
    float s = 1 - e * e;
    // Four squarings raise s to the 16th power, which keeps the highlight narrow.
    for (int i = 0; i < 4; ++i) s = s * s;
    _FM3DVEC3_F32 col{d, d, d};
    FM3DVec3ScaleXYZ_f32(&col, &col, 1.0f, 0.8f, 0.0f);
    // s blends the tinted diffuse colour toward white.
    FM3DVec3Lerp_f32(&col, &col, &one, s);
    c[0] = col.x;
    c[1] = col.y;
    c[2] = col.z;
  }
  float k = 0;
  for (int i = 0; i < 3; ++i) {
    if (!(r.channels & (1u << i))) c[i] = 0;
    else k += 1;
  }
  // k counts the enabled channels, so mono averages only those.
  if (r.mono) c[0] = c[1] = c[2] = (c[0] + c[1] + c[2]) / k;
  const _ZT_RGB_F32 rgb{c[0], c[1], c[2]};
  // The result is compared with a bitmap word, so its bytes must come out R, G, B from high to
  // low, as PixelOf builds them.
  return ZT_Clr_RGBA_U8_ReOrder(ZT_Clr_RGB_F32_to_ULONG(&rgb, 0), 0x10002, 0x10001, 0x10000, 0x10003);
}

// Whole frames against the per-pixel reference, over cameras (zoomed, panned,
// rolled, mirrored), every mode, both filters, tiling, channels and mono, with
// height and normal map of the same size and of different sizes.
TEST(PreviewPixels, EveryPixelFollowsThePerPixelRules) {
  const struct {
    double scale, angle, x, y;
  } cameras[] = {
      {2.6, 0.0, 0.0, 0.0},
      {0.37, 0.0, 0.21, -0.13},
      {1.7, 0.6, -0.3, 0.2},
      {-0.9, 2.5, 0.05, 0.45},
  };
  // Indexing by (mode + filter + tiling) % 4 cycles the channel masks across the loop, without a
  // fourth nested loop.
  const struct { uint32_t channels, mono; } masks[] = {{7, 0}, {5, 1}, {2, 0}, {6, 1}};
  const struct {
    uint32_t w, h, normal_size;
  } scenes[] = {{97, 41, 32}, {97, 41, 64}, {1, 3, 32}, {2, 2, 32}, {4, 3, 64}, {8, 5, 32}};
  for (const auto& sc : scenes) {
    const uint32_t w = sc.w, h = sc.h, normal_size = sc.normal_size;
    Scene s(w, h, 1.0);
    T_ZTD2NRenderer& r = s.renderer();
    r.resolution = 5;
    r.depth_level = ZTAppTexture2D_MipMaps_GetLevel(&r.mip_maps, 5);
    r.__Render_Normal();
    if (normal_size != 32) {  // a normal map larger than the height source
      const float* generated = reinterpret_cast<const float*>(r.normal_texture->pixels);
      const std::vector<float> small(generated, generated + 3 * 32 * 32);  // SetNormal frees the map
      s.SetNormal(normal_size, [&small](uint32_t x, uint32_t y) {
        // Each 32 x 32 texel becomes a 2 x 2 block. Nudging green by x % 3 keeps the larger map
        // from being a plain copy of the smaller one.
        const float* p = small.data() + 3 * ((y / 2) * 32 + x / 2);
        return Rgb{p[0], p[1] + 0.01f * static_cast<float>(x % 3), p[2]};
      });
    }
    int checked = 0;
    for (const auto& cam : cameras) {
      VP2D3_Camera_Set_f64(s.camera(), cam.scale, cam.scale, cam.angle, cam.x, cam.y);
      // Mode 5 goes through the reference as a normal-map view without material shading.
      for (uint32_t mode : {0u, 1u, 2u, 3u, 5u})
        for (uint32_t filter : {0u, 1u})
          for (uint32_t tiling : {0u, 1u}) {
            const auto& m = masks[(mode + filter + tiling) % 4];
            r.view_mode = mode;
            r.pixel_filter = filter;
            r.tiling = tiling;
            r.channels = m.channels;
            r.mono = m.mono;
            s.RenderPixels();
            for (uint32_t y = 0; y < h; ++y)
              for (uint32_t x = 0; x < w; ++x) {
                // The reference returns background_color as stored, so its fourth byte is masked
                // off to match Pixel.
                ASSERT_EQ(s.Pixel(x, y), ReferencePixel(r, s.camera(), x, y) & 0xFFFFFF)
                    << "view " << w << "x" << h << " normal " << normal_size << " scale " << cam.scale << " mode "
                    << mode << " filter " << filter << " tiling " << tiling << " channels " << m.channels << " mono "
                    << m.mono << " at " << x << "," << y;
                ++checked;
              }
          }
    }
    EXPECT_GT(checked, 0);
  }
}

}  // namespace

TEST(PreviewPixels, GreenDownFlipsTheNormalViewAndKeepsTheMaterial) {
  // A slope along the picture's height: the normals lean in Y.
  std::vector<uint32_t> normal_up, normal_down, material_up, material_down;
  for (uint32_t down : {0u, 1u}) {
    Scene scene(60, 40, 1.3);
    scene.renderer().resolution = 5;
    scene.SetHeight(32, [](uint32_t, uint32_t y) { return float(y) / 31.0f; });
    scene.renderer().depth_level = ZTAppTexture2D_MipMaps_GetLevel(&scene.renderer().mip_maps, 5);
    scene.renderer().green_down = down;
    for (uint32_t mode : {1u, 2u}) {
      scene.renderer().view_mode = mode;
      // Marking the map dirty before each Render forces a new build with the current green_down,
      // rather than a reused map.
      scene.renderer().normal_dirty = 1;
      scene.Render();
      auto& out = mode == 1 ? (down ? normal_down : normal_up) : (down ? material_down : material_up);
      // The picture spans about 31 pixels centred at (30, 20), so this 10 x 10 block lies inside
      // it.
      for (uint32_t y = 15; y < 25; ++y)
        for (uint32_t x = 25; x < 35; ++x) out.push_back(scene.Pixel(x, y));
    }
  }
  EXPECT_EQ(material_up, material_down);
  ASSERT_EQ(normal_up.size(), normal_down.size());
  bool leans = false;
  for (size_t i = 0; i < normal_up.size(); ++i) {
    const uint32_t gu = normal_up[i] >> 8 & 0xFF, gd = normal_down[i] >> 8 & 0xFF;
    EXPECT_NEAR(int(gu) + int(gd), 255, 1) << i;                         // green mirrored
    EXPECT_EQ(normal_up[i] & 0xFF00FF, normal_down[i] & 0xFF00FF) << i;  // red and blue kept
    // This requires some green byte at least 13 away from the flat 127, which proves the slope
    // really tilts the normals.
    leans = leans || gu > 140 || gu < 115;
  }
  EXPECT_TRUE(leans);
}
