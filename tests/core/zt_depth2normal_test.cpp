// Height-to-normal conversion and the hemisphere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "core/zt_texture.h"
#include "math/fm3d.h"

namespace {

struct TexDeleter {
  void operator()(_ZTAPP_TEXTURE2D* t) const { ZTAppTexture2D_Release(t); }
};
using Tex = std::unique_ptr<_ZTAPP_TEXTURE2D, TexDeleter>;

const float* F(const _ZTAPP_TEXTURE2D* t) { return reinterpret_cast<const float*>(t->pixels); }
const float* Px(const Tex& t, uint32_t x, uint32_t y) { return F(t.get()) + (y * t->width + x) * 3; }

Tex HeightField(uint32_t w, uint32_t h, const std::function<float(uint32_t, uint32_t)>& f) {
  Tex t(ZTAppTexture2D_Create(nullptr, w, h, ZTAPP_TEXTURE2D_GRY_F32));
  float* p = reinterpret_cast<float*>(t->pixels);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) p[y * w + x] = f(x, y);
  return t;
}

Tex Normals(const Tex& heights, uint32_t w, uint32_t h, float scale, float radius, uint32_t samples) {
  Tex n(ZTAppTexture2D_Create(nullptr, w, h, ZTAPP_TEXTURE2D_RGB_F32));
  EXPECT_EQ(ZTAppTexture2D_Ren2D_Depth2Normal(n.get(), heights.get(), scale, radius, samples), 0);
  return n;
}

TEST(ZtDepth2Normal, ConstantFieldIsFlat) {
  const Tex flat = HeightField(8, 8, [](uint32_t, uint32_t) { return 0.7f; });
  const struct { float scale, radius; } cases[] = {{0.5f, 7.4297e-5f}, {10.0f, 0.125f}, {-3.0f, 1.0f}};
  for (const auto& c : cases) {
    const Tex n = Normals(flat, 16, 4, c.scale, c.radius, 1);
    for (uint32_t i = 0; i < 16 * 4; ++i) {
      EXPECT_EQ(F(n.get())[i * 3 + 0], 0.5f);
      EXPECT_EQ(F(n.get())[i * 3 + 1], 0.5f);
      EXPECT_NEAR(F(n.get())[i * 3 + 2], 1.0f, 1e-6f);
    }
  }
}

TEST(ZtDepth2Normal, SlopesTiltTheNormals) {
  // h = u rises to the right: the normal leans left (R below 0.5), G stays 0.5.
  const Tex ramp_u = HeightField(64, 64, [](uint32_t x, uint32_t) { return (x + 0.5f) / 64.0f; });
  const Tex nu = Normals(ramp_u, 64, 64, 1.0f, 1.0f / 64.0f, 1);
  for (uint32_t x = 8; x < 56; x += 8) {
    EXPECT_LT(Px(nu, x, 10)[0], 0.5f);
    EXPECT_NEAR(Px(nu, x, 10)[0], 0.5f - 0.5f / std::sqrt(2.0f), 1e-5f);  // 45 degrees
    EXPECT_NEAR(Px(nu, x, 10)[1], 0.5f, 1e-6f);
  }
  // h rising with v (up the picture): G below 0.5, the surface faces down.
  const Tex ramp_v = HeightField(64, 64, [](uint32_t, uint32_t y) { return y / 64.0f; });
  const Tex nv = Normals(ramp_v, 64, 64, 2.0f, 1.0f / 64.0f, 1);
  EXPECT_LT(Px(nv, 20, 30)[1], 0.5f);
  EXPECT_NEAR(Px(nv, 20, 30)[0], 0.5f, 1e-6f);
  // Radius 0: every cross product vanishes.
  const Tex n0 = Normals(ramp_u, 4, 4, 1.0f, 0.0f, 1);
  for (int i = 0; i < 4 * 4 * 3; ++i) EXPECT_EQ(F(n0.get())[i], 0.5f);
}

TEST(ZtDepth2Normal, NeighboursWrapAround) {
  const Tex raised = HeightField(4, 4, [](uint32_t x, uint32_t) { return x == 0 ? 1.0f : 0.0f; });
  const Tex n = Normals(raised, 4, 4, 1.0f, 0.25f, 1);
  for (uint32_t y = 0; y < 4; ++y) {
    EXPECT_LT(Px(n, 3, y)[0], 0.4f);  // the last column rises towards column 0
    EXPECT_GT(Px(n, 1, y)[0], 0.6f);  // column 1 falls away from it
    EXPECT_EQ(Px(n, 3, y)[0], 1.0f - Px(n, 1, y)[0]);
    EXPECT_NEAR(Px(n, 2, y)[0], 0.5f, 1e-6f);
  }
}

TEST(ZtDepth2Normal, SupersamplingGrid) {
  const Tex bumps = HeightField(8, 8, [](uint32_t x, uint32_t y) { return std::sin(x * 0.9f) * std::cos(y * 1.3f); });
  const Tex s0 = Normals(bumps, 8, 8, 0.5f, 0.1f, 0);
  const Tex s1 = Normals(bumps, 8, 8, 0.5f, 0.1f, 1);
  const Tex s2 = Normals(bumps, 8, 8, 0.5f, 0.1f, 2);
  const Tex s32 = Normals(bumps, 4, 4, 0.5f, 0.1f, 32);
  const Tex s40 = Normals(bumps, 4, 4, 0.5f, 0.1f, 40);
  EXPECT_EQ(std::memcmp(s0->pixels, s1->pixels, 8 * 8 * 12), 0);
  EXPECT_NE(std::memcmp(s1->pixels, s2->pixels, 8 * 8 * 12), 0);
  EXPECT_EQ(std::memcmp(s32->pixels, s40->pixels, 4 * 4 * 12), 0);
  for (int i = 0; i < 8 * 8; ++i) {  // still unit normals after averaging
    const float* p = F(s2.get()) + i * 3;
    const float x = p[0] * 2 - 1, y = p[1] * 2 - 1, z = p[2] * 2 - 1;
    EXPECT_NEAR(x * x + y * y + z * z, 1.0f, 1e-5f);
  }
}

TEST(ZtDepth2Normal, PixelsStayInTheirRange) {
  const Tex flat = HeightField(2, 2, [](uint32_t, uint32_t) { return 0.0f; });
  Tex n(ZTAppTexture2D_Create(nullptr, 4, 4, ZTAPP_TEXTURE2D_RGB_F32));
  float* p = reinterpret_cast<float*>(n->pixels);
  std::fill(p, p + 48, -1.0f);
  __ZTAppTexture2D_Ren2D_Depth2Normal_Pixels(flat.get(), n.get(), 1.0f, 0.1f, 14, 100, 1);
  __ZTAppTexture2D_Ren2D_Depth2Normal_Pixels(flat.get(), n.get(), 1.0f, 0.1f, 16, 5, 1);
  __ZTAppTexture2D_Ren2D_Depth2Normal_Pixels(flat.get(), n.get(), 1.0f, 0.1f, 3, 0, 1);
  for (int i = 0; i < 14 * 3; ++i) ASSERT_EQ(p[i], -1.0f);
  for (int i = 14 * 3; i < 48; i += 3) EXPECT_EQ(p[i], 0.5f);

  _FM3DVEC3_F32 v;
  __ZTAppTexture2D_Ren2D_Depth2Normal_PixClr(flat.get(), &v, 1.0f, 0.1f, 0.3f, 0.6f);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_NEAR(v.z, 1.0f, 1e-6f);
  EXPECT_EQ(ZTAppTexture2D_Ren2D_Depth2Normal(nullptr, flat.get(), 1, 1, 1), -1);
}

// Bilinear grey sample with clamped edges, step by step: p = c * n held in
// [-1, n + 1], the lower tap floor(p - 0.5), weight p - tap - 0.5, both taps
// held in the picture.
float ClampedGry(const _ZTAPP_TEXTURE2D* src, float u, float v) {
  struct Taps {
    int32_t i0, i1;
    float s;
  };
  auto axis = [](float c, uint32_t n) {
    const float p = std::min(std::max(c * float(n), -1.0f), float(n) + 1.0f);
    const int32_t i = int32_t(std::floor(p - 0.5f)), last = int32_t(n) - 1;
    return Taps{std::clamp(i, 0, last), std::clamp(i + 1, 0, last), p - float(i) - 0.5f};
  };
  const Taps x = axis(u, src->width), y = axis(v, src->height);
  const float* f = F(src);
  auto at = [&](int32_t i, int32_t j) { return f[size_t(j) * src->width + size_t(i)]; };
  const float top = at(x.i0, y.i0) + (at(x.i1, y.i0) - at(x.i0, y.i0)) * x.s;
  const float bottom = at(x.i0, y.i1) + (at(x.i1, y.i1) - at(x.i0, y.i1)) * x.s;
  return top + (bottom - top) * y.s;
}

// The normal at (u, v) computed step by step: nine bilinear heights (the
// neighbours r apart along u, rv along v), vectors (du, -dv, dh) with the
// ring's offsets r along both axes, eight face normals around the ring,
// pairwise sums, y negated.
_FM3DVEC3_F32 ReferenceNormal(const _ZTAPP_TEXTURE2D* src, float k, float r, float u, float v, float rv = -1.0f,
                              bool clamp = false) {
  if (rv < 0.0f) rv = r;
  const float side[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}, {0, 0}};
  float h[9];
  for (int i = 0; i < 9; ++i) {
    const float su = u + side[i][0] * r, sv = v + side[i][1] * rv;
    h[i] = k * (clamp ? ClampedGry(src, su, sv) : __ZTAppTexture2D_Tex2D_Gry_f32__(src, su, sv));
  }
  _FM3DVEC3_F32 vec[8];
  for (int i = 0; i < 8; ++i) vec[i] = {side[i][0] * r, -(side[i][1] * r), h[i] - h[8]};
  const int ring[8] = {1, 0, 3, 5, 6, 7, 4, 2};  // (0,-r) (-r,-r) (-r,0) (-r,+r) (0,+r) (+r,+r) (+r,0) (+r,-r)
  _FM3DVEC3_F32 n[8], a, b, s, t, out;
  for (int i = 0; i < 8; ++i) __Vec3GetTriangleNormal_f32(&n[i], &vec[ring[i]], &vec[ring[(i + 1) % 8]]);
  FM3DVec3Add_f32(&s, FM3DVec3Add_f32(&a, &n[0], &n[1]), FM3DVec3Add_f32(&b, &n[2], &n[3]));
  FM3DVec3Add_f32(&t, FM3DVec3Add_f32(&a, &n[4], &n[5]), FM3DVec3Add_f32(&b, &n[6], &n[7]));
  FM3DVec3Normalize_f32(&out, FM3DVec3Add_f32(&out, &s, &t));
  out.y = -out.y;
  return out;
}

TEST(ZtDepth2Normal, FollowsTheWrittenSteps) {
  const Tex bumps = HeightField(13, 11, [](uint32_t x, uint32_t y) {
    return std::sin(x * 0.7f + 0.3f) * std::cos(y * 1.1f) + 0.01f * float(x * y % 7);
  });
  // rv < 0: the v offset is the radius; edges: the wrap-around or clamped borders.
  const struct {
    uint32_t w, h;
    float radius;
    uint32_t g;
    float rv;
    uint32_t edges;
  } cases[] = {{16, 16, 7.4297e-5f, 1, -1, ZTAPP_EDGES_WRAP}, {37, 29, 0.01f, 1, -1, ZTAPP_EDGES_WRAP},
               {5, 3, 0.3f, 1, -1, ZTAPP_EDGES_WRAP},         {7, 9, 0.05f, 3, -1, ZTAPP_EDGES_WRAP},
               {37, 29, 0.1f, 1, -1, ZTAPP_EDGES_CLAMP},      {5, 3, 0.3f, 1, 0.45f, ZTAPP_EDGES_CLAMP},
               {21, 8, 0.02f, 1, 0.0525f, ZTAPP_EDGES_WRAP},  {7, 9, 0.05f, 3, 0.08f, ZTAPP_EDGES_CLAMP},
               {9, 6, 1.0f, 1, 2.5f, ZTAPP_EDGES_CLAMP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " rv " << c.rv << " edges " << c.edges);
    Tex n(ZTAppTexture2D_Create(nullptr, c.w, c.h, ZTAPP_TEXTURE2D_RGB_F32));
    ASSERT_EQ(ZTAppTexture2D_Ren2D_Depth2NormalEx(n.get(), bumps.get(), 0.7f, c.radius, c.rv < 0 ? c.radius : c.rv, c.g,
                                                  c.edges),
              0);
    const bool clamp = c.edges == ZTAPP_EDGES_CLAMP;
    const float inv_w = 1.0f / float(c.w), inv_h = 1.0f / float(c.h);
    for (uint32_t y = 0; y < c.h; ++y)
      for (uint32_t x = 0; x < c.w; ++x) {
        _FM3DVEC3_F32 e{0, 0, 0};
        if (c.g == 1) {
          e = ReferenceNormal(bumps.get(), 0.7f, c.radius, x * inv_w + 0.5f / float(c.w), y * inv_h + 0.5f / float(c.h),
                              c.rv, clamp);
        } else {
          for (uint32_t b = 0; b < c.g; ++b)
            for (uint32_t a = 0; a < c.g; ++a) {
              const _FM3DVEC3_F32 q =
                  ReferenceNormal(bumps.get(), 0.7f, c.radius, x * inv_w + (a + 0.5f) / float(c.g * c.w),
                                  y * inv_h + (b + 0.5f) / float(c.g * c.h), c.rv, clamp);
              FM3DVec3Add_f32(&e, &e, &q);
            }
          FM3DVec3Normalize_f32(&e, &e);
        }
        const float expect[3] = {e.x * 0.5f + 0.5f, e.y * 0.5f + 0.5f, e.z * 0.5f + 0.5f};
        for (int ch = 0; ch < 3; ++ch) {
          if (c.g == 1) ASSERT_EQ(Px(n, x, y)[ch], expect[ch]) << x << "," << y;
          else ASSERT_NEAR(Px(n, x, y)[ch], expect[ch], 1e-6f) << x << "," << y;
        }
      }
  }
}

// The vector kernel against the scalar code, bit for bit: random fields of
// odd and power-of-two sizes, radii that reach across the borders (so the
// taps wrap), supersampling, and slices that start and end inside rows.
TEST(ZtDepth2Normal, VectorKernelMatchesScalarBitForBit) {
  const uint32_t level = ZTAppTexture2D__SimdLevel_Get();
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> height(-2.0f, 3.0f);
  // rv < 0: the v offset is the radius. Clamped edges with radii reaching
  // beyond the borders, and other v offsets, in both edge modes.
  const struct {
    uint32_t sw, sh, dw, dh;
    float scale, radius;
    uint32_t g;
    float rv;
    uint32_t edges;
  } cases[] = {{64, 64, 64, 64, 1.0f, 7.4297e-5f, 1, -1, 0},
               {64, 64, 64, 64, 40.0f, 0.02f, 1, -1, 0},
               {37, 23, 41, 19, 0.7f, 0.3f, 1, -1, 0},
               {16, 16, 64, 32, 2.0f, 0.9f, 1, -1, 0},
               {128, 128, 32, 32, -3.0f, 0.004f, 1, -1, 0},
               {29, 31, 27, 13, 0.5f, 0.05f, 2, -1, 0},
               {16, 8, 24, 9, 1.5f, 0.6f, 3, -1, 0},
               {1, 1, 17, 3, 1.0f, 0.1f, 1, -1, 0},
               {3, 200, 35, 11, 1.0f, 1.0f, 1, -1, 0},
               {64, 64, 64, 64, 40.0f, 0.02f, 1, -1, ZTAPP_EDGES_CLAMP},
               {37, 23, 41, 19, 0.7f, 0.3f, 1, 0.47f, ZTAPP_EDGES_CLAMP},
               {16, 16, 64, 32, 2.0f, 0.9f, 1, 1.8f, ZTAPP_EDGES_CLAMP},
               {29, 31, 27, 13, 0.5f, 0.05f, 2, 0.03f, ZTAPP_EDGES_CLAMP},
               {1, 1, 17, 3, 1.0f, 0.1f, 1, -1, ZTAPP_EDGES_CLAMP},
               {48, 20, 48, 20, 1.0f, 0.01f, 1, 0.024f, ZTAPP_EDGES_WRAP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " g" << c.g << " rv "
                                    << c.rv << " edges " << c.edges);
    const float rv = c.rv < 0 ? c.radius : c.rv;
    const _ZTAPP_DEPTH2NORMAL_JOB job_template{nullptr, nullptr, c.scale, c.radius, c.g, rv, c.edges};
    const Tex src = HeightField(c.sw, c.sh, [&](uint32_t, uint32_t) { return height(rng); });
    Tex vec(ZTAppTexture2D_Create(nullptr, c.dw, c.dh, ZTAPP_TEXTURE2D_RGB_F32));
    Tex ref(ZTAppTexture2D_Create(nullptr, c.dw, c.dh, ZTAPP_TEXTURE2D_RGB_F32));
    const uint32_t n = c.dw * c.dh;
    // Uneven slices: 0 .. 4, 5 .. n / 2 + 2, the rest.
    const uint32_t cuts[] = {0, 5, n / 2 + 3, n};
    for (int i = 0; i < 3; ++i) {
      const uint32_t first = std::min(cuts[i], n), count = std::min(cuts[i + 1], n) - first;
      _ZTAPP_DEPTH2NORMAL_JOB job = job_template;
      job.source = src.get();
      ZTAppTexture2D__SimdLevel_Set(level);
      job.destination = vec.get();
      __ZTAppTexture2D_Ren2D_Depth2Normal_JobPixels(&job, first, count);
      ZTAppTexture2D__SimdLevel_Set(0);
      job.destination = ref.get();
      __ZTAppTexture2D_Ren2D_Depth2Normal_JobPixels(&job, first, count);
    }
    ZTAppTexture2D__SimdLevel_Set(level);
    ASSERT_EQ(std::memcmp(vec->pixels, ref->pixels, size_t(n) * 12), 0);
    // The whole-texture call over the workers gives the same bits too.
    ASSERT_EQ(ZTAppTexture2D_Ren2D_Depth2NormalEx(vec.get(), src.get(), c.scale, c.radius, rv, c.g, c.edges), 0);
    ASSERT_EQ(std::memcmp(vec->pixels, ref->pixels, size_t(n) * 12), 0);
    if (c.rv >= 0 || c.edges != ZTAPP_EDGES_WRAP) continue;
    // The plain entry points are the wrap-around, equal-offset job.
    ASSERT_EQ(ZTAppTexture2D_Ren2D_Depth2Normal(vec.get(), src.get(), c.scale, c.radius, c.g), 0);
    ASSERT_EQ(std::memcmp(vec->pixels, ref->pixels, size_t(n) * 12), 0);
    __ZTAppTexture2D_Ren2D_Depth2Normal_Pixels(src.get(), vec.get(), c.scale, c.radius, 0, n, c.g);
    ASSERT_EQ(std::memcmp(vec->pixels, ref->pixels, size_t(n) * 12), 0);
  }
  if (level == 0) GTEST_SKIP() << "no vector kernel on this processor or build: scalar compared with itself";
}

// Clamped edges read the border pixel beyond it: a ramp along x keeps its
// slope at the left and right borders instead of meeting the opposite side.
TEST(ZtDepth2Normal, ClampedEdgesRepeatTheBorder) {
  const Tex ramp = HeightField(16, 16, [](uint32_t x, uint32_t) { return float(x) / 15.0f; });
  Tex wrap(ZTAppTexture2D_Create(nullptr, 16, 16, ZTAPP_TEXTURE2D_RGB_F32));
  Tex clamp(ZTAppTexture2D_Create(nullptr, 16, 16, ZTAPP_TEXTURE2D_RGB_F32));
  ASSERT_EQ(ZTAppTexture2D_Ren2D_Depth2NormalEx(wrap.get(), ramp.get(), 0.1f, 0.0625f, 0.0625f, 1, ZTAPP_EDGES_WRAP),
            0);
  ASSERT_EQ(ZTAppTexture2D_Ren2D_Depth2NormalEx(clamp.get(), ramp.get(), 0.1f, 0.0625f, 0.0625f, 1, ZTAPP_EDGES_CLAMP),
            0);
  // Inside, both agree; at the borders the wrapped map sees the jump from 1 to 0.
  EXPECT_EQ(std::memcmp(Px(wrap, 5, 5), Px(clamp, 5, 5), 12), 0);
  EXPECT_GT(Px(wrap, 0, 5)[0], 0.5f);
  EXPECT_LT(Px(clamp, 0, 5)[0], 0.5f);
  EXPECT_LT(Px(clamp, 15, 5)[0], 0.5f);
  // Top and bottom rows: constant along y, so flat in y with either mode.
  EXPECT_NEAR(Px(clamp, 7, 0)[1], 0.5f, 1e-6f);
  EXPECT_NEAR(Px(clamp, 7, 15)[1], 0.5f, 1e-6f);
}

// The heights under the normals, step by step: pixel (x, y) of a W x H map
// reads the bilinear sample at the conversion's pixel centre (x * (1 / W) +
// 0.5 / W, y * (1 / H) + 0.5 / H) with the edge mode's taps, unscaled.
TEST(ZtDepth2Normal, CentreHeightsFollowTheWrittenSteps) {
  const Tex bumps = HeightField(13, 11, [](uint32_t x, uint32_t y) {
    return std::sin(x * 0.7f + 0.3f) * std::cos(y * 1.1f) + 0.01f * float(x * y % 7);
  });
  const struct {
    uint32_t w, h, edges;
  } cases[] = {{16, 16, ZTAPP_EDGES_WRAP}, {37, 29, ZTAPP_EDGES_WRAP},  {5, 3, ZTAPP_EDGES_CLAMP},
               {13, 11, ZTAPP_EDGES_WRAP}, {13, 11, ZTAPP_EDGES_CLAMP}, {40, 7, ZTAPP_EDGES_CLAMP},
               {1, 1, ZTAPP_EDGES_WRAP},   {3, 50, ZTAPP_EDGES_WRAP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " edges " << c.edges);
    Tex heights(ZTAppTexture2D_Create(nullptr, c.w, c.h, ZTAPP_TEXTURE2D_GRY_F32));
    ASSERT_EQ(ZTAppTexture2D_Ren2D_Depth2NormalHeights(heights.get(), bumps.get(), c.edges), 0);
    const float inv_w = 1.0f / float(c.w), inv_h = 1.0f / float(c.h);
    for (uint32_t y = 0; y < c.h; ++y)
      for (uint32_t x = 0; x < c.w; ++x) {
        const float u = x * inv_w + 0.5f / float(c.w), v = y * inv_h + 0.5f / float(c.h);
        const float want = c.edges == ZTAPP_EDGES_CLAMP ? ClampedGry(bumps.get(), u, v)
                                                        : __ZTAppTexture2D_Tex2D_Gry_f32__(bumps.get(), u, v);
        ASSERT_EQ(F(heights.get())[y * c.w + x], want) << x << "," << y;
      }
  }
  // Slices that start and end inside rows give the same bits, clipped to the map.
  Tex whole(ZTAppTexture2D_Create(nullptr, 37, 29, ZTAPP_TEXTURE2D_GRY_F32));
  ASSERT_EQ(ZTAppTexture2D_Ren2D_Depth2NormalHeights(whole.get(), bumps.get(), ZTAPP_EDGES_CLAMP), 0);
  std::vector<float> slice(100, -7.0f);
  __ZTAppTexture2D_Ren2D_Depth2NormalHeights_Pixels(bumps.get(), 37, 29, ZTAPP_EDGES_CLAMP, 50, 60, slice.data());
  EXPECT_EQ(std::memcmp(slice.data(), F(whole.get()) + 50, 60 * sizeof(float)), 0);
  EXPECT_EQ(slice[60], -7.0f);
  __ZTAppTexture2D_Ren2D_Depth2NormalHeights_Pixels(bumps.get(), 37, 29, ZTAPP_EDGES_CLAMP, 37 * 29 - 3, 50,
                                                    slice.data());
  EXPECT_EQ(std::memcmp(slice.data(), F(whole.get()) + 37 * 29 - 3, 3 * sizeof(float)), 0);
  EXPECT_EQ(slice[3], F(whole.get())[53]);  // left as the first slice wrote it
  // At the heights' own power-of-two size every centre falls on a pixel.
  const Tex square = HeightField(8, 4, [](uint32_t x, uint32_t y) { return float(x * 3) - float(y * y) * 0.37f; });
  for (uint32_t edges : {ZTAPP_EDGES_WRAP, ZTAPP_EDGES_CLAMP}) {
    Tex same(ZTAppTexture2D_Create(nullptr, 8, 4, ZTAPP_TEXTURE2D_GRY_F32));
    ASSERT_EQ(ZTAppTexture2D_Ren2D_Depth2NormalHeights(same.get(), square.get(), edges), 0);
    EXPECT_EQ(std::memcmp(same->pixels, square->pixels, 8 * 4 * 4), 0);
  }
  // Other formats and null textures: -1, nothing written.
  Tex rgb(ZTAppTexture2D_Create(nullptr, 8, 4, ZTAPP_TEXTURE2D_RGB_F32));
  Tex out = HeightField(8, 4, [](uint32_t, uint32_t) { return -1.0f; });
  EXPECT_EQ(ZTAppTexture2D_Ren2D_Depth2NormalHeights(out.get(), rgb.get(), ZTAPP_EDGES_WRAP), -1);
  EXPECT_EQ(ZTAppTexture2D_Ren2D_Depth2NormalHeights(rgb.get(), square.get(), ZTAPP_EDGES_WRAP), -1);
  EXPECT_EQ(ZTAppTexture2D_Ren2D_Depth2NormalHeights(nullptr, square.get(), ZTAPP_EDGES_WRAP), -1);
  EXPECT_EQ(ZTAppTexture2D_Ren2D_Depth2NormalHeights(out.get(), nullptr, ZTAPP_EDGES_WRAP), -1);
  __ZTAppTexture2D_Ren2D_Depth2NormalHeights_Pixels(rgb.get(), 8, 4, ZTAPP_EDGES_WRAP, 0, 32,
                                                    reinterpret_cast<float*>(out->pixels));
  __ZTAppTexture2D_Ren2D_Depth2NormalHeights_Pixels(nullptr, 8, 4, ZTAPP_EDGES_WRAP, 0, 32,
                                                    reinterpret_cast<float*>(out->pixels));
  for (uint32_t i = 0; i < 32; ++i) ASSERT_EQ(F(out.get())[i], -1.0f);
  for (uint32_t i = 0; i < 96; ++i) ASSERT_EQ(F(rgb.get())[i], 0.0f);
}

TEST(ZtDepth2Normal, NormalizeHeights) {
  const float nan = std::nanf(""), inf = INFINITY;
  const struct {
    std::vector<float> in, out;
  } cases[] = {{{-8.9f, 10.5f, 0.8f, nan}, {0.0f, 1.0f, float((0.8 + 8.9) / 19.4), 0.0f}},
               {{inf, 2.0f, -inf, 4.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
               {{3.0f, 3.0f, nan, 3.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
               {{-3e38f, 3e38f, 0.0f, 3e38f}, {0.0f, 1.0f, 0.5f, 1.0f}}};
  for (const auto& c : cases) {
    size_t i = 0;
    Tex t = HeightField(2, 2, [&](uint32_t, uint32_t) { return c.in[i++]; });
    ASSERT_EQ(ZTAppTexture2D_NormalizeHeights(t.get()), 0);
    for (size_t j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(F(t.get())[j], c.out[j]) << j;
  }
  Tex rgb(ZTAppTexture2D_Create(nullptr, 2, 2, ZTAPP_TEXTURE2D_RGB_F32));
  EXPECT_EQ(ZTAppTexture2D_NormalizeHeights(rgb.get()), -1);
  EXPECT_EQ(ZTAppTexture2D_NormalizeHeights(nullptr), -1);
}

TEST(ZtDepth2Normal, OtherFormatsAreRefusedUntouched) {
  // Blocks big enough for the conversion's own formats, relabelled, so a
  // missing check shows as changed pixels rather than a heap overrun.
  const Tex heights = HeightField(4, 4, [](uint32_t x, uint32_t) { return float(x); });
  const Tex other_src = HeightField(4, 4, [](uint32_t x, uint32_t) { return float(x); });
  other_src->format = ZTAPP_TEXTURE2D_RGB_U8;
  const struct {
    uint32_t dst_format;
    const _ZTAPP_TEXTURE2D* src;
  } cases[] = {
      {ZTAPP_TEXTURE2D_GRY_F32, heights.get()},
      {ZTAPP_TEXTURE2D_RGB_U8, heights.get()},
      {ZTAPP_TEXTURE2D_RGB_F32, other_src.get()},
  };
  for (const auto& c : cases) {
    Tex n(ZTAppTexture2D_Create(nullptr, 4, 4, ZTAPP_TEXTURE2D_RGB_F32));
    n->format = c.dst_format;
    float* p = reinterpret_cast<float*>(n->pixels);
    std::fill(p, p + 48, -1.0f);
    EXPECT_EQ(ZTAppTexture2D_Ren2D_Depth2Normal(n.get(), c.src, 1.0f, 0.25f, 1), -1);
    __ZTAppTexture2D_Ren2D_Depth2Normal_Pixels(c.src, n.get(), 1.0f, 0.25f, 0, 16, 1);
    for (int i = 0; i < 48; ++i) ASSERT_EQ(p[i], -1.0f) << c.dst_format;
  }
  __ZTAppTexture2D_Ren2D_Depth2Normal_Pixels(nullptr, nullptr, 1.0f, 0.25f, 0, 16, 1);
}

TEST(ZtDepth2Normal, VectorHelpers) {
  const _FM3DVEC3_F32 a{2, 0, 0}, b{0, 3, 0};
  _FM3DVEC3_F32 n;
  __Vec3GetTriangleNormal_f32(&n, &a, &b);
  EXPECT_NEAR(n.z, 1.0f, 1e-7f);
  __Vec3GetTriangleNormal_f32(&n, &a, &a);
  EXPECT_EQ(n.x, 0.0f);
  EXPECT_EQ(n.z, 0.0f);
  const _FM3DVEC3_F32 m{-1, 0, 1};
  __Vec3NormalToColor_f32(&n, &m);
  EXPECT_EQ(n.x, 0.0f);
  EXPECT_EQ(n.y, 0.5f);
  EXPECT_EQ(n.z, 1.0f);

  EXPECT_EQ(GetSphereNormal(&n, 0.6f, 0.0f), std::sqrt(1.0f - 0.6f * 0.6f));
  EXPECT_EQ(n.x, 0.6f);
  EXPECT_EQ(GetSphereNormal(&n, 0.8f, 0.8f), 0.0f);
  EXPECT_EQ(n.z, 1.0f);
}

TEST(ZtHemisphere, DepthAndNormals) {
  _ZTAPP_TEXTURE2D *d = nullptr, *nm = nullptr;
  ASSERT_EQ(ZTAppTexture2D_CreateRenderSphereDepthAndNormal(&d, &nm, 1024, 1), 0);
  const Tex depth(d), normal(nm);
  EXPECT_EQ(depth->format, ZTAPP_TEXTURE2D_GRY_F32);
  EXPECT_EQ(normal->format, ZTAPP_TEXTURE2D_RGB_F32);
  const float* dp = F(depth.get());
  EXPECT_NEAR(dp[511 * 1024 + 511], std::sqrt(1.0 - 2.0 / (1024.0 * 1024.0)), 1e-7);
  EXPECT_GT(dp[511 * 1024 + 511], 0.999998f);
  for (uint32_t c : {0u, 1023u, 1023u * 1024u, 1024u * 1024u - 1u}) {
    EXPECT_EQ(dp[c], 0.0f);
    EXPECT_EQ(F(normal.get())[c * 3 + 0], 0.5f);
    EXPECT_EQ(F(normal.get())[c * 3 + 1], 0.5f);
    EXPECT_EQ(F(normal.get())[c * 3 + 2], 1.0f);
  }
  // Normals point away from the centre: left edge to the left, row 0 (the
  // bottom of the picture) downwards.
  EXPECT_LT(Px(normal, 2, 512)[0], 0.1f);
  EXPECT_LT(Px(normal, 512, 2)[1], 0.1f);
  EXPECT_GT(Px(normal, 512, 1021)[1], 0.9f);
}

// Without a normal-map slot only the heights are made, the same bits.
TEST(ZtHemisphere, HeightsAloneEqualTheHeightsMadeWithTheNormalMap) {
  for (const auto& [size, samples] : {std::pair{64u, 1u}, std::pair{37u, 3u}}) {
    _ZTAPP_TEXTURE2D *d = nullptr, *n = nullptr, *alone = nullptr;
    ASSERT_EQ(ZTAppTexture2D_CreateRenderSphereDepthAndNormal(&d, &n, size, samples), 0);
    ASSERT_EQ(ZTAppTexture2D_CreateRenderSphereDepthAndNormal(&alone, nullptr, size, samples), 0);
    const Tex with_normal(d), normal(n), heights(alone);
    EXPECT_EQ(std::memcmp(heights->pixels, with_normal->pixels, size_t{size} * size * 4), 0) << size;
  }
}

TEST(ZtHemisphere, SupersamplingSlotsAndFailures) {
  _ZTAPP_TEXTURE2D *d = nullptr, *n = nullptr;
  ASSERT_EQ(ZTAppTexture2D_CreateRenderSphereDepthAndNormal(&d, nullptr, 8, 40), 0);
  const Tex d40(d);
  ASSERT_EQ(ZTAppTexture2D_CreateRenderSphereDepthAndNormal(&d, nullptr, 8, 16), 0);
  const Tex d16(d);
  EXPECT_EQ(std::memcmp(d40->pixels, d16->pixels, 8 * 8 * 4), 0);  // grid capped at 16
  // The corner pixel straddles the circle: its depth is a partial average.
  EXPECT_GT(F(d16.get())[9], 0.0f);
  EXPECT_LT(F(d16.get())[9], 0.5f);

  EXPECT_EQ(ZTAppTexture2D_CreateRenderSphereDepthAndNormal(nullptr, nullptr, 64, 2), 0);

  _ZTAPP_TEXTURE2D* const sentinel = reinterpret_cast<_ZTAPP_TEXTURE2D*>(0x1);
  d = n = sentinel;
  EXPECT_EQ(ZTAppTexture2D_CreateRenderSphereDepthAndNormal(&d, &n, 0, 1), -1);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(n, nullptr);
  // Too large for byte_size: refused the same way, nothing written.
  d = n = sentinel;
  EXPECT_EQ(ZTAppTexture2D_CreateRenderSphereDepthAndNormal(&d, &n, 40000, 1), -1);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(n, nullptr);
}

}  // namespace
