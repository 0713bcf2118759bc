// kestrum-cli: converts a height picture into a normal-map file, and renders
// what the desktop program's viewport would show, without a window.
//
// The conversion is the renderer's own (DepthTexture_Set, the settings written
// to its members, NormalTexture_Get); files are read and written by the
// program's picture functions. Exit status: 0 success, 1 a file could not be
// read or written, 2 bad usage.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "core/imageio/zt_imageio.h"
#include "core/zt_text.h"
#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_settings.h"
#include "viewport/vp2d3.h"
#include "viewport/wgdi_bitmap.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitIo = 1;
constexpr int kExitUsage = 2;

// 1.0.0.2, four 16-bit fields, major in the top bits.
constexpr uint64_t kVersion64 = 0x0001000000000002ull;

// The help text; the %s fields are the settings' ranges and start values.
constexpr const char* kUsageFormat =
    "Usage: kestrum-cli [INPUT] [-o OUTPUT] [--preview-out FILE] [options]\n"
    "\n"
    "Converts a height picture (BMP, JPEG, PNG, TIFF) into a tangent-space normal map.\n"
    "Without INPUT the built-in 1024 x 1024 hemisphere is converted.\n"
    "At least one of -o and --preview-out is required.\n"
    "\n"
    "Output:\n"
    "  -o, --output FILE      normal map to write (.png, .jpg, .jpeg or .bmp)\n"
    "  --preview-out FILE     picture of what the viewport shows (.png, .jpg, .jpeg or .bmp)\n"
    "\n"
    "Conversion (the settings panel's values and start values):\n"
    "  --resolution N         normal map of 2^N x 2^N pixels, N in %s\n"
    "  --value V              height slider, %s\n"
    "  --scale S              height-range slider, %s\n"
    "  --radius R             sample-radius slider, %s\n"
    "  --memory-budget SIZE   refuse pictures needing more memory than SIZE bytes (suffix K, M, G;\n"
    "                         default KESTRUM_MEMORY_BUDGET, else half the physical memory)\n"
    "\n"
    "Preview (the camera as after \"Fit To Screen\"):\n"
    "  --view WxH             viewport size in pixels, each 1..16384 (default 900x600)\n"
    "  --mode M               height, normal, material or all (default all)\n"
    "  --channels C           rgb, r, g, b, rg, gb or br (default rgb)\n"
    "  --mono                 show (R + G + B) / kept channels in grey\n"
    "  --tile                 show the picture's eight neighbours too\n"
    "  --filter               bilinear sampling instead of nearest\n"
    "\n"
    "  -h, --help             show this help and exit\n"
    "  --version              show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 a file could not be read or written, 2 bad usage.\n";

struct Options {
  std::string input;
  std::string output;
  std::string preview_out;
  uint32_t resolution = ZTD2N_SETTINGS_RESOLUTION_START;
  float value = ZTD2N_SETTINGS_VALUE.start;
  float scale = ZTD2N_SETTINGS_SCALE.start;
  float radius = ZTD2N_SETTINGS_RADIUS.start;
  uint64_t memory_budget = 0;  // 0: the default
  uint32_t view_w = 900;
  uint32_t view_h = 600;
  uint32_t mode = 3;
  uint32_t channels = 7;
  uint32_t mono = 0;
  uint32_t tile = 0;
  uint32_t filter = 0;
  bool help = false;
  bool version = false;
};

struct UsageError {
  std::string message;
};

[[noreturn]] void Usage(std::string message) { throw UsageError{std::move(message)}; }

// The shortest text of a slider bound or start value ("0.0001", "-1").
std::string FormatNumber(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

std::string UsageText() {
  auto slider = [](const _ZTD2N_SLIDER_RANGE& r) {
    return FormatNumber(r.min) + ".." + FormatNumber(r.max) + " (default " + FormatNumber(r.start) + ")";
  };
  const uint32_t side = 1u << ZTD2N_SETTINGS_RESOLUTION_START;
  const std::string resolution = "0.." + std::to_string(ZTD2N_SETTINGS_RESOLUTION_MAX) + " (default " +
                                 std::to_string(ZTD2N_SETTINGS_RESOLUTION_START) + ": " + std::to_string(side) +
                                 " x " + std::to_string(side) + ")";
  const std::string value = slider(ZTD2N_SETTINGS_VALUE), scale = slider(ZTD2N_SETTINGS_SCALE),
                    radius = slider(ZTD2N_SETTINGS_RADIUS);
  const int n = std::snprintf(nullptr, 0, kUsageFormat, resolution.c_str(), value.c_str(), scale.c_str(),
                              radius.c_str());
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), kUsageFormat, resolution.c_str(), value.c_str(), scale.c_str(),
                radius.c_str());
  text.resize(static_cast<size_t>(n));
  return text;
}

double ParseNumber(std::string_view option, const std::string& text, double lo, double hi) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
    Usage(std::string(option) + ": '" + text + "' is not a number");
  if (v < lo || v > hi) {
    char range[96];
    std::snprintf(range, sizeof range, "%g..%g", lo, hi);
    Usage(std::string(option) + ": " + text + " is outside " + range);
  }
  return v;
}

// A slider value within the slider's range.
float ParseSlider(std::string_view option, const std::string& text, const _ZTD2N_SLIDER_RANGE& range) {
  return static_cast<float>(ParseNumber(option, text, range.min, range.max));
}

uint32_t ParseInteger(std::string_view option, const std::string& text, uint32_t lo, uint32_t hi) {
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || text.size() > 9)
    Usage(std::string(option) + ": '" + text + "' is not a whole number in " + std::to_string(lo) + ".." +
          std::to_string(hi));
  const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
  if (v < lo || v > hi)
    Usage(std::string(option) + ": " + text + " is outside " + std::to_string(lo) + ".." +
          std::to_string(hi));
  return static_cast<uint32_t>(v);
}

void ParseView(const std::string& text, Options& o) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) Usage("--view: '" + text + "' is not of the form WxH (e.g. 900x600)");
  o.view_w = ParseInteger("--view", text.substr(0, x), 1, 16384);
  o.view_h = ParseInteger("--view", text.substr(x + 1), 1, 16384);
}

uint32_t ParseKeyword(std::string_view option, const std::string& text,
                      std::initializer_list<std::pair<const char*, uint32_t>> table) {
  std::string names;
  for (const auto& [name, value] : table) {
    if (text == name) return value;
    names += names.empty() ? "" : ", ";
    names += name;
  }
  Usage(std::string(option) + ": '" + text + "' is not one of " + names);
}

// A name as the picture functions see it: trailing line feeds, carriage
// returns and spaces removed.
std::string TrimName(std::string name) {
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) name.pop_back();
  return name;
}

// Picture files are chosen by extension; returns the characters of the name
// that select a format the program writes, as the save judges them ("" for
// none).
std::string WritableExtension(const std::string& name) {
  const std::wstring wide = ZT_Utf8ToWide(name);
  size_t length = 0;
  const size_t n = ZTAppImageIO__SaveExtension(wide.c_str(), &length);
  return n ? ZT_WideToUtf8(wide.c_str() + length - n, n) : std::string();
}

Options ParseArgs(int argc, char** argv) {
  Options o;
  bool positional_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (positional_only || arg.empty() || arg[0] != '-' || arg == "-") {
      if (!o.input.empty()) Usage("more than one input picture given ('" + o.input + "' and '" + arg + "')");
      o.input = arg;
      continue;
    }
    if (arg == "--") {
      positional_only = true;
      continue;
    }
    std::string value;
    bool has_inline = false;
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        has_inline = true;
      }
    }
    auto flag = [&](uint32_t& target) {
      if (has_inline) Usage(arg + " takes no value");
      target = 1;
    };
    auto next = [&]() -> std::string {
      if (has_inline) return value;
      if (i + 1 >= argc) Usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "-o" || arg == "--output") {
      o.output = next();
      if (o.output.empty()) Usage(arg + " needs a file name");
    } else if (arg == "--preview-out") {
      o.preview_out = next();
      if (o.preview_out.empty()) Usage(arg + " needs a file name");
    } else if (arg == "--resolution") {
      o.resolution = ParseInteger(arg, next(), 0, ZTD2N_SETTINGS_RESOLUTION_MAX);
    } else if (arg == "--value") {
      o.value = ParseSlider(arg, next(), ZTD2N_SETTINGS_VALUE);
    } else if (arg == "--scale") {
      o.scale = ParseSlider(arg, next(), ZTD2N_SETTINGS_SCALE);
    } else if (arg == "--radius") {
      o.radius = ParseSlider(arg, next(), ZTD2N_SETTINGS_RADIUS);
    } else if (arg == "--memory-budget") {
      const std::string text = next();
      o.memory_budget = ZTAppImageIO__ParseBytes(text.c_str());
      if (!o.memory_budget) Usage(arg + ": '" + text + "' is not a size in bytes (e.g. 512M or 2G)");
    } else if (arg == "--view") {
      ParseView(next(), o);
    } else if (arg == "--mode") {
      o.mode = ParseKeyword(arg, next(), {{"height", 0}, {"normal", 1}, {"material", 2}, {"all", 3}});
    } else if (arg == "--channels") {
      o.channels = ParseKeyword(arg, next(),
                                {{"rgb", 7}, {"r", 1}, {"g", 2}, {"b", 4}, {"rg", 3}, {"gb", 6}, {"br", 5}});
    } else if (arg == "--mono") {
      flag(o.mono);
    } else if (arg == "--tile") {
      flag(o.tile);
    } else if (arg == "--filter") {
      flag(o.filter);
    } else {
      Usage("unknown option '" + arg + "'");
    }
  }
  if (o.help || o.version) return o;
  if (o.output.empty() && o.preview_out.empty())
    Usage("no output given: use -o OUTPUT and/or --preview-out FILE");
  for (const std::string* name : {&o.output, &o.preview_out}) {
    if (!name->empty() && WritableExtension(*name).empty())
      Usage("cannot write '" + *name + "': the name must end in .png, .jpg, .jpeg or .bmp");
  }
  if (!o.output.empty() && !o.preview_out.empty()) {
    std::error_code ec;
    const auto a = std::filesystem::weakly_canonical(TrimName(o.output), ec);
    const auto b = std::filesystem::weakly_canonical(TrimName(o.preview_out), ec);
    if (a == b) Usage("-o and --preview-out name the same file '" + o.output + "'");
  }
  return o;
}


struct TextureDeleter {
  void operator()(_ZTAPP_TEXTURE2D* t) const { ZTAppTexture2D_Release(t); }
};
using TextureHolder = std::unique_ptr<_ZTAPP_TEXTURE2D, TextureDeleter>;

struct BitmapDeleter {
  void operator()(T_WGDI_Bitmap* b) const {
    WGDI_Bitmap_Release(b->surface);
    delete b;
  }
};

struct CameraDeleter {
  void operator()(_VP2D3_VIEWPORT_F64* vp) const { VP2D3_Release_f64(vp); }
};

struct IoError {
  std::string message;
};

// The surface's top-left w x h as an 8-bit texture, bottom row first like
// every picture texture.
TextureHolder SurfaceToTexture(WGDI_HBITMAP surface, uint32_t w, uint32_t h) {
  TextureHolder t(ZTAppTexture2D_Create(nullptr, w, h, ZTAPP_TEXTURE2D_RGB_U8));
  if (!t) return t;
  for (uint32_t i = 0; i < h; ++i) {
    const auto* row = reinterpret_cast<const uint8_t*>(WGDI_Bitmap_ScanLine(surface, h - 1 - i));
    uint8_t* dst = t->pixels + static_cast<size_t>(i) * w * 3;
    for (uint32_t x = 0; x < w; ++x) {
      dst[x * 3 + 0] = row[x * 4 + 2];
      dst[x * 3 + 1] = row[x * 4 + 1];
      dst[x * 3 + 2] = row[x * 4 + 0];
    }
  }
  return t;
}

// What the desktop program's viewport shows after "Fit To Screen" at the
// given size, as an 8-bit texture.
TextureHolder RenderPreview(T_ZTD2NRenderer& renderer, const Options& o) {
  std::unique_ptr<_VP2D3_VIEWPORT_F64, CameraDeleter> record(VP2D3_Create_f64());
  if (!record) return nullptr;
  T_Viewport2D3_F64 holder(record.get());
  VP2D3_Screen_Set_f64(holder.screen_view->camera_record, o.view_w, o.view_h, 0.0, 0.0);
  ZTD2NSettings_World_Set(&holder);
  ZTD2NSettings_Camera_Fit(&holder, renderer.view_mode);

  std::unique_ptr<T_WGDI_Bitmap, BitmapDeleter> bitmap(new T_WGDI_Bitmap(o.view_w, o.view_h, 0));
  if (WGDI_Bitmap_GetWidth(bitmap->surface) < o.view_w || WGDI_Bitmap_GetHeight(bitmap->surface) < o.view_h)
    return nullptr;
  renderer.Render_Viewport_Preview(bitmap.get(), &holder);
  return SurfaceToTexture(bitmap->surface, o.view_w, o.view_h);
}

void Save(const _ZTAPP_TEXTURE2D* texture, const std::string& name) {
  if (ZTAppImageIO_SaveToFileW(texture, ZT_Utf8ToWide(name).c_str()) != 0)
    throw IoError{"cannot write " + name + ": the name must end in .png, .jpg, .jpeg or .bmp"};
}

int Run(const Options& o) {
  // The file being worked on, named when memory runs out.
  std::string stage = o.input.empty() ? "the built-in height field" : o.input;
  try {
    if (o.memory_budget) ZTAppImageIO__MemoryBudget_Set(o.memory_budget);
    // A given picture replaces the built-in hemisphere, which is then never made;
    // the decoded picture is freed as soon as the renderer holds its grey copy.
    std::unique_ptr<T_ZTD2NRenderer> holder;
    if (!o.input.empty()) {
      _ZTAPP_TEXTURE2D* loaded = nullptr;
      if (ZTAppImageIO__LoadHeightMapW(&loaded, ZT_Utf8ToWide(o.input).c_str(), o.resolution) != 0)
        throw IoError{"cannot read " + o.input +
                      ": not a picture type this program reads (.bmp, .jpg, .jpeg, .png, .tif, .tiff)"};
      TextureHolder picture(loaded);
      holder = std::make_unique<T_ZTD2NRenderer>(picture.get());
      if (holder->mip_maps.level_count == 0) throw IoError{"cannot read " + o.input + ": picture too large for memory"};
    } else {
      holder = std::make_unique<T_ZTD2NRenderer>();
      if (holder->mip_maps.level_count == 0) throw IoError{"not enough memory for the built-in height field"};
    }
    T_ZTD2NRenderer& renderer = *holder;

    // The settings panel's writes: the three sliders, then the resolution.
    ZTD2NSettings_Sliders_Set(&renderer, o.value, o.scale, o.radius);
    ZTD2NSettings_Resolution_Set(&renderer, o.resolution);
    renderer.view_mode = o.mode;
    renderer.channels = o.channels;
    renderer.mono = o.mono;
    renderer.tiling = o.tile;
    renderer.pixel_filter = o.filter;

    // Everything is computed before the first file is written.
    stage = o.output.empty() ? o.preview_out : o.output;
    // The renderer's own normal map is written (no copy of it is needed here).
    const _ZTAPP_TEXTURE2D* normal = nullptr;
    if (!o.output.empty()) {
      renderer.__Render_Normal();
      if (!renderer.normal_texture || renderer.normal_dirty)
        throw IoError{"cannot write " + o.output + ": not enough memory for a " +
                      std::to_string(1u << o.resolution) + " x " + std::to_string(1u << o.resolution) +
                      " normal map"};
      normal = renderer.normal_texture;
    }
    TextureHolder preview;
    if (!o.preview_out.empty()) {
      stage = o.preview_out;
      preview = RenderPreview(renderer, o);
      if (!preview) throw IoError{"cannot write " + o.preview_out + ": not enough memory for the preview"};
    }

    if (normal && preview) {
      // The normal map goes to a sibling first and moves into place only once
      // the preview is written too: a failed run leaves both old files intact.
      const std::string target = TrimName(o.output);
      const std::string partial =
          target + "." + std::to_string(getpid()) + ".partial." + WritableExtension(target);
      std::error_code ec;
      Save(normal, partial);
      try {
        Save(preview.get(), o.preview_out);
      } catch (...) {
        std::filesystem::remove(partial, ec);
        throw;
      }
      std::filesystem::rename(partial, target, ec);
      if (ec) {
        std::filesystem::remove(partial, ec);
        throw IoError{"cannot write " + o.output + ": " + ec.message()};
      }
    } else if (normal) {
      Save(normal, o.output);
    } else if (preview) {
      Save(preview.get(), o.preview_out);
    }
    return kExitOk;
  } catch (const IoError& e) {
    std::fprintf(stderr, "kestrum-cli: %s\n", e.message.c_str());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "kestrum-cli: %s: out of memory\n", stage.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrum-cli: %s\n", e.what());
  }
  return kExitIo;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  try {
    o = ParseArgs(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "kestrum-cli: %s\nTry 'kestrum-cli --help' for more information.\n",
                 e.message.c_str());
    return kExitUsage;
  }
  if (o.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  if (o.version) {
    std::printf("%u.%u.%u.%u\n", unsigned(kVersion64 >> 48 & 0xFFFF), unsigned(kVersion64 >> 32 & 0xFFFF),
                unsigned(kVersion64 >> 16 & 0xFFFF), unsigned(kVersion64 & 0xFFFF));
    return kExitOk;
  }
  return Run(o);
}
