// The index file KELV.DAT of the printer description. It lies in the folder of the library that
// reads it (both libraries are installed in the driver folder), names the common data files and,
// per model, the DefaultFile and CustomFile; its numbered entries name the resource libraries,
// the help file and other files of a model or of every model ([General]).
#pragma once

#include <windows.h>

#define DATA_FILE_NAME          TEXT("KELV.DAT")
// Values of KELV.DAT are read into a buffer of this many characters (519 and the end).
#define DATA_FILE_VALUE_CCH     520
// A buffer that holds the driver folder followed by a value of KELV.DAT.
#define DATA_FILE_PATH_CCH      (MAX_PATH + DATA_FILE_VALUE_CCH)
// Numbered entries are read into a buffer of this many characters (39 and the end).
#define DATA_FILE_ENTRY_CCH     40

// Keys of [Common].
#define DATA_FILE_COMMON        TEXT("Common")
#define DATA_FILE_INIT1         TEXT("InitDataFile1")
#define DATA_FILE_INIT2         TEXT("InitDataFile2")
#define DATA_FILE_INIT3         TEXT("InitDataFile3")
// Keys of a model's section.
#define DATA_FILE_DEFAULT_FILE  TEXT("DefaultFile")
#define DATA_FILE_CUSTOM_FILE   TEXT("CustomFile")

// Numbers of the entries GetDataFileEntry reads.
#define DATA_ENTRY_VERSION_INF_FILE      1
#define DATA_ENTRY_COMMON_VER_INF_DLL    2
#define DATA_ENTRY_STRING_RES_DLL        11
#define DATA_ENTRY_DIALOG_RES_DLL        12
#define DATA_ENTRY_HELP_FILE             51
#define DATA_ENTRY_VTSPOOL_DLL           52
#define DATA_ENTRY_VTPRINT_INI           53
#define DATA_ENTRY_USER_DEFINE_INFO      70
#define DATA_ENTRY_USER_DEF_PAPER_INFO   71
#define DATA_ENTRY_WATERMARK_INFO        72
#define DATA_ENTRY_WATERMARK_DIR         73
#define DATA_ENTRY_MEDIATYPE_INFO        74
#define DATA_ENTRY_CUSTOM_PRINTER_INFO   75
#define DATA_ENTRY_USERMODE_DRIVER_NAME  90
#define DATA_ENTRY_OPTION_TRAY           101
#define DATA_ENTRY_OPTION_DUPLEX         110
#define DATA_ENTRY_OPTION_HD             111
#define DATA_ENTRY_OPTION_FINISHER       112
#define DATA_ENTRY_OPTION_RAM            120
#define DATA_ENTRY_OPTION_FLASH          121

// The module whose folder holds KELV.DAT: each library sets its own handle when it is loaded
// (and clears it when unloaded); tests set the handle of a module they loaded from a machine
// folder. With no module set, or when its path cannot be obtained, the system folder is used.
void SetDataFileModule(HMODULE module);
HMODULE GetDataFileModule(void);

// The folder of KELV.DAT, ending in a backslash, into folder (cchFolder characters). Returns its
// length, 0 when it does not fit.
DWORD GetDataFileFolder(LPWSTR folder, DWORD cchFolder);

// Reads [section] key of KELV.DAT. With withFolder set, out receives the folder of KELV.DAT
// followed by the value (the full path of a file that KELV.DAT names), otherwise the value alone.
// Returns the length of the value, 0 when it is absent (out then holds the folder alone, or an
// empty text). When out (cchOut characters, normally DATA_FILE_PATH_CCH) cannot hold the result,
// out is emptied and the result is 0: a cut path would name another file.
DWORD GetDataFileString(LPCWSTR section, LPCWSTR key, LPWSTR out, DWORD cchOut, BOOL withFolder);

// Reads the numbered entry `number` (DATA_ENTRY_*) of KELV.DAT, from the model's section and, when
// it is empty there, from [General]; a NULL model reads [General] only. path (cchPath characters)
// holds the full path of a file in the driver folder, whose name is replaced by KELV.DAT in place.
// out (cchOut characters, normally DATA_FILE_ENTRY_CCH) receives at most 39 characters. Returns
// the length of the entry; 0 for an unknown number, which reads nothing.
DWORD GetDataFileEntry(int number, LPCWSTR model, LPWSTR out, DWORD cchOut, LPWSTR path,
                       DWORD cchPath);
