// Text under mapping modes other than MM_TEXT: a font's height, ExtTextOutW's advances and the
// text's origin are logical units, so the same line drawn in MM_TEXT at N pixels and in another
// mode at the logical height of N pixels reaches the printer's DrvTextOut with the same glyphs at
// the same device positions, and paints the same ink on a memory DC. The measuring calls answer in
// logical units. Modes whose y axis grows upwards still place the text below a TA_TOP origin.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "fake_draw_printer.h"

namespace {

HFONT Font(int height, const char16_t* face, bool underline = false) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfUnderline = underline;
  std::u16string name(face);
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// A mapping of the DC and the logical values that stand for the device values of the MM_TEXT
// reference: the font's em, the text origin and the advances of a dx array.
struct Mapping {
  const char* what;
  int mode;
  SIZE window, viewport;  // MM_ANISOTROPIC only
  int height;             // lfHeight
  POINT origin;
  std::vector<INT> dx;
};

void Apply(HDC dc, const Mapping& m) {
  SetMapMode(dc, m.mode);
  if (m.mode == MM_ANISOTROPIC) {
    SetWindowExtEx(dc, m.window.cx, m.window.cy, nullptr);
    SetViewportExtEx(dc, m.viewport.cx, m.viewport.cy, nullptr);
  }
}

// The `key=` field of a recorded line.
std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + key.size() + 2;
  return line.substr(start, line.find(' ', start) - start);
}

class TextMappingModeTest : public FakeDrawPrinterTest {
 protected:
  HDC Open() {
    KFakeSet("draw.hooks", static_cast<long>(HOOK_TEXTOUT | HOOK_PAINT));
    return OpenDocument(u"Mapped text", u"C:\\mapped.prn");
  }
};

// The recording driver's page is 100 dpi: in MM_LOMETRIC 254 logical units are 100 pixels, in
// MM_LOENGLISH 100 are, and the anisotropic mappings halve or double. Each mapping draws "Hig"
// without and with a dx array; DrvTextOut receives what the MM_TEXT line at a 50-pixel em at
// (50, 100) with advances of 50 pixels receives, and the measures come back in logical units.
TEST_F(TextMappingModeTest, PrinterTextReachesTheDriverAtItsDeviceSize) {
  const Mapping reference{"MM_TEXT", MM_TEXT, {1, 1}, {1, 1}, -50, {50, 100}, {50, 50, 50}};
  const Mapping mappings[] = {
      {"MM_LOMETRIC", MM_LOMETRIC, {}, {}, -127, {127, -254}, {127, 127, 127}},
      {"MM_LOENGLISH", MM_LOENGLISH, {}, {}, -50, {50, -100}, {50, 50, 50}},
      {"anisotropic, half size", MM_ANISOTROPIC, {2, 2}, {1, 1}, -100, {100, 200}, {100, 100, 100}},
      {"anisotropic, double size, y up", MM_ANISOTROPIC, {1, -1}, {2, 2}, -25, {25, -50}, {25, 25, 25}},
  };
  HDC dc = Open();
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_BASELINE);
  auto draw = [&](const Mapping& m, std::string* plain, std::string* spaced, SIZE* extent, TEXTMETRICW* tm) {
    Apply(dc, m);
    HFONT font = Font(m.height, u"Liberation Sans", true);
    HGDIOBJ old = SelectObject(dc, font);
    auto calls = Calls(dc, [&](HDC h) { EXPECT_TRUE(TextOutW(h, m.origin.x, m.origin.y, u"Hig", 3)); });
    ASSERT_EQ(calls.size(), 1u);
    *plain = calls[0];
    calls = Calls(dc, [&](HDC h) { EXPECT_TRUE(ExtTextOutW(h, m.origin.x, m.origin.y, 0, nullptr, u"Hig", 3, m.dx.data())); });
    ASSERT_EQ(calls.size(), 1u);
    *spaced = calls[0];
    EXPECT_TRUE(GetTextExtentPoint32W(dc, u"Hig", 3, extent));
    EXPECT_TRUE(GetTextMetricsW(dc, tm));
    SelectObject(dc, old);
    DeleteObject(font);
    SetMapMode(dc, MM_TEXT);
  };
  std::string plain, spaced;
  SIZE extent{};
  TEXTMETRICW tm{};
  draw(reference, &plain, &spaced, &extent, &tm);
  ASSERT_FALSE(Field(plain, "glyphs").empty()) << plain;
  ASSERT_NE(Field(plain, "glyphs"), Field(spaced, "glyphs"));
  for (const Mapping& m : mappings) {
    SCOPED_TRACE(m.what);
    std::string mappedPlain, mappedSpaced;
    SIZE mappedExtent{};
    TEXTMETRICW mappedTm{};
    draw(m, &mappedPlain, &mappedSpaced, &mappedExtent, &mappedTm);
    // The same glyphs at the same places, the same font realisation and the same underline.
    for (const char* key : {"glyphs", "uniq", "upem", "extra", "clip"}) {
      EXPECT_EQ(Field(mappedPlain, key), Field(plain, key)) << key << "\n" << mappedPlain << "\n" << plain;
      EXPECT_EQ(Field(mappedSpaced, key), Field(spaced, key)) << key << "\n" << mappedSpaced << "\n" << spaced;
    }
    // Measures in logical units: the device values scaled back, within a unit of rounding.
    const double scale = static_cast<double>(-m.height) / -reference.height;
    EXPECT_NEAR(mappedExtent.cx, extent.cx * scale, scale + 1);
    EXPECT_NEAR(mappedExtent.cy, extent.cy * scale, scale + 1);
    EXPECT_NEAR(mappedTm.tmAscent, tm.tmAscent * scale, scale + 1);
    EXPECT_NEAR(mappedTm.tmAveCharWidth, tm.tmAveCharWidth * scale, scale + 1);
  }
  Close(dc);
}

// A 32-bit memory DC of width x height pixels, white, and its pixels.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
  int width, height;
  Canvas(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::vector<uint32_t> Pixels() const {
    const auto* p = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> out(p, p + width * height);
    for (uint32_t& v : out) v &= 0xFFFFFF;
    return out;
  }
  // The first and last rows holding any ink, or -1.
  void InkRows(int* first, int* last) const {
    *first = *last = -1;
    const auto* p = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if ((p[y * width + x] & 0xFFFFFF) != 0xFFFFFF) {
          if (*first < 0) *first = y;
          *last = y;
        }
  }
};

// A memory DC is a 96-dpi display: in MM_LOMETRIC 254 logical units are 96 pixels. The line drawn
// at a 127-unit em from (127, -127) with a dx array of 127 units paints exactly the pixels of the
// MM_TEXT line at a 48-pixel em from (48, 48) with advances of 48 pixels; with TA_TOP the ink lies
// below the origin's row though the mode's y axis grows upwards.
TEST(TextMappingModeMemoryTest, SameInkAsTheDeviceUnitLine) {
  struct Drawn {
    std::vector<uint32_t> plain, spaced;
    int firstRow = -1, lastRow = -1;
    LONG cellHeight = 0;
  };
  auto draw = [](int mode, int height, POINT origin, const std::vector<INT>& dx) {
    Drawn out;
    for (bool withDx : {false, true}) {
      Canvas canvas(240, 120);
      SetMapMode(canvas.dc, mode);
      HFONT font = Font(height, u"Liberation Sans", true);
      HGDIOBJ old = SelectObject(canvas.dc, font);
      SetBkMode(canvas.dc, TRANSPARENT);
      SetTextColor(canvas.dc, RGB(0, 0, 0));
      SetTextAlign(canvas.dc, TA_LEFT | TA_TOP);
      EXPECT_TRUE(ExtTextOutW(canvas.dc, origin.x, origin.y, 0, nullptr, u"Hig", 3, withDx ? dx.data() : nullptr));
      if (withDx) {
        out.spaced = canvas.Pixels();
      } else {
        out.plain = canvas.Pixels();
        canvas.InkRows(&out.firstRow, &out.lastRow);
        TEXTMETRICW tm{};
        EXPECT_TRUE(GetTextMetricsW(canvas.dc, &tm));
        out.cellHeight = tm.tmHeight;
      }
      SelectObject(canvas.dc, old);
      DeleteObject(font);
    }
    return out;
  };
  const Drawn device = draw(MM_TEXT, -48, {48, 48}, {48, 48, 48});
  const Drawn metric = draw(MM_LOMETRIC, -127, {127, -127}, {127, 127, 127});
  ASSERT_GE(device.firstRow, 0);
  EXPECT_NE(device.plain, device.spaced);  // the advances move the glyphs
  EXPECT_TRUE(metric.plain == device.plain);
  EXPECT_TRUE(metric.spaced == device.spaced);
  // Below the origin, within the cell.
  EXPECT_GE(metric.firstRow, 48);
  EXPECT_LT(metric.lastRow, 48 + device.cellHeight + 2);
  // The cell's height answered in logical units: 254 / 96 of its pixels.
  EXPECT_NEAR(metric.cellHeight, device.cellHeight * 254.0 / 96.0, 3.0);
}

// The current position a TA_UPDATECP string moves on stays logical: the next string starts where
// the first one ended on the device.
TEST(TextMappingModeMemoryTest, UpdatedPositionIsLogical) {
  Canvas canvas(240, 120);
  SetMapMode(canvas.dc, MM_LOMETRIC);
  HFONT font = Font(-127, u"Liberation Sans");
  HGDIOBJ old = SelectObject(canvas.dc, font);
  SetTextAlign(canvas.dc, TA_UPDATECP | TA_LEFT | TA_TOP);
  MoveToEx(canvas.dc, 127, -127, nullptr);
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"Hi", 2, &extent));
  EXPECT_TRUE(TextOutW(canvas.dc, 0, 0, u"Hi", 2));
  POINT now{};
  ASSERT_TRUE(GetCurrentPositionEx(canvas.dc, &now));
  EXPECT_NEAR(now.x, 127 + extent.cx, 3);
  EXPECT_EQ(now.y, -127);
  SelectObject(canvas.dc, old);
  DeleteObject(font);
}

}  // namespace
