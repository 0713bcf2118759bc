// Base services of the image core: heap blocks, a thin thread handle, small
// value records with their setters, fixed name buffers and the colour
// conversions between channel kinds (U8, U16, U32, F32, F64 and the packed
// 32-bit ULONG with R in the low byte).
//
// Everything here is stateless and re-entrant and may be called from any
// thread. Nothing allocates except the memory and thread services; nothing
// throws except ZT_Thread_Create (std::system_error when no thread can start).
// Functions that fill a record take the destination first and return it.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Memory. Every heap block of the image core comes from here.
// ---------------------------------------------------------------------------

// size 0 gives null; otherwise an uninitialised block, or null when exhausted.
void* ZT_MAlloc(uint64_t size);
// null when either argument is 0 or count x size overflows; otherwise a
// zero-filled block of count x size bytes, or null.
void* ZT_CAlloc(uint64_t count, uint64_t size);
// Resizes a block from ZT_MAlloc/ZT_CAlloc, keeping its first bytes; null
// (the block unchanged and still owned) when size is 0 or memory is exhausted.
void* ZT_MReAlloc(void* block, uint64_t size);
// Returns a block from ZT_MAlloc/ZT_CAlloc; null is ignored.
void ZT_MFree(void* block);

// ---------------------------------------------------------------------------
// Threads: an opaque handle owning one heap-allocated standard thread object.
// A handle is used by one thread at a time.
// ---------------------------------------------------------------------------

typedef struct _ZT_THREAD* ZT_THREAD;
typedef int32_t (*ZT_THREAD_FN)(void* arg);  // the result is ignored

// Starts fn(arg) on a new thread; throws std::system_error when the platform
// cannot start one.
ZT_THREAD ZT_Thread_Create(ZT_THREAD_FN fn, void* arg);
// Hardware threads reported by the platform; 0 when it cannot tell.
uint32_t ZT_Thread_HardwareConcurrency();
int32_t ZT_Thread_Joinable(ZT_THREAD handle);  // 1 while joinable, else 0
void ZT_Thread_Join(ZT_THREAD handle);
void ZT_Thread_Detach(ZT_THREAD handle);
// Destroys the handle (null ignored); join or detach the thread first.
void ZT_Thread_Release(ZT_THREAD handle);

// ---------------------------------------------------------------------------
// Reserve maths (double precision).
// ---------------------------------------------------------------------------

double ZT_ReserveMath_ACosH_f64(double x);  // ln(sqrt(x^2 - 1) + x)
double ZT_ReserveMath_ASinH_f64(double x);  // ln(sqrt(x^2 + 1) + x)
double ZT_ReserveMath_ATanH_f64(double x);  // 0.5 ln((x + 1) / (1 - x))

// ---------------------------------------------------------------------------
// Value records: components in the order listed, nothing else. Vector, ray
// and matrix records share the layout of the math library's records of the
// same shape (plain arrays of the element type).
// ---------------------------------------------------------------------------

// clang-format off
template <class T> struct ZtVec2 { T x, y; };
template <class T> struct ZtVec3 { T x, y, z; };
template <class T> struct ZtVec4 { T x, y, z, w; };
template <class T> struct ZtRay2 { T ox, oy, dx, dy; };
template <class T> struct ZtRay3 { T ox, oy, oz, dx, dy, dz; };
template <class T> struct ZtMat2 { T m[4]; };   // row by row
template <class T> struct ZtMat3 { T m[9]; };   // row by row
template <class T> struct ZtMat4 { T m[16]; };  // row by row
// clang-format on

// One pair of vector records per element type: _ZT_VEC2D_F32, ... _ZT_VEC4D_U64.
#define ZT_VALUE_ELEMENT_TYPES(X) \
  X(F32, float)                   \
  X(F64, double)                  \
  X(I8, int8_t)                   \
  X(U8, uint8_t)                  \
  X(I16, int16_t)                 \
  X(U16, uint16_t)                \
  X(I32, int32_t)                 \
  X(U32, uint32_t)                \
  X(I64, int64_t)                 \
  X(U64, uint64_t)

#define ZT_DECLARE_VEC_RECORDS(K, T) \
  typedef ZtVec2<T> _ZT_VEC2D_##K;   \
  typedef ZtVec3<T> _ZT_VEC3D_##K;   \
  typedef ZtVec4<T> _ZT_VEC4D_##K;
ZT_VALUE_ELEMENT_TYPES(ZT_DECLARE_VEC_RECORDS)
#undef ZT_DECLARE_VEC_RECORDS

#define ZT_DECLARE_FLOAT_RECORDS(K, T) \
  typedef ZtRay2<T> _ZT_RAY2D_##K;     \
  typedef ZtRay3<T> _ZT_RAY3D_##K;     \
  typedef ZtMat2<T> _ZT_MAT2X2_##K;    \
  typedef ZtMat3<T> _ZT_MAT3X3_##K;    \
  typedef ZtMat4<T> _ZT_MAT4X4_##K;
ZT_DECLARE_FLOAT_RECORDS(F32, float)
ZT_DECLARE_FLOAT_RECORDS(F64, double)
#undef ZT_DECLARE_FLOAT_RECORDS

// clang-format off
struct _ZT_LFACE { int32_t a, b, c; };              // three vertex indices
struct _ZT_LRECT { int32_t v0, v1, v2, v3; };       // four values, argument order
struct _ZT_GUID { uint8_t bytes[16]; };
// clang-format on

// Setters: ZT_Vec2D_F32_Set(out, x, y) writes and returns out;
// ZT_Vec2D_F32_Create(x, y) returns a new record by value. The same for
// Vec3D/Vec4D and every element type, and for Ray2D/Ray3D/Mat2x2/Mat3x3/Mat4x4
// in F32 and F64.
#define ZT_DECLARE_VEC_SETTERS(K, T)                                                 \
  inline _ZT_VEC2D_##K* ZT_Vec2D_##K##_Set(_ZT_VEC2D_##K* out, T x, T y) {           \
    out->x = x;                                                                      \
    out->y = y;                                                                      \
    return out;                                                                      \
  }                                                                                  \
  inline _ZT_VEC2D_##K ZT_Vec2D_##K##_Create(T x, T y) { return {x, y}; }            \
  inline _ZT_VEC3D_##K* ZT_Vec3D_##K##_Set(_ZT_VEC3D_##K* out, T x, T y, T z) {      \
    out->x = x;                                                                      \
    out->y = y;                                                                      \
    out->z = z;                                                                      \
    return out;                                                                      \
  }                                                                                  \
  inline _ZT_VEC3D_##K ZT_Vec3D_##K##_Create(T x, T y, T z) { return {x, y, z}; }    \
  inline _ZT_VEC4D_##K* ZT_Vec4D_##K##_Set(_ZT_VEC4D_##K* out, T x, T y, T z, T w) { \
    out->x = x;                                                                      \
    out->y = y;                                                                      \
    out->z = z;                                                                      \
    out->w = w;                                                                      \
    return out;                                                                      \
  }                                                                                  \
  inline _ZT_VEC4D_##K ZT_Vec4D_##K##_Create(T x, T y, T z, T w) { return {x, y, z, w}; }
ZT_VALUE_ELEMENT_TYPES(ZT_DECLARE_VEC_SETTERS)
#undef ZT_DECLARE_VEC_SETTERS

#define ZT_DECLARE_FLOAT_SETTERS(K, T)                                                                                \
  inline _ZT_RAY2D_##K* ZT_Ray2D_##K##_Set(_ZT_RAY2D_##K* out, T ox, T oy, T dx, T dy) {                              \
    *out = {ox, oy, dx, dy};                                                                                          \
    return out;                                                                                                       \
  }                                                                                                                   \
  inline _ZT_RAY2D_##K ZT_Ray2D_##K##_Create(T ox, T oy, T dx, T dy) { return {ox, oy, dx, dy}; }                     \
  inline _ZT_RAY3D_##K* ZT_Ray3D_##K##_Set(_ZT_RAY3D_##K* out, T ox, T oy, T oz, T dx, T dy, T dz) {                  \
    *out = {ox, oy, oz, dx, dy, dz};                                                                                  \
    return out;                                                                                                       \
  }                                                                                                                   \
  inline _ZT_RAY3D_##K ZT_Ray3D_##K##_Create(T ox, T oy, T oz, T dx, T dy, T dz) { return {ox, oy, oz, dx, dy, dz}; } \
  inline _ZT_MAT2X2_##K* ZT_Mat2x2_##K##_Set(_ZT_MAT2X2_##K* out, T m00, T m01, T m10, T m11) {                       \
    *out = {{m00, m01, m10, m11}};                                                                                    \
    return out;                                                                                                       \
  }                                                                                                                   \
  inline _ZT_MAT2X2_##K ZT_Mat2x2_##K##_Create(T m00, T m01, T m10, T m11) { return {{m00, m01, m10, m11}}; }         \
  inline _ZT_MAT3X3_##K* ZT_Mat3x3_##K##_Set(_ZT_MAT3X3_##K* out, T m00, T m01, T m02, T m10, T m11, T m12, T m20,    \
                                             T m21, T m22) {                                                          \
    *out = {{m00, m01, m02, m10, m11, m12, m20, m21, m22}};                                                           \
    return out;                                                                                                       \
  }                                                                                                                   \
  inline _ZT_MAT3X3_##K ZT_Mat3x3_##K##_Create(T m00, T m01, T m02, T m10, T m11, T m12, T m20, T m21, T m22) {       \
    return {{m00, m01, m02, m10, m11, m12, m20, m21, m22}};                                                           \
  }                                                                                                                   \
  inline _ZT_MAT4X4_##K* ZT_Mat4x4_##K##_Set(_ZT_MAT4X4_##K* out, T m00, T m01, T m02, T m03, T m10, T m11, T m12,    \
                                             T m13, T m20, T m21, T m22, T m23, T m30, T m31, T m32, T m33) {         \
    *out = {{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}};                        \
    return out;                                                                                                       \
  }                                                                                                                   \
  inline _ZT_MAT4X4_##K ZT_Mat4x4_##K##_Create(T m00, T m01, T m02, T m03, T m10, T m11, T m12, T m13, T m20, T m21,  \
                                               T m22, T m23, T m30, T m31, T m32, T m33) {                            \
    return {{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}};                        \
  }
ZT_DECLARE_FLOAT_SETTERS(F32, float)
ZT_DECLARE_FLOAT_SETTERS(F64, double)
#undef ZT_DECLARE_FLOAT_SETTERS

inline _ZT_LFACE* ZT_LFace_Set(_ZT_LFACE* out, int32_t a, int32_t b, int32_t c) {
  *out = {a, b, c};
  return out;
}
inline _ZT_LRECT* ZT_LRect_Set(_ZT_LRECT* out, int32_t v0, int32_t v1, int32_t v2, int32_t v3) {
  *out = {v0, v1, v2, v3};
  return out;
}

inline int64_t ZT_FaceIndex_i64(int64_t v) { return v; }
inline uint64_t ZT_FaceIndex_u64(uint64_t v) { return v; }
// a in the low half, b in the high half.
inline uint64_t ZT_FaceIndex_MF(uint32_t a, uint32_t b) {
  return static_cast<uint64_t>(a) | (static_cast<uint64_t>(b) << 32);
}
// 1 when both 16-byte identifiers are equal, else 0.
int32_t ZT_GUID_IsEqual(const _ZT_GUID* a, const _ZT_GUID* b);

// ---------------------------------------------------------------------------
// Fixed name buffers of N characters. Set copies up to and including the
// terminating zero but never more than N, then zeroes element N - 1, so a
// longer source is cut to N - 1 characters. Returns the destination.
// Wide names hold UTF-16 units.
// ---------------------------------------------------------------------------

#define ZT_NAME_SIZES(X) X(32) X(64) X(128) X(256)
// clang-format off
#define ZT_DECLARE_NAMES(N)                                          \
  struct _ZT_ANAME##N { char text[N]; };                             \
  struct _ZT_WNAME##N { char16_t text[N]; };                         \
  _ZT_ANAME##N* ZT_AName##N##_Set(_ZT_ANAME##N* dst, const char* src); \
  _ZT_WNAME##N* ZT_WName##N##_Set(_ZT_WNAME##N* dst, const char16_t* src);
// clang-format on
ZT_NAME_SIZES(ZT_DECLARE_NAMES)
#undef ZT_DECLARE_NAMES

// ---------------------------------------------------------------------------
// Colour records: channels R, G, B(, A) of one kind.
// ---------------------------------------------------------------------------

// clang-format off
template <class T> struct ZtRGB { T r, g, b; };
template <class T> struct ZtRGBA { T r, g, b, a; };
// clang-format on

typedef uint8_t ZT_CH_U8;
typedef uint16_t ZT_CH_U16;
typedef uint32_t ZT_CH_U32;
typedef float ZT_CH_F32;
typedef double ZT_CH_F64;
typedef uint32_t ZT_ULONG;  // R bits 0-7, G 8-15, B 16-23, A 24-31

#define ZT_CLR_KINDS(X) X(U8) X(U16) X(U32) X(F32) X(F64)
#define ZT_DECLARE_CLR_RECORDS(K)       \
  typedef ZtRGB<ZT_CH_##K> _ZT_RGB_##K; \
  typedef ZtRGBA<ZT_CH_##K> _ZT_RGBA_##K;
ZT_CLR_KINDS(ZT_DECLARE_CLR_RECORDS)
#undef ZT_DECLARE_CLR_RECORDS

_ZT_RGBA_U8* ZT_RGBA_U8_Set(_ZT_RGBA_U8* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
_ZT_RGBA_U16* ZT_RGBA_U16_Set(_ZT_RGBA_U16* out, uint16_t r, uint16_t g, uint16_t b, uint16_t a);
_ZT_RGBA_U32* ZT_RGBA_U32_Set(_ZT_RGBA_U32* out, uint32_t r, uint32_t g, uint32_t b, uint32_t a);
// Stores the packed value unchanged (byte 0 = r).
_ZT_RGBA_U8* ZT_RGBA_U8_Set_L(_ZT_RGBA_U8* out, uint32_t packed);

// ---------------------------------------------------------------------------
// Colour conversions ZT_Clr_<source>_to_<target>(destination, source).
// Integer to wider integer shifts left (255 -> 65280), to narrower keeps the
// top bits; integer to float multiplies by 1 / full scale; float to integer
// gives 0 below 0 (and for NaN), full scale above 1, else truncates after
// multiplying by the largest value below 2^n; float to float converts.
// A target with alpha from a source without takes the alpha, in the target's
// units, as the last argument; RGB to ULONG takes the alpha byte last.
// ULONG results are returned by value; X conversions map one value.
// ---------------------------------------------------------------------------

// clang-format off
#define ZT_CLR_X_GRID(X)                                                                   \
  X(U8, U16) X(U8, U32) X(U8, F32) X(U8, F64) X(U16, U8) X(U16, U32) X(U16, F32)           \
  X(U16, F64) X(U32, U8) X(U32, U16) X(U32, F32) X(U32, F64) X(F32, U8) X(F32, U16)        \
  X(F32, U32) X(F32, F64) X(F64, U8) X(F64, U16) X(F64, U32) X(F64, F32)
// clang-format on

// RR: RGB to RGB, RA: RGB to RGBA, AA: RGBA to RGBA, RU: RGB to ULONG,
// AU: RGBA to ULONG, UR: ULONG to RGB, UA: ULONG to RGBA.
// clang-format off
#define ZT_CLR_GRID(RR, RA, AA, RU, AU, UR, UA)                                            \
  RR(U8, U16) RR(U8, U32) RR(U8, F32) RR(U8, F64) RU(U8)                                   \
  RA(U8, U16) RA(U8, U32) RA(U8, F32) RA(U8, F64)                                          \
  UR(U16) UR(U32) UR(F32) UR(F64) UA(U16) UA(U32) UA(F32) UA(F64)                          \
  RR(U16, U8) RR(U16, U32) RR(U16, F32) RR(U16, F64) RU(U16)                               \
  RA(U16, U16) RA(U16, U32) RA(U16, F32) RA(U16, F64)                                      \
  AU(U16) AA(U16, U32) AA(U16, F32) AA(U16, F64)                                           \
  RR(U32, U16) RR(U32, U32) RR(U32, F32) RR(U32, F64) RU(U32)                              \
  RA(U32, U16) RA(U32, U32) RA(U32, F32) RA(U32, F64)                                      \
  AU(U32) AA(U32, U16) AA(U32, F32) AA(U32, F64)                                           \
  RR(F32, U8) RR(F32, U16) RR(F32, U32) RR(F32, F64) RU(F32)                               \
  RA(F32, U8) RA(F32, U16) RA(F32, U32) RA(F32, F64)                                       \
  AU(F32) AA(F32, U16) AA(F32, U32) AA(F32, F64)                                           \
  RR(F64, U8) RR(F64, U16) RR(F64, U32) RR(F64, F32) RU(F64)                               \
  RA(F64, U16) RA(F64, U32) RA(F64, F32) RA(F64, F64)                                      \
  AU(F64) AA(F64, U16) AA(F64, U32) AA(F64, F32)
// clang-format on

#define ZT_CLR_DECL_X(S, D) ZT_CH_##D ZT_Clr_X_##S##_to_X_##D(ZT_CH_##S v);
#define ZT_CLR_DECL_RR(S, D) _ZT_RGB_##D* ZT_Clr_RGB_##S##_to_RGB_##D(_ZT_RGB_##D* dst, const _ZT_RGB_##S* src);
#define ZT_CLR_DECL_RA(S, D) \
  _ZT_RGBA_##D* ZT_Clr_RGB_##S##_to_RGBA_##D(_ZT_RGBA_##D* dst, const _ZT_RGB_##S* src, ZT_CH_##D alpha);
#define ZT_CLR_DECL_AA(S, D) _ZT_RGBA_##D* ZT_Clr_RGBA_##S##_to_RGBA_##D(_ZT_RGBA_##D* dst, const _ZT_RGBA_##S* src);
#define ZT_CLR_DECL_RU(S) ZT_ULONG ZT_Clr_RGB_##S##_to_ULONG(const _ZT_RGB_##S* src, uint8_t alpha);
#define ZT_CLR_DECL_AU(S) ZT_ULONG ZT_Clr_RGBA_##S##_to_ULONG(const _ZT_RGBA_##S* src);
#define ZT_CLR_DECL_UR(D) _ZT_RGB_##D* ZT_Clr_ULONG_to_RGB_##D(_ZT_RGB_##D* dst, ZT_ULONG src);
#define ZT_CLR_DECL_UA(D) _ZT_RGBA_##D* ZT_Clr_ULONG_to_RGBA_##D(_ZT_RGBA_##D* dst, ZT_ULONG src);
ZT_CLR_X_GRID(ZT_CLR_DECL_X)
ZT_CLR_GRID(ZT_CLR_DECL_RR, ZT_CLR_DECL_RA, ZT_CLR_DECL_AA, ZT_CLR_DECL_RU, ZT_CLR_DECL_AU, ZT_CLR_DECL_UR,
            ZT_CLR_DECL_UA)
#undef ZT_CLR_DECL_X
#undef ZT_CLR_DECL_RR
#undef ZT_CLR_DECL_RA
#undef ZT_CLR_DECL_AA
#undef ZT_CLR_DECL_RU
#undef ZT_CLR_DECL_AU
#undef ZT_CLR_DECL_UR
#undef ZT_CLR_DECL_UA

// Lerp a + (b - a) t per channel in float; the 8-bit results are scaled by
// 1.0039215087890625 before truncating, so lerping 255 with 255 stays 255.
_ZT_RGB_U8* ZT_Clr_RGB_U8_Lerp(_ZT_RGB_U8* dst, const _ZT_RGB_U8* a, const _ZT_RGB_U8* b, float t);
_ZT_RGBA_U8* ZT_Clr_RGBA_U8_Lerp(_ZT_RGBA_U8* dst, const _ZT_RGBA_U8* a, const _ZT_RGBA_U8* b, float t);
ZT_ULONG ZT_Clr_ULONG_Lerp(ZT_ULONG a, ZT_ULONG b, float t);

// Bilinear blend: top = c0..c1 at s, bottom = c2..c3 at s, result top..bottom
// at t, per channel (float; double for F64). U8 kinds scale by
// 1.0039215087890625 and U16 kinds by 1.0000152587890625 before truncating.
// clang-format off
#define ZT_CLR_LERP4_KINDS(X) \
  X(RGB, U8, float) X(RGBA, U8, float) X(RGB, U16, float) X(RGBA, U16, float)   \
  X(RGB, U32, float) X(RGBA, U32, float) X(RGB, F32, float) X(RGBA, F32, float) \
  X(RGB, F64, double) X(RGBA, F64, double)
// clang-format on
#define ZT_CLR_DECL_LERP4(SHAPE, K, S)                                                                      \
  _ZT_##SHAPE##_##K* ZT_Clr_##SHAPE##_##K##_Lerp4(_ZT_##SHAPE##_##K* dst, const _ZT_##SHAPE##_##K* c0,      \
                                                  const _ZT_##SHAPE##_##K* c1, const _ZT_##SHAPE##_##K* c2, \
                                                  const _ZT_##SHAPE##_##K* c3, S s, S t);
ZT_CLR_LERP4_KINDS(ZT_CLR_DECL_LERP4)
#undef ZT_CLR_DECL_LERP4

// Channel selectors, one 32-bit code per output channel. 0x0000..0xFFFE is a
// constant c (U8 c >> 8, U16 c, U32 c << 16, float c / 65535); any code not
// listed reads as 0. For an RGB source A reads as full scale and its inverse
// as 0.
enum : uint32_t {
  ZT_CLR_CH_ONE = 0xFFFF,  // full scale
  ZT_CLR_CH_R = 0x10000,
  ZT_CLR_CH_G = 0x10001,
  ZT_CLR_CH_B = 0x10002,
  ZT_CLR_CH_A = 0x10003,
  ZT_CLR_CH_INV_R = 0x30000,  // full scale minus the channel
  ZT_CLR_CH_INV_G = 0x30001,
  ZT_CLR_CH_INV_B = 0x30002,
  ZT_CLR_CH_INV_A = 0x30003,
};

#define ZT_CLR_CHANNEL_KINDS(X) \
  X(RGB, U8) X(RGBA, U8) X(RGB, U16) X(RGBA, U16) X(RGB, U32) X(RGBA, U32) X(RGB, F32) X(RGBA, F32)
#define ZT_CLR_DECL_GETCHANNEL(SHAPE, K) \
  ZT_CH_##K ZT_Clr__##SHAPE##_##K##_GetChannel(const _ZT_##SHAPE##_##K* c, uint32_t selector);
ZT_CLR_CHANNEL_KINDS(ZT_CLR_DECL_GETCHANNEL)
#undef ZT_CLR_DECL_GETCHANNEL

#define ZT_CLR_DECL_REORDER_RGB(K)                                                                          \
  _ZT_RGB_##K* ZT_Clr_RGB_##K##_ReOrder(_ZT_RGB_##K* dst, const _ZT_RGB_##K* src, uint32_t s0, uint32_t s1, \
                                        uint32_t s2);
#define ZT_CLR_DECL_REORDER_RGBA(K)                                                                             \
  _ZT_RGBA_##K* ZT_Clr_RGBA_##K##_ReOrder(_ZT_RGBA_##K* dst, const _ZT_RGBA_##K* src, uint32_t s0, uint32_t s1, \
                                          uint32_t s2, uint32_t s3);
ZT_CLR_DECL_REORDER_RGB(U8)
ZT_CLR_DECL_REORDER_RGB(U16)
ZT_CLR_DECL_REORDER_RGBA(U16)
ZT_CLR_DECL_REORDER_RGB(U32)
ZT_CLR_DECL_REORDER_RGBA(U32)
ZT_CLR_DECL_REORDER_RGB(F32)
ZT_CLR_DECL_REORDER_RGBA(F32)
#undef ZT_CLR_DECL_REORDER_RGB
#undef ZT_CLR_DECL_REORDER_RGBA
// Packed form (byte 0 first); (B, G, R, A) selectors turn R, G, B, A bytes
// into the B, G, R, A order of bitmap pixels.
ZT_ULONG ZT_Clr_RGBA_U8_ReOrder(ZT_ULONG packed, uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3);
