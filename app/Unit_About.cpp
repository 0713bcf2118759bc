#include "app/Unit_About.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "core/kestrum_version.h"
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

constexpr int kWidth = 684, kHeight = 391;
constexpr int kStripHeight = 50;   // bottom strip with the link and the button
constexpr int kColumnWidth = 200;  // left column with the logo
const char kIndent[] = "        ";

// Colours are 0x00BBGGRR values.
void SetColor(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

void FillBox(cairo_t* cr, double x, double y, double w, double h, uint32_t c) {
    SetColor(cr, c);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

struct TextStyle {
    int em_px = 13;
    uint32_t color = 0xE6E6E6;
    bool bold = false, italic = false, underline = false;
};

// Text with its top-left corner at (x, y); centred in `width` when width > 0.
// Returns the text's width.
int DrawText(cairo_t* cr, double x, double y, const std::string& text, const TextStyle& st, int width = 0) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* fd = pango_font_description_from_string("Segoe UI, Liberation Sans, DejaVu Sans");
    pango_font_description_set_absolute_size(fd, st.em_px * PANGO_SCALE);
    if (st.bold) pango_font_description_set_weight(fd, PANGO_WEIGHT_BOLD);
    if (st.italic) pango_font_description_set_style(fd, PANGO_STYLE_ITALIC);
    pango_layout_set_font_description(layout, fd);
    pango_layout_set_text(layout, text.c_str(), -1);
    if (st.underline) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    SetColor(cr, st.color);
    cairo_move_to(cr, width > 0 ? x + (width - tw) / 2.0 : x, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(fd);
    g_object_unref(layout);
    return tw;
}

// The logo: a lit hemisphere coloured as a normal map (colour = normal x 0.5
// + 0.5), the program's own subject, on a dark rounded tile.
cairo_surface_t* MakeLogo(int size) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const double r = size * 0.42, c = size / 2.0;
    for (int y = 0; y < size; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < size; ++x) {
            const double nx = (x + 0.5 - c) / r, ny = (c - (y + 0.5)) / r;
            const double d = nx * nx + ny * ny;
            if (d >= 1.0) {
                row[x] = 0;
                continue;
            }
            const double nz = std::sqrt(1.0 - d);
            const double edge = std::min(1.0, (1.0 - std::sqrt(d)) * r);  // soft rim
            const auto ch = [&](double v) { return uint32_t((v * 0.5 + 0.5) * 255.0 * edge + 0.5); };
            const uint32_t a = uint32_t(255.0 * edge + 0.5);
            row[x] = (a << 24) | (ch(nx) << 16) | (ch(ny) << 8) | ch(nz);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

void PaintAbout(const TForm_About& f, cairo_t* cr) {
    FillBox(cr, 0, 0, kWidth, kHeight, 0x353535);
    // Bottom strip.
    FillBox(cr, 0, kHeight - kStripHeight, kWidth, kStripHeight, 0x5F5F5F);
    TextStyle link;
    link.em_px = 15;
    link.color = 0xFBB87B;
    link.italic = link.underline = true;
    DrawText(cr, 17, kHeight - kStripHeight + 15, f.Label10, link);

    // Left column: logo, name and version, divider.
    static cairo_surface_t* logo = MakeLogo(150);
    cairo_set_source_surface(cr, logo, 22, 30);
    cairo_paint(cr);
    TextStyle name;
    DrawText(cr, 22, 203, f.Label_NameVersion, name, 150);
    FillBox(cr, kColumnWidth - 1, 0, 1, kHeight - kStripHeight, 0xB0B0B0);

    // Right column: four strips.
    const double x0 = kColumnWidth;
    TextStyle big;
    big.em_px = 16;
    DrawText(cr, x0 + 19, 20, f.Label4, big);
    TextStyle heading;
    heading.em_px = 16;
    heading.color = 0xFFFFFF;
    heading.bold = true;
    TextStyle rule;
    rule.color = 0x666666;
    TextStyle body;
    struct Strip {
        double top;
        const char* heading;
        int underscores;
        const std::string* text;
    };
    const Strip strips[] = {{96, "Created by", 52, &f.Label7}, {171, "Usage", 57, &f.Label9},
                            {246, "Email", 57, &f.Label5}};
    for (const Strip& s : strips) {
        DrawText(cr, x0 + 19, s.top + 6, s.heading, heading);
        DrawText(cr, x0 + 19, s.top + 14, std::string(size_t(s.underscores), '_'), rule);
        DrawText(cr, x0 + 19, s.top + 38, *s.text, body);
    }
}

}  // namespace

TForm_About::TForm_About()
    : Caption("About Kestrum"),
      Label4("Kestrum Version " KESTRUM_VERSION_TEXT "\nHeight map to normal map converter"),
      Label7(std::string(kIndent) + KESTRUM_AUTHOR),
      Label9(std::string(kIndent) +
             "Software for convert Height-Map to Normal-Map for creating bump\n" + kIndent + "in 3D material."),
      Label5(std::string(kIndent) + KESTRUM_CONTACT),
      Label10(KESTRUM_MAKER_URL) {
    FormCreate();
}

TForm_About::~TForm_About() = default;

void TForm_About::FormCreate() { Label_NameVersion = std::string("Kestrum x") + "64"; }

void TForm_About::Label1Click() { kestrum::ui::Dialogs().OpenUrl(Label10); }

void TForm_About::Button1Click() {
    if (form_) form_->Close();
}

void TForm_About::Build() {
    form_ = std::make_unique<kestrum::ui::ModalForm>(Caption, kWidth, kHeight);
    form_->on_paint = [this](cairo_t* cr, int, int) { PaintAbout(*this, cr); };
    form_->AddButton("Ok", 577, kHeight - kStripHeight + 10, 90, 31, [this] { Button1Click(); });
    form_->AddLinkArea(17, kHeight - kStripHeight + 12, 300, 24, [this] { Label1Click(); });
}

void TForm_About::ShowModal() {
    if (!form_) Build();
    form_->ShowModal();
}
