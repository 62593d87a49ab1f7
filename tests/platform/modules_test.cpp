// Modules: loading code and resource libraries from the machine folder, reference counts, names,
// the module list, and files that are not libraries.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "kernel/machine.h"
#include "kernel/modules.h"
#include "kernel/pe_resources.h"
#include "psapi.h"
#include "resource_ids.h"
#include "support/test_machine.h"
#include "test_libraries.h"
#include "windows.h"

using namespace test_libraries;
using testing_support::TestMachine;

namespace {

const HANDLE kThisProcess = reinterpret_cast<HANDLE>(-1);

typedef HINSTANCE (*SavedInstanceFn)();
typedef int (*LoadOwnStringFn)(UINT, LPWSTR, int);
typedef HMODULE (*OwnModuleFn)();
typedef void (*SetCounterFn)(int*);
typedef DWORD (*OwnFileNameFn)(LPWSTR, DWORD);

template <typename F>
F Proc(HMODULE h, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name)));
}

std::u16string FileName(HMODULE h) {
  WCHAR buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(h, buf, MAX_PATH);
  return std::u16string(buf, n);
}

// Whether the dynamic linker has the library mapped (without loading it).
bool MappedByLinker(const std::string& host) {
  void* h = dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

std::string Utf8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

void TestFunctionInThisProgram() {}

}  // namespace

TEST(Modules, CodeLibraryRunsDllMainWithItsHandleAndReadsItsOwnStrings) {
  TestMachine m;
  const std::u16string path = InstallDriverFile(m, "KTESTCODE.DLL");
  HMODULE h = LoadLibraryW(path.c_str());
  ASSERT_NE(h, nullptr) << platform::LastLoaderMessage();

  EXPECT_EQ(Proc<SavedInstanceFn>(h, "TestSavedInstance")(), h);
  WCHAR buf[64];
  ASSERT_EQ(Proc<LoadOwnStringFn>(h, "TestLoadOwnString")(IDS_CODE_HELLO, buf, 64), 26);
  EXPECT_EQ(std::u16string(buf), u"Hello from the code module");
  EXPECT_EQ(Proc<OwnModuleFn>(h, "TestOwnModuleFromAddress")(), h);
  WCHAR own[MAX_PATH];
  DWORD n = Proc<OwnFileNameFn>(h, "TestOwnFileName")(own, MAX_PATH);
  EXPECT_EQ(std::u16string(own, n), path);
  EXPECT_EQ(FileName(h), path);

  // Only the library's own exports count: not a dependency's, not ordinals.
  EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(h, "LoadStringW"), nullptr);
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(1)), nullptr);

  // Its mapped range holds its code, so a fault address inside it can be named.
  MODULEINFO info{};
  ASSERT_TRUE(GetModuleInformation(kThisProcess, h, &info, sizeof info));
  auto fn = reinterpret_cast<const BYTE*>(GetProcAddress(h, "TestSavedInstance"));
  auto base = static_cast<const BYTE*>(info.lpBaseOfDll);
  EXPECT_GE(fn, base);
  EXPECT_LT(fn, base + info.SizeOfImage);
  EXPECT_EQ(info.EntryPoint, reinterpret_cast<void*>(GetProcAddress(h, "DllMain")));
  EXPECT_EQ(platform::ModuleFromAddress(fn), h);
  int onStack = 0;
  EXPECT_EQ(platform::ModuleFromAddress(&onStack), nullptr);

  // The module list starts with the process and holds the library.
  HMODULE list[256];
  DWORD needed = 0;
  ASSERT_TRUE(EnumProcessModules(kThisProcess, list, sizeof list, &needed));
  ASSERT_GE(needed, 2 * sizeof(HMODULE));
  EXPECT_EQ(list[0], GetModuleHandleW(nullptr));
  EXPECT_NE(std::find(list, list + needed / sizeof(HMODULE), h), list + needed / sizeof(HMODULE));
  DWORD small = 0;
  ASSERT_TRUE(EnumProcessModules(kThisProcess, list, sizeof(HMODULE), &small));
  EXPECT_EQ(small, needed) << "the size needed is reported even when the buffer is short";
  WCHAR baseName[32];
  EXPECT_EQ(GetModuleBaseNameW(kThisProcess, h, baseName, 32), 13u);
  EXPECT_EQ(std::u16string(baseName), u"KTESTCODE.DLL");

  EXPECT_TRUE(FreeLibrary(h));
}

TEST(Modules, GetModuleHandleFindsLoadedModulesByNameOrPath) {
  TestMachine m;
  const std::u16string path = InstallDriverFile(m, "KTESTCODE.DLL");
  HMODULE h = LoadLibraryW(path.c_str());
  ASSERT_NE(h, nullptr);
  struct Case { const char16_t* name; bool found; } cases[] = {
    {u"KTESTCODE.DLL", true},
    {u"ktestcode.dll", true},
    {u"ktestcode", true},                 // ".DLL" is understood
    {u"KTESTCODE.", false},               // a trailing dot means "no extension"
    {u"KTESTCOD", false},
    {u"c:\\windows\\system32\\spool\\drivers\\x64\\3\\ktestcode.dll", true},
    {u"C:/Windows/System32/spool/drivers/x64/3/KTESTCODE.DLL", true},
    {u"C:\\Windows\\System32\\KTESTCODE.DLL", false},  // same name, another folder
  };
  for (const auto& c : cases) {
    SetLastError(0);
    HMODULE got = GetModuleHandleW(c.name);
    EXPECT_EQ(got, c.found ? h : nullptr) << Utf8(c.name);
    if (!c.found) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << Utf8(c.name);
    }
  }
  EXPECT_EQ(GetModuleHandleA("KTESTCODE"), h);
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"printhost.exe"), GetModuleHandleW(nullptr));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleHandleW(u"KTESTCODE.DLL"), nullptr);
}

TEST(Modules, ReferenceCountsUnloadOnTheLastFree) {
  TestMachine m;
  const std::u16string path = InstallDriverFile(m, "KTESTCODE.DLL");
  const std::string host = m.host(std::string(kDriverFolderHost) + "/KTESTCODE.DLL");
  HMODULE h = LoadLibraryW(path.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LoadLibraryW(u"ktestcode"), h) << "a bare name finds the loaded module first";
  HMODULE viaEx = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(0, u"KTESTCODE.DLL", &viaEx));
  EXPECT_EQ(viaEx, h);
  HMODULE unchanged = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, u"KTESTCODE.DLL", &unchanged));
  EXPECT_EQ(unchanged, h);

  int detached = 0;
  Proc<SetCounterFn>(h, "TestSetDetachCounter")(&detached);
  // Three references: two loads and one GetModuleHandleExW without UNCHANGED_REFCOUNT.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(detached, 0);
    EXPECT_TRUE(MappedByLinker(host));
    EXPECT_EQ(GetModuleHandleW(u"KTESTCODE.DLL"), h);
  }
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(detached, 1) << "DLL_PROCESS_DETACH runs once, before the unload";
  EXPECT_FALSE(MappedByLinker(host));
  EXPECT_EQ(GetModuleHandleW(u"KTESTCODE.DLL"), nullptr);

  // The stale handle names nothing, and is not handed out again.
  EXPECT_FALSE(FreeLibrary(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  HMODULE again = LoadLibraryW(path.c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, h);
  EXPECT_TRUE(FreeLibrary(again));
}

TEST(Modules, DllMainReturningFalseFailsTheLoad) {
  TestMachine m;
  const std::u16string path = InstallDriverFile(m, "KTESTCODE.DLL");
  setenv("KTEST_FAIL_ATTACH", "1", 1);
  SetLastError(0);
  HMODULE h = LoadLibraryW(path.c_str());
  unsetenv("KTEST_FAIL_ATTACH");
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(GetModuleHandleW(u"KTESTCODE.DLL"), nullptr);
  EXPECT_FALSE(MappedByLinker(m.host(std::string(kDriverFolderHost) + "/KTESTCODE.DLL")));
}

TEST(Modules, DataFileLoadsGiveResourcesAndRunNoCode) {
  TestMachine m;
  const std::u16string path = InstallDriverFile(m, "KTESTCODE.DLL");
  const std::string host = m.host(std::string(kDriverFolderHost) + "/KTESTCODE.DLL");
  const DWORD flagSets[] = {LOAD_LIBRARY_AS_DATAFILE, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE, LOAD_LIBRARY_AS_IMAGE_RESOURCE,
                            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE};
  for (DWORD flags : flagSets) {
    SCOPED_TRACE(flags);
    platform::ClearRecordedLoads();
    HMODULE h = LoadLibraryExW(path.c_str(), nullptr, flags);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(MappedByLinker(host)) << "the ELF file was opened as code";
    WCHAR buf[64];
    EXPECT_EQ(LoadStringW(h, IDS_CODE_HELLO, buf, 64), 26);
    EXPECT_EQ(GetProcAddress(h, "TestSavedInstance"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"KTESTCODE.DLL"), nullptr) << "data files are not in the module list";
    EXPECT_EQ(GetModuleFileNameW(h, buf, 64), 0u);
    DWORD recorded = 0;
    ASSERT_TRUE(platform::ModuleLoadFlags(h, &recorded));
    EXPECT_EQ(recorded, flags);
    auto loads = platform::RecordedLoads();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].name, path);
    EXPECT_EQ(loads[0].flags, flags);
    EXPECT_EQ(loads[0].resolved, path);
    EXPECT_TRUE(FreeLibrary(h));
  }
  // A library already loaded as code is shared with a data-file load.
  HMODULE code = LoadLibraryW(path.c_str());
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), code);
  EXPECT_TRUE(FreeLibrary(code));
  EXPECT_TRUE(FreeLibrary(code));
  EXPECT_FALSE(MappedByLinker(host));
}

TEST(Modules, ResourceOnlyPeLibraryIsListedButHasNoCode) {
  TestMachine m;
  const std::u16string path = InstallDriverFile(m, "KTESTRES.DLL");
  HMODULE h = LoadLibraryW(path.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"KTESTRES"), h);
  EXPECT_EQ(FileName(h), path);
  EXPECT_EQ(GetProcAddress(h, "DllMain"), nullptr);
  MODULEINFO info{};
  ASSERT_TRUE(GetModuleInformation(kThisProcess, h, &info, sizeof info));
  EXPECT_EQ(info.SizeOfImage, std::filesystem::file_size(Built("KTESTRES.DLL")));
  EXPECT_EQ(info.EntryPoint, nullptr);
  HRSRC r = FindResourceW(h, MAKEINTRESOURCEW(IDB_TINY), RT_BITMAP);
  ASSERT_NE(r, nullptr);
  const void* data = LockResource(LoadResource(h, r));
  EXPECT_EQ(platform::ModuleFromAddress(data), h) << "resource bytes lie inside the module's range";
  EXPECT_TRUE(FreeLibrary(h));
}

TEST(Modules, BareNamesSearchTheDriverFolderThenSystem32Only) {
  TestMachine m;
  Install(m, "KTESTRES.DLL", "Windows/System32/KTESTRES.DLL");
  platform::ClearRecordedLoads();

  HMODULE h = LoadLibraryW(u"KTESTRES");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FileName(h), u"C:\\Windows\\System32\\KTESTRES.DLL");
  EXPECT_TRUE(FreeLibrary(h));

  const std::u16string driverCopy = InstallDriverFile(m, "KTESTRES.DLL");
  h = LoadLibraryW(u"ktestres.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FileName(h), driverCopy) << "the driver folder comes before System32";
  EXPECT_TRUE(FreeLibrary(h));

  h = LoadLibraryExW(u"KTESTRES.DLL", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FileName(h), u"C:\\Windows\\System32\\KTESTRES.DLL");
  EXPECT_TRUE(FreeLibrary(h));

  // A file planted in the current directory is not picked up by a bare name.
  Install(m, "KTESTRES.DLL", "Work/PLANTED.DLL");
  platform::SetCurrentWindowsDirectory(u"C:\\Work");
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"PLANTED.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  h = LoadLibraryW(u".\\PLANTED.DLL");  // an explicit relative path is the caller's choice
  EXPECT_NE(h, nullptr);
  if (h) {
    EXPECT_TRUE(FreeLibrary(h));
  }
  platform::SetCurrentWindowsDirectory(u"C:\\");

  auto loads = platform::RecordedLoads();
  ASSERT_EQ(loads.size(), 5u);
  EXPECT_EQ(loads[0].name, u"KTESTRES");
  EXPECT_EQ(loads[0].resolved, u"C:\\Windows\\System32\\KTESTRES.DLL");
  EXPECT_EQ(loads[2].flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
  EXPECT_EQ(loads[3].resolved, u"");
  EXPECT_EQ(loads[3].error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Modules, FilesThatAreNotLibrariesFailCleanly) {
  TestMachine m;
  const std::string pe = ReadAll(Built("KTESTRES.DLL"));
  std::string mz(256, '\0');
  mz[0] = 'M';
  mz[1] = 'Z';
  std::string elf = std::string("\x7f" "ELF", 4) + std::string(60, '\0');
  struct Case { const char* file; std::string bytes; } files[] = {
    {"EMPTY.DLL", ""},
    {"TEXT.DLL", "This is a text file that happens to be named like a library, long enough to map."},
    {"MZONLY.DLL", mz},
    {"CUT.DLL", pe.substr(0, 300)},
    {"CUTRSRC.DLL", pe.substr(0, pe.size() - 200)},
    {"ELFHEAD.DLL", elf},
  };
  for (const auto& c : files) {
    TestMachine::WriteFile(m.host(std::string(kDriverFolderHost) + "/" + c.file), c.bytes);
    std::u16string path = std::u16string(kDriverFolder) + u"\\" + platform::Utf8ToUtf16(c.file);
    for (DWORD flags : {DWORD{0}, DWORD{LOAD_LIBRARY_AS_DATAFILE}}) {
      SetLastError(0);
      EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, flags), nullptr) << c.file;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT)) << c.file << " flags " << flags;
    }
  }
  std::filesystem::create_directories(m.host("Windows/System32/FOLDER.DLL"));
  struct Call { const char16_t* name; HANDLE file; DWORD error; } calls[] = {
    {u"C:\\Windows\\System32\\MISSING.DLL", nullptr, ERROR_MOD_NOT_FOUND},
    {u"MISSING", nullptr, ERROR_MOD_NOT_FOUND},
    {u"C:\\Windows\\System32\\FOLDER.DLL", nullptr, ERROR_ACCESS_DENIED},
    {u"C:\\..\\..\\etc\\passwd", nullptr, ERROR_MOD_NOT_FOUND},
    {u"D:\\KTESTRES.DLL", nullptr, ERROR_MOD_NOT_FOUND},
    {u"", nullptr, ERROR_INVALID_PARAMETER},
    {nullptr, nullptr, ERROR_INVALID_PARAMETER},
    {u"KTESTRES.DLL", reinterpret_cast<HANDLE>(1), ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : calls) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(c.name, c.file, 0), nullptr);
    EXPECT_EQ(GetLastError(), c.error) << (c.name ? Utf8(c.name) : "NULL");
  }
}

// Every handle the module calls take is looked up first: invented and stale handles fail with an
// error, never a crash.
TEST(Modules, BadHandlesFailWithAnError) {
  TestMachine m;
  const std::u16string path = InstallDriverFile(m, "KTESTRES.DLL");
  HMODULE stale = LoadLibraryW(path.c_str());
  ASSERT_NE(stale, nullptr);
  ASSERT_TRUE(FreeLibrary(stale));
  for (HMODULE h : {reinterpret_cast<HMODULE>(0x12345678), reinterpret_cast<HMODULE>(~0ull), stale}) {
    WCHAR buf[8] = u"keep";
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleFileNameW(h, buf, 8), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(h, "DllMain"), nullptr);
    EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LoadStringW(h, IDS_ONE, buf, 8), 0);
    EXPECT_EQ(buf[0], 0) << "emptied, as for any string not found";
    EXPECT_FALSE(EnumResourceTypesW(h, [](HMODULE, LPWSTR, LONG_PTR) -> BOOL { return TRUE; }, 0));
    MODULEINFO info;
    EXPECT_FALSE(GetModuleInformation(kThisProcess, h, &info, sizeof info));
    EXPECT_FALSE(DisableThreadLibraryCalls(h));
    EXPECT_EQ(LoadBitmapW(h, MAKEINTRESOURCEW(IDB_TINY)), nullptr);
  }
}

TEST(Modules, GetModuleFileNameTruncatesAsWindowsDoes) {
  TestMachine m;
  const std::u16string path = InstallDriverFile(m, "KTESTRES.DLL");
  HMODULE h = LoadLibraryW(path.c_str());
  ASSERT_NE(h, nullptr);
  const DWORD len = static_cast<DWORD>(path.size());
  struct Case { DWORD size; DWORD result; bool cut; } cases[] = {
    {len + 5, len, false}, {len + 1, len, false}, {len, len, true}, {5, 5, true}, {1, 1, true},
  };
  for (const auto& c : cases) {
    std::vector<WCHAR> wide(c.size + 2, u'#');
    std::vector<char> narrow(c.size + 2, '#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(h, wide.data(), c.size), c.result) << c.size;
    EXPECT_EQ(GetLastError(), c.cut ? static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER) : 0u) << c.size;
    size_t kept = c.cut ? c.size - 1 : len;
    EXPECT_EQ(std::u16string(wide.data()), path.substr(0, kept)) << c.size;
    EXPECT_EQ(wide[c.size], u'#') << "nothing is written past nSize";
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(h, narrow.data(), c.size), c.result) << c.size;
    EXPECT_EQ(std::string(narrow.data()), Utf8(path.substr(0, kept))) << c.size;
  }
  WCHAR untouched[4] = u"abc";
  EXPECT_EQ(GetModuleFileNameW(h, untouched, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(untouched), u"abc");
  EXPECT_TRUE(FreeLibrary(h));

  // The process image: a stand-in path, which the host may change.
  EXPECT_EQ(FileName(nullptr), u"C:\\Windows\\System32\\printhost.exe");
  platform::SetProcessImagePath(u"C:\\Program Files\\Host\\host.exe");
  EXPECT_EQ(FileName(nullptr), u"C:\\Program Files\\Host\\host.exe");
  EXPECT_EQ(GetModuleHandleW(u"HOST.EXE"), GetModuleHandleW(nullptr));
  platform::SetProcessImagePath(u"C:\\Windows\\System32\\printhost.exe");
}

TEST(Modules, GetModuleHandleExFromAddressAndReferenceFlags) {
  TestMachine m;
  HMODULE found = reinterpret_cast<HMODULE>(1);
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&TestFunctionInThisProgram), &found));
  EXPECT_EQ(found, GetModuleHandleW(nullptr)) << "an address in the host program is the process";
  int onStack = 0;
  EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&onStack), &found));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  nullptr, &found));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetModuleHandleExW(0, nullptr, nullptr));

  // A pinned module stays however often it is freed.
  Install(m, "KTESTRES.DLL", std::string(kDriverFolderHost) + "/PINNED.DLL");
  HMODULE h = LoadLibraryW(u"PINNED");
  ASSERT_NE(h, nullptr);
  HMODULE pinned = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, u"PINNED.DLL", &pinned));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleHandleW(u"PINNED.DLL"), h);
}

TEST(Modules, LoadsAndFreesFromManyThreads) {
  TestMachine m;
  const std::u16string res = InstallDriverFile(m, "KTESTRES.DLL");
  const std::u16string code = InstallDriverFile(m, "KTESTCODE.DLL");
  HMODULE keep = LoadLibraryW(res.c_str());  // one reference held throughout
  ASSERT_NE(keep, nullptr);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 150; ++i) {
        HMODULE h = LoadLibraryW((t % 2 ? res : code).c_str());
        WCHAR buf[64];
        if (!h) { ++failures; continue; }
        if (t % 2) {
          if (LoadStringW(h, IDS_ONE, buf, 64) != 3 || std::u16string(buf) != u"One") ++failures;
        } else {
          if (LoadStringW(h, IDS_CODE_HELLO, buf, 64) != 26) ++failures;
        }
        if (!GetModuleHandleW(t % 2 ? u"KTESTRES.DLL" : u"KTESTCODE.DLL")) ++failures;
        if (!FreeLibrary(h)) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(GetModuleHandleW(u"KTESTCODE.DLL"), nullptr);
  EXPECT_TRUE(FreeLibrary(keep));
  EXPECT_EQ(GetModuleHandleW(u"KTESTRES.DLL"), nullptr);
}
