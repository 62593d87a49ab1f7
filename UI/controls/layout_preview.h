// The layout preview control (window class ZURLAYOUTPREVIEW_CTL): one printed sheet of the
// current page layout, drawn to scale. It never reads the device mode: the pages fill its layout
// state with the LPM_ messages below (each stores its values and returns 0) and end with
// LPM_REDRAW, which alone repaints. Dialog templates place it as control 30 of a page.
//
// LOWORD and HIWORD of a parameter are its low and high 16 bits, stored as signed 16-bit values
// unless said otherwise.
#pragma once

#include <windows.h>

// The control id the pages give the layout preview in their templates.
#define LAYOUT_PREVIEW_CONTROL_ID 30

// ---- messages of the control ----
#define LPM_SETPAPERSIZE      0x1117  // lParam: LOWORD docWidth, HIWORD docLength (0.1 mm)
#define LPM_SETORIENTATION    0x1118  // lParam: LOWORD orientation (1 portrait, 2 landscape)
#define LPM_SETBORDER         0x1119  // lParam: LOWORD border (zero-extended)
#define LPM_SETMAXPAPERSIZE   0x111A  // lParam: LOWORD maxWidth, HIWORD maxLength (0.1 mm)
#define LPM_SETNUP            0x111B  // lParam: LOWORD nupCode, HIWORD pageOrder
#define LPM_REDRAW            0x111C  // wParam non-zero: invalidate the whole client area, erasing
#define LPM_SETDUPLEX         0x111E  // wParam: LOWORD duplex
#define LPM_SETBINDING        0x111F  // wParam: LOWORD bindingEdge; lParam: LOWORD bindingMargin
#define LPM_SETOUTPUTSIZE     0x1120  // lParam: LOWORD outWidth, HIWORD outLength (0.1 mm)
#define LPM_SETLAYOUTMODE     0x1121  // wParam: LOWORD layoutMode; lParam: low 32 bits noArrow
#define LPM_SETFINISHING      0x1122  // wParam: LOWORD punch bits (kept shifted left by 16);
                                      // lParam: LOWORD stapleCode
#define LPM_SETPOSTER         0x1126  // wParam: LOWORD posterCode; lParam: LOWORD columns, HIWORD rows
#define LPM_SETOVERLAPMARKS   0x1128  // wParam: low 32 bits overlapMarks
#define LPM_SETOVERLAP        0x1129  // wParam: low 32 bits overlap
#define LPM_SETOVERLAPWIDTH   0x112A  // wParam: LOWORD overlapWidth (0.1 mm)
#define LPM_SETFITROTATION    0x112B  // wParam: LOWORD fitRotation (1 or 2)
#define LPM_SETBOOKLETBIT1    0x112C  // wParam: LOWORD bookletBit1
#define LPM_SETBOOKLETBIT5    0x112D  // wParam: LOWORD bookletBit5
#define LPM_SETBITMAPMODULE   0x112E  // wParam: the module holding the page pictures
#define LPM_SETCOLOR          0x112F  // wParam: LOWORD colour (zero-extended)
#define LPM_SETBOOKLETCHOICE  0x1130  // lParam: low 32 bits bookletChoice
// 0x1123 to 0x1125 and 0x1127 are the watermark preview's; this control leaves them to the
// default window procedure.

// ---- values the messages carry ----
// orientation
#define LP_ORIENT_PORTRAIT    1
#define LP_ORIENT_LANDSCAPE   2
// nupCode: 1, 2, 4, 6, 9, 16, or a grid of columns * 256 + rows (above 255)
#define LP_NUP_GRID(columns, rows) ((SHORT)(((columns) << 8) | (rows)))
// pageOrder
#define LP_ORDER_DEFAULT          0  // no numbers, no reading-order path
#define LP_ORDER_ROWS_LEFT        1  // left to right by rows
#define LP_ORDER_COLUMNS_LEFT     2  // top to bottom by columns
#define LP_ORDER_ROWS_RIGHT       3  // right to left by rows
#define LP_ORDER_COLUMNS_RIGHT    4  // top to bottom by columns from the right
// duplex
#define LP_DUPLEX_NONE        0
#define LP_DUPLEX_LONG_EDGE   1  // vertical
#define LP_DUPLEX_SHORT_EDGE  2  // horizontal
// bindingEdge
#define LP_BINDING_NONE       0
#define LP_BINDING_LEFT       1
#define LP_BINDING_TOP        2
#define LP_BINDING_RIGHT      3
#define LP_BINDING_BOTTOM     4
// layoutMode
#define LP_MODE_PAGES_PER_SHEET 0
#define LP_MODE_BOOKLET         1
#define LP_MODE_POSTER          2
// punch, as stored (the message's LOWORD shifted left by 16)
#define LP_PUNCH_COUNT_MASK   0x70000
#define LP_PUNCH_THREE        0x20000
#define LP_PUNCH_FOUR         0x40000   // any other non-zero count: two holes
#define LP_PUNCH_EDGE_MASK    0x700000
#define LP_PUNCH_EDGE_TOP     0x100000
#define LP_PUNCH_EDGE_RIGHT   0x400000  // any other edge: the left edge
// stapleCode
#define LP_STAPLE_NONE            0
#define LP_STAPLE_TOP_LEFT_VERT   16
#define LP_STAPLE_TOP_LEFT_HORZ   32
#define LP_STAPLE_TOP_RIGHT_VERT  64
#define LP_STAPLE_TOP_RIGHT_HORZ  128
#define LP_STAPLE_TWO_TOP         256
#define LP_STAPLE_TWO_RIGHT       512
#define LP_STAPLE_TWO_LEFT        1024
#define LP_STAPLE_SADDLE          4096

// ---- page pictures of the dialog resource library (LPM_SETBITMAPMODULE) ----
#define IDB_LAYOUT_PAGE_FIRST_COLOR          340
#define IDB_LAYOUT_PAGE_FIRST_COLOR_LAND     341
#define IDB_LAYOUT_PAGE_FIRST_MONO           350
#define IDB_LAYOUT_PAGE_FIRST_MONO_LAND      351
#define IDB_LAYOUT_PAGE_OTHER_COLOR          360
#define IDB_LAYOUT_PAGE_OTHER_COLOR_LAND     361
#define IDB_LAYOUT_PAGE_OTHER_MONO           370
#define IDB_LAYOUT_PAGE_OTHER_MONO_LAND      371

// The layout state of one control, zero at creation (nothing is drawn inside the sheet until the
// sizes are set). Its movable block's handle lives in window word 0; it is locked only while a
// message is handled.
typedef struct LayoutPreviewState {
  SHORT docWidth;        // document page in 0.1 mm, orientation applied (LPM_SETPAPERSIZE)
  SHORT docLength;
  SHORT orientation;     // LP_ORIENT_* (LPM_SETORIENTATION)
  SHORT maxWidth;        // the model's largest paper in 0.1 mm, document orientation (LPM_SETMAXPAPERSIZE)
  SHORT maxLength;
  SHORT nupCode;         // pages per sheet or a grid (LPM_SETNUP, test popup)
  LONG border;           // non-zero: shadow-coloured page outlines (LPM_SETBORDER, test popup)
  SHORT pageOrder;       // LP_ORDER_* (LPM_SETNUP, test popup)
  SHORT duplex;          // LP_DUPLEX_* (LPM_SETDUPLEX, test popup)
  SHORT bindingEdge;     // LP_BINDING_* (LPM_SETBINDING, test popup)
  SHORT bindingMargin;   // 0.1 mm (LPM_SETBINDING)
  SHORT layoutMode;      // LP_MODE_* (LPM_SETLAYOUTMODE)
  SHORT outWidth;        // output paper in 0.1 mm, orientation applied (LPM_SETOUTPUTSIZE)
  SHORT outLength;
  DWORD punch;           // LP_PUNCH_* fields (LPM_SETFINISHING)
  SHORT stapleCode;      // LP_STAPLE_* (LPM_SETFINISHING)
  SHORT posterCode;      // 4, 9, -1 for posterColumns x posterRows (LPM_SETPOSTER)
  SHORT posterColumns;
  SHORT posterRows;
  LONG overlapMarks;     // non-zero: marks at the tile joints (LPM_SETOVERLAPMARKS)
  LONG overlap;          // non-zero: overlap bands between tiles (LPM_SETOVERLAP)
  SHORT overlapWidth;    // 0.1 mm (LPM_SETOVERLAPWIDTH)
  SHORT fitRotation;     // 1 or 2 (LPM_SETFITROTATION)
  SHORT bookletBit1;     // first page on the right half, reading right to left (LPM_SETBOOKLETBIT1)
  SHORT bookletBit5;     // the booklet opens on the other axis (LPM_SETBOOKLETBIT5)
  HMODULE bitmapModule;  // module of the page pictures (LPM_SETBITMAPMODULE)
  LONG colour;           // non-zero: colour page pictures (LPM_SETCOLOR)
  LONG bookletChoice;    // booklet sheet choice; -1 a stack of 8 sheets (LPM_SETBOOKLETCHOICE)
  LONG noArrow;          // non-zero: no reading-direction arrow in the booklet (LPM_SETLAYOUTMODE)
} LayoutPreviewState;

// The four pens of a paint, in this order; the drawings of each layout mode receive them.
typedef struct LayoutPreviewPens {
  HPEN black;
  HPEN highlight;  // COLOR_BTNHIGHLIGHT
  HPEN shadow;     // COLOR_BTNSHADOW
  HPEN face;       // COLOR_BTNFACE
} LayoutPreviewPens;

#ifdef __cplusplus
extern "C" {
#endif

// The window procedure of the class.
LRESULT CALLBACK LayoutPreviewProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
}
#endif
