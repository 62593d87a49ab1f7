// Kernel services: last error, memory, wide strings, synchronisation, version and time.
#pragma once

#include "windef.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- last error (per thread) ----
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);

#ifdef __cplusplus
}
#endif
