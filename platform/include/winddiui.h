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

// ---------------------------------------------------------------------------------------------
// Device capabilities, device-mode conversion and job attributes: the spooler and applications
// ask the library about the printer and its device modes
// ---------------------------------------------------------------------------------------------

// DrvConvertDevMode requests.
#define CDM_CONVERT        0x01  // into the form of the output device mode
#define CDM_CONVERT351     0x02  // into the form of the Windows NT 3.51 spooler
#define CDM_DRIVER_DEFAULT 0x04  // the driver's default device mode

// What the driver does itself when the spooler plays back an EMF job (DrvQueryJobAttributes).
typedef struct _ATTRIBUTE_INFO_1 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
} ATTRIBUTE_INFO_1, *PATTRIBUTE_INFO_1;

typedef struct _ATTRIBUTE_INFO_2 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;
} ATTRIBUTE_INFO_2, *PATTRIBUTE_INFO_2;

typedef struct _ATTRIBUTE_INFO_3 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;
  short dmPrintQuality;
  short dmYResolution;
} ATTRIBUTE_INFO_3, *PATTRIBUTE_INFO_3;

#ifdef __cplusplus
static_assert(sizeof(ATTRIBUTE_INFO_1) == 28 && sizeof(ATTRIBUTE_INFO_2) == 32);
static_assert(sizeof(ATTRIBUTE_INFO_3) == 36 && offsetof(ATTRIBUTE_INFO_3, dmPrintQuality) == 32);
#endif

// ---------------------------------------------------------------------------------------------
// Printer events, driver upgrade and the print check: the spooler tells the library when a
// printer of its driver is added, refreshed or deleted and when the driver is upgraded
// ---------------------------------------------------------------------------------------------

#define PRINTER_EVENT_ADD_CONNECTION          1
#define PRINTER_EVENT_DELETE_CONNECTION       2
#define PRINTER_EVENT_INITIALIZE              3   // a printer of the driver was added
#define PRINTER_EVENT_DELETE                  4   // a printer of the driver is being deleted
#define PRINTER_EVENT_CACHE_REFRESH           5
#define PRINTER_EVENT_CACHE_DELETE            6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED      7
#define PRINTER_EVENT_CONFIGURATION_CHANGE    8
#define PRINTER_EVENT_ADD_CONNECTION_NO_UI    9
#define PRINTER_EVENT_DELETE_CONNECTION_NO_UI 10
#define PRINTER_EVENT_CONFIGURATION_UPDATE    11

#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// lParam of PRINTER_EVENT_ATTRIBUTES_CHANGED.
typedef struct _PRINTER_EVENT_ATTRIBUTES_INFO {
  DWORD cbSize;
  DWORD dwOldAttributes;
  DWORD dwNewAttributes;
} PRINTER_EVENT_ATTRIBUTES_INFO, *PPRINTER_EVENT_ATTRIBUTES_INFO;

typedef struct _DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;  // the folder that holds the files of the replaced driver
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;

typedef struct _DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;

#ifdef __cplusplus
static_assert(sizeof(DRIVER_UPGRADE_INFO_1) == 16);
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40 && offsetof(DEVQUERYPRINT_INFO, cchErrorStr) == 32);
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef DWORD (WINAPI* PFN_DrvDeviceCapabilities)(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                                  PDEVMODEW pDevMode);
typedef BOOL (WINAPI* PFN_DrvConvertDevMode)(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                             DWORD fMode);
typedef BOOL (WINAPI* PFN_DrvQueryJobAttributes)(HANDLE hPrinter, PDEVMODEW pDevMode, DWORD dwLevel,
                                                 LPBYTE lpAttributeInfo);
typedef BOOL (WINAPI* PFN_DrvPrinterEvent)(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
typedef BOOL (WINAPI* PFN_DrvUpgradePrinter)(DWORD Level, LPBYTE pDriverUpgradeInfo);
typedef BOOL (WINAPI* PFN_DevQueryPrintEx)(PDEVQUERYPRINT_INFO pDQPInfo);

#ifdef __cplusplus
}
#endif

// ---------------------------------------------------------------------------------------------
// Printing preferences: DrvDocumentPropertySheets answers DocumentProperties without a sheet (its
// PROPSHEETUI_INFO NULL, lParam the header) and builds the document sheet inside the common
// property-sheet UI (lParamInit the header)
// ---------------------------------------------------------------------------------------------

typedef struct _DOCUMENTPROPERTYHEADER {
  WORD      cbSize;
  WORD      Reserved;
  HANDLE    hPrinter;
  LPWSTR    pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD     cbOut;
  DWORD     fMode;  // DM_* of DocumentProperties
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;

#ifdef __cplusplus
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48 && offsetof(DOCUMENTPROPERTYHEADER, hPrinter) == 8 &&
              offsetof(DOCUMENTPROPERTYHEADER, pdmIn) == 24 && offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40 &&
              offsetof(DOCUMENTPROPERTYHEADER, fMode) == 44);
#endif

// The header's fMode bit that denies the user the change of settings.
#define DM_NOPERMISSION 0x0020

#ifdef __cplusplus
extern "C" {
#endif

typedef LONG (WINAPI* PFN_DrvDocumentPropertySheets)(struct _PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam);

#ifdef __cplusplus
}
#endif
