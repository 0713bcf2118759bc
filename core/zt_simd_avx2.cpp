// AVX2 forms of the image core's kernels and the run-time level switch.
// Everything after core/zt_simd_avx2.h is compiled for AVX2 and only reached
// when the processor has it; the headers come first so that no inline
// function shared with other files is built with AVX2 instructions.
#include <atomic>
#include <cstdint>

#include "core/zt_simd.h"
#include "core/zt_texture.h"
#include "core/zt_texture_detail.h"

#if defined(__x86_64__) && !defined(KESTRUM_NO_SIMD)
// With AVX2 kernels unavailable, HardwareLevel below returns 0, so the level can never rise above
// 0 and SimdAvx2 stays false; the stubs further down only satisfy the linker.
#define ZT_HAVE_AVX2_KERNELS 1
#include <immintrin.h>
#else
#define ZT_HAVE_AVX2_KERNELS 0
#endif

namespace {

// Probes the running processor, not the build target: 1 when it reports AVX2, else 0.
// __builtin_cpu_init must come before __builtin_cpu_supports because this can run during static
// initialisation, before the compiler's own setup of that data.
uint32_t HardwareLevel() {
#if ZT_HAVE_AVX2_KERNELS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? 1u : 0u;
#else
  return 0;
#endif
}

// The function-local static is initialised once, on first use and thread-safely, from the hardware
// probe. Relaxed loads and stores suffice because only this one value is exchanged; no other data
// is published through it.
std::atomic<uint32_t>& Level() {
  static std::atomic<uint32_t> level{HardwareLevel()};
  return level;
}

}  // namespace

uint32_t ZTAppTexture2D__SimdLevel_Get() { return Level().load(std::memory_order_relaxed); }

// Requests are clamped to what the processor has. Asking for 1 on a machine without AVX2 stores
// and returns 0; asking for 0 always succeeds, which lets tests force the scalar path. The return
// value is the level actually in force.
uint32_t ZTAppTexture2D__SimdLevel_Set(uint32_t level) {
  const uint32_t l = level < HardwareLevel() ? level : HardwareLevel();
  Level().store(l, std::memory_order_relaxed);
  return l;
}

namespace zt_detail {
bool SimdAvx2() { return ZTAppTexture2D__SimdLevel_Get() >= 1; }
}  // namespace zt_detail

#if !ZT_HAVE_AVX2_KERNELS

namespace zt_detail {
// These empty bodies are never reached through SimdAvx2, because the level here is held at 0.
void Depth2NormalRowAvx2(const Depth2NormalRowJob&, float, uint32_t, uint32_t, float*) {}
void FloatRowToBgrxAvx2(const float*, uint8_t*, uint32_t) {}
}  // namespace zt_detail

#else

#include "core/zt_simd_avx2.h"  // begins the AVX2 target region

namespace zt_detail {
namespace {

using namespace zt_avx2;

// Bilinear grey samples of eight columns between two rows (as GryAt).
inline V Gry8(const float* r0, const float* r1, const AxisTap8& tx, float ty_s) {
  V c0, c1, c2, c3;
  // run is non-negative only when the eight left taps are consecutive columns and each right tap
  // is the next column. Four unaligned loads then fetch the same values as the gathers.
  if (tx.run >= 0) {  // plain loads where the columns are consecutive
    c0 = _mm256_loadu_ps(r0 + tx.run);
    c1 = _mm256_loadu_ps(r0 + tx.run + 1);
    c2 = _mm256_loadu_ps(r1 + tx.run);
    c3 = _mm256_loadu_ps(r1 + tx.run + 1);
  } else {
    // The gathers use scale 4 because the indices count floats, not bytes.
    c0 = _mm256_i32gather_ps(r0, tx.i0, 4);
    c1 = _mm256_i32gather_ps(r0, tx.i1, 4);
    c2 = _mm256_i32gather_ps(r1, tx.i0, 4);
    c3 = _mm256_i32gather_ps(r1, tx.i1, 4);
  }
  return zt_avx2::Lerp2x2(c0, c1, c2, c3, tx.s, Set1(ty_s));
}

struct Vec8 {
  V x, y, z;
};

// normalize(v): v * 1 / (|v| + 1e-16), the length as sqrt((x x + y y) + z z).
inline Vec8 Normalize8(const Vec8& v) {
  // The sum is grouped as (xx + yy) + zz, and the 1e-16 keeps a zero vector from dividing by zero:
  // that vector comes back as zero.
  const V len = _mm256_sqrt_ps(Add(Add(Mul(v.x, v.x), Mul(v.y, v.y)), Mul(v.z, v.z)));
  const V inv = Div(Set1(1.0f), Add(len, Set1(1e-16f)));
  return {Mul(v.x, inv), Mul(v.y, inv), Mul(v.z, inv)};
}

inline Vec8 Sum8(const Vec8& a, const Vec8& b) { return {Add(a.x, b.x), Add(a.y, b.y), Add(a.z, b.z)}; }

// One ring vector: x and y are the same in every lane, z is per lane.
struct RingVec {
  float x, y;
  V z;
};

// normalize(a x b) of two ring vectors.
inline Vec8 Face8(const RingVec& a, const RingVec& b) {
  Vec8 c;
  // This is the cross product. Its z part uses only the x and y values that are shared by every
  // lane, so it is computed once as a scalar and broadcast.
  c.x = Sub(Mul(Set1(a.y), b.z), Mul(a.z, Set1(b.y)));
  c.y = Sub(Mul(a.z, Set1(b.x)), Mul(Set1(a.x), b.z));
  c.z = Set1(a.x * b.y - a.y * b.x);
  return Normalize8(c);
}

// The unit normal at eight u coordinates of one v (as NormalAt).
template <bool kClamp> inline Vec8 NormalAt8(const _ZTAPP_TEXTURE2D* src, float k, float r, float rv, V u, float v) {
  const uint32_t w = src->width, h = src->height;
  // Nine bilinear heights are taken at u − r, u, u + r and v − rv, v, v + rv, each scaled by k.
  const AxisTap8 xm = Axis8<kClamp>(Sub(u, Set1(r)), w), x0 = Axis8<kClamp>(u, w),
                 xp = Axis8<kClamp>(Add(u, Set1(r)), w);
  const AxisTap ym = EdgeAxis<kClamp>(v - rv, h), y0 = EdgeAxis<kClamp>(v, h), yp = EdgeAxis<kClamp>(v + rv, h);
  // Row offsets are computed in size_t, so i × w cannot wrap at 32 bits on large textures.
  const float* px = reinterpret_cast<const float*>(src->pixels);
  auto row = [&](uint32_t i) { return px + static_cast<size_t>(i) * w; };
  const float *m0 = row(ym.i0), *m1 = row(ym.i1);
  const float *c0 = row(y0.i0), *c1 = row(y0.i1);
  const float *p0 = row(yp.i0), *p1 = row(yp.i1);
  const V vk = Set1(k);
  const V h_mm = Mul(vk, Gry8(m0, m1, xm, ym.s));
  const V h_0m = Mul(vk, Gry8(m0, m1, x0, ym.s));
  const V h_pm = Mul(vk, Gry8(m0, m1, xp, ym.s));
  const V h_m0 = Mul(vk, Gry8(c0, c1, xm, y0.s));
  const V h_p0 = Mul(vk, Gry8(c0, c1, xp, y0.s));
  const V h_mp = Mul(vk, Gry8(p0, p1, xm, yp.s));
  const V h_0p = Mul(vk, Gry8(p0, p1, x0, yp.s));
  const V h_pp = Mul(vk, Gry8(p0, p1, xp, yp.s));
  const V h_00 = Mul(vk, Gry8(c0, c1, x0, y0.s));
  const float nr = -r, z = 0.0f;
  // The ring visits the eight neighbours in order around the centre. Each vector is the
  // neighbour's offset paired with its height minus the centre height. Rows at v − rv get y = +r,
  // and the result's y is negated at the end. The zero offsets are written as z and −z, so their
  // signs reach the products as written.
  const RingVec ring[8] = {{z, -nr, Sub(h_0m, h_00)}, {nr, -nr, Sub(h_mm, h_00)}, {nr, -z, Sub(h_m0, h_00)},
                           {nr, -r, Sub(h_mp, h_00)}, {z, -r, Sub(h_0p, h_00)},   {r, -r, Sub(h_pp, h_00)},
                           {r, -z, Sub(h_p0, h_00)},  {r, -nr, Sub(h_pm, h_00)}};
  Vec8 n[8];
  // Consecutive ring vectors give eight face normals. The wrap (i + 1) & 7 pairs the last vector
  // with the first. The normals are summed in the fixed grouping ((0+1)+(2+3)) + ((4+5)+(6+7)), on
  // which the bitwise match relies.
  for (int i = 0; i < 8; ++i) n[i] = Face8(ring[i], ring[(i + 1) & 7]);
  const Vec8 s = Sum8(Sum8(n[0], n[1]), Sum8(n[2], n[3]));
  const Vec8 t = Sum8(Sum8(n[4], n[5]), Sum8(n[6], n[7]));
  Vec8 out = Normalize8(Sum8(s, t));
  out.y = Neg(out.y);
  return out;
}

// Eight encoded normals to R, G, B triples.
inline void Store8(float* dst, const Vec8& n) {
  // Each component goes from [−1, 1] to [0, 1] as n × 0.5 + 0.5. The results are staged in aligned
  // arrays and then interleaved, because dst holds packed R, G, B triples.
  const V half = Set1(0.5f);
  alignas(32) float r[8], g[8], b[8];
  _mm256_store_ps(r, Add(Mul(n.x, half), half));
  _mm256_store_ps(g, Add(Mul(n.y, half), half));
  _mm256_store_ps(b, Add(Mul(n.z, half), half));
  for (int i = 0; i < 8; ++i) {
    dst[i * 3 + 0] = r[i];
    dst[i * 3 + 1] = g[i];
    dst[i * 3 + 2] = b[i];
  }
}

template <bool kClamp>
void Depth2NormalRow(const Depth2NormalRowJob& job, float v0, uint32_t x, uint32_t blocks, float* dst) {
  const VI lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (uint32_t blk = 0; blk < blocks; ++blk, x += 8, dst += 24) {
    // The lane columns are x .. x + 7, and u0 = column × inv_w. The int-to-float conversion is
    // exact while columns stay below 2^24.
    const VI xs = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(x)), lane);
    const V u0 = Mul(_mm256_cvtepi32_ps(xs), Set1(job.inv_w));
    Vec8 n;
    // With g = 1, one sample is taken at u0 + half_su, v0 + half_sv. Otherwise a g × g grid is
    // sampled at odd multiples of the half steps: with g = 2, the offsets are 1 and 3 times
    // half_su (and half_sv). The sum is scaled by inv_g2 and renormalised.
    if (job.g == 1) {
      n = NormalAt8<kClamp>(job.source, job.height_scale, job.radius, job.radius_v, Add(u0, Set1(job.half_su)),
                            v0 + job.half_sv);
    } else {
      Vec8 sum{_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
      for (uint32_t b = 0; b < job.g; ++b) {
        const float v = v0 + static_cast<float>(2 * b + 1) * job.half_sv;
        for (uint32_t a = 0; a < job.g; ++a) {
          const V u = Add(u0, Set1(static_cast<float>(2 * a + 1) * job.half_su));
          sum = Sum8(sum, NormalAt8<kClamp>(job.source, job.height_scale, job.radius, job.radius_v, u, v));
        }
      }
      const V inv = Set1(job.inv_g2);
      n = Normalize8({Mul(sum.x, inv), Mul(sum.y, inv), Mul(sum.z, inv)});
    }
    Store8(dst, n);
  }
}

}  // namespace

void Depth2NormalRowAvx2(const Depth2NormalRowJob& job, float v0, uint32_t x, uint32_t blocks, float* dst) {
  // The edge mode is chosen once per call, so the template removes that branch from every sample.
  if (job.clamp) Depth2NormalRow<true>(job, v0, x, blocks, dst);
  else Depth2NormalRow<false>(job, v0, x, blocks, dst);
}

void FloatRowToBgrxAvx2(const float* rgb, uint8_t* bgrx, uint32_t blocks) {
  // Each block is eight pixels: 24 input floats and 32 output bytes.
  for (uint32_t blk = 0; blk < blocks; ++blk, rgb += 24, bgrx += 32) {
    alignas(32) int32_t b[24];
    // Three vectors of eight channel values are converted. A vector may span pixel boundaries,
    // which is harmless because ToByte8 treats every channel alike. The results lie in 0 .. 255,
    // so the byte casts below lose nothing.
    for (int j = 0; j < 3; ++j)
      _mm256_store_si256(reinterpret_cast<VI*>(b + j * 8), ToByte8(_mm256_loadu_ps(rgb + j * 8)));
    for (int x = 0; x < 8; ++x) {
      bgrx[x * 4 + 0] = static_cast<uint8_t>(b[x * 3 + 2]);
      bgrx[x * 4 + 1] = static_cast<uint8_t>(b[x * 3 + 1]);
      bgrx[x * 4 + 2] = static_cast<uint8_t>(b[x * 3 + 0]);
      bgrx[x * 4 + 3] = 0;
    }
  }
}

}  // namespace zt_detail

#include "core/zt_simd_avx2_end.h"

#endif
