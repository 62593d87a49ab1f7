// DrvQueryJobAttributes: what the driver does itself when the spooler plays back an EMF job.
#include <windows.h>
#include <winddiui.h>

#include "capabilities/job_attributes.h"

extern "C" BOOL WINAPI DrvQueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevMode, DWORD dwLevel, LPBYTE lpAttributeInfo) {
  return QueryJobAttributes(hPrinter, pDevMode, dwLevel, lpAttributeInfo);
}
