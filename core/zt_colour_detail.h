// Channel rules shared by the colour conversions and the texture renders:
// one template per rule, instantiated for every channel kind. Internal to
// core/; not part of the public interface.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/zt_base.h"

namespace zt_detail {

template <class T> struct Kind;
template <> struct Kind<uint8_t> {
  static constexpr uint8_t full = 0xFF;
  static constexpr int bits = 8;
};
template <> struct Kind<uint16_t> {
  static constexpr uint16_t full = 0xFFFF;
  static constexpr int bits = 16;
};
template <> struct Kind<uint32_t> {
  static constexpr uint32_t full = 0xFFFFFFFFu;
  static constexpr int bits = 32;
};
template <> struct Kind<float> {
  static constexpr float full = 1.0f;
};
template <> struct Kind<double> {
  static constexpr double full = 1.0;
};

// Reciprocal of the full scale of integer kind S in float type F.
template <class S, class F> constexpr F Reciprocal() {
  if constexpr (std::is_same_v<S, uint8_t>) {
    if constexpr (std::is_same_v<F, float>) return 0.003921569f;
    else return 1.0 / 255.0;
  } else if constexpr (std::is_same_v<S, uint16_t>) {
    if constexpr (std::is_same_v<F, float>) return 1.5259022e-5f;
    else return 1.0 / 65535.0;
  } else {
    return static_cast<F>(2.3283064370807974e-10);
  }
}

// Largest value below 2^n for float source F and integer target D.
template <class F, class D> constexpr auto BelowTwoPowN() {
  if constexpr (std::is_same_v<F, float>) {
    if constexpr (std::is_same_v<D, uint8_t>) return 255.99998474121094f;
    else if constexpr (std::is_same_v<D, uint16_t>) return 65535.99609375f;
    else return 4294967295.99998;  // the float is widened first
  } else {
    if constexpr (std::is_same_v<D, uint8_t>) return 255.999999999998;
    else if constexpr (std::is_same_v<D, uint16_t>) return 65535.9999999998;
    else return 4294967295.99998;
  }
}

// One channel from kind S to kind D.
template <class D, class S> inline D Cv(S v) {
  if constexpr (std::is_same_v<D, S>) {
    return v;
  } else if constexpr (std::is_integral_v<D> && std::is_integral_v<S>) {
    if constexpr (Kind<D>::bits > Kind<S>::bits)
      return static_cast<D>(static_cast<D>(v) << (Kind<D>::bits - Kind<S>::bits));
    else
      return static_cast<D>(v >> (Kind<S>::bits - Kind<D>::bits));
  } else if constexpr (std::is_floating_point_v<D> && std::is_integral_v<S>) {
    return static_cast<D>(v) * Reciprocal<S, D>();
  } else if constexpr (std::is_integral_v<D>) {
    if (!(v >= S(0))) return 0;  // below 0 or NaN
    if (v > S(1)) return Kind<D>::full;
    constexpr auto k = BelowTwoPowN<S, D>();
    using M = std::remove_const_t<decltype(k)>;
    return static_cast<D>(static_cast<M>(v) * k);
  } else {
    return static_cast<D>(v);
  }
}

// Truncation of a non-negative float into an integer kind, saturating at the
// full scale (lerps outside [0, 1] and float rounding near 2^32).
template <class D, class F> inline D TruncSat(F x) {
  if (!(x >= F(0))) return 0;
  if (x >= static_cast<F>(Kind<D>::full)) return Kind<D>::full;
  return static_cast<D>(x);
}

inline ZT_ULONG Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return static_cast<ZT_ULONG>(r) | static_cast<ZT_ULONG>(g) << 8 |
         static_cast<ZT_ULONG>(b) << 16 | static_cast<ZT_ULONG>(a) << 24;
}

template <class S> inline ZT_ULONG PackRGB(const ZtRGB<S>& c, uint8_t alpha) {
  return Pack(Cv<uint8_t>(c.r), Cv<uint8_t>(c.g), Cv<uint8_t>(c.b), alpha);
}

}  // namespace zt_detail
