// Shell folders: the known folders of the machine by CSIDL number.
#pragma once

#include "windef.h"
#include "winerror.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CSIDL_PERSONAL          0x0005   // C:\Users\<user>\Documents
#define CSIDL_MYDOCUMENTS       CSIDL_PERSONAL
#define CSIDL_APPDATA           0x001a   // C:\Users\<user>\AppData\Roaming
#define CSIDL_LOCAL_APPDATA     0x001c   // C:\Users\<user>\AppData\Local
#define CSIDL_COMMON_APPDATA    0x0023   // C:\ProgramData
#define CSIDL_WINDOWS           0x0024   // C:\Windows
#define CSIDL_SYSTEM            0x0025   // C:\Windows\System32
#define CSIDL_PROFILE           0x0028   // C:\Users\<user>

#define CSIDL_FLAG_DONT_VERIFY  0x4000   // answer the path without checking that it exists
#define CSIDL_FLAG_CREATE       0x8000   // create the folder when it is missing
#define CSIDL_FLAG_MASK         0xFF00

typedef enum {
  SHGFP_TYPE_CURRENT = 0,
  SHGFP_TYPE_DEFAULT = 1,
} SHGFP_TYPE;

// pszPath receives at most MAX_PATH characters. S_OK; E_FAIL when the folder does not exist (and
// neither CSIDL_FLAG_CREATE nor CSIDL_FLAG_DONT_VERIFY is given); E_INVALIDARG for an unknown CSIDL.
// The user name comes from the environment variable PRINTHOST_USER ("user" when unset).
HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
HRESULT WINAPI SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);
BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate);
BOOL WINAPI SHGetSpecialFolderPathA(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate);

#define SHGetFolderPath        SHGetFolderPathW
#define SHGetSpecialFolderPath SHGetSpecialFolderPathW

#ifdef __cplusplus
}
#endif
