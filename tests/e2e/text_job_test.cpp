// Text files printed by `printhost print FILE.txt` through the installed driver, read back with
// the stream tokenizer: the font selection of each font and size (printer fonts by name, and
// TrueType faces the printer's substitution table maps to printer fonts), the glyphs at the
// positions GDI laid the lines out, the pages a long text and a form feed make, and the symbol
// set of the system code page, double-byte ones included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/scoped_env.h"
#include "support/test_machine.h"

namespace {

using namespace testing_support;
using Tokens = std::vector<StreamToken>;

struct Glyph {
  long x = 0, y = 0;
  std::string bytes;
};

// The glyphs printed as PCL text, in order.
std::vector<Glyph> PclGlyphs(const Tokens& tokens) {
  std::vector<Glyph> out;
  long x = 0;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const StreamToken& t = tokens[i];
    if (t.kind != TokenKind::kPcl || t.prefix != "\x1b*p") continue;
    if (t.letter == 'X') x = t.Number();
    if (t.letter == 'Y' && tokens[i + 1].kind == TokenKind::kBytes && tokens[i + 1].context == StreamContext::kPcl)
      out.push_back({x, t.Number(), tokens[i + 1].text});
  }
  return out;
}

std::vector<std::string> Selections(const Tokens& tokens) {
  std::vector<std::string> out;
  for (const StreamToken& t : tokens)
    if (t.kind == TokenKind::kHpgl && t.mnemonic == "SD") out.push_back(t.text);
  return out;
}

class TextJobTest : public InstalledPrinthostTest {
 protected:
  // Prints `text` with the options; the job's tokens, and the pages printhost reported in *pages.
  Tokens PrintText(const std::string& text, const std::vector<std::string>& options, std::string* err = nullptr) {
    const std::string file = scratch_ + "/document.txt";
    EXPECT_TRUE(TestMachine::WriteFile(file, text));
    std::vector<std::string> args = {"print", file, "-o", scratch_ + "/job.prn"};
    args.insert(args.end(), options.begin(), options.end());
    const HostRun run = RunPrinthost(machine_.root(), args, scratch_);
    EXPECT_EQ(run.status, 0) << run.err;
    if (err) *err = run.err;
    return TokenizeStream(TestMachine::ReadFile(scratch_ + "/job.prn"));
  }
};

// Each font and size selects its printer font once, and the first line's glyphs follow GDI's
// layout on one baseline: a fixed pitch advances by its pitch, a proportional font by the widths
// of its characters; the next line lies one line height lower.
TEST_F(TextJobTest, TextPrintsInItsFontAndSize) {
  struct Case {
    const char* font;
    const char* size;
    std::string sd;
    long advance;  // of every glyph of a fixed pitch, 0 for proportional fonts
  };
  const Case cases[] = {
      {"Courier", "12", "1,629,2,0,3,10,5,0,6,0,7,4099", 60},
      // The blank's advance scaled in 28.4 steps: 119 dots for 120, pitch 600 / 119.
      {"Courier", "24", "1,629,2,0,3,5.039,5,0,6,0,7,4099", 120},
      {"CG Times", "12", "1,629,2,1,4,12,5,0,6,0,7,4101", 0},
      {"Univers", "18", "1,629,2,1,4,18,5,0,6,0,7,4148", 0},
      {"Courier New", "12", "1,629,2,0,3,10,5,0,6,0,7,4099", 60},  // substituted by Courier
      {"Arial", "12", "1,629,2,1,4,12,5,0,6,0,7,16602", 0},        // by its printer look-alike
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.size);
    const Tokens tokens = PrintText("MMMM iiii\nsecond line\n", {"--font", c.font, "--size", c.size});
    EXPECT_EQ(Selections(tokens), std::vector<std::string>{c.sd});
    EXPECT_TRUE(BrokenTokens(tokens).empty());
    for (const std::string& shown : PclFontCommandsInHpgl(tokens)) ADD_FAILURE() << shown;
    const std::vector<Glyph> glyphs = PclGlyphs(tokens);
    ASSERT_EQ(glyphs.size(), 18u);  // the blanks are not sent
    std::string printed;
    for (const Glyph& g : glyphs) printed += g.bytes;
    EXPECT_EQ(printed, "MMMMiiiisecondline");
    for (size_t i = 1; i < 8; ++i) {
      EXPECT_EQ(glyphs[i].y, glyphs[0].y);
      const long step = glyphs[i].x - glyphs[i - 1].x;
      if (c.advance != 0) EXPECT_EQ(step, i == 4 ? 2 * c.advance : c.advance) << i;
      else EXPECT_GT(step, 0) << i;
    }
    if (c.advance == 0) { EXPECT_GT(glyphs[1].x - glyphs[0].x, glyphs[6].x - glyphs[5].x); }  // M is wider than i
    EXPECT_EQ(glyphs[8].x, glyphs[0].x);
    EXPECT_GT(glyphs[8].y, glyphs[0].y);
  }
}

// A face the printer has no font for goes as a soft font, selected for the PCL text in PCL after
// the label font's SD and FI, so that the glyphs print in it and not in the font before.
TEST_F(TextJobTest, SoftFontTextSelectsItsFontInPcl) {
  const Tokens tokens = PrintText("Hello world\n", {"--font", "DejaVu Sans", "--size", "12"});
  const size_t select = FindPcl(tokens, "ESC(", 'X');
  ASSERT_NE(select, std::string::npos);
  EXPECT_EQ(tokens[select].context, StreamContext::kPcl);
  for (const std::string& shown : PclFontCommandsInHpgl(tokens)) ADD_FAILURE() << shown;
}

// A long text fills page after page with the same lines per page; a form feed starts a new page.
TEST_F(TextJobTest, LongTextsAndFormFeedsMakePages) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "line " + std::to_string(i) + "\n";
  std::string err;
  const Tokens tokens = PrintText(text, {"--font", "Courier", "--size", "12"}, &err);
  const size_t pages = TokensOfKind(tokens, TokenKind::kFormFeed).size();
  EXPECT_GE(pages, 2u);
  EXPECT_NE(err.find("page " + std::to_string(pages) + " of " + std::to_string(pages)), std::string::npos) << err;

  const Tokens fed = PrintText("first page\fsecond page\n", {"--font", "Courier"});
  EXPECT_EQ(TokensOfKind(fed, TokenKind::kFormFeed).size(), 2u);
  const std::vector<Glyph> glyphs = PclGlyphs(fed);
  ASSERT_EQ(glyphs.size(), 19u);
  EXPECT_EQ(glyphs[9].y, glyphs[0].y);  // "second" starts at the top of its page
}

// The system code page gives the printer fonts' symbol set: Latin 2 (9E), Cyrillic (9R), Turkish
// (5T), Japanese (19K), simplified Chinese (18C), and Unicode (19U) for Korean and traditional
// Chinese; on the double-byte systems the Latin letters print in the printer font and the kana
// are left to the soft-font and bitmap routes.
TEST_F(TextJobTest, TheSystemCodePageGivesTheSymbolSet) {
  struct Case {
    const char* acp;
    int symbolSet;
  };
  const Case cases[] = {{"1250", 293}, {"1251", 306}, {"1254", 180}, {"932", 619},
                        {"936", 579},  {"949", 629},  {"950", 629}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.acp);
    ScopedEnv acp("PRINTHOST_ACP", c.acp);
    const Tokens tokens = PrintText("ab \xE3\x81\x82\xE3\x81\x84\n", {"--font", "Courier", "--size", "12"});
    const std::vector<std::string> sd = Selections(tokens);
    ASSERT_FALSE(sd.empty());
    EXPECT_EQ(sd.front(), "1," + std::to_string(c.symbolSet) + ",2,0,3,10,5,0,6,0,7,4099");
    std::string printed;
    for (const Glyph& g : PclGlyphs(tokens)) printed += g.bytes;
    EXPECT_EQ(printed.substr(0, 2), "ab");
    EXPECT_TRUE(BrokenTokens(tokens).empty());
  }
}

}  // namespace
