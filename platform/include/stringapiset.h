// Code pages: conversions between UTF-16 and the ANSI, OEM, double-byte and UTF-8 code pages, and the
// code-page queries (GetACP, GetCPInfo, IsDBCSLeadByte, ...).
#pragma once

#include "windef.h"

// ---- code page identifiers ----
#define CP_ACP        0      // the system ANSI code page
#define CP_OEMCP      1      // the system OEM code page
#define CP_MACCP      2      // the Macintosh code page (not available: refused)
#define CP_THREAD_ACP 3      // the ANSI code page of the thread (the system one here)
#define CP_SYMBOL     42     // symbol fonts: bytes 0x20..0xFF are U+F020..U+F0FF
#define CP_UTF7       65000  // not available
#define CP_UTF8       65001

// ---- MultiByteToWideChar flags ----
#define MB_PRECOMPOSED       0x00000001  // the default: precomposed characters
#define MB_COMPOSITE         0x00000002  // a base character and its combining marks
#define MB_USEGLYPHCHARS     0x00000004  // accepted, no effect
#define MB_ERR_INVALID_CHARS 0x00000008  // fail on input that the code page does not define

// ---- WideCharToMultiByte flags ----
#define WC_DISCARDNS         0x00000010  // composite check: drop a combining mark without a precomposed form
#define WC_SEPCHARS          0x00000020  // composite check: convert the mark on its own (the default)
#define WC_DEFAULTCHAR       0x00000040  // composite check: the pair becomes the default character
#define WC_ERR_INVALID_CHARS 0x00000080  // UTF-8 only: fail on an unpaired surrogate
#define WC_COMPOSITECHECK    0x00000200  // join a base character and a combining mark where possible
#define WC_NO_BEST_FIT_CHARS 0x00000400  // map only characters that convert back unchanged

// ---- code-page information ----
#define MAX_LEADBYTES   12
#define MAX_DEFAULTCHAR 2

typedef struct _cpinfo {
  UINT MaxCharSize;                  // bytes of the longest character
  BYTE DefaultChar[MAX_DEFAULTCHAR]; // the default character of the code page
  BYTE LeadByte[MAX_LEADBYTES];      // pairs of inclusive lead-byte ranges, ended by a 0,0 pair
} CPINFO, *LPCPINFO;

typedef struct _cpinfoexW {
  UINT  MaxCharSize;
  BYTE  DefaultChar[MAX_DEFAULTCHAR];
  BYTE  LeadByte[MAX_LEADBYTES];
  WCHAR UnicodeDefaultChar;          // what an undefined byte sequence becomes
  UINT  CodePage;
  WCHAR CodePageName[MAX_PATH];      // e.g. "1252  (ANSI - Latin I)"
} CPINFOEXW, *LPCPINFOEXW;

#ifdef __cplusplus
static_assert(sizeof(CPINFO) == 20, "CPINFO is 20 bytes on x64 Windows");
static_assert(offsetof(CPINFO, DefaultChar) == 4);
static_assert(offsetof(CPINFO, LeadByte) == 6);
static_assert(sizeof(CPINFOEXW) == 544, "CPINFOEXW is 544 bytes on x64 Windows");
static_assert(offsetof(CPINFOEXW, UnicodeDefaultChar) == 18);
static_assert(offsetof(CPINFOEXW, CodePage) == 20);
static_assert(offsetof(CPINFOEXW, CodePageName) == 24);
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Converts cbMultiByte bytes of lpMultiByteStr (-1: up to and including its terminator) into UTF-16.
// cchWideChar 0 asks for the number of WCHARs needed. Returns the number written, or 0 with
// ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER, ERROR_INVALID_FLAGS or
// ERROR_NO_UNICODE_TRANSLATION (MB_ERR_INVALID_CHARS and an undefined sequence).
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);

// Converts cchWideChar WCHARs of lpWideCharStr (-1: up to and including its terminator) into the code
// page. cbMultiByte 0 asks for the number of bytes needed. lpDefaultChar replaces characters that the
// code page lacks (the code page's own default when NULL); *lpUsedDefaultChar tells whether that
// happened. Both must be NULL for CP_UTF8 and CP_SYMBOL.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);

// The system ANSI code page (1252 unless the environment variable PRINTHOST_ACP names another
// available code page) and the OEM code page (PRINTHOST_OEMCP, else the double-byte ANSI code page
// itself, else 437).
UINT WINAPI GetACP(void);
UINT WINAPI GetOEMCP(void);

BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);
BOOL WINAPI GetCPInfoExW(UINT CodePage, DWORD dwFlags, LPCPINFOEXW lpCPInfoEx);
BOOL WINAPI IsValidCodePage(UINT CodePage);

// Whether a byte starts a two-byte character in the ANSI code page (IsDBCSLeadByte) or in a given one.
BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);

#ifdef __cplusplus
}
#endif
