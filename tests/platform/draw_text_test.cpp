// Fonts and text of the kdraw layer: face substitution, cell heights and
// widths, text reaching the pixels in its colour, alignment in a rectangle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/platform/draw_canvas.h"

namespace {

// Colours in the order the kdraw calls take them, red in the lowest byte and blue in the highest;
// white reads the same either way.
constexpr uint32_t kRed = 0x0000FF, kWhite = 0xFFFFFF, kBlue = 0xFF0000;

// Builds a 20-pixel font for a face name, asks the layer which installed family it resolved to,
// and deletes the font before returning, so each call leaves no font object behind.
std::string family_of(const wchar_t* face, int weight = KDRAW_FW_NORMAL) {
  _KDRAW_LOGFONT f{};
  f.height = 20;
  f.weight = weight;
  // Copies the wide name one character at a time; the terminator comes from f{} having zeroed
  // face_name, so the name must fit in that array.
  for (int i = 0; face[i]; ++i) f.face_name[i] = face[i];
  KDRAW_HFONT font = KDraw_CreateFont(&f);
  // The family is copied into a std::string before the font is deleted.
  std::string family = KDraw_GetFontFamily(font);
  KDraw_DeleteObject(font);
  return family;
}

// A substring test, case-sensitive, so a family such as "Wingdings 3" matches on "Wingding"; the
// tests use it to make sure substitution never lands on a picture font.
bool is_symbol_face(const std::string& family) {
  for (const char* s : {"Dingbat", "Symbol", "Wingding", "Webding", "Math"})
    if (family.find(s) != std::string::npos) return true;
  return false;
}

// Two faces must map to one exact family each; the others, including an unknown name, an empty
// name and symbol names, only need some non-empty family that is not a symbol face.
TEST(DrawText, FacesResolveToInstalledLookAlikes) {
  EXPECT_EQ(family_of(L"Courier New"), "Liberation Mono");
  EXPECT_EQ(family_of(L"Arial"), "Liberation Sans");
  // "Impact" has no free twin: a bold condensed sans, never a symbol face.
  const std::string impact = family_of(L"Impact");
  EXPECT_FALSE(is_symbol_face(impact)) << impact;
  // Either width word is accepted, because the test names no single family for Impact.
  EXPECT_TRUE(impact.find("Narrow") != std::string::npos || impact.find("Condensed") != std::string::npos) << impact;
  // Asking for a symbol face by name must still give a text family.
  for (const wchar_t* face : {L"Segoe UI", L"No Such Face At All", L"", L"Symbol", L"Dingbats", L"Wingdings"}) {
    const std::string fam = family_of(face);
    EXPECT_FALSE(fam.empty());
    EXPECT_FALSE(is_symbol_face(fam)) << fam;
  }
}

// A positive height is the whole cell: it equals ascent + descent and the extent's cy, and em_size
// sits near 0.87 of it, e.g. for 18 anywhere from 13.5 to 17.82.
TEST(DrawText, HeightIsTheCellAndWidthTheAverageCharacter) {
  struct Case {
    const wchar_t* face;
    int height, width;
  } cases[] = {{L"Courier New", 18, 9}, {L"Courier New", 12, 0}, {L"Impact", 40, 28}, {L"Arial", 24, 11}};
  for (const Case& k : cases) {
    DrawCanvas c(10, 10);
    c.font(k.face, k.height, k.width);
    _KDRAW_FONT_METRICS m{};
    // GetFontMetrics and GetTextExtent return 1 on success; ASSERT stops the loop at the first
    // failure.
    ASSERT_EQ(KDraw_GetFontMetrics(KDraw_GetCurrentFont(c.dc), &m), 1);
    EXPECT_EQ(m.height, k.height);
    EXPECT_EQ(m.ascent + m.descent, k.height);
    EXPECT_NEAR(m.em_size, k.height * 0.87, k.height * 0.12);
    _KDRAW_SIZE size{};
    // A length of -1 measures up to the terminator.
    ASSERT_EQ(KDraw_GetTextExtent(c.dc, L"abcdefghij", -1, &size), 1);
    EXPECT_EQ(size.cy, k.height);
    // Only a case that sets a width can check it; with width 9 the ten letters must measure 90 ±
    // 22.5 pixels.
    if (k.width > 0) {
      EXPECT_EQ(m.ave_char_width, k.width);
      // Ten average letters are about ten average widths.
      EXPECT_NEAR(size.cx, 10 * k.width, 2.5 * k.width) << size.cx;
    }
    // An empty string still reports the full cell height, with zero width.
    KDraw_GetTextExtent(c.dc, L"", 0, &size);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, k.height);
  }
  // A fixed-pitch face at width 9 advances exactly 9 pixels a character.
  DrawCanvas c(10, 10);
  c.font(L"Courier New", 18, 9);
  _KDRAW_SIZE size{};
  // "0.025 Height" has 12 characters, so 108 pixels, with one pixel allowed for rounding.
  KDraw_GetTextExtent(c.dc, L"0.025 Height", -1, &size);
  EXPECT_NEAR(size.cx, 12 * 9, 1);
  // A negative height is the character height.
  c.font(L"Courier New", -20, 0);
  _KDRAW_FONT_METRICS m{};
  KDraw_GetFontMetrics(KDraw_GetCurrentFont(c.dc), &m);
  // With -20 the em is exactly 20, and the cell adds room beyond the em, so height exceeds 20.
  EXPECT_EQ(m.em_size, 20.0);
  EXPECT_GT(m.height, 20);
}

TEST(DrawText, TextOutDrawsInTheTextColourInsideItsCell) {
  // Runs once antialiased and once without; only the plain run can require every pixel to be pure
  // red or pure white.
  for (uint8_t quality : {KDRAW_DEFAULT_QUALITY, KDRAW_NONANTIALIASED_QUALITY}) {
    DrawCanvas c(200, 60, kWhite);
    _KDRAW_LOGFONT f{};
    f.height = 18;
    f.width = 9;
    f.weight = 700;
    f.quality = quality;
    const wchar_t face[] = L"Courier New";
    for (int i = 0; face[i]; ++i) f.face_name[i] = face[i];
    KDraw_SelectObject(c.dc, KDraw_CreateFont(&f));
    // Transparent mode changes only glyph pixels, so changed() measures the ink, not the cell.
    KDraw_SetBkMode(c.dc, KDRAW_TRANSPARENT);
    KDraw_SetTextColor(c.dc, kRed);
    const wchar_t* text = L"Height Wg";
    ASSERT_EQ(KDraw_TextOut(c.dc, 20, 10, text, -1), 1);
    _KDRAW_SIZE size{};
    KDraw_GetTextExtent(c.dc, text, -1, &size);
    // The bounding box of pixels that are no longer white, in inclusive coordinates; the text was
    // drawn from (20, 10).
    const _KDRAW_RECT ink = c.changed(kWhite);
    // One pixel of slack on the left allows ink that starts just before the origin; the other
    // sides must stay inside the size.cx by size.cy cell.
    EXPECT_GE(ink.left, 20 - 1);
    EXPECT_LE(ink.right, 20 + size.cx);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + size.cy - 1);
    EXPECT_GT(ink.bottom - ink.top, 10);  // from cap height to the descender of "g"
    EXPECT_GT(c.count(kRed), 60);
    // Without antialiasing all 200 × 60 = 12000 pixels must be red or white.
    if (quality == KDRAW_NONANTIALIASED_QUALITY) {
      EXPECT_EQ(c.count(kRed) + c.count(kWhite), 200 * 60);
    }
  }
}

TEST(DrawText, OpaqueBackgroundFillsTheCell) {
  DrawCanvas c(100, 40);
  c.font(L"Courier New", 18, 9);
  // Opaque mode fills the cell of two spaces, 2 × 9 = 18 wide and 18 high from (10, 5), so the box
  // is 10..27 by 5..22 with exactly 324 blue pixels.
  KDraw_SetBkMode(c.dc, KDRAW_OPAQUE);
  KDraw_SetBkColor(c.dc, kBlue);
  KDraw_SetTextColor(c.dc, kWhite);
  KDraw_TextOut(c.dc, 10, 5, L"  ", 2);
  const _KDRAW_RECT cell = c.changed();
  EXPECT_EQ(cell.left, 10);
  EXPECT_EQ(cell.top, 5);
  EXPECT_EQ(cell.right, 10 + 18 - 1);
  EXPECT_EQ(cell.bottom, 5 + 18 - 1);
  EXPECT_EQ(c.count(kBlue), 18 * 18);
}

TEST(DrawText, DrawTextExCentresInItsRectangle) {
  DrawCanvas c(300, 120, kWhite);
  c.font(L"Impact", 40, 28);
  KDraw_SetBkMode(c.dc, KDRAW_TRANSPARENT);
  KDraw_SetTextColor(c.dc, 0x606060);
  _KDRAW_RECT r{0, 20, 300, 100};
  // Only horizontal centring is asked for, so the text stays at the rectangle's top, 20, and its
  // ink lies between 20 and 60; the return value is the text height, 40.
  const int h = KDraw_DrawTextEx(c.dc, L"Height", -1, &r, KDRAW_DT_CENTER, nullptr);
  EXPECT_EQ(h, 40);
  const _KDRAW_RECT ink = c.changed(kWhite);
  ASSERT_GE(ink.right, ink.left);
  EXPECT_LE(std::abs(ink.left - (299 - ink.right)), 4) << ink.left << ".." << ink.right;
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 20 + 40);
  EXPECT_GT(c.count(0x606060), 100);

  // Measuring: the rectangle gets the text's size.
  _KDRAW_RECT calc{5, 7, 5, 7};
  _KDRAW_SIZE size{};
  KDraw_GetTextExtent(c.dc, L"Height", -1, &size);
  // CALCRECT draws nothing; it sizes the rectangle to the text, its width the GetTextExtent width
  // and its height 40, and still returns 40.
  EXPECT_EQ(KDraw_DrawTextEx(c.dc, L"Height", -1, &calc, KDRAW_DT_CALCRECT, nullptr), 40);
  EXPECT_EQ(calc.right - calc.left, size.cx);
  EXPECT_EQ(calc.bottom - calc.top, 40);
}

TEST(DrawText, SingleLineCentresBothWaysAndClipsToTheRectangle) {
  DrawCanvas c(200, 100);
  c.font(L"Courier New", 18, 9);
  KDraw_SetBkMode(c.dc, KDRAW_OPAQUE);
  KDraw_SetBkColor(c.dc, kBlue);
  KDraw_SetTextColor(c.dc, kBlue);
  _KDRAW_RECT r{0, 0, 200, 100};
  // With these flags the expected return is the text's bottom edge, 41 + 18 = 59, not just its
  // height.
  const uint32_t fmt = KDRAW_DT_CENTER | KDRAW_DT_VCENTER | KDRAW_DT_SINGLELINE;
  // Four characters of 9 pixels in a cell 18 high: (200 - 36) / 2, (100 - 18) / 2.
  EXPECT_EQ(KDraw_DrawTextEx(c.dc, L"abcd", -1, &r, fmt, nullptr), 41 + 18);
  // Text and background are both blue, so the changed box is exactly the 36 × 18 cell: 82..117
  // across, 41..58 down.
  const _KDRAW_RECT cell = c.changed();
  EXPECT_EQ(cell.left, 82);
  EXPECT_EQ(cell.right, 82 + 36 - 1);
  EXPECT_EQ(cell.top, 41);
  EXPECT_EQ(cell.bottom, 41 + 18 - 1);

  DrawCanvas d(200, 100);
  d.font(L"Courier New", 18, 9);
  KDraw_SetTextColor(d.dc, kRed);
  _KDRAW_RECT small{10, 10, 30, 20};
  // Eight W's need 72 pixels, but the 20 × 10 rectangle must clip the ink to 10..29 across and
  // 10..19 down.
  KDraw_DrawTextEx(d.dc, L"WWWWWWWW", -1, &small, 0, nullptr);
  const _KDRAW_RECT ink = d.changed();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 29);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 19);
}

TEST(DrawText, PrefixMarksAndLineBreaks) {
  DrawCanvas c(200, 100);
  c.font(L"Courier New", 18, 9);
  _KDRAW_RECT a{0, 0, 0, 0}, b{0, 0, 0, 0}, n{0, 0, 0, 0};
  // An & marks the next character and is not measured, so "&Open" measures like "Open", 4 × 9 =
  // 36; with NOPREFIX the & counts too, giving 45.
  KDraw_DrawTextEx(c.dc, L"&Open", -1, &a, KDRAW_DT_CALCRECT, nullptr);
  KDraw_DrawTextEx(c.dc, L"Open", -1, &b, KDRAW_DT_CALCRECT, nullptr);
  KDraw_DrawTextEx(c.dc, L"&Open", -1, &n, KDRAW_DT_CALCRECT | KDRAW_DT_NOPREFIX, nullptr);
  EXPECT_EQ(a.right, 36);
  EXPECT_EQ(b.right, 36);
  EXPECT_EQ(n.right, 45);
  _KDRAW_RECT two{0, 0, 0, 0};
  // The params struct starts with its own size; length_drawn must report all 7 characters of
  // "one\ntwo".
  _KDRAW_DRAWTEXTPARAMS params{sizeof(_KDRAW_DRAWTEXTPARAMS), 0, 0, 0, 0};
  const int h = KDraw_DrawTextEx(c.dc, L"one\ntwo", -1, &two, KDRAW_DT_CALCRECT, &params);
  // Two lines of 18 pixels give about 36.
  EXPECT_NEAR(h, 36, 2);
  EXPECT_EQ(params.length_drawn, 7u);
  _KDRAW_RECT one{0, 0, 0, 0};
  // With SINGLELINE the newline does not break the line, so the height is one cell.
  EXPECT_EQ(KDraw_DrawTextEx(c.dc, L"one\ntwo", -1, &one, KDRAW_DT_CALCRECT | KDRAW_DT_SINGLELINE, nullptr), 18);
}

}  // namespace
