// AVX2 forms of the preview's chunk kernels: eight pixels per step, each lane
// doing the scalar code's operations in its order (camera transform in double,
// wrap-around samples, material, channel mask, mono and packing). Everything
// after core/zt_simd_avx2.h is compiled for AVX2 and only reached when the
// processor has it; the headers come first so that no inline function shared
// with other files is built with AVX2 instructions.
#include <cstdint>

#include "core/zt_kernels.h"
#include "core/zt_texture.h"
#include "math/fm3d.h"
#include "renderer/zt_d2n_preview_detail.h"

#if defined(__x86_64__) && !defined(KESTRUM_NO_SIMD)
// The vector kernels are compiled only for x86-64 builds without KESTRUM_NO_SIMD; elsewhere the
// four entry points below get empty bodies.
#define ZT_HAVE_PREVIEW_AVX2 1
#include <immintrin.h>
#else
#define ZT_HAVE_PREVIEW_AVX2 0
#endif

namespace zt_preview {

// The build-time constant comes first, so on builds without the kernels the processor level is
// never queried.
bool VectorKernels() { return ZT_HAVE_PREVIEW_AVX2 && ZTAppTexture2D__SimdLevel_Get() >= 1; }

bool VectorSamples(const _ZTAPP_TEXTURE2D* t) {
  if (!t) return false;
  uint64_t channels;
  if (t->format == ZTAPP_TEXTURE2D_GRY_F32) channels = 1;
  else if (t->format == ZTAPP_TEXTURE2D_RGB_F32) channels = 3;
  else return false;
  // Gather indices are signed 32-bit lanes counted in floats, so the product is taken in 64 bits
  // and must fit a positive int32: a 16384 by 16384 RGB texture gives 805,306,368 and passes,
  // while 32768 by 32768 RGB gives 3,221,225,472 and is refused.
  return uint64_t{t->width} * t->height * channels <= 0x7FFFFFFFu;
}

}  // namespace zt_preview

#if !ZT_HAVE_PREVIEW_AVX2

namespace zt_preview {
// In this build VectorKernels always returns false, and these calls write nothing to loc, out or
// keep.
void LocateAvx2(const Frame&, uint32_t, uint32_t, double, Located&) {}
void ShadeAvx2(const Frame&, const _ZTAPP_TEXTURE2D*, bool, const Located&, uint32_t, uint32_t*, Kept*) {}
void ShadeHeightAndNormalAvx2(const Frame&, const Located&, uint32_t, uint32_t*, uint32_t*, Kept&) {}
void ShadeKeptAsMaterialAvx2(const Frame&, const Located&, const Kept&, uint32_t, uint32_t, uint32_t*) {}
}  // namespace zt_preview

#else

#include "core/zt_simd_avx2.h"  // begins the AVX2 target region

namespace zt_preview {
namespace {

using namespace zt_avx2;
using VD = __m256d;

// Lanes below rem (all when rem is 8 or more).
inline VI LaneMask(uint32_t rem) {
  // Signed compare of rem against the lane numbers: rem = 3 gives all-ones in lanes 0, 1 and 2 and
  // zero in lanes 3 to 7.
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(rem)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Loads and stores of the first rem lanes; the others are neither read nor
// written (loaded as 0).
inline V LoadF(const float* p, uint32_t rem) {
  // The masked load touches no memory in masked-off lanes, so a short final block never reads past
  // the end of a chunk array.
  return rem >= 8 ? _mm256_loadu_ps(p) : _mm256_maskload_ps(p, LaneMask(rem));
}
inline void StoreF(float* p, V v, uint32_t rem) {
  if (rem >= 8) _mm256_storeu_ps(p, v);
  else _mm256_maskstore_ps(p, LaneMask(rem), v);
}
inline void StoreWords(uint32_t* p, VI w, uint32_t rem) {
  if (rem >= 8) _mm256_storeu_si256(reinterpret_cast<VI*>(p), w);
  else _mm256_maskstore_epi32(reinterpret_cast<int*>(p), LaneMask(rem), w);
}

// All-ones lanes where the inside flag is set.
inline VI LoadInside(const uint8_t* p, uint32_t rem) {
  // Flag byte j goes to bits 8j to 8j + 7; a short block reads only rem bytes, and the missing
  // lanes stay zero and test as outside.
  uint64_t bytes = 0;
  if (rem >= 8) __builtin_memcpy(&bytes, p, 8);
  else
    for (uint32_t j = 0; j < rem; ++j) bytes |= uint64_t{p[j]} << (8 * j);
  // Any nonzero flag, not just 1, becomes an all-ones lane after the compare.
  const VI flags = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(bytes)));
  return _mm256_cmpgt_epi32(flags, _mm256_setzero_si256());
}

struct Rgb8 {
  V r, g, b;
};

// Float offsets of texel indices o in a texture of C channels.
template <bool kRgb> inline VI Offsets(VI o) { return kRgb ? _mm256_mullo_epi32(o, _mm256_set1_epi32(3)) : o; }

// Bilinear blend of the four taps o00 .. o11 of p (named lanes of Lerp2x2).
inline V Blend4(const float* p, VI o00, VI o01, VI o10, VI o11, const AxisTap8& tx, const AxisTap8& ty) {
  return Lerp2x2(_mm256_i32gather_ps(p, o00, 4), _mm256_i32gather_ps(p, o01, 4), _mm256_i32gather_ps(p, o10, 4),
                 _mm256_i32gather_ps(p, o11, 4), tx.s, ty.s);
}

// The texture's samples at eight (u, v): grey gives (h, h, h).
template <bool kRgb, bool kBilinear> inline Rgb8 Sample8(const _ZTAPP_TEXTURE2D* t, V u, V v) {
  const float* px = reinterpret_cast<const float*>(t->pixels);
  const VI w = _mm256_set1_epi32(static_cast<int32_t>(t->width));
  Rgb8 c;
  if constexpr (!kBilinear) {
    // Row index times width plus column index gives the texel number; Offsets then turns it into
    // the float index of the texel's first channel.
    const VI o =
        Offsets<kRgb>(_mm256_add_epi32(_mm256_mullo_epi32(NearestIndex8(v, t->height), w), NearestIndex8(u, t->width)));
    c.r = _mm256_i32gather_ps(px, o, 4);
    if constexpr (kRgb) {
      // The same offsets from px + 1 and px + 2 reach green and blue, since an RGB texel is three
      // consecutive floats.
      c.g = _mm256_i32gather_ps(px + 1, o, 4);
      c.b = _mm256_i32gather_ps(px + 2, o, 4);
    } else {
      c.g = c.b = c.r;
    }
  } else {
    const AxisTap8 tx = Axis8<false>(u, t->width), ty = Axis8<false>(v, t->height);
    const VI r0 = _mm256_mullo_epi32(ty.i0, w), r1 = _mm256_mullo_epi32(ty.i1, w);
    const VI o00 = Offsets<kRgb>(_mm256_add_epi32(r0, tx.i0)), o01 = Offsets<kRgb>(_mm256_add_epi32(r0, tx.i1));
    // o00 and o01 are the two columns of row i0, o10 and o11 those of row i1; all channels reuse
    // these four offsets and the same weights.
    const VI o10 = Offsets<kRgb>(_mm256_add_epi32(r1, tx.i0)), o11 = Offsets<kRgb>(_mm256_add_epi32(r1, tx.i1));
    c.r = Blend4(px, o00, o01, o10, o11, tx, ty);
    if constexpr (kRgb) {
      c.g = Blend4(px + 1, o00, o01, o10, o11, tx, ty);
      c.b = Blend4(px + 2, o00, o01, o10, o11, tx, ty);
    } else {
      c.g = c.b = c.r;
    }
  }
  return c;
}

// MaterialShader::Shade of eight encoded normals.
inline Rgb8 Material8(const MaterialShader& m, const Rgb8& in) {
  const V one = Set1(1.0f), two = Set1(2.0f), half = Set1(0.5f);
  const V g = m.green_down ? Sub(one, in.g) : in.g;
  const V nx = Sub(Mul(two, in.r), one), ny = Sub(Mul(two, g), one), nz = Sub(Mul(two, in.b), one);
  const V lx = Set1(m.light.x), ly = Set1(m.light.y), lz = Set1(m.light.z);
  const V dot = Add(Add(Mul(nx, lx), Mul(ny, ly)), Mul(nz, lz));
  const V d = Add(Mul(dot, half), half);
  const V rz = Sub(lz, Mul(nz, Mul(two, dot)));  // z of the reflection l - 2 (l . n) n
  // _mm256_min_ps returns its second operand when rz is NaN, so e becomes 1, as the scalar r.z < 0
  // test gives when it fails.
  const V e = Add(_mm256_min_ps(rz, _mm256_setzero_ps()), one);
  // s = (1 - e^2)^16 by four squarings: rz = -0.5 gives e = 0.5, 1 - e^2 = 0.75 and s of about
  // 0.010.
  V s = Sub(one, Mul(e, e));
  s = Mul(s, s);
  s = Mul(s, s);
  s = Mul(s, s);
  s = Mul(s, s);
  // Multiplying by 1 and 0 rather than using d and 0 directly keeps a NaN d as NaN in all three
  // channels.
  const V cx = Mul(d, one), cy = Mul(d, Set1(0.8f)), cz = Mul(d, _mm256_setzero_ps());
  // Each channel moves from c towards white by s, as c + (1 - c) s: s = 0 leaves the gold, s = 1
  // gives 1.
  return {Add(Mul(Sub(one, cx), s), cx), Add(Mul(Sub(one, cy), s), cy), Add(Mul(Sub(one, cz), s), cz)};
}

// Channel mask, mono and the pixel words (bytes B, G, R, 0).
inline VI ToPixel8(const Frame& f, Rgb8 c) {
  const V zero = _mm256_setzero_ps();
  // Bit 0 keeps red, bit 1 green, bit 2 blue; masked channels are zeroed before mono, so they add
  // nothing to the sum.
  if (!(f.channels & 1)) c.r = zero;
  if (!(f.channels & 2)) c.g = zero;
  if (!(f.channels & 4)) c.b = zero;
  // channels = 5 (red and blue) with kept = 2 gives (r + b) / 2 in all three channels.
  if (f.mono) c.r = c.g = c.b = Div(Add(Add(c.r, c.g), c.b), Set1(f.kept));
  return _mm256_or_si256(_mm256_or_si256(ToByte8(c.b), _mm256_slli_epi32(ToByte8(c.g), 8)),
                         _mm256_slli_epi32(ToByte8(c.r), 16));
}

inline VI Background(const Frame& f) { return _mm256_set1_epi32(static_cast<int32_t>(f.background)); }

// One block's pixels: the shaded words where inside, the background elsewhere.
inline void StorePixels(const Frame& f, uint32_t* out, VI inside, const Rgb8& c, uint32_t rem) {
  // blendv_epi8 chooses by byte, but the inside lanes are all-ones or all-zero, so each word comes
  // whole from one side.
  StoreWords(out, _mm256_blendv_epi8(Background(f), ToPixel8(f, c), inside), rem);
}

template <bool kRgb, bool kBilinear, bool kMaterial>
void ShadeChunk(const Frame& f, const _ZTAPP_TEXTURE2D* t, const Located& loc, uint32_t n, uint32_t* out, Kept* keep) {
  // n = 100 gives twelve full blocks and a masked last one with rem = 4.
  for (uint32_t i = 0; i < n; i += 8) {
    const uint32_t rem = n - i;
    const VI inside = LoadInside(loc.inside + i, rem);
    // A block with no inside lane skips sampling only when keep is absent; with keep every lane is
    // sampled, so keep is written for the whole range.
    if (!keep && _mm256_testz_si256(inside, inside)) {
      StoreWords(out + i, Background(f), rem);
      continue;
    }
    Rgb8 c = Sample8<kRgb, kBilinear>(t, LoadF(loc.u + i, rem), LoadF(loc.v + i, rem));
    // Raw samples are stored before material lighting, so keep holds texture values and not the
    // lit colour.
    if (keep) {
      StoreF(keep->r + i, c.r, rem);
      StoreF(keep->g + i, c.g, rem);
      StoreF(keep->b + i, c.b, rem);
    }
    if constexpr (kMaterial) c = Material8(f.material, c);
    StorePixels(f, out + i, inside, c, rem);
  }
}

template <bool kBilinear>
void HeightAndNormal(const Frame& f, const Located& loc, uint32_t n, uint32_t* out_height, uint32_t* out_normal,
                     Kept& keep) {
  const _ZTAPP_TEXTURE2D* ht = f.height;
  const _ZTAPP_TEXTURE2D* nt = f.normal;
  const float* hp = reinterpret_cast<const float*>(ht->pixels);
  const float* np = reinterpret_cast<const float*>(nt->pixels);
  // Both textures are indexed with the normal texture's size, so the height texture must have the
  // same width and height.
  const VI w = _mm256_set1_epi32(static_cast<int32_t>(nt->width));
  for (uint32_t i = 0; i < n; i += 8) {
    const uint32_t rem = n - i;
    const VI inside = LoadInside(loc.inside + i, rem);
    const V u = LoadF(loc.u + i, rem), v = LoadF(loc.v + i, rem);
    V h;
    Rgb8 c;
    if constexpr (kBilinear) {
      const AxisTap8 tx = Axis8<false>(u, nt->width), ty = Axis8<false>(v, nt->height);
      const VI r0 = _mm256_mullo_epi32(ty.i0, w), r1 = _mm256_mullo_epi32(ty.i1, w);
      const VI o00 = _mm256_add_epi32(r0, tx.i0), o01 = _mm256_add_epi32(r0, tx.i1);
      const VI o10 = _mm256_add_epi32(r1, tx.i0), o11 = _mm256_add_epi32(r1, tx.i1);
      // Height uses the bare texel index, one float per texel; the normal taps are the same
      // indices times 3.
      h = Blend4(hp, o00, o01, o10, o11, tx, ty);
      const VI t00 = Offsets<true>(o00), t01 = Offsets<true>(o01), t10 = Offsets<true>(o10), t11 = Offsets<true>(o11);
      c = {Blend4(np, t00, t01, t10, t11, tx, ty), Blend4(np + 1, t00, t01, t10, t11, tx, ty),
           Blend4(np + 2, t00, t01, t10, t11, tx, ty)};
    } else {
      const VI o = _mm256_add_epi32(_mm256_mullo_epi32(NearestIndex8(v, nt->height), w), NearestIndex8(u, nt->width));
      const VI o3 = Offsets<true>(o);
      h = _mm256_i32gather_ps(hp, o, 4);
      c = {_mm256_i32gather_ps(np, o3, 4), _mm256_i32gather_ps(np + 1, o3, 4), _mm256_i32gather_ps(np + 2, o3, 4)};
    }
    // keep is written for every lane, inside or not, whatever the inside flags.
    StorePixels(f, out_height + i, inside, Rgb8{h, h, h}, rem);
    StoreF(keep.r + i, c.r, rem);
    StoreF(keep.g + i, c.g, rem);
    StoreF(keep.b + i, c.b, rem);
    StorePixels(f, out_normal + i, inside, c, rem);
  }
}

}  // namespace

void LocateAvx2(const Frame& f, uint32_t sx, uint32_t n, double sy, Located& loc) {
  const _FM3DMATRIX3X3_F64& m = f.to_object;
  // (x, y, 1) times the matrix, column by column in index order, then divided
  // by the weight; a zero weight gives NaN.
  const VD y0 = _mm256_set1_pd(sy * m.m10), y1 = _mm256_set1_pd(sy * m.m11), y2 = _mm256_set1_pd(sy * m.m12);
  const VD m00 = _mm256_set1_pd(m.m00), m01 = _mm256_set1_pd(m.m01), m02 = _mm256_set1_pd(m.m02);
  const VD m20 = _mm256_set1_pd(m.m20), m21 = _mm256_set1_pd(m.m21), m22 = _mm256_set1_pd(m.m22);
  const VD zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  const VD nan = _mm256_set1_pd(__builtin_nan("")), sign = _mm256_set1_pd(-0.0);
  const VD limit = _mm256_set1_pd(static_cast<double>(f.inside_limit));
  const VD steps = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
  for (uint32_t i = 0; i < n; i += 8) {
    const uint32_t rem = n - i;
    __m128 u4[2], v4[2];
    uint32_t bits = 0;
    for (uint32_t q = 0; q < 2; ++q) {
      // Camera x of the four lanes of half q, in double: sx = 10, i = 8, q = 1 gives 22, 23, 24
      // and 25.
      const VD x = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(sx) + static_cast<double>(i + 4 * q)), steps);
      const VD wt = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, m02), y2), m22);
      const VD k = _mm256_div_pd(one, wt);
      // Ordered compare: only an exact zero weight is flagged, and those lanes are forced to NaN
      // whatever 1 / 0 produced.
      const VD flat = _mm256_cmp_pd(wt, zero, _CMP_EQ_OQ);
      VD u = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, m00), y0), m20), k);
      VD v = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, m01), y1), m21), k);
      u = _mm256_blendv_pd(u, nan, flat);
      v = _mm256_blendv_pd(v, nan, flat);
      // Clearing the sign bit gives |u - 0.5|: limit 0.5 keeps u in [0, 1], limit 1.5 in [-1, 2];
      // NaN fails the ordered compare and is outside.
      const VD in_u = _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(u, half)), limit, _CMP_LE_OQ);
      const VD in_v = _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(v, half)), limit, _CMP_LE_OQ);
      // Each half adds four bits at 4q, so bit j of bits is lane j of the block.
      bits |= static_cast<uint32_t>(_mm256_movemask_pd(_mm256_and_pd(in_u, in_v))) << (4 * q);
      // The inside test is made in double; u and v are rounded to float only afterwards.
      u4[q] = _mm256_cvtpd_ps(u);
      v4[q] = _mm256_cvtpd_ps(v);
    }
    StoreF(loc.u + i, _mm256_set_m128(u4[1], u4[0]), rem);
    StoreF(loc.v + i, _mm256_set_m128(v4[1], v4[0]), rem);
    const uint32_t lanes = rem < 8 ? rem : 8;
    // Only the first rem flags are written, matching the masked stores of u and v.
    for (uint32_t j = 0; j < lanes; ++j) loc.inside[i + j] = static_cast<uint8_t>((bits >> j) & 1);
  }
}

void ShadeAvx2(const Frame& f, const _ZTAPP_TEXTURE2D* t, bool material, const Located& loc, uint32_t n, uint32_t* out,
               Kept* keep) {
  // Any format other than RGB_F32 is read as one float per texel, so t must pass VectorSamples.
  const bool rgb = t->format == ZTAPP_TEXTURE2D_RGB_F32;
  // Bits 4 = RGB, 2 = bilinear, 1 = material: a grey bilinear material pass is kind 3, and default
  // takes kind 7.
  const uint32_t kind = (rgb ? 4u : 0u) | (f.bilinear ? 2u : 0u) | (material ? 1u : 0u);
  switch (kind) {
    case 0: return ShadeChunk<false, false, false>(f, t, loc, n, out, keep);
    case 1: return ShadeChunk<false, false, true>(f, t, loc, n, out, keep);
    case 2: return ShadeChunk<false, true, false>(f, t, loc, n, out, keep);
    case 3: return ShadeChunk<false, true, true>(f, t, loc, n, out, keep);
    case 4: return ShadeChunk<true, false, false>(f, t, loc, n, out, keep);
    case 5: return ShadeChunk<true, false, true>(f, t, loc, n, out, keep);
    case 6: return ShadeChunk<true, true, false>(f, t, loc, n, out, keep);
    default: return ShadeChunk<true, true, true>(f, t, loc, n, out, keep);
  }
}

void ShadeHeightAndNormalAvx2(const Frame& f, const Located& loc, uint32_t n, uint32_t* out_height,
                              uint32_t* out_normal, Kept& keep) {
  if (f.bilinear) HeightAndNormal<true>(f, loc, n, out_height, out_normal, keep);
  else HeightAndNormal<false>(f, loc, n, out_height, out_normal, keep);
}

void ShadeKeptAsMaterialAvx2(const Frame& f, const Located& loc, const Kept& kept, uint32_t from, uint32_t n,
                             uint32_t* out) {
  for (uint32_t i = 0; i < n; i += 8) {
    // Kept samples and inside flags are read at from + i while out is written at i: from = 32, n =
    // 16 reads entries 32 to 47 into out[0] to out[15].
    const uint32_t rem = n - i, k = from + i;
    const Rgb8 c{LoadF(kept.r + k, rem), LoadF(kept.g + k, rem), LoadF(kept.b + k, rem)};
    StorePixels(f, out + i, LoadInside(loc.inside + k, rem), Material8(f.material, c), rem);
  }
}

}  // namespace zt_preview

#include "core/zt_simd_avx2_end.h"

#endif
