// Print processors: the built-in "winprint" and the ones added with AddPrintProcessorW, kept in the
// registry under the environment's key as Windows keeps them:
//   HKLM\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Print Processors\<name>
//       value "Driver": the library's file name in the print-processor folder
#include <string.h>

#include "kernel/machine.h"
#include "spooler/buffer.h"
#include "spooler/printer_handle.h"
#include "spooler/spooler.h"
#include "spooler/store.h"

namespace platform::spooler {

namespace {

constexpr char16_t kProcessorsKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Print Processors";
constexpr char16_t kDriverValue[] = u"Driver";
constexpr char16_t kBuiltInProcessor[] = u"winprint";
constexpr char16_t kProcessorFolder[] = u"C:\\Windows\\System32\\spool\\prtprocs\\x64";

bool IsLocal(LPCWSTR name) { return !name || !*name; }

bool IsThisEnvironment(LPCWSTR environment) {
  return !environment || !*environment || EqualsNoCase(environment, kEnvironment);
}

std::vector<std::u16string> ProcessorNames() {
  std::vector<std::u16string> names{kBuiltInProcessor};
  Key key;
  if (key.Open(HKEY_LOCAL_MACHINE, kProcessorsKey) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::u16string n(name, length);
    if (!EqualsNoCase(n, kBuiltInProcessor)) names.push_back(n);
  }
  return names;
}

}  // namespace

}  // namespace platform::spooler

using namespace platform;
using namespace platform::spooler;

extern "C" BOOL WINAPI EnumPrintProcessorsW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                            DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (!IsLocal(pName)) return Fail(ERROR_INVALID_NAME);
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!IsThisEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  std::vector<std::u16string> names;
  {
    SpoolerLock lock(false);
    names = ProcessorNames();
  }
  if (!PackInto(pPrintProcessorInfo, cbBuf, pcbNeeded, sizeof(PRINTPROCESSOR_INFO_1W) * names.size(), [&](Packer& p) {
        for (size_t i = 0; i < names.size(); ++i) {
          PRINTPROCESSOR_INFO_1W info{};
          info.pName = p.String(names[i]);
          p.Record(i, info);
        }
      }))
    return FALSE;
  *pcReturned = static_cast<DWORD>(names.size());
  return TRUE;
}

extern "C" BOOL WINAPI AddPrintProcessorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pPathName,
                                          LPWSTR pPrintProcessorName) {
  if (!IsLocal(pName)) return Fail(ERROR_INVALID_NAME);
  if (!IsThisEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (!pPathName || !*pPathName || !pPrintProcessorName || !*pPrintProcessorName) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string file(pPathName);
  std::u16string name(pPrintProcessorName);
  // The library is named by its file name in the folder; a name is one key below the list.
  if (file.find_first_of(u"\\/:") != std::u16string::npos || name.find(u'\\') != std::u16string::npos)
    return Fail(ERROR_INVALID_PARAMETER);
  if (!CallerIsAdministrator()) return Fail(ERROR_ACCESS_DENIED);
  std::u16string full = std::u16string(kProcessorFolder) + u"\\" + file;
  DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return Fail(ERROR_FILE_NOT_FOUND);
  SpoolerLock lock(true);
  for (const auto& known : ProcessorNames())
    if (EqualsNoCase(known, name)) return Fail(ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED);
  Key key;
  LONG rc = key.Create(HKEY_LOCAL_MACHINE, std::u16string(kProcessorsKey) + u"\\" + name);
  if (rc == ERROR_SUCCESS) rc = key.SetString(kDriverValue, file);
  return rc == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(rc));
}

extern "C" BOOL WINAPI GetPrintProcessorDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                   LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  if (!IsLocal(pName)) return Fail(ERROR_INVALID_NAME);
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!IsThisEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  MakeFolder(kProcessorFolder);
  std::u16string dir = kProcessorFolder;
  DWORD needed = static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR));
  *pcbNeeded = needed;
  if (!pPrintProcessorInfo || cbBuf < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(pPrintProcessorInfo, dir.c_str(), needed);
  return TRUE;
}
