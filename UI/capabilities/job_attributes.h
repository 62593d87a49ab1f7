// What the driver does itself when the spooler plays back an EMF job (DrvQueryJobAttributes): its
// own pages-per-sheet layout and its own copies, so that the spooler does neither again.
#pragma once

#include <windows.h>

// Copies the renderer produces itself; the spooler leaves them to the driver.
#define DRIVER_COPIES 999

// Fills ATTRIBUTE_INFO_1, _2 or _3 (level 1 to 3) for the job's device mode merged into the
// printer's defaults. FALSE, touching nothing, for a NULL argument, another level, or a printer
// whose information or default device mode cannot be had.
BOOL QueryJobAttributes(HANDLE hPrinter, const DEVMODEW* jobDevmode, DWORD level, LPBYTE attributes);
