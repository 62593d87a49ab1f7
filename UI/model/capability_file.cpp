// Lookups in the capability file: the model's section, the add-on library names, the job
// compression and the web addresses of the pages.
#include "model/capability_file.h"

#include "model/driver_files.h"

namespace {

const WCHAR kEmpty[] = TEXT("");

WCHAR AsciiLower(WCHAR c) { return (c >= TEXT('A') && c <= TEXT('Z')) ? static_cast<WCHAR>(c + 32) : c; }

// TRUE when text starts with prefix (lower case), in any case.
BOOL StartsWithNoCase(LPCWSTR text, LPCWSTR prefix) {
  for (; *prefix; ++prefix, ++text) {
    if (AsciiLower(*text) != *prefix) return FALSE;
  }
  return TRUE;
}

int HexDigit(WCHAR c) {
  if (c >= TEXT('0') && c <= TEXT('9')) return c - TEXT('0');
  if (c >= TEXT('A') && c <= TEXT('F')) return c - TEXT('A') + 10;
  if (c >= TEXT('a') && c <= TEXT('f')) return c - TEXT('a') + 10;
  return -1;
}

// One add-on name of the printer's model section, placed in the library's folder.
void GetAddOnPath(HANDLE hPrinter, LPCWSTR modelName, LPCWSTR key, LPWSTR path, DWORD cchPath) {
  if (path == NULL || cchPath == 0) return;
  path[0] = 0;
  WCHAR name[CAP_VALUE_CCH];
  if (ReadPrinterCapabilityString(hPrinter, modelName, CAP_SECTION_CCH, key, name,
                                  CAP_VALUE_CCH) == 0) {
    return;
  }
  // An add-on is code: it is loaded only by its full path in the driver's folder, so a name with
  // a folder of its own gives no path at all.
  PathInDriverFolder(name, path, cchPath);
}

}  // namespace

DWORD ReadCapabilityString(LPCWSTR capFile, LPCWSTR modelName, DWORD sectionCch, LPCWSTR key,
                           LPWSTR out, DWORD cchOut) {
  if (out == NULL || cchOut == 0) return 0;
  out[0] = 0;
  // A NULL name would make the profile functions list names instead of reading a value, and an
  // empty file name would read a file of the Windows folder.
  if (capFile == NULL || capFile[0] == 0 || modelName == NULL || modelName[0] == 0 ||
      key == NULL || key[0] == 0 || sectionCch < 2) {
    return 0;
  }
  WCHAR section[CAP_CCM_SECTION_CCH];
  if (sectionCch > CAP_CCM_SECTION_CCH) sectionCch = CAP_CCM_SECTION_CCH;
  if (GetPrivateProfileStringW(CAP_SECTION_CAPABILITY, modelName, kEmpty, section, sectionCch,
                               capFile) == 0) {
    return 0;
  }
  return GetPrivateProfileStringW(section, key, kEmpty, out, cchOut, capFile);
}

DWORD ReadPrinterCapabilityString(HANDLE hPrinter, LPCWSTR modelName, DWORD sectionCch,
                                  LPCWSTR key, LPWSTR out, DWORD cchOut) {
  if (out == NULL || cchOut == 0) return 0;
  out[0] = 0;
  WCHAR capFile[MAX_PATH];
  if (!FindDriverCapFile(hPrinter, capFile, MAX_PATH)) return 0;
  return ReadCapabilityString(capFile, modelName, sectionCch, key, out, cchOut);
}

BOOL IsWebUrl(LPCWSTR text) {
  if (text == NULL) return FALSE;
  if (StartsWithNoCase(text, TEXT("http://"))) return text[7] != 0;
  if (StartsWithNoCase(text, TEXT("https://"))) return text[8] != 0;
  return FALSE;
}

DWORD ReadCapabilityUrl(HANDLE hPrinter, LPCWSTR modelName, DWORD sectionCch, LPCWSTR key,
                        LPWSTR out, DWORD cchOut) {
  DWORD length = ReadPrinterCapabilityString(hPrinter, modelName, sectionCch, key, out, cchOut);
  if (length == 0) return 0;
  // Any other scheme (file:, javascript:, a program path) would make the shell run or open
  // something that is not a web page.
  if (!IsWebUrl(out)) {
    out[0] = 0;
    return 0;
  }
  return length;
}

void GetJobInfoWatermarkDll(HANDLE hPrinter, LPCWSTR modelName, LPWSTR path, DWORD cchPath) {
  GetAddOnPath(hPrinter, modelName, CAP_KEY_JOB_INFO_WMK, path, cchPath);
}

void GetUserAuthEfiDll(HANDLE hPrinter, LPCWSTR modelName, LPWSTR path, DWORD cchPath) {
  GetAddOnPath(hPrinter, modelName, CAP_KEY_EFI_USER_AUTH, path, cchPath);
}

void GetUserAuthDll(HANDLE hPrinter, LPCWSTR modelName, LPWSTR path, DWORD cchPath) {
  GetAddOnPath(hPrinter, modelName, CAP_KEY_USER_AUTH, path, cchPath);
}

void GetJobInfoDll(HANDLE hPrinter, LPCWSTR modelName, LPWSTR path, DWORD cchPath) {
  GetAddOnPath(hPrinter, modelName, CAP_KEY_JOB_INFO_DLL, path, cchPath);
}

int GetCapCompression(LPCWSTR driverName) {
  WCHAR capFile[CAP_PATH_CCH];
  if (!FindCapFileByDriverName(driverName, capFile, CAP_PATH_CCH)) return 0;
  WCHAR value[CAP_VALUE_CCH];
  if (ReadCapabilityString(capFile, driverName, CAP_SECTION_CCH, CAP_KEY_COMPRESSION, value,
                           CAP_VALUE_CCH) == 0) {
    return 0;
  }
  LPWSTR cursor = value;
  return static_cast<int>(ParseCapNumber(cursor));
}

DWORD ParseCapNumber(LPWSTR& cursor) {
  DWORD value = 0;
  BOOL hexadecimal = FALSE;
  for (; *cursor != 0 && *cursor != TEXT(' ') && *cursor != TEXT(';'); ++cursor) {
    const WCHAR c = *cursor;
    if (hexadecimal) {
      int digit = HexDigit(c);
      if (digit >= 0) value = value * 16 + static_cast<DWORD>(digit);
      continue;
    }
    if (c == TEXT('0') && (cursor[1] == TEXT('x') || cursor[1] == TEXT('X'))) {
      hexadecimal = TRUE;
      ++cursor;  // past the letter; the loop steps past the digit
      continue;
    }
    if (c >= TEXT('0') && c <= TEXT('9')) value = value * 10 + static_cast<DWORD>(c - TEXT('0'));
  }
  if (*cursor == TEXT(';')) *cursor = 0;
  return value;
}
