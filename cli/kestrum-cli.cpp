// kestrum-cli: converts a height picture into a normal-map file, and renders
// what the desktop program's viewport would show, without a window.
//
// The conversion is the renderer's own (DepthTexture_Set, the settings written
// to its members, NormalTexture_Get); files are read and written by the
// program's picture functions. Exit status: 0 success, 1 a file could not be
// read or written, 2 bad usage.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "core/imageio/zt_imageio.h"
#include "core/kestrum_version.h"
#include "core/zt_text.h"
#include "core/zt_texture.h"
#include "renderer/zt_d2n_renderer.h"
#include "renderer/zt_d2n_rows.h"
#include "renderer/zt_d2n_settings.h"
#include "viewport/vp2d3.h"
#include "viewport/wgdi_bitmap.h"

namespace {

// Exit codes. A batch returns kExitIo when any input failed, and Run also uses it for
// out-of-memory and other standard exceptions.
constexpr int kExitOk = 0;
constexpr int kExitIo = 1;
constexpr int kExitUsage = 2;

// The help text; the %s fields are the settings' ranges and start values.
constexpr const char* kUsageFormat =
    "Usage: kestrum-cli [INPUT] [-o OUTPUT] [--preview-out FILE] [options]\n"
    "       kestrum-cli INPUT|FOLDER... [--out-dir DIR] [batch options] [options]\n"
    "\n"
    "Converts height pictures (BMP, JPEG, PNG, TIFF, OpenEXR) into tangent-space\n"
    "normal maps. Without INPUT the built-in 1024 x 1024 hemisphere is converted.\n"
    "One input: at least one of -o and --preview-out is required. Several inputs,\n"
    "a folder (its pictures, not its subfolders) or any batch option: a batch.\n"
    "\n"
    "Output:\n"
    "  -o, --output FILE     normal map to write (.png, .jpg, .jpeg or .bmp;\n"
    "                        --depth 16: .png, .tif or .tiff; --depth 32: .tif\n"
    "                        or .tiff)\n"
    "  --preview-out FILE    8-bit picture of what the viewport shows (.png, .jpg,\n"
    "                        .jpeg or .bmp)\n"
    "  --depth 8|16|32       bits per channel of the normal map (default 8);\n"
    "                        16: RGB PNG or TIFF, 32: float RGB TIFF\n"
    "  --green up|down       green channel: up = Y+ (OpenGL style, default),\n"
    "                        down = Y- (DirectX style)\n"
    "  --height-alpha        RGBA PNG with the height each pixel was made from\n"
    "                        in alpha, for parallax mapping (--depth 8 or 16)\n"
    "\n"
    "Batch (one normal map per input picture, one after another):\n"
    "  --out-dir DIR         folder for the normal maps (default: beside each\n"
    "                        input)\n"
    "  --suffix TEXT         added to each input's name (default _normal)\n"
    "  --format F            png, bmp, jpg or tif (default png; tif needs\n"
    "                        --depth 16 or 32)\n"
    "  --force               replace existing files (default: such inputs fail)\n"
    "  Each failure is named with its reason and the batch goes on; a summary\n"
    "  follows, and a progress line while stderr is a terminal.\n"
    "\n"
    "Conversion (the settings panel's values and start values):\n"
    "  --resolution N        normal map of 2^N x 2^N pixels, N in\n"
    "                        %s\n"
    "  --value V             height slider, %s\n"
    "  --scale S             height-range slider, %s\n"
    "  --radius R            sample-radius slider, %s\n"
    "  --size S              map size: square (2^N x 2^N, default), source (the\n"
    "                        picture's own size) or WxH, each 1..16384; normals\n"
    "                        as if the picture's pixels were square\n"
    "  --normalize           map the picture's lowest and highest height to 0\n"
    "                        and 1 (NaN and infinite heights read as the lowest)\n"
    "  --edges E             wrap (default: the picture tiles) or clamp (samples\n"
    "                        beyond a border repeat the border)\n"
    "  --memory-budget SIZE  refuse pictures needing more memory than SIZE bytes\n"
    "                        (suffix K, M, G; default KESTRUM_MEMORY_BUDGET, else\n"
    "                        half the physical memory)\n"
    "\n"
    "Preview (the camera as after \"Fit To Screen\"):\n"
    "  --view WxH            viewport size in pixels, each 1..16384\n"
    "                        (default 900x600)\n"
    "  --mode M              height, normal, material or all (default all)\n"
    "  --channels C          rgb, r, g, b, rg, gb or br (default rgb)\n"
    "  --mono                show (R + G + B) / kept channels in grey\n"
    "  --tile                show the picture's eight neighbours too\n"
    "  --filter              bilinear sampling instead of nearest\n"
    "\n"
    "  -h, --help            show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 a file could not be read or written (in a batch:\n"
    "any input failed), 2 bad usage.\n";

// Every command-line setting with its start value. The 0/1 fields are copied into the renderer's
// members as they are, and a later occurrence of an option overwrites an earlier one.
struct Options {
  std::vector<std::string> inputs;
  std::string output;
  std::string preview_out;
  uint32_t resolution = ZTD2N_SETTINGS_RESOLUTION_START;
  float value = ZTD2N_SETTINGS_VALUE.start;
  float scale = ZTD2N_SETTINGS_SCALE.start;
  float radius = ZTD2N_SETTINGS_RADIUS.start;
  uint32_t keep_size = 0;  // --size source
  uint32_t map_w = 0;      // --size WxH (0: square)
  uint32_t map_h = 0;
  uint32_t normalize = 0;
  uint32_t edges = ZTAPP_EDGES_WRAP;
  uint64_t memory_budget = 0;  // 0: the default
  uint32_t view_w = 900;
  uint32_t view_h = 600;
  // 0 height, 1 normal, 2 material, 3 all, as --mode maps them.
  uint32_t mode = 3;
  // Bit mask of kept channels: 1 red, 2 green, 4 blue; 7 keeps all three.
  uint32_t channels = 7;
  uint32_t mono = 0;
  uint32_t tile = 0;
  uint32_t filter = 0;
  // 8, 16 or 32; ParseArgs checks it against the output's extension and against --height-alpha.
  int32_t depth = 8;
  uint32_t green_down = 0;
  uint32_t height_alpha = 0;
  // Set by any batch option, by a folder among the inputs, or by more than one input.
  bool batch = false;
  std::string out_dir;
  std::string suffix = "_normal";
  std::string format;  // batch output extension
  uint32_t force = 0;
  bool help = false;
  bool version = false;
};

// Thrown only while parsing; main turns it into exit status 2 with a hint to --help.
struct UsageError {
  std::string message;
};

// [[noreturn]] lets helpers such as ParseKeyword end after calling it without returning a value.
[[noreturn]] void Usage(std::string message) { throw UsageError{std::move(message)}; }

// The shortest text of a slider bound or start value ("0.0001", "-1").
std::string FormatNumber(float v) {
  // %g drops trailing zeros, so 0.0001 and -1 print as written; 32 bytes hold any float printed
  // this way.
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
                                 std::to_string(ZTD2N_SETTINGS_RESOLUTION_START) + ": " + std::to_string(side) + " x " +
                                 std::to_string(side) + ")";
  const std::string value = slider(ZTD2N_SETTINGS_VALUE), scale = slider(ZTD2N_SETTINGS_SCALE),
                    radius = slider(ZTD2N_SETTINGS_RADIUS);
  // Formats twice. The first call, with no buffer, returns the length. The string gets one more
  // byte for snprintf's NUL, and the resize then drops that NUL.
  const int n =
      std::snprintf(nullptr, 0, kUsageFormat, resolution.c_str(), value.c_str(), scale.c_str(), radius.c_str());
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), kUsageFormat, resolution.c_str(), value.c_str(), scale.c_str(),
                radius.c_str());
  text.resize(static_cast<size_t>(n));
  return text;
}

// Accepts only text strtod reads to its very end. Empty text, trailing characters (1.5x), overflow
// or underflow (1e400, 1e-400), and inf or nan are all refused. The range lo..hi is inclusive.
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
  // Only plain digits pass, so a sign, spaces or anything else strtoul would take are refused. At
  // most 9 digits keeps the value below 10^9, so it fits a uint32_t before the range check.
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || text.size() > 9)
    Usage(std::string(option) + ": '" + text + "' is not a whole number in " + std::to_string(lo) + ".." +
          std::to_string(hi));
  const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
  if (v < lo || v > hi)
    Usage(std::string(option) + ": " + text + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return static_cast<uint32_t>(v);
}

// A size WxH, each side 1..16384.
void ParseSize(std::string_view option, const std::string& text, uint32_t& w, uint32_t& h) {
  // Splits at the first x or X: 900x600 gives 900 and 600, and 900 alone has no separator.
  // 900x600x2 fails because 600x2 is not all digits.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) Usage(std::string(option) + ": '" + text + "' is not of the form WxH (e.g. 900x600)");
  w = ParseInteger(option, text.substr(0, x), 1, 16384);
  h = ParseInteger(option, text.substr(x + 1), 1, 16384);
}

void ParseMapSize(const std::string& text, Options& o) {
  // Both forms are cleared first, so the last --size given wins; square leaves all three fields at
  // 0.
  o.keep_size = 0;
  o.map_w = o.map_h = 0;
  if (text == "source") o.keep_size = 1;
  else if (text != "square") ParseSize("--size", text, o.map_w, o.map_h);
}

uint32_t ParseKeyword(std::string_view option, const std::string& text,
                      std::initializer_list<std::pair<const char*, uint32_t>> table) {
  // Matching is exact and case-sensitive. The names are gathered while scanning, so the error
  // lists every keyword because none matched.
  std::string names;
  for (const auto& [name, value] : table) {
    if (text == name) return value;
    names += names.empty() ? "" : ", ";
    names += name;
  }
  Usage(std::string(option) + ": '" + text + "' is not one of " + names);
}

// A name as the picture functions see it (their trailing-character rule).
std::string TrimName(std::string name) {
  // length goes in as the whole wide name and comes back without the characters the picture
  // functions ignore at the end; the same count is then cut from the UTF-8 name.
  const std::wstring wide = ZT_Utf8ToWide(name);
  size_t length = wide.size();
  ZTAppImageIO__LoadExtension(wide.c_str(), &length);
  name.resize(name.size() - (wide.size() - length));  // the removed characters are single bytes
  return name;
}

// Picture files are chosen by extension; returns the characters of the name
// that select a format the program writes at `bits` per channel (with the
// heights in alpha when `alpha`), as the save judges them ("" for none).
std::string WritableExtension(const std::string& name, int32_t bits, bool alpha = false) {
  const std::wstring wide = ZT_Utf8ToWide(name);
  // The save functions return how many characters form the extension and set length to where the
  // name effectively ends, so the extension is the n characters before that end. 0 means no format
  // takes this name at this depth.
  size_t length = 0;
  const size_t n = alpha ? ZTAppImageIO__SaveExtensionAlpha(wide.c_str(), bits, &length)
                         : ZTAppImageIO__SaveExtensionBits(wide.c_str(), bits, &length);
  return n ? ZT_WideToUtf8(wide.c_str() + length - n, n) : std::string();
}

// What names a save of `bits` per channel (with the heights in alpha when
// `alpha`) takes.
std::string DepthNames(int32_t bits, bool alpha = false) {
  // The alpha case is checked first because it overrides the depth's own list. Any depth other
  // than 16 or 32 gets the 8-bit list.
  if (alpha) return "a map with height in alpha is written as .png";
  if (bits == 16) return "a 16-bit map is written as .png, .tif or .tiff";
  if (bits == 32) return "a 32-bit float map is written as .tif or .tiff";
  return "the name must end in .png, .jpg, .jpeg or .bmp (TIFF maps need --depth 16 or 32)";
}

Options ParseArgs(int argc, char** argv) {
  Options o;
  // After --, every argument is an input even when it starts with a dash.
  bool positional_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An empty argument and a lone - are inputs, not options.
    if (positional_only || arg.empty() || arg[0] != '-' || arg == "-") {
      o.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      positional_only = true;
      continue;
    }
    std::string value;
    bool has_inline = false;
    // Only long options split at =: --depth=16 gives option --depth with value 16, while -o=x
    // stays whole and is reported as unknown.
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        has_inline = true;
      }
    }
    // A 0/1 switch; --mono=1 is refused rather than ignored.
    auto flag = [&](uint32_t& target) {
      if (has_inline) Usage(arg + " takes no value");
      target = 1;
    };
    // Takes the inline value when there was one, else consumes the next argument, so -o out.png
    // and --output=out.png read the same.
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
    } else if (arg == "--depth") {
      o.depth = int32_t(ParseKeyword(arg, next(), {{"8", 8}, {"16", 16}, {"32", 32}}));
    } else if (arg == "--green") {
      o.green_down = ParseKeyword(arg, next(), {{"up", 0}, {"down", 1}});
    } else if (arg == "--height-alpha") {
      flag(o.height_alpha);
    } else if (arg == "--out-dir") {
      o.out_dir = next();
      if (o.out_dir.empty()) Usage(arg + " needs a folder name");
      o.batch = true;
    } else if (arg == "--suffix") {
      o.suffix = next();
      if (o.suffix.find('/') != std::string::npos) Usage(arg + ": '" + o.suffix + "' may not contain '/'");
      o.batch = true;
    } else if (arg == "--format") {
      static const char* const kFormats[] = {"png", "bmp", "jpg", "tif"};
      // ParseKeyword returns the index into kFormats, so both lists must keep the same order.
      o.format = kFormats[ParseKeyword(arg, next(), {{"png", 0}, {"bmp", 1}, {"jpg", 2}, {"tif", 3}})];
      o.batch = true;
    } else if (arg == "--force") {
      flag(o.force);
      o.batch = true;
    } else if (arg == "--resolution") {
      o.resolution = ParseInteger(arg, next(), 0, ZTD2N_SETTINGS_RESOLUTION_MAX);
    } else if (arg == "--value") {
      o.value = ParseSlider(arg, next(), ZTD2N_SETTINGS_VALUE);
    } else if (arg == "--scale") {
      o.scale = ParseSlider(arg, next(), ZTD2N_SETTINGS_SCALE);
    } else if (arg == "--radius") {
      o.radius = ParseSlider(arg, next(), ZTD2N_SETTINGS_RADIUS);
    } else if (arg == "--size") {
      ParseMapSize(next(), o);
    } else if (arg == "--normalize") {
      flag(o.normalize);
    } else if (arg == "--edges") {
      o.edges = ParseKeyword(arg, next(), {{"wrap", ZTAPP_EDGES_WRAP}, {"clamp", ZTAPP_EDGES_CLAMP}});
    } else if (arg == "--memory-budget") {
      const std::string text = next();
      o.memory_budget = ZTAppImageIO__ParseBytes(text.c_str());
      // ZTAppImageIO__ParseBytes gives 0 for text it cannot read, so a budget of 0 is refused too.
      if (!o.memory_budget) Usage(arg + ": '" + text + "' is not a size in bytes (e.g. 512M or 2G)");
    } else if (arg == "--view") {
      ParseSize(arg, next(), o.view_w, o.view_h);
    } else if (arg == "--mode") {
      o.mode = ParseKeyword(arg, next(), {{"height", 0}, {"normal", 1}, {"material", 2}, {"all", 3}});
    } else if (arg == "--channels") {
      o.channels =
          ParseKeyword(arg, next(), {{"rgb", 7}, {"r", 1}, {"g", 2}, {"b", 4}, {"rg", 3}, {"gb", 6}, {"br", 5}});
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
  // --help and --version skip the checks below, so they work next to otherwise incomplete options;
  // parse errors above still end in status 2.
  if (o.help || o.version) return o;
  std::error_code ec;
  // A path that cannot be examined counts as a file. The error code is reused, and its value is
  // ignored.
  for (const std::string& in : o.inputs)
    if (std::filesystem::is_directory(in, ec)) o.batch = true;
  if (o.inputs.size() > 1) o.batch = true;
  // Checked before the batch split, so it applies to batches and single runs alike.
  if (o.height_alpha && o.depth == 32)
    Usage("--height-alpha: a map with height in alpha is an 8-bit or 16-bit PNG (--depth 8 or 16)");
  if (o.batch) {
    if (o.inputs.empty()) Usage("a batch needs input pictures or folders");
    if (!o.output.empty() || !o.preview_out.empty())
      Usage("-o and --preview-out name one file: with several inputs or folders use --out-dir");
    if (o.format.empty()) o.format = "png";
    if (o.suffix.empty() && o.out_dir.empty())
      Usage("an empty --suffix needs --out-dir (the maps would replace their inputs)");
    // The format is judged through a made-up name, x. plus the format. An impossible pair such as
    // tif at 8 bits therefore stops the run before any picture is read.
    if (WritableExtension("x." + o.format, o.depth, o.height_alpha).empty())
      Usage("--format " + o.format + ": " + DepthNames(o.depth, o.height_alpha));
    return o;
  }
  if (o.output.empty() && o.preview_out.empty()) Usage("no output given: use -o OUTPUT and/or --preview-out FILE");
  if (o.height_alpha && o.output.empty()) Usage("--height-alpha needs -o OUTPUT: the heights go into the normal map");
  // The output's extension must suit the depth and alpha setting; the preview is always an 8-bit
  // picture.
  if (!o.output.empty() && WritableExtension(o.output, o.depth, o.height_alpha).empty())
    Usage("cannot write '" + o.output + "': " + DepthNames(o.depth, o.height_alpha));
  if (!o.preview_out.empty() && WritableExtension(o.preview_out, 8).empty())
    Usage("cannot write '" + o.preview_out + "': " + DepthNames(8));
  if (!o.output.empty() && !o.preview_out.empty()) {
    // Both names are trimmed as the save would trim them and resolved even when the files do not
    // exist yet, so two spellings of one path are caught.
    const auto a = std::filesystem::weakly_canonical(TrimName(o.output), ec);
    const auto b = std::filesystem::weakly_canonical(TrimName(o.preview_out), ec);
    if (a == b) Usage("-o and --preview-out name the same file '" + o.output + "'");
  }
  return o;
}

// The holder types give each C-style resource its release call, so thrown errors free it too.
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

// Holds a complete message; Run and Reason print it as it is.
struct IoError {
  std::string message;
};

// The surface as an 8-bit texture, bottom row first like every picture
// texture.
TextureHolder SurfaceToTexture(WGDI_HBITMAP surface, uint32_t w, uint32_t h) {
  // Null when the texture cannot be made or the copy from the surface reports an error; the caller
  // treats null as lack of memory.
  TextureHolder t(ZTAppTexture2D_Create(nullptr, w, h, ZTAPP_TEXTURE2D_RGB_U8));
  if (t && ZTAppTexture2D_From_WGDIBitmap(t.get(), surface, 0) != 0) t.reset();
  return t;
}

// What the desktop program's viewport shows after "Fit To Screen" at the
// given size, as an 8-bit texture.
TextureHolder RenderPreview(T_ZTD2NRenderer& renderer, const Options& o) {
  std::unique_ptr<_VP2D3_VIEWPORT_F64, CameraDeleter> record(VP2D3_Create_f64());
  if (!record) return nullptr;
  T_Viewport2D3_F64 holder(record.get());
  // The screen size is set before the world and the fit, which are taken from the renderer's
  // picture and view mode.
  VP2D3_Screen_Set_f64(holder.screen_view->camera_record, o.view_w, o.view_h, 0.0, 0.0);
  ZTD2NSettings_World_Set(&holder, &renderer);
  ZTD2NSettings_Camera_Fit(&holder, renderer.view_mode);

  std::unique_ptr<T_WGDI_Bitmap, BitmapDeleter> bitmap(new T_WGDI_Bitmap(o.view_w, o.view_h, 0));
  // A surface smaller than asked for means it could not be made at full size; rendering into it is
  // skipped.
  if (WGDI_Bitmap_GetWidth(bitmap->surface) < o.view_w || WGDI_Bitmap_GetHeight(bitmap->surface) < o.view_h)
    return nullptr;
  renderer.Render_Viewport_Preview(bitmap.get(), &holder);
  return SurfaceToTexture(bitmap->surface, o.view_w, o.view_h);
}

// Writes the texture; with `heights`, those in alpha.
void Save(const _ZTAPP_TEXTURE2D* texture, const _ZTAPP_TEXTURE2D* heights, const std::string& name, int32_t bits) {
  const std::wstring wide = ZT_Utf8ToWide(name);
  // Nonzero from either save is a failure; the message repeats which names suit that depth and
  // alpha setting.
  const int32_t r = heights ? ZTAppImageIO_SaveToFileAlphaW(texture, heights, wide.c_str(), bits)
                            : ZTAppImageIO_SaveToFileBitsW(texture, wide.c_str(), bits);
  if (r != 0) throw IoError{"cannot write " + name + ": " + DepthNames(bits, heights != nullptr)};
}

void ApplySettings(T_ZTD2NRenderer& renderer, const Options& o) {
  // The settings panel's writes: the three sliders, then the resolution.
  ZTD2NSettings_Sliders_Set(&renderer, o.value, o.scale, o.radius);
  ZTD2NSettings_Resolution_Set(&renderer, o.resolution);
  // mode, channels, mono, tile and filter shape only the preview.
  renderer.view_mode = o.mode;
  renderer.channels = o.channels;
  renderer.mono = o.mono;
  renderer.tiling = o.tile;
  renderer.pixel_filter = o.filter;
  renderer.green_down = o.green_down;
  // The Viewport menu's options; an explicit size has no menu entry.
  ZTD2NSettings_Option_Set(&renderer, ZTD2N_SETTINGS_OPTION_KEEP_PICTURE_SIZE, o.keep_size);
  ZTD2NSettings_Option_Set(&renderer, ZTD2N_SETTINGS_OPTION_CLAMP_EDGES, o.edges == ZTAPP_EDGES_CLAMP);
  // 0 and 0 keep the square map unless keep_size asks for the picture's own size.
  renderer.map_width = o.map_w;
  renderer.map_height = o.map_h;
  // Only this option's result is checked. A nonzero return becomes bad_alloc, which Run reports as
  // out of memory for the current stage.
  if (ZTD2NSettings_Option_Set(&renderer, ZTD2N_SETTINGS_OPTION_NORMALIZE_HEIGHTS, o.normalize) != 0)
    throw std::bad_alloc();
}

// A renderer with the settings holding the height picture `input` (loaded
// for the planned normal map, refused over the memory budget; read straight
// into the grey copy and its chain unless the heights are normalised, else
// the decoded picture is freed once the renderer holds its grey copy), or the
// built-in hemisphere when `input` is empty.
std::unique_ptr<T_ZTD2NRenderer> NewRenderer(const std::string& input, const Options& o) {
  std::unique_ptr<T_ZTD2NRenderer> holder;
  if (input.empty()) {
    holder = std::make_unique<T_ZTD2NRenderer>();
    // The default constructor builds the built-in hemisphere; an empty mip chain means it could
    // not be made.
    if (holder->mip_maps.level_count == 0) throw IoError{"not enough memory for the built-in height field"};
    ApplySettings(*holder, o);
    return holder;
  }
  // Constructed with no picture, so the hemisphere is never built. The settings go in before the
  // plan because ZTD2NSettings_LoadPlan reads them from the renderer.
  holder = std::make_unique<T_ZTD2NRenderer>(static_cast<const _ZTAPP_TEXTURE2D*>(nullptr));
  ApplySettings(*holder, o);
  const std::wstring name = ZT_Utf8ToWide(input);
  _ZTAPP_HEIGHTMAP_PLAN plan = ZTD2NSettings_LoadPlan(holder.get());
  plan.height_alpha = o.height_alpha;
  // Any load failure is reported with this message, whatever its cause.
  const IoError unreadable{"cannot read " + input +
                           ": not a picture type this program reads (.bmp, .jpg, .jpeg, .png, .tif, .tiff, .exr)"};
  const IoError too_large{"cannot read " + input + ": picture too large for memory"};
  if (!o.normalize) {
    // Straight into the grey copy and its chain; a square map needs no copy.
    const bool square = !o.keep_size && !(o.map_w && o.map_h);
    _ZTAPP_TEXTURE2D* grey = nullptr;
    _ZTAPP_TEXTURE2D_MIPMAPS chain{};
    if (ZTAppImageIO__LoadGreyAndMipMapsW(name.c_str(), plan, square ? nullptr : &grey, &chain) != 0) throw unreadable;
    // On success the renderer owns grey and chain; on failure they are still this function's and
    // are freed before the throw.
    if (holder->GreyAndMipMaps_Take(grey, chain) != 0) {
      ZTAppTexture2D_Release(grey);
      ZTAppTexture2D_MipMaps_ReleaseLevels(&chain);
      throw too_large;
    }
    return holder;
  }
  // Normalising needs the whole decoded picture. The holder frees it on return, after
  // DepthTexture_Set has made the renderer's grey copy.
  _ZTAPP_TEXTURE2D* loaded = nullptr;
  if (ZTAppImageIO__LoadHeightMapPlanW(&loaded, name.c_str(), plan) != 0) throw unreadable;
  TextureHolder picture(loaded);
  holder->DepthTexture_Set(picture.get());
  if (holder->mip_maps.level_count == 0) throw too_large;
  return holder;
}

// The renderer's normal map, generated for the settings.
const _ZTAPP_TEXTURE2D* MakeNormal(T_ZTD2NRenderer& renderer, const std::string& name) {
  // Generation failure shows only as a missing or still dirty map. The pointer returned belongs to
  // the renderer and lives as long as it does; callers must not release it.
  renderer.__Render_Normal();
  if (!renderer.normal_texture || renderer.normal_dirty) {
    uint32_t w = 0, h = 0;
    renderer.NormalSize_Get(&w, &h);
    throw IoError{"cannot write " + name + ": not enough memory for a " + std::to_string(w) + " x " +
                  std::to_string(h) + " normal map"};
  }
  return renderer.normal_texture;
}

// The heights the normal map was made from, for the alpha channel.
TextureHolder MakeHeights(T_ZTD2NRenderer& renderer, const std::string& name) {
  _ZTAPP_TEXTURE2D* heights = nullptr;
  // On success the caller owns the new texture, hence the holder.
  if (renderer.HeightTexture_Get(&heights) != 0) {
    uint32_t w = 0, h = 0;
    renderer.NormalSize_Get(&w, &h);
    throw IoError{"cannot write " + name + ": not enough memory for the heights of a " + std::to_string(w) + " x " +
                  std::to_string(h) + " normal map"};
  }
  return TextureHolder(heights);
}

// The heights under one row of the normal map at a time, top row first.
struct HeightRows {
  const T_ZTD2NRenderer* renderer;
  // Row count of the normal map, used to turn top-first row numbers into the texture's
  // bottom-first ones.
  uint32_t height;
  // One row's buffer, reused for every call.
  std::vector<float> row;

  // y counts from the top while textures store the bottom row first: with height 4096, y 0 reads
  // row 4095. The pointer stays valid only until the next call; null means the row could not be
  // read.
  static const float* RowOf(void* context, uint32_t y) {
    auto* self = static_cast<HeightRows*>(context);
    return self->renderer->HeightRow_Get(self->height - 1 - y, self->row.data()) == 0 ? self->row.data() : nullptr;
  }
};

// The normal map of the settings saved as `name` with `bits` per channel,
// with the heights in alpha when `alpha`. An 8-bit map and any map with the
// heights are streamed: its rows are computed in bands on the workers as the
// encoder asks for them (the heights row by row), so the whole float map is
// never held (the same bits as the renderer's own map).
void SaveNormal(T_ZTD2NRenderer& renderer, const std::string& name, int32_t bits, bool alpha) {
  // 16- and 32-bit maps without alpha are computed whole and saved from the renderer's texture.
  if (bits != 8 && !alpha) return Save(MakeNormal(renderer, name), nullptr, name, bits);
  const std::wstring wide = ZT_Utf8ToWide(name);
  // The second argument is the row order the encoder asks for. The alpha save asks top first, the
  // order HeightRows expects, so 0 is passed for it.
  T_ZTD2NNormalRows rows(renderer, alpha ? 0 : ZTAppImageIO__SaveBottomFirstW(wide.c_str()));
  // A nonzero status is reported as lack of memory for the map's size.
  if (rows.Status() != 0) {
    uint32_t w = 0, h = 0;
    renderer.NormalSize_Get(&w, &h);
    throw IoError{"cannot write " + name + ": not enough memory for a " + std::to_string(w) + " x " +
                  std::to_string(h) + " normal map"};
  }
  if (alpha) {
    // The heights row buffer is one normal-map row wide.
    HeightRows heights{&renderer, rows.Height(), std::vector<float>(rows.Width())};
    if (ZTAppImageIO__SaveRgbaRowsW(wide.c_str(), rows.Width(), rows.Height(), bits, T_ZTD2NNormalRows::RowOf, &rows,
                                    HeightRows::RowOf, &heights) != 0)
      throw IoError{"cannot write " + name + ": " + DepthNames(bits, true)};
    return;
  }
  if (ZTAppImageIO__SaveRgbRowsW(wide.c_str(), rows.Width(), rows.Height(), T_ZTD2NNormalRows::RowOf, &rows) != 0)
    throw IoError{"cannot write " + name + ": " + DepthNames(bits)};
}

// Converts one input, or the hemisphere, and writes -o, --preview-out or both. Every failure is
// printed once and gives kExitIo.
int Run(const Options& o) {
  // The file being worked on, named when memory runs out.
  std::string stage = o.inputs.empty() ? "the built-in height field" : o.inputs.front();
  try {
    // Set before anything is loaded, so the load itself is refused over the budget.
    if (o.memory_budget) ZTAppImageIO__MemoryBudget_Set(o.memory_budget);
    // A given picture replaces the built-in hemisphere, which is then never made.
    const std::unique_ptr<T_ZTD2NRenderer> holder = NewRenderer(o.inputs.empty() ? "" : o.inputs.front(), o);
    T_ZTD2NRenderer& renderer = *holder;

    // From here an out-of-memory message names the output being made rather than the input.
    stage = o.output.empty() ? o.preview_out : o.output;
    // Without a preview, the map is streamed straight to its final name.
    if (o.preview_out.empty()) {
      SaveNormal(renderer, o.output, o.depth, o.height_alpha);
      return kExitOk;
    }
    // With a preview everything is computed before the first file is written;
    // the renderer's own normal map is written (no copy of it is needed here).
    const _ZTAPP_TEXTURE2D* normal = nullptr;
    TextureHolder heights;
    if (!o.output.empty()) {
      normal = MakeNormal(renderer, o.output);
      // The heights are made only for an alpha save. Otherwise heights stays empty, and Save takes
      // the plain path.
      if (o.height_alpha) heights = MakeHeights(renderer, o.output);
    }
    stage = o.preview_out;
    const TextureHolder preview = RenderPreview(renderer, o);
    if (!preview) throw IoError{"cannot write " + o.preview_out + ": not enough memory for the preview"};

    if (normal) {
      // The normal map goes to a sibling first and moves into place only once
      // the preview is written too: a failed run leaves both old files intact.
      const std::string target = TrimName(o.output);
      // The sibling ends in the target's extension characters, so the save picks the same format.
      // The process id keeps two runs on one target apart.
      const std::string partial =
          target + "." + std::to_string(getpid()) + ".partial." + WritableExtension(target, o.depth, o.height_alpha);
      std::error_code ec;
      Save(normal, heights.get(), partial, o.depth);
      try {
        // A failed preview removes the sibling and rethrows, so the old map under the target name
        // is untouched.
        Save(preview.get(), nullptr, o.preview_out, 8);
      } catch (...) {
        std::filesystem::remove(partial, ec);
        throw;
      }
      // The rename replaces the target only after both files were written; a failed rename also
      // removes the sibling.
      std::filesystem::rename(partial, target, ec);
      if (ec) {
        std::filesystem::remove(partial, ec);
        throw IoError{"cannot write " + o.output + ": " + ec.message()};
      }
    } else {
      Save(preview.get(), nullptr, o.preview_out, 8);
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

// The message of whatever the conversion of `input` threw.
std::string Reason(const std::exception_ptr& error, const std::string& input) {
  // Rethrows to tell the three kinds apart as Run's handlers do, except that an out-of-memory
  // failure names the input instead of a stage.
  try {
    std::rethrow_exception(error);
  } catch (const IoError& e) {
    return e.message;
  } catch (const std::bad_alloc&) {
    return input + ": out of memory";
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Whether the name's extension is a picture type the program reads.
bool ReadableName(const std::string& name) {
  // Nonzero from the load functions' extension check means the extension is one they read.
  return ZTAppImageIO__LoadExtension(ZT_Utf8ToWide(name).c_str(), nullptr) != 0;
}

// The batch's inputs: files as given, folders as their pictures (sorted by
// name, subfolders and files ending in the suffix, earlier maps, left out).
std::vector<std::string> ExpandInputs(const Options& o, std::vector<std::string>& errors) {
  std::vector<std::string> files;
  for (const std::string& in : o.inputs) {
    std::error_code ec;
    // Anything that is not a folder, missing paths included, is kept as given and fails later when
    // it is read.
    if (!std::filesystem::is_directory(in, ec)) {
      files.push_back(in);
      continue;
    }
    std::vector<std::string> found;
    for (std::filesystem::directory_iterator it(in, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code type_ec;
      // Only regular files are taken; subfolders are not entered.
      if (!it->is_regular_file(type_ec)) continue;
      const std::filesystem::path& p = it->path();
      const std::string stem = p.stem().string();
      if (!ReadableName(p.string())) continue;
      // Skips earlier maps: with suffix _normal, rock_normal.png is left out and rock.png is kept.
      // An empty suffix skips nothing.
      if (!o.suffix.empty() && stem.size() >= o.suffix.size() &&
          stem.compare(stem.size() - o.suffix.size(), o.suffix.size(), o.suffix) == 0)
        continue;
      found.push_back(p.string());
    }
    // An iteration error ends this folder early. The pictures found so far are still converted,
    // and the error is counted as a failure.
    if (ec) errors.push_back("cannot read folder " + in + ": " + ec.message());
    // Each folder is sorted on its own; folders and files keep the order they were given in.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

std::string BatchOutput(const Options& o, const std::string& input) {
  const std::filesystem::path in(input);
  // With the defaults, maps/rock.png gives maps/rock_normal.png; with --out-dir out and --format
  // tif, it gives out/rock_normal.tif. Only the last extension is dropped, so a.b.png gives
  // a.b_normal.png.
  const std::filesystem::path dir = o.out_dir.empty() ? in.parent_path() : std::filesystem::path(o.out_dir);
  return (dir / (in.stem().string() + o.suffix + "." + o.format)).string();
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Converts every input in turn with the same settings; a failure is reported
// and the batch goes on. 0 when every input was converted, else 1.
int RunBatch(const Options& o) {
  const auto start = std::chrono::steady_clock::now();
  // The progress line and its erasing are written only when stderr is a terminal, so redirected
  // output gets only the error lines.
  const bool terminal = isatty(STDERR_FILENO) == 1;
  std::vector<std::string> errors;
  const std::vector<std::string> files = ExpandInputs(o, errors);
  for (const std::string& e : errors) std::fprintf(stderr, "kestrum-cli: %s\n", e.c_str());
  if (files.empty()) {
    std::fprintf(stderr, "kestrum-cli: no pictures to convert\n");
    return kExitIo;
  }
  if (o.memory_budget) ZTAppImageIO__MemoryBudget_Set(o.memory_budget);
  if (!o.out_dir.empty()) {
    std::error_code ec;
    // A failure here is not reported; each save into the folder then fails and is reported as a
    // failed input.
    std::filesystem::create_directories(o.out_dir, ec);
  }
  // Canonical names of the maps written so far.
  std::set<std::string> written;
  std::string failed_names;
  // Folder errors count as failures from the start, though they are not named in the failed list.
  size_t failed = errors.size();
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string& input = files[k];
    const std::string output = BatchOutput(o, input);
    if (terminal) {
      // A carriage return plus the erase-to-end-of-line sequence rewrite the progress line in
      // place; k + 1 counts from 1.
      std::fprintf(stderr, "\r\x1b[K[%zu/%zu] %s  %.1f s", k + 1, files.size(), input.c_str(), SecondsSince(start));
      std::fflush(stderr);
    }
    try {
      std::error_code ec;
      const std::string key = std::filesystem::weakly_canonical(output, ec).string();
      // Two inputs with one output, such as rock.png and rock.jpg side by side, would share
      // rock_normal.png. The second fails instead of replacing the first's map, even with --force.
      if (written.count(key)) throw IoError{"cannot write " + output + ": an earlier input of this batch wrote it"};
      if (!o.force && std::filesystem::exists(output, ec))
        throw IoError{"cannot write " + output + ": the file exists (--force replaces it)"};
      // Each input gets a fresh renderer with the same settings, freed before the next input is
      // loaded.
      const std::unique_ptr<T_ZTD2NRenderer> renderer = NewRenderer(input, o);
      SaveNormal(*renderer, output, o.depth, o.height_alpha);
      // Recorded only after the save succeeded, so the summary counts written.size() as converted.
      written.insert(key);
    } catch (...) {
      ++failed;
      failed_names += (failed_names.empty() ? "" : ", ") + input;
      // The progress line is erased first so the error starts on a clean line.
      if (terminal) std::fputs("\r\x1b[K", stderr);
      std::fprintf(stderr, "kestrum-cli: %s\n", Reason(std::current_exception(), input).c_str());
    }
  }
  if (terminal) std::fputs("\r\x1b[K", stderr);
  // The summary goes to stdout, the errors to stderr. For example, three pictures with b.png
  // failing print converted 2 of 3 pictures in 1.2 s, 1 failed: b.png.
  std::printf("converted %zu of %zu pictures in %.1f s", written.size(), files.size(), SecondsSince(start));
  if (failed) std::printf(", %zu failed%s%s", failed, failed_names.empty() ? "" : ": ", failed_names.c_str());
  std::printf("\n");
  return failed ? kExitIo : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  try {
    // Only parsing throws UsageError; it ends in status 2 with a pointer to --help.
    o = ParseArgs(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "kestrum-cli: %s\nTry 'kestrum-cli --help' for more information.\n", e.message.c_str());
    return kExitUsage;
  }
  // --help wins over --version when both are given.
  if (o.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  if (o.version) {
    // Unpacks the same four 16-bit fields as ZTD2N__VersionText, major from the top.
    std::printf("%u.%u.%u.%u\n", unsigned(kestrum::kVersion64 >> 48 & 0xFFFF),
                unsigned(kestrum::kVersion64 >> 32 & 0xFFFF), unsigned(kestrum::kVersion64 >> 16 & 0xFFFF),
                unsigned(kestrum::kVersion64 & 0xFFFF));
    return kExitOk;
  }
  return o.batch ? RunBatch(o) : Run(o);
}
