// The capability file (.CAP) of the driver package: section "Capability" maps each printer model
// (driver name) to the name of the model's own section, which names the maker's optional add-on
// libraries, the colour-matching information file, the job compression and the keys of the
// pages (web links, option-detection libraries, ...). File names in it carry no folder: they are
// taken in the folder of this library.
#pragma once

#include <windows.h>

#include "model/data_file.h"

// Capacities of the model's section name, end included: 128 for the add-on names and the
// compression, 520 for the colour-matching information file.
#define CAP_SECTION_CCH       128
#define CAP_CCM_SECTION_CCH   520
// Capacity of a value read from the model's section.
#define CAP_VALUE_CCH         520
// A buffer that holds the library's folder followed by a value of the capability file.
#define CAP_PATH_CCH          DATA_FILE_PATH_CCH

// Keys of the model's section.
#define CAP_SECTION_CAPABILITY  TEXT("Capability")
#define CAP_KEY_CCM_INFO_FILE   TEXT("CCMInfoFile")
#define CAP_KEY_JOB_INFO_WMK    TEXT("JobInfoWMK")
#define CAP_KEY_EFI_USER_AUTH   TEXT("EFI_UserAuthDLL")
#define CAP_KEY_USER_AUTH       TEXT("UA_DLL")
#define CAP_KEY_JOB_INFO_DLL    TEXT("JobInfoDll")
#define CAP_KEY_COMPRESSION     TEXT("Compression")
#define CAP_KEY_TAB_URL         TEXT("TabURL")
#define CAP_KEY_TAB_LINK_NAME   TEXT("TabLinkName")
#define CAP_KEY_ASK_URL         TEXT("AskZurURL")

// Reads `key` of the model's section of the capability file capFile: the section's name is the
// value of [Capability] modelName, read with a buffer of sectionCch characters (CAP_SECTION_CCH
// or CAP_CCM_SECTION_CCH). out (cchOut characters) receives the value; returns its length, 0
// (out empty) when the file, the model or the key is missing.
DWORD ReadCapabilityString(LPCWSTR capFile, LPCWSTR modelName, DWORD sectionCch, LPCWSTR key,
                           LPWSTR out, DWORD cchOut);

// The same through the capability file of the printer's driver (FindDriverCapFile). For the keys
// the pages read (TabLinkName, OfficeMode, UsbExtDll, ...), each with its own section capacity.
DWORD ReadPrinterCapabilityString(HANDLE hPrinter, LPCWSTR modelName, DWORD sectionCch,
                                  LPCWSTR key, LPWSTR out, DWORD cchOut);

// A web address of the capability file (TabURL, AskZurURL): the value when it is an http or
// https address (scheme in any case), else "" and 0. Only such addresses are ever opened, so
// the pages take their links from here and never from ReadPrinterCapabilityString.
DWORD ReadCapabilityUrl(HANDLE hPrinter, LPCWSTR modelName, DWORD sectionCch, LPCWSTR key,
                        LPWSTR out, DWORD cchOut);

// TRUE when the text starts with "http://" or "https://" (in any case) and has more after it.
BOOL IsWebUrl(LPCWSTR text);

// The add-on libraries named by the model's section: "JobInfoWMK", "EFI_UserAuthDLL", "UA_DLL"
// and "JobInfoDll". When the key has a value, path (cchPath characters, normally CAP_PATH_CCH)
// becomes the library's folder followed by it; otherwise, and when the value is not a bare file
// name, path becomes "". Callers test the path with FileExists before they load it by that path.
void GetJobInfoWatermarkDll(HANDLE hPrinter, LPCWSTR modelName, LPWSTR path, DWORD cchPath);
void GetUserAuthEfiDll(HANDLE hPrinter, LPCWSTR modelName, LPWSTR path, DWORD cchPath);
void GetUserAuthDll(HANDLE hPrinter, LPCWSTR modelName, LPWSTR path, DWORD cchPath);
void GetJobInfoDll(HANDLE hPrinter, LPCWSTR modelName, LPWSTR path, DWORD cchPath);

// The "Compression" number of the driver's model section, through the capability file found by
// driver name (FindCapFileByDriverName); 0 when the file or key is missing. Bits 0-7 are the job
// compression method, bits 8-15 its level.
int GetCapCompression(LPCWSTR driverName);

// A number at the cursor, up to the end, a blank or ';'. "0x" or "0X" switches to hexadecimal
// (the cursor moves past the letter); then each hexadecimal digit is shifted in and other
// characters are skipped; in decimal each digit 0-9 is shifted in and other characters are
// skipped. A ';' that stops the scan becomes the end of the text. The cursor is left on the
// stop character. The value is the unsigned 32-bit accumulation.
DWORD ParseCapNumber(LPWSTR& cursor);
