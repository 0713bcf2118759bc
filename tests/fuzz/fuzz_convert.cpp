// The whole way of a height picture: load (format by its first bytes, as a
// user would name it), the renderer's grey copy and mip chain, a 32 x 32
// normal map, and a save as PNG, BMP or JPEG (by the input's size).
#include <memory>

#include "core/imageio/zt_imageio.h"
#include "core/zt_text.h"
#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_settings.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrum::fuzz::Setup();
  static T_ZTD2NRenderer* renderer = [] {
    auto* r = new T_ZTD2NRenderer();
    ZTD2NSettings_Resolution_Set(r, 5);
    return r;
  }();
  const char* ext = kestrum::fuzz::SniffExtension(data, size);
  const std::string path = kestrum::fuzz::WriteInput(data, size, ext);
  _ZTAPP_TEXTURE2D* picture = kestrum::fuzz::LoadQuietly(path, 5);
  if (!picture) return 0;
  if (renderer->DepthTexture_Set(picture) != 0) std::abort();  // within the budget: must fit
  ZTAppTexture2D_Release(picture);
  ZTD2NSettings_Sliders_Set(renderer, 1.0f, float(size % 13) - 1.0f, 0.025f);
  _ZTAPP_TEXTURE2D* normal = nullptr;
  if (renderer->NormalTexture_Get(&normal) != 0 || !normal) std::abort();
  static const char* const kOut[] = {"normal.png", "normal.bmp", "normal.jpg"};
  const std::string out = kestrum::fuzz::ScratchName(kOut[size % 3]);
  if (ZTAppImageIO_SaveToFileW(normal, ZT_Utf8ToWide(out).c_str()) != 0) std::abort();
  ZTAppTexture2D_Release(normal);
  return 0;
}
