// The fill and show routines of the Setup page, shared with the paper options dialog, the Job
// options page and the device-options page: the paper, source, media, fit-to-page and duplex
// lists, and the controls shown or enabled by the settings.
#include "pages/setup_page.h"

#include "model/devmode_validate.h"
#include "model/model_info.h"
#include "model/model_queries.h"
#include "model/paper_queries.h"
#include "model/paper_tables.h"
#include "model/resource_library.h"
#include "model/media_type_switches.h"
#include "model/source_queries.h"
#include "model/user_paper_list.h"
#include "pages/page_conventions.h"

namespace {

// Model finisher-type bit: papers must offer one of the finisher's bins.
const WORD kFinisherTypeBinsRequired = 0x8000;
// Any one of these three bits (0x8000, 0x4000, 0x2000) in a paper's source-type mask is enough to
// pass the finisher rule.
const DWORD kMaskFinisherBins = 0xE000;
// Source-type mask bit of the fit-to-page list.
const DWORD kMaskBookletPaper = 0x100;
// Paper flags: a paper with its own sub-dialog ("..." after its name), a paper fit-to-page skips.
const SHORT kPaperFlagHasDialog = 0x1;
const SHORT kPaperFlagNoFitOutput = 0x10;

// Source values.
const WORD kSourceManual = 4;
const WORD kSourceAuto = 7;
const WORD kSourceTray1Custom = 257;
const WORD kSourceMultiPurpose = 258;
const WORD kPaperTypeAnySize = 528;
// Source-option word (+714): optional trays in the low byte, the multi-purpose tray in bit 8.
const WORD kSourceOptionTrayBits = 0xFF;

// Trays that appear only with enough optional trays installed: source value and trays needed.
struct OptionalTray {
  WORD source;
  WORD traysNeeded;
};
// With two optional trays, sources 259 and 260 are listed and 261 and 262 are left out. A source
// that is not in this table needs no tray count.
const OptionalTray kOptionalTrays[] = {{259, 1}, {260, 2}, {261, 3}, {262, 4}};

// Media number of the custom media type, shown only when KELV.INI asks for it.
const SHORT kCustomMediaNumber = 18;
const WORD kMediaFilterCustom = 0x1;
const int kMediaNameCch = 256;

// Envelope models name four envelopes by their feed edge; class-1 short-menu models name three
// papers as plain papers. By paper id, short names and long names.
struct NameSwap {
  SHORT paperId;
  UINT shortName;
  UINT longName;
};
// CheckEnvelopePaper also uses this table as its list of accepted papers, so a new row changes
// that check as well as the names.
const NameSwap kEnvelopeNames[] = {{73, 336, 9036}, {74, 337, 9037}, {91, 338, 9038}, {271, 339, 9039}};
const NameSwap kShortMenuNames[] = {{9, 346, 9046}, {13, 348, 9048}, {1, 347, 9047}};

// Warnings.
const UINT kWarnEnvelopePaper = 4121;
const UINT kWarnEnvelopeMedia = 4122;
const UINT kWarnNeedsSpooling = 4117;
const DWORD kPrinterDirect = 0x2;       // PRINTER_ATTRIBUTE_DIRECT
const DWORD kPrinterRawOnly = 0x1000;   // PRINTER_ATTRIBUTE_RAW_ONLY

// The "more" mark after a paper with a sub-dialog, and the fit-to-page list's arrow.
#define PAPER_MORE_MARK  TEXT("...")
#define FIT_ARROW        TEXT(" -> ")

const int kPaperItemCch = PAPER_DISPLAY_NAME_CCH;

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// Hiding also disables, so a hidden control cannot take the focus or answer its shortcut key. A
// control the dialog lacks is skipped, which lets several dialogs share the callers.
void Show(HWND dialog, int id, BOOL on) {
  HWND control = Item(dialog, id);
  if (control == NULL) return;
  ShowWindow(control, on ? SW_SHOW : SW_HIDE);
  EnableWindow(control, on);
}

void Enable(HWND dialog, int id, BOOL on) {
  HWND control = Item(dialog, id);
  if (control != NULL) EnableWindow(control, on);
}

// The data goes to the index that CB_ADDSTRING returns, because a sorted combo box may put the
// item anywhere. A negative result is an error code; no data is set then and the code is returned.
int AddItem(HWND dialog, int combo, LPCWSTR text, LPARAM data) {
  LRESULT at = SendDlgItemMessageW(dialog, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at >= 0) SendDlgItemMessageW(dialog, combo, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
  return static_cast<int>(at);
}

// CB_ERR is turned into 0, so loops over the items simply do not run.
int ItemCount(HWND dialog, int combo) {
  LRESULT count = SendDlgItemMessageW(dialog, combo, CB_GETCOUNT, 0, 0);
  return count < 0 ? 0 : static_cast<int>(count);
}

LONG ItemData(HWND dialog, int combo, int index) {
  return static_cast<LONG>(SendDlgItemMessageW(dialog, combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// The index of the item whose data is `data`, or `otherwise`.
int FindItemData(HWND dialog, int combo, LONG data, int otherwise) {
  // The first match wins. Without the control the count is 0 and the caller gets `otherwise`, so
  // -1 can be passed to tell "not found" from item 0.
  const int count = ItemCount(dialog, combo);
  for (int i = 0; i < count; i++)
    if (ItemData(dialog, combo, i) == data) return i;
  return otherwise;
}

BOOL IsShortMenuClassOne(const ModelInfo* info) {
  return (info->Flags & MODEL_FLAG_SHORT_MENU) != 0 && info->wModelID == 1;
}

// The replacement name of a paper on envelope and short-menu models, 0 for none.
UINT SwappedName(const ModelInfo* info, SHORT paperId, BOOL longName) {
  // Paper 9 on a class-1 short-menu model gives 346 for the short name and 9046 for the long one.
  // The two tests are independent; no paper id stands in both tables, so their order does not
  // matter now.
  UINT id = 0;
  if ((info->Flags & MODEL_FLAG_ENV_MODE) != 0)
    for (const NameSwap& s : kEnvelopeNames)
      if (s.paperId == paperId) id = longName ? s.longName : s.shortName;
  if (IsShortMenuClassOne(info))
    for (const NameSwap& s : kShortMenuNames)
      if (s.paperId == paperId) id = longName ? s.longName : s.shortName;
  return id;
}

// Papers of finisher models that offer none of the finisher's bins are not offered.
BOOL FailsFinisherRule(const ModelInfo* info, LONG row) {
  // The rule binds only models whose finisher type has bit 0x8000; on other models each row
  // passes. `row` must be a row of the model's own paper table, not a PAPER_ROW_* marker.
  return (info->FinisherType & kFinisherTypeBinsRequired) != 0 &&
         (GetPaperSourceTypeMask(info, row) & kMaskFinisherBins) == 0;
}

// TRUE when the model can use the paper as the document or output paper.
BOOL IsPaperAcceptable(const ModelInfo* info, SHORT paperId) {
  // The result is either a model row or one of the PAPER_ROW_* markers. The finisher rule is
  // applied to model rows alone; a user-defined match must also have an id of at least
  // USER_PAPER_MIN_ID.
  const SHORT row = FindModelPaperIndex(info, paperId);
  if (row >= 0) return !FailsFinisherRule(info, row);
  if (row == PAPER_ROW_NONE) return FALSE;
  if (row == PAPER_ROW_USER && paperId < USER_PAPER_MIN_ID) return FALSE;
  return TRUE;
}

// The name of a list paper (user-defined or long), at most 12 characters.
void ListPaperName(const SheetContext* context, SHORT found, SHORT paperId, LPWSTR out, int cch) {
  WCHAR name[PAPER_QUERY_NAME_CCH] = {0};
  if (found == PAPER_ROW_USER)
    QueryUserPaperList(&context->ModelInfoCopy, PAPER_QUERY_NAME, name, paperId, context->hStringLib);
  else
    QueryUserLongPaperList(&context->ModelInfoCopy, PAPER_QUERY_NAME, name, paperId);
  // lstrcpynW cuts the name to cch - 1 characters and always ends it, so `out` may be smaller than
  // the query buffer.
  lstrcpynW(out, name, cch);
}

// The long name of a model row with the envelope and short-menu replacements; returns its id.
SHORT RowLongName(const SheetContext* context, LONG row, LPWSTR out, int cch) {
  const ModelInfo* info = &context->ModelInfoCopy;
  out[0] = 0;
  // LoadModelPaperName takes the buffer size in bytes, while LoadLocalizedString below takes
  // characters. Mixing the two up would let a long name run past the end of `out`.
  SHORT id = LoadModelPaperName(context->hStringLib, info, row, out, cch * static_cast<int>(sizeof(WCHAR)));
  UINT swapped = SwappedName(info, id, TRUE);
  // When the replacement string cannot be loaded the name becomes empty; the model's ordinary name
  // is not kept.
  if (swapped != 0 && LoadLocalizedString(context->hStringLib, swapped, out, cch) == 0) out[0] = 0;
  return id;
}

// Walks a user list (user-defined or long) and adds the entries inside the model's limits.
void AddListPapers(HWND dialog, SheetContext* context, BOOL longList) {
  const ModelInfo* info = &context->ModelInfoCopy;
  WORD count = 0;
  // The count query is made for its return value, the id of the first entry. Each text query then
  // fills the text of the entry `id` and returns the id of the next one, so the list is walked
  // like a chain.
  SHORT id = longList ? QueryUserLongPaperList(info, PAPER_QUERY_COUNT, &count, 0)
                      : QueryUserPaperList(info, PAPER_QUERY_COUNT, &count, 0, context->hStringLib);
  // A list holds each id once and at most its range's entries; the bound keeps a damaged list
  // from walking for ever.
  for (int guard = 0; id > 0 && guard < USER_PAPER_MAX_ENTRIES + LONG_PAPER_MAX_ENTRIES; guard++) {
    WCHAR text[PAPER_QUERY_TEXT_CCH] = {0};
    const SHORT next = longList ? QueryUserLongPaperList(info, PAPER_QUERY_TEXT, text, id)
                                : QueryUserPaperList(info, PAPER_QUERY_TEXT, text, id, context->hStringLib);
    // This test must come before the bit test: -1 has every bit set and would otherwise pass for
    // an entry outside the limits, leaving a bogus id to go on with.
    if (next == -1) break;
    // The bit in `next` describes the entry just read, not the next one. Such an entry is left out
    // of the combo box but the walk goes on.
    if ((next & PAPER_QUERY_OUTSIDE_BIT) == 0) AddItem(dialog, IDC_SETUP_PAPER, text, id);
    // The bit is removed to get the plain id; a result of zero or below ends the loop.
    id = static_cast<SHORT>(next & ~PAPER_QUERY_OUTSIDE_BIT);
  }
}

}  // namespace

// PaperOrder is a row of the model's paper table, so the id and size are both looked up from it.
// The width and length are stored, but their dmFields bits are cleared so that dmPaperSize alone
// selects the paper.
void UseModelDefaultPaper(SheetContext* context) {
  const ModelInfo* info = &context->ModelInfoCopy;
  DEVMODEW& pub = context->pdmCurrent->Public;
  pub.dmPaperSize = GetModelPaperId(info, info->PaperOrder);
  SHORT width = 0, length = 0;
  GetModelPaperSize(info, info->PaperOrder, &width, &length);
  pub.dmPaperWidth = width;
  pub.dmPaperLength = length;
  pub.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
}

// Returns the index to select and leaves the selection to the caller. The call can change the
// device mode: a paper the model cannot use is replaced by the default before the list is built,
// so that there is an entry to select. Without the control nothing is touched. The item data is
// the paper id.
int FillPaperSizeCombo(HWND hDlg, SheetContext* context) {
  if (Item(hDlg, IDC_SETUP_PAPER) == NULL) return 0;
  const ModelInfo* info = &context->ModelInfoCopy;
  const PrivateDevmode* priv = context->pPrivate;
  if (!IsPaperAcceptable(info, context->pdmCurrent->Public.dmPaperSize)) UseModelDefaultPaper(context);

  SendDlgItemMessageW(hDlg, IDC_SETUP_PAPER, CB_RESETCONTENT, 0, 0);
  for (LONG row = 0; row < info->PaperCount && row < ALL_PAPER_ROWS; row++) {
    if (FailsFinisherRule(info, row)) continue;
    const SHORT id = GetModelPaperId(info, row);
    if (id == PAPER_ID_CUSTOM_ENVELOPE) continue;
    WCHAR text[kPaperItemCch];
    // The size is in bytes here. The custom width, length and display type are taken from the
    // private device mode, so the list must be filled again after they change.
    FormatModelPaperName(info, row, text, sizeof(text), priv->CustomWidth, priv->CustomLength, priv->DispType,
                         context->hStringLib);
    const UINT swapped = SwappedName(info, id, FALSE);
    if (swapped != 0 && LoadLocalizedString(context->hStringLib, swapped, text, kPaperItemCch) == 0) text[0] = 0;
    // The strict comparison keeps one character for the end: the name plus the three dots may take
    // at most kPaperItemCch - 1. A longer name goes without the mark.
    if ((GetModelPaperFlags(info, row) & kPaperFlagHasDialog) != 0 &&
        lstrlenW(text) + lstrlenW(PAPER_MORE_MARK) < kPaperItemCch)
      lstrcatW(text, PAPER_MORE_MARK);
    AddItem(hDlg, IDC_SETUP_PAPER, text, id);
  }
  AddListPapers(hDlg, context, FALSE);
  AddListPapers(hDlg, context, TRUE);
  // If the current paper was not added to the list, item 0 is returned and the device mode keeps
  // its paper.
  return FindItemData(hDlg, IDC_SETUP_PAPER, context->pdmCurrent->Public.dmPaperSize, 0);
}

// The item data is a source row, not a source value; GetPaperSourceId turns the row into the value
// the device mode holds. Rows from SOURCE_ROW_PAPER_TYPE upwards stand for the model's paper
// types. The settings are only read, and the caller selects the returned index.
int FillPaperSourceCombo(HWND hDlg, SheetContext* context, int kind) {
  const int combo = kind == SOURCE_COMBO_COVER ? IDC_COVER_SOURCE : IDC_SETUP_SOURCE;
  if (Item(hDlg, combo) == NULL) return 0;
  const ModelInfo* info = &context->ModelInfoCopy;
  const PrivateDevmode* priv = context->pPrivate;
  const SHORT paper = context->pdmCurrent->Public.dmPaperSize;
  const WORD current = kind == SOURCE_COMBO_COVER ? static_cast<WORD>(priv->CoverSource)
                                                  : context->pdmCurrent->Public.dmDefaultSource;
  // A SourceOption of 0x0102 gives two optional trays here and 1 in `high`, so the multi-purpose
  // tray and sources 259 and 260 are listed.
  const WORD trays = priv->SourceOption & kSourceOptionTrayBits;
  const WORD high = static_cast<WORD>(priv->SourceOption >> 8);
  SendDlgItemMessageW(hDlg, combo, CB_RESETCONTENT, 0, 0);
  WCHAR name[COMBO_VALUE_TEXT_CCH];
  const LONG sources = info->SourceCount < 32 ? info->SourceCount : 32;
  // Automatic selection first (the paper list only), then the trays in model order.
  if (kind == SOURCE_COMBO_PAPER) {
    for (LONG row = 0; row < sources; row++) {
      if (GetPaperSourceId(info, row) != kSourceAuto) continue;
      GetPaperSourceName(info, row, name, sizeof(name));
      AddItem(hDlg, combo, name, row);
    }
  }
  for (LONG row = 0; row < sources; row++) {
    const WORD source = GetPaperSourceId(info, row);
    // Skipped for both kinds: the paper list already has it from the loop above, and the cover
    // list must not offer it.
    if (source == kSourceAuto) continue;
    if (source == kSourceMultiPurpose && (high & 1) == 0) continue;
    BOOL missing = FALSE;
    for (const OptionalTray& t : kOptionalTrays)
      if (t.source == source && trays < t.traysNeeded) missing = TRUE;
    if (missing) continue;
    GetPaperSourceName(info, row, name, sizeof(name));
    AddItem(hDlg, combo, name, row);
  }
  const LONG types = info->PaperTypeCount < 32 ? info->PaperTypeCount : 32;
  for (LONG i = 0; i < types; i++) {
    const WORD type = GetPaperTypeId(info, SOURCE_ROW_PAPER_TYPE + i);
    if (type == kPaperTypeAnySize) {
      // Any-size feed only for a custom or user paper, never for the cover, and on short-menu
      // models only in Japan.
      if (kind == SOURCE_COMBO_COVER) continue;
      // The test reads the current paper, so the list is right only for the paper that was set
      // when it was filled.
      if (paper != PAPER_ID_CUSTOM && paper < USER_PAPER_MIN_ID) continue;
      if ((info->Flags & MODEL_FLAG_SHORT_MENU) != 0 && (info->Flags & MODEL_FLAG_JAPAN) == 0) continue;
    }
    GetPaperTypeName(info, i, name, sizeof(name));
    AddItem(hDlg, combo, name, SOURCE_ROW_PAPER_TYPE + i);
  }
  // The comparison is by source value, and the first matching item wins. A current source that is
  // not listed gives item 0 and stays unchanged in the settings.
  const int count = ItemCount(hDlg, combo);
  for (int i = 0; i < count; i++)
    if (GetPaperSourceId(info, ItemData(hDlg, combo, i)) == current) return i;
  return 0;
}

// Searches from the end, so when several rows share a source value the last one is selected. If
// none matches, the selection stays as it was and 0 is returned, which is also the result for a
// match on the first item.
int SelectPaperSourceItem(HWND hDlg, SheetContext* context, WORD source) {
  const int count = ItemCount(hDlg, IDC_SETUP_SOURCE);
  for (int i = count - 1; i >= 0; i--) {
    if (GetPaperSourceId(&context->ModelInfoCopy, ItemData(hDlg, IDC_SETUP_SOURCE, i)) != source) continue;
    SendDlgItemMessageW(hDlg, IDC_SETUP_SOURCE, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    return i;
  }
  return 0;
}

// Must run before FillMediaCombo, which takes its entries and its default position from the list
// built here. The list maps a position in the combo box to a row of the model's media table.
void BuildMediaFilter(SheetContext* context) {
  const ModelInfo* info = &context->ModelInfoCopy;
  // Only the custom media type's switch concerns this list.
  context->wMediaFilter = (ReadMediaTypeSwitches() & kShowCustomMediaType) != 0 ? kMediaFilterCustom : 0;
  context->pMediaIndexList = context->MediaIndexList;
  context->nMediaIndexCount = 0;
  context->nMediaDefaultPos = 0;
  const LONG count = info->MediaCount < SHEET_MEDIA_INDEX_COUNT ? info->MediaCount : SHEET_MEDIA_INDEX_COUNT;
  for (LONG j = 0; j < count; j++) {
    // The count is the position the next kept row will get, so it is noted before the row is
    // added. With row 1 filtered out and a default row of 3, rows 0, 2 and 3 take positions 0, 1
    // and 2, and the default position is 2.
    if (j == info->MediatypeOrder) context->nMediaDefaultPos = context->nMediaIndexCount;
    if (GetMediaTypeNumber(info, j) == kCustomMediaNumber && (context->wMediaFilter & kMediaFilterCustom) == 0)
      continue;
    context->MediaIndexList[context->nMediaIndexCount++] = j;
  }
}

// The item data is a position in MediaIndexList, neither a media row nor a media value, so readers
// must go through that list. Unlike the paper and source routines, this one makes the selection
// itself.
void FillMediaCombo(HWND hDlg, SheetContext* context, int forCover) {
  const int combo = forCover ? IDC_COVER_MEDIA : IDC_SETUP_MEDIA;
  if (Item(hDlg, combo) == NULL) return;
  const ModelInfo* info = &context->ModelInfoCopy;
  const SHORT value = forCover ? context->pPrivate->CoverMedia : context->pPrivate->MediaType;
  // An unknown media value falls back to the model's default row, and a row the filter removed
  // falls back to the default position. Only the selection is affected; the stored media value
  // stays.
  LONG index = FindMediaTypeIndex(info, value);
  if (index < 0) index = info->MediatypeOrder;
  LONG position = context->nMediaDefaultPos;
  for (SHORT i = 0; i < context->nMediaIndexCount; i++)
    if (context->MediaIndexList[i] == index) position = i;
  SendDlgItemMessageW(hDlg, combo, CB_RESETCONTENT, 0, 0);
  for (SHORT i = 0; i < context->nMediaIndexCount; i++) {
    WCHAR name[kMediaNameCch] = {0};
    LoadLocalizedString(context->hStringLib,
                        static_cast<UINT>(GetMediaTypeStringId(info, context->MediaIndexList[i])), name,
                        kMediaNameCch);
    AddItem(hDlg, combo, name, i);
  }
  SendDlgItemMessageW(hDlg, combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

// Returns the index to select. The output paper is checked before the control is looked for, so an
// unusable one is replaced with the model default, size included, even in a dialog without the
// list.
int FillFitToPageCombo(HWND hDlg, SheetContext* context) {
  const ModelInfo* info = &context->ModelInfoCopy;
  PrivateDevmode* priv = context->pPrivate;
  const SHORT defaultId = GetModelPaperId(info, info->PaperOrder);
  if (!IsPaperAcceptable(info, static_cast<SHORT>(priv->FitOutputPaper))) {
    priv->FitOutputPaper = defaultId;
    GetModelPaperSize(info, info->PaperOrder, &priv->FitOutputWidth, &priv->FitOutputLength);
  }
  if (Item(hDlg, IDC_FIT_OUTPUT) == NULL) return 0;

  // The prefix names the document paper.
  WCHAR prefix[PAPER_NAME_CCH + 8] = {0};
  const SHORT paper = context->pdmCurrent->Public.dmPaperSize;
  // List papers get their name from the user lists and model papers from their row. A paper found
  // in neither is named after the model's default paper.
  const SHORT found = FindModelPaperIndex(info, paper);
  if (found == PAPER_ROW_USER || found == PAPER_ROW_USER_LONG)
    ListPaperName(context, found, paper, prefix, PAPER_NAME_CCH);
  else
    RowLongName(context, found >= 0 ? found : info->PaperOrder, prefix, PAPER_NAME_CCH);
  lstrcatW(prefix, FIT_ARROW);

  SendDlgItemMessageW(hDlg, IDC_FIT_OUTPUT, CB_RESETCONTENT, 0, 0);
  for (LONG row = 0; row < info->PaperCount && row < ALL_PAPER_ROWS; row++) {
    if (FailsFinisherRule(info, row)) continue;
    const SHORT id = GetModelPaperId(info, row);
    if (id == PAPER_ID_TRAY1_CUSTOM || id == PAPER_ID_TRAY1_CUSTOM2 || id == PAPER_ID_CUSTOM_ENVELOPE) continue;
    const DWORD mask = GetPaperSourceTypeMask(info, row);
    // A paper that itself always prints onto another one cannot serve as the output paper.
    if ((mask & kMaskPrintsOntoOutput) != 0) continue;
    // In booklet layout only papers with the booklet bit remain, so the list depends on the
    // finishing mode and must be filled again when that changes.
    if (priv->FinishingMode == SETUP_LAYOUT_BOOKLET && (mask & kMaskBookletPaper) == 0) continue;
    if ((GetModelPaperFlags(info, row) & (kPaperFlagHasDialog | kPaperFlagNoFitOutput)) != 0) continue;
    WCHAR name[PAPER_NAME_CCH];
    RowLongName(context, row, name, PAPER_NAME_CCH);
    // The arrow takes 4 characters. Two names of at most PAPER_NAME_CCH - 1 characters, the arrow
    // and the end come to 2 * PAPER_NAME_CCH + 3, within the 8 spare characters.
    WCHAR text[2 * PAPER_NAME_CCH + 8];
    lstrcpyW(text, prefix);
    lstrcatW(text, name);
    AddItem(hDlg, IDC_FIT_OUTPUT, text, id);
  }
  // A paper can pass the check at the top and still be filtered out of the list, for example by
  // the booklet rule. The -1 reveals this, and the default paper is stored so that the setting
  // agrees with the selection.
  int index = FindItemData(hDlg, IDC_FIT_OUTPUT, priv->FitOutputPaper, -1);
  if (index < 0) {
    priv->FitOutputPaper = defaultId;
    index = FindItemData(hDlg, IDC_FIT_OUTPUT, defaultId, 0);
  }
  return index;
}

// The list is filled even when it is about to be hidden, so the output paper is still checked for
// a long paper, which has no fit-to-page choice.
void ShowFitToPageOutput(HWND hDlg, SheetContext* context) {
  const int index = FillFitToPageCombo(hDlg, context);
  SendDlgItemMessageW(hDlg, IDC_FIT_OUTPUT, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  const BOOL on = IsLongPaper(&context->ModelInfoCopy, context->pdmCurrent->Public.dmPaperSize) == 0;
  Show(hDlg, IDC_FIT_OUTPUT_LABEL, on);
  Show(hDlg, IDC_FIT_OUTPUT, on);
}

void ShowCoverControls(HWND hDlg, SheetContext* context) {
  const BOOL on = context->pPrivate->CoverPrint != 0;
  // The loop relies on the cover controls having consecutive ids from IDC_COVER_FIRST to
  // IDC_COVER_MEDIA.
  for (int id = IDC_COVER_FIRST; id <= IDC_COVER_MEDIA; id++) Show(hDlg, id, on);
}

void ShowManualFeedPaperCheck(HWND hDlg, SheetContext* context) {
  const PrivateDevmode* priv = context->pPrivate;
  const WORD source = context->pdmCurrent->Public.dmDefaultSource;
  // What counts is the paper that is really fed. With fit-to-page on, an A3 document printed onto
  // A4 is tested as A4, so the check box can appear on an A3 printer with manual feed.
  const SHORT paper = (priv->FitFlags & kFitToPage) != 0 ? static_cast<SHORT>(priv->FitOutputPaper)
                                                          : context->pdmCurrent->Public.dmPaperSize;
  const BOOL on = (context->ModelInfoCopy.Flags & MODEL_FLAG_A3_PRINTER) != 0 &&
                  (source == kSourceManual || source == kSourceTray1Custom) &&
                  (paper == DMPAPER_LETTER || paper == DMPAPER_A4 || paper == DMPAPER_B5);
  Show(hDlg, IDC_MANUAL_FEED_PAPER, on);
  CheckDlgButton(hDlg, IDC_MANUAL_FEED_PAPER,
                 (priv->PaperCheckFlags & kPaperCheckLongEdgeManual) != 0 ? BST_CHECKED : BST_UNCHECKED);
}

namespace {

// The duplex direction a finishing position leaves out: by the finishing bits, the orientation
// and whether the pages per sheet turn the sheet (2, 6 or 8).
const DWORD kFinishingLongSideBits = 0x200 | 0x400 | 0x200000 | 0x400000;
// Two bits, 0x100 and 0x100000; either one is enough.
const DWORD kFinishingShortSideBits = 0x100100;

// Returns the DMDUP_* direction to leave out, or 0 when no finishing bit of either group is set
// and both directions stay.
SHORT DuplexLeftOut(const SheetContext* context) {
  const DWORD finishing = context->pPrivate->FinishingFlags;
  const LONG pages = context->pPrivate->PagesPerSheet;
  const BOOL turned = pages == 2 || pages == 6 || pages == 8;
  // Both operands are plain 0 or 1 results, so they can be compared directly. With bit 0x200 set,
  // portrait and one page per sheet give unequal values and leave out DMDUP_HORIZONTAL; portrait
  // with two pages, or landscape with one, gives equal values and leaves out DMDUP_VERTICAL.
  const BOOL portrait = context->pdmCurrent->Public.dmOrientation == DMORIENT_PORTRAIT;
  // The two rows of each group differ by one exchange: portrait with a turned sheet is like
  // landscape without one.
  const BOOL sameAxis = portrait == turned;
  // The long-side group is tested first and wins if bits of both groups are set.
  if ((finishing & kFinishingLongSideBits) != 0) return sameAxis ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
  if ((finishing & kFinishingShortSideBits) != 0) return sameAxis ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
  return 0;
}

}  // namespace

// Returns the index to select. It may also change dmDuplex, and does so even when the dialog has
// no duplex list, so the setting never keeps a direction that the finishing position rules out.
int FillDuplexCombo(HWND hDlg, SheetContext* context) {
  static const UINT kDuplexNames[] = {4700, 4701, 4702};
  DEVMODEW& pub = context->pdmCurrent->Public;
  const SHORT leftOut = DuplexLeftOut(context);
  if (Item(hDlg, IDC_SETUP_DUPLEX) != NULL) {
    SendDlgItemMessageW(hDlg, IDC_SETUP_DUPLEX, CB_RESETCONTENT, 0, 0);
    for (SHORT value = DMDUP_SIMPLEX; value <= DMDUP_HORIZONTAL; value++) {
      if (value == leftOut) continue;
      WCHAR name[COMBO_VALUE_TEXT_CCH] = {0};
      // The DMDUP_* values run from 1 to 3, hence the subtraction to index the names.
      LoadLocalizedString(context->hStringLib, kDuplexNames[value - 1], name, COMBO_VALUE_TEXT_CCH);
      AddItem(hDlg, IDC_SETUP_DUPLEX, name, value);
    }
  }
  if (leftOut != 0 && pub.dmDuplex == leftOut) {
    // The setting moves to the other two-sided direction rather than to simplex. With one
    // direction left out the list holds simplex at 0 and the remaining direction at 1, hence the
    // fixed result.
    pub.dmDuplex = leftOut == DMDUP_VERTICAL ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
    return 1;
  }
  return FindItemData(hDlg, IDC_SETUP_DUPLEX, pub.dmDuplex, 0);
}

// `fromControl` is the control that caused the change. Its own list is skipped so that it is not
// rebuilt or reselected while the user is working with it.
void RefreshPaperControls(HWND hDlg, SheetContext* context, int fromControl) {
  if (fromControl != IDC_FIT_OUTPUT && fromControl != IDC_SETUP_PAPER) {
    // Either the output list or the paper list is refreshed, not both. A dialog without the output
    // list falls through to the paper list even with fit-to-page on.
    if ((context->pPrivate->FitFlags & kFitToPage) != 0 && Item(hDlg, IDC_FIT_OUTPUT) != NULL) {
      const int index = FillFitToPageCombo(hDlg, context);
      SendDlgItemMessageW(hDlg, IDC_FIT_OUTPUT, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    } else {
      const int index = FillPaperSizeCombo(hDlg, context);
      SendDlgItemMessageW(hDlg, IDC_SETUP_PAPER, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
  }
  // Only the selection is renewed here; the entries of the source list stay as they were filled.
  if (fromControl != IDC_SETUP_SOURCE && fromControl != IDC_SETUP_PRINTER)
    SelectPaperSourceItem(hDlg, context, context->pdmCurrent->Public.dmDefaultSource);
  if (fromControl != IDC_SETUP_MEDIA) FillMediaCombo(hDlg, context, 0);
}

void UpdateLongPaperLayoutState(HWND hDlg, SheetContext* context) {
  static const int kLayoutControls[] = {IDC_SETUP_LAYOUT_LABEL, IDC_SETUP_LAYOUT, IDC_SETUP_LAYOUT_DETAILS};
  if (IsLongPaper(&context->ModelInfoCopy, context->pdmCurrent->Public.dmPaperSize) == 1) {
    // The routine changes the settings as well as the controls: the device mode is passed to the
    // reset each time it runs with a long paper.
    ResetForLongPaper(context->pdmCurrent, &context->ModelInfoCopy);
    for (int id : kLayoutControls) Enable(hDlg, id, FALSE);
    Enable(hDlg, IDC_SETUP_DUPLEX, FALSE);
    return;
  }
  for (int id : kLayoutControls) Enable(hDlg, id, TRUE);
  // Leaving a long paper brings the layout controls back unconditionally, but duplex only if the
  // unit is installed.
  Enable(hDlg, IDC_SETUP_DUPLEX, (context->pPrivate->InstalledOptions & kInstalledDuplexUnit) != 0);
}

// Visibility follows `show` and the enabled state follows the duplex unit, so without the unit the
// controls can be visible but greyed. The help control's enabled state is left alone. The ids must
// be consecutive.
void ShowDuplexControls(HWND hDlg, SheetContext* context, int show) {
  const BOOL unit = (context->pPrivate->InstalledOptions & kInstalledDuplexUnit) != 0;
  for (int id = IDC_SETUP_DUPLEX_LABEL; id <= IDC_SETUP_DUPLEX_HELP; id++) {
    HWND control = Item(hDlg, id);
    if (control == NULL) continue;
    ShowWindow(control, show ? SW_SHOW : SW_HIDE);
    if (id != IDC_SETUP_DUPLEX_HELP) EnableWindow(control, unit);
  }
}

void SelectFavoriteEntry(HWND hDlg, SheetContext* context) {
  SendDlgItemMessageW(hDlg, IDC_SETUP_FAVORITES, CB_SETCURSEL, static_cast<WPARAM>(context->pPrivate->FavoriteIndex),
                      0);
  // The selection is read back instead of trusting the stored index: an index past the end clears
  // the selection and gives CB_ERR, which disables the delete button. The first two entries, 0 and
  // 1, cannot be deleted.
  const LRESULT selected = SendDlgItemMessageW(hDlg, IDC_SETUP_FAVORITES, CB_GETCURSEL, 0, 0);
  Enable(hDlg, IDC_SETUP_FAV_DELETE, selected >= 2);
}

// Takes a model paper row and returns 1 without a message for one of the four envelopes. Otherwise
// it warns, with the text chosen by wChangeKind, and returns 0.
int CheckEnvelopePaper(HWND hDlg, SheetContext* context, LONG row) {
  const SHORT id = GetModelPaperId(&context->ModelInfoCopy, row);
  for (const NameSwap& s : kEnvelopeNames)
    if (s.paperId == id) return 1;
  ShowPageWarning(hDlg, context, context->wChangeKind == 1 ? kWarnEnvelopePaper : kWarnEnvelopeMedia, MB_OK);
  return 0;
}

// Returns 1 when the layout must be refused. If the printer's data cannot be read the result is 0,
// so the layout is allowed.
int RefuseLayoutWithoutSpooling(HWND hDlg, SheetContext* context) {
  PRINTER_INFO_2W* printer = GetPrinterInfo2(context->hPrinter);
  if (printer == NULL) return 0;
  // The attributes are evaluated before the block that holds them is freed; `printer` must not be
  // used after that.
  const BOOL direct = (printer->Attributes & (kPrinterDirect | kPrinterRawOnly)) != 0;
  GlobalFree(printer);
  if (!direct) return 0;
  ShowPageWarning(hDlg, context, kWarnNeedsSpooling, MB_OK);
  return 1;
}
