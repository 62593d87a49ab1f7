// Text through DrvTextOut on a printer DC of the installed driver, read back from the job's bytes:
// which strings print in the printer's resident fonts (the font selection "SD" with its PCL twin,
// then each glyph as PCL text at its cursor position or as an HP-GL/2 label), and which are left
// to the soft-font and bitmap routes. Device fonts, TrueType faces the substitution table maps,
// TrueType text with printer fonts switched off, rotations, the system code page, Cyrillic text,
// the code page 1252 characters above 0x7F, control bytes, and document text that looks like
// printer commands.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "installed_devmode.h"
#include "model/job_data.h"
#include "renderer_only.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/scoped_env.h"
#include "support/test_machine.h"

namespace {

using namespace testing_support;
using e2e_test::kColourPrinter;
using Tokens = std::vector<StreamToken>;

constexpr char16_t kJobFile[] = u"C:\\job.prn";
constexpr int kFontSubstitutions = 10100;  // job-data escape of the substitution table

// 0-based places of resident fonts in the colour model's directory.
constexpr LONG kHelvetica = 25;  // typeface 24580
constexpr LONG kCourier = 57;    // typeface 4099

struct Substitution {
  std::u16string face;
  LONG index;
};

// A glyph as the job prints it: as PCL text at a cursor position, or as a label at a pen
// position (HP-GL/2 units, y up), and its bytes.
struct PrintedGlyph {
  bool label = false;
  long x = 0, y = 0;
  std::string bytes;
};

// The typeface of an "SD" selection (its parameter 7), 0 when it has none: soft fonts are
// selected without one.
long SelectedTypeface(const std::string& sd) {
  const size_t at = sd.find(",7,");
  return at == std::string::npos ? 0 : std::stol(sd.substr(at + 3));
}

// The glyphs printed in resident fonts: those after an "SD" of a resident typeface, up to the
// next selection of another kind (a soft font's "SD" or its PCL selection by id).
std::vector<PrintedGlyph> PrintedGlyphs(const Tokens& tokens) {
  std::vector<PrintedGlyph> out;
  long cx = 0, cy = 0, px = 0, py = 0;
  bool resident = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const StreamToken& t = tokens[i];
    if (t.kind == TokenKind::kHpgl && t.mnemonic == "SD") resident = SelectedTypeface(t.text) != 0;
    if (t.kind == TokenKind::kPcl && t.prefix == "\x1b(" && t.letter == 'X') resident = false;
    if (!resident) continue;
    if (t.kind == TokenKind::kPcl && t.prefix == "\x1b*p") {
      if (t.letter == 'X') cx = t.Number();
      if (t.letter == 'Y') {
        cy = t.Number();
        if (i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::kBytes && tokens[i + 1].context == StreamContext::kPcl)
          out.push_back({false, cx, cy, tokens[i + 1].text});
      }
    } else if (t.kind == TokenKind::kHpgl && t.mnemonic == "PU") {
      if (sscanf(t.text.c_str(), "%ld,%ld", &px, &py) != 2) px = py = 0;
    } else if (t.kind == TokenKind::kHpgl && t.mnemonic == "LB") {
      out.push_back({true, px, py, t.payload});
    }
  }
  return out;
}

std::string Text(const std::vector<PrintedGlyph>& glyphs) {
  std::string s;
  for (const PrintedGlyph& g : glyphs) s += g.bytes;
  return s;
}

std::vector<std::string> Shown(const Tokens& tokens, const std::string& mnemonic) {
  std::vector<std::string> out;
  for (const StreamToken& t : tokens)
    if (t.kind == TokenKind::kHpgl && t.mnemonic == mnemonic) out.push_back(t.text);
  return out;
}

// The "SD" selections of resident fonts.
std::vector<std::string> ResidentSelections(const Tokens& tokens) {
  std::vector<std::string> out;
  for (const std::string& sd : Shown(tokens, "SD"))
    if (SelectedTypeface(sd) != 0) out.push_back(sd);
  return out;
}

// The PCL font selection commands (ESC( and ESC(s groups) as rendered.
std::vector<std::string> PclFontSelection(const Tokens& tokens) {
  std::vector<std::string> out;
  for (const StreamToken& t : tokens)
    if (t.kind == TokenKind::kPcl && (t.prefix == "\x1b(" || t.prefix == "\x1b(s")) out.push_back(RenderToken(t));
  return out;
}

HFONT Font(const char16_t* face, int height, int escapement = 0, bool underline = false) {
  LOGFONTW lf{};
  lf.lfUnderline = underline;
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfEscapement = lf.lfOrientation = escapement;
  std::u16string name(face);
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

class TextRoutesTest : public InstalledPrinthostTest {
 protected:
  // The test hands the renderer its substitution table itself.
  e2e_test::RendererOnly rendererOnly_;

  // One page: `text` at (600, 1000) in the face at the height (its em in dots when negative),
  // with the substitutions sent as job data. Returns the job's tokens.
  Tokens Print(const char16_t* face, const std::u16string& text, const std::vector<Substitution>& substitutions = {},
               const std::function<void(DriverDevmode&)>& change = nullptr, int escapement = 0, int height = -100,
               bool underline = false, UINT options = 0) {
    const DriverDevmode devmode = e2e_test::InstalledJobDevmode(change);
    HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &devmode.Public);
    EXPECT_NE(dc, nullptr);
    if (!dc) return {};
    DOCINFOW info{sizeof info, u"text", kJobFile, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    EXPECT_GT(StartPage(dc), 0);
    if (!substitutions.empty()) {
      std::vector<FontSubstitutionRecord> records(substitutions.size());
      for (size_t i = 0; i < substitutions.size(); ++i) {
        std::memset(&records[i], 0, sizeof records[i]);
        std::copy(substitutions[i].face.begin(), substitutions[i].face.end(), records[i].faceName);
        records[i].deviceFontIndex = substitutions[i].index;
      }
      EXPECT_EQ(ExtEscape(dc, kFontSubstitutions, static_cast<int>(records.size() * sizeof(FontSubstitutionRecord)),
                          reinterpret_cast<LPCSTR>(records.data()), 0, nullptr),
                1);
    }
    HFONT font = Font(face, height, escapement, underline);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, RGB(255, 255, 0));
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    const RECT box{550, 850, 1500, 1100};
    ExtTextOutW(dc, 600, 1000, options, &box, text.data(), static_cast<UINT>(text.size()), nullptr);
    SelectObject(dc, old);
    DeleteObject(font);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    return TokenizeStream(TestMachine::TakeFile(machine_.host("job.prn")));
  }
};

void UsePrinterFonts(DriverDevmode& d, bool on) { d.Private.UsePrinterFont = on ? 1 : 0; }

// The routes of a string, case by case: whether it prints in a resident font, with which "SD",
// and the bytes its glyphs print (as PCL text or labels).
TEST_F(TextRoutesTest, EachStringTakesTheRouteItsFontAllows) {
  struct Case {
    const char* what;
    const char16_t* face;
    std::u16string text;
    std::vector<Substitution> substitutions;
    bool printerFonts;
    int escapement;
    const char* acp;          // the system code page, NULL for 1252
    SHORT offsetX;            // the user's print-position offset
    std::string sd;           // the resident-font selection, "" for none
    std::string printed;      // the bytes printed in the resident font
    bool labels;              // the glyphs go as labels (else as PCL text)
  };
  const std::string kCourier12 = "1,629,2,0,3,10,5,0,6,0,7,4099";
  const Case cases[] = {
      {"a device font", u"Courier", u"Hi!", {}, true, 0, nullptr, 0, kCourier12, "Hi!", false},
      {"a blank is counted but never sent", u"Courier", u"a b", {}, true, 0, nullptr, 0, kCourier12, "ab", false},
      {"a substituted TrueType face", u"DejaVu Sans", u"Abc", {{u"DejaVu Sans", kHelvetica}}, true, 0, nullptr, 0,
       "1,629,2,1,4,12,5,0,6,0,7,24580", "Abc", false},
      {"a TrueType face with printer fonts off", u"DejaVu Sans", u"Abc", {{u"DejaVu Sans", kHelvetica}}, false, 0,
       nullptr, 0, "", "", false},
      {"a TrueType face without a substitute", u"DejaVu Sans", u"Abc", {{u"Liberation Sans", kHelvetica}}, true, 0,
       nullptr, 0, "", "", false},
      {"a device font turned by 45 degrees", u"Courier", u"Hi", {}, true, 450, nullptr, 0, kCourier12, "Hi", true},
      {"a substituted face turned by 45 degrees", u"DejaVu Sans", u"Abc", {{u"DejaVu Sans", kHelvetica}}, true, 450,
       nullptr, 0, "", "", false},
      {"a system code page no symbol set holds", u"Courier", u"Hi", {}, true, 0, "874", 0, "", "", false},
      {"Cyrillic text in a typeface that holds 9R", u"DejaVu Sans", u"Da", {{u"DejaVu Sans", kCourier}}, true, 0,
       "1251", 0, "1,306,2,0,3,*,5,0,6,0,7,4099", "Da", false},
      {"Cyrillic text in a typeface without 9R", u"DejaVu Sans", u"Da", {{u"DejaVu Sans", kHelvetica}}, true, 0,
       "1251", 0, "1,306,2,1,4,12,5,0,6,0,7,24580", "", false},
      {"circumflex and tilde of code page 1252", u"Courier", u"\u02C6\u02DC", {}, true, 0, nullptr, 0, kCourier12,
       "\x88\x98", false},
      {"a control byte in a device font", u"Courier", u"a\x01", {}, true, 0, nullptr, 0, kCourier12, "a\x01", false},
      {"a print-position offset: labels only", u"Courier", u"Hi", {}, true, 0, nullptr, 10, kCourier12, "Hi", true},
      {"a control byte in a substituted face", u"DejaVu Sans", u"a\x01", {{u"DejaVu Sans", kHelvetica}}, true, 0,
       nullptr, 0, "1,629,2,1,4,12,5,0,6,0,7,24580", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv acp("PRINTHOST_ACP", c.acp);
    const Tokens tokens = Print(c.face, c.text, c.substitutions,
                                [&](DriverDevmode& d) {
                                  UsePrinterFonts(d, c.printerFonts);
                                  d.Private.OffsetX = c.offsetX;
                                },
                                c.escapement);
    const std::vector<std::string> sd = ResidentSelections(tokens);
    if (c.sd.empty()) {
      EXPECT_TRUE(sd.empty()) << sd.front();
    } else {
      ASSERT_EQ(sd.size(), 1u);
      // A '*' stands for the pitch, which a substituted face takes from its own average width.
      const size_t star = c.sd.find('*');
      if (star == std::string::npos) {
        EXPECT_EQ(sd[0], c.sd);
      } else {
        EXPECT_EQ(sd[0].substr(0, star), c.sd.substr(0, star));
        EXPECT_EQ(sd[0].substr(sd[0].find(',', star)), c.sd.substr(star + 1));
      }
    }
    const std::vector<PrintedGlyph> glyphs = PrintedGlyphs(tokens);
    EXPECT_EQ(ShowBytes(Text(glyphs)), ShowBytes(c.printed));
    for (const PrintedGlyph& g : glyphs) {
      // A control byte cannot go as PCL text; everything else goes as labels only when turned.
      const bool label = c.labels || static_cast<unsigned char>(g.bytes[0]) < 0x20;
      EXPECT_EQ(g.label, label) << ShowBytes(g.bytes);
    }
    if (!c.printed.empty()) { EXPECT_TRUE(BrokenTokens(tokens).empty()); }
  }
}

// A 12-point Courier (100-dot em at 600 dpi): the HP-GL/2 selection, then the same font for PCL
// text (symbol set, then spacing, pitch, style, weight and typeface); the glyphs at the pen
// positions GDI laid out, 60 dots apart on one baseline; a second string in the same font selects
// nothing again.
TEST_F(TextRoutesTest, DeviceFontSelectionAndGlyphPositions) {
  const Tokens tokens = Print(u"Courier", u"Hello");
  const std::vector<std::string> sb = Shown(tokens, "SB");
  ASSERT_FALSE(sb.empty());
  EXPECT_EQ(sb.back(), "1");  // scalable and bitmap fonts may be selected
  EXPECT_EQ(PclFontSelection(tokens),
            (std::vector<std::string>{"ESC(19U", "ESC(s0P", "ESC(s10H", "ESC(s0S", "ESC(s0B", "ESC(s4099T"}));
  EXPECT_EQ(Shown(tokens, "MC"), std::vector<std::string>{"1,184"});
  const std::vector<PrintedGlyph> glyphs = PrintedGlyphs(tokens);
  ASSERT_EQ(glyphs.size(), 5u);
  for (size_t i = 1; i < glyphs.size(); ++i) {
    EXPECT_EQ(glyphs[i].x - glyphs[i - 1].x, 60) << i;
    EXPECT_EQ(glyphs[i].y, glyphs[0].y);
  }
}

// The opaque rectangle behind a string and its underline are filled around the glyphs: the
// background before the first glyph, the underline after the last, each one rectangle fill.
TEST_F(TextRoutesTest, OpaqueBackgroundAndUnderlineAreFilled) {
  const Tokens plain = Print(u"Courier", u"Hi");
  const Tokens filled = Print(u"Courier", u"Hi", {}, nullptr, 0, -100, true, ETO_OPAQUE);
  const size_t plainFills = Shown(plain, "RR").size() + Shown(plain, "RA").size();
  const size_t fills = Shown(filled, "RR").size() + Shown(filled, "RA").size();
  EXPECT_EQ(fills, plainFills + 2);
  EXPECT_EQ(Text(PrintedGlyphs(filled)), "Hi");
  EXPECT_TRUE(BrokenTokens(filled).empty());
}

// A string a resident font prints only in part (a control byte of a substituted face) leaves the
// rest to the other routes: its opaque box is filled once, before the glyphs, never again over
// those the resident font printed.
TEST_F(TextRoutesTest, OpaqueBoxIsNotFilledAgainOverPrintedGlyphs) {
  const Tokens tokens = Print(u"C059", u"ab\x01", {{u"C059", kHelvetica}}, nullptr, 0, -100, false, ETO_OPAQUE);
  EXPECT_EQ(Text(PrintedGlyphs(tokens)), "ab");
  EXPECT_EQ(Shown(tokens, "RR").size() + Shown(tokens, "RA").size(), 1u);
  EXPECT_TRUE(BrokenTokens(tokens).empty());
}

// A label direction for turned text: a quarter turn is "DI0,1", 45 degrees two equal fixed-point
// components; text along the x axis sends none but the page's "DI;".
TEST_F(TextRoutesTest, TurnedTextSendsItsLabelDirection) {
  const std::vector<std::string> up = Shown(Print(u"Courier", u"Up", {}, nullptr, 900), "DI");
  EXPECT_NE(std::find(up.begin(), up.end(), "0,1"), up.end());
  const std::vector<std::string> slanted = Shown(Print(u"Courier", u"Up", {}, nullptr, 450), "DI");
  ASSERT_FALSE(slanted.empty());
  const std::string last = slanted.back();
  const size_t comma = last.find(',');
  ASSERT_NE(comma, std::string::npos) << last;
  EXPECT_EQ(last.substr(0, comma), last.substr(comma + 1));
  EXPECT_GT(std::stod(last.substr(0, comma)), 0.0);
}

// Substitution records come from the job data: indexes outside the font table (above it, below
// -1, the top-bit form of a vertical face on a horizontal one) are no substitute, and the string
// is left to the other routes; the first record of the face decides.
TEST_F(TextRoutesTest, SubstitutionIndexesOutsideTheTableAreNoSubstitute) {
  for (LONG index : {LONG{85}, LONG{9999}, LONG{-2}, LONG{INT32_MIN}, LONG{0x7FFFFFFF}}) {
    SCOPED_TRACE(index);
    const Tokens tokens = Print(u"DejaVu Sans", u"Abc", {{u"DejaVu Sans", index}, {u"DejaVu Sans", kHelvetica}});
    EXPECT_TRUE(ResidentSelections(tokens).empty());
    EXPECT_TRUE(PrintedGlyphs(tokens).empty());
  }
  // A skipped record (-1) lets the next one decide.
  const Tokens tokens = Print(u"DejaVu Sans", u"Abc", {{u"DejaVu Sans", -1}, {u"DejaVu Sans", kHelvetica}});
  EXPECT_EQ(ResidentSelections(tokens), std::vector<std::string>{"1,629,2,1,4,12,5,0,6,0,7,24580"});
}

// Document text that looks like printer commands (ESC, a universal exit, PJL lines, the label
// terminator) never ends or breaks the job: in a device font and in a substituted face the job
// keeps one universal exit at each end, its PJL lines stay in the header and the trailer, no
// token is broken, and neither ESC nor ETX reaches a label or PCL text.
TEST_F(TextRoutesTest, TextThatLooksLikeCommandsStaysText) {
  const std::u16string hostile = u"a\x1b%-12345X@PJL ENTER LANGUAGE=PCL\n\x1b" u"E\x03IN;\x1b%0A@PJL EOJ\r\nz";
  const Tokens clean = Print(u"Courier", u"az");
  for (const auto& [face, substitutions] :
       {std::pair<const char16_t*, std::vector<Substitution>>{u"Courier", {}},
        {u"DejaVu Sans", {{u"DejaVu Sans", kHelvetica}}}}) {
    SCOPED_TRACE(std::string(face, face + std::char_traits<char16_t>::length(face)));
    const Tokens tokens = Print(face, hostile, substitutions);
    EXPECT_TRUE(BrokenTokens(tokens).empty()) << BrokenTokens(tokens).front();
    EXPECT_EQ(TokensOfKind(tokens, TokenKind::kUel).size(), TokensOfKind(clean, TokenKind::kUel).size());
    EXPECT_EQ(PjlLines(tokens), PjlLines(clean));
    EXPECT_EQ(CountTokens(tokens, "ESCE"), CountTokens(clean, "ESCE"));
    EXPECT_TRUE(Shown(tokens, "IN").size() == Shown(clean, "IN").size());
    const std::string printed = Text(PrintedGlyphs(tokens));
    EXPECT_EQ(printed.find('\x1b'), std::string::npos) << ShowBytes(printed);
    EXPECT_EQ(printed.find('\x03'), std::string::npos) << ShowBytes(printed);
    EXPECT_NE(printed.find("@PJL"), std::string::npos) << ShowBytes(printed);  // printed as the text it is
    EXPECT_EQ(tokens.back().kind, TokenKind::kUel);
  }
}

}  // namespace
