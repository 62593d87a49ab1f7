// DrvConvertDevMode: the spooler's device-mode conversions.
#include <windows.h>
#include <winddiui.h>

#include "conversion/convert_devmode.h"

// Passes each argument on unchanged; the argument checks, the size written back and the result
// come from ConvertPrinterDevmode.
extern "C" BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                         DWORD fMode) {
  return ConvertPrinterDevmode(pPrinterName, pdmIn, pdmOut, pcbNeeded, fMode);
}
