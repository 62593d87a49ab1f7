// The driver's machine-wide data folder: the common application-data folder followed by
// DRIVER_DATA_SUBFOLDER, where KELV.INI and the model caches lie. Printer initialisation makes it;
// when someone has deleted it since, the driver makes it again the first time it writes there, so
// that printing goes on instead of failing until the next install.
#pragma once

#include <windows.h>

// The rights of the folder: system and administrators full control, users read, write, create
// and replace files (every user's processes write KELV.INI and the caches), inherited by what is
// made inside it. The list is protected: nothing looser is inherited from above.
#define DRIVER_DATA_FOLDER_RIGHTS TEXT("D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)")
// The folders above it that the driver makes (the maker's folder and its driver folder): users
// only read and pass through them.
#define DRIVER_PARENT_FOLDER_RIGHTS TEXT("D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)")

// Makes sure the folder exists: each missing folder of DRIVER_DATA_SUBFOLDER, from the top down,
// is created with the rights above; an existing one is used only when it is a real folder, never
// a link (a reparse point) or a file. Returns TRUE when the whole path is there afterwards;
// FALSE, with the last error set, when the common folder is unknown or missing, a component is a
// link (ERROR_ACCESS_DENIED) or a file (ERROR_DIRECTORY), or a creation fails.
BOOL CreateDriverDataFolder(void);
