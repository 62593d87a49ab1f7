// What the driver does itself when the spooler plays back an EMF job (job_attributes.h).
#include "capabilities/job_attributes.h"

#include <winspool.h>

#include "model/devmode.h"
#include "model/devmode_defaults.h"
#include "model/devmode_merge.h"
#include "model/model_queries.h"
#include "model/model_table.h"

BOOL QueryJobAttributes(HANDLE hPrinter, const DEVMODEW* jobDevmode, DWORD level, LPBYTE attributes) {
  if (hPrinter == NULL || jobDevmode == NULL || attributes == NULL || level < 1 || level > 3) return FALSE;
  PRINTER_INFO_2W* printer = GetPrinterInfo2(hPrinter);
  if (printer == NULL) return FALSE;
  LoadModelData(printer->pDriverName, NULL, FALSE);
  DriverDevmode devmode;
  BOOL built = GetDefaultDevmode(&devmode, printer->pPrinterName, hPrinter) != 0;
  // The printer name in this block is last needed by the call above, so freeing it here, before
  // the early return, releases it on both outcomes.
  GlobalFree(printer);
  // Without the printer's defaults there is nothing to merge into: the job is not described.
  if (!built) return FALSE;
  MergeDevmode(&devmode, jobDevmode);

  JobAttributeRecord info;
  // The border and page-order flags and the color optimization are set nowhere below, so they
  // reach the caller as 0.
  ZeroMemory(&info, sizeof(info));
  // Taken after the merge and given to both fields: 4 pages per sheet are reported as 4 for the
  // job and 4 for the driver.
  const DWORD pages = static_cast<DWORD>(devmode.Private.PagesPerSheet);
  info.dwJobNumberOfPagesPerSide = pages;
  info.dwDrvNumberOfPagesPerSide = pages;
  info.dwJobNumberOfCopies = static_cast<DWORD>(devmode.Public.dmCopies);
  info.dwDrvNumberOfCopies = DRIVER_COPIES;
  info.dmPrintQuality = devmode.Public.dmPrintQuality;
  info.dmYResolution = devmode.Public.dmYResolution;
  const SIZE_T bytes = level == 1   ? JOB_ATTRIBUTES_LEVEL1_BYTES
                       : level == 2 ? JOB_ATTRIBUTES_LEVEL2_BYTES
                                    : JOB_ATTRIBUTES_LEVEL3_BYTES;
  // Only the prefix of the asked level is written, so a level 1 buffer needs just 28 bytes.
  CopyMemory(attributes, &info, bytes);
  return TRUE;
}
