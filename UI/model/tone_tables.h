// The three halftone tone tables, held as resources of the tone-table library that KELV.DAT names
// as InitDataFile1.
#pragma once

#include <windows.h>

#include "model/paper_tables.h"

// Resource type of a tone table; the ids are the table numbers 1, 2 and 3.
#define RT_TONE_TABLE MAKEINTRESOURCEW(263)

// Copies the tone table `id` from the loaded library into table and then frees the library.
// A missing resource, or one shorter than a table, copies nothing and leaves the table as it
// was. Returns TRUE when the table was copied.
BOOL CopyToneTableResource(ToneTable* table, int id, HMODULE library);

// Fills ToneTables from the library at the full path initDataFile1, loading it as a data file
// once per table, as the common data rebuild does. Tables the library lacks keep their contents.
// Returns the number of tables copied.
int ReadToneTables(LPCWSTR initDataFile1);
