// HTML Help: the help viewer, opened on a topic of a compiled help file. The viewer is a program
// of its own; the platform records each call (platform/user/shell_calls.h) and opens nothing.
#pragma once

#include "windef.h"

#ifdef __cplusplus
extern "C" {
#endif

// Commands (uCommand).
#define HH_DISPLAY_TOPIC  0x0000   // dwData: a topic path inside the file, or 0
#define HH_HELP_CONTEXT   0x000F   // dwData: a context (help) id of the file's map

// pszFile is the help file, optionally followed by ">" and the name of one of its window types
// ("C:\...\KELV.CHM>popup"). Returns the viewer's window; NULL here, as no viewer is shown.
HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData);

#define HtmlHelp HtmlHelpW

#ifdef __cplusplus
}
#endif
