// The index file KELV.DAT of the printer description: where it lies and its two lookups.
#include "model/data_file.h"

namespace {

HMODULE g_dataFileModule = NULL;

const WCHAR kGeneralSection[] = TEXT("General");

struct DataFileEntryKey {
  int number;
  LPCWSTR key;
};

const DataFileEntryKey kEntryKeys[] = {
    {DATA_ENTRY_VERSION_INF_FILE, TEXT("VersionINFFile")},
    {DATA_ENTRY_COMMON_VER_INF_DLL, TEXT("CommonVerInfDLL")},
    {DATA_ENTRY_STRING_RES_DLL, TEXT("StringResDLL")},
    {DATA_ENTRY_DIALOG_RES_DLL, TEXT("DialogResDLL")},
    {DATA_ENTRY_HELP_FILE, TEXT("Help File")},
    {DATA_ENTRY_VTSPOOL_DLL, TEXT("VTSPOOL.DLL")},
    {DATA_ENTRY_VTPRINT_INI, TEXT("VTPRINT.INI")},
    {DATA_ENTRY_USER_DEFINE_INFO, TEXT("UserDefineInfo")},
    {DATA_ENTRY_USER_DEF_PAPER_INFO, TEXT("UserDefPaperInfo")},
    {DATA_ENTRY_WATERMARK_INFO, TEXT("WatermarkInfo")},
    {DATA_ENTRY_WATERMARK_DIR, TEXT("WatermarkDir")},
    {DATA_ENTRY_MEDIATYPE_INFO, TEXT("MediatypeInfo")},
    {DATA_ENTRY_CUSTOM_PRINTER_INFO, TEXT("CustomPrinterInfo")},
    {DATA_ENTRY_USERMODE_DRIVER_NAME, TEXT("UsermodeDriverName")},
    {DATA_ENTRY_OPTION_TRAY, TEXT("OptionInf_Tray")},
    {DATA_ENTRY_OPTION_DUPLEX, TEXT("OptionInf_Duplex")},
    {DATA_ENTRY_OPTION_HD, TEXT("OptionInf_HD")},
    {DATA_ENTRY_OPTION_FINISHER, TEXT("OptionInf_Finisher")},
    {DATA_ENTRY_OPTION_RAM, TEXT("OptionInf_RAM")},
    {DATA_ENTRY_OPTION_FLASH, TEXT("OptionInf_Flash")},
};

LPCWSTR FindEntryKey(int number) {
  for (const DataFileEntryKey& entry : kEntryKeys) {
    if (entry.number == number) return entry.key;
  }
  return NULL;
}

}  // namespace

void SetDataFileModule(HMODULE module) { g_dataFileModule = module; }

HMODULE GetDataFileModule(void) { return g_dataFileModule; }

DWORD GetDataFileFolder(LPWSTR folder, DWORD cchFolder) {
  if (folder == NULL || cchFolder == 0) return 0;
  folder[0] = 0;
  WCHAR path[MAX_PATH];
  DWORD length = 0;
  if (g_dataFileModule != NULL) {
    length = GetModuleFileNameW(g_dataFileModule, path, MAX_PATH);
    // A path that filled the buffer has been cut: it is no path at all.
    if (length >= MAX_PATH) length = 0;
    while (length > 0 && path[length - 1] != TEXT('\\')) length--;
  }
  if (length == 0) {
    length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 1) return 0;
    if (path[length - 1] != TEXT('\\')) path[length++] = TEXT('\\');
  }
  path[length] = 0;
  if (length + 1 > cchFolder) return 0;
  lstrcpynW(folder, path, static_cast<int>(cchFolder));
  return length;
}

DWORD GetDataFileString(LPCWSTR section, LPCWSTR key, LPWSTR out, DWORD cchOut, BOOL withFolder) {
  if (out == NULL || cchOut == 0) return 0;
  out[0] = 0;
  // A NULL section or key would make the profile call list names instead of reading a value.
  if (section == NULL || key == NULL) return 0;

  WCHAR indexPath[MAX_PATH + 16];
  DWORD folderLength = GetDataFileFolder(indexPath, MAX_PATH);
  if (folderLength == 0) return 0;
  lstrcpynW(indexPath + folderLength, DATA_FILE_NAME, 16);

  WCHAR value[DATA_FILE_VALUE_CCH];
  DWORD valueLength =
      GetPrivateProfileStringW(section, key, TEXT(""), value, DATA_FILE_VALUE_CCH, indexPath);

  DWORD prefix = withFolder ? folderLength : 0;
  if (prefix + valueLength + 1 > cchOut) return 0;
  if (prefix != 0) {
    indexPath[folderLength] = 0;
    lstrcpynW(out, indexPath, static_cast<int>(cchOut));
  }
  lstrcpynW(out + prefix, value, static_cast<int>(cchOut - prefix));
  return valueLength;
}

DWORD GetDataFileEntry(int number, LPCWSTR model, LPWSTR out, DWORD cchOut, LPWSTR path,
                       DWORD cchPath) {
  if (out == NULL || cchOut == 0) return 0;
  out[0] = 0;
  LPCWSTR key = FindEntryKey(number);
  if (key == NULL || path == NULL || cchPath == 0) return 0;

  // The file name of the caller's path becomes KELV.DAT, in the caller's buffer.
  DWORD length = static_cast<DWORD>(lstrlenW(path));
  if (length >= cchPath) return 0;
  DWORD nameStart = length;
  while (nameStart > 0 && path[nameStart - 1] != TEXT('\\')) nameStart--;
  DWORD nameLength = static_cast<DWORD>(lstrlenW(DATA_FILE_NAME));
  if (nameStart + nameLength + 1 > cchPath) return 0;
  lstrcpynW(path + nameStart, DATA_FILE_NAME, static_cast<int>(cchPath - nameStart));

  WCHAR entry[DATA_FILE_ENTRY_CCH];
  entry[0] = 0;
  DWORD entryLength = 0;
  if (model != NULL) {
    entryLength =
        GetPrivateProfileStringW(model, key, TEXT(""), entry, DATA_FILE_ENTRY_CCH, path);
  }
  if (entryLength == 0) {
    entryLength =
        GetPrivateProfileStringW(kGeneralSection, key, TEXT(""), entry, DATA_FILE_ENTRY_CCH, path);
  }
  lstrcpynW(out, entry, static_cast<int>(cchOut));
  return static_cast<DWORD>(lstrlenW(out));
}
