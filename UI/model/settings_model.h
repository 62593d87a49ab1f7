// Start-up and shut-down of the settings model in the printer-interface library: what the
// library does with the model when it is attached to a process and detached from it.
#pragma once

#include <windows.h>

// Process attach: creates DriverLock, keeps the instance (the library's own strings come from
// it), builds the path of KELV.INI, makes the profile functions drop any cached copy of it, and
// builds the user-defined paper list (when it does not exist yet) and the long-paper list.
// Returns TRUE; a machine without the file simply has empty lists.
BOOL StartSettingsModel(HINSTANCE instance);

// Process detach: frees the model table and deletes DriverLock. The paper lists live until the
// process ends.
void StopSettingsModel(void);
