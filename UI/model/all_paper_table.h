// The shared paper table, read from [AllPaper] of the common data file InitDataFile2.
#pragma once

#include <windows.h>

#include "model/paper_tables.h"

// Fills AllPaperTable from "AllPaper<n>", "AllPaper_port<n>", "AllPaper_land<n>" and
// "AllPaper_mmSize<n>" for n = 1, 2, ... until the first missing "AllPaper<n>" or the 64th row,
// and sets AllPaperRowCount to the number of rows read, which it returns. The table is cleared
// first, so that it holds what the file says whatever was read before in this process (a cache
// written from it then carries no rows the file no longer has).
int ReadAllPaperTable(LPCWSTR initDataFile2);

// One row from the values of its keys (each a writable buffer of MODEL_VALUE_CCH characters;
// portrait, landscape and exactSize may be NULL or empty when the file lacks the key).
void ParseAllPaperRow(AllPaperEntry* row, LPWSTR paper, LPWSTR portrait, LPWSTR landscape,
                      LPWSTR exactSize);
