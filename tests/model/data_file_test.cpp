// KELV.DAT: where it is found (the library's folder, else the system folder) and its two lookups,
// on real files of a test machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/data_file.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

const char16_t kSystemFolder[] = u"C:\\Windows\\System32\\";

std::u16string Text(const WCHAR* text) { return std::u16string(text); }

// A KELV.DAT in the system folder, found when no module is set.
const char kSystemIndex[] =
    "[Common]\r\n"
    "InitDataFile1=KVTONE.DLL\r\n"
    "InitDataFile2=KVPAPER.DAT\r\n"
    "[Model A]\r\n"
    "DefaultFile=KVA.DAT\r\n"
    "Help File=A.HLP\r\n"
    "StringResDLL=\r\n"
    "DialogResDLL=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghi\r\n"  // 45 characters
    "[General]\r\n"
    "StringResDLL=KELVS%s.DLL\r\n"
    "Help File=GENERAL.HLP\r\n";

class DataFileTest : public testing::Test {
 protected:
  void SetUp() override {
    SetDataFileModule(NULL);
    ASSERT_TRUE(TestMachine::WriteFile(machine_.host("Windows/System32/KELV.DAT"), kSystemIndex));
  }
  void TearDown() override { SetDataFileModule(NULL); }
  TestMachine machine_;
};

TEST_F(DataFileTest, ValuesAndFullPathsFromTheSystemFolder) {
  WCHAR out[DATA_FILE_PATH_CCH];
  EXPECT_EQ(10u, GetDataFileString(DATA_FILE_COMMON, DATA_FILE_INIT1, out, DATA_FILE_PATH_CCH,
                                   FALSE));
  EXPECT_EQ(u"KVTONE.DLL", Text(out));
  EXPECT_EQ(10u, GetDataFileString(DATA_FILE_COMMON, DATA_FILE_INIT1, out, DATA_FILE_PATH_CCH,
                                   TRUE));
  EXPECT_EQ(std::u16string(kSystemFolder) + u"KVTONE.DLL", Text(out));
  EXPECT_EQ(7u, GetDataFileString(u"Model A", DATA_FILE_DEFAULT_FILE, out, DATA_FILE_PATH_CCH,
                                  TRUE));
  EXPECT_EQ(std::u16string(kSystemFolder) + u"KVA.DAT", Text(out));

  // Absent values: 0, with the folder alone or an empty text.
  EXPECT_EQ(0u, GetDataFileString(u"Model A", DATA_FILE_CUSTOM_FILE, out, DATA_FILE_PATH_CCH,
                                  TRUE));
  EXPECT_EQ(Text(kSystemFolder), Text(out));
  EXPECT_EQ(0u, GetDataFileString(u"No Such Model", DATA_FILE_DEFAULT_FILE, out,
                                  DATA_FILE_PATH_CCH, FALSE));
  EXPECT_EQ(u"", Text(out));
  // A NULL key would list the section's keys instead of reading one.
  EXPECT_EQ(0u, GetDataFileString(DATA_FILE_COMMON, NULL, out, DATA_FILE_PATH_CCH, FALSE));
  EXPECT_EQ(u"", Text(out));
}

TEST_F(DataFileTest, LongValuesAndSmallBuffers) {
  std::string longName(600, 'n');
  ASSERT_TRUE(TestMachine::WriteFile(machine_.host("Windows/System32/KELV.DAT"),
                                     "[Common]\r\nInitDataFile3=" + longName + "\r\n"));
  WCHAR out[DATA_FILE_PATH_CCH];
  // The value buffer holds 519 characters.
  EXPECT_EQ(519u, GetDataFileString(DATA_FILE_COMMON, DATA_FILE_INIT3, out, DATA_FILE_PATH_CCH,
                                    FALSE));
  EXPECT_EQ(std::u16string(519, u'n'), Text(out));
  EXPECT_EQ(519u, GetDataFileString(DATA_FILE_COMMON, DATA_FILE_INIT3, out, DATA_FILE_PATH_CCH,
                                    TRUE));
  EXPECT_EQ(std::u16string(kSystemFolder) + std::u16string(519, u'n'), Text(out));

  // A buffer that cannot hold folder and value gets nothing rather than a cut path.
  WCHAR small[40];
  for (WCHAR& c : small) c = u'#';
  EXPECT_EQ(0u, GetDataFileString(DATA_FILE_COMMON, DATA_FILE_INIT3, small, 30, TRUE));
  EXPECT_EQ(u"", Text(small));
  EXPECT_EQ(u'#', small[30]) << "nothing written past the size given";
}

TEST_F(DataFileTest, MissingIndexFile) {
  ASSERT_EQ(0, remove(machine_.host("Windows/System32/KELV.DAT").c_str()));
  WCHAR out[DATA_FILE_PATH_CCH];
  EXPECT_EQ(0u, GetDataFileString(DATA_FILE_COMMON, DATA_FILE_INIT1, out, DATA_FILE_PATH_CCH,
                                  FALSE));
  EXPECT_EQ(u"", Text(out));
  WCHAR path[MAX_PATH] = u"C:\\Windows\\System32\\KELV_UI.DLL";
  WCHAR entry[DATA_FILE_ENTRY_CCH];
  EXPECT_EQ(0u, GetDataFileEntry(DATA_ENTRY_HELP_FILE, u"Model A", entry, DATA_FILE_ENTRY_CCH,
                                 path, MAX_PATH));
  EXPECT_EQ(u"", Text(entry));
}

TEST_F(DataFileTest, NumberedEntries) {
  struct Case {
    int number;
    const char16_t* model;
    const char16_t* entry;
  };
  const Case cases[] = {
      {DATA_ENTRY_HELP_FILE, u"Model A", u"A.HLP"},             // the model's own entry
      {DATA_ENTRY_HELP_FILE, nullptr, u"GENERAL.HLP"},          // [General] only
      {DATA_ENTRY_STRING_RES_DLL, u"Model A", u"KELVS%s.DLL"},  // empty for the model
      {DATA_ENTRY_HELP_FILE, u"Other", u"GENERAL.HLP"},         // no section for the model
      {DATA_ENTRY_DIALOG_RES_DLL, u"Model A", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abc"},
      {DATA_ENTRY_VTSPOOL_DLL, u"Model A", u""},
      {3, u"Model A", u""},                                     // not an entry number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    WCHAR path[MAX_PATH] = u"C:\\Windows\\System32\\KELV_UI.DLL";
    WCHAR entry[DATA_FILE_ENTRY_CCH];
    DWORD length = GetDataFileEntry(c.number, c.model, entry, DATA_FILE_ENTRY_CCH, path, MAX_PATH);
    EXPECT_EQ(Text(c.entry), Text(entry));
    EXPECT_EQ(std::char_traits<char16_t>::length(c.entry), length);
    if (c.number != 3) {
      EXPECT_EQ(u"C:\\Windows\\System32\\KELV.DAT", Text(path));
    }
  }

  // The caller's path keeps its size: a name too short for KELV.DAT in a full buffer is refused.
  WCHAR tight[16] = u"C:\\Windows\\a.d";
  WCHAR entry[DATA_FILE_ENTRY_CCH];
  EXPECT_EQ(0u, GetDataFileEntry(DATA_ENTRY_HELP_FILE, nullptr, entry, DATA_FILE_ENTRY_CCH, tight,
                                 16));
  EXPECT_EQ(u"C:\\Windows\\a.d", Text(tight));
  // A small out buffer gets the entry cut to its size.
  WCHAR path[MAX_PATH] = u"C:\\Windows\\System32\\KELV_UI.DLL";
  WCHAR four[4];
  EXPECT_EQ(3u, GetDataFileEntry(DATA_ENTRY_HELP_FILE, u"Model A", four, 4, path, MAX_PATH));
  EXPECT_EQ(u"A.H", Text(four));
}

// With the module of a library loaded from the driver folder, KELV.DAT is the one beside it.
TEST(DataFileModule, TheLibraryFolderWins) {
  TestMachine machine;
  std::string error;
  ASSERT_NE("", testing_support::InstallSamplePrinter(machine, &error)) << error;
  // A different KELV.DAT in the system folder must not be read.
  ASSERT_TRUE(TestMachine::WriteFile(machine.host("Windows/System32/KELV.DAT"),
                                     "[KELV Colour 5400 PCL]\r\nDefaultFile=WRONG.DAT\r\n"));
  std::u16string library = std::u16string(testing_support::kDriverFolderWindows) + u"\\KVTONE.DLL";
  HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(library.c_str()));
  ASSERT_NE(nullptr, module);
  SetDataFileModule(module);
  EXPECT_EQ(module, GetDataFileModule());

  WCHAR out[DATA_FILE_PATH_CCH];
  EXPECT_EQ(10u, GetDataFileString(testing_support::kSampleColourModel, DATA_FILE_DEFAULT_FILE,
                                   out, DATA_FILE_PATH_CCH, TRUE));
  EXPECT_EQ(std::u16string(testing_support::kDriverFolderWindows) + u"\\KV5400.DAT", Text(out));
  WCHAR folder[MAX_PATH];
  EXPECT_EQ(std::char_traits<char16_t>::length(testing_support::kDriverFolderWindows) + 1,
            GetDataFileFolder(folder, MAX_PATH));

  SetDataFileModule(NULL);
  EXPECT_EQ(9u, GetDataFileString(testing_support::kSampleColourModel, DATA_FILE_DEFAULT_FILE,
                                  out, DATA_FILE_PATH_CCH, FALSE));
  EXPECT_EQ(u"WRONG.DAT", Text(out));
  FreeLibrary(module);
}

}  // namespace
