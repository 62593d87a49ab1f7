// The files the spooler installs with the printer driver, as the printer-interface library finds
// them: the driver record of a printer, the help file, the printer's data file (the resident-font
// library) and the capability (.CAP) and version (.VER) files among the dependent files, either
// through a printer handle or, when only the driver name is at hand, through the driver's key in
// the registry.
#pragma once

#include <windows.h>
#include <winspool.h>

// Capacity of the shared help-file buffer (GetDriverHelpFile), end included.
#define DRIVER_HELP_FILE_CCH  520

// The driver record GetDriverDataFile reads is fetched into a buffer of this many bytes.
#define DRIVER_DATA_FILE_INFO_BYTES  1088

// The registry value "Dependent Files" is read into a buffer of this many bytes.
#define DEPENDENT_FILES_BYTES  4096

// GetVersion, with an old kernel of major version 3 and minor 10 to 94 reported as 3.95 (low
// word 0x5F03) when SPOOL32.EXE is in the system folder. Low byte the major version, next byte
// the minor version.
DWORD GetWindowsVersion(void);

// GetPrinterDriverW of the printer's driver at `level` (2 or 3), in a fixed global-memory block
// of exactly the size the spooler asks for. NULL when the size query does not fail with
// ERROR_INSUFFICIENT_BUFFER, when memory runs out or when the second call fails. The caller
// frees the block with GlobalFree.
LPBYTE GetPrinterDriverInfo(HANDLE hPrinter, DWORD level);

// The help file of the printer's driver (DRIVER_INFO_3 pHelpFile) in a buffer shared by the
// whole library: callers copy it at once. "" when the driver record cannot be read or the path
// does not fit the buffer. The sheets pass the printer handle of their SheetContext.
LPCWSTR GetDriverHelpFile(HANDLE hPrinter);

// The first dependent file of the printer's driver (DRIVER_INFO_3 pDependentFiles, in list
// order) whose name is longer than 4 characters and ends in ".CAP" (respectively ".VER"), in any
// case, copied into path (cchPath characters). 1 when found, else 0 with path untouched. A name
// that does not fit path is passed over.
int FindDriverCapFile(HANDLE hPrinter, LPWSTR path, DWORD cchPath);
int FindDriverVerFile(HANDLE hPrinter, LPWSTR path, DWORD cchPath);

// The same search for the capability file in the registry value "Dependent Files" of the
// driver's key (below HKEY_LOCAL_MACHINE, the environment and version of this system): path
// becomes the library's folder followed by the bare file name. 1 when found; 0 when the key
// cannot be opened, memory runs out or no name ends in ".CAP" (path untouched).
int FindCapFileByDriverName(LPCWSTR driverName, LPWSTR path, DWORD cchPath);

// 1 when the file can be opened for reading (GENERIC_READ, no sharing, OPEN_EXISTING), else 0.
// The handle is closed at once.
int FileExists(LPCWSTR path);

// The printer's data file, DRIVER_INFO_2 pDataFile (a full path), into path (cchPath
// characters); "" when the driver record cannot be read into DRIVER_DATA_FILE_INFO_BYTES or the
// path does not fit.
void GetDriverDataFile(HANDLE hPrinter, LPWSTR path, DWORD cchPath);

// TRUE for a name without any folder part: not empty, no '\', '/' or ':', and not only dots.
// File names of the capability file and the colour-matching files are taken in the library's
// own folder, so a name that would reach another folder is not taken at all.
BOOL IsBareFileName(LPCWSTR name);

// The library's folder (ending in a backslash) followed by `name` into out (cchOut characters).
// Returns the length written; 0, with out emptied, when name is not a bare file name or the path
// does not fit.
DWORD PathInDriverFolder(LPCWSTR name, LPWSTR out, DWORD cchOut);
