// Printer drivers: installing and removing them, the driver folder, and a printer's driver record.
//
// An installed version-3 driver keeps its files in C:\Windows\System32\spool\drivers\x64\3 and its
// record, with bare file names, in the registry; GetPrinterDriverW answers full paths in that
// folder, as Windows does.
#include <string.h>

#include "kernel/machine.h"
#include "spooler/buffer.h"
#include "spooler/driver_events.h"
#include "spooler/printer_handle.h"
#include "spooler/spooler.h"
#include "spooler/store.h"

namespace platform::spooler {

const char16_t kDriverDirectory[] = u"C:\\Windows\\System32\\spool\\drivers\\x64";
const char16_t kDriverFilesDirectory[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

namespace {

// The environments Windows knows and their driver folders. Only "Windows x64" has drivers here.
struct Environment {
  const char16_t* name;
  const char16_t* folder;
};
constexpr Environment kEnvironments[] = {
    {u"Windows x64", u"x64"},     {u"Windows NT x86", u"W32X86"}, {u"Windows IA64", u"IA64"},
    {u"Windows ARM64", u"ARM64"}, {u"Windows 4.0", u"WIN40"},
};

// The environment named (NULL or empty: this machine's), or null when Windows knows no such name.
const Environment* FindEnvironment(LPCWSTR name) {
  if (!name || !*name) return &kEnvironments[0];
  for (const auto& e : kEnvironments)
    if (EqualsNoCase(e.name, name)) return &e;
  return nullptr;
}

bool IsThisEnvironment(const Environment* e) { return e == &kEnvironments[0]; }

bool IsLocalServer(LPCWSTR name) { return !name || !*name; }

bool FileExists(const std::u16string& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Brings one file of a driver into the version folder and gives its bare name. A bare name is
// taken from the driver folder, where an installer puts the files (GetPrinterDriverDirectoryW), or
// found already in the version folder; a path names the file to copy. With APD_COPY_NEW_FILES an
// installed file that is not older than the source is kept.
DWORD PlaceDriverFile(const std::u16string& given, DWORD flags, std::u16string* bare) {
  size_t slash = given.find_last_of(u"\\/");
  std::u16string name = slash == std::u16string::npos ? given : given.substr(slash + 1);
  if (name.empty() || name == u"." || name == u"..") return ERROR_INVALID_PARAMETER;
  std::u16string target;
  if (!NormaliseWindowsPath(std::u16string(kDriverFilesDirectory) + u"\\" + name, &target)) return ERROR_INVALID_PARAMETER;
  std::u16string source;
  if (slash == std::u16string::npos) {
    std::u16string staged = std::u16string(kDriverDirectory) + u"\\" + name;
    source = FileExists(staged) ? staged : target;
  } else if (!NormaliseWindowsPath(given, &source)) {
    return ERROR_PATH_NOT_FOUND;
  }
  *bare = name;
  if (EqualsNoCase(source, target)) return FileExists(target) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  WIN32_FILE_ATTRIBUTE_DATA src, dst;
  if (!GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &src) || (src.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return ERROR_FILE_NOT_FOUND;
  bool installed = GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &dst) != FALSE;
  if (installed && (flags & APD_COPY_NEW_FILES) && !(flags & APD_COPY_ALL_FILES) &&
      CompareFileTime(&dst.ftLastWriteTime, &src.ftLastWriteTime) >= 0)
    return ERROR_SUCCESS;
  if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) return GetLastError();
  return ERROR_SUCCESS;
}

// A list of names ending in an empty name, read from the caller's memory up to a bound.
constexpr size_t kMaxDependentChars = 32768;
bool ReadNameList(LPCWSTR list, std::vector<std::u16string>* out) {
  out->clear();
  if (!list) return true;
  size_t used = 0;
  while (*list) {
    size_t len = 0;
    while (list[len]) {
      if (++used > kMaxDependentChars) return false;
      ++len;
    }
    out->emplace_back(list, len);
    list += len + 1;
  }
  return true;
}

std::u16string FullPath(const std::u16string& bare) {
  return bare.empty() ? std::u16string() : std::u16string(kDriverFilesDirectory) + u"\\" + bare;
}

}  // namespace

}  // namespace platform::spooler

using namespace platform;
using namespace platform::spooler;

namespace {

BOOL AddDriverLocked(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags, std::u16string* upgraded);

}  // namespace

// A driver installed again upgrades the printers that use it (DrvUpgradePrinter of its new
// library), once the spooler's lock is left.
extern "C" BOOL WINAPI AddPrinterDriverExW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags) {
  std::u16string upgraded;
  BOOL ok = AddDriverLocked(pName, Level, pDriverInfo, dwFileCopyFlags, &upgraded);
  if (ok && !upgraded.empty()) {
    UpgradePrintersOfDriver(upgraded);
    SetLastError(ERROR_SUCCESS);
  }
  return ok;
}

namespace {

BOOL AddDriverLocked(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags, std::u16string* upgraded) {
  if (!IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (Level != 2 && Level != 3) return Fail(ERROR_INVALID_LEVEL);
  if (!pDriverInfo) return Fail(ERROR_INVALID_PARAMETER);
  if (!CallerIsAdministrator()) return Fail(ERROR_ACCESS_DENIED);
  DRIVER_INFO_3W info{};
  memcpy(&info, pDriverInfo, Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W));
  const Environment* env = FindEnvironment(info.pEnvironment);
  if (!env) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (!IsThisEnvironment(env)) return Fail(ERROR_NOT_SUPPORTED);  // the machine runs x64 drivers only
  if (info.cVersion != 3) return Fail(ERROR_INVALID_PARAMETER);  // user-mode drivers only
  if (!info.pName || !ValidDriverName(info.pName)) return Fail(ERROR_INVALID_PARAMETER);
  if (!info.pDriverPath || !*info.pDriverPath || !info.pDataFile || !*info.pDataFile || !info.pConfigFile ||
      !*info.pConfigFile)
    return Fail(ERROR_INVALID_PARAMETER);
  std::vector<std::u16string> dependents;
  if (!ReadNameList(info.pDependentFiles, &dependents)) return Fail(ERROR_INVALID_PARAMETER);

  SpoolerLock lock(true);
  if (!MakeFolder(kDriverFilesDirectory)) return Fail(ERROR_PATH_NOT_FOUND);
  DriverRecord r;
  r.name = info.pName;
  r.version = 3;
  struct {
    LPCWSTR given;
    std::u16string* bare;
  } files[] = {
      {info.pDriverPath, &r.driverFile},
      {info.pConfigFile, &r.configFile},
      {info.pDataFile, &r.dataFile},
      {info.pHelpFile, &r.helpFile},
  };
  for (const auto& f : files) {
    if (!f.given || !*f.given) continue;
    DWORD rc = PlaceDriverFile(f.given, dwFileCopyFlags, f.bare);
    if (rc != ERROR_SUCCESS) return Fail(rc);
  }
  for (const auto& d : dependents) {
    std::u16string bare;
    DWORD rc = PlaceDriverFile(d, dwFileCopyFlags, &bare);
    if (rc != ERROR_SUCCESS) return Fail(rc);
    r.dependentFiles.push_back(bare);
  }
  r.monitor = info.pMonitorName ? info.pMonitorName : u"";
  r.datatype = info.pDefaultDataType ? info.pDefaultDataType : u"";
  // A driver installed again replaces its record (every value is written anew) and keeps the
  // spelling of its name; its printers keep using it.
  DriverRecord old;
  bool replaced = ReadDriver(r.name, &old);
  if (replaced) r.name = old.name;
  DWORD rc = WriteDriver(r);
  if (rc == ERROR_SUCCESS && replaced) *upgraded = r.name;
  return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
}

}  // namespace

extern "C" BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  return AddPrinterDriverExW(pName, Level, pDriverInfo, APD_COPY_NEW_FILES);
}

extern "C" BOOL WINAPI DeletePrinterDriverW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName) {
  if (!IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  const Environment* env = FindEnvironment(pEnvironment);
  if (!env) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (!pDriverName) return Fail(ERROR_INVALID_PARAMETER);
  if (!CallerIsAdministrator()) return Fail(ERROR_ACCESS_DENIED);
  SpoolerLock lock(true);
  DriverRecord r;
  if (!IsThisEnvironment(env) || !ReadDriver(pDriverName, &r)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  for (const auto& name : PrinterNames()) {
    PrinterRecord p;
    if (ReadPrinter(name, &p) && EqualsNoCase(p.driver, r.name)) return Fail(ERROR_PRINTER_DRIVER_IN_USE);
  }
  // The files stay in the driver folder, as DeletePrinterDriverW leaves them on Windows.
  DWORD rc = RemoveDriver(r.name);
  return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
}

extern "C" BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                         DWORD cbBuf, LPDWORD pcbNeeded) {
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  if (Level < 1 || Level > 3) return Fail(ERROR_INVALID_LEVEL);
  const Environment* env = FindEnvironment(pEnvironment);
  if (!env) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (!MayRead(*h)) return Fail(ERROR_ACCESS_DENIED);
  DriverRecord r;
  {
    SpoolerLock lock(false);
    PrinterRecord p;
    if (!ReadPrinter(h->printer(), &p)) return Fail(ERROR_PRINTER_DELETED);
    if (!IsThisEnvironment(env) || !ReadDriver(p.driver, &r)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  }
  size_t fixed = Level == 1 ? sizeof(DRIVER_INFO_1W) : Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W);
  return PackInto(pDriverInfo, cbBuf, pcbNeeded, fixed, [&](Packer& p) {
    if (Level == 1) {
      DRIVER_INFO_1W i{};
      i.pName = p.String(r.name);
      p.Record(0, i);
      return;
    }
    DRIVER_INFO_3W i{};
    i.cVersion = r.version;
    i.pName = p.String(r.name);
    i.pEnvironment = p.String(kEnvironment);
    i.pDriverPath = p.String(FullPath(r.driverFile));
    i.pDataFile = p.String(FullPath(r.dataFile));
    i.pConfigFile = p.String(FullPath(r.configFile));
    if (Level == 2) {
      DRIVER_INFO_2W two;
      memcpy(&two, &i, sizeof two);
      p.Record(0, two);
      return;
    }
    i.pHelpFile = p.String(FullPath(r.helpFile));
    std::vector<std::u16string> deps;
    for (const auto& d : r.dependentFiles) deps.push_back(FullPath(d));
    i.pDependentFiles = p.MultiString(deps);
    i.pMonitorName = p.String(r.monitor);
    i.pDefaultDataType = p.String(r.datatype);
    p.Record(0, i);
  });
}

extern "C" BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                                  DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  const Environment* env = FindEnvironment(pEnvironment);
  if (!env) return Fail(ERROR_INVALID_ENVIRONMENT);
  std::u16string dir = std::u16string(u"C:\\Windows\\System32\\spool\\drivers\\") + env->folder;
  if (IsThisEnvironment(env)) MakeFolder(kDriverFilesDirectory);
  DWORD needed = static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR));
  *pcbNeeded = needed;
  if (!pDriverDirectory || cbBuf < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(pDriverDirectory, dir.c_str(), needed);
  return TRUE;
}
