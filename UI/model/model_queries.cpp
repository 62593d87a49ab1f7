// The capability block, custom-size limits, long-paper page length and print qualities.
#include "model/model_queries.h"

#include "model/model_record.h"

namespace {

const int kDefaultDpi = 600;
const int kLowestCode = -4;
const int kHighestCode = -1;

// Base page lengths of the long-paper types, and the part the resolution takes off them.
const LONG kLongPaperBase[] = {3316, 11408, 19600, 35984};
const LONG kResidentFontAllowance = 180;

BOOL IsCode(int value) { return value >= kLowestCode && value <= kHighestCode; }

// The resolution row of a code, NULL when the model lacks the code. An entry that is no row of
// the table (the block may come from a cache file) counts as missing.
const ResolutionEntry* CodeRow(const ModelInfo* info, int code) {
  if (info == NULL || !IsCode(code)) return NULL;
  SHORT entry = info->QualityType[code - kLowestCode];
  if (entry < 0 || entry >= RESOLUTION_ROWS) return NULL;
  return &ResolutionTable[entry];
}

BOOL IsPlainDpi(int value) { return value == 300 || value == 600 || value == 1200; }

}  // namespace

ModelInfo* GetModelInfo(LPCWSTR modelName) {
  ModelRecord* record = LookupModelRecord(modelName);
  if (record == NULL) return NULL;
  ModelInfo* info = &record->Info;
  info->InfoType = static_cast<SHORT>(info->InfoType & ~1);
  SelectActivePaperList(info);
  return info;
}

PRINTER_INFO_2W* GetPrinterInfo2(HANDLE hPrinter) {
  if (hPrinter == NULL) return NULL;
  DWORD needed = 0;
  if (GetPrinterW(hPrinter, 2, NULL, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(PRINTER_INFO_2W))
    return NULL;
  LPBYTE block = static_cast<LPBYTE>(GlobalAlloc(GPTR, needed));
  if (block == NULL) return NULL;
  DWORD second = 0;
  if (!GetPrinterW(hPrinter, 2, block, needed, &second)) {
    GlobalFree(block);
    return NULL;
  }
  return reinterpret_cast<PRINTER_INFO_2W*>(block);
}

const PaperSizeLimits* GetCustomPaperLimits(const ModelInfo* info) {
  ModelRecord* record = LookupModelRecordOf(info);
  if (record == NULL) return NULL;
  if ((info->Flags & MODEL_FLAG_A3_PRINTER) != 0 && (info->FinisherType & FINISHER_INSTALLED) != 0)
    return &record->Limits[LIMITS_FINISHER_PORTRAIT];
  return &record->Limits[LIMITS_FREE_SIZE_PORTRAIT];
}

LONG GetMaxPageLength(const ModelInfo* info, int longPaperType, int dpi) {
  LONG length = kLongPaperBase[0];
  if (longPaperType >= 0 && longPaperType < static_cast<int>(sizeof(kLongPaperBase) / sizeof(LONG)))
    length = kLongPaperBase[longPaperType];
  if (dpi == 300)
    length -= 160;
  else if (dpi == 600)
    length -= 320;
  else
    length -= 480;
  if (info == NULL || (info->Flags & MODEL_FLAG_RESIDENT_FONT) == 0) length += kResidentFontAllowance;
  return length;
}

SHORT GetModelDefaultResolution(const ModelInfo* info) {
  ModelRecord* record = LookupModelRecordOf(info);
  if (record == NULL) return kDefaultDpi;
  SHORT quality = record->Defaults.UDPrintQuality;
  if (IsCode(quality) || IsPlainDpi(quality)) return quality;
  if (quality < kLowestCode) return -3;
  return kDefaultDpi;
}

int ResolvePrintQuality(const ModelInfo* info, SHORT* quality) {
  if (quality == NULL) return kDefaultDpi;
  int value = *quality;
  if (IsCode(value)) {
    // A missing code falls back to the next lower one, and the caller's code follows it down.
    for (int code = value; code >= kLowestCode; code--) {
      const ResolutionEntry* row = CodeRow(info, code);
      if (row != NULL) return row->dpi;
      if (code > kLowestCode) *quality = static_cast<SHORT>(code - 1);
    }
    return kDefaultDpi;
  }
  if (IsPlainDpi(value)) {
    for (int code = kLowestCode; code <= kHighestCode; code++) {
      const ResolutionEntry* row = CodeRow(info, code);
      if (row == NULL) break;
      if (row->dpi == value) return value;
    }
  }
  return kDefaultDpi;
}

SHORT FindQualityCode(const ModelInfo* info, int dpi) {
  for (int code = kLowestCode; code <= kHighestCode; code++) {
    SHORT probe = static_cast<SHORT>(code);
    if (ResolvePrintQuality(info, &probe) == dpi) return static_cast<SHORT>(code);
  }
  return -1;
}

int IsQualityAvailable(const ModelInfo* info, int value) {
  if (value < 0) return CodeRow(info, value) != NULL ? 1 : 0;
  for (int code = kLowestCode; code <= kHighestCode; code++) {
    SHORT probe = static_cast<SHORT>(code);
    if (ResolvePrintQuality(info, &probe) == value) return 1;
  }
  return 0;
}

SHORT GetQualityModeFlags(const ModelInfo* info, int code, int trueFlag) {
  const ResolutionEntry* row = CodeRow(info, code);
  if (row == NULL) return -1;
  if (code == -3 && (info->Flags & MODEL_FLAG_TRUE1200) != 0 && trueFlag != 0) return 32;
  return row->modeFlags;
}
