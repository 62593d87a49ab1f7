// The factory defaults of a printer model: the built-in block, the two sample models read
// through both passes and compared byte for byte with images worked out by hand from their
// files, which file wins, the keys with rules of their own (the inverted EMF key of the second
// pass above all), the default and long paper, and values that must stay inside their fields.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/all_paper_table.h"
#include "model/data_file.h"
#include "model/driver_module.h"
#include "model/model_defaults.h"
#include "model/model_defaults_keys.h"
#include "model/model_info.h"
#include "model/settings_file.h"
#include "support/interface_library.h"
#include "support/sample_printer.h"
#include "support/scoped_env.h"
#include "support/test_machine.h"

namespace {

using testing_support::ScopedLanguage;
using testing_support::TestMachine;

const char kLetterCountry[] = "0409";  // English (United States)
const char kMetricCountry[] = "0809";  // English (United Kingdom)

// A block of default values as bytes, written at the offsets of the stored format.
class BlockImage {
 public:
  BlockImage() : bytes_(2572, 0) {}
  void U8(size_t offset, int value) { Put(offset, static_cast<uint32_t>(value), 1); }
  void I16(size_t offset, int value) { Put(offset, static_cast<uint32_t>(value), 2); }
  void I32(size_t offset, int64_t value) { Put(offset, static_cast<uint32_t>(value), 4); }
  void Text(size_t offset, const std::u16string& text) {
    for (size_t i = 0; i < text.size(); i++) Put(offset + 2 * i, text[i], 2);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void Put(size_t offset, uint32_t value, int width) {
    for (int i = 0; i < width; i++) bytes_.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
  }
  std::vector<uint8_t> bytes_;
};

// Compares a block with an image and names the first differing offsets.
testing::AssertionResult SameBytes(const BlockImage& image, const ModelDefaults& block) {
  const uint8_t* actual = reinterpret_cast<const uint8_t*>(&block);
  std::string differences;
  int count = 0;
  for (size_t i = 0; i < sizeof(ModelDefaults); i++) {
    if (actual[i] != image.bytes()[i] && count++ < 12) {
      differences += " [" + std::to_string(i) + "] " + std::to_string(actual[i]) + " != " +
                     std::to_string(image.bytes()[i]);
    }
  }
  if (count == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << count << " bytes differ:" << differences;
}

// The built-in value of every key that has one other than zero, offset by offset.
void BuiltInImage(BlockImage& image) {
  image.I16(270, 1);          // UDSource_Cover
  image.I16(276, 1);          // UDDriverSetting_Pinfof
  image.I16(278, 1);          // UDOrientation
  image.I16(284, 1);          // UDLongEdge
  image.I16(286, 1);          // UDCopies
  image.I32(292, 1);          // UDdwJobTypeOption
  image.I16(298, 1);          // UDautotray
  image.I16(300, 1);          // UDsizechk
  image.I32(324, 1);          // UDdwPageBorder
  image.I32(336, -1);         // UDdwSignature
  image.I32(360, 1);          // UDRegistMarks
  image.I32(364, 0xC0C0C0);   // UDdwRegistColor
  image.I32(368, 1);          // UDOverlap
  image.I32(372, 100);        // UDOverlapWidth
  image.I32(376, 2);          // UDCstmX
  image.I32(380, 2);          // UDCstmY
  image.I32(384, 1);          // UDDirectionPort
  image.I32(388, 1);          // UDDirectionAuto
  image.I16(392, 100);        // UDdmScale
  image.I16(414, 1);          // UDdmDuplex
  image.I16(426, 1);          // UDBlackFinish
  image.I16(428, 1);          // UDfColor
  image.I16(430, 1);          // UDPrintQuality
  image.I16(432, -3);         // UDImageThinOut
  image.I16(434, 100);        // UDfDriverExpand
  image.I16(448, 1);          // UDOUTorBIT
  image.I16(492, 72);         // UDwFontSize
  image.I16(494, 45);         // UDwAngle
  image.Text(496, u"Arial");  // UDszFont
  image.I32(560, 400);        // UDlfWeight
  image.I32(568, 0xC0C0C0);   // UDdwColor
  image.I16(584, 3);          // UDBasePos
  image.I16(588, 118);        // UDWM_XOffset
  image.I16(590, 118);        // UDWM_YOffset
  image.I16(2378, -3);        // UDUiQuality
  image.I16(2380, 1);         // UDUsePrinterFont
  image.U8(2420, 4);          // UDfPosition
  image.I32(2424, 5);         // UDDepth
  image.I16(2430, 1);         // UDScaleField
  image.U8(2432, 1);          // UDVexaTxeGraBlack
  image.I16(2516, 1);         // UDAutoColorBkMode
  image.I16(2518, 1);         // UDPatternSize
  image.I16(2522, 32);        // UDCustomSizeMaxNum
  image.I16(2534, 762);       // UDFinisherMinSizeX
  image.I16(2536, 1200);      // UDFinisherMinSizeY
  image.I16(2538, 3048);      // UDFinisherMaxSizeX
  image.I16(2540, 12000);     // UDFinisherMaxSizeY
  image.I16(2558, 5);         // UDMonoRender
  for (size_t offset = 2560; offset <= 2570; offset += 2) image.I16(offset, 3);  // the renders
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

std::u16string DriverPath(const char16_t* name) {
  return std::u16string(testing_support::kDriverFolderWindows) + u"\\" + name;
}

ModelInfo* NewInfo() {
  ModelInfo* info = new ModelInfo;
  std::memset(info, 0, sizeof(ModelInfo));
  return info;
}

ModelDefaults* NewBlock() {
  ModelDefaults* block = new ModelDefaults;
  std::memset(block, 0, sizeof(ModelDefaults));
  return block;
}

// A paper-table row with an id and a size in 1/300 inch.
void SetPaperRow(int row, SHORT id, SHORT width, SHORT length) {
  std::memset(&AllPaperTable[row], 0, sizeof(AllPaperEntry));
  AllPaperTable[row].paperId = id;
  AllPaperTable[row].width = width;
  AllPaperTable[row].length = length;
}

// A small model: the given paper-table rows as its list, PaperOrder 0, one source (row 1 of the
// source table, source value 1).
ModelInfo* SmallModel(const std::vector<LONG>& paperRows) {
  ModelInfo* info = NewInfo();
  const char16_t name[] = u"Model";
  std::memcpy(info->ModelName, name, sizeof(name));
  for (size_t i = 0; i < paperRows.size(); i++) info->PaperList[i] = paperRows[i];
  info->PaperCount = static_cast<SHORT>(paperRows.size());
  info->SourceList[0] = 1;
  info->SourceCount = 1;
  return info;
}

// Both passes as the record builder makes them.
void ReadBothPasses(ModelDefaults* block, const ModelInfo* info, LPCWSTR defaultFile,
                    LPCWSTR customFile) {
  ASSERT_TRUE(ReadModelDefaults(block, info, u"Model", defaultFile, GetModelDefaultsTemplate(),
                                FALSE));
  ASSERT_TRUE(ReadModelDefaults(block, info, u"Model", customFile, block, TRUE));
}

// ---------------------------------------------------------------------------------------------

TEST(ModelDefaults, KeyRowsFillEveryByteOnce) {
  // Every byte of the block belongs to exactly one row (a key, a step or a range of zeros), so
  // no key writes over another and the block holds nothing from before a read.
  std::vector<int> owner(sizeof(ModelDefaults), -1);
  int keys = 0;
  for (int i = 0; i < ModelDefaultsKeyRows; i++) {
    const ModelDefaultsKey& row = ModelDefaultsKeys[i];
    if (row.key != nullptr) {
      keys++;
      EXPECT_NE(nullptr, row.section) << i;
    }
    ASSERT_LE(row.offset + row.width, sizeof(ModelDefaults)) << i;
    for (int b = row.offset; b < row.offset + row.width; b++) {
      EXPECT_EQ(-1, owner[b]) << "byte " << b << " of row " << i << " already belongs to row "
                              << owner[b];
      owner[b] = i;
    }
  }
  EXPECT_EQ(169, keys);
  for (size_t b = 0; b < owner.size(); b++) EXPECT_NE(-1, owner[b]) << "byte " << b;
}

TEST(ModelDefaults, BuiltInBlock) {
  BlockImage image;
  BuiltInImage(image);
  EXPECT_TRUE(SameBytes(image, *GetModelDefaultsTemplate()));
  EXPECT_EQ(GetModelDefaultsTemplate(), GetModelDefaultsTemplate());
}

TEST(ModelDefaults, FilesWithoutKeysGiveTheBuiltInValues) {
  TestMachine machine;
  const std::u16string empty = WriteDescription(machine, "EMPTY.DAT", "[VERSION]\r\nVer=1\r\n");
  const std::u16string missing = DriverPath(u"NOSUCH.DAT");
  struct Files {
    const char* name;
    LPCWSTR defaultFile;
    LPCWSTR customFile;
  };
  const Files cases[] = {
      {"files without the sections", empty.c_str(), empty.c_str()},
      {"missing files", missing.c_str(), missing.c_str()},
      {"no files named", nullptr, nullptr},
      {"empty names", u"", u""},
  };
  SetPaperRow(0, 9, 2480, 3507);
  ModelInfo* info = SmallModel({0});
  for (const Files& files : cases) {
    SCOPED_TRACE(files.name);
    ModelDefaults* block = NewBlock();
    std::memset(block, 0xA5, sizeof(ModelDefaults));  // nothing of this may survive
    ReadBothPasses(block, info, files.defaultFile, files.customFile);
    BlockImage image;
    BuiltInImage(image);
    image.Text(0, u"Model");
    image.I32(260, 9);       // default paper: A4 ...
    image.I16(264, 2100);
    image.I16(266, 2970);    // ... with its length rounded up to 297.0 mm
    image.I16(272, 1);       // the source value of source row 1
    // The EMF key read as 0 on the CustomFile pass is not 1: the block says "spool EMF".
    image.I16(440, 1);
    EXPECT_TRUE(SameBytes(image, *block));
    delete block;
  }
  delete info;
}

// ---------------------------------------------------------------------------------------------
// The sample models, worked out by hand from printer/: the DefaultFile gives every key, the
// CustomFile a few.

class SampleModelTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_NE("", testing_support::InstallSamplePrinter(machine_, &error)) << error;
    ASSERT_EQ(50, ReadAllPaperTable(DriverPath(u"KVPAPER.DAT").c_str()));
  }

  // Reads the model's capability block, then its defaults pass by pass.
  void Read(const char16_t* model, const char16_t* defaultName, const char16_t* customName,
            ModelDefaults* afterDefaultFile, ModelDefaults* afterCustomFile) {
    const std::u16string defaultFile = DriverPath(defaultName);
    const std::u16string customFile = DriverPath(customName);
    ModelInfo* info = NewInfo();
    ReadModelInfo(info, model, defaultFile.c_str(), customFile.c_str());
    ModelDefaults* block = NewBlock();
    ASSERT_TRUE(ReadModelDefaults(block, info, model, defaultFile.c_str(),
                                  GetModelDefaultsTemplate(), FALSE));
    *afterDefaultFile = *block;
    ASSERT_TRUE(ReadModelDefaults(block, info, model, customFile.c_str(), block, TRUE));
    *afterCustomFile = *block;
    delete block;
    delete info;
  }

  TestMachine machine_;
};

// The default paper of the sample models: Letter first in the inch lists, A4 first in the
// millimetre lists (PaperOrder_inch and PaperOrder_mm are 0).
void DefaultPaper(BlockImage& image, bool letterCountry) {
  if (letterCountry) {
    image.I32(260, 1);       // Letter, 2550 x 3300 dots
    image.I16(264, 2159);    // (2550 * 2540 + 1500) / 3000 = 2159.5
    image.I16(266, 2794);    // (3300 * 2540 + 1500) / 3000 = 2794.5
  } else {
    image.I32(260, 9);       // A4, 2480 x 3507 dots, one dot added to the length
    image.I16(264, 2100);    // (2480 * 2540 + 1500) / 3000 = 2100.2
    image.I16(266, 2970);    // (3508 * 2540 + 1500) / 3000 = 2970.6
  }
}

// What KV5400.DAT gives where it differs from the built-in block.
void Colour5400DefaultFile(BlockImage& image, bool letterCountry) {
  BuiltInImage(image);
  image.Text(0, testing_support::kSampleColourModel);
  DefaultPaper(image, letterCountry);
  image.I16(272, 1);         // cover source: row 1 of Source 0,1,2,3,4,7 is source 1
  image.I16(296, 2);         // UDSouceOption
  image.I16(302, 1);         // UDDuplex
  image.I16(398, 100);       // UDBandWidth_Nup
  image.I16(430, -3);        // UDPrintQuality
  image.I16(448, 0);         // UDOUTorBIT
  image.I16(596, 100);       // UDFreeHdd_General32
  image.I16(598, 64);        // UDFreeMem_General32
  image.I16(600, 20);        // UDFreeGdi_General32
  image.I16(602, 500);       // UDFreeHdd_DTP32
  image.I16(604, 128);       // UDFreeMem_DTP32
  image.I16(606, 30);        // UDFreeGdi_DTP32
  image.I16(2386, 2969);     // long paper 278 (row 45), 3507 x 14173 dots:
  image.I16(2388, 12000);    // 2969.8 and 12000.3 mm/10, without the A4 rule
  image.I32(2396, 1193);     // UDSLP_Start
  image.I16(2404, 118);      // UDSLP_Margin
  image.I32(2424, 1);        // UDDepth
  image.I16(2522, 64);       // UDCustomSizeMaxNum
  image.I16(2534, 1000);     // UDFinisherMinSizeX
  image.I16(2536, 1480);     // UDFinisherMinSizeY
  image.I16(2538, 2970);     // UDFinisherMaxSizeX
  image.I16(2540, 4320);     // UDFinisherMaxSizeY
}

// What KV2200.DAT gives where it differs from the built-in block.
void Small2200DefaultFile(BlockImage& image, bool letterCountry) {
  BuiltInImage(image);
  image.Text(0, testing_support::kSampleSmallModel);
  DefaultPaper(image, letterCountry);
  image.I16(272, 1);         // cover source: row 1 of Source 0,1,2,7 is source 1
  image.I16(430, 600);       // UDPrintQuality
  image.I16(596, 100);
  image.I16(598, 64);
  image.I16(600, 20);
  image.I16(602, 500);
  image.I16(604, 128);
  image.I16(606, 30);
  image.I16(2378, -2);       // UDUiQuality
  image.I16(2380, 0);        // UDUsePrinterFont
  image.U8(2423, 1);         // UDColorTabPosition
  image.I32(2424, 1);        // UDDepth
  image.I16(2538, 2159);     // UDFinisherMaxSizeX
  image.I16(2540, 3556);     // UDFinisherMaxSizeY
  image.I16(2542, 1);        // UDHideHDD
  // No paper 278 in either list: the long-paper size stays 0 x 0.
}

TEST_F(SampleModelTest, ColourModelByteForByte) {
  for (bool letter : {false, true}) {
    SCOPED_TRACE(letter ? "letter country" : "metric country");
    ScopedLanguage language(letter ? kLetterCountry : kMetricCountry);
    ModelDefaults afterDefault, afterCustom;
    Read(testing_support::kSampleColourModel, u"KV5400.DAT", u"KV5400C.DAT", &afterDefault,
         &afterCustom);

    BlockImage image;
    Colour5400DefaultFile(image, letter);
    EXPECT_TRUE(SameBytes(image, afterDefault)) << "after the DefaultFile pass";

    // KV5400C.DAT: the hard disk and finisher fitted, black registration marks, quality -2,
    // EMF spooling off (1, which the block keeps as 0), bold watermarks, a longer finisher size.
    image.I16(304, 1);       // UDHdd
    image.I16(308, 1);       // UDFinisher
    image.I32(364, 0);       // UDdwRegistColor=0x000000
    image.I16(430, -2);      // UDPrintQuality
    image.I16(2378, -2);     // UDUiQuality
    image.I16(440, 0);       // UDSpoolEMF=1 inverted
    image.I32(560, 700);     // UDlfWeight
    image.I16(2540, 4572);   // UDFinisherMaxSizeY
    EXPECT_TRUE(SameBytes(image, afterCustom)) << "after the CustomFile pass";
  }
}

TEST_F(SampleModelTest, SmallModelByteForByte) {
  for (bool letter : {false, true}) {
    SCOPED_TRACE(letter ? "letter country" : "metric country");
    ScopedLanguage language(letter ? kLetterCountry : kMetricCountry);
    ModelDefaults afterDefault, afterCustom;
    Read(testing_support::kSampleSmallModel, u"KV2200.DAT", u"KV2200C.DAT", &afterDefault,
         &afterCustom);

    BlockImage image;
    Small2200DefaultFile(image, letter);
    EXPECT_TRUE(SameBytes(image, afterDefault)) << "after the DefaultFile pass";

    // KV2200C.DAT: duplex unit built in and hidden, long-edge duplex, toner save, inches. It
    // has no UDSpoolEMF: the DefaultFile's 0 is inverted to 1.
    image.I16(302, 1);       // UDDuplex
    image.I16(414, 2);       // UDdmDuplex
    image.I16(440, 1);       // UDSpoolEMF
    image.I16(616, 1);       // UDTonerSave
    image.I16(2434, 1);      // UDDispType
    image.I16(2448, 1);      // UDHideDuplex
    EXPECT_TRUE(SameBytes(image, afterCustom)) << "after the CustomFile pass";
  }
}

TEST_F(SampleModelTest, PresetWatermarksGoIntoTheSettingsFile) {
  // The printer-interface library beside KELV.DAT: its folder locates the description, its
  // string table names KELV.INI and the watermark section.
  testing_support::InterfaceLibrary library;
  std::string error;
  ASSERT_TRUE(library.Install(machine_, {"KELV_UI.DLL"}, &error)) << error;
  SetDriverInstance(library.library());
  library.UseDataFile();
  ASSERT_TRUE(BuildSettingsFilePath());
  FlushSettingsFileCache();

  ModelDefaults afterDefault, afterCustom;
  Read(testing_support::kSampleColourModel, u"KV5400.DAT", u"KV5400C.DAT", &afterDefault,
       &afterCustom);
  FlushSettingsFileCache();

  // KVPRESET.DAT lists four presets; each comes in under the id of its number, in list order.
  WCHAR keys[512] = {0};
  GetPrivateProfileStringW(u"Watermark", NULL, u"", keys, 512, GetSettingsFilePath());
  std::vector<std::u16string> ids;
  for (const WCHAR* key = keys; *key; key += std::u16string(key).size() + 1) ids.push_back(key);
  EXPECT_EQ((std::vector<std::u16string>{u"W0000001", u"W0000002", u"W0000003", u"W0000004"}),
            ids);
  WCHAR value[256] = {0};
  GetPrivateProfileStringW(u"Watermark", u"W0000002", u"", value, 256, GetSettingsFilePath());
  EXPECT_EQ(std::u16string(u"80,45,12632256,0,0,400,0,0,Arial,,DRAFT,,,3,2,0"),
            std::u16string(value));
}

// ---------------------------------------------------------------------------------------------

class FixtureTest : public testing::Test {
 protected:
  void SetUp() override {
    SetPaperRow(0, 9, 2480, 3507);
    info_ = SmallModel({0});
  }
  void TearDown() override { delete info_; }

  std::u16string File(const std::string& name, const std::string& text) {
    return WriteDescription(machine_, name, text);
  }

  TestMachine machine_;
  ModelInfo* info_ = nullptr;
};

TEST_F(FixtureTest, SpoolEmfIsInvertedOnTheCustomFilePassOnly) {
  struct Case {
    const char* defaultValue;  // nullptr: no key
    const char* customValue;
    int afterDefaultFile;
    int afterCustomFile;
  };
  const Case cases[] = {
      {nullptr, nullptr, 0, 1},  // the built-in 0, read again on the second pass
      {"0", nullptr, 0, 1},
      {"1", nullptr, 1, 0},      // the DefaultFile's 1 is inverted by the second pass
      {"2", nullptr, 2, 1},      // anything but 1 counts as 0
      {"-1", nullptr, -1, 1},
      {"0", "1", 0, 0},
      {"1", "0", 1, 1},
      {nullptr, "1", 0, 0},
      {"1", "1", 1, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.defaultValue ? c.defaultValue : "-") + " / " +
                 (c.customValue ? c.customValue : "-"));
    std::string name = std::to_string(n++);
    auto text = [](const char* value) {
      return std::string("[DETAILSETTING]\r\n") +
             (value ? std::string("UDSpoolEMF=") + value : "") + "\r\n";
    };
    const std::u16string defaultFile = File("D" + name + ".DAT", text(c.defaultValue));
    const std::u16string customFile = File("C" + name + ".DAT", text(c.customValue));
    ModelDefaults* block = NewBlock();
    ASSERT_TRUE(ReadModelDefaults(block, info_, u"Model", defaultFile.c_str(),
                                  GetModelDefaultsTemplate(), FALSE));
    EXPECT_EQ(c.afterDefaultFile, block->UDSpoolEMF);
    ASSERT_TRUE(ReadModelDefaults(block, info_, u"Model", customFile.c_str(), block, TRUE));
    EXPECT_EQ(c.afterCustomFile, block->UDSpoolEMF);
    delete block;
  }
}

TEST_F(FixtureTest, CustomFileOverDefaultFileOverBuiltIn) {
  const std::u16string defaultFile = File("PDEF.DAT",
      "[COPIES]\r\nUDCopies=3\r\n"
      "[ETC]\r\nUDBandWidth_Nup=0x20\r\nUDdmScale=90\r\n"
      "[WATERMARK]\r\nUDszFont=\"Courier New\"\r\nUDdwColor=0x0000FF\r\nUDwAngle=30\r\n"
      "[VALCODE]\r\nUDValCode_Pass=\"abc\"\r\n");
  const std::u16string customFile = File("PCUS.DAT",
      "[COPIES]\r\nUDCopies=5\r\n"
      "[ETC]\r\nUDdmScale=\r\n"
      "[WATERMARK]\r\nUDszFont=\"Times\"\r\nUDwAngle=x\r\n");
  ModelDefaults* block = NewBlock();
  ReadBothPasses(block, info_, defaultFile.c_str(), customFile.c_str());
  EXPECT_EQ(5, block->UDCopies) << "integer: CustomFile over DefaultFile";
  EXPECT_EQ(32, block->UDBandWidth_Nup) << "number text: the DefaultFile's value is kept";
  EXPECT_EQ(255u, block->UDdwColor) << "hexadecimal number text";
  EXPECT_EQ(0xC0C0C0u, block->UDdwRegistColor) << "number text: built-in when no file has it";
  EXPECT_EQ(std::u16string(u"Times"), std::u16string(block->UDszFont));
  EXPECT_EQ(std::u16string(u"abc"), std::u16string(block->UDValCode_Pass))
      << "quoted text: the DefaultFile's value is kept";
  EXPECT_EQ(1, block->UDOrientation) << "a key of neither file keeps its built-in value";
  // What the profile reading makes of an empty or non-numeric value.
  EXPECT_EQ(static_cast<SHORT>(GetPrivateProfileIntW(u"ETC", u"UDdmScale", 90, customFile.c_str())),
            block->UDdmScale);
  EXPECT_EQ(static_cast<SHORT>(GetPrivateProfileIntW(u"WATERMARK", u"UDwAngle", 30,
                                                     customFile.c_str())),
            block->UDwAngle);
  delete block;
}

TEST_F(FixtureTest, TextKeysAbsentFromTheCustomFileKeepTheirField) {
  // On the second pass an absent text keeps what the block holds, while an absent integer takes
  // the base block's value: the two only part when the base is another block.
  const std::u16string empty = File("EMPTY.DAT", "[VERSION]\r\nVer=1\r\n");
  ModelDefaults* block = NewBlock();
  ASSERT_TRUE(ReadModelDefaults(block, info_, u"Model", empty.c_str(), GetModelDefaultsTemplate(),
                                FALSE));
  const char16_t times[] = u"Times";
  std::memcpy(block->UDszFont, times, sizeof(times));
  block->UDdwColor = 0x123456;
  block->UDCopies = 7;
  ASSERT_TRUE(ReadModelDefaults(block, info_, u"Model", empty.c_str(), GetModelDefaultsTemplate(),
                                TRUE));
  EXPECT_EQ(std::u16string(u"Times"), std::u16string(block->UDszFont));
  EXPECT_EQ(0x123456u, block->UDdwColor);
  EXPECT_EQ(1, block->UDCopies);
  // On the first pass an absent text is the base block's.
  ASSERT_TRUE(ReadModelDefaults(block, info_, u"Model", empty.c_str(), GetModelDefaultsTemplate(),
                                FALSE));
  EXPECT_EQ(std::u16string(u"Arial"), std::u16string(block->UDszFont));
  EXPECT_EQ(0xC0C0C0u, block->UDdwColor);
  delete block;
}

TEST_F(FixtureTest, KeysWithTheirOwnRules) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    size_t offset;
    int width;        // bytes of the field
    int64_t expected;
  };
  const Case cases[] = {
      {"COPIES", "UDwJobType", "2", 288, 2, 0},               // a stored job is never the default
      {"COPIES", "UDwJobType", "-1", 288, 2, 0},
      {"COLORMODE", "UDColorImageSmooth", "257", 2428, 2, 1},  // low 8 bits
      {"COLORMODE", "UDColorImageSmooth", "-1", 2428, 2, 255},
      {"DETAILSETTING", "UDUseOffset", "70000", 2436, 4, 4464},  // 16 bits, widened
      {"DETAILSETTING", "UDUseOffset", "-2", 2436, 4, 0xFFFFFFFE},
      {"DETAILSETTING", "UDUseOffset", "40000", 2436, 4, 0xFFFF9C40},
      {"WATERMARK", "UDdwColor", "0x0000FF", 568, 4, 255},
      {"WATERMARK", "UDdwColor", "12632256", 568, 4, 0xC0C0C0},
      {"WATERMARK", "UDdwColor", "0xFF, 0x10", 568, 4, 255},   // one field only
      {"LAYOUTTYPE", "UDdwRegistColor", "-5", 364, 4, 5},      // no sign in a number text
      {"ETC", "UDBandWidth_Nup", "70000", 398, 2, 4464},       // truncated to the field
      {"ETC", "UDBandWidth_BookLet", "1 2;3", 400, 2, 12},
      {"ORIENTAION", "UDOrientation", "70000", 278, 2, 4464},
      {"FINISHING", "UDfPosition", "300", 2420, 1, 44},
      {"RESOLUTION", "UDDepth", "-1", 2424, 4, 0xFFFFFFFF},
      {"DETAILSETTING", "UDfDriverExpand", "-1", 434, 2, 0xFFFF},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const std::u16string file = File("K" + std::to_string(n++) + ".DAT",
        std::string("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
    ModelDefaults* block = NewBlock();
    ReadBothPasses(block, info_, file.c_str(), nullptr);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block);
    uint64_t actual = 0;
    for (int i = 0; i < c.width; i++) {
      actual |= static_cast<uint64_t>(bytes[c.offset + i]) << (8 * i);
    }
    EXPECT_EQ(static_cast<uint64_t>(c.expected), actual);
    delete block;
  }
}

TEST_F(FixtureTest, OverLongTextsStayInsideTheirFields) {
  const std::string face(60, 'F');
  const std::string pass(40, 'P');
  std::string huge(3000, 'H');
  const std::u16string file = File("LONG.DAT",
      "[WATERMARK]\r\nUDszFont=\"" + face + "\"\r\nUDlfWeight=700\r\n"
      "[VALCODE]\r\nUDValCode_Pass=\"" + pass + "\"\r\n"
      "[FONT]\r\nUDUsePrinterFont=0\r\n");
  const std::u16string hugeFile = File("HUGE.DAT",
      "[WATERMARK]\r\nUDszFont=\"" + huge + "\r\nUDwFontSize=9\r\n");
  const std::u16string longName(200, u'M');

  ModelDefaults* block = NewBlock();
  ASSERT_TRUE(ReadModelDefaults(block, info_, longName.c_str(), file.c_str(),
                                GetModelDefaultsTemplate(), FALSE));
  EXPECT_EQ(std::u16string(127, u'M'), std::u16string(block->ModelName));
  EXPECT_EQ(std::u16string(31, u'F'), std::u16string(block->UDszFont));
  EXPECT_EQ(700, block->UDlfWeight) << "the field after the font name";
  EXPECT_EQ(std::u16string(15, u'P'), std::u16string(block->UDValCode_Pass));
  EXPECT_EQ(0, block->UDJobInfo) << "the field after the password";

  // A quoted text without its closing quote, longer than the value buffer: still 31 characters.
  ASSERT_TRUE(ReadModelDefaults(block, info_, u"Model", hugeFile.c_str(), block, TRUE));
  EXPECT_EQ(std::u16string(31, u'H'), std::u16string(block->UDszFont));
  EXPECT_EQ(9, block->UDwFontSize);
  EXPECT_EQ(700, block->UDlfWeight);
  delete block;
}

TEST_F(FixtureTest, TextsOfTheBaseBlockAreCutToTheirFields) {
  // A base block from a saved-settings file may hold texts without their end; what is copied
  // from it ends inside its field, and nothing beyond the field is read into the block.
  ModelDefaults* base = NewBlock();
  *base = *GetModelDefaultsTemplate();
  for (WCHAR& c : base->WatermarkName) c = u'W';
  for (WCHAR& c : base->UDszFont) c = u'F';
  for (WCHAR& c : base->UDValCode_Pass) c = u'P';
  base->InterleaveOn = 1;
  base->InterleaveSource = 4;
  base->FinishingWord = 0x11223344;
  base->NoticeFlags = 0x55667788;
  base->WatermarkFlags = 3;
  base->BaseWord572 = 0xABCD;
  base->OverlayMode = 2;
  base->ColorKind = 2;               // filled by no reading: not taken from the base
  base->ManualDuplex = 1;
  base->unused628[0] = 0xFF;

  ModelDefaults* block = NewBlock();
  ASSERT_TRUE(ReadModelDefaults(block, info_, u"Model", nullptr, base, FALSE));
  EXPECT_EQ(std::u16string(19, u'W'), std::u16string(block->WatermarkName));
  EXPECT_EQ(std::u16string(31, u'F'), std::u16string(block->UDszFont));
  EXPECT_EQ(std::u16string(15, u'P'), std::u16string(block->UDValCode_Pass));
  EXPECT_EQ(1, block->InterleaveOn);
  EXPECT_EQ(4, block->InterleaveSource);
  EXPECT_EQ(0x11223344u, block->FinishingWord);
  EXPECT_EQ(0x55667788u, block->NoticeFlags);
  EXPECT_EQ(3, block->WatermarkFlags);
  EXPECT_EQ(0xABCD, block->BaseWord572);
  EXPECT_EQ(2, block->OverlayMode);
  EXPECT_EQ(0, block->ColorKind);
  EXPECT_EQ(0, block->ManualDuplex);
  EXPECT_EQ(0, block->unused628[0]);
  delete block;
  delete base;
}

TEST_F(FixtureTest, DefaultAndLongPaper) {
  struct Case {
    const char* name;
    std::vector<LONG> rows;   // paper-table rows of the list
    LONG paperOrder;
    int id, width, length;    // default paper
    int longWidth, longLength;
  };
  // Row 0: A4; row 1: another paper of the A4 size; row 2: the long paper; row 3: a second A4.
  SetPaperRow(1, 500, 2480, 3507);
  SetPaperRow(2, 278, 3507, 14173);
  SetPaperRow(3, 9, 100, 100);
  const Case cases[] = {
      {"A4, one dot longer", {0, 2}, 0, 9, 2100, 2970, 2969, 12000},
      {"the same size, another id", {1, 0}, 0, 500, 2100, 2969, 0, 0},
      {"the first row of the id gives the size", {1, 0, 3}, 2, 9, 2100, 2970, 0, 0},
      {"PaperOrder beyond the list", {0, 2}, 2, 0, 0, 0, 2969, 12000},
      {"PaperOrder negative", {0}, -1, 0, 0, 0, 0, 0},
      {"a list row outside the paper table", {64, 2}, 0, 0, 0, 0, 2969, 12000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelInfo* info = SmallModel(c.rows);
    info->PaperOrder = c.paperOrder;
    ModelDefaults* block = NewBlock();
    ReadBothPasses(block, info, nullptr, nullptr);
    EXPECT_EQ(c.id, block->DefaultPaperId);
    EXPECT_EQ(c.width, block->DefaultPaperWidth);
    EXPECT_EQ(c.length, block->DefaultPaperLength);
    EXPECT_EQ(c.longWidth, block->LongPaperWidth);
    EXPECT_EQ(c.longLength, block->LongPaperLength);
    delete block;
    delete info;
  }
}

// Registers the driver's dependent files as the spooler does and writes its capability file into
// the system folder, where the library's folder lies when no module is set.
void InstallCapabilityFile(const TestMachine& machine, const char16_t* driver,
                           const std::string& capText) {
  std::u16string keyPath =
      u"System\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\";
  keyPath += driver;
  HKEY key = NULL;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, NULL, 0,
                                           KEY_WRITE, NULL, &key, NULL));
  const char16_t files[] = u"KELV.DAT\0KV.CAP\0";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Dependent Files", 0, REG_MULTI_SZ,
                                          reinterpret_cast<const BYTE*>(files), sizeof(files)));
  RegCloseKey(key);
  ASSERT_TRUE(TestMachine::WriteFile(machine.host("Windows/System32/KV.CAP"), capText));
}

TEST_F(FixtureTest, CompressionFromTheCapabilityFile) {
  struct Case {
    const char* value;
    int method, level;
  };
  const Case cases[] = {
      {"0x0605", 5, 6},
      {"1541", 5, 6},
      {"0x12345", 0x45, 0x23},  // bits above 15 have no field
      {"6;level 0", 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TestMachine machine;
    SetPaperRow(0, 9, 2480, 3507);
    InstallCapabilityFile(machine, u"Model",
                          std::string("[Capability]\r\nModel=KV5400\r\n[KV5400]\r\nCompression=") +
                              c.value + "\r\n");
    ModelDefaults* block = NewBlock();
    ASSERT_TRUE(ReadModelDefaults(block, info_, u"Model", nullptr, GetModelDefaultsTemplate(),
                                  FALSE));
    EXPECT_EQ(c.method, block->CompressionMethod);
    EXPECT_EQ(c.level, block->CompressionLevel);
    // The CustomFile pass reads it again, whatever the base holds.
    block->CompressionMethod = 99;
    ASSERT_TRUE(ReadModelDefaults(block, info_, u"Model", nullptr, block, TRUE));
    EXPECT_EQ(c.method, block->CompressionMethod);
    delete block;
  }
  // Another model, without a section of its own: 0.
  ModelDefaults* block = NewBlock();
  ASSERT_TRUE(ReadModelDefaults(block, info_, u"Other", nullptr, GetModelDefaultsTemplate(),
                                FALSE));
  EXPECT_EQ(0, block->CompressionMethod);
  EXPECT_EQ(0, block->CompressionLevel);
  delete block;
}

TEST_F(FixtureTest, RefusesMissingBlocks) {
  ModelDefaults* block = NewBlock();
  EXPECT_FALSE(ReadModelDefaults(nullptr, info_, u"Model", nullptr, GetModelDefaultsTemplate(),
                                 FALSE));
  EXPECT_FALSE(ReadModelDefaults(block, nullptr, u"Model", nullptr, GetModelDefaultsTemplate(),
                                 FALSE));
  EXPECT_FALSE(ReadModelDefaults(block, info_, u"Model", nullptr, nullptr, FALSE));
  const std::vector<uint8_t> zeros(sizeof(ModelDefaults), 0);
  EXPECT_EQ(0, std::memcmp(block, zeros.data(), zeros.size())) << "nothing written";
  // A NULL model name gives an empty one.
  ASSERT_TRUE(ReadModelDefaults(block, info_, nullptr, nullptr, GetModelDefaultsTemplate(),
                                FALSE));
  EXPECT_EQ(0, block->ModelName[0]);
  delete block;
}

}  // namespace
