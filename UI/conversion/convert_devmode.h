// The spooler's device-mode conversion (DrvConvertDevMode): between the forms of driver versions,
// into the form of the oldest spooler, and the driver's default device mode of a printer. The
// conversions are the settings model's; this adds the guard for device modes of other data files
// and builds the default.
#pragma once

#include <windows.h>

// printerName names the printer (for CDM_DRIVER_DEFAULT); *size is the room of out on input and
// the bytes written on success. TRUE when done; FALSE with the last error of the failing step,
// or without one for a request the driver does not know.
BOOL ConvertPrinterDevmode(LPCWSTR printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode);
