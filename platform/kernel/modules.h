// Internal to the platform: the loaded-module table behind LoadLibraryW and the resource calls.
//
// An HMODULE is a number of our own, not an address: every call looks it up in the table, so a
// stale or invented handle fails cleanly instead of being read. Each module keeps its resource
// tree; the bytes behind it live in the module's own mapping (the ELF image or the mapped file)
// until the last FreeLibrary.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kernel/pe_resources.h"
#include "windows.h"

namespace platform {

// The Windows path the process image reports (GetModuleFileNameW(NULL)); by default
// "C:\Windows\System32\printhost.exe". The host may name itself otherwise.
void SetProcessImagePath(std::u16string_view windowsPath);
std::u16string ProcessImagePath();

// The module whose mapped image contains `address` (the process itself, a code library or a
// mapped data library), or NULL. Used by the exception guard to name the library of a fault.
HMODULE ModuleFromAddress(const void* address);

// Every LoadLibrary*/LoadLibraryEx* call as it was made, so tests can check how the driver loads
// its libraries (full path or bare name, and with which flags).
struct LoadRecord {
  std::u16string name;        // as the caller gave it
  DWORD flags = 0;            // LoadLibraryExW flags (0 for LoadLibraryW)
  std::u16string resolved;    // the Windows path that was loaded; empty when the load failed
  DWORD error = 0;            // the last error of a failed load
};
std::vector<LoadRecord> RecordedLoads();
void ClearRecordedLoads();

// The flags a module was loaded with, and whether it was loaded as data only (no code run).
bool ModuleLoadFlags(HMODULE module, DWORD* flags);
// The dlerror() text of the last ELF load that failed, for diagnostics.
std::string LastLoaderMessage();

// Runs `use` with the resource tree of `module` (NULL = the process) while the module cannot be
// unloaded. Returns false (and sets ERROR_INVALID_HANDLE) for an unknown handle.
bool WithModuleResources(HMODULE module, const std::function<void(const ResourceTree&)>& use);

// Runs `use` with the module that owns a resource handle, looked up among all modules when
// `module` is NULL. False when the handle belongs to no loaded module (or not to `module`).
bool WithResourceLeaf(HMODULE module, HRSRC resource,
                      const std::function<void(HMODULE owner, const ResourceTree&, const ResourceLeaf&)>& use);

// The bytes that may be read from `p` onwards when `p` points into a resource of a loaded module
// (0 otherwise). Lets callers that get only a pointer, such as a dialog template handed to
// DialogBoxIndirectParamW, bound their reads.
size_t ResourceBytesAvailable(const void* p);

}  // namespace platform
