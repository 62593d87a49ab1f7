// The Setup page: the first page of the document property sheet (dialog template 100). It edits
// the paper size, paper source, media type, page layout (one page per sheet, pages per sheet,
// booklet, poster), duplex and the colour/monochrome switch, shows the layout preview with the
// paper and summary texts, and opens the paper-size, paper options, layout detail and About
// dialogs. Its fill routines are shared with the paper options dialog, the Job options page and
// the device-options page.
//
// Every control is rebuilt from the sheet's current device mode at each activation and after each
// change; the page keeps nothing but the SheetContext pointer in its DWLP_USER slot.
#pragma once

#include <windows.h>

#include "sheets/sheet_context.h"

// Page template, title and help.
#define SETUP_PAGE_TEMPLATE      100
#define SETUP_PAGE_TITLE         2014
#define SETUP_PAGE_HELP          5550

// Controls of template 100.
#define IDC_SETUP_DEFAULTS       20
#define IDC_SETUP_RESET_ALL      21
#define IDC_SETUP_PREVIEW        30
#define IDC_SETUP_PAPER_TEXT     31
#define IDC_SETUP_SUMMARY        32
#define IDC_SETUP_COVER_TEXT     33
#define IDC_SETUP_LINK_PICTURE   60
#define IDC_SETUP_LINK_TEXT      70
#define IDC_SETUP_PAPER_LABEL    110
#define IDC_SETUP_PAPER_LABEL2   111
#define IDC_SETUP_PAPER          112
#define IDC_SETUP_SOURCE_LABEL   113
#define IDC_SETUP_SOURCE         114
#define IDC_SETUP_MEDIA_LABEL    115
#define IDC_SETUP_MEDIA          116
#define IDC_SETUP_PAPER_OPTIONS  117
#define IDC_SETUP_LAYOUT_LABEL   120
#define IDC_SETUP_LAYOUT         121
#define IDC_SETUP_LAYOUT_DETAILS 122
#define IDC_SETUP_DUPLEX_LABEL   130
#define IDC_SETUP_DUPLEX         131
#define IDC_SETUP_DUPLEX_PICTURE 132
#define IDC_SETUP_DUPLEX_HELP    133
#define IDC_SETUP_FAV_LABEL      140
#define IDC_SETUP_FAVORITES      141
#define IDC_SETUP_FAV_SAVE       142
#define IDC_SETUP_FAV_DELETE     143
#define IDC_SETUP_FAV_LABEL2     144
#define IDC_SETUP_PRINTER        150
#define IDC_SETUP_MONOCHROME     160
#define IDC_SETUP_ABOUT          442

// Controls of the paper options dialog and the device-options page that the shared fill routines
// also fill.
#define IDC_FIT_OUTPUT_LABEL     612
#define IDC_FIT_OUTPUT           613
#define IDC_COVER_FIRST          622
#define IDC_COVER_SOURCE         623
#define IDC_COVER_MEDIA_LABEL    624
#define IDC_COVER_MEDIA          625
#define IDC_MANUAL_FEED_PAPER    642

// Codes of the layout combo's items (item data): one page per sheet, booklet, poster, then pages
// per sheet 2, 4, 6, 8, 9 and 16.
#define SETUP_LAYOUT_ONE_PAGE    0
#define SETUP_LAYOUT_BOOKLET     1
#define SETUP_LAYOUT_POSTER      2
#define SETUP_LAYOUT_NUP_FIRST   3
#define SETUP_LAYOUT_CODE_COUNT  9

// Kinds of FillPaperSourceCombo.
#define SOURCE_COMBO_PAPER       0   // combo 114, dmDefaultSource
#define SOURCE_COMBO_COVER       1   // combo 623, the cover source

#ifdef __cplusplus
extern "C" {
#endif

// The page procedure.
INT_PTR CALLBACK SetupDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
}
#endif

// Fills and selects every control of the page from the current device mode and corrects what
// the model no longer allows; skipFavourites 1 leaves the favourites combo alone. Returns 1.
int RefreshSetupPage(HWND hDlg, SheetContext* context, int skipFavourites);

// The fill routines return the combo index to select; the caller selects it.
int FillPaperSizeCombo(HWND hDlg, SheetContext* context);
int FillPaperSourceCombo(HWND hDlg, SheetContext* context, int kind);
int SelectPaperSourceItem(HWND hDlg, SheetContext* context, WORD source);
void BuildMediaFilter(SheetContext* context);
void FillMediaCombo(HWND hDlg, SheetContext* context, int forCover);
int FillFitToPageCombo(HWND hDlg, SheetContext* context);
void ShowFitToPageOutput(HWND hDlg, SheetContext* context);
void ShowCoverControls(HWND hDlg, SheetContext* context);
void ShowManualFeedPaperCheck(HWND hDlg, SheetContext* context);
int FillDuplexCombo(HWND hDlg, SheetContext* context);
void RefreshPaperControls(HWND hDlg, SheetContext* context, int fromControl);
void UpdateLongPaperLayoutState(HWND hDlg, SheetContext* context);
void ShowDuplexControls(HWND hDlg, SheetContext* context, int show);
void SelectFavoriteEntry(HWND hDlg, SheetContext* context);

// 1 when the paper of the model row is one of the envelopes of envelope models; otherwise warns
// (text 4121 for a paper change, 4122 for others) and returns 0.
int CheckEnvelopePaper(HWND hDlg, SheetContext* context, LONG row);

// 1, after a warning, when the printer prints directly or takes only RAW data (booklet and poster
// need the spooler); 0 otherwise, also when the printer's data cannot be read.
int RefuseLayoutWithoutSpooling(HWND hDlg, SheetContext* context);

// The default paper of the model written into the device mode: id, size from its row, and the
// custom-size bits cleared from dmFields.
void UseModelDefaultPaper(SheetContext* context);
