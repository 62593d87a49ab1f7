// Installing a driver and a printer for it in one call, as the host's install command does.
#include "spooler/spooler.h"

namespace platform::spooler {

namespace {

LPWSTR Arg(const std::u16string& s) { return const_cast<LPWSTR>(s.c_str()); }
LPWSTR OptionalArg(const std::u16string& s) { return s.empty() ? nullptr : Arg(s); }

}  // namespace

DWORD InstallPrinter(const PrinterInstall& install) {
  ScopedCallerRole installer(CallerRole::kAdministrator);

  std::u16string environment = u"Windows x64";
  std::u16string dependents;
  for (const auto& f : install.dependentFiles) {
    dependents += f;
    dependents += u'\0';
  }
  dependents += u'\0';

  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = Arg(install.driverName);
  driver.pEnvironment = Arg(environment);
  driver.pDriverPath = Arg(install.driverFile);
  driver.pDataFile = Arg(install.dataFile);
  driver.pConfigFile = Arg(install.configFile);
  driver.pHelpFile = OptionalArg(install.helpFile);
  driver.pDependentFiles = dependents.data();
  if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver), APD_COPY_NEW_FILES)) return GetLastError();

  PRINTER_INFO_2W printer{};
  printer.pPrinterName = Arg(install.printerName);
  printer.pPortName = Arg(install.portName);
  printer.pDriverName = Arg(install.driverName);
  printer.pComment = OptionalArg(install.comment);
  printer.pLocation = OptionalArg(install.location);
  printer.pDevMode = const_cast<LPDEVMODEW>(install.devMode);
  printer.pPrintProcessor = Arg(install.printProcessor);
  printer.pDatatype = OptionalArg(install.datatype);
  printer.Priority = DEF_PRIORITY;
  printer.DefaultPriority = DEF_PRIORITY;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
  if (!h) return GetLastError();
  ClosePrinter(h);
  return ERROR_SUCCESS;
}

}  // namespace platform::spooler
