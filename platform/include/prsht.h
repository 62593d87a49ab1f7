// Property sheets: pages, the sheet header, the notifications a page receives and the messages a
// page sends to its sheet. Records carry their x64 layout, asserted below.
#pragma once

#include "windows.h"

struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;

struct _PROPSHEETPAGEW;
typedef UINT (CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEW* ppsp);
typedef int (CALLBACK* PFNPROPSHEETCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam);
typedef BOOL (CALLBACK* LPFNADDPROPSHEETPAGE)(HPROPSHEETPAGE hpage, LPARAM lParam);

// The page record (the version 4 layout: 104 bytes on x64).
typedef struct _PROPSHEETPAGEW {
  DWORD     dwSize;
  DWORD     dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR         pszTemplate;
    LPCDLGTEMPLATEW pResource;
  };
  union {
    HICON   hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR          pszTitle;
  DLGPROC          pfnDlgProc;
  LPARAM           lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT*            pcRefParent;
  LPCWSTR          pszHeaderTitle;
  LPCWSTR          pszHeaderSubTitle;
  HANDLE           hActCtx;
  union {
    HBITMAP hbmHeader;
    LPCWSTR pszbmHeader;
  };
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
typedef PROPSHEETPAGEW PROPSHEETPAGE;
typedef LPPROPSHEETPAGEW LPPROPSHEETPAGE;
typedef LPCPROPSHEETPAGEW LPCPROPSHEETPAGE;

#define PROPSHEETPAGEW_V1_SIZE offsetof(PROPSHEETPAGEW, pcRefParent)
#define PROPSHEETPAGEW_V2_SIZE offsetof(PROPSHEETPAGEW, hActCtx)
#define PROPSHEETPAGEW_V3_SIZE offsetof(PROPSHEETPAGEW, hbmHeader)

// The sheet header (the version 2 layout: 96 bytes on x64).
typedef struct _PROPSHEETHEADERW {
  DWORD     dwSize;
  DWORD     dwFlags;
  HWND      hwndParent;
  HINSTANCE hInstance;
  union {
    HICON   hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT    nPages;
  union {
    UINT    nStartPage;
    LPCWSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGEW ppsp;
    HPROPSHEETPAGE*   phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
  union {
    HBITMAP hbmWatermark;
    LPCWSTR pszbmWatermark;
  };
  HPALETTE hplWatermark;
  union {
    HBITMAP hbmHeader;
    LPCWSTR pszbmHeader;
  };
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;
typedef PROPSHEETHEADERW PROPSHEETHEADER;
typedef LPCPROPSHEETHEADERW LPCPROPSHEETHEADER;
#define PROPSHEETHEADERW_V1_SIZE offsetof(PROPSHEETHEADERW, hbmWatermark)

// What a page's WM_NOTIFY carries from its sheet.
typedef struct _PSHNOTIFY {
  NMHDR  hdr;
  LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

#ifdef __cplusplus
static_assert(sizeof(PROPSHEETPAGEW) == 104);
static_assert(offsetof(PROPSHEETPAGEW, hInstance) == 8 && offsetof(PROPSHEETPAGEW, pszTemplate) == 16 &&
              offsetof(PROPSHEETPAGEW, hIcon) == 24 && offsetof(PROPSHEETPAGEW, pszTitle) == 32 &&
              offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40 && offsetof(PROPSHEETPAGEW, lParam) == 48 &&
              offsetof(PROPSHEETPAGEW, pfnCallback) == 56 && offsetof(PROPSHEETPAGEW, pcRefParent) == 64 &&
              offsetof(PROPSHEETPAGEW, hActCtx) == 88 && offsetof(PROPSHEETPAGEW, hbmHeader) == 96);
static_assert(sizeof(PROPSHEETHEADERW) == 96);
static_assert(offsetof(PROPSHEETHEADERW, hwndParent) == 8 && offsetof(PROPSHEETHEADERW, hInstance) == 16 &&
              offsetof(PROPSHEETHEADERW, pszCaption) == 32 && offsetof(PROPSHEETHEADERW, nPages) == 40 &&
              offsetof(PROPSHEETHEADERW, nStartPage) == 48 && offsetof(PROPSHEETHEADERW, ppsp) == 56 &&
              offsetof(PROPSHEETHEADERW, pfnCallback) == 64 && offsetof(PROPSHEETHEADERW, hbmWatermark) == 72);
static_assert(PROPSHEETHEADERW_V1_SIZE == 72);
static_assert(sizeof(PSHNOTIFY) == 32 && offsetof(PSHNOTIFY, lParam) == 24);
#endif

// Page flags.
#define PSP_DEFAULT           0x00000000
#define PSP_DLGINDIRECT       0x00000001
#define PSP_USEHICON          0x00000002
#define PSP_USEICONID         0x00000004
#define PSP_USETITLE          0x00000008
#define PSP_RTLREADING        0x00000010
#define PSP_HASHELP           0x00000020
#define PSP_USEREFPARENT      0x00000040
#define PSP_USECALLBACK       0x00000080
#define PSP_PREMATURE         0x00000400
#define PSP_HIDEHEADER        0x00000800
#define PSP_USEHEADERTITLE    0x00001000
#define PSP_USEHEADERSUBTITLE 0x00002000
#define PSP_USEFUSIONCONTEXT  0x00004000

// Page callback messages.
#define PSPCB_ADDREF  0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE  2

// Sheet flags.
#define PSH_DEFAULT           0x00000000
#define PSH_PROPTITLE         0x00000001
#define PSH_USEHICON          0x00000002
#define PSH_USEICONID         0x00000004
#define PSH_PROPSHEETPAGE     0x00000008
#define PSH_WIZARDHASFINISH   0x00000010
#define PSH_WIZARD            0x00000020
#define PSH_USEPSTARTPAGE     0x00000040
#define PSH_NOAPPLYNOW        0x00000080
#define PSH_USECALLBACK       0x00000100
#define PSH_HASHELP           0x00000200
#define PSH_MODELESS          0x00000400
#define PSH_RTLREADING        0x00000800
#define PSH_WIZARDCONTEXTHELP 0x00001000
#define PSH_NOCONTEXTHELP     0x02000000

// Sheet callback messages.
#define PSCB_INITIALIZED  1
#define PSCB_PRECREATE    2

// Notifications to pages (WM_NOTIFY code, PSHNOTIFY).
#define PSN_FIRST       (0U - 200U)
#define PSN_LAST        (0U - 299U)
#define PSN_SETACTIVE   (PSN_FIRST - 0)
#define PSN_KILLACTIVE  (PSN_FIRST - 1)
#define PSN_APPLY       (PSN_FIRST - 2)
#define PSN_RESET       (PSN_FIRST - 3)
#define PSN_HELP        (PSN_FIRST - 5)
#define PSN_WIZBACK     (PSN_FIRST - 6)
#define PSN_WIZNEXT     (PSN_FIRST - 7)
#define PSN_WIZFINISH   (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
#define PSN_GETOBJECT   (PSN_FIRST - 10)
#define PSN_TRANSLATEACCELERATOR (PSN_FIRST - 12)
#define PSN_QUERYINITIALFOCUS (PSN_FIRST - 13)

// Answers to PSN_APPLY (in DWLP_MSGRESULT).
#define PSNRET_NOERROR              0
#define PSNRET_INVALID              1
#define PSNRET_INVALID_NOCHANGEPAGE 2
#define PSNRET_MESSAGEHANDLED       3

// Messages to the sheet.
#define PSM_SETCURSEL          (WM_USER + 101)
#define PSM_REMOVEPAGE         (WM_USER + 102)
#define PSM_ADDPAGE            (WM_USER + 103)
#define PSM_CHANGED            (WM_USER + 104)
#define PSM_RESTARTWINDOWS     (WM_USER + 105)
#define PSM_REBOOTSYSTEM       (WM_USER + 106)
#define PSM_CANCELTOCLOSE      (WM_USER + 107)
#define PSM_QUERYSIBLINGS      (WM_USER + 108)
#define PSM_UNCHANGED          (WM_USER + 109)
#define PSM_APPLY              (WM_USER + 110)
#define PSM_SETWIZBUTTONS      (WM_USER + 112)
#define PSM_PRESSBUTTON        (WM_USER + 113)
#define PSM_SETCURSELID        (WM_USER + 114)
#define PSM_GETTABCONTROL      (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE    (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLEW          (WM_USER + 120)
#define PSM_INDEXTOHWND        (WM_USER + 129)
#define PSM_HWNDTOINDEX        (WM_USER + 130)
#define PSM_PAGETOINDEX        (WM_USER + 131)
#define PSM_INDEXTOPAGE        (WM_USER + 132)
#define PSM_IDTOINDEX          (WM_USER + 133)
#define PSM_INDEXTOID          (WM_USER + 134)
#define PSM_GETRESULT          (WM_USER + 135)
#define PSM_SETTITLE           PSM_SETTITLEW

// PSM_PRESSBUTTON buttons.
#define PSBTN_BACK      0
#define PSBTN_NEXT      1
#define PSBTN_FINISH    2
#define PSBTN_OK        3
#define PSBTN_APPLYNOW  4
#define PSBTN_CANCEL    5
#define PSBTN_HELP      6

// Results of PropertySheetW beyond 0 (cancelled) and 1 (applied).
#define ID_PSRESTARTWINDOWS 0x2
#define ID_PSREBOOTSYSTEM   (ID_PSRESTARTWINDOWS | 0x1)

// The ids of the sheet's own controls.
#define IDC_TABCONTROL     0x3020
#define IDC_APPLY_BUTTON   0x3021

#define PropSheet_Changed(s, p)     SendMessageW(s, PSM_CHANGED, (WPARAM)(p), 0)
#define PropSheet_UnChanged(s, p)   SendMessageW(s, PSM_UNCHANGED, (WPARAM)(p), 0)
#define PropSheet_SetCurSel(s, h, i) SendMessageW(s, PSM_SETCURSEL, (WPARAM)(i), (LPARAM)(h))
#define PropSheet_QuerySiblings(s, w, l) SendMessageW(s, PSM_QUERYSIBLINGS, (WPARAM)(w), (LPARAM)(l))
#define PropSheet_GetCurrentPageHwnd(s) ((HWND)SendMessageW(s, PSM_GETCURRENTPAGEHWND, 0, 0))

#ifdef __cplusplus
extern "C" {
#endif

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer);
BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPage);
INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW lppsph);

#ifdef __cplusplus
}
#endif

#define CreatePropertySheetPage CreatePropertySheetPageW
#define PropertySheet PropertySheetW
