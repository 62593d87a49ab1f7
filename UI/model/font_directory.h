// The printer-interface library's copy of the font directory of the printer's data file: the
// font page lists its fonts, and the font-substitution lists and the printer set-up map TrueType
// faces to them.
#pragma once

#include <windows.h>

#include "model/device_font.h"
#include "model/model_record.h"

// Loads the printer's data file (GetDriverDataFile) as a data library and copies its font
// directory (LoadFontDirectoryFile). NULL when the data file is missing or not such a library,
// or on any fault of the directory; the sheets then work without printer fonts.
FontDirectory* LoadFontDirectory(HANDLE hPrinter, const ModelRecord* modelRecord);

// The same from a data file given by its full path. The copy keeps the entries in file order,
// less those of code page 932 unless the system's ANSI code page is 932 (the names stay where
// they are); each kept entry's name points at its name in the copy, its width table at its
// records (NULL when it has none), its metrics is NULL and its substitution is the first of the
// model's substitution rows whose printer-font name equals the entry's name without regard to
// case (NULL when there is none, or with no record). The directory is refused (NULL) when the
// resource is missing, shorter than its header or not exactly its declared size, when the
// entries do not fit it, or when a name or width table lies outside the names area or a name has
// no end inside it.
FontDirectory* LoadFontDirectoryFile(LPCWSTR dataFile, const ModelRecord* modelRecord);

// The directory resource `type`/`id` of a loaded data file as LoadFontDirectoryFile copies it
// (the same checks, the same links), in a table block of its own that the caller frees with
// GlobalFree; with dropForeign FALSE every entry is kept. *count receives the entries kept; NULL
// (and a count of 0) when the resource is missing or faulty. The renderer reads both directories
// of its data file through it.
DeviceFontEntry* CopyFontDirectoryTable(HMODULE module, WORD type, WORD id, BOOL dropForeign,
                                        const ModelRecord* modelRecord, DWORD* count);

// Frees the table and then the directory record. NULL is allowed.
void FreeFontDirectory(FontDirectory* directory);
