// The common property-sheet UI of the printing system: the record it hands to a sheet provider
// (a driver's DrvDocumentPropertySheets / DrvDevicePropertySheets), and the ComPropSheet callback
// with which a provider adds its pages and reports its result. x64 layouts, asserted below.
#pragma once

#include "windows.h"
#include "prsht.h"

typedef LONG_PTR (CALLBACK* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

typedef struct _PROPSHEETUI_INFO {
  WORD            cbSize;
  WORD            Version;
  WORD            Flags;
  WORD            Reason;
  HANDLE          hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM          lParamInit;
  ULONG_PTR       UserData;
  ULONG_PTR       Result;
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;

typedef LONG (CALLBACK* PFNPROPSHEETUI)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);

typedef struct _PROPSHEETUI_INFO_HEADER {
  WORD      cbSize;
  WORD      Flags;
  LPWSTR    pTitle;
  HWND      hWndParent;
  HINSTANCE hInst;
  union {
    HICON     hIcon;
    ULONG_PTR IconID;
  };
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;

typedef struct _SETRESULT_INFO {
  WORD    cbSize;
  WORD    wReserved;
  HANDLE  hSetResult;
  LRESULT Result;
} SETRESULT_INFO, *PSETRESULT_INFO;

// What CPSFUNC_INSERT_PSUIPAGEW receives.
typedef struct _INSERTPSUIPAGE_INFO {
  WORD      cbSize;
  BYTE      Type;
  BYTE      Mode;
  ULONG_PTR dwData1;
  ULONG_PTR dwData2;
  ULONG_PTR dwData3;
} INSERTPSUIPAGE_INFO, *PINSERTPSUIPAGE_INFO;

#ifdef __cplusplus
static_assert(sizeof(PROPSHEETUI_INFO) == 48 && offsetof(PROPSHEETUI_INFO, Reason) == 6 &&
              offsetof(PROPSHEETUI_INFO, hComPropSheet) == 8 && offsetof(PROPSHEETUI_INFO, pfnComPropSheet) == 16 &&
              offsetof(PROPSHEETUI_INFO, lParamInit) == 24 && offsetof(PROPSHEETUI_INFO, UserData) == 32 &&
              offsetof(PROPSHEETUI_INFO, Result) == 40);
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40 && offsetof(PROPSHEETUI_INFO_HEADER, pTitle) == 8 &&
              offsetof(PROPSHEETUI_INFO_HEADER, hWndParent) == 16 && offsetof(PROPSHEETUI_INFO_HEADER, hInst) == 24 &&
              offsetof(PROPSHEETUI_INFO_HEADER, IconID) == 32);
static_assert(sizeof(SETRESULT_INFO) == 24 && offsetof(SETRESULT_INFO, hSetResult) == 8 &&
              offsetof(SETRESULT_INFO, Result) == 16);
static_assert(sizeof(INSERTPSUIPAGE_INFO) == 32 && offsetof(INSERTPSUIPAGE_INFO, dwData1) == 8);
#endif

#define PROPSHEETUI_INFO_VERSION 0x0100

// Reasons of a PFNPROPSHEETUI call.
#define PROPSHEETUI_REASON_INIT            0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY         2
#define PROPSHEETUI_REASON_SET_RESULT      3
#define PROPSHEETUI_REASON_GET_ICON        4
#define PROPSHEETUI_REASON_BEFORE_INIT     5

// PROPSHEETUI_INFO_HEADER Flags.
#define PSUIHDRF_OBSOLETE    0x0001
#define PSUIHDRF_NOAPPLYNOW  0x0002
#define PSUIHDRF_PROPTITLE   0x0004
#define PSUIHDRF_USEHICON    0x0008
#define PSUIHDRF_DEFTITLE    0x0010
#define PSUIHDRF_EXACT_PTITLE 0x0020

// The ComPropSheet functions.
#define CPSFUNC_ADD_HPROPSHEETPAGE     0
#define CPSFUNC_ADD_PROPSHEETPAGEW     1
#define CPSFUNC_ADD_PCOMPROPSHEETUIA   2
#define CPSFUNC_ADD_PCOMPROPSHEETUIW   3
#define CPSFUNC_ADD_PFNPROPSHEETUIA    4
#define CPSFUNC_ADD_PFNPROPSHEETUIW    5
#define CPSFUNC_DELETE_HCOMPROPSHEET   6
#define CPSFUNC_SET_HSTARTPAGE         7
#define CPSFUNC_GET_PAGECOUNT          8
#define CPSFUNC_SET_RESULT             9
#define CPSFUNC_GET_HPSUIPAGES         10
#define CPSFUNC_LOAD_CPSUI_STRINGA     11
#define CPSFUNC_LOAD_CPSUI_STRINGW     12
#define CPSFUNC_LOAD_CPSUI_ICON        13
#define CPSFUNC_GET_PFNPROPSHEETUI_ICON 14
#define CPSFUNC_ADD_PROPSHEETPAGEA     15
#define CPSFUNC_INSERT_PSUIPAGEA       16
#define CPSFUNC_INSERT_PSUIPAGEW       17
#define CPSFUNC_SET_PSUIPAGE_TITLEA    18
#define CPSFUNC_SET_PSUIPAGE_TITLEW    19
#define CPSFUNC_SET_PSUIPAGE_ICON      20
#define CPSFUNC_SET_DATABLOCK          21
#define CPSFUNC_QUERY_DATABLOCK        22
#define CPSFUNC_SET_DMPUB_HIDEBITS     23
#define CPSFUNC_IGNORE_CPSUI_PSN_APPLY 24
#define CPSFUNC_DO_APPLY_CPSUI         25
#define CPSFUNC_SET_FUSION_CONTEXT     26
#define MAX_CPSFUNC_INDEX              26

// Results.
#define CPSUI_CANCEL         0
#define CPSUI_OK             1
#define CPSUI_RESTARTWINDOWS 2
#define CPSUI_REBOOTSYSTEM   3

#define ERR_CPSUI_GETLASTERROR        (-1)
#define ERR_CPSUI_ALLOCMEM_FAILED     (-2)
#define ERR_CPSUI_INVALID_PDATA       (-3)
#define ERR_CPSUI_INVALID_LPARAM      (-4)
#define ERR_CPSUI_NULL_HINST          (-5)
#define ERR_CPSUI_NULL_CALLERNAME     (-6)
#define ERR_CPSUI_NULL_OPTITEMNAME    (-7)
#define ERR_CPSUI_NO_PROPSHEETPAGE    (-8)
#define ERR_CPSUI_TOO_MANY_PROPSHEETPAGES (-9)
#define ERR_CPSUI_CREATEPROPPAGE_FAILED (-10)
#define ERR_CPSUI_MORE_THAN_ONE_TVPAGE (-11)
#define ERR_CPSUI_INVALID_TVPAGE_TYPE (-12)
#define ERR_CPSUI_INTERNAL_ERROR      (-10000)

// Icons of the common property-sheet UI's own range.
#define IDI_CPSUI_ICONID_FIRST 64000
#define IDI_CPSUI_PRINTER      64011

#ifdef __cplusplus
extern "C" {
#endif

// Runs a property sheet built by pfnPropSheetUI (and the providers it adds) as a modal sheet
// owned by hWndOwner. pResult receives the result the providers set (CPSUI_OK, CPSUI_CANCEL, ...).
// Returns a value >= 0 on success, an ERR_CPSUI_* value on failure.
LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD pResult);

#ifdef __cplusplus
}
#endif

#define CommonPropertySheetUI CommonPropertySheetUIW
