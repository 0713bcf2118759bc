// Sampling inside core: the public kernels of core/zt_kernels.h under their
// core-internal names, and the format switch of the texture functions and
// renders. Internal to core/.
#pragma once

#include <cstdint>

#include "core/zt_kernels.h"
#include "core/zt_texture.h"

namespace zt_detail {

using zt_kernel::AxisTap;
using zt_kernel::Bilinear;
using zt_kernel::BilinearAt;
using zt_kernel::BilinearAxis;
using zt_kernel::FloorInt;
using zt_kernel::GryAt;
using zt_kernel::Lerp2x2;
using zt_kernel::NearestIndex;
using zt_kernel::NegativeMod;
using zt_kernel::SampleGry;
using zt_kernel::WrapIndex;

// Clamp-to-edge taps: p = c * n held within [-1, n + 1] (beyond it both taps
// already sit on the border pixel), i0 = floor(p - 0.5) and i1 = i0 + 1 each
// held within [0, n - 1]; weight p - i0 - 0.5 with the unheld i0.
ZT_KERNEL AxisTap BilinearAxisClamp(float c, uint32_t n) {
  float p = c * static_cast<float>(n);
  p = p > -1.0f ? p : -1.0f;
  const float hi = static_cast<float>(n) + 1.0f;
  p = p < hi ? p : hi;
  const int32_t i = FloorInt(p - 0.5f);
  const int32_t last = static_cast<int32_t>(n) - 1;
  AxisTap t;
  t.s = p - static_cast<float>(i) - 0.5f;
  t.i0 = static_cast<uint32_t>(i < 0 ? 0 : (i > last ? last : i));
  t.i1 = static_cast<uint32_t>(i + 1 < 0 ? 0 : (i + 1 > last ? last : i + 1));
  return t;
}

// The taps of one axis with the borders wrapping or clamped.
template <bool kClamp> ZT_KERNEL AxisTap EdgeAxis(float c, uint32_t n) {
  if constexpr (kClamp) return BilinearAxisClamp(c, n);
  else return BilinearAxis(c, n);
}

// Bilinear sample of any format as R, G, B, A.
inline void SampleRGBA(const _ZTAPP_TEXTURE2D* tex, float u, float v, float* out4) {
  switch (tex->format) {
    case ZTAPP_TEXTURE2D_GRY_F32:
      out4[0] = out4[1] = out4[2] = SampleGry(tex, u, v);
      out4[3] = 1.0f;
      break;
    case ZTAPP_TEXTURE2D_RGB_F32:
      Bilinear<3, float>(tex, u, v, out4);
      out4[3] = 1.0f;
      break;
    case ZTAPP_TEXTURE2D_RGB_U8:
      Bilinear<3, uint8_t>(tex, u, v, out4);
      out4[3] = 1.0f;
      break;
    default: out4[0] = out4[1] = out4[2] = out4[3] = 0.0f;
  }
}

}  // namespace zt_detail
