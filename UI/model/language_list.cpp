// The user-interface language list and the language table of the resource libraries.
#include "model/language_list.h"

#include "model/text_routines.h"

// Row order is the order of the search; each language's ids sit 1000 ids further per row in a
// library that keeps its languages side by side.
const LanguageTableEntry kLanguageTable[kLanguageTableRows] = {
    {{'E', 'N', 'U', 0}, 1033, 0},     {{'J', 'P', 'N', 0}, 1041, 1000},
    {{'D', 'A', 'N', 0}, 1030, 2000},  {{'N', 'L', 'D', 0}, 1043, 3000},
    {{'E', 'N', 'G', 0}, 2057, 4000},  {{'F', 'I', 'N', 0}, 1035, 5000},
    {{'F', 'R', 'A', 0}, 1036, 6000},  {{'D', 'E', 'U', 0}, 1031, 7000},
    {{'E', 'L', 'L', 0}, 1032, 8000},  {{'H', 'E', 'B', 0}, 1037, 9000},
    {{'I', 'T', 'A', 0}, 1040, 10000}, {{'N', 'O', 'R', 0}, 1044, 11000},
    {{'P', 'T', 'G', 0}, 2070, 12000}, {{'E', 'S', 'P', 0}, 1034, 13000},
    {{'S', 'V', 'E', 0}, 1053, 14000}, {{'T', 'R', 'K', 0}, 1055, 15000},
    {{'B', 'U', 'L', 0}, 1026, 16000}, {{'C', 'S', 'Y', 0}, 1029, 17000},
    {{'H', 'U', 'N', 0}, 1038, 18000}, {{'P', 'L', 'K', 0}, 1045, 19000},
    {{'R', 'U', 'S', 0}, 1049, 20000}, {{'U', 'K', 'R', 0}, 1058, 21000},
    {{'C', 'H', 'N', 0}, 2052, 22000}, {{'C', 'H', 'T', 0}, 1028, 23000},
    {{'K', 'O', 'R', 0}, 1042, 24000},
};

namespace {

// Registry key paths are bounded by the registry itself; a library name that does not fit gets
// no subkey lookup.
constexpr int kKeyPathCapacity = 1024;

LCID LanguageLocale(int langId) { return MAKELCID(static_cast<LANGID>(langId), SORT_DEFAULT); }

// Reads a 4-byte value of `key`; the low 16 bits are the answer.
BOOL ReadLanguageValue(HKEY key, LPCWSTR valueName, int* langId) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueExW(key, valueName, NULL, NULL, reinterpret_cast<LPBYTE>(&value), &size) !=
      ERROR_SUCCESS)
    return FALSE;
  *langId = static_cast<int>(value & 0xFFFF);
  return TRUE;
}

// The offset subkey of a library: the language key, a backslash and the library's name.
BOOL BuildOffsetKeyPath(LPCWSTR libraryName, WCHAR (&path)[kKeyPathCapacity]) {
  int length = 0;
  for (LPCWSTR p = KELV_LANGUAGE_KEY; *p; ++p) path[length++] = *p;
  path[length++] = '\\';
  for (LPCWSTR p = libraryName; *p; ++p) {
    if (length >= kKeyPathCapacity - 1) return FALSE;
    path[length++] = *p;
  }
  path[length] = 0;
  return TRUE;
}

BOOL ReadOffsetFromRegistry(int langId, LPCWSTR libraryName, WORD* offset) {
  if (libraryName == NULL || libraryName[0] == 0) return FALSE;
  WCHAR path[kKeyPathCapacity];
  if (!BuildOffsetKeyPath(libraryName, path)) return FALSE;
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  const int candidates[2] = {langId, PrimaryLanguageId(langId)};
  BOOL found = FALSE;
  for (int candidate : candidates) {
    WCHAR valueName[INT_TEXT_CCH];
    IntToText(candidate, valueName);
    int value = 0;
    if (ReadLanguageValue(key, valueName, &value)) {
      *offset = static_cast<WORD>(value);
      found = TRUE;
      break;
    }
  }
  RegCloseKey(key);
  return found;
}

BOOL FindTableOffset(int langId, WORD* offset) {
  for (const LanguageTableEntry& row : kLanguageTable) {
    if (row.langId == langId) {
      *offset = row.stringOffset;
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

int GetLanguageAbbreviation(int langId, LPWSTR abbreviation, int capacity) {
  if (abbreviation == NULL || capacity <= 0) return 0;
  abbreviation[0] = 0;
  int written = GetLocaleInfoW(LanguageLocale(langId), LOCALE_SABBREVLANGNAME, abbreviation,
                               capacity);
  if (written <= 0) {
    abbreviation[0] = 0;
    return 0;
  }
  return written - 1;  // the count includes the terminating NUL
}

BOOL IsLanguageKnown(int langId) {
  WCHAR abbreviation[16];
  return GetLanguageAbbreviation(langId, abbreviation, 16) > 0;
}

int GetUiLanguageList(int (&list)[kUiLanguageListSize]) {
  int count = 0;
  auto addKnown = [&](int langId) {
    if (count < kUiLanguageListMax - 1 && IsLanguageKnown(langId)) list[count++] = langId;
  };

  int preferred = 0;
  int fallback = 0;
  BOOL havePreferred = FALSE;
  BOOL haveFallback = FALSE;
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, KELV_LANGUAGE_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    havePreferred = ReadLanguageValue(key, TEXT("LanguageID"), &preferred);
    haveFallback = ReadLanguageValue(key, TEXT("DefaultLanguageID"), &fallback);
    RegCloseKey(key);
  }

  if (havePreferred) {
    addKnown(preferred);
    addKnown(PrimaryLanguageId(preferred));
  }
  const int user = LANGIDFROMLCID(GetUserDefaultLCID());
  addKnown(user);
  addKnown(PrimaryLanguageId(user));
  if (haveFallback) addKnown(fallback);

  list[count++] = kLanguageIdEnglishUS;
  list[count] = kUiLanguageListEnd;
  return count;
}

WORD GetLanguageStringOffset(int langId, LPCWSTR libraryName) {
  WORD offset = 0;
  if (ReadOffsetFromRegistry(langId, libraryName, &offset)) return offset;
  if (FindTableOffset(langId, &offset)) return offset;
  if (FindTableOffset(PrimaryLanguageId(langId), &offset)) return offset;
  return 0;
}
