// Test doubles for the window host: scripted desktop services (pointer,
// buttons, modifiers, client rectangle and origin, desktop size and scale)
// and a widget whose client area is an off-screen image, so the host runs
// its real message building, painting and copying without a display.
#pragma once

#include <cstdint>

#include "platform/draw/kdraw_window.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_window.h"
#include "rui/win/ruiwin.h"

struct ScriptedServices : kestrum::ui::DesktopServices {
  kestrum::ui::Point cursor{0, 0};
  bool buttons[4] = {false, false, false, false};  // indexed by kButtonLeft...
  bool ctrl = false, shift = false, alt = false;
  kestrum::ui::Point client_origin{100, 50};  // screen position of the client area (device pixels)
  int client_w = 400, client_h = 300;         // device pixels
  int screen_w = 800, screen_h = 600;         // device pixels
  int scale = 1;
  int warps = 0;

  bool ButtonDown(int b) override { return b >= 1 && b <= 3 && buttons[b]; }
  bool CtrlDown() override { return ctrl; }
  bool ShiftDown() override { return shift; }
  bool AltDown() override { return alt; }
  kestrum::ui::Point CursorPos() override { return cursor; }
  void SetCursorPos(kestrum::ui::Point p) override {
    cursor = p;
    ++warps;
  }
  kestrum::ui::Rect ClientRect(const kestrum::ui::Widget* w) override {
    return w ? kestrum::ui::Rect{0, 0, client_w, client_h} : kestrum::ui::Rect{};
  }
  kestrum::ui::Point ScreenToClient(const kestrum::ui::Widget* w, kestrum::ui::Point p) override {
    return w ? kestrum::ui::Point{p.x - client_origin.x, p.y - client_origin.y} : p;
  }
  int VirtualScreenWidth() override { return screen_w; }
  int VirtualScreenHeight() override { return screen_h; }
  int ScaleFactor() override { return scale; }
  void Idle() override {}

  // Puts the pointer at client pixel (x, y) in logical pixels.
  void PointAtClient(int x, int y) { cursor = {client_origin.x + x * scale, client_origin.y + y * scale}; }
};

// Installs the scripted services for the lifetime of the object.
struct ServicesScope {
  ScriptedServices services;
  kestrum::ui::DesktopServices* previous;
  ServicesScope() : previous(kestrum::ui::SetServices(&services)) {}
  ~ServicesScope() { kestrum::ui::SetServices(previous); }
};

// A window whose client area is an image (device pixels).
class ImageWidget : public kestrum::ui::Widget {
 public:
  ImageWidget(int w, int h) : image_(w, h) {}
  KDRAW_HDC GetDC() override { return image_.GetDC(); }
  int ReleaseDC(KDRAW_HDC dc) override { return image_.ReleaseDC(dc); }
  KDrawImageWindow& image() { return image_; }

 private:
  KDrawImageWindow image_;
};

// 0x00BBGGRR colour of a surface pixel.
inline uint32_t SurfaceColor(T_WGDI_Bitmap* bm, int x, int y) {
  return KDraw_ColorToPixel(*WGDI_Bitmap_Pixels(bm->surface, uint32_t(x), uint32_t(y)) & 0x00FFFFFFu);
}
// 0x00BBGGRR colour of a window pixel.
inline uint32_t WindowColor(ImageWidget& w, int x, int y) { return KDraw_ColorToPixel(w.image().Pixel(x, y)); }
