// Installation, a second install (the driver upgrade), and the printers' removal through
// printhost, each in processes of their own: the printer data, the KELV.INI entries, the caches
// and the recorded security calls each step leaves.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <string>

#include "advapi/security.h"
#include "spooler/spooler.h"
#include "support/printhost_run.h"

namespace {

using testing_support::RunPrinthost;
using testing_support::TestMachine;

const char16_t kColour[] = u"KELV Colour 5400 PCL";
const char16_t kSmall[] = u"KELV Colour 2200 PCL";
const char kDataFolder[] = "ProgramData/Zurdata/Drv/KELV";
const char16_t kSettings[] = u"C:\\ProgramData\\Zurdata\\Drv\\KELV\\KELV.INI";

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

class InstallLifecycle : public testing_support::InstalledPrinthostTest {
 protected:
  static long long DataValue(const char16_t* printer, const char16_t* name) {
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr)) return -2;
    BYTE data[256] = {};
    DWORD type = 0, needed = 0;
    DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, data, sizeof data, &needed);
    ClosePrinter(h);
    if (rc != ERROR_SUCCESS) return -1;
    DWORD v = 0;
    memcpy(&v, data, 4);
    return type == REG_DWORD ? v : needed;
  }

  static void SetDataValue(const char16_t* printer, const char16_t* name, DWORD value) {
    platform::spooler::ScopedCallerRole admin(platform::spooler::CallerRole::kAdministrator);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &h, &defaults));
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4), 0u);
    ClosePrinter(h);
  }

  static std::string Setting(const char16_t* section, const char16_t* key) {
    WCHAR value[256];
    GetPrivateProfileStringW(section, key, u"", value, 256, kSettings);
    return Narrow(value);
  }

  // A cache is whole when its first four bytes give its size.
  bool CacheIsWhole(const char* name) {
    const std::string bytes = TestMachine::ReadFile(machine_.host(std::string(kDataFolder) + "/" + name));
    if (bytes.size() < 4) return false;
    DWORD declared;
    memcpy(&declared, bytes.data(), 4);
    return declared == bytes.size();
  }

  static std::vector<std::string> Calls(size_t from) {
    std::vector<std::string> out;
    auto all = platform::ReadSecurityCalls();
    for (size_t i = from; i < all.size(); ++i) out.push_back(Narrow(all[i].call) + " " + Narrow(all[i].path));
    return out;
  }
};

TEST_F(InstallLifecycle, InstallUpgradeAndRemoval) {
  // --- installation ---
  for (const char16_t* printer : {kColour, kSmall}) {
    EXPECT_EQ(DataValue(printer, u"PrinterData"), 1) << Narrow(printer);
    EXPECT_EQ(DataValue(printer, u"DefaultFont"), 16) << Narrow(printer);  // "Courier" and its end
  }
  EXPECT_EQ(DataValue(kColour, u"FreeMem"), 0x3C000);
  // The resident-font model's substitutions with the defaults of its printer fonts.
  const std::string arial = Setting(u"KELV Colour 5400 PCL,TrueType Substitutions", u"Arial");
  ASSERT_FALSE(arial.empty());
  for (const char* cache : {"KVTONE.cah", "KV5400.cah", "KV2200.cah"}) EXPECT_TRUE(CacheIsWhole(cache)) << cache;
  // The data folder is made with explicit rights, and only the two files are opened to everyone,
  // each through its handle, once per printer.
  const std::vector<std::string> installCalls = Calls(0);
  const std::vector<std::string> expectedInstall = {
      "CreateDirectoryW C:\\ProgramData\\Zurdata",
      "CreateDirectoryW C:\\ProgramData\\Zurdata\\Drv",
      "CreateDirectoryW C:\\ProgramData\\Zurdata\\Drv\\KELV",
      "GetSecurityInfo C:\\ProgramData\\Zurdata\\Drv\\KELV\\KELV.INI",
      "SetSecurityInfo C:\\ProgramData\\Zurdata\\Drv\\KELV\\KELV.INI",
      "GetSecurityInfo C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELVCCM.CCM",
      "SetSecurityInfo C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELVCCM.CCM",
      "GetSecurityInfo C:\\ProgramData\\Zurdata\\Drv\\KELV\\KELV.INI",
      "SetSecurityInfo C:\\ProgramData\\Zurdata\\Drv\\KELV\\KELV.INI",
      "GetSecurityInfo C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELVCCM.CCM",
      "SetSecurityInfo C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELVCCM.CCM",
  };
  EXPECT_EQ(installCalls, expectedInstall);
  for (const auto& r : platform::ReadSecurityCalls()) {
    if (r.call == u"SetSecurityInfo") {
      EXPECT_NE(r.descriptor.find(u"(A;;0xc0000000;;;S-1-1-0)"), std::u16string::npos) << Narrow(r.descriptor);
    }
  }

  // --- a second install upgrades the driver of both printers ---
  SetDataValue(kColour, u"FreeMem", 7);
  WritePrivateProfileStringW(u"KELV Colour 5400 PCL,TrueType Substitutions", u"Arial", nullptr, kSettings);
  ASSERT_TRUE(TestMachine::WriteFile(machine_.host(std::string(kDataFolder) + "/KV5400.cah"), "stale"));
  const size_t afterInstall = platform::ReadSecurityCalls().size();
  const testing_support::HostRun again = RunPrinthost(machine_.root(), {"install"}, scratch_);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(DataValue(kColour, u"FreeMem"), 7);  // an initialised printer keeps its values
  EXPECT_EQ(Setting(u"KELV Colour 5400 PCL,TrueType Substitutions", u"Arial"), arial);
  EXPECT_TRUE(CacheIsWhole("KV5400.cah"));
  const std::vector<std::string> upgradeCalls = Calls(afterInstall);
  EXPECT_EQ(upgradeCalls, std::vector<std::string>(expectedInstall.begin() + 3, expectedInstall.end()));

  // --- removal: the printers and their data go; the machine's files stay ---
  const size_t afterUpgrade = platform::ReadSecurityCalls().size();
  const testing_support::HostRun removed = RunPrinthost(machine_.root(), {"remove"}, scratch_);
  ASSERT_EQ(removed.status, 0) << removed.err;
  for (const char16_t* printer : {kColour, kSmall}) EXPECT_EQ(DataValue(printer, u"PrinterData"), -2) << Narrow(printer);
  EXPECT_EQ(Setting(u"KELV Colour 5400 PCL,TrueType Substitutions", u"Arial"), arial);
  for (const char* cache : {"KVTONE.cah", "KV5400.cah", "KV2200.cah"}) EXPECT_TRUE(CacheIsWhole(cache)) << cache;
  EXPECT_TRUE(Calls(afterUpgrade).empty());
}

}  // namespace
