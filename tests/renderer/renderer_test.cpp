// Renderer: defaults, response curve, lazy regeneration and its counts,
// height-picture conversions and the bitmap copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_settings.h"
#include "viewport/wgdi_bitmap.h"

namespace {

// Reads the pixel buffer as floats; only the RGB_F32 and GRY_F32 textures here go through it,
// while Bytes serves RGB_U8.
float* Texels(_ZTAPP_TEXTURE2D* t) { return reinterpret_cast<float*>(t->pixels); }
uint8_t* Bytes(_ZTAPP_TEXTURE2D* t) { return reinterpret_cast<uint8_t*>(t->pixels); }

// The resolution change the settings panel and the converter perform.
void SetResolution(T_ZTD2NRenderer& r, uint32_t exponent) { ZTD2NSettings_Resolution_Set(&r, exponent); }

// Holds one texture for a test: out-parameters are written straight into t, and the destructor
// hands it to ZTAppTexture2D_Release even when a failed ASSERT leaves the test early.
struct TexturePtr {
  _ZTAPP_TEXTURE2D* t = nullptr;
  ~TexturePtr() { ZTAppTexture2D_Release(t); }
};

// A renderer built with no arguments starts from a 1024 x 1024 hemisphere of heights whose chain
// has 11 levels, level k being 2^k wide, so resolution 10 selects levels[10], the full-size one;
// no normal map exists yet and the flag is dirty, so the first request generates it.
TEST(Renderer, FreshRendererHoldsTheHemisphereAndTheDefaults) {
  T_ZTD2NRenderer r;
  EXPECT_EQ(r.mip_maps.level_count, 11u);
  ASSERT_NE(r.depth_level, nullptr);
  EXPECT_EQ(r.depth_level, r.mip_maps.levels[10]);
  EXPECT_EQ(r.depth_level->width, 1024u);
  EXPECT_EQ(r.depth_level->height, 1024u);
  ASSERT_NE(r.depth_texture, nullptr);
  EXPECT_EQ(r.depth_texture->format, static_cast<uint32_t>(ZTAPP_TEXTURE2D_GRY_F32));
  EXPECT_EQ(r.depth_texture->width, 1024u);
  EXPECT_EQ(r.normal_texture, nullptr);
  EXPECT_EQ(r.normal_dirty, 1u);
  EXPECT_EQ(r.render_count, 0u);
  EXPECT_EQ(r.tiling, 0u);
  EXPECT_EQ(r.pixel_filter, 0u);
  EXPECT_EQ(r.mono, 0u);
  EXPECT_EQ(r.view_mode, 3u);
  EXPECT_EQ(r.channels, 7u);
  EXPECT_EQ(r.background_color, 0x404040u);
  EXPECT_EQ(r.resolution, 10u);
  EXPECT_EQ(r.max_height, 1.0f);
  EXPECT_EQ(r.max_height_range, 0.0f);
  EXPECT_EQ(r.pixel_radius, 0.01f);
  // Hemisphere: 1 at the centre, 0 in the corners.
  EXPECT_NEAR(Texels(r.depth_texture)[511 * 1024 + 511], 0.999999f, 1e-6f);
  EXPECT_EQ(Texels(r.depth_texture)[0], 0.0f);
}

// Each case feeds x into both sliders: the shown height and the shown radius go through one curve,
// odd in x (0.5 gives 0.017986, -0.5 its negative), and __Slow_01_f32__ with 8 must give the same
// values within an extra relative 1e-6.
TEST(Renderer, ResponseCurveAndShownValues) {
  struct Case {
    float x, s, tol;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f},         {1.0f, 1.0f, 1e-6f},       {-1.0f, -1.0f, 1e-6f},       {0.5f, 0.017986f, 1e-6f},
      {-0.5f, -0.017986f, 1e-6f}, {0.25f, 0.002144f, 1e-6f}, {0.025f, 7.4297e-5f, 1e-9f}, {0.01f, 2.7949e-5f, 1e-9f},
  };
  T_ZTD2NRenderer r;
  for (const Case& c : cases) {
    r.max_height = c.x;
    r.pixel_radius = c.x;
    EXPECT_NEAR(r.ui_val_MaxHeight_Calc(), c.s, c.tol) << c.x;
    EXPECT_EQ(r.ui_val_MaxHeight_Calc(), r.ui_val_PixelRadius_Calc()) << c.x;
    EXPECT_NEAR(__Slow_01_f32__(c.x, 8.0f), c.s, c.tol + 1e-6f * std::fabs(c.s)) << c.x;
  }
  const float ranges[][2] = {{-1.0f, 0.5f}, {0.0f, 1.0f}, {2.0f, 4.0f}, {12.0f, 4096.0f}};
  for (const auto& c : ranges) {
    r.max_height_range = c[0];
    // The height range is shown as 2 raised to the stored value: -1 gives 0.5, 2 gives 4, 12 gives
    // 4096, and powers of two are exact floats, so exact equality holds.
    EXPECT_EQ(r.ui_val_MaxHeightRange_Calc(), c[1]) << c[0];
  }
  // The start values of the settings panel read 1.000000, 0.500000, 0.000074.
  r.max_height = 1.0f;
  r.max_height_range = -1.0f;
  r.pixel_radius = 0.025f;
  char text[64];
  // %f prints six decimals, so S(0.025) = 7.4297e-5 appears as 0.000074 and 2^-1 as 0.500000.
  std::snprintf(text, sizeof text, "%f %f %f", r.ui_val_MaxHeight_Calc(), r.ui_val_MaxHeightRange_Calc(),
                r.ui_val_PixelRadius_Calc());
  EXPECT_STREQ(text, "1.000000 0.500000 0.000074");
}

// NormalTexture_Get hands the caller a separate texture with the kept map's pixels, counts one
// generation in render_count and clears normal_dirty; later requests with the flag clear copy
// again without regenerating.
TEST(Renderer, NormalMapIsRegeneratedOnlyWhenDirty) {
  T_ZTD2NRenderer r;
  TexturePtr first;
  ASSERT_EQ(r.NormalTexture_Get(&first.t), 0);
  ASSERT_NE(first.t, nullptr);
  ASSERT_NE(r.normal_texture, nullptr);
  EXPECT_NE(first.t, r.normal_texture);
  EXPECT_EQ(first.t->format, static_cast<uint32_t>(ZTAPP_TEXTURE2D_RGB_F32));
  EXPECT_EQ(first.t->width, 1024u);
  EXPECT_EQ(first.t->height, 1024u);
  EXPECT_EQ(r.render_count, 1u);
  EXPECT_EQ(r.normal_dirty, 0u);
  ASSERT_EQ(first.t->byte_size, r.normal_texture->byte_size);
  // The byte comparisons here and in SameTexture stop 16 bytes short of byte_size.
  EXPECT_EQ(std::memcmp(first.t->pixels, r.normal_texture->pixels, first.t->byte_size - 16), 0);

  // The same conversion done directly: height scale 2^0 * S(1) = 1, radius S(0.01).
  TexturePtr direct;
  ASSERT_NE(ZTAppTexture2D_Create(&direct.t, 1024, 1024, ZTAPP_TEXTURE2D_RGB_F32), nullptr);
  ZTAppTexture2D_Ren2D_Depth2Normal(direct.t, r.mip_maps.levels[10], 1.0f, r.ui_val_PixelRadius_Calc(), 1);
  EXPECT_EQ(std::memcmp(first.t->pixels, direct.t->pixels, first.t->byte_size - 16), 0);

  // Repeated requests without a change reuse the map.
  _ZTAPP_TEXTURE2D* const kept = r.normal_texture;
  TexturePtr second;
  ASSERT_EQ(r.NormalTexture_Get(&second.t), 0);
  EXPECT_EQ(r.render_count, 1u);
  EXPECT_EQ(r.normal_texture, kept);
  r.__Render_Normal();
  EXPECT_EQ(r.render_count, 1u);

  // A settings change only marks it; the next request regenerates once.
  r.max_height = 0.5f;
  // Writing max_height directly leaves the flag alone, so the test sets it; two calls then
  // generate once, and regenerating at the same size reuses the same texture object.
  r.normal_dirty = 1;
  r.__Render_Normal();
  r.__Render_Normal();
  EXPECT_EQ(r.render_count, 2u);
  EXPECT_EQ(r.normal_texture, kept);
}

// Resolution 5 gives a 32 x 32 map; with height 0 every texel must hold exactly (0.5, 0.5, 1.0).
TEST(Renderer, ZeroHeightGivesAFlatMap) {
  T_ZTD2NRenderer r;
  SetResolution(r, 5);
  r.max_height = 0.0f;
  TexturePtr n;
  ASSERT_EQ(r.NormalTexture_Get(&n.t), 0);
  ASSERT_EQ(n.t->width, 32u);
  const float* p = Texels(n.t);
  for (uint32_t i = 0; i < 32 * 32; ++i) {
    ASSERT_EQ(p[i * 3 + 0], 0.5f) << i;
    ASSERT_EQ(p[i * 3 + 1], 0.5f) << i;
    ASSERT_EQ(p[i * 3 + 2], 1.0f) << i;
  }
}

// Exponent 3 selects the 8-wide levels[3]; exponent 12 lies above the top index 10, so the
// 1024-wide top level is used, and because the resolution changed the kept map is released.
TEST(Renderer, ResolutionChangeMakesTheMapAtTheNewSize) {
  T_ZTD2NRenderer r;
  TexturePtr n;
  SetResolution(r, 3);
  EXPECT_EQ(r.depth_level->width, 8u);
  ASSERT_EQ(r.NormalTexture_Get(&n.t), 0);
  EXPECT_EQ(n.t->width, 8u);
  EXPECT_EQ(r.render_count, 1u);
  // A resolution above the chain's top takes heights from the top level.
  SetResolution(r, 12);
  EXPECT_EQ(r.depth_level, r.mip_maps.levels[10]);
  EXPECT_EQ(r.normal_texture, nullptr);
}

// Every source format becomes one-channel float heights: the expected greys show weight 0.299 for
// red and 0.587 for green, U8 values divided by 255, and float values above 1 kept as they are.
TEST(Renderer, DepthTextureSetConvertsEveryFormatToGrey) {
  struct Case {
    uint32_t format;
    std::vector<float> pixel;  // one pixel's channels, as floats (0..255 for U8)
    float grey;
  };
  const Case cases[] = {
      {ZTAPP_TEXTURE2D_RGB_U8, {255, 0, 0}, 0.299f},
      {ZTAPP_TEXTURE2D_RGB_U8, {255, 255, 255}, 1.0f},
      {ZTAPP_TEXTURE2D_RGB_F32, {0.0f, 1.0f, 0.0f}, 0.587f},
      {ZTAPP_TEXTURE2D_RGB_F32, {2.0f, 2.0f, 2.0f}, 2.0f},  // float heights above 1 are kept
      {ZTAPP_TEXTURE2D_GRY_F32, {0.25f}, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    T_ZTD2NRenderer r;
    SetResolution(r, 2);
    TexturePtr n;
    ASSERT_EQ(r.NormalTexture_Get(&n.t), 0);  // a 4 x 4 map that must keep its size
    TexturePtr src;
    ASSERT_NE(ZTAppTexture2D_Create(&src.t, 5, 3, c.format), nullptr);
    // U8 pixels are three bytes apart; float pixels are as many floats apart as the case has
    // channels, one for GRY_F32.
    for (uint32_t i = 0; i < 15; ++i)
      for (size_t ch = 0; ch < c.pixel.size(); ++ch) {
        if (c.format == ZTAPP_TEXTURE2D_RGB_U8) Bytes(src.t)[i * 3 + ch] = static_cast<uint8_t>(c.pixel[ch]);
        else Texels(src.t)[i * c.pixel.size() + ch] = c.pixel[ch];
      }
    // Snapshot of the source bytes, to show that DepthTexture_Set only reads them.
    std::vector<uint8_t> before(src.t->pixels, src.t->pixels + src.t->byte_size - 16);

    ASSERT_EQ(r.DepthTexture_Set(src.t), 0);
    EXPECT_EQ(std::memcmp(before.data(), src.t->pixels, before.size()), 0);  // source untouched
    ZTAppTexture2D_Release(src.t);                                           // caller may release at once
    src.t = nullptr;

    ASSERT_NE(r.depth_texture, nullptr);
    EXPECT_EQ(r.depth_texture->format, static_cast<uint32_t>(ZTAPP_TEXTURE2D_GRY_F32));
    EXPECT_EQ(r.depth_texture->width, 5u);
    EXPECT_EQ(r.depth_texture->height, 3u);
    for (uint32_t i = 0; i < 15; ++i) ASSERT_NEAR(Texels(r.depth_texture)[i], c.grey, 1e-6f) << i;
    // The chain holds sizes 1, 2, 4 and 8, and resolution 2 picks levels[2]; the 4-wide map from
    // before is kept but marked dirty, so the request below is the second generation.
    EXPECT_EQ(r.mip_maps.level_count, 4u);  // 5 x 3 stretched to 8 x 8
    EXPECT_EQ(r.depth_level, r.mip_maps.levels[2]);
    EXPECT_EQ(r.normal_dirty, 1u);
    ASSERT_NE(r.normal_texture, nullptr);
    EXPECT_EQ(r.normal_texture->width, 4u);
    TexturePtr again;
    ASSERT_EQ(r.NormalTexture_Get(&again.t), 0);
    EXPECT_EQ(r.render_count, 2u);
  }
}

// 100 x 70 is stretched to 128 x 128, giving 8 levels; resolution 8 lies above the top index 7 and
// takes levels[7], yet the map is 256 x 256, sized by 2^resolution rather than by the level.
TEST(Renderer, NonSquarePictureGivesASquareMapFromThePowerOfTwoLevel) {
  T_ZTD2NRenderer r;
  TexturePtr src;
  ASSERT_NE(ZTAppTexture2D_Create(&src.t, 100, 70, ZTAPP_TEXTURE2D_RGB_U8), nullptr);
  ASSERT_EQ(r.DepthTexture_Set(src.t), 0);
  EXPECT_EQ(r.mip_maps.level_count, 8u);  // top level 128 x 128
  SetResolution(r, 8);
  EXPECT_EQ(r.depth_level, r.mip_maps.levels[7]);
  TexturePtr n;
  ASSERT_EQ(r.NormalTexture_Get(&n.t), 0);
  EXPECT_EQ(n.t->width, 256u);
  EXPECT_EQ(n.t->height, 256u);
}

// Same size, format and bits.
bool SameTexture(const _ZTAPP_TEXTURE2D* a, const _ZTAPP_TEXTURE2D* b) {
  // Null on either side gives false, and byte_size is compared before memcmp, so a shorter buffer
  // is never read past its size.
  return a && b && a->byte_size == b->byte_size && a->width == b->width && a->height == b->height &&
         a->format == b->format && std::memcmp(a->pixels, b->pixels, a->byte_size - 16) == 0;
}

bool SameHeights(const T_ZTD2NRenderer& a, const T_ZTD2NRenderer& b) {
  if (!SameTexture(a.depth_texture, b.depth_texture) || a.mip_maps.level_count != b.mip_maps.level_count) return false;
  for (uint32_t k = 0; k < a.mip_maps.level_count; ++k)
    if (!SameTexture(a.mip_maps.levels[k], b.mip_maps.levels[k])) return false;
  return true;
}

// Two orders must agree: normalising before loading and switching it on after loading give the
// same heights, and switching it off returns the plain heights.
TEST(Renderer, NormalizeHeightsTogglesBetweenTheRawAndTheNormalisedHeights) {
  // Float heights -2 .. 7 with a NaN, 6 x 4.
  TexturePtr src;
  ASSERT_NE(ZTAppTexture2D_Create(&src.t, 6, 4, ZTAPP_TEXTURE2D_RGB_F32), nullptr);
  // Texel i holds -2 + 9 * (i % 7) / 6 in all three channels, so texel 0 is the minimum -2, texel
  // 6 the maximum 7, and texel 5 is NaN.
  for (uint32_t i = 0; i < 24; ++i)
    for (uint32_t ch = 0; ch < 3; ++ch) Texels(src.t)[i * 3 + ch] = i == 5 ? NAN : -2.0f + 9.0f * (i % 7) / 6.0f;
  T_ZTD2NRenderer plain(static_cast<const _ZTAPP_TEXTURE2D*>(nullptr));
  ASSERT_EQ(plain.DepthTexture_Set(src.t), 0);
  T_ZTD2NRenderer normalised(static_cast<const _ZTAPP_TEXTURE2D*>(nullptr));
  ASSERT_EQ(normalised.NormalizeHeights_Set(1), 0);  // no picture yet: only the setting
  ASSERT_EQ(normalised.DepthTexture_Set(src.t), 0);
  ASSERT_TRUE(SameTexture(normalised.raw_depth_texture, plain.depth_texture));
  // Normalised, -2 maps to 0 and 7 to 1, while raw_depth_texture keeps the unnormalised conversion
  // alongside.
  EXPECT_EQ(Texels(normalised.depth_texture)[0], 0.0f);
  EXPECT_EQ(Texels(normalised.depth_texture)[6], 1.0f);

  T_ZTD2NRenderer r(static_cast<const _ZTAPP_TEXTURE2D*>(nullptr));
  ASSERT_EQ(r.DepthTexture_Set(src.t), 0);
  r.__Render_Normal();
  ASSERT_EQ(r.NormalizeHeights_Set(1), 0);
  EXPECT_EQ(r.normalize_heights, 1u);
  EXPECT_EQ(r.normal_dirty, 1u);
  EXPECT_TRUE(SameHeights(r, normalised));
  // 6 x 4 gives an 8 x 8 chain of 4 levels, and the default resolution 10 lies above its top, so
  // the top level is picked.
  EXPECT_EQ(r.depth_level, r.mip_maps.levels[r.mip_maps.level_count - 1]);
  ASSERT_EQ(r.NormalizeHeights_Set(1), 0);  // unchanged
  ASSERT_EQ(r.NormalizeHeights_Set(0), 0);
  EXPECT_EQ(r.raw_depth_texture, nullptr);
  EXPECT_TRUE(SameHeights(r, plain));
}

// Map size: keep_picture_size uses the picture's 100 x 70, an explicit 127 x 33 is used as given
// without rounding to a power of two, and with both zero the size is 2^resolution, 1024 at the
// default.
TEST(Renderer, OtherMapSizesAreHandedOutAsExactCopies) {
  TexturePtr src;
  ASSERT_NE(ZTAppTexture2D_Create(&src.t, 100, 70, ZTAPP_TEXTURE2D_RGB_U8), nullptr);
  for (uint32_t i = 0; i < 100 * 70 * 3; ++i) Bytes(src.t)[i] = static_cast<uint8_t>(i * 37 % 251);
  T_ZTD2NRenderer r(src.t);
  const struct {
    uint32_t keep, w, h;
    uint32_t expect_w, expect_h;
  } cases[] = {{1, 0, 0, 100, 70}, {0, 127, 33, 127, 33}, {0, 0, 0, 1024, 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keep << " " << c.w << "x" << c.h);
    r.keep_picture_size = c.keep;
    r.map_width = c.w;
    r.map_height = c.h;
    r.normal_dirty = 1;
    TexturePtr n;
    ASSERT_EQ(r.NormalTexture_Get(&n.t), 0);
    EXPECT_EQ(n.t->width, c.expect_w);
    EXPECT_EQ(n.t->height, c.expect_h);
    EXPECT_TRUE(SameTexture(n.t, r.normal_texture));
  }
}

TEST(Renderer, DepthTextureSetWithoutAPictureChangesNothing) {
  T_ZTD2NRenderer r;
  _ZTAPP_TEXTURE2D* const depth = r.depth_texture;
  _ZTAPP_TEXTURE2D* const level = r.depth_level;
  r.normal_dirty = 0;
  // A null picture returns -1 with the depth texture, the selected level and the clear dirty flag
  // all as they were.
  EXPECT_EQ(r.DepthTexture_Set(nullptr), -1);
  EXPECT_EQ(r.depth_texture, depth);
  EXPECT_EQ(r.depth_level, level);
  EXPECT_EQ(r.normal_dirty, 0u);
}

TEST(Renderer, MaterialTextureIsNotAvailable) {
  T_ZTD2NRenderer r;
  // The out-parameter is seeded with a recognisable non-null value so the test can see a failing
  // call leave it unwritten.
  _ZTAPP_TEXTURE2D* slot = reinterpret_cast<_ZTAPP_TEXTURE2D*>(&r);
  EXPECT_EQ(r.MaterialTexture_Get(&slot), -1);
  EXPECT_EQ(slot, reinterpret_cast<_ZTAPP_TEXTURE2D*>(&r));
  EXPECT_EQ(r.render_count, 0u);
}

TEST(Renderer, NoNormalMapIsReportedAsAFailure) {
  _ZTAPP_TEXTURE2D* const untouched = reinterpret_cast<_ZTAPP_TEXTURE2D*>(0x10);
  {
    // 2^20 x 2^20 pixels of 12 bytes cannot be made: nothing is written
    // through a missing map, it stays dirty, nothing is counted.
    T_ZTD2NRenderer r;
    // Worked size: 2^40 texels times 12 bytes is about 1.3e13 bytes.
    SetResolution(r, 20);
    _ZTAPP_TEXTURE2D* out = untouched;
    EXPECT_EQ(r.NormalTexture_Get(&out), -1);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(r.normal_texture, nullptr);
    EXPECT_EQ(r.normal_dirty, 1u);
    EXPECT_EQ(r.render_count, 0u);
    SetResolution(r, 1);  // a possible size works again
    TexturePtr n;
    ASSERT_EQ(r.NormalTexture_Get(&n.t), 0);
    EXPECT_EQ(n.t->width, 2u);
    EXPECT_EQ(r.render_count, 1u);
  }
  {
    // Without a height source nothing is generated.
    T_ZTD2NRenderer r;
    // Releasing the chain and clearing depth_level removes every height source, so the request
    // fails with -1 and leaves out as it was.
    ZTAppTexture2D_MipMaps_ReleaseLevels(&r.mip_maps);
    r.depth_level = nullptr;
    _ZTAPP_TEXTURE2D* out = untouched;
    EXPECT_EQ(r.NormalTexture_Get(&out), -1);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(r.render_count, 0u);
  }
}

TEST(Renderer, BitmapCopyKeepsRowOrder) {
  T_WGDI_Bitmap* bitmap = new T_WGDI_Bitmap(3, 2, 0);
  // Pixel k = y * 3 + x + 1 is 0xFF000000 | k * 0x010203, so pixel 1 is 0xFF010203 and pixel 6 is
  // 0xFF060C12, and each byte differs from pixel to pixel.
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x)
      *WGDI_Bitmap_Pixels(bitmap->surface, x, y) = 0xFF000000u | (y * 3 + x + 1) * 0x010203u;
  TexturePtr t;
  ASSERT_NE(ZTAppTexture2D_Create(&t.t, 3, 2, ZTAPP_TEXTURE2D_RGB_U8), nullptr);
  ASSERT_EQ(T_ZTD2NRenderer::Copy_WGDIBitmap_To_Texture2D(t.t, bitmap, 0), 0);
  for (uint32_t i = 0; i < 6; ++i) {  // row i of the surface is row i of the texture
    const uint32_t v = (i + 1) * 0x010203u;
    // The texture's R, G and B come from bits 16-23, 8-15 and 0-7 of the surface word.
    EXPECT_EQ(Bytes(t.t)[i * 3 + 0], (v >> 16) & 0xFF) << i;  // R from byte 2
    EXPECT_EQ(Bytes(t.t)[i * 3 + 1], (v >> 8) & 0xFF) << i;
    EXPECT_EQ(Bytes(t.t)[i * 3 + 2], v & 0xFF) << i;
  }
  Bytes(t.t)[0] = 0xAA;  // R of (0, 0)
  // Flag 1 copies texture into bitmap: pixel (0, 0) becomes 0x00AA0203 with the changed red, and
  // pixel (2, 1), k = 6, becomes 0x00060C12, which is 6 * 0x010203.
  ASSERT_EQ(T_ZTD2NRenderer::Copy_WGDIBitmap_To_Texture2D(t.t, bitmap, 1), 0);
  EXPECT_EQ(*WGDI_Bitmap_Pixels(bitmap->surface, 0, 0), 0x00AA0203u);  // fourth byte cleared
  EXPECT_EQ(*WGDI_Bitmap_Pixels(bitmap->surface, 2, 1), 6 * 0x010203u);

  TexturePtr wrong_size, wrong_format;
  ZTAppTexture2D_Create(&wrong_size.t, 2, 3, ZTAPP_TEXTURE2D_RGB_U8);
  ZTAppTexture2D_Create(&wrong_format.t, 3, 2, ZTAPP_TEXTURE2D_RGB_F32);
  // Each bad argument returns -1: a null texture or bitmap, swapped dimensions 2 x 3, or a float
  // format; the last check shows the bitmap kept its pixel.
  EXPECT_EQ(T_ZTD2NRenderer::Copy_WGDIBitmap_To_Texture2D(nullptr, bitmap, 0), -1);
  EXPECT_EQ(T_ZTD2NRenderer::Copy_WGDIBitmap_To_Texture2D(t.t, nullptr, 0), -1);
  EXPECT_EQ(T_ZTD2NRenderer::Copy_WGDIBitmap_To_Texture2D(wrong_size.t, bitmap, 1), -1);
  EXPECT_EQ(T_ZTD2NRenderer::Copy_WGDIBitmap_To_Texture2D(wrong_format.t, bitmap, 1), -1);
  EXPECT_EQ(*WGDI_Bitmap_Pixels(bitmap->surface, 0, 0), 0x00AA0203u);
  WGDI_Bitmap_Release(bitmap->surface);
  delete bitmap;
}

}  // namespace
