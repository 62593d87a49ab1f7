// Reading keys of a model's two description files, with the rule of which file wins.
#include "model/model_files.h"

INT ReadModelInt(LPCWSTR section, LPCWSTR key, INT builtIn, LPCWSTR defaultFile,
                 LPCWSTR customFile) {
  INT value = builtIn;
  if (defaultFile != NULL && defaultFile[0] != 0) {
    value = static_cast<INT>(GetPrivateProfileIntW(section, key, value, defaultFile));
  }
  if (customFile != NULL && customFile[0] != 0) {
    value = static_cast<INT>(GetPrivateProfileIntW(section, key, value, customFile));
  }
  return value;
}

DWORD ReadModelText(LPCWSTR section, LPCWSTR key, LPCWSTR builtIn, LPWSTR out, DWORD cchOut,
                    LPCWSTR defaultFile, LPCWSTR customFile) {
  if (out == NULL || cchOut == 0) return 0;
  out[0] = 0;
  LPCWSTR files[2] = {customFile, defaultFile};
  for (LPCWSTR file : files) {
    if (file == NULL || file[0] == 0) continue;
    DWORD length = GetPrivateProfileStringW(section, key, TEXT(""), out, cchOut, file);
    if (length != 0) return length;
  }
  if (builtIn == NULL) return 0;
  lstrcpynW(out, builtIn, static_cast<int>(cchOut));
  return static_cast<DWORD>(lstrlenW(out));
}

WORD ReadDataFileVersion(LPCWSTR path) {
  if (path == NULL || path[0] == 0) return 0;
  return static_cast<WORD>(GetPrivateProfileIntW(TEXT("VERSION"), TEXT("Ver"), 0, path));
}
