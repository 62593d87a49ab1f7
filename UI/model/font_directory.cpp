// The font directory of the printer's data file, copied for the user interface.
#include "model/font_directory.h"

#include "model/driver_files.h"

namespace {

const WORD kJapaneseCodePage = 932;

// Reads the 64-bit offset that the file keeps in a pointer field of an entry.
ULONG64 StoredOffset(const void* field) {
  ULONG64 offset = 0;
  CopyMemory(&offset, field, sizeof(offset));
  return offset;
}

// TRUE when a name starts at `offset` of the table, inside the names area (from namesStart to
// the table's end), on a character boundary and ends inside the table.
BOOL IsNameInTable(const BYTE* table, ULONG64 bytes, ULONG64 namesStart, ULONG64 offset) {
  if (offset < namesStart || offset >= bytes || (offset & 1) != 0) return FALSE;
  const WCHAR* name = reinterpret_cast<const WCHAR*>(table + offset);
  const ULONG64 units = (bytes - offset) / sizeof(WCHAR);
  for (ULONG64 i = 0; i < units; ++i) {
    if (name[i] == 0) return TRUE;
  }
  return FALSE;
}

BOOL IsWidthTableInTable(ULONG64 bytes, ULONG64 namesStart, ULONG64 offset, DWORD count) {
  if (offset < namesStart || offset > bytes || (offset & 1) != 0) return FALSE;
  return static_cast<ULONG64>(count) * sizeof(DeviceFontWidth) <= bytes - offset;
}

// The first substitution row of the model whose printer-font name is `name`, in any case. The
// rows come from the model cache, so each is read only within its field.
const SubstTableEntry* FindSubstitution(const ModelRecord* record, LPCWSTR name) {
  if (record == NULL) return NULL;
  for (int row = 0; row < SUBST_TABLE_ROWS; ++row) {
    WCHAR deviceFont[SUBST_NAME_CCH + 1];
    CopyMemory(deviceFont, record->Subst[row].deviceFontName, sizeof(WCHAR) * SUBST_NAME_CCH);
    deviceFont[SUBST_NAME_CCH] = 0;
    if (lstrcmpiW(deviceFont, name) == 0) return &record->Subst[row];
  }
  return NULL;
}

// The data file is loaded by its full path only, never found through a search path.
BOOL IsFullPath(LPCWSTR path) {
  if (path[0] == TEXT('\\') && path[1] == TEXT('\\')) return TRUE;
  const WCHAR drive = path[0];
  const BOOL isLetter = (drive >= TEXT('A') && drive <= TEXT('Z')) || (drive >= TEXT('a') && drive <= TEXT('z'));
  return isLetter && path[1] == TEXT(':') && path[2] == TEXT('\\');
}

// Copies the directory resource of the module into a new table block; NULL when it is missing
// or its sizes disagree. *count and *bytes receive the header's numbers.
BYTE* CopyDirectoryResource(HMODULE module, WORD type, WORD id, DWORD* count, DWORD* bytes) {
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
  if (resource == NULL) return NULL;
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  const BYTE* data = loaded != NULL ? static_cast<const BYTE*>(LockResource(loaded)) : NULL;
  if (data == NULL || size < FONT_DIRECTORY_HEADER_BYTES) return NULL;
  CopyMemory(count, data, sizeof(DWORD));
  CopyMemory(bytes, data + sizeof(DWORD), sizeof(DWORD));
  if (static_cast<ULONG64>(*bytes) + FONT_DIRECTORY_HEADER_BYTES != size) return NULL;
  if (static_cast<ULONG64>(*count) * sizeof(DeviceFontEntry) > *bytes) return NULL;
  // An empty directory still gets a table block, so that a directory always has one.
  BYTE* table = static_cast<BYTE*>(GlobalAlloc(GPTR, *bytes != 0 ? *bytes : sizeof(DeviceFontEntry)));
  if (table == NULL) return NULL;
  CopyMemory(table, data + FONT_DIRECTORY_HEADER_BYTES, *bytes);
  return table;
}

// Drops the entries of code page 932 unless the system uses it, moving the later entries down.
// Returns the number kept.
DWORD DropForeignEntries(DeviceFontEntry* entries, DWORD count) {
  const BOOL keepJapanese = GetACP() == kJapaneseCodePage;
  DWORD kept = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (entries[i].codePage == kJapaneseCodePage && !keepJapanese) continue;
    if (kept != i) MoveMemory(&entries[kept], &entries[i], sizeof(DeviceFontEntry));
    ++kept;
  }
  return kept;
}

// Turns the offsets of the kept entries into pointers into the table and links each entry to
// its substitution row. FALSE when an offset does not lie where the layout puts it.
BOOL ResolveEntries(BYTE* table, DWORD bytes, DWORD fileCount, DWORD kept,
                    const ModelRecord* record) {
  DeviceFontEntry* entries = reinterpret_cast<DeviceFontEntry*>(table);
  // Names and width tables follow all the entries of the file, so moving entries down never
  // touches them.
  const ULONG64 namesStart = static_cast<ULONG64>(fileCount) * sizeof(DeviceFontEntry);
  for (DWORD i = 0; i < kept; ++i) {
    DeviceFontEntry& entry = entries[i];
    const ULONG64 nameOffset = StoredOffset(&entry.name);
    if (!IsNameInTable(table, bytes, namesStart, nameOffset)) return FALSE;
    entry.name = reinterpret_cast<LPCWSTR>(table + nameOffset);

    const ULONG64 widthOffset = StoredOffset(&entry.widthTable);
    if (entry.widthCount == 0) {
      entry.widthTable = NULL;
    } else {
      if (!IsWidthTableInTable(bytes, namesStart, widthOffset, entry.widthCount)) return FALSE;
      entry.widthTable = reinterpret_cast<const DeviceFontWidth*>(table + widthOffset);
    }
    entry.metrics = NULL;
    entry.substitution = FindSubstitution(record, entry.name);
  }
  return TRUE;
}

}  // namespace

DeviceFontEntry* CopyFontDirectoryTable(HMODULE module, WORD type, WORD id, BOOL dropForeign,
                                        const ModelRecord* modelRecord, DWORD* count) {
  if (count != NULL) *count = 0;
  if (module == NULL || count == NULL) return NULL;
  DWORD fileCount = 0;
  DWORD bytes = 0;
  BYTE* table = CopyDirectoryResource(module, type, id, &fileCount, &bytes);
  if (table == NULL) return NULL;
  DeviceFontEntry* entries = reinterpret_cast<DeviceFontEntry*>(table);
  const DWORD kept = dropForeign ? DropForeignEntries(entries, fileCount) : fileCount;
  if (!ResolveEntries(table, bytes, fileCount, kept, modelRecord)) {
    GlobalFree(table);
    return NULL;
  }
  *count = kept;
  return entries;
}

FontDirectory* LoadFontDirectoryFile(LPCWSTR dataFile, const ModelRecord* modelRecord) {
  if (dataFile == NULL || !IsFullPath(dataFile)) return NULL;
  FontDirectory* directory = static_cast<FontDirectory*>(GlobalAlloc(GPTR, sizeof(FontDirectory)));
  if (directory == NULL) return NULL;
  HMODULE module = LoadLibraryExW(dataFile, NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (module == NULL) {
    GlobalFree(directory);
    return NULL;
  }
  DWORD kept = 0;
  DeviceFontEntry* entries =
      CopyFontDirectoryTable(module, FONT_DIRECTORY_TYPE, FONT_DIRECTORY_ID, TRUE, modelRecord, &kept);
  FreeLibrary(module);
  if (entries == NULL) {
    GlobalFree(directory);
    return NULL;
  }
  directory->count = kept;
  directory->entries = entries;
  return directory;
}

FontDirectory* LoadFontDirectory(HANDLE hPrinter, const ModelRecord* modelRecord) {
  WCHAR dataFile[MAX_PATH];
  GetDriverDataFile(hPrinter, dataFile, MAX_PATH);
  if (dataFile[0] == 0) return NULL;
  return LoadFontDirectoryFile(dataFile, modelRecord);
}

void FreeFontDirectory(FontDirectory* directory) {
  if (directory == NULL) return;
  if (directory->entries != NULL) GlobalFree(directory->entries);
  GlobalFree(directory);
}
