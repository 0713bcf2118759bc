// Row copies between 8-bit RGB texture rows (R, G, B per pixel) and 32-bit
// drawing-surface rows (B, G, R, X per pixel). Header-only; any thread.
#pragma once

#include <cstdint>

// Reads w surface pixels into texture pixels; X is ignored.
inline void ZT_Row_BGRX_to_RGB_U8(uint8_t* rgb, const uint8_t* bgrx, uint32_t w) {
  for (uint32_t x = 0; x < w; ++x) {
    rgb[x * 3 + 0] = bgrx[x * 4 + 2];
    rgb[x * 3 + 1] = bgrx[x * 4 + 1];
    rgb[x * 3 + 2] = bgrx[x * 4 + 0];
  }
}

// Writes w texture pixels as surface pixels with X = 0.
inline void ZT_Row_RGB_U8_to_BGRX(uint8_t* bgrx, const uint8_t* rgb, uint32_t w) {
  for (uint32_t x = 0; x < w; ++x) {
    bgrx[x * 4 + 0] = rgb[x * 3 + 2];
    bgrx[x * 4 + 1] = rgb[x * 3 + 1];
    bgrx[x * 4 + 2] = rgb[x * 3 + 0];
    bgrx[x * 4 + 3] = 0;
  }
}
