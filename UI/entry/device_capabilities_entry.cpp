// DrvDeviceCapabilities: the DC_* queries of applications and of the spooler, answered inside
// the library's exception guard.
#include <windows.h>
#include <winddiui.h>

#include "capabilities/device_capabilities.h"
#include "startup/exception_report.h"

extern "C" DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                              PDEVMODEW pDevMode) {
  LONG answer = kelv_ui::RunGuardedEntry<LONG>(kelv_ui::GUARDED_DEVICE_CAPS, [&]() -> LONG {
    return QueryDeviceCapabilities(hPrinter, pDeviceName, iDevCap, pvOutput, pDevMode);
  });
  return static_cast<DWORD>(answer);
}
