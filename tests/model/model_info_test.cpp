// The capability block: read from the sample model's DefaultFile and CustomFile and compared byte
// for byte with an image built by hand from the stored layout; the built-in defaults; which file
// wins; and bad values that must stay inside their fields.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/letter_country.h"
#include "model/model_flags.h"
#include "model/model_info.h"
#include "support/sample_printer.h"
#include "support/scoped_env.h"
#include "support/test_machine.h"

namespace {

using testing_support::ScopedLanguage;
using testing_support::TestMachine;

const char kLetterCountry[] = "0409";  // English (United States)
const char kMetricCountry[] = "0809";  // English (United Kingdom)

// A capability block as bytes, written at the offsets of the stored format.
class BlockImage {
 public:
  BlockImage() : bytes_(1984, 0) {}
  void I16(size_t offset, int value) { Put(offset, static_cast<uint32_t>(value), 2); }
  void I32(size_t offset, int64_t value) { Put(offset, static_cast<uint32_t>(value), 4); }
  void Text(size_t offset, const std::u16string& text) {
    for (size_t i = 0; i < text.size(); i++) Put(offset + 2 * i, text[i], 2);
  }
  void I32List(size_t offset, const std::vector<int>& values) {
    for (size_t i = 0; i < values.size(); i++) I32(offset + 4 * i, values[i]);
  }
  // Tone-table numbers of the slots, and the slots that refer to tables 1-3.
  void ToneSlots(size_t numbersOffset, size_t refsOffset, const std::vector<int>& numbers) {
    for (size_t i = 0; i < numbers.size(); i++) {
      bytes_[numbersOffset + i] = static_cast<uint8_t>(numbers[i]);
      if (numbers[i] >= 1 && numbers[i] <= 3) I32(refsOffset + 8 * i, numbers[i]);
    }
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void Put(size_t offset, uint32_t value, int width) {
    for (int i = 0; i < width; i++) bytes_.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
  }
  std::vector<uint8_t> bytes_;
};

// Compares a block with an image and names the first differing offsets.
testing::AssertionResult SameBytes(const BlockImage& image, const ModelInfo& info) {
  const uint8_t* actual = reinterpret_cast<const uint8_t*>(&info);
  std::string differences;
  int count = 0;
  for (size_t i = 0; i < sizeof(ModelInfo); i++) {
    if (actual[i] != image.bytes()[i] && count++ < 12) {
      differences += " [" + std::to_string(i) + "] " + std::to_string(actual[i]) + " != " +
                     std::to_string(image.bytes()[i]);
    }
  }
  if (count == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << count << " bytes differ:" << differences;
}

// The image of a block built from no keys at all, before the active list is chosen.
void BuiltInDefaults(BlockImage& image, const std::u16string& name) {
  image.Text(2, name);
  image.I32(132, 0x01842C2E);                                      // Flags
  image.I32(136, 1);                                               // iLogoBmpID
  image.I32List(140, {23, 0, 1, 2, 24, 3, 5, 6, 26, 7, 8, 27, 28, 22, 25, 9, 10, 11, 12, 13, 30,
                      15, 31, 16, 20, 17, 18, 19});
  image.I16(396, 28);
  image.I32(400, 1);                                               // PaperOrder
  image.I16(664, 1);                                               // inch list: one row 0
  image.I16(932, 1);                                               // millimetre list: one row 0
  image.I32List(952, {0, 1, 2, 3, 4, 5, 7});
  image.I16(1080, 7);
  image.I32List(1232, {13, 4, 3, 0, 1, 2, 9, 11, 12, 5, 6, 7, 8});
  image.I16(1360, 13);
  image.ToneSlots(1898, 1376, {3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2});
  image.ToneSlots(1930, 1632, {3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2});
  image.I32(1888, 3696);                                           // dwDefAvlMemory
  image.I16(1892, 30);                                             // wPPM
  image.I16(1894, 1);                                              // wModelID
  image.I16(1896, 0x1801);                                         // FinisherType
  image.I16(1962, 3), image.I16(1964, 2), image.I16(1966, 1), image.I16(1968, 0);
}

// Writes a description file into the driver folder and returns its Windows path.
std::u16string WriteDescription(const TestMachine& machine, const std::string& name,
                                const std::string& text) {
  EXPECT_TRUE(TestMachine::WriteFile(
      machine.host(std::string(testing_support::kDriverFolderRelative) + "/" + name), text));
  std::u16string path = testing_support::kDriverFolderWindows;
  path += u"\\";
  path += std::u16string(name.begin(), name.end());
  return path;
}

ModelInfo* NewBlock() {
  ModelInfo* info = new ModelInfo;
  std::memset(info, 0, sizeof(ModelInfo));
  return info;
}

// The sample colour model: its DefaultFile gives nearly every key, its CustomFile overrides
// wPPM, Source, IntrayType, MTP_ShortFeed and the line tone slots.
void SampleModelImage(BlockImage& image, bool letterCountry) {
  image.Text(2, testing_support::kSampleColourModel);
  // True1200 ResidentFont A3Printer Duplex | Collate FontSubstitution DuplexOption Fast600 |
  // GL2 | MTP_ShortFeed (CustomFile) Finisher WideUserDefinePaper | MPT_Duplex ValCode.
  image.I32(132, 0x0000002B | 0x00003C00 | 0x00040000 | 0x00B00000 | 0x09000000);
  image.I32(136, 101);
  const std::vector<int> inch = {5, 6, 8, 27, 28, 26, 7, 29, 0, 23, 1, 3, 24, 22, 25,
                                 42, 43, 44, 46, 17, 18, 20, 15, 16, 31, 30, 45, 14, 19};
  const std::vector<int> mm = {0, 23, 1, 2, 3, 24, 22, 25, 47, 48, 49, 5, 6, 8, 27, 7,
                               9, 10, 15, 16, 31, 30, 33, 11, 12, 13, 38, 34, 35, 45, 14, 19};
  // Japan=No: the active list is the group of the user's country, order 0 for both.
  image.I32List(140, letterCountry ? inch : mm);
  image.I16(396, letterCountry ? 29 : 32);
  image.I32(400, 0);
  image.I32List(408, inch);
  image.I16(664, 29);
  image.I32List(676, mm);
  image.I16(932, 32);
  image.I32List(952, {0, 1, 2, 3, 4, 7});                        // CustomFile: no tray 5
  image.I16(1080, 6);
  image.I32List(1092, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  image.I16(1220, 9);
  image.I32List(1232, {0, 3, 1, 2, 4, 5, 6, 7, 8, 21, 12, 18, 20, 19, 11, 9, 10, 13, 14, 15, 16,
                       17});
  image.I16(1360, 22);
  image.ToneSlots(1898, 1376, {3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2});
  image.ToneSlots(1930, 1632, {1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2});  // CustomFile
  image.I32(1888, 0x3C000);
  image.I16(1892, 30);                                           // CustomFile over 35
  image.I16(1894, 4);
  image.I16(1896, 0x000B | 0x1C00);                              // PUNCH.22_4_ + TRAY.__345
  image.I16(1962, 3), image.I16(1964, 2), image.I16(1966, 1), image.I16(1968, 0);
  image.I32(1972, 0x1 | 0x2 | 0x4 | 0x8 | 0x20);                  // CustomFile TRAY.1234_M__
}

TEST(ModelInfo, SampleModelByteForByte) {
  TestMachine machine;
  std::string error;
  ASSERT_NE("", testing_support::InstallSamplePrinter(machine, &error)) << error;
  const std::u16string folder = std::u16string(testing_support::kDriverFolderWindows) + u"\\";
  const std::u16string defaultFile = folder + u"KV5400.DAT";
  const std::u16string customFile = folder + u"KV5400C.DAT";

  for (bool letter : {false, true}) {
    SCOPED_TRACE(letter ? "letter country" : "metric country");
    ScopedLanguage language(letter ? kLetterCountry : kMetricCountry);
    ModelInfo* info = NewBlock();
    ReadModelInfo(info, testing_support::kSampleColourModel, defaultFile.c_str(),
                  customFile.c_str());
    BlockImage image;
    SampleModelImage(image, letter);
    EXPECT_TRUE(SameBytes(image, *info));
    delete info;
  }
}

TEST(ModelInfo, BuiltInDefaultsWhenNoFileHasAKey) {
  TestMachine machine;
  const std::u16string empty = WriteDescription(machine, "EMPTY.DAT", "[VERSION]\r\nVer=1\r\n");
  const std::u16string missing = std::u16string(testing_support::kDriverFolderWindows) +
                                 u"\\NOSUCH.DAT";
  struct Files {
    const char* name;
    LPCWSTR defaultFile;
    LPCWSTR customFile;
  };
  const Files cases[] = {
      {"files without the sections", empty.c_str(), empty.c_str()},
      {"missing files", missing.c_str(), missing.c_str()},
      {"no files named", nullptr, nullptr},
  };
  for (const Files& files : cases) {
    SCOPED_TRACE(files.name);
    ModelInfo* info = NewBlock();
    ReadModelInfo(info, u"Model", files.defaultFile, files.customFile);
    // Japan is set by default: the block keeps its one built-in list.
    BlockImage image;
    BuiltInDefaults(image, u"Model");
    EXPECT_TRUE(SameBytes(image, *info));
    delete info;
  }
}

TEST(ModelInfo, CustomFileOverDefaultFileOverBuiltIn) {
  TestMachine machine;
  const std::u16string defaultFile = WriteDescription(machine, "PDEF.DAT",
      "[PRINTERINFO]\r\n"
      "wPPM=40\r\n"
      "iLogoBmpID=7\r\n"
      "wModelID=3\r\n"
      "Source=1,2\r\n"
      "MediaType=5\r\n"
      "Duplex=No\r\n"
      "Collate=No\r\n"
      "Monochrome=Yes\r\n"
      "Location=JPN\r\n"
      "QualityType=-1,-1,5,0\r\n"
      "PaperType=1,2\r\n"
      "[DITHER]\r\n"
      "UDlpgrayEntryMesh=1,2\r\n");
  const std::u16string customFile = WriteDescription(machine, "PCUS.DAT",
      "[PRINTERINFO]\r\n"
      "wPPM=50\r\n"
      "Measure=2\r\n"
      "Source=\r\n"
      "MediaType=6,7\r\n"
      "Duplex=Maybe\r\n"
      "Collate=\r\n"
      "Location=jpn\r\n"
      "QualityType=7\r\n"
      "PaperType=\r\n");
  ModelInfo* info = NewBlock();
  for (SHORT& q : info->QualityType) q = 9;
  ReadModelInfo(info, u"Model", defaultFile.c_str(), customFile.c_str());

  EXPECT_EQ(50, info->wPPM) << "integer: CustomFile over DefaultFile";
  EXPECT_EQ(7, info->iLogoBmpID) << "integer: DefaultFile over built-in";
  EXPECT_EQ(3, info->wModelID);
  EXPECT_EQ(2, info->Measure) << "integer: CustomFile over built-in";
  // Texts: an empty CustomFile value passes to the DefaultFile.
  ASSERT_EQ(2, info->SourceCount);
  EXPECT_EQ(1, info->SourceList[0]);
  EXPECT_EQ(2, info->SourceList[1]);
  ASSERT_EQ(2, info->PaperTypeCount);
  ASSERT_EQ(2, info->MediaCount);
  EXPECT_EQ(6, info->MediaList[0]);
  EXPECT_EQ(7, info->MediaList[1]);
  // Yes/No: the CustomFile's invalid value counts as absent and the built-in bit applies, even
  // though the DefaultFile says No; an empty CustomFile value leaves the DefaultFile's No.
  EXPECT_EQ(MODEL_FLAG_DUPLEX, info->Flags & MODEL_FLAG_DUPLEX);
  EXPECT_EQ(0u, info->Flags & MODEL_FLAG_COLLATE);
  EXPECT_EQ(MODEL_FLAG_MONOCHROME, info->Flags & MODEL_FLAG_MONOCHROME);
  EXPECT_EQ(MODEL_LOCATION_COM, info->Location) << "the CustomFile's lower-case jpn is no code";
  // One quality field: the later entries keep what the block held.
  EXPECT_EQ(7, info->QualityType[0]);
  EXPECT_EQ(9, info->QualityType[1]);
  EXPECT_EQ(9, info->QualityType[3]);
  // Tone slots 0 and 1 from the DefaultFile; the rest keep what they held (zero).
  EXPECT_EQ(1, info->MeshToneTable[0]);
  EXPECT_EQ(2, info->MeshToneTable[1]);
  EXPECT_EQ(0, info->MeshToneTable[2]);
  EXPECT_EQ(1u, info->MeshToneRef[0].tableNumber);
  EXPECT_EQ(2u, info->MeshToneRef[1].tableNumber);
  EXPECT_EQ(&ToneTables[1], ResolveToneTableRef(&info->MeshToneRef[1]));
  EXPECT_EQ(nullptr, ResolveToneTableRef(&info->MeshToneRef[2]));
  delete info;

  // Location: exact upper case only.
  const std::u16string jpn = WriteDescription(machine, "PJPN.DAT",
                                              "[PRINTERINFO]\r\nLocation=JPN\r\n");
  info = NewBlock();
  ReadModelInfo(info, u"Model", jpn.c_str(), nullptr);
  EXPECT_EQ(MODEL_LOCATION_JPN, info->Location);
  delete info;
}

TEST(ModelInfo, ToneSlotsOnlyReferToTablesOneToThree) {
  TestMachine machine;
  const std::u16string file = WriteDescription(machine, "TONE.DAT",
      "[DITHER]\r\nUDlpgrayEntryMesh=4,2,0,257\r\n");
  ModelInfo* info = NewBlock();
  info->MeshToneRef[0].tableNumber = 2;
  info->MeshToneRef[2].tableNumber = 3;
  ReadModelInfo(info, u"Model", file.c_str(), nullptr);
  EXPECT_EQ(4, info->MeshToneTable[0]);
  EXPECT_EQ(2u, info->MeshToneRef[0].tableNumber) << "4 leaves the slot as it was";
  EXPECT_EQ(2u, info->MeshToneRef[1].tableNumber);
  EXPECT_EQ(3u, info->MeshToneRef[2].tableNumber) << "0 leaves the slot as it was";
  EXPECT_EQ(1, info->MeshToneTable[3]) << "257 is stored as its byte";
  EXPECT_EQ(1u, info->MeshToneRef[3].tableNumber);
  delete info;
}

TEST(ModelInfo, LetterCountries) {
  const DWORD letter[] = {1, 2, 51, 52, 54, 56, 57, 58, 501, 504, 507, 591, 593, 595, 598};
  const DWORD metric[] = {0, 3, 33, 44, 49, 53, 55, 59, 81, 500, 508, 590, 592, 594, 596, 599};
  for (DWORD code : letter) EXPECT_EQ(1, IsLetterCountryCode(code)) << code;
  for (DWORD code : metric) EXPECT_EQ(0, IsLetterCountryCode(code)) << code;
  {
    ScopedLanguage language(kLetterCountry);
    EXPECT_EQ(1, IsLetterCountry());
  }
  ScopedLanguage language(kMetricCountry);
  EXPECT_EQ(0, IsLetterCountry());
}

TEST(ModelInfo, ActivePaperListFollowsTheCountry) {
  TestMachine machine;
  // No inch list: in a letter country the active list is the one row 0 of the empty text.
  const std::u16string file = WriteDescription(machine, "JAPANNO.DAT",
      "[PRINTERINFO]\r\n"
      "Japan=No\r\n"
      "PaperOrder=5\r\n"
      "PaperSize_mm=3,4,5\r\n"
      "PaperOrder_mm=2\r\n");
  {
    ScopedLanguage language(kLetterCountry);
    ModelInfo* info = NewBlock();
    ReadModelInfo(info, u"Model", file.c_str(), nullptr);
    EXPECT_EQ(1, info->PaperCount);
    EXPECT_EQ(0, info->PaperList[0]);
    EXPECT_EQ(0, info->PaperList[2]) << "the whole group's list is copied";
    EXPECT_EQ(0, info->PaperOrder);
    // The choice follows the locale each time it is made again.
    ScopedLanguage metric(kMetricCountry);
    SelectActivePaperList(info);
    EXPECT_EQ(3, info->PaperCount);
    EXPECT_EQ(5, info->PaperList[2]);
    EXPECT_EQ(2, info->PaperOrder);
    delete info;
  }
  // With Japan set nothing is switched.
  ScopedLanguage language(kLetterCountry);
  ModelInfo* info = NewBlock();
  ReadModelInfo(info, u"Model", nullptr, nullptr);
  SelectActivePaperList(info);
  EXPECT_EQ(28, info->PaperCount);
  EXPECT_EQ(1, info->PaperOrder);
  delete info;
}

TEST(ModelInfo, OverLongValuesStayInsideTheirFields) {
  TestMachine machine;
  // 100 paper rows for a list of 64, 40 tone slots for 32, 6 qualities for 4, and a value far
  // longer than the value buffer.
  std::string papers, tones, huge;
  for (int i = 0; i < 100; i++) papers += std::to_string(i) + ",";
  for (int i = 0; i < 40; i++) tones += "2,";
  for (int i = 0; i < 3000; i++) huge += "7,";
  const std::u16string file = WriteDescription(machine, "LONG.DAT",
      "[PRINTERINFO]\r\n"
      "PaperSize=" + papers + "\r\n"
      "Source=" + huge + "\r\n"
      "QualityType=1,2,3,4,5,6\r\n"
      "[DITHER]\r\n"
      "UDlpgrayEntryMesh=" + tones + "\r\n");
  std::u16string longName(80, u'M');
  ModelInfo* info = NewBlock();
  ReadModelInfo(info, longName.c_str(), file.c_str(), nullptr);

  EXPECT_EQ(std::u16string(64, u'M'), std::u16string(info->ModelName));
  EXPECT_EQ(64, info->PaperCount);
  EXPECT_EQ(63, info->PaperList[63]);
  EXPECT_EQ(1, info->PaperOrder) << "the field after the list is untouched";
  EXPECT_EQ(32, info->SourceCount);
  EXPECT_EQ(7, info->SourceList[31]);
  EXPECT_EQ(0, info->SourceOrder);
  EXPECT_EQ(4, info->QualityType[3]);
  EXPECT_EQ(0, info->Measure) << "the field after the qualities is untouched";
  EXPECT_EQ(2, info->MeshToneTable[31]);
  EXPECT_EQ(3, info->LineToneTable[0]) << "the line slots keep their own built-in text";
  EXPECT_EQ(2u, info->MeshToneRef[31].tableNumber);
  EXPECT_EQ(3u, info->LineToneRef[0].tableNumber);
  delete info;
}

TEST(ModelInfo, FlagsKeyByKey) {
  TestMachine machine;
  // Every key set against its built-in value gives the complement of the default word, except
  // HeiseFont, which this (non-Japanese) system never reads.
  const char* keys[] = {"True1200", "ResidentFont", "Japan", "A3Printer", "NoWatermark",
                        "Duplex", "DirectRaster", "HeiseFont", "EnvRotate", "Collate",
                        "FontSubstitution", "DuplexOption", "Fast600", "OnlyFast600",
                        "Monochrome", "ReversePortrait", "MKK", "GL2", "MTP_ShortFeed",
                        "Finisher", "WideUserDefinePaper", "MPT_Duplex", "EnvMode", "ShortMenu",
                        "ValCode"};
  const DWORD keyBits = 0x0FB7FEFF;  // bits 8, 19, 22 and 28-31 have no key
  std::string inverted = "[PRINTERINFO]\r\n", allYes = "[PRINTERINFO]\r\n";
  for (int bit = 0, k = 0; bit < 28; bit++) {
    if (((keyBits >> bit) & 1) == 0) continue;
    bool builtIn = (MODEL_FLAGS_DEFAULT >> bit) & 1;
    inverted += std::string(keys[k]) + (builtIn ? "=No\r\n" : "=yes;\r\n");
    allYes += std::string(keys[k]) + "= YES\r\n";
    k++;
  }
  ASSERT_FALSE(IsJapaneseSystemUser());
  const std::u16string invertedFile = WriteDescription(machine, "INV.DAT", inverted);
  EXPECT_EQ(~MODEL_FLAGS_DEFAULT & keyBits & ~MODEL_FLAG_HEISE_FONT,
            ReadModelFlags(invertedFile.c_str(), nullptr));
  const std::u16string yesFile = WriteDescription(machine, "YES.DAT", allYes);
  EXPECT_EQ(keyBits & ~MODEL_FLAG_HEISE_FONT, ReadModelFlags(nullptr, yesFile.c_str()));
  EXPECT_EQ(MODEL_FLAGS_DEFAULT, ReadModelFlags(nullptr, nullptr));
}

}  // namespace
