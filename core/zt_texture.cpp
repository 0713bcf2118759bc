// Texture creation, sampling, the resampling renders, the per-pixel thread
// dispatcher and the mip chain.
#include "core/zt_texture.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/zt_colour_detail.h"
#include "core/zt_texture_detail.h"
#include "math/fm3d.h"

using namespace zt_detail;

// ---- creation -----------------------------------------------------------------

_ZTAPP_TEXTURE2D* ZTAppTexture2D_Create(_ZTAPP_TEXTURE2D** out, uint32_t width, uint32_t height, uint32_t format) {
  // A zero dimension is refused before any size arithmetic.
  if (width == 0 || height == 0) return nullptr;
  // byte_size is 32 bits: refuse what it cannot describe. The pixel count
  // fits 64 bits, its product with the pixel size may not, so compare first.
  const uint64_t pixel_count = static_cast<uint64_t>(width) * height;
  const uint64_t bytes_per_pixel = ZTAppTexture2D_FormatBytesPerPixel(format);
  const uint64_t room = std::numeric_limits<uint32_t>::max() - sizeof(_ZTAPP_TEXTURE2D);
  // An unknown format has zero bytes per pixel, which skips this check and allocates only the
  // header. For example, 65536 × 65536 at 12 bytes per pixel is 2^32 pixels, far above room / 12,
  // so it is refused.
  if (bytes_per_pixel != 0 && pixel_count > room / bytes_per_pixel) return nullptr;
  const uint64_t bytes = sizeof(_ZTAPP_TEXTURE2D) + pixel_count * bytes_per_pixel;
  auto* t = static_cast<_ZTAPP_TEXTURE2D*>(ZT_CAlloc(1, bytes));
  if (!t) return nullptr;
  t->byte_size = static_cast<uint32_t>(bytes);
  t->width = width;
  t->height = height;
  t->format = format;
  // out is written only on success; after a failure it keeps its previous value.
  if (out) *out = t;
  return t;
}

void ZTAppTexture2D_Release(_ZTAPP_TEXTURE2D* texture) { ZT_MFree(texture); }

// ---- sampling -------------------------------------------------------------------

uint32_t __Negative_Mod__(uint32_t a, uint32_t b) { return NegativeMod(a, b); }

float __Lerp2x2_Gry_f32__(float c0, float c1, float c2, float c3, float s, float t) {
  return Lerp2x2(c0, c1, c2, c3, s, t);
}

float* __Lerp2x2_RGB_f32__(float* out3, const float* c0, const float* c1, const float* c2, const float* c3, float s,
                           float t) {
  // Blending into a local array first lets out3 overlap any corner without corrupting the corners
  // still to be read.
  float r[3];
  for (int c = 0; c < 3; ++c) r[c] = Lerp2x2(c0[c], c1[c], c2[c], c3[c], s, t);
  std::memcpy(out3, r, sizeof r);
  return out3;
}

float* __Lerp2x2_RGB_u8__(float* out3, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, const uint8_t* c3,
                          float s, float t) {
  for (int c = 0; c < 3; ++c) {
    const float v = Lerp2x2(c0[c], c1[c], c2[c], c3[c], s, t);
    // The divide by 255 happens in double and is then rounded to float; ByteScale further down
    // reproduces exactly this value.
    out3[c] = static_cast<float>(static_cast<double>(v) * (1.0 / 255.0));
  }
  return out3;
}

float __ZTAppTexture2D_Tex2D_Gry_f32__(const _ZTAPP_TEXTURE2D* texture, float u, float v) {
  return SampleGry(texture, u, v);
}
float* __ZTAppTexture2D_Tex2D_RGB_f32__(const _ZTAPP_TEXTURE2D* texture, float* out3, float u, float v) {
  Bilinear<3, float>(texture, u, v, out3);
  return out3;
}
float* __ZTAppTexture2D_Tex2D_RGB_u8__(const _ZTAPP_TEXTURE2D* texture, float* out3, float u, float v) {
  Bilinear<3, uint8_t>(texture, u, v, out3);
  return out3;
}

static size_t NearestOffset(const _ZTAPP_TEXTURE2D* t, float u, float v) {
  // The offset is row × width + column, computed in size_t so large textures do not wrap at 32
  // bits.
  return static_cast<size_t>(NearestIndex(v, t->height)) * t->width + NearestIndex(u, t->width);
}

float __ZTAppTexture2D_Tex2D_Fast_Gry_f32__(const _ZTAPP_TEXTURE2D* texture, float u, float v) {
  float g;
  // memcpy reads the float out of the byte buffer without alignment or aliasing assumptions.
  std::memcpy(&g, texture->pixels + NearestOffset(texture, u, v) * 4, 4);
  return g;
}
float* __ZTAppTexture2D_Tex2D_Fast_RGB_f32__(const _ZTAPP_TEXTURE2D* texture, float* out3, float u, float v) {
  std::memcpy(out3, texture->pixels + NearestOffset(texture, u, v) * 12, 12);
  return out3;
}
float* __ZTAppTexture2D_Tex2D_Fast_RGB_u8__(const _ZTAPP_TEXTURE2D* texture, float* out3, float u, float v) {
  const uint8_t* p = texture->pixels + NearestOffset(texture, u, v) * 3;
  const _ZT_RGB_U8 c{p[0], p[1], p[2]};
  _ZT_RGB_F32 f;
  ZT_Clr_RGB_U8_to_RGB_F32(&f, &c);
  out3[0] = f.r;
  out3[1] = f.g;
  out3[2] = f.b;
  return out3;
}

float* ZTAppTexture2D_Tex2D_f32(const _ZTAPP_TEXTURE2D* texture, float* out4, float u, float v) {
  if (!texture) return nullptr;
  SampleRGBA(texture, u, v, out4);
  return out4;
}

float* ZTAppTexture2D_Tex2D_Fast_f32(const _ZTAPP_TEXTURE2D* texture, float* out4, float u, float v) {
  if (!texture) return nullptr;
  // Known formats get alpha 1. An unknown format returns all four channels as 0, alpha included.
  switch (texture->format) {
    case ZTAPP_TEXTURE2D_GRY_F32:
      out4[0] = out4[1] = out4[2] = __ZTAppTexture2D_Tex2D_Fast_Gry_f32__(texture, u, v);
      break;
    case ZTAPP_TEXTURE2D_RGB_F32: __ZTAppTexture2D_Tex2D_Fast_RGB_f32__(texture, out4, u, v); break;
    case ZTAPP_TEXTURE2D_RGB_U8: __ZTAppTexture2D_Tex2D_Fast_RGB_u8__(texture, out4, u, v); break;
    default: out4[0] = out4[1] = out4[2] = out4[3] = 0.0f; return out4;
  }
  out4[3] = 1.0f;
  return out4;
}

float* ZTAppTexture2D_Tex2D_Filter_f32(const _ZTAPP_TEXTURE2D* texture, float* out4, float u, float v, int32_t filter) {
  // Only filter 1 samples bilinearly; every other value samples the nearest pixel.
  return filter == 1 ? ZTAppTexture2D_Tex2D_f32(texture, out4, u, v)
                     : ZTAppTexture2D_Tex2D_Fast_f32(texture, out4, u, v);
}

// ---- dispatcher ---------------------------------------------------------------------

void __ZTAppTexture2D_Ren2D_Split__(_ZTAPP_REN2D_THREAD_ITEM* items, uint32_t workers, uint32_t n) {
  // The remainder goes to the first slices. For example, n = 10 over 4 workers gives counts 3, 3,
  // 2, 2 starting at 0, 3, 6, 8. When n is below the worker count, the trailing slices are empty.
  const uint32_t q = n / workers, r = n % workers;
  uint32_t first = 0;
  for (uint32_t i = 0; i < workers; ++i) {
    items[i].first = first;
    items[i].count = q + (i < r ? 1 : 0);
    first += items[i].count;
  }
}

namespace {
// The thread entry takes a single pointer, so the function and its slice travel together. The
// starts table must outlive every thread, which is why it is freed only after the joins.
struct WorkerStart {
  ZTAPP_REN2D_THREAD_FN fn;
  _ZTAPP_REN2D_THREAD_ITEM* item;
};
int32_t RunWorker(void* arg) {
  auto* s = static_cast<WorkerStart*>(arg);
  return s->fn(s->item);
}
}  // namespace

int32_t __ZTAppTexture2D_Ren2D_MultiThread__(ZTAPP_REN2D_THREAD_FN fn, void* job, uint32_t n) {
  return __ZTAppTexture2D_Ren2D_MultiThreadN__(fn, job, n, ZT_Thread_HardwareConcurrency());
}

int32_t __ZTAppTexture2D_Ren2D_MultiThreadN__(ZTAPP_REN2D_THREAD_FN fn, void* job, uint32_t n, uint32_t workers) {
  // Zero workers would divide by zero in the split.
  if (workers == 0) workers = 1;  // the platform could not tell
  auto* items = static_cast<_ZTAPP_REN2D_THREAD_ITEM*>(ZT_CAlloc(workers, sizeof(_ZTAPP_REN2D_THREAD_ITEM)));
  auto* starts = static_cast<WorkerStart*>(ZT_CAlloc(workers, sizeof(WorkerStart)));
  auto* threads = static_cast<ZT_THREAD*>(ZT_CAlloc(workers, sizeof(ZT_THREAD)));
  if (!items || !starts || !threads) {
    // No room for the tables: do the whole range on this thread.
    ZT_MFree(items);
    ZT_MFree(starts);
    ZT_MFree(threads);
    _ZTAPP_REN2D_THREAD_ITEM all{job, 0, n};
    fn(&all);
    return 0;
  }
  __ZTAppTexture2D_Ren2D_Split__(items, workers, n);
  for (uint32_t i = 0; i < workers; ++i) {
    items[i].job = job;
    starts[i] = {fn, &items[i]};
    // A slice whose thread could not be created runs on the calling thread while the threads
    // already started keep working.
    try {
      threads[i] = ZT_Thread_Create(RunWorker, &starts[i]);
    } catch (...) {
      // The platform refused a thread: this slice runs here instead.
      threads[i] = nullptr;
      fn(&items[i]);
    }
  }
  for (uint32_t i = 0; i < workers; ++i) {
    ZT_Thread_Join(threads[i]);
    ZT_Thread_Release(threads[i]);
  }
  ZT_MFree(threads);
  ZT_MFree(starts);
  ZT_MFree(items);
  // Slice results from fn are discarded; 0 is returned whenever the function gets this far.
  return 0;
}

// ---- resampling renders ----------------------------------------------------------------

namespace {

// Stores one sampled colour by destination format.
template <uint32_t DstFmt> ZT_KERNEL void Store(uint8_t* dst, size_t i, const float* c) {
  if constexpr (DstFmt == ZTAPP_TEXTURE2D_GRY_F32) {
    // The luma weights are summed in this grouping. The one-pass grey path below relies on the
    // same order.
    const float g = (c[0] * 0.299f + c[1] * 0.587f) + c[2] * 0.114f;
    std::memcpy(dst + i * 4, &g, 4);
  } else if constexpr (DstFmt == ZTAPP_TEXTURE2D_RGB_F32) {
    std::memcpy(dst + i * 12, c, 12);
  } else {
    uint8_t* p = dst + i * 3;
    // Cv<uint8_t> maps NaN and values below 0 to 0, values above 1 to 255, and truncates v ×
    // 255.99998474121094 otherwise.
    p[0] = Cv<uint8_t>(c[0]);
    p[1] = Cv<uint8_t>(c[1]);
    p[2] = Cv<uint8_t>(c[2]);
  }
}

// Bilinear sample at precomputed taps, by source format.
template <uint32_t SrcFmt>
ZT_KERNEL void SampleAt(const _ZTAPP_TEXTURE2D* src, const AxisTap& tx, const AxisTap& ty, float* c) {
  if constexpr (SrcFmt == ZTAPP_TEXTURE2D_GRY_F32) {
    c[0] = c[1] = c[2] = GryAt(src, tx, ty);
  } else if constexpr (SrcFmt == ZTAPP_TEXTURE2D_RGB_F32) {
    BilinearAt<3, float>(src, tx, ty, c);
  } else if constexpr (SrcFmt == ZTAPP_TEXTURE2D_RGB_U8) {
    BilinearAt<3, uint8_t>(src, tx, ty, c);
  } else {
    c[0] = c[1] = c[2] = 0.0f;  // unknown source format samples as zero
  }
}

// Bilinear sample at (u, v), by source format.
template <uint32_t SrcFmt> ZT_KERNEL void Sample(const _ZTAPP_TEXTURE2D* src, float u, float v, float* c) {
  SampleAt<SrcFmt>(src, BilinearAxis(u, src->width), BilinearAxis(v, src->height), c);
}

// Without a matrix u depends on the column only and v on the row only, so
// the taps of every column are worked out once per slice (the same
// arithmetic as per pixel) and the pixel loop only blends.
template <uint32_t SrcFmt, uint32_t DstFmt>
bool RenderSliceByTaps(const _ZTAPP_RENDER_JOB& job, uint32_t first, uint64_t end) {
  _ZTAPP_TEXTURE2D* dst = job.destination;
  const _ZTAPP_TEXTURE2D* src = job.source;
  const uint32_t w = dst->width;
  // The column table covers only the columns the slice touches. For example, with w = 100, first =
  // 150 and end = 180, the slice lies in row 1 and needs columns 50 .. 79, which is 30 entries. A
  // slice spanning rows needs the full width.
  const uint64_t rows_from = first / w, rows_to = (end - 1) / w;
  const uint32_t x_from = rows_from == rows_to ? first % w : 0;
  const uint32_t x_to = rows_from == rows_to ? static_cast<uint32_t>((end - 1) % w) + 1 : w;
  auto* cols = static_cast<AxisTap*>(ZT_MAlloc(uint64_t(x_to - x_from) * sizeof(AxisTap)));
  // Returning false sends RenderSlice to its per-pixel loop, which gives the same results.
  if (!cols) return false;
  const float inv_w = 1.0f / static_cast<float>(w);
  const float inv_h = 1.0f / static_cast<float>(dst->height);
  for (uint32_t x = x_from; x < x_to; ++x)
    cols[x - x_from] = BilinearAxis((static_cast<float>(x) + 0.5f) * inv_w, src->width);
  uint32_t x = static_cast<uint32_t>(first % w);
  uint32_t y = static_cast<uint32_t>(first / w);
  for (uint64_t i = first; i < end; ++y, x = 0) {
    const AxisTap ty = BilinearAxis((static_cast<float>(y) + 0.5f) * inv_h, src->height);
    // The row ends at whichever comes first: the end of the slice or the end of the destination
    // row.
    const uint64_t row_end = std::min<uint64_t>(end, i + (w - x));
    for (; i < row_end; ++i, ++x) {
      float c[3];
      SampleAt<SrcFmt>(src, cols[x - x_from], ty, c);
      Store<DstFmt>(dst->pixels, static_cast<size_t>(i), c);
    }
  }
  ZT_MFree(cols);
  return true;
}

template <uint32_t SrcFmt, uint32_t DstFmt, bool WithMatrix>
void RenderSlice(const _ZTAPP_RENDER_JOB& job, uint32_t first, uint32_t count) {
  _ZTAPP_TEXTURE2D* dst = job.destination;
  const uint32_t w = dst->width, h = dst->height;
  const uint64_t total = static_cast<uint64_t>(w) * h;
  // Slices starting beyond the picture, and empty slices, do nothing; end is clamped to the pixel
  // count.
  if (first >= total || count == 0) return;
  const uint64_t end = std::min<uint64_t>(total, static_cast<uint64_t>(first) + count);
  if constexpr (!WithMatrix) {
    if (RenderSliceByTaps<SrcFmt, DstFmt>(job, first, end)) return;
    // no room for the column table: per pixel below
  }
  const float inv_w = 1.0f / static_cast<float>(w);
  const float inv_h = 1.0f / static_cast<float>(h);
  uint32_t x = static_cast<uint32_t>(first % w);
  uint32_t y = static_cast<uint32_t>(first / w);
  for (uint64_t i = first; i < end; ++i) {
    // Coordinates are pixel centres in [0, 1]. When a matrix is given, it maps them before
    // sampling.
    _FM3DVEC2_F32 uv{(static_cast<float>(x) + 0.5f) * inv_w, (static_cast<float>(y) + 0.5f) * inv_h};
    if constexpr (WithMatrix) FM3DVec2TransformCoord3x3_f32(&uv, &uv, job.matrix);
    float c[3];
    Sample<SrcFmt>(job.source, uv.x, uv.y, c);
    Store<DstFmt>(dst->pixels, static_cast<size_t>(i), c);
    if (++x == w) {
      x = 0;
      ++y;
    }
  }
}

template <uint32_t SrcFmt, bool WithMatrix>
void RenderSliceTo(const _ZTAPP_RENDER_JOB& job, uint32_t first, uint32_t count) {
  switch (job.destination->format) {
    // Every source and destination pair gets its own instantiation, so the pixel loops contain no
    // format branches.
    case ZTAPP_TEXTURE2D_GRY_F32: return RenderSlice<SrcFmt, ZTAPP_TEXTURE2D_GRY_F32, WithMatrix>(job, first, count);
    case ZTAPP_TEXTURE2D_RGB_F32: return RenderSlice<SrcFmt, ZTAPP_TEXTURE2D_RGB_F32, WithMatrix>(job, first, count);
    case ZTAPP_TEXTURE2D_RGB_U8: return RenderSlice<SrcFmt, ZTAPP_TEXTURE2D_RGB_U8, WithMatrix>(job, first, count);
    default: return;  // a destination of another format is left untouched
  }
}

template <bool WithMatrix> void RenderSliceFrom(const _ZTAPP_RENDER_JOB& job, uint32_t first, uint32_t count) {
  switch (job.source->format) {
    case ZTAPP_TEXTURE2D_GRY_F32: return RenderSliceTo<ZTAPP_TEXTURE2D_GRY_F32, WithMatrix>(job, first, count);
    case ZTAPP_TEXTURE2D_RGB_F32: return RenderSliceTo<ZTAPP_TEXTURE2D_RGB_F32, WithMatrix>(job, first, count);
    case ZTAPP_TEXTURE2D_RGB_U8: return RenderSliceTo<ZTAPP_TEXTURE2D_RGB_U8, WithMatrix>(job, first, count);
    // An unknown source format is instantiated as format 0, which samples zeros that are still
    // stored into the destination.
    default: return RenderSliceTo<0, WithMatrix>(job, first, count);
  }
}

}  // namespace

int32_t ____ZTAppTexture2D_RenderCamera3x3_ThreadFn____(_ZTAPP_REN2D_THREAD_ITEM* item) {
  const auto* job = static_cast<const _ZTAPP_RENDER_JOB*>(item->job);
  // Each slice checks the job again because it can also be called directly, outside
  // ZTAppTexture2D_RenderCamera3x3.
  if (!job->destination || !job->source) return -1;
  if (job->matrix) RenderSliceFrom<true>(*job, item->first, item->count);
  else RenderSliceFrom<false>(*job, item->first, item->count);
  return 0;
}

int32_t ZTAppTexture2D_RenderCamera3x3(_ZTAPP_TEXTURE2D* destination, const _FM3DMATRIX3X3_F32* matrix,
                                       const _ZTAPP_TEXTURE2D* source) {
  if (!destination || !source) return -1;
  // job can live on the stack because the dispatcher joins every thread before it returns.
  _ZTAPP_RENDER_JOB job{destination, matrix, source};
  return __ZTAppTexture2D_Ren2D_MultiThread__(____ZTAppTexture2D_RenderCamera3x3_ThreadFn____, &job,
                                              destination->width * destination->height);
}

int32_t ZTAppTexture2D_Render(_ZTAPP_TEXTURE2D* destination, const _ZTAPP_TEXTURE2D* source) {
  return ZTAppTexture2D_RenderCamera3x3(destination, nullptr, source);
}

_ZTAPP_TEXTURE2D* ZTAppTexture2D_CreateRenderCamera3x3(_ZTAPP_TEXTURE2D** out, uint32_t width, uint32_t height,
                                                       uint32_t format, const _FM3DMATRIX3X3_F32* matrix,
                                                       const _ZTAPP_TEXTURE2D* source) {
  if (!source) return nullptr;
  _ZTAPP_TEXTURE2D* t = ZTAppTexture2D_Create(nullptr, width, height, format);
  if (!t) return nullptr;
  // The render's result is not checked; t is returned once its allocation has succeeded.
  ZTAppTexture2D_RenderCamera3x3(t, matrix, source);
  if (out) *out = t;
  return t;
}

_ZTAPP_TEXTURE2D* ZTAppTexture2D_CreateRender(_ZTAPP_TEXTURE2D** out, uint32_t width, uint32_t height, uint32_t format,
                                              const _ZTAPP_TEXTURE2D* source) {
  return ZTAppTexture2D_CreateRenderCamera3x3(out, width, height, format, nullptr, source);
}

// ---- mip chain ---------------------------------------------------------------------------

uint32_t __RoundToPowerOf2(uint32_t n) {
  if (n == 0) return 0;
  // The bits below the highest set bit of n − 1 are filled in, then 1 is added. For example, 100
  // gives 99 = 0b1100011, which fills to 127 and becomes 128. Exact powers of two are unchanged,
  // and values above 2^31 wrap to 0.
  uint32_t s = n - 1;
  s |= s >> 1;
  s |= s >> 2;
  s |= s >> 4;
  s |= s >> 8;
  s |= s >> 16;
  return s + 1;
}

namespace {

// Level k from level k + 1: each pixel the mean of its 2 x 2 block.
template <class P, int C> void Reduce(const _ZTAPP_TEXTURE2D* hi, _ZTAPP_TEXTURE2D* lo) {
  // lo is n × n and hi is 2n wide. The byte average truncates, so 1, 2, 2, 2 gives 7 >> 2 = 1; the
  // sum stays at most 1020 in int. The float sum keeps a fixed order.
  const uint32_t n = lo->width, hn = hi->width;
  const P* src = reinterpret_cast<const P*>(hi->pixels);
  P* dst = reinterpret_cast<P*>(lo->pixels);
  for (uint32_t y = 0; y < n; ++y) {
    const P* r0 = src + static_cast<size_t>(2 * y) * hn * C;
    const P* r1 = r0 + static_cast<size_t>(hn) * C;
    P* o = dst + static_cast<size_t>(y) * n * C;
    for (uint32_t x = 0; x < n; ++x) {
      for (int c = 0; c < C; ++c) {
        const P a = r0[2 * x * C + c], b = r0[(2 * x + 1) * C + c];
        const P d0 = r1[2 * x * C + c], d1 = r1[(2 * x + 1) * C + c];
        if constexpr (sizeof(P) == 1) o[x * C + c] = static_cast<P>((a + b + d0 + d1) >> 2);
        else o[x * C + c] = (((a + b) + d0) + d1) * 0.25f;
      }
    }
  }
}

template <class P> bool ReduceChannels(const _ZTAPP_TEXTURE2D* hi, _ZTAPP_TEXTURE2D* lo, uint32_t ch) {
  switch (ch) {
    case 1: Reduce<P, 1>(hi, lo); return true;
    case 2: Reduce<P, 2>(hi, lo); return true;
    case 3: Reduce<P, 3>(hi, lo); return true;
    case 4: Reduce<P, 4>(hi, lo); return true;
    default: return false;
  }
}

void ReduceLevel(const _ZTAPP_TEXTURE2D* hi, _ZTAPP_TEXTURE2D* lo) {
  // The format stores bytes per channel in bits 8..15 and the channel count in bits 16..23.
  const uint32_t bytes_per_channel = (lo->format >> 8) & 0xFF;
  const uint32_t channels = (lo->format >> 16) & 0xFF;
  if (bytes_per_channel == 1) ReduceChannels<uint8_t>(hi, lo, channels);
  else if (bytes_per_channel == 4) ReduceChannels<float>(hi, lo, channels);
  // other layouts are not understood and stay zero
}

}  // namespace

namespace {

// Number of levels of a chain whose top is n x n (n a power of two).
uint32_t LevelCount(uint32_t n) {
  uint32_t levels = 1;
  while ((1u << (levels - 1)) < n) ++levels;
  return levels;
}

// Fills the chain below its top level (already in the top slot) by 2 x 2
// means; on a failed allocation every level is freed and the chain emptied.
int32_t ReduceChain(_ZTAPP_TEXTURE2D_MIPMAPS* chain, uint32_t levels, uint32_t format) {
  // Level k is 2^k square and is built from level k + 1, so the loop runs downward from just below
  // the top to the 1 × 1 level.
  for (int32_t k = static_cast<int32_t>(levels) - 2; k >= 0; --k) {
    _ZTAPP_TEXTURE2D* lo = ZTAppTexture2D_Create(nullptr, 1u << k, 1u << k, format);
    if (!lo) {
      // A missing level leaves nothing to compute the smaller ones from.
      for (uint32_t i = 0; i < levels; ++i) ZTAppTexture2D_Release(chain->levels[i]);
      std::memset(chain, 0, sizeof *chain);
      return -1;
    }
    ReduceLevel(chain->levels[k + 1], lo);
    chain->levels[k] = lo;
  }
  chain->level_count = levels;
  // The level count, always at least 1, is the success result that the callers check with > 0.
  return static_cast<int32_t>(levels);
}

// The grey copy and the top level of an 8-bit power-of-two square picture in
// one pass. At that size every pixel centre falls exactly on a source pixel:
// both bilinear weights are 0 and, the values being finite and not -0, each
// blend returns its first corner. So the copy is each pixel's luma of its
// channels / 255 and the top level (the copy resampled to its own size) each
// grey value's luma (g 0.299 + g 0.587) + g 0.114, as the renders compute.
struct GreyTopJob {
  const _ZTAPP_TEXTURE2D* source;
  _ZTAPP_TEXTURE2D* grey;
  _ZTAPP_TEXTURE2D* top;
};

// channel / 255 as the 8-bit bilinear sample computes it, for every byte.
struct ByteScale {
  // The table reproduces the double-precision divide of __Lerp2x2_RGB_u8__, so the one-pass values
  // match the bilinear path bit for bit.
  float of[256];
  ByteScale() {
    for (int c = 0; c < 256; ++c)
      of[c] = static_cast<float>(static_cast<double>(static_cast<float>(c)) * (1.0 / 255.0));
  }
};

// Pixels of kStep bytes, red at byte kRed, green at 1, blue at 2 - kRed.
template <uint32_t kStep, uint32_t kRed, bool kGrey>
void GreyTop(const uint8_t* px, size_t n, float* grey, float* top) {
  // The static is built once, thread-safely, on first use.
  static const ByteScale scale;
  for (size_t i = 0; i < n; ++i, px += kStep) {
    // kRed 0 reads R, G, B texture pixels; kRed 2 with a 4-byte step reads B, G, R, X surface
    // pixels and ignores X.
    const float c[3] = {scale.of[px[kRed]], scale.of[px[1]], scale.of[px[2 - kRed]]};
    const float g = (c[0] * 0.299f + c[1] * 0.587f) + c[2] * 0.114f;
    if constexpr (kGrey) grey[i] = g;
    // The top level applies the luma weights a second time to the equal channels g, g, g, as Store
    // would for a grey sample.
    top[i] = (g * 0.299f + g * 0.587f) + g * 0.114f;
  }
}

int32_t GreyTopSlice(_ZTAPP_REN2D_THREAD_ITEM* item) {
  const auto* job = static_cast<const GreyTopJob*>(item->job);
  // Each slice writes only its own pixel indices in both outputs, so the slices need no locking.
  ZTAppTexture2D__GreyTopPixels(job->source->pixels + size_t(item->first) * 3, 3, 0, item->count,
                                reinterpret_cast<float*>(job->grey->pixels) + item->first,
                                reinterpret_cast<float*>(job->top->pixels) + item->first);
  return 0;
}

}  // namespace

void ZTAppTexture2D__GreyTopPixels(const uint8_t* px, uint32_t step, uint32_t red, size_t n, float* grey, float* top) {
  // Only these two layouts are handled; any other step and red pair writes nothing. grey may be
  // null when only the top level is wanted.
  if (step == 3 && red == 0)
    return grey ? GreyTop<3, 0, true>(px, n, grey, top) : GreyTop<3, 0, false>(px, n, grey, top);
  if (step == 4 && red == 2)
    return grey ? GreyTop<4, 2, true>(px, n, grey, top) : GreyTop<4, 2, false>(px, n, grey, top);
}

int32_t ZTAppTexture2D__MipMaps_FromTop(_ZTAPP_TEXTURE2D_MIPMAPS* chain, _ZTAPP_TEXTURE2D* top) {
  if (!chain || !top) return -1;
  std::memset(chain, 0, sizeof *chain);
  const uint32_t n = top->width;
  // The top must be a square grey float texture with a power-of-two side of at most 32768.
  // Ownership passes here: a rejected top is released.
  if (top->format != ZTAPP_TEXTURE2D_GRY_F32 || top->height != n || __RoundToPowerOf2(n) != n || n > 32768) {
    ZTAppTexture2D_Release(top);
    return -1;
  }
  const uint32_t levels = LevelCount(n);
  chain->levels[levels - 1] = top;
  return ReduceChain(chain, levels, ZTAPP_TEXTURE2D_GRY_F32);
}

int32_t ZTAppTexture2D_MipMaps_Generate(_ZTAPP_TEXTURE2D_MIPMAPS* chain, const _ZTAPP_TEXTURE2D* source,
                                        uint32_t format) {
  if (!chain || !source) return -1;
  const uint32_t m = std::max(source->width, source->height);
  // Smallest power of two not below m, at most 32768.
  const uint32_t n = ((__RoundToPowerOf2(m) - 1) & 0x7FFF) + 1;
  std::memset(chain, 0, sizeof *chain);
  // The render stretches a non-square source over the whole n × n square.
  _ZTAPP_TEXTURE2D* top = ZTAppTexture2D_CreateRender(nullptr, n, n, format, source);
  if (!top) return -1;  // refused or out of memory: the chain stays empty
  const uint32_t levels = LevelCount(n);
  chain->levels[levels - 1] = top;
  return ReduceChain(chain, levels, format);
}

_ZTAPP_TEXTURE2D* ZTAppTexture2D__CreateGreyAndMipMaps(_ZTAPP_TEXTURE2D_MIPMAPS* chain,
                                                       const _ZTAPP_TEXTURE2D* source) {
  if (!chain || !source) return nullptr;
  const uint32_t n = source->width;
  // The fast path needs an 8-bit RGB source that is square with a power-of-two side of at most
  // 32768. At that size the top level equals the source's size, so no resampling is needed.
  const bool one_pass =
      source->format == ZTAPP_TEXTURE2D_RGB_U8 && source->height == n && __RoundToPowerOf2(n) == n && n <= 32768;
  if (!one_pass) {
    _ZTAPP_TEXTURE2D* grey =
        ZTAppTexture2D_CreateRender(nullptr, source->width, source->height, ZTAPP_TEXTURE2D_GRY_F32, source);
    if (!grey) return nullptr;
    // On failure the chain is left empty and the grey copy is released, so the caller owns
    // nothing. On success the caller owns the returned grey texture and the chain owns its levels.
    if (ZTAppTexture2D_MipMaps_Generate(chain, grey, ZTAPP_TEXTURE2D_GRY_F32) <= 0) {
      ZTAppTexture2D_Release(grey);
      return nullptr;
    }
    return grey;
  }
  std::memset(chain, 0, sizeof *chain);
  _ZTAPP_TEXTURE2D* grey = ZTAppTexture2D_Create(nullptr, n, n, ZTAPP_TEXTURE2D_GRY_F32);
  _ZTAPP_TEXTURE2D* top = grey ? ZTAppTexture2D_Create(nullptr, n, n, ZTAPP_TEXTURE2D_GRY_F32) : nullptr;
  if (!top) {
    ZTAppTexture2D_Release(grey);
    return nullptr;
  }
  GreyTopJob job{source, grey, top};
  // n × n is at most 2^30 here, so the pixel count fits in 32 bits.
  __ZTAppTexture2D_Ren2D_MultiThread__(GreyTopSlice, &job, n * n);
  // Here FromTop can fail only in ReduceChain, which has already released every level, top
  // included; only grey is left to free.
  if (ZTAppTexture2D__MipMaps_FromTop(chain, top) <= 0) {
    ZTAppTexture2D_Release(grey);
    return nullptr;
  }
  return grey;
}

void ZTAppTexture2D_MipMaps_ReleaseLevels(_ZTAPP_TEXTURE2D_MIPMAPS* chain) {
  if (!chain) return;
  // Every slot is released, including those beyond level_count, which hold null.
  for (_ZTAPP_TEXTURE2D* level : chain->levels) ZTAppTexture2D_Release(level);
  std::memset(chain, 0, sizeof *chain);
}

_ZTAPP_TEXTURE2D* ZTAppTexture2D_MipMaps_GetLevel(const _ZTAPP_TEXTURE2D_MIPMAPS* chain, uint32_t k) {
  if (!chain || chain->level_count == 0) return nullptr;
  // A k beyond the last level clamps to the top, the largest level; level 0 is the 1 × 1 level.
  return chain->levels[std::min(k, chain->level_count - 1)];
}
