// The resident fonts as GDI asks the renderer about them: the device-font list loaded from the
// installed KELV_F00.DLL, the metrics DrvQueryFont answers checked against the fonts they were
// made from (the AFM files read here as text, the TrueType files through FreeType), advance
// widths and glyph data through font transforms at several resolutions, the glyph sets, and the
// faults of scaled fonts and converted glyph sets.
#include <gtest/gtest.h>
#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ddi/ddi_entries.h"
#include "device/device_font_list.h"
#include "device/renderer_state.h"
#include "engine/font_objects.h"
#include "engine/path.h"
#include "record/render_device.h"
#include "support/sample_driver.h"
#include "support/test_machine.h"
#include "text/device_font_queries.h"
#include "text/device_font_tables.h"

namespace {

using testing_support::kSampleColourModel;
using testing_support::TestMachine;

const char16_t kPrinter[] = u"Office Colour 5400";
const std::string kFonts = "/usr/share/fonts/";

// ---- the sources, read without the generator ----

struct AfmChar {
  int code;
  int width;
};
struct Afm {
  std::map<std::string, AfmChar> byName;
  std::map<int, int> widthByCode;
  int bbox[4] = {0, 0, 0, 0};
  int capHeight = 0, underlinePosition = 0, underlineThickness = 0;
  double italicAngle = 0;
};

Afm ReadAfm(const std::string& path) {
  Afm afm;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "FontBBox") {
      for (int& v : afm.bbox) words >> v;
    } else if (key == "CapHeight") {
      words >> afm.capHeight;
    } else if (key == "UnderlinePosition") {
      words >> afm.underlinePosition;
    } else if (key == "UnderlineThickness") {
      words >> afm.underlineThickness;
    } else if (key == "ItalicAngle") {
      words >> afm.italicAngle;
    } else if (key == "C") {
      int code = 0, width = 0;
      std::string name, token;
      words >> code;
      while (words >> token) {
        if (token == "WX") words >> width;
        if (token == "N") words >> name;
      }
      afm.byName[name] = {code, width};
      if (code >= 0) afm.widthByCode[code] = width;
    }
  }
  return afm;
}

int Scaled(long v, long units) { return static_cast<int>((std::labs(v) * 1000 + units / 2) / units) * (v < 0 ? -1 : 1); }

// ---- the device ----

class DeviceFontQueries : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, kSampleColourModel, kPrinter, &error)) << error;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
    device_ = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
    device_->signature = kRenderSignature;
    device_->signature2 = kRenderSignature;
    device_->hPrinter = printer_;
    device_->devmode.Public.dmYResolution = 600;
    ASSERT_TRUE(LoadDeviceFontList(device_));
    if (GetDefaultGlyphSet() == nullptr) SetDefaultGlyphSet(EngComputeGlyphSet(0, 0, 256));
  }
  void TearDown() override {
    for (FONTOBJ* font : fonts_) platform::engine::DetachFontObject(font);
    FreeDeviceFontList(device_);
    GlobalFree(device_);
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  DHPDEV Handle() { return reinterpret_cast<DHPDEV>(device_); }

  // A device font object of entry iFace with a transform.
  FONTOBJ* Font(ULONG iFace, const XFORML& m) {
    xforms_.push_back(std::make_unique<platform::engine::Xform>(m));
    auto font = std::make_unique<FONTOBJ>();
    font->iFace = iFace;
    font->flFontType = FO_TYPE_DEVICE;
    platform::engine::AttachFontObject(font.get(), xforms_.back()->Object(), nullptr);
    fonts_.push_back(font.get());
    owned_.push_back(std::move(font));
    return fonts_.back();
  }
  // The notional-to-device transform of a font of `points` at the device's resolution, turned
  // by `degrees` (counter-clockwise on the page, device y downwards).
  XFORML Scale(double points, double degrees = 0) const {
    const double s = points / 72.0 * device_->devmode.Public.dmYResolution / 1000.0;
    const double a = degrees * M_PI / 180.0;
    XFORML m{};
    m.eM11 = static_cast<FLOATL>(s * std::cos(a));
    m.eM12 = static_cast<FLOATL>(-s * std::sin(a));
    m.eM21 = static_cast<FLOATL>(s * std::sin(a));
    m.eM22 = static_cast<FLOATL>(s * std::cos(a));
    return m;
  }
  // Widths through DrvQueryAdvanceWidths with a transform of one device pixel per font unit: the
  // answer is the font-unit width in 28.4.
  std::vector<int> UnitWidths(ULONG iFace, const std::vector<HGLYPH>& codes) {
    XFORML unit{};
    unit.eM11 = unit.eM22 = 1.0f;
    FONTOBJ* font = Font(iFace, unit);
    std::vector<USHORT> widths(codes.size());
    EXPECT_TRUE(DrvQueryAdvanceWidths(Handle(), font, 0, const_cast<HGLYPH*>(codes.data()), widths.data(),
                                      static_cast<ULONG>(codes.size())));
    std::vector<int> out;
    for (USHORT w : widths) out.push_back(w / 16);
    return out;
  }

  TestMachine machine_;
  HANDLE printer_ = nullptr;
  RenderDevice* device_ = nullptr;
  std::vector<std::unique_ptr<platform::engine::Xform>> xforms_;
  std::vector<std::unique_ptr<FONTOBJ>> owned_;
  std::vector<FONTOBJ*> fonts_;
};

TEST_F(DeviceFontQueries, TheListOfTheDataFile) {
  EXPECT_EQ(85u, device_->mainFontCount);
  EXPECT_EQ(1u, device_->altFontCount);
  EXPECT_EQ(10u, device_->lookAlikeFontCount);
  EXPECT_EQ(10u, CountTrueTypeStandInFonts(device_));
  EXPECT_EQ(device_->mainFontTable, device_->deviceFontTable);
  EXPECT_EQ(std::u16string(u"Dummy"), device_->altFontTable[0].name);
  for (DWORD i = 0; i < device_->mainFontCount; ++i) EXPECT_NE(nullptr, device_->mainFontTable[i].metrics) << i;
  EXPECT_EQ(std::u16string(u"Arial"), device_->mainFontTable[81].name);
}

TEST_F(DeviceFontQueries, PostScriptFacesAnswerTheirAfmMetrics) {
  const struct {
    ULONG iFace;
    const char* name;
    const char* afm;
    bool symbol;
  } table[] = {
      {2, "AvantGarde", "URWGothic-Book.afm", false},
      {4, "Bookman Italic", "URWBookman-LightItalic.afm", false},
      {22, "CourierPS", "NimbusMonoPS-Regular.afm", false},
      {26, "Helvetica", "NimbusSans-Regular.afm", false},
      {32, "Times Bold", "NimbusRoman-Bold.afm", false},
      {21, "ZapfChancery", "Z003-MediumItalic.afm", false},
      {75, "SymbolPS", "StandardSymbolsPS.afm", true},
      {74, "ZapfDingbats", "D050000L.afm", true},
  };
  for (const auto& face : table) {
    SCOPED_TRACE(face.name);
    ASSERT_EQ(std::u16string(face.name, face.name + std::strlen(face.name)),
              std::u16string(device_->mainFontTable[face.iFace - 1].name));
    const Afm afm = ReadAfm(kFonts + "type1/urw-base35/" + face.afm);
    ULONG_PTR pid = 99;
    IFIMETRICS* ifi = DrvQueryFont(Handle(), 0, face.iFace, &pid);
    ASSERT_NE(nullptr, ifi);
    EXPECT_EQ(0u, pid);
    EXPECT_EQ(1000, ifi->fwdUnitsPerEm);
    EXPECT_EQ(afm.bbox[0], ifi->rclFontBox.left);
    EXPECT_EQ(afm.bbox[1], ifi->rclFontBox.bottom);
    EXPECT_EQ(afm.bbox[2], ifi->rclFontBox.right);
    EXPECT_EQ(afm.bbox[3], ifi->rclFontBox.top);
    EXPECT_EQ(afm.underlinePosition, ifi->fwdUnderscorePosition);
    EXPECT_EQ(afm.underlineThickness, ifi->fwdUnderscoreSize);
    EXPECT_EQ(std::lround(afm.italicAngle * 10), ifi->lItalicAngle);
    if (afm.capHeight != 0) { EXPECT_EQ(afm.capHeight, ifi->fwdCapHeight); }
    EXPECT_EQ(face.symbol ? SYMBOL_CHARSET : ANSI_CHARSET, ifi->jWinCharSet);
    // Widths: symbol faces by the font's own codes; the others by code page 1252, which agrees
    // with the AFM's standard codes on ASCII except the two quotes, and by name above it.
    std::vector<HGLYPH> codes;
    std::vector<int> want;
    for (int c = 0x20; c <= 0x7E; ++c) {
      if (!face.symbol && (c == 0x27 || c == 0x60)) continue;
      auto found = afm.widthByCode.find(c);
      codes.push_back(c);
      want.push_back(found == afm.widthByCode.end() ? 0 : found->second);
    }
    if (!face.symbol) {
      for (const auto& [code, name] : std::vector<std::pair<int, const char*>>{
               {0x27, "quotesingle"}, {0x80, "Euro"}, {0x99, "trademark"}, {0xDF, "germandbls"}, {0xE9, "eacute"}}) {
        codes.push_back(code);
        want.push_back(afm.byName.at(name).width);
      }
    }
    EXPECT_EQ(want, UnitWidths(face.iFace, codes));
    int widest = 0;
    for (int c = 0; c < 256; ++c) widest = std::max(widest, UnitWidths(face.iFace, {static_cast<HGLYPH>(c)})[0]);
    EXPECT_EQ(widest, ifi->fwdMaxCharInc);
  }
}

TEST_F(DeviceFontQueries, TrueTypeFacesAnswerTheirFontFilesMetrics) {
  FT_Library library;
  ASSERT_EQ(0, FT_Init_FreeType(&library));
  const struct {
    ULONG iFace;
    const char* file;
    bool fixed;
  } table[] = {
      {82, "truetype/liberation2/LiberationSans-Regular.ttf", false},      // Arial
      {81, "truetype/liberation2/LiberationSerif-BoldItalic.ttf", false},  // Times New Bold Italic
      {45, "truetype/liberation2/LiberationSerif-Italic.ttf", false},      // CG Times Italic
      {58, "truetype/liberation2/LiberationMono-Regular.ttf", true},       // Courier
      {54, "truetype/dejavu/DejaVuSansMono.ttf", true},                    // Letter Gothic
      {66, "truetype/liberation/LiberationSansNarrow-Regular.ttf", false}, // Univers Condensed
      {38, "truetype/dejavu/DejaVuSans-Bold.ttf", false},                  // Antique Olive Bold
  };
  // Code page 1252 above 0x7F where it is not Latin-1.
  const std::map<int, FT_ULong> high = {{0x80, 0x20AC}, {0x85, 0x2026}, {0x8C, 0x0152}, {0x99, 0x2122}, {0x9F, 0x0178}};
  for (const auto& face : table) {
    SCOPED_TRACE(face.file);
    FT_Face ft;
    ASSERT_EQ(0, FT_New_Face(library, (kFonts + face.file).c_str(), 0, &ft));
    const long units = ft->units_per_EM;
    IFIMETRICS* ifi = DrvQueryFont(Handle(), 0, face.iFace, nullptr);
    ASSERT_NE(nullptr, ifi);
    EXPECT_EQ(Scaled(ft->bbox.xMin, units), ifi->rclFontBox.left);
    EXPECT_EQ(Scaled(ft->bbox.yMax, units), ifi->rclFontBox.top);
    EXPECT_EQ(Scaled(ft->bbox.yMin, units), ifi->rclFontBox.bottom);
    EXPECT_EQ(Scaled(ft->ascender, units), ifi->fwdMacAscender);
    EXPECT_EQ(Scaled(ft->descender, units), ifi->fwdMacDescender);
    // The post table's underline position (FreeType's own moves it to the line's middle).
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
    ASSERT_NE(nullptr, post);
    EXPECT_EQ(Scaled(post->underlinePosition, units), ifi->fwdUnderscorePosition);
    EXPECT_EQ(Scaled(post->underlineThickness, units), ifi->fwdUnderscoreSize);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    ASSERT_NE(nullptr, os2);
    if (os2->version >= 2) { EXPECT_EQ(Scaled(os2->sCapHeight, units), ifi->fwdCapHeight); }
    EXPECT_EQ(face.fixed, (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0);
    EXPECT_EQ(face.fixed ? FIXED_PITCH : VARIABLE_PITCH, ifi->jWinPitchAndFamily & 0x3);
    std::vector<HGLYPH> codes;
    std::vector<int> want;
    for (int c = 0x20; c <= 0xFF; ++c) {
      FT_ULong ch = static_cast<FT_ULong>(c);
      if (c >= 0x80 && c <= 0x9F) {
        auto found = high.find(c);
        if (found == high.end()) continue;
        ch = found->second;
      }
      const FT_UInt glyph = FT_Get_Char_Index(ft, ch);
      if (glyph == 0) continue;
      ASSERT_EQ(0, FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE));
      codes.push_back(c);
      want.push_back(Scaled(ft->glyph->metrics.horiAdvance, units));
    }
    EXPECT_EQ(want, UnitWidths(face.iFace, codes));
    FT_Done_Face(ft);
  }
  FT_Done_FreeType(library);
}

TEST_F(DeviceFontQueries, AdvanceWidthsThroughResolutionsAndTransforms) {
  // Courier PS: every glyph 600 units wide. L is the length of (4096, 0) through the transform in
  // 28.4; each width is ((L x 600) >> 12) + 8 with the low four bits cleared.
  const ULONG courier = 22;
  const struct {
    LONG dpi;
    double points;
    double degrees;
  } cases[] = {{300, 12, 0}, {600, 12, 0}, {1200, 12, 0}, {600, 10, 90}, {600, 10, 30}, {600, 72, 180}, {1200, 7, 45}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.points << " pt, " << c.degrees << " degrees");
    device_->devmode.Public.dmYResolution = c.dpi;
    const XFORML m = Scale(c.points, c.degrees);
    const double x = 4096.0 * m.eM11 * 16, y = 4096.0 * m.eM12 * 16;
    const LONG lx = std::lround(x), ly = std::lround(y);
    ULONG L = static_cast<ULONG>(std::ceil(std::sqrt(static_cast<double>(lx) * lx + static_cast<double>(ly) * ly)));
    while (static_cast<unsigned long long>(L - 1) * (L - 1) >= static_cast<unsigned long long>(lx) * lx + static_cast<unsigned long long>(ly) * ly) --L;
    const USHORT want = static_cast<USHORT>((((static_cast<long long>(L) * 600) >> 12) + 8) & 0xFFF0);
    FONTOBJ* font = Font(courier, m);
    HGLYPH glyphs[] = {'A', 'i', 0xE9};
    USHORT widths[3] = {0, 0, 0};
    ASSERT_TRUE(DrvQueryAdvanceWidths(Handle(), font, 1, glyphs, widths, 3));
    for (USHORT w : widths) EXPECT_EQ(want, w);
    // About one pixel in 28.4 of 600/1000 em at the size asked.
    EXPECT_NEAR(c.points / 72.0 * c.dpi * 0.6 * 16, want, 16.0);

    GLYPHDATA data;
    EXPECT_EQ(0, DrvQueryFontData(Handle(), font, QFD_GLYPHANDBITMAP, 'A', &data, nullptr, 0));
    EXPECT_EQ('A', static_cast<int>(data.hg));
    EXPECT_EQ(0, data.fxA);
    EXPECT_EQ(data.fxD, data.fxAB);
    EXPECT_EQ(static_cast<LONG>(((static_cast<long long>(L) * 600 >> 12) + 8) & ~15), data.fxD);
    EXPECT_EQ(0u, static_cast<ULONGLONG>(data.ptqD.x.QuadPart) & 0xFFFFFFFFu);
  }

  // The worked figures: L = 8192 and 600 units give 1208, kept as 1200 (75 pixels).
  XFORML eighth{};
  eighth.eM11 = eighth.eM22 = 0.125f;
  FONTOBJ* font = Font(courier, eighth);
  HGLYPH glyph = 'x';
  USHORT width = 0;
  ASSERT_TRUE(DrvQueryAdvanceWidths(Handle(), font, 0, &glyph, &width, 1));
  EXPECT_EQ(1200, width);
  // No glyphs: TRUE, nothing written; other modes and bad fonts: FALSE.
  width = 7;
  EXPECT_TRUE(DrvQueryAdvanceWidths(Handle(), font, 0, &glyph, &width, 0));
  EXPECT_EQ(7, width);
  EXPECT_FALSE(DrvQueryAdvanceWidths(Handle(), font, 2, &glyph, &width, 1));
  FONTOBJ* beyond = Font(86, eighth);
  EXPECT_FALSE(DrvQueryAdvanceWidths(Handle(), beyond, 0, &glyph, &width, 1));
}

TEST_F(DeviceFontQueries, MaximumExtentsAndBadQueries) {
  const ULONG helvetica = 26;
  FONTOBJ* font = Font(helvetica, Scale(12));
  EXPECT_EQ(124, DrvQueryFontData(Handle(), font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0));
  FD_DEVICEMETRICS metrics;
  std::memset(&metrics, 0xCC, sizeof(metrics));
  EXPECT_EQ(124, DrvQueryFontData(Handle(), font, QFD_MAXEXTENTS, 0, nullptr, &metrics, sizeof(metrics)));
  EXPECT_FLOAT_EQ(1.0f, metrics.pteBase.x);
  EXPECT_FLOAT_EQ(0.0f, metrics.pteBase.y);
  EXPECT_FLOAT_EQ(-1.0f, metrics.pteSide.y);
  // 12 points at 600 dpi: 100 pixels to the em; the ascender is the font box's top in 28.4.
  const IFIMETRICS* ifi = DrvQueryFont(Handle(), 0, helvetica, nullptr);
  EXPECT_EQ(((ifi->rclFontBox.top * 16 / 10) + 8) & ~15, metrics.fxMaxAscender);
  EXPECT_EQ(0, metrics.lD);  // proportional
  EXPECT_EQ(std::lround(ifi->fwdMaxCharInc * 0.1), static_cast<long>(metrics.cxMax));
  EXPECT_EQ(std::lround(-ifi->fwdUnderscorePosition * 0.1), metrics.ptlUnderline1.y);
  // A buffer too small for the record is refused, not overrun.
  EXPECT_EQ(static_cast<LONG>(FD_ERROR), DrvQueryFontData(Handle(), font, QFD_MAXEXTENTS, 0, nullptr, &metrics, 100));
  // Other modes, a font object without a transform, an invalid device.
  EXPECT_EQ(static_cast<LONG>(FD_ERROR), DrvQueryFontData(Handle(), font, QFD_GLYPHANDOUTLINE, 0, nullptr, nullptr, 0));
  FONTOBJ bare{};
  bare.iFace = helvetica;
  EXPECT_EQ(static_cast<LONG>(FD_ERROR), DrvQueryFontData(Handle(), &bare, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0));
  for (ULONG iFace : {0u, 86u}) {
    ULONG_PTR pid = 5;
    EXPECT_EQ(nullptr, DrvQueryFont(Handle(), 0, iFace, &pid));
    EXPECT_EQ(0u, pid);
    pid = 5;
    EXPECT_EQ(nullptr, DrvQueryFontTree(Handle(), 0, iFace, QFT_GLYPHSET, &pid));
    EXPECT_EQ(0u, pid);
  }
  device_->signature2 = 0;
  EXPECT_EQ(nullptr, DrvQueryFont(Handle(), 0, helvetica, nullptr));
  EXPECT_EQ(static_cast<LONG>(FD_ERROR), DrvQueryFontData(Handle(), font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0));
  device_->signature2 = kRenderSignature;
}

TEST_F(DeviceFontQueries, GlyphSetsKerningAndGlyphMode) {
  // Fonts of character set 0 (and the symbol fonts) take the default glyph set; none has kerning.
  ULONG_PTR pid = 3;
  EXPECT_EQ(GetDefaultGlyphSet(), DrvQueryFontTree(Handle(), 0, 26, QFT_GLYPHSET, &pid));
  EXPECT_EQ(0u, pid);
  EXPECT_EQ(GetDefaultGlyphSet(), DrvQueryFontTree(Handle(), 0, 75, QFT_GLYPHSET, &pid));
  EXPECT_EQ(nullptr, DrvQueryFontTree(Handle(), 0, 26, QFT_KERNPAIRS, &pid));
  EXPECT_EQ(nullptr, DrvQueryFontTree(Handle(), 0, 26, QFT_LIGATURES, &pid));

  // Glyph handles for device fonts while OverPrint bit 0 is set or the quality is draft.
  FONTOBJ font{};
  font.flFontType = FO_TYPE_DEVICE;
  EXPECT_EQ(static_cast<ULONG>(FO_GLYPHBITS), DrvGetGlyphMode(Handle(), &font));
  device_->devmode.Private.OverPrint = 1;
  EXPECT_EQ(static_cast<ULONG>(FO_HGLYPHS), DrvGetGlyphMode(Handle(), &font));
  EXPECT_EQ(static_cast<ULONG>(FO_GLYPHBITS), DrvGetGlyphMode(Handle(), nullptr));
  device_->devmode.Private.OverPrint = 0;
  device_->devmode.Public.dmPrintQuality = -4;
  EXPECT_EQ(static_cast<ULONG>(FO_HGLYPHS), DrvGetGlyphMode(Handle(), &font));
  font.flFontType = 0;
  EXPECT_EQ(static_cast<ULONG>(FO_GLYPHBITS), DrvGetGlyphMode(Handle(), &font));
}

TEST_F(DeviceFontQueries, ConvertedGlyphSetsCarryTheirOwnSize) {
  // Two runs (0x20..0x22, 0x8140..0x8141) of five glyphs in the 32-bit form: 16 + 2 x 8 + 5 x 4.
  std::vector<BYTE> resource(16 + 16 + 20);
  const DWORD header[4] = {16 + 8 * 2, 0, 5, 2};
  std::memcpy(resource.data(), header, 16);
  const WORD runs[2][4] = {{0x20, 3, 0, 0}, {0x8140, 2, 0, 0}};
  std::memcpy(resource.data() + 16, runs, 16);
  const DWORD handles[5] = {1, 2, 3, 0x8140, 0x8141};
  std::memcpy(resource.data() + 32, handles, 20);
  FD_GLYPHSET* set = ConvertGlyphSetResource(resource.data(), static_cast<DWORD>(resource.size()));
  ASSERT_NE(nullptr, set);
  // The 64-bit block: header, two 16-byte runs, five handles.
  EXPECT_EQ(16u + 2 * sizeof(WCRUN) + 5 * sizeof(HGLYPH), set->cjThis);
  EXPECT_EQ(5u, set->cGlyphsSupported);
  ASSERT_EQ(2u, set->cRuns);
  EXPECT_EQ(0x8140, set->awcrun[1].wcLow);
  EXPECT_EQ(2, set->awcrun[1].cGlyphs);
  EXPECT_EQ(0x8141u, set->awcrun[1].phg[1]);
  EXPECT_EQ(3u, set->awcrun[0].phg[2]);
  EXPECT_LE(reinterpret_cast<BYTE*>(&set->awcrun[1].phg[2]), reinterpret_cast<BYTE*>(set) + set->cjThis);
  GlobalFree(set);
  // Counts the resource does not hold.
  EXPECT_EQ(nullptr, ConvertGlyphSetResource(resource.data(), static_cast<DWORD>(resource.size() - 1)));
  DWORD wrong[4] = {32, 0, 6, 2};
  std::memcpy(resource.data(), wrong, 16);
  EXPECT_EQ(nullptr, ConvertGlyphSetResource(resource.data(), static_cast<DWORD>(resource.size())));
}

TEST_F(DeviceFontQueries, ScaledFontsAtEveryResolution) {
  // No font of the data file has a scaling kind; give Helvetica one.
  const ULONG helvetica = 26;
  DeviceFontEntry& entry = device_->mainFontTable[helvetica - 1];
  const IFIMETRICS original = *MetricsIfi(entry.metrics);
  const std::vector<BYTE> pristine(static_cast<const BYTE*>(entry.metrics),
                                   static_cast<const BYTE*>(entry.metrics) + MetricsHeader(entry.metrics)->totalSize);
  const struct {
    DWORD style;
    LONG dpi;
    LONG em;
    LONG ascender;  // fwdWinAscender after the rescaling
  } cases[] = {
      {0x800, 600, 258, original.fwdWinAscender / 3},  // k = 1000 / 258 = 3
      {0x100, 600, 520, original.fwdWinAscender / 1},
      {0x8, 300, 35, original.fwdWinAscender / 28},
      // An em above 1000 units (1200 dpi x 102 / 72 = 1700): k would be 0; the metrics grow.
      {0x400, 1200, 1700, original.fwdWinAscender * 1700 / 1000},
      {0x800, 2400, 1033, original.fwdWinAscender * 1033 / 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " at " << c.dpi);
    std::memcpy(const_cast<void*>(entry.metrics), pristine.data(), pristine.size());
    entry.style = c.style;
    device_->devmode.Public.dmYResolution = c.dpi;
    IFIMETRICS* ifi = DrvQueryFont(Handle(), 0, helvetica, nullptr);
    ASSERT_NE(nullptr, ifi);
    EXPECT_EQ(c.em, ifi->fwdUnitsPerEm);
    EXPECT_EQ(c.ascender, ifi->fwdWinAscender);
    EXPECT_EQ(static_cast<ULONG>(FM_INFO_INTEGER_WIDTH | FM_INFO_TECH_BITMAP), ifi->flInfo);
    // A second query finds the copy scaled already.
    EXPECT_EQ(c.ascender, DrvQueryFont(Handle(), 0, helvetica, nullptr)->fwdWinAscender);
  }
  // The resolution so low that the em is 0: the metrics stay as they are.
  std::memcpy(const_cast<void*>(entry.metrics), pristine.data(), pristine.size());
  entry.style = 0x8;
  device_->devmode.Public.dmYResolution = 5;
  EXPECT_EQ(original.fwdWinAscender, DrvQueryFont(Handle(), 0, helvetica, nullptr)->fwdWinAscender);

  // DisableFontAlias clears the family equivalence of the look-alike fonts.
  IFIMETRICS* arial = DrvQueryFont(Handle(), 0, 82, nullptr);
  EXPECT_NE(0u, arial->flInfo & FM_INFO_FAMILY_EQUIV);
  device_->devmode.Private.DisableFontAlias = 1;
  EXPECT_EQ(0u, DrvQueryFont(Handle(), 0, 82, nullptr)->flInfo & FM_INFO_FAMILY_EQUIV);
}

TEST_F(DeviceFontQueries, BothDataFilesHoldTheSameFonts) {
  // TRAX_F00 differs only in its version resource; loaded as data files, their tables agree.
  const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
  DeviceFontTables* kelv = LoadResidentFontFile((folder + u"KELV_F00.DLL").c_str(), nullptr);
  DeviceFontTables* trax = LoadResidentFontFile((folder + u"TRAX_F00.DLL").c_str(), nullptr);
  ASSERT_NE(nullptr, kelv);
  ASSERT_NE(nullptr, trax);
  ASSERT_EQ(kelv->mainCount, trax->mainCount);
  for (DWORD i = 0; i < kelv->mainCount; ++i) {
    EXPECT_EQ(std::u16string(kelv->mainTable[i].name), std::u16string(trax->mainTable[i].name));
    const DWORD size = MetricsHeader(kelv->mainTable[i].metrics)->totalSize;
    EXPECT_EQ(0, std::memcmp(kelv->mainTable[i].metrics, trax->mainTable[i].metrics, size));
  }
  FreeResidentFontTables(kelv);
  FreeResidentFontTables(trax);
  EXPECT_EQ(nullptr, LoadResidentFontFile((folder + u"KVTONE.DLL").c_str(), nullptr));
  EXPECT_EQ(nullptr, LoadResidentFontFile((folder + u"NOSUCH.DLL").c_str(), nullptr));
}

}  // namespace
