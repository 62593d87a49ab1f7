// Colour-matching blocks of the device mode, from the colour-matching files of the printer
// description or from the tables of the CCM info file.
#include "model/color_matching.h"

#include "model/capability_file.h"
#include "model/data_file.h"
#include "model/driver_files.h"
#include "model/model_files.h"
#include "model/text_routines.h"

namespace {

const WCHAR kColorMatchingSection[] = TEXT("COLORMATCHING");
const WCHAR kColorMatchingFileSection[] = TEXT("COLORMATCHING_FILE");
const WCHAR kColorList[] = TEXT("Color");
const WCHAR kGammaList[] = TEXT("Gamma");
const WCHAR kSettingIdKey[] = TEXT("SettingID");
const WCHAR kSettingNameKey[] = TEXT("SettingName");
const WCHAR kBlock1TableKey[] = TEXT("CCMNT");
const WCHAR kBlock2TableKey[] = TEXT("CCMNV");

// The keys of [COLORMATCHING] that name the keywords of block 1 and block 2, by mode.
struct ModeKeys {
  LPCWSTR block1;
  LPCWSTR block2;
};

const ModeKeys kModeKeys[COLOR_MATCH_MODE_COUNT] = {
    {TEXT("Auto_NT"), TEXT("Auto_NV")},
    {TEXT("StdMonitor_NT"), TEXT("StdMonitor_NV")},
    {TEXT("Vivid_NT"), TEXT("Vivid_NV")},
    {TEXT("HighBrightness_NT"), TEXT("HighBrightness_NV")},
    {TEXT("DigitalCamera_NT"), TEXT("DigitalCamera_NV")},
    {TEXT("sRGB_NT"), TEXT("sRGB_NV")},
};

// The keywords a mode key may name, as they are written as keys of [COLORMATCHING_FILE].
const LPCWSTR kKeywords[] = {
    TEXT("DigitalCamera"), TEXT("Light"), TEXT("Natural"), TEXT("sRGB"), TEXT("Vivid"),
};

// Keys are a name and a decimal number: at most 11 characters, a sign, ten digits and the end.
const int kKeyCch = 24;

// A path in the library's folder of a name read with COLOR_MATCH_VALUE_CCH characters.
const int kPathCch = MAX_PATH + COLOR_MATCH_VALUE_CCH;

// Setting numbers of the positions of the two lists, as the Image page listed them. Written
// without a lock: only the thread of an open sheet fills and reads it.
SHORT g_settingNumbers[COLOR_SETTING_TABLE_ENTRIES];

// The device mode's model name, which may lack its end.
const int kModelNameCch = sizeof(PrivateDevmode::ModelName) / sizeof(WCHAR);

void CopyModelName(const PrivateDevmode* privateDevmode, LPWSTR out) {
  CopyMemory(out, privateDevmode->ModelName, sizeof(privateDevmode->ModelName));
  out[kModelNameCch] = 0;
}

WCHAR AsciiLower(WCHAR c) { return (c >= TEXT('A') && c <= TEXT('Z')) ? static_cast<WCHAR>(c + 32) : c; }

// The keyword a mode key's value names: the first letter in it that begins a keyword decides,
// and the letters after it must spell the rest of that keyword (any case). Other letters before
// it are passed over; ';' or the end before such a letter, or a misspelt keyword, gives NULL.
LPCWSTR ResolveKeyword(LPCWSTR value) {
  for (LPCWSTR p = value; *p != 0 && *p != TEXT(';'); ++p) {
    for (LPCWSTR keyword : kKeywords) {
      if (AsciiLower(*p) != AsciiLower(keyword[0])) continue;
      for (int i = 1; keyword[i] != 0; ++i) {
        if (AsciiLower(p[i]) != AsciiLower(keyword[i])) return NULL;
      }
      return keyword;
    }
  }
  return NULL;
}

// `prefix` followed by `number` in decimal.
void BuildKey(LPCWSTR prefix, LONG number, LPWSTR key) {
  lstrcpynW(key, prefix, kKeyCch - INT_TEXT_CCH);
  IntToText(number, key + lstrlenW(key));
}

int HexDigit(WCHAR c) {
  if (c >= TEXT('0') && c <= TEXT('9')) return c - TEXT('0');
  if (c >= TEXT('A') && c <= TEXT('F')) return c - TEXT('A') + 10;
  if (c >= TEXT('a') && c <= TEXT('f')) return c - TEXT('a') + 10;
  return -1;
}

// Hexadecimal text, two digits per byte, into data. The number of bytes, or -1 when the text is
// empty, has a character that is not a hexadecimal digit or an odd number of digits, or holds
// more bytes than a block takes with its check byte.
int DecodeHex(LPCWSTR text, BYTE* data) {
  int count = 0;
  for (LPCWSTR p = text; *p != 0; p += 2) {
    const int high = HexDigit(p[0]);
    const int low = p[1] != 0 ? HexDigit(p[1]) : -1;
    if (high < 0 || low < 0 || count == COLOR_MATCH_MAX_DATA) return -1;
    data[count++] = static_cast<BYTE>(high * 16 + low);
  }
  return count > 0 ? count : -1;
}

void ClearBlock(BYTE* block, WORD* length) {
  ZeroMemory(block, COLOR_MATCH_BLOCK_BYTES);
  *length = 0;
}

// The data bytes, their check byte, and zeros for the rest of the block.
void StoreBlock(const BYTE* data, int count, BYTE* block, WORD* length) {
  ClearBlock(block, length);
  if (count <= 0 || count > COLOR_MATCH_MAX_DATA) return;
  BYTE sum = 0;
  for (int i = 0; i < count; ++i) sum = static_cast<BYTE>(sum + data[i]);
  CopyMemory(block, data, static_cast<SIZE_T>(count));
  block[count] = static_cast<BYTE>(COLOR_MATCH_CHECK_SUM - sum);
  *length = static_cast<WORD>(count);
}

// One block from a colour-matching file of the library's folder.
void FillBlockFromFile(LPCWSTR name, BYTE* block, WORD* length) {
  ClearBlock(block, length);
  WCHAR path[kPathCch];
  if (PathInDriverFolder(name, path, kPathCch) == 0) return;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  // One byte more than a block takes, to tell a file that fits from one that does not.
  BYTE data[COLOR_MATCH_BLOCK_BYTES];
  DWORD total = 0;
  BOOL ok = TRUE;
  while (total < sizeof(data)) {
    DWORD read = 0;
    if (!ReadFile(file, data + total, static_cast<DWORD>(sizeof(data)) - total, &read, NULL)) {
      ok = FALSE;
      break;
    }
    if (read == 0) break;
    total += read;
  }
  CloseHandle(file);
  if (!ok || total > COLOR_MATCH_MAX_DATA) return;
  StoreBlock(data, static_cast<int>(total), block, length);
}

// One block from a table key of the CCM info file; FALSE (and the block cleared) when the value
// is empty or invalid.
BOOL FillBlockFromTable(LPCWSTR ccmFile, LPCWSTR list, LPCWSTR prefix, SHORT settingId,
                        BYTE* block, WORD* length) {
  WCHAR key[kKeyCch];
  BuildKey(prefix, settingId, key);
  WCHAR value[COLOR_MATCH_VALUE_CCH];
  GetPrivateProfileStringW(list, key, TEXT(""), value, COLOR_MATCH_VALUE_CCH, ccmFile);
  BYTE data[COLOR_MATCH_MAX_DATA];
  const int count = DecodeHex(value, data);
  if (count < 0) {
    ClearBlock(block, length);
    return FALSE;
  }
  StoreBlock(data, count, block, length);
  return TRUE;
}

// The CCM info file named by a capability file, or the folder alone.
DWORD CcmInfoFileFrom(LPCWSTR capFile, LPCWSTR modelName, LPWSTR path, DWORD cchPath) {
  if (path == NULL || cchPath == 0) return 0;
  WCHAR name[CAP_VALUE_CCH];
  DWORD nameLength = 0;
  if (capFile != NULL) {
    nameLength = ReadCapabilityString(capFile, modelName, CAP_CCM_SECTION_CCH,
                                      CAP_KEY_CCM_INFO_FILE, name, CAP_VALUE_CCH);
  }
  if (nameLength != 0 && PathInDriverFolder(name, path, cchPath) != 0) return nameLength;
  GetDataFileFolder(path, cchPath);
  return 0;
}

int GetSettingName(HANDLE hPrinter, LPCWSTR modelName, LPCWSTR list, int tableBase,
                   int position, LPWSTR name, DWORD cchName) {
  if (name == NULL || cchName == 0) return 0;
  if (position < 0 || position >= COLOR_SETTING_POSITIONS) return 0;
  WCHAR ccmFile[CAP_PATH_CCH];
  if (GetCcmInfoFile(hPrinter, modelName, ccmFile, CAP_PATH_CCH) == 0) return 0;
  WCHAR key[kKeyCch];
  BuildKey(kSettingIdKey, position, key);
  const INT number = static_cast<INT>(GetPrivateProfileIntW(list, key, -1, ccmFile));
  // The number goes into a 16-bit device-mode field (ColorSettingId): anything else is no
  // setting number.
  if (number < 0 || number > 0x7FFF) return 0;
  g_settingNumbers[tableBase + position] = static_cast<SHORT>(number);
  BuildKey(kSettingNameKey, number, key);
  GetPrivateProfileStringW(list, key, TEXT(""), name, cchName, ccmFile);
  return 1;
}

}  // namespace

void GetColorMatchingFiles(LPCWSTR modelName, int mode, LPWSTR file1, LPWSTR file2,
                           DWORD cchFile) {
  if (mode < 0 || mode >= COLOR_MATCH_MODE_COUNT || modelName == NULL || modelName[0] == 0 ||
      cchFile == 0) {
    return;
  }
  WCHAR defaultFile[DATA_FILE_PATH_CCH];
  WCHAR customFile[DATA_FILE_PATH_CCH];
  const BOOL hasDefault = GetDataFileString(modelName, DATA_FILE_DEFAULT_FILE, defaultFile,
                                            DATA_FILE_PATH_CCH, TRUE) != 0;
  const BOOL hasCustom = GetDataFileString(modelName, DATA_FILE_CUSTOM_FILE, customFile,
                                           DATA_FILE_PATH_CCH, TRUE) != 0;
  LPCWSTR defaultPath = hasDefault ? defaultFile : NULL;
  LPCWSTR customPath = hasCustom ? customFile : NULL;

  const LPCWSTR keys[2] = {kModeKeys[mode].block1, kModeKeys[mode].block2};
  LPWSTR files[2] = {file1, file2};
  for (int i = 0; i < 2; ++i) {
    if (files[i] == NULL) continue;
    WCHAR value[COLOR_MATCH_VALUE_CCH];
    ReadModelText(kColorMatchingSection, keys[i], NULL, value, COLOR_MATCH_VALUE_CCH,
                  defaultPath, customPath);
    LPCWSTR keyword = ResolveKeyword(value);
    if (keyword == NULL) continue;
    ReadModelText(kColorMatchingFileSection, keyword, NULL, files[i], cchFile, defaultPath,
                  customPath);
  }
}

int LoadColorMatchingFiles(PrivateDevmode* privateDevmode) {
  if (privateDevmode == NULL) return 0;
  WCHAR model[kModelNameCch + 1];
  CopyModelName(privateDevmode, model);
  WCHAR name1[COLOR_MATCH_VALUE_CCH] = {0};
  WCHAR name2[COLOR_MATCH_VALUE_CCH] = {0};
  GetColorMatchingFiles(model, privateDevmode->ColorAdjustOpt, name1, name2,
                        COLOR_MATCH_VALUE_CCH);
  FillBlockFromFile(name1, privateDevmode->ColorMatchBlock1, &privateDevmode->ColorMatchLength1);
  FillBlockFromFile(name2, privateDevmode->ColorMatchBlock2, &privateDevmode->ColorMatchLength2);
  return privateDevmode->ColorMatchLength1 != 0 && privateDevmode->ColorMatchLength2 != 0;
}

int LoadColorMatchingTables(PrivateDevmode* privateDevmode) {
  if (privateDevmode == NULL) return 0;
  WCHAR model[kModelNameCch + 1];
  CopyModelName(privateDevmode, model);
  WCHAR ccmFile[CAP_PATH_CCH];
  if (GetCcmInfoFileByDriver(model, ccmFile, CAP_PATH_CCH) == 0) {
    ClearBlock(privateDevmode->ColorMatchBlock1, &privateDevmode->ColorMatchLength1);
    return 0;
  }
  LPCWSTR list =
      privateDevmode->ColorSettingList == COLOR_SETTING_LIST_GAMMA ? kGammaList : kColorList;
  const SHORT settingId = privateDevmode->ColorSettingId;
  if (!FillBlockFromTable(ccmFile, list, kBlock1TableKey, settingId,
                          privateDevmode->ColorMatchBlock1, &privateDevmode->ColorMatchLength1)) {
    return 0;
  }
  return FillBlockFromTable(ccmFile, list, kBlock2TableKey, settingId,
                            privateDevmode->ColorMatchBlock2, &privateDevmode->ColorMatchLength2);
}

DWORD GetCcmInfoFile(HANDLE hPrinter, LPCWSTR modelName, LPWSTR path, DWORD cchPath) {
  WCHAR capFile[MAX_PATH];
  const BOOL found = FindDriverCapFile(hPrinter, capFile, MAX_PATH);
  return CcmInfoFileFrom(found ? capFile : NULL, modelName, path, cchPath);
}

DWORD GetCcmInfoFileByDriver(LPCWSTR driverName, LPWSTR path, DWORD cchPath) {
  WCHAR capFile[CAP_PATH_CCH];
  const BOOL found = FindCapFileByDriverName(driverName, capFile, CAP_PATH_CCH);
  return CcmInfoFileFrom(found ? capFile : NULL, driverName, path, cchPath);
}

int GetColorSettingName(HANDLE hPrinter, LPCWSTR modelName, int position, LPWSTR name,
                        DWORD cchName) {
  return GetSettingName(hPrinter, modelName, kColorList, COLOR_SETTING_COLOR_BASE, position,
                        name, cchName);
}

int GetGammaSettingName(HANDLE hPrinter, LPCWSTR modelName, int position, LPWSTR name,
                        DWORD cchName) {
  return GetSettingName(hPrinter, modelName, kGammaList, 0, position, name, cchName);
}

SHORT GetColorSettingNumber(int entry) {
  if (entry < 0 || entry >= COLOR_SETTING_TABLE_ENTRIES) return -1;
  return g_settingNumbers[entry];
}
