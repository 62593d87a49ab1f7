// The shared paper table, read from [AllPaper] of InitDataFile2.
#include "model/all_paper_table.h"

#include "model/field_parsers.h"
#include "model/model_files.h"
#include "model/text_routines.h"

namespace {

const WCHAR kAllPaperSection[] = TEXT("AllPaper");

// Reads the key `base` followed by the decimal n; returns the length of the value.
DWORD ReadNumberedKey(LPCWSTR path, LPCWSTR base, int n, LPWSTR value) {
  WCHAR key[32];
  lstrcpynW(key, base, 20);
  int length = lstrlenW(key);
  IntToText(n, key + length);
  return GetPrivateProfileStringW(kAllPaperSection, key, TEXT(""), value, MODEL_VALUE_CCH, path);
}

// Five number fields, then a quoted text whose first dataLength bytes (at most 8, none for a
// negative length) are the group's data. The bytes are taken from the text's 16-bit units, low
// byte first as the cache stores them; a text shorter than the length gives zero bytes after its
// end instead of whatever followed it in the buffer.
void ParsePaperGroup(PaperGroup* group, LPWSTR cursor) {
  SHORT* fields[5] = {&group->printableWidth, &group->printableLength, &group->marginX,
                      &group->marginY, &group->dataLength};
  for (SHORT* field : fields) {
    *field = static_cast<SHORT>(ParseNumber(cursor));
    SkipFieldComma(cursor);
  }
  LPWSTR text = ParseQuotedText(cursor);
  int bytes = group->dataLength;
  if (bytes < 0) bytes = 0;
  if (bytes > PAPER_GROUP_DATA_BYTES) bytes = PAPER_GROUP_DATA_BYTES;
  BOOL ended = FALSE;
  for (int i = 0; i < bytes; i++) {
    WCHAR unit = ended ? 0 : text[i / 2];
    if (unit == 0 && (i % 2) == 0) ended = TRUE;
    group->data[i] = static_cast<BYTE>((i % 2) == 0 ? (unit & 0xFF) : (unit >> 8));
  }
}

}  // namespace

void ParseAllPaperRow(AllPaperEntry* row, LPWSTR paper, LPWSTR portrait, LPWSTR landscape,
                      LPWSTR exactSize) {
  LPWSTR cursor = paper;
  row->paperId = static_cast<SHORT>(ParseNumber(cursor));
  SkipFieldComma(cursor);
  LPWSTR name = ParseQuotedText(cursor);
  lstrcpynW(row->name, name, PAPER_NAME_CCH);
  SkipFieldComma(cursor);
  row->typeWord = static_cast<SHORT>(ParseNumber(cursor));
  SkipFieldComma(cursor);
  row->value = static_cast<LONG>(ParseNumber(cursor));
  SkipFieldComma(cursor);
  row->width = static_cast<SHORT>(ParseNumber(cursor));
  SkipFieldComma(cursor);
  row->length = static_cast<SHORT>(ParseNumber(cursor));

  const PaperNameIds* ids = LookupPaperNameIds(row->paperId);
  row->shortNameId = ids->shortNameId;
  row->longNameId = ids->longNameId;

  if (portrait != NULL && portrait[0] != 0) ParsePaperGroup(&row->portrait, portrait);
  if (landscape != NULL && landscape[0] != 0) ParsePaperGroup(&row->landscape, landscape);
  row->exactWidth = 0;
  row->exactLength = 0;
  if (exactSize != NULL && exactSize[0] != 0) {
    cursor = exactSize;
    row->exactWidth = static_cast<SHORT>(ParseNumber(cursor));
    SkipFieldComma(cursor);
    row->exactLength = static_cast<SHORT>(ParseNumber(cursor));
  }
}

int ReadAllPaperTable(LPCWSTR initDataFile2) {
  for (AllPaperEntry& row : AllPaperTable) {
    BYTE* bytes = reinterpret_cast<BYTE*>(&row);
    for (SIZE_T i = 0; i < sizeof(row); i++) bytes[i] = 0;
  }
  int rows = 0;
  if (initDataFile2 != NULL && initDataFile2[0] != 0) {
    WCHAR paper[MODEL_VALUE_CCH];
    WCHAR portrait[MODEL_VALUE_CCH];
    WCHAR landscape[MODEL_VALUE_CCH];
    WCHAR exactSize[MODEL_VALUE_CCH];
    for (int n = 1; n <= ALL_PAPER_ROWS; n++) {
      if (ReadNumberedKey(initDataFile2, TEXT("AllPaper"), n, paper) == 0) break;
      ReadNumberedKey(initDataFile2, TEXT("AllPaper_port"), n, portrait);
      ReadNumberedKey(initDataFile2, TEXT("AllPaper_land"), n, landscape);
      ReadNumberedKey(initDataFile2, TEXT("AllPaper_mmSize"), n, exactSize);
      ParseAllPaperRow(&AllPaperTable[n - 1], paper, portrait, landscape, exactSize);
      rows++;
    }
  }
  AllPaperRowCount = rows;
  return rows;
}
