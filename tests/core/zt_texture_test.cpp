// Textures: creation, sampling, renders, dispatcher, mip chain.
#include "core/zt_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "math/fm3d.h"

namespace {

// Owning handle: the texture is released when a test leaves scope, also after a failed ASSERT
// returns early.
struct TexDeleter {
  void operator()(_ZTAPP_TEXTURE2D* t) const { ZTAppTexture2D_Release(t); }
};
using Tex = std::unique_ptr<_ZTAPP_TEXTURE2D, TexDeleter>;

float* F(_ZTAPP_TEXTURE2D* t) { return reinterpret_cast<float*>(t->pixels); }
const float* F(const Tex& t) { return reinterpret_cast<const float*>(t->pixels); }

// Copies v.size() floats into a new grey texture, so v must hold at most w * h values.
Tex Grey(uint32_t w, uint32_t h, const std::vector<float>& v) {
  Tex t(ZTAppTexture2D_Create(nullptr, w, h, ZTAPP_TEXTURE2D_GRY_F32));
  std::memcpy(t->pixels, v.data(), v.size() * 4);
  return t;
}

// Deterministic pixel contents without a generator seed to keep.
Tex Pattern(uint32_t w, uint32_t h, uint32_t format) {
  Tex t(ZTAppTexture2D_Create(nullptr, w, h, format));
  // n counts scalar elements: bytes for RGB_U8, three per pixel, or floats for the F32 formats,
  // bytes per pixel over 4.
  const uint32_t n = w * h * ZTAppTexture2D_FormatBytesPerPixel(format) / (format == ZTAPP_TEXTURE2D_RGB_U8 ? 1 : 4);
  for (uint32_t i = 0; i < n; ++i) {
    // The top 8 bits of the product give k in 0..255, e.g. i = 1 gives 2654435761 >> 24 = 158;
    // floats store k / 255, so every value lies in 0..1.
    const uint32_t k = (i * 2654435761u) >> 24;
    if (format == ZTAPP_TEXTURE2D_RGB_U8) t->pixels[i] = static_cast<uint8_t>(k);
    else F(t.get())[i] = static_cast<float>(k) / 255.0f;
  }
  return t;
}

TEST(ZtTexture, CreateSizesAndRefusals) {
  // A sentinel that no refused Create may overwrite.
  _ZTAPP_TEXTURE2D* out = reinterpret_cast<_ZTAPP_TEXTURE2D*>(0x1);
  EXPECT_EQ(ZTAppTexture2D_Create(&out, 0, 5, ZTAPP_TEXTURE2D_RGB_U8), nullptr);
  EXPECT_EQ(ZTAppTexture2D_Create(&out, 5, 0, ZTAPP_TEXTURE2D_RGB_U8), nullptr);
  EXPECT_EQ(out, reinterpret_cast<_ZTAPP_TEXTURE2D*>(0x1));
  // 32768 x 32768 grey is 4 GiB of pixels: byte_size cannot hold it.
  EXPECT_EQ(ZTAppTexture2D_Create(&out, 32768, 32768, ZTAPP_TEXTURE2D_GRY_F32), nullptr);
  // 65536 * 16384 texels of 12 bytes is 12 GiB, far past byte_size.
  EXPECT_EQ(ZTAppTexture2D_Create(&out, 65536, 16384, ZTAPP_TEXTURE2D_RGB_F32), nullptr);
  // Sizes whose 64-bit byte count wraps around to a small number.
  EXPECT_EQ(ZTAppTexture2D_Create(&out, 0x80000000u, 0x80000000u, ZTAPP_TEXTURE2D_RGB_F32), nullptr);
  EXPECT_EQ(ZTAppTexture2D_Create(&out, 1u << 28, 1u << 28, 0x101000), nullptr);
  EXPECT_EQ(ZTAppTexture2D_Create(&out, 0xFFFFFFFFu, 0xFFFFFFFFu, ZTAPP_TEXTURE2D_GRY_F32), nullptr);
  EXPECT_EQ(out, reinterpret_cast<_ZTAPP_TEXTURE2D*>(0x1));

  const Tex t(ZTAppTexture2D_Create(&out, 3, 2, ZTAPP_TEXTURE2D_RGB_F32));
  ASSERT_TRUE(t);
  EXPECT_EQ(out, t.get());
  // 88 is the 3 * 2 * 12 = 72 pixel bytes plus 16; later tests compare byte_size - 16 bytes when
  // they want the pixels only.
  EXPECT_EQ(t->byte_size, 88u);
  EXPECT_EQ(t->width, 3u);
  EXPECT_EQ(t->height, 2u);
  EXPECT_EQ(t->format, ZTAPP_TEXTURE2D_RGB_F32);
  // Create zero-fills the pixels.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(F(t)[i], 0.0f);
  EXPECT_EQ(ZTAppTexture2D_FormatBytesPerPixel(ZTAPP_TEXTURE2D_RGB_U8), 3u);
  EXPECT_EQ(ZTAppTexture2D_FormatBytesPerPixel(ZTAPP_TEXTURE2D_GRY_F32), 4u);
  ZTAppTexture2D_Release(nullptr);
}

TEST(ZtTexture, BilinearWrapsAround) {
  // With the sample point at u * 4 - 0.5, u = 0.9375 lands at 3.25 and blends texel 3 with texel 0
  // across the seam: 3 * 0.75 + 0 * 0.25 = 2.25; u = 0 lands halfway between texels 3 and 0,
  // giving 1.5.
  const Tex t = Grey(4, 1, {0, 1, 2, 3});
  const struct {
    float u, expect;
  } cases[] = {
      {0.125f, 0.0f},  {0.25f, 0.5f},  {0.0f, 1.5f},     {1.125f, 0.0f},
      {-0.875f, 0.0f}, {0.875f, 3.0f}, {0.9375f, 2.25f}, {0.625f, 2.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(__ZTAppTexture2D_Tex2D_Gry_f32__(t.get(), c.u, 0.5f), c.expect) << c.u;
    float rgba[4];
    // The filtered read returns the output pointer it was given.
    ASSERT_EQ(ZTAppTexture2D_Tex2D_f32(t.get(), rgba, c.u, 0.5f), rgba);
    EXPECT_EQ(rgba[0], c.expect);
    EXPECT_EQ(rgba[2], c.expect);  // grey reads as (g, g, g, 1)
    EXPECT_EQ(rgba[3], 1.0f);
  }
  // Vertically the first and last rows blend at v = 0.
  const Tex col = Grey(1, 2, {4, 8});
  // v = 0 puts the point at -0.5 rows, halfway between row 1 and row 0: (8 + 4) / 2 = 6; v = 0.75
  // lands exactly on row 1.
  EXPECT_EQ(__ZTAppTexture2D_Tex2D_Gry_f32__(col.get(), 0.5f, 0.0f), 6.0f);
  EXPECT_EQ(__ZTAppTexture2D_Tex2D_Gry_f32__(col.get(), 0.5f, 0.75f), 8.0f);
}

TEST(ZtTexture, NearestAndFormats) {
  const Tex t = Grey(4, 1, {0, 1, 2, 3});
  const struct {
    float u, expect;
  } cases[] = {{0.999999f, 3.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {0.3f, 1.0f}, {-0.1f, 3.0f}, {2.6f, 2.0f}};
  float rgba[4];
  for (const auto& c : cases) {
    ZTAppTexture2D_Tex2D_Fast_f32(t.get(), rgba, c.u, 0.2f);
    EXPECT_EQ(rgba[1], c.expect) << c.u;
    EXPECT_EQ(rgba[3], 1.0f);
    // Filter mode 0 must match the nearest path; mode 1 below blends like the bilinear path, u =
    // 0.25 landing at 0.5 between texels 0 and 1.
    ZTAppTexture2D_Tex2D_Filter_f32(t.get(), rgba, c.u, 0.2f, 0);
    EXPECT_EQ(rgba[0], c.expect);
  }
  ZTAppTexture2D_Tex2D_Filter_f32(t.get(), rgba, 0.25f, 0.5f, 1);
  EXPECT_EQ(rgba[0], 0.5f);

  Tex u8(ZTAppTexture2D_Create(nullptr, 2, 1, ZTAPP_TEXTURE2D_RGB_U8));
  // Texel 0 is (255, 0, 51) and texel 1 is (0, 255, 102).
  const uint8_t px[6] = {255, 0, 51, 0, 255, 102};
  std::memcpy(u8->pixels, px, 6);
  // u = 0.25 lands exactly on texel 0, so the channels come back divided by 255, with alpha 1.
  ZTAppTexture2D_Tex2D_f32(u8.get(), rgba, 0.25f, 0.5f);
  EXPECT_EQ(rgba[0], 1.0f);
  EXPECT_EQ(rgba[2], static_cast<float>(51.0 / 255.0));
  EXPECT_EQ(rgba[3], 1.0f);
  ZTAppTexture2D_Tex2D_f32(u8.get(), rgba, 0.5f, 0.5f);  // halfway between the two
  EXPECT_EQ(rgba[1], static_cast<float>(127.5 / 255.0));
  ZTAppTexture2D_Tex2D_Fast_f32(u8.get(), rgba, 0.75f, 0.5f);
  // The nearest U8 result must equal the product with this float factor bit for bit.
  EXPECT_EQ(rgba[2], 102 * 0.003921569f);

  // An unrecognised format reads as all zeros, alpha included, through both sampling paths.
  Tex odd(ZTAppTexture2D_Create(nullptr, 2, 2, 0x20200));
  float out[4] = {9, 9, 9, 9};
  ZTAppTexture2D_Tex2D_f32(odd.get(), out, 0.5f, 0.5f);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  out[0] = 9;
  ZTAppTexture2D_Tex2D_Fast_f32(odd.get(), out, 0.5f, 0.5f);
  EXPECT_EQ(out[0], 0.0f);

  // A null texture gives a null result from both paths.
  EXPECT_EQ(ZTAppTexture2D_Tex2D_f32(nullptr, out, 0, 0), nullptr);
  EXPECT_EQ(ZTAppTexture2D_Tex2D_Fast_f32(nullptr, out, 0, 0), nullptr);
}

TEST(ZtTexture, InternalSteps) {
  const struct {
    uint32_t a, b, expect;
  } mods[] = {{static_cast<uint32_t>(-1), 4, 3},
              {static_cast<uint32_t>(-5), 3, 1},
              {static_cast<uint32_t>(-4), 4, 0},
              {static_cast<uint32_t>(-7), 5, 3}};
  // Each a is a negative value passed as uint32_t; the result is its non-negative remainder, e.g.
  // -7 mod 5 = 3 and -4 mod 4 = 0.
  for (const auto& m : mods) EXPECT_EQ(__Negative_Mod__(m.a, m.b), m.expect);

  const struct {
    uint32_t n, p;
  } pows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {700, 1024}, {1024, 1024}, {1025, 2048}, {0x80000000u, 0x80000000u}};
  // Rounds up to a power of two; 0, exact powers and 0x80000000, the largest 32-bit power, stay as
  // they are.
  for (const auto& p : pows) EXPECT_EQ(__RoundToPowerOf2(p.n), p.p) << p.n;

  // Equal weights give the mean of the corners: (0 + 2 + 4 + 6) / 4 = 3.
  EXPECT_EQ(__Lerp2x2_Gry_f32__(0, 2, 4, 6, 0.5f, 0.5f), 3.0f);
  const float c0[3] = {0, 0, 0}, c1[3] = {1, 2, 4}, c2[3] = {2, 2, 2}, c3[3] = {3, 3, 3};
  float o[3];
  // Weights (1, 0) select the second corner exactly, so o equals c1 = (1, 2, 4).
  __Lerp2x2_RGB_f32__(o, c0, c1, c2, c3, 1.0f, 0.0f);
  EXPECT_EQ(o[2], 4.0f);
  const uint8_t b0[3] = {0, 0, 0}, b1[3] = {255, 255, 255};
  // With the first weight 1 only the b1 corners count, so the second weight 0.5 averages 255 with
  // 255, scaled to 1.
  __Lerp2x2_RGB_u8__(o, b0, b1, b0, b1, 1.0f, 0.5f);
  EXPECT_EQ(o[0], 1.0f);
}

TEST(ZtTexture, DispatcherSlices) {
  _ZTAPP_REN2D_THREAD_ITEM items[4];
  // 10 pixels over 4 items is 2 each with 2 left over, which go one apiece to the first two items;
  // each slice starts where the previous one ends.
  __ZTAppTexture2D_Ren2D_Split__(items, 4, 10);
  const uint32_t expect[4][2] = {{0, 3}, {3, 3}, {6, 2}, {8, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i].first, expect[i][0]);
    EXPECT_EQ(items[i].count, expect[i][1]);
  }

  // Every pixel is visited exactly once, whatever the worker count (0 = one).
  for (uint32_t workers : {0u, 1u, 2u, 3u, 7u}) {
    std::vector<uint8_t> seen(1001, 0);
    // Each slice bumps one counter per index it covers, reaching the vector through the job
    // pointer every item carries.
    auto fn = [](_ZTAPP_REN2D_THREAD_ITEM* it) -> int32_t {
      auto* s = static_cast<std::vector<uint8_t>*>(it->job);
      for (uint32_t i = it->first; i < it->first + it->count; ++i) ++(*s)[i];
      return 0;
    };
    // Returns 0 when every item does; a count of exactly 1 at each index shows the slices neither
    // overlap nor leave gaps.
    EXPECT_EQ(__ZTAppTexture2D_Ren2D_MultiThreadN__(fn, &seen, 1001, workers), 0);
    for (uint8_t s : seen) ASSERT_EQ(s, 1) << workers;
  }
}

TEST(ZtTexture, RenderCopiesExactlyAtPowerOfTwoSizes) {
  for (uint32_t format : {ZTAPP_TEXTURE2D_RGB_U8, ZTAPP_TEXTURE2D_RGB_F32}) {
    const Tex src = Pattern(16, 8, format);
    _ZTAPP_TEXTURE2D* out = nullptr;
    // At equal sizes pixel x's centre (x + 0.5) / 16 samples at u * 16 - 0.5 = x with weight 0, so
    // the render copies bits.
    const Tex dst(ZTAppTexture2D_CreateRender(&out, 16, 8, format, src.get()));
    ASSERT_TRUE(dst);
    EXPECT_EQ(out, dst.get());
    EXPECT_EQ(std::memcmp(src->pixels, dst->pixels, src->byte_size - 16), 0) << format;
  }
  // Grey to grey stores the luma of (g, g, g): equal up to the last bit.
  const Tex g = Pattern(8, 8, ZTAPP_TEXTURE2D_GRY_F32);
  const Tex g2(ZTAppTexture2D_CreateRender(nullptr, 8, 8, ZTAPP_TEXTURE2D_GRY_F32, g.get()));
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(F(g2)[i], F(g)[i], 1e-7f);
  // Other sizes differ by rounding of the pixel centres only.
  const Tex s = Pattern(7, 5, ZTAPP_TEXTURE2D_RGB_F32);
  const Tex s2(ZTAppTexture2D_CreateRender(nullptr, 7, 5, ZTAPP_TEXTURE2D_RGB_F32, s.get()));
  // Here (x + 0.5) / 7 scaled back by 7 is not always exactly x in float, so a tiny weight reaches
  // the neighbour.
  for (int i = 0; i < 7 * 5 * 3; ++i) EXPECT_NEAR(F(s2)[i], F(s)[i], 2e-4f);
}

TEST(ZtTexture, RenderConvertsFormats) {
  Tex red(ZTAppTexture2D_Create(nullptr, 2, 2, ZTAPP_TEXTURE2D_RGB_U8));
  for (int i = 0; i < 4; ++i) red->pixels[i * 3] = 255;
  // Every source texel is pure red, so any blend is red and its luma is the red weight, 0.299.
  const Tex grey(ZTAppTexture2D_CreateRender(nullptr, 3, 3, ZTAPP_TEXTURE2D_GRY_F32, red.get()));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(F(grey)[i], 0.299f);

  Tex f(ZTAppTexture2D_Create(nullptr, 1, 1, ZTAPP_TEXTURE2D_RGB_F32));
  const float c[3] = {1.5f, 0.5f, -1.0f};
  std::memcpy(f->pixels, c, 12);
  // The 1x1 source feeds both pixels: 1.5 clamps to 255, 0.5 scales to 127.5 and truncates to 127,
  // -1.0 clamps to 0.
  const Tex b(ZTAppTexture2D_CreateRender(nullptr, 2, 1, ZTAPP_TEXTURE2D_RGB_U8, f.get()));
  EXPECT_EQ(b->pixels[0], 255);
  EXPECT_EQ(b->pixels[1], 127);
  EXPECT_EQ(b->pixels[2], 0);

  // Unknown destination format: untouched. Unknown source: samples as zero.
  Tex odd(ZTAppTexture2D_Create(nullptr, 2, 2, 0x10100));
  std::memset(odd->pixels, 7, 4);
  // An unrecognised destination format still returns 0 but writes nothing.
  EXPECT_EQ(ZTAppTexture2D_Render(odd.get(), f.get()), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(odd->pixels[i], 7);
  Tex ones(ZTAppTexture2D_Create(nullptr, 2, 1, ZTAPP_TEXTURE2D_RGB_F32));
  for (int i = 0; i < 6; ++i) F(ones.get())[i] = 1.0f;
  ZTAppTexture2D_Render(ones.get(), odd.get());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(F(ones)[i], 0.0f);

  _ZTAPP_TEXTURE2D* slot = nullptr;
  // A null source or a zero size is refused without writing the slot.
  EXPECT_EQ(ZTAppTexture2D_CreateRender(&slot, 4, 4, ZTAPP_TEXTURE2D_RGB_F32, nullptr), nullptr);
  EXPECT_EQ(ZTAppTexture2D_CreateRender(&slot, 0, 4, ZTAPP_TEXTURE2D_RGB_F32, f.get()), nullptr);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(ZTAppTexture2D_Render(nullptr, f.get()), -1);
  EXPECT_EQ(ZTAppTexture2D_RenderCamera3x3(ones.get(), nullptr, nullptr), -1);
}

TEST(ZtTexture, RenderThroughMatrix) {
  const Tex src = Pattern(16, 4, ZTAPP_TEXTURE2D_RGB_F32);
  const _FM3DMATRIX3X3_F32 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const Tex same(ZTAppTexture2D_CreateRenderCamera3x3(nullptr, 16, 4, ZTAPP_TEXTURE2D_RGB_F32, &identity, src.get()));
  // The identity matrix must reproduce the source bit for bit, like the plain same-size render.
  EXPECT_EQ(std::memcmp(same->pixels, src->pixels, src->byte_size - 16), 0);

  // Translating u by a half turns the picture around the wrap seam; v is
  // flipped by (u, 1 - v).
  const _FM3DMATRIX3X3_F32 shift_flip{1, 0, 0, 0, -1, 0, 0.5f, 1, 1};
  Tex moved(ZTAppTexture2D_Create(nullptr, 16, 4, ZTAPP_TEXTURE2D_RGB_F32));
  // The matrix acts as (u, v, 1) times its rows, so the last row (0.5, 1, 1) gives u' = u + 0.5
  // and v' = 1 - v.
  EXPECT_EQ(ZTAppTexture2D_RenderCamera3x3(moved.get(), &shift_flip, src.get()), 0);
  // Destination (x, y) comes from source column (x + 8) % 16 and row 3 - y: x = 10, y = 0 reads
  // column 2, row 3.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 16; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(F(moved)[(y * 16 + x) * 3 + c], F(src)[((3 - y) * 16 + (x + 8) % 16) * 3 + c]);

  // A direct call of the worker with a half-empty job fails.
  _ZTAPP_RENDER_JOB job{nullptr, nullptr, src.get()};
  _ZTAPP_REN2D_THREAD_ITEM item{&job, 0, 1};
  // The item covers pixel 0 only; with a null destination the worker returns -1.
  EXPECT_EQ(____ZTAppTexture2D_RenderCamera3x3_ThreadFn____(&item), -1);
}

// Renders without a matrix work out each column's taps once; the identity
// matrix takes the per-pixel way (u * 1 + v * 0 + 0 is u). Both give the
// same bits for every pair of formats, magnifying and shrinking, also over
// slices that start and end inside rows.
TEST(ZtTexture, RenderByColumnTapsMatchesPerPixelSampling) {
  const _FM3DMATRIX3X3_F32 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const uint32_t formats[] = {ZTAPP_TEXTURE2D_GRY_F32, ZTAPP_TEXTURE2D_RGB_F32, ZTAPP_TEXTURE2D_RGB_U8};
  const struct {
    uint32_t sw, sh, dw, dh;
  } sizes[] = {{7, 5, 7, 5}, {16, 16, 16, 16}, {13, 9, 32, 32}, {64, 48, 10, 7}, {1, 1, 3, 5}, {5, 1, 11, 1}};
  for (uint32_t sf : formats)
    for (uint32_t df : formats)
      for (const auto& sz : sizes) {
        SCOPED_TRACE(testing::Message() << sf << " -> " << df << " " << sz.sw << "x" << sz.sh << " -> " << sz.dw << "x"
                                        << sz.dh);
        const Tex src = Pattern(sz.sw, sz.sh, sf);
        Tex by_taps(ZTAppTexture2D_Create(nullptr, sz.dw, sz.dh, df));
        Tex per_pixel(ZTAppTexture2D_Create(nullptr, sz.dw, sz.dh, df));
        // Three slices with boundaries inside rows: for 7x5, n = 35 and the cuts are 0, 3, 18, 35.
        const uint32_t n = sz.dw * sz.dh, cuts[] = {0, std::min(n, 3u), n / 2 + 1, n};
        for (int i = 0; i < 3; ++i) {
          _ZTAPP_RENDER_JOB plain{by_taps.get(), nullptr, src.get()};
          _ZTAPP_RENDER_JOB through{per_pixel.get(), &identity, src.get()};
          // Both jobs run the same slice: a has no matrix, b the identity, so only the way of
          // sampling differs.
          _ZTAPP_REN2D_THREAD_ITEM a{&plain, cuts[i], cuts[i + 1] - cuts[i]};
          _ZTAPP_REN2D_THREAD_ITEM b{&through, cuts[i], cuts[i + 1] - cuts[i]};
          ASSERT_EQ(____ZTAppTexture2D_RenderCamera3x3_ThreadFn____(&a), 0);
          ASSERT_EQ(____ZTAppTexture2D_RenderCamera3x3_ThreadFn____(&b), 0);
        }
        ASSERT_EQ(std::memcmp(by_taps->pixels, per_pixel->pixels, by_taps->byte_size - 16), 0);
      }
}

TEST(ZtMipMaps, LevelCounts) {
  struct Case {
    uint32_t w, h;
    int32_t levels;
    uint32_t top;
  };
  const Case cases[] = {{1000, 700, 11, 1024},  {1, 1, 1, 1},          {3, 2, 3, 4},
                        {16384, 10, 15, 16384}, {16385, 1, 16, 32768}, {1, 100000, 16, 32768}};
  for (const Case& c : cases) {
    // A format of zero bytes per pixel builds only headers: cheap at any size.
    Tex src(ZTAppTexture2D_Create(nullptr, c.w, c.h, 0x1));
    _ZTAPP_TEXTURE2D_MIPMAPS chain{};
    // The top is the larger side rounded up to a power of two and level k is 2^k wide: 1000 x 700
    // gives 1024 and 11 levels; 1 x 100000 would round to 131072, but the top stops at 32768, 16
    // levels.
    EXPECT_EQ(ZTAppTexture2D_MipMaps_Generate(&chain, src.get(), 0x1), c.levels) << c.w;
    EXPECT_EQ(chain.level_count, static_cast<uint32_t>(c.levels));
    EXPECT_EQ(ZTAppTexture2D_MipMaps_GetLevel(&chain, 99)->width, c.top);
    for (int k = 0; k < 16; ++k) {
      // levels[0] is the 1x1 level; slots past the top stay null.
      if (k < c.levels) EXPECT_EQ(chain.levels[k]->width, 1u << k);
      else EXPECT_EQ(chain.levels[k], nullptr);
    }
    // Release empties the chain, count 0 and slots null, so the same chain object is reused next
    // round.
    ZTAppTexture2D_MipMaps_ReleaseLevels(&chain);
    EXPECT_EQ(chain.level_count, 0u);
    EXPECT_EQ(chain.levels[0], nullptr);
  }
}

TEST(ZtMipMaps, ContentsAndLevelPick) {
  const Tex src = Grey(2, 2, {1, 2, 3, 4});
  _ZTAPP_TEXTURE2D_MIPMAPS chain{};
  ASSERT_EQ(ZTAppTexture2D_MipMaps_Generate(&chain, src.get(), ZTAPP_TEXTURE2D_GRY_F32), 2);
  // A power-of-two square source gives a top level equal to it bit for bit.
  EXPECT_EQ(std::memcmp(chain.levels[1]->pixels, src->pixels, 16), 0);
  // The level below averages four texels: (1 + 2 + 3 + 4) / 4 = 2.5.
  EXPECT_EQ(F(chain.levels[0])[0], 2.5f);
  EXPECT_EQ(ZTAppTexture2D_MipMaps_GetLevel(&chain, 0), chain.levels[0]);
  // 13 is past the two levels and clamps to the top.
  EXPECT_EQ(ZTAppTexture2D_MipMaps_GetLevel(&chain, 13), chain.levels[1]);
  ZTAppTexture2D_MipMaps_ReleaseLevels(&chain);

  // 8-bit levels truncate the sum of four.
  Tex b(ZTAppTexture2D_Create(nullptr, 2, 2, ZTAPP_TEXTURE2D_RGB_U8));
  const uint8_t px[12] = {1, 10, 255, 2, 10, 255, 3, 10, 255, 5, 11, 254};
  std::memcpy(b->pixels, px, 12);
  ASSERT_EQ(ZTAppTexture2D_MipMaps_Generate(&chain, b.get(), ZTAPP_TEXTURE2D_RGB_U8), 2);
  // Red sums to 1 + 2 + 3 + 5 = 11, a quarter is 2.75, kept as 2; blue 1019 / 4 = 254.75 gives
  // 254.
  EXPECT_EQ(chain.levels[0]->pixels[0], 2);
  EXPECT_EQ(chain.levels[0]->pixels[1], 10);
  EXPECT_EQ(chain.levels[0]->pixels[2], 254);
  ZTAppTexture2D_MipMaps_ReleaseLevels(&chain);

  // A 1000 x 700 source stretches to the 1024 square; every level halves.
  const Tex big = Pattern(1000, 700, ZTAPP_TEXTURE2D_GRY_F32);
  ASSERT_EQ(ZTAppTexture2D_MipMaps_Generate(&chain, big.get(), ZTAPP_TEXTURE2D_GRY_F32), 11);
  const _ZTAPP_TEXTURE2D* l9 = chain.levels[9];
  const _ZTAPP_TEXTURE2D* l10 = chain.levels[10];
  const float* hi = reinterpret_cast<const float*>(l10->pixels);
  // Level 9 pixel (7, 5) comes from level 10 pixels (14..15, 10..11), added in this order and then
  // times 0.25; float sums depend on order, so the expected value keeps it.
  EXPECT_EQ(reinterpret_cast<const float*>(l9->pixels)[5 * 512 + 7],
            (((hi[10 * 1024 + 14] + hi[10 * 1024 + 15]) + hi[11 * 1024 + 14]) + hi[11 * 1024 + 15]) * 0.25f);
  ZTAppTexture2D_MipMaps_ReleaseLevels(&chain);
}

// The grey copy with its chain, one pass or two, gives the bits of a
// same-size grey render followed by generating the chain from it.
TEST(ZtMipMaps, GreyCopyAndChainMatchTheTwoSteps) {
  const struct {
    uint32_t w, h, format;
  } cases[] = {{1, 1, ZTAPP_TEXTURE2D_RGB_U8},  {2, 2, ZTAPP_TEXTURE2D_RGB_U8},   {64, 64, ZTAPP_TEXTURE2D_RGB_U8},
               {16, 8, ZTAPP_TEXTURE2D_RGB_U8}, {12, 12, ZTAPP_TEXTURE2D_RGB_U8}, {32, 32, ZTAPP_TEXTURE2D_RGB_F32},
               {9, 14, ZTAPP_TEXTURE2D_GRY_F32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.format);
    const Tex src = Pattern(c.w, c.h, c.format);
    const Tex grey(ZTAppTexture2D_CreateRender(nullptr, c.w, c.h, ZTAPP_TEXTURE2D_GRY_F32, src.get()));
    _ZTAPP_TEXTURE2D_MIPMAPS two{}, one{};
    ASSERT_GT(ZTAppTexture2D_MipMaps_Generate(&two, grey.get(), ZTAPP_TEXTURE2D_GRY_F32), 0);
    // Builds the grey copy and its chain in one call; both must match the two-step result.
    const Tex copy(ZTAppTexture2D__CreateGreyAndMipMaps(&one, src.get()));
    ASSERT_TRUE(copy);
    // Compares byte_size bytes from the texture's own address, so header fields must match as well
    // as pixels.
    EXPECT_EQ(std::memcmp(copy.get(), grey.get(), grey->byte_size), 0);
    ASSERT_EQ(one.level_count, two.level_count);
    for (uint32_t k = 0; k < one.level_count; ++k)
      EXPECT_EQ(std::memcmp(one.levels[k], two.levels[k], two.levels[k]->byte_size), 0) << k;
    ZTAppTexture2D_MipMaps_ReleaseLevels(&one);
    ZTAppTexture2D_MipMaps_ReleaseLevels(&two);
  }
  _ZTAPP_TEXTURE2D_MIPMAPS chain{};
  // A null source gives no copy and leaves the chain empty.
  EXPECT_EQ(ZTAppTexture2D__CreateGreyAndMipMaps(&chain, nullptr), nullptr);
  EXPECT_EQ(chain.level_count, 0u);
}

// The one pass row by row: an RGB_U8 picture's texels or the same pixels as
// B, G, R, X rows give the copy and the top level of the one-pass chain, and
// a chain grown from that top level is the same chain.
TEST(ZtMipMaps, GreyTopRowsAndChainFromTheTop) {
  const uint32_t n = 64;
  const Tex src = Pattern(n, n, ZTAPP_TEXTURE2D_RGB_U8);
  _ZTAPP_TEXTURE2D_MIPMAPS one{};
  const Tex copy(ZTAppTexture2D__CreateGreyAndMipMaps(&one, src.get()));
  ASSERT_TRUE(copy);
  std::vector<uint8_t> bgrx(size_t(n) * 4);
  for (int layout = 0; layout < 2; ++layout) {
    SCOPED_TRACE(layout);
    Tex grey(ZTAppTexture2D_Create(nullptr, n, n, ZTAPP_TEXTURE2D_GRY_F32));
    Tex top(ZTAppTexture2D_Create(nullptr, n, n, ZTAPP_TEXTURE2D_GRY_F32));
    for (uint32_t y = 0; y < n; ++y) {
      const uint8_t* rgb = src->pixels + size_t(y) * n * 3;
      float* g = F(grey.get()) + size_t(y) * n;
      float* t = F(top.get()) + size_t(y) * n;
      if (layout == 0) {
        // The second and third arguments are 3, 0 for RGB texels and 4, 2 for the B, G, R, X rows,
        // where R sits at byte 2.
        ZTAppTexture2D__GreyTopPixels(rgb, 3, 0, n, g, t);
      } else {
        for (uint32_t x = 0; x < n; ++x)
          bgrx[x * 4] = rgb[x * 3 + 2], bgrx[x * 4 + 1] = rgb[x * 3 + 1], bgrx[x * 4 + 2] = rgb[x * 3],
                   bgrx[x * 4 + 3] = 0;
        ZTAppTexture2D__GreyTopPixels(bgrx.data(), 4, 2, n, y % 2 ? nullptr : g, t);  // no grey on odd rows
      }
    }
    for (uint32_t y = 0; y < n; y += 1 + layout)
      for (uint32_t x = 0; x < n; ++x) ASSERT_EQ(F(grey.get())[y * n + x], F(copy)[y * n + x]) << x << "," << y;
    _ZTAPP_TEXTURE2D_MIPMAPS grown{};
    // release hands the top to FromTop, which returns the number of levels it built.
    ASSERT_EQ(ZTAppTexture2D__MipMaps_FromTop(&grown, top.release()), static_cast<int32_t>(one.level_count));
    for (uint32_t k = 0; k < one.level_count; ++k)
      EXPECT_EQ(std::memcmp(one.levels[k], grown.levels[k], one.levels[k]->byte_size), 0) << k;
    ZTAppTexture2D_MipMaps_ReleaseLevels(&grown);
  }
  ZTAppTexture2D_MipMaps_ReleaseLevels(&one);
  // Only a grey power-of-two square grows a chain; the refused top is released.
  _ZTAPP_TEXTURE2D_MIPMAPS chain{};
  for (const auto& [w, h, format] :
       {std::tuple{8u, 4u, ZTAPP_TEXTURE2D_GRY_F32}, std::tuple{12u, 12u, ZTAPP_TEXTURE2D_GRY_F32},
        std::tuple{8u, 8u, ZTAPP_TEXTURE2D_RGB_F32}}) {
    // Each top is created inline and passed straight in; a non-square, a non-power-of-two and a
    // non-grey top each give -1.
    EXPECT_EQ(ZTAppTexture2D__MipMaps_FromTop(&chain, ZTAppTexture2D_Create(nullptr, w, h, format)), -1);
    EXPECT_EQ(chain.level_count, 0u);
  }
  EXPECT_EQ(ZTAppTexture2D__MipMaps_FromTop(&chain, nullptr), -1);
}

TEST(ZtMipMaps, FailuresKeepTheChainConsistent) {
  _ZTAPP_TEXTURE2D_MIPMAPS chain{};
  const Tex src = Grey(1, 1, {1});
  // A null chain is refused.
  EXPECT_EQ(ZTAppTexture2D_MipMaps_Generate(nullptr, src.get(), ZTAPP_TEXTURE2D_GRY_F32), -1);
  chain.level_count = 3;  // untouched on a null source
  EXPECT_EQ(ZTAppTexture2D_MipMaps_Generate(&chain, nullptr, ZTAPP_TEXTURE2D_GRY_F32), -1);
  EXPECT_EQ(chain.level_count, 3u);
  chain.level_count = 0;
  EXPECT_EQ(ZTAppTexture2D_MipMaps_GetLevel(&chain, 0), nullptr);
  EXPECT_EQ(ZTAppTexture2D_MipMaps_GetLevel(nullptr, 0), nullptr);
  ZTAppTexture2D_MipMaps_ReleaseLevels(nullptr);

  // A 32768 x 32768 grey top does not fit byte_size: refused, chain empty.
  const Tex wide(ZTAppTexture2D_Create(nullptr, 20000, 1, ZTAPP_TEXTURE2D_GRY_F32));
  // Refused before any level is kept: count 0 and every slot null.
  EXPECT_EQ(ZTAppTexture2D_MipMaps_Generate(&chain, wide.get(), ZTAPP_TEXTURE2D_GRY_F32), -1);
  EXPECT_EQ(chain.level_count, 0u);
  for (const auto* level : chain.levels) EXPECT_EQ(level, nullptr);
}

}  // namespace
