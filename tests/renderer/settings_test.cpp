// Shared conversion settings: start values, the resolution change, the slider
// writes and the "Fit To Screen" camera.
#include <gtest/gtest.h>

#include <memory>

#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_settings.h"
#include "viewport/vp2d3.h"

namespace {

// Each slider's start lies inside [min, max]; the resolution start shifts to 512, so it is 9.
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
  // Resolution_Set returns 1 when the resolution changes and releases the map, and 0 when it is
  // the same, keeping the map but marking it dirty; levels[4] is 16 wide, and so is the
  // regenerated map.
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
  // 11 is above the top index 10, so the top level stays the height source.
  EXPECT_EQ(ZTD2NSettings_Resolution_Set(&r, 11), 1u);
  EXPECT_EQ(r.normal_texture, nullptr);
  EXPECT_EQ(r.normal_dirty, 1u);
  EXPECT_EQ(r.depth_level, r.mip_maps.levels[10]);  // above the chain's top: its top level
  // Exponent 0 gives a 1 x 1 map.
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
  // The sliders store raw values; the shown height range is then 2^2 = 4.
  ZTD2NSettings_Sliders_Set(&r, 0.5f, 2.0f, 0.25f);
  EXPECT_EQ(r.max_height, 0.5f);
  EXPECT_EQ(r.max_height_range, 2.0f);
  EXPECT_EQ(r.pixel_radius, 0.25f);
  EXPECT_EQ(r.normal_dirty, 1u);
  EXPECT_FLOAT_EQ(r.ui_val_MaxHeightRange_Calc(), 4.0f);
}

// In these cases the fit scale is 1.3 times the panel's height over its width when the panel is
// taller than wide, else 1.3; mode 3 divides the width by three, so 1200 x 800 gives 400 x 800 and
// 2.6, while 900 x 300 gives a 300 x 300 square and 1.3.
TEST(Settings, FitScale) {
  struct Case {
    uint32_t mode;
    double w, h, scale;
  } cases[] = {
      {3, 1200, 800, 2.6},                      // one panel of three: 400 wide, 800 high
      {0, 800, 600, 1.3},                       // wider than high
      {0, 400, 800, 2.6},  {1, 600, 600, 1.3},  // square: not higher than wide
      {3, 900, 300, 1.3},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ZTD2NSettings_FitScale(c.mode, c.w, c.h), c.scale) << c.mode << " " << c.w << "x" << c.h;
}

TEST(Settings, CameraFitUsesTheScreenSizeAndResetsPositionAndRoll) {
  std::unique_ptr<_VP2D3_VIEWPORT_F64, void (*)(_VP2D3_VIEWPORT_F64*)> record(VP2D3_Create_f64(), VP2D3_Release_f64);
  ASSERT_NE(record, nullptr);
  T_Viewport2D3_F64 holder(record.get());
  VP2D3_Screen_Set_f64(record.get(), 1200, 800, 0, 0);
  VP2D3_Camera_Set_f64(record.get(), 5, 5, 0.3, 0.2, -0.1);
  // The fit replaces the earlier scale 5, roll 0.3 and position (0.2, -0.1) with the mode 3 fit
  // scale for 1200 x 800 and zeros.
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

TEST(Settings, OptionsAreWrittenAndMarkTheMapDirty) {
  T_ZTD2NRenderer r;
  ZTD2NSettings_Resolution_Set(&r, 3);
  for (uint32_t option : {ZTD2N_SETTINGS_OPTION_KEEP_PICTURE_SIZE, ZTD2N_SETTINGS_OPTION_NORMALIZE_HEIGHTS,
                          ZTD2N_SETTINGS_OPTION_CLAMP_EDGES}) {
    SCOPED_TRACE(option);
    for (uint32_t on : {1u, 0u}) {
      r.__Render_Normal();
      // Any nonzero value, 7 here, is stored as 1; the render before each Set clears the flag, so
      // the dirty flag seen afterwards comes from the Set.
      ASSERT_EQ(ZTD2NSettings_Option_Set(&r, option, on * 7), 0);
      EXPECT_EQ(ZTD2NSettings_Option_Get(&r, option), on);
      EXPECT_EQ(r.normal_dirty, 1u);
    }
  }
  ZTD2NSettings_Option_Set(&r, ZTD2N_SETTINGS_OPTION_CLAMP_EDGES, 1);
  EXPECT_EQ(r.edges, static_cast<uint32_t>(ZTAPP_EDGES_CLAMP));
  // Option 3 is unknown: Set returns -1 and Get reads 0.
  EXPECT_EQ(ZTD2NSettings_Option_Set(&r, 3, 1), -1);
  EXPECT_EQ(ZTD2NSettings_Option_Get(&r, 3), 0u);
}

TEST(Settings, LoadPlanFollowsTheSettings) {
  T_ZTD2NRenderer r;
  ZTD2NSettings_Resolution_Set(&r, 6);
  _ZTAPP_HEIGHTMAP_PLAN p = ZTD2NSettings_LoadPlan(&r);
  EXPECT_EQ(p.resolution, 6u);
  // The fields are unsigned, so a zero sum means each one is zero by default.
  EXPECT_EQ(p.keep_picture_size + p.map_width + p.map_height + p.normalize_heights, 0u);
  ZTD2NSettings_Option_Set(&r, ZTD2N_SETTINGS_OPTION_KEEP_PICTURE_SIZE, 1);
  ZTD2NSettings_Option_Set(&r, ZTD2N_SETTINGS_OPTION_NORMALIZE_HEIGHTS, 1);
  r.map_width = 30;
  r.map_height = 20;
  p = ZTD2NSettings_LoadPlan(&r);
  EXPECT_EQ(p.keep_picture_size, 1u);
  EXPECT_EQ(p.normalize_heights, 1u);
  EXPECT_EQ(p.map_width, 30u);
  EXPECT_EQ(p.map_height, 20u);
}

// The world's longer side is 1 and its aspect follows the map size the settings choose; its
// position centres it on the origin, with no roll.
TEST(Settings, WorldHasTheMapsAspectWithItsLongerSideOne) {
  std::unique_ptr<_VP2D3_VIEWPORT_F64, void (*)(_VP2D3_VIEWPORT_F64*)> record(VP2D3_Create_f64(), VP2D3_Release_f64);
  ASSERT_NE(record, nullptr);
  T_Viewport2D3_F64 holder(record.get());
  T_ZTD2NRenderer r;
  _ZTAPP_TEXTURE2D* wide = ZTAppTexture2D_Create(nullptr, 40, 25, ZTAPP_TEXTURE2D_RGB_U8);
  ASSERT_NE(wide, nullptr);
  ASSERT_EQ(r.DepthTexture_Set(wide), 0);
  // The renderer keeps its own converted heights, so the source is released at once.
  ZTAppTexture2D_Release(wide);
  struct Case {
    uint32_t keep, map_w, map_h;
    double sx, sy;
  } cases[] = {
      {0, 0, 0, 1, 1},          // the square map: the unit square
      {1, 0, 0, 1, 25.0 / 40},  // the picture's own size
      {0, 30, 60, 0.5, 1},      // an explicit size, taller than wide
      {0, 64, 64, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keep << " " << c.map_w << "x" << c.map_h);
    r.keep_picture_size = c.keep;
    r.map_width = c.map_w;
    r.map_height = c.map_h;
    // A kept 40 x 25 picture gives 1 by 25/40 = 0.625, and an explicit 30 x 60 gives 0.5 by 1.
    ZTD2NSettings_World_Set(&holder, &r);
    EXPECT_EQ(VP2D3_World_Scl_Get_X_f64(record.get()), c.sx);
    EXPECT_EQ(VP2D3_World_Scl_Get_Y_f64(record.get()), c.sy);
    EXPECT_EQ(VP2D3_World_Pos_Get_X_f64(record.get()), -0.5 * c.sx);
    EXPECT_EQ(VP2D3_World_Pos_Get_Y_f64(record.get()), -0.5 * c.sy);
    EXPECT_EQ(VP2D3_World_Rot_Get_f64(record.get()), 0.0);
  }
}

}  // namespace
