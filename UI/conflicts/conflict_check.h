// The settings-conflict checker: before a page keeps a change of paper, source, media, duplex,
// output bin, layout, finishing, orientation, cover printing or the two exclusive colour options,
// it asks whether the proposed combination suits the printer model. Conflicts are recorded as two
// bit masks and shown in the conflict dialog, which either applies its fixes or lets the page undo
// its change. A few combinations are resolved silently in the working device mode.
//
// The checker and its dialog work on the sheet's own state (SheetContext): the device mode the
// pages edit, the sheet's copy of the model's capability block, its resource libraries, the two
// conflict masks and the change being checked. The model's defaults (the finisher's size limits)
// come from the model table by the device mode's model name.
#pragma once

#include <windows.h>

#include "model/devmode.h"
#include "model/model_defaults.h"
#include "model/model_info.h"
#include "sheets/sheet_context.h"

// The kind of a proposed change (wChangeKind); the page stores it with its value before it asks.
enum SettingChangeKind : SHORT {
  kChangePaperSize = 1,       // value: the new paper id
  kChangeSource = 2,          // value: the new source
  kChangeMedia = 3,           // value: the new media number
  kChangeDuplex = 4,          // value: the new dmDuplex
  kChangeOutputBin = 5,       // value: the new output bin
  kChangeBooklet = 6,         // value: 1
  kChangeQuality = 7,         // value: mode flags of the quality; no check follows
  kChangeManualFeed = 9,      // value: the new PaperCheckFlags word
  kChangeStaple = 10,         // value: the staple choice
  kChangePunch = 11,          // value: 0
  kChangePoster = 12,         // value: 2
  kChangeOrientation = 13,    // value: 0
  kChangePagesPerSheet = 14,  // value: the new pages-per-sheet count
  kChangeColorDensity = 15,   // the Image-page colour option (ColorDensity)
  kChangeZazezIzova = 16,     // the job option ZazezIzova
  kChangeCoverPrint = 17,     // value: the cover source shown
  kChangeCoverSource = 18,    // value: the new cover source
  kChangeCoverMedia = 19,     // value: the new cover media
};

// Bits of dwConflictMaskA.
constexpr DWORD kConflictSource = 0x1;               // source not allowed, size or paper-type misfit
constexpr DWORD kConflictEnvelopeMedia = 0x2;        // envelope or postcard with unsuitable media
constexpr DWORD kConflictDuplexPaper = 0x4;
constexpr DWORD kConflictBinPaper = 0x8;
constexpr DWORD kConflictBookletPaper = 0x10;
constexpr DWORD kConflictSourceMedia = 0x20;
constexpr DWORD kConflictManualDuplex = 0x40;        // manual or paper-type feed with duplex
constexpr DWORD kConflictTypeSourceBin = 0x80;       // paper-type source with bin 0 or 18 (A3 models)
constexpr DWORD kConflictManualBooklet = 0x100;
constexpr DWORD kConflictDuplexMedia = 0x200;
constexpr DWORD kConflictBinMedia = 0x400;
constexpr DWORD kConflictBookletMedia = 0x800;
constexpr DWORD kConflictStaplePaper = 0x8000;
constexpr DWORD kConflictStapleMedia = 0x10000;
constexpr DWORD kConflictManualFeedEdge = 0x20000;
constexpr DWORD kConflictBookletStaple = 0x200000;
constexpr DWORD kConflictFinisherSize = 0x400000;
constexpr DWORD kConflictPosterCustom = 0x800000;
constexpr DWORD kConflictPosterFinishing = 0x2000000;
constexpr DWORD kConflictStaplePosition = 0x4000000;
constexpr DWORD kConflictFinishingEdge = 0x8000000;
constexpr DWORD kConflictPunchPaper = 0x10000000;
constexpr DWORD kConflictPunchEdge1 = 0x20000000;
constexpr DWORD kConflictPunchEdge2 = 0x40000000;
constexpr DWORD kConflictSaddle = 0x80000000;
// Bits of dwConflictMaskB (the cover bits 0x100 to 0x400000 come from FoldCoverConflicts).
constexpr DWORD kConflictBTypeFeedPaper = 0x1;       // type-528 feed with a non-custom paper
constexpr DWORD kConflictBTypeStaple = 0x2;          // stapling with paper types 514, 515, 520
constexpr DWORD kConflictBTypePunch = 0x4;           // punching with those paper types
constexpr DWORD kConflictBPunchMedia = 0x8;
constexpr DWORD kConflictBExclusiveColor = 0x10;     // both exclusive colour options on
constexpr DWORD kConflictBNoSourceAtAll = 0x80;      // neither the source nor automatic selection

// Bits of the paper and media capability masks (GetPaperSourceTypeMask, GetMediaTypeMask).
constexpr DWORD kAllowSource1 = 0x1;
constexpr DWORD kAllowSource259 = 0x2;
constexpr DWORD kAllowManualFeed = 0x4;              // sources 4, 257 and the paper type 528
constexpr DWORD kAllowSource258 = 0x8;
constexpr DWORD kAllowSource260 = 0x10;
constexpr DWORD kAllowSource261 = 0x20;
constexpr DWORD kAllowSource262 = 0x40;
constexpr DWORD kAllowAutoSelect = 0x80;             // source 7 and paper types 512 to 527
constexpr DWORD kAllowDuplex = 0x100;
constexpr DWORD kAllowBin1 = 0x1000;
constexpr DWORD kAllowBin0 = 0x2000;
constexpr DWORD kAllowBin17 = 0x4000;
constexpr DWORD kAllowBin18 = 0x8000;
constexpr DWORD kAllowStaple = 0x20000000;
constexpr DWORD kAllowSaddle = 0x80000000;
constexpr DWORD kAllowAnyPunch = 0xF5F0000;

// Stores a proposed change as a page does: (value << 16) | kind in one step.
void SetConflictChange(SheetContext* sheet, SHORT kind, SHORT value);

// The paper row to check for a paper id and the fit-to-page paper id: long papers 617..655 count
// as 278, fit-to-page (unless the paper is 278) checks the fit-to-page paper, user papers (356 and
// above) count as 256; an id without a row gives the model's default row; -2 and -3 stay.
SHORT GetPaperRowIndex(const SheetContext* sheet, SHORT paperId, SHORT fitPaperId);

// 1 when the size (0.1 mm; unit 0 millimetres, else inches) fits the source's range, else 0.
int IsSizeWithinSourceLimits(const SheetContext* sheet, SHORT width, SHORT length, WORD source,
                             int unit);

// 1 when the paper's size fits the source: custom ids by the custom or fit-to-page size, user
// papers by their entry; every other id passes.
int CheckPaperSizeForSource(const SheetContext* sheet, SHORT paperId, WORD source);

// Turns the masks of a cover pass into cover bits of mask B and ORs them into the accumulated
// masks; the bits without a cover counterpart keep their place.
void FoldCoverConflicts(DWORD maskA, DWORD maskB, DWORD* accumulatedA, DWORD* accumulatedB);

// Checks the proposed values. 1 when the change may be kept; otherwise the masks are stored and
// the result of the conflict dialog (owned by hDlg) is returned: 1 when it applied its fixes, 2
// when it was cancelled, 0 when it could not be shown.
int CheckOptionConflicts(HWND hDlg, SheetContext* sheet, SHORT paperRow, WORD source, SHORT media,
                         SHORT duplex, SHORT outputBin, LONG layoutMode, WORD optionWord,
                         WORD feedFlags, DWORD finishing);

// The two exclusive colour options: 1 unless both are 1; then mask B holds the exclusive bit and
// the conflict dialog's result is returned.
int CheckExclusiveOptions(HWND hDlg, SheetContext* sheet, WORD a, WORD b);
