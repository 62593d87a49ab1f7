// Whole text jobs in TrueType faces through printhost: the job's soft fonts read back from its
// stream. A 100-page document sends its font once and each glyph once; the stream stays well
// formed.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/scoped_env.h"
#include "support/soft_font_reader.h"
#include "support/test_machine.h"

namespace {

using namespace testing_support;

class SoftFontJobTest : public InstalledPrinthostTest {
 protected:
  // Prints `text` in `face`; the job's bytes.
  std::string PrintText(const std::string& text, const std::string& face, const char* codePage = nullptr) {
    ScopedEnv acp("PRINTHOST_ACP", codePage);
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

// FreeType's copy of a table of face `index` of a file.
std::string FaceTable(const char* path, long index, const char* tag, std::string* family = nullptr) {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  FT_Face face = nullptr;
  if (FT_New_Face(library, path, index, &face) != 0) return {};
  if (family != nullptr) *family = face->family_name;
  const FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
  FT_ULong length = 0;
  std::string data;
  if (FT_Load_Sfnt_Table(face, t, 0, nullptr, &length) == 0) {
    data.resize(length);
    FT_Load_Sfnt_Table(face, t, 0, reinterpret_cast<FT_Byte*>(data.data()), &length);
  }
  FT_Done_Face(face);
  return data;
}

// A face of a TrueType collection on a Chinese system: a double-byte scalable font whose global
// data are the tables of that face's font of the collection, not of the collection's first font.
TEST_F(SoftFontJobTest, CollectionFaceOnAChineseSystem) {
  constexpr char kCollection[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
  std::string family;
  long index = 0;
  for (long i = 0; i < 4; ++i) {
    FaceTable(kCollection, i, "head", &family);
    if (family == "WenQuanYi Zen Hei Sharp") {
      index = i;
      break;
    }
  }
  ASSERT_EQ(family, "WenQuanYi Zen Hei Sharp");
  ASSERT_NE(index, 0);
  const std::string job = PrintText("\xe4\xb8\xad\xe6\x96\x87 abc\n", family, "936");
  const SoftFontStream s = ReadSoftFonts(TokenizeStream(job));
  EXPECT_TRUE(s.problems.empty()) << s.problems.front();
  ASSERT_EQ(s.headers.size(), 1u);
  EXPECT_EQ(s.headers[0].format, 16);
  ASSERT_GE(s.headers[0].segments.size(), 2u);
  std::string problem;
  const auto tables = ReadGlobalTrueTypeData(s.headers[0].segments[1].data, &problem);
  EXPECT_EQ(problem, "");
  EXPECT_GT(tables.size(), 4u);
  for (const auto& t : tables)
    if (t.tag != "gdir") { EXPECT_EQ(t.data, FaceTable(kCollection, index, t.tag.c_str())) << t.tag; }
  std::set<long> codes;
  for (const auto& c : s.characters) codes.insert(c.code);
  EXPECT_TRUE(codes.count(0xD6D0));  // the first character in GB2312
  EXPECT_TRUE(codes.count('a'));
}

// A vertical face on a Japanese system: a double-byte scalable font printed in vertical labels.
TEST_F(SoftFontJobTest, VerticalFaceOnAJapaneseSystem) {
  const std::string job = PrintText("\xe3\x80\x81\xe3\x81\x82\n", "@IPAGothic", "932");
  const auto tokens = TokenizeStream(job);
  const SoftFontStream s = ReadSoftFonts(tokens);
  EXPECT_TRUE(s.problems.empty()) << s.problems.front();
  ASSERT_EQ(s.headers.size(), 1u);
  EXPECT_EQ(s.headers[0].format, 16);
  EXPECT_EQ(s.headers[0].fontName, "@IPAGothic");
  EXPECT_EQ(CountTokens(tokens, "HPGL:LM3"), 1u);
  std::set<long> codes;
  for (const auto& c : s.characters) codes.insert(c.code);
  EXPECT_EQ(codes, (std::set<long>{0x8141, 0x82A0}));
}

}  // namespace
