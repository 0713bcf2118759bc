#include "app/zt_imageio_dialogs.h"

#include <string>

#include "core/imageio/zt_imageio.h"
#include "core/zt_text.h"
#include "platform/ui/ui_dialogs.h"

const char* const ZTAPP_IMAGEIO_OPEN_FILTER =
    "All (*.bmp;*.jpg;*.jpeg;*.png;*.tif)|*.bmp;*.jpg;*.jpeg;*.png;*.tif;*.tiff|BMP (*.bmp)|*.bmp|"
    "JPG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png|TIF (*.tif;*.tiff)|*.tif;*.tiff";
const char* const ZTAPP_IMAGEIO_SAVE_FILTER =
    "All (*.bmp;*.jpg;*.jpeg;*.png)|*.bmp;*.jpg;*.jpeg;*.png|BMP (*.bmp)|*.bmp|JPG (*.jpg;*.jpeg)|*.jpg;*.jpeg|"
    "PNG (*.png)|*.png";

int ZTAppImageIO_DialogOpenFileW(_ZTAPP_TEXTURE2D** out, uint32_t resolution) {
    kestrum::ui::FileDialogRequest request;
    request.filter = ZTAPP_IMAGEIO_OPEN_FILTER;
    request.must_exist = true;
    const std::string name = kestrum::ui::Dialogs().OpenFile(request);
    if (name.empty()) return -1;
    return ZTAppImageIO__LoadHeightMapW(out, ZT_Utf8ToWide(name).c_str(), resolution);
}

int ZTAppImageIO_DialogSaveFileW(_ZTAPP_TEXTURE2D* texture) {
    kestrum::ui::FileDialogRequest request;
    request.filter = ZTAPP_IMAGEIO_SAVE_FILTER;
    request.filter_index = 2;
    request.default_ext = "bmp";
    request.overwrite_prompt = true;
    const std::string name = kestrum::ui::Dialogs().SaveFile(request);
    if (name.empty()) return -1;
    return ZTAppImageIO_SaveToFileW(texture, ZT_Utf8ToWide(name).c_str());
}
