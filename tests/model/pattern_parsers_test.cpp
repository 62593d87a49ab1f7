// Pattern values of the printer description: source-type allow masks, finisher and input-tray
// patterns, with their fault rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model_paper_data.h"
#include "model/pattern_parsers.h"

namespace {

enum class Pattern { kSourceType, kFinisher, kIntray };

struct PatternCase {
  const char* name;
  Pattern pattern;
  std::u16string text;
  DWORD mask;
};

std::vector<PatternCase> Cases() {
  const std::u16string builtIn = DEFAULT_SOURCE_TYPE_PATTERN;
  return {
      // The built-in text ends inside its ejection group, which therefore allows every ejection.
      {"built-in source pattern", Pattern::kSourceType, builtIn, 0xAF5F0000},
      {"tray 1 and M", Pattern::kSourceType, u"TRAY.1_____M__", 0xD},
      {"letters in either case", Pattern::kSourceType, u"tray.12___a___", 0x83},
      {"stacker with a wrong second position", Pattern::kSourceType, u"STK.UX", 0x3000},
      {"finisher group", Pattern::kSourceType, u"FIN._D", 0x8000},
      {"every tray and every ejection", Pattern::kSourceType,
       u"TRAY.12345AMDF + EJS22344L22344SD", 0xAF5F03FF},
      {"ejection group with only stapling", Pattern::kSourceType, u"EJS_____L_____S_", 0x20000000},
      {"ejection fault drops earlier bits only", Pattern::kSourceType,
       u"TRAY.1________ EJS_____X + TRAY._2_______", 0xAF5F0002},
      {"tray group cut short by the end", Pattern::kSourceType, u"TRAY.1", 0xFF},
      {"tray header misspelt", Pattern::kSourceType, u"TRAX.1________", 0xFF},
      {"quotes are passed over", Pattern::kSourceType, u"\"TRAY.1________\" STK.U_", 0x1001},
      {"comma ends the pattern", Pattern::kSourceType, u"TRAY.1________,STK.UD", 0x1},
      {"semicolon ends the pattern", Pattern::kSourceType, u"TRAY.1________;STK.UD", 0x1},
      {"characters outside groups are skipped", Pattern::kSourceType, u"xyz + STK.U_ ++", 0x1000},
      {"empty source pattern", Pattern::kSourceType, u"", 0},
      // Finisher patterns.
      {"built-in finisher pattern", Pattern::kFinisher, u"PUNCH.2____ + TRAY.___45", 0x1801},
      {"punch 2 and 2", Pattern::kFinisher, u"PUNCH.22___", 0x3},
      {"wrong punch position then a tray", Pattern::kFinisher, u"PUNCH.2x___ + TRAY.1____", 0x103},
      {"tray 1 only", Pattern::kFinisher, u"TRAY.1____", 0x100},
      {"wrong tray position", Pattern::kFinisher, u"TRAY.1x", 0x1B00},
      {"finisher stops at a semicolon", Pattern::kFinisher, u"TRAY.1____;PUNCH.22344", 0x100},
      {"empty finisher pattern", Pattern::kFinisher, u"", 0},
      // Input-tray patterns.
      {"built-in input trays", Pattern::kIntray, u"TRAY.________", 0},
      {"trays 1, 2 and M", Pattern::kIntray, u"TRAY.12___M__", 0x23},
      {"one wrong character", Pattern::kIntray, u"TRAY.12__x___", 0},
      {"tray 5, E and D", Pattern::kIntray, u"tray.____5_ed", 0x8050},
      {"a later group adds its bits again", Pattern::kIntray,
       u"TRAY.1_______ TRAY.x TRAY._2______", 0x2},
      {"input trays stop at a semicolon", Pattern::kIntray, u"TRAY.1_______;TRAY._2______", 0x1},
  };
}

TEST(PatternParsers, TableOfCases) {
  for (const PatternCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::vector<WCHAR> buffer(c.text.begin(), c.text.end());
    buffer.push_back(0);
    LPWSTR cursor = buffer.data();
    DWORD mask = 0;
    switch (c.pattern) {
      case Pattern::kSourceType: mask = ParseSourceTypePattern(cursor); break;
      case Pattern::kFinisher: mask = ParseFinisherPattern(cursor); break;
      case Pattern::kIntray: mask = ParseIntrayPattern(cursor); break;
    }
    EXPECT_EQ(c.mask, mask) << std::hex << "0x" << mask;
    // The scan never leaves the value.
    EXPECT_LE(cursor, buffer.data() + c.text.size());
  }
}

}  // namespace
