// The path of KELV.INI and the profile calls on it.
#include "model/settings_file.h"

#include <shlobj.h>

#include "model/data_folder.h"
#include "model/driver_module.h"
#include "resources/resource.h"

namespace {

WCHAR g_settingsFilePath[SETTINGS_FILE_PATH_CCH] = {0};

BOOL HasPath() { return g_settingsFilePath[0] != 0; }

}  // namespace

BOOL BuildSettingsFilePath(void) {
  g_settingsFilePath[0] = 0;
  WCHAR folder[MAX_PATH];
  folder[0] = 0;
  // The current folder of the machine; DONT_VERIFY keeps the path even before the printer
  // set-up has created the driver's folder below it.
  if (FAILED(SHGetFolderPathW(NULL, CSIDL_COMMON_APPDATA | CSIDL_FLAG_DONT_VERIFY, NULL,
                              SHGFP_TYPE_CURRENT, folder)))
    return FALSE;
  WCHAR name[DRIVER_NAME_CCH];
  if (LoadDriverString(IDS_INI_FILE_NAME, name, DRIVER_NAME_CCH) == 0) return FALSE;

  WCHAR path[SETTINGS_FILE_PATH_CCH];
  int length = lstrlenW(folder);
  int subfolderLength = lstrlenW(DRIVER_DATA_SUBFOLDER);
  // The folder part must fit whole with at least one character of the name; the name is cut.
  if (folder[0] == 0 || length + subfolderLength + 2 >= SETTINGS_FILE_PATH_CCH) return FALSE;
  lstrcpynW(path, folder, SETTINGS_FILE_PATH_CCH);
  lstrcpynW(path + length, DRIVER_DATA_SUBFOLDER, SETTINGS_FILE_PATH_CCH - length);
  length += subfolderLength;
  path[length++] = TEXT('\\');
  lstrcpynW(path + length, name, SETTINGS_FILE_PATH_CCH - length);
  lstrcpynW(g_settingsFilePath, path, SETTINGS_FILE_PATH_CCH);
  return TRUE;
}

LPCWSTR GetSettingsFilePath(void) { return g_settingsFilePath; }

void FlushSettingsFileCache(void) {
  if (HasPath()) WritePrivateProfileStringW(NULL, NULL, NULL, g_settingsFilePath);
}

DWORD ReadSettingsString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR out, DWORD cch) {
  if (out == NULL || cch == 0) return 0;
  out[0] = 0;
  if (!HasPath()) return 0;
  return GetPrivateProfileStringW(section, key, defaultText != NULL ? defaultText : TEXT(""), out,
                                  cch, g_settingsFilePath);
}

INT ReadSettingsInt(LPCWSTR section, LPCWSTR key, INT defaultValue) {
  if (!HasPath()) return defaultValue;
  return static_cast<INT>(GetPrivateProfileIntW(section, key, defaultValue, g_settingsFilePath));
}

BOOL WriteSettingsString(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  if (!HasPath()) return FALSE;
  if (WritePrivateProfileStringW(section, key, value, g_settingsFilePath)) return TRUE;
  // The data folder was deleted since the printer was set up: make it again and write once more.
  if (GetLastError() != ERROR_PATH_NOT_FOUND || !CreateDriverDataFolder()) return FALSE;
  return WritePrivateProfileStringW(section, key, value, g_settingsFilePath);
}
