// Shell services: opening a document or web address with the program the user has chosen for
// it. That program runs outside the system; the platform records each call
// (platform/user/shell_calls.h) and starts nothing.
#pragma once

#include "windef.h"

#ifdef __cplusplus
extern "C" {
#endif

// Opens lpFile with lpOperation (NULL: the default verb). Returns a value above 32 on success,
// else an error code: 2 (file not found) when lpFile is NULL or empty.
HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);

#define ShellExecute ShellExecuteW

#ifdef __cplusplus
}
#endif
