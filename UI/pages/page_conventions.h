// The behaviour every property page and every dialog of the sheets shares: the SheetContext in
// the window's user slot, the frame's font and the caption table, the apply, reset, leave and
// help notifications, context help from the help table, the refresh at each activation with the
// setting controls disabled when the caller denied the change of settings, the web link of the
// capability file (bitmap 60 and text 70), and the path of a settings change through the
// conflict checker. A page describes itself once in a PageConventions record and hands every
// message to HandlePageMessage before its own handling.
//
// All pages run on the sheet's user-interface thread: the link font and the hand cursor are
// process-wide and used without a lock.
#pragma once

#include <windows.h>

#include "dialogs/dialog_routines.h"
#include "sheets/sheet_context.h"

// One pair of a help table: a control and its help id. A table ends with a pair whose control id
// is HELP_TABLE_END.
typedef struct HelpEntry {
  LONG controlId;
  LONG helpId;
} HelpEntry;
#define HELP_TABLE_END 0

// Controls and resources that several pages and dialogs share.
#define PAGE_DEFAULTS_ID          20     // Defaults push button: resets the page's own group
#define PAGE_ALL_DEFAULTS_ID      21     // resets everything
#define PAGE_DEFAULTS_CAPTION     2207
#define PAGE_DEFAULTS_HELP        5020
#define PAGE_LINK_BITMAP_ID       60     // bitmap control of the web link
#define PAGE_LINK_TEXT_ID         70     // static text of the web link
#define PAGE_LINK_BITMAP          330    // its picture in the dialog library
#define PAGE_LINK_TEXT_COLOR      RGB(0x00, 0x00, 0xFF)  // COLORREF 0xFF0000: blue
#define PAGE_WARNING_CAPTION      3801   // caption of every warning box

// The help file's window type for the help of one control.
#define PAGE_POPUP_HELP_SUFFIX    TEXT(">popup")

// Capacities, in characters, end included, of the values the web link reads from the model's
// section of the capability file.
#define PAGE_LINK_SECTION_CCH     512
#define PAGE_LINK_VALUE_CCH       522

// What a page (or dialog) tells the common handling about itself. Every pointer may be NULL.
typedef struct PageConventions {
  const CaptionEntry* captions;      // texts set at WM_INITDIALOG
  const HelpEntry* helps;            // context help of the controls
  LONG pageHelpId;                   // the page's topic for the sheet's Help button (PSN_HELP)
  // Fills and selects every control from the sheet's device mode (at each activation).
  void (*refresh)(HWND page, SheetContext* context);
  // The controls that change a setting, ended by 0: disabled after each refresh without
  // permission.
  const int* settingControls;
  // The page's own check when it is left (PSN_KILLACTIVE); TRUE keeps the user on the page.
  BOOL (*validate)(HWND page, SheetContext* context);
  BOOL hasWebLink;                   // the page carries controls 60 and 70
  int paletteControl;                // picture control that gets WM_QUERYNEWPALETTE, 0 for none
} PageConventions;

// The SheetContext stored in the window's DWLP_USER slot; NULL before WM_INITDIALOG.
SheetContext* GetPageContext(HWND window);

// The common start of a page (WM_INITDIALOG with lParam the PROPSHEETPAGE): stores its context,
// takes the frame's font into hDialogFont, sets the font and the caption texts. The controls are
// filled at the first activation. Returns the context, NULL without one.
SheetContext* InitPageCommon(HWND page, LPARAM lParam, const CaptionEntry* captions);

// The same for a modal dialog, whose lParam is the SheetContext itself or a record whose first
// field is the SheetContext pointer (asPointerRecord TRUE).
SheetContext* InitDialogCommon(HWND dialog, LPARAM lParam, BOOL asPointerRecord, const CaptionEntry* captions);

// The common handling of one message of a page. TRUE when the message is answered: *result is
// what the page procedure returns. FALSE: the page handles it itself (or returns FALSE).
BOOL HandlePageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, const PageConventions* conventions,
                       INT_PTR* result);

// The same for a modal dialog: context help (WM_HELP, WM_CONTEXTMENU) and the web link.
BOOL HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                         const PageConventions* conventions, INT_PTR* result);

// Runs the refresh of a page: the page's own refresh, the web link, then without permission the
// setting controls disabled. Pages call it after a change too.
void RefreshPage(HWND page, SheetContext* context, const PageConventions* conventions);

// Disables every control of the list (ended by 0) that the window has.
void DisableSettingControls(HWND window, const int* controls);

// The web link of the capability file at a refresh: text 70 shown with TabLinkName when the
// model's section has both TabLinkName and an http(s) TabURL, else hidden; bitmap 60 shown and
// given its picture whenever a capability file is found.
void RefreshWebLink(HWND page, SheetContext* context);

// The web address of the link (TabURL, only when it is http or https) into url
// (PAGE_LINK_VALUE_CCH characters); its length, 0 when there is none.
DWORD ReadPageLinkUrl(SheetContext* context, LPWSTR url, DWORD cch);

// Deletes the link font when there is one (at apply, reset and leave of any page).
void ReleaseLinkFont(void);
// The link font, NULL when no refresh made one yet.
HFONT GetLinkFont(void);

// Help of the driver's help file: the page's topic, or a control's topic in the "popup" window
// type. The help-file path is copied into the sheets' shared buffer first.
void ShowPageHelp(HWND window, LONG helpId);
void ShowControlHelp(LONG helpId);

// The help id of a control in a help table; 0 when it is not listed.
LONG FindControlHelpId(const HelpEntry* table, LONG controlId);

// A modal dialog of the dialog library, owned by owner, with param (the context or a record that
// begins with it) as its creation parameter. IDOK when its values were taken.
INT_PTR OpenPageDialog(HWND owner, SheetContext* context, UINT templateId, DLGPROC procedure, LPARAM param);

// A warning box with text textId of the string library, caption 3801 and the warning icon, with
// the buttons of `buttons` (MB_OK, MB_OKCANCEL, ...). The box's answer.
int ShowPageWarning(HWND owner, SheetContext* context, UINT textId, UINT buttons);

// ---- the change protocol ----

// The values the conflict checker weighs for a change: the paper and the fit-to-page paper (for
// the row), source, media, duplex, output bin, layout mode, installed options, feed flags and
// finishing, as the device mode holds them.
typedef struct PageCheckValues {
  SHORT paperId;       // dmPaperSize
  SHORT fitPaperId;    // +48
  WORD source;         // dmDefaultSource
  SHORT media;         // +238
  SHORT duplex;        // dmDuplex
  SHORT outputBin;     // +708
  LONG layoutMode;     // +0
  WORD options;        // +710
  WORD feedFlags;      // +1480
  DWORD finishing;     // +848
} PageCheckValues;

// The current values of the sheet's device mode.
void ReadPageCheckValues(const SheetContext* context, PageCheckValues* values);

// Asks the conflict checker about a change: stores kind and value in wChangeKind (one 32-bit
// value), computes the paper row and calls CheckOptionConflicts with `values`. 1: keep the change
// (the conflict dialog may have applied its own fixes to the device mode); 2: the user
// cancelled, restore the old choice; 0: the conflict dialog could not be shown (also a refusal).
int CheckPageChange(HWND page, SheetContext* context, SHORT kind, SHORT value, const PageCheckValues* values);

// The usual case: the current values with the new one in its place (paper for kind 1, source 2,
// media 3, duplex 4, output bin 5, layout code 6, 12 and 14, feed flags 9), then CheckPageChange.
int ProposePageChange(HWND page, SheetContext* context, SHORT kind, SHORT value);

// The exclusive colour options (kinds 15 and 16): CheckExclusiveOptions with the kind stored.
int ProposeExclusiveChange(HWND page, SheetContext* context, SHORT kind, WORD a, WORD b);

// Reports a kept change to the sheet: its Apply button is enabled.
void ReportPageChange(HWND page, SheetContext* context);

// TRUE for a combo box notification that changes a setting (CBN_SELCHANGE only); buttons, check
// boxes and pictures act on any notification.
BOOL IsSettingNotification(HWND control, WORD code);
