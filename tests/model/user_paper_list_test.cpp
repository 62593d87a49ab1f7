// The user-defined and long-paper lists of KELV.INI: reading the sections, every query
// operation, the import of the sample printer's presets, the rewrite by the paper dialogs, the
// reload by "UpdateNo", a second process that reads and writes the same file, and files that
// someone has written by hand.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "model/model_queries.h"
#include "model/sample_models.h"
#include "model/settings_file.h"
#include "model/user_paper_list.h"

namespace {

using sample_models::Narrow;
using sample_models::Wide;
using testing_support::kSampleColourModel;
using testing_support::kSampleSmallModel;
using testing_support::TestMachine;

// Text of a profile file, as one string of ASCII lines (UTF-16 files decoded).
std::string FileText(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      unsigned c = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
      text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return text;
  }
  return bytes;
}

// The lines of one section of a profile text, CR LF removed.
std::vector<std::string> SectionLines(const std::string& text, const std::string& section) {
  std::vector<std::string> lines;
  bool inside = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') inside = (line == "[" + section + "]");
    else if (inside && !line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Name(const WCHAR* name) { return Narrow(name); }

class UserPapers : public sample_models::SampleMachine {
 protected:
  void SetUp() override {
    SampleMachine::SetUp();
    if (HasFatalFailure()) return;
    LoadModels();
  }

  ModelInfo* Colour() { return GetModelInfo(kSampleColourModel); }
  ModelInfo* Small() { return GetModelInfo(kSampleSmallModel); }

  std::string Settings() { return FileText(TestMachine::ReadFile(machine_.host(sample_models::kSettingsFile))); }
  std::vector<std::string> Section(const char* name) { return SectionLines(Settings(), name); }

  // Every entry of a list, filter flags and operation 7.
  std::vector<UserPaperEntry> UserEntries(int flags = PAPER_QUERY_ALL, const ModelInfo* info = nullptr) {
    if (info == nullptr) info = Colour();
    WORD count = 0;
    if (QueryUserPaperList(info, PAPER_QUERY_COUNT, &count, 0, NULL) == -1) return {};
    std::vector<UserPaperEntry> entries(count + 1);
    WORD passed = 0;
    QueryUserPaperList(info, flags | PAPER_QUERY_PASS_COUNT, &passed, 0, NULL);
    QueryUserPaperList(info, flags | PAPER_QUERY_ENTRY, entries.data(), 0, NULL);
    entries.resize(passed);
    return entries;
  }
  std::vector<LongPaperEntry> LongEntries(int flags = PAPER_QUERY_ALL, const ModelInfo* info = nullptr) {
    if (info == nullptr) info = Colour();
    WORD count = 0;
    if (QueryUserLongPaperList(info, PAPER_QUERY_COUNT, &count, 0) == -1) return {};
    std::vector<LongPaperEntry> entries(count + 1);
    WORD passed = 0;
    QueryUserLongPaperList(info, flags | PAPER_QUERY_PASS_COUNT, &passed, 0);
    QueryUserLongPaperList(info, flags | PAPER_QUERY_ENTRY, entries.data(), 0);
    entries.resize(passed);
    return entries;
  }
  std::vector<SHORT> UserIds(int flags = PAPER_QUERY_ALL, const ModelInfo* info = nullptr) {
    std::vector<SHORT> ids;
    for (const UserPaperEntry& e : UserEntries(flags, info)) ids.push_back(e.id);
    return ids;
  }
  std::vector<SHORT> LongIds(int flags = PAPER_QUERY_ALL) {
    std::vector<SHORT> ids;
    for (const LongPaperEntry& e : LongEntries(flags)) ids.push_back(e.id);
    return ids;
  }
};

// A file as the paper dialogs write it, with one entry the small model cannot print, one id
// whose key is empty, and long papers with negative start positions and a too short strip.
const char kEditedFile[] =
    "[UserDefPaper]\r\n"
    "UpdateNo=4\r\n"
    "numDefine=4\r\n"
    "PaperEntry=357,360,358,361,\r\n"
    "Paper357=Photo 10x15,1000,1500,0,0\r\n"
    "Paper358=Statement,1397,2159,0,1\r\n"
    "Paper360=Poster sheet,3000,4000,0,0\r\n"
    "Paper361=\r\n"
    "[UserDefLong]\r\n"
    "UpdateNo=2\r\n"
    "numDefine=3\r\n"
    "PaperEntry=617,618,619,\r\n"
    "Paper617=Banner 900mm,2970,9000,0,0,1,2,1,-1193,70000,118,-1988,116667,197,11693,35433,1\r\n"
    "Paper618=Banner 36in,3048,9144,0,1,0,0,1,1193,0,0,1988,0,0,12000,36000,0\r\n"
    "Paper619=Strip,2000,126,0,0,0,0,0,0,0,0,0,0,0,7874,496,0\r\n";

TEST_F(UserPapers, ReadsTheSectionsAsTheDialogsWriteThem) {
  WriteSettings(kEditedFile);
  Start();
  std::vector<UserPaperEntry> user = UserEntries();
  ASSERT_EQ(user.size(), 4u);
  EXPECT_EQ(user[0].id, 357);
  EXPECT_EQ(Name(user[0].name), "Photo 10x15");
  EXPECT_EQ(user[0].width, 1000);
  EXPECT_EQ(user[0].length, 1500);
  EXPECT_EQ(user[2].id, 358);
  EXPECT_EQ(user[2].unit, 1);
  // The listed id whose key is empty keeps an all-zero slot, counted.
  const UserPaperEntry zero = {};
  EXPECT_EQ(memcmp(&user[3], &zero, sizeof(zero)), 0);

  std::vector<LongPaperEntry> longs = LongEntries();
  ASSERT_EQ(longs.size(), 3u);
  const LongPaperEntry& banner = longs[0];
  EXPECT_EQ(banner.id, 617);
  EXPECT_EQ(Name(banner.name), "Banner 900mm");
  EXPECT_EQ(banner.width, 2970);
  EXPECT_EQ(banner.length, 9000);
  EXPECT_EQ(banner.printMode, 1);
  EXPECT_EQ(banner.adjustMode, 2);
  EXPECT_EQ(banner.paperCut, 1);
  EXPECT_EQ(banner.printStart, -1193);
  EXPECT_EQ(banner.cutPosition, 70000);        // beyond 16 bits
  EXPECT_EQ(banner.endMargin, 118);
  EXPECT_EQ(banner.printStartInch, -1988);     // negative like the 1/600-inch value
  EXPECT_EQ(banner.cutPositionInch, 116667);
  EXPECT_EQ(banner.endMarginInch, 197);
  EXPECT_EQ(banner.widthInch, 11693);
  EXPECT_EQ(banner.lengthInch, 35433);         // 900 mm in 1/1000 inch needs all 16 bits
  EXPECT_EQ(banner.cutOnTheFly, 1);
}

// One query of the edited file: operation (with flags), id, the expected result and the u16
// words written (or the texts).
struct QueryCase {
  const char* what;
  BOOL longList;
  BOOL smallModel;      // the small model's limits (max 2159 x 3556) instead of the A3 model's
  int operation;
  SHORT id;
  SHORT result;
  std::vector<WORD> words;
};

const std::vector<QueryCase>& QueryCases() {
  static const std::vector<QueryCase> cases = {
      {"count and first id", FALSE, TRUE, 1, 0, 357, {4}},
      {"highest id (of the entries read)", FALSE, TRUE, 11, 0, 360, {}},
      {"ids inside", FALSE, TRUE, 2, 0, 4, {357, 358}},
      {"ids outside", FALSE, TRUE, 0x202, 0, 4, {360, 0}},
      {"ids of all", FALSE, TRUE, 0x102, 0, 4, {357, 360, 358, 0}},
      {"count outside", FALSE, TRUE, 0x20F, 0, 357, {2}},
      {"count inside", FALSE, TRUE, 15, 0, 357, {2}},
      {"one id: the next id", FALSE, TRUE, 2, 357, 360, {357}},
      {"an entry outside: bit 15", FALSE, TRUE, 2, 360, static_cast<SHORT>(0x8000 | 358), {}},
      {"the same, shown with 0x200", FALSE, TRUE, 0x202, 360, static_cast<SHORT>(0x8000 | 358), {360}},
      {"the last entry: next 0", FALSE, TRUE, 0x102, 358, 0, {358}},
      {"an id nobody has", FALSE, TRUE, 2, 999, -1, {}},
      {"an empty slot's id is not its key's", FALSE, TRUE, 0x102, 361, -1, {}},
      {"sizes", FALSE, TRUE, 5, 0, 4, {1000, 1500, 1397, 2159}},
      {"ids and sizes", FALSE, TRUE, 6, 357, 360, {357, 1000, 1500}},
      {"envelope", FALSE, TRUE, 10, 0, 4, {357, 0, 358, 0}},
      {"32-bit sizes", FALSE, TRUE, 13, 357, 360, {357, 0, 1000, 0, 1500, 0}},
      {"unit of the last entry", FALSE, TRUE, 16, 0, 4, {1}},
      {"no long-paper fields in the user list", FALSE, TRUE, 17, 0, 4, {}},
      {"A3 model: the poster fits", FALSE, FALSE, 2, 0, 4, {357, 360, 358}},
      {"long: count", TRUE, FALSE, 1, 0, 617, {3}},
      {"long: the short strip is outside", TRUE, FALSE, 0x20F, 0, 617, {1}},
      {"long: ids", TRUE, FALSE, 2, 0, 3, {617, 618}},
      {"long: one unit per entry", TRUE, FALSE, 16, 0, 3, {0, 1}},
      {"long: all, one unit per entry", TRUE, FALSE, 0x110, 0, 3, {0, 1, 0}},
      {"long: one entry's unit", TRUE, FALSE, 16, 618, 619, {1}},
      {"long: print mode", TRUE, FALSE, 17, 0, 3, {1, 0}},
      {"long: paper cut i32", TRUE, FALSE, 19, 0, 3, {1, 0, 1, 0}},
      {"long: print start i32", TRUE, FALSE, 20, 0, 3, {0xFB57, 0xFFFF, 1193, 0}},
      {"long: cut position i32", TRUE, FALSE, 21, 617, 618, {70000 & 0xFFFF, 1}},
      {"long: end margin", TRUE, FALSE, 22, 0, 3, {118, 0}},
      {"long: print start inch", TRUE, FALSE, 23, 0, 3, {0xF83C, 0xFFFF, 1988, 0}},
      {"long: width inch", TRUE, FALSE, 26, 0, 3, {11693, 12000}},
      {"long: length inch, fixed", TRUE, FALSE, 27, 0, 3, {36000}},
      {"long: cut on the fly, fixed", TRUE, FALSE, 28, 0, 3, {0}},
      {"long: all, cut on the fly of the strip", TRUE, FALSE, 0x11C, 0, 3, {0}},
  };
  return cases;
}

TEST_F(UserPapers, EveryQueryOperation) {
  WriteSettings(kEditedFile);
  Start();
  for (const QueryCase& c : QueryCases()) {
    SCOPED_TRACE(c.what);
    ModelInfo* info = c.smallModel ? Small() : Colour();
    // Room for more than any case writes, filled with a pattern that shows what was written.
    WORD out[64];
    for (WORD& w : out) w = 0xCCCC;
    SHORT result = c.longList ? QueryUserLongPaperList(info, c.operation, out, c.id)
                              : QueryUserPaperList(info, c.operation, out, c.id, strings_);
    EXPECT_EQ(result, c.result);
    size_t written = 0;
    while (written < 64 && out[written] != 0xCCCC) written++;
    EXPECT_EQ(std::vector<WORD>(out, out + written), c.words);
  }
}

TEST_F(UserPapers, DisplayTextsAndNames) {
  WriteSettings(
      "[UserDefPaper]\r\nnumDefine=3\r\nPaperEntry=357,358,359,\r\n"
      "Paper357=Photo 10x15,1000,1500,0,0\r\n"
      "Paper358=A sheet of twenty ch,2100,2970,0,1\r\n"
      "Paper359=Poster sheet,3000,4000,0,0\r\n" +
      std::string(kEditedFile).substr(std::string(kEditedFile).find("[UserDefLong]")));
  Start();
  // Three entries, one of them outside the small model's limits: two texts, result 3.
  WCHAR texts[4][PAPER_QUERY_TEXT_CCH];
  ZeroMemory(texts, sizeof(texts));
  EXPECT_EQ(QueryUserPaperList(Small(), PAPER_QUERY_TEXT, texts, 0, strings_), 3);
  EXPECT_EQ(Name(texts[0]), "Photo 10x15 100.0 x 150.0mm");
  EXPECT_EQ(Name(texts[1]), "A sheet of t 8.27 x 11.69inch");  // 12 characters of the name
  EXPECT_EQ(Name(texts[2]), "");
  // Id and text: each text follows its id (two bytes), the id of the entry asked for only.
  BYTE idText[2 + sizeof(texts[0])];
  EXPECT_EQ(QueryUserPaperList(Small(), PAPER_QUERY_ID_TEXT, idText, 358, strings_), 359);
  WORD id = 0;
  CopyMemory(&id, idText, 2);
  EXPECT_EQ(id, 358);
  EXPECT_EQ(Name(reinterpret_cast<WCHAR*>(idText + 2)), "A sheet of t 8.27 x 11.69inch");
  // Names in slots of 16 characters, cut to 12.
  WCHAR names[3][PAPER_QUERY_NAME_CCH];
  EXPECT_EQ(QueryUserPaperList(Small(), 0x100 | PAPER_QUERY_NAME, names, 0, NULL), 3);
  EXPECT_EQ(Name(names[1]), "A sheet of t");
  EXPECT_EQ(Name(names[2]), "Poster sheet");

  WCHAR longTexts[3][PAPER_QUERY_TEXT_CCH];
  EXPECT_EQ(QueryUserLongPaperList(Colour(), 0x100 | PAPER_QUERY_TEXT, longTexts, 0), 3);
  EXPECT_EQ(Name(longTexts[0]), "Banner 900mm 297.0 x 900.0mm");
  EXPECT_EQ(Name(longTexts[1]), "Banner 36in 12.000 x 36.000in");
  EXPECT_EQ(Name(longTexts[2]), "Strip 200.0 x 12.6mm");
}

TEST_F(UserPapers, EmptyAndMissingLists) {
  Start();  // no KELV.INI at all
  WORD count = 0xFFFF;
  EXPECT_EQ(QueryUserPaperList(Colour(), PAPER_QUERY_COUNT, &count, 0, NULL), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(QueryUserLongPaperList(Colour(), PAPER_QUERY_HIGHEST_ID, NULL, 0), LONG_PAPER_MIN_ID);
  EXPECT_EQ(QueryUserPaperList(Colour(), PAPER_QUERY_HIGHEST_ID, NULL, 0, NULL), USER_PAPER_MIN_ID);
  EXPECT_EQ(QueryUserPaperList(Colour(), PAPER_QUERY_ID, NULL, 357, NULL), -1);
  // A section without "PaperEntry" is empty too, whatever numDefine says.
  FreeUserPaperLists();
  WriteSettings("[UserDefPaper]\r\nnumDefine=3\r\nPaper357=A,1,1,0,0\r\n");
  BuildUserPaperList();
  EXPECT_EQ(QueryUserPaperList(Colour(), PAPER_QUERY_COUNT, &count, 0, NULL), 0);
  // With the lists gone every query answers -1 and writes nothing.
  FreeUserPaperLists();
  count = 0xCCCC;
  EXPECT_EQ(QueryUserPaperList(Colour(), PAPER_QUERY_COUNT, &count, 0, NULL), -1);
  EXPECT_EQ(QueryUserLongPaperList(Colour(), PAPER_QUERY_COUNT, &count, 0), -1);
  EXPECT_EQ(count, 0xCCCC);
}

TEST_F(UserPapers, ImportOnFirstUse) {
  Start();
  EXPECT_TRUE(UserIds().empty());
  ImportUserPaperList();
  ImportUserLongPaperList();
  // The presets of KVPRESET.DAT, in its order, and nothing else.
  EXPECT_EQ(Section("UserDefPaper"),
            (std::vector<std::string>{"Paper357=Photo 10x15,1000,1500,0,0",
                                      "Paper358=Statement,1397,2159,0,1",
                                      "Paper359=Envelope C65,1140,2290,1,0",
                                      "PaperEntry=357,358,359,", "numDefine=3"}));
  EXPECT_EQ(Section("UserDefLong"),
            (std::vector<std::string>{
                "Paper617=Banner 900mm,2970,9000,0,0,0,0,1,1193,0,118,1988,0,197,11693,35433,0",
                "Paper618=Banner 36in,3048,9144,0,1,0,0,1,1193,0,0,1988,0,0,12000,36000,0",
                "PaperEntry=617,618,", "numDefine=2"}));
  // This process shows what it imported; "UpdateNo" was not written.
  EXPECT_EQ(UserIds(), (std::vector<SHORT>{357, 358, 359}));
  EXPECT_EQ(LongIds(), (std::vector<SHORT>{617, 618}));
  EXPECT_EQ(ReadSetting("UserDefPaper", "UpdateNo"), "");
  EXPECT_EQ(UserEntries()[2].envelope, 1);
}

TEST_F(UserPapers, ImportPutsPresetsFirstAndKeepsTheMachinesPapers) {
  WriteSettings(
      "[UserDefPaper]\r\nUpdateNo=7\r\nnumDefine=3\r\nPaperEntry=400,358,401,\r\n"
      "Paper358=Changed by hand,1,1,0,0\r\nPaper400=Mine,2000,2000,0,0\r\n"
      "Paper401=Other,1500,1500,0,1\r\n");
  Start();
  ImportUserPaperList();
  EXPECT_EQ(ReadSetting("UserDefPaper", "PaperEntry"), "357,358,359,400,401,");
  EXPECT_EQ(ReadSetting("UserDefPaper", "numDefine"), "5");
  EXPECT_EQ(ReadSetting("UserDefPaper", "Paper358"), "Statement,1397,2159,0,1");
  EXPECT_EQ(ReadSetting("UserDefPaper", "Paper400"), "Mine,2000,2000,0,0");
  EXPECT_EQ(ReadSetting("UserDefPaper", "UpdateNo"), "7");
  EXPECT_EQ(UserIds(), (std::vector<SHORT>{357, 358, 359, 400, 401}));
}

TEST_F(UserPapers, ImportWithAPresetListWithoutItsLastComma) {
  // The preset list "357" names one paper; the machine lists 358 and 357.
  ASSERT_TRUE(TestMachine::WriteFile(
      driverFolder_ + "/KVPRESET.DAT",
      "[UserDefPaper]\r\nnumDefine=1\r\nPaperEntry=357\r\nPaper357=Preset,1000,1000,0,0\r\n"));
  WriteSettings("[UserDefPaper]\r\nnumDefine=2\r\nPaperEntry=358,357,\r\nPaper358=M,1000,1000,0,0\r\n");
  Start();
  ImportUserPaperList();
  EXPECT_EQ(ReadSetting("UserDefPaper", "PaperEntry"), "357,358,");
  EXPECT_EQ(ReadSetting("UserDefPaper", "numDefine"), "2");
  EXPECT_EQ(ReadSetting("UserDefPaper", "Paper357"), "Preset,1000,1000,0,0");
}

TEST_F(UserPapers, ImportKeepsALongIdListWhole) {
  // 150 user papers make an id list of 600 characters.
  std::string file = "[UserDefPaper]\r\nnumDefine=150\r\nPaperEntry=";
  for (int id = 400; id < 550; id++) file += std::to_string(id) + ",";
  file += "\r\n";
  for (int id = 400; id < 550; id++) file += "Paper" + std::to_string(id) + "=P" + std::to_string(id) + ",1000,1000,0,0\r\n";
  WriteSettings(file);
  Start();
  ImportUserPaperList();
  EXPECT_EQ(ReadSetting("UserDefPaper", "numDefine"), "153");
  std::vector<SHORT> ids = UserIds();
  ASSERT_EQ(ids.size(), 153u);
  EXPECT_EQ(ids[3], 400);
  EXPECT_EQ(ids.back(), 549);
}

TEST_F(UserPapers, CommitAddsChangesAndDeletes) {
  Start();
  ImportUserPaperList();
  ImportUserLongPaperList();
  std::vector<UserPaperEntry> shown = UserEntries(0);
  ASSERT_EQ(shown.size(), 3u);
  // Delete 357, change 358, keep 359, add two.
  shown.erase(shown.begin());
  lstrcpynW(shown[0].name, u"Statement L", USER_PAPER_NAME_CCH);
  shown[0].width = 1400;
  UserPaperEntry added = {};
  added.id = -1;
  lstrcpynW(added.name, u"Card A", USER_PAPER_NAME_CCH);
  added.width = 1000;
  added.length = 1400;
  shown.push_back(added);
  added.id = -2;
  lstrcpynW(added.name, u"Card B", USER_PAPER_NAME_CCH);
  added.unit = 1;
  shown.push_back(added);
  const SHORT deleted[] = {357};
  ASSERT_TRUE(CommitUserPaperList(Colour(), shown.data(), static_cast<int>(shown.size()), deleted, 1));

  EXPECT_EQ(Section("UserDefPaper"),
            (std::vector<std::string>{"Paper357=", "Paper358=Statement L,1400,2159,0,1",
                                      "Paper359=Envelope C65,1140,2290,1,0",
                                      "PaperEntry=358,359,360,361,", "numDefine=4",
                                      "Paper360=Card A,1000,1400,0,0",
                                      "Paper361=Card B,1000,1400,0,1", "UpdateNo=1"}));
  EXPECT_EQ(UserIds(), (std::vector<SHORT>{358, 359, 360, 361}));
  EXPECT_EQ(QueryUserPaperList(Colour(), PAPER_QUERY_HIGHEST_ID, NULL, 0, NULL), 361);

  // Long papers the same way: change the first, add one.
  std::vector<LongPaperEntry> longs = LongEntries(0);
  ASSERT_EQ(longs.size(), 2u);
  longs[0].printStart = -600;
  longs[0].printStartInch = -1000;
  LongPaperEntry strip = longs[1];
  strip.id = -1;
  lstrcpynW(strip.name, u"Strip", USER_PAPER_NAME_CCH);
  longs.push_back(strip);
  ASSERT_TRUE(CommitUserLongPaperList(Colour(), longs.data(), 3, NULL, 0));
  EXPECT_EQ(ReadSetting("UserDefLong", "Paper617"),
            "Banner 900mm,2970,9000,0,0,0,0,1,-600,0,118,-1000,0,197,11693,35433,0");
  EXPECT_EQ(ReadSetting("UserDefLong", "Paper619"),
            "Strip,3048,9144,0,1,0,0,1,1193,0,0,1988,0,0,12000,36000,0");
  EXPECT_EQ(ReadSetting("UserDefLong", "PaperEntry"), "617,618,619,");
  EXPECT_EQ(ReadSetting("UserDefLong", "UpdateNo"), "1");
  // What was written reads back as it was given.
  FreeUserPaperLists();
  BuildUserPaperList();
  LoadUserLongPaperList();
  std::vector<LongPaperEntry> reread = LongEntries();
  ASSERT_EQ(reread.size(), 3u);
  EXPECT_EQ(reread[0].printStart, -600);
  EXPECT_EQ(reread[0].printStartInch, -1000);
  EXPECT_EQ(Name(UserEntries()[0].name), "Statement L");
}

TEST_F(UserPapers, CommitKeepsThePapersTheModelCannotPrint) {
  WriteSettings(kEditedFile);
  Start();
  // The small model's dialog shows 357 and 358 only.
  std::vector<UserPaperEntry> shown = UserEntries(0, Small());
  ASSERT_EQ(shown.size(), 2u);
  std::swap(shown[0], shown[1]);
  ASSERT_TRUE(CommitUserPaperList(Small(), shown.data(), 2, NULL, 0));
  // The poster sheet survives at the end; the empty slot had no id and is dropped.
  EXPECT_EQ(ReadSetting("UserDefPaper", "PaperEntry"), "358,357,360,");
  EXPECT_EQ(ReadSetting("UserDefPaper", "UpdateNo"), "5");
  EXPECT_EQ(UserIds(), (std::vector<SHORT>{358, 357, 360}));
}

TEST_F(UserPapers, NewIdsAfterTheEndOfTheRange) {
  WriteSettings(
      "[UserDefPaper]\r\nnumDefine=2\r\nPaperEntry=357,612,\r\n"
      "Paper357=A,1000,1500,0,0\r\nPaper612=B,1000,1500,0,0\r\n"
      "[UserDefLong]\r\nnumDefine=2\r\nPaperEntry=617,656,\r\n"
      "Paper617=L1,2970,9000,0,0,0,0,1,0,0,0,0,0,0,0,0,0\r\n"
      "Paper656=L2,2970,9000,0,0,0,0,1,0,0,0,0,0,0,0,0,0\r\n");
  Start();
  // Three new papers while the highest id is 612: the lowest free ids from 356 up.
  std::vector<UserPaperEntry> shown = UserEntries(0);
  UserPaperEntry added = {};
  lstrcpynW(added.name, u"New", USER_PAPER_NAME_CCH);
  added.width = 1000;
  added.length = 1500;
  for (SHORT id : {-1, -2, -3}) {
    added.id = id;
    shown.push_back(added);
  }
  ASSERT_TRUE(CommitUserPaperList(Colour(), shown.data(), static_cast<int>(shown.size()), NULL, 0));
  EXPECT_EQ(UserIds(), (std::vector<SHORT>{357, 612, 356, 358, 359}));

  std::vector<LongPaperEntry> longs = LongEntries(0);
  LongPaperEntry strip = longs[0];
  strip.id = -1;
  longs.push_back(strip);
  strip.id = -2;
  longs.push_back(strip);
  ASSERT_TRUE(CommitUserLongPaperList(Colour(), longs.data(), static_cast<int>(longs.size()), NULL, 0));
  EXPECT_EQ(LongIds(), (std::vector<SHORT>{617, 656, 616, 618}));
}

TEST_F(UserPapers, CommitRefusesWhatItCannotWrite) {
  // A full long-paper range: every id from 616 to 656 in use.
  std::string file = "[UserDefLong]\r\nUpdateNo=3\r\nnumDefine=41\r\nPaperEntry=";
  for (int id = 616; id <= 656; id++) file += std::to_string(id) + ",";
  file += "\r\n";
  for (int id = 616; id <= 656; id++)
    file += "Paper" + std::to_string(id) + "=L,2970,9000,0,0,0,0,1,0,0,0,0,0,0,0,0,0\r\n";
  file += "[UserDefPaper]\r\nnumDefine=1\r\nPaperEntry=357,\r\nPaper357=A,1000,1000,0,0\r\n";
  WriteSettings(file);
  Start();
  const std::string before = TestMachine::ReadFile(machine_.host(sample_models::kSettingsFile));

  std::vector<LongPaperEntry> longs = LongEntries(0);
  ASSERT_EQ(longs.size(), 41u);
  LongPaperEntry extra = longs[0];
  extra.id = -1;
  longs.push_back(extra);
  EXPECT_FALSE(CommitUserLongPaperList(Colour(), longs.data(), static_cast<int>(longs.size()), NULL, 0));

  std::vector<UserPaperEntry> shown = UserEntries(0);
  lstrcpynW(shown[0].name, u"A, with a comma", USER_PAPER_NAME_CCH);
  EXPECT_FALSE(CommitUserPaperList(Colour(), shown.data(), 1, NULL, 0));
  lstrcpynW(shown[0].name, u"Two\r\nlines", USER_PAPER_NAME_CCH);
  EXPECT_FALSE(CommitUserPaperList(Colour(), shown.data(), 1, NULL, 0));
  shown[0] = UserEntries(0)[0];
  shown[0].id = 700;  // not a user paper id
  EXPECT_FALSE(CommitUserPaperList(Colour(), shown.data(), 1, NULL, 0));
  UserPaperEntry twice[2] = {UserEntries(0)[0], UserEntries(0)[0]};
  EXPECT_FALSE(CommitUserPaperList(Colour(), twice, 2, NULL, 0));
  EXPECT_FALSE(CommitUserPaperList(Colour(), NULL, 1, NULL, 0));

  EXPECT_EQ(TestMachine::ReadFile(machine_.host(sample_models::kSettingsFile)), before);
  EXPECT_EQ(LongIds().size(), 41u);
}

TEST_F(UserPapers, UpdateNoDecidesWhetherAReloadRebuilds) {
  WriteSettings(
      "[UserDefPaper]\r\nUpdateNo=5\r\nnumDefine=1\r\nPaperEntry=357,\r\nPaper357=A,1000,1000,0,0\r\n"
      "[UserDefLong]\r\nUpdateNo=5\r\nnumDefine=1\r\nPaperEntry=617,\r\n"
      "Paper617=L,2970,9000,0,0,0,0,1,0,0,0,0,0,0,0,0,0\r\n");
  Start();
  ASSERT_EQ(UserIds(), (std::vector<SHORT>{357}));
  // Another writer adds a paper but leaves the counter: the list stays as it was built.
  WriteSettingsString(u"UserDefPaper", u"Paper358", u"B,1000,1000,0,0");
  WriteSettingsString(u"UserDefPaper", u"PaperEntry", u"357,358,");
  WriteSettingsString(u"UserDefPaper", u"numDefine", u"2");
  ReloadUserPaperList();
  EXPECT_EQ(UserIds(), (std::vector<SHORT>{357}));
  // Raising the counter makes the next reload read the section again.
  WriteSettingsString(u"UserDefPaper", u"UpdateNo", u"6");
  ReloadUserPaperList();
  EXPECT_EQ(UserIds(), (std::vector<SHORT>{357, 358}));
  // The long list has its own counter.
  WriteSettingsString(u"UserDefLong", u"PaperEntry", u"");
  ReloadUserLongPaperList();
  EXPECT_EQ(LongIds(), (std::vector<SHORT>{617}));
  WriteSettingsString(u"UserDefLong", u"UpdateNo", u"-32768");
  ReloadUserLongPaperList();
  EXPECT_TRUE(LongIds().empty());
}

// Runs this test program again as a second process on the same machine folder, in the role given
// (see UserPaperChild below). Returns the exit status.
int RunChild(const char* role, const std::string& resultFile) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("KELV_PAPER_CHILD", role, 1);
    setenv("KELV_PAPER_RESULT", resultFile.c_str(), 1);
    execl("/proc/self/exe", "/proc/self/exe", "--gtest_filter=UserPaperChild.Run", (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(UserPapers, ASecondProcessSeesTheCommitAndCommitsItself) {
  Start();
  ImportUserPaperList();
  std::vector<UserPaperEntry> shown = UserEntries(0);
  shown[1].width = 1500;
  ASSERT_TRUE(CommitUserPaperList(Colour(), shown.data(), static_cast<int>(shown.size()), NULL, 0));

  // A new process builds its lists from the file at start-up.
  const std::string result = machine_.host("child-result.txt");
  ASSERT_EQ(RunChild("list", result), 0);
  EXPECT_EQ(TestMachine::ReadFile(result),
            "357 Photo 10x15 1000x1500\n358 Statement 1500x2159\n359 Envelope C65 1140x2290\n");

  // The child adds a paper; this process keeps its list until it reloads.
  ASSERT_EQ(RunChild("add", result), 0);
  EXPECT_EQ(UserIds(), (std::vector<SHORT>{357, 358, 359}));
  ReloadUserPaperList();
  EXPECT_EQ(UserIds(), (std::vector<SHORT>{357, 358, 359, 360}));
  EXPECT_EQ(Name(UserEntries()[3].name), "From the child");
  EXPECT_EQ(ReadSetting("UserDefPaper", "UpdateNo"), "2");
}

// The second process of the test above; skipped unless it was started as one.
TEST(UserPaperChild, Run) {
  const char* role = getenv("KELV_PAPER_CHILD");
  const char* result = getenv("KELV_PAPER_RESULT");
  if (role == nullptr || result == nullptr) GTEST_SKIP() << "runs only as the second process";
  HMODULE library = LoadLibraryW((sample_models::kDriverFolder + u"KELV_UI.DLL").c_str());
  ASSERT_NE(library, nullptr);
  SetDataFileModule(library);
  ASSERT_TRUE(sample_models::LoadSampleModels());
  ASSERT_TRUE(StartSettingsModel(library));
  ModelInfo* info = GetModelInfo(kSampleColourModel);
  ASSERT_NE(info, nullptr);
  WORD count = 0;
  QueryUserPaperList(info, PAPER_QUERY_COUNT, &count, 0, NULL);
  std::vector<UserPaperEntry> entries(count);
  QueryUserPaperList(info, 0x100 | PAPER_QUERY_ENTRY, entries.data(), 0, NULL);
  if (std::string(role) == "list") {
    std::string text;
    for (const UserPaperEntry& e : entries)
      text += std::to_string(e.id) + " " + Name(e.name) + " " + std::to_string(e.width) + "x" +
              std::to_string(e.length) + "\n";
    ASSERT_TRUE(TestMachine::WriteFile(result, text));
  } else {
    UserPaperEntry added = {};
    added.id = -1;
    lstrcpynW(added.name, u"From the child", USER_PAPER_NAME_CCH);
    added.width = 1000;
    added.length = 1000;
    entries.push_back(added);
    ASSERT_TRUE(CommitUserPaperList(info, entries.data(), static_cast<int>(entries.size()), NULL, 0));
  }
}

// Files written by hand or by a hostile user: what each keeps.
struct HostileCase {
  const char* what;
  std::string section;          // the text after "[UserDefPaper]"
  std::vector<SHORT> ids;       // the ids of the list (all entries)
};

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; i++) out += text;
  return out;
}

std::string AllUserIds() {
  std::string out;
  for (int id = USER_PAPER_MIN_ID; id <= USER_PAPER_MAX_ID; id++) out += std::to_string(id) + ",";
  return out;
}

std::string AllUserKeys() {
  std::string out;
  for (int id = USER_PAPER_MIN_ID; id <= USER_PAPER_MAX_ID; id++)
    out += "Paper" + std::to_string(id) + "=P,1000,1500,0,0\r\n";
  return out;
}

std::vector<SHORT> AllUserIdList() {
  std::vector<SHORT> ids;
  for (int id = USER_PAPER_MIN_ID; id <= USER_PAPER_MAX_ID; id++) ids.push_back(static_cast<SHORT>(id));
  return ids;
}

TEST_F(UserPapers, HostileFilesLoseNothingAndOverrunNothing) {
  const std::string entries = "Paper357=A,1000,1000,0,0\r\nPaper358=B,1000,1000,0,0\r\n";
  const std::vector<HostileCase> cases = {
      {"a huge count", "numDefine=2000000000\r\nPaperEntry=357,358,\r\n" + entries, {357, 358}},
      {"a negative count", "numDefine=-5\r\nPaperEntry=357,358,\r\n" + entries, {}},
      {"a count past 32 bits", "numDefine=99999999999999\r\nPaperEntry=357,358,\r\n" + entries, {357, 358}},
      {"ids that are no user papers",
       "numDefine=20\r\nPaperEntry=0,9,355,613,70000,357,\r\n" + entries, {357}},
      {"a repeated id (a list walk by next id would never end)",
       "numDefine=20\r\nPaperEntry=357,358,357,358,\r\n" + entries, {357, 358}},
      {"garbage ends the list", "numDefine=20\r\nPaperEntry=357,abc,358,\r\n" + entries, {357}},
      {"a list far longer than its capacity",
       "numDefine=5000\r\nPaperEntry=" + Repeat("357,", 3000) + "\r\n" + entries, {357}},
      {"every id of the range and more",
       "numDefine=900\r\nPaperEntry=" + AllUserIds() + AllUserIds() + "\r\n" + AllUserKeys(),
       AllUserIdList()},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    FreeUserPaperLists();
    WriteSettings("[UserDefPaper]\r\n" + c.section);
    Start();
    // The count tells the caller how much room the entries need; nothing is written past it.
    WORD count = 0;
    ASSERT_EQ(QueryUserPaperList(Colour(), PAPER_QUERY_COUNT, &count, 0, NULL), c.ids.empty() ? 0 : c.ids[0]);
    ASSERT_EQ(count, c.ids.size());
    std::vector<BYTE> out((count + 1) * sizeof(UserPaperEntry), 0xCC);
    QueryUserPaperList(Colour(), 0x100 | PAPER_QUERY_ENTRY, out.data(), 0, NULL);
    for (size_t i = count * sizeof(UserPaperEntry); i < out.size(); i++) ASSERT_EQ(out[i], 0xCC) << i;
    std::vector<SHORT> ids;
    for (WORD i = 0; i < count; i++) {
      UserPaperEntry e;
      CopyMemory(&e, out.data() + i * sizeof(e), sizeof(e));
      ids.push_back(e.id);
    }
    EXPECT_EQ(ids, c.ids);
    // Walking the list by next ids ends.
    int steps = 0;
    for (SHORT id = QueryUserPaperList(Colour(), PAPER_QUERY_COUNT, &count, 0, NULL); id > 0 && steps < 1000;
         steps++)
      id = static_cast<SHORT>(QueryUserPaperList(Colour(), 0x100 | PAPER_QUERY_ID, out.data(), id, NULL) & 0x7FFF);
    EXPECT_EQ(steps, static_cast<int>(c.ids.size()));
  }
}

TEST_F(UserPapers, HostileValues) {
  WriteSettings(
      "[UserDefPaper]\r\nnumDefine=4\r\nPaperEntry=357,358,359,360,\r\n"
      "Paper357=" + std::string(300, 'N') + ",1000,1000,0,0\r\n"
      "Paper358=Wide,99999999999,-5,7,1\r\n"
      "Paper359=No comma at all\r\n"
      "Paper360=%s%n%x,1000,1000,0,0\r\n"
      "[UserDefLong]\r\nUpdateNo=99999999999\r\nnumDefine=200\r\nPaperEntry=" +
      [] { std::string s; for (int id = 600; id < 700; id++) s += std::to_string(id) + ","; return s; }() +
      "\r\nPaper617=a,b,c\r\nPaper618=" + std::string(255, ',') + "\r\n");
  Start();
  std::vector<UserPaperEntry> user = UserEntries();
  ASSERT_EQ(user.size(), 4u);
  // An over-long name keeps 39 characters; the value was cut before its numbers.
  EXPECT_EQ(Name(user[0].name), std::string(39, 'N'));
  EXPECT_EQ(user[0].width, 0);
  // Numbers stop at their first non-digit and are cut to their fields.
  EXPECT_EQ(user[1].width, static_cast<SHORT>(99999999999ULL & 0xFFFF));
  EXPECT_EQ(user[1].length, 0);
  EXPECT_EQ(user[1].envelope, 0);
  EXPECT_EQ(Name(user[2].name), "No comma at all");
  EXPECT_EQ(user[2].width, 0);
  // A name is only ever an argument: the display text shows it as it stands.
  WCHAR text[PAPER_QUERY_TEXT_CCH];
  QueryUserPaperList(Colour(), 0x100 | PAPER_QUERY_TEXT, text, 360, strings_);
  EXPECT_EQ(Name(text), "%s%n%x 100.0 x 100.0mm");
  // At most the 41 ids of the long-paper range; those without a key are empty slots.
  std::vector<SHORT> longs = LongIds();
  ASSERT_EQ(longs.size(), static_cast<size_t>(LONG_PAPER_MAX_ENTRIES));
  EXPECT_EQ(longs[0], 0);
  EXPECT_EQ(longs[1], 617);
  EXPECT_EQ(longs[2], 618);
  EXPECT_EQ(longs.back(), 0);
  std::vector<LongPaperEntry> entries = LongEntries();
  EXPECT_EQ(entries[1].id, 617);
  EXPECT_EQ(Name(entries[1].name), "a");
  EXPECT_EQ(entries[1].width, 0);
  EXPECT_EQ(Name(entries[2].name), "");
}

}  // namespace
