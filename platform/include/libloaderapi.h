// Libraries and their resources: loading and freeing modules, finding exports and module names,
// and reading the resources a module carries (raw data, string tables, bitmaps, icons, dialogs).
// The string, bitmap and icon loaders live in winuser.h on Windows; here they are declared with
// the rest of the resource calls.
#pragma once

#ifndef RC_INVOKED
#include "windef.h"
#endif

// ---- resource names and types ----
#define IS_INTRESOURCE(r)    ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTRESOURCEW(i)  ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEA(i)  ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE      MAKEINTRESOURCEW

#define RT_CURSOR        MAKEINTRESOURCE(1)
#define RT_BITMAP        MAKEINTRESOURCE(2)
#define RT_ICON          MAKEINTRESOURCE(3)
#define RT_MENU          MAKEINTRESOURCE(4)
#define RT_DIALOG        MAKEINTRESOURCE(5)
#define RT_STRING        MAKEINTRESOURCE(6)
#define RT_FONTDIR       MAKEINTRESOURCE(7)
#define RT_FONT          MAKEINTRESOURCE(8)
#define RT_ACCELERATOR   MAKEINTRESOURCE(9)
#define RT_RCDATA        MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE  MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR  MAKEINTRESOURCE(12)
#define RT_GROUP_ICON    MAKEINTRESOURCE(14)
#define RT_VERSION       MAKEINTRESOURCE(16)
#define RT_DLGINCLUDE    MAKEINTRESOURCE(17)
#define RT_PLUGPLAY      MAKEINTRESOURCE(19)
#define RT_VXD           MAKEINTRESOURCE(20)
#define RT_ANICURSOR     MAKEINTRESOURCE(21)
#define RT_ANIICON       MAKEINTRESOURCE(22)
#define RT_HTML          MAKEINTRESOURCE(23)
#define RT_MANIFEST      MAKEINTRESOURCE(24)

// ---- DllMain reasons ----
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH  2
#define DLL_THREAD_DETACH  3

// ---- LoadLibraryExW flags ----
#define DONT_RESOLVE_DLL_REFERENCES          0x00000001
#define LOAD_LIBRARY_AS_DATAFILE             0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH        0x00000008
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL         0x00000010
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE       0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE   0x00000040
#define LOAD_LIBRARY_REQUIRE_SIGNED_TARGET   0x00000080
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR     0x00000100
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR  0x00000200
#define LOAD_LIBRARY_SEARCH_USER_DIRS        0x00000400
#define LOAD_LIBRARY_SEARCH_SYSTEM32         0x00000800
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS     0x00001000

// ---- GetModuleHandleExW flags ----
#define GET_MODULE_HANDLE_EX_FLAG_PIN                 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT  0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS        0x00000004

// ---- LoadImageW ----
#define IMAGE_BITMAP       0
#define IMAGE_ICON         1
#define IMAGE_CURSOR       2
#define LR_DEFAULTCOLOR    0x00000000
#define LR_MONOCHROME      0x00000001
#define LR_LOADFROMFILE    0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE     0x00000040
#define LR_VGACOLOR        0x00000080
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED          0x00008000

// ---- system icons and cursors (hInstance NULL) ----
#define IDI_APPLICATION  MAKEINTRESOURCE(32512)
#define IDI_HAND         MAKEINTRESOURCE(32513)
#define IDI_QUESTION     MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION  MAKEINTRESOURCE(32515)
#define IDI_ASTERISK     MAKEINTRESOURCE(32516)
#define IDI_WINLOGO      MAKEINTRESOURCE(32517)
#define IDI_SHIELD       MAKEINTRESOURCE(32518)
#define IDI_WARNING      IDI_EXCLAMATION
#define IDI_ERROR        IDI_HAND
#define IDI_INFORMATION  IDI_ASTERISK

#define IDC_ARROW        MAKEINTRESOURCE(32512)
#define IDC_IBEAM        MAKEINTRESOURCE(32513)
#define IDC_WAIT         MAKEINTRESOURCE(32514)
#define IDC_CROSS        MAKEINTRESOURCE(32515)
#define IDC_UPARROW      MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE     MAKEINTRESOURCE(32642)
#define IDC_SIZENESW     MAKEINTRESOURCE(32643)
#define IDC_SIZEWE       MAKEINTRESOURCE(32644)
#define IDC_SIZENS       MAKEINTRESOURCE(32645)
#define IDC_SIZEALL      MAKEINTRESOURCE(32646)
#define IDC_NO           MAKEINTRESOURCE(32648)
#define IDC_HAND         MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING  MAKEINTRESOURCE(32650)
#define IDC_HELP         MAKEINTRESOURCE(32651)

#ifndef RC_INVOKED

#ifdef __cplusplus
extern "C" {
#endif

typedef BOOL (CALLBACK* ENUMRESTYPEPROCW)(HMODULE hModule, LPWSTR lpType, LONG_PTR lParam);
typedef BOOL (CALLBACK* ENUMRESNAMEPROCW)(HMODULE hModule, LPCWSTR lpType, LPWSTR lpName, LONG_PTR lParam);
typedef BOOL (CALLBACK* ENUMRESLANGPROCW)(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage,
                                          LONG_PTR lParam);

// ---- modules ----
HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);
DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);

// ---- resources ----
HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL WINAPI FreeResource(HGLOBAL hResData);
BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam);
BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc, LONG_PTR lParam);
BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, ENUMRESLANGPROCW lpEnumFunc,
                                   LONG_PTR lParam);

int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);

#ifdef __cplusplus
}
#endif

// The driver is a Unicode build.
#define LoadLibrary          LoadLibraryW
#define LoadLibraryEx        LoadLibraryExW
#define GetModuleHandle      GetModuleHandleW
#define GetModuleHandleEx    GetModuleHandleExW
#define GetModuleFileName    GetModuleFileNameW
#define FindResource         FindResourceW
#define FindResourceEx       FindResourceExW
#define EnumResourceTypes    EnumResourceTypesW
#define EnumResourceNames    EnumResourceNamesW
#define EnumResourceLanguages EnumResourceLanguagesW
#define LoadString           LoadStringW
#define LoadBitmap           LoadBitmapW
#define LoadIcon             LoadIconW
#define LoadCursor           LoadCursorW
#define LoadImage            LoadImageW

#endif  // RC_INVOKED
