// The papers of a printer model.
#include "model/paper_queries.h"

#include "model/driver_module.h"
#include "model/model_record.h"
#include "model/paper_tables.h"
#include "model/resource_library.h"
#include "model/text_routines.h"
#include "model/units.h"
#include "model/user_paper_list.h"

namespace {

const UINT kMillimetreUnitText = 2902;
const UINT kInchUnitText = 2903;
const int kUnitTextCch = 32;  // 31 characters and the end

// Envelope ids of the paper table.
const SHORT kEnvelopeIds[] = {73, 74, 91, 259, 264, 271, 272, 273, 274};

// Papers whose source-type mask has this bit can be used as they are.
const DWORD kUsableMaskBit = 0x100;

int ListCount(const ModelInfo* info) {
  if (info->PaperCount < 0) return 0;
  return info->PaperCount > ALL_PAPER_ROWS ? ALL_PAPER_ROWS : info->PaperCount;
}

// The AllPaperTable row of a list row, -1 when the row is outside the list or the list names no
// row of the table.
int TableRow(const ModelInfo* info, LONG row) {
  if (info == NULL || row < 0 || row >= ListCount(info)) return -1;
  LONG tableRow = info->PaperList[row];
  if (tableRow < 0 || tableRow >= ALL_PAPER_ROWS) return -1;
  return static_cast<int>(tableRow);
}

// The same, with PaperOrder standing in for a row outside the list.
int TableRowOrDefault(const ModelInfo* info, LONG row) {
  int tableRow = TableRow(info, row);
  if (tableRow < 0 && info != NULL) tableRow = TableRow(info, info->PaperOrder);
  return tableRow;
}

void CopyOut(LPWSTR out, int outBytes, LPCWSTR text) {
  int cch = outBytes / static_cast<int>(sizeof(WCHAR));
  if (out == NULL || cch <= 0) return;
  lstrcpynW(out, text, cch);
}

// Replaces "%d" by "%s" in place.
void UseTextConversions(WCHAR* name) {
  for (int i = 0; i < PAPER_NAME_CCH - 1 && name[i] != 0; i++) {
    if (name[i] == TEXT('%') && name[i + 1] == TEXT('d')) name[i + 1] = TEXT('s');
  }
}

// Fills a size format with two texts. The format comes from the description files or from the
// common cache, which every user can write, so it is never handed to a formatter: "%s" takes the
// next text (the first two only), "%%" gives '%', and anything else is copied as it stands.
void FillSizeFormat(const WCHAR* format, LPCWSTR first, LPCWSTR second, WCHAR* out, int cch) {
  LPCWSTR texts[2] = {first, second};
  int used = 0;
  int length = 0;
  for (int i = 0; i < PAPER_NAME_CCH && format[i] != 0 && length < cch - 1; i++) {
    if (format[i] == TEXT('%') && format[i + 1] == TEXT('s')) {
      LPCWSTR text = used < 2 ? texts[used] : TEXT("");
      used++;
      for (int j = 0; text[j] != 0 && length < cch - 1; j++) out[length++] = text[j];
      i++;
    } else if (format[i] == TEXT('%') && format[i + 1] == TEXT('%')) {
      out[length++] = TEXT('%');
      i++;
    } else {
      out[length++] = format[i];
    }
  }
  out[length] = 0;
}

}  // namespace

SHORT FindModelPaperIndex(const ModelInfo* info, SHORT paperId) {
  if (info != NULL) {
    for (int row = 0; row < ListCount(info); row++) {
      int tableRow = TableRow(info, row);
      if (tableRow >= 0 && AllPaperTable[tableRow].paperId == paperId) return static_cast<SHORT>(row);
    }
  }
  if (paperId == 0) return PAPER_ROW_NONE;
  WORD id = 0;
  if (QueryUserPaperList(info, PAPER_QUERY_ALL | PAPER_QUERY_ID, &id, paperId, NULL) != -1)
    return PAPER_ROW_USER;
  if (QueryUserLongPaperList(info, PAPER_QUERY_ALL | PAPER_QUERY_ID, &id, paperId) != -1)
    return PAPER_ROW_USER_LONG;
  return PAPER_ROW_NONE;
}

SHORT GetModelPaperId(const ModelInfo* info, LONG row) {
  int tableRow = TableRow(info, row);
  return tableRow < 0 ? 0 : AllPaperTable[tableRow].paperId;
}

SHORT GetModelPaperFlags(const ModelInfo* info, LONG row) {
  int tableRow = TableRow(info, row);
  return tableRow < 0 ? 0 : AllPaperTable[tableRow].typeWord;
}

DWORD GetPaperSourceTypeMask(const ModelInfo* info, LONG row) {
  ModelRecord* record = LookupModelRecordOf(info);
  if (record == NULL) return 0;
  int tableRow = TableRowOrDefault(info, row);
  return tableRow < 0 ? 0 : record->SourceTypeMasks[tableRow];
}

int GetModelPaperSize(const ModelInfo* info, LONG row, SHORT* width, SHORT* length) {
  SHORT w = 0;
  SHORT l = 0;
  int tableRow = TableRow(info, row);
  if (tableRow >= 0) {
    const AllPaperEntry& paper = AllPaperTable[tableRow];
    if (paper.exactWidth != 0 || paper.exactLength != 0) {
      w = paper.exactWidth;
      l = paper.exactLength;
    } else {
      w = static_cast<SHORT>(DotsToTenthMm(paper.width));
      l = static_cast<SHORT>(DotsToTenthMm(paper.length));
    }
  }
  if (width != NULL) *width = w;
  if (length != NULL) *length = l;
  return tableRow >= 0 ? 1 : 0;
}

int GetPaperPrintableExtent(const ModelInfo* info, LONG row, int orientation, SHORT* width,
                            SHORT* length) {
  SHORT w = 0;
  SHORT l = 0;
  int tableRow = TableRowOrDefault(info, row);
  if (tableRow >= 0) {
    const PaperGroup& group =
        orientation == 1 ? AllPaperTable[tableRow].portrait : AllPaperTable[tableRow].landscape;
    w = group.printableWidth;
    l = group.printableLength;
  }
  if (width != NULL) *width = w;
  if (length != NULL) *length = l;
  return tableRow >= 0 ? 1 : 0;
}

SHORT FormatModelPaperName(const ModelInfo* info, LONG row, LPWSTR out, int outBytes, SHORT width,
                           SHORT length, int inchFlag, HMODULE stringLibrary) {
  CopyOut(out, outBytes, TEXT(""));
  int tableRow = TableRow(info, row);
  if (tableRow < 0) return 0;
  AllPaperEntry& paper = AllPaperTable[tableRow];
  // The table's text may come from a cache: use it only up to its own field.
  paper.name[PAPER_NAME_CCH - 1] = 0;
  if ((paper.typeWord & PAPER_TYPE_NAME_FORMAT) == 0) {
    CopyOut(out, outBytes, paper.name);
    return paper.paperId;
  }

  UseTextConversions(paper.name);
  WCHAR widthText[FIXED_POINT_TEXT_CCH];
  WCHAR lengthText[FIXED_POINT_TEXT_CCH];
  WORD w = static_cast<WORD>(width);
  WORD l = static_cast<WORD>(length);
  if (inchFlag == 0) {
    FormatFixedPoint(widthText, w, 1);
    FormatFixedPoint(lengthText, l, 1);
  } else {
    FormatFixedPoint(widthText, static_cast<DWORD>(TenthMmToHundredthInch(w)), 2);
    FormatFixedPoint(lengthText, static_cast<DWORD>(TenthMmToHundredthInch(l)), 2);
  }
  WCHAR name[PAPER_DISPLAY_NAME_CCH];
  FillSizeFormat(paper.name, widthText, lengthText, name, PAPER_DISPLAY_NAME_CCH);
  WCHAR unit[kUnitTextCch];
  unit[0] = 0;
  if (stringLibrary != NULL &&
      LoadLocalizedString(stringLibrary, inchFlag == 0 ? kMillimetreUnitText : kInchUnitText,
                          unit, kUnitTextCch) > 0) {
    int nameLength = lstrlenW(name);
    lstrcpynW(name + nameLength, unit, PAPER_DISPLAY_NAME_CCH - nameLength);
  }
  CopyOut(out, outBytes, name);
  return paper.paperId;
}

SHORT LoadModelPaperName(HMODULE stringLibrary, const ModelInfo* info, LONG row, LPWSTR out,
                         int outBytes) {
  CopyOut(out, outBytes, TEXT(""));
  int tableRow = TableRow(info, row);
  if (tableRow < 0) return 0;
  const AllPaperEntry& paper = AllPaperTable[tableRow];
  WCHAR name[PAPER_NAME_CCH];
  name[0] = 0;
  if (stringLibrary != NULL && paper.longNameId > 0)
    LoadLocalizedString(stringLibrary, static_cast<UINT>(paper.longNameId), name, PAPER_NAME_CCH);
  CopyOut(out, outBytes, name);
  return paper.paperId;
}

void LoadPaperNames(const ModelInfo*) {
  HMODULE library = GetActiveStringLib();
  if (library == NULL) return;
  int rows = AllPaperRowCount < 0 ? 0 : (AllPaperRowCount > ALL_PAPER_ROWS ? ALL_PAPER_ROWS : AllPaperRowCount);
  for (int row = 0; row < rows; row++) {
    AllPaperEntry& paper = AllPaperTable[row];
    WCHAR name[PAPER_NAME_CCH];
    name[0] = 0;
    if (paper.shortNameId > 0 &&
        LoadLocalizedString(library, static_cast<UINT>(paper.shortNameId), name, PAPER_NAME_CCH) == 0)
      name[0] = 0;
    lstrcpynW(paper.name, name, PAPER_NAME_CCH);
  }
}

int IsEnvelopePaper(const ModelInfo* info, SHORT paperId, int customFlag) {
  for (SHORT id : kEnvelopeIds) {
    if (id == paperId) return 1;
  }
  if (paperId == PAPER_ID_CUSTOM) return customFlag != 0 ? 1 : 0;
  if (paperId >= USER_PAPER_MIN_ID) {
    WORD envelope = 0;
    if (QueryUserPaperList(info, PAPER_QUERY_ENVELOPE, &envelope, paperId, NULL) != -1 &&
        envelope != 0)
      return 1;
  }
  return 0;
}

int IsLongPaper(const ModelInfo* info, SHORT paperId) {
  SHORT row = FindModelPaperIndex(info, paperId);
  if (row == PAPER_ROW_USER_LONG) return 1;
  if (row < 0) return 0;
  return GetModelPaperFlags(info, row) == PAPER_TYPE_LONG ? 1 : 0;
}

SHORT MapPaperForModel(const ModelInfo* info, SHORT paperId) {
  if (info == NULL) return 0;
  SHORT id = paperId;
  // The whole id ranges of the user lists (a long paper may have any id of its range).
  if (id >= LONG_PAPER_MIN_ID && id <= LONG_PAPER_MAX_ID)
    id = PAPER_ID_LONG;
  else if (id >= USER_PAPER_MIN_ID)
    id = PAPER_ID_CUSTOM;
  SHORT row = FindModelPaperIndex(info, id);
  if (row == PAPER_ROW_NONE) {
    row = static_cast<SHORT>(info->PaperOrder);
    id = GetModelPaperId(info, row);
  }
  LONG maskRow = row < 0 ? info->PaperOrder : row;
  if ((GetPaperSourceTypeMask(info, maskRow) & kUsableMaskBit) == 0)
    return GetModelPaperId(info, info->PaperOrder);
  return id;
}
