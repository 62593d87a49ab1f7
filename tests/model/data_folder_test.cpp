// The driver's machine-wide data folder made again when it is missing: each missing folder with
// its explicit rights (as the platform records them), an existing folder left as it is, and a
// link or a file in the path refused, with nothing made through it. A cache written into a
// deleted folder makes the folder again.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "advapi/security.h"
#include "model/data_folder.h"
#include "model/model_cache.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TestMachine;

const char kDataFolder[] = "ProgramData/Zurdata/Drv/KELV";

std::vector<platform::SecurityCallRecord> FolderRecords() {
  std::vector<platform::SecurityCallRecord> records;
  for (const auto& r : platform::ReadSecurityCalls())
    if (r.call == u"CreateDirectoryW") records.push_back(r);
  return records;
}

TEST(DataFolder, MissingFoldersAreMadeWithTheirRights) {
  TestMachine machine;
  ASSERT_TRUE(CreateDriverDataFolder());
  EXPECT_TRUE(fs::is_directory(machine.host(kDataFolder)));

  // The maker's folder and its driver folder only to read and pass through; the data folder
  // writable by users; each list protected from what lies above.
  const std::vector<platform::SecurityCallRecord> records = FolderRecords();
  ASSERT_EQ(records.size(), 3u);
  const std::u16string parent = DRIVER_PARENT_FOLDER_RIGHTS;
  const std::u16string data = DRIVER_DATA_FOLDER_RIGHTS;
  EXPECT_EQ(records[0].path, u"C:\\ProgramData\\Zurdata");
  EXPECT_EQ(records[0].descriptor, parent);
  EXPECT_EQ(records[1].path, u"C:\\ProgramData\\Zurdata\\Drv");
  EXPECT_EQ(records[1].descriptor, parent);
  EXPECT_EQ(records[2].path, u"C:\\ProgramData\\Zurdata\\Drv\\KELV");
  EXPECT_EQ(records[2].descriptor, data);
  EXPECT_EQ(data, u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)");
  EXPECT_EQ(parent, u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");

  // Once there, the folder is used as it is: nothing is made or changed again.
  ASSERT_TRUE(TestMachine::WriteFile(machine.host(std::string(kDataFolder) + "/KELV.INI"), "[General]\r\n"));
  ASSERT_TRUE(CreateDriverDataFolder());
  EXPECT_EQ(FolderRecords().size(), 3u);
  EXPECT_EQ(TestMachine::ReadFile(machine.host(std::string(kDataFolder) + "/KELV.INI")), "[General]\r\n");

  // Only the missing part is made again.
  fs::remove_all(machine.host("ProgramData/Zurdata/Drv"));
  ASSERT_TRUE(CreateDriverDataFolder());
  const std::vector<platform::SecurityCallRecord> again = FolderRecords();
  ASSERT_EQ(again.size(), 5u);
  EXPECT_EQ(again[3].path, u"C:\\ProgramData\\Zurdata\\Drv");
  EXPECT_EQ(again[4].path, u"C:\\ProgramData\\Zurdata\\Drv\\KELV");
  EXPECT_EQ(again[4].descriptor, data);
}

TEST(DataFolder, ALinkOrAFileInThePathIsRefused) {
  struct Case {
    const char* what;
    const char* planted;  // relative to the machine folder
    bool link;            // a link to C:\Windows\Temp, else a plain file
    DWORD error;
  } cases[] = {
      {"the maker's folder is a link", "ProgramData/Zurdata", true, ERROR_ACCESS_DENIED},
      {"the driver folder is a link", "ProgramData/Zurdata/Drv", true, ERROR_ACCESS_DENIED},
      {"the data folder is a link", "ProgramData/Zurdata/Drv/KELV", true, ERROR_ACCESS_DENIED},
      {"the data folder is a file", "ProgramData/Zurdata/Drv/KELV", false, ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine machine;
    const fs::path planted = machine.host(c.planted);
    fs::create_directories(planted.parent_path());
    fs::create_directories(machine.host("Windows/Temp"));
    if (c.link) fs::create_directory_symlink(machine.host("Windows/Temp"), planted);
    else ASSERT_TRUE(TestMachine::WriteFile(planted.string(), "not a folder"));

    SetLastError(0);
    EXPECT_FALSE(CreateDriverDataFolder());
    EXPECT_EQ(GetLastError(), c.error);
    // Nothing was made through the link, and the planted entry is as it was.
    EXPECT_TRUE(fs::is_empty(machine.host("Windows/Temp")));
    EXPECT_EQ(fs::is_symlink(planted), c.link);
    EXPECT_TRUE(FolderRecords().empty());
  }
}

TEST(DataFolder, ACacheWrittenIntoADeletedFolderMakesItAgain) {
  TestMachine machine;
  WCHAR path[CACHE_FILE_PATH_CCH];
  ASSERT_GT(GetCacheFilePath(path, CACHE_FILE_PATH_CCH, u"KVCOMMON.DAT"), 0u);
  ASSERT_FALSE(fs::exists(machine.host("ProgramData/Zurdata")));
  const char bytes[] = "cache bytes";
  ASSERT_TRUE(WriteCacheFile(path, bytes, sizeof bytes));
  EXPECT_EQ(TestMachine::ReadFile(machine.host(std::string(kDataFolder) + "/KVCOMMON.cah")),
            std::string(bytes, sizeof bytes));
  ASSERT_EQ(FolderRecords().size(), 3u);
  EXPECT_EQ(FolderRecords()[2].descriptor, std::u16string(DRIVER_DATA_FOLDER_RIGHTS));
}

}  // namespace
