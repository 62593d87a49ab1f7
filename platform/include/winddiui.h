// The printer-interface library's side of the printing system: the entry points the spooler and
// GDI call in it. Each topic is its own section with its own extern "C" block, so that a topic can
// be added without touching the others.
#pragma once

#include "windows.h"

// ---------------------------------------------------------------------------------------------
// Document events: GDI calls DrvDocumentEvent of the printer-interface library at each stage of a
// printer device context (creation and reset, documents, pages, escapes, deletion)
// ---------------------------------------------------------------------------------------------

// iEsc values.
#define DOCUMENTEVENT_FIRST        1
#define DOCUMENTEVENT_CREATEDCPRE  1   // pvIn DOCEVENT_CREATEDCPRE*, pvOut DEVMODEW** (hdc NULL)
#define DOCUMENTEVENT_CREATEDCPOST 2   // pvIn DEVMODEW** (the CREATEDCPRE answer); hdc NULL on failure
#define DOCUMENTEVENT_RESETDCPRE   3   // pvIn DEVMODEW** (the application's), pvOut DEVMODEW**
#define DOCUMENTEVENT_RESETDCPOST  4   // pvIn DEVMODEW** (the RESETDCPRE answer)
#define DOCUMENTEVENT_STARTDOC     5   // pvIn DOCINFOW** (the application's), before the spooler job
#define DOCUMENTEVENT_STARTDOCPRE  5
#define DOCUMENTEVENT_STARTPAGE    6
#define DOCUMENTEVENT_ENDPAGE      7   // before the page is sent
#define DOCUMENTEVENT_ENDDOC       8
#define DOCUMENTEVENT_ENDDOCPRE    8
#define DOCUMENTEVENT_ABORTDOC     9
#define DOCUMENTEVENT_DELETEDC     10
#define DOCUMENTEVENT_ESCAPE       11  // pvIn DOCEVENT_ESCAPE*, pvOut the escape's output buffer
#define DOCUMENTEVENT_ENDDOCPOST   12
#define DOCUMENTEVENT_STARTDOCPOST 13  // pvIn DWORD* (the spooler job id)
#define DOCUMENTEVENT_QUERYFILTER  14  // pvOut DOCEVENT_FILTER* (hdc NULL)
#define DOCUMENTEVENT_LAST         15

// Results.
#define DOCUMENTEVENT_SUCCESS     1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE     (-1)

typedef struct _DOCEVENT_CREATEDCPRE {
  PWSTR      pszDriver;
  PWSTR      pszDevice;
  PDEVMODEW  pdm;
  BOOL       bIC;
} DOCEVENT_CREATEDCPRE, *PDCEVENT_CREATEDCPRE;

typedef struct _DOCEVENT_ESCAPE {
  int   iEscape;
  int   cjInput;
  PVOID pvInData;
} DOCEVENT_ESCAPE, *PDOCEVENT_ESCAPE;

// The events the library wants: GDI sets cElementsNeeded and cElementsReturned to 0xFFFFFFFF; a
// library that leaves them so gets every event.
typedef struct _DOCEVENT_FILTER {
  UINT  cbSize;
  UINT  cElementsAllocated;
  UINT  cElementsNeeded;
  UINT  cElementsReturned;
  DWORD aDocEventCall[1];  // cElementsAllocated entries
} DOCEVENT_FILTER, *PDOCEVENT_FILTER;

#ifdef __cplusplus
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 32 && offsetof(DOCEVENT_CREATEDCPRE, pdm) == 16 &&
              offsetof(DOCEVENT_CREATEDCPRE, bIC) == 24);
static_assert(sizeof(DOCEVENT_ESCAPE) == 16 && offsetof(DOCEVENT_ESCAPE, pvInData) == 8);
static_assert(sizeof(DOCEVENT_FILTER) == 20 && offsetof(DOCEVENT_FILTER, aDocEventCall) == 16);
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int (WINAPI* PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn,
                                           ULONG cbOut, PVOID pvOut);

#ifdef __cplusplus
}
#endif
