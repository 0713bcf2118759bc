// Viewport preview frame: 1920 x 1080, all three views side by side, the
// default hemisphere with a clean normal map (no regeneration in the loop),
// camera fitted as after "Fit To Screen". bilinear 0: nearest, 1: bilinear;
// vector 1: the AVX2 pixel kernels where the processor has them, 0: the
// scalar code.
#include <benchmark/benchmark.h>

#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "viewport/vp2d3.h"
#include "viewport/wgdi_bitmap.h"

namespace {

void BM_PreviewFrame1080p(benchmark::State& state) {
  const uint32_t w = 1920, h = 1080;
  T_ZTD2NRenderer renderer;
  renderer.view_mode = 3;
  renderer.pixel_filter = static_cast<uint32_t>(state.range(0));
  const uint32_t level = ZTAppTexture2D__SimdLevel_Get();
  ZTAppTexture2D__SimdLevel_Set(state.range(1) ? level : 0);
  _VP2D3_VIEWPORT_F64* record = VP2D3_Create_f64();
  T_Viewport2D3_F64 viewport(record);
  T_WGDI_Bitmap* bitmap = new T_WGDI_Bitmap(w, h, 0);

  // The fit of one third: the picture fills 1 / 1.3 of the third's smaller side.
  const double third = w / 3.0;
  const double s = h > third ? h / third * 1.3 : 1.3;
  VP2D3_Screen_Set_f64(record, w, h, 0, 0);
  VP2D3_World_Set_f64(record, 1, 1, 0, -0.5, -0.5);
  VP2D3_Camera_Set_f64(record, s, s, 0, 0, 0);

  renderer.Render_Viewport_Preview(bitmap, &viewport);  // generates the normal map once
  for (auto _ : state) {
    renderer.Render_Viewport_Preview(bitmap, &viewport);
    benchmark::ClobberMemory();
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(w) * h, benchmark::Counter::kIsIterationInvariantRate);

  ZTAppTexture2D__SimdLevel_Set(level);
  WGDI_Bitmap_Release(bitmap->surface);
  delete bitmap;
  VP2D3_Release_f64(record);
}
// Real time per frame; the CPU column is the whole process's CPU time per
// frame (all workers), which stays meaningful on a busy machine.
BENCHMARK(BM_PreviewFrame1080p)
    ->ArgNames({"bilinear", "vector"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
