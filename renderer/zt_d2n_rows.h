// The renderer's normal map as rows, for a save that never holds the whole
// map: worker threads (one per hardware thread) compute bands of rows into a
// small ring of slots ahead of the reader, in the order the file wants them
// (top row first, or bottom row first as a BMP is written), with the
// renderer's own conversion and green flip, so every row has the bits of the
// same row of its normal map.
//
// The stream is made from the renderer's settings and height textures as
// they are at construction; they must not change until it is destroyed. One
// thread reads; the workers read only the height source and write only slots
// the reader has released. The destructor stops and joins the workers, also
// when the reader stopped early (a failed write).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "core/zt_texture.h"

class T_ZTD2NRenderer;

class T_ZTD2NNormalRows {
 public:
  // bottom_first 0: rows are read from the top of the picture down; 1: from
  // the bottom up.
  T_ZTD2NNormalRows(const T_ZTD2NRenderer& renderer, int bottom_first);
  ~T_ZTD2NNormalRows();
  T_ZTD2NNormalRows(const T_ZTD2NNormalRows&) = delete;
  T_ZTD2NNormalRows& operator=(const T_ZTD2NNormalRows&) = delete;

  // 0 when rows can be read; -1 when the renderer has no height source or
  // memory for the slots cannot be obtained.
  int Status() const { return slots_.empty() ? -1 : 0; }
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  // Picture row y (0 = the top, the normal map's texture row Height() - 1 - y)
  // as Width() x 3 floats R, G, B, valid until a row of another band is
  // asked for; waits while its band is still being computed. Rows are asked
  // for in the stream's order (each band's rows may come in any order once
  // it is reached); null for y >= Height() or a row of a band already left.
  const float* Row(uint32_t y);
  // The reader's form of Row for ZTAppImageIO__SaveRgbRowsW (context: the stream).
  static const float* RowOf(void* context, uint32_t y);

 private:
  struct Slot {
    _ZTAPP_TEXTURE2D* band = nullptr;  // band_rows_ x width_ RGB_F32
    uint32_t holds = UINT32_MAX;       // band number computed into it, when complete
  };

  void Work();
  // The band's first texture row and its number of rows.
  uint32_t BandFirst(uint32_t band) const;
  uint32_t BandRows(uint32_t band) const;
  void Fill(uint32_t band, Slot& slot) const;
  // Moves the reader on to the next band, waiting until it is complete.
  void Advance();

  _ZTAPP_DEPTH2NORMAL_JOB job_{};
  uint32_t green_down_ = 0;
  int bottom_first_ = 0;
  uint32_t width_ = 0, height_ = 0;
  uint32_t band_rows_ = 1, bands_ = 0;
  std::vector<Slot> slots_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint32_t next_band_ = 0;         // the next band a worker takes
  uint32_t reading_ = UINT32_MAX;  // the band the reader holds; those before it are released
  bool stop_ = false;
};
