// The state of one open property sheet (the document sheet, the device sheet) or the scratch state
// of a printer set-up or a print-time prompt: the device modes being edited, the caller's device
// modes and mode flags, the sheet's resource libraries, its copy of the model's capability block,
// the permission to change settings, the lists the pages show, the conflict masks and the change
// being checked. Every page and dialog gets it as its creation parameter.
//
// The block is one zero-initialised movable global block, locked for the sheet's whole life. It
// never leaves the process and is never stored, so only the order of its fields matters; the few
// fields that are read together as one value are asserted below.
#pragma once

#include <windows.h>
#include <compstui.h>
#include <winspool.h>

#include "model/device_font.h"
#include "model/devmode.h"
#include "model/handle_list.h"
#include "model/model_info.h"

// Characters of the sheet's printer name, end included.
#define SHEET_PRINTER_NAME_CCH 64

// wSheetFlags.
#define SHEET_FLAG_APPLIED 0x0001  // the last notification of the pages was an apply
#define SHEET_FLAG_DEVICE  0x8000  // the device sheet (printer properties)

// Entries of MediaIndexList.
#define SHEET_MEDIA_INDEX_COUNT 32

// Bytes of a watermark item of the watermark list (the watermark store owns its fields).
#define SHEET_WATERMARK_ITEM_SIZE 504

// The font-substitution list's item: the TrueType face and the index of the printer font that
// replaces it in the resident-font directory (-1 for none). 88 bytes with the list links.
typedef struct FontSubstNode {
  HandleListLinks links;
  WCHAR face[32];  // at most 31 characters and the end
  LONG deviceFont;
} FontSubstNode;

static_assert(sizeof(FontSubstNode) == 88, "the font-substitution list's items are 88 bytes");
static_assert(offsetof(FontSubstNode, face) == 16 && offsetof(FontSubstNode, deviceFont) == 80);

// The copies the colour dialogs edit before OK: the colour words of the private device mode and
// the eight colour-matching bytes.
typedef struct ColorDialogCopies {
  WORD colorOn;            // +678
  WORD colorMode;          // +716
  WORD matchingKind;       // +690
  WORD adjustChoice;       // +692
  WORD settingList;        // +694
  WORD settingNumber;      // +696
  WORD colorBrightness;    // +698
  WORD colorContrast;      // +700
  WORD greyBrightness;     // +202
  WORD greyContrast;       // +212
  WORD optionFlags;        // +842
  WORD blackFinish;        // +680
  WORD colorOptionFlag;    // +682
  BYTE matching[8];        // +1522..+1529
} ColorDialogCopies;

typedef struct SheetContext {
  DriverDevmode* pdmCurrent;   // the device mode the pages edit (dmCurrent once the sheet is built)
  PrivateDevmode* pPrivate;    // its private part
  HandleList* WatermarkList;   // at watermarkListHeader
  HINSTANCE hDriverInstance;   // the library itself
  HMODULE hStringLib;          // the sheet's string resource library
  HMODULE hDialogLib;          // its dialog resource library; hStringLib when none could be loaded
  WORD wSheetFlags;            // SHEET_FLAG_*
  ModelInfo ModelInfoCopy;     // FINISHER_INSTALLED in FinisherType follows the installed finisher
  WORD wMediaFilter;           // media-type switches of KELV.INI "MediaTypeCustom"
  LONG* pMediaIndexList;       // at MediaIndexList
  SHORT nMediaIndexCount;
  LONG nMediaDefaultPos;
  DWORD bCanChange;            // 0 when the caller denied the permission to change settings
  FontDirectory* pFontDirectory;  // NULL without resident fonts
  HandleList* FontSubstList;   // at fontSubstListHeader
  HandleList* OverlayList;     // at overlayListHeader
  HFONT hDialogFont;           // the sheet frame's font, stored by each page
  LONG nMeasureSystem;         // LOCALE_IMEASURE: 0 metric, 1 U.S.
  DWORD dwConflictMaskA;       // conflict masks of the last check
  DWORD dwConflictMaskB;
  SHORT wChangeKind;           // the change being checked: its kind ...
  SHORT wChangeValue;          // ... and its new value (the pages store both as one 32-bit value)
  HANDLE hPrinter;             // the caller's printer handle

  // Working fields of the pages and dialogs, each owned by one of them.
  SHORT wSavedDocContents;     // spool-mode dialog
  SHORT wSavedEnvWarning;
  WCHAR szOptionPrinterName[256];   // option detection
  CHAR szOptionPrinterNameA[512];
  SHORT wOverlaySnapshotUse;   // overlay dialog
  DWORD OverlaySnapshotIds[4];
  WCHAR OverlaySnapshotNames[4][64];
  ColorDialogCopies ColorDialogCopy;  // colour dialogs
  WORD wUaUseLogin;            // user name dialog
  WCHAR szUaUserName[256];
  WCHAR szUaPassword[256];
  WORD wUaGuest;
  WORD wUaKeep;

  HANDLE hComPropSheet;        // the common property sheet's handle and callback
  PFNCOMPROPSHEET pfnComPropSheet;
  DEVMODEW* pdmOut;            // the caller's output device mode (document sheet only)
  WORD fMode;                  // the caller's DM_* flags (document sheet only)
  LONG bSheetReady;            // 1 once a sheet initialised the block
  WCHAR szPrinterName[SHEET_PRINTER_NAME_CCH];
  DriverDevmode dmDefault;     // the printer's default, stamped with the current data files
  DriverDevmode dmWorking;     // the device mode as the caller gave it: the reference for cancel
  DriverDevmode dmCurrent;     // the copy the pages edit
  HandleList watermarkListHeader;
  BYTE CurrentWatermark[SHEET_WATERMARK_ITEM_SIZE];  // the watermark the watermark dialogs edit
  LONG MediaIndexList[SHEET_MEDIA_INDEX_COUNT];
  HandleList fontSubstListHeader;
  FontSubstNode CurrentFontSubst;  // the face selected in the font dialog and its replacement
  HandleList overlayListHeader;
  DEVMODEW* pdmIn;             // the caller's input device mode (document sheet only)
} SheetContext;

// The pages store kind and value with one 32-bit write at wChangeKind.
static_assert(offsetof(SheetContext, wChangeValue) == offsetof(SheetContext, wChangeKind) + sizeof(SHORT) &&
                  offsetof(SheetContext, wChangeKind) % sizeof(DWORD) == 0,
              "kind and value of a change form one aligned 32-bit value");
static_assert(offsetof(SheetContext, pdmCurrent) == 0 && offsetof(SheetContext, pPrivate) == 8);
