// National language support: locales, their information and locale-aware string comparison.
// (Code-page conversion lives in stringapiset.h.)
#pragma once

#include "windef.h"

// LCIDs beside LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT (winnt.h).
#define LOCALE_NEUTRAL   0x0000
#define LOCALE_INVARIANT 0x007F

// ---- locale information (GetLocaleInfo) ----
#define LOCALE_NOUSEROVERRIDE        0x80000000
#define LOCALE_USE_CP_ACP            0x40000000
#define LOCALE_RETURN_NUMBER         0x20000000

#define LOCALE_ILANGUAGE             0x00000001
#define LOCALE_SABBREVLANGNAME       0x00000003
#define LOCALE_ICOUNTRY              0x00000005
#define LOCALE_IDEFAULTCODEPAGE      0x0000000B
#define LOCALE_IMEASURE              0x0000000D
#define LOCALE_SDECIMAL              0x0000000E
#define LOCALE_STHOUSAND             0x0000000F
#define LOCALE_SENGLANGUAGE          0x00001001
#define LOCALE_SENGLISHLANGUAGENAME  0x00001001
#define LOCALE_IDEFAULTANSICODEPAGE  0x00001004
#define LOCALE_IPAPERSIZE            0x0000100A
#define LOCALE_SISO639LANGNAME       0x00000059
#define LOCALE_SISO3166CTRYNAME      0x0000005A
#define LOCALE_SNAME                 0x0000005C

// ---- comparison (CompareString) ----
#define NORM_IGNORECASE              0x00000001
#define NORM_IGNORENONSPACE          0x00000002
#define NORM_IGNORESYMBOLS           0x00000004
#define LINGUISTIC_IGNORECASE        0x00000010
#define LINGUISTIC_IGNOREDIACRITIC   0x00000020
#define SORT_STRINGSORT              0x00001000
#define NORM_IGNOREKANATYPE          0x00010000
#define NORM_IGNOREWIDTH             0x00020000
#define NORM_LINGUISTIC_CASING       0x08000000

#define CSTR_LESS_THAN    1
#define CSTR_EQUAL        2
#define CSTR_GREATER_THAN 3

#ifdef __cplusplus
extern "C" {
#endif

// Fills lpLCData with the value and returns its length in characters with the terminator (for
// LOCALE_RETURN_NUMBER a DWORD, length 2). cchData 0 asks for the length only; a buffer too small
// fails with ERROR_INSUFFICIENT_BUFFER, an unknown locale with ERROR_INVALID_PARAMETER and an
// unknown field with ERROR_INVALID_FLAGS.
int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);

// CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 on error. A negative count means the text
// ends at its terminator.
int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, PCWSTR lpString1, int cchCount1,
                          PCWSTR lpString2, int cchCount2);
int WINAPI CompareStringA(LCID Locale, DWORD dwCmpFlags, PCSTR lpString1, int cchCount1,
                          PCSTR lpString2, int cchCount2);

// The user's and the system's language (PRINTHOST_LANGID of the host, in hex; default 0x0409).
LANGID WINAPI GetUserDefaultLangID(void);
LANGID WINAPI GetSystemDefaultLangID(void);
LCID WINAPI GetUserDefaultLCID(void);
LCID WINAPI GetSystemDefaultLCID(void);
LANGID WINAPI GetUserDefaultUILanguage(void);
LANGID WINAPI GetSystemDefaultUILanguage(void);

// The calling thread's locale; it starts as the user's default.
LCID WINAPI GetThreadLocale(void);
BOOL WINAPI SetThreadLocale(LCID Locale);

#ifdef __cplusplus
}
#endif

#define GetLocaleInfo GetLocaleInfoW
#define CompareString CompareStringW
