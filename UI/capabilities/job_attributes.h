// What the driver does itself when the spooler plays back an EMF job (DrvQueryJobAttributes): its
// own pages-per-sheet layout and its own copies, so that the spooler does neither again.
#pragma once

#include <windows.h>

// Copies the renderer produces itself; the spooler leaves them to the driver.
#define DRIVER_COPIES 999

// The spooler's attribute records ATTRIBUTE_INFO_1, _2 and _3 are the first 28, 32 and 36 bytes
// of this one (not every set of Windows headers declares all three).
typedef struct JobAttributeRecord {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;   // levels 2 and 3
  short dmPrintQuality;        // level 3
  short dmYResolution;         // level 3
} JobAttributeRecord;

static_assert(sizeof(JobAttributeRecord) == 36, "ATTRIBUTE_INFO_3 is 36 bytes");
static_assert(offsetof(JobAttributeRecord, dwColorOptimization) == 28, "ATTRIBUTE_INFO_1 is 28 bytes");
static_assert(offsetof(JobAttributeRecord, dmPrintQuality) == 32, "ATTRIBUTE_INFO_2 is 32 bytes");

// Bytes of the record at each level.
#define JOB_ATTRIBUTES_LEVEL1_BYTES 28
#define JOB_ATTRIBUTES_LEVEL2_BYTES 32
#define JOB_ATTRIBUTES_LEVEL3_BYTES 36

// Fills ATTRIBUTE_INFO_1, _2 or _3 (level 1 to 3) for the job's device mode merged into the
// printer's defaults. FALSE, touching nothing, for a NULL argument, another level, or a printer
// whose information or default device mode cannot be had.
BOOL QueryJobAttributes(HANDLE hPrinter, const DEVMODEW* jobDevmode, DWORD level, LPBYTE attributes);
