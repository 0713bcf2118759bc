// Colour helpers of the colour browser: gamma bytes, packed colours, HSV.
#include <cmath>

#include "rui/win/ruiwin_clrbrwsr.h"

namespace {

// Converts colours between float channels, gamma-corrected bytes packed with R in the low byte,
// and an HSV model with smooth hue ramps. Packing applies Clr_ApplyGamma_f2u8 to each channel, and
// unpacking applies its inverse. Clr_FHSV_To_FRGB runs one ZigZag01 wave per channel, each a third
// of a period apart. Clr_FRGB_To_FHSV inverts those waves through HueArc. Greys and black have no
// defined hue or saturation, so the caller's hue_last and sat_last carry them over between calls.
constexpr float kByteToUnit = 0.003921569f;  // 1 / 255
constexpr float kPi = 3.1415927f;
constexpr float kInv6Pi = 0.053051647f;  // 1 / (6 pi)

// Inverts a ZigZag01 ramp: t = 1 gives 0, t = 0.5 gives 1/12 and t = 0 gives 1/6. Each branch of
// Clr_FRGB_To_FHSV adds this to its sector's base hue.
float HueArc(float t) { return float(std::acos(double(2.0f * t - 1.0f)) * double(kInv6Pi)); }

}  // namespace

uint8_t Clr_ApplyGamma_f2u8(float c, float e) {
  if (!(c > 0.0f)) return 0;  // also NaN
  if (c >= 1.0f) return 255;
  const float g = float(std::pow(double(c), double(e)));
  // Scaling by 255.99 rather than 255 gives 255 its own share of the range; for example c = 0.5
  // with e = 1 gives 127.995, which truncates to 127.
  const float v = g * 255.99f;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : uint8_t(v);
}

float Clr_ApplyGamma_u82f(uint8_t u, float p) { return float(std::pow(double(float(u) * kByteToUnit), double(p))); }

uint32_t Clr_FRGB_To_WinRGBAu8(const _RUI_VEC3D* rgb, float e) {
  return uint32_t(Clr_ApplyGamma_f2u8(rgb->x, e)) | (uint32_t(Clr_ApplyGamma_f2u8(rgb->y, e)) << 8) |
         (uint32_t(Clr_ApplyGamma_f2u8(rgb->z, e)) << 16);
}

_RUI_VEC3D* Clr_WinRGBAu8_To_FRGB(_RUI_VEC3D* out, uint32_t packed, float p) {
  out->x = Clr_ApplyGamma_u82f(uint8_t(packed), p);
  out->y = Clr_ApplyGamma_u82f(uint8_t(packed >> 8), p);
  out->z = Clr_ApplyGamma_u82f(uint8_t(packed >> 16), p);
  return out;
}

uint32_t Clr_RUICOLOR_To_WinRGBAu8(uint32_t c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

_RUI_VEC3D* Clr_Lerp_FRGB(_RUI_VEC3D* out, const _RUI_VEC3D* a, const _RUI_VEC3D* b, float t) {
  const _RUI_VEC3D r{(b->x - a->x) * t + a->x, (b->y - a->y) * t + a->y, (b->z - a->z) * t + a->z};
  *out = r;
  return out;
}

float ZigZag01(float x) {
  // A triangle wave in [-1, 1] (0 at x = 0, 1 at 1/4, -1 at 3/4) shaped into
  // flat thirds joined by half-sine ramps.
  float a = (x - std::floor(x)) * 4.0f;
  // Folds a into [-1, 1]: a = 2 becomes 0, and a = 3.5 becomes -0.5.
  if (a > 1.0f) a = a < 3.0f ? 2.0f - a : a - 4.0f;
  if (3.0f * a > 1.0f) return 1.0f;
  if (3.0f * a < -1.0f) return 0.0f;
  const float arg = 3.0f * a * kPi / 2.0f;
  return float(std::sin(double(arg)) * 0.5 + 0.5);
}

_RUI_VEC3D* Clr_FHSV_To_FRGB(_RUI_VEC3D* out, const _RUI_VEC3D* hsv) {
  const float h = hsv->x, s = hsv->y, v = hsv->z;
  // The quarter-period shift puts red's flat top at h = 0. For h = 0 the wave gives 1 for red and
  // 0 for green and blue, so the colour is (v, v(1-s), v(1-s)).
  const float k = h + 0.25f;
  const float zr = ZigZag01(k) - 1.0f;
  const float zg = ZigZag01(k - 0.3333333f) - 1.0f;
  const float zb = ZigZag01(k - 0.6666666f) - 1.0f;
  const _RUI_VEC3D r{(zr * s + 1.0f) * v, (zg * s + 1.0f) * v, v * (zb * s + 1.0f)};
  *out = r;
  return out;
}

_RUI_VEC3D* Clr_FRGB_To_FHSV(_RUI_VEC3D* out, const _RUI_VEC3D* rgb, float* hue_last, float* sat_last) {
  const float r = rgb->x, g = rgb->y, b = rgb->z;
  float mx = r;
  if (r <= g) mx = g;
  if (mx <= b) mx = b;
  float mn = r;
  if (g <= r) mn = g;
  if (b <= mn) mn = b;
  // When the colour is black, the saturation cannot be computed, so the last saturation is kept.
  const float s = mx != 0.0f ? (mx - mn) / mx : *sat_last;
  float h;
  if (mx == mn) {
    h = *hue_last;
  } else if (b < g && r <= g) {  // green leads
    h = r < b ? HueArc((g - b) / (g - r)) + 0.33333334f : HueArc((r - b) / (g - b)) + 0.16666667f;
  } else if (r < b && g <= b) {  // blue leads
    h = g < r ? HueArc((b - r) / (b - g)) + 0.6666667f : HueArc((g - r) / (b - r)) + 0.5f;
  } else {  // red leads
    // For example, (1, 0.5, 0) lands here with b < g, so the hue is HueArc(0.5) = 1/12, halfway
    // from red to yellow.
    h = b < g ? HueArc((r - g) / (r - b)) : HueArc((b - g) / (r - g)) + 0.8333333f;
  }
  *hue_last = h;
  *sat_last = s;
  const _RUI_VEC3D hsv{h, s, mx};
  *out = hsv;
  return out;
}
