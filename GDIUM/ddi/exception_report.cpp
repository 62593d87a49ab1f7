// The event-log report of a caught exception (see exception_report.h).
#include "ddi/exception_report.h"

#include <psapi.h>

#include "device/renderer_state.h"

namespace {

// At most this many modules of the process are examined.
constexpr DWORD kModuleListSize = 1024;

// The base address of a module. A module handle is the image base on Windows; here a handle is a
// number of the platform, so the base comes from the module's information, as a debugger sees it.
ULONG_PTR ModuleBase(HMODULE module) {
  if (module == NULL) return 0;
  MODULEINFO info;
  if (GetModuleInformation(GetCurrentProcess(), module, &info, sizeof(info))) {
    return reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
  }
  return reinterpret_cast<ULONG_PTR>(module);
}

}  // namespace

void ReportException(WORD category, const EXCEPTION_RECORD* record, SHORT guardId) {
  if (record == NULL) return;
  HANDLE source = RegisterEventSourceW(NULL, RENDER_EVENT_SOURCE);
  if (source == NULL) return;

  // Start with the renderer itself.
  HMODULE self = GetRendererModule();
  ULONG_PTR base = ModuleBase(self);
  WCHAR moduleName[MAX_PATH];
  moduleName[0] = 0;
  if (self != NULL && GetModuleFileNameW(self, moduleName, MAX_PATH) == 0) moduleName[0] = 0;
  moduleName[MAX_PATH - 1] = 0;

  // The first listed module whose image holds the faulting address names the fault.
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
        if (GetModuleFileNameW(modules[i], moduleName, MAX_PATH) == 0) moduleName[0] = 0;
        moduleName[MAX_PATH - 1] = 0;
        break;
      }
    }
  }
  if (modules != NULL) LocalFree(modules);

  if (base != 0 && moduleName[0] != 0) {
    // wsprintfW writes at most 1024 characters; the record keeps the first 386 and the end.
    WCHAR text[1024];
    wsprintfW(text, RENDER_EXCEPTION_FORMAT, static_cast<UINT>(record->ExceptionCode), moduleName,
              static_cast<ULONGLONG>(base), static_cast<ULONGLONG>(address),
              static_cast<int>(guardId));
    text[RENDER_EXCEPTION_TEXT_CCH - 1] = 0;
    LPCWSTR strings[1] = {text};
    ReportEventW(source, EVENTLOG_ERROR_TYPE, category, record->ExceptionCode, NULL, 1, 0, strings,
                 NULL);
  }
  DeregisterEventSource(source);
}
