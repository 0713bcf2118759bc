/*
 * Draws the About box by hand. Build makes a platform modal form on the first ShowModal and hooks
 * its paint to PaintAbout, which fills the background and draws the bottom strip with the link,
 * the generated logo, the name and a right column of headed text strips. Every position is in
 * logical pixels: Painter and DrawText multiply by the paint callback's scale, and MakeLogo
 * renders at device size. The label strings are filled by the constructor and FormCreate and read
 * at paint time.
 */
#include "app/Unit_About.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "core/kestrum_version.h"
#include "core/zt_text.h"
#include "platform/draw/kdraw.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_form.h"

#ifndef KESTRUM_MAKER_URL
#define KESTRUM_MAKER_URL "https://example.org/kestrum"
#endif
#ifndef KESTRUM_AUTHOR
#define KESTRUM_AUTHOR "The Kestrum authors"
#endif
#ifndef KESTRUM_CONTACT
#define KESTRUM_CONTACT "kestrum@example.org"
#endif

TForm_About* Form_About = nullptr;

namespace {

// Logical size of the form; the button and link positions in Build are measured from kHeight.
constexpr int kWidth = 684, kHeight = 391;
constexpr int kStripHeight = 50;   // bottom strip with the link and the button
constexpr int kColumnWidth = 200;  // left column with the logo
constexpr int kLogoSize = 150;
constexpr uint32_t kBackground = 0x353535;  // colours are 0x00BBGGRR values
// Eight spaces that indent the author, usage and contact text under their headings.
const char kIndent[] = "        ";

// The face in logical pixels, drawn on a DC of `scale` device pixels per
// logical one.
struct Painter {
  KDRAW_HDC dc;
  int scale;

  void FillBox(int x, int y, int w, int h, uint32_t color) const {
    // Scales both corners: at scale 2, FillBox(0, 341, 684, 50) fills the device rect (0,
    // 682)-(1368, 782).
    const _KDRAW_RECT r{x * scale, y * scale, (x + w) * scale, (y + h) * scale};
    // One brush per fill, deleted straight after use.
    KDRAW_HBRUSH brush = KDraw_CreateSolidBrush(color);
    KDraw_FillRect(dc, &r, brush);
    KDraw_DeleteObject(brush);
  }
};

struct TextStyle {
  int em_px = 13;
  uint32_t color = 0xE6E6E6;
  bool bold = false, italic = false, underline = false;
};

// Text with the top-left corner of its cell at (x, y), lines broken at '\n';
// centred in `width` when width > 0 (a half pixel rounds right).
void DrawText(const Painter& p, int x, int y, const std::string& text, const TextStyle& st, int width = 0) {
  _KDRAW_LOGFONT lf{};
  lf.height = -st.em_px * p.scale;
  lf.weight = st.bold ? KDRAW_FW_BOLD : KDRAW_FW_NORMAL;
  lf.italic = st.italic;
  lf.underline = st.underline;
  // Copies at most size - 1 characters, so the zeroed last element stays a terminator.
  std::wcsncpy(lf.face_name, L"Liberation Sans", KDRAW_LF_FACESIZE - 1);
  KDRAW_HFONT font = KDraw_CreateFont(&lf);
  // The old object is selected back before the font is deleted, so the DC never holds a deleted
  // font.
  KDRAW_HGDIOBJ old = KDraw_SelectObject(p.dc, font);
  KDraw_SetBkMode(p.dc, KDRAW_TRANSPARENT);
  KDraw_SetTextColor(p.dc, st.color);
  const std::wstring wide = ZT_Utf8ToWide(text);
  const int n = int(wide.size());
  const uint32_t format = KDRAW_DT_LEFT | KDRAW_DT_NOPREFIX | KDRAW_DT_NOCLIP;
  // A zero-width rect at the text's origin; NOCLIP lets the text draw from its left edge.
  _KDRAW_RECT r{x * p.scale, y * p.scale, x * p.scale, y * p.scale};
  if (width > 0) {
    _KDRAW_RECT box = r;
    // CALCRECT only measures, widening box to the text's size without drawing.
    KDraw_DrawTextEx(p.dc, wide.c_str(), n, &box, format | KDRAW_DT_CALCRECT, nullptr);
    // Centring offset in device pixels: width 150 at scale 1 with text 61 wide gives (150 - 61 +
    // 1) / 2 = 45, so the exact 44.5 rounds right.
    r.left += (width * p.scale - (box.right - box.left) + 1) / 2;
    r.right = r.left;
  }
  KDraw_DrawTextEx(p.dc, wide.c_str(), n, &r, format, nullptr);
  KDraw_SelectObject(p.dc, old);
  KDraw_DeleteObject(font);
}

// The logo: a lit hemisphere coloured as a normal map (colour = normal x 0.5
// + 0.5), the program's own subject, with a soft rim, laid over the face's
// background (8-bit "over" with rounded products, as a compositor does it).
KDRAW_HPIXMAP MakeLogo(int size) {
  // A null pixmap returns null, and PaintAbout then skips the logo.
  KDRAW_HPIXMAP pm = KDraw_CreatePixmap(uint32_t(size), uint32_t(size));
  if (!pm) return nullptr;
  uint32_t* bits = KDraw_PixmapBits(pm);
  // A radius of 0.42 of the side leaves a margin: at size 150, r = 63 and the centre c = 75.
  const double r = size * 0.42, c = size / 2.0;
  // Computes a * b / 255, rounded, without a division. For example, a = 53 and b = 128 give t =
  // 6912 and (27 + 6912) >> 8 = 27, and 255 * 255 stays 255.
  const auto mul = [](uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 0x80;
    return ((t >> 8) + t) >> 8;
  };
  const uint32_t bg = KDraw_ColorToPixel(kBackground);
  for (int y = 0; y < size; ++y) {
    uint32_t* row = bits + size_t(y) * size_t(size);
    for (int x = 0; x < size; ++x) {
      // Pixel centres (x + 0.5) are mapped to the unit disc, with y flipped so that ny grows
      // upward.
      const double nx = (x + 0.5 - c) / r, ny = (c - (y + 0.5)) / r;
      const double d = nx * nx + ny * ny;
      if (d >= 1.0) {
        row[x] = bg;
        continue;
      }
      const double nz = std::sqrt(1.0 - d);
      // Distance to the rim in device pixels, capped at 1, so alpha falls off only across the
      // outermost pixel. For example, sqrt(d) = 0.99 with r = 63 gives 0.63 and a = 161.
      const double edge = std::min(1.0, (1.0 - std::sqrt(d)) * r);  // soft rim
      const uint32_t a = uint32_t(255.0 * edge + 0.5);
      // Premultiplied channels (B, G, R from low byte up) over the background.
      const double n3[3] = {nz, ny, nx};
      uint32_t px = 0;
      for (int k = 0; k < 3; ++k) {
        // Each channel is scaled by edge, so it is already premultiplied. At the centre, nx = ny =
        // 0 and nz = 1 give red and green 128 and blue 255.
        const uint32_t src = uint32_t((n3[k] * 0.5 + 0.5) * 255.0 * edge + 0.5);
        const uint32_t under = (bg >> (8 * k)) & 0xFF;
        // mul(under, 255 - a) adds the background's share, and the min keeps a sum above 255
        // inside its byte.
        px |= std::min(255u, src + mul(under, 255 - a)) << (8 * k);
      }
      row[x] = px;
    }
  }
  return pm;
}

void PaintAbout(const TForm_About& f, const Painter& p) {
  p.FillBox(0, 0, kWidth, kHeight, kBackground);
  // Bottom strip.
  p.FillBox(0, kHeight - kStripHeight, kWidth, kStripHeight, 0x5F5F5F);
  TextStyle link;
  link.em_px = 15;
  link.color = 0xFBB87B;
  link.italic = link.underline = true;
  // Drawn at y = 356, inside the link area that Build places at y = 353, 24 high.
  DrawText(p, 17, kHeight - kStripHeight + 15, f.Label10, link);

  // Left column: logo, name and version, divider.
  if (KDRAW_HPIXMAP logo = MakeLogo(kLogoSize * p.scale)) {
    KDRAW_HDC src = KDraw_CreateMemoryDC();
    KDraw_SelectPixmap(src, logo);
    KDraw_BitBlt(p.dc, 22 * p.scale, 30 * p.scale, kLogoSize * p.scale, kLogoSize * p.scale, src, 0, 0, KDRAW_SRCCOPY);
    KDraw_DeleteDC(src);
    KDraw_DeletePixmap(logo);
  }
  TextStyle name;
  // Centred under the logo, across its 150-pixel width.
  DrawText(p, 22, 203, f.Label_NameVersion, name, kLogoSize);
  // One-pixel divider at x = 199, running down to the top of the bottom strip.
  p.FillBox(kColumnWidth - 1, 0, 1, kHeight - kStripHeight, 0xB0B0B0);

  // Right column: four strips.
  const int x0 = kColumnWidth;
  TextStyle big;
  big.em_px = 16;
  DrawText(p, x0 + 19, 20, f.Label4, big);
  TextStyle heading;
  heading.em_px = 16;
  heading.color = 0xFFFFFF;
  heading.bold = true;
  TextStyle rule;
  rule.color = 0x666666;
  TextStyle body;
  struct Strip {
    int top;
    const char* heading;
    int underscores;
    const std::string* text;
  };
  // Three strips 75 pixels apart. Each has a heading at top + 6, a row of underscores 8 pixels
  // lower serving as a rule, and the body text at top + 38.
  const Strip strips[] = {
      {96, "Created by", 52, &f.Label7}, {171, "Usage", 57, &f.Label9}, {246, "Email", 57, &f.Label5}};
  for (const Strip& s : strips) {
    DrawText(p, x0 + 19, s.top + 6, s.heading, heading);
    DrawText(p, x0 + 19, s.top + 14, std::string(size_t(s.underscores), '_'), rule);
    DrawText(p, x0 + 19, s.top + 38, *s.text, body);
  }
}

}  // namespace

// KESTRUM_VERSION_TEXT is joined by literal concatenation, so it must expand to a string literal.
TForm_About::TForm_About()
    : Caption("About Kestrum"), Label4("Kestrum Version " KESTRUM_VERSION_TEXT "\nHeight map to normal map converter"),
      Label7(std::string(kIndent) + KESTRUM_AUTHOR),
      Label9(std::string(kIndent) + "Software for convert Height-Map to Normal-Map for creating bump\n" + kIndent +
             "in 3D material."),
      Label5(std::string(kIndent) + KESTRUM_CONTACT), Label10(KESTRUM_MAKER_URL) {
  FormCreate();
}

TForm_About::~TForm_About() = default;

void TForm_About::FormCreate() { Label_NameVersion = std::string("Kestrum x") + "64"; }

void TForm_About::Label1Click() { kestrum::ui::Dialogs().OpenUrl(Label10); }

void TForm_About::Button1Click() {
  // Before the first ShowModal there is no window, and the click does nothing.
  if (form_) form_->Close();
}

void TForm_About::Build() {
  form_ = std::make_unique<kestrum::ui::ModalForm>(Caption, kWidth, kHeight);
  // The callback passes the device scale on every paint, so PaintAbout draws at the current scale.
  form_->on_paint = [this](KDRAW_HDC dc, int, int, int scale) { PaintAbout(*this, Painter{dc, scale}); };
  // Ok at x = 577 and 90 wide ends 17 pixels from the right edge, matching the link's 17-pixel
  // left margin.
  form_->AddButton("Ok", 577, kHeight - kStripHeight + 10, 90, 31, [this] { Button1Click(); });
  form_->AddLinkArea(17, kHeight - kStripHeight + 12, 300, 24, [this] { Label1Click(); });
}

void TForm_About::ShowModal() {
  // Built once; later calls reuse the same window.
  if (!form_) Build();
  form_->ShowModal();
}
