// Printer events, the driver upgrade and the print check of the installed KELV_UI: what adding a
// printer prepares, the installed options the option file names, the cache refresh of older
// systems with the spooler's identity calls, the print processor of NT 4.0, and the refusals.
#include <winddiui.h>

#include "advapi/security.h"
#include "model/data_file.h"
#include "spooler/spooler.h"
#include "support/scoped_env.h"
#include "ui/installed_interface.h"

namespace {

using installed_interface::kColourPrinter;
using installed_interface::kSmallPrinter;
using sample_models::Narrow;
using testing_support::ScopedEnv;
using testing_support::TestMachine;

// Drives the printer-event, upgrade and print-query entry points of the loaded driver library and
// checks the traces they leave: printer data, settings file entries, cache file, print processor
// and logged security calls. The helpers open the printer afresh for every read, so they see what
// the spooler holds after an event. The security log already holds calls when a test begins, so
// tests that look for new calls first note its size. A test that names another Windows version
// must reload the library before it sends an event, because the version is read at start-up.
typedef void (*AnyFunction)(void);
template <typename F>
F Entry(HMODULE module, const char* name) {
  // The cast goes through AnyFunction because compilers warn about casting directly between
  // unrelated function pointer types.
  return reinterpret_cast<F>(reinterpret_cast<AnyFunction>(GetProcAddress(module, name)));
}

class PrinterEvents : public installed_interface::InstalledInterface {
 protected:
  // The library loaded again, so that its start-up reads the operating system named now.
  void ReloadLibrary() {
    // The old load has to go first: loading a library that is still in the process only raises its
    // reference count and does not run its start-up again.
    FreeLibrary(library_);
    library_ = LoadLibraryW((sample_models::kDriverFolder + u"KELV_UI.DLL").c_str());
    ASSERT_NE(library_, nullptr);
    // The new load may have another module handle, so the data file code has to be given it.
    SetDataFileModule(library_);
  }

  BOOL SendEvent(const std::u16string& printer, INT event) {
    auto entry = Entry<PFN_DrvPrinterEvent>(library_, "DrvPrinterEvent");
    // The entry point takes a writable string, so it gets a local copy and not the shared
    // constant.
    std::u16string name = printer;
    // The role is scoped: it holds for the entry call and ends when this method returns.
    platform::spooler::ScopedCallerRole spooler(platform::spooler::CallerRole::kAdministrator);
    return entry(name.data(), event, 0, 0);
  }

  // A printer data value: DWORD values as their number, strings as their bytes; -1 when absent.
  static long long DataValue(const std::u16string& printer, const char16_t* name, std::vector<BYTE>* bytes = nullptr) {
    HANDLE h = nullptr;
    // The -2 for a printer that does not open matches no expected value, so this failure cannot
    // pass for an absent value.
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) return -2;
    BYTE data[256] = {};
    DWORD type = 0, needed = 0;
    // A value longer than the 256 bytes makes the call fail and is reported as -1, like an absent
    // one.
    DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, data, sizeof data, &needed);
    ClosePrinter(h);
    if (rc != ERROR_SUCCESS) return -1;
    if (bytes) bytes->assign(data, data + needed);
    if (type == REG_DWORD) {
      DWORD v;
      memcpy(&v, data, 4);
      // The wide return type keeps large DWORD values positive, so 0xFFFFFFFF cannot be mistaken
      // for -1.
      return v;
    }
    return needed;
  }

  static void DeleteValue(const std::u16string& printer, const char16_t* name) {
    platform::spooler::ScopedCallerRole admin(platform::spooler::CallerRole::kAdministrator);
    // Deleting printer data needs administer access, which an open with null defaults does not ask
    // for.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, &defaults));
    // The result is left unchecked because the value may already be absent, as PunchUnit is after
    // a case that writes only the other two.
    DeletePrinterDataW(h, const_cast<LPWSTR>(name));
    ClosePrinter(h);
  }

  static std::u16string PrintProcessorOf(const std::u16string& printer) {
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) return u"";
    std::vector<BYTE> block(8192);
    DWORD needed = 0;
    std::u16string out;
    // GetPrinterW puts the structure and its strings into the same block, so the name is copied
    // out while the block is alive. The result stays empty when the call fails.
    if (GetPrinterW(h, 2, block.data(), static_cast<DWORD>(block.size()), &needed))
      out = reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pPrintProcessor;
    ClosePrinter(h);
    return out;
  }

  void WriteOptionFile(const std::string& text) {
    ASSERT_TRUE(TestMachine::WriteFile(machine_.host("Windows/ZUROPT.DAT"), text));
  }

  static std::vector<platform::SecurityCallRecord> CallsNamed(const char16_t* call) {
    std::vector<platform::SecurityCallRecord> out;
    for (const auto& r : platform::ReadSecurityCalls())
      if (r.call == call) out.push_back(r);
    return out;
  }
};

TEST_F(PrinterEvents, AddingAPrinterPreparesIt) {
  // The fixture's AddPrinterW sent PRINTER_EVENT_INITIALIZE for both printers.
  for (const auto& printer : {kColourPrinter, kSmallPrinter}) {
    SCOPED_TRACE(Narrow(printer));
    EXPECT_EQ(DataValue(printer, u"PrinterData"), 1);
    EXPECT_EQ(DataValue(printer, u"DirectRaster"), 0);
    std::vector<BYTE> font;
    // The default font's name is stored with its terminating zero.
    ASSERT_EQ(DataValue(printer, u"DefaultFont", &font), 16);
    EXPECT_EQ(Narrow(std::u16string(reinterpret_cast<const char16_t*>(font.data()))), "Courier");
    // The letters fill bytes 0 to 13, so 14 and 15 are the two halves of the terminating zero.
    EXPECT_EQ(font[14], 0);
    EXPECT_EQ(font[15], 0);
    EXPECT_EQ(Narrow(PrintProcessorOf(printer)), "TESSPR3");
  }
  EXPECT_EQ(DataValue(kColourPrinter, u"FreeMem"), 0x3C000);
  EXPECT_EQ(DataValue(kSmallPrinter, u"FreeMem"), 65536);
  // Only the resident-font model has a substitution table, with the defaults of its fonts (the
  // index of a printer font of the data file's directory).
  const std::string arial = ReadSetting("KELV Colour 5400 PCL,TrueType Substitutions", "Arial");
  // This has to stop the test, since std::stoi throws on an empty string.
  ASSERT_FALSE(arial.empty());
  EXPECT_GE(std::stoi(arial), 0);
  EXPECT_EQ(ReadSetting("KELV Colour 2200 PCL,TrueType Substitutions", "Arial"), "");
  // GlobalFindAtomW returns 0 for an unknown name, so this shows that the print processor's name
  // was added as a global atom.
  EXPECT_NE(GlobalFindAtomW(u"TESSPR3"), 0);
  // KELV.INI is opened to every user through its handle, keeping its other entries.
  auto sets = CallsNamed(u"SetSecurityInfo");
  ASSERT_FALSE(sets.empty());
  bool settingsFile = false;
  for (const auto& r : sets) {
    // In this entry S-1-1-0 is Everyone, and 0xc0000000 is generic read (0x80000000) with generic
    // write (0x40000000). Every logged call must carry it, while only one of them has to be for
    // KELV.INI.
    EXPECT_NE(r.descriptor.find(u"(A;;0xc0000000;;;S-1-1-0)"), std::u16string::npos) << Narrow(r.descriptor);
    // S-1-5-18 is the Local System account, which must be named as well.
    EXPECT_NE(r.descriptor.find(u"S-1-5-18"), std::u16string::npos) << Narrow(r.descriptor);
    settingsFile |= r.path == u"C:\\ProgramData\\Zurdata\\Drv\\KELV\\KELV.INI";
  }
  EXPECT_TRUE(settingsFile);
}

TEST_F(PrinterEvents, ASecondInitializeRefreshesOnlyTheSubstitutionsAndTheRights) {
  {
    platform::spooler::ScopedCallerRole admin(platform::spooler::CallerRole::kAdministrator);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kColourPrinter.c_str()), &h, &defaults));
    // 7 differs from the 0x3C000 of the first set-up, so a repeated set-up would show.
    DWORD seven = 7;
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"FreeMem"), REG_DWORD, reinterpret_cast<LPBYTE>(&seven), 4), 0u);
    ClosePrinter(h);
  }
  const std::string arial = ReadSetting("KELV Colour 5400 PCL,TrueType Substitutions", "Arial");
  ASSERT_FALSE(arial.empty());
  // A null value deletes the entry, so only the refresh can bring Arial back.
  WritePrivateProfileStringW(u"KELV Colour 5400 PCL,TrueType Substitutions", u"Arial", nullptr,
                             u"C:\\ProgramData\\Zurdata\\Drv\\KELV\\KELV.INI");
  WritePrivateProfileStringW(u"KELV Colour 5400 PCL,TrueType Substitutions", u"Symbol", u"-1",
                             u"C:\\ProgramData\\Zurdata\\Drv\\KELV\\KELV.INI");
  const size_t setsBefore = CallsNamed(u"SetSecurityInfo").size();
  EXPECT_TRUE(SendEvent(kColourPrinter, PRINTER_EVENT_INITIALIZE));
  EXPECT_EQ(DataValue(kColourPrinter, u"FreeMem"), 7);
  EXPECT_EQ(ReadSetting("KELV Colour 5400 PCL,TrueType Substitutions", "Arial"), arial);
  EXPECT_EQ(ReadSetting("KELV Colour 5400 PCL,TrueType Substitutions", "Symbol"), "-1");  // a stored choice stays
  EXPECT_GT(CallsNamed(u"SetSecurityInfo").size(), setsBefore);
}

TEST_F(PrinterEvents, TheOptionFileNamesTheInstalledOptions) {
  struct Case {
    const char* name;
    std::u16string printer;
    const char* installed;
    const char* punch;
    long long deviceOption, sourceOption, punchUnit;  // -1: not written
  };
  // Installed may be hexadecimal or decimal. The low four bits are trays, counted up to the first
  // gap: 15 (1+2+4+8) gives 4, but 11 (1+2+8) lacks the third bit and gives 2. A value other than
  // 0 writes both DeviceOption and SourceOption, even where one of them is 0; a value of 0 writes
  // neither.
  const Case cases[] = {
      {"tray 1, duplex, finisher", kColourPrinter, "0x61", nullptr, 9, 1, -1},
      {"four trays", kColourPrinter, "15", nullptr, 0, 4, -1},
      {"the third tray missing", kColourPrinter, "11", nullptr, 0, 2, -1},
      {"either disk bit", kColourPrinter, "256", nullptr, 2, 0, -1},
      {"nothing installed", kColourPrinter, "0", nullptr, -1, -1, -1},
      {"hidden disk off, hidden duplex on", kSmallPrinter, "128", nullptr, 8, 0, -1},
      {"punch type 1", kColourPrinter, nullptr, "1", -1, -1, 6},
      {"punch type 2", kColourPrinter, nullptr, "2", -1, -1, 1},
      {"punch type 3", kColourPrinter, nullptr, "3", -1, -1, 8},
      {"punch type 4", kColourPrinter, nullptr, "4", -1, -1, 16},
      {"punch type 5", kColourPrinter, nullptr, "5", -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Values left by the case before would otherwise hide that this one wrote nothing.
    for (const char16_t* value : {u"DeviceOption", u"SourceOption", u"PunchUnit"}) DeleteValue(c.printer, value);
    std::string section = "[" + Narrow(c.printer) + "]\r\n";
    if (c.installed) section += std::string("Installed=") + c.installed + "\r\n";
    if (c.punch) section += std::string("PunchType=") + c.punch + "\r\n";
    WriteOptionFile(section);
    // PrinterData is still there from the fixture's event, so this also shows that the option file
    // is applied on a repeated initialize.
    EXPECT_TRUE(SendEvent(c.printer, PRINTER_EVENT_INITIALIZE));
    EXPECT_EQ(DataValue(c.printer, u"DeviceOption"), c.deviceOption);
    EXPECT_EQ(DataValue(c.printer, u"SourceOption"), c.sourceOption);
    EXPECT_EQ(DataValue(c.printer, u"PunchUnit"), c.punchUnit);
    const std::string deviceSection = Narrow(c.printer) + ", Device Option";
    // Only written values are looked up here: DeleteValue clears printer data but not the settings
    // file, where an earlier case's entry may remain.
    if (c.deviceOption >= 0) {
      EXPECT_EQ(ReadSetting(deviceSection.c_str(), "DeviceOption"), std::to_string(c.deviceOption));
    }
    if (c.punchUnit >= 0) {
      EXPECT_EQ(ReadSetting(deviceSection.c_str(), "PunchUnit"), std::to_string(c.punchUnit));
    }
  }
}

TEST_F(PrinterEvents, CacheRefreshRunsOnlyOnOlderSystemsWithTheSpoolersIdentity) {
  // Marks the end of the calls logged so far, so that later checks can leave them out.
  const size_t before = platform::ReadSecurityCalls().size();
  // Vista and later: nothing to do.
  EXPECT_TRUE(SendEvent(kColourPrinter, PRINTER_EVENT_CACHE_REFRESH));
  EXPECT_EQ(platform::ReadSecurityCalls().size(), before);

  ScopedEnv xp("PRINTHOST_WINVER", "5.1.2600");
  ReloadLibrary();
  // Without the spooler's identity calls the refresh cannot run.
  EXPECT_FALSE(SendEvent(kColourPrinter, PRINTER_EVENT_CACHE_REFRESH));
  // A library of that name beside the driver is not the spooler's.
  std::error_code ec;
  const std::filesystem::path built = std::filesystem::path(testing_support::BinaryDir()) / "system" / "spoolss.dll";
  std::filesystem::copy_file(built, std::filesystem::path(driverFolder_) / "spoolss.dll",
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_FALSE(SendEvent(kColourPrinter, PRINTER_EVENT_CACHE_REFRESH));
  // The same file is accepted from the system folder, so its place and not its content made the
  // difference.
  std::filesystem::copy_file(built, machine_.host("Windows/System32/spoolss.dll"),
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_TRUE(SendEvent(kColourPrinter, PRINTER_EVENT_CACHE_REFRESH));
  // The set-up ran between the two identity calls.
  std::vector<platform::SecurityCallRecord> calls = platform::ReadSecurityCalls();
  // Anything the two refused refreshes had logged would still be in this range, ahead of the
  // successful one's calls.
  calls.erase(calls.begin(), calls.begin() + before);
  // Two identity calls and at least one between them; this also keeps front and back valid.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(Narrow(calls.front().call), "RevertToPrinterSelf");
  EXPECT_EQ(Narrow(calls.back().call), "ImpersonatePrinterClient");
  EXPECT_EQ(Narrow(calls.back().descriptor), "client token");
  bool rightsBetween = false;
  // Starting at 1 and stopping one short of the end leaves out the two identity calls.
  for (size_t i = 1; i + 1 < calls.size(); ++i) rightsBetween |= calls[i].call == u"SetSecurityInfo";
  EXPECT_TRUE(rightsBetween);
}

TEST_F(PrinterEvents, OnNt4ThePrintProcessorIsCopiedRegisteredAndAssigned) {
  ScopedEnv nt4("PRINTHOST_WINVER", "4.0.1381");
  ReloadLibrary();
  // Plain text is enough, since the test only compares the copy with it.
  ASSERT_TRUE(TestMachine::WriteFile(driverFolder_ + "/TESSPR2.dll", "print processor"));
  // The first initialize left PrinterData at 1; without it this event is handled as a first one
  // again.
  DeleteValue(kColourPrinter, u"PrinterData");
  EXPECT_TRUE(SendEvent(kColourPrinter, PRINTER_EVENT_INITIALIZE));
  EXPECT_EQ(TestMachine::ReadFile(machine_.host("Windows/System32/spool/prtprocs/x64/TESSPR2.dll")), "print processor");
  DWORD needed = 0, count = 0;
  std::vector<BYTE> list(4096);
  ASSERT_TRUE(EnumPrintProcessorsW(nullptr, nullptr, 1, list.data(), static_cast<DWORD>(list.size()), &needed, &count));
  std::vector<std::string> names;
  for (DWORD i = 0; i < count; ++i) names.push_back(Narrow(reinterpret_cast<PRINTPROCESSOR_INFO_1W*>(list.data())[i].pName));
  // The exact list also shows that TESSPR3, the processor of newer systems, is not registered
  // here.
  EXPECT_EQ(names, (std::vector<std::string>{"winprint", "TESSPR2"}));
  EXPECT_EQ(Narrow(PrintProcessorOf(kColourPrinter)), "TESSPR2");
}

TEST_F(PrinterEvents, UpgradeRebuildsTheCachesAndRefusesBadArguments) {
  auto upgrade = Entry<PFN_DrvUpgradePrinter>(library_, "DrvUpgradePrinter");
  platform::spooler::ScopedCallerRole spooler(platform::spooler::CallerRole::kAdministrator);
  std::u16string name = kColourPrinter;
  std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
  // The structure only points to the strings, so both must outlive the calls.
  DRIVER_UPGRADE_INFO_1 info{name.data(), folder.data()};
  // Clearing the error first keeps a leftover code from passing for the one expected.
  SetLastError(0);
  // The structure is valid here, so the level 2 alone causes the refusal.
  EXPECT_FALSE(upgrade(2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(upgrade(1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  std::u16string unknown = u"No such printer";
  DRIVER_UPGRADE_INFO_1 missing{unknown.data(), folder.data()};
  EXPECT_FALSE(upgrade(1, reinterpret_cast<LPBYTE>(&missing)));

  // A broken cache is dropped and built again.
  const std::string cache = machine_.host(std::string(sample_models::kSettingsFolder) + "/KV5400.cah");
  ASSERT_TRUE(TestMachine::WriteFile(cache, "broken"));
  EXPECT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
  const std::string rebuilt = TestMachine::ReadFile(cache);
  ASSERT_GE(rebuilt.size(), 4u);
  DWORD declared;
  memcpy(&declared, rebuilt.data(), 4);
  // A cache begins with its own total size as a DWORD. The 6 bytes of "broken" could not meet
  // this, as their first four read as a far larger number.
  EXPECT_EQ(declared, rebuilt.size());

  // The query must allow printing even when it is given no information block.
  EXPECT_TRUE(Entry<PFN_DevQueryPrintEx>(library_, "DevQueryPrintEx")(nullptr));
}

}  // namespace
