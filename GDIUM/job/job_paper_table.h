// The renderer's paper table: for each device-mode paper id the PCL page-size code (ESC&l#A),
// the text length in lines at six lines per inch (ESC&l#F) and the PJL size keywords. The vector
// job header, the vector page set-up and the raster job set-up all take their paper codes from it.
#pragma once

#include <windows.h>

// One row: 24 bytes in the library's constant data. Both keywords end in a line feed, ready to
// be written behind a "...SIZE=" key.
struct JobPaperEntry {
  SHORT paperSize;          // dmPaperSize
  SHORT pclPageSize;        // ESC&l#A
  SHORT textLines;          // ESC&l#F at 6 lines per inch
  SHORT zero;
  LPCSTR sizeKeyword;       // PJL paper-size keyword
  LPCSTR longEdgeKeyword;   // the same paper fed long edge first (carried, not written)
};

static_assert(sizeof(JobPaperEntry) == 24);
static_assert(offsetof(JobPaperEntry, sizeKeyword) == 8);
static_assert(offsetof(JobPaperEntry, longEdgeKeyword) == 16);

constexpr int kJobPaperRows = 50;
extern const JobPaperEntry kJobPaperTable[kJobPaperRows];

// The first row of the paper, searched from the top; row 0 (A4) when no row has it.
const JobPaperEntry* FindJobPaperEntry(SHORT paperSize);
