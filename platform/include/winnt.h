// Base Windows types of the stand-in platform, with the x64 Windows widths:
// LONG and DWORD are 32-bit, pointers and *_PTR types 64-bit, WCHAR is UTF-16.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifndef WINAPI
#define WINAPI
#define APIENTRY
#define CALLBACK
#define WINAPIV
#define STDAPI extern "C" HRESULT
#endif

#ifndef CONST
#define CONST const
#endif
#define VOID void
#define IN
#define OUT
#define OPTIONAL
#define UNREFERENCED_PARAMETER(p) ((void)(p))

typedef void*              PVOID;
typedef void*              LPVOID;
typedef const void*        LPCVOID;
typedef char               CHAR;
typedef unsigned char      UCHAR;
typedef unsigned char      BYTE;
typedef BYTE*              PBYTE;
typedef BYTE*              LPBYTE;
typedef short              SHORT;
typedef unsigned short     USHORT;
typedef unsigned short     WORD;
typedef WORD*              PWORD;
typedef WORD*              LPWORD;
typedef int                INT;
typedef unsigned int       UINT;
typedef int                BOOL;
typedef BOOL*              PBOOL;
typedef BOOL*              LPBOOL;
typedef unsigned char      BOOLEAN;
typedef int32_t            LONG;
typedef uint32_t           ULONG;
typedef uint32_t           DWORD;
typedef DWORD*             PDWORD;
typedef DWORD*             LPDWORD;
typedef LONG*              PLONG;
typedef LONG*              LPLONG;
typedef ULONG*             PULONG;
typedef INT*               PINT;
typedef INT*               LPINT;
typedef UINT*              PUINT;
typedef SHORT*             PSHORT;
typedef USHORT*            PUSHORT;
typedef int64_t            LONGLONG;
typedef uint64_t           ULONGLONG;
typedef int64_t            INT64;
typedef uint64_t           UINT64;
typedef int64_t            LONG64;
typedef uint64_t           ULONG64;
typedef uint64_t           DWORD64;
typedef int32_t            INT32;
typedef uint32_t           UINT32;
typedef int16_t            INT16;
typedef uint16_t           UINT16;
typedef int8_t             INT8;
typedef uint8_t            UINT8;
typedef int64_t            INT_PTR;
typedef uint64_t           UINT_PTR;
typedef int64_t            LONG_PTR;
typedef uint64_t           ULONG_PTR;
typedef uint64_t           DWORD_PTR;
typedef ULONG_PTR          SIZE_T;
typedef LONG_PTR           SSIZE_T;
typedef ULONG_PTR*         PULONG_PTR;
typedef SIZE_T*            PSIZE_T;
typedef float              FLOAT;
typedef double             DOUBLE;
typedef LONG               HRESULT;
typedef LONG               NTSTATUS;
typedef WORD               LANGID;
typedef DWORD              LCID;
typedef DWORD              LCTYPE;
typedef WORD               ATOM;
typedef DWORD              COLORREF;
typedef DWORD*             LPCOLORREF;

typedef char16_t           WCHAR;
typedef WCHAR*             PWCHAR;
typedef WCHAR*             LPWSTR;
typedef WCHAR*             PWSTR;
typedef const WCHAR*       LPCWSTR;
typedef const WCHAR*       PCWSTR;
typedef CHAR*              LPSTR;
typedef CHAR*              PSTR;
typedef const CHAR*        LPCSTR;
typedef const CHAR*        PCSTR;
typedef CHAR*              PCHAR;
// The driver is a Unicode build: TCHAR is WCHAR and TEXT("") a UTF-16 literal.
typedef WCHAR              TCHAR;
typedef WCHAR*             LPTSTR;
typedef const WCHAR*       LPCTSTR;
#define __TEXT(s) u##s
#define TEXT(s) __TEXT(s)
#define _T(s) __TEXT(s)
#define L_(s) __TEXT(s)

typedef void*              HANDLE;
typedef HANDLE*            PHANDLE;
typedef HANDLE*            LPHANDLE;

#define DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef NULL
#define NULL 0
#endif

#define MAKEWORD(a, b)   ((WORD)(((BYTE)((DWORD_PTR)(a) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b) & 0xff))) << 8))
#define MAKELONG(a, b)   ((LONG)(((WORD)((DWORD_PTR)(a) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b) & 0xffff))) << 16))
#define LOWORD(l)        ((WORD)((DWORD_PTR)(l) & 0xffff))
#define HIWORD(l)        ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w)        ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w)        ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(l) ((WORD)(l) & 0x3ff)
#define SUBLANGID(l)     ((WORD)(l) >> 10)
#define MAKELCID(l, s)   ((DWORD)((((DWORD)((WORD)(s))) << 16) | ((DWORD)((WORD)(l)))))
#define LANGIDFROMLCID(l) ((WORD)(l))

#define LANG_NEUTRAL      0x00
#define LANG_ENGLISH      0x09
#define LANG_JAPANESE     0x11
#define LANG_CHINESE      0x04
#define LANG_KOREAN       0x12
#define LANG_GERMAN       0x07
#define LANG_FRENCH       0x0c
#define LANG_ITALIAN      0x10
#define LANG_SPANISH      0x0a
#define SUBLANG_NEUTRAL   0x00
#define SUBLANG_DEFAULT   0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
#define SORT_DEFAULT      0x0
#define LANG_USER_DEFAULT   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)
#define LANG_SYSTEM_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)
#define LOCALE_USER_DEFAULT   MAKELCID(LANG_USER_DEFAULT, SORT_DEFAULT)
#define LOCALE_SYSTEM_DEFAULT MAKELCID(LANG_SYSTEM_DEFAULT, SORT_DEFAULT)

typedef union _LARGE_INTEGER {
  struct { DWORD LowPart; LONG HighPart; } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
  struct { DWORD LowPart; DWORD HighPart; } u;
  ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

typedef struct _GUID {
  DWORD Data1;
  WORD  Data2;
  WORD  Data3;
  BYTE  Data4[8];
} GUID;

// Access rights shared by files, the registry and printers.
#define DELETE                   0x00010000L
#define READ_CONTROL             0x00020000L
#define WRITE_DAC                0x00040000L
#define WRITE_OWNER              0x00080000L
#define SYNCHRONIZE              0x00100000L
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#define STANDARD_RIGHTS_READ     READ_CONTROL
#define STANDARD_RIGHTS_WRITE    READ_CONTROL
#define STANDARD_RIGHTS_EXECUTE  READ_CONTROL
#define STANDARD_RIGHTS_ALL      0x001F0000L
#define MAXIMUM_ALLOWED          0x02000000L
#define GENERIC_READ             0x80000000L
#define GENERIC_WRITE            0x40000000L
#define GENERIC_EXECUTE          0x20000000L
#define GENERIC_ALL              0x10000000L

#define MAXWORD  0xffff
#define MAXDWORD 0xffffffff
#define MAXLONG  0x7fffffff
