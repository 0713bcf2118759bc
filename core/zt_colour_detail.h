// Channel rules shared by the colour conversions and the texture renders:
// one template per rule, instantiated for every channel kind (the conversion
// and packing kernels themselves are public, in core/zt_kernels.h). Internal
// to core/; not part of the public interface.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/zt_base.h"
#include "core/zt_kernels.h"

namespace zt_detail {

using zt_kernel::BelowTwoPowN;
using zt_kernel::Cv;
using zt_kernel::Kind;
using zt_kernel::Pack;
using zt_kernel::Reciprocal;

// Truncation of a non-negative float into an integer kind, saturating at the
// full scale (lerps outside [0, 1] and float rounding near 2^32).
template <class D, class F> inline D TruncSat(F x) {
  if (!(x >= F(0))) return 0;
  if (x >= static_cast<F>(Kind<D>::full)) return Kind<D>::full;
  return static_cast<D>(x);
}

template <class S> inline ZT_ULONG PackRGB(const ZtRGB<S>& c, uint8_t alpha) {
  return Pack(Cv<uint8_t>(c.r), Cv<uint8_t>(c.g), Cv<uint8_t>(c.b), alpha);
}

}  // namespace zt_detail
