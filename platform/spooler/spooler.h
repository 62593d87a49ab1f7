// Internal to the platform: what the host and the tests need of the spooler beyond the Windows
// calls of winspool.h: who the caller is, and installing a driver with a printer in one call.
#pragma once

#include <string>
#include <vector>

#include "windows.h"
#include "winspool.h"

namespace platform::spooler {

// The Windows spooler checks every call against the caller's token. This machine knows two kinds of
// caller: a normal user (the default) and an administrator (PRINTHOST_ADMIN=1 in the environment,
// or set here). Handles keep the access granted when they were opened.
enum class CallerRole {
  kFromEnvironment,  // PRINTHOST_ADMIN=1 makes an administrator, anything else a user
  kUser,
  kAdministrator,
};
void SetCallerRole(CallerRole role);
bool CallerIsAdministrator();

// Acts as `role` while it lives, then restores the role that was set before.
class ScopedCallerRole {
 public:
  explicit ScopedCallerRole(CallerRole role);
  ~ScopedCallerRole();
  ScopedCallerRole(const ScopedCallerRole&) = delete;
  ScopedCallerRole& operator=(const ScopedCallerRole&) = delete;

 private:
  CallerRole previous_;
};

// Where the machine keeps printer drivers: GetPrinterDriverDirectoryW answers the first, the
// installed files of version-3 drivers live in the second.
extern const char16_t kDriverDirectory[];       // C:\Windows\System32\spool\drivers\x64
extern const char16_t kDriverFilesDirectory[];  // C:\Windows\System32\spool\drivers\x64\3

// A driver and a printer for it. File names are bare names of files already in the driver folder
// (either of the two above), or full paths of files to copy there.
struct PrinterInstall {
  std::u16string printerName;
  std::u16string driverName;
  std::u16string driverFile;  // the graphics library (DRIVER_INFO_2 pDriverPath)
  std::u16string configFile;  // the printer-interface library (pConfigFile)
  std::u16string dataFile;    // pDataFile
  std::u16string helpFile;    // may be empty
  std::vector<std::u16string> dependentFiles;
  std::u16string portName = u"FILE:";
  std::u16string printProcessor = u"winprint";
  std::u16string datatype = u"RAW";
  std::u16string comment;
  std::u16string location;
  const DEVMODEW* devMode = nullptr;  // the printer's default device mode, or none
};

// Installs the driver (AddPrinterDriverExW level 3, replacing an installed driver of that name)
// and adds the printer (AddPrinterW level 2), acting as administrator as an installer does.
// ERROR_SUCCESS, or the Windows error of the step that failed (a printer that exists already
// gives ERROR_PRINTER_ALREADY_EXISTS, the driver staying installed).
DWORD InstallPrinter(const PrinterInstall& install);

}  // namespace platform::spooler
