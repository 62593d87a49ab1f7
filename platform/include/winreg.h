// The registry: keys below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER with typed values, kept in a
// file of the machine folder and shared by every process that uses the same machine.
// The calls return a LONG error code (ERROR_SUCCESS on success) and leave the last error alone.
// Classes, security attributes and REG_OPTION_VOLATILE are accepted and ignored (a volatile key is
// kept like any other).
#pragma once

#include "windef.h"
#include "fileapi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef LONG LSTATUS;
typedef DWORD REGSAM;

// Predefined keys: 32-bit values sign-extended to the handle width, as on x64 Windows.
#define HKEY_CLASSES_ROOT       ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER       ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE      ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS              ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define KEY_QUERY_VALUE         0x0001
#define KEY_SET_VALUE           0x0002
#define KEY_CREATE_SUB_KEY      0x0004
#define KEY_ENUMERATE_SUB_KEYS  0x0008
#define KEY_NOTIFY              0x0010
#define KEY_CREATE_LINK         0x0020
#define KEY_WOW64_64KEY         0x0100
#define KEY_WOW64_32KEY         0x0200
#define KEY_READ                ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE)
#define KEY_WRITE               ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE)
#define KEY_EXECUTE             (KEY_READ & ~SYNCHRONIZE)
#define KEY_ALL_ACCESS          ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | \
                                  KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) & ~SYNCHRONIZE)

#define REG_OPTION_RESERVED        0x00000000
#define REG_OPTION_NON_VOLATILE    0x00000000
#define REG_OPTION_VOLATILE        0x00000001
#define REG_OPTION_CREATE_LINK     0x00000002
#define REG_OPTION_BACKUP_RESTORE  0x00000004

#define REG_CREATED_NEW_KEY        0x00000001
#define REG_OPENED_EXISTING_KEY    0x00000002

#define REG_NONE                   0
#define REG_SZ                     1
#define REG_EXPAND_SZ              2
#define REG_BINARY                 3
#define REG_DWORD                  4
#define REG_DWORD_LITTLE_ENDIAN    4
#define REG_DWORD_BIG_ENDIAN       5
#define REG_LINK                   6
#define REG_MULTI_SZ               7
#define REG_QWORD                  11
#define REG_QWORD_LITTLE_ENDIAN    11

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                               LPDWORD lpdwDisposition);
LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                               LPDWORD lpdwDisposition);
LSTATUS WINAPI RegCloseKey(HKEY hKey);

// A NULL or empty value name is the key's default value. With lpData NULL only the size is
// answered; a buffer too small gives ERROR_MORE_DATA and the size needed in *lpcbData.
LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData);
// Strings come back in the ANSI code page (1252), their sizes counted in those bytes.
LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData);
LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);
LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);
LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise).
LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);

// Subkeys are enumerated in the order of their upper-cased names, values in the order they were
// created. lpcchName is the buffer size in characters on entry and the name's length on return.
LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                                LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                PFILETIME lpftLastWriteTime);

#define RegOpenKeyEx     RegOpenKeyExW
#define RegCreateKeyEx   RegCreateKeyExW
#define RegQueryValueEx  RegQueryValueExW
#define RegSetValueEx    RegSetValueExW
#define RegDeleteValue   RegDeleteValueW
#define RegDeleteKey     RegDeleteKeyW
#define RegEnumKeyEx     RegEnumKeyExW
#define RegEnumValue     RegEnumValueW
#define RegQueryInfoKey  RegQueryInfoKeyW

#ifdef __cplusplus
}
#endif
