// The device capabilities of a printer (DrvDeviceCapabilities): the papers, bins, resolutions and
// limits of its model, the user-defined and long papers of the machine, and fixed facts of the
// driver. Every query builds the printer's effective device mode afresh, loads the string
// library for the names and frees it again.
#pragma once

#include <windows.h>

// Output slot widths, in characters.
#define CAPS_PAPER_NAME_CCH  64
#define CAPS_BIN_NAME_CCH    24
#define CAPS_MEDIA_NAME_CCH  64

// Strings of the string resource library used by the queries.
#define IDS_CAPS_MEDIA_READY_MM      300   // the medium reported as ready, other countries
#define IDS_CAPS_MEDIA_READY_LETTER  305   // the same for countries of inch papers
#define IDS_CAPS_ENVELOPE_NAME_FIRST 336   // names of papers 73, 74, 91, 271 with EnvMode
#define IDS_CAPS_SHORT_MENU_9        346   // names of papers 9, 1, 13 with ShortMenu on class 1
#define IDS_CAPS_SHORT_MENU_1        347
#define IDS_CAPS_SHORT_MENU_13       348

// The answer to DC_* query iDevCap of the printer (hPrinter, named deviceName; the printer's own
// name when NULL) for the caller's device mode (NULL: the printer's stored one). With output NULL
// the list queries give only their count; with an output the caller's buffer must hold the count
// the same query gives without one. -1 for a query the driver does not answer; 0 when the
// printer's information or its default device mode cannot be had.
LONG QueryDeviceCapabilities(HANDLE hPrinter, LPCWSTR deviceName, WORD iDevCap, PVOID output,
                             const DEVMODEW* devmode);
