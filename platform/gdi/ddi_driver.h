// Internal to the platform: printer graphics libraries as GDI holds them. A library is loaded and
// enabled (DrvEnableDriver) once while any device context uses it; its DDI table is copied into
// an array indexed by INDEX_Drv*, so a DC never reads the library's own table again. When the
// last DC that uses it is deleted, the library is disabled (DrvDisableDriver) and freed.
#pragma once

#include <memory>
#include <string>

#include "windows.h"
#include "winddi.h"

#ifndef ED_ABORTDOC
#define ED_ABORTDOC 0x00000001  // DrvEndDoc: the document was aborted
#endif
#ifndef HS_DDI_MAX
#define HS_DDI_MAX 6            // standard hatch patterns DrvEnablePDEV may fill in
#endif

namespace platform::gdi {

// A library's function address as the signature it has. The detour through void (*)() is the
// form the compiler accepts as a deliberate change of function type.
template <class Fn, class From>
Fn FunctionCast(From address) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

// The DDI entries GDI calls, with their x64 signatures.
using DrvEnableDriverFn = BOOL(APIENTRY*)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
using DrvDisableDriverFn = VOID(APIENTRY*)(VOID);
using DrvQueryDriverInfoFn = BOOL(APIENTRY*)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
using DrvEnablePDEVFn = DHPDEV(APIENTRY*)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                                          HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                                          ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                          LPWSTR pwszDeviceName, HANDLE hDriver);
using DrvCompletePDEVFn = VOID(APIENTRY*)(DHPDEV dhpdev, HDEV hdev);
using DrvDisablePDEVFn = VOID(APIENTRY*)(DHPDEV dhpdev);
using DrvEnableSurfaceFn = HSURF(APIENTRY*)(DHPDEV dhpdev);
using DrvDisableSurfaceFn = VOID(APIENTRY*)(DHPDEV dhpdev);
using DrvResetPDEVFn = BOOL(APIENTRY*)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
using DrvStartDocFn = BOOL(APIENTRY*)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
using DrvEndDocFn = BOOL(APIENTRY*)(SURFOBJ* pso, FLONG fl);
using DrvStartPageFn = BOOL(APIENTRY*)(SURFOBJ* pso);
using DrvSendPageFn = BOOL(APIENTRY*)(SURFOBJ* pso);
using DrvEscapeFn = ULONG(APIENTRY*)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                     PVOID pvOut);
using DrvStartBandingFn = BOOL(APIENTRY*)(SURFOBJ* pso, POINTL* pptl);
using DrvNextBandFn = BOOL(APIENTRY*)(SURFOBJ* pso, POINTL* pptl);

// The engine version GDI announces to DrvEnableDriver.
constexpr ULONG kEngineVersion = DDI_DRIVER_VERSION_NT5_01;
// Table slots kept: every INDEX_Drv* value lies below this.
constexpr ULONG kDdiSlots = 128;

class DdiDriver {
 public:
  DdiDriver(std::u16string path, HMODULE module) : path_(std::move(path)), module_(module) {}

  const std::u16string& path() const { return path_; }
  HMODULE module() const { return module_; }

  bool Has(ULONG index) const { return index < kDdiSlots && table_[index] != nullptr; }
  // The entry as its signature, or NULL when the library does not provide it.
  template <class Fn>
  Fn Get(ULONG index) const {
    return index < kDdiSlots ? FunctionCast<Fn>(table_[index]) : nullptr;
  }
  // The whole table by INDEX_Drv* (kDdiSlots entries), for the engine's call-backs.
  const PFN* table() const { return table_; }

 private:
  friend std::shared_ptr<DdiDriver> AcquireDriver(const std::u16string& windowsPath);

  std::u16string path_;
  HMODULE module_;
  PFN table_[kDdiSlots] = {};
  DrvDisableDriverFn disable_ = nullptr;
  int users_ = 0;

  friend void ReleaseDriver(std::shared_ptr<DdiDriver>* driver);
};

// The library at `windowsPath` (a full Windows path), loaded and enabled for one more DC. Null,
// with the last error set, when it cannot be loaded, has no DrvEnableDriver, says it is not a
// user-mode library, refuses to be enabled or lacks an entry every printer driver has.
std::shared_ptr<DdiDriver> AcquireDriver(const std::u16string& windowsPath);
// Gives back one DC's hold on the library and clears *driver; the last hold disables and frees it.
void ReleaseDriver(std::shared_ptr<DdiDriver>* driver);

// Libraries held now (for tests that look for lost releases).
size_t LoadedDriverCount();

}  // namespace platform::gdi
