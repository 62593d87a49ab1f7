// Common controls the driver's pages use: trackbars, up-down controls, list views, tab controls,
// tooltips and image lists, with their messages, notifications and records.
#pragma once

#include "windows.h"

// ---- initialisation ----
typedef struct tagINITCOMMONCONTROLSEX {
  // Set to sizeof(INITCOMMONCONTROLSEX), 8 bytes, before the call.
  DWORD dwSize;
  // One or more ICC_* bits joined with OR.
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES      0x00000004
#define ICC_TAB_CLASSES      0x00000008
#define ICC_UPDOWN_CLASS     0x00000010
#define ICC_PROGRESS_CLASS   0x00000020
// A mask over the low eight bits: it includes the six class bits above, which add up to 0x3F, but
// not ICC_STANDARD_CLASSES.
#define ICC_WIN95_CLASSES    0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000

// Window class names to pass to CreateWindowEx; the unsuffixed names below are aliases for the
// same strings.
#define TRACKBAR_CLASSW  TEXT("msctls_trackbar32")
#define UPDOWN_CLASSW    TEXT("msctls_updown32")
#define WC_LISTVIEWW     TEXT("SysListView32")
#define WC_TABCONTROLW   TEXT("SysTabControl32")
#define TOOLTIPS_CLASSW  TEXT("tooltips_class32")
#define TRACKBAR_CLASS   TRACKBAR_CLASSW
#define UPDOWN_CLASS     UPDOWN_CLASSW
#define WC_LISTVIEW      WC_LISTVIEWW
#define WC_TABCONTROL    WC_TABCONTROLW
#define TOOLTIPS_CLASS   TOOLTIPS_CLASSW

// ---- common notifications ----
#define NM_FIRST      0U
// Notification codes count down from zero in unsigned arithmetic, so NM_CLICK is 0xFFFFFFFE.
// Compare them with the unsigned code field of NMHDR rather than with a negative signed value.
#define NM_CLICK      (NM_FIRST - 2)
#define NM_DBLCLK     (NM_FIRST - 3)
#define NM_RETURN     (NM_FIRST - 4)
#define NM_RCLICK     (NM_FIRST - 5)
#define NM_SETFOCUS   (NM_FIRST - 7)
#define NM_KILLFOCUS  (NM_FIRST - 8)

// ---- trackbar ----
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT      0x0002
// Styles with the value 0 are defaults and cannot be tested with AND; a horizontal trackbar is one
// without TBS_VERT.
#define TBS_HORZ      0x0000
#define TBS_TOP       0x0004
#define TBS_BOTTOM    0x0000
// Shares its bit with TBS_TOP: the same 0x0004 means left on a vertical trackbar and top on a
// horizontal one.
#define TBS_LEFT      0x0004
#define TBS_RIGHT     0x0000
#define TBS_BOTH      0x0008
#define TBS_NOTICKS   0x0010

// Messages from WM_USER up are private to a window class, so numbers repeat between controls:
// WM_USER + 1 is TBM_GETRANGEMIN here and TTM_ACTIVATE for a tooltip. Send them only to a window
// of the right class.
#define TBM_GETPOS      (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC      (WM_USER + 3)
#define TBM_SETTIC      (WM_USER + 4)
#define TBM_SETPOS      (WM_USER + 5)
// Packs both ends into lParam, minimum in the low word and maximum in the high word, so each has
// 16 bits. Wider ranges need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
#define TBM_SETRANGE    (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS   (WM_USER + 9)
#define TBM_SETTICFREQ  (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)

// Scroll codes a trackbar sends with WM_HSCROLL / WM_VSCROLL.
#define TB_LINEUP        0
#define TB_LINEDOWN      1
#define TB_PAGEUP        2
#define TB_PAGEDOWN      3
// The two thumb codes carry the position in the high word of wParam; for the others, ask the
// control with TBM_GETPOS.
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK    5
#define TB_TOP           6
#define TB_BOTTOM        7
#define TB_ENDTRACK      8

// ---- up-down ----
#define UDS_WRAP        0x0001
// Makes the control write its position into the buddy window as text.
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT  0x0004
#define UDS_ALIGNLEFT   0x0008
#define UDS_AUTOBUDDY   0x0010
#define UDS_ARROWKEYS   0x0020
#define UDS_HORZ        0x0040
#define UDS_NOTHOUSANDS 0x0080

// The order is the reverse of TBM_SETRANGE: a range of 0 to 100 is MAKELPARAM(100, 0), which is
// 0x00000064.
#define UDM_SETRANGE   (WM_USER + 101)  // lParam: LOWORD upper, HIWORD lower
#define UDM_GETRANGE   (WM_USER + 102)
#define UDM_SETPOS     (WM_USER + 103)
#define UDM_GETPOS     (WM_USER + 104)
#define UDM_SETBUDDY   (WM_USER + 105)
#define UDM_GETBUDDY   (WM_USER + 106)
// The 32-bit forms take full ints, for ranges and positions that do not fit the 16-bit halves used
// above.
#define UDM_SETRANGE32 (WM_USER + 111)  // wParam lower, lParam upper
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32   (WM_USER + 113)
#define UDM_GETPOS32   (WM_USER + 114)

// Wraps to 0xFFFFFD2F, which makes UDN_DELTAPOS 0xFFFFFD2E.
#define UDN_FIRST     (0U - 721)
#define UDN_DELTAPOS  (UDN_FIRST - 1)

// Record of UDN_DELTAPOS. As in the other notification records, NMHDR comes first, so the lParam
// of WM_NOTIFY can be read as NMHDR to check the code and then cast to the full record.
typedef struct _NM_UPDOWN {
  NMHDR hdr;
  int   iPos;
  // The proposed change, sent before the position moves; a nonzero return from the handler refuses
  // it.
  int   iDelta;
} NMUPDOWN, *LPNMUPDOWN;

// ---- list view ----
#define LVS_ICON            0x0000
#define LVS_REPORT          0x0001
#define LVS_SMALLICON       0x0002
#define LVS_LIST            0x0003
// The four views are numbers in the low two bits, not separate flags: LVS_LIST (3) contains the
// bits of both LVS_REPORT (1) and LVS_SMALLICON (2). Mask the style first and then compare for
// equality.
#define LVS_TYPEMASK        0x0003
#define LVS_SINGLESEL       0x0004
#define LVS_SHOWSELALWAYS   0x0008
#define LVS_NOCOLUMNHEADER  0x4000
#define LVS_NOSORTHEADER    0x8000

// Extended list-view styles are set with LVM_SETEXTENDEDLISTVIEWSTYLE, not through the dwExStyle
// argument of CreateWindowEx.
#define LVS_EX_GRIDLINES     0x00000001
#define LVS_EX_CHECKBOXES    0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020

// Mask bits that say which LVITEMW fields are valid on a set or wanted on a get.
#define LVIF_TEXT   0x0001
#define LVIF_IMAGE  0x0002
#define LVIF_PARAM  0x0004
#define LVIF_STATE  0x0008

#define LVIS_FOCUSED        0x0001
#define LVIS_SELECTED       0x0002
#define LVIS_STATEIMAGEMASK 0xF000
// Moves a one-based state image index into bits 12 to 15. With LVS_EX_CHECKBOXES, index 1 (0x1000)
// is unchecked and 2 (0x2000) is checked. Indexes above 15 fall outside LVIS_STATEIMAGEMASK.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)

#define LVNI_ALL      0x0000
#define LVNI_FOCUSED  0x0001
#define LVNI_SELECTED 0x0002

#define LVCF_FMT     0x0001
#define LVCF_WIDTH   0x0002
#define LVCF_TEXT    0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT   0x0000
#define LVCFMT_RIGHT  0x0001
#define LVCFMT_CENTER 0x0002

#define LVHT_NOWHERE         0x0001
#define LVHT_ONITEMICON      0x0002
#define LVHT_ONITEMLABEL     0x0004
#define LVHT_ONITEMSTATEICON 0x0008
// Equals 0x000E, so one AND tells whether a hit landed on any part of an item.
#define LVHT_ONITEM          (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)

// The LVIR_* code goes into the left field of the RECT passed with LVM_GETITEMRECT, which the
// answer then overwrites.
#define LVIR_BOUNDS 0
#define LVIR_LABEL  2

#define LVSIL_NORMAL 0
#define LVSIL_SMALL  1
#define LVSIL_STATE  2

// List-view messages have their own block: the highest here is 0x1074, below the tab control's
// start at 0x1300.
#define LVM_FIRST                    0x1000
#define LVM_SETIMAGELIST             (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT             (LVM_FIRST + 4)
#define LVM_DELETEITEM               (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS           (LVM_FIRST + 9)
// Start with index -1 to include the first item, then pass each result back in; -1 ends the
// search.
#define LVM_GETNEXTITEM              (LVM_FIRST + 12)
#define LVM_GETITEMRECT              (LVM_FIRST + 14)
#define LVM_HITTEST                  (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE            (LVM_FIRST + 19)
#define LVM_DELETECOLUMN             (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH           (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH           (LVM_FIRST + 30)
#define LVM_GETTOPINDEX              (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE          (LVM_FIRST + 40)
#define LVM_SETITEMSTATE             (LVM_FIRST + 43)
#define LVM_GETITEMSTATE             (LVM_FIRST + 44)
#define LVM_GETSELECTEDCOUNT         (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETITEMW                 (LVM_FIRST + 75)
#define LVM_SETITEMW                 (LVM_FIRST + 76)
#define LVM_INSERTITEMW              (LVM_FIRST + 77)
#define LVM_GETCOLUMNW               (LVM_FIRST + 95)
#define LVM_SETCOLUMNW               (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW            (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW             (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW             (LVM_FIRST + 116)
#define LVM_GETITEM        LVM_GETITEMW
#define LVM_SETITEM        LVM_SETITEMW
#define LVM_INSERTITEM     LVM_INSERTITEMW
#define LVM_GETCOLUMN      LVM_GETCOLUMNW
#define LVM_SETCOLUMN      LVM_SETCOLUMNW
#define LVM_INSERTCOLUMN   LVM_INSERTCOLUMNW
#define LVM_GETITEMTEXT    LVM_GETITEMTEXTW
#define LVM_SETITEMTEXT    LVM_SETITEMTEXTW

#define LVN_FIRST          (0U - 100)
// Sent before the change, and a TRUE return refuses it; LVN_ITEMCHANGED follows once the change is
// made.
#define LVN_ITEMCHANGING   (LVN_FIRST - 0)
#define LVN_ITEMCHANGED    (LVN_FIRST - 1)
#define LVN_INSERTITEM     (LVN_FIRST - 2)
#define LVN_DELETEITEM     (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK    (LVN_FIRST - 8)

typedef struct tagLVITEMW {
  UINT   mask;
  int    iItem;
  int    iSubItem;
  UINT   state;
  // Names the bits of state that count. To clear a selection, put LVIS_SELECTED here and leave
  // state 0.
  UINT   stateMask;
  LPWSTR pszText;
  // Capacity of pszText in characters, not bytes, when text is read back; it is not used when text
  // is set.
  int    cchTextMax;
  int    iImage;
  LPARAM lParam;
  int    iIndent;
  int    iGroupId;
  UINT   cColumns;
  PUINT  puColumns;
  int*   piColFmt;
  int    iGroup;
} LVITEMW, *LPLVITEMW;
typedef LVITEMW LVITEM;
typedef LPLVITEMW LPLVITEM;

// The mask takes LVCF_* bits, whose values differ in meaning from the LVIF_* bits of an item.
typedef struct tagLVCOLUMNW {
  UINT   mask;
  int    fmt;
  int    cx;
  LPWSTR pszText;
  int    cchTextMax;
  int    iSubItem;
  int    iImage;
  int    iOrder;
  int    cxMin;
  int    cxDefault;
  int    cxIdeal;
} LVCOLUMNW, *LPLVCOLUMNW;
typedef LVCOLUMNW LVCOLUMN;
typedef LPLVCOLUMNW LPLVCOLUMN;

typedef struct tagNMLISTVIEW {
  NMHDR  hdr;
  int    iItem;
  int    iSubItem;
  UINT   uNewState;
  UINT   uOldState;
  // Holds the LVIF_* bits of what changed. For LVIF_STATE, compare uOldState with uNewState to see
  // which state bits flipped.
  UINT   uChanged;
  POINT  ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;

// Repeats the fields of NMLISTVIEW in the same order and adds the key flags after them, at offset
// 64.
typedef struct tagNMITEMACTIVATE {
  NMHDR  hdr;
  int    iItem;
  int    iSubItem;
  UINT   uNewState;
  UINT   uOldState;
  UINT   uChanged;
  POINT  ptAction;
  LPARAM lParam;
  UINT   uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;

// The caller fills pt in client coordinates; the hit test fills flags and the item, with iItem -1
// when no item was hit.
typedef struct tagLVHITTESTINFO {
  POINT pt;
  UINT  flags;
  int   iItem;
  int   iSubItem;
  int   iGroup;
} LVHITTESTINFO, *LPLVHITTESTINFO;

#ifdef __cplusplus
static_assert(sizeof(NMUPDOWN) == 32 && offsetof(NMUPDOWN, iDelta) == 28);
// These offsets need 8-byte pointers: five 4-byte fields end at 20, and padding moves pszText to
// 24.
static_assert(sizeof(LVITEMW) == 88 && offsetof(LVITEMW, pszText) == 24 && offsetof(LVITEMW, lParam) == 40);
static_assert(sizeof(LVCOLUMNW) == 56 && offsetof(LVCOLUMNW, pszText) == 16);
static_assert(sizeof(NMLISTVIEW) == 64 && offsetof(NMLISTVIEW, lParam) == 56);
static_assert(sizeof(NMITEMACTIVATE) == 72 && offsetof(NMITEMACTIVATE, uKeyFlags) == 64);
#endif

// ---- tab control ----
#define TCIF_TEXT   0x0001
#define TCIF_IMAGE  0x0002
// Bit 0x0008 here, but 0x0004 in LVIF_PARAM, so item masks cannot be shared between the two
// controls.
#define TCIF_PARAM  0x0008

#define TCM_FIRST         0x1300
#define TCM_GETITEMCOUNT  (TCM_FIRST + 4)
#define TCM_DELETEITEM    (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETCURSEL     (TCM_FIRST + 11)
#define TCM_SETCURSEL     (TCM_FIRST + 12)
// With wParam TRUE, turns a wanted display area into the window rectangle; with FALSE, a window
// rectangle into the display area left for pages.
#define TCM_ADJUSTRECT    (TCM_FIRST + 40)
#define TCM_GETITEMW      (TCM_FIRST + 60)
#define TCM_SETITEMW      (TCM_FIRST + 61)
#define TCM_INSERTITEMW   (TCM_FIRST + 62)
#define TCM_GETITEM       TCM_GETITEMW
#define TCM_SETITEM       TCM_SETITEMW
#define TCM_INSERTITEM    TCM_INSERTITEMW

#define TCN_FIRST       (0U - 550)
#define TCN_SELCHANGE   (TCN_FIRST - 1)
// Sent before the selection moves, and a TRUE return keeps the current tab; TCN_SELCHANGE comes
// afterwards.
#define TCN_SELCHANGING (TCN_FIRST - 2)

typedef struct tagTCITEMW {
  UINT   mask;
  DWORD  dwState;
  DWORD  dwStateMask;
  LPWSTR pszText;
  int    cchTextMax;
  int    iImage;
  LPARAM lParam;
} TCITEMW, *LPTCITEMW;
typedef TCITEMW TCITEM;

// ---- tooltips ----
#define TTF_IDISHWND 0x0001
// Lets the tooltip subclass the tool's window to see its mouse messages, so the owner need not
// relay them.
#define TTF_SUBCLASS 0x0010
#define TTM_ACTIVATE  (WM_USER + 1)
#define TTM_ADDTOOLW  (WM_USER + 50)
#define TTM_DELTOOLW  (WM_USER + 51)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_ADDTOOL TTM_ADDTOOLW
#define TTM_DELTOOL TTM_DELTOOLW
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTW

typedef struct tagTOOLINFOW {
  // Set to sizeof(TOOLINFOW), 72 bytes as asserted below.
  UINT      cbSize;
  UINT      uFlags;
  HWND      hwnd;
  // An identifier chosen by the caller, or the tool's window handle when uFlags has TTF_IDISHWND;
  // rect is then not used.
  UINT_PTR  uId;
  RECT      rect;
  HINSTANCE hinst;
  LPWSTR    lpszText;
  LPARAM    lParam;
  void*     lpReserved;
} TOOLINFOW, *LPTOOLINFOW;
typedef TOOLINFOW TOOLINFO;

#ifdef __cplusplus
static_assert(sizeof(TCITEMW) == 40 && offsetof(TCITEMW, pszText) == 16);
static_assert(sizeof(TOOLINFOW) == 72 && offsetof(TOOLINFOW, lpszText) == 48);
#endif

// ---- image lists ----
DECLARE_HANDLE(HIMAGELIST);
#define ILC_MASK    0x0001
// The colour values are bit depths, for example 0x18 for 24 bits. ILC_MASK is a separate bit to OR
// in.
#define ILC_COLOR   0x0000
#define ILC_COLOR4  0x0004
#define ILC_COLOR8  0x0008
#define ILC_COLOR16 0x0010
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020
#define ILD_NORMAL      0x0000
#define ILD_TRANSPARENT 0x0001
// Both special values have a nonzero top byte, which RGB() never produces, so they cannot clash
// with a real colour.
#define CLR_NONE    0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L

#ifdef __cplusplus
extern "C" {
#endif

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
void WINAPI InitCommonControls(void);

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
// The image width is divided by the list's cx: a 64-pixel strip adds four 16-pixel images. Returns
// the index of the first new one, or -1 on failure.
int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// Builds the mask from the bitmap itself: pixels of colour crMask become transparent.
int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);

#ifdef __cplusplus
}
#endif
