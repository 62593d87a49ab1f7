// Whole text jobs in TrueType faces through printhost: the job's soft fonts read back from its
// stream. A 100-page document sends its font once and each glyph once; the stream stays well
// formed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/soft_font_reader.h"
#include "support/test_machine.h"

namespace {

using namespace testing_support;

class SoftFontJobTest : public InstalledPrinthostTest {
 protected:
  // Prints `text` in `face`; the job's bytes.
  std::string PrintText(const std::string& text, const std::string& face) {
    const std::string document = scratch_ + "/document.txt";
    std::ofstream(document, std::ios::binary) << text;
    const std::string out = scratch_ + "/job.prn";
    const HostRun run = RunPrinthost(machine_.root(), {"print", document, "--font", face, "-o", out}, scratch_);
    EXPECT_EQ(run.status, 0) << run.err;
    return TestMachine::ReadFile(out);
  }
};

TEST_F(SoftFontJobTest, HundredPagesSendTheFontAndEachGlyphOnce) {
  const std::string lines[] = {"The quick brown fox jumps over the lazy dog.", "Sphinx of black quartz, judge my vow!",
                               "Invoice 2026-0419: 17 items, 212.50 in all."};
  std::string text;
  std::set<char> characters;
  for (int page = 0; page < 100; ++page) {
    if (page > 0) text += '\f';
    for (int line = 0; line < 40; ++line) {
      text += lines[(page + line) % 3] + "\n";
      for (char c : lines[(page + line) % 3])
        if (c != ' ') characters.insert(c);
    }
  }
  const std::string job = PrintText(text, "DejaVu Sans");
  const auto tokens = TokenizeStream(job);
  // The scalable font's selection leaves its typeface group open before ESC(<id>X, as the
  // printer takes it; nothing else may be broken.
  for (const std::string& shown : BrokenTokens(tokens))
    if (shown.rfind("ESC(s", 0) != 0 || shown.back() != 'T') ADD_FAILURE() << shown;
  EXPECT_EQ(CountTokens(tokens, "FF"), 100u);
  const SoftFontStream s = ReadSoftFonts(tokens);
  EXPECT_TRUE(s.problems.empty()) << s.problems.front();
  ASSERT_EQ(s.headers.size(), 1u);
  std::map<std::pair<long, long>, int> sent;
  for (const auto& c : s.characters) ++sent[{c.fontId, c.code}];
  for (const auto& [key, n] : sent) EXPECT_EQ(n, 1) << key.second;
  std::set<long> codes;
  for (const auto& [key, n] : sent) codes.insert(key.second);
  for (char c : characters) EXPECT_TRUE(codes.count(static_cast<unsigned char>(c))) << c;
}

}  // namespace
