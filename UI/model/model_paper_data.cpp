// The per-model paper data of a model record: size limits, paper and media allow masks.
#include "model/model_paper_data.h"

#include "model/field_parsers.h"
#include "model/model_files.h"
#include "model/pattern_parsers.h"
#include "model/text_routines.h"

namespace {

struct SizeLimitKey {
  LPCWSTR key;
  LPCWSTR builtIn;  // max width, length in 0.1 mm and 1/300 inch, then the minimums the same way
};

const SizeLimitKey kSizeLimitKeys[PAPER_SIZE_LIMIT_BLOCKS] = {
    {TEXT("UDDPIChange_Portrait"),
     TEXT(" 3280,  4572,  3874,  5400,   762,  1270,   900,  1500")},
    {TEXT("UDDPIChange_Landscape"),
     TEXT(" 4572,  3280,  5400,  3874,  1270,   762,  1500,   900")},
    {TEXT("UDFreeSize_Portrait"),
     TEXT(" 3280, 12000,  3874, 14173,   762,  1270,   900,  1500")},
    {TEXT("UDFreeSize_Landscape"),
     TEXT("12000,  3280, 14173,  3874,  1270,   762,  1500,   900")},
    {TEXT("UDFinisherSize_Portrait"),
     TEXT(" 2970, 12000,  3508, 14173,  1000,  1480,  1181,  1748")},
    {TEXT("UDFinisherSize_Landscape"),
     TEXT("12000,  2970, 14173,  3508,  1480,  1000,  1748,  1181")},
};

const WCHAR kUserFreeSize[] = TEXT("USERFREESIZE");
const WCHAR kPaperSourceType[] = TEXT("PaperSourceType");
const WCHAR kAllMediatype[] = TEXT("AllMediatype");

DWORD ReadAllowMask(LPCWSTR section, int number, LPWSTR value, LPCWSTR defaultFile,
                    LPCWSTR customFile) {
  WCHAR key[INT_TEXT_CCH];
  IntToText(number, key);
  ReadModelText(section, key, DEFAULT_SOURCE_TYPE_PATTERN, value, MODEL_VALUE_CCH, defaultFile,
                customFile);
  LPWSTR cursor = value;
  return ParseSourceTypePattern(cursor);
}

}  // namespace

void ReadPaperSizeLimits(PaperSizeLimits limits[PAPER_SIZE_LIMIT_BLOCKS], LPCWSTR defaultFile,
                         LPCWSTR customFile) {
  if (limits == NULL) return;
  WCHAR value[MODEL_VALUE_CCH];
  for (int block = 0; block < PAPER_SIZE_LIMIT_BLOCKS; block++) {
    ReadModelText(kUserFreeSize, kSizeLimitKeys[block].key, kSizeLimitKeys[block].builtIn, value,
                  MODEL_VALUE_CCH, defaultFile, customFile);
    LPWSTR cursor = value;
    PaperSizeLimits& to = limits[block];
    SHORT* fields[8] = {&to.maxWidthMm, &to.maxLengthMm, &to.maxWidthDots, &to.maxLengthDots,
                        &to.minWidthMm, &to.minLengthMm, &to.minWidthDots, &to.minLengthDots};
    for (SHORT* field : fields) {
      *field = static_cast<SHORT>(ParseNumber(cursor));
      SkipFieldComma(cursor);
    }
  }
}

void ReadSourceTypeMasks(DWORD masks[ALL_PAPER_ROWS], int rowCount, LPCWSTR defaultFile,
                         LPCWSTR customFile) {
  if (masks == NULL) return;
  if (rowCount > ALL_PAPER_ROWS) rowCount = ALL_PAPER_ROWS;
  WCHAR value[MODEL_VALUE_CCH];
  for (int row = 0; row < rowCount; row++) {
    masks[row] = ReadAllowMask(kPaperSourceType, row + 1, value, defaultFile, customFile);
  }
}

int ReadMediaTypeEntries(MediaTypeEntry entries[MEDIA_TYPE_ROWS], LPCWSTR defaultFile,
                         LPCWSTR customFile) {
  if (entries == NULL) return 0;
  WCHAR value[MODEL_VALUE_CCH];
  int count = 0;
  for (; count < MEDIA_TYPE_TABLE_ROWS && count < MEDIA_TYPE_ROWS; count++) {
    const MediaTypeTableRow& row = MediaTypeTable[count];
    MediaTypeEntry& entry = entries[count];
    entry.mediaNumber = row.mediaNumber;
    entry.stringId = row.stringId;
    entry.allowMask = ReadAllowMask(kAllMediatype, count + 1, value, defaultFile, customFile);
    entry.extra = row.extra;
    entry.reserved0 = 0;
  }
  return count;
}
