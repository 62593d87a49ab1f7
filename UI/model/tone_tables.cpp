// The three halftone tone tables, copied from the resources of the tone-table library.
#include "model/tone_tables.h"

BOOL CopyToneTableResource(ToneTable* table, int id, HMODULE library) {
  if (library == NULL) return FALSE;
  BOOL copied = FALSE;
  HRSRC resource = FindResourceW(library, MAKEINTRESOURCEW(id), RT_TONE_TABLE);
  if (table != NULL && resource != NULL && SizeofResource(library, resource) >= sizeof(ToneTable)) {
    HGLOBAL loaded = LoadResource(library, resource);
    const BYTE* bytes = loaded != NULL ? static_cast<const BYTE*>(LockResource(loaded)) : NULL;
    if (bytes != NULL) {
      BYTE* to = reinterpret_cast<BYTE*>(table);
      for (SIZE_T i = 0; i < sizeof(ToneTable); i++) to[i] = bytes[i];
      copied = TRUE;
    }
  }
  FreeLibrary(library);
  return copied;
}

int ReadToneTables(LPCWSTR initDataFile1) {
  if (initDataFile1 == NULL || initDataFile1[0] == 0) return 0;
  int copied = 0;
  for (int id = 1; id <= TONE_TABLE_COUNT; id++) {
    // As a data file: nothing of the library runs, only its resources are read.
    HMODULE library = LoadLibraryExW(initDataFile1, NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (library == NULL) continue;
    if (CopyToneTableResource(&ToneTables[id - 1], id, library)) copied++;
  }
  return copied;
}
