// A conversion's stages one by one on a 4096 x 4096 picture: decode the PNG
// height picture, the grey copy and the mip chain, the conversion (vector
// kernel and scalar code), the float-to-byte rows a save writes, and the BMP
// and PNG encoders (each including its byte rows); then the two fused forms
// kestrum-cli runs (the decode into the mip chain, the conversion streamed
// into the encoder). Rates are megapixels of the 4096 x 4096 picture per
// second of wall time; the CPU column is the whole process's CPU time (all
// workers).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/imageio/zt_imageio.h"
#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_rows.h"
#include "renderer/zt_d2n_settings.h"

namespace {

constexpr uint32_t kSide = 4096;

// A height picture with structure at several scales and a little grain, as
// a scanned or sculpted height map has: 8-bit grey in all three channels.
_ZTAPP_TEXTURE2D* MakePicture() {
  _ZTAPP_TEXTURE2D* t = ZTAppTexture2D_Create(nullptr, kSide, kSide, ZTAPP_TEXTURE2D_RGB_U8);
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const float h = 0.5f + 0.2f * std::sin(x * 0.003f) * std::cos(y * 0.002f) +
                      0.1f * std::sin(x * 0.05f + y * 0.031f) + 0.05f * std::sin(x * 0.4f) * std::sin(y * 0.37f);
      const uint8_t v = static_cast<uint8_t>(std::fmin(255.0f, h * 230.0f + static_cast<float>(seed >> 30)));
      uint8_t* p = t->pixels + (static_cast<size_t>(y) * kSide + x) * 3;
      p[0] = p[1] = p[2] = v;
    }
  return t;
}

std::wstring TempName(const char* ext) {
  const std::string n =
      (std::filesystem::temp_directory_path() / ("kestrum_bench_" + std::to_string(getpid()) + ext)).string();
  return std::wstring(n.begin(), n.end());
}

// The picture, its PNG file and a normal map made once for all stages.
struct Stages {
  _ZTAPP_TEXTURE2D* picture = MakePicture();
  std::wstring png = TempName(".png");
  _ZTAPP_TEXTURE2D* normal = nullptr;
  Stages() {
    ZTAppImageIO_SaveToFileW(picture, png.c_str());
    T_ZTD2NRenderer renderer(picture);
    renderer.resolution = 12;
    renderer.depth_level = ZTAppTexture2D_MipMaps_GetLevel(&renderer.mip_maps, 12);
    renderer.max_height_range = -1.0f;
    renderer.pixel_radius = 0.025f;
    renderer.NormalTexture_Get(&normal);
  }
  ~Stages() {
    std::filesystem::remove(std::filesystem::path(std::string(png.begin(), png.end())));
    ZTAppTexture2D_Release(picture);
    ZTAppTexture2D_Release(normal);
  }
};

Stages& Shared() {
  static Stages s;
  return s;
}

void Rate(benchmark::State& state) {
  state.counters["MPix/s"] = benchmark::Counter(double(kSide) * kSide, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Stage1_DecodePng(benchmark::State& state) {
  Stages& s = Shared();
  for (auto _ : state) {
    _ZTAPP_TEXTURE2D* t = nullptr;
    ZTAppImageIO_LoadFromFileW(&t, s.png.c_str());
    benchmark::DoNotOptimize(t);
    ZTAppTexture2D_Release(t);
  }
  Rate(state);
}

// What kestrum-cli does instead of stages 1 and 2 for a square map: the
// PNG decoded row by row straight into the chain's top level (no picture,
// no grey copy).
void BM_Stage12_DecodeIntoMipChain(benchmark::State& state) {
  Stages& s = Shared();
  const _ZTAPP_HEIGHTMAP_PLAN plan;
  for (auto _ : state) {
    _ZTAPP_TEXTURE2D_MIPMAPS chain{};
    ZTAppImageIO__LoadGreyAndMipMapsW(s.png.c_str(), plan, nullptr, &chain);
    benchmark::DoNotOptimize(chain.levels[12]);
    ZTAppTexture2D_MipMaps_ReleaseLevels(&chain);
  }
  Rate(state);
}

void BM_Stage2_GreyCopyAndMipChain(benchmark::State& state) {
  Stages& s = Shared();
  T_ZTD2NRenderer renderer(s.picture);
  for (auto _ : state) {
    renderer.DepthTexture_Set(s.picture);
    benchmark::DoNotOptimize(renderer.depth_level);
  }
  Rate(state);
}

// Arg 1: the vector kernel where the processor has one; 0: the scalar code.
void BM_Stage3_Conversion(benchmark::State& state) {
  Stages& s = Shared();
  const uint32_t level = ZTAppTexture2D__SimdLevel_Get();
  ZTAppTexture2D__SimdLevel_Set(state.range(0) ? level : 0);
  T_ZTD2NRenderer renderer(s.picture);
  _ZTAPP_TEXTURE2D* dst = ZTAppTexture2D_Create(nullptr, kSide, kSide, ZTAPP_TEXTURE2D_RGB_F32);
  const _ZTAPP_TEXTURE2D* src = ZTAppTexture2D_MipMaps_GetLevel(&renderer.mip_maps, 12);
  for (auto _ : state) {
    ZTAppTexture2D_Ren2D_Depth2Normal(dst, src, 0.5f, 7.4297e-5f, 1);
    benchmark::DoNotOptimize(dst->pixels[0]);
  }
  ZTAppTexture2D__SimdLevel_Set(level);
  ZTAppTexture2D_Release(dst);
  Rate(state);
}

void BM_Stage4_ByteRows(benchmark::State& state) {
  Stages& s = Shared();
  std::vector<uint8_t> row(size_t(kSide) * 4);
  for (auto _ : state) {
    for (uint32_t y = 0; y < kSide; ++y) ZTAppImageIO__Row_Bgrx8(s.normal, y, row.data());
    benchmark::DoNotOptimize(row[0]);
  }
  Rate(state);
}

void Encode(benchmark::State& state, const char* ext) {
  Stages& s = Shared();
  const std::wstring name = TempName(ext);
  for (auto _ : state) ZTAppImageIO_SaveToFileW(s.normal, name.c_str());
  std::filesystem::remove(std::filesystem::path(std::string(name.begin(), name.end())));
  Rate(state);
}
void BM_Stage5_EncodeBmp(benchmark::State& state) { Encode(state, ".bmp"); }
void BM_Stage5_EncodePng(benchmark::State& state) { Encode(state, ".png"); }

// What kestrum-cli does instead of stages 3 to 5 for an 8-bit map: the
// conversion streamed in bands on the workers while the encoder writes.
void Streamed(benchmark::State& state, const char* ext) {
  Stages& s = Shared();
  T_ZTD2NRenderer renderer(s.picture);
  ZTD2NSettings_Resolution_Set(&renderer, 12);
  const std::wstring name = TempName(ext);
  for (auto _ : state) {
    T_ZTD2NNormalRows rows(renderer, ZTAppImageIO__SaveBottomFirstW(name.c_str()));
    ZTAppImageIO__SaveRgbRowsW(name.c_str(), rows.Width(), rows.Height(), T_ZTD2NNormalRows::RowOf, &rows);
  }
  std::filesystem::remove(std::filesystem::path(std::string(name.begin(), name.end())));
  Rate(state);
}
void BM_Stage345_StreamedBmp(benchmark::State& state) { Streamed(state, ".bmp"); }
void BM_Stage345_StreamedPng(benchmark::State& state) { Streamed(state, ".png"); }

#define KESTRUM_STAGE(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
KESTRUM_STAGE(BM_Stage1_DecodePng);
KESTRUM_STAGE(BM_Stage2_GreyCopyAndMipChain);
KESTRUM_STAGE(BM_Stage12_DecodeIntoMipChain);
KESTRUM_STAGE(BM_Stage3_Conversion)->ArgName("vector")->Arg(1)->Arg(0);
KESTRUM_STAGE(BM_Stage4_ByteRows);
KESTRUM_STAGE(BM_Stage5_EncodeBmp);
KESTRUM_STAGE(BM_Stage5_EncodePng);
KESTRUM_STAGE(BM_Stage345_StreamedBmp);
KESTRUM_STAGE(BM_Stage345_StreamedPng);

}  // namespace
