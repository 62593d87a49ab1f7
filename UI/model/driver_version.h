// The version text of the driver package, from the version file (.VER) among the driver's
// dependent files: the driver version of its DriverVer line without the last component, followed
// by the tail of its internal version. The About page and the information page show it.
#pragma once

#include <windows.h>

// A buffer that holds every version text ReadDriverVersion writes: at most 114 characters from
// "DriverVer", at most 502 from "InternalVer", and the end.
#define DRIVER_VERSION_CCH  640

// Capacities with which the two keys of [Version] are read, end included.
#define DRIVER_VER_CCH      128
#define INTERNAL_VER_CCH    512

// Writes the version text of verFile into text (cchText characters, normally
// DRIVER_VERSION_CCH; a smaller buffer gets the text cut to fit):
//   "DriverVer" is a date of ten characters and a comma, then the version; the version is taken
//   without its last dot-separated component of one or two digits;
//   "InternalVer" adds the part after its second hyphen outside double quotes (a quoted tail is
//   taken without its quotes).
// Nothing is written when "DriverVer" is empty or the file is missing, so text keeps what the
// caller put there.
void ReadDriverVersion(LPCWSTR verFile, LPWSTR text, DWORD cchText);
