// The conflict dialog: the fixes that the conflict masks call for, their list with current and new
// values, and the writing of the fixes into the working device mode on OK.
#include "conflicts/conflict_dialog.h"

#include <commctrl.h>

#include "controls/bitmap_button.h"
#include "dialogs/dialog_routines.h"
#include "model/driver_module.h"
#include "model/paper_queries.h"
#include "model/resource_library.h"
#include "model/source_queries.h"
#include "model/user_paper_list.h"

// Translates recorded setting conflicts into a set of fixes, lists each with its current and new
// value, and writes the set into the working device mode when the user confirms. When the dialog
// opens, rule tables and a few special cases turn the two conflict masks, the kind of change and
// the current finishing state into fix bits. Filling the list may still drop one of those bits.
// ConflictFixMask carries the result from opening to OK, so it must be built before the list is
// filled; Cancel leaves the device mode untouched. The conflict masks, change kind and change
// value must already be in the sheet.
DWORD ConflictFixMask = 0;

namespace {

// Conditions on a rule of the fix tables.
enum FixCondition {
  kAlways,
  // The value tested is the one being proposed, not the paper in the device mode.
  kCustomValue,      // wChangeValue is a custom or user paper, or mask B has 0x80
  kNotCustomValue,
  // While that bit is set the paper is handled apart: the list shows the custom size and
  // ApplyConflictFixes selects it, so these rules must not propose the default paper as well.
  kMaskBTypeFeedClear,  // mask B bit 0x1 clear
  kLowWord,          // a staple bit in the low word of the finishing flags
  kHighWord,         // anything in the high word of the finishing flags
  kPunchKind,        // a punch kind in the finishing flags
};

// One fix that a conflict bit adds, unless the change kind is one of `unless` (0 ends the list).
struct FixRule {
  // Bit of mask A or mask B, depending on which table the rule stands in; the same number means
  // different conflicts in the two.
  DWORD conflict;
  DWORD fix;
  // Kinds that already set what this fix would reset, so applying it would undo the change the
  // user is making. Entries left out are zero-initialised and therefore equal kNone.
  SHORT unless[3];
  FixCondition condition;
};

constexpr SHORT kNone = 0;
// Turning on cover printing brings a cover source and media with it, so that kind blocks the cover
// source and cover media fixes just as a direct change of either does.
constexpr SHORT kCoverSrc1 = kChangeCoverPrint, kCoverSrc2 = kChangeCoverSource;
constexpr SHORT kCoverMed1 = kChangeCoverPrint, kCoverMed2 = kChangeCoverMedia;

// Mask A rules that need nothing but the kind and a condition.
constexpr FixRule kMaskARules[] = {
    {0x1, kFixPaper, {kChangePaperSize}, kMaskBTypeFeedClear},
    {0x1, kFixSourceManual, {kChangeSource}, kCustomValue},
    {0x1, kFixSourceAuto, {kChangeSource}, kNotCustomValue},
    {0x4, kFixPaper, {kChangePaperSize}, kAlways},
    {0x4, kFixDuplex, {kChangeDuplex}, kAlways},
    {0x8, kFixPaper, {kChangePaperSize}, kAlways},
    {0x8, kFixOutputBin, {kChangeOutputBin}, kAlways},
    {0x20, kFixSourceManual, {kChangeSource}, kAlways},
    {0x20, kFixMedia, {kChangeMedia}, kAlways},
    {0x40, kFixSourceAuto, {kChangeSource}, kAlways},
    {0x40, kFixDuplex, {kChangeDuplex}, kAlways},
    {0x80, kFixSourceAuto, {kChangeSource}, kAlways},
    {0x80, kFixOutputBin, {kChangeOutputBin}, kAlways},
    {0x100, kFixSourceAuto, {kChangeSource}, kAlways},
    {0x100, kFixLayout, {kChangeBooklet}, kAlways},
    {0x200, kFixMedia, {kChangeMedia}, kAlways},
    {0x200, kFixDuplex, {kChangeDuplex}, kAlways},
    {0x400, kFixMedia, {kChangeMedia}, kAlways},
    {0x400, kFixOutputBin, {kChangeOutputBin}, kAlways},
    {0x800, kFixMedia, {kChangeMedia}, kAlways},
    {0x800, kFixLayout, {kChangeBooklet}, kAlways},
    {0x2, kFixPaper, {kChangePaperSize}, kAlways},
    {0x2, kFixMedia, {kChangeMedia}, kAlways},
    {0x8000, kFixStaple, {kChangeStaple}, kLowWord},
    {0x8000, kFixPunch, {kChangePunch}, kHighWord},
    {0x10000000, kFixPunch, {kNone}, kAlways},
    {0x20000000, kFixPunch, {kNone}, kAlways},
    {0x40000000, kFixPunch, {kNone}, kAlways},
    {0x10000, kFixMedia, {kChangeMedia}, kAlways},
    {0x10000, kFixStaple, {kChangeStaple}, kLowWord},
    {0x10000, kFixFinishingPosition, {kChangePunch}, kHighWord},
    {0x20000, kFixManualFeed, {kChangeManualFeed}, kAlways},
    {0x20000, kFixStaple | kFixFinishingPosition, {kChangeSource, kChangeStaple, kChangePunch}, kAlways},
    {0x200000, kFixLayout, {kChangeBooklet}, kAlways},
    {0x200000, kFixStaple, {kChangeStaple}, kLowWord},
    {0x200000, kFixFinishingPosition, {kChangePunch}, kHighWord},
    {0x400000, kFixPaper, {kChangePaperSize}, kAlways},
    {0x400000, kFixOutputBinFaceDown, {kChangeOutputBin}, kAlways},
    {0x800000, kFixPaper, {kChangePaperSize}, kAlways},
    {0x800000, kFixLayout, {kChangePoster}, kAlways},
    {0x2000000, kFixLayout, {kChangePoster}, kAlways},
    {0x2000000, kFixStaple, {kChangeStaple}, kLowWord},
    {0x2000000, kFixPunch, {kChangePunch}, kPunchKind},
};

// Mask B rules (the cover bits come from the cover pass).
constexpr FixRule kMaskBRules[] = {
    {0x2, kFixSourceAuto, {kChangeSource}, kAlways},
    {0x2, kFixStaple, {kChangeStaple}, kAlways},
    {0x4, kFixSourceAuto, {kChangeSource}, kAlways},
    {0x4, kFixPunch, {kChangePunch}, kAlways},
    {0x10, kFixColorDensity, {kChangeColorDensity}, kAlways},
    {0x10, kFixZazezIzova, {kChangeZazezIzova}, kAlways},
    {0x100, kFixPaper, {kChangePaperSize}, kMaskBTypeFeedClear},
    {0x100, kFixCoverSourceManual, {kCoverSrc1, kCoverSrc2}, kCustomValue},
    {0x100, kFixCoverSource, {kCoverSrc1, kCoverSrc2}, kNotCustomValue},
    {0x400, kFixCoverSourceManual, {kCoverSrc1, kCoverSrc2}, kAlways},
    {0x400, kFixCoverMedia, {kCoverMed1, kCoverMed2}, kAlways},
    {0x800, kFixCoverSource, {kCoverSrc1, kCoverSrc2}, kAlways},
    {0x800, kFixDuplex, {kChangeDuplex}, kAlways},
    {0x1000, kFixCoverSource, {kCoverSrc1, kCoverSrc2}, kAlways},
    {0x1000, kFixOutputBin, {kChangeOutputBin}, kAlways},
    {0x2000, kFixCoverSource, {kCoverSrc1, kCoverSrc2}, kAlways},
    {0x2000, kFixLayout, {kChangeBooklet}, kAlways},
    {0x4000, kFixCoverMedia, {kCoverMed1, kCoverMed2}, kAlways},
    {0x4000, kFixDuplex, {kChangeDuplex}, kAlways},
    {0x8000, kFixCoverMedia, {kCoverMed1, kCoverMed2}, kAlways},
    {0x8000, kFixOutputBin, {kChangeOutputBin}, kAlways},
    {0x10000, kFixCoverMedia, {kCoverMed1, kCoverMed2}, kAlways},
    {0x10000, kFixLayout, {kChangeBooklet}, kAlways},
    {0x200, kFixPaper, {kChangePaperSize}, kAlways},
    {0x200, kFixCoverMedia, {kCoverMed1, kCoverMed2}, kAlways},
    {0x20000, kFixCoverMedia, {kCoverMed1, kCoverMed2}, kAlways},
    {0x20000, kFixStaple, {kChangeStaple}, kLowWord},
    {0x20000, kFixFinishingPosition, {kChangePunch}, kHighWord},
    {0x80000, kFixCoverSource, {kCoverSrc1, kCoverSrc2}, kAlways},
    {0x80000, kFixStaple, {kChangeStaple}, kAlways},
    {0x100000, kFixCoverSource, {kCoverSrc1, kCoverSrc2}, kAlways},
    {0x100000, kFixPunch, {kChangePunch}, kAlways},
};

// FinishingMode is compared with these two values; FixLayout writes 0, which is neither of them.
constexpr LONG kLayoutBooklet = 1;
constexpr LONG kLayoutPoster = 2;
constexpr SHORT kPaperCustom = 256;
constexpr SHORT kPaperLong = 278;
constexpr WORD kPaperUserFirst = 356;
constexpr DWORD kStapleSaddle = 0x1000;
// The low word of FinishingFlags holds the staple codes. Anything in the high word makes some
// rules choose the punch or finishing position fix instead of, or along with, the staple fix.
constexpr DWORD kStapleLowWord = 0xFFFF;
constexpr DWORD kStapleHighWord = 0xFFFF0000;
constexpr WORD kBinFaceUp = 1;
constexpr WORD kBinFinisher = 17;
constexpr WORD kBinFinisherShift = 18;
constexpr WORD kSourceAuto = DMBIN_AUTO;
constexpr WORD kSourceManual = DMBIN_MANUAL;

// Decides between the manual and the automatic source as the fix for a source conflict. Mask B bit
// 0x80 also counts, because automatic selection is then not allowed either and would be no way
// out.
bool IsCustomValue(const SheetContext* sheet) {
  // Read as unsigned, a value with its top bit set is large and falls into the user paper range
  // instead of below it.
  const WORD value = static_cast<WORD>(sheet->wChangeValue);
  return value == 256 || value == 263 || value == 264 || value == 278 || value >= kPaperUserFirst ||
         (sheet->dwConflictMaskB & kConflictBNoSourceAtAll) != 0;
}

// Tests the finishing flags as they stand in the device mode at the time of the call, so the fix
// mask has to be built before any fix is written.
bool ConditionHolds(const SheetContext* sheet, FixCondition condition) {
  const DWORD fin = sheet->pPrivate->FinishingFlags;
  switch (condition) {
    case kAlways: return true;
    case kCustomValue: return IsCustomValue(sheet);
    case kNotCustomValue: return !IsCustomValue(sheet);
    case kMaskBTypeFeedClear: return (sheet->dwConflictMaskB & kConflictBTypeFeedPaper) == 0;
    case kLowWord: return (fin & kStapleLowWord) != 0;
    case kHighWord: return (fin & kStapleHighWord) != 0;
    case kPunchKind: return (fin & kPunchOptionBits) != 0;
  }
  // A condition without a case makes its rule add nothing.
  return false;
}

// Collects the fixes of each rule whose conflict bit is set, whose kinds do not include the
// current change and whose condition holds. For mask A 0x4 (duplex against paper) and a duplex
// change, the paper rule adds kFixPaper while the duplex rule is refused; a media change would add
// both.
template <size_t N>
DWORD ApplyRules(const SheetContext* sheet, DWORD mask, const FixRule (&rules)[N]) {
  DWORD fixes = 0;
  for (const FixRule& rule : rules) {
    if (!(mask & rule.conflict)) continue;
    bool refused = false;
    for (SHORT kind : rule.unless) {
      // The kNone test keeps unused entries from matching a sheet whose change kind is 0, which
      // would refuse each rule that has a free entry.
      if (kind != kNone && kind == sheet->wChangeKind) refused = true;
    }
    if (!refused && ConditionHolds(sheet, rule.condition)) fixes |= rule.fix;
  }
  return fixes;
}

// Such a model gets its own treatment twice: the paper offered for a stapled booklet, and the
// staple corners chosen in ComputeFinishingPositionFix.
bool IsShortMenuClass1(const ModelInfo* info) {
  return (info->Flags & MODEL_FLAG_SHORT_MENU) != 0 && info->wModelID == 1;
}

// Tells whether the printed sheet is upright, which differs from the page orientation when several
// pages share it. Landscape pages two to a sheet give true, portrait pages two to a sheet give
// false, and four to a sheet keep the page's own orientation.
bool IsPortraitSheet(const DriverDevmode* devmode) {
  const LONG pages = devmode->Private.PagesPerSheet;
  const bool turned = pages == 2 || pages == 6 || pages == 8;
  const SHORT orientation = devmode->Public.dmOrientation;
  return (orientation == DMORIENT_PORTRAIT && !turned) || (orientation == DMORIENT_LANDSCAPE && turned);
}

// The row of the paper the fix proposes: the default row, or paper 1 when the long paper is
// selected and is itself the default.
LONG ProposedPaperRow(const SheetContext* sheet) {
  const ModelInfo* info = (&sheet->ModelInfoCopy);
  LONG row = info->PaperOrder;
  // Without this case the fix would offer the long paper that is already selected, and the
  // conflict would remain.
  if (sheet->pdmCurrent->Public.dmPaperSize == kPaperLong &&
      FindModelPaperIndex(info, kPaperLong) == row) {
    const SHORT letter = FindModelPaperIndex(info, DMPAPER_LETTER);
    // A model without a Letter row keeps the default row.
    if (letter >= 0) row = letter;
  }
  return row;
}

// Id, width and length are written together because the device mode keeps all three and they must
// describe the same paper.
void ApplyPaperRow(SheetContext* sheet, LONG row) {
  DriverDevmode* devmode = sheet->pdmCurrent;
  PrivateDevmode* priv = sheet->pPrivate;
  SHORT width = 0;
  SHORT length = 0;
  GetModelPaperSize((&sheet->ModelInfoCopy), row, &width, &length);
  const SHORT id = GetModelPaperId((&sheet->ModelInfoCopy), row);
  // With fit-to-page on, only the output paper is replaced; the page paper the document is laid
  // out for stays as it is.
  if (priv->FitFlags & kFitToPage) {
    priv->FitOutputPaper = id;
    priv->FitOutputWidth = width;
    priv->FitOutputLength = length;
  } else {
    devmode->Public.dmPaperSize = id;
    devmode->Public.dmPaperWidth = width;
    devmode->Public.dmPaperLength = length;
  }
}

// One step of the settings-change order of OK.
struct FixStep {
  DWORD fix;
  // Writes one fix straight into the device mode. The steps run one after another, so each sees
  // what the earlier ones wrote.
  void (*apply)(SheetContext* sheet);
};

void FixSourceManual(SheetContext* s) { s->pdmCurrent->Public.dmDefaultSource = kSourceManual; }
void FixSourceAuto(SheetContext* s) {
  s->pdmCurrent->Public.dmDefaultSource = kSourceAuto;
  s->pPrivate->MediaType = 0;
}
void FixMedia(SheetContext* s) { s->pPrivate->MediaType = 0; }
void FixDuplex(SheetContext* s) { s->pdmCurrent->Public.dmDuplex = DMDUP_SIMPLEX; }
// Without a finisher the bin becomes 1. With one, bin 17 moves to 0 and any other bin, such as 18,
// moves to 17, so the fix always leaves the bin in conflict. The new bin text in FillConflictList
// follows the same choice and must change with it.
void FixOutputBin(SheetContext* s) {
  PrivateDevmode* p = s->pPrivate;
  if (!(p->InstalledOptions & kInstalledFinisher)) p->OutputBin = kBinFaceUp;
  else p->OutputBin = p->OutputBin == static_cast<SHORT>(kBinFinisher) ? 0 : kBinFinisher;
}
void FixOutputBinFaceDown(SheetContext* s) { s->pPrivate->OutputBin = 0; }
// Clears the whole layout group, not just booklet or poster: one page per sheet needs the 1 by 1
// grid to match, and duplex goes back to one-sided in the same step.
void FixLayout(SheetContext* s) {
  PrivateDevmode* p = s->pPrivate;
  p->FinishingMode = 0;
  p->PagesPerSheet = 1;
  p->NupColumns = 1;
  p->NupRows = 1;
  p->MultiPage = 0;
  s->pdmCurrent->Public.dmDuplex = DMDUP_SIMPLEX;
}
// This toggles the flag, so it must run just once per OK; a second run would restore the conflict.
void FixManualFeed(SheetContext* s) { s->pPrivate->PaperCheckFlags ^= kPaperCheckLongEdgeManual; }
// Turns the page the other way; any value other than portrait becomes portrait. Like the manual
// feed fix, it is undone by a second run.
void FixOrientation(SheetContext* s) {
  SHORT& orientation = s->pdmCurrent->Public.dmOrientation;
  orientation = orientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}
// Recomputes the position at the time of writing, after the paper, layout and orientation steps,
// because the result depends on all three.
void FixFinishingPosition(SheetContext* s) {
  BYTE position = 0;
  DWORD finishing = 0;
  ComputeFinishingPositionFix(s, &position, &finishing);
  s->pPrivate->FinishingPosition = position;
  s->pPrivate->FinishingFlags = finishing;
}
void FixStaple(SheetContext* s) {
  // Clears every staple code but leaves the punch bits in the high word. StaplePosition has to go
  // with them, since ComputeFinishingPositionFix would otherwise choose a new staple code from it.
  s->pPrivate->FinishingFlags &= ~kStapleLowWord;
  s->pPrivate->StaplePosition = 0;
}
void FixPunch(SheetContext* s) {
  // The hole setting is reset along with the option bits so that the two keep describing the same
  // state.
  s->pPrivate->FinishingFlags &= ~kPunchOptionBits;
  s->pPrivate->PunchHoles = 0;
}
void FixColorDensity(SheetContext* s) { s->pPrivate->ColorDensity = 0; }
void FixZazezIzova(SheetContext* s) { s->pPrivate->ZazezIzova = 0; }
void FixCoverSourceManual(SheetContext* s) { s->pPrivate->CoverSource = kSourceManual; }
// Unlike FixCoverSourceManual, this also resets the cover media, as its rules stand for conflicts
// between the cover source and duplex, bin, layout or finishing.
void FixCoverSource(SheetContext* s) {
  s->pPrivate->CoverSource = kSourceManual;
  s->pPrivate->CoverMedia = 0;
}
void FixCoverMedia(SheetContext* s) { s->pPrivate->CoverMedia = 0; }

// The order in which OK writes the fixes after the paper.
constexpr FixStep kFixOrder[] = {
    {kFixSourceManual, FixSourceManual},
    {kFixSourceAuto, FixSourceAuto},
    {kFixMedia, FixMedia},
    {kFixDuplex, FixDuplex},
    {kFixOutputBin, FixOutputBin},
    {kFixOutputBinFaceDown, FixOutputBinFaceDown},
    {kFixLayout, FixLayout},
    {kFixManualFeed, FixManualFeed},
    {kFixOrientation, FixOrientation},
    {kFixFinishingPosition, FixFinishingPosition},
    {kFixStaple, FixStaple},
    {kFixPunch, FixPunch},
    {kFixColorDensity, FixColorDensity},
    {kFixZazezIzova, FixZazezIzova},
    {kFixCoverSourceManual, FixCoverSourceManual},
    {kFixCoverSource, FixCoverSource},
    {kFixCoverMedia, FixCoverMedia},
};

// Texts of the dialog.
constexpr UINT kTitleString = 3801;
// The loaded format receives one string argument, the name of the changed setting, so a
// translation must keep exactly that placeholder.
constexpr UINT kMessageFormatString = 9200;
constexpr UINT kColumnSettingString = 9201;
constexpr UINT kColumnCurrentString = 9202;
constexpr UINT kColumnNewString = 9203;
constexpr UINT kPaperName = 9204, kSourceName = 9205, kMediaName = 9206, kDuplexName = 9207;
constexpr UINT kBinName = 9208, kLayoutName = 9209, kFeedName = 9212, kStapleName = 9213;
constexpr UINT kPunchName = 9214, kOrientationName = 9215, kPositionName = 9217;
constexpr UINT kColorDensityName = 9218, kZazezIzovaName = 9219, kCoverSourceName = 9222;
constexpr UINT kCoverMediaName = 9223;
constexpr UINT kCustomPaperText = 9020;
constexpr UINT kOnText = 9300, kOffText = 9301;
// Counted in characters; calls that take a buffer size in bytes are given this times
// sizeof(WCHAR).
constexpr int kTextCch = 512;

// The name of each change kind in the message.
struct KindText {
  SHORT kind;
  UINT stringId;
};
// Booklet, poster and pages per sheet (6, 12 and 14) share the layout name 9209, and a punch
// change (11) is named by the finishing position text 9217.
constexpr KindText kKindTexts[] = {
    {1, 9204}, {2, 9205}, {3, 9206}, {4, 9207}, {5, 9208}, {6, 9209}, {7, 9210},
    {9, 9212}, {10, 9213}, {11, 9217}, {12, 9209}, {13, 9215}, {14, 9209}, {15, 9218},
    {16, 9219}, {17, 9221}, {18, 9222}, {19, 9223},
};

// The table is passed without a count, so the CAPTION_TABLE_END entry has to stay last.
const CaptionEntry kButtonTexts[] = {
    {IDOK, 2210},
    {IDCANCEL, 2211},
    {CAPTION_TABLE_END, 0},
};

// The output buffer must hold kTextCch characters. It is emptied first, so a load that writes
// nothing does not leave the text of an earlier row in a reused buffer.
void LoadText(const SheetContext* sheet, UINT id, LPWSTR out) {
  out[0] = 0;
  LoadLocalizedString(sheet->hStringLib, id, out, kTextCch);
}

// The name of a paper when fit-to-page is off: user and long papers from their lists, model
// papers with the custom size filled in.
void PaperText(const SheetContext* sheet, SHORT paperId, LONG row, LPWSTR out) {
  const ModelInfo* info = (&sheet->ModelInfoCopy);
  const PrivateDevmode* priv = sheet->pPrivate;
  out[0] = 0;
  // These two row values are markers, not positions in the model's paper table, so they must be
  // dealt with before the row is used as an index.
  if (row == PAPER_ROW_USER || row == PAPER_ROW_USER_LONG) {
    WCHAR text[PAPER_QUERY_TEXT_CCH + 1] = {0};
    const SHORT result = row == PAPER_ROW_USER
                             ? QueryUserPaperList(info, PAPER_QUERY_TEXT, text, paperId, sheet->hStringLib)
                             : QueryUserLongPaperList(info, PAPER_QUERY_TEXT, text, paperId);
    // A result of -1 leaves the name empty.
    if (result != -1) lstrcpynW(out, text, kTextCch);
    return;
  }
  // An id without a row is shown under the name of the default paper.
  if (row == PAPER_ROW_NONE) row = info->PaperOrder;
  WCHAR name[PAPER_DISPLAY_NAME_CCH];
  // The size is given in bytes here, which works because name is a local array and not a pointer.
  FormatModelPaperName(info, row, name, sizeof(name), priv->CustomWidth, priv->CustomLength,
                       priv->DispType, sheet->hStringLib);
  lstrcpynW(out, name, kTextCch);
}

// The long name of a paper (fit-to-page texts).
void PaperLongText(const SheetContext* sheet, SHORT paperId, LONG row, LPWSTR out) {
  // Follows the same steps as PaperText, but asks the user lists for the name instead of the
  // display text and puts no custom size into model paper names.
  const ModelInfo* info = (&sheet->ModelInfoCopy);
  out[0] = 0;
  if (row == PAPER_ROW_USER || row == PAPER_ROW_USER_LONG) {
    WCHAR text[PAPER_QUERY_NAME_CCH + 1] = {0};
    const SHORT result = row == PAPER_ROW_USER
                             ? QueryUserPaperList(info, PAPER_QUERY_NAME, text, paperId, sheet->hStringLib)
                             : QueryUserLongPaperList(info, PAPER_QUERY_NAME, text, paperId);
    if (result != -1) lstrcpynW(out, text, kTextCch);
    return;
  }
  if (row == PAPER_ROW_NONE) row = info->PaperOrder;
  LoadModelPaperName(sheet->hStringLib, info, row, out, kTextCch * sizeof(WCHAR));
}

void SourceText(const SheetContext* sheet, WORD source, LPWSTR out) {
  const ModelInfo* info = (&sheet->ModelInfoCopy);
  // Values below 512 are sources and those from 512 up are paper types, each kept in its own table
  // with its own index.
  if (source < 512) GetPaperSourceName(info, FindPaperSourceIndex(info, source), out, kTextCch * sizeof(WCHAR));
  else GetPaperTypeName(info, FindPaperTypeIndex(info, source), out, kTextCch * sizeof(WCHAR));
}

void MediaText(const SheetContext* sheet, SHORT media, LPWSTR out) {
  const ModelInfo* info = (&sheet->ModelInfoCopy);
  LoadText(sheet, static_cast<UINT>(GetMediaTypeStringId(info, FindMediaTypeIndex(info, media))), out);
}

// Bin 0 and any unlisted bin share text 4500. The numbers used directly for the new bin in
// FillConflictList belong to this same set.
UINT BinTextId(SHORT bin) {
  switch (bin) {
    case 1: return 4501;
    case 17: return 4502;
    case 18: return 4503;
    default: return 4500;
  }
}

// Adds the rows of the fixes in their order; removes a finishing-position fix that would keep
// the position.
void FillConflictList(HWND hDlg, SheetContext* sheet) {
  const DriverDevmode* devmode = sheet->pdmCurrent;
  const PrivateDevmode* priv = sheet->pPrivate;
  const ModelInfo* info = (&sheet->ModelInfoCopy);
  const SHORT kind = sheet->wChangeKind;
  const bool fit = (priv->FitFlags & kFitToPage) != 0;
  const SHORT paper = devmode->Public.dmPaperSize;
  const LONG paperRow = FindModelPaperIndex(info, paper);
  const LONG proposedRow = ProposedPaperRow(sheet);

  WCHAR current[kTextCch];
  WCHAR proposed[kTextCch];
  WCHAR next[kTextCch];
  WCHAR a[kTextCch];
  WCHAR b[kTextCch];
  // Without fit-to-page the texts name single papers. All three are prepared here although a fix
  // uses at most one of the two proposals.
  if (!fit) {
    PaperText(sheet, paper, paperRow, current);
    PaperText(sheet, GetModelPaperId(info, proposedRow), proposedRow, proposed);
    PaperText(sheet, GetModelPaperId(info, proposedRow + 1), proposedRow + 1, next);
  } else {
    // With fit-to-page each text reads as page paper, arrow, output paper. The page part in a is
    // the same in both, because the fix replaces only the output paper.
    PaperLongText(sheet, paper, paperRow, a);
    const SHORT fitPaper = static_cast<SHORT>(priv->FitOutputPaper);
    PaperLongText(sheet, fitPaper, FindModelPaperIndex(info, fitPaper), b);
    wsprintfW(current, TEXT("%s -> %s"), a, b);
    PaperLongText(sheet, GetModelPaperId(info, proposedRow), proposedRow, b);
    wsprintfW(proposed, TEXT("%s -> %s"), a, b);
    next[0] = 0;
  }

  int index = 0;
  // A copy for the tests below; a fix that turns out to be pointless is removed from the global,
  // which is what OK reads.
  const DWORD fixes = ConflictFixMask;
  // Stands for the step in ApplyConflictFixes that chooses the custom size; both test the same bit
  // and kind, so the list and the result have to be changed together.
  if ((sheet->dwConflictMaskB & kConflictBTypeFeedPaper) && kind != kChangePaperSize) {
    AddConflictListRow(hDlg, sheet, index++, kPaperName, -1, current, kCustomPaperText, NULL);
  }
  // Another rule, such as the duplex and paper one, can still have set kFixPaper. Its row is held
  // back because the default paper would contradict the custom size.
  if ((fixes & kFixPaper) && !(sheet->dwConflictMaskB & kConflictBTypeFeedPaper))
    AddConflictListRow(hDlg, sheet, index++, kPaperName, -1, current, -1, proposed);
  if (fixes & kFixPaperNext) AddConflictListRow(hDlg, sheet, index++, kPaperName, -1, current, -1, next);

  // From here a and b are scratch buffers; the paper texts have already been copied into current
  // and proposed.
  SourceText(sheet, devmode->Public.dmDefaultSource, a);
  if (fixes & kFixSourceManual) {
    SourceText(sheet, kSourceManual, b);
    AddConflictListRow(hDlg, sheet, index++, kSourceName, -1, a, -1, b);
  }
  if (fixes & kFixSourceAuto) {
    SourceText(sheet, kSourceAuto, b);
    AddConflictListRow(hDlg, sheet, index++, kSourceName, -1, a, -1, b);
  }
  if (fixes & kFixMedia) {
    MediaText(sheet, priv->MediaType, a);
    MediaText(sheet, 0, b);
    AddConflictListRow(hDlg, sheet, index++, kMediaName, -1, a, -1, b);
  }
  // Both cover source fixes end at the manual source, so they share their texts.
  if (fixes & (kFixCoverSourceManual | kFixCoverSource)) {
    SourceText(sheet, priv->CoverSource, a);
    SourceText(sheet, kSourceManual, b);
    if (fixes & kFixCoverSourceManual) AddConflictListRow(hDlg, sheet, index++, kCoverSourceName, -1, a, -1, b);
    if (fixes & kFixCoverSource) AddConflictListRow(hDlg, sheet, index++, kCoverSourceName, -1, a, -1, b);
  }
  if (fixes & kFixCoverMedia) {
    MediaText(sheet, priv->CoverMedia, a);
    MediaText(sheet, 0, b);
    AddConflictListRow(hDlg, sheet, index++, kCoverMediaName, -1, a, -1, b);
  }
  if (fixes & kFixDuplex) {
    const SHORT duplex = devmode->Public.dmDuplex;
    AddConflictListRow(hDlg, sheet, index++, kDuplexName, duplex == 2 ? 4701 : duplex == 3 ? 4702 : 4700,
                       NULL, 4700, NULL);
  }
  if (fixes & kFixOutputBin) {
    // Repeats the choice made by FixOutputBin: 4501 is bin 1, 4500 is bin 0 and 4502 is bin 17.
    const int newId = !(priv->InstalledOptions & kInstalledFinisher) ? 4501 : priv->OutputBin == 17 ? 4500 : 4502;
    AddConflictListRow(hDlg, sheet, index++, kBinName, BinTextId(priv->OutputBin), NULL, newId, NULL);
  }
  if (fixes & kFixLayout)
    AddConflictListRow(hDlg, sheet, index++, kLayoutName, priv->FinishingMode == kLayoutPoster ? 4602 : 4601,
                       NULL, 4600, NULL);
  if (fixes & kFixOutputBinFaceDown)
    AddConflictListRow(hDlg, sheet, index++, kBinName, BinTextId(priv->OutputBin), NULL, 4500, NULL);
  if (fixes & kFixManualFeed) {
    const bool on = (priv->PaperCheckFlags & kPaperCheckLongEdgeManual) != 0;
    AddConflictListRow(hDlg, sheet, index++, kFeedName, on ? kOnText : kOffText, NULL, on ? kOffText : kOnText, NULL);
  }
  // The text ids follow the staple position: position 2 shows 5002 as current and 5000, the text
  // of position 0, as new.
  if (fixes & kFixStaple)
    AddConflictListRow(hDlg, sheet, index++, kStapleName, 5000 + priv->StaplePosition, NULL, 5000, NULL);
  if (fixes & kFixPunch) {
    int currentId = 5451;
    // Only punch unit 6 tells two hole kinds apart, by flag 0x10000; other units share text 5451.
    if (priv->PunchUnit == 6) currentId = (priv->FinishingFlags & 0x10000) ? 5452 : 5453;
    AddConflictListRow(hDlg, sheet, index++, kPunchName, currentId, NULL, 5450, NULL);
  }
  if (fixes & kFixOrientation) {
    const bool portrait = devmode->Public.dmOrientation == DMORIENT_PORTRAIT;
    AddConflictListRow(hDlg, sheet, index++, kOrientationName, portrait ? 2303 : 2304, NULL, portrait ? 2304 : 2303,
                       NULL);
  }
  if (fixes & kFixFinishingPosition) {
    BYTE position = 0;
    DWORD finishing = 0;
    // A trial run: the results go into locals and the device mode is not changed, so it can be
    // called while the list is being built.
    ComputeFinishingPositionFix(sheet, &position, &finishing);
    if (position == priv->FinishingPosition) {
      // Clears the global bit so that OK skips the fix that has no row in the list. The index is
      // not advanced, so the next row follows without a gap.
      ConflictFixMask &= ~kFixFinishingPosition;
    } else {
      AddConflictListRow(hDlg, sheet, index++, kPositionName, 5051 + priv->FinishingPosition, NULL, 5051 + position,
                         NULL);
    }
  }
  // Both options are shown as on without looking, because mask B bit 0x10 is set only when both
  // are.
  if (fixes & kFixColorDensity) AddConflictListRow(hDlg, sheet, index++, kColorDensityName, kOnText, NULL, kOffText, NULL);
  if (fixes & kFixZazezIzova) AddConflictListRow(hDlg, sheet, index++, kZazezIzovaName, kOnText, NULL, kOffText, NULL);
}

void InitConflictDialog(HWND hDlg, SheetContext* sheet) {
  // The sheet is kept with the window because only WM_INITDIALOG carries it; the OK handler reads
  // it back from here.
  SetWindowLongPtrW(hDlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(sheet));
  WCHAR text[kTextCch];
  LoadText(sheet, kTitleString, text);
  SetWindowTextW(hDlg, text);
  // The sheet frame's font, as on the pages; the dialog's own before a page stored one.
  HFONT font = sheet->hDialogFont != NULL ? sheet->hDialogFont
                                          : reinterpret_cast<HFONT>(SendMessageW(hDlg, WM_GETFONT, 0, 0));
  SetDialogFont(hDlg, font);
  SetDialogItemTexts(hDlg, kButtonTexts, sheet->hStringLib);
  SendDlgItemMessageW(hDlg, kConflictPictureId, BBM_SETBITMAP, reinterpret_cast<WPARAM>(sheet->hDialogLib),
                      kConflictPictureBitmap);

  UINT kindText = 0;
  for (const KindText& entry : kKindTexts) {
    if (entry.kind == sheet->wChangeKind) kindText = entry.stringId;
  }
  WCHAR format[kTextCch];
  WCHAR kindName[kTextCch];
  LoadText(sheet, kMessageFormatString, format);
  LoadText(sheet, kindText, kindName);
  // Format and name hold up to 511 characters each, so twice the text size has room for both.
  WCHAR message[2 * kTextCch];
  wsprintfW(message, format, kindName);
  SetDlgItemTextW(hDlg, kConflictMessageId, message);

  // The columns must exist before rows are added, since the current and new values go into the
  // second and third column.
  InitConflictListColumns(hDlg, sheet);
  ConflictFixMask = 0;
  // Stored before the list is filled, because FillConflictList reads this global and may take the
  // position fix out of it.
  ConflictFixMask = BuildConflictFixMask(sheet);
  FillConflictList(hDlg, sheet);
}

}  // namespace

// Reads the sheet and returns the fixes without changing the sheet or the global mask. The tables
// cover rules that depend on one condition; the cases below also weigh the layout, the staple
// state or the model.
DWORD BuildConflictFixMask(const SheetContext* sheet) {
  const DWORD maskA = sheet->dwConflictMaskA;
  const DWORD maskB = sheet->dwConflictMaskB;
  const SHORT kind = sheet->wChangeKind;
  const PrivateDevmode* priv = sheet->pPrivate;
  const bool booklet = priv->FinishingMode == kLayoutBooklet;
  DWORD fixes = ApplyRules(sheet, maskA, kMaskARules) | ApplyRules(sheet, maskB, kMaskBRules);

  // Rules whose fix depends on more than the kind.
  if (maskA & kConflictBookletPaper) fixes |= kind == kChangePaperSize ? kFixLayout : kFixPaper;
  if (maskA & kConflictFinishingEdge) {
    // A booklet is put right by turning the page. If turning the page is the change itself,
    // stapling is dropped instead.
    if (booklet) fixes |= kind == kChangeOrientation ? kFixStaple : kFixOrientation;
    else fixes |= kFixFinishingPosition;
  }
  if (maskA & kConflictSaddle) {
    // Duplex and staple changes keep the staples and move the position; a punch change drops the
    // staples. Any other kind sets both fixes, and the order of the steps then decides the
    // outcome.
    if (kind == kChangeDuplex || kind == kChangeStaple) fixes |= kFixFinishingPosition;
    else if (kind == kChangePunch) fixes |= kFixStaple;
    else fixes |= kFixStaple | kFixFinishingPosition;
  }
  if ((maskA & kConflictStaplePaper) && kind != kChangePaperSize)
    fixes |= (IsShortMenuClass1((&sheet->ModelInfoCopy)) && booklet) ? kFixPaperNext : kFixPaper;
  if (maskA & kConflictStaplePosition) {
    // A staple choice just made is kept and its position moved, unless it is the saddle staple.
    // With StaplePosition 1 and a staple change, flags 0x20 give the position fix and flags 0x1000
    // give the staple fix.
    const bool staple = priv->StaplePosition != 0 && (kind != kChangeStaple || (priv->FinishingFlags & kStapleSaddle));
    fixes |= staple ? kFixStaple : kFixFinishingPosition;
  }
  if (maskB & kConflictBPunchMedia) {
    // The new media is kept, so whichever of stapling and punching is in use must go, possibly
    // both. For any other change the media is reset instead.
    if (kind == kChangeMedia) {
      if (priv->FinishingFlags & kStapleLowWord) fixes |= kFixStaple;
      if (priv->FinishingFlags & kPunchOptionBits) fixes |= kFixPunch;
    } else {
      fixes |= kFixMedia;
    }
  }
  // The same choice for the cover media; turning on cover printing counts as choosing that media.
  if (maskB & 0x200000) {
    if (kind == kChangeCoverPrint || kind == kChangeCoverMedia) {
      if (priv->FinishingFlags & kStapleLowWord) fixes |= kFixStaple;
      if (priv->FinishingFlags & kPunchOptionBits) fixes |= kFixPunch;
    } else {
      fixes |= kFixCoverMedia;
    }
  }
  return fixes;
}

// Works out a finishing position that suits the paper and the way the sheet lies, together with
// matching staple and punch edge bits. The sheet is only read, so the list can preview the result
// and FixFinishingPosition can write it.
void ComputeFinishingPositionFix(const SheetContext* sheet, BYTE* positionOut, DWORD* finishingOut) {
  const PrivateDevmode* priv = sheet->pPrivate;
  const BYTE mode = priv->StaplePosition;
  BYTE pos = priv->FinishingPosition;
  DWORD fin = priv->FinishingFlags;
  const bool portrait = IsPortraitSheet(sheet->pdmCurrent);
  const bool sm1 = IsShortMenuClass1((&sheet->ModelInfoCopy));
  const SHORT paper = GetModelPaperId((&sheet->ModelInfoCopy), FindModelPaperIndex((&sheet->ModelInfoCopy),
                                                                            sheet->pdmCurrent->Public.dmPaperSize));
  // Replaces the staple code and keeps all other flags. Code and position must agree: 0x10 and
  // 0x400 go with position 3, 0x20 with 1 and 0x100 with 0.
  auto staple = [&fin](DWORD code) { fin = (fin & ~kFinishingStapleBits) | code; };
  auto edge = [&fin](DWORD e) {
    // An edge is moved only where one is already set, so a job without punching does not gain
    // punch bits here.
    if (fin & kPunchEdgeBits) fin = (fin & ~kPunchEdgeBits) | e;
  };
  if (paper == DMPAPER_LETTER || paper == DMPAPER_A4) {
    // Either an existing code in 0xF0 or staple position 1 selects this case, so it works even
    // when only one of the two is set.
    if ((fin & 0xF0) || mode == 1) {
      if (portrait && sm1) {
        pos = 3;
        staple(0x10);
      } else {
        pos = 1;
        staple(0x20);
      }
    } else if (sm1) {
      // With neither a code in 0x700 nor staple position 2, this model class keeps its current
      // position.
      if ((fin & 0x700) || mode == 2) {
        pos = 0;
        staple(0x100);
      }
    } else {
      pos = 3;
      staple(0x400);
    }
    // Positions 0 to 2 lie on the short edge and position 3 on the long edge, so the punch edge
    // follows the position just chosen.
    edge(pos <= 2 ? kPunchShortEdge : kPunchLongEdge);
  } else if (paper == 13) {
    // For paper 13 the position depends only on how the sheet lies and on the staple mode. Upright
    // always gives position 3; otherwise mode 1 gives 1, mode 2 gives 0, and no stapling keeps the
    // position.
    if (portrait) {
      pos = 3;
      edge(kPunchLongEdge);
      if (mode == 1) staple(0x10);
      else if (mode == 2) staple(0x400);
    } else {
      edge(kPunchShortEdge);
      if (mode == 1) {
        pos = 1;
        staple(0x20);
      } else if (mode == 2) {
        pos = 0;
        staple(0x100);
      }
    }
  } else if (portrait) {
    edge(kPunchShortEdge);
    // Positions 1 and 2 both suit mode 1 on an upright sheet, so either is kept along with its
    // code.
    if (mode == 1 && pos != 1 && pos != 2) {
      pos = 1;
      staple(0x20);
    } else if (mode == 2 && pos != 0) {
      pos = 0;
      staple(0x100);
    }
  } else if (pos < 3) {
    pos = 3;
    if (mode == 1) {
      staple(0x10);
      edge(kPunchLongEdge);
    } else if (mode == 2) {
      staple(0x400);
      edge(kPunchLongEdge);
    }
  }
  *positionOut = pos;
  *finishingOut = fin;
}

void ApplyConflictFixes(SheetContext* sheet, DWORD fixes) {
  PrivateDevmode* priv = sheet->pPrivate;
  // The paper goes first because the finishing position step later looks up the paper in the
  // device mode. If both paper fixes are set, the default row wins over the next one.
  if (fixes & kFixPaper) ApplyPaperRow(sheet, ProposedPaperRow(sheet));
  else if (fixes & kFixPaperNext) ApplyPaperRow(sheet, ProposedPaperRow(sheet) + 1);
  // A type-528 feed takes only the custom size: choose it, or leave fit-to-page.
  if ((sheet->dwConflictMaskB & kConflictBTypeFeedPaper) && sheet->wChangeKind != kChangePaperSize) {
    // Runs after the paper fix so that the custom size replaces a default paper that another rule
    // has just written.
    if (!(priv->FitFlags & kFitToPage)) {
      const SHORT row = FindModelPaperIndex((&sheet->ModelInfoCopy), kPaperCustom);
      SHORT width = 0;
      SHORT length = 0;
      GetModelPaperSize((&sheet->ModelInfoCopy), row, &width, &length);
      sheet->pdmCurrent->Public.dmPaperSize = kPaperCustom;
      sheet->pdmCurrent->Public.dmPaperWidth = width;
      sheet->pdmCurrent->Public.dmPaperLength = length;
    } else {
      priv->FitFlags &= ~kFitToPage;
    }
  }
  // The table order settles overlaps, because later steps overwrite earlier ones. With both the
  // position and the staple fix set, the position step writes a staple code and the staple step
  // then clears it; likewise bin 0 wins over the other bin fix.
  for (const FixStep& step : kFixOrder) {
    if (fixes & step.fix) step.apply(sheet);
  }
}

void InitConflictListColumns(HWND hDlg, SheetContext* sheet) {
  HWND list = GetDlgItem(hDlg, kConflictListId);
  if (list == NULL) return;
  WCHAR text[kTextCch] = {0};
  LVCOLUMNW column;
  ZeroMemory(&column, sizeof(column));
  column.mask = LVCF_TEXT;
  column.pszText = text;
  column.cchTextMax = kTextCch;
  // A first column that already has a title means the columns are in place, and inserting them
  // again would double them.
  if (SendMessageW(list, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)) && text[0] != 0) return;
  RECT rect;
  GetWindowRect(list, &rect);
  const int w = (rect.right - rect.left) - 4;
  // The last column takes what is left, so rounding loses no pixel: a width of 401 gives 160, 120
  // and 121.
  const int widths[3] = {w * 2 / 5, w * 3 / 10, w - w * 2 / 5 - w * 3 / 10};
  const UINT titles[3] = {kColumnSettingString, kColumnCurrentString, kColumnNewString};
  for (int i = 0; i < 3; ++i) {
    LoadText(sheet, titles[i], text);
    ZeroMemory(&column, sizeof(column));
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = text;
    column.cx = widths[i];
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
}

// Each value comes either from a string id or from ready text: an id of -1 selects the text, and a
// NULL text then gives an empty cell.
void AddConflictListRow(HWND hDlg, SheetContext* sheet, int index, UINT nameId, int currentId,
                        LPCWSTR currentText, int newId, LPCWSTR newText) {
  HWND list = GetDlgItem(hDlg, kConflictListId);
  if (list == NULL) return;
  WCHAR text[kTextCch];
  LoadText(sheet, nameId, text);
  LVITEMW item;
  ZeroMemory(&item, sizeof(item));
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = index;
  item.pszText = text;
  item.lParam = index;
  // The row number returned by the control is used for the other cells, as it is where the item
  // really landed.
  const int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  const int ids[2] = {currentId, newId};
  LPCWSTR texts[2] = {currentText, newText};
  for (int sub = 1; sub <= 2; ++sub) {
    if (ids[sub - 1] != -1) LoadText(sheet, static_cast<UINT>(ids[sub - 1]), text);
    else lstrcpynW(text, texts[sub - 1] != NULL ? texts[sub - 1] : TEXT(""), kTextCch);
    // LVM_SETITEMTEXTW takes the row from wParam and reads only the sub-item and text from the
    // structure.
    ZeroMemory(&item, sizeof(item));
    item.iSubItem = sub;
    item.pszText = text;
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  }
}

INT_PTR CALLBACK ConflictDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitConflictDialog(hDlg, reinterpret_cast<SheetContext*>(lParam));
      // TRUE lets the system give the focus to the first control.
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        SheetContext* sheet = reinterpret_cast<SheetContext*>(GetWindowLongPtrW(hDlg, GWLP_USERDATA));
        // Applies the mask as the list left it, so the fixes written are those still set after the
        // position check. The fixes are in the device mode before the dialog ends and the caller
        // reads its result.
        if (sheet != NULL) ApplyConflictFixes(sheet, ConflictFixMask);
        EndDialog(hDlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        // Nothing has been written by this point, so the result alone tells the page to take back
        // its change.
        EndDialog(hDlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Returns the value given to EndDialog: IDOK (1) after the fixes were written, IDCANCEL (2) when
// the page has to undo its change. The masks and the change must be stored in the sheet before the
// call.
int RunConflictDialog(HWND owner, SheetContext* sheet) {
  return static_cast<int>(LocalizedDialogBoxParam(GetDriverInstance(), sheet->hDialogLib, kConflictDialogTemplate,
                                                  owner, ConflictDlgProc, reinterpret_cast<LPARAM>(sheet)));
}
