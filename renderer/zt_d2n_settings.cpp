// Conversion settings shared by the settings panel and the converter.
#include "renderer/zt_d2n_settings.h"

#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "viewport/vp2d3.h"

// Follows the renderer's resolution change protocol; with an unchanged index only normal_dirty is
// set, so depth_level and normal_texture stay as they are and a repeated pick still forces one
// regeneration.
uint32_t ZTD2NSettings_Resolution_Set(T_ZTD2NRenderer* renderer, uint32_t index) {
  uint32_t changed = 0;
  if (index != renderer->resolution) {
    renderer->resolution = index;
    // depth_level points into mip_maps and is the square map's height source, so it must be
    // re-picked here before the next regeneration reads it.
    renderer->depth_level = ZTAppTexture2D_MipMaps_GetLevel(&renderer->mip_maps, index);
    ZTAppTexture2D_Release(renderer->normal_texture);
    renderer->normal_texture = nullptr;
    changed = 1;
  }
  renderer->normal_dirty = 1;
  return changed;
}

void ZTD2NSettings_Sliders_Set(T_ZTD2NRenderer* renderer, float value, float scale, float radius) {
  renderer->max_height = value;
  renderer->max_height_range = scale;
  renderer->pixel_radius = radius;
  renderer->normal_dirty = 1;
}

double ZTD2NSettings_FitScale(uint32_t view_mode, double screen_width, double screen_height) {
  double w = screen_width;
  if (view_mode == 3) w = w / 3;
  // Example: view mode 3 on 1200 x 600 gives w = 400 and 600 / 400 x 1.3 = 1.95; view mode 0 on
  // 800 x 600 has H <= W and gives 1.3.
  return screen_height > w ? screen_height / w * 1.3 : 1.3;
}

void ZTD2NSettings_Camera_Fit(T_Viewport2D3_F64* viewport, uint32_t view_mode) {
  // The screen size is read from the screen record and the scale written to the camera record;
  // both axes get the same scale and the remaining three arguments are zero.
  const _VP2D3_VIEWPORT_F64* screen = viewport->screen_view->camera_record;
  const double s =
      ZTD2NSettings_FitScale(view_mode, VP2D3_Screen_Size_Get_W_f64(screen), VP2D3_Screen_Size_Get_H_f64(screen));
  VP2D3_Camera_Set_f64(viewport->camera_view->camera_record, s, s, 0, 0, 0);
}

uint32_t ZTD2NSettings_Option_Get(const T_ZTD2NRenderer* renderer, uint32_t option) {
  switch (option) {
    case ZTD2N_SETTINGS_OPTION_KEEP_PICTURE_SIZE: return renderer->keep_picture_size ? 1 : 0;
    case ZTD2N_SETTINGS_OPTION_NORMALIZE_HEIGHTS: return renderer->normalize_heights ? 1 : 0;
    case ZTD2N_SETTINGS_OPTION_CLAMP_EDGES: return renderer->edges == ZTAPP_EDGES_CLAMP ? 1 : 0;
    default: return 0;
  }
}

int ZTD2NSettings_Option_Set(T_ZTD2NRenderer* renderer, uint32_t option, uint32_t on) {
  on = on ? 1 : 0;
  switch (option) {
    case ZTD2N_SETTINGS_OPTION_KEEP_PICTURE_SIZE: renderer->keep_picture_size = on; break;
    case ZTD2N_SETTINGS_OPTION_NORMALIZE_HEIGHTS:
      // A failed renormalisation returns before normal_dirty is set, so nothing at all changes on
      // -1.
      if (renderer->NormalizeHeights_Set(on) != 0) return -1;
      break;
    case ZTD2N_SETTINGS_OPTION_CLAMP_EDGES: renderer->edges = on ? ZTAPP_EDGES_CLAMP : ZTAPP_EDGES_WRAP; break;
    default: return -1;
  }
  renderer->normal_dirty = 1;
  return 0;
}

_ZTAPP_HEIGHTMAP_PLAN ZTD2NSettings_LoadPlan(const T_ZTD2NRenderer* renderer) {
  _ZTAPP_HEIGHTMAP_PLAN plan;
  plan.resolution = renderer->resolution;
  plan.keep_picture_size = renderer->keep_picture_size ? 1 : 0;
  plan.map_width = renderer->map_width;
  plan.map_height = renderer->map_height;
  plan.normalize_heights = renderer->normalize_heights ? 1 : 0;
  return plan;
}

void ZTD2NSettings_World_Set(T_Viewport2D3_F64* viewport, const T_ZTD2NRenderer* renderer) {
  uint32_t w = 1, h = 1;
  if (renderer) renderer->NormalSize_Get(&w, &h);
  double sx = 1, sy = 1;
  // Example: a 2048 x 1024 map gives sx 1 and sy 0.5, offset by -0.5 and -0.25 so its centre sits
  // on the origin; without a renderer w = h = 1 gives the unit square.
  if (w > h) sy = static_cast<double>(h) / w;
  if (h > w) sx = static_cast<double>(w) / h;
  VP2D3_World_Set_f64(viewport->world_view->camera_record, sx, sy, 0, -0.5 * sx, -0.5 * sy);
}
