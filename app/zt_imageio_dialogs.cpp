/*
 * Provides the dialogs that open a height picture and save the normal map, and remembers the
 * opened picture's name. Opening loads the chosen file through the caller's plan and records its
 * name only when the load succeeds. Saving offers a folder and a "_normal" name taken from that
 * record. It then picks alpha, deep or plain writing from the chosen filter's place and the name's
 * extension, and fetches the textures through the caller's callbacks. A cancelled dialog returns
 * -1, and a refused save shows an error box and also returns -1.
 */
#include "app/zt_imageio_dialogs.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/imageio/zt_imageio.h"
#include "core/zt_text.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_window.h"

const char* const ZTAPP_IMAGEIO_OPEN_FILTER =
    "All (*.bmp;*.jpg;*.jpeg;*.png;*.tif)|*.bmp;*.jpg;*.jpeg;*.png;*.tif;*.tiff|BMP (*.bmp)|*.bmp|"
    "JPG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png|TIF (*.tif;*.tiff)|*.tif;*.tiff";
const char* const ZTAPP_IMAGEIO_SAVE_FILTER =
    "All (*.bmp;*.jpg;*.jpeg;*.png)|*.bmp;*.jpg;*.jpeg;*.png|BMP (*.bmp)|*.bmp|JPG (*.jpg;*.jpeg)|*.jpg;*.jpeg|"
    "PNG (*.png)|*.png";

const char* const ZTAPP_IMAGEIO_OPEN_EXR_FILTER = "EXR (*.exr)|*.exr";

const char* const ZTAPP_IMAGEIO_SAVE_DEEP_FILTERS =
    "PNG 16-bit (*.png)|*.png|TIFF 16-bit (*.tif;*.tiff)|*.tif;*.tiff|TIFF 32-bit float (*.tif;*.tiff)|*.tif;*.tiff";

const char* const ZTAPP_IMAGEIO_SAVE_ALPHA_FILTER = "PNG with height in alpha (*.png)|*.png";

namespace {

// Places (from 1) of the first 16-bit or float filter and of the alpha one,
// counted from the lists themselves.
int FirstDeepFilter() { return int(kestrum::ui::ParseFilter(ZTAPP_IMAGEIO_SAVE_FILTER).size()) + 1; }
// The alpha filter follows the deep ones, so it sits only when heights are offered. For example,
// if the save list parses to four filters, the deep ones are places 5 to 7 and the alpha filter is
// place 8.
int AlphaFilter() { return FirstDeepFilter() + int(kestrum::ui::ParseFilter(ZTAPP_IMAGEIO_SAVE_DEEP_FILTERS).size()); }

}  // namespace

bool ZTAppImageIO__FilterAlpha(int index) { return index == AlphaFilter(); }

int ZTAppImageIO__FilterBits(int index) {
  static const int kBits[] = {16, 16, 32};  // PNG 16-bit, TIFF 16-bit, TIFF 32-bit float
  const int k = index - FirstDeepFilter();
  // Places before or after the three deep filters give 8 bits. With the first deep filter at place
  // 5, place 7 gives 32.
  return k >= 0 && k < 3 ? kBits[k] : 8;
}

namespace {

std::string g_picture;  // the height picture's name as the file system spells it

}  // namespace

// A null name clears the record, so the next save dialog offers no folder or name.
void ZTAppImageIO_DialogSetPictureW(const wchar_t* name) { g_picture = name ? ZT_WideToUtf8(name) : ""; }

std::wstring ZTAppImageIO_DialogGetPictureW() { return ZT_Utf8ToWide(g_picture); }

int ZTAppImageIO_DialogOpenFileW(_ZTAPP_TEXTURE2D** out, const _ZTAPP_HEIGHTMAP_PLAN& plan) {
  kestrum::ui::FileDialogRequest request;
  // The EXR filter is joined after the others as its own entry.
  request.filter = std::string(ZTAPP_IMAGEIO_OPEN_FILTER) + "|" + ZTAPP_IMAGEIO_OPEN_EXR_FILTER;
  request.must_exist = true;
  const std::string name = kestrum::ui::Dialogs().OpenFile(request);
  if (name.empty()) return -1;
  const std::wstring wide = ZT_Utf8ToWide(name);
  kestrum::ui::BusyCursor busy;
  const int r = ZTAppImageIO__LoadHeightMapPlanW(out, wide.c_str(), plan);
  // Only a successful load (r >= 0) replaces the recorded name.
  if (r >= 0) ZTAppImageIO_DialogSetPictureW(wide.c_str());
  return r;
}

int ZTAppImageIO_DialogSaveFileW(ZTAPP_IMAGEIO_MAP map, ZTAPP_IMAGEIO_HEIGHTS heights, void* context) {
  kestrum::ui::FileDialogRequest request;
  request.filter = std::string(ZTAPP_IMAGEIO_SAVE_FILTER) + "|" + ZTAPP_IMAGEIO_SAVE_DEEP_FILTERS;
  if (heights) request.filter = request.filter + "|" + ZTAPP_IMAGEIO_SAVE_ALPHA_FILTER;
  // Places count from 1, so 2 is the save list's second filter, matching the bmp default
  // extension.
  request.filter_index = 2;
  request.default_ext = "bmp";
  request.overwrite_prompt = true;
  int chosen = 0;
  request.chosen_filter = &chosen;
  if (!g_picture.empty()) {
    const std::filesystem::path picture(g_picture);
    request.initial_folder = picture.parent_path().string();
    // For example, "/maps/rock.png" gives the folder "/maps" and the name "rock_normal".
    request.initial_name = picture.stem().string() + "_normal";
  }
  const std::string name = kestrum::ui::Dialogs().SaveFile(request);
  if (name.empty()) return -1;
  const std::wstring wide = ZT_Utf8ToWide(name);
  // A deep or alpha filter with a name of another type (e.g. the default
  // .bmp added to a bare name) saves by the name's extension as usual.
  const auto refuse = [&name](const char* reason) {
    kestrum::ui::Dialogs().Message("Kestrum", "cannot write " + name + ": " + reason, kestrum::ui::kMessageError);
    return -1;
  };
  const char* reason = "no normal map";
  // The alpha route needs a heights callback, the alpha filter and an extension that takes alpha
  // at 8 bits. Otherwise the save falls through to the deep or plain route.
  if (heights && ZTAppImageIO__FilterAlpha(chosen) && ZTAppImageIO__SaveExtensionAlpha(wide.c_str(), 8, nullptr)) {
    kestrum::ui::BusyCursor busy;
    reason = "no heights";
    _ZTAPP_TEXTURE2D* const made = heights(context, &reason);
    if (!made) return refuse(reason);
    // The heights texture is released on every return below, including the refusal.
    const std::unique_ptr<_ZTAPP_TEXTURE2D, void (*)(_ZTAPP_TEXTURE2D*)> owned(made, ZTAppTexture2D_Release);
    const _ZTAPP_TEXTURE2D* texture = map(context, &reason);
    if (!texture) return refuse(reason);
    return ZTAppImageIO_SaveToFileAlphaW(texture, made, wide.c_str(), 8);
  }
  const int bits = ZTAppImageIO__FilterBits(chosen);
  // Deep writing needs both a filter above 8 bits and an extension that accepts that depth.
  // Otherwise the plain extension rules decide, and a name of unknown type is refused.
  const bool deep = bits != 8 && ZTAppImageIO__SaveExtensionBits(wide.c_str(), bits, nullptr) != 0;
  if (!deep && ZTAppImageIO__SaveExtension(wide.c_str(), nullptr) == 0) return refuse(ZTAPP_IMAGEIO_SAVE_NAME_RULE);
  kestrum::ui::BusyCursor busy;
  const _ZTAPP_TEXTURE2D* texture = map(context, &reason);
  if (!texture) return refuse(reason);
  if (deep) return ZTAppImageIO_SaveToFileBitsW(texture, wide.c_str(), bits);
  return ZTAppImageIO_SaveToFileW(texture, wide.c_str());
}
