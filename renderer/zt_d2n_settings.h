// Conversion settings shared by the desktop program's settings panel and the
// converter: the slider ranges and start values, the resolution change, the
// slider writes and the "Fit To Screen" camera. Both programs change a
// renderer only through these, so the same settings give the same normal map
// and the same preview in both.
//
// Ownership: the functions work on the caller's renderer and camera holder
// and keep nothing. Threads: the renderer's thread (the user-interface thread
// in the desktop program).
#pragma once

#include <cstdint>

class T_ZTD2NRenderer;
class T_Viewport2D3_F64;

// One slider: its range and the value it starts at.
struct _ZTD2N_SLIDER_RANGE {
  float min;
  float max;
  float start;
};

// Height ("Value"), height-range exponent ("Scale") and sample radius
// ("Radius"), as raw slider values before the response curve.
inline constexpr _ZTD2N_SLIDER_RANGE ZTD2N_SETTINGS_VALUE = {-1.0f, 1.0f, 1.0f};
inline constexpr _ZTD2N_SLIDER_RANGE ZTD2N_SETTINGS_SCALE = {-1.0f, 12.0f, -1.0f};
inline constexpr _ZTD2N_SLIDER_RANGE ZTD2N_SETTINGS_RADIUS = {0.0001f, 1.0f, 0.025f};

// Resolution exponents offered (the map is 2^index pixels square) and the one
// picked at start (512 x 512).
inline constexpr uint32_t ZTD2N_SETTINGS_RESOLUTION_MAX = 13;
inline constexpr uint32_t ZTD2N_SETTINGS_RESOLUTION_START = 9;

// Picks the normal map's resolution. When index differs from the current one
// the height source becomes the mip level for it and the current map is
// released (the next regeneration makes it at the new size); the map is
// marked for regeneration either way. Returns 1 when the resolution changed.
uint32_t ZTD2NSettings_Resolution_Set(T_ZTD2NRenderer* renderer, uint32_t index);

// Writes the three slider values and marks the map for regeneration.
void ZTD2NSettings_Sliders_Set(T_ZTD2NRenderer* renderer, float value, float scale, float radius);

// The fit's camera scale for a W x H viewport: one panel of three in view
// mode 3; H / W x 1.3 when H > W, else 1.3.
double ZTD2NSettings_FitScale(uint32_t view_mode, double screen_width, double screen_height);

// "Fit To Screen": the camera unrotated at the origin with the fit's scale
// for the holder's current screen size, so the picture fills 1 / 1.3 of the
// smaller side of its panel.
void ZTD2NSettings_Camera_Fit(T_Viewport2D3_F64* viewport, uint32_t view_mode);

// Places the picture's unit square centred on the world origin, as every
// preview shows it.
void ZTD2NSettings_World_Set(T_Viewport2D3_F64* viewport);
