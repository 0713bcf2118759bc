// The picture open and save dialogs: ask for a file name, then load a height
// picture into a texture or save a texture (format by the name's extension).
//
// The dialogs come from the platform's replaceable dialog host, so tests
// answer them; load and save errors (an unreadable file) pass through as
// exceptions. The busy cursor shows while a picture loads or saves. Main
// thread only.
#pragma once

#include <string>

#include "core/imageio/zt_imageio.h"
#include "core/zt_texture.h"

// Filters of the two dialogs, in the "Name|patterns|..." form.
extern const char* const ZTAPP_IMAGEIO_OPEN_FILTER;
extern const char* const ZTAPP_IMAGEIO_SAVE_FILTER;

// The open dialog's filter after the classic ones: "EXR (*.exr)".
extern const char* const ZTAPP_IMAGEIO_OPEN_EXR_FILTER;

// The save dialog's filters after the classic ones, for 16-bit and float maps:
// "PNG 16-bit", "TIFF 16-bit" and "TIFF 32-bit float" (filters 5, 6 and 7).
extern const char* const ZTAPP_IMAGEIO_SAVE_DEEP_FILTERS;
// Bits per channel of a save through filter `index` (from 1): 16 for "PNG
// 16-bit" and "TIFF 16-bit", 32 for "TIFF 32-bit float", else 8.
int ZTAppImageIO__FilterBits(int index);

// The save dialog's last filter, for parallax mapping: "PNG with height in
// alpha" (filter 8), an 8-bit RGBA PNG with the heights in alpha.
extern const char* const ZTAPP_IMAGEIO_SAVE_ALPHA_FILTER;
// Whether a save through filter `index` (from 1) puts the heights in alpha.
bool ZTAppImageIO__FilterAlpha(int index);

// The map to save, read while it is written; null, with *reason saying why,
// when there is none to save.
typedef const _ZTAPP_TEXTURE2D* (*ZTAPP_IMAGEIO_MAP)(void* context, const char** reason);

// Makes the heights of the map being saved for a save with height in alpha
// (GRY_F32 of the map's size, ZTAppImageIO_SaveToFileAlphaW); null, with
// *reason saying why, when they cannot be made. The dialog releases the
// texture.
typedef _ZTAPP_TEXTURE2D* (*ZTAPP_IMAGEIO_HEIGHTS)(void* context, const char** reason);

// -1 when the user cancels or picks no name; else the result of
// ZTAppImageIO__LoadHeightMapPlanW for the planned normal map (0 and the new
// texture in *out). A picture loaded becomes the one the save dialog starts
// from.
int ZTAppImageIO_DialogOpenFileW(_ZTAPP_TEXTURE2D** out, const _ZTAPP_HEIGHTMAP_PLAN& plan = {});
// -1 when the user cancels, or picks a name whose extension no format owns
// (an error message box names the file and the reason; nothing is written);
// else the result of ZTAppImageIO_SaveToFileW, or, through a 16-bit or float
// filter with a name that format takes, of ZTAppImageIO_SaveToFileBitsW, or,
// through "PNG with height in alpha" with a png name, of
// ZTAppImageIO_SaveToFileAlphaW (8 bits) with the heights `heights` makes
// (-1 and an error message box naming the file and the reason when it makes
// none; nothing is written). The alpha filter is offered only when `heights`
// is given. The map is asked for from `map` once a name is picked, just
// before it is written (the caller's, only read; null: -1, an error message
// box naming the file and the reason, nothing written), so it may be the
// caller's live map rather than a copy taken before the dialog. The dialog
// starts in the folder of the picture set below with the name "<picture
// name>_normal" suggested; without one, in the working folder with an empty
// name.
int ZTAppImageIO_DialogSaveFileW(ZTAPP_IMAGEIO_MAP map, ZTAPP_IMAGEIO_HEIGHTS heights, void* context);

// The height picture the save dialog starts from (null or "" for none).
void ZTAppImageIO_DialogSetPictureW(const wchar_t* name);
// That picture's name, "" for none (the last one the open dialog loaded).
std::wstring ZTAppImageIO_DialogGetPictureW();
