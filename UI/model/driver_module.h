// The process-wide handles of the printer-interface library that the settings model uses: the
// library's own module (whose string table names the sections and keys of KELV.INI), the string
// and dialog resource libraries that the shared routines read names from, and DriverLock, the
// one lock of the library.
//
// The library start-up sets them (settings_model.h); a test that runs the model code in its own
// process sets the module of a KELV_UI library it loaded, so that the strings come from the real
// resources.
#pragma once

#include <windows.h>

// Capacity of the buffers the library's own names are loaded into (19 characters and the end).
#define DRIVER_NAME_CCH 20

// The instance handle of KELV_UI. Setting it also makes it the string and dialog library, as
// the library start-up does; the sheets replace those two when they load the resource libraries.
void SetDriverInstance(HINSTANCE instance);
HINSTANCE GetDriverInstance(void);

void SetActiveStringLib(HMODULE module);
HMODULE GetActiveStringLib(void);
void SetActiveDialogLib(HMODULE module);
HMODULE GetActiveDialogLib(void);

// Loads string `id` of the library's own string table into text (cch characters). Returns its
// length; 0, with an empty text, when there is no instance or no such string.
int LoadDriverString(UINT id, LPWSTR text, int cch);

// DriverLock guards the model table and the rebuild of the user paper lists. It is created by
// the start-up before anything else and deleted at detach; entering a lock that does not exist
// does nothing, so that code running outside the library (tools, tests) needs no start-up.
void InitializeDriverLock(void);
void DeleteDriverLock(void);
void EnterDriverLock(void);
void LeaveDriverLock(void);
