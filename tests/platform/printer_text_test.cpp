// Text on printer DCs: what a recording driver (fixtures/fake_draw_driver.cpp) receives for
// TextOutW and ExtTextOutW (the string's glyphs and positions, the font object and its services,
// the clip, the colours and the opaque and extra rectangles), and what EngTextOut draws on the
// driver's surface when the driver refuses the string or does not hook text.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fake_draw_printer.h"
#include "fake_ddi_record.h"
#include "gdi/printer_dc.h"
#include "spooler/spooler.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

constexpr FLONG kTextHooks = HOOK_TEXTOUT | HOOK_PAINT;

class PrinterTextTest : public FakeDrawPrinterTest {
 protected:
  HDC Open(FLONG hooks) {
    KFakeSet("draw.hooks", static_cast<long>(hooks));
    return OpenDocument(u"Text", u"C:\\text.prn");
  }
};

HFONT Font(int height, const char16_t* face, int escapement = 0, bool underline = false) {
  LOGFONTW lf{};
  lf.lfHeight = -height;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfWeight = FW_NORMAL;
  lf.lfUnderline = underline;
  std::u16string name(face);
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// The `key=` field of a recorded line.
std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + key.size() + 2;
  return line.substr(start, line.find(' ', start) - start);
}

struct Glyph {
  unsigned long hg;
  long x, y;
};
std::vector<Glyph> GlyphsOf(const std::string& line) {
  std::vector<Glyph> out;
  const std::string list = Field(line, "glyphs");
  std::regex one(R"((\d+)@(-?\d+),(-?\d+);)");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), one); it != std::sregex_iterator(); ++it)
    out.push_back(Glyph{std::stoul((*it)[1]), std::stol((*it)[2]), std::stol((*it)[3])});
  return out;
}

// A string reaches DrvTextOut once, its glyphs on the baseline at the advances GDI measured, with
// the characters, the font object's type, metrics, glyph images and file, and the text colour.
TEST_F(PrinterTextTest, StringReachesDrvTextOutLaidOutAsMeasured) {
  HDC dc = Open(kTextHooks);
  HFONT font = Font(20, u"Liberation Sans");
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 255));
  SetTextAlign(dc, TA_LEFT | TA_BASELINE);
  const std::u16string text = u"Hello";
  INT widths[5];
  ASSERT_TRUE(GetCharWidth32W(dc, 'H', 'H', &widths[0]));
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), 5, &extent));
  auto calls = Calls(dc, [&](HDC h) { EXPECT_TRUE(TextOutW(h, 10, 40, text.c_str(), 5)); });
  ASSERT_EQ(calls.size(), 1u) << calls[0];
  const std::string& line = calls[0];
  EXPECT_EQ(line.rfind("DrvTextOut n=5 accel=2 ", 0), 0u) << line;
  EXPECT_EQ(Field(line, "chars"), "Hello");
  EXPECT_EQ(Field(line, "font"), "4");  // FO_TYPE_TRUETYPE
  EXPECT_EQ(Field(line, "face"), "0");
  EXPECT_EQ(Field(line, "name"), "Liberation");  // the face name as asked (up to the blank)
  EXPECT_EQ(Field(line, "upem"), "2048");
  EXPECT_EQ(Field(line, "bits"), "1");
  EXPECT_EQ(Field(line, "file"), "1");
  EXPECT_EQ(Field(line, "fore"), "0000ff");
  EXPECT_EQ(Field(line, "opaque"), "none");
  EXPECT_EQ(Field(line, "clip"), "T");
  const auto glyphs = GlyphsOf(line);
  ASSERT_EQ(glyphs.size(), 5u);
  EXPECT_EQ(glyphs[0].x, 10);
  EXPECT_EQ(glyphs[1].x, 10 + widths[0]);
  for (const Glyph& g : glyphs) EXPECT_EQ(g.y, 40);
  // The last glyph starts where the extent ends less its own advance.
  INT last;
  ASSERT_TRUE(GetCharWidth32W(dc, 'o', 'o', &last));
  EXPECT_EQ(glyphs[4].x, 10 + extent.cx - last);
  // The same font again: the same font identity.
  auto again = Calls(dc, [&](HDC h) { TextOutW(h, 10, 80, u"Hi", 2); });
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(Field(again[0], "uniq"), Field(line, "uniq"));
  Close(dc);
  DeleteObject(font);
}

// ExtTextOutW's options and the DC state as the driver receives them: dx arrays place the
// glyphs, ETO_CLIPPED cuts the clip to the rectangle, ETO_OPAQUE and an opaque background give
// the opaque rectangle and background brush, an escapement turns the baseline, underlines come
// as extra rectangles, and characters such as ESC stay characters of the string.
TEST_F(PrinterTextTest, ExtTextOutOptionsReachTheDriver) {
  HDC dc = Open(kTextHooks);
  SetTextAlign(dc, TA_LEFT | TA_BASELINE);
  HFONT plain = Font(20, u"Liberation Sans");
  HFONT turned = Font(20, u"Liberation Sans", 900);
  HFONT underlined = Font(20, u"Liberation Sans", 0, true);
  SelectObject(dc, plain);
  SetBkMode(dc, TRANSPARENT);

  const INT dx[] = {30, 25, 20};
  auto spaced = Calls(dc, [&](HDC h) { ExtTextOutW(h, 5, 50, 0, nullptr, u"abc", 3, dx); });
  ASSERT_EQ(spaced.size(), 1u);
  auto g = GlyphsOf(spaced[0]);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[1].x - g[0].x, 30);
  EXPECT_EQ(g[2].x - g[1].x, 25);

  const RECT box{20, 30, 60, 45};
  auto clipped = Calls(dc, [&](HDC h) { ExtTextOutW(h, 5, 50, ETO_CLIPPED, &box, u"abc", 3, nullptr); });
  ASSERT_EQ(clipped.size(), 1u);
  EXPECT_EQ(Field(clipped[0], "clip"), "R(20,30,60,45)") << clipped[0];

  SetBkColor(dc, RGB(255, 255, 0));
  auto opaque = Calls(dc, [&](HDC h) { ExtTextOutW(h, 5, 50, ETO_OPAQUE, &box, u"abc", 3, nullptr); });
  ASSERT_EQ(opaque.size(), 1u);
  EXPECT_EQ(Field(opaque[0], "opaque"), "20,30,60,45");
  EXPECT_EQ(Field(opaque[0], "back"), "ffff00");
  SetBkMode(dc, OPAQUE);
  auto background = Calls(dc, [&](HDC h) { TextOutW(h, 5, 50, u"abc", 3); });
  ASSERT_EQ(background.size(), 1u);
  EXPECT_EQ(Field(background[0], "opaque"), Field(background[0], "bk"));
  SetBkMode(dc, TRANSPARENT);

  SelectObject(dc, turned);
  auto rotated = Calls(dc, [&](HDC h) { TextOutW(h, 100, 120, u"abc", 3); });
  ASSERT_EQ(rotated.size(), 1u);
  EXPECT_EQ(Field(rotated[0], "accel"), "0");  // not horizontal
  g = GlyphsOf(rotated[0]);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].x, 100);
  EXPECT_EQ(g[1].x, 100);
  EXPECT_LT(g[1].y, g[0].y);  // 90 degrees: up the page

  SelectObject(dc, underlined);
  auto lined = Calls(dc, [&](HDC h) { TextOutW(h, 5, 50, u"abc", 3); });
  ASSERT_EQ(lined.size(), 1u);
  EXPECT_NE(Field(lined[0], "extra"), "") << lined[0];

  SelectObject(dc, plain);
  const char16_t hostile[] = u"\x1b%-12345X@PJL";
  auto escaped = Calls(dc, [&](HDC h) { TextOutW(h, 5, 50, hostile, 13); });
  ASSERT_EQ(escaped.size(), 1u);
  EXPECT_EQ(Field(escaped[0], "chars"), "<1b>%-12345X@PJL");
  Close(dc);
  for (HFONT f : {plain, turned, underlined}) DeleteObject(f);
}

// A driver that refuses text, or does not hook it, gets the glyphs drawn by the engine: ink in
// the text colour where the string stands and nowhere outside its box or the clip.
TEST_F(PrinterTextTest, EngineDrawsRefusedAndUnhookedText) {
  for (bool hooked : {true, false}) {
    SCOPED_TRACE(hooked ? "refused" : "not hooked");
    KFakeReset();
    KFakeSet("refuse.DrvTextOut", hooked ? 1 : 0);
    HDC dc = Open(hooked ? kTextHooks : HOOK_PAINT);
    HFONT font = Font(24, u"Liberation Sans");
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 0, 0));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    EXPECT_TRUE(TextOutW(dc, 10, 10, u"HH", 2));
    SIZE extent{};
    GetTextExtentPoint32W(dc, u"HH", 2, &extent);
    EXPECT_GT(Count(dc, 0xFF0000, RECT{10, 10, 10 + extent.cx, 10 + extent.cy}), 40u);
    EXPECT_EQ(Count(dc, 0xFF0000, RECT{10 + extent.cx + 1, 0, 200, 150}), 0u);
    // Clipped to its left half: no ink beyond the cut.
    const RECT half{10, 60, 10 + extent.cx / 2, 60 + extent.cy};
    EXPECT_TRUE(ExtTextOutW(dc, 10, 60, ETO_CLIPPED, &half, u"HH", 2, nullptr));
    EXPECT_GT(Count(dc, 0xFF0000, half), 10u);
    EXPECT_EQ(Count(dc, 0xFF0000, RECT{half.right, 55, 200, 100}), 0u);
    // An opaque rectangle is filled with the background colour under the glyphs.
    SetBkColor(dc, RGB(0, 255, 0));
    const RECT back{120, 100, 180, 140};
    EXPECT_TRUE(ExtTextOutW(dc, 125, 105, ETO_OPAQUE, &back, u"H", 1, nullptr));
    EXPECT_GT(Count(dc, 0x00FF00, back), 1000u);
    EXPECT_GT(Count(dc, 0xFF0000, back), 10u);
    Close(dc);
    DeleteObject(font);
  }
}

}  // namespace
