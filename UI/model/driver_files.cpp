// The files installed with the printer driver: driver records from the spooler, the help and data
// files, and the capability and version files among the dependent files.
#include "model/driver_files.h"

#include "model/data_file.h"

namespace {

const WCHAR kCapExtension[] = TEXT("CAP");
const WCHAR kVerExtension[] = TEXT("VER");
const WCHAR kDependentFilesValue[] = TEXT("Dependent Files");
const WCHAR kSpool32[] = TEXT("SPOOL32.EXE");

// The driver keys of the spooler, by system: Windows NT 4 keeps version-2 drivers, later systems
// version-3 drivers of their own processor environment.
const WCHAR kDriversKeyNt4[] =
    TEXT("System\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-2");
const WCHAR kDriversKeyX86[] =
    TEXT("System\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3");
const WCHAR kDriversKeyX64[] =
    TEXT("System\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3");

// Key paths are built in a buffer of this size: the longest prefix, a backslash and a driver
// name of up to 260 characters.
const int kDriverKeyCch = 128 + 1 + MAX_PATH + 1;

WCHAR g_helpFile[DRIVER_HELP_FILE_CCH];

WCHAR AsciiUpper(WCHAR c) { return (c >= TEXT('a') && c <= TEXT('z')) ? static_cast<WCHAR>(c - 32) : c; }

// TRUE when name is longer than 4 characters and ends in a dot and the three letters of
// `extension` (upper case), in any case.
BOOL HasExtension(LPCWSTR name, int length, LPCWSTR extension) {
  if (length <= 4 || name[length - 4] != TEXT('.')) return FALSE;
  for (int i = 0; i < 3; ++i) {
    if (AsciiUpper(name[length - 3 + i]) != extension[i]) return FALSE;
  }
  return TRUE;
}

// Length of the text at `text` when it ends before `end`, else -1.
int BoundedLength(LPCWSTR text, LPCWSTR end) {
  for (LPCWSTR p = text; p < end; ++p) {
    if (*p == 0) return static_cast<int>(p - text);
  }
  return -1;
}

// Walks a list of NUL-terminated names that ends in an empty name (or at `end`) and copies the
// first one with the extension into path, through `place` (which may refuse a name). 1 when a
// name was taken.
template <typename Place>
int TakeFirstWithExtension(LPCWSTR list, LPCWSTR end, LPCWSTR extension, Place place) {
  if (list == NULL) return 0;
  for (LPCWSTR name = list; name < end && *name != 0;) {
    int length = BoundedLength(name, end);
    if (length < 0) return 0;
    if (HasExtension(name, length, extension) && place(name, length)) return 1;
    name += length + 1;
  }
  return 0;
}

int FindDependentFile(HANDLE hPrinter, LPCWSTR extension, LPWSTR path, DWORD cchPath) {
  if (path == NULL || cchPath == 0) return 0;
  LPBYTE block = GetPrinterDriverInfo(hPrinter, 3);
  if (block == NULL) return 0;
  const DRIVER_INFO_3W* info = reinterpret_cast<const DRIVER_INFO_3W*>(block);
  // The spooler packs the strings into the same block; the walk never leaves it.
  LPCWSTR end = reinterpret_cast<LPCWSTR>(block + (GlobalSize(block) & ~static_cast<SIZE_T>(1)));
  LPCWSTR list = info->pDependentFiles;
  if (list != NULL && (reinterpret_cast<const BYTE*>(list) < block || list >= end)) list = NULL;
  int found = TakeFirstWithExtension(list, end, extension, [&](LPCWSTR name, int length) {
    if (static_cast<DWORD>(length) >= cchPath) return FALSE;
    lstrcpynW(path, name, length + 1);
    return TRUE;
  });
  GlobalFree(block);
  return found;
}

BOOL CopyBounded(LPCWSTR text, LPWSTR out, DWORD cchOut) {
  if (text == NULL) return FALSE;
  DWORD length = static_cast<DWORD>(lstrlenW(text));
  if (length >= cchOut) return FALSE;
  lstrcpynW(out, text, static_cast<int>(cchOut));
  return TRUE;
}

// The driver key of this system: the processor environment is the one this library was built
// for, since the spooler loads only drivers of its own environment.
LPCWSTR DriversKeyPrefix(void) {
  if ((GetWindowsVersion() & 0xFF) == 4) return kDriversKeyNt4;
#if defined(_M_IX86) || defined(__i386__)
  return kDriversKeyX86;
#else
  return kDriversKeyX64;
#endif
}

}  // namespace

DWORD GetWindowsVersion(void) {
  DWORD version = GetVersion();
  const DWORD major = version & 0xFF;
  const DWORD minor = (version >> 8) & 0xFF;
  if (major == 3 && minor >= 10 && minor <= 94) {
    WCHAR path[MAX_PATH + 16];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      if (path[length - 1] != TEXT('\\')) path[length++] = TEXT('\\');
      lstrcpynW(path + length, kSpool32, 16);
      if (FileExists(path)) version = (version & 0xFFFF0000u) | 0x5F03u;
    }
  }
  return version;
}

LPBYTE GetPrinterDriverInfo(HANDLE hPrinter, DWORD level) {
  DWORD needed = 0;
  if (GetPrinterDriverW(hPrinter, NULL, level, NULL, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) {
    return NULL;
  }
  LPBYTE block = static_cast<LPBYTE>(GlobalAlloc(GPTR, needed));
  if (block == NULL) return NULL;
  DWORD second = 0;
  if (!GetPrinterDriverW(hPrinter, NULL, level, block, needed, &second)) {
    GlobalFree(block);
    return NULL;
  }
  return block;
}

LPCWSTR GetDriverHelpFile(HANDLE hPrinter) {
  g_helpFile[0] = 0;
  LPBYTE block = GetPrinterDriverInfo(hPrinter, 3);
  if (block == NULL) return g_helpFile;
  const DRIVER_INFO_3W* info = reinterpret_cast<const DRIVER_INFO_3W*>(block);
  if (!CopyBounded(info->pHelpFile, g_helpFile, DRIVER_HELP_FILE_CCH)) g_helpFile[0] = 0;
  GlobalFree(block);
  return g_helpFile;
}

int FindDriverCapFile(HANDLE hPrinter, LPWSTR path, DWORD cchPath) {
  return FindDependentFile(hPrinter, kCapExtension, path, cchPath);
}

int FindDriverVerFile(HANDLE hPrinter, LPWSTR path, DWORD cchPath) {
  return FindDependentFile(hPrinter, kVerExtension, path, cchPath);
}

int FindCapFileByDriverName(LPCWSTR driverName, LPWSTR path, DWORD cchPath) {
  if (driverName == NULL || driverName[0] == 0 || path == NULL || cchPath == 0) return 0;
  WCHAR keyPath[kDriverKeyCch];
  LPCWSTR prefix = DriversKeyPrefix();
  const int prefixLength = lstrlenW(prefix);
  const int nameLength = lstrlenW(driverName);
  if (prefixLength + 1 + nameLength >= kDriverKeyCch) return 0;
  lstrcpynW(keyPath, prefix, kDriverKeyCch);
  keyPath[prefixLength] = TEXT('\\');
  lstrcpynW(keyPath + prefixLength + 1, driverName, kDriverKeyCch - prefixLength - 1);

  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  // Two more characters than the value may fill, so that the list always ends in an empty name
  // even when the stored value does not.
  HLOCAL memory = LocalAlloc(LPTR, DEPENDENT_FILES_BYTES + 2 * sizeof(WCHAR));
  if (memory == NULL) {
    RegCloseKey(key);
    return 0;
  }
  LPWSTR list = static_cast<LPWSTR>(memory);
  DWORD size = DEPENDENT_FILES_BYTES;
  DWORD type = 0;
  LSTATUS status = RegQueryValueExW(key, kDependentFilesValue, NULL, &type,
                                    reinterpret_cast<LPBYTE>(list), &size);
  RegCloseKey(key);
  int found = 0;
  if (status == ERROR_SUCCESS && size <= DEPENDENT_FILES_BYTES) {
    const DWORD units = size / sizeof(WCHAR);
    list[units] = 0;
    list[units + 1] = 0;
    found = TakeFirstWithExtension(list, list + units + 2, kCapExtension,
                                   [&](LPCWSTR name, int) {
                                     return PathInDriverFolder(name, path, cchPath) != 0;
                                   });
  }
  LocalFree(memory);
  return found;
}

int FileExists(LPCWSTR path) {
  if (path == NULL || path[0] == 0) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            NULL);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

void GetDriverDataFile(HANDLE hPrinter, LPWSTR path, DWORD cchPath) {
  if (path == NULL || cchPath == 0) return;
  path[0] = 0;
  // The record and its strings in a fixed buffer, aligned for the record's pointers.
  ULONG64 buffer[DRIVER_DATA_FILE_INFO_BYTES / sizeof(ULONG64)];
  DWORD needed = 0;
  if (!GetPrinterDriverW(hPrinter, NULL, 2, reinterpret_cast<LPBYTE>(buffer), sizeof(buffer),
                         &needed)) {
    return;
  }
  const DRIVER_INFO_2W* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer);
  if (!CopyBounded(info->pDataFile, path, cchPath)) path[0] = 0;
}

BOOL IsBareFileName(LPCWSTR name) {
  if (name == NULL || name[0] == 0) return FALSE;
  BOOL onlyDots = TRUE;
  for (LPCWSTR p = name; *p; ++p) {
    if (*p == TEXT('\\') || *p == TEXT('/') || *p == TEXT(':')) return FALSE;
    if (*p != TEXT('.')) onlyDots = FALSE;
  }
  return !onlyDots;
}

DWORD PathInDriverFolder(LPCWSTR name, LPWSTR out, DWORD cchOut) {
  if (out == NULL || cchOut == 0) return 0;
  out[0] = 0;
  if (!IsBareFileName(name)) return 0;
  WCHAR folder[MAX_PATH];
  DWORD folderLength = GetDataFileFolder(folder, MAX_PATH);
  DWORD nameLength = static_cast<DWORD>(lstrlenW(name));
  if (folderLength == 0 || folderLength + nameLength >= cchOut) return 0;
  lstrcpynW(out, folder, static_cast<int>(cchOut));
  lstrcpynW(out + folderLength, name, static_cast<int>(cchOut - folderLength));
  return folderLength + nameLength;
}
