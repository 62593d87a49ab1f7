// Colour-matching blocks of the device mode: from the colour-matching files of the sample
// printer's description, mode by mode, byte for byte; from the tables of its colour-matching
// information file (CCM info file), found through the capability file of the installed driver;
// and from fixtures that show the keyword rules, the check byte, the size limits and what a
// damaged or hostile CCM info file (which every user may write) does.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/color_matching.h"
#include "model/data_file.h"
#include "model/devmode.h"
#include "support/sample_driver.h"
#include "support/test_machine.h"

namespace {

using testing_support::kDriverFolderRelative;
using testing_support::kDriverFolderWindows;
using testing_support::kSampleColourModel;
using testing_support::kSampleSmallModel;
using testing_support::TestMachine;

const char16_t kColourPrinter[] = u"Office Colour 5400";
const char16_t kFixtureModel[] = u"Fixture Model";
const BYTE kSentinel = 0xA5;

std::u16string Text(const WCHAR* text) { return std::u16string(text); }
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string InFolder(const std::u16string& name) {
  return std::u16string(kDriverFolderWindows) + u"\\" + name;
}

std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

std::vector<BYTE> FromHex(const std::u16string& hex) {
  std::vector<BYTE> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<BYTE>(std::stoi(std::string{static_cast<char>(hex[i]),
                                                           static_cast<char>(hex[i + 1])},
                                              nullptr, 16)));
  return out;
}

// A block holds its data, the check byte that makes the sum 0x55, and zeros after them.
void ExpectBlock(const BYTE* block, WORD length, const std::vector<BYTE>& data) {
  ASSERT_EQ(data.size(), length);
  ASSERT_LT(data.size(), 256u);
  EXPECT_EQ(0, std::memcmp(block, data.data(), data.size())) << "data bytes";
  BYTE sum = 0;
  for (BYTE b : data) sum = static_cast<BYTE>(sum + b);
  EXPECT_EQ(static_cast<BYTE>(0x55 - sum), block[data.size()]) << "check byte";
  for (size_t i = data.size() + 1; i < 256; ++i) ASSERT_EQ(0, block[i]) << "byte " << i;
}

void ExpectEmpty(const BYTE* block, WORD length) {
  EXPECT_EQ(0, length);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(0, block[i]) << "byte " << i;
}

// A private device mode for a model, with both blocks holding stale bytes.
PrivateDevmode Devmode(const char16_t* model) {
  PrivateDevmode pd;
  std::memset(&pd, 0, sizeof(pd));
  lstrcpynW(pd.ModelName, model, 32);
  std::memset(pd.ColorMatchBlock1, kSentinel, sizeof(pd.ColorMatchBlock1));
  std::memset(pd.ColorMatchBlock2, kSentinel, sizeof(pd.ColorMatchBlock2));
  pd.ColorMatchLength1 = 99;
  pd.ColorMatchLength2 = 99;
  return pd;
}

class ColorMatchingTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, kSampleColourModel,
                                                     kColourPrinter, &error))
        << error;
    ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, kSampleSmallModel,
                                                     u"Desk Colour 2200", &error))
        << error;
    module_ = LoadLibraryW(InFolder(u"KVTONE.DLL").c_str());
    ASSERT_NE(nullptr, module_);
    SetDataFileModule(module_);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kColourPrinter), &printer_, nullptr));
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    SetDataFileModule(NULL);
    if (module_ != nullptr) FreeLibrary(module_);
  }

  std::string HostPath(const std::string& name) const {
    return machine_.host(std::string(kDriverFolderRelative) + "/" + name);
  }
  std::vector<BYTE> DriverFileBytes(const std::string& name) const {
    return Bytes(TestMachine::ReadFile(HostPath(name)));
  }
  void WriteDriverFile(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(TestMachine::WriteFile(HostPath(name), bytes));
  }

  // A model of its own in KELV.DAT with the DefaultFile FIXD.DAT and the CustomFile FIXC.DAT.
  void AddFixtureModel(const std::string& defaultFile, const std::string& customFile) {
    std::string index = TestMachine::ReadFile(HostPath("KELV.DAT"));
    index += "\r\n[Fixture Model]\r\nDefaultFile=FIXD.DAT\r\nCustomFile=FIXC.DAT\r\n";
    WriteDriverFile("KELV.DAT", index);
    WriteDriverFile("FIXD.DAT", defaultFile);
    WriteDriverFile("FIXC.DAT", customFile);
  }

  TestMachine machine_;
  HMODULE module_ = nullptr;
  HANDLE printer_ = nullptr;
};

TEST_F(ColorMatchingTest, SampleFilesOfEveryModeByteForByte) {
  struct Case {
    const char16_t* model;
    int mode;
    const char* file1;  // nullptr: no block
    const char* file2;
  };
  const Case cases[] = {
      {kSampleColourModel, 0, "KVNATUR.CMF", "KVNATUR.CMF"},
      {kSampleColourModel, 1, "KVNATUR.CMF", "KVSRGB.CMF"},
      {kSampleColourModel, 2, "KVVIVID.CMF", "KVVIVID.CMF"},
      {kSampleColourModel, 3, "KVLIGHT.CMF", "KVVIVID.CMF"},  // the CustomFile's choice
      {kSampleColourModel, 4, "KVDIGCAM.CMF", "KVDIGCAM.CMF"},
      {kSampleColourModel, 5, "KVSRGB.CMF", "KVSRGB.CMF"},
      {kSampleSmallModel, 3, "KVLIGHT.CMF", "KVLIGHT.CMF"},
      {kSampleSmallModel, 4, nullptr, nullptr},  // this engine has no digital-camera table
      {kSampleColourModel, 6, nullptr, nullptr},
      {kSampleColourModel, -1, nullptr, nullptr},
      {u"KELV Mono 9000 PCL", 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model, c.model + std::char_traits<char16_t>::length(c.model)) +
                 " mode " + std::to_string(c.mode));
    PrivateDevmode pd = Devmode(c.model);
    pd.ColorAdjustOpt = static_cast<SHORT>(c.mode);
    const int result = LoadColorMatchingFiles(&pd);
    if (c.file1 == nullptr) {
      EXPECT_EQ(0, result);
      ExpectEmpty(pd.ColorMatchBlock1, pd.ColorMatchLength1);
      ExpectEmpty(pd.ColorMatchBlock2, pd.ColorMatchLength2);
      continue;
    }
    EXPECT_EQ(1, result);
    ExpectBlock(pd.ColorMatchBlock1, pd.ColorMatchLength1, DriverFileBytes(c.file1));
    ExpectBlock(pd.ColorMatchBlock2, pd.ColorMatchLength2, DriverFileBytes(c.file2));
    EXPECT_EQ(64, pd.ColorMatchLength1);

    WCHAR name1[COLOR_MATCH_VALUE_CCH] = u"";
    WCHAR name2[COLOR_MATCH_VALUE_CCH] = u"";
    GetColorMatchingFiles(c.model, c.mode, name1, name2, COLOR_MATCH_VALUE_CCH);
    EXPECT_EQ(Wide(c.file1), Text(name1));
    EXPECT_EQ(Wide(c.file2), Text(name2));
  }
}

TEST_F(ColorMatchingTest, KeywordOfAModeKey) {
  AddFixtureModel(
      "[VERSION]\r\nVer=1\r\n[COLORMATCHING]\r\nAuto_NV=Vivid\r\n"
      "[COLORMATCHING_FILE]\r\nDigitalCamera=DC.CMF\r\nLight=LT.CMF\r\nNatural=NA.CMF\r\n"
      "sRGB=SR.CMF\r\nVivid=VI.CMF\r\n",
      "[VERSION]\r\nVer=1\r\n[COLORMATCHING_FILE]\r\nVivid=VI2.CMF\r\n");
  struct Case {
    const char16_t* value;
    const char16_t* file;  // nullptr: not resolved, the buffer stays as it was
  };
  const Case cases[] = {
      {u"Vivid", u"VI2.CMF"},             // the CustomFile's file wins
      {u"\" vivid\"", u"VI2.CMF"},        // a blank (kept by the quotes), then lower case
      {u"Auto Light", u"LT.CMF"},         // letters that begin no keyword are passed over
      {u"srgb", u"SR.CMF"},
      {u"DigitalCameraX", u"DC.CMF"},     // what follows the keyword does not matter
      {u"NATURAL", u"NA.CMF"},
      {u"default", nullptr},              // begins like DigitalCamera but is not
      {u"Std Light", nullptr},            // S begins sRGB: "td" ends the scan
      {u"Natura", nullptr},
      {u"x;Vivid", nullptr},              // ';' ends the scan
      {u"", nullptr},
      {u"12345", nullptr},
  };
  const std::u16string fixture = InFolder(u"FIXD.DAT");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value)));
    ASSERT_TRUE(WritePrivateProfileStringW(u"COLORMATCHING", u"Auto_NT", c.value,
                                           fixture.c_str()));
    WCHAR file1[COLOR_MATCH_VALUE_CCH] = u"untouched";
    WCHAR file2[COLOR_MATCH_VALUE_CCH] = u"untouched";
    GetColorMatchingFiles(kFixtureModel, 0, file1, file2, COLOR_MATCH_VALUE_CCH);
    EXPECT_EQ(c.file ? Text(c.file) : u"untouched", Text(file1));
    EXPECT_EQ(u"VI2.CMF", Text(file2));
  }
  // A keyword without a file gives an empty name.
  ASSERT_TRUE(WritePrivateProfileStringW(u"COLORMATCHING", u"sRGB_NT", u"Light", fixture.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"COLORMATCHING_FILE", u"Light", NULL, fixture.c_str()));
  WCHAR file1[COLOR_MATCH_VALUE_CCH] = u"untouched";
  GetColorMatchingFiles(kFixtureModel, 5, file1, NULL, COLOR_MATCH_VALUE_CCH);
  EXPECT_EQ(u"", Text(file1));
}

TEST_F(ColorMatchingTest, FileSizesAndTheCheckByte) {
  AddFixtureModel(
      "[VERSION]\r\nVer=1\r\n[COLORMATCHING]\r\nAuto_NT=Natural\r\nAuto_NV=Vivid\r\n"
      "[COLORMATCHING_FILE]\r\nVivid=THREE.CMF\r\n",
      "[VERSION]\r\nVer=1\r\n");
  WriteDriverFile("THREE.CMF", "\x01\x02\x03");
  // Ten bytes summing to 0x60.
  const std::string ten("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x33", 10);
  WriteDriverFile("TEN.CMF", ten);
  WriteDriverFile("FULL.CMF", std::string(255, '\x11'));
  WriteDriverFile("TOOLONG.CMF", std::string(256, '\x11'));
  WriteDriverFile("HUGE.CMF", std::string(4000, '\x22'));
  WriteDriverFile("EMPTY.CMF", "");
  struct Case {
    const char16_t* file;
    size_t length;  // 0: no block
  };
  const Case cases[] = {
      {u"TEN.CMF", 10},   {u"FULL.CMF", 255},     {u"TOOLONG.CMF", 0},
      {u"HUGE.CMF", 0},   {u"EMPTY.CMF", 0},      {u"MISSING.CMF", 0},
      {u"..\\3\\TEN.CMF", 0},  // a name with a folder is not taken
      {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TEN.CMF", 0},
  };
  const std::u16string fixture = InFolder(u"FIXD.DAT");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file, c.file + std::char_traits<char16_t>::length(c.file)));
    ASSERT_TRUE(WritePrivateProfileStringW(u"COLORMATCHING_FILE", u"Natural", c.file,
                                           fixture.c_str()));
    PrivateDevmode pd = Devmode(kFixtureModel);
    pd.ColorAdjustOpt = 0;
    const int result = LoadColorMatchingFiles(&pd);
    ExpectBlock(pd.ColorMatchBlock2, pd.ColorMatchLength2, {1, 2, 3});
    if (c.length == 0) {
      EXPECT_EQ(0, result);
      ExpectEmpty(pd.ColorMatchBlock1, pd.ColorMatchLength1);
    } else {
      EXPECT_EQ(1, result);
      const std::string name(c.file, c.file + std::char_traits<char16_t>::length(c.file));
      ExpectBlock(pd.ColorMatchBlock1, pd.ColorMatchLength1, DriverFileBytes(name));
    }
  }
  // The edge values themselves: 0x60 needs 0xF5; a full block keeps its check byte last.
  ASSERT_TRUE(WritePrivateProfileStringW(u"COLORMATCHING_FILE", u"Natural", u"TEN.CMF",
                                         fixture.c_str()));
  PrivateDevmode pd = Devmode(kFixtureModel);
  ASSERT_EQ(1, LoadColorMatchingFiles(&pd));
  EXPECT_EQ(0xF5, pd.ColorMatchBlock1[10]);
  ASSERT_TRUE(WritePrivateProfileStringW(u"COLORMATCHING_FILE", u"Natural", u"FULL.CMF",
                                         fixture.c_str()));
  ASSERT_EQ(1, LoadColorMatchingFiles(&pd));
  EXPECT_EQ(static_cast<BYTE>(0x55 - 255 * 0x11), pd.ColorMatchBlock1[255]);
}

TEST_F(ColorMatchingTest, SampleTablesOfBothLists) {
  const std::u16string ccm = InFolder(u"KELVCCM.CCM");
  WCHAR path[COLOR_MATCH_VALUE_CCH];
  EXPECT_EQ(11u, GetCcmInfoFileByDriver(kSampleColourModel, path, COLOR_MATCH_VALUE_CCH));
  EXPECT_EQ(ccm, Text(path));
  EXPECT_EQ(11u, GetCcmInfoFile(printer_, kSampleColourModel, path, COLOR_MATCH_VALUE_CCH));
  EXPECT_EQ(ccm, Text(path));
  // A model that the capability file does not list: the folder alone.
  EXPECT_EQ(0u, GetCcmInfoFile(printer_, u"KELV Mono 9000 PCL", path, COLOR_MATCH_VALUE_CCH));
  EXPECT_EQ(std::u16string(kDriverFolderWindows) + u"\\", Text(path));

  struct Case {
    SHORT list;
    SHORT id;
  };
  const Case cases[] = {{0, 0}, {0, 1}, {0, 2}, {0, 4}, {1, 0}, {1, 1}, {1, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE("list " + std::to_string(c.list) + " setting " + std::to_string(c.id));
    const char16_t* list = c.list == 1 ? u"Gamma" : u"Color";
    WCHAR hex1[1024];
    WCHAR hex2[1024];
    const std::u16string id = Wide(std::to_string(c.id));
    GetPrivateProfileStringW(list, (u"CCMNT" + id).c_str(), u"", hex1, 1024, ccm.c_str());
    GetPrivateProfileStringW(list, (u"CCMNV" + id).c_str(), u"", hex2, 1024, ccm.c_str());
    PrivateDevmode pd = Devmode(kSampleColourModel);
    pd.ColorSettingList = c.list;
    pd.ColorSettingId = c.id;
    ASSERT_EQ(1, LoadColorMatchingTables(&pd));
    ExpectBlock(pd.ColorMatchBlock1, pd.ColorMatchLength1, FromHex(hex1));
    ExpectBlock(pd.ColorMatchBlock2, pd.ColorMatchLength2, FromHex(hex2));
    EXPECT_EQ(26, pd.ColorMatchLength1);
    EXPECT_EQ(11, pd.ColorMatchLength2);
  }

  // The tone curves of "Gamma 2.2", as the sample file holds them.
  PrivateDevmode pd = Devmode(kSampleColourModel);
  pd.ColorSettingList = 1;
  pd.ColorSettingId = 7;
  ASSERT_EQ(1, LoadColorMatchingTables(&pd));
  ExpectBlock(pd.ColorMatchBlock1, pd.ColorMatchLength1,
              FromHex(u"5407003B6386A6C4E1FD003B6386A6C4E1FD003B6386A6C4E1FD"));

  // Setting 3 of "Color" was withdrawn: block 1 is cleared, block 2 keeps what it held.
  pd = Devmode(kSampleColourModel);
  pd.ColorSettingList = 0;
  pd.ColorSettingId = 3;
  EXPECT_EQ(0, LoadColorMatchingTables(&pd));
  ExpectEmpty(pd.ColorMatchBlock1, pd.ColorMatchLength1);
  EXPECT_EQ(99, pd.ColorMatchLength2);
  EXPECT_EQ(kSentinel, pd.ColorMatchBlock2[0]);

  // A driver the registry does not know.
  pd = Devmode(u"KELV Mono 9000 PCL");
  EXPECT_EQ(0, LoadColorMatchingTables(&pd));
  EXPECT_EQ(0, pd.ColorMatchLength1);
}

TEST_F(ColorMatchingTest, HostileTablesAreRejectedCleanly) {
  const std::string full(510, 'f');      // 255 bytes
  const std::string tooLong(512, 'e');   // 256 bytes
  const std::string overRead(1500, 'd'); // cut by the 1024-character read to an odd count
  WriteDriverFile("KELVCCM.CCM",
                  "[Color]\r\n"
                  "CCMNT3=0A0b\r\nCCMNV3=00\r\n"
                  "CCMNT4=0A0\r\nCCMNV4=01\r\n"
                  "CCMNT5=0102\r\nCCMNV5=zz\r\n"
                  "CCMNT6=\r\nCCMNV6=01\r\n"
                  "CCMNT7=" + full + "\r\nCCMNV7=01\r\n"
                  "CCMNT8=" + tooLong + "\r\nCCMNV8=01\r\n"
                  "CCMNT9=" + overRead + "\r\nCCMNV9=01\r\n"
                  "CCMNT10=0x0A\r\nCCMNV10=01\r\n"
                  "CCMNT11=0A 0B\r\nCCMNV11=01\r\n"
                  "CCMNT12=01\r\nCCMNV12=" + tooLong + "\r\n"
                  "CCMNT-2=33\r\nCCMNV-2=44\r\n"
                  "[Gamma]\r\nCCMNT7=AB\r\nCCMNV7=CD\r\n");
  struct Case {
    SHORT list;
    SHORT id;
    int result;
    std::vector<BYTE> block1;  // empty: block 1 cleared
    int block2;                // -1 untouched, -2 cleared, else the one byte it holds
  };
  const Case cases[] = {
      {0, 3, 1, {0x0A, 0x0B}, 0x00},
      {0, 4, 0, {}, -1},        // odd digit count
      {0, 5, 0, {0x01, 0x02}, -2},
      {0, 6, 0, {}, -1},        // empty
      {0, 7, 1, std::vector<BYTE>(255, 0xFF), 0x01},
      {0, 8, 0, {}, -1},        // 256 bytes: no room for the check byte
      {0, 9, 0, {}, -1},
      {0, 10, 0, {}, -1},
      {0, 11, 0, {}, -1},
      {0, 12, 0, {0x01}, -2},
      {0, 13, 0, {}, -1},       // no such setting
      {0, -2, 1, {0x33}, 0x44},
      {1, 7, 1, {0xAB}, 0xCD},
      {1, 3, 0, {}, -1},
      {5, 3, 1, {0x0A, 0x0B}, 0x00},  // any list but 1 is "Color"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("list " + std::to_string(c.list) + " setting " + std::to_string(c.id));
    PrivateDevmode pd = Devmode(kSampleColourModel);
    pd.ColorSettingList = c.list;
    pd.ColorSettingId = c.id;
    EXPECT_EQ(c.result, LoadColorMatchingTables(&pd));
    if (c.block1.empty()) {
      ExpectEmpty(pd.ColorMatchBlock1, pd.ColorMatchLength1);
    } else {
      ExpectBlock(pd.ColorMatchBlock1, pd.ColorMatchLength1, c.block1);
    }
    if (c.block2 == -1) {
      EXPECT_EQ(99, pd.ColorMatchLength2);
      EXPECT_EQ(kSentinel, pd.ColorMatchBlock2[0]);
    } else if (c.block2 == -2) {
      ExpectEmpty(pd.ColorMatchBlock2, pd.ColorMatchLength2);
    } else {
      ExpectBlock(pd.ColorMatchBlock2, pd.ColorMatchLength2, {static_cast<BYTE>(c.block2)});
    }
  }
}

TEST_F(ColorMatchingTest, GarbageFilesAndModelNamesWithoutEnd) {
  // A CCM info file of arbitrary bytes.
  std::string junk;
  for (int i = 0; i < 3000; ++i) junk.push_back(static_cast<char>((i * 7919 + 13) & 0xFF));
  WriteDriverFile("KELVCCM.CCM", junk);
  PrivateDevmode pd = Devmode(kSampleColourModel);
  EXPECT_EQ(0, LoadColorMatchingTables(&pd));
  ExpectEmpty(pd.ColorMatchBlock1, pd.ColorMatchLength1);
  WCHAR name[64] = u"untouched";
  EXPECT_EQ(0, GetColorSettingName(printer_, kSampleColourModel, 0, name, 64));

  // A device mode whose model name fills its field without an end.
  pd = Devmode(u"");
  for (WCHAR& c : pd.ModelName) c = u'K';
  EXPECT_EQ(0, LoadColorMatchingTables(&pd));
  EXPECT_EQ(0, LoadColorMatchingFiles(&pd));
  ExpectEmpty(pd.ColorMatchBlock1, pd.ColorMatchLength1);
  ExpectEmpty(pd.ColorMatchBlock2, pd.ColorMatchLength2);
  EXPECT_EQ(0, LoadColorMatchingTables(NULL));
  EXPECT_EQ(0, LoadColorMatchingFiles(NULL));
}

TEST_F(ColorMatchingTest, SettingNamesOfTheSampleLists) {
  const char16_t* colorNames[] = {u"Standard", u"Presentation", u"Photo", u"Text and graphics"};
  const SHORT colorNumbers[] = {0, 1, 2, 4};
  for (int position = 0; position < 4; ++position) {
    WCHAR name[COLOR_MATCH_VALUE_CCH] = u"";
    ASSERT_EQ(1, GetColorSettingName(printer_, kSampleColourModel, position, name,
                                     COLOR_MATCH_VALUE_CCH));
    EXPECT_EQ(Text(colorNames[position]), Text(name));
    EXPECT_EQ(colorNumbers[position],
              GetColorSettingNumber(COLOR_SETTING_COLOR_BASE + position));
  }
  const char16_t* gammaNames[] = {u"Gamma 1.0", u"Gamma 1.8", u"Gamma 2.2"};
  const SHORT gammaNumbers[] = {0, 1, 7};
  for (int position = 0; position < 3; ++position) {
    WCHAR name[COLOR_MATCH_VALUE_CCH] = u"";
    ASSERT_EQ(1, GetGammaSettingName(printer_, kSampleColourModel, position, name,
                                     COLOR_MATCH_VALUE_CCH));
    EXPECT_EQ(Text(gammaNames[position]), Text(name));
    EXPECT_EQ(gammaNumbers[position], GetColorSettingNumber(position));
  }
  WCHAR name[COLOR_MATCH_VALUE_CCH] = u"untouched";
  EXPECT_EQ(0, GetColorSettingName(printer_, kSampleColourModel, 4, name, COLOR_MATCH_VALUE_CCH));
  EXPECT_EQ(0, GetGammaSettingName(printer_, kSampleColourModel, 3, name, COLOR_MATCH_VALUE_CCH));
  EXPECT_EQ(u"untouched", Text(name));
  // A short buffer gets the name cut.
  WCHAR small[4];
  ASSERT_EQ(1, GetColorSettingName(printer_, kSampleColourModel, 1, small, 4));
  EXPECT_EQ(u"Pre", Text(small));
}

TEST_F(ColorMatchingTest, SettingNumbersThatDoNotFitAreNoSettings) {
  WriteDriverFile("KELVCCM.CCM",
                  "[Color]\r\nSettingID0=12\r\nSettingName12=Twelve\r\n"
                  "SettingID1=32767\r\nSettingName32767=Last\r\n");
  WCHAR name[64];
  ASSERT_EQ(1, GetColorSettingName(printer_, kSampleColourModel, 0, name, 64));
  EXPECT_EQ(u"Twelve", Text(name));
  ASSERT_EQ(1, GetColorSettingName(printer_, kSampleColourModel, 1, name, 64));
  EXPECT_EQ(u"Last", Text(name));
  EXPECT_EQ(32767, GetColorSettingNumber(COLOR_SETTING_COLOR_BASE + 1));

  // Now position 0 holds numbers that a 16-bit setting id cannot take, or no number: the call
  // fails and the table keeps the 12 of before.
  for (const char* value : {"-1", "-5", "32768", "70000", "4294967295"}) {
    SCOPED_TRACE(value);
    WriteDriverFile("KELVCCM.CCM", std::string("[Color]\r\nSettingID0=") + value +
                                       "\r\nSettingName70000=Far\r\n");
    lstrcpynW(name, u"untouched", 64);
    EXPECT_EQ(0, GetColorSettingName(printer_, kSampleColourModel, 0, name, 64));
    EXPECT_EQ(u"untouched", Text(name));
    EXPECT_EQ(12, GetColorSettingNumber(COLOR_SETTING_COLOR_BASE));
  }
  // Positions outside the table, and entries outside it.
  EXPECT_EQ(0, GetColorSettingName(printer_, kSampleColourModel, -1, name, 64));
  EXPECT_EQ(0, GetColorSettingName(printer_, kSampleColourModel, COLOR_SETTING_POSITIONS, name, 64));
  EXPECT_EQ(0, GetGammaSettingName(printer_, kSampleColourModel, 1000, name, 64));
  EXPECT_EQ(-1, GetColorSettingNumber(-1));
  EXPECT_EQ(-1, GetColorSettingNumber(COLOR_SETTING_TABLE_ENTRIES));
  EXPECT_EQ(0, GetColorSettingName(NULL, kSampleColourModel, 0, name, 64));
}

}  // namespace
