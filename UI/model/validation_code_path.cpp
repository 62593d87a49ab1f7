// The path of the validation-code data file in KELV.INI.
#include "model/validation_code_path.h"

#include "model/data_file.h"
#include "model/entry_fields.h"
#include "model/settings_file.h"

void ImportValCodePath(void) {
  WCHAR presetFile[DATA_FILE_PATH_CCH];
  WCHAR path[kValCodePathCch];
  path[0] = 0;
  if (GetDataFileString(DATA_FILE_COMMON, DATA_FILE_INIT3, presetFile, DATA_FILE_PATH_CCH, TRUE) >
      0)
    GetPrivateProfileStringW(VALCODE_PRESET_SECTION, VALCODE_PRESET_KEY, TEXT(""), path,
                             kValCodePathCch, presetFile);
  if (path[0] == 0) lstrcpynW(path, VALCODE_DEFAULT_PATH, kValCodePathCch);
  WriteSettingsString(VALCODE_SECTION, VALCODE_PATH_KEY, path);
}

DWORD ReadValCodePath(LPWSTR path, DWORD cchPath) {
  return ReadSettingsString(VALCODE_SECTION, VALCODE_PATH_KEY, TEXT(""), path, cchPath);
}

BOOL WriteValCodePath(LPCWSTR path) {
  if (path == NULL || path[0] == 0)
    return WriteSettingsString(VALCODE_SECTION, VALCODE_PATH_KEY, NULL);
  if (lstrlenW(path) >= kValCodePathCch || !IsSingleLine(path)) return FALSE;
  return WriteSettingsString(VALCODE_SECTION, VALCODE_PATH_KEY, path);
}
