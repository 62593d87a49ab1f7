// Profile (INI) files: sections of key=value lines read and written with the Windows rules.
//
// A file name without a folder names a file in C:\Windows. Section and key names are compared
// case-blind; blanks around keys and values are dropped and one pair of matching quotes (' or ")
// around a value is removed. A ';' has no special meaning inside a value; a line that starts with
// ';' is a key whose name starts with ';' (never matched by a plain key name) and is left out of
// the key and section listings.
//
// Lists (section names with lpAppName NULL, key names with lpKeyName NULL, a whole section) are
// strings each ended by a NUL, the list ended by a second NUL. A value that does not fit is cut to
// nSize-1 characters and nSize-1 is returned; a list that does not fit ends with two NULs within
// the buffer and nSize-2 is returned.
//
// Writes reach the file at once (through a temporary file and a rename). An existing file keeps
// its text encoding (UTF-16 with a byte-order mark, UTF-8 with one, or ANSI); a new file is written
// as UTF-16 with a byte-order mark.
#pragma once

#include "windef.h"

#ifdef __cplusplus
extern "C" {
#endif

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                                      DWORD nSize, LPCWSTR lpFileName);
DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName);
// Leading blanks, one sign, then "0x" hexadecimal, "0o" octal, "0b" binary or decimal digits up to
// the first character that is not one; nDefault when the key is missing or its value is empty.
UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
// "key=value" strings of one section (lines without '=' as they stand).
DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);
DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);

// lpString NULL deletes the key, lpKeyName NULL deletes the section; all three NULL only flushes
// (and succeeds). A new key goes to the end of its section, a new section to the end of the file;
// an existing key is replaced where it stands.
BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);
BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
// Replaces the lines of a section with the given double-NUL-terminated strings (NULL deletes it).
BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);
BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);

// The same on C:\Windows\win.ini.
DWORD WINAPI GetProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString, DWORD nSize);
UINT WINAPI GetProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault);
BOOL WINAPI WriteProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString);

#define GetPrivateProfileString        GetPrivateProfileStringW
#define GetPrivateProfileInt           GetPrivateProfileIntW
#define GetPrivateProfileSection       GetPrivateProfileSectionW
#define GetPrivateProfileSectionNames  GetPrivateProfileSectionNamesW
#define WritePrivateProfileString      WritePrivateProfileStringW
#define WritePrivateProfileSection     WritePrivateProfileSectionW
#define GetProfileString               GetProfileStringW
#define GetProfileInt                  GetProfileIntW
#define WriteProfileString             WriteProfileStringW

#ifdef __cplusplus
}
#endif
