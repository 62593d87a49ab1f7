// Internal to the spooler: calls into a printer's printer-interface library (driver_events.cpp).
#pragma once

#include <string>

#include "windows.h"

namespace platform::spooler {

// DrvPrinterEvent of the driver's library for one printer; TRUE when the library has no such
// entry (or cannot be loaded), else its answer. Must not be called under the spooler's lock.
BOOL SendPrinterEvent(const std::u16string& driverName, const std::u16string& printerName, INT event, DWORD flags,
                      LPARAM lParam);

// DrvUpgradePrinter (level 1) of the driver's library for every printer that uses the driver,
// after the driver was installed again. Must not be called under the spooler's lock.
void UpgradePrintersOfDriver(const std::u16string& driverName);

}  // namespace platform::spooler
