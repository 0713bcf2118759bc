// Sampling inside core: the public kernels of core/zt_kernels.h under their
// core-internal names, and the format switch of the texture functions and
// renders. Internal to core/.
#pragma once

#include <cstdint>

#include "core/zt_kernels.h"
#include "core/zt_texture.h"

namespace zt_detail {

using zt_kernel::NegativeMod;
using zt_kernel::FloorInt;
using zt_kernel::AxisTap;
using zt_kernel::WrapIndex;
using zt_kernel::BilinearAxis;
using zt_kernel::Lerp2x2;
using zt_kernel::NearestIndex;
using zt_kernel::BilinearAt;
using zt_kernel::Bilinear;
using zt_kernel::GryAt;
using zt_kernel::SampleGry;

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
    default:
      out4[0] = out4[1] = out4[2] = out4[3] = 0.0f;
  }
}

}  // namespace zt_detail
