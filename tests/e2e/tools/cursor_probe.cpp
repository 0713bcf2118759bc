// Reports the pointer's cursor as the X server shows it (XFixes), for the
// desktop end-to-end tests:
//
//   kestrum_cursor_probe SECONDS [--grab FILE] NAME...
//
// watches for SECONDS and prints what the cursor shows, first now and then
// every time that changes: the first NAME whose image in the cursor theme
// (any frame of it, at the theme's size) equals the cursor shown, or "other"
// with the cursor's size. With --grab, the screen is written to FILE (PPM)
// the moment the first NAME first shows. Exits 1 when the display or the
// extension is missing.
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Reference {
  std::string name;
  XcursorImages* images;
};

bool Same(const XFixesCursorImage* shown, const XcursorImage* ref) {
  if (shown->width != ref->width || shown->height != ref->height) return false;
  const size_t n = size_t(ref->width) * ref->height;
  for (size_t i = 0; i < n; ++i)
    if (uint32_t(shown->pixels[i]) != ref->pixels[i]) return false;
  return true;
}

std::string NameOf(const XFixesCursorImage* shown, const std::vector<Reference>& refs) {
  for (const Reference& r : refs)
    for (int i = 0; r.images && i < r.images->nimage; ++i)
      if (Same(shown, r.images->images[i])) return r.name;
  return "other " + std::to_string(shown->width) + "x" + std::to_string(shown->height);
}

// The whole screen as a binary PPM.
void Grab(Display* dpy, const char* path) {
  const Window root = DefaultRootWindow(dpy);
  XWindowAttributes a;
  XGetWindowAttributes(dpy, root, &a);
  XImage* img = XGetImage(dpy, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  FILE* f = img ? std::fopen(path, "wb") : nullptr;
  if (f) {
    std::fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        const unsigned char rgb[3] = {static_cast<unsigned char>((p & img->red_mask) >> 16),
                                      static_cast<unsigned char>((p & img->green_mask) >> 8),
                                      static_cast<unsigned char>(p & img->blue_mask)};
        std::fwrite(rgb, 1, 3, f);
      }
    std::fclose(f);
  }
  if (img) XDestroyImage(img);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0;
  Display* dpy = XOpenDisplay(nullptr);
  int event_base = 0, error_base = 0;
  if (!dpy || !XFixesQueryExtension(dpy, &event_base, &error_base)) {
    std::fprintf(stderr, "kestrum_cursor_probe: no display with the XFIXES extension\n");
    return 1;
  }
  int first_name = 2;
  const char* grab = nullptr;
  if (argc > 3 && std::string(argv[2]) == "--grab") {
    grab = argv[3];
    first_name = 4;
  }
  std::vector<Reference> refs;
  for (int i = first_name; i < argc; ++i)
    refs.push_back({argv[i], XcursorLibraryLoadImages(argv[i], XcursorGetTheme(dpy), XcursorGetDefaultSize(dpy))});

  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  unsigned long last_serial = 0;
  std::string last_name;
  do {
    if (XFixesCursorImage* img = XFixesGetCursorImage(dpy)) {
      if (last_name.empty() || img->cursor_serial != last_serial) {
        const std::string name = NameOf(img, refs);
        if (grab && !refs.empty() && name == refs.front().name) {
          Grab(dpy, grab);
          grab = nullptr;
        }
        if (name != last_name) {
          std::printf("%s\n", name.c_str());
          std::fflush(stdout);
        }
        last_serial = img->cursor_serial;
        last_name = name;
      }
      XFree(img);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
  for (Reference& r : refs)
    if (r.images) XcursorImagesDestroy(r.images);
  XCloseDisplay(dpy);
  return 0;
}
