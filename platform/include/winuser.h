// User services of the window system. Each topic below is its own section with its own
// extern "C" block, so that a topic can be added without touching the others.
#pragma once

#include <stdarg.h>

#include "windef.h"

// ---- characters: case and classes ----
#ifdef __cplusplus
extern "C" {
#endif

// A pointer whose high 16 bits are zero is one character: it is converted and given back in the
// same form. Otherwise the string is converted in place and the pointer returned.
LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
LPWSTR WINAPI CharLowerW(LPWSTR lpsz);
// Convert cchLength characters in place; return how many were converted.
DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
// The next character (stays on the terminator) and the previous one (stays on the start).
LPWSTR WINAPI CharNextW(LPCWSTR lpsz);
LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent);

BOOL WINAPI IsCharAlphaW(WCHAR ch);
BOOL WINAPI IsCharAlphaNumericW(WCHAR ch);
BOOL WINAPI IsCharUpperW(WCHAR ch);
BOOL WINAPI IsCharLowerW(WCHAR ch);

#ifdef __cplusplus
}
#endif

#define CharUpper CharUpperW
#define CharLower CharLowerW
#define CharUpperBuff CharUpperBuffW
#define CharLowerBuff CharLowerBuffW
#define CharNext CharNextW
#define CharPrev CharPrevW
#define IsCharAlpha IsCharAlphaW
#define IsCharAlphaNumeric IsCharAlphaNumericW
#define IsCharUpper IsCharUpperW
#define IsCharLower IsCharLowerW

// ---- formatted text (wsprintf) ----
#ifdef __cplusplus
extern "C" {
#endif

// The window system's small printf: at most 1024 characters are written, terminator included;
// returns the number of characters stored without the terminator. No floating point, no '*'.
// %s and %c take the function's own width; %hs/%hc are always narrow, %ls/%lc/%ws always wide,
// %S/%C the other width. %d %i %u %x %X are 32-bit, %I64d %I64u %I64x %I64X 64-bit, %p is 16
// upper-case hex digits. Flags: '-', '#' (0x prefix), '0', in that order.
int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

#ifdef __cplusplus
}
#endif

#define wsprintf wsprintfW
#define wvsprintf wvsprintfW
