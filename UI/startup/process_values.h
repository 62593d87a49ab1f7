// The process-wide values of the printer-interface library that the model does not keep: the
// operating-system version read at attach, the information-page library, and the optional
// visual-style functions. They are written at attach and read without a lock afterwards.
#pragma once

#include <windows.h>

// The optional user-interface functions: the mouse-leave tracking of user32 and six visual-style
// functions of UxTheme, bound all or none (available is 1 only when every one was found; the
// tracking is then used together with the styles). Kept as FARPROC: whoever calls one casts it
// to its own signature.
typedef struct ThemeFunctions {
  FARPROC trackMouseEvent;                // user32 "TrackMouseEvent"
  FARPROC openThemeData;                  // UxTheme "OpenThemeData"
  FARPROC closeThemeData;                 // "CloseThemeData"
  FARPROC drawThemeBackground;            // "DrawThemeBackground"
  FARPROC getThemeBackgroundContentRect;  // "GetThemeBackgroundContentRect"
  FARPROC drawThemeText;                  // "DrawThemeText"
  FARPROC drawThemeEdge;                  // "DrawThemeEdge"
  HMODULE user32;
  HMODULE uxTheme;
  int available;
} ThemeFunctions;

// Process attach and detach of the library, in the order the library's start-up and shut-down
// take (see dll_entry.cpp): the settings model, the version, the paper lists, the theme
// functions; at detach the model table, the theme libraries, the paper lists and DriverLock.
void StartPrinterInterface(HINSTANCE instance);
void StopPrinterInterface(void);

// The version read at attach (zeroed before).
const OSVERSIONINFOW* GetDriverOsVersion(void);
DWORD GetDriverOsMajorVersion(void);

const ThemeFunctions* GetThemeFunctions(void);

// The add-on resource library of the information page; NULL at attach.
HMODULE GetInfoPageLib(void);
void SetInfoPageLib(HMODULE module);

// Loads a library of the operating system from the system folder only, by its full path, so that
// a file of the same name in the driver folder or any other searched folder is never taken.
// NULL when it is not there.
HMODULE LoadSystemLibrary(LPCWSTR fileName);
