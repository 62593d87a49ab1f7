// The paper sources, paper types and media types of a printer model.
#include "model/source_queries.h"

#include "model/driver_module.h"
#include "model/field_parsers.h"
#include "model/model_record.h"
#include "model/paper_tables.h"
#include "model/resource_library.h"

namespace {

const UINT kUnitTextId = 700;
const int kUnitTextCch = 32;  // 31 characters and the end

WCHAR g_paperUnitText[kUnitTextCch] = TEXT("mm");

int Bounded(SHORT count, int capacity) {
  if (count < 0) return 0;
  return count > capacity ? capacity : count;
}

// The table row a list row names, -1 when the row is outside the list or names no row of the
// table (the lists may come from a cache file).
int ListedRow(const LONG* list, SHORT count, int capacity, int tableRows, LONG row) {
  if (row < 0 || row >= Bounded(count, capacity)) return -1;
  LONG tableRow = list[row];
  return (tableRow < 0 || tableRow >= tableRows) ? -1 : static_cast<int>(tableRow);
}

int SourceRow(const ModelInfo* info, LONG row) {
  if (info == NULL) return -1;
  int tableRow = ListedRow(info->SourceList, info->SourceCount, MODEL_LIST_CAPACITY, PAPER_SOURCE_ROWS, row);
  if (tableRow < 0)
    tableRow = ListedRow(info->SourceList, info->SourceCount, MODEL_LIST_CAPACITY, PAPER_SOURCE_ROWS,
                         info->SourceOrder);
  return tableRow;
}

int PaperTypeRow(const ModelInfo* info, LONG row) {
  if (info == NULL) return -1;
  int tableRow = ListedRow(info->PaperTypeList, info->PaperTypeCount, MODEL_LIST_CAPACITY, PAPER_TYPE_ROWS, row);
  if (tableRow < 0)
    tableRow = ListedRow(info->PaperTypeList, info->PaperTypeCount, MODEL_LIST_CAPACITY, PAPER_TYPE_ROWS,
                         info->PaperTypeOrder);
  return tableRow;
}

const MediaTypeEntry* MediaRow(const ModelInfo* info, LONG row) {
  ModelRecord* record = LookupModelRecordOf(info);
  if (record == NULL) return NULL;
  int tableRow = ListedRow(info->MediaList, info->MediaCount, MODEL_LIST_CAPACITY, MEDIA_TYPE_ROWS, row);
  if (tableRow < 0)
    tableRow = ListedRow(info->MediaList, info->MediaCount, MODEL_LIST_CAPACITY, MEDIA_TYPE_ROWS,
                         info->MediatypeOrder);
  return tableRow < 0 ? NULL : &record->Media[tableRow];
}

void CopyName(const WCHAR* name, LPWSTR out, int outBytes) {
  int cch = outBytes / static_cast<int>(sizeof(WCHAR));
  if (out == NULL || cch <= 0) return;
  WCHAR text[TABLE_NAME_CCH];
  lstrcpynW(text, name, TABLE_NAME_CCH);
  lstrcpynW(out, text, cch);
}

void LoadName(HMODULE library, WORD stringId, WCHAR* name) {
  WCHAR text[TABLE_NAME_CCH];
  text[0] = 0;
  if (LoadLocalizedString(library, stringId, text, TABLE_NAME_CCH) == 0) text[0] = 0;
  lstrcpynW(name, text, TABLE_NAME_CCH);
}

}  // namespace

SHORT FindPaperSourceIndex(const ModelInfo* info, WORD sourceValue) {
  if (info == NULL) return -1;
  for (int row = 0; row < Bounded(info->SourceCount, MODEL_LIST_CAPACITY); row++) {
    int tableRow = ListedRow(info->SourceList, info->SourceCount, MODEL_LIST_CAPACITY, PAPER_SOURCE_ROWS, row);
    if (tableRow >= 0 && PaperSourceTable[tableRow].sourceValue == sourceValue)
      return static_cast<SHORT>(row);
  }
  return -1;
}

SHORT FindPaperTypeIndex(const ModelInfo* info, WORD paperTypeValue) {
  if (info == NULL) return -1;
  for (int row = 0; row < Bounded(info->PaperTypeCount, MODEL_LIST_CAPACITY); row++) {
    int tableRow = ListedRow(info->PaperTypeList, info->PaperTypeCount, MODEL_LIST_CAPACITY, PAPER_TYPE_ROWS, row);
    if (tableRow >= 0 && PaperTypeTable[tableRow].value == paperTypeValue)
      return static_cast<SHORT>(row);
  }
  return -1;
}

WORD GetPaperSourceId(const ModelInfo* info, LONG row) {
  if (row >= SOURCE_ROW_PAPER_TYPE) return GetPaperTypeId(info, row);
  int tableRow = SourceRow(info, row);
  return tableRow < 0 ? 0 : PaperSourceTable[tableRow].sourceValue;
}

WORD GetPaperTypeId(const ModelInfo* info, LONG row) {
  int tableRow = PaperTypeRow(info, row - SOURCE_ROW_PAPER_TYPE);
  return tableRow < 0 ? 0 : PaperTypeTable[tableRow].value;
}

void GetPaperSourceName(const ModelInfo* info, LONG row, LPWSTR out, int outBytes) {
  int tableRow = SourceRow(info, row);
  CopyName(tableRow < 0 ? TEXT("") : PaperSourceTable[tableRow].name, out, outBytes);
}

void GetPaperTypeName(const ModelInfo* info, LONG row, LPWSTR out, int outBytes) {
  int tableRow = PaperTypeRow(info, row);
  CopyName(tableRow < 0 ? TEXT("") : PaperTypeTable[tableRow].name, out, outBytes);
}

void LoadPaperSourceNames(const ModelInfo*) {
  HMODULE library = GetActiveStringLib();
  if (library == NULL) return;
  for (PaperSourceEntry& source : PaperSourceTable) LoadName(library, source.stringId, source.name);
  WCHAR unit[kUnitTextCch];
  if (LoadLocalizedString(library, kUnitTextId, unit, kUnitTextCch) > 0)
    lstrcpynW(g_paperUnitText, unit, kUnitTextCch);
}

void LoadPaperTypeNames(const ModelInfo*) {
  HMODULE library = GetActiveStringLib();
  if (library == NULL) return;
  for (PaperTypeEntry& type : PaperTypeTable) LoadName(library, type.stringId, type.name);
}

LPCWSTR GetPaperUnitText(void) { return g_paperUnitText; }

SHORT FindMediaTypeIndex(const ModelInfo* info, SHORT mediaNumber) {
  ModelRecord* record = LookupModelRecordOf(info);
  if (record == NULL) return -1;
  for (int row = 0; row < Bounded(info->MediaCount, MODEL_LIST_CAPACITY); row++) {
    int tableRow = ListedRow(info->MediaList, info->MediaCount, MODEL_LIST_CAPACITY, MEDIA_TYPE_ROWS, row);
    if (tableRow >= 0 && record->Media[tableRow].mediaNumber == mediaNumber)
      return static_cast<SHORT>(row);
  }
  return -1;
}

SHORT GetMediaTypeNumber(const ModelInfo* info, LONG row) {
  const MediaTypeEntry* media = MediaRow(info, row);
  return media == NULL ? 0 : media->mediaNumber;
}

DWORD GetMediaTypeMask(const ModelInfo* info, LONG row) {
  const MediaTypeEntry* media = MediaRow(info, row);
  return media == NULL ? 0 : media->allowMask;
}

SHORT GetMediaTypeStringId(const ModelInfo* info, LONG row) {
  const MediaTypeEntry* media = MediaRow(info, row);
  return media == NULL ? 0 : media->stringId;
}
