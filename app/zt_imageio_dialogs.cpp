#include "app/zt_imageio_dialogs.h"

#include <string>

#include "core/imageio/zt_imageio.h"
#include "platform/ui/ui_dialogs.h"

const char* const ZTAPP_IMAGEIO_OPEN_FILTER =
    "All (*.bmp;*.jpg;*.jpeg;*.png;*.tif)|*.bmp;*.jpg;*.jpeg;*.png;*.tif;*.tiff|BMP (*.bmp)|*.bmp|"
    "JPG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png|TIF (*.tif;*.tiff)|*.tif;*.tiff";
const char* const ZTAPP_IMAGEIO_SAVE_FILTER =
    "All (*.bmp;*.jpg;*.jpeg;*.png)|*.bmp;*.jpg;*.jpeg;*.png|BMP (*.bmp)|*.bmp|JPG (*.jpg;*.jpeg)|*.jpg;*.jpeg|"
    "PNG (*.png)|*.png";

namespace {

// File names come back from the dialogs as UTF-8.
std::wstring Wide(const std::string& s) {
    std::wstring out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        ++i;
        for (; extra > 0 && i < s.size(); --extra, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out += static_cast<wchar_t>(cp);
    }
    return out;
}

}  // namespace

int ZTAppImageIO_DialogOpenFileW(_ZTAPP_TEXTURE2D** out) {
    kestrum::ui::FileDialogRequest request;
    request.filter = ZTAPP_IMAGEIO_OPEN_FILTER;
    request.must_exist = true;
    const std::string name = kestrum::ui::Dialogs().OpenFile(request);
    if (name.empty()) return -1;
    return ZTAppImageIO_LoadFromFileW(out, Wide(name).c_str());
}

int ZTAppImageIO_DialogSaveFileW(_ZTAPP_TEXTURE2D* texture) {
    kestrum::ui::FileDialogRequest request;
    request.filter = ZTAPP_IMAGEIO_SAVE_FILTER;
    request.filter_index = 2;
    request.default_ext = "bmp";
    request.overwrite_prompt = true;
    const std::string name = kestrum::ui::Dialogs().SaveFile(request);
    if (name.empty()) return -1;
    return ZTAppImageIO_SaveToFileW(texture, Wide(name).c_str());
}
