// Process status: the modules of the current process and where each lies in memory, so that a
// fault address can be attributed to the library it happened in.
#pragma once

#include "windef.h"

typedef struct _MODULEINFO {
  LPVOID lpBaseOfDll;
  DWORD SizeOfImage;
  LPVOID EntryPoint;
} MODULEINFO, *LPMODULEINFO;

#ifdef __cplusplus
static_assert(sizeof(MODULEINFO) == 24, "MODULEINFO has the x64 layout");
static_assert(offsetof(MODULEINFO, SizeOfImage) == 8 && offsetof(MODULEINFO, EntryPoint) == 16,
              "MODULEINFO field offsets");
#endif

#ifdef __cplusplus
extern "C" {
#endif

// hProcess names the current process (GetCurrentProcess()); there is no other process here.
BOOL WINAPI EnumProcessModules(HANDLE hProcess, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded);
BOOL WINAPI GetModuleInformation(HANDLE hProcess, HMODULE hModule, LPMODULEINFO lpmodinfo, DWORD cb);
DWORD WINAPI GetModuleBaseNameW(HANDLE hProcess, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize);
DWORD WINAPI GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

#ifdef __cplusplus
}
#endif

#define GetModuleBaseName   GetModuleBaseNameW
#define GetModuleFileNameEx GetModuleFileNameExW
