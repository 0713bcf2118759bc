// Picture files: reads BMP, JPEG, PNG and TIFF files into textures and writes
// textures as 24-bit BMP, JPEG (quality 100, no chroma subsampling) or PNG.
//
// The format is chosen by the name's extension, never by the file's contents:
// trailing line feeds, carriage returns and spaces are removed from the name,
// then its last four characters are compared (without regard to case) with
// "jpeg" and "tiff", else its last three with "jpg", "png", "bmp" and "tif";
// no dot is required before them.
//
// Every texture is stored with the picture's bottom row first; writing
// restores the top-first order. Pictures read as:
//   - ZTAPP_TEXTURE2D_RGB_F32, values kept as stored (also above 1 and below
//     0): TIFFs of 32-bit or 64-bit float samples, RGB or RGBA (alpha
//     dropped), or grey / grey + alpha (grey in all three channels);
//   - ZTAPP_TEXTURE2D_RGB_F32, each channel x 1.5259022e-5 (as the U16 to F32
//     colour conversion): 16-bit PNGs and TIFFs, grey or RGB, with or without
//     alpha (alpha dropped, grey in all three channels); signed 16-bit TIFFs
//     (elevation data) as (v + 32768) x 1.5259022e-5, so -32768 is 0 and
//     32767 is 1 and the order of heights is kept;
//   - ZTAPP_TEXTURE2D_RGB_U8 for everything else (alpha ignored); signed
//     8-bit TIFFs as v + 128, so -128 is 0 and 127 is 255 (the order of
//     heights kept, as for signed 16-bit).
// Pictures with a side above 32768 or more than 2^28 pixels are refused before
// anything is allocated (see platform/codecs/kc_codecs.h for the limits).
//
// Memory budget: a height picture is refused before its pixels are allocated
// when what it needs for the planned normal map (the decoded pixels, the grey
// float copy, the mip chain of the next power of two and the float normal map
// of the plan's size; see ZTAppImageIO__HeightMapPlanBytes) exceeds the
// budget: half the physical memory unless the environment variable
// KESTRUM_MEMORY_BUDGET gives bytes (suffix K, M or G for binary units) or
// ZTAppImageIO__MemoryBudget_Set overrides both. The error names the file, the
// picture's size, the memory it needs and the budget.
//
// Failures: -1 as listed per function (nothing read, written or stored). A file
// that cannot be opened, decoded or written throws kestrum::codecs::PictureError
// (a std::runtime_error) whose message names the file and the reason, e.g.
// "cannot read heights.png: not a PNG file". A failed save leaves an existing
// file unchanged and no temporary file behind.
//
// Threads: any thread; calls share no state.
#pragma once

#include <cstdint>
#include <cstddef>

#include "core/zt_texture.h"

// Reads the named file into a new texture stored into *out (when out is not
// null; the caller releases it). 0 on success; -1 when name is null, shorter
// than 2 characters after trimming, or its extension is not handled (out
// untouched, the file not opened). Throws on unreadable files.
int32_t ZTAppImageIO_LoadFromFileW(_ZTAPP_TEXTURE2D** out, const wchar_t* name);

// The normal map a height picture is loaded for, as the budget counts it:
// the picture's own size when keep_picture_size is 1, else map_width x
// map_height when both are non-zero, else 2^resolution square.
struct _ZTAPP_HEIGHTMAP_PLAN {
  uint32_t resolution = 0;
  uint32_t keep_picture_size = 0;
  uint32_t map_width = 0;
  uint32_t map_height = 0;
  uint32_t normalize_heights = 0;  // 1: a second grey copy (the normalised heights) is kept
  uint32_t height_alpha = 0;       // 1: the map's heights are made too, for a save with them in alpha
};

// ZTAppImageIO_LoadFromFileW for a picture to be converted as planned: the
// budget counts that normal map too (the plain load counts a normal map of
// one pixel).
int32_t ZTAppImageIO__LoadHeightMapPlanW(_ZTAPP_TEXTURE2D** out, const wchar_t* name,
                                         const _ZTAPP_HEIGHTMAP_PLAN& plan);
// The same for a normal map of 2^resolution square.
int32_t ZTAppImageIO__LoadHeightMapW(_ZTAPP_TEXTURE2D** out, const wchar_t* name, uint32_t resolution);

// ZTAppImageIO__LoadHeightMapPlanW followed by
// ZTAppTexture2D__CreateGreyAndMipMaps, the same bits: stores the grey copy
// into *grey (the caller releases it) and fills *chain (empty before; the
// caller releases its levels). An 8-bit power-of-two square picture whose
// decoder hands its rows over in order (a non-interlaced PNG) is turned into
// the copy and the chain's top level row by row as it is decoded, and never
// held whole; a null `grey` then makes no grey copy at all (otherwise it is
// made and released). 0 on success; -1 as the load (and for a null chain).
// Throws as the load, also when memory for the copy or the chain runs out
// ("picture too large for memory").
int32_t ZTAppImageIO__LoadGreyAndMipMapsW(const wchar_t* name, const _ZTAPP_HEIGHTMAP_PLAN& plan,
                                          _ZTAPP_TEXTURE2D** grey, _ZTAPP_TEXTURE2D_MIPMAPS* chain);

// Bytes a width x height picture needs once loaded and converted: high
// precision (float) pictures 12 per pixel, 8-bit ones 4 (decoded as B, G, R,
// X rows in the block that becomes the texture), the grey copy 4, the mip chain 16/3 per
// pixel of its power-of-two top level, the normal map 12 per pixel; with
// normalize_heights a second grey copy, 4 per pixel; with height_alpha the
// heights at the map's size, 4 per map pixel.
uint64_t ZTAppImageIO__HeightMapPlanBytes(uint32_t width, uint32_t height, int32_t high_precision,
                                          const _ZTAPP_HEIGHTMAP_PLAN& plan);
// The same for a normal map of 2^resolution square.
uint64_t ZTAppImageIO__HeightMapBytes(uint32_t width, uint32_t height, int32_t high_precision, uint32_t resolution);

// The memory budget in bytes (see above); Set with 0 returns to the default.
// Set is meant for start-up, before any load runs.
uint64_t ZTAppImageIO__MemoryBudget();
void ZTAppImageIO__MemoryBudget_Set(uint64_t bytes);

// Reads a budget text: a whole number of bytes, optionally followed by K, M
// or G (binary units, either case). 0 for anything else (and for 0).
uint64_t ZTAppImageIO__ParseBytes(const char* text);

// Writes the texture (any of the three formats; float channels clamped to
// [0, 1] and truncated after multiplying by 255.99998474121094) to the named
// file by extension: bmp (24-bit), jpg/jpeg (quality 100) or png. 0 when
// written; -1 for a null texture or name, a name shorter than 2 characters
// after trimming, or any other extension. Throws when the file cannot be
// written. The texture is not changed.
int32_t ZTAppImageIO_SaveToFileW(const _ZTAPP_TEXTURE2D* texture, const wchar_t* name);

// Writes a width x height picture made row by row as ZTAppImageIO_SaveToFileW
// writes a float texture: row(context, y) returns picture row y (0 = the
// top) as width x 3 floats R, G, B, valid until the next call; each row is
// asked for once, in the file's order (ZTAppImageIO__SaveBottomFirstW).
// Same results and failures (-1 also for a null row or a zero size; a null
// row returned throws).
int32_t ZTAppImageIO__SaveRgbRowsW(const wchar_t* name, uint32_t width, uint32_t height,
                                   const float* (*row)(void* context, uint32_t y), void* context);

// 1 when the 8-bit save of the named file asks for its rows bottom row first
// (BMP), 0 when top row first (JPEG, PNG) or when the name is not saved.
int32_t ZTAppImageIO__SaveBottomFirstW(const wchar_t* name);

// Writes the texture with `bits` per channel: 8 as ZTAppImageIO_SaveToFileW;
// 16 as a 16-bit RGB PNG (png) or TIFF (tif/tiff), each channel clamped to
// [0, 1] and truncated after multiplying by 65535.99998; 32 as a float RGB
// TIFF (tif/tiff), values as they are. Grey textures are written to all three
// channels. 0 when written; -1 for a null texture or name, bits other than 8,
// 16 and 32, or an extension not written at that depth. Throws when the file
// cannot be written.
int32_t ZTAppImageIO_SaveToFileBitsW(const _ZTAPP_TEXTURE2D* texture, const wchar_t* name, int32_t bits);

// Writes the texture with the heights of `alpha` (GRY_F32 of the same size,
// stored the same way, bottom row first) in a fourth channel: an RGBA PNG
// (png names only) of `bits` 8 or 16 per channel. R, G, B are the bytes or
// 16-bit samples ZTAppImageIO_SaveToFileBitsW writes at that depth; alpha
// follows the same channel rule (8-bit: clamp(a) x 255.99998474121094 in
// float, truncated; 16-bit: ZTAppImageIO__ChannelToU16). Each row is
// converted as the encoder asks for it: no converted copy of the picture.
// 0 when written; -1 for a null texture, alpha or name, an alpha of another
// format or size, bits other than 8 and 16, or a name not ending in png.
// Throws when the file cannot be written.
int32_t ZTAppImageIO_SaveToFileAlphaW(const _ZTAPP_TEXTURE2D* texture, const _ZTAPP_TEXTURE2D* alpha,
                                      const wchar_t* name, int32_t bits);

// ZTAppImageIO_SaveToFileAlphaW for a width x height picture made row by
// row: rgb_row(rgb_context, y) returns picture row y (0 = the top) as width x
// 3 floats R, G, B, alpha_row(alpha_context, y) its width heights, each valid
// until the next call; each row is asked for once, top row first. Same
// results and failures (-1 also for a null row function or a zero size; a
// null row returned throws).
int32_t ZTAppImageIO__SaveRgbaRowsW(const wchar_t* name, uint32_t width, uint32_t height, int32_t bits,
                                    const float* (*rgb_row)(void* context, uint32_t y), void* rgb_context,
                                    const float* (*alpha_row)(void* context, uint32_t y), void* alpha_context);

// ZTAppImageIO__SaveExtension for a save with alpha of `bits` per channel (8
// or 16): only png names.
size_t ZTAppImageIO__SaveExtensionAlpha(const wchar_t* name, int32_t bits, size_t* trimmed_length);

// One channel as written to 16-bit files: clamp(c) x 65535.99998 truncated
// (NaN gives 0).
uint16_t ZTAppImageIO__ChannelToU16(float c);

// ZTAppImageIO__SaveExtension for a save of `bits` per channel (8, 16, 32).
size_t ZTAppImageIO__SaveExtensionBits(const wchar_t* name, int32_t bits, size_t* trimmed_length);

// The load's view of a name: *trimmed_length (may be null) receives the
// name's length after trimming; returns how many of its last characters
// select a format the load reads, or 0 when the load refuses it.
size_t ZTAppImageIO__LoadExtension(const wchar_t* name, size_t* trimmed_length);

// The save's view of a name: *trimmed_length (may be null) receives the
// name's length after trimming; returns how many of its last characters
// select a format the save writes (3 or 4), or 0 when the save refuses it.
size_t ZTAppImageIO__SaveExtension(const wchar_t* name, size_t* trimmed_length);

// Row y of the picture as a save writes it (y = 0 the top, that is texture
// row height - 1 - y): width x 4 bytes B, G, R, 0, float channels clamped to
// [0, 1] and truncated after multiplying by 255.99998474121094, grey in all
// three; another format gives zeros.
void ZTAppImageIO__Row_Bgrx8(const _ZTAPP_TEXTURE2D* texture, uint32_t y, uint8_t* out);

// Why the save refuses a name whose extension it does not write:
// "the name must end in .png, .jpg, .jpeg or .bmp".
extern const char ZTAPP_IMAGEIO_SAVE_NAME_RULE[];

// The constant 7.
int32_t ZTAppImageIO_SupportFormats();

// A drawing surface handle (viewport/wgdi_bitmap.h).
typedef uint32_t* WGDI_HBITMAP;

// Copies between an 8-bit texture and a surface of the same size, flipping
// rows: texture row i is surface row height - 1 - i. Direction 0 copies the
// surface into the texture (R from byte 2, G from byte 1, B from byte 0);
// any other direction copies the texture onto the surface (bytes B, G, R and
// 0). Returns 0; -1 when either is null, the texture is not
// ZTAPP_TEXTURE2D_RGB_U8 or the sizes differ.
int32_t ZTAppTexture2D_From_WGDIBitmap(_ZTAPP_TEXTURE2D* texture, WGDI_HBITMAP surface, int32_t direction);
