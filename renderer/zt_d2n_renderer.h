// Normal-map renderer.
//
// T_ZTD2NRenderer owns the height picture (a grey float copy), the mip chain
// built from it and the normal map of the chosen resolution. Settings are
// public members written directly by the controller and the settings panel;
// a change only marks the normal map dirty (normal_dirty = 1) and the next
// preview or NormalTexture_Get regenerates it once.
//
// Ownership: mip_maps, normal_texture, depth_texture and raw_depth_texture
// belong to the renderer;
// depth_level points into mip_maps. Textures handed out through out slots
// belong to the caller, who releases them with ZTAppTexture2D_Release.
//
// Threads: every member function is called from one (user-interface) thread.
// The preview's workers only read the renderer while that thread waits.
//
// green_down changes what the normal map holds (set normal_dirty = 1 after
// changing it); the material view shades the surface the same either way.
//
// Resolution change protocol (the caller's duty): write `resolution`, set
// depth_level = ZTAppTexture2D_MipMaps_GetLevel(&mip_maps, resolution),
// release normal_texture and set it to null, set normal_dirty = 1.
#pragma once

#include <cstdint>

#include "core/zt_texture.h"

class T_WGDI_Bitmap;
class T_Viewport2D3_F64;

// sign(a) * (e^(|a| * b) - 1) / (e^b - 1): maps [-1, 1] onto [-1, 1], slow near
// 0 and steep near the ends. The renderer's response curve is this with b = 8.
float __Slow_01_f32__(float a, float b);

// out = v - 2 (v . n) n for three-float vectors; returns out. out may alias v or n.
float* Vec3Reflect(float* out, const float* v, const float* n);

class T_ZTD2NRenderer {
 public:
  _ZTAPP_TEXTURE2D_MIPMAPS mip_maps;  // chain of depth_texture, owned
  _ZTAPP_TEXTURE2D* depth_level;      // level used as height source, not owned
  _ZTAPP_TEXTURE2D* normal_texture;   // RGB_F32, 2^resolution square, owned, made on first use
  _ZTAPP_TEXTURE2D* depth_texture;    // GRY_F32 copy of the loaded picture, owned (may be null: GreyAndMipMaps_Take)
  uint32_t normal_dirty;              // 1: normal_texture no longer matches settings/picture
  uint32_t render_count;              // number of normal-map generations so far
  uint32_t tiling;                    // preview: show the 3 x 3 neighbourhood
  uint32_t pixel_filter;              // preview: non-zero = bilinear, 0 = nearest
  uint32_t mono;                      // preview: grey (R + G + B) / kept channels
  uint32_t view_mode;                 // preview: 0 height, 1 normal, 2 material, 3 all three
  uint32_t channels;                  // preview: mask 1 R, 2 G, 4 B
  uint32_t background_color;          // preview: raw pixel value outside the picture
  uint32_t resolution;                // exponent: the normal map is 2^resolution square
  float max_height;                   // height slider value, -1 .. 1
  float max_height_range;             // height range exponent, -1 .. 12
  float pixel_radius;                 // radius slider value, 0.0001 .. 1
  uint32_t green_down;                // 1: the normal map's green channel points down the picture
                                      // (Y-, as DirectX-style engines expect); 0: up (Y+)
  // Conversion options; their zero values give the square map above.
  uint32_t keep_picture_size = 0;                 // 1: the map has the height picture's own size
  uint32_t map_width = 0;                         // with map_height, when both non-zero and keep_picture_size
  uint32_t map_height = 0;                        //   is 0: the map's explicit size
  uint32_t edges = ZTAPP_EDGES_WRAP;              // what samples beyond a border read
  uint32_t normalize_heights = 0;                 // 1: the heights are mapped onto 0 .. 1 (finite min, max); change
                                                  //   it through NormalizeHeights_Set once a picture is held
  _ZTAPP_TEXTURE2D* raw_depth_texture = nullptr;  // with normalize_heights: the un-normalised grey copy, owned

  // Builds the 1024 x 1024 hemisphere height field and its mip chain.
  T_ZTD2NRenderer();
  // Starts from the given height picture instead (as construction followed by
  // DepthTexture_Set, without making the hemisphere first); when the picture
  // cannot be taken (null, or no memory) the mip chain is empty.
  explicit T_ZTD2NRenderer(const _ZTAPP_TEXTURE2D* heights);
  ~T_ZTD2NRenderer();
  T_ZTD2NRenderer(const T_ZTD2NRenderer&) = delete;
  T_ZTD2NRenderer& operator=(const T_ZTD2NRenderer&) = delete;

  // Takes a new height picture of any texture format (the caller keeps its
  // texture): stores a same-size grey copy (luma of RGB; normalised when
  // normalize_heights is 1), rebuilds the mip
  // chain, re-picks depth_level and marks the normal map dirty.
  // Returns 0, or -1 (nothing changed) for a null texture or when memory for
  // the copy or the chain cannot be obtained.
  int DepthTexture_Set(const _ZTAPP_TEXTURE2D* texture);
  // Takes a grey copy and its mip chain made as DepthTexture_Set makes them
  // (ZTAppImageIO__LoadGreyAndMipMapsW), both owned by the renderer from now
  // on; the grey copy may be null when only 2^resolution square maps are to
  // be made (keep_picture_size 0, no explicit size; depth_texture stays
  // null). Returns 0, or -1 (nothing taken) when normalize_heights is 1 or
  // the chain is empty.
  int GreyAndMipMaps_Take(_ZTAPP_TEXTURE2D* grey, const _ZTAPP_TEXTURE2D_MIPMAPS& chain);

  // Turns height normalisation on or off for the picture held: on keeps the
  // grey copy as raw_depth_texture and works from a normalised copy of it;
  // off goes back to the raw copy. Either way the mip chain is rebuilt (the
  // same bits as DepthTexture_Set with that setting) and the map marked
  // dirty. Returns 0, or -1 (nothing changed) when memory runs out.
  int NormalizeHeights_Set(uint32_t on);

  // Regenerates when dirty, then stores in *out a new exact copy of the normal
  // map (RGB_F32, same size); the caller releases it. Returns 0, or -1 with
  // *out untouched when no normal map could be made (no height source, or
  // memory exhausted).
  int NormalTexture_Get(_ZTAPP_TEXTURE2D** out);

  // Regenerates when dirty, then stores in *out a new GRY_F32 texture of the
  // normal map's size holding the height each of its pixels was converted
  // from: the conversion's height source (the mip level for the square map,
  // the whole grey picture otherwise; normalised when normalize_heights was
  // on as the picture was given) sampled bilinearly at the pixel's centre
  // with the edge mode (ZTAppTexture2D_Ren2D_Depth2NormalHeights). The caller
  // releases it. Returns 0, or -1 with *out untouched when NormalTexture_Get
  // would fail or memory runs out.
  int HeightTexture_Get(_ZTAPP_TEXTURE2D** out);
  // Row i (bottom row first) of what HeightTexture_Get hands out, as the map's
  // width floats from out on, for the settings as they are, without making
  // the normal map or a texture. Returns 0, or -1 (nothing written) without a
  // height source or for a row outside the map.
  int HeightRow_Get(uint32_t i, float* out) const;

  // There is no material export: always -1, writes nothing.
  int MaterialTexture_Get(_ZTAPP_TEXTURE2D** out);

  // The normal map's size for the current settings: the picture's own,
  // the explicit one, or 2^resolution square (returns 1 for this one, from the
  // mip level; else 0, from the whole picture).
  uint32_t NormalSize_Get(uint32_t* width, uint32_t* height) const;

  // Regenerates the normal map if dirty (creating it at NormalSize_Get's size
  // when null or of another size). With a size other than the square one the
  // whole picture is the height source and the v offset of the neighbours is
  // scaled by the picture's width / height, so the sample radius covers as
  // many of its pixels along both axes. Green flipped (1 - g) when green_down
  // is set.
  void __Render_Normal();
  // The conversion __Render_Normal runs for the current settings: *job gets
  // the height source, height scale, radii, samples and edges (destination
  // null, the whole map), *width / *height the map's size. Returns 0, or -1
  // when there is no height source (empty chain). The green flip is not part
  // of the job: apply __GreenDown_Rows to what it computes when green_down is 1.
  int NormalJob_Get(_ZTAPP_DEPTH2NORMAL_JOB* job, uint32_t* width, uint32_t* height) const;
  // g = 1 - g for every pixel of an RGB_F32 texture (the green_down flip).
  static void __GreenDown_Rows(_ZTAPP_TEXTURE2D* normals);

  float ui_val_MaxHeight_Calc() const;       // S(max_height)
  float ui_val_MaxHeightRange_Calc() const;  // 2^max_height_range
  float ui_val_PixelRadius_Calc() const;     // S(pixel_radius)

  // Paints the viewport preview into the top-left W x H of the bitmap (W, H =
  // the camera's screen size, clipped to the bitmap) and draws the captions.
  // Regenerates the normal map first unless view_mode is 0. Does nothing when
  // the mip chain is empty.
  void Render_Viewport_Preview(T_WGDI_Bitmap* bitmap, T_Viewport2D3_F64* viewport);

  // Preview worker: shades the viewport pixel indices first .. first + count - 1.
  // Reads the renderer, textures and camera; writes only those bitmap pixels.
  static int ____Render_Viewport_Preview_Pixels____(const T_ZTD2NRenderer* renderer, T_WGDI_Bitmap* bitmap,
                                                    uint32_t first, uint32_t count, const T_Viewport2D3_F64* viewport);

  // Copies between an RGB_U8 texture and the bitmap's surface of the same size,
  // row i to row i (no flip): direction 0 surface -> texture, any other
  // texture -> surface (fourth byte 0). Returns 0, or -1 for a null argument,
  // a texture that is not RGB_U8 or differing sizes.
  static int Copy_WGDIBitmap_To_Texture2D(_ZTAPP_TEXTURE2D* texture, T_WGDI_Bitmap* bitmap, uint32_t direction);

 private:
  // Takes the new height copy, raw copy (or null) and chain, releasing the
  // held textures it is not given back; marks the map dirty.
  void Heights_Adopt(_ZTAPP_TEXTURE2D* heights, _ZTAPP_TEXTURE2D* raw, const _ZTAPP_TEXTURE2D_MIPMAPS& chain);
};
