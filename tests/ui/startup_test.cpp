// Start-up of the printer-interface library and the guard of its exported entries: what attach
// binds and builds, what detach lets go, and the one event-log record of an exception below a
// guarded entry.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <filesystem>
#include <regex>
#include <string>

#include "advapi/eventlog.h"
#include "model/sample_models.h"
#include "model/user_paper_list.h"
#include "startup/exception_report.h"
#include "startup/process_values.h"

namespace {

using sample_models::Narrow;

class Startup : public sample_models::SampleMachine {
 protected:
  void TearDown() override {
    StopPrinterInterface();
    SampleMachine::TearDown();
  }

  std::vector<platform::EventRecord> InterfaceRecords() {
    std::vector<platform::EventRecord> out;
    for (const auto& r : platform::ReadEventLog())
      if (r.source == u"KELV_UI") out.push_back(r);
    return out;
  }

  WORD FirstUserPaperWidth() {
    BYTE out[4] = {};
    QueryUserPaperList(NULL, PAPER_QUERY_ALL | PAPER_QUERY_SIZE, out, 0, NULL);
    WORD width;
    memcpy(&width, out, 2);
    return width;
  }
};

// An address no process maps: a read there faults. The address is read from a volatile so the
// compiler treats it as a run-time value and does not judge the read at compile time.
volatile ULONG_PTR g_unmappedAddress = 0x10;

int ReadUnmapped() {
  volatile int* p = reinterpret_cast<volatile int*>(g_unmappedAddress);
  return *p;
}

TEST_F(Startup, AFaultBelowEachGuardedEntryGivesOneRecordAndMinusOne) {
  Start();
  struct Case {
    kelv_ui::GuardedEntry entry;
    WORD category;
    int id;
  };
  const Case cases[] = {
      {kelv_ui::GUARDED_DOCUMENT_EVENT, 1006, 1},
      {kelv_ui::GUARDED_DOCUMENT_SHEETS, 1002, 2},
      {kelv_ui::GUARDED_DEVICE_CAPS, 1019, 3},
  };
  WCHAR own[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(GetModuleHandleW(NULL), own, MAX_PATH), 0u);
  MODULEINFO info;
  ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), GetModuleHandleW(NULL), &info, sizeof(info)));
  for (const Case& c : cases) {
    const size_t before = InterfaceRecords().size();
    LONG result = kelv_ui::RunGuardedEntry<LONG>(c.entry, [] { return static_cast<LONG>(ReadUnmapped()); });
    EXPECT_EQ(result, -1) << c.id;
    // The process goes on: the same guard runs a sound worker normally afterwards.
    EXPECT_EQ(kelv_ui::RunGuardedEntry<LONG>(c.entry, [] { return 7L; }), 7);
    auto records = InterfaceRecords();
    ASSERT_EQ(records.size(), before + 1) << c.id;
    const platform::EventRecord& r = records.back();
    EXPECT_EQ(r.type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(r.category, c.category);
    EXPECT_EQ(r.eventId, 0xC0000005u);
    ASSERT_EQ(r.strings.size(), 1u);
    std::smatch m;
    const std::string text = Narrow(r.strings[0]);
    ASSERT_TRUE(std::regex_match(text, m,
                                 std::regex("CODE 0xC0000005 / DLL (.+) / BASEADDR 0x([0-9A-F]{16}) / "
                                            "EXCEPTIONADDR 0x([0-9A-F]{16}) /ID ([0-9]+)")))
        << text;
    // The faulting read lies in the test program, which the record names with its base.
    EXPECT_EQ(m[1].str(), Narrow(own));
    const ULONGLONG base = std::stoull(m[2], nullptr, 16);
    const ULONGLONG address = std::stoull(m[3], nullptr, 16);
    EXPECT_EQ(base, reinterpret_cast<ULONGLONG>(info.lpBaseOfDll));
    EXPECT_GE(address, base);
    EXPECT_LT(address, base + info.SizeOfImage);
    EXPECT_EQ(std::stoi(m[4]), c.id);
  }
}

TEST_F(Startup, AnExceptionWithoutAnAddressNamesTheLibraryItself) {
  Start();
  kelv_ui::RunGuardedEntry<LONG>(kelv_ui::GUARDED_DEVICE_CAPS, []() -> LONG { throw 1; });
  auto records = InterfaceRecords();
  ASSERT_EQ(records.size(), 1u);
  WCHAR library[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(library_, library, MAX_PATH), 0u);
  EXPECT_NE(Narrow(records[0].strings[0]).find("/ DLL " + Narrow(library) + " /"), std::string::npos)
      << Narrow(records[0].strings[0]);
}

TEST_F(Startup, VisualStylesComeFromTheSystemFolderOnly) {
  // Libraries of the system's names planted in the driver folder, which a bare-name load
  // searches first, are never taken.
  for (const char* name : {"UxTheme.dll", "user32.dll"}) {
    std::error_code ec;
    std::filesystem::copy_file(sample_models::BuiltFile("ZURCOLOR.DLL"), std::filesystem::path(driverFolder_) / name,
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  StartPrinterInterface(library_);
  const ThemeFunctions* theme = GetThemeFunctions();
  EXPECT_EQ(theme->uxTheme, nullptr);
  EXPECT_EQ(theme->user32, nullptr);
  EXPECT_EQ(theme->trackMouseEvent, nullptr);
  EXPECT_EQ(theme->available, 0);
  EXPECT_EQ(GetModuleHandleW(u"UxTheme.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"user32.dll"), nullptr);
  EXPECT_EQ(GetDriverOsVersion()->dwMajorVersion, 10u);
  // A bare-name load would have found the planted copy; the system-folder load does not, and
  // takes a library that does lie in the system folder.
  HMODULE planted = LoadLibraryW(u"UxTheme.dll");
  EXPECT_NE(planted, nullptr);
  if (planted) FreeLibrary(planted);
  EXPECT_EQ(LoadSystemLibrary(u"UxTheme.dll"), nullptr);
  std::error_code ec;
  std::filesystem::copy_file(sample_models::BuiltFile("ZURCOLOR.DLL"), machine_.host("Windows/System32/UxTheme.dll"),
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  HMODULE system = LoadSystemLibrary(u"UxTheme.dll");
  EXPECT_NE(system, nullptr);
  if (system) FreeLibrary(system);
}

TEST_F(Startup, DetachLetsThePaperListsGoSoAReattachReadsTheFileAfresh) {
  WriteSettings("[UserDefPaper]\r\nnumDefine=1\r\nPaperEntry=357,\r\nPaper357=A,1000,1500,0,0\r\nUpdateNo=4\r\n");
  StartPrinterInterface(library_);
  EXPECT_EQ(FirstUserPaperWidth(), 1000);
  StopPrinterInterface();
  // Another process rewrites the entry without raising the update number.
  WriteSettings("[UserDefPaper]\r\nnumDefine=1\r\nPaperEntry=357,\r\nPaper357=A,1200,1500,0,0\r\nUpdateNo=4\r\n");
  StartPrinterInterface(library_);
  EXPECT_EQ(FirstUserPaperWidth(), 1200);
}

TEST_F(Startup, PaperListCountsFromTheFileAreBounded) {
  struct Case {
    const char* numDefine;
    const char* ids;
    int count;
  };
  // The block is sized by the ids the file really lists, never by the number it claims.
  const Case cases[] = {
      {"2147483647", "357,358,359,", 3},
      {"-5", "357,358,", 0},
      {"99999999999", "357,", 1},
      {"2", "357,358,359,", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numDefine);
    WriteSettings(std::string("[UserDefPaper]\r\nnumDefine=") + c.numDefine + "\r\nPaperEntry=" + c.ids +
                  "\r\nPaper357=A,1000,1500,0,0\r\nPaper358=B,1100,1500,0,0\r\nPaper359=C,1200,1500,0,0\r\n");
    StartPrinterInterface(library_);
    WORD count = 0xFFFF;
    QueryUserPaperList(NULL, PAPER_QUERY_ALL | PAPER_QUERY_COUNT, &count, 0, NULL);
    EXPECT_EQ(count, c.count);
    StopPrinterInterface();
  }
}

}  // namespace
