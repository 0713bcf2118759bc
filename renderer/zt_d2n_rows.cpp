// Normal-map rows computed in bands ahead of their reader.
#include "renderer/zt_d2n_rows.h"

#include <algorithm>

#include "renderer/zt_d2n_renderer.h"

namespace {
// About 64 K pixels a band: a few hundred handovers for a large map, each
// band small enough to stay in cache until the reader converts it.
constexpr uint32_t kBandPixels = 65536;
}  // namespace

T_ZTD2NNormalRows::T_ZTD2NNormalRows(const T_ZTD2NRenderer& renderer, int bottom_first)
    : bottom_first_(bottom_first ? 1 : 0) {
  if (renderer.NormalJob_Get(&job_, &width_, &height_) != 0) return;
  green_down_ = renderer.green_down;
  band_rows_ = std::clamp<uint32_t>(kBandPixels / width_, 1, height_);
  bands_ = (height_ + band_rows_ - 1) / band_rows_;
  const uint32_t workers = std::max<uint32_t>(1, ZT_Thread_HardwareConcurrency());
  // The reader's band and two ahead for each worker.
  const uint32_t slot_count = std::min(bands_, 2 * workers + 1);
  slots_.resize(slot_count);
  for (Slot& s : slots_) {
    s.band = ZTAppTexture2D_Create(nullptr, width_, band_rows_, ZTAPP_TEXTURE2D_RGB_F32);
    if (!s.band) {
      for (Slot& t : slots_) ZTAppTexture2D_Release(t.band);
      slots_.clear();
      return;
    }
  }
  try {
    for (uint32_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer workers; with none the reader computes each band itself.
  }
}

T_ZTD2NNormalRows::~T_ZTD2NNormalRows() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
  for (Slot& s : slots_) ZTAppTexture2D_Release(s.band);
}

// Band k is rows k * band_rows_ .. of the stream: counted from the texture's
// first row (the picture's bottom) or from its last (the picture's top).
uint32_t T_ZTD2NNormalRows::BandRows(uint32_t band) const { return std::min(band_rows_, height_ - band * band_rows_); }

uint32_t T_ZTD2NNormalRows::BandFirst(uint32_t band) const {
  return bottom_first_ ? band * band_rows_ : height_ - band * band_rows_ - BandRows(band);
}

void T_ZTD2NNormalRows::Fill(uint32_t band, Slot& slot) const {
  _ZTAPP_DEPTH2NORMAL_JOB job = job_;
  job.destination = slot.band;
  job.first_row = BandFirst(band);
  job.map_height = height_;
  __ZTAppTexture2D_Ren2D_Depth2Normal_JobPixels(&job, 0, BandRows(band) * width_);
  if (green_down_) T_ZTD2NRenderer::__GreenDown_Rows(slot.band);
}

void T_ZTD2NNormalRows::Work() {
  const uint32_t n = static_cast<uint32_t>(slots_.size());
  for (;;) {
    uint32_t band;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Band k goes into slot k % n once the reader has left band k - n.
      changed_.wait(lock, [&] {
        return stop_ || next_band_ >= bands_ || next_band_ < n || (reading_ != UINT32_MAX && next_band_ - n < reading_);
      });
      if (stop_ || next_band_ >= bands_) return;
      band = next_band_++;
    }
    Slot& slot = slots_[band % n];
    Fill(band, slot);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot.holds = band;
    }
    changed_.notify_all();
  }
}

void T_ZTD2NNormalRows::Advance() {
  const uint32_t band = reading_ == UINT32_MAX ? 0 : reading_ + 1;
  Slot& slot = slots_[band % slots_.size()];
  if (workers_.empty()) {
    Fill(band, slot);
    reading_ = band;
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // Moving on releases the band left to the workers.
  reading_ = band;
  changed_.notify_all();
  changed_.wait(lock, [&] { return slot.holds == band; });
}

const float* T_ZTD2NNormalRows::Row(uint32_t y) {
  if (slots_.empty() || y >= height_) return nullptr;
  const uint32_t texture_row = height_ - 1 - y;
  const uint32_t band = (bottom_first_ ? texture_row : y) / band_rows_;
  if (reading_ != UINT32_MAX && band < reading_) return nullptr;
  while (reading_ == UINT32_MAX || band > reading_) Advance();
  const Slot& slot = slots_[band % slots_.size()];
  return reinterpret_cast<const float*>(slot.band->pixels) + size_t(texture_row - BandFirst(band)) * width_ * 3;
}

const float* T_ZTD2NNormalRows::RowOf(void* context, uint32_t y) {
  return static_cast<T_ZTD2NNormalRows*>(context)->Row(y);
}
