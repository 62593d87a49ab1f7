// The path of the validation-code data file (a CSV file) in the per-machine settings file
// KELV.INI: section "VALCODE", key "PATH". The document events send the file's contents to the
// renderer with each job; the printer description presets the path, and the validation-code
// dialog lets the user choose another file.
#pragma once

#include <windows.h>

#define VALCODE_SECTION          TEXT("VALCODE")
#define VALCODE_PATH_KEY         TEXT("PATH")
// The preset in common data file 3 of the printer description.
#define VALCODE_PRESET_SECTION   TEXT("ValCode")
#define VALCODE_PRESET_KEY       TEXT("Path")
// The path used when the printer description presets none.
#define VALCODE_DEFAULT_PATH     TEXT("c:\\temp\\valcode.csv")

// The path is read and written with this capacity (519 characters and the end).
constexpr int kValCodePathCch = 520;

// Sets "VALCODE" "PATH" from the printer description (common data file 3, section "ValCode",
// key "Path"), or to VALCODE_DEFAULT_PATH when it names none, replacing the user's choice.
// Called each time a model record is rebuilt.
void ImportValCodePath(void);

// The recorded path into path (cchPath characters). Returns its length, 0 when none is recorded.
DWORD ReadValCodePath(LPWSTR path, DWORD cchPath);

// Records a path; an empty or NULL path removes the key. FALSE when the path does not fit the
// capacity, holds a line break or the file cannot be written.
BOOL WriteValCodePath(LPCWSTR path);
