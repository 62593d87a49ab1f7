// Builds the capability block of a printer model from [PRINTERINFO] and [DITHER] of its
// DefaultFile and CustomFile.
#include "model/model_info.h"

#include "model/field_parsers.h"
#include "model/letter_country.h"
#include "model/model_files.h"
#include "model/model_flags.h"
#include "model/pattern_parsers.h"

namespace {

const WCHAR kPrinterInfo[] = TEXT("PRINTERINFO");
const WCHAR kDither[] = TEXT("DITHER");

// Built-in texts of the keys a model's files may leave out.
const WCHAR kDefaultPaperSize[] =
    TEXT("23, 0, 1, 2,24, 3, 5, 6,26, 7, 8,27,28,22,25,9,10,11,12,13,30,15,31,16,20,17,18,19");
const WCHAR kDefaultSource[] = TEXT("0,1,2,3,4,5,7");
const WCHAR kDefaultMediaType[] = TEXT("13,4,3,0,1,2,9,11,12,5,6,7,8");
const WCHAR kDefaultToneEntries[] = TEXT("3,3,2,3,3,2,3,3,2,3,3,2,3,3,2");
const WCHAR kDefaultAvailableMemory[] = TEXT("3696");
const WCHAR kDefaultFinisherType[] = TEXT("PUNCH.2____ + TRAY.___45");
const WCHAR kDefaultQualityType[] = TEXT("3,2,1,0");
const WCHAR kDefaultIntrayType[] = TEXT("TRAY.________");
const WCHAR kDefaultLocation[] = TEXT("COM");

struct LocationName {
  LPCWSTR name;
  SHORT code;
};

const LocationName kLocations[] = {
    {TEXT("COM"), MODEL_LOCATION_COM}, {TEXT("JPN"), MODEL_LOCATION_JPN},
    {TEXT("ENU"), MODEL_LOCATION_ENU}, {TEXT("ENG"), MODEL_LOCATION_ENG},
    {TEXT("AOS"), MODEL_LOCATION_AOS},
};

// The files of the model being read, and the buffer every value goes through.
struct ModelFileSet {
  LPCWSTR defaultFile;
  LPCWSTR customFile;
  WCHAR value[MODEL_VALUE_CCH];

  INT Int(LPCWSTR section, LPCWSTR key, INT builtIn) {
    return ReadModelInt(section, key, builtIn, defaultFile, customFile);
  }
  // Reads a text key and returns a cursor at its start.
  LPWSTR Text(LPCWSTR section, LPCWSTR key, LPCWSTR builtIn) {
    ReadModelText(section, key, builtIn, value, MODEL_VALUE_CCH, defaultFile, customFile);
    return value;
  }
};

// A list key of [PRINTERINFO] into a list of the block; emptyIsNone makes an empty text an empty
// list instead of one row 0 (the paper-type list: most models have no paper types).
void ReadList(ModelFileSet& files, LPCWSTR key, LPCWSTR builtIn, LONG* list, int capacity,
              SHORT* count, BOOL emptyIsNone) {
  LPWSTR cursor = files.Text(kPrinterInfo, key, builtIn);
  if (emptyIsNone && *cursor == 0) {
    *count = 0;
    return;
  }
  *count = static_cast<SHORT>(ReadNumberList(cursor, list, capacity));
}

// Tone-table numbers of the halftone slots; a slot whose number is 1, 2 or 3 refers to that
// table, any other number leaves the slot as it was.
void ReadToneSlots(ModelFileSet& files, LPCWSTR key, BYTE* numbers, ToneTableRef* refs) {
  LPWSTR cursor = files.Text(kDither, key, kDefaultToneEntries);
  LONG fields[TONE_SLOT_COUNT];
  int count = ReadNumberList(cursor, fields, TONE_SLOT_COUNT);
  for (int slot = 0; slot < count; slot++) {
    numbers[slot] = static_cast<BYTE>(fields[slot]);
    if (numbers[slot] >= 1 && numbers[slot] <= TONE_TABLE_COUNT) {
      refs[slot].tableNumber = numbers[slot];
    }
  }
}

SHORT LocationCode(LPCWSTR text) {
  for (const LocationName& location : kLocations) {
    if (lstrcmpW(text, location.name) == 0) return location.code;
  }
  return MODEL_LOCATION_COM;
}

}  // namespace

void SelectActivePaperList(ModelInfo* info) {
  if (info == NULL || (info->Flags & MODEL_FLAG_JAPAN) != 0) return;
  if (IsLetterCountry()) {
    for (int i = 0; i < PAPER_LIST_CAPACITY; i++) info->PaperList[i] = info->PaperListInch[i];
    info->PaperCount = info->PaperCountInch;
    info->PaperOrder = info->PaperOrderInch;
    info->PaperListExtra = info->PaperListExtraInch;
  } else {
    for (int i = 0; i < PAPER_LIST_CAPACITY; i++) info->PaperList[i] = info->PaperListMm[i];
    info->PaperCount = info->PaperCountMm;
    info->PaperOrder = info->PaperOrderMm;
    info->PaperListExtra = info->PaperListExtraMm;
  }
}

void ReadModelInfo(ModelInfo* info, LPCWSTR modelName, LPCWSTR defaultFile, LPCWSTR customFile) {
  if (info == NULL) return;
  ModelFileSet files;
  files.defaultFile = defaultFile;
  files.customFile = customFile;

  // Identity and flags.
  info->InfoType = static_cast<SHORT>(files.Int(kPrinterInfo, TEXT("InfoType"), 0));
  info->ModelName[0] = 0;
  if (modelName != NULL) lstrcpynW(info->ModelName, modelName, MODEL_NAME_CCH);
  info->Flags = ReadModelFlags(defaultFile, customFile);
  info->iLogoBmpID = files.Int(kPrinterInfo, TEXT("iLogoBmpID"), 1);
  info->PaperOrder = files.Int(kPrinterInfo, TEXT("PaperOrder"), 1);

  // The paper lists: the one list, then the inch and the millimetre groups.
  ReadList(files, TEXT("PaperSize"), kDefaultPaperSize, info->PaperList, PAPER_LIST_CAPACITY,
           &info->PaperCount, FALSE);
  info->PaperOrderInch = files.Int(kPrinterInfo, TEXT("PaperOrder_inch"), 0);
  ReadList(files, TEXT("PaperSize_inch"), NULL, info->PaperListInch, PAPER_LIST_CAPACITY,
           &info->PaperCountInch, FALSE);
  info->PaperOrderMm = files.Int(kPrinterInfo, TEXT("PaperOrder_mm"), 0);
  ReadList(files, TEXT("PaperSize_mm"), NULL, info->PaperListMm, PAPER_LIST_CAPACITY,
           &info->PaperCountMm, FALSE);
  for (BYTE& b : info->reserved944) b = 0;

  // Sources, paper types and media.
  info->SourceOrder = files.Int(kPrinterInfo, TEXT("SourceOrder"), 0);
  ReadList(files, TEXT("Source"), kDefaultSource, info->SourceList, MODEL_LIST_CAPACITY,
           &info->SourceCount, FALSE);
  info->PaperTypeOrder = files.Int(kPrinterInfo, TEXT("PaperTypeOrder"), 0);
  ReadList(files, TEXT("PaperType"), NULL, info->PaperTypeList, MODEL_LIST_CAPACITY,
           &info->PaperTypeCount, TRUE);
  info->MediatypeOrder = files.Int(kPrinterInfo, TEXT("MediatypeOrder"), 0);
  ReadList(files, TEXT("MediaType"), kDefaultMediaType, info->MediaList, MODEL_LIST_CAPACITY,
           &info->MediaCount, FALSE);

  // Tone tables of the halftone slots.
  ReadToneSlots(files, TEXT("UDlpgrayEntryMesh"), info->MeshToneTable, info->MeshToneRef);
  ReadToneSlots(files, TEXT("UDlpgrayEntryLine"), info->LineToneTable, info->LineToneRef);

  // Memory, speed and model class.
  LPWSTR cursor = files.Text(kPrinterInfo, TEXT("dwDefAvlMemory"), kDefaultAvailableMemory);
  info->dwDefAvlMemory = ParseNumber(cursor);
  info->wPPM = static_cast<SHORT>(files.Int(kPrinterInfo, TEXT("wPPM"), 30));
  info->wModelID = static_cast<SHORT>(files.Int(kPrinterInfo, TEXT("wModelID"), 1));

  cursor = files.Text(kPrinterInfo, TEXT("wFinisherType"), kDefaultFinisherType);
  info->FinisherType = static_cast<WORD>(ParseFinisherPattern(cursor));

  // Resolution rows of the quality codes -4..-1; fewer fields leave the later entries alone.
  cursor = files.Text(kPrinterInfo, TEXT("QualityType"), kDefaultQualityType);
  LONG qualities[QUALITY_CODE_COUNT];
  int qualityCount = ReadSignedNumberList(cursor, qualities, QUALITY_CODE_COUNT);
  for (int i = 0; i < qualityCount; i++) info->QualityType[i] = static_cast<SHORT>(qualities[i]);

  info->Measure = static_cast<SHORT>(files.Int(kPrinterInfo, TEXT("Measure"), 0));

  cursor = files.Text(kPrinterInfo, TEXT("IntrayType"), kDefaultIntrayType);
  info->IntrayType = ParseIntrayPattern(cursor);

  info->Location = LocationCode(files.Text(kPrinterInfo, TEXT("Location"), kDefaultLocation));
  info->UiResHighOnly = static_cast<SHORT>(files.Int(kPrinterInfo, TEXT("UiResHighOnly"), 0));

  SelectActivePaperList(info);
}
