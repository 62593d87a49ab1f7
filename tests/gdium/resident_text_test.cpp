// The resident-font text routines on a render device with a font table of the test's own (the
// data files hold no pass-through or overstruck fonts): overstrike emboldening, pass-through
// fonts, fixed-pitch positions, label direction, label mode, text path and parsing method,
// double-byte labels, symbol sets of code pages, and which font transforms a resident font can
// reproduce.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/font_objects.h"
#include "engine/path.h"
#include "engine/text_objects.h"
#include "model/device_font.h"
#include "output/command_writers.h"
#include "record/page_text_state.h"
#include "record/text_string_state.h"
#include "render_device_fixture.h"
#include "support/pcl_stream.h"
#include "support/scoped_env.h"
#include "text/resident_text.h"
#include "text/symbol_sets.h"
#include "text/device_font_queries.h"
#include "text/text_output.h"

namespace {

using gdium_test::TestDevice;
using platform::engine::AttachFontObject;
using platform::engine::DetachFontObject;
using platform::engine::StringObject;
using platform::engine::Xform;
using testing_support::ScopedEnv;
using testing_support::ShowBytes;

constexpr DWORD kOverstrikeAlways = 0x2000;
constexpr DWORD kPassThrough = 0x1;
constexpr DWORD kFramedPassThrough = 0x80;

// A device with a one-font table and a font object of a 12-point font (100-dot em at 600 dpi)
// under the transform given.
class ResidentTextTest : public testing::Test {
 protected:
  void SetUp() override {
    device_->surfaceWidth = 4800;
    device_->surfaceHeight = 6800;
    device_->resolution = 600;
    entry_.name = u"Test Font";
    entry_.flags = DEVICE_FONT_PROPORTIONAL;
    std::strcpy(entry_.symbolSet, "19U");
    entry_.typeface = 4099;
    device_->deviceFontTable = &entry_;
    device_->deviceFontCount = 1;
    device_->labelMode = kLabelModeNone;
    GetTextCaches(device_.get())->pclTextAllowed = 1;
    GetTextCaches(device_.get())->textParsingCache = -1;
    GetTextCaches(device_.get())->symbolSetCache = -1;
    std::memset(&ifi_, 0, sizeof ifi_);
    ifi_.cjThis = sizeof ifi_;
    ifi_.fwdUnitsPerEm = 1000;
    ifi_.fwdAveCharWidth = 600;
    ifi_.rclFontBox = RECTL{0, 800, 600, -200};
    SetTransform(XFORML{0.1f, 0, 0, 0.1f, 0, 0});
  }
  void TearDown() override { DetachFontObject(&font_); }

  void SetTransform(const XFORML& m) {
    xform_ = std::make_unique<Xform>(m);
    font_ = FONTOBJ{};
    font_.iUniq = 7;
    font_.iFace = 1;
    font_.flFontType = FO_TYPE_DEVICE;
    AttachFontObject(&font_, xform_->Object(), &ifi_);
    GetTextStringState(device_.get())->fontMetrics = &ifi_;
  }

  // Prints `text` as one run of a device font, the glyphs from (100, 200) on, 60 dots apart.
  ULONG Run(const std::u16string& text, std::vector<BYTE>* done = nullptr, LONG charInc = 0, LONG matched = 0) {
    std::vector<GLYPHPOS> glyphs(text.size());
    for (size_t i = 0; i < text.size(); ++i) glyphs[i].ptl = POINTL{100 + 60 * static_cast<LONG>(i), 200};
    StringObject string(glyphs, text, 1252, SO_HORIZONTAL, RECTL{100, 100, 1000, 300});
    string.Object()->ulCharInc = static_cast<ULONG>(charInc);
    GlyphRunState state{};
    state.accelFlags = SO_HORIZONTAL;
    state.fontIndex = 1;
    state.matched = matched;
    state.useDeviceFont = 1;
    state.metricsIndex = 1;
    TextStringState* text_ = GetTextStringState(device_.get());
    text_->currentDeviceFont = &entry_;
    text_->fontHeight = 12 << 8;
    positions_.clear();
    const ULONG printed = TextOutResidentRun(device_.get(), static_cast<ULONG>(text.size()), text.data(), &state,
                                             string.Object()->pgp, &font_, string.Object()->rclBkGround,
                                             string.Object(), nullptr, 0, 0, done ? done->data() : nullptr);
    for (size_t i = 0; i < text.size(); ++i) positions_.push_back(string.Object()->pgp[i].ptl);
    return printed;
  }

  // The x positions of the PCL text glyphs written since the last call.
  std::vector<long> PclGlyphXs() {
    std::vector<long> xs;
    for (const auto& t : testing_support::TokenizeStream(device_.Take()))
      if (t.kind == testing_support::TokenKind::kPcl && t.prefix == "\x1b*p" && t.letter == 'X') xs.push_back(t.Number());
    return xs;
  }

  TestDevice device_;
  DeviceFontEntry entry_{};
  IFIMETRICS ifi_;
  std::unique_ptr<Xform> xform_;
  FONTOBJ font_{};
  std::vector<POINTL> positions_;
};

// Overstrike: a 12-point glyph strikes (12 - 1) / 5 + 2 = 4 times at 600 dpi, one dot apart; half
// as often (at least twice) at 300 dpi, twice as often at 1200; a glyph that would pass the right
// edge of the surface is not struck at all.
TEST_F(ResidentTextTest, OverstrikeStrikesByResolution) {
  entry_.style = kOverstrikeAlways;
  struct Case {
    SHORT dpi;
    LONG surfaceWidth;
    std::vector<long> xs;
  };
  const Case cases[] = {
      {600, 4800, {100, 101, 102, 103}},
      {300, 4800, {100, 101}},
      {1200, 4800, {100, 101, 102, 103, 104, 105, 106, 107}},
      {600, 599, {}},  // 100 + the nominal 500 passes 599
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    device_->devmode.Public.dmYResolution = c.dpi;
    device_->surfaceWidth = c.surfaceWidth;
    device_.Take();
    EXPECT_EQ(Run(u"A"), 1u);
    EXPECT_EQ(PclGlyphXs(), c.xs);
  }
}

// A fixed-pitch string (ulCharInc 40) from (100, 200): glyph 3 at (220, 200), whatever GDI's
// own positions said.
TEST_F(ResidentTextTest, FixedPitchPositionsFollowTheCharacterIncrement) {
  EXPECT_EQ(Run(u"abcd", nullptr, 40), 4u);
  ASSERT_EQ(positions_.size(), 4u);
  EXPECT_EQ(positions_[3].x, 220);
  EXPECT_EQ(positions_[3].y, 200);
  EXPECT_EQ(PclGlyphXs(), (std::vector<long>{100, 140, 180, 220}));
}

// A glyph an earlier route has printed is counted and not printed again.
TEST_F(ResidentTextTest, GlyphsAlreadyPrintedAreNotPrintedAgain) {
  std::vector<BYTE> done = {0, 1, 0};
  EXPECT_EQ(Run(u"abc", &done), 3u);
  EXPECT_EQ(done, (std::vector<BYTE>{1, 1, 1}));
  EXPECT_EQ(PclGlyphXs(), (std::vector<long>{100, 220}));
}

// Pass-through fonts send the characters as they are (framed ones as ESC/b<n+1>W, the bytes
// and '@'), all glyphs counted; a TrueType string printed with such an entry sends nothing.
TEST_F(ResidentTextTest, PassThroughOnlyForDeviceFonts) {
  entry_.style = kPassThrough;
  device_.Take();
  std::vector<BYTE> done(5, 0);
  EXPECT_EQ(Run(u"\x1b&l1O", &done), 5u);
  EXPECT_EQ(done, std::vector<BYTE>(5, 1));
  EXPECT_EQ(ShowBytes(device_.Take()), ShowBytes("\x1b&l1O"));

  entry_.style = kPassThrough | kFramedPassThrough;
  EXPECT_EQ(Run(u"ab"), 2u);
  EXPECT_EQ(ShowBytes(device_.Take()), ShowBytes("\x1b/b3Wab@"));
  // From HP-GL/2 the output returns to PCL before the frame's header, or the printer would not
  // read the header and would print the frame's bytes as text.
  HpglPrintf(device_.get(), "PU;");
  device_.Take();
  EXPECT_EQ(Run(u"ab"), 2u);
  EXPECT_EQ(ShowBytes(device_.Take()), ShowBytes("\x1b%0A\x1b/b3Wab@"));

  font_.flFontType = FO_TYPE_TRUETYPE;
  entry_.style = kPassThrough;
  EXPECT_EQ(Run(u"\x1b" u"E", nullptr, 0, 1), 0u);
  EXPECT_EQ(ShowBytes(device_.Take()), "");
}

// The font a resident string prints in is selected for PCL text in PCL, after its HP-GL/2 "SD":
// a printer ignores PCL escapes inside HP-GL/2, and the PCL text would print in the font before.
TEST_F(ResidentTextTest, PclTextFontIsSelectedInPcl) {
  std::vector<GLYPHPOS> glyphs(2);
  StringObject string(glyphs, u"ab", 1252, SO_HORIZONTAL, RECTL{100, 100, 1000, 300});
  GlyphRunState state{};
  state.fontIndex = 1;
  state.metricsIndex = 1;
  GetTextStringState(device_.get())->currentDeviceFont = &entry_;
  GetTextStringState(device_.get())->fontHeight = 12 << 8;
  EXPECT_EQ(SelectResidentFont(device_.get(), &font_, string.Object(), &state), 1);
  EXPECT_EQ(Run(u"ab"), 2u);
  const auto tokens = testing_support::TokenizeStream(device_.Take());
  const size_t select = testing_support::FindPcl(tokens, "ESC(s", 'T');
  ASSERT_NE(select, std::string::npos);
  EXPECT_EQ(tokens[select].context, testing_support::StreamContext::kPcl);
  size_t sd = 0;
  while (sd < tokens.size() && tokens[sd].mnemonic != "SD") ++sd;
  EXPECT_LT(sd, select);  // the label font first
  for (const auto& shown : testing_support::PclFontCommandsInHpgl(tokens)) ADD_FAILURE() << shown;
}

// Label direction from the font transform: along x "DI;" (sent once, then cached), a quarter
// turn "DI0,1;", upside down "DI-1,0;", 45 degrees both components in 24.8 fixed point.
TEST_F(ResidentTextTest, LabelDirectionFromTheTransform) {
  const double r = std::sqrt(0.5);
  struct Case {
    XFORML m;
    std::string sent;
  };
  const Case cases[] = {
      {{1, 0, 0, 1, 0, 0}, "\x1b%0BDI;"},
      {{1, 0, 0, 1, 0, 0}, ""},
      {{0, -1, 1, 0, 0, 0}, "DI0,1;"},
      {{-1, 0, 0, -1, 0, 0}, "DI-1,0;"},
      {{static_cast<FLOATL>(r), static_cast<FLOATL>(-r), static_cast<FLOATL>(r), static_cast<FLOATL>(r), 0, 0},
       "DI0.707,0.707;"},
  };
  GetTextCaches(device_.get())->labelDirectionState = -1;
  for (const Case& c : cases) {
    SetTransform(c.m);
    EXPECT_TRUE(SetLabelDirection(device_.get(), &font_));
    EXPECT_EQ(ShowBytes(device_.Take()), ShowBytes(c.sent));
  }
  EXPECT_EQ(SetLabelDirectionByAngle(device_.get(), 270), 1);
  EXPECT_EQ(ShowBytes(device_.Take()), "DI0,-1;");
}

// Text path and parsing method by label mode, each sent only when it changes; double-byte
// labels carry each single byte as 0x00, b and end with 0x00, 0x03.
TEST_F(ResidentTextTest, TextPathParsingAndDoubleByteLabels) {
  ScopedEnv acp("PRINTHOST_ACP", "932");
  EXPECT_EQ(SetTextPathAndParsing(device_.get(), 3, FALSE), 1);
  EXPECT_EQ(ShowBytes(device_.Take()), ShowBytes("\x1b&c-1T\x1b&t31P"));
  EXPECT_EQ(SetTextPathAndParsing(device_.get(), 1, TRUE), 1);
  EXPECT_EQ(ShowBytes(device_.Take()), ShowBytes("\x1b&c0T\x1b&t21P"));
  EXPECT_EQ(SetTextPathAndParsing(device_.get(), 1, TRUE), 1);
  EXPECT_EQ(device_.Take(), "");
  EXPECT_EQ(SetTextPathAndParsing(device_.get(), 0, FALSE), 1);
  EXPECT_EQ(ShowBytes(device_.Take()), ShowBytes("\x1b&t0P"));

  GetTextStringState(device_.get())->dbcsText = 1;
  DWORD written = 0;
  const BYTE single = 'A';
  EXPECT_EQ(WriteLabel(device_.get(), &single, 1, &written), 1);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(ShowBytes(device_.Take()), ShowBytes(std::string("\x1b%0BLB\0A\0\x03", 10)));
}

// Symbol sets of code pages: the string's code page, or for code page 0 the system's (9U on a
// 1252 system, 19K while double-byte text is printed); a code page outside the table gives 9U
// and counts as 1252.
TEST_F(ResidentTextTest, SymbolSetsOfCodePages) {
  struct Case {
    DWORD codePage;
    const char* acp;
    DWORD dbcs;
    WORD value;
    DWORD textCodePage;
  };
  const Case cases[] = {
      {1252, nullptr, 0, 629, 1252}, {1250, nullptr, 0, 293, 1250}, {1251, nullptr, 0, 306, 1251},
      {0, nullptr, 0, 309, 0},       {0, nullptr, 1, 619, 0},      {0, "1254", 0, 180, 1254},
      {874, nullptr, 0, 309, 874},   {437, nullptr, 0, 309, 1252}, {932, nullptr, 0, 619, 932},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    ScopedEnv acp("PRINTHOST_ACP", c.acp);
    GetTextStringState(device_.get())->dbcsText = c.dbcs;
    device_->textCodePage = 0;
    std::vector<GLYPHPOS> glyphs(1);
    StringObject string(glyphs, u"a", c.codePage, 0, RECTL{});
    EXPECT_EQ(GetSymbolSetValue(device_.get(), string.Object()), c.value);
    EXPECT_EQ(device_->textCodePage, c.textCodePage);
  }
  for (const auto& [text, value] : std::vector<std::pair<const char*, WORD>>{
           {"19U", 629}, {"9E", 293}, {"0O", 15}, {"18C", 579}, {"", 0}})
    EXPECT_EQ(SymbolSetTextValue(text), value) << text;
}

// Which font transforms a resident font cannot reproduce: a turn that is no multiple of 90
// degrees, a mirrored or stretched axis (beyond a tenth), a quarter turn that mirrors.
TEST_F(ResidentTextTest, TransformsThatNeedBitmaps) {
  const double r = std::sqrt(0.5);
  struct Case {
    const char* what;
    XFORML m;
    int needs;
  };
  const Case cases[] = {
      {"upright", {1, 0, 0, 1, 0, 0}, 0},
      {"scaled evenly", {0.1f, 0, 0, 0.1f, 0, 0}, 0},
      {"turned by 45 degrees", {float(r), float(-r), float(r), float(r), 0, 0}, 1},
      {"a quarter turn", {0, -1, 1, 0, 0, 0}, 0},
      {"a quarter turn mirrored", {0, 1, 1, 0, 0, 0}, 1},
      {"a quarter turn stretched", {0, -1, 2, 0, 0, 0}, 1},
      {"a quarter turn stretched by less than a tenth", {0, -1, 1.05f, 0, 0, 0}, 0},
      {"mirrored", {-1, 0, 0, 1, 0, 0}, 1},
      {"stretched twice as wide", {2, 0, 0, 1, 0, 0}, 1},
      {"stretched by less than a tenth", {1.05f, 0, 0, 1, 0, 0}, 0},
      {"upside down", {-1, 0, 0, -1, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SetTransform(c.m);
    EXPECT_EQ(TransformNeedsBitmap(device_.get(), &font_, nullptr), c.needs) << c.what;
  }
}

// The substitution table of the job data against a font table of four entries: a regular face,
// its bold and italic variants, and an entry marked not for substitution. The record's index is
// checked against the table (outside it: no substitute), the style variant follows the TrueType
// font's selection bits, a vertical face takes its entry's related variant (checked too), and
// entries that pass their bytes through never print a TrueType face.
TEST(FontSubstitutionTest, RecordsPickCheckedEntries) {
  TestDevice device;
  DeviceFontEntry entries[5] = {};
  const char16_t* names[5] = {u"Regular", u"Bold", u"Italic", u"Reserved", u"Raw"};
  for (int i = 0; i < 5; ++i) entries[i].name = names[i];
  entries[1].flags = 0x400;
  entries[2].style = 0x200;
  entries[3].flags = 0x10000;
  entries[4].style = kPassThrough;
  device->mainFontTable = device->deviceFontTable = entries;
  device->mainFontCount = device->deviceFontCount = 5;

  // An IFIMETRICS with its family and face names behind it.
  struct Metrics {
    IFIMETRICS ifi;
    char16_t family[16];
    char16_t face[16];
  } metrics{};
  metrics.ifi.cjThis = sizeof metrics;
  metrics.ifi.dpwszFamilyName = offsetof(Metrics, family);
  metrics.ifi.dpwszFaceName = offsetof(Metrics, face);
  auto name = [&](const std::u16string& family, const std::u16string& face) {
    std::memset(metrics.family, 0, sizeof metrics.family);
    std::memset(metrics.face, 0, sizeof metrics.face);
    std::copy(family.begin(), family.end(), metrics.family);
    std::copy(face.begin(), face.end(), metrics.face);
  };
  FONTOBJ font{};
  font.flFontType = FO_TYPE_TRUETYPE;
  AttachFontObject(&font, nullptr, &metrics.ifi);
  GetTextStringState(device.get())->fontMetrics = &metrics.ifi;

  std::vector<FontSubstitutionRecord> records(1);
  auto record = [&](const std::u16string& face, LONG index) {
    std::memset(records.data(), 0, sizeof(FontSubstitutionRecord));
    std::copy(face.begin(), face.end(), records[0].faceName);
    records[0].deviceFontIndex = index;
    device->fontSubstitutions = records.data();
    device->fontSubstitutionCount = 1;
  };
  struct Case {
    const char* what;
    const char16_t* family;
    const char16_t* face;
    USHORT selection;
    FLONG simulation;
    LONG recordIndex;
    LONG index;  // 1-based, -1 none
  };
  const Case cases[] = {
      {"regular", u"Sans", u"Sans", 0, 0, 0, 1},
      {"bold", u"Sans", u"Sans", FM_SEL_BOLD, 0, 0, 2},
      {"italic", u"Sans", u"Sans", FM_SEL_ITALIC, 0, 0, 3},
      {"bold simulated without a bold variant after the entry", u"Sans", u"Sans", 0, FO_SIM_BOLD, 2, -1},
      {"an entry not for substitution", u"Sans", u"Sans", 0, 0, 3, -1},
      {"a pass-through entry", u"Sans", u"Sans", 0, 0, 4, -1},
      {"an index past the table", u"Sans", u"Sans", 0, 0, 5, -1},
      {"a negative index", u"Sans", u"Sans", 0, 0, -7, -1},
      {"another face", u"Serif", u"Serif", 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    name(c.family, c.face);
    metrics.ifi.fsSelection = c.selection;
    font.flFontType = FO_TYPE_TRUETYPE | c.simulation;
    record(u"Sans", c.recordIndex);
    LONG index = 0;
    const int kind = FindSubstituteFont(device.get(), &font, &index, nullptr);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(kind, c.index == -1 ? kNoSubstitute : kSubstitute);
  }

  // A vertical face: the record names the face without its '@'; the entry's related variant
  // prints it, when that lies inside the table.
  font.flFontType = FO_TYPE_TRUETYPE;
  metrics.ifi.fsSelection = 0;
  name(u"@Gothic", u"@Gothic");
  record(u"Gothic", 0);
  for (const auto& [related, index] : std::vector<std::pair<DWORD, LONG>>{{2, 3}, {3, -1}, {5, -1}, {0xFFFFFFFF, -1}}) {
    SCOPED_TRACE(related);
    entries[0].relatedIndex = related;
    LONG found = 0;
    FindSubstituteFont(device.get(), &font, &found, nullptr);
    EXPECT_EQ(found, index);
  }
  entries[0].relatedIndex = 0;

  // The font queries' lookup answers from the main directory whatever table the last string
  // made active, and leaves the active table as it was.
  name(u"Sans", u"Sans");
  record(u"Sans", 0);
  DeviceFontEntry alternate{};
  device->deviceFontTable = &alternate;
  device->deviceFontCount = 1;
  EXPECT_EQ(FindSubstituteFontIndex(device.get(), &font), 1);
  EXPECT_EQ(device->deviceFontTable, &alternate);
  record(u"Sans", 40);
  EXPECT_EQ(FindSubstituteFontIndex(device.get(), &font), -1);
  device->fontSubstitutions = nullptr;
  device->fontSubstitutionCount = 0;
  DetachFontObject(&font);
}

// The alternate directory ("Dummy" in both data files) is chosen only with outline download
// (dmTTOption 4) and only by a face of exactly its name; otherwise the main table is active.
TEST(FontTableTest, AlternateDirectoryOnlyForItsFaceWithOutlineDownload) {
  TestDevice device;
  DeviceFontEntry main[2] = {}, alternate[1] = {};
  main[0].name = u"Courier";
  main[1].name = u"Dummy";
  alternate[0].name = u"Dummy";
  device->mainFontTable = main;
  device->mainFontCount = 2;
  device->altFontTable = alternate;
  device->altFontCount = 1;
  struct Metrics {
    IFIMETRICS ifi;
    char16_t face[16];
  } metrics{};
  metrics.ifi.cjThis = sizeof metrics;
  metrics.ifi.dpwszFaceName = offsetof(Metrics, face);
  GetTextStringState(device.get())->fontMetrics = &metrics.ifi;
  FONTOBJ font{};
  struct Case {
    SHORT ttOption;
    std::u16string face;
    LONG result;
  };
  const Case cases[] = {{4, u"Dummy", 1}, {4, u"dummy", -1}, {4, u"Courier", -1}, {2, u"Dummy", -1}, {5, u"Dummy", -1}};
  for (const Case& c : cases) {
    device->devmode.Public.dmTTOption = c.ttOption;
    std::memset(metrics.face, 0, sizeof metrics.face);
    std::copy(c.face.begin(), c.face.end(), metrics.face);
    EXPECT_EQ(SelectDeviceFontTable(device.get(), &font), c.result);
    EXPECT_EQ(device->deviceFontTable, c.result == 1 ? alternate : main);
    EXPECT_EQ(device->deviceFontCount, c.result == 1 ? 1u : 2u);
  }
}

// A double-byte resident font on a Japanese system: label mode 1 (3 when vertical) with the
// parsing method of the code page, each character converted by the system code page into one
// label: a kana as its two bytes, a Latin letter as 0x00 and its byte, each label ended by 0x00
// 0x03; a substitute that prints no single-byte codes leaves the Latin letters to the other
// routes.
TEST_F(ResidentTextTest, DoubleByteFontsPrintTwoByteLabels) {
  ScopedEnv acp("PRINTHOST_ACP", "932");
  entry_.codePage = 932;
  GetTextCaches(device_.get())->pclTextAllowed = 0;  // labels only, as with a print-position offset
  device_.Take();
  std::vector<BYTE> done(2, 0);
  EXPECT_EQ(Run(u"\u3042A", &done), 2u);
  std::string labels;
  for (const auto& t : testing_support::TokenizeStream(device_.Take())) {
    if (t.kind == testing_support::TokenKind::kHpgl && (t.mnemonic == "LM" || t.mnemonic == "LB"))
      labels += t.mnemonic + ":" + ShowBytes(t.mnemonic == "LB" ? t.payload : t.text) + " ";
  }
  EXPECT_EQ(labels, "LM:1 LB:\\x82\\xa0\\x00 LB:\\x00A\\x00 ");
  EXPECT_EQ(GetTextStringState(device_.get())->dbcsText, 1u);

  // Kind 2 (a double-byte-only substitute): the Latin letter is not printed here.
  std::vector<GLYPHPOS> glyphs(2);
  glyphs[1].ptl = POINTL{160, 200};
  const std::u16string text = u"\u3042A";
  StringObject string(glyphs, text, 932, SO_HORIZONTAL, RECTL{100, 100, 1000, 300});
  GlyphRunState state{};
  state.accelFlags = SO_HORIZONTAL;
  state.fontIndex = state.metricsIndex = 1;
  state.useDeviceFont = state.matched = 1;
  font_.flFontType = FO_TYPE_TRUETYPE;
  std::vector<BYTE> flags(2, 0);
  EXPECT_EQ(TextOutResidentRun(device_.get(), 2, text.data(), &state, string.Object()->pgp, &font_,
                               string.Object()->rclBkGround, string.Object(), nullptr, kSubstituteDoubleByteOnly, 0,
                               flags.data()),
            1u);
  EXPECT_EQ(flags, (std::vector<BYTE>{1, 0}));
}

}  // namespace
