// Colour records: setters, the conversion grid, lerps, channel selection.
// Every member of a family is an instantiation of one template below.
#include <cmath>
#include <type_traits>

#include "core/zt_base.h"
#include "core/zt_colour_detail.h"

using namespace zt_detail;

_ZT_RGBA_U8* ZT_RGBA_U8_Set(_ZT_RGBA_U8* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  *out = {r, g, b, a};
  return out;
}
_ZT_RGBA_U16* ZT_RGBA_U16_Set(_ZT_RGBA_U16* out, uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
  *out = {r, g, b, a};
  return out;
}
_ZT_RGBA_U32* ZT_RGBA_U32_Set(_ZT_RGBA_U32* out, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  *out = {r, g, b, a};
  return out;
}
// The casts keep the low byte after each shift, so 0x11223344 gives r 0x44, g 0x33, b 0x22, a
// 0x11.
_ZT_RGBA_U8* ZT_RGBA_U8_Set_L(_ZT_RGBA_U8* out, uint32_t packed) {
  *out = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16),
          static_cast<uint8_t>(packed >> 24)};
  return out;
}

namespace {

ZtRGBA<uint8_t> Unpack(ZT_ULONG c) {
  return {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
          static_cast<uint8_t>(c >> 24)};
}

// Channel i of a record (constant-folded in the unrolled loops).
template <class T> T& At(ZtRGB<T>& c, int i) { return i == 0 ? c.r : i == 1 ? c.g : c.b; }
template <class T> const T& At(const ZtRGB<T>& c, int i) { return i == 0 ? c.r : i == 1 ? c.g : c.b; }
// An index past the last channel falls through to b or a, so callers keep i below Shape<R>::n or
// guard it as Select does.
template <class T> T& At(ZtRGBA<T>& c, int i) { return i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a; }
template <class T> const T& At(const ZtRGBA<T>& c, int i) { return i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a; }
// Shape supplies the channel type and count, so Lerp, Lerp4 and Select handle three- and
// four-channel records with one loop body.
template <class R> struct Shape;
template <class T> struct Shape<ZtRGB<T>> {
  using Ch = T;
  static constexpr int n = 3;
};
template <class T> struct Shape<ZtRGBA<T>> {
  using Ch = T;
  static constexpr int n = 4;
};

// ---- the conversion grid ----------------------------------------------

template <class D, class S> ZtRGB<D>* RgbToRgb(ZtRGB<D>* dst, const ZtRGB<S>* src) {
  // The source is copied before dst is written, so dst may be the same record as src, as in RGB
  // U32 to RGB U32.
  const ZtRGB<S> s = *src;
  *dst = {Cv<D>(s.r), Cv<D>(s.g), Cv<D>(s.b)};
  return dst;
}
template <class D, class S> ZtRGBA<D>* RgbToRgba(ZtRGBA<D>* dst, const ZtRGB<S>* src, D alpha) {
  const ZtRGB<S> s = *src;
  *dst = {Cv<D>(s.r), Cv<D>(s.g), Cv<D>(s.b), alpha};
  return dst;
}
template <class D, class S> ZtRGBA<D>* RgbaToRgba(ZtRGBA<D>* dst, const ZtRGBA<S>* src) {
  const ZtRGBA<S> s = *src;
  *dst = {Cv<D>(s.r), Cv<D>(s.g), Cv<D>(s.b), Cv<D>(s.a)};
  return dst;
}
template <class S> ZT_ULONG RgbaToUlong(const ZtRGBA<S>* src) {
  // Alpha goes through Cv<uint8_t> like the colour channels before the four bytes are packed.
  return Pack(Cv<uint8_t>(src->r), Cv<uint8_t>(src->g), Cv<uint8_t>(src->b), Cv<uint8_t>(src->a));
}
template <class D> ZtRGB<D>* UlongToRgb(ZtRGB<D>* dst, ZT_ULONG c) {
  // A packed source is first split into a U8 record and then reuses the record conversions, so it
  // follows the U8 row of the grid.
  const ZtRGB<uint8_t> s{Unpack(c).r, Unpack(c).g, Unpack(c).b};
  return RgbToRgb(dst, &s);
}
template <class D> ZtRGBA<D>* UlongToRgba(ZtRGBA<D>* dst, ZT_ULONG c) {
  const ZtRGBA<uint8_t> s = Unpack(c);
  return RgbaToRgba(dst, &s);
}

// ---- lerps ------------------------------------------------------------------

// a + (b - a) t per channel in float, 8-bit results scaled by just below 256/255.
template <class R> R* Lerp(R* dst, const R* pa, const R* pb, float t) {
  // Reading both inputs into locals and writing dst last lets dst be the same record as a or b.
  const R a = *pa, b = *pb;
  R r;
  for (int i = 0; i < Shape<R>::n; ++i) {
    const float fa = At(a, i), fb = At(b, i);
    // Lerping 255 with 255 gives exactly 255 at any t. In float, 255 times 1.0039215087890625 is
    // 256 minus 2^-16, so the scaled value stays under 256.
    At(r, i) = TruncSat<uint8_t>((fa + (fb - fa) * t) * 1.0039215087890625f);
  }
  *dst = r;
  return dst;
}

// Bilinear blend in S (float, or double for F64), scaled before truncating.
template <class R, class S> R* Lerp4(R* dst, const R* p0, const R* p1, const R* p2, const R* p3, S s, S t) {
  using T = typename Shape<R>::Ch;
  const R c0 = *p0, c1 = *p1, c2 = *p2, c3 = *p3;
  R r;
  for (int i = 0; i < Shape<R>::n; ++i) {
    const S a0 = static_cast<S>(At(c0, i)), a1 = static_cast<S>(At(c1, i));
    const S a2 = static_cast<S>(At(c2, i)), a3 = static_cast<S>(At(c3, i));
    // Corners 0, 255, 0, 255 at s = 0.5 give top and bottom 127.5, so v is 127.5 for every t. The
    // U8 scale then gives just under 128.
    const S top = a0 + (a1 - a0) * s;
    const S bottom = a2 + (a3 - a2) * s;
    const S v = top + (bottom - top) * t;
    if constexpr (std::is_same_v<T, uint8_t>) At(r, i) = TruncSat<T>(v * S(1.0039215087890625));
    else if constexpr (std::is_same_v<T, uint16_t>) At(r, i) = TruncSat<T>(v * S(1.0000152587890625));
    else if constexpr (std::is_same_v<T, uint32_t>) At(r, i) = TruncSat<T>(v);
    else At(r, i) = static_cast<T>(v);
  }
  *dst = r;
  return dst;
}

// ---- channel selection -------------------------------------------------------

template <class T> T Constant(uint32_t c) {
  // A constant code of 0x8000 gives 128 for U8, 32768 for U16, 0x80000000 for U32 and 32768 /
  // 65535 for float channels.
  if constexpr (std::is_same_v<T, uint8_t>) return static_cast<T>(c >> 8);
  else if constexpr (std::is_same_v<T, uint16_t>) return static_cast<T>(c);
  else if constexpr (std::is_same_v<T, uint32_t>) return c << 16;
  else return static_cast<T>(c) / static_cast<T>(65535);
}
template <class T> T Invert(T v) {
  // ~v promotes to int, and the cast back keeps the low bits, so a U8 value of 200 becomes 55.
  if constexpr (std::is_integral_v<T>) return static_cast<T>(~v);
  else return T(1) - v;
}

template <class R> typename Shape<R>::Ch Select(const R& c, uint32_t sel) {
  using T = typename Shape<R>::Ch;
  // Every constant code lies below ZT_CLR_CH_ONE, so this test must come before the channel ranges
  // are checked.
  if (sel < ZT_CLR_CH_ONE) return Constant<T>(sel);
  if (sel == ZT_CLR_CH_ONE) return Kind<T>::full;
  const bool has_alpha = Shape<R>::n == 4;
  if (sel >= ZT_CLR_CH_R && sel <= ZT_CLR_CH_A) {
    const int i = static_cast<int>(sel - ZT_CLR_CH_R);
    // On an RGB record the A code gives index 3, which fails i < n and yields Kind<T>::full.
    return i < Shape<R>::n ? At(c, i) : Kind<T>::full;
  }
  if (sel >= ZT_CLR_CH_INV_R && sel <= ZT_CLR_CH_INV_A) {
    const int i = static_cast<int>(sel - ZT_CLR_CH_INV_R);
    // For an RGB record, the inverse of A gives 0 here instead of reading past the three channels.
    if (i == 3 && !has_alpha) return T(0);
    return Invert(At(c, i));
  }
  // Codes between or beyond the two ranges, such as 0x10004 or 0x20000, read as 0.
  return T(0);
}

template <class T> ZtRGB<T>* ReOrder(ZtRGB<T>* dst, const ZtRGB<T>* src, uint32_t s0, uint32_t s1, uint32_t s2) {
  // Every output selects from this copy of the source, so an in-place call with selectors B, G, R
  // turns {10, 20, 30} into {30, 20, 10}.
  const ZtRGB<T> c = *src;
  *dst = {Select(c, s0), Select(c, s1), Select(c, s2)};
  return dst;
}
template <class T>
ZtRGBA<T>* ReOrder(ZtRGBA<T>* dst, const ZtRGBA<T>* src, uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3) {
  const ZtRGBA<T> c = *src;
  *dst = {Select(c, s0), Select(c, s1), Select(c, s2), Select(c, s3)};
  return dst;
}

}  // namespace

// ---- exported names -----------------------------------------------------------

#define ZT_CLR_DEF_X(S, D) \
  ZT_CH_##D ZT_Clr_X_##S##_to_X_##D(ZT_CH_##S v) { return Cv<ZT_CH_##D>(v); }
// Each definition macro gives one declared name a body that forwards to the matching template.
#define ZT_CLR_DEF_RR(S, D) \
  _ZT_RGB_##D* ZT_Clr_RGB_##S##_to_RGB_##D(_ZT_RGB_##D* dst, const _ZT_RGB_##S* src) { return RgbToRgb(dst, src); }
#define ZT_CLR_DEF_RA(S, D)                                                                                \
  _ZT_RGBA_##D* ZT_Clr_RGB_##S##_to_RGBA_##D(_ZT_RGBA_##D* dst, const _ZT_RGB_##S* src, ZT_CH_##D alpha) { \
    return RgbToRgba(dst, src, alpha);                                                                     \
  }
#define ZT_CLR_DEF_AA(S, D)                                                                 \
  _ZT_RGBA_##D* ZT_Clr_RGBA_##S##_to_RGBA_##D(_ZT_RGBA_##D* dst, const _ZT_RGBA_##S* src) { \
    return RgbaToRgba(dst, src);                                                            \
  }
#define ZT_CLR_DEF_RU(S) \
  ZT_ULONG ZT_Clr_RGB_##S##_to_ULONG(const _ZT_RGB_##S* src, uint8_t alpha) { return PackRGB(*src, alpha); }
#define ZT_CLR_DEF_AU(S) \
  ZT_ULONG ZT_Clr_RGBA_##S##_to_ULONG(const _ZT_RGBA_##S* src) { return RgbaToUlong(src); }
#define ZT_CLR_DEF_UR(D) \
  _ZT_RGB_##D* ZT_Clr_ULONG_to_RGB_##D(_ZT_RGB_##D* dst, ZT_ULONG src) { return UlongToRgb(dst, src); }
#define ZT_CLR_DEF_UA(D) \
  _ZT_RGBA_##D* ZT_Clr_ULONG_to_RGBA_##D(_ZT_RGBA_##D* dst, ZT_ULONG src) { return UlongToRgba(dst, src); }
// These are the same grid lists that produced the header's declarations, so each declared name
// gets one definition.
ZT_CLR_X_GRID(ZT_CLR_DEF_X)
ZT_CLR_GRID(ZT_CLR_DEF_RR, ZT_CLR_DEF_RA, ZT_CLR_DEF_AA, ZT_CLR_DEF_RU, ZT_CLR_DEF_AU, ZT_CLR_DEF_UR, ZT_CLR_DEF_UA)

_ZT_RGB_U8* ZT_Clr_RGB_U8_Lerp(_ZT_RGB_U8* dst, const _ZT_RGB_U8* a, const _ZT_RGB_U8* b, float t) {
  return Lerp(dst, a, b, t);
}
_ZT_RGBA_U8* ZT_Clr_RGBA_U8_Lerp(_ZT_RGBA_U8* dst, const _ZT_RGBA_U8* a, const _ZT_RGBA_U8* b, float t) {
  return Lerp(dst, a, b, t);
}
ZT_ULONG ZT_Clr_ULONG_Lerp(ZT_ULONG a, ZT_ULONG b, float t) {
  // The packed colours are split into U8 records, lerped with the U8 rule and packed again.
  const ZtRGBA<uint8_t> ca = Unpack(a), cb = Unpack(b);
  ZtRGBA<uint8_t> r;
  Lerp(&r, &ca, &cb, t);
  return Pack(r.r, r.g, r.b, r.a);
}

#define ZT_CLR_DEF_LERP4(SHAPE, K, S)                                                                       \
  _ZT_##SHAPE##_##K* ZT_Clr_##SHAPE##_##K##_Lerp4(_ZT_##SHAPE##_##K* dst, const _ZT_##SHAPE##_##K* c0,      \
                                                  const _ZT_##SHAPE##_##K* c1, const _ZT_##SHAPE##_##K* c2, \
                                                  const _ZT_##SHAPE##_##K* c3, S s, S t) {                  \
    return Lerp4(dst, c0, c1, c2, c3, s, t);                                                                \
  }
ZT_CLR_LERP4_KINDS(ZT_CLR_DEF_LERP4)

#define ZT_CLR_DEF_GETCHANNEL(SHAPE, K)                                                         \
  ZT_CH_##K ZT_Clr__##SHAPE##_##K##_GetChannel(const _ZT_##SHAPE##_##K* c, uint32_t selector) { \
    return Select(*c, selector);                                                                \
  }
ZT_CLR_CHANNEL_KINDS(ZT_CLR_DEF_GETCHANNEL)

#define ZT_CLR_DEF_REORDER_RGB(K)                                                                           \
  _ZT_RGB_##K* ZT_Clr_RGB_##K##_ReOrder(_ZT_RGB_##K* dst, const _ZT_RGB_##K* src, uint32_t s0, uint32_t s1, \
                                        uint32_t s2) {                                                      \
    return ReOrder(dst, src, s0, s1, s2);                                                                   \
  }
#define ZT_CLR_DEF_REORDER_RGBA(K)                                                                              \
  _ZT_RGBA_##K* ZT_Clr_RGBA_##K##_ReOrder(_ZT_RGBA_##K* dst, const _ZT_RGBA_##K* src, uint32_t s0, uint32_t s1, \
                                          uint32_t s2, uint32_t s3) {                                           \
    return ReOrder(dst, src, s0, s1, s2, s3);                                                                   \
  }
ZT_CLR_DEF_REORDER_RGB(U8)
ZT_CLR_DEF_REORDER_RGB(U16)
ZT_CLR_DEF_REORDER_RGBA(U16)
ZT_CLR_DEF_REORDER_RGB(U32)
ZT_CLR_DEF_REORDER_RGBA(U32)
ZT_CLR_DEF_REORDER_RGB(F32)
ZT_CLR_DEF_REORDER_RGBA(F32)

ZT_ULONG ZT_Clr_RGBA_U8_ReOrder(ZT_ULONG packed, uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3) {
  // The packed value is split with byte 0 as r, reordered as a U8 record and packed again.
  const ZtRGBA<uint8_t> c = Unpack(packed);
  ZtRGBA<uint8_t> r;
  ReOrder(&r, &c, s0, s1, s2, s3);
  return Pack(r.r, r.g, r.b, r.a);
}
