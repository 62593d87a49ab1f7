// The spooler's printer events, driver upgrade and print check: DrvPrinterEvent,
// DrvUpgradePrinter and DevQueryPrintEx.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include "install/printer_setup.h"
#include "model/data_file.h"
#include "model/driver_files.h"
#include "model/driver_module.h"
#include "model/model_cache.h"
#include "model/model_queries.h"
#include "model/model_table.h"
#include "startup/process_values.h"

namespace {

const WCHAR kSpoolerLibrary[] = TEXT("spoolss.dll");

// The spooler's two identity calls, taken from its library by name.
typedef HANDLE(WINAPI* RevertToPrinterSelfFunction)(void);
typedef BOOL(WINAPI* ImpersonatePrinterClientFunction)(HANDLE token);

// What the spooler passes to DrvUpgradePrinter at level 1 (DRIVER_UPGRADE_INFO_1).
typedef struct UpgradeInfoLevel1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
} UpgradeInfoLevel1;

HANDLE OpenForSetUp(LPWSTR printerName) {
  PRINTER_DEFAULTSW defaults;
  ZeroMemory(&defaults, sizeof(defaults));
  defaults.DesiredAccess = PRINTER_ALL_ACCESS;
  HANDLE printer = NULL;
  return OpenPrinterW(printerName, &printer, &defaults) ? printer : NULL;
}

// Prepares the opened printer and takes the option file's installed options.
void SetUpPrinter(HANDLE printer, LPCWSTR printerName) {
  InitializePrinter(printer);
  PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
  if (info != NULL) {
    ApplyOptionFile(printer, printerName, info->pDriverName, GetModelInfo(info->pDriverName));
    GlobalFree(info);
  }
}

// Deletes the cache file built from a data file that KELV.DAT names ([section] key).
void DeleteCacheOf(LPCWSTR section, LPCWSTR key) {
  WCHAR name[DATA_FILE_PATH_CCH];
  if (GetDataFileString(section, key, name, DATA_FILE_PATH_CCH, FALSE) == 0) return;
  WCHAR cache[MAX_PATH];
  if (GetCacheFilePath(cache, MAX_PATH, name) > 0) DeleteFileW(cache);
}

}  // namespace

// The record (DEVQUERYPRINT_INFO) is not read: every job may print.
extern "C" BOOL WINAPI DevQueryPrintEx(PVOID pDQPInfo) {
  (void)pDQPInfo;
  return TRUE;
}

extern "C" BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam) {
  (void)Flags;
  (void)lParam;
  HANDLE printer = NULL;
  HMODULE spooler = NULL;
  ImpersonatePrinterClientFunction impersonate = NULL;
  HANDLE token = NULL;
  switch (DriverEvent) {
    case PRINTER_EVENT_INITIALIZE:
      printer = OpenForSetUp(pPrinterName);
      break;
    case PRINTER_EVENT_CACHE_REFRESH: {
      // Vista and later refresh the cache without the driver.
      if (GetDriverOsMajorVersion() >= 6) return TRUE;
      spooler = LoadSystemLibrary(kSpoolerLibrary);
      RevertToPrinterSelfFunction revert = NULL;
      if (spooler != NULL) {
        // Through a plain function-pointer type: the two have their own signatures.
        typedef void (*AnyFunction)(void);
        revert = reinterpret_cast<RevertToPrinterSelfFunction>(
            reinterpret_cast<AnyFunction>(GetProcAddress(spooler, "RevertToPrinterSelf")));
        impersonate = reinterpret_cast<ImpersonatePrinterClientFunction>(
            reinterpret_cast<AnyFunction>(GetProcAddress(spooler, "ImpersonatePrinterClient")));
      }
      if (revert == NULL || impersonate == NULL) {
        if (spooler != NULL) FreeLibrary(spooler);
        return FALSE;
      }
      // The set-up writes the machine's files with the spooler's own rights.
      token = revert();
      OpenPrinterW(pPrinterName, &printer, NULL);
      break;
    }
    default:
      return TRUE;
  }
  if (printer != NULL) {
    SetUpPrinter(printer, pPrinterName);
    ClosePrinter(printer);
  }
  if (spooler != NULL) {
    if (token != NULL) impersonate(token);
    FreeLibrary(spooler);
  }
  return TRUE;
}

extern "C" BOOL WINAPI DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo) {
  const UpgradeInfoLevel1* upgrade = reinterpret_cast<const UpgradeInfoLevel1*>(pDriverUpgradeInfo);
  HANDLE printer = NULL;
  if (Level == 1 && upgrade != NULL && upgrade->pPrinterName != NULL) printer = OpenForSetUp(upgrade->pPrinterName);
  if (printer == NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The new driver's files come with new data: the table and both caches are built again. The
  // table goes under DriverLock, so that no model load of another thread is working in it.
  EnterDriverLock();
  FreeModelTable();
  LeaveDriverLock();
  DeleteCacheOf(DATA_FILE_COMMON, DATA_FILE_INIT1);
  DRIVER_INFO_2W* driver = reinterpret_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(printer, 2));
  if (driver != NULL) {
    DeleteCacheOf(driver->pName, DATA_FILE_DEFAULT_FILE);
    GlobalFree(driver);
  }
  InitializePrinter(printer);
  ClosePrinter(printer);
  return TRUE;
}
