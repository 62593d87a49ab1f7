// The version text of the driver package from the version file.
#include "model/driver_version.h"

namespace {

const WCHAR kVersionSection[] = TEXT("Version");
const WCHAR kDriverVerKey[] = TEXT("DriverVer");
const WCHAR kInternalVerKey[] = TEXT("InternalVer");

// "DriverVer" starts with the date (mm/dd/yyyy) and a comma; the version follows.
const int kDateAndComma = 11;
// The internal version's tail is appended only when it is at most this long.
const int kInternalTailMax = 502;

// Appends characters [from, to) of source to text (cchText characters), cut to fit.
void AppendRange(LPWSTR text, DWORD cchText, LPCWSTR source, int from, int to) {
  DWORD length = static_cast<DWORD>(lstrlenW(text));
  for (int i = from; i < to && length + 1 < cchText; ++i) text[length++] = source[i];
  text[length] = 0;
}

}  // namespace

void ReadDriverVersion(LPCWSTR verFile, LPWSTR text, DWORD cchText) {
  if (verFile == NULL || verFile[0] == 0 || text == NULL || cchText == 0) return;

  WCHAR driverVer[DRIVER_VER_CCH];
  int length = static_cast<int>(GetPrivateProfileStringW(kVersionSection, kDriverVerKey,
                                                         TEXT(""), driverVer, DRIVER_VER_CCH,
                                                         verFile));
  if (length <= 0) return;
  // Drop the last component: ".n" or ".nn".
  if (length >= 2 && driverVer[length - 2] == TEXT('.')) {
    length -= 2;
  } else {
    length = length >= 3 ? length - 3 : 0;
  }
  text[0] = 0;
  AppendRange(text, cchText, driverVer, kDateAndComma, length);

  WCHAR internalVer[INTERNAL_VER_CCH];
  const int internalLength = static_cast<int>(GetPrivateProfileStringW(
      kVersionSection, kInternalVerKey, TEXT(""), internalVer, INTERNAL_VER_CCH, verFile));
  BOOL quoted = FALSE;
  int hyphens = 0;
  for (int i = 0; i < internalLength; ++i) {
    if (internalVer[i] == TEXT('"')) {
      quoted = !quoted;
      continue;
    }
    if (quoted || internalVer[i] != TEXT('-') || ++hyphens < 2) continue;
    if (internalLength - (i + 1) > kInternalTailMax) return;
    int start = i + 1;
    int end = internalLength;
    // A quoted tail: both quotes go.
    if (internalVer[start] == TEXT('"')) {
      ++start;
      --end;
    }
    AppendRange(text, cchText, internalVer, start, end);
    return;
  }
}
