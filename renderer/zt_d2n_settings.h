// Conversion settings shared by the desktop program's settings panel and the
// converter: the slider ranges and start values, the resolution change, the
// slider writes, the conversion options, the memory plan of a picture load,
// the picture's place in the world and the "Fit To Screen" camera. Both
// programs change a
// renderer only through these, so the same settings give the same normal map
// and the same preview in both.
//
// Ownership: the functions work on the caller's renderer and camera holder
// and keep nothing. Threads: the renderer's thread (the user-interface thread
// in the desktop program).
#pragma once

#include <cstdint>

#include "core/imageio/zt_imageio.h"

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

// Conversion options: the desktop's Viewport menu entries "Keep Picture
// Size", "Normalize Heights" and "Clamp Edges", the converter's --size source,
// --normalize and --edges clamp. All off at start.
enum ZTD2N_SETTINGS_OPTION : uint32_t {
  ZTD2N_SETTINGS_OPTION_KEEP_PICTURE_SIZE = 0,
  ZTD2N_SETTINGS_OPTION_NORMALIZE_HEIGHTS = 1,
  ZTD2N_SETTINGS_OPTION_CLAMP_EDGES = 2,
};

// 1 when the option is on; 0 when off or unknown.
uint32_t ZTD2NSettings_Option_Get(const T_ZTD2NRenderer* renderer, uint32_t option);

// Turns an option on (non-zero) or off and marks the map for regeneration
// (its size follows at the next regeneration). Returns 0; -1 with nothing
// changed for an unknown option or when the heights cannot be renormalised
// for lack of memory.
int ZTD2NSettings_Option_Set(T_ZTD2NRenderer* renderer, uint32_t option, uint32_t on);

// What a picture load for the renderer's current settings must budget for:
// its map size and whether a normalised copy is kept.
_ZTAPP_HEIGHTMAP_PLAN ZTD2NSettings_LoadPlan(const T_ZTD2NRenderer* renderer);

// The fit's camera scale for a W x H viewport: one panel of three in view
// mode 3; H / W x 1.3 when H > W, else 1.3.
double ZTD2NSettings_FitScale(uint32_t view_mode, double screen_width, double screen_height);

// "Fit To Screen": the camera unrotated at the origin with the fit's scale
// for the holder's current screen size, so the picture fills 1 / 1.3 of the
// smaller side of its panel.
void ZTD2NSettings_Camera_Fit(T_Viewport2D3_F64* viewport, uint32_t view_mode);

// Places the picture centred on the world origin with the normal map's
// aspect, its longer side one unit (a square map is the unit square), so the
// fit shows the whole picture whatever its shape.
// Without a renderer the unit square.
void ZTD2NSettings_World_Set(T_Viewport2D3_F64* viewport, const T_ZTD2NRenderer* renderer = nullptr);
