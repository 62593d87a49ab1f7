// Printer graphics libraries held by the device contexts of the process (ddi_driver.h).
#include "gdi/ddi_driver.h"

#include <map>
#include <mutex>

#include "kernel/machine.h"

namespace platform::gdi {

namespace {

// A table longer than this is not a DDI table but garbage: it is refused rather than walked.
constexpr ULONG kMaxTableEntries = 1024;

// Loading, enabling, disabling and freeing happen under this lock, so that two DCs created at once
// do not enable one library twice. A driver's DrvEnableDriver does not create DCs, so holding
// the lock across it cannot deadlock; it is recursive all the same.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

// Held libraries by upper-cased path (Windows paths are case-blind).
std::map<std::u16string, std::shared_ptr<DdiDriver>>& Drivers() {
  static std::map<std::u16string, std::shared_ptr<DdiDriver>> drivers;
  return drivers;
}

std::u16string Key(const std::u16string& path) {
  std::u16string key = path;
  for (auto& c : key) c = UpperChar(c);
  return key;
}

// Fails with the error the loader or the driver left, or `fallback` when there is none.
void FailWith(DWORD fallback) {
  if (GetLastError() == ERROR_SUCCESS) SetLastError(fallback);
}

}  // namespace

std::shared_ptr<DdiDriver> AcquireDriver(const std::u16string& windowsPath) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  const std::u16string key = Key(windowsPath);
  auto found = Drivers().find(key);
  if (found != Drivers().end()) {
    ++found->second->users_;
    return found->second;
  }

  SetLastError(ERROR_SUCCESS);
  HMODULE module = LoadLibraryW(windowsPath.c_str());
  if (!module) {
    FailWith(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto unload = [&](DWORD error) {
    const DWORD keep = GetLastError() != ERROR_SUCCESS ? GetLastError() : error;
    FreeLibrary(module);
    SetLastError(keep);
    return nullptr;
  };

  auto enable = FunctionCast<DrvEnableDriverFn>(GetProcAddress(module, "DrvEnableDriver"));
  if (!enable) return unload(ERROR_PROC_NOT_FOUND);

  // A library that answers the user-mode query must say it runs in user mode; one that does not
  // export the query is taken as a user-mode library of an older kind.
  if (auto query = FunctionCast<DrvQueryDriverInfoFn>(GetProcAddress(module, "DrvQueryDriverInfo"))) {
    DWORD userMode = 0, needed = 0;
    if (!query(DRVQUERY_USERMODE, &userMode, sizeof userMode, &needed) || userMode == 0)
      return unload(ERROR_NOT_SUPPORTED);
  }

  DRVENABLEDATA data{};
  SetLastError(ERROR_SUCCESS);
  if (!enable(kEngineVersion, sizeof data, &data)) return unload(ERROR_DLL_INIT_FAILED);
  if (data.c > kMaxTableEntries || (data.c > 0 && data.pdrvfn == nullptr))
    return unload(ERROR_DLL_INIT_FAILED);

  auto driver = std::make_shared<DdiDriver>(windowsPath, module);
  for (ULONG i = 0; i < data.c; ++i) {
    const DRVFN& entry = data.pdrvfn[i];
    if (entry.iFunc < kDdiSlots && entry.pfn) driver->table_[entry.iFunc] = entry.pfn;
  }
  driver->disable_ = driver->Get<DrvDisableDriverFn>(INDEX_DrvDisableDriver);
  if (!driver->disable_)
    driver->disable_ = FunctionCast<DrvDisableDriverFn>(GetProcAddress(module, "DrvDisableDriver"));

  // The entries without which no device can exist.
  for (ULONG required : {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV,
                         INDEX_DrvEnableSurface, INDEX_DrvDisableSurface}) {
    if (!driver->Has(required)) {
      if (driver->disable_) driver->disable_();
      SetLastError(ERROR_SUCCESS);
      return unload(ERROR_PROC_NOT_FOUND);
    }
  }

  driver->users_ = 1;
  Drivers().emplace(key, driver);
  return driver;
}

void ReleaseDriver(std::shared_ptr<DdiDriver>* driver) {
  if (!driver || !*driver) return;
  std::lock_guard<std::recursive_mutex> g(Lock());
  std::shared_ptr<DdiDriver> held = std::move(*driver);
  driver->reset();
  if (--held->users_ > 0) return;
  Drivers().erase(Key(held->path()));
  const DWORD saved = GetLastError();
  if (held->disable_) held->disable_();
  FreeLibrary(held->module());
  SetLastError(saved);
}

size_t LoadedDriverCount() {
  std::lock_guard<std::recursive_mutex> g(Lock());
  return Drivers().size();
}

}  // namespace platform::gdi
