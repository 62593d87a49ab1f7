// The built KELV_UI library loaded from a machine's driver folder: its start-up and its own
// string table, which names the per-machine settings file and its sections and keys.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "model/driver_module.h"
#include "model/sample_models.h"
#include "model/settings_file.h"
#include "model/settings_model.h"
#include "model/user_paper_list.h"
#include "resources/resource.h"

namespace {

using sample_models::Narrow;
using testing_support::TestMachine;

class DriverLibrary : public sample_models::SampleMachine {};

struct OwnString {
  UINT id;
  const char* text;
};

// The library's own literals, exactly.
const OwnString kOwnStrings[] = {
    {2038, "Watermark"},
    {2041, "TrueType Substitutions"},
    {2044, "Defined Overlay"},
    {2045, "Custom Colors"},
    {2058, "MediaTypeCustom"},
    {2060, "ShowCustomMediaType"},
    {2061, "ShowSpecial1"},
    {2062, "ShowSpecial2"},
    {2100, "1.0.7"},
    {2102, "KELV.INI"},
    {2103, "UserDefPaper"},
    {2105, "numDefine"},
    {2106, "PaperEntry"},
    {2107, "Paper%d"},
    {2112, "UpdateNo"},
    {2130, "UserDefLong"},
    {2131, "numDefine"},
    {2132, "PaperEntry"},
    {2133, "Paper%d"},
    {2134, "UpdateNo"},
};

TEST_F(DriverLibrary, OwnStringTable) {
  for (const OwnString& s : kOwnStrings) {
    WCHAR text[64];
    int length = LoadStringW(library_, s.id, text, 64);
    EXPECT_EQ(Narrow(std::u16string(text, length > 0 ? length : 0)), s.text) << s.id;
  }
  // Nothing else of the range is there: the pages' texts live in the string libraries.
  WCHAR text[64];
  EXPECT_EQ(LoadStringW(library_, 2104, text, 64), 0);
  EXPECT_EQ(LoadStringW(library_, 2902, text, 64), 0);
}

TEST_F(DriverLibrary, StartUpBuildsTheSettingsPathFromTheLibrarysStrings) {
  Start();
  EXPECT_EQ(Narrow(GetSettingsFilePath()), "C:\\ProgramData\\Zurdata\\Drv\\KELV\\KELV.INI");
  WCHAR name[DRIVER_NAME_CCH];
  EXPECT_EQ(LoadDriverString(IDS_INI_USER_PAPER_SECTION, name, DRIVER_NAME_CCH), 12);
  EXPECT_EQ(Narrow(name), "UserDefPaper");
}

TEST_F(DriverLibrary, WithoutItsStringsTheModelTouchesNoFile) {
  // A module without the library's string table: no path, so nothing is read or written.
  ASSERT_TRUE(StartSettingsModel(strings_));
  EXPECT_EQ(Narrow(GetSettingsFilePath()), "");
  EXPECT_FALSE(WriteSettingsString(u"UserDefPaper", u"numDefine", u"1"));
  ImportUserPaperList();
  EXPECT_FALSE(std::filesystem::exists(machine_.host(sample_models::kSettingsFile)));
  WORD count = 0xFFFF;
  EXPECT_EQ(QueryUserPaperList(NULL, PAPER_QUERY_COUNT, &count, 0, NULL), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(DriverLibrary, LoadsAndUnloadsWithASettingsFileAndWithout) {
  // The fixture loaded it once over a machine without KELV.INI; again with a file that the
  // start-up reads, and once more after it was freed, as the spooler and applications do.
  WriteSettings("[UserDefPaper]\r\nnumDefine=1\r\nPaperEntry=357,\r\nPaper357=A,1000,1500,0,0\r\n");
  const std::string before = TestMachine::ReadFile(machine_.host(sample_models::kSettingsFile));
  HMODULE second = LoadLibraryW((sample_models::kDriverFolder + u"KELV_UI.DLL").c_str());
  ASSERT_EQ(second, library_);  // the same module, one more reference
  EXPECT_TRUE(FreeLibrary(second));
  FreeLibrary(library_);
  library_ = LoadLibraryW((sample_models::kDriverFolder + u"KELV_UI.DLL").c_str());
  ASSERT_NE(library_, nullptr);
  EXPECT_NE(GetProcAddress(library_, "DllMain"), nullptr);
  // The start-up only reads the file.
  EXPECT_EQ(TestMachine::ReadFile(machine_.host(sample_models::kSettingsFile)), before);
}

}  // namespace
