// Device fonts on a printer DC of the installed driver: a logical font named after one of the
// printer's resident fonts is realised as that device font, with the metrics and advances the
// driver reports (DrvQueryFont, DrvQueryFontTree, DrvQueryAdvanceWidths) scaled to the asked
// height; TrueType faces stay TrueType fonts.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "installed_devmode.h"
#include "support/printhost_run.h"

namespace {

using namespace testing_support;
using e2e_test::kColourPrinter;

class DeviceFontTextTest : public InstalledPrinthostTest {};

HFONT Font(int height, const char16_t* face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  std::u16string name(face);
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

INT Width(HDC dc, WCHAR c) {
  INT w = -1;
  EXPECT_TRUE(GetCharWidth32W(dc, c, c, &w));
  return w;
}

// At 600 dpi a 12-point em is 100 dots: the fixed-pitch resident Courier advances 60 dots a
// character (0.6 em), the proportional Univers less for 'i' than for 'W', both marked as device
// fonts; extents add the advances; a TrueType face is no device font.
TEST_F(DeviceFontTextTest, ResidentFontsAnswerMetricsAndAdvances) {
  const DriverDevmode devmode = e2e_test::InstalledJobDevmode();
  HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &devmode.Public);
  ASSERT_NE(dc, nullptr);
  ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);

  HFONT courier = Font(-100, u"Courier");
  SelectObject(dc, courier);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_DEVICE);
  EXPECT_GT(tm.tmAscent, 60);
  EXPECT_LT(tm.tmHeight, 140);
  EXPECT_NEAR(Width(dc, 'i'), 60, 1);
  EXPECT_EQ(Width(dc, 'W'), Width(dc, 'i'));
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"iWiW", 4, &extent));
  EXPECT_EQ(extent.cx, 4 * Width(dc, 'i'));
  EXPECT_EQ(extent.cy, tm.tmHeight);

  HFONT univers = Font(-100, u"univers");  // names match in any case
  SelectObject(dc, univers);
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_DEVICE);
  EXPECT_GT(Width(dc, 'i'), 0);
  EXPECT_LT(Width(dc, 'i'), Width(dc, 'W'));

  HFONT truetype = Font(-100, u"DejaVu Sans");
  SelectObject(dc, truetype);
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_DEVICE);

  EXPECT_TRUE(DeleteDC(dc));
  for (HFONT f : {courier, univers, truetype}) DeleteObject(f);
}

// The printer's families come first as device fonts, each once, then the TrueType families; a
// face name limits the list to that family, and a procedure that answers 0 ends it.
TEST_F(DeviceFontTextTest, EnumerationListsDeviceFontsBesideTrueType) {
  const DriverDevmode devmode = e2e_test::InstalledJobDevmode();
  HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &devmode.Public);
  ASSERT_NE(dc, nullptr);
  struct Seen {
    std::vector<std::pair<std::u16string, DWORD>> fonts;
    size_t stopAfter = 0;
  };
  auto proc = [](const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM data) -> int {
    auto* seen = reinterpret_cast<Seen*>(data);
    seen->fonts.emplace_back(std::u16string(lf->lfFaceName), type);
    if (type == DEVICE_FONTTYPE) { EXPECT_TRUE(tm->tmPitchAndFamily & TMPF_DEVICE); }
    return seen->stopAfter == 0 || seen->fonts.size() < seen->stopAfter;
  };
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  Seen seen;
  EXPECT_EQ(EnumFontFamiliesExW(dc, &all, proc, reinterpret_cast<LPARAM>(&seen), 0), 1);
  auto has = [&](const std::u16string& name, DWORD type) {
    return std::count(seen.fonts.begin(), seen.fonts.end(), std::make_pair(name, type));
  };
  EXPECT_EQ(has(u"Courier", DEVICE_FONTTYPE), 1);
  EXPECT_EQ(has(u"Univers", DEVICE_FONTTYPE), 1);
  EXPECT_EQ(has(u"CG Times", DEVICE_FONTTYPE), 1);
  EXPECT_EQ(has(u"DejaVu Sans", TRUETYPE_FONTTYPE), 1);
  ASSERT_FALSE(seen.fonts.empty());
  EXPECT_EQ(seen.fonts.front().second, static_cast<DWORD>(DEVICE_FONTTYPE));
  EXPECT_EQ(seen.fonts.back().second, static_cast<DWORD>(TRUETYPE_FONTTYPE));

  LOGFONTW one{};
  std::u16string name = u"univers";
  std::copy(name.begin(), name.end(), one.lfFaceName);
  Seen only;
  EnumFontFamiliesExW(dc, &one, proc, reinterpret_cast<LPARAM>(&only), 0);
  ASSERT_EQ(only.fonts.size(), 1u);
  EXPECT_EQ(only.fonts[0].first, u"Univers");

  Seen stopped;
  stopped.stopAfter = 2;
  EXPECT_EQ(EnumFontFamiliesExW(dc, &all, proc, reinterpret_cast<LPARAM>(&stopped), 0), 0);
  EXPECT_EQ(stopped.fonts.size(), 2u);
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
