// Preparing a printer of the driver: at installation (PRINTER_EVENT_INITIALIZE), at a cache
// refresh before Windows Vista, and at a driver upgrade. The printer set-up makes the
// machine-wide data folder, rebuilds the model caches, writes the model's resident-font
// substitutions to KELV.INI, opens KELV.INI and the colour-matching file to every user, and, the
// first time only, stores the printer data values the renderer reads and installs the print
// processor. The per-machine option file then names the installed options.
#pragma once

#include <windows.h>

#include "model/model_info.h"

// The per-machine option file: "ZUROPT.DAT" in the Windows folder, one section per printer name.
#define OPTION_FILE_NAME        TEXT("ZUROPT.DAT")
#define OPTION_INSTALLED_KEY    TEXT("Installed")
#define OPTION_PUNCH_TYPE_KEY   TEXT("PunchType")

// "Installed" bits.
#define OPTION_FILE_TRAY1       0x0001
#define OPTION_FILE_TRAY2       0x0002
#define OPTION_FILE_TRAY3       0x0004
#define OPTION_FILE_TRAY4       0x0008
#define OPTION_FILE_DUPLEX      0x0020
#define OPTION_FILE_FINISHER    0x0040
#define OPTION_FILE_DISK        0x0080
#define OPTION_FILE_DISK_ALT    0x0100

// Printer data values of the first set-up.
#define PRINTER_DATA_INITIALISED  TEXT("PrinterData")
#define PRINTER_DATA_FREE_MEMORY  TEXT("FreeMem")
#define PRINTER_DATA_DIRECT_RASTER TEXT("DirectRaster")
#define PRINTER_DATA_DEFAULT_FONT TEXT("DefaultFont")
#define DIRECT_RASTER_ON          2

// String of the string resource library naming the default device font.
#define IDS_DEFAULT_DEVICE_FONT   3300
#define DEFAULT_FONT_CCH          64

// The global atom announcing the later systems' print processor.
#define PRINT_PROCESSOR_ATOM      TEXT("TESSPR3")

// Prepares the printer (see above). 1 when it was prepared for the first time; 0 when it had
// been prepared before (only the substitutions and the file rights are refreshed) or when the
// font set-up failed.
int InitializePrinter(HANDLE hPrinter);

// Opens an existing regular file (never through a link) and gives Everyone read and write
// access on the open handle, keeping its other entries. TRUE when the rights were set.
BOOL GrantEveryoneFileAccess(LPCWSTR path);

// Takes the installed options of the option file's section for the printer into its printer
// data and its KELV.INI device-option section.
void ApplyOptionFile(HANDLE hPrinter, LPCWSTR printerName, LPCWSTR modelName, const ModelInfo* info);
