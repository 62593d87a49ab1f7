// The cache files themselves: their names and folder, the per-user data folder, reading a cache
// whole and only when its size is right, and writing one by replacing it whole.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "model/model_cache.h"
#include "model/sample_models.h"
#include "support/test_machine.h"

namespace {

using sample_models::Narrow;
using testing_support::TestMachine;

const std::string kFolder = "C:\\ProgramData\\Zurdata\\Drv\\KELV";

class ModelCacheFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(machine_.host("ProgramData/Zurdata/Drv/KELV"));
  }

  std::string Host(const std::string& name) const {
    return machine_.host("ProgramData/Zurdata/Drv/KELV/" + name);
  }

  TestMachine machine_;
};

std::string PathOf(const std::u16string& name, bool nullName = false) {
  WCHAR path[CACHE_FILE_PATH_CCH];
  path[0] = u'?';
  DWORD length = GetCacheFilePath(path, CACHE_FILE_PATH_CCH, nullName ? NULL : name.c_str());
  EXPECT_EQ(length, static_cast<DWORD>(lstrlenW(path)));
  return Narrow(path);
}

TEST_F(ModelCacheFiles, CacheNameIsTheDataFileNameUpToItsFirstFullStop) {
  const std::u16string longest(255, u'N');
  const std::u16string tooLong(256, u'N');
  const struct {
    std::u16string name;
    std::string path;
  } kCases[] = {
      {u"KV5400.DAT", kFolder + "\\KV5400.cah"},
      {u"KVTONE.DLL", kFolder + "\\KVTONE.cah"},
      {u"NODOT", kFolder + "\\NODOT.cah"},
      {u"a.b.c", kFolder + "\\a.cah"},
      {u".DAT", kFolder + "\\.cah"},
      {longest, kFolder + "\\" + std::string(255, 'N') + ".cah"},
      {tooLong, kFolder},
      {tooLong + u".DAT", kFolder},
      {std::u16string(200, u'M') + u"." + std::u16string(300, u'X'),
       kFolder + "\\" + std::string(200, 'M') + ".cah"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Narrow(c.name).substr(0, 40));
    std::u16string name = c.name;
    EXPECT_EQ(PathOf(name), c.path);
    EXPECT_EQ(name, c.name);  // the caller's name is left as it is
  }
  EXPECT_EQ(PathOf(u"", true), kFolder);

  // A buffer that cannot hold the path gets nothing.
  WCHAR small[20];
  small[0] = u'?';
  EXPECT_EQ(GetCacheFilePath(small, 20, u"KV5400.DAT"), 0u);
  EXPECT_EQ(small[0], 0);
}

TEST_F(ModelCacheFiles, UserDataFolderIsCreatedWithItsParents) {
  WCHAR local[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(NULL, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_DONT_VERIFY, NULL, 0, local),
            S_OK);
  WCHAR path[MAX_PATH];
  EXPECT_EQ(GetUserDataFolder(path, MAX_PATH), 1);
  EXPECT_EQ(Narrow(path), Narrow(local) + "\\Zurdata\\Drv\\KELV");
  EXPECT_NE(GetFileAttributesW(path) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
  // Asking again finds it in place.
  EXPECT_EQ(GetUserDataFolder(path, MAX_PATH), 1);
  WCHAR small[8];
  EXPECT_EQ(GetUserDataFolder(small, 8), 0);
  EXPECT_EQ(small[0], 0);
}

std::string SizedFile(DWORD size, DWORD firstWord) {
  std::string bytes(size, '\x5A');
  for (int i = 0; i < 4 && i < static_cast<int>(size); i++)
    bytes[i] = static_cast<char>(firstWord >> (8 * i));
  return bytes;
}

TEST_F(ModelCacheFiles, CacheIsReadOnlyWhenItsSizeAndFirstWordAreRight) {
  const std::u16string path = u"C:\\ProgramData\\Zurdata\\Drv\\KELV\\T.cah";
  const struct {
    const char* what;
    std::string bytes;
    bool valid;
  } kCases[] = {
      {"exact", SizedFile(100, 100), true}, {"short", SizedFile(99, 100), false},
      {"long", SizedFile(101, 100), false}, {"first word", SizedFile(100, 99), false},
      {"empty", std::string(), false},      {"three bytes", std::string(3, '\x64'), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(TestMachine::WriteFile(Host("T.cah"), c.bytes));
    LPBYTE buffer = reinterpret_cast<LPBYTE>(1);
    HANDLE file = OpenCacheFile(path.c_str(), 100, &buffer);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.valid);
    EXPECT_EQ(buffer != NULL, c.valid);
    if (buffer != NULL) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 100), c.bytes);
    }
    CloseCacheFile(file, buffer);
  }
  LPBYTE buffer = NULL;
  EXPECT_EQ(OpenCacheFile(u"C:\\ProgramData\\Zurdata\\Drv\\KELV\\none.cah", 100, &buffer),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenCacheFile(u"C:\\ProgramData\\Zurdata\\Drv\\KELV", 100, &buffer),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(buffer, nullptr);
}

// A cache that a reader holds open is replaced whole: the reader keeps what it read, the next
// reader gets the new file, and no temporary file stays behind.
TEST_F(ModelCacheFiles, WriteReplacesTheCacheWholeWhileItIsOpen) {
  const std::u16string path = u"C:\\ProgramData\\Zurdata\\Drv\\KELV\\T.cah";
  const std::string first = SizedFile(100, 100);
  std::string second = SizedFile(100, 100);
  second[50] = 'Q';
  ASSERT_TRUE(WriteCacheFile(path.c_str(), first.data(), 100));
  LPBYTE buffer = NULL;
  HANDLE file = OpenCacheFile(path.c_str(), 100, &buffer);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);

  EXPECT_TRUE(WriteCacheFile(path.c_str(), second.data(), 100));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 100), first);
  CloseCacheFile(file, buffer);
  EXPECT_EQ(TestMachine::ReadFile(Host("T.cah")), second);

  int entries = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(machine_.host("ProgramData/Zurdata/Drv/KELV"))) {
    EXPECT_EQ(entry.path().filename().string(), "T.cah");
    entries++;
  }
  EXPECT_EQ(entries, 1);

  // No folder, no cache, and nothing made on the way.
  EXPECT_FALSE(WriteCacheFile(u"C:\\ProgramData\\Zurdata\\Drv\\NONE\\T.cah", second.data(), 100));
  EXPECT_FALSE(std::filesystem::exists(machine_.host("ProgramData/Zurdata/Drv/NONE")));
}

}  // namespace
