// The preview pane's texts: paper, cover source and the settings summary.
#include "pages/preview_texts.h"

#include "model/model_info.h"
#include "model/model_queries.h"
#include "model/paper_queries.h"
#include "model/paper_tables.h"
#include "model/resource_library.h"
#include "model/source_queries.h"
#include "model/user_paper_list.h"

namespace {

// Separators of the fit-to-page form of the paper text.
#define PAPER_ARROW    TEXT(" -> ")
#define PERCENT_OPEN   TEXT(" ( ")
#define PERCENT_CLOSE  TEXT(" ) ")
#define COVER_JOIN     TEXT(" : ")
#define LINE_END       TEXT("\r\n")


// String ids of the texts.
const UINT kStringCoverLabel = 4400;
const UINT kStringSummaryPaper = 9100;
const UINT kStringSummarySource = 9101;
const UINT kStringSummaryMedia = 9102;
const UINT kStringSummaryColor = 9103;
const UINT kStringSummaryQuality = 9104;

// One replacement of a string id or a paper id by another string.
struct IdSwap {
  SHORT from;
  UINT to;
};

// Envelope models (EnvMode) name four envelopes by their feed edge; class-1 models with the
// short menu (ShortMenu) name three papers as plain papers. By long-name id, by paper id for the
// long names, and by paper id for the short names.
const IdSwap kEnvLongNameIds[] = {{9011, 9036}, {9012, 9037}, {9013, 9038}, {9032, 9039}};
const IdSwap kShortMenuLongNameIds[] = {{9000, 9046}, {9003, 9048}, {9005, 9047}};
const IdSwap kEnvPaperLongNames[] = {{73, 9036}, {74, 9037}, {91, 9038}, {271, 9039}};
const IdSwap kShortMenuPaperLongNames[] = {{9, 9046}, {13, 9048}, {1, 9047}};
const IdSwap kEnvPaperShortNames[] = {{73, 336}, {74, 337}, {91, 338}, {271, 339}};
const IdSwap kShortMenuPaperShortNames[] = {{9, 346}, {13, 348}, {1, 347}};

// Source names of the cover text, by source value; any other value names string 2112. Source 1
// is named by MODEL_FLAG_DUPLEX (below).
const IdSwap kCoverSourceNames[] = {{4, 2108}, {257, 2108}, {258, 2108}, {259, 2104}, {260, 2107},
                                    {261, 2110}, {262, 2111}, {528, 9814}};
// Source names of the summary; values below 512 not listed name string 2103.
const IdSwap kSummarySourceNames[] = {{4, 2105}, {258, 2105}, {7, 2112}, {257, 2108}, {259, 2104},
                                      {260, 2107}, {261, 2110}, {262, 2111}, {528, 9814}};
const UINT kSourceOneDuplexName = 206;
const UINT kSourceOneName = 2103;
const UINT kCoverOtherSourceName = 2112;
const UINT kSummaryOtherSourceName = 2103;
// Paper types 512..519 (and 521..525 in the summary) are named from 9800 on.
const SHORT kPaperTypeFirst = 512;
const UINT kPaperTypeNames = 9800;

// Colour names: monochrome, then by the colour-mode word.
const UINT kColorNameMono = 5901;
const IdSwap kColorKindNames[] = {{1, 5900}, {98, 5902}, {99, 5903}};
const UINT kColorNameOther = 5904;

// Quality names by resolution and mode flags, first match wins: a row applies when the dpi is
// its dpi, every bit of its flags is set (0: any flags) and, where it asks, the model has
// Fast600. Any other resolution names string 2404.
struct QualityName {
  SHORT dpi;
  SHORT flags;
  BOOL needsFast600;
  UINT name;
};
const QualityName kQualityNames[] = {
    {300, 0x20, TRUE, 8007},   // fast 300 dpi
    {300, 0, FALSE, 2402},     // 300 dpi
    {600, 0x40, FALSE, 8300},  // fine
    {600, 0x20, FALSE, 8001},  // fast
    {600, 0x2, FALSE, 8302},   // photo
    {600, 0x1, FALSE, 8002},   // enhanced
    {600, 0, FALSE, 2404},     // 600 dpi
    {1200, 0x2, FALSE, 8301},  // photo
    {1200, 0x1, FALSE, 8002},  // enhanced
    {1200, 0, FALSE, 8000},    // 1200 dpi
};
const UINT kQualityOtherName = 2404;

UINT Swap(const IdSwap* table, int count, SHORT from, UINT otherwise) {
  for (int i = 0; i < count; i++)
    if (table[i].from == from) return table[i].to;
  return otherwise;
}
#define SWAP(table, from, otherwise) Swap(table, sizeof(table) / sizeof(table[0]), from, otherwise)

// Appends text to out (cch characters with the end), keeping the end; returns the new length.
int Append(LPWSTR out, int cch, int length, LPCWSTR text) {
  if (out == NULL || text == NULL) return length;
  while (length < cch - 1 && *text != 0) out[length++] = *text++;
  if (length < cch) out[length] = 0;
  return length;
}

// Appends string `id` of the sheet's string library.
int AppendString(const SheetContext* context, LPWSTR out, int cch, int length, UINT id) {
  WCHAR text[PREVIEW_NAME_CCH];
  if (LoadLocalizedString(context->hStringLib, id, text, PREVIEW_NAME_CCH) == 0) return length;
  return Append(out, cch, length, text);
}

BOOL IsShortMenuClassOne(const ModelInfo* info) {
  return (info->Flags & MODEL_FLAG_SHORT_MENU) != 0 && info->wModelID == 1;
}

// The paper-table entry of a model row, NULL outside the list.
const AllPaperEntry* RowEntry(const ModelInfo* info, LONG row) {
  if (row < 0 || row >= info->PaperCount || row >= ALL_PAPER_ROWS) return NULL;
  LONG tableRow = info->PaperList[row];
  if (tableRow < 0 || tableRow >= ALL_PAPER_ROWS) return NULL;
  return &AllPaperTable[tableRow];
}

// The row whose source-type mask stands for a paper: user-defined papers take the custom size's
// row, user long papers the long paper's.
LONG MaskRow(const ModelInfo* info, SHORT found) {
  if (found == PAPER_ROW_USER) return FindModelPaperIndex(info, PAPER_ID_CUSTOM);
  if (found == PAPER_ROW_USER_LONG) return FindModelPaperIndex(info, PAPER_ID_LONG);
  return found < 0 ? 0 : found;
}

// TRUE when the paper text takes its "document -> output" form.
BOOL PrintsOntoOutput(const SheetContext* context, LONG maskRow) {
  if ((context->pPrivate->FitFlags & kFitToPage) != 0) return TRUE;
  return (GetPaperSourceTypeMask(&context->ModelInfoCopy, maskRow) & kMaskPrintsOntoOutput) != 0;
}

// The name of the document paper in the arrow form: a list paper's name (12 characters), else the
// long name of its row.
int AppendDocumentName(const SheetContext* context, LPWSTR out, int cch, int length, SHORT found, LONG row) {
  const ModelInfo* info = &context->ModelInfoCopy;
  const SHORT paper = context->pdmCurrent->Public.dmPaperSize;
  WCHAR name[PAPER_QUERY_NAME_CCH] = {0};
  if (found == PAPER_ROW_USER) {
    if (QueryUserPaperList(info, PAPER_QUERY_NAME, name, paper, context->hStringLib) != -1)
      length = Append(out, cch, length, name);
    return length;
  }
  if (found == PAPER_ROW_USER_LONG) {
    if (QueryUserLongPaperList(info, PAPER_QUERY_NAME, name, paper) != -1) length = Append(out, cch, length, name);
    return length;
  }
  const AllPaperEntry* entry = RowEntry(info, row);
  if (entry == NULL) return length;
  UINT id = static_cast<UINT>(entry->longNameId);
  if ((info->Flags & MODEL_FLAG_ENV_MODE) != 0) id = SWAP(kEnvLongNameIds, entry->longNameId, id);
  if (IsShortMenuClassOne(info)) id = SWAP(kShortMenuLongNameIds, entry->longNameId, id);
  return AppendString(context, out, cch, length, id);
}

// The name of the output paper (+48) in the arrow form. The summary names a long output paper
// from its list too.
int AppendOutputName(const SheetContext* context, LPWSTR out, int cch, int length, BOOL forSummary) {
  const ModelInfo* info = &context->ModelInfoCopy;
  const SHORT paper = static_cast<SHORT>(context->pPrivate->FitOutputPaper);
  const SHORT found = FindModelPaperIndex(info, paper);
  WCHAR name[PAPER_NAME_CCH] = {0};
  if (found == PAPER_ROW_USER) {
    if (QueryUserPaperList(info, PAPER_QUERY_NAME, name, paper, context->hStringLib) != -1)
      length = Append(out, cch, length, name);
    return length;
  }
  if (found == PAPER_ROW_USER_LONG && forSummary) {
    if (QueryUserLongPaperList(info, PAPER_QUERY_NAME, name, paper) != -1) length = Append(out, cch, length, name);
    return length;
  }
  LONG row = found >= 0 ? found : info->PaperOrder;
  if (row < 0 || row >= info->PaperCount) return length;
  SHORT id = LoadModelPaperName(context->hStringLib, info, row, name, sizeof(name));
  UINT swapped = 0;
  if ((info->Flags & MODEL_FLAG_ENV_MODE) != 0) swapped = SWAP(kEnvPaperLongNames, id, swapped);
  if (IsShortMenuClassOne(info)) swapped = SWAP(kShortMenuPaperLongNames, id, swapped);
  if (swapped != 0) return AppendString(context, out, cch, length, swapped);
  return Append(out, cch, length, name);
}

// The plain name of the document paper: a list paper's display text, else the row's display
// name with the custom size.
int AppendPlainName(const SheetContext* context, LPWSTR out, int cch, int length, SHORT found, LONG row) {
  const ModelInfo* info = &context->ModelInfoCopy;
  const PrivateDevmode* priv = context->pPrivate;
  const SHORT paper = context->pdmCurrent->Public.dmPaperSize;
  if (found == PAPER_ROW_USER_LONG || found == PAPER_ROW_USER) {
    WCHAR text[PAPER_QUERY_TEXT_CCH] = {0};
    SHORT result = found == PAPER_ROW_USER_LONG
                       ? QueryUserLongPaperList(info, PAPER_QUERY_TEXT, text, paper)
                       : QueryUserPaperList(info, PAPER_QUERY_TEXT, text, paper, context->hStringLib);
    // A failed query leaves the text empty.
    if (result == -1) return length;
    return Append(out, cch, length, text);
  }
  WCHAR name[PAPER_DISPLAY_NAME_CCH] = {0};
  SHORT id = FormatModelPaperName(info, row, name, sizeof(name), priv->CustomWidth, priv->CustomLength,
                                  priv->DispType, context->hStringLib);
  UINT swapped = 0;
  if ((info->Flags & MODEL_FLAG_ENV_MODE) != 0) swapped = SWAP(kEnvPaperShortNames, id, swapped);
  if (IsShortMenuClassOne(info)) swapped = SWAP(kShortMenuPaperShortNames, id, swapped);
  if (swapped != 0) return AppendString(context, out, cch, length, swapped);
  return Append(out, cch, length, name);
}

// The scale of fit-to-page: the smaller of the two ratios of output to document paper. A paper
// without extent gives no ratio on its side (100 when neither side has one).
DWORD FitPercentage(const SheetContext* context) {
  const DEVMODEW& pub = context->pdmCurrent->Public;
  const PrivateDevmode* priv = context->pPrivate;
  const DWORD byLength = pub.dmPaperLength != 0
                             ? static_cast<DWORD>(static_cast<WORD>(priv->FitOutputLength)) * 100 /
                                   static_cast<WORD>(pub.dmPaperLength)
                             : 0xFFFFFFFF;
  const DWORD byWidth = pub.dmPaperWidth != 0
                            ? static_cast<DWORD>(static_cast<WORD>(priv->FitOutputWidth)) * 100 /
                                  static_cast<WORD>(pub.dmPaperWidth)
                            : 0xFFFFFFFF;
  DWORD percent = byLength < byWidth ? byLength : byWidth;
  return percent == 0xFFFFFFFF ? 100 : percent;
}

// The paper text; the summary's form leaves out the percentage and names a paper the model does
// not list by the default row instead of the first.
int AppendPaperText(const SheetContext* context, LPWSTR out, int cch, int length, BOOL forSummary) {
  const ModelInfo* info = &context->ModelInfoCopy;
  const SHORT found = FindModelPaperIndex(info, context->pdmCurrent->Public.dmPaperSize);
  LONG row = found;
  if (found == PAPER_ROW_NONE) row = forSummary ? info->PaperOrder : 0;
  const LONG maskRow = found == PAPER_ROW_NONE ? row : MaskRow(info, found);
  if (!PrintsOntoOutput(context, maskRow)) return AppendPlainName(context, out, cch, length, found, row);
  length = AppendDocumentName(context, out, cch, length, found, row);
  length = Append(out, cch, length, PAPER_ARROW);
  length = AppendOutputName(context, out, cch, length, forSummary);
  if (forSummary) return length;
  WCHAR percent[16];
  wsprintfW(percent, TEXT("%d%%"), static_cast<int>(FitPercentage(context)));
  length = Append(out, cch, length, PERCENT_OPEN);
  length = Append(out, cch, length, percent);
  return Append(out, cch, length, PERCENT_CLOSE);
}

UINT CoverSourceName(const ModelInfo* info, SHORT source) {
  if (source == 1) return (info->Flags & MODEL_FLAG_DUPLEX) != 0 ? kSourceOneDuplexName : kSourceOneName;
  if (source >= kPaperTypeFirst && source <= kPaperTypeFirst + 7)
    return kPaperTypeNames + static_cast<UINT>(source - kPaperTypeFirst);
  return SWAP(kCoverSourceNames, source, kCoverOtherSourceName);
}

// The summary's source name; 0 for a paper-type value without a name (520, 526, 527, above 528).
UINT SummarySourceName(const ModelInfo* info, SHORT source) {
  if (source == 1) return (info->Flags & MODEL_FLAG_DUPLEX) != 0 ? kSourceOneDuplexName : kSourceOneName;
  const WORD value = static_cast<WORD>(source);
  if (value < static_cast<WORD>(kPaperTypeFirst)) return SWAP(kSummarySourceNames, source, kSummaryOtherSourceName);
  if ((value >= 512 && value <= 519) || (value >= 521 && value <= 525))
    return kPaperTypeNames + static_cast<UINT>(value - kPaperTypeFirst);
  return SWAP(kSummarySourceNames, source, 0);
}

UINT ColorName(const PrivateDevmode* priv) {
  if (priv->ColorMode == 0) return kColorNameMono;
  return SWAP(kColorKindNames, priv->ColorKind, kColorNameOther);
}

UINT QualityNameOf(const SheetContext* context) {
  const ModelInfo* info = &context->ModelInfoCopy;
  const PrivateDevmode* priv = context->pPrivate;
  SHORT code = priv->QualityCode;
  const int dpi = ResolvePrintQuality(info, &code);
  // A code without a resolution entry has no mode flags (the query answers -1, all bits set).
  SHORT flags = GetQualityModeFlags(info, priv->QualityCode, priv->FineScreen);
  if (flags < 0) flags = 0;
  const BOOL fast600 = (info->Flags & MODEL_FLAG_FAST600) != 0;
  for (const QualityName& q : kQualityNames) {
    if (q.dpi != dpi || (flags & q.flags) != q.flags) continue;
    if (q.needsFast600 && !fast600) continue;
    return q.name;
  }
  return kQualityOtherName;
}

void SetControlText(HWND dialog, int controlId, LPCWSTR text) {
  HWND control = GetDlgItem(dialog, controlId);
  if (control != NULL) SetWindowTextW(control, text);
}

}  // namespace

int BuildPaperSizeText(const SheetContext* context, LPWSTR out, int cch) {
  if (out == NULL || cch <= 0) return 0;
  out[0] = 0;
  if (context == NULL || context->pdmCurrent == NULL) return 0;
  return AppendPaperText(context, out, cch, 0, FALSE);
}

int BuildCoverSourceText(const SheetContext* context, LPWSTR out, int cch) {
  if (out == NULL || cch <= 0) return 0;
  out[0] = 0;
  if (context == NULL || context->pPrivate == NULL || context->pPrivate->CoverPrint == 0) return 0;
  int length = AppendString(context, out, cch, 0, kStringCoverLabel);
  length = Append(out, cch, length, COVER_JOIN);
  return AppendString(context, out, cch, length,
                      CoverSourceName(&context->ModelInfoCopy, context->pPrivate->CoverSource));
}

int BuildSettingsSummary(const SheetContext* context, int lines, LPWSTR out, int cch) {
  if (out == NULL || cch <= 0) return 0;
  out[0] = 0;
  if (context == NULL || context->pdmCurrent == NULL) return 0;
  const ModelInfo* info = &context->ModelInfoCopy;
  const PrivateDevmode* priv = context->pPrivate;
  int length = 0;
  if ((lines & SUMMARY_PAPER_LINES) != 0) {
    length = AppendString(context, out, cch, length, kStringSummaryPaper);
    length = AppendPaperText(context, out, cch, length, TRUE);
    length = Append(out, cch, length, LINE_END);
    length = AppendString(context, out, cch, length, kStringSummarySource);
    const UINT source = SummarySourceName(info, context->pdmCurrent->Public.dmDefaultSource);
    if (source != 0) length = AppendString(context, out, cch, length, source);
    length = Append(out, cch, length, LINE_END);
    length = AppendString(context, out, cch, length, kStringSummaryMedia);
    const SHORT media = FindMediaTypeIndex(info, priv->MediaType);
    length = AppendString(context, out, cch, length, static_cast<UINT>(GetMediaTypeStringId(info, media)));
    length = Append(out, cch, length, LINE_END);
  }
  if ((lines & SUMMARY_COLOR_LINE) != 0) {
    length = AppendString(context, out, cch, length, kStringSummaryColor);
    length = AppendString(context, out, cch, length, ColorName(priv));
    length = Append(out, cch, length, LINE_END);
  }
  if ((lines & SUMMARY_QUALITY_LINE) != 0) {
    length = AppendString(context, out, cch, length, kStringSummaryQuality);
    length = AppendString(context, out, cch, length, QualityNameOf(context));
  }
  return length;
}

void ShowPaperSizeText(HWND dialog, SheetContext* context, int controlId) {
  WCHAR text[PREVIEW_PAPER_TEXT_CCH];
  BuildPaperSizeText(context, text, PREVIEW_PAPER_TEXT_CCH);
  SetControlText(dialog, controlId, text);
}

void ShowCoverSourceText(HWND dialog, SheetContext* context, int controlId) {
  WCHAR text[PREVIEW_PAPER_TEXT_CCH];
  BuildCoverSourceText(context, text, PREVIEW_PAPER_TEXT_CCH);
  SetControlText(dialog, controlId, text);
}

void ShowSettingsSummary(HWND dialog, SheetContext* context, int lines) {
  WCHAR text[PREVIEW_SUMMARY_CCH];
  BuildSettingsSummary(context, lines, text, PREVIEW_SUMMARY_CCH);
  SetControlText(dialog, PREVIEW_SUMMARY_ID, text);
}
