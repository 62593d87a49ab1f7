// The shared paper table read from [AllPaper], the tone tables of the tone-table library, and the
// per-model size limits and allow masks, on the sample printer description and small fixtures.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/all_paper_table.h"
#include "model/model_paper_data.h"
#include "model/paper_tables.h"
#include "model/tone_tables.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

// The record sizes add up to the cache-file and model-record layouts that hold them.
static_assert(ALL_PAPER_ROWS * sizeof(AllPaperEntry) + TONE_TABLE_COUNT * sizeof(ToneTable) + 8 ==
                  13332,
              "the common cache holds its stamps, the paper table and the three tone tables");
static_assert(12830 + PAPER_SIZE_LIMIT_BLOCKS * sizeof(PaperSizeLimits) + 2 == 12928,
              "the size limits fit before the source-type masks of the model record");
static_assert(13184 + MEDIA_TYPE_ROWS * sizeof(MediaTypeEntry) == 13824,
              "the media entries fit before the media count of the model record");

std::u16string DriverPath(const char16_t* name) {
  return std::u16string(testing_support::kDriverFolderWindows) + u"\\" + name;
}

std::u16string WriteDescription(const TestMachine& machine, const std::string& name,
                                const std::string& text) {
  EXPECT_TRUE(TestMachine::WriteFile(
      machine.host(std::string(testing_support::kDriverFolderRelative) + "/" + name), text));
  return DriverPath(std::u16string(name.begin(), name.end()).c_str());
}

// One paper row as bytes, at the offsets of the stored format.
std::vector<uint8_t> RowImage(int id, const std::u16string& name, int shortId, int longId,
                              int type, int value, int width, int length,
                              const std::vector<int>& portrait, const std::vector<uint8_t>& pData,
                              const std::vector<int>& landscape,
                              const std::vector<uint8_t>& lData, int exactWidth,
                              int exactLength) {
  std::vector<uint8_t> b(184, 0);
  auto put = [&](size_t offset, uint32_t v, int width) {
    for (int i = 0; i < width; i++) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, id, 2);
  put(2, shortId, 2);
  for (size_t i = 0; i < name.size(); i++) put(4 + 2 * i, name[i], 2);
  put(132, longId, 2);
  put(134, type, 2);
  put(136, value, 4);
  put(140, width, 2);
  put(142, length, 2);
  for (size_t i = 0; i < portrait.size(); i++) put(144 + 2 * i, portrait[i], 2);
  for (size_t i = 0; i < pData.size(); i++) b[154 + i] = pData[i];
  for (size_t i = 0; i < landscape.size(); i++) put(162 + 2 * i, landscape[i], 2);
  for (size_t i = 0; i < lData.size(); i++) b[172 + i] = lData[i];
  put(180, exactWidth, 2);
  put(182, exactLength, 2);
  return b;
}

std::vector<uint8_t> Bytes(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

class SamplePrinterTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_NE("", testing_support::InstallSamplePrinter(machine_, &error)) << error;
  }
  TestMachine machine_;
};

TEST_F(SamplePrinterTest, PaperTableRows) {
  ASSERT_EQ(50, ReadAllPaperTable(DriverPath(u"KVPAPER.DAT").c_str()));
  EXPECT_EQ(50, AllPaperRowCount);

  // A4: metric, with its exact size in 0.1 mm.
  EXPECT_EQ(RowImage(9, u"A4", 300, 9000, 0, 26, 2480, 3507, {2380, 3407, 50, 50, 0}, {},
                     {3407, 2380, 50, 50, 0}, {}, 2100, 2970),
            Bytes(&AllPaperTable[0], sizeof(AllPaperEntry)));
  // An envelope: two bytes of feed data per orientation, from the escapes "\x01" and "\x02".
  EXPECT_EQ(RowImage(73, u"Envelope Chou 3", 311, 9011, 2, 77, 1417, 2775,
                     {1317, 2675, 50, 50, 2}, {0x01, 0x00}, {2675, 1317, 50, 50, 2}, {0x02, 0x00},
                     1200, 2350),
            Bytes(&AllPaperTable[11], sizeof(AllPaperEntry)));
  // The custom size takes the string ids of 256 and keeps its name format.
  EXPECT_EQ(256, AllPaperTable[19].paperId);
  EXPECT_EQ(320, AllPaperTable[19].shortNameId);
  EXPECT_EQ(9020, AllPaperTable[19].longNameId);
  EXPECT_EQ(u"Custom Size %d x %d", std::u16string(AllPaperTable[19].name));
  EXPECT_EQ(PAPER_TYPE_NAME_FORMAT, AllPaperTable[19].typeWord);
  EXPECT_EQ(0, AllPaperTable[19].exactWidth);
  // Paper 30 has two rows in the id table: the first gives its names.
  EXPECT_EQ(323, AllPaperTable[31].shortNameId);
  EXPECT_EQ(PAPER_TYPE_LONG, AllPaperTable[45].typeWord);
  // Rows past the last one read are empty.
  const AllPaperEntry empty = {};
  EXPECT_EQ(Bytes(&empty, sizeof(empty)), Bytes(&AllPaperTable[50], sizeof(AllPaperEntry)));
}

TEST(PaperTable, RowsFromAFixture) {
  TestMachine machine;
  std::string text = "[AllPaper]\r\n";
  // Row 0: more data than the group holds, a name longer than the field, an unknown id.
  text += "AllPaper1=999,\"" + std::string(70, 'N') + "\",0,-1,100,200\r\n";
  text += "AllPaper_port1=90,190,5,5,9,\"\\x01\\x02\\x03\\x04\\x05\"\r\n";
  text += "AllPaper_land1=190,90,5,5,0xFFFE,\"\\x01\"\r\n";
  // Row 1: a data length past the end of its text, no landscape group, no exact size.
  text += "AllPaper2=9,\"A4\",0,26,2480,3508\r\n";
  text += "AllPaper_port2=2380,3408,50,50,6,\"\\x11\"\r\n";
  // Row 3 is never reached: row 2 is missing.
  text += "AllPaper4=11,\"A5\",0,25,1748,2480\r\n";
  const std::u16string file = WriteDescription(machine, "FIXPAPER.DAT", text);

  ASSERT_EQ(2, ReadAllPaperTable(file.c_str()));
  const AllPaperEntry& odd = AllPaperTable[0];
  EXPECT_EQ(999, odd.paperId);
  EXPECT_EQ(300, odd.shortNameId) << "an id without a row takes the ids of row 0";
  EXPECT_EQ(9000, odd.longNameId);
  EXPECT_EQ(std::u16string(63, u'N'), std::u16string(odd.name));
  EXPECT_EQ(1, odd.value) << "a number field skips the sign";
  EXPECT_EQ(9, odd.portrait.dataLength);
  // The shared accumulator makes the units 0x0001, 0x0102, 0x0203, 0x0304, 0x0405; eight bytes.
  EXPECT_EQ((std::vector<uint8_t>{0x01, 0x00, 0x02, 0x01, 0x03, 0x02, 0x04, 0x03}),
            Bytes(odd.portrait.data, 8));
  EXPECT_EQ(-2, odd.landscape.dataLength);
  EXPECT_EQ((std::vector<uint8_t>(8, 0)), Bytes(odd.landscape.data, 8)) << "negative length";

  const AllPaperEntry& a4 = AllPaperTable[1];
  EXPECT_EQ((std::vector<uint8_t>{0x11, 0x00, 0, 0, 0, 0, 0, 0}), Bytes(a4.portrait.data, 8))
      << "nothing from beyond the end of the text";
  EXPECT_EQ(0, a4.landscape.printableWidth);
  EXPECT_EQ(0, a4.exactWidth);
  EXPECT_EQ(0, a4.exactLength);
  EXPECT_EQ(0, AllPaperTable[3].paperId);

  // A shorter file read later leaves no rows of the earlier one behind.
  const std::u16string shorter = WriteDescription(
      machine, "SHORT.DAT", "[AllPaper]\r\nAllPaper1=1,\"Letter\",0,2,2550,3300\r\n");
  ASSERT_EQ(1, ReadAllPaperTable(shorter.c_str()));
  EXPECT_EQ(0, AllPaperTable[1].paperId);
  EXPECT_EQ(0, AllPaperTable[1].portrait.dataLength);
  // And a longer one is read in full, whatever the row count was before.
  std::string many = "[AllPaper]\r\n";
  for (int n = 1; n <= 70; n++) {
    many += "AllPaper" + std::to_string(n) + "=" + std::to_string(n) + ",\"P\",0,0,1,1\r\n";
  }
  const std::u16string longer = WriteDescription(machine, "MANY.DAT", many);
  ASSERT_EQ(ALL_PAPER_ROWS, ReadAllPaperTable(longer.c_str()));
  EXPECT_EQ(64, AllPaperTable[63].paperId);

  // No file: no rows.
  EXPECT_EQ(0, ReadAllPaperTable(DriverPath(u"NOSUCH.DAT").c_str()));
  EXPECT_EQ(0, AllPaperRowCount);
  EXPECT_EQ(0, AllPaperTable[0].paperId);
  EXPECT_EQ(0, ReadAllPaperTable(nullptr));
}

TEST(PaperTable, NameIdLookup) {
  EXPECT_EQ(304, LookupPaperNameIds(263)->shortNameId);
  EXPECT_EQ(9052, LookupPaperNameIds(278)->longNameId);
  EXPECT_EQ(300, LookupPaperNameIds(0)->shortNameId);
  EXPECT_EQ(9000, LookupPaperNameIds(-5)->longNameId);
}

// The three tables, byte for byte as the resource script of the tone-table library gives them.
std::vector<uint8_t> ToneTableFromScript(int id) {
  std::ifstream in(testing_support::SourceDir() + "/printer/tones.rc");
  std::string line;
  bool inside = false;
  std::vector<uint8_t> bytes;
  while (std::getline(in, line)) {
    if (!inside) {
      if (line.rfind(std::to_string(id) + " 263", 0) == 0) inside = true;
      continue;
    }
    line = line.substr(0, line.find("//"));
    std::string word0;
    std::stringstream(line) >> word0;
    if (word0 == "END") break;
    if (word0 == "BEGIN") continue;
    std::stringstream words(line);
    std::string word;
    while (std::getline(words, word, ',')) {
      if (word.find_first_not_of(" \t\r") == std::string::npos) continue;
      unsigned long value = std::stoul(word, nullptr, 0);
      bytes.push_back(static_cast<uint8_t>(value & 0xFF));
      bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
  }
  return bytes;
}

TEST_F(SamplePrinterTest, ToneTablesFromTheLibrary) {
  std::memset(ToneTables, 0, sizeof(ToneTables));
  EXPECT_EQ(3, ReadToneTables(DriverPath(u"KVTONE.DLL").c_str()));
  for (int id = 1; id <= 3; id++) {
    SCOPED_TRACE(id);
    std::vector<uint8_t> expected = ToneTableFromScript(id);
    ASSERT_EQ(static_cast<size_t>(TONE_TABLE_BYTES), expected.size());
    EXPECT_EQ(expected, Bytes(&ToneTables[id - 1], sizeof(ToneTable)));
  }
  EXPECT_EQ(16, ToneTables[0].cellWidth);
  EXPECT_EQ(8, ToneTables[2].cellHeight);

  // A resource the library lacks copies nothing; the library is freed either way.
  ToneTable table;
  std::memset(&table, 0x5A, sizeof(table));
  HMODULE library = LoadLibraryExW(reinterpret_cast<LPCWSTR>(DriverPath(u"KVTONE.DLL").c_str()),
                                   NULL, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, library);
  EXPECT_FALSE(CopyToneTableResource(&table, 4, library));
  EXPECT_EQ(0x5A, table.curve[0]);
  EXPECT_FALSE(CopyToneTableResource(&table, 1, NULL));

  // A missing library leaves the tables as they were.
  EXPECT_EQ(0, ReadToneTables(DriverPath(u"NOSUCH.DLL").c_str()));
  EXPECT_EQ(16, ToneTables[0].cellWidth);
}

TEST_F(SamplePrinterTest, SizeLimitsMasksAndMediaOfTheSampleModel) {
  const std::u16string defaultFile = DriverPath(u"KV5400.DAT");
  const std::u16string customFile = DriverPath(u"KV5400C.DAT");

  PaperSizeLimits limits[PAPER_SIZE_LIMIT_BLOCKS + 1];
  std::memset(limits, 0x5A, sizeof(limits));
  ReadPaperSizeLimits(limits, defaultFile.c_str(), customFile.c_str());
  auto values = [](const PaperSizeLimits& l) {
    return std::vector<int>{l.maxWidthMm, l.maxLengthMm, l.maxWidthDots, l.maxLengthDots,
                            l.minWidthMm, l.minLengthMm, l.minWidthDots, l.minLengthDots};
  };
  EXPECT_EQ((std::vector<int>{3280, 12000, 3874, 14173, 762, 1270, 900, 1500}),
            values(limits[LIMITS_FREE_SIZE_PORTRAIT]));
  // The CustomFile's finisher blocks win.
  EXPECT_EQ((std::vector<int>{2970, 4572, 3507, 5400, 1000, 1480, 1181, 1748}),
            values(limits[LIMITS_FINISHER_PORTRAIT]));
  EXPECT_EQ((std::vector<int>{4572, 2970, 5400, 3507, 1480, 1000, 1748, 1181}),
            values(limits[LIMITS_FINISHER_LANDSCAPE]));
  EXPECT_EQ(0x5A5A, static_cast<uint16_t>(limits[PAPER_SIZE_LIMIT_BLOCKS].maxWidthMm));

  DWORD masks[ALL_PAPER_ROWS];
  for (DWORD& m : masks) m = 0x12345678;
  ReadSourceTypeMasks(masks, 50, defaultFile.c_str(), customFile.c_str());
  EXPECT_EQ(0xAF5FF1FFu, masks[0]);   // A4: everything
  EXPECT_EQ(0x000071BFu, masks[1]);   // A5: trays 1-4, A, M, D, both stackers, finisher top
  EXPECT_EQ(0x0000108Du, masks[9]);   // Postcard, from the CustomFile: tray 1, A, M, face up
  EXPECT_EQ(0x12345678u, masks[50]) << "rows past the row count are left alone";

  MediaTypeEntry media[MEDIA_TYPE_ROWS];
  std::memset(media, 0x5A, sizeof(media));
  ASSERT_EQ(MEDIA_TYPE_TABLE_ROWS, ReadMediaTypeEntries(media, defaultFile.c_str(),
                                                        customFile.c_str()));
  EXPECT_EQ(0, media[0].mediaNumber);
  EXPECT_EQ(1314, media[0].stringId);
  EXPECT_EQ(0xAF5FF1FFu, media[0].allowMask);
  EXPECT_EQ(0, media[0].extra);
  EXPECT_EQ(5, media[5].mediaNumber);
  EXPECT_EQ(1304, media[5].stringId);
  EXPECT_EQ(0x000071BFu, media[5].allowMask) << "from the CustomFile";
  EXPECT_EQ(32, media[26].mediaNumber);
  EXPECT_EQ(1330, media[26].stringId);
  EXPECT_EQ(0x5A5A, static_cast<uint16_t>(media[27].mediaNumber));
}

TEST(ModelPaperData, BuiltInTexts) {
  PaperSizeLimits limits[PAPER_SIZE_LIMIT_BLOCKS];
  ReadPaperSizeLimits(limits, nullptr, nullptr);
  EXPECT_EQ(2970, limits[LIMITS_FINISHER_PORTRAIT].maxWidthMm);
  EXPECT_EQ(14173, limits[LIMITS_FINISHER_PORTRAIT].maxLengthDots);
  EXPECT_EQ(1181, limits[LIMITS_FINISHER_LANDSCAPE].minLengthDots);
  EXPECT_EQ(762, limits[LIMITS_DPI_CHANGE_PORTRAIT].minWidthMm);

  DWORD masks[ALL_PAPER_ROWS] = {};
  ReadSourceTypeMasks(masks, 1000, nullptr, nullptr);  // a count past the table is cut to it
  EXPECT_EQ(0xAF5F0000u, masks[0]);
  EXPECT_EQ(0xAF5F0000u, masks[63]);

  // A short limit text leaves the remaining values 0.
  TestMachine machine;
  const std::u16string file = WriteDescription(machine, "LIMITS.DAT",
      "[USERFREESIZE]\r\nUDFreeSize_Portrait=1,2\r\n");
  ReadPaperSizeLimits(limits, file.c_str(), nullptr);
  EXPECT_EQ(1, limits[LIMITS_FREE_SIZE_PORTRAIT].maxWidthMm);
  EXPECT_EQ(2, limits[LIMITS_FREE_SIZE_PORTRAIT].maxLengthMm);
  EXPECT_EQ(0, limits[LIMITS_FREE_SIZE_PORTRAIT].minLengthDots);
  EXPECT_EQ(3280, limits[LIMITS_FREE_SIZE_LANDSCAPE].maxLengthMm);
}

}  // namespace
