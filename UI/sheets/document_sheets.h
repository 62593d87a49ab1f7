// Printing preferences of a document: DrvDocumentPropertySheets without a sheet (an application's
// DocumentProperties, which only wants a valid device mode back) and as the document property
// sheet inside the common property-sheet UI, around a SheetContext; the return of the edited
// device mode to the caller, and the release of the sheet.
#pragma once

#include <windows.h>
#include <compstui.h>
#include <prsht.h>
#include <winspool.h>

#include "sheets/sheet_context.h"

// The spooler's DOCUMENTPROPERTYHEADER (not every set of Windows headers declares it).
typedef struct DocumentSheetHeader {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  DEVMODEW* pdmIn;
  DEVMODEW* pdmOut;
  DWORD cbOut;
  DWORD fMode;
} DocumentSheetHeader;

static_assert(sizeof(DocumentSheetHeader) == 48 && offsetof(DocumentSheetHeader, hPrinter) == 8 &&
                  offsetof(DocumentSheetHeader, pdmIn) == 24 && offsetof(DocumentSheetHeader, cbOut) == 40 &&
                  offsetof(DocumentSheetHeader, fMode) == 44,
              "DOCUMENTPROPERTYHEADER layout");

// The header's fMode bit with which the caller denies the user the change of settings
// (DM_NOPERMISSION).
#define SHEET_MODE_NO_PERMISSION 0x0020

// One page of the document sheet: its template in the dialog library, its procedure (NULL while
// the page is not part of the library) and its title string.
typedef struct DocumentPage {
  UINT templateId;
  DLGPROC procedure;
  UINT titleId;
} DocumentPage;

// The pages of the document sheet, in order, and the registration of the window classes their
// templates place. The pages live in the floors above the sheets, which hand this table down.
typedef struct DocumentSheetPages {
  const DocumentPage* pages;
  int count;
  int (*registerControls)(HINSTANCE instance, HMODULE resourceLibrary);  // may be NULL
} DocumentSheetPages;

// The worker of DrvDocumentPropertySheets. With pPSUIInfo NULL, lParam is the
// DOCUMENTPROPERTYHEADER (DocumentSheetHeader) and MergeDevmodeNoUI answers (4356 or 1); otherwise
// pPSUIInfo->lParamInit is the header and pPSUIInfo->Reason says what to do: 1 success, -1
// failure. At INIT the sheet gets the pages of `pages` (NULL: none).
LONG BuildDocumentPropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam, const DocumentSheetPages* pages);

// DocumentProperties without a sheet: sets cbOut to 4356; with fMode 0 or no pdmOut answers 4356.
// Otherwise builds the printer's default device mode, merges the printer's stored device mode
// when it was made with the current data files, then the caller's input device mode when fMode
// has DM_IN_BUFFER, adds the installed options and copies the result into pdmOut (DM_UPDATE or
// DM_COPY); 1. -1 when the default device mode cannot be built.
LONG MergeDevmodeNoUI(DocumentSheetHeader* header, const PRINTER_INFO_2W* printer, const WORD* stamp);

// Hands the sheet's device mode to the caller: with copyBack 1 (a page's apply) the edited values
// become the new reference first. 1, or -1 without an initialised SheetContext.
LONG ApplySheetDevmode(SheetContext* context, int copyBack);

// Releases the sheet: font directory, substitution, overlay and watermark lists, resource
// libraries, the information page's library, and the block. NULL is allowed.
void FreeSheetState(SheetContext* context);

// The release callback of the first page: on PSPCB_RELEASE hands the device mode out
// (ApplySheetDevmode with 0). Returns 1.
UINT CALLBACK PageReleaseCallback(HWND window, UINT message, PROPSHEETPAGEW* page);

// Copies at most count - 1 characters of source and always ends destination within count
// characters. A NULL source (or destination, or a count of 0) leaves destination unchanged and
// returns NULL; else destination.
LPWSTR CopyPrinterName(LPWSTR destination, LPCWSTR source, int count);

// The help file the pages pass to the help calls (the shared help-file path of the sheets).
LPWSTR GetSheetHelpFilePath(void);

// Sizes of the texts read for the information page and the help file.
#define SHEET_HELP_PATH_CCH 520
