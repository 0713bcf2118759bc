// Textures: a picture held in memory for computation, a 16-byte header and its
// pixels in one heap block; wrap-around bilinear and nearest sampling;
// resampling into any size and format, optionally through a 3x3 coordinate
// transform; the dispatcher that spreads per-pixel work over one worker per
// hardware thread; the power-of-two mip chain; and the height-to-normal
// conversion with its default hemisphere.
//
// Whoever creates a texture owns it and frees it with ZTAppTexture2D_Release;
// a mip chain owns its levels. Failures return null or -1; nothing throws
// except when the platform cannot start a worker thread.
//
// Threads: every function may be called from any thread. The renders block
// the caller while their workers run; the workers read the source and write
// disjoint pixel ranges of the destination, so a texture must not be written
// by anyone else during a render into or from it.
#pragma once

#include <cstdint>

#include "core/zt_base.h"

struct _FM3DMATRIX3X3_F32;  // math/fm3d_types.h
struct _FM3DVEC3_F32;

// Format code: bits 8-15 bytes per channel, bits 16-23 channel count, low byte
// 1 for the 8-bit format.
enum : uint32_t {
  ZTAPP_TEXTURE2D_RGB_U8 = 0x30101,   // R, G, B bytes
  ZTAPP_TEXTURE2D_RGB_F32 = 0x30400,  // R, G, B floats
  ZTAPP_TEXTURE2D_GRY_F32 = 0x10400,  // one float (heights)
};

// Bytes per pixel of a format code (channel count x bytes per channel).
inline uint32_t ZTAppTexture2D_FormatBytesPerPixel(uint32_t format) {
  return ((format >> 16) & 0xFF) * ((format >> 8) & 0xFF);
}

// Pixel (x, y) starts at pixels + (y * width + x) * bytes per pixel; rows
// follow each other with no gap. Pictures are stored bottom row first.
struct _ZTAPP_TEXTURE2D {
  uint32_t byte_size;  // whole block: 16 + width * height * bytes per pixel
  uint32_t width;      // at least 1
  uint32_t height;     // at least 1
  uint32_t format;
  uint8_t pixels[];
};

// Slot k holds the 2^k x 2^k level; slots 0 .. level_count - 1 are filled.
struct _ZTAPP_TEXTURE2D_MIPMAPS {
  uint32_t level_count;
  _ZTAPP_TEXTURE2D* levels[16];
};

// One worker's slice of the pixels, counted row by row.
struct _ZTAPP_REN2D_THREAD_ITEM {
  void* job;  // the caller's shared job record, read only
  uint32_t first;
  uint32_t count;
};
typedef int32_t (*ZTAPP_REN2D_THREAD_FN)(_ZTAPP_REN2D_THREAD_ITEM* item);

// Job of the resampling renders.
struct _ZTAPP_RENDER_JOB {
  _ZTAPP_TEXTURE2D* destination;
  const _FM3DMATRIX3X3_F32* matrix;  // may be null
  const _ZTAPP_TEXTURE2D* source;
};

// What samples beyond a border of the height picture read.
enum : uint32_t {
  ZTAPP_EDGES_WRAP = 0,   // the opposite border (the picture tiles)
  ZTAPP_EDGES_CLAMP = 1,  // the border pixel repeated
};

// Job of the height-to-normal conversion.
struct _ZTAPP_DEPTH2NORMAL_JOB {
  const _ZTAPP_TEXTURE2D* source;  // GRY_F32 heights
  _ZTAPP_TEXTURE2D* destination;   // RGB_F32 encoded normals
  float height_scale;
  float radius;  // neighbour offset in texture coordinates
  uint32_t samples;
  float radius_v = -1.0f;  // v offset of the neighbours; negative: radius
  uint32_t edges = ZTAPP_EDGES_WRAP;
  // A band of a taller map: the destination holds rows first_row .. of a map
  // map_height rows tall (0: the destination is the whole map).
  uint32_t first_row = 0;
  uint32_t map_height = 0;
};

// ---------------------------------------------------------------------------
// Creation and release.
// ---------------------------------------------------------------------------

// New zero-filled texture, also stored into *out when out is not null. Null
// (out untouched) when a size is 0, the byte size does not fit 32 bits, or
// the heap is exhausted.
_ZTAPP_TEXTURE2D* ZTAppTexture2D_Create(_ZTAPP_TEXTURE2D** out, uint32_t width, uint32_t height, uint32_t format);
void ZTAppTexture2D_Release(_ZTAPP_TEXTURE2D* texture);  // null ignored

// ---------------------------------------------------------------------------
// Resampling: each destination pixel is the bilinear sample of the source at
// the pixel centre ((x + 0.5) / W, (y + 0.5) / H), optionally transformed by
// the matrix as a homogeneous row vector (u, v, 1), converted to the
// destination format (GRY_F32 stores the luma 0.299 R + 0.587 G + 0.114 B).
// ---------------------------------------------------------------------------

// Null when source is null, a size is 0 or allocation fails (out untouched).
_ZTAPP_TEXTURE2D* ZTAppTexture2D_CreateRender(_ZTAPP_TEXTURE2D** out, uint32_t width, uint32_t height, uint32_t format,
                                              const _ZTAPP_TEXTURE2D* source);
int32_t ZTAppTexture2D_Render(_ZTAPP_TEXTURE2D* destination, const _ZTAPP_TEXTURE2D* source);
_ZTAPP_TEXTURE2D* ZTAppTexture2D_CreateRenderCamera3x3(_ZTAPP_TEXTURE2D** out, uint32_t width, uint32_t height,
                                                       uint32_t format, const _FM3DMATRIX3X3_F32* matrix,
                                                       const _ZTAPP_TEXTURE2D* source);
// Returns 0; -1 when destination or source is null.
int32_t ZTAppTexture2D_RenderCamera3x3(_ZTAPP_TEXTURE2D* destination, const _FM3DMATRIX3X3_F32* matrix,
                                       const _ZTAPP_TEXTURE2D* source);

// ---------------------------------------------------------------------------
// Sampling at texture coordinates; outside [0, 1) wraps around. Results are
// R, G, B, A: RGB formats give A = 1 (8-bit channels / 255), grey gives
// (g, g, g, 1), an unknown format (0, 0, 0, 0). Null texture: returns null,
// writes nothing.
// ---------------------------------------------------------------------------

float* ZTAppTexture2D_Tex2D_f32(const _ZTAPP_TEXTURE2D* texture, float* out4, float u, float v);
float* ZTAppTexture2D_Tex2D_Fast_f32(const _ZTAPP_TEXTURE2D* texture, float* out4, float u, float v);
// filter 1: bilinear; anything else: nearest.
float* ZTAppTexture2D_Tex2D_Filter_f32(const _ZTAPP_TEXTURE2D* texture, float* out4, float u, float v, int32_t filter);

// ---------------------------------------------------------------------------
// Mip chain: power-of-two square levels from the source's rounded-up size
// (at most 32768) down to 1 x 1.
// ---------------------------------------------------------------------------

// Builds an empty chain (release it first); returns the level count, or -1 for
// a null chain or source (chain untouched). When a level cannot be made (no
// memory, or a byte size beyond 32 bits, e.g. a 32768 x 32768 grey top) the
// levels made so far are freed and -1 returns with the chain empty.
int32_t ZTAppTexture2D_MipMaps_Generate(_ZTAPP_TEXTURE2D_MIPMAPS* chain, const _ZTAPP_TEXTURE2D* source,
                                        uint32_t format);
// The grey copy of a picture at its own size (as ZTAppTexture2D_CreateRender
// to GRY_F32) and the chain generated from that copy (as
// ZTAppTexture2D_MipMaps_Generate with GRY_F32), the same bits either way; an
// 8-bit power-of-two square picture takes one pass for the copy and the top
// level. Returns the copy (the caller owns it) with the chain filled, or null
// with the chain empty (null argument, no memory).
_ZTAPP_TEXTURE2D* ZTAppTexture2D__CreateGreyAndMipMaps(_ZTAPP_TEXTURE2D_MIPMAPS* chain, const _ZTAPP_TEXTURE2D* source);
// Frees every level and zeroes the record; null ignored.
// The one pass of ZTAppTexture2D__CreateGreyAndMipMaps over n pixels of an
// 8-bit picture given as bytes: `step` bytes a pixel, red at byte `red`,
// green at byte 1, blue at byte 2 - red (3, 0: an RGB_U8 texture's pixels;
// 4, 2: B, G, R, X rows); stores each pixel's grey value (unless grey is
// null) and top-level value. Other layouts store nothing.
void ZTAppTexture2D__GreyTopPixels(const uint8_t* px, uint32_t step, uint32_t red, size_t n, float* grey, float* top);
// Makes a chain whose top level is `top` (GRY_F32, a power-of-two square;
// the chain owns it from now on) and fills the levels below as
// ZTAppTexture2D_MipMaps_Generate does. Returns the level count, or -1 with
// the chain empty and top released (another format or size, or no memory
// for a level).
int32_t ZTAppTexture2D__MipMaps_FromTop(_ZTAPP_TEXTURE2D_MIPMAPS* chain, _ZTAPP_TEXTURE2D* top);
void ZTAppTexture2D_MipMaps_ReleaseLevels(_ZTAPP_TEXTURE2D_MIPMAPS* chain);
// Slot min(k, level_count - 1); null for a null or empty chain.
_ZTAPP_TEXTURE2D* ZTAppTexture2D_MipMaps_GetLevel(const _ZTAPP_TEXTURE2D_MIPMAPS* chain, uint32_t k);

// ---------------------------------------------------------------------------
// Height to normal. Normals are encoded as n * 0.5 + 0.5 per channel, X to the
// right, Y up the picture (increasing v), Z towards the viewer.
// ---------------------------------------------------------------------------

// Fills every pixel of destination (RGB_F32) from the heights of source
// (GRY_F32, any size, sampled with wrap-around) times height_scale, with the
// neighbours radius apart in texture coordinates, supersampled on a
// min(samples, 32)^2 grid (0 counts as 1). Returns 0; -1 (nothing written)
// for a null texture or a source or destination of another format.
int32_t ZTAppTexture2D_Ren2D_Depth2Normal(_ZTAPP_TEXTURE2D* destination, const _ZTAPP_TEXTURE2D* source,
                                          float height_scale, float radius, uint32_t samples);

// The same with the neighbours radius apart along u and radius_v along v (a
// map whose pixels are not square in texture coordinates) and the given edge
// mode. With radius_v == radius and ZTAPP_EDGES_WRAP the result is
// ZTAppTexture2D_Ren2D_Depth2Normal's, bit for bit.
int32_t ZTAppTexture2D_Ren2D_Depth2NormalEx(_ZTAPP_TEXTURE2D* destination, const _ZTAPP_TEXTURE2D* source,
                                            float height_scale, float radius, float radius_v, uint32_t samples,
                                            uint32_t edges);

// The heights the conversion centres each pixel's normal on (one sample per
// pixel): pixel (x, y) of destination (GRY_F32, W x H) receives the bilinear
// sample of source (GRY_F32, any size) at the conversion's pixel centre
// u = x * (1 / W) + 0.5 / W, v = y * (1 / H) + 0.5 / H (each step in float),
// with the edge mode's taps, not multiplied by any height scale. Where
// source and destination have the same power-of-two size that is the
// source's own value. Returns 0; -1 (nothing written) for a null texture or a
// source or destination of another format.
int32_t ZTAppTexture2D_Ren2D_Depth2NormalHeights(_ZTAPP_TEXTURE2D* destination, const _ZTAPP_TEXTURE2D* source,
                                                 uint32_t edges);

// Maps a GRY_F32 picture's finite heights onto 0 .. 1 in place (minimum to 0,
// maximum to 1); NaN and infinite heights become 0. A picture of one finite
// height (or none) becomes all 0. Returns 0, or -1 (untouched) for a null
// texture or another format.
int32_t ZTAppTexture2D_NormalizeHeights(_ZTAPP_TEXTURE2D* texture);

// A size x size hemisphere height field (GRY_F32, 1 at the centre, 0 outside
// the inscribed circle) and its normal map (RGB_F32), supersampled on a
// min(samples, 16)^2 grid. Each texture is stored in its slot, or freed when
// the slot is null. With size 0 or a failed allocation both slots receive
// null and nothing is made. Returns 0 (-1 when nothing could be made).
int32_t ZTAppTexture2D_CreateRenderSphereDepthAndNormal(_ZTAPP_TEXTURE2D** out_depth, _ZTAPP_TEXTURE2D** out_normal,
                                                        uint32_t size, uint32_t samples);

// (x, y, sqrt(1 - x^2 - y^2)) and returns the z; (0, 0, 1) and 0 outside the
// unit disc.
float GetSphereNormal(_FM3DVEC3_F32* out, float x, float y);

// ---------------------------------------------------------------------------
// Internal steps, exported for the renderer and the tests.
// ---------------------------------------------------------------------------

// Bilinear samples of one format (no format check): grey returns the value,
// RGB writes three floats (8-bit scaled by 1/255) and returns out.
float __ZTAppTexture2D_Tex2D_Gry_f32__(const _ZTAPP_TEXTURE2D* texture, float u, float v);
float* __ZTAppTexture2D_Tex2D_RGB_f32__(const _ZTAPP_TEXTURE2D* texture, float* out3, float u, float v);
float* __ZTAppTexture2D_Tex2D_RGB_u8__(const _ZTAPP_TEXTURE2D* texture, float* out3, float u, float v);
// Nearest samples of one format.
float __ZTAppTexture2D_Tex2D_Fast_Gry_f32__(const _ZTAPP_TEXTURE2D* texture, float u, float v);
float* __ZTAppTexture2D_Tex2D_Fast_RGB_f32__(const _ZTAPP_TEXTURE2D* texture, float* out3, float u, float v);
float* __ZTAppTexture2D_Tex2D_Fast_RGB_u8__(const _ZTAPP_TEXTURE2D* texture, float* out3, float u, float v);

// a mod b for an a holding a negative 32-bit value: b - (~a) mod b - 1.
uint32_t __Negative_Mod__(uint32_t a, uint32_t b);
// Bilinear blend of four corners (c0 c1 top, c2 c3 bottom) at s across, t down.
float __Lerp2x2_Gry_f32__(float c0, float c1, float c2, float c3, float s, float t);
float* __Lerp2x2_RGB_f32__(float* out3, const float* c0, const float* c1, const float* c2, const float* c3, float s,
                           float t);
// Blends raw bytes and scales the result by 1/255.
float* __Lerp2x2_RGB_u8__(float* out3, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, const uint8_t* c3,
                          float s, float t);

// Runs fn over pixels 0 .. n - 1 split into one contiguous slice per hardware
// thread (sizes differ by at most one; one worker when the count is unknown);
// returns 0 after every worker is joined.
int32_t __ZTAppTexture2D_Ren2D_MultiThread__(ZTAPP_REN2D_THREAD_FN fn, void* job, uint32_t n);
// The same with an explicit worker count (0 runs one worker).
int32_t __ZTAppTexture2D_Ren2D_MultiThreadN__(ZTAPP_REN2D_THREAD_FN fn, void* job, uint32_t n, uint32_t workers);
// Splits n pixels over workers: item i gets first/count (job left untouched).
void __ZTAppTexture2D_Ren2D_Split__(_ZTAPP_REN2D_THREAD_ITEM* items, uint32_t workers, uint32_t n);
// Worker of the resampling renders (job: _ZTAPP_RENDER_JOB); -1 without
// destination or source.
int32_t ____ZTAppTexture2D_RenderCamera3x3_ThreadFn____(_ZTAPP_REN2D_THREAD_ITEM* item);
// Smallest power of two not below n (0 gives 0).
uint32_t __RoundToPowerOf2(uint32_t n);

// Worker of the height-to-normal conversion (job: _ZTAPP_DEPTH2NORMAL_JOB).
int32_t ____ZTAppTexture2D_Ren2D_Depth2Normal_ThreadFn____(_ZTAPP_REN2D_THREAD_ITEM* item);
// Computes and stores pixels first .. first + count - 1 (clipped to W * H);
// nothing for a source or destination of another format.
void __ZTAppTexture2D_Ren2D_Depth2Normal_Pixels(const _ZTAPP_TEXTURE2D* source, _ZTAPP_TEXTURE2D* destination,
                                                float height_scale, float radius, uint32_t first, uint32_t count,
                                                uint32_t samples);
// The same for a whole job (its radius_v and edges too).
void __ZTAppTexture2D_Ren2D_Depth2Normal_JobPixels(const _ZTAPP_DEPTH2NORMAL_JOB* job, uint32_t first, uint32_t count);
// The heights of ZTAppTexture2D_Ren2D_Depth2NormalHeights for pixels first ..
// first + count - 1 of a width x height map (clipped to the map), written from
// out on; nothing for a null source or one of another format.
void __ZTAppTexture2D_Ren2D_Depth2NormalHeights_Pixels(const _ZTAPP_TEXTURE2D* source, uint32_t width, uint32_t height,
                                                       uint32_t edges, uint32_t first, uint32_t count, float* out);
// The unit normal at (u, v).
_FM3DVEC3_F32* __ZTAppTexture2D_Ren2D_Depth2Normal_PixClr(const _ZTAPP_TEXTURE2D* source, _FM3DVEC3_F32* out,
                                                          float height_scale, float radius, float u, float v);
// Vector kernels in force: 0 the scalar code only, 1 AVX2 (when the processor
// has it and the build includes it). _Set lowers or restores the level and
// returns the one now in force (tests compare both paths); not while a
// conversion or render runs.
uint32_t ZTAppTexture2D__SimdLevel_Get();
uint32_t ZTAppTexture2D__SimdLevel_Set(uint32_t level);
// normalize(a x b).
_FM3DVEC3_F32* __Vec3GetTriangleNormal_f32(_FM3DVEC3_F32* out, const _FM3DVEC3_F32* a, const _FM3DVEC3_F32* b);
// n * 0.5 + 0.5 per component.
_FM3DVEC3_F32* __Vec3NormalToColor_f32(_FM3DVEC3_F32* out, const _FM3DVEC3_F32* n);
