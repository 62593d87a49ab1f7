// The validation-code file path in KELV.INI: the preset of the printer description, the default
// and the user's choice.
#include <gtest/gtest.h>

#include <string>

#include "model/data_file.h"
#include "model/validation_code_path.h"
#include "settings_entries_fixture.h"

namespace {

using settings_test::Narrow;
using settings_test::SettingsEntriesTest;
using settings_test::Utf16FileBytes;

class ValidationCodePathTest : public SettingsEntriesTest {
 protected:
  void TearDown() override {
    SetDataFileModule(NULL);
    SettingsEntriesTest::TearDown();
  }
};

TEST_F(ValidationCodePathTest, ImportTakesThePresetOfTheSamplePrinter) {
  std::string error;
  ASSERT_NE("", testing_support::InstallSamplePrinter(machine_, &error)) << error;
  SetDataFileModule(module_);  // KELV.DAT lies beside the library
  ASSERT_TRUE(WriteValCodePath(u"D:\\mine.csv"));
  ImportValCodePath();
  EXPECT_EQ(
      Utf16FileBytes("[VALCODE]\r\nPATH=C:\\ProgramData\\Zurdata\\Drv\\KELV\\valcode.csv\r\n"),
      IniBytes());
  WCHAR path[kValCodePathCch];
  EXPECT_EQ(43u, ReadValCodePath(path, kValCodePathCch));
  EXPECT_EQ("C:\\ProgramData\\Zurdata\\Drv\\KELV\\valcode.csv", Narrow(path));
}

TEST_F(ValidationCodePathTest, WithoutAPresetTheDefaultIsUsed) {
  // No printer description beside the library: nothing to read, the built-in path is written.
  ImportValCodePath();
  EXPECT_EQ(Utf16FileBytes("[VALCODE]\r\nPATH=c:\\temp\\valcode.csv\r\n"), IniBytes());
}

TEST_F(ValidationCodePathTest, TheUsersChoiceRoundTripsAndIsBounded) {
  const std::u16string longest = u"C:\\" + std::u16string(kValCodePathCch - 8, u'p') + u".csv";
  ASSERT_EQ(static_cast<size_t>(kValCodePathCch - 1), longest.size());
  ASSERT_TRUE(WriteValCodePath(longest.c_str()));
  WCHAR path[kValCodePathCch];
  EXPECT_EQ(static_cast<DWORD>(longest.size()), ReadValCodePath(path, kValCodePathCch));
  EXPECT_EQ(longest, std::u16string(path));
  const std::string before = IniBytes();

  const std::u16string tooLong = longest + u"x";
  EXPECT_FALSE(WriteValCodePath(tooLong.c_str()));
  EXPECT_FALSE(WriteValCodePath(u"C:\\a.csv\r\n[Evil]\r\nX=1"));
  EXPECT_EQ(before, IniBytes());

  // A smaller buffer gets a cut path, never more.
  struct Guarded {
    WCHAR path[10];
    WCHAR guard[4];
  } g;
  for (WCHAR& c : g.guard) c = u'#';
  EXPECT_EQ(9u, ReadValCodePath(g.path, 10));
  for (WCHAR c : g.guard) EXPECT_EQ(u'#', c);

  ASSERT_TRUE(WriteValCodePath(u""));
  EXPECT_EQ(0u, ReadValCodePath(path, kValCodePathCch));
  EXPECT_EQ("", Narrow(path));
}

}  // namespace
