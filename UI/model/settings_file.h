// The per-machine settings file KELV.INI: its one process-wide path, built once at library
// start-up, and the profile reads and writes every part of the library makes through it. Every
// user and process of the machine reads and writes the same file, so what comes out of it is
// untrusted: the callers check every count, id and length they read.
#pragma once

#include <windows.h>

// The driver's folder below the machine-wide (and the per-user) application-data folder.
#define DRIVER_DATA_SUBFOLDER TEXT("\\Zurdata\\Drv\\KELV")

// The path buffer: 259 characters and the end.
#define SETTINGS_FILE_PATH_CCH MAX_PATH

// Builds the path: the machine-wide application-data folder, DRIVER_DATA_SUBFOLDER, a backslash
// and the file name of the library's own string IDS_INI_FILE_NAME, cut so that the whole path
// fits. Returns TRUE when a path was built; otherwise the path stays empty and every read below
// finds nothing and every write does nothing.
BOOL BuildSettingsFilePath(void);

// The path, "" before it was built.
LPCWSTR GetSettingsFilePath(void);

// Makes the profile functions drop any copy of the file they hold, so that the next read sees
// what other processes wrote.
void FlushSettingsFileCache(void);

// GetPrivateProfileStringW on the file; out is empty (and the result 0) without a path.
DWORD ReadSettingsString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR out, DWORD cch);

// GetPrivateProfileIntW on the file, as a signed value; defaultValue without a path.
INT ReadSettingsInt(LPCWSTR section, LPCWSTR key, INT defaultValue);

// WritePrivateProfileStringW on the file; when its folder is missing, the folder is made again
// (CreateDriverDataFolder) and the write tried once more. FALSE without a path or when the write
// fails.
BOOL WriteSettingsString(LPCWSTR section, LPCWSTR key, LPCWSTR value);
