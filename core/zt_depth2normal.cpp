// Height-to-normal conversion and the default hemisphere height field.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/zt_simd.h"
#include "core/zt_texture.h"
#include "core/zt_texture_detail.h"
#include "math/fm3d.h"

using namespace zt_detail;

namespace {
// The cross product of a and b is written into out and then normalized in place, so the result is
// a unit vector; swapping a and b flips its direction.
ZT_KERNEL _FM3DVEC3_F32* TriangleNormal(_FM3DVEC3_F32* out, const _FM3DVEC3_F32* a, const _FM3DVEC3_F32* b) {
  return FM3DVec3Normalize_f32(out, FM3DVec3Cross_f32(out, a, b));
}
}  // namespace

_FM3DVEC3_F32* __Vec3GetTriangleNormal_f32(_FM3DVEC3_F32* out, const _FM3DVEC3_F32* a, const _FM3DVEC3_F32* b) {
  return TriangleNormal(out, a, b);
}

// Maps each component from [-1, 1] onto [0, 1]. For example, -1 becomes 0, 0 becomes 0.5 and 1
// becomes 1, which is the same encoding Depth2NormalPixels writes inline.
_FM3DVEC3_F32* __Vec3NormalToColor_f32(_FM3DVEC3_F32* out, const _FM3DVEC3_F32* n) {
  *out = {n->x * 0.5f + 0.5f, n->y * 0.5f + 0.5f, n->z * 0.5f + 0.5f};
  return out;
}

namespace {

// The unit normal at (u, v): eight triangles fanned around the centre over
// the neighbours r apart along u and rv apart along v (r in the ring's own
// units either way, as if the pixels were square), their face normals
// averaged. The v offset enters with its sign flipped, so the ring below runs
// counter-clockwise seen from +z; the y of the result is negated on output.
template <bool kClamp>
ZT_KERNEL _FM3DVEC3_F32 NormalAt(const _ZTAPP_TEXTURE2D* src, float k, float r, float rv, float u, float v) {
  // Each sample's axis taps depend on its own u or v only: three of each.
  const uint32_t w = src->width, h = src->height;
  // Three taps per axis: centre, minus and plus the offset. The kClamp argument picks the edge
  // rule for taps that land outside the texture, which the callers set from ZTAPP_EDGES_CLAMP.
  const AxisTap xm = EdgeAxis<kClamp>(u - r, w), x0 = EdgeAxis<kClamp>(u, w), xp = EdgeAxis<kClamp>(u + r, w);
  const AxisTap ym = EdgeAxis<kClamp>(v - rv, h), y0 = EdgeAxis<kClamp>(v, h), yp = EdgeAxis<kClamp>(v + rv, h);
  // Heights are scaled by k before they are differenced, so k sets the steepness. With k = 0 every
  // dh is 0, every face normal points along +z, and the result is (0, 0, 1).
  const float h_mm = k * GryAt(src, xm, ym);
  const float h_0m = k * GryAt(src, x0, ym);
  const float h_pm = k * GryAt(src, xp, ym);
  const float h_m0 = k * GryAt(src, xm, y0);
  const float h_p0 = k * GryAt(src, xp, y0);
  const float h_mp = k * GryAt(src, xm, yp);
  const float h_0p = k * GryAt(src, x0, yp);
  const float h_pp = k * GryAt(src, xp, yp);
  const float h_00 = k * GryAt(src, x0, y0);
  // nr holds -r so the ring table can write signed offsets. The second component of each entry is
  // already -dv.
  const float nr = -r, z = 0.0f;
  // Ring: (0,-r) (-r,-r) (-r,0) (-r,+r) (0,+r) (+r,+r) (+r,0) (+r,-r), as (du, -dv, dh).
  const _FM3DVEC3_F32 ring[8] = {{z, -nr, h_0m - h_00}, {nr, -nr, h_mm - h_00}, {nr, -z, h_m0 - h_00},
                                 {nr, -r, h_mp - h_00}, {z, -r, h_0p - h_00},   {r, -r, h_pp - h_00},
                                 {r, -z, h_p0 - h_00},  {r, -nr, h_pm - h_00}};
  _FM3DVEC3_F32 n[8];
  // Each face uses two neighbouring ring vectors. The (i + 1) & 7 turns 7 back into 0, which
  // closes the fan with the triangle from the last entry to the first.
  for (int i = 0; i < 8; ++i) TriangleNormal(&n[i], &ring[i], &ring[(i + 1) & 7]);
  _FM3DVEC3_F32 a, b, s, t;
  // The eight face normals are summed in a fixed pairwise order. Float addition is not
  // associative, so changing this order can change the low bits of the results.
  FM3DVec3Add_f32(&s, FM3DVec3Add_f32(&a, &n[0], &n[1]), FM3DVec3Add_f32(&b, &n[2], &n[3]));
  FM3DVec3Add_f32(&t, FM3DVec3Add_f32(&a, &n[4], &n[5]), FM3DVec3Add_f32(&b, &n[6], &n[7]));
  _FM3DVEC3_F32 out;
  // Normalizing the sum gives the same direction as normalizing the average, so there is no divide
  // by 8.
  FM3DVec3Normalize_f32(&out, FM3DVec3Add_f32(&out, &s, &t));
  out.y = -out.y;
  return out;
}

// Fills destination pixels first .. first + count - 1, counted row-major, with three floats each.
// The normal is encoded into [0, 1] per component.
template <bool kClamp> void Depth2NormalPixels(const _ZTAPP_DEPTH2NORMAL_JOB& job, uint32_t first, uint32_t count) {
  const _ZTAPP_TEXTURE2D* source = job.source;
  _ZTAPP_TEXTURE2D* destination = job.destination;
  const float height_scale = job.height_scale, radius = job.radius;
  // Any negative radius_v falls back to radius, which gives square offsets.
  const float radius_v = job.radius_v < 0.0f ? radius : job.radius_v;
  // A samples value of 0 is treated as 1, and it is capped at 32, so each pixel costs at most 32 x
  // 32 = 1024 NormalAt calls.
  const uint32_t g = job.samples == 0 ? 1 : std::min<uint32_t>(job.samples, 32);
  const uint32_t w = destination->width;
  // A non-zero map_height lets the destination hold a band of rows of a taller map. Then v is
  // measured against the full map height, and rows are offset by first_row.
  const uint32_t h = job.map_height ? job.map_height : destination->height;
  // total counts destination pixels only, without first_row; any part of the range past it is
  // dropped.
  const uint64_t total = static_cast<uint64_t>(w) * destination->height;
  if (count == 0 || first >= total) return;
  // The sum is taken in 64 bits, so first + count cannot wrap. For example, first = 0xFFFFFFF0
  // with count = 0x20 still clips to total.
  const uint64_t end = std::min<uint64_t>(total, static_cast<uint64_t>(first) + count);
  const float inv_w = 1.0f / static_cast<float>(w);
  const float inv_h = 1.0f / static_cast<float>(h);
  // Subsample a sits at u0 + (2a + 1) * half_su, the centre of the a-th of g equal slices of the
  // pixel. For g = 2 and w = 4, half_su = 1/16, and the two subsamples land 1/16 and 3/16 into a
  // pixel 1/4 wide.
  const float half_su = 0.5f / (static_cast<float>(g) * static_cast<float>(w));
  const float half_sv = 0.5f / (static_cast<float>(g) * static_cast<float>(h));
  const float inv_g2 = 1.0f / static_cast<float>(g * g);
  float* dst = reinterpret_cast<float*>(destination->pixels);
  // The AVX2 check is made once per call, not once per row.
  const bool simd = SimdAvx2();
  const Depth2NormalRowJob row_job{source, height_scale, radius,  radius_v, kClamp ? 1u : 0u,
                                   g,      inv_w,        half_su, half_sv,  inv_g2};
  // The start position is decoded from the linear index. The row is shifted by first_row into map
  // rows, while i keeps indexing the destination.
  uint32_t x = static_cast<uint32_t>(first % w);
  uint32_t y = static_cast<uint32_t>(first / w) + job.first_row;
  for (uint64_t i = first; i < end;) {
    const float v0 = static_cast<float>(y) * inv_h;
    // A row ends either at the end of the current row or at the end of the range, whichever comes
    // first.
    const uint64_t row_end = std::min<uint64_t>(end, i + (w - x));
    if (simd) {
      // Whole blocks of eight pixels of this row in vector lanes, the rest below.
      const uint32_t blocks = static_cast<uint32_t>((row_end - i) / 8);
      Depth2NormalRowAvx2(row_job, v0, x, blocks, dst + i * 3);
      i += uint64_t(blocks) * 8;
      x += blocks * 8;
    }
    for (; i < row_end; ++i, ++x) {
      const float u0 = static_cast<float>(x) * inv_w;
      _FM3DVEC3_F32 n;
      // With g = 1 the single sample is the pixel centre, the same point as a = b = 0 in the loop
      // below. This branch skips the sum and the renormalization.
      if (g == 1) {
        n = NormalAt<kClamp>(source, height_scale, radius, radius_v, u0 + half_su, v0 + half_sv);
      } else {
        _FM3DVEC3_F32 sum{0.0f, 0.0f, 0.0f};
        for (uint32_t b = 0; b < g; ++b) {
          const float v = v0 + static_cast<float>(2 * b + 1) * half_sv;
          for (uint32_t a = 0; a < g; ++a) {
            const float u = u0 + static_cast<float>(2 * a + 1) * half_su;
            const _FM3DVEC3_F32 s = NormalAt<kClamp>(source, height_scale, radius, radius_v, u, v);
            FM3DVec3Add_f32(&sum, &sum, &s);
          }
        }
        // The mean of unit normals is shorter than 1, so it is normalized again. Only the
        // direction is kept.
        sum = {sum.x * inv_g2, sum.y * inv_g2, sum.z * inv_g2};
        FM3DVec3Normalize_f32(&n, &sum);
      }
      float* p = dst + i * 3;
      p[0] = n.x * 0.5f + 0.5f;
      p[1] = n.y * 0.5f + 0.5f;
      p[2] = n.z * 0.5f + 0.5f;
    }
    // Only the first row can start mid-row; every later row starts at x = 0.
    x = 0;
    ++y;
  }
}

}  // namespace

// A single sample at (u, v) with wrap edges, using radius along both axes.
_FM3DVEC3_F32* __ZTAppTexture2D_Ren2D_Depth2Normal_PixClr(const _ZTAPP_TEXTURE2D* source, _FM3DVEC3_F32* out,
                                                          float height_scale, float radius, float u, float v) {
  *out = NormalAt<false>(source, height_scale, radius, radius, u, v);
  return out;
}

// The checks run for every range, and any job with a null pointer or the wrong formats is skipped
// silently.
void __ZTAppTexture2D_Ren2D_Depth2Normal_JobPixels(const _ZTAPP_DEPTH2NORMAL_JOB* job, uint32_t first, uint32_t count) {
  // Reading heights as floats and writing three floats per pixel is only
  // within the blocks for these two formats.
  if (!job || !job->source || !job->destination || job->source->format != ZTAPP_TEXTURE2D_GRY_F32 ||
      job->destination->format != ZTAPP_TEXTURE2D_RGB_F32)
    return;
  // Any edges value other than ZTAPP_EDGES_CLAMP wraps.
  if (job->edges == ZTAPP_EDGES_CLAMP) Depth2NormalPixels<true>(*job, first, count);
  else Depth2NormalPixels<false>(*job, first, count);
}

void __ZTAppTexture2D_Ren2D_Depth2Normal_Pixels(const _ZTAPP_TEXTURE2D* source, _ZTAPP_TEXTURE2D* destination,
                                                float height_scale, float radius, uint32_t first, uint32_t count,
                                                uint32_t samples) {
  const _ZTAPP_DEPTH2NORMAL_JOB job{source, destination, height_scale, radius, samples};
  __ZTAppTexture2D_Ren2D_Depth2Normal_JobPixels(&job, first, count);
}

// A thread callback that passes its range to the checked entry above; it always returns 0.
int32_t ____ZTAppTexture2D_Ren2D_Depth2Normal_ThreadFn____(_ZTAPP_REN2D_THREAD_ITEM* item) {
  __ZTAppTexture2D_Ren2D_Depth2Normal_JobPixels(static_cast<const _ZTAPP_DEPTH2NORMAL_JOB*>(item->job), item->first,
                                                item->count);
  return 0;
}

int32_t ZTAppTexture2D_Ren2D_Depth2NormalEx(_ZTAPP_TEXTURE2D* destination, const _ZTAPP_TEXTURE2D* source,
                                            float height_scale, float radius, float radius_v, uint32_t samples,
                                            uint32_t edges) {
  // Null textures or the wrong formats return -1 before any thread is started.
  if (!destination || !source) return -1;
  if (source->format != ZTAPP_TEXTURE2D_GRY_F32 || destination->format != ZTAPP_TEXTURE2D_RGB_F32) return -1;
  _ZTAPP_DEPTH2NORMAL_JOB job{source, destination, height_scale, radius, samples, radius_v, edges};
  // The whole pixel count of the destination is handed to the threaded runner. Each item carries
  // its own first and count.
  return __ZTAppTexture2D_Ren2D_MultiThread__(____ZTAppTexture2D_Ren2D_Depth2Normal_ThreadFn____, &job,
                                              destination->width * destination->height);
}

// Uses wrap edges and the same radius along u and v.
int32_t ZTAppTexture2D_Ren2D_Depth2Normal(_ZTAPP_TEXTURE2D* destination, const _ZTAPP_TEXTURE2D* source,
                                          float height_scale, float radius, uint32_t samples) {
  return ZTAppTexture2D_Ren2D_Depth2NormalEx(destination, source, height_scale, radius, radius, samples,
                                             ZTAPP_EDGES_WRAP);
}

namespace {

// The centre tap of NormalAt for pixels first .. first + count - 1 of a
// w x h map, unscaled, from out on.
template <bool kClamp>
void CentreHeights(const _ZTAPP_TEXTURE2D* source, uint32_t w, uint32_t h, uint32_t first, uint32_t count, float* out) {
  // The end is clipped to the w x h map. A first value past the map makes the loop run zero times
  // rather than return early.
  const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(w) * h, static_cast<uint64_t>(first) + count);
  const float inv_w = 1.0f / static_cast<float>(w), inv_h = 1.0f / static_cast<float>(h);
  // Half-pixel offsets put each tap at the pixel centre. This matches the h_00 tap that
  // Depth2NormalPixels samples when g = 1.
  const float half_su = 0.5f / static_cast<float>(w), half_sv = 0.5f / static_cast<float>(h);
  for (uint64_t i = first; i < end; ++i) {
    // Decoded straight from the index, with no first_row here.
    const uint32_t x = static_cast<uint32_t>(i % w), y = static_cast<uint32_t>(i / w);
    const float u = static_cast<float>(x) * inv_w + half_su;
    const float v = static_cast<float>(y) * inv_h + half_sv;
    *out++ = GryAt(source, EdgeAxis<kClamp>(u, source->width), EdgeAxis<kClamp>(v, source->height));
  }
}

// Writes one float per pixel into the destination at offset item->first. It goes through the
// checked public entry, so the format test repeats for each item.
int32_t CentreHeightsThreadFn(_ZTAPP_REN2D_THREAD_ITEM* item) {
  const auto* job = static_cast<const _ZTAPP_DEPTH2NORMAL_JOB*>(item->job);
  _ZTAPP_TEXTURE2D* dst = job->destination;
  __ZTAppTexture2D_Ren2D_Depth2NormalHeights_Pixels(job->source, dst->width, dst->height, job->edges, item->first,
                                                    item->count, reinterpret_cast<float*>(dst->pixels) + item->first);
  return 0;
}

}  // namespace

void __ZTAppTexture2D_Ren2D_Depth2NormalHeights_Pixels(const _ZTAPP_TEXTURE2D* source, uint32_t width, uint32_t height,
                                                       uint32_t edges, uint32_t first, uint32_t count, float* out) {
  // A zero width or height would make inv_w or inv_h divide by zero, so it is rejected here.
  if (!source || source->format != ZTAPP_TEXTURE2D_GRY_F32 || width == 0 || height == 0) return;
  if (edges == ZTAPP_EDGES_CLAMP) CentreHeights<true>(source, width, height, first, count, out);
  else CentreHeights<false>(source, width, height, first, count, out);
}

int32_t ZTAppTexture2D_Ren2D_Depth2NormalHeights(_ZTAPP_TEXTURE2D* destination, const _ZTAPP_TEXTURE2D* source,
                                                 uint32_t edges) {
  if (!destination || !source) return -1;
  if (source->format != ZTAPP_TEXTURE2D_GRY_F32 || destination->format != ZTAPP_TEXTURE2D_GRY_F32) return -1;
  // Only source, destination and edges are read by CentreHeightsThreadFn. The other fields are
  // fillers.
  _ZTAPP_DEPTH2NORMAL_JOB job{source, destination, 1.0f, 0.0f, 1, -1.0f, edges};
  return __ZTAppTexture2D_Ren2D_MultiThread__(CentreHeightsThreadFn, &job, destination->width * destination->height);
}

// Rescales the finite heights linearly onto [0, 1], so the lowest becomes 0 and the highest
// becomes 1. Infinities and NaNs become 0.
int32_t ZTAppTexture2D_NormalizeHeights(_ZTAPP_TEXTURE2D* texture) {
  if (!texture || texture->format != ZTAPP_TEXTURE2D_GRY_F32) return -1;
  float* p = reinterpret_cast<float*>(texture->pixels);
  const size_t n = static_cast<size_t>(texture->width) * texture->height;
  // lo and hi start at the infinities so that any finite value replaces them. If nothing is
  // finite, hi > lo fails and the span is 0.
  float lo = INFINITY, hi = -INFINITY;
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(p[i])) continue;
    lo = std::min(lo, p[i]);
    hi = std::max(hi, p[i]);
  }
  // The span in double: max - min of finite floats can overflow a float.
  const double span = hi > lo ? static_cast<double>(hi) - static_cast<double>(lo) : 0.0;
  for (size_t i = 0; i < n; ++i) {
    const float f = p[i];
    // A span of 0 (a constant map, or no finite values) sets every pixel to 0. For example, with
    // lo = 2 and hi = 6, f = 3 maps to 0.25.
    p[i] = span > 0.0 && std::isfinite(f)
               ? static_cast<float>((static_cast<double>(f) - static_cast<double>(lo)) / span)
               : 0.0f;
  }
  // Returns 0 even for an empty texture.
  return 0;
}

// ---- hemisphere ------------------------------------------------------------------------

float GetSphereNormal(_FM3DVEC3_F32* out, float x, float y) {
  // Points outside the unit disk get a flat (0, 0, 1) and height 0. Points exactly on the circle
  // give z = 0.
  if (x * x + y * y > 1.0f) {
    *out = {0.0f, 0.0f, 1.0f};
    return 0.0f;
  }
  const float z = std::sqrt(1.0f - x * x - y * y);
  *out = {x, y, z};
  return z;
}

// Renders a hemisphere over [-1, 1] x [-1, 1] across size x size pixels. Each pixel is
// supersampled on a g x g grid.
int32_t ZTAppTexture2D_CreateRenderSphereDepthAndNormal(_ZTAPP_TEXTURE2D** out_depth, _ZTAPP_TEXTURE2D** out_normal,
                                                        uint32_t size, uint32_t samples) {
  // A normal map nobody takes is not made (the heights do not depend on it).
  _ZTAPP_TEXTURE2D* depth = ZTAppTexture2D_Create(nullptr, size, size, ZTAPP_TEXTURE2D_GRY_F32);
  _ZTAPP_TEXTURE2D* normal = out_normal ? ZTAppTexture2D_Create(nullptr, size, size, ZTAPP_TEXTURE2D_RGB_F32) : nullptr;
  // On failure, every slot the caller gave is set to null and -1 is returned.
  if (!depth || (out_normal && !normal)) {
    // Size 0 or no memory: nothing is made, both slots say so.
    ZTAppTexture2D_Release(depth);
    ZTAppTexture2D_Release(normal);
    if (out_depth) *out_depth = nullptr;
    if (out_normal) *out_normal = nullptr;
    return -1;
  }
  // Here samples are capped at 16, whereas Depth2NormalPixels caps them at 32.
  const uint32_t g = samples == 0 ? 1 : std::min<uint32_t>(samples, 16);
  const float fg = static_cast<float>(g), fs = static_cast<float>(size);
  const float g2 = static_cast<float>(g * g);
  float* dp = reinterpret_cast<float*>(depth->pixels);
  float* np = normal ? reinterpret_cast<float*>(normal->pixels) : nullptr;
  for (uint32_t y = 0; y < size; ++y) {
    for (uint32_t x = 0; x < size; ++x) {
      _FM3DVEC3_F32 nsum{0.0f, 0.0f, 0.0f};
      float dsum = 0.0f;
      for (uint32_t b = 0; b < g; ++b) {
        // This is the centre of subsample b, mapped into [-1, 1]. For example, with size = 2, g =
        // 1 and y = 0: (0.5 / 1 + 0) / 2 * 2 - 1 = -0.5.
        const float py = ((static_cast<float>(b) + 0.5f) / fg + static_cast<float>(y)) / fs * 2.0f - 1.0f;
        for (uint32_t a = 0; a < g; ++a) {
          const float px = ((static_cast<float>(a) + 0.5f) / fg + static_cast<float>(x)) / fs * 2.0f - 1.0f;
          // q is negative only outside the disk.
          const float q = 1.0f - (px * px + py * py);
          if (q >= 0.0f) {
            const float z = std::sqrt(q);
            nsum = {nsum.x + px, nsum.y + py, nsum.z + z};
            dsum = dsum + z;
          } else {
            // A subsample outside the disk adds a straight-up normal but zero height. Edge pixels
            // therefore blend toward flat, and their depth fades.
            nsum = {nsum.x + 0.0f, nsum.y + 0.0f, nsum.z + 1.0f};
          }
        }
      }
      const size_t i = static_cast<size_t>(y) * size + x;
      // The depth is the mean over all g * g subsamples, with those outside the disk counting as
      // 0.
      dp[i] = dsum / g2;
      if (!np) continue;
      _FM3DVEC3_F32 n{nsum.x / g2, nsum.y / g2, nsum.z / g2};
      // Renormalized after averaging, then encoded into [0, 1].
      FM3DVec3Normalize_f32(&n, &n);
      _FM3DVEC3_F32 c;
      __Vec3NormalToColor_f32(&c, &n);
      np[i * 3 + 0] = c.x;
      np[i * 3 + 1] = c.y;
      np[i * 3 + 2] = c.z;
    }
  }
  // A depth map the caller does not take is released; it was still needed while the normals were
  // computed.
  if (out_depth) *out_depth = depth;
  else ZTAppTexture2D_Release(depth);
  if (out_normal) *out_normal = normal;
  return 0;
}
