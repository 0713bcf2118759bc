// Shared conversion settings: start values, the resolution change, the slider
// writes and the "Fit To Screen" camera.
#include <gtest/gtest.h>

#include <memory>

#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_settings.h"
#include "viewport/vp2d3.h"

namespace {

TEST(Settings, StartValuesLieInTheirRanges) {
  for (const _ZTD2N_SLIDER_RANGE& s : {ZTD2N_SETTINGS_VALUE, ZTD2N_SETTINGS_SCALE, ZTD2N_SETTINGS_RADIUS}) {
    EXPECT_LT(s.min, s.max);
    EXPECT_GE(s.start, s.min);
    EXPECT_LE(s.start, s.max);
  }
  EXPECT_LE(ZTD2N_SETTINGS_RESOLUTION_START, ZTD2N_SETTINGS_RESOLUTION_MAX);
  EXPECT_EQ(1u << ZTD2N_SETTINGS_RESOLUTION_START, 512u);
}

TEST(Settings, ResolutionChangeReleasesTheMapAndPicksTheMipLevel) {
  T_ZTD2NRenderer r;
  ASSERT_EQ(ZTD2NSettings_Resolution_Set(&r, 4), 1u);
  EXPECT_EQ(r.resolution, 4u);
  EXPECT_EQ(r.depth_level, r.mip_maps.levels[4]);
  r.__Render_Normal();
  ASSERT_NE(r.normal_texture, nullptr);
  EXPECT_EQ(r.normal_texture->width, 16u);
  EXPECT_EQ(r.normal_dirty, 0u);

  // The same resolution keeps the map and only marks it for regeneration.
  _ZTAPP_TEXTURE2D* kept = r.normal_texture;
  EXPECT_EQ(ZTD2NSettings_Resolution_Set(&r, 4), 0u);
  EXPECT_EQ(r.normal_texture, kept);
  EXPECT_EQ(r.normal_dirty, 1u);

  // Another one frees it; the next regeneration makes it at the new size.
  r.__Render_Normal();
  EXPECT_EQ(ZTD2NSettings_Resolution_Set(&r, 11), 1u);
  EXPECT_EQ(r.normal_texture, nullptr);
  EXPECT_EQ(r.normal_dirty, 1u);
  EXPECT_EQ(r.depth_level, r.mip_maps.levels[10]);  // above the chain's top: its top level
  EXPECT_EQ(ZTD2NSettings_Resolution_Set(&r, 0), 1u);
  r.__Render_Normal();
  ASSERT_NE(r.normal_texture, nullptr);
  EXPECT_EQ(r.normal_texture->width, 1u);
}

TEST(Settings, SlidersAreWrittenAndMarkTheMapDirty) {
  T_ZTD2NRenderer r;
  ZTD2NSettings_Resolution_Set(&r, 2);
  r.__Render_Normal();
  ASSERT_EQ(r.normal_dirty, 0u);
  ZTD2NSettings_Sliders_Set(&r, 0.5f, 2.0f, 0.25f);
  EXPECT_EQ(r.max_height, 0.5f);
  EXPECT_EQ(r.max_height_range, 2.0f);
  EXPECT_EQ(r.pixel_radius, 0.25f);
  EXPECT_EQ(r.normal_dirty, 1u);
  EXPECT_FLOAT_EQ(r.ui_val_MaxHeightRange_Calc(), 4.0f);
}

TEST(Settings, FitScale) {
  struct Case {
    uint32_t mode;
    double w, h, scale;
  } cases[] = {
      {3, 1200, 800, 2.6},  // one panel of three: 400 wide, 800 high
      {0, 800, 600, 1.3},   // wider than high
      {0, 400, 800, 2.6},
      {1, 600, 600, 1.3},   // square: not higher than wide
      {3, 900, 300, 1.3},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ZTD2NSettings_FitScale(c.mode, c.w, c.h), c.scale) << c.mode << " " << c.w << "x" << c.h;
}

TEST(Settings, CameraFitUsesTheScreenSizeAndResetsPositionAndRoll) {
  std::unique_ptr<_VP2D3_VIEWPORT_F64, void (*)(_VP2D3_VIEWPORT_F64*)> record(VP2D3_Create_f64(),
                                                                              VP2D3_Release_f64);
  ASSERT_NE(record, nullptr);
  T_Viewport2D3_F64 holder(record.get());
  VP2D3_Screen_Set_f64(record.get(), 1200, 800, 0, 0);
  VP2D3_Camera_Set_f64(record.get(), 5, 5, 0.3, 0.2, -0.1);
  ZTD2NSettings_Camera_Fit(&holder, 3);
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_X_f64(record.get()), 2.6);
  EXPECT_DOUBLE_EQ(VP2D3_Camera_Scl_Get_Y_f64(record.get()), 2.6);
  EXPECT_EQ(VP2D3_Camera_Rot_Get_f64(record.get()), 0.0);
  EXPECT_EQ(VP2D3_Camera_Pos_Get_X_f64(record.get()), 0.0);
  EXPECT_EQ(VP2D3_Camera_Pos_Get_Y_f64(record.get()), 0.0);

  // The unit square centred on the world origin.
  ZTD2NSettings_World_Set(&holder);
  EXPECT_EQ(VP2D3_World_Scl_Get_X_f64(record.get()), 1.0);
  EXPECT_EQ(VP2D3_World_Pos_Get_X_f64(record.get()), -0.5);
  EXPECT_EQ(VP2D3_World_Pos_Get_Y_f64(record.get()), -0.5);
}

}  // namespace
