// Image core kernels: height-to-normal conversion, mip chain, hemisphere.
// Throughput is reported in megapixels of output per second of wall time;
// the work runs on one worker per hardware thread, so process CPU time is
// about the worker count times the wall time.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/zt_texture.h"

namespace {

_ZTAPP_TEXTURE2D* MakeHeights(uint32_t n) {
  _ZTAPP_TEXTURE2D* t = ZTAppTexture2D_Create(nullptr, n, n, ZTAPP_TEXTURE2D_GRY_F32);
  float* p = reinterpret_cast<float*>(t->pixels);
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x)
      p[static_cast<size_t>(y) * n + x] = 0.5f + 0.25f * std::sin(x * 0.01f) * std::cos(y * 0.013f);
  return t;
}

void SetRate(benchmark::State& state, double pixels) {
  state.counters["MPix/s"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Depth2Normal_4096(benchmark::State& state) {
  _ZTAPP_TEXTURE2D* src = MakeHeights(4096);
  _ZTAPP_TEXTURE2D* dst = ZTAppTexture2D_Create(nullptr, 4096, 4096, ZTAPP_TEXTURE2D_RGB_F32);
  for (auto _ : state) {
    ZTAppTexture2D_Ren2D_Depth2Normal(dst, src, 0.5f, 7.4297e-5f, 1);
    benchmark::DoNotOptimize(dst->pixels[0]);
  }
  SetRate(state, 4096.0 * 4096.0);
  ZTAppTexture2D_Release(dst);
  ZTAppTexture2D_Release(src);
}
BENCHMARK(BM_Depth2Normal_4096)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_MipMaps_Generate_4096(benchmark::State& state) {
  _ZTAPP_TEXTURE2D* src = MakeHeights(4096);
  for (auto _ : state) {
    _ZTAPP_TEXTURE2D_MIPMAPS chain{};
    ZTAppTexture2D_MipMaps_Generate(&chain, src, ZTAPP_TEXTURE2D_GRY_F32);
    benchmark::DoNotOptimize(chain.levels[0]->pixels[0]);
    ZTAppTexture2D_MipMaps_ReleaseLevels(&chain);
  }
  SetRate(state, 4096.0 * 4096.0);  // pixels of the top level
  ZTAppTexture2D_Release(src);
}
BENCHMARK(BM_MipMaps_Generate_4096)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_CreateRenderSphereDepthAndNormal_1024(benchmark::State& state) {
  for (auto _ : state) {
    _ZTAPP_TEXTURE2D *depth = nullptr, *normal = nullptr;
    ZTAppTexture2D_CreateRenderSphereDepthAndNormal(&depth, &normal, 1024, 1);
    benchmark::DoNotOptimize(normal->pixels[0]);
    ZTAppTexture2D_Release(depth);
    ZTAppTexture2D_Release(normal);
  }
  SetRate(state, 1024.0 * 1024.0);
}
BENCHMARK(BM_CreateRenderSphereDepthAndNormal_1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
