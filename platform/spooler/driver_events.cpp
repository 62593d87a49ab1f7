// The spooler's calls into a printer's printer-interface library (DRIVER_INFO_3 pConfigFile): the
// device capabilities that applications ask for, and the printer events and driver upgrades the
// spooler sends when printers are added, changed or deleted and when a driver is installed again.
//
// The library is loaded for the call and freed after it, in the caller's process, as the spooler
// and winspool do. Events run with the spooler's own rights (an administrator here), whoever made
// the call that caused them, and never while the spooler's lock is held: the library calls the
// spooler back.
#include "spooler/driver_events.h"

#include "kernel/machine.h"
#include "spooler/printer_handle.h"
#include "spooler/spooler.h"
#include "spooler/store.h"
#include "winddiui.h"

namespace platform::spooler {

namespace {

template <typename F>
F FunctionFrom(HMODULE module, const char* name) {
  FARPROC p = GetProcAddress(module, name);
  F f;
  static_assert(sizeof(f) == sizeof(p));
  memcpy(&f, &p, sizeof f);
  return f;
}

// The printer-interface library of a driver, loaded while the object lives.
class InterfaceLibrary {
 public:
  explicit InterfaceLibrary(const std::u16string& driverName) {
    DriverRecord driver;
    {
      SpoolerLock lock(false);
      if (!ReadDriver(driverName, &driver) || driver.configFile.empty()) return;
    }
    const std::u16string path = std::u16string(kDriverFilesDirectory) + u"\\" + driver.configFile;
    const DWORD saved = GetLastError();
    module_ = LoadLibraryW(path.c_str());
    SetLastError(saved);
  }
  ~InterfaceLibrary() {
    if (module_) {
      const DWORD saved = GetLastError();
      FreeLibrary(module_);
      SetLastError(saved);
    }
  }
  InterfaceLibrary(const InterfaceLibrary&) = delete;
  InterfaceLibrary& operator=(const InterfaceLibrary&) = delete;

  template <typename F>
  F Entry(const char* name) const {
    return module_ ? FunctionFrom<F>(module_, name) : nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace

BOOL SendPrinterEvent(const std::u16string& driverName, const std::u16string& printerName, INT event, DWORD flags,
                      LPARAM lParam) {
  InterfaceLibrary library(driverName);
  auto entry = library.Entry<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  if (!entry) return TRUE;  // a library without the entry takes no part in the events
  ScopedCallerRole spooler(CallerRole::kAdministrator);
  std::u16string name = printerName;
  return entry(name.data(), event, flags, lParam);
}

void UpgradePrintersOfDriver(const std::u16string& driverName) {
  std::vector<std::u16string> printers;
  {
    SpoolerLock lock(false);
    for (const auto& name : PrinterNames()) {
      PrinterRecord p;
      if (ReadPrinter(name, &p) && EqualsNoCase(p.driver, driverName)) printers.push_back(p.name);
    }
  }
  if (printers.empty()) return;
  InterfaceLibrary library(driverName);
  auto entry = library.Entry<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  if (!entry) return;
  ScopedCallerRole spooler(CallerRole::kAdministrator);
  // The files of the replaced driver are gone: the version folder stands for the old folder.
  std::u16string oldFolder = kDriverFilesDirectory;
  for (auto& name : printers) {
    DRIVER_UPGRADE_INFO_1 info{};
    info.pPrinterName = name.data();
    info.pOldDriverDirectory = oldFolder.data();
    entry(1, reinterpret_cast<LPBYTE>(&info));
  }
}

}  // namespace platform::spooler

using namespace platform;
using namespace platform::spooler;

extern "C" int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                          const DEVMODEW* pDevMode) {
  (void)pPort;  // the printer's name is enough to find it here
  if (!pDevice) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::u16string name(pDevice);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return -1;
  std::u16string driverName;
  {
    SpoolerLock lock(false);
    PrinterRecord r;
    if (ReadPrinter(name, &r)) driverName = r.driver;
  }
  int result = -1;
  {
    InterfaceLibrary library(driverName);
    auto entry = library.Entry<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
    if (entry) {
      result = static_cast<int>(entry(printer, name.data(), fwCapability, pOutput, const_cast<PDEVMODEW>(pDevMode)));
    } else {
      SetLastError(ERROR_NOT_SUPPORTED);
    }
  }
  ClosePrinter(printer);
  return result;
}
