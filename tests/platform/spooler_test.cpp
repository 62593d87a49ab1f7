// The print spooler: drivers and printers kept in the machine's registry as Windows keeps them,
// the buffer protocol of every record level, printer data shared by the processes of a machine,
// device modes, access rights of users and administrators, and handles that are not printers.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/handles.h"
#include "kernel/machine.h"
#include "spooler/spooler.h"
#include "support/buffer_protocol.h"
#include "support/test_machine.h"
#include "windows.h"
#include "winspool.h"

namespace {

using platform::spooler::CallerRole;
using platform::spooler::InstallPrinter;
using platform::spooler::PrinterInstall;
using platform::spooler::SetCallerRole;
using testing_support::TestMachine;

// The buffer sizes expected further down depend on the lengths of these two names: 11 characters
// make 24 bytes with the terminator, and the driver's 12 characters make 26.
constexpr char16_t kPrinter[] = u"Kelv Colour";
constexpr char16_t kDriver[] = u"KELV Model 1";
constexpr char16_t kVersionFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
// The same folder as kVersionFolder, written as a path below the machine's root for
// TestMachine::host. The two spellings must change together, because tests place files through
// this one and expect the spooler to report the other. kStagingHost is its parent, where driver
// files may wait to be copied.
const std::string kVersionHost = "Windows/System32/spool/drivers/x64/3/";
const std::string kStagingHost = "Windows/System32/spool/drivers/x64/";
constexpr char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
constexpr char16_t kDriverKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\KELV Model 1";

// The private block of this driver's device mode: 220 + 4136 = 4356 bytes, not a multiple of 8,
// so whatever follows a device mode in a buffer must be placed with care.
constexpr WORD kDriverExtra = 4136;

// Converts to UTF-8 so that names can be printed in failure messages and traces, which take narrow
// text.
std::string N(const std::u16string& s) { return platform::Utf16ToUtf8(s); }
// Removes const because the Win32 signatures take LPWSTR for input names. Pass the result only
// where the call reads the string: it often points at a literal, and writing to a literal is
// undefined.
LPWSTR W(const char16_t* s) { return const_cast<LPWSTR>(s); }
// Turns a BOOL result into an error code. The argument, normally the API call itself, is evaluated
// before the body runs, so GetLastError is read straight after the call with nothing in between to
// overwrite it.
DWORD Err(BOOL ok) { return ok ? ERROR_SUCCESS : GetLastError(); }

// Builds one contiguous block: the public DEVMODEW followed by `extra` private bytes. The seed
// reaches both parts, so blocks with different seeds differ in dmCopies and in the driver's bytes.
// With seed 3 the private part runs 3, 10, 17 and so on, reaches 255 at index 36 and wraps to 6 at
// index 37.
std::vector<BYTE> SampleDevMode(WORD extra, BYTE seed) {
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, 0);
  DEVMODEW dm{};
  std::u16string name = kPrinter;
  memcpy(dm.dmDeviceName, name.c_str(), (name.size() + 1) * 2);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  // Must equal the number of bytes that really follow the public part, since readers take the
  // total length as dmSize + dmDriverExtra.
  dm.dmDriverExtra = extra;
  dm.dmFields = DM_ORIENTATION | DM_COPIES;
  dm.dmOrientation = 1;
  // Also the value by which the re-reading test recognises whose device mode it got back.
  dm.dmCopies = seed;
  memcpy(bytes.data(), &dm, sizeof dm);
  for (size_t i = 0; i < extra; ++i) bytes[sizeof dm + i] = static_cast<BYTE>(seed + i * 7);
  return bytes;
}
// A view into the vector, not a copy: it is valid while the vector lives and is not resized. Tests
// also write through it to damage a field.
DEVMODEW* AsDevMode(std::vector<BYTE>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }

const char* const kDriverFiles[] = {"KELV_UM.DLL", "KELV_UI.DLL", "KELV_F00.DLL", "KELV.HLP",
                                    "KELV.CAP",    "KELV.VER",    "TRAX_F00.DLL"};

// Writes all the sample files with contents that name the file, so a test can tell which file
// arrived at a destination. A failed ASSERT_TRUE leaves only this helper; the calling test is
// marked as failed but keeps running.
void WriteDriverFiles(const TestMachine& m, const std::string& folder = kVersionHost) {
  for (const char* f : kDriverFiles) ASSERT_TRUE(TestMachine::WriteFile(m.host(folder + f), std::string("file ") + f));
}

// Files are given as bare names, so they must already lie in the version folder or in the staging
// folder above it when the install runs. The record borrows the bytes of `devMode`, so that vector
// has to outlive the InstallPrinter call; a null argument installs a printer without a default
// device mode.
PrinterInstall SampleInstall(const std::vector<BYTE>* devMode = nullptr) {
  PrinterInstall p;
  p.printerName = kPrinter;
  p.driverName = kDriver;
  p.driverFile = u"KELV_UM.DLL";
  p.configFile = u"KELV_UI.DLL";
  p.dataFile = u"KELV_F00.DLL";
  p.helpFile = u"KELV.HLP";
  p.dependentFiles = {u"KELV.CAP", u"KELV.VER", u"TRAX_F00.DLL"};
  p.comment = u"Colour pages";
  p.location = u"Room 2";
  p.devMode = devMode ? reinterpret_cast<const DEVMODEW*>(devMode->data()) : nullptr;
  return p;
}

// A null name opens the print server instead of a printer. A failed open is recorded as a test
// failure without stopping the caller. The caller owns the handle and must close it, or use OpenAs
// to have the fixture do so.
HANDLE Open(const char16_t* name, DWORD access) {
  PRINTER_DEFAULTSW d{nullptr, nullptr, access};
  HANDLE h = nullptr;
  EXPECT_TRUE(OpenPrinterW(W(name), &h, &d)) << N(name ? name : u"(server)") << " error " << GetLastError();
  return h;
}

using testing_support::Answer;
using testing_support::Fetch;

// Adapts GetPrinterW to the shape Fetch drives: buffer, size in bytes, and the place for the
// needed size. The handle and level are captured by value. Callers check `data` in the answer
// before they read a record, since it is null when the fetch did not succeed.
Answer FetchPrinter(HANDLE h, DWORD level) {
  return Fetch([=](BYTE* b, DWORD cb, DWORD* n) { return GetPrinterW(h, level, b, cb, n); });
}
Answer FetchDriver(HANDLE h, DWORD level) {
  return Fetch([=](BYTE* b, DWORD cb, DWORD* n) { return GetPrinterDriverW(h, nullptr, level, b, cb, n); });
}

// Size of a string as it is packed into a buffer or stored as REG_SZ, terminator included: u"RAW"
// gives (3 + 1) * 2 = 8, and an empty string still takes 2.
DWORD Bytes(const std::u16string& s) { return static_cast<DWORD>((s.size() + 1) * 2); }

// Reads a value below HKEY_LOCAL_MACHINE in two steps, first its size and then its bytes. A
// missing key or value gives an empty vector, so a comparison with expected bytes fails instead of
// crashing. When the key cannot be opened, `type` keeps what it held before.
std::vector<BYTE> RegistryValue(const char16_t* key, const char16_t* value, DWORD* type) {
  HKEY k = nullptr;
  std::vector<BYTE> out;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
  DWORD size = 0;
  if (RegQueryValueExW(k, value, nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
    out.resize(size);
    RegQueryValueExW(k, value, nullptr, type, out.data(), &size);
  }
  RegCloseKey(k);
  return out;
}

// The bytes of the string exactly as long as it is, with no terminator added: u"RAW" gives 6.
// Tests therefore append u'\0' themselves where the registry stores one, and can spell out
// multi-strings with embedded nulls.
std::vector<BYTE> WideBytes(const std::u16string& s) {
  std::vector<BYTE> b(s.size() * 2);
  memcpy(b.data(), s.data(), b.size());
  return b;
}

// Treats a failure to open for reading as absence, whatever the error code, and closes the key
// again so that the probe leaves no handle behind.
bool KeyExists(const std::u16string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Runs `child` in another process and returns its exit code.
template <class F>
int InChild(F child) {
  pid_t pid = fork();
  // _exit ends the child without running exit handlers or flushing the stdio buffers it inherited,
  // so the child cannot repeat the parent's pending output or carry on with the test program. Only
  // the low 8 bits of the returned number reach the parent.
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  // The children here return 0 for success and small numbers that name the failing step; 100 lies
  // outside those and means the child did not exit normally, for example because a signal killed
  // it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Each test has its own machine with the sample driver installed and one printer for it; the
// caller is a normal user unless a test says otherwise.
class Spooler : public ::testing::Test {
 protected:
  // The files have to be in place before the install, which otherwise fails with
  // ERROR_FILE_NOT_FOUND. The role can stay that of a user, because InstallPrinter does its work
  // as an installer whatever role the caller has.
  void SetUp() override {
    SetCallerRole(CallerRole::kUser);
    WriteDriverFiles(m_);
    devMode_ = SampleDevMode(kDriverExtra, 3);
    ASSERT_EQ(InstallPrinter(SampleInstall(&devMode_)), static_cast<DWORD>(ERROR_SUCCESS));
  }
  // Runs before the members are destroyed, so the handles are closed while the test's machine
  // still exists. A test may have deleted the printer behind a handle; the handle is still closed
  // here. The role is process-wide and would otherwise carry over into the next test.
  void TearDown() override {
    for (HANDLE h : open_) ClosePrinter(h);
    SetCallerRole(CallerRole::kFromEnvironment);
  }
  // The role is in force for the open alone, while the access granted stays with the handle
  // afterwards. Tests can thus hold an administrator's handle while calling as a user. The handle
  // is registered for TearDown, so a test must not close it as well. Passing nullptr as the name
  // opens the server.
  HANDLE OpenAs(CallerRole role, DWORD access, const char16_t* name = kPrinter) {
    platform::spooler::ScopedCallerRole as(role);
    HANDLE h = Open(name, access);
    if (h) open_.push_back(h);
    return h;
  }
  // Full access, needed for changing settings or printer data and for deleting the printer.
  HANDLE Admin() { return OpenAs(CallerRole::kAdministrator, PRINTER_ALL_ACCESS); }
  // Enough for reading the printer and its driver, and for setting the user's own default device
  // mode.
  HANDLE User() { return OpenAs(CallerRole::kUser, PRINTER_ACCESS_USE); }

  TestMachine m_;
  // Both the source of the installed default and the expected answer. With kDriverExtra private
  // bytes it is 220 + 4136 = 4356 bytes long.
  std::vector<BYTE> devMode_;
  std::vector<HANDLE> open_;
};

// ---- printers ----

TEST_F(Spooler, EveryPrinterLevelPacksItsRecordInsideTheBuffer) {
  HANDLE h = User();
  // An own default of 220 + 16 = 236 bytes, against 4356 for the printer's default. Levels 2 and 9
  // must answer this one and level 8 the other, so a mix-up shows in the size as well as in the
  // bytes.
  std::vector<BYTE> mine = SampleDevMode(16, 9);
  PRINTER_INFO_9W nine{AsDevMode(mine)};
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&nine), 0)) << GetLastError();

  const std::u16string name = kPrinter, driver = kDriver, port = u"FILE:", comment = u"Colour pages";
  // Level 1 joins name, driver and location with commas: "Kelv Colour,KELV Model 1,Room 2" is 31
  // characters, or 64 bytes with the terminator.
  const std::u16string description = name + u"," + driver + u",Room 2";
  // Pairs a level with the checks for its record. The checks capture the locals above by
  // reference, so the table cannot outlive this test body.
  struct Level {
    DWORD level;
    std::function<void(const Answer&)> check;
  } levels[] = {
      {1,
       [&](const Answer& a) {
         auto& r = a.Record<PRINTER_INFO_1W>();
         EXPECT_EQ(r.Flags, static_cast<DWORD>(PRINTER_ENUM_ICON8));
         EXPECT_EQ(a.Str(r.pDescription), description);
         EXPECT_EQ(a.Str(r.pName), name);
         EXPECT_EQ(a.Str(r.pComment), comment);
         // The record, then its strings with nothing between them: 32 + 64 + 24 + 26 = 146 bytes.
         // An exact size shows both that no string was left out and that no slack was added.
         EXPECT_EQ(a.size, 32 + Bytes(description) + Bytes(name) + Bytes(comment));
       }},
      {2,
       [&](const Answer& a) {
         auto& r = a.Record<PRINTER_INFO_2W>();
         EXPECT_EQ(r.pServerName, nullptr);
         EXPECT_EQ(a.Str(r.pPrinterName), name);
         // Settings without a value come back as pointers to an empty string inside the buffer,
         // each costing 2 bytes, so a driver can read them without a null check. The server name
         // and the security descriptor are null instead.
         EXPECT_EQ(a.Str(r.pShareName), u"");
         EXPECT_EQ(a.Str(r.pPortName), port);
         EXPECT_EQ(a.Str(r.pDriverName), driver);
         EXPECT_EQ(a.Str(r.pComment), comment);
         EXPECT_EQ(a.Str(r.pLocation), u"Room 2");
         EXPECT_EQ(a.Str(r.pSepFile), u"");
         EXPECT_EQ(a.Str(r.pPrintProcessor), u"winprint");
         EXPECT_EQ(a.Str(r.pDatatype), u"RAW");
         EXPECT_EQ(a.Str(r.pParameters), u"");
         EXPECT_EQ(r.pSecurityDescriptor, nullptr);
         EXPECT_EQ(r.Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
         EXPECT_EQ(r.Priority, 1u);
         EXPECT_EQ(r.DefaultPriority, 1u);
         EXPECT_EQ(r.Status, 0u);
         EXPECT_EQ(r.cJobs, 0u);
         // The user's own default (set above), 8-byte aligned inside the buffer, byte for byte.
         ASSERT_NE(r.pDevMode, nullptr);
         ASSERT_TRUE(a.Holds(r.pDevMode, mine.size()));
         EXPECT_EQ(a.Offset(r.pDevMode) % 8, 0u);
         EXPECT_EQ(memcmp(r.pDevMode, mine.data(), mine.size()), 0);
         // The strings come to 24 + 6 + 12 + 26 + 26 + 14 + 18 + 8 = 134 bytes, so the tight size
         // is 136 + 134 + 236 = 506. Aligning the device mode to 8 may add up to 7 bytes, which
         // makes 506 to 513 acceptable.
         DWORD strings = Bytes(name) * 1 + Bytes(u"") * 3 + Bytes(port) + Bytes(driver) + Bytes(comment) +
                         Bytes(u"Room 2") + Bytes(u"winprint") + Bytes(u"RAW");
         DWORD tight = 136 + strings + static_cast<DWORD>(mine.size());
         EXPECT_GE(a.size, tight);
         EXPECT_LT(a.size, tight + 8) << "more than the alignment of the device mode";
       }},
      {4,
       [&](const Answer& a) {
         auto& r = a.Record<PRINTER_INFO_4W>();
         EXPECT_EQ(a.Str(r.pPrinterName), name);
         EXPECT_EQ(r.pServerName, nullptr);
         EXPECT_EQ(r.Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
         // 24 bytes of record and 24 of name, 48 in all. The null server name takes no string
         // space.
         EXPECT_EQ(a.size, 24 + Bytes(name));
       }},
      {5,
       [&](const Answer& a) {
         auto& r = a.Record<PRINTER_INFO_5W>();
         EXPECT_EQ(a.Str(r.pPrinterName), name);
         EXPECT_EQ(a.Str(r.pPortName), port);
         EXPECT_EQ(r.DeviceNotSelectedTimeout, 15000u);
         EXPECT_EQ(r.TransmissionRetryTimeout, 45000u);
         EXPECT_EQ(a.size, 32 + Bytes(name) + Bytes(port));
       }},
      {7,
       [&](const Answer& a) {
         auto& r = a.Record<PRINTER_INFO_7W>();
         EXPECT_EQ(r.pszObjectGUID, nullptr);
         EXPECT_EQ(r.dwAction, static_cast<DWORD>(DSPRINT_UNPUBLISH));
         // The GUID pointer is null while the printer is unpublished, so the answer is the bare
         // record.
         EXPECT_EQ(a.size, 16u);
       }},
      {8,
       [&](const Answer& a) {
         auto& r = a.Record<PRINTER_INFO_8W>();
         ASSERT_TRUE(a.Holds(r.pDevMode, devMode_.size()));
         EXPECT_EQ(memcmp(r.pDevMode, devMode_.data(), devMode_.size()), 0);
         // The device mode can start right behind the single pointer, at offset 8, which is
         // already aligned. No slack is allowed here: 8 + 4356 = 4364.
         EXPECT_EQ(a.size, 8 + devMode_.size());
       }},
      {9,
       [&](const Answer& a) {
         auto& r = a.Record<PRINTER_INFO_9W>();
         ASSERT_TRUE(a.Holds(r.pDevMode, mine.size()));
         EXPECT_EQ(memcmp(r.pDevMode, mine.data(), mine.size()), 0);
         EXPECT_EQ(a.size, 8 + mine.size());
       }},
  };
  for (const auto& l : levels) {
    SCOPED_TRACE("level " + std::to_string(l.level));
    Answer a = FetchPrinter(h, l.level);
    // The checks dereference the record, so they run only when the fetch produced one; the
    // remaining levels are still tried after a failure.
    if (a.data) l.check(a);
  }
  DWORD needed = 0;
  // The level is judged before the missing buffer is, so these calls report the level and not a
  // buffer that is too small.
  for (DWORD level : {0u, 3u, 6u, 10u}) {
    EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL)) << level;
  }
  // The place for the needed size is mandatory, even for a plain size query.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Spooler, PrintersAreKeptInTheRegistryUnderTheWindowsKeys) {
  std::u16string key = std::u16string(kPrintersKey) + u"\\" + kPrinter;
  DWORD type = 0;
  // REG_SZ data includes its terminator, hence the appended null character. WideBytes copies it
  // because it counts as part of the string.
  EXPECT_EQ(RegistryValue(key.c_str(), u"Printer Driver", &type), WideBytes(std::u16string(kDriver) + u'\0'));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(RegistryValue(key.c_str(), u"Port", &type), WideBytes(std::u16string(u"FILE:") + u'\0'));
  // The device mode is kept byte for byte, private part included.
  EXPECT_EQ(RegistryValue(key.c_str(), u"Default DevMode", &type), devMode_);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_TRUE(KeyExists(key + u"\\PrinterDriverData"));
  // The spool folder the driver looks up for its free-space check.
  EXPECT_EQ(RegistryValue(kPrintersKey, u"DefaultSpoolDirectory", &type),
            WideBytes(std::u16string(u"C:\\Windows\\System32\\spool\\PRINTERS") + u'\0'));
}

TEST_F(Spooler, PrinterNamesAreCaseBlindAndCannotReachOtherKeys) {
  HANDLE h = OpenAs(CallerRole::kUser, PRINTER_ACCESS_USE, u"KELV colour");
  Answer a = FetchPrinter(h, 4);
  if (a.data) {
    // The answer carries the spelling stored at installation, not the one used to open the
    // printer.
    EXPECT_EQ(a.Str(a.Record<PRINTER_INFO_4W>().pPrinterName), kPrinter);
  }
  // A name is never a registry path: the printer's own subkeys and the keys beside it stay out of reach.
  for (const char16_t* bad : {u"Kelv Colour\\PrinterDriverData", u"..\\Printers\\Kelv Colour", u"Kelv Colour,Job 1",
                              u"No Such Printer"}) {
    HANDLE x = nullptr;
    EXPECT_FALSE(OpenPrinterW(W(bad), &x, nullptr)) << N(bad);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME)) << N(bad);
    // A failed open leaves the caller's handle null, so nothing that needs closing is handed out.
    EXPECT_EQ(x, nullptr);
  }
  EXPECT_FALSE(OpenPrinterW(W(kPrinter), nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Spooler, EnumPrintersListsTheLocalPrinters) {
  {
    // The administrator's role ends with this block; the listing below is done as a user. The
    // handle from AddPrinterW is closed at once, since the printer stays without it.
    platform::spooler::ScopedCallerRole admin(CallerRole::kAdministrator);
    PRINTER_INFO_2W second{};
    second.pPrinterName = W(u"Annex");
    second.pPortName = W(u"LPT1:");
    second.pDriverName = W(kDriver);
    second.pPrintProcessor = W(u"winprint");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&second));
    ASSERT_NE(h, nullptr) << GetLastError();
    ClosePrinter(h);
  }
  for (DWORD level : {1u, 2u, 4u, 5u}) {
    SCOPED_TRACE("level " + std::to_string(level));
    DWORD returned = 99;
    // Fetch may run this more than once, so `returned` is refilled with 99 before each call. A
    // failed size query must still write 0 to it, and a successful call must write 2.
    Answer a = Fetch([&](BYTE* b, DWORD cb, DWORD* n) {
      returned = 99;
      BOOL ok = EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, level, b, cb, n, &returned);
      EXPECT_EQ(returned, ok ? 2u : 0u);
      return ok;
    });
    if (!a.data) continue;
    // The registry's order: names upper-cased.
    std::vector<std::u16string> names;
    // The records form an array at the start of the buffer, indexed by position; their strings and
    // device modes are reached through pointers.
    for (size_t i = 0; i < 2; ++i) {
      switch (level) {
        case 1: names.push_back(a.Str(a.Record<PRINTER_INFO_1W>(i).pName)); break;
        case 2: names.push_back(a.Str(a.Record<PRINTER_INFO_2W>(i).pPrinterName)); break;
        case 4: names.push_back(a.Str(a.Record<PRINTER_INFO_4W>(i).pPrinterName)); break;
        case 5: names.push_back(a.Str(a.Record<PRINTER_INFO_5W>(i).pPrinterName)); break;
      }
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Annex", kPrinter}));
    if (level == 2) {
      // Annex was added without a device mode and must answer null, while the second printer's
      // device mode still has to be aligned although strings of both printers share the buffer.
      EXPECT_EQ(a.Record<PRINTER_INFO_2W>(0).pDevMode, nullptr);
      auto* dm = a.Record<PRINTER_INFO_2W>(1).pDevMode;
      ASSERT_TRUE(a.Holds(dm, devMode_.size()));
      EXPECT_EQ(a.Offset(dm) % 8, 0u);
    }
  }
  // The outputs start at 1 so that the zeros checked below must have been written by the calls.
  DWORD needed = 1, returned = 1;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  // Only local printers exist: asking for connections alone finds none.
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
}

TEST(SpoolerEmpty, NoPrintersIsAnEmptyList) {
  TestMachine m;
  // With nothing to return, a null buffer of size zero is large enough, so the call succeeds at
  // once instead of reporting the buffer as too small. The starting value 7 shows that both
  // outputs are really set to 0.
  DWORD needed = 7, returned = 7;
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
}

TEST_F(Spooler, AddPrinterRefusesBadRecords) {
  // Held for the whole test. As a user these calls would be refused for lack of rights, and the
  // errors under test would not be reached.
  platform::spooler::ScopedCallerRole admin(CallerRole::kAdministrator);
  const std::u16string longName(221, u'x');
  // Each case starts from a valid record and makes one edit, or passes another level, so the error
  // can have just one cause. Two of them sit at the edge of a range: priorities end at 99, and
  // StartTime counts minutes from midnight, so 1440 = 24 * 60 is one past the last minute of the
  // day.
  struct Case {
    const char* what;
    std::function<void(PRINTER_INFO_2W&)> edit;
    DWORD level;
    DWORD error;
  } cases[] = {
      {"existing name in other case", [](PRINTER_INFO_2W& p) { p.pPrinterName = W(u"KELV COLOUR"); }, 2,
       ERROR_PRINTER_ALREADY_EXISTS},
      {"unknown driver", [](PRINTER_INFO_2W& p) { p.pDriverName = W(u"Other"); }, 2, ERROR_UNKNOWN_PRINTER_DRIVER},
      {"no driver", [](PRINTER_INFO_2W& p) { p.pDriverName = nullptr; }, 2, ERROR_UNKNOWN_PRINTER_DRIVER},
      {"empty name", [](PRINTER_INFO_2W& p) { p.pPrinterName = W(u""); }, 2, ERROR_INVALID_PRINTER_NAME},
      {"no name", [](PRINTER_INFO_2W& p) { p.pPrinterName = nullptr; }, 2, ERROR_INVALID_PRINTER_NAME},
      {"backslash", [](PRINTER_INFO_2W& p) { p.pPrinterName = W(u"a\\b"); }, 2, ERROR_INVALID_PRINTER_NAME},
      {"comma", [](PRINTER_INFO_2W& p) { p.pPrinterName = W(u"a,b"); }, 2, ERROR_INVALID_PRINTER_NAME},
      {"221 characters", [&](PRINTER_INFO_2W& p) { p.pPrinterName = W(longName.c_str()); }, 2,
       ERROR_INVALID_PRINTER_NAME},
      {"no port", [](PRINTER_INFO_2W& p) { p.pPortName = nullptr; }, 2, ERROR_UNKNOWN_PORT},
      {"no print processor", [](PRINTER_INFO_2W& p) { p.pPrintProcessor = W(u""); }, 2, ERROR_UNKNOWN_PRINTPROCESSOR},
      {"priority 100", [](PRINTER_INFO_2W& p) { p.Priority = 100; }, 2, ERROR_INVALID_PRIORITY},
      {"start after midnight", [](PRINTER_INFO_2W& p) { p.StartTime = 1440; }, 2, ERROR_INVALID_PARAMETER},
      {"level 1", [](PRINTER_INFO_2W&) {}, 1, ERROR_INVALID_LEVEL},
  };
  std::vector<BYTE> badDevMode = SampleDevMode(0, 1);
  // Smaller than the public part of a device mode, so the block cannot be a valid one.
  AsDevMode(badDevMode)->dmSize = 10;
  for (const auto& c : cases) {
    PRINTER_INFO_2W p{};
    p.pPrinterName = W(u"New");
    p.pPortName = W(u"FILE:");
    p.pDriverName = W(kDriver);
    p.pPrintProcessor = W(u"winprint");
    c.edit(p);
    // Cleared so that an error left by the previous case cannot satisfy the check.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(AddPrinterW(nullptr, c.level, reinterpret_cast<LPBYTE>(&p)), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  PRINTER_INFO_2W p{};
  p.pPrinterName = W(u"New");
  p.pPortName = W(u"FILE:");
  p.pDriverName = W(kDriver);
  p.pPrintProcessor = W(u"winprint");
  p.pDevMode = AsDevMode(badDevMode);
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&p)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The checks have to come before the first write to the registry; a key left here would show up
  // as a half-made printer in later listings.
  EXPECT_FALSE(KeyExists(std::u16string(kPrintersKey) + u"\\New")) << "a refused printer left a key";
}

TEST_F(Spooler, SetPrinterLevelTwoChangesAndRenames) {
  HANDLE h = Admin();
  Answer a = FetchPrinter(h, 2);
  ASSERT_TRUE(a.data);
  // This copies the record but not what it points to: the strings still lie in the buffer of `a`,
  // which must live until SetPrinterW has read them. Starting from the current settings keeps the
  // fields that are not edited.
  PRINTER_INFO_2W info = a.Record<PRINTER_INFO_2W>();
  info.pPrintProcessor = W(u"TESSPR3");
  info.pComment = W(u"Changed");
  info.pDevMode = nullptr;  // keeps the stored default
  ASSERT_TRUE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
  Answer b = FetchPrinter(h, 2);
  ASSERT_TRUE(b.data);
  auto& r = b.Record<PRINTER_INFO_2W>();
  EXPECT_EQ(b.Str(r.pPrintProcessor), u"TESSPR3");
  EXPECT_EQ(b.Str(r.pComment), u"Changed");
  ASSERT_TRUE(b.Holds(r.pDevMode, devMode_.size()));
  EXPECT_EQ(memcmp(r.pDevMode, devMode_.data(), devMode_.size()), 0);

  // A new name moves the printer with its data; this handle follows it.
  ASSERT_EQ(SetPrinterDataW(h, W(u"Banding"), REG_DWORD, reinterpret_cast<LPBYTE>(&info.Priority), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  // Taken from the second answer, so the record now holds the changed comment and print processor,
  // with its pointers into the buffer of `b`.
  info = b.Record<PRINTER_INFO_2W>();
  info.pPrinterName = W(u"Kelv Renamed");
  ASSERT_TRUE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
  HANDLE old = nullptr;
  EXPECT_FALSE(OpenPrinterW(W(kPrinter), &old, nullptr));
  Answer c = FetchPrinter(h, 4);
  if (c.data) {
    EXPECT_EQ(c.Str(c.Record<PRINTER_INFO_4W>().pPrinterName), u"Kelv Renamed");
  }
  HANDLE renamed = OpenAs(CallerRole::kUser, PRINTER_ACCESS_USE, u"Kelv Renamed");
  DWORD type = 0, value = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(renamed, W(u"Banding"), &type, reinterpret_cast<LPBYTE>(&value), 4, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(value, 1u);

  // No rename onto a printer that exists.
  {
    platform::spooler::ScopedCallerRole admin(CallerRole::kAdministrator);
    PRINTER_INFO_2W other{};
    other.pPrinterName = W(u"Taken");
    other.pPortName = W(u"FILE:");
    other.pDriverName = W(kDriver);
    other.pPrintProcessor = W(u"winprint");
    HANDLE t = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&other));
    ASSERT_NE(t, nullptr);
    ClosePrinter(t);
  }
  // Differs from the existing "Taken" only in case, and still counts as the same name.
  info.pPrinterName = W(u"taken");
  EXPECT_FALSE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(&info), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS));
}

TEST_F(Spooler, SetPrinterCommandsAndPublishing) {
  HANDLE h = Admin();
  // Reads the status back through a fresh level 2 query. A failed fetch gives 0xFFFFFFFF, which
  // matches none of the states expected below.
  auto status = [&] {
    Answer a = FetchPrinter(h, 2);
    return a.data ? a.Record<PRINTER_INFO_2W>().Status : 0xFFFFFFFFu;
  };
  // At level 0 the last argument is a command and no record is passed.
  ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
  EXPECT_EQ(status(), static_cast<DWORD>(PRINTER_STATUS_PAUSED));
  ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_RESUME));
  EXPECT_EQ(status(), 0u);
  DWORD offline = PRINTER_STATUS_OFFLINE;
  // This command is the one that uses the record pointer at level 0: it points at a DWORD with the
  // new status bits. Without it the call is refused, as the table below shows.
  ASSERT_TRUE(SetPrinterW(h, 0, reinterpret_cast<LPBYTE>(&offline), PRINTER_CONTROL_SET_STATUS));
  EXPECT_EQ(status(), static_cast<DWORD>(PRINTER_STATUS_OFFLINE));
  EXPECT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PURGE));
  // `withRecord` decides whether a non-null pointer is passed. Unknown levels are tried with one,
  // so that their error cannot come from a missing record; levels 2 and 8 are tried without, to
  // get that very error.
  struct Bad {
    DWORD level;
    DWORD command;
    bool withRecord;
    DWORD error;
  } bad[] = {
      {0, 0, false, ERROR_INVALID_PRINTER_COMMAND}, {0, 9, false, ERROR_INVALID_PRINTER_COMMAND},
      {0, PRINTER_CONTROL_SET_STATUS, false, ERROR_INVALID_PARAMETER},
      {1, 0, true, ERROR_INVALID_LEVEL},           {2, 0, false, ERROR_INVALID_PARAMETER},
      {8, 0, false, ERROR_INVALID_PARAMETER},      {12, 0, true, ERROR_INVALID_LEVEL},
  };
  DWORD dummy[8] = {};
  for (const auto& b : bad) {
    EXPECT_FALSE(SetPrinterW(h, b.level, b.withRecord ? reinterpret_cast<LPBYTE>(dummy) : nullptr, b.command));
    EXPECT_EQ(GetLastError(), b.error) << b.level << "/" << b.command;
  }

  // The driver's update after its device sheet leaves an unpublished printer unpublished.
  PRINTER_INFO_7W seven{nullptr, DSPRINT_UPDATE};
  ASSERT_TRUE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&seven), 0));
  Answer a = FetchPrinter(h, 7);
  if (a.data) {
    EXPECT_EQ(a.Record<PRINTER_INFO_7W>().dwAction, static_cast<DWORD>(DSPRINT_UNPUBLISH));
  }
  seven.dwAction = DSPRINT_PUBLISH;
  ASSERT_TRUE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&seven), 0));
  Answer b = FetchPrinter(h, 7);
  if (b.data) {
    EXPECT_EQ(b.Record<PRINTER_INFO_7W>().dwAction, static_cast<DWORD>(DSPRINT_PUBLISH));
    // A GUID in text form is 36 characters plus two braces, 38 in all. With its terminator it
    // takes 39 * 2 = 78 bytes behind the 16-byte record, 94 together.
    EXPECT_EQ(b.Str(b.Record<PRINTER_INFO_7W>().pszObjectGUID).size(), 38u);
    EXPECT_EQ(b.size, 16u + 39 * 2);
  }
  seven.dwAction = DSPRINT_UNPUBLISH;
  ASSERT_TRUE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&seven), 0));
  // None of the DSPRINT actions has this value, so the call must refuse it.
  seven.dwAction = 0x40;
  EXPECT_FALSE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&seven), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Spooler, DeletedPrinterLeavesStaleHandlesAndFreesItsDriver) {
  // Both handles are opened before the deletion: one to delete with, the other to watch what
  // happens to a handle someone else still holds.
  HANDLE user = User();
  HANDLE h = Admin();
  {
    platform::spooler::ScopedCallerRole admin(CallerRole::kAdministrator);
    // A driver cannot go while a printer refers to it. The same call made later, after the printer
    // has been deleted, gets past this check.
    EXPECT_FALSE(DeletePrinterDriverW(nullptr, nullptr, W(kDriver)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DRIVER_IN_USE));
  }
  ASSERT_TRUE(DeletePrinter(h)) << GetLastError();
  EXPECT_FALSE(KeyExists(std::u16string(kPrintersKey) + u"\\" + kPrinter));
  DWORD needed = 0;
  // The handle itself is still known, so the error says that the printer is gone rather than that
  // the handle is invalid. It stays open until TearDown closes it.
  EXPECT_FALSE(GetPrinterW(user, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  DWORD type = 0;
  // The printer-data calls return their error code directly instead of setting the last error,
  // here with the same meaning.
  EXPECT_EQ(GetPrinterDataW(user, W(u"Banding"), &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  EXPECT_FALSE(DeletePrinter(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  HANDLE again = nullptr;
  EXPECT_FALSE(OpenPrinterW(W(kPrinter), &again, nullptr));
  // Opening by name knows nothing of the former printer, so it gives the error of a name that does
  // not exist; the "deleted" error belongs to handles opened earlier.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  {
    platform::spooler::ScopedCallerRole admin(CallerRole::kAdministrator);
    // Driver names are case-blind too. The environment is spelled out here and left null in the
    // next call; both mean Windows x64.
    EXPECT_TRUE(DeletePrinterDriverW(nullptr, W(u"Windows x64"), W(u"kelv model 1"))) << GetLastError();
    EXPECT_FALSE(KeyExists(kDriverKey));
    EXPECT_FALSE(DeletePrinterDriverW(nullptr, nullptr, W(kDriver)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
  }
  // The files stay where they were installed.
  EXPECT_EQ(TestMachine::ReadFile(m_.host(kVersionHost + "KELV_UI.DLL")), "file KELV_UI.DLL");
}

// ---- device modes ----

TEST_F(Spooler, EachUserHasAnOwnDefaultDeviceMode) {
  HANDLE h = User();
  // Copies the device mode out of the answer, since that buffer dies when the lambda returns. The
  // length comes from the block itself, dmSize + dmDriverExtra. No own default gives an empty
  // vector.
  auto level9 = [&](HANDLE p) {
    Answer a = Fetch([=](BYTE* b, DWORD cb, DWORD* n) { return GetPrinterW(p, 9, b, cb, n); });
    const DEVMODEW* dm = a.data ? a.Record<PRINTER_INFO_9W>().pDevMode : nullptr;
    return dm ? std::vector<BYTE>(reinterpret_cast<const BYTE*>(dm),
                                  reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra)
              : std::vector<BYTE>();
  };
  // Level 2 answers the user's own default where there is one, else the printer's.
  auto level2 = [&](HANDLE p) {
    Answer a = FetchPrinter(p, 2);
    const DEVMODEW* dm = a.data ? a.Record<PRINTER_INFO_2W>().pDevMode : nullptr;
    return dm ? std::vector<BYTE>(reinterpret_cast<const BYTE*>(dm),
                                  reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra)
              : std::vector<BYTE>();
  };
  EXPECT_TRUE(level9(h).empty()) << "no own default yet";
  EXPECT_EQ(level2(h), devMode_);
  std::vector<BYTE> mine = SampleDevMode(kDriverExtra, 7);
  PRINTER_INFO_9W nine{AsDevMode(mine)};
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&nine), 0)) << GetLastError();
  EXPECT_EQ(level9(h), mine);
  EXPECT_EQ(level2(h), mine);
  {
    // Every printer listed at level 2 carries the user's own default too.
    DWORD needed = 0, count = 0;
    // The first call is made for `needed` alone. In the second, the old value of `needed` is
    // passed as the buffer size and the variable is filled again.
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> all(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, all.data(), needed, &needed, &count));
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(all.data());
    // Without this flag the loop would pass silently if the printer were missing from the list.
    bool seen = false;
    for (DWORD i = 0; i < count; i++) {
      if (std::u16string(printers[i].pPrinterName) != kPrinter) continue;
      seen = true;
      ASSERT_NE(printers[i].pDevMode, nullptr);
      EXPECT_EQ(memcmp(printers[i].pDevMode, mine.data(), mine.size()), 0);
    }
    EXPECT_TRUE(seen);
  }
  // The printer's default for everyone is another thing.
  Answer eight = FetchPrinter(h, 8);
  if (eight.data) {
    EXPECT_EQ(memcmp(eight.Record<PRINTER_INFO_8W>().pDevMode, devMode_.data(), devMode_.size()), 0);
  }

  // PRINTHOST_USER names the user whose own default is meant. The handle is the same one as
  // before, so the user is looked up at the time of the call and is not fixed when the printer is
  // opened.
  setenv("PRINTHOST_USER", "bob", 1);
  EXPECT_TRUE(level9(h).empty()) << "another user sees the first user's default";
  EXPECT_EQ(level2(h), devMode_);
  unsetenv("PRINTHOST_USER");
  EXPECT_EQ(level9(h), mine);

  nine.pDevMode = nullptr;  // removes the own default
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&nine), 0));
  EXPECT_TRUE(level9(h).empty());
  EXPECT_EQ(level2(h), devMode_);

  std::vector<BYTE> bad = SampleDevMode(0, 1);
  // The block holds 220 bytes but claims a public part of 300; believing it would mean reading
  // past the end of the vector.
  AsDevMode(bad)->dmSize = 300;
  nine.pDevMode = AsDevMode(bad);
  EXPECT_FALSE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&nine), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Spooler, LevelEightSetsThePrinterDefaultAndADamagedOneReadsAsNone) {
  HANDLE h = Admin();
  std::vector<BYTE> fresh = SampleDevMode(kDriverExtra, 42);
  PRINTER_INFO_8W eight{AsDevMode(fresh)};
  ASSERT_TRUE(SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&eight), 0)) << GetLastError();
  // This user has no own default, so level 2 falls back to the printer's default and shows what
  // level 8 stored.
  Answer a = FetchPrinter(h, 2);
  ASSERT_TRUE(a.data);
  ASSERT_TRUE(a.Holds(a.Record<PRINTER_INFO_2W>().pDevMode, fresh.size()));
  EXPECT_EQ(memcmp(a.Record<PRINTER_INFO_2W>().pDevMode, fresh.data(), fresh.size()), 0);

  // A stored device mode whose sizes run past its bytes is not handed out.
  HKEY k = nullptr;
  std::u16string key = std::u16string(kPrintersKey) + u"\\" + kPrinter;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  // Stores the first 1000 bytes of a block whose own sizes still add up to 4356.
  ASSERT_EQ(RegSetValueExW(k, u"Default DevMode", 0, REG_BINARY, fresh.data(), 1000), ERROR_SUCCESS);
  RegCloseKey(k);
  Answer b = FetchPrinter(h, 8);
  if (b.data) {
    // The damaged default reads as if there were none: the call succeeds with a null pointer, and
    // the size is that of the record alone.
    EXPECT_EQ(b.Record<PRINTER_INFO_8W>().pDevMode, nullptr);
    EXPECT_EQ(b.size, 8u);
  }
}

// ---- drivers ----

TEST_F(Spooler, DriverInfoGivesFullPathsInTheVersionFolder) {
  HANDLE h = User();
  const std::u16string folder = kVersionFolder;
  Answer one = FetchDriver(h, 1);
  if (one.data) {
    EXPECT_EQ(one.Str(one.Record<DRIVER_INFO_1W>().pName), kDriver);
    EXPECT_EQ(one.size, 8 + Bytes(kDriver));
  }
  Answer two = FetchDriver(h, 2);
  if (two.data) {
    auto& r = two.Record<DRIVER_INFO_2W>();
    EXPECT_EQ(r.cVersion, 3u);
    EXPECT_EQ(two.Str(r.pName), kDriver);
    EXPECT_EQ(two.Str(r.pEnvironment), u"Windows x64");
    EXPECT_EQ(two.Str(r.pDriverPath), folder + u"KELV_UM.DLL");
    EXPECT_EQ(two.Str(r.pConfigFile), folder + u"KELV_UI.DLL");
    EXPECT_EQ(two.Str(r.pDataFile), folder + u"KELV_F00.DLL");
  }
  Answer three = FetchDriver(h, 3);
  if (three.data) {
    auto& r = three.Record<DRIVER_INFO_3W>();
    EXPECT_EQ(three.Str(r.pHelpFile), folder + u"KELV.HLP");
    EXPECT_EQ(three.List(r.pDependentFiles), (std::vector<std::u16string>{folder + u"KELV.CAP", folder + u"KELV.VER",
                                                                          folder + u"TRAX_F00.DLL"}));
    EXPECT_EQ(three.Str(r.pMonitorName), u"");
    EXPECT_EQ(three.Str(r.pDefaultDataType), u"");
    // The folder is 40 characters long, so KELV_UM.DLL becomes 51 characters and 104 bytes. The
    // single + 2 is the extra null that ends the dependent list, and the last two strings are the
    // empty monitor name and data type. The sum is 770, which gives 850 with the 80-byte record.
    DWORD strings = Bytes(kDriver) + Bytes(u"Windows x64") + Bytes(folder + u"KELV_UM.DLL") +
                    Bytes(folder + u"KELV_F00.DLL") + Bytes(folder + u"KELV_UI.DLL") + Bytes(folder + u"KELV.HLP") +
                    Bytes(folder + u"KELV.CAP") + Bytes(folder + u"KELV.VER") + Bytes(folder + u"TRAX_F00.DLL") + 2 +
                    Bytes(u"") * 2;
    EXPECT_EQ(three.size, 80 + strings);
  }
  // The registry keeps bare names, the dependent files as a multi-string.
  DWORD type = 0;
  // The length is given because the text contains nulls, and a plain literal would be cut at the
  // first one: 8 + 1 + 8 + 1 + 12 + 2 = 32 characters.
  EXPECT_EQ(RegistryValue(kDriverKey, u"Dependent Files", &type),
            WideBytes(std::u16string(u"KELV.CAP\0KELV.VER\0TRAX_F00.DLL\0\0", 32)));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  const struct {
    const char16_t* value;
    const char16_t* file;
  } files[] = {{u"Driver", u"KELV_UM.DLL"},
               {u"Configuration File", u"KELV_UI.DLL"},
               {u"Data File", u"KELV_F00.DLL"},
               {u"Help File", u"KELV.HLP"}};
  for (const auto& f : files) {
    EXPECT_EQ(RegistryValue(kDriverKey, f.value, &type), WideBytes(std::u16string(f.file) + u'\0')) << N(f.value);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  }
  // A DWORD of 3 in little-endian byte order.
  EXPECT_EQ(RegistryValue(kDriverKey, u"Version", &type), (std::vector<BYTE>{3, 0, 0, 0}));

  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  // Two different refusals: x86 is a known environment for which this driver is not installed,
  // while an invented environment name is rejected as such.
  EXPECT_FALSE(GetPrinterDriverW(h, W(u"Windows NT x86"), 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
  EXPECT_FALSE(GetPrinterDriverW(h, W(u"Martian"), 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
}

TEST(SpoolerDrivers, FilesComeFromTheDriverFolderOrAreCopied) {
  // Stays in force for the whole test and is handed back at its end. No fixture resets it here.
  SetCallerRole(CallerRole::kAdministrator);
  struct Case {
    const char* what;
    std::string folder;           // where the test puts the files ("" for nowhere)
    const char16_t* prefix;       // how the driver record names them
    DWORD error;
  } cases[] = {
      {"staged beside the version folder", kStagingHost, u"", ERROR_SUCCESS},
      {"already in the version folder", kVersionHost, u"", ERROR_SUCCESS},
      {"full path elsewhere", "Temp/driver/", u"C:\\Temp\\driver\\", ERROR_SUCCESS},
      {"full path into the version folder", kVersionHost, kVersionFolder, ERROR_SUCCESS},
      {"missing", "", u"", ERROR_FILE_NOT_FOUND},
      {"missing full path", "", u"C:\\Temp\\none\\", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A machine per case, so that files and keys from one case cannot help the next one to
    // succeed.
    TestMachine m;
    if (!c.folder.empty()) WriteDriverFiles(m, c.folder);
    std::u16string p = c.prefix;
    std::u16string um = p + u"KELV_UM.DLL", ui = p + u"KELV_UI.DLL", data = p + u"KELV_F00.DLL";
    // In this record the data file comes before the configuration file, hence `data` ahead of
    // `ui`. The pointers refer to the strings above, which must outlive the call.
    DRIVER_INFO_2W info{3, W(kDriver), nullptr, W(um.c_str()), W(data.c_str()), W(ui.c_str())};
    EXPECT_EQ(Err(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info))), c.error);
    // Wherever the files started, a successful install ends with them in the version folder and
    // with bare file names in the registry.
    if (c.error == ERROR_SUCCESS) {
      EXPECT_EQ(TestMachine::ReadFile(m.host(kVersionHost + "KELV_UM.DLL")), "file KELV_UM.DLL");
      EXPECT_EQ(TestMachine::ReadFile(m.host(kVersionHost + "KELV_F00.DLL")), "file KELV_F00.DLL");
      DWORD type = 0;
      EXPECT_EQ(RegistryValue(kDriverKey, u"Driver", &type), WideBytes(std::u16string(u"KELV_UM.DLL") + u'\0'));
      // Installed at level 2: an empty dependent list.
      EXPECT_EQ(RegistryValue(kDriverKey, u"Dependent Files", &type), WideBytes(std::u16string(u"\0\0", 2)));
    } else {
      EXPECT_FALSE(KeyExists(kDriverKey)) << "a refused driver left a key";
    }
  }
  {
    // Installing again with newer files in the staging folder brings them in.
    TestMachine m;
    WriteDriverFiles(m);
    DRIVER_INFO_2W info{3, W(kDriver), W(u"Windows x64"), W(u"KELV_UM.DLL"), W(u"KELV_F00.DLL"), W(u"KELV_UI.DLL")};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    // Only this file is staged. The other two exist in the version folder alone, and the second
    // install must still find them there.
    ASSERT_TRUE(TestMachine::WriteFile(m.host(kStagingHost + "KELV_UM.DLL"), "version 2"));
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 2, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES));
    EXPECT_EQ(TestMachine::ReadFile(m.host(kVersionHost + "KELV_UM.DLL")), "version 2");
  }
  {
    TestMachine m;
    WriteDriverFiles(m);
    // The driver's files are all present on this machine, so each refusal comes from the record or
    // the level and not from a missing file.
    struct Bad {
      const char* what;
      DRIVER_INFO_2W info;
      DWORD level;
      DWORD error;
    } bad[] = {
        {"version 2", {2, W(kDriver), nullptr, W(u"KELV_UM.DLL"), W(u"KELV_F00.DLL"), W(u"KELV_UI.DLL")}, 2,
         ERROR_INVALID_PARAMETER},
        {"no config file", {3, W(kDriver), nullptr, W(u"KELV_UM.DLL"), W(u"KELV_F00.DLL"), nullptr}, 2,
         ERROR_INVALID_PARAMETER},
        {"name with backslash", {3, W(u"a\\b"), nullptr, W(u"KELV_UM.DLL"), W(u"KELV_F00.DLL"), W(u"KELV_UI.DLL")}, 2,
         ERROR_INVALID_PARAMETER},
        {"unknown environment", {3, W(kDriver), W(u"Martian"), W(u"KELV_UM.DLL"), W(u"KELV_F00.DLL"), W(u"KELV_UI.DLL")},
         2, ERROR_INVALID_ENVIRONMENT},
        {"level 4", {3, W(kDriver), nullptr, W(u"KELV_UM.DLL"), W(u"KELV_F00.DLL"), W(u"KELV_UI.DLL")}, 4,
         ERROR_INVALID_LEVEL},
    };
    for (auto& b : bad) {
      EXPECT_FALSE(AddPrinterDriverW(nullptr, b.level, reinterpret_cast<LPBYTE>(&b.info))) << b.what;
      EXPECT_EQ(GetLastError(), b.error) << b.what;
    }
    EXPECT_FALSE(KeyExists(kDriverKey));
  }
  SetCallerRole(CallerRole::kFromEnvironment);
}

TEST(SpoolerDrivers, DriverDirectoryFollowsTheProtocol) {
  TestMachine m;
  const std::u16string dir = u"C:\\Windows\\System32\\spool\\drivers\\x64";
  Answer a = Fetch([](BYTE* b, DWORD cb, DWORD* n) { return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, cb, n); });
  if (a.data) {
    // Level 1 has no record: the answer is the string itself, starting at the first byte of the
    // buffer. 37 characters and the terminator make 76 bytes.
    EXPECT_EQ(a.size, Bytes(dir));
    EXPECT_EQ(a.Str(reinterpret_cast<LPCWSTR>(a.data.get())), dir);
  }
  // The folder exists for an installer to copy files into.
  std::string host;
  // No driver has been installed on this machine, so the version folder does not owe its existence
  // to an earlier copy.
  ASSERT_TRUE(platform::MapWindowsPath(dir + u"\\3", &host));
  EXPECT_EQ(access(host.c_str(), F_OK), 0);
  WCHAR buf[64];
  DWORD needed = 0;
  // The buffer size is in bytes, 128 here, while the path needs 41 characters or 82 bytes.
  EXPECT_TRUE(GetPrinterDriverDirectoryW(nullptr, W(u"Windows NT x86"), 1, reinterpret_cast<LPBYTE>(buf), sizeof buf,
                                         &needed));
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\System32\\spool\\drivers\\W32X86");
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, W(u"Martian"), 1, reinterpret_cast<LPBYTE>(buf), sizeof buf, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 2, reinterpret_cast<LPBYTE>(buf), sizeof buf, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

// ---- printer data ----

TEST_F(Spooler, PrinterDataKeepsEachTypeAndAnswersSizes) {
  // Written through one handle and read through the other, so the values belong to the printer and
  // not to the handle that set them.
  HANDLE admin = Admin();
  HANDLE user = User();
  DWORD banding = 7;
  const std::u16string font = u"Courier";
  const BYTE blob[] = {0, 1, 2, 0xFF, 0x80};
  // Two strings, "A" and "BC", and the closing null. The explicit length of 6 keeps the embedded
  // nulls, which a plain literal would lose.
  const std::u16string multi(u"A\0BC\0\0", 6);
  // The order of this table matters: the enumeration below is expected to return the values in the
  // order they were set.
  struct Value {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  } values[] = {
      {u"Banding", REG_DWORD, std::vector<BYTE>(reinterpret_cast<BYTE*>(&banding), reinterpret_cast<BYTE*>(&banding) + 4)},
      {u"DefaultFont", REG_SZ, WideBytes(font + u'\0')},
      {u"Blob", REG_BINARY, std::vector<BYTE>(blob, blob + sizeof blob)},
      {u"Names", REG_MULTI_SZ, WideBytes(multi)},
  };
  for (auto& v : values) {
    ASSERT_EQ(SetPrinterDataW(admin, W(v.name), v.type, v.data.data(), static_cast<DWORD>(v.data.size())),
              static_cast<DWORD>(ERROR_SUCCESS))
        << N(v.name);
  }
  for (const auto& v : values) {
    SCOPED_TRACE(N(v.name));
    DWORD size = static_cast<DWORD>(v.data.size());
    // A marker for the check at the end of the loop: these calls report through their return
    // value, even when they fail.
    SetLastError(12345);
    DWORD type = 0, needed = 0;
    // A size query fills in the type and the needed size although it returns ERROR_MORE_DATA.
    EXPECT_EQ(GetPrinterDataW(user, W(v.name), &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(needed, size);
    EXPECT_EQ(type, v.type);
    // The block is exactly as long as announced, one byte too short for the value, so a memory
    // checker can catch a write past its end. The 0xCC filling shows that a buffer that is too
    // small gets no partial data.
    std::unique_ptr<BYTE[]> tight(new BYTE[size - 1]);
    memset(tight.get(), 0xCC, size - 1);
    EXPECT_EQ(GetPrinterDataW(user, W(v.name), &type, tight.get(), size - 1, &needed),
              static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_TRUE(std::all_of(tight.get(), tight.get() + size - 1, [](BYTE b) { return b == 0xCC; }));
    std::unique_ptr<BYTE[]> exact(new BYTE[size]);
    EXPECT_EQ(GetPrinterDataW(user, W(v.name), &type, exact.get(), size, &needed), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(std::vector<BYTE>(exact.get(), exact.get() + size), v.data);
    EXPECT_EQ(GetLastError(), 12345u) << "the printer-data calls leave the last error alone";
  }
  // Where Windows keeps them.
  DWORD type = 0;
  std::u16string dataKey = std::u16string(kPrintersKey) + u"\\" + kPrinter + u"\\PrinterDriverData";
  EXPECT_EQ(RegistryValue(dataKey.c_str(), u"DefaultFont", &type), values[1].data);

  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataW(user, W(u"Division"), &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The value exists, yet the call is refused: the place for the needed size is mandatory here
  // too.
  EXPECT_EQ(GetPrinterDataW(user, W(u"Banding"), &type, nullptr, 0, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetPrinterDataW(user, nullptr, &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // Enumeration: the size query gives the largest name and data, then each value in turn.
  DWORD cbName = 0, cbData = 0;
  ASSERT_EQ(EnumPrinterDataW(user, 0, nullptr, 0, &cbName, nullptr, nullptr, 0, &cbData),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The two maxima may come from different values. Here both belong to DefaultFont: (11 + 1) * 2 =
  // 24 bytes for the name and (7 + 1) * 2 = 16 for the data, ahead of the 12 bytes of Names.
  EXPECT_EQ(cbName, Bytes(u"DefaultFont"));
  EXPECT_EQ(cbData, Bytes(font));
  std::vector<std::u16string> names;
  // The index runs until the call reports ERROR_NO_MORE_ITEMS; the limit of 10 at the bottom ends
  // the test if that never comes. The call rewrites cbName and cbData each time, and the buffer
  // sizes are passed apart from them.
  for (DWORD i = 0;; ++i) {
    WCHAR name[32];
    BYTE data[64];
    DWORD rc = EnumPrinterDataW(user, i, name, sizeof name, &cbName, &type, data, sizeof data, &cbData);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, static_cast<DWORD>(ERROR_SUCCESS));
    names.emplace_back(name);
    EXPECT_EQ(type, values[i].type);
    EXPECT_EQ(std::vector<BYTE>(data, data + cbData), values[i].data);
    ASSERT_LT(i, 10u);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Banding", u"DefaultFont", u"Blob", u"Names"}));
  // Room for 3 characters, 6 bytes, where the name at index 1 needs 24. The needed size is still
  // reported, so a caller can retry.
  WCHAR small[3];
  BYTE data[64];
  EXPECT_EQ(EnumPrinterDataW(user, 1, small, sizeof small, &cbName, &type, data, sizeof data, &cbData),
            static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(cbName, Bytes(u"DefaultFont"));

  // Deleting.
  EXPECT_EQ(DeletePrinterDataW(admin, W(u"Blob")), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetPrinterDataW(user, W(u"Blob"), &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(DeletePrinterDataW(admin, W(u"Blob")), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Spooler, PrinterDataExUsesKeysBelowThePrinter) {
  HANDLE admin = Admin();
  DWORD v = 1;
  // The path has two levels below the printer's key, neither of which exists yet; setting the
  // value creates them.
  ASSERT_EQ(SetPrinterDataExW(admin, u"Kelv\\Options", u"Punch", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(KeyExists(std::u16string(kPrintersKey) + u"\\" + kPrinter + u"\\Kelv\\Options"));
  DWORD type = 0, needed = 0, out = 0;
  // Key and value names are matched without regard to case.
  EXPECT_EQ(GetPrinterDataExW(admin, u"kelv\\options", u"punch", &type, reinterpret_cast<LPBYTE>(&out), 4, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(out, 1u);
  // A value below another key is not visible through GetPrinterDataW, which looks in
  // PrinterDriverData.
  EXPECT_EQ(GetPrinterDataW(admin, W(u"Punch"), &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The key named "PrinterDriverData" is the one of GetPrinterDataW.
  ASSERT_EQ(SetPrinterDataExW(admin, u"PrinterDriverData", u"Speed", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetPrinterDataW(admin, W(u"Speed"), &type, reinterpret_cast<LPBYTE>(&out), 4, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The cast gives the list a common element type, which a bare nullptr beside literals of
  // different lengths would not. A null, empty or rooted key name is refused for reading and
  // writing alike.
  for (LPCWSTR bad : {static_cast<LPCWSTR>(nullptr), u"", u"\\Kelv"}) {
    EXPECT_EQ(SetPrinterDataExW(admin, bad, u"X", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetPrinterDataExW(admin, bad, u"X", &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(GetPrinterDataExW(admin, u"Missing", u"X", &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(DeletePrinterDataExW(admin, u"Kelv\\Options", u"Punch"), static_cast<DWORD>(ERROR_SUCCESS));
  // A null data pointer with a size of 4 bytes is refused.
  EXPECT_EQ(SetPrinterDataW(admin, W(u"X"), REG_BINARY, nullptr, 4), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Spooler, PrinterDataAndPrintersAreSharedBetweenProcesses) {
  // Opened before the child runs and used after it, which shows that a handle looks at the current
  // registry and holds no snapshot.
  HANDLE user = User();
  int child = InChild([] {
    // The role is plain process memory, so after the fork this changes the child alone; the parent
    // goes on as a user.
    SetCallerRole(CallerRole::kAdministrator);
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(W(kPrinter), &h, &d)) return 1;
    DWORD banding = 5;
    std::u16string font = u"Courier";
    if (SetPrinterDataW(h, W(u"Banding"), REG_DWORD, reinterpret_cast<LPBYTE>(&banding), 4) != ERROR_SUCCESS) return 2;
    // Bytes counts the terminator, which data() of a string is guaranteed to have behind its last
    // character.
    if (SetPrinterDataW(h, W(u"DefaultFont"), REG_SZ, reinterpret_cast<LPBYTE>(font.data()), Bytes(font)) !=
        ERROR_SUCCESS)
      return 3;
    ClosePrinter(h);
    PRINTER_INFO_2W p{};
    p.pPrinterName = W(u"From Child");
    p.pPortName = W(u"FILE:");
    p.pDriverName = W(kDriver);
    p.pPrintProcessor = W(u"winprint");
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
    if (!added) return 4;
    ClosePrinter(added);
    return 0;
  });
  ASSERT_EQ(child, 0);
  DWORD type = 0, needed = 0, banding = 0;
  EXPECT_EQ(GetPrinterDataW(user, W(u"Banding"), &type, reinterpret_cast<LPBYTE>(&banding), 4, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(banding, 5u);
  WCHAR font[32];
  EXPECT_EQ(GetPrinterDataW(user, W(u"DefaultFont"), &type, reinterpret_cast<LPBYTE>(font), sizeof font, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::u16string(font), u"Courier");
  EXPECT_EQ(needed, Bytes(u"Courier"));
  DWORD returned = 0;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), needed, &needed, &returned));
  // The sample printer and the one added by the child.
  EXPECT_EQ(returned, 2u);

  // And the other way: what this process writes, a new process reads.
  HANDLE admin = Admin();
  DWORD division = 0x10000;
  ASSERT_EQ(SetPrinterDataW(admin, W(u"Division"), REG_DWORD, reinterpret_cast<LPBYTE>(&division), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(InChild([] {
              HANDLE h = nullptr;
              // Null defaults are enough for reading. This child keeps the user role it inherited
              // at the fork.
              if (!OpenPrinterW(W(kPrinter), &h, nullptr)) return 1;
              DWORD type = 0, needed = 0, value = 0;
              DWORD rc = GetPrinterDataW(h, W(u"Division"), &type, reinterpret_cast<LPBYTE>(&value), 4, &needed);
              ClosePrinter(h);
              return rc == ERROR_SUCCESS && type == REG_DWORD && value == 0x10000 ? 0 : 2;
            }),
            0);
}

// The spooler keeps the records it read while the registry stays as it was: a change by another
// process, and one by this process through the registry itself, is seen at the next call.
TEST_F(Spooler, RecordsReadBeforeAreReadAgainAfterAChange) {
  HANDLE user = User();
  // Each helper fetches anew through the same handle, with a fallback value that no check takes
  // for a good answer once a change has been made.
  auto location = [&] {
    Answer a = FetchPrinter(user, 2);
    return a.data ? a.Str(a.Record<PRINTER_INFO_2W>().pLocation) : std::u16string(u"(none)");
  };
  auto ownDefault = [&] {
    Answer a = FetchPrinter(user, 9);
    // -1 stands for "no own default". Otherwise the number is dmCopies, which SampleDevMode sets
    // to its seed.
    const DEVMODEW* dm = a.data ? a.Record<PRINTER_INFO_9W>().pDevMode : nullptr;
    return dm ? static_cast<int>(dm->dmCopies) : -1;
  };
  auto helpFile = [&] {
    Answer a = FetchDriver(user, 3);
    return a.data ? a.Str(a.Record<DRIVER_INFO_3W>().pHelpFile) : std::u16string(u"(none)");
  };
  // These first reads matter: they give the spooler records to keep, without which the later
  // checks would prove nothing about reading again.
  ASSERT_EQ(location(), u"Room 2");
  ASSERT_EQ(ownDefault(), -1);
  const std::u16string help = helpFile();
  ASSERT_NE(help.find(u"KELV.HLP"), std::u16string::npos);
  // Asked again, unchanged: the same answers.
  EXPECT_EQ(location(), u"Room 2");
  EXPECT_EQ(ownDefault(), -1);

  ASSERT_EQ(InChild([] {
              SetCallerRole(CallerRole::kAdministrator);
              HANDLE h = nullptr;
              PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
              if (!OpenPrinterW(W(kPrinter), &h, &d)) return 1;
              DWORD needed = 0;
              GetPrinterW(h, 2, nullptr, 0, &needed);
              std::vector<BYTE> buf(needed);
              if (!GetPrinterW(h, 2, buf.data(), needed, &needed)) return 2;
              auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
              // Points outside the buffer, which is fine for a record passed in: its strings are
              // found through the pointers, wherever they lie.
              info->pLocation = W(u"Room 9");
              info->pDevMode = nullptr;
              if (!SetPrinterW(h, 2, buf.data(), 0)) return 3;
              std::vector<BYTE> mine = SampleDevMode(kDriverExtra, 5);
              // The own default belongs to the user, not to the role. The child runs with the
              // parent's environment and so as the same user, which is why the parent sees this
              // block afterwards.
              PRINTER_INFO_9W nine{AsDevMode(mine)};
              if (!SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&nine), 0)) return 4;
              ClosePrinter(h);
              return 0;
            }),
            0);
  EXPECT_EQ(location(), u"Room 9");
  EXPECT_EQ(ownDefault(), 5);

  // A change made straight in the registry by this process.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const std::u16string other = u"OTHER.HLP";
  ASSERT_EQ(RegSetValueExW(key, u"Help File", 0, REG_SZ, reinterpret_cast<const BYTE*>(other.c_str()), Bytes(other)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Looks for part of the text, because the spooler answers with the full path although the
  // registry holds the bare name.
  EXPECT_NE(helpFile().find(u"OTHER.HLP"), std::u16string::npos);
}

// ---- access rights ----

TEST(SpoolerAccess, UsersAndAdministratorsMayDoWhatWindowsAllows) {
  using Op = std::function<DWORD()>;
  // Returns the operation without running it. The access and name are captured by value, since the
  // rows run long after this lambda has returned.
  auto open = [](DWORD access, const char16_t* name = kPrinter) -> Op {
    return [=] {
      PRINTER_DEFAULTSW d{nullptr, nullptr, access};
      HANDLE h = nullptr;
      if (!OpenPrinterW(W(name), &h, &d)) return GetLastError();
      ClosePrinter(h);
      // The cast makes both returns a DWORD; a lambda with a deduced return type does not accept
      // two different ones.
      return DWORD(ERROR_SUCCESS);
    };
  };
  // Runs `op` on a handle opened with the most the caller may have.
  auto withHandle = [](std::function<DWORD(HANDLE)> op) -> Op {
    return [=] {
      PRINTER_DEFAULTSW d{nullptr, nullptr, MAXIMUM_ALLOWED};
      HANDLE h = nullptr;
      // The high bit marks a failure to open, so that it cannot be mistaken for the expected error
      // of the operation itself. A plain ERROR_ACCESS_DENIED then has to come from `op`.
      if (!OpenPrinterW(W(kPrinter), &h, &d)) return GetLastError() | 0x80000000u;
      DWORD rc = op(h);
      ClosePrinter(h);
      return rc;
    };
  };
  // An empty vector means failure, and the caller then reads the reason from the last error.
  auto level2 = [](HANDLE h) {
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (!GetPrinterW(h, 2, buf.data(), needed, &needed)) return std::vector<BYTE>();
    return buf;
  };
  std::vector<BYTE> dm = SampleDevMode(16, 1);
  // One operation with the code expected for each role. The operations only get built here; they
  // run in the loop below, on a machine prepared for them.
  struct Row {
    const char* what;
    Op op;
    DWORD user;
    DWORD admin;
  } rows[] = {
      {"open to use", open(PRINTER_ACCESS_USE), ERROR_SUCCESS, ERROR_SUCCESS},
      {"open with no defaults", open(0), ERROR_SUCCESS, ERROR_SUCCESS},
      {"open to read", open(PRINTER_READ), ERROR_SUCCESS, ERROR_SUCCESS},
      {"open with READ_CONTROL", open(READ_CONTROL), ERROR_SUCCESS, ERROR_SUCCESS},
      {"open with GENERIC_READ", open(GENERIC_READ), ERROR_SUCCESS, ERROR_SUCCESS},
      {"open to administer", open(PRINTER_ACCESS_ADMINISTER), ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"open with PRINTER_ALL_ACCESS", open(PRINTER_ALL_ACCESS), ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"open with GENERIC_ALL", open(GENERIC_ALL), ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"open with DELETE", open(DELETE), ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"open with WRITE_DAC", open(WRITE_DAC), ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"open the server to list", open(SERVER_ACCESS_ENUMERATE, nullptr), ERROR_SUCCESS, ERROR_SUCCESS},
      {"open the server to administer", open(SERVER_ALL_ACCESS, nullptr), ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"read settings, driver and data", withHandle([&](HANDLE h) {
         DWORD needed = 0, type = 0;
         if (level2(h).empty()) return GetLastError();
         BYTE buf[4096];
         if (!GetPrinterDriverW(h, nullptr, 3, buf, sizeof buf, &needed)) return GetLastError();
         return GetPrinterDataW(h, W(u"Banding"), &type, buf, sizeof buf, &needed);
       }),
       ERROR_SUCCESS, ERROR_SUCCESS},
      {"set printer data", withHandle([](HANDLE h) {
         DWORD v = 2;
         return SetPrinterDataW(h, W(u"Banding"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4);
       }),
       ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"set printer data under a key", withHandle([](HANDLE h) {
         DWORD v = 2;
         return SetPrinterDataExW(h, u"Kelv", u"Banding", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4);
       }),
       ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"delete printer data", withHandle([](HANDLE h) { return DeletePrinterDataW(h, W(u"Banding")); }),
       ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"SetPrinter level 2", withHandle([&](HANDLE h) {
         std::vector<BYTE> info = level2(h);
         // The record is written back unchanged, so a refusal can come from the access rights
         // alone.
         if (info.empty()) return GetLastError();
         return Err(SetPrinterW(h, 2, info.data(), 0));
       }),
       ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"SetPrinter level 8", withHandle([&](HANDLE h) {
         PRINTER_INFO_8W eight{AsDevMode(dm)};
         return Err(SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&eight), 0));
       }),
       ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"SetPrinter level 7", withHandle([](HANDLE h) {
         PRINTER_INFO_7W seven{nullptr, DSPRINT_UPDATE};
         return Err(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&seven), 0));
       }),
       ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"pause", withHandle([](HANDLE h) { return Err(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE)); }),
       ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"SetPrinter level 9 (own default)", withHandle([&](HANDLE h) {
         // The one change a user may make in this table, because it touches the user's own
         // settings and not the printer that others share.
         PRINTER_INFO_9W nine{AsDevMode(dm)};
         return Err(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&nine), 0));
       }),
       ERROR_SUCCESS, ERROR_SUCCESS},
      {"delete the printer", withHandle([](HANDLE h) { return Err(DeletePrinter(h)); }), ERROR_ACCESS_DENIED,
       ERROR_SUCCESS},
      {"add a printer", [] {
         PRINTER_INFO_2W p{};
         p.pPrinterName = W(u"Another");
         p.pPortName = W(u"FILE:");
         p.pDriverName = W(kDriver);
         p.pPrintProcessor = W(u"winprint");
         HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
         if (!h) return GetLastError();
         ClosePrinter(h);
         return DWORD(ERROR_SUCCESS);
       },
       ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"add a driver", [] {
         DRIVER_INFO_2W d{3, W(u"Spare 2"), nullptr, W(u"KELV_UM.DLL"), W(u"KELV_F00.DLL"), W(u"KELV_UI.DLL")};
         return Err(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d)));
       },
       ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"delete an unused driver", [] { return Err(DeletePrinterDriverW(nullptr, nullptr, W(u"Spare"))); },
       ERROR_ACCESS_DENIED, ERROR_SUCCESS},
  };
  for (const auto& row : rows) {
    for (CallerRole role : {CallerRole::kUser, CallerRole::kAdministrator}) {
      bool admin = role == CallerRole::kAdministrator;
      SCOPED_TRACE(std::string(row.what) + (admin ? " as administrator" : " as user"));
      // A fresh machine for each row and role, because the operations change it: one deletes the
      // printer, others add printers or drivers, and the next row must not notice.
      TestMachine m;
      WriteDriverFiles(m);
      {
        platform::spooler::ScopedCallerRole setup(CallerRole::kAdministrator);
        ASSERT_EQ(InstallPrinter(SampleInstall()), static_cast<DWORD>(ERROR_SUCCESS));
        // A second driver that no printer uses, so the row that deletes it is not stopped by
        // ERROR_PRINTER_DRIVER_IN_USE.
        DRIVER_INFO_2W spare{3, W(u"Spare"), nullptr, W(u"KELV_UM.DLL"), W(u"KELV_F00.DLL"), W(u"KELV_UI.DLL")};
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&spare)));
        HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
        DWORD v = 1;
        // Gives the rows that read or delete Banding something to find; otherwise they would
        // answer ERROR_FILE_NOT_FOUND and say nothing about rights.
        ASSERT_EQ(SetPrinterDataW(h, W(u"Banding"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ClosePrinter(h);
      }
      SetCallerRole(role);
      EXPECT_EQ(row.op(), admin ? row.admin : row.user);
      SetCallerRole(CallerRole::kFromEnvironment);
      // An operation has to close what it opened, also on its failing paths; a refused open must
      // not count as an open handle either.
      EXPECT_EQ(platform::OpenHandleCount(platform::HandleKind::kPrinter), 0u);
    }
  }
}

TEST_F(Spooler, HandlesKeepTheAccessTheyWereOpenedWith) {
  DWORD v = 1;
  // An administrator's handle opened only to print cannot change the printer...
  HANDLE use = OpenAs(CallerRole::kAdministrator, PRINTER_ACCESS_USE);
  // The caller is an administrator during the calls too, so the refusals below can only come from
  // the access the handle was opened with.
  SetCallerRole(CallerRole::kAdministrator);
  EXPECT_EQ(SetPrinterDataW(use, W(u"Banding"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeletePrinter(use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // ...and one opened to administer keeps that right whoever uses it afterwards.
  HANDLE all = Admin();
  SetCallerRole(CallerRole::kUser);
  EXPECT_EQ(SetPrinterDataW(all, W(u"Banding"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  // MAXIMUM_ALLOWED gives a user what a user may have: reading, no changing.
  HANDLE most = OpenAs(CallerRole::kUser, MAXIMUM_ALLOWED);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(most, 4, nullptr, 0, &needed));
  // The size query got as far as the buffer, which shows that the handle may read; without the
  // right it would have answered ERROR_ACCESS_DENIED, as the last check of this test does.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(SetPrinterDataW(most, W(u"Banding"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // A handle opened with READ_CONTROL alone may not read the printer's settings.
  HANDLE rc = OpenAs(CallerRole::kUser, READ_CONTROL);
  EXPECT_FALSE(GetPrinterW(rc, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(SpoolerAccess, TheEnvironmentMakesAnAdministrator) {
  TestMachine m;
  WriteDriverFiles(m);
  SetCallerRole(CallerRole::kFromEnvironment);
  DRIVER_INFO_2W d{3, W(kDriver), nullptr, W(u"KELV_UM.DLL"), W(u"KELV_F00.DLL"), W(u"KELV_UI.DLL")};
  // The same record is tried twice, without the variable and with it set to "1", while the files
  // stay in place. The role is therefore the only thing that changes between refusal and success.
  // The value "0" counts as not set.
  unsetenv("PRINTHOST_ADMIN");
  EXPECT_FALSE(platform::spooler::CallerIsAdministrator());
  EXPECT_FALSE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  setenv("PRINTHOST_ADMIN", "0", 1);
  EXPECT_FALSE(platform::spooler::CallerIsAdministrator());
  setenv("PRINTHOST_ADMIN", "1", 1);
  EXPECT_TRUE(platform::spooler::CallerIsAdministrator());
  EXPECT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d))) << GetLastError();
  unsetenv("PRINTHOST_ADMIN");
}

// ---- handles that are not printers ----

TEST_F(Spooler, HandlesThatAreNotPrintersFailCleanly) {
  // Opened with Open and not OpenAs, so that TearDown does not close it a second time.
  HANDLE closed = Open(kPrinter, PRINTER_ACCESS_USE);
  ASSERT_TRUE(ClosePrinter(closed));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrintersKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  HANDLE file = CreateFileW(u"C:\\Windows\\probe.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Three of these handles were real ones: a printer already closed, and an open registry key and
  // file, which are valid but of another kind. The kind has to be checked as well as the value.
  struct Bad {
    const char* what;
    HANDLE h;
  } handles[] = {
      {"NULL", nullptr},
      {"invented", reinterpret_cast<HANDLE>(0x1234)},
      {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
      {"closed printer", closed},
      {"registry key", reinterpret_cast<HANDLE>(key)},
      {"file", file},
  };
  // A valid device mode, so that SetPrinterW has nothing but the handle to object to.
  std::vector<BYTE> dm = SampleDevMode(0, 1);
  for (const auto& b : handles) {
    SCOPED_TRACE(b.what);
    BYTE buf[512];
    DWORD needed = 0, type = 0, cb = 0;
    const struct {
      const char* call;
      std::function<BOOL()> run;
    } boolCalls[] = {
        {"GetPrinterW", [&] { return GetPrinterW(b.h, 2, buf, sizeof buf, &needed); }},
        {"SetPrinterW", [&] {
           PRINTER_INFO_9W nine{AsDevMode(dm)};
           return SetPrinterW(b.h, 9, reinterpret_cast<LPBYTE>(&nine), 0);
         }},
        {"GetPrinterDriverW", [&] { return GetPrinterDriverW(b.h, nullptr, 3, buf, sizeof buf, &needed); }},
        {"DeletePrinter", [&] { return DeletePrinter(b.h); }},
        {"ClosePrinter", [&] { return ClosePrinter(b.h); }},
    };
    for (const auto& c : boolCalls) {
      // Cleared before each call, because the previous one leaves the very error that is expected
      // here.
      SetLastError(ERROR_SUCCESS);
      EXPECT_FALSE(c.run()) << c.call;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.call;
    }
    DWORD v = 1;
    // These calls return the error instead of setting it, so they are checked apart from the table
    // above.
    EXPECT_EQ(GetPrinterDataW(b.h, W(u"Banding"), &type, buf, sizeof buf, &needed), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SetPrinterDataW(b.h, W(u"Banding"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
              static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(DeletePrinterDataW(b.h, W(u"Banding")), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(EnumPrinterDataW(b.h, 0, nullptr, 0, &cb, &type, nullptr, 0, &cb), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // ClosePrinter left the key and the file open.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_FALSE(ClosePrinter(closed));
}

TEST_F(Spooler, TheServerHandleReadsSpoolerValuesOnly) {
  // A null name gives the handle of the server itself, for which listing rights are enough.
  HANDLE server = OpenAs(CallerRole::kUser, SERVER_ACCESS_ENUMERATE, nullptr);
  WCHAR text[MAX_PATH];
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(server, W(u"DefaultSpoolDirectory"), &type, reinterpret_cast<LPBYTE>(text), sizeof text,
                            &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::u16string(text), u"C:\\Windows\\System32\\spool\\PRINTERS");
  // The environment's name, the same text that driver records carry in pEnvironment.
  EXPECT_EQ(GetPrinterDataW(server, W(u"Architecture"), &type, reinterpret_cast<LPBYTE>(text), sizeof text, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(text), u"Windows x64");
  EXPECT_EQ(GetPrinterDataW(server, W(u"Banding"), &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The same handle that just answered server values is invalid for calls that need a printer or
  // its driver.
  EXPECT_FALSE(GetPrinterW(server, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(GetPrinterDriverW(server, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // An empty name is accepted when opening, although AddPrinterW refuses one for a new printer.
  HANDLE empty = OpenAs(CallerRole::kUser, 0, u"");
  EXPECT_NE(empty, nullptr);
}

// ---- the host's install call ----

TEST(SpoolerInstall, InstallsDriverAndPrinterAsAnInstaller) {
  TestMachine m;
  // The caller is a user on purpose. The same steps made one by one through AddPrinterDriverW and
  // AddPrinterW would be denied in this role; InstallPrinter takes the installer's role for its
  // own duration and then gives it back.
  SetCallerRole(CallerRole::kUser);
  EXPECT_EQ(InstallPrinter(SampleInstall()), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "no files yet";
  EXPECT_FALSE(KeyExists(kDriverKey));
  // Staged one folder above, so the install has to copy. The check on KELV.CAP below shows that
  // dependent files are brought along, not just the three main ones.
  WriteDriverFiles(m, kStagingHost);
  EXPECT_EQ(InstallPrinter(SampleInstall()), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(platform::spooler::CallerIsAdministrator()) << "the installer's role outlived the call";
  EXPECT_EQ(TestMachine::ReadFile(m.host(kVersionHost + "KELV.CAP")), "file KELV.CAP");
  HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
  Answer a = FetchDriver(h, 3);
  if (a.data) {
    EXPECT_EQ(a.List(a.Record<DRIVER_INFO_3W>().pDependentFiles).size(), 3u);
  }
  Answer p = FetchPrinter(h, 2);
  if (p.data) {
    EXPECT_EQ(p.Record<PRINTER_INFO_2W>().pDevMode, nullptr) << "installed without a device mode";
  }
  ClosePrinter(h);
  // Again: the driver is replaced, the printer exists already.
  EXPECT_EQ(InstallPrinter(SampleInstall()), static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS));
  EXPECT_TRUE(KeyExists(kDriverKey));
  SetCallerRole(CallerRole::kFromEnvironment);
}

}  // namespace
