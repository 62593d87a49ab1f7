// The event-log report of an exception caught by the guard of an exported entry.
#include "startup/exception_report.h"

#include <psapi.h>

#include "model/driver_module.h"

namespace kelv_ui {

const GuardedEntryReport kGuardedEntryReports[GUARDED_ENTRY_COUNT] = {
    {1006, 1},  // DrvDocumentEvent
    {1002, 2},  // DrvDocumentPropertySheets
    {1019, 3},  // DrvDeviceCapabilities
};

namespace {

// At most this many modules of the process are examined.
const DWORD kModuleListSize = 1024;

// The image base of a module as the module information gives it (a handle need not be the base).
ULONG_PTR ModuleBase(HMODULE module) {
  if (module == NULL) return 0;
  MODULEINFO info;
  if (GetModuleInformation(GetCurrentProcess(), module, &info, sizeof(info)))
    return reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
  return reinterpret_cast<ULONG_PTR>(module);
}

void ModuleName(HMODULE module, WCHAR* name) {
  name[0] = 0;
  if (module != NULL && GetModuleFileNameW(module, name, MAX_PATH) == 0) name[0] = 0;
  name[MAX_PATH - 1] = 0;
}

}  // namespace

void ReportException(WORD category, const EXCEPTION_RECORD* record, SHORT guardId) {
  if (record == NULL) return;
  HANDLE source = RegisterEventSourceW(NULL, UI_EVENT_SOURCE);
  if (source == NULL) return;

  // The library itself unless a listed module holds the faulting address.
  HMODULE self = GetDriverInstance();
  ULONG_PTR base = ModuleBase(self);
  WCHAR moduleName[MAX_PATH];
  ModuleName(self, moduleName);

  const ULONG_PTR address = reinterpret_cast<ULONG_PTR>(record->ExceptionAddress);
  HMODULE* modules = static_cast<HMODULE*>(LocalAlloc(LPTR, kModuleListSize * sizeof(HMODULE)));
  DWORD needed = 0;
  if (modules != NULL &&
      EnumProcessModules(GetCurrentProcess(), modules, kModuleListSize * sizeof(HMODULE), &needed)) {
    DWORD count = needed / sizeof(HMODULE);
    if (count > kModuleListSize) count = kModuleListSize;
    for (DWORD i = 0; i < count; ++i) {
      MODULEINFO info;
      if (!GetModuleInformation(GetCurrentProcess(), modules[i], &info, sizeof(info))) continue;
      const ULONG_PTR start = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
      if (address >= start && address - start < info.SizeOfImage) {
        base = start;
        ModuleName(modules[i], moduleName);
        break;
      }
    }
  }
  if (modules != NULL) LocalFree(modules);

  if (base != 0 && moduleName[0] != 0) {
    // wsprintfW writes at most 1024 characters; the record keeps the first 386 and the end.
    WCHAR text[1024];
    wsprintfW(text, UI_EXCEPTION_FORMAT, static_cast<UINT>(record->ExceptionCode), moduleName,
              static_cast<ULONGLONG>(base), static_cast<ULONGLONG>(address), static_cast<int>(guardId));
    text[UI_EXCEPTION_TEXT_CCH - 1] = 0;
    LPCWSTR strings[1] = {text};
    ReportEventW(source, EVENTLOG_ERROR_TYPE, category, record->ExceptionCode, NULL, 1, 0, strings, NULL);
  }
  DeregisterEventSource(source);
}

}  // namespace kelv_ui
