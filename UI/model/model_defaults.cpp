// Reads the factory defaults of a printer model from one of its description files. The record
// builder reads the DefaultFile over the built-in block, then the CustomFile over that result,
// so that a market's CustomFile only needs the keys it changes.
#include "model/model_defaults.h"

#include "model/capability_file.h"
#include "model/data_file.h"
#include "model/field_parsers.h"
#include "model/model_defaults_keys.h"
#include "model/model_files.h"
#include "model/paper_queries.h"
#include "model/source_queries.h"
#include "model/text_routines.h"
#include "model/units.h"
#include "model/watermark_entries.h"

namespace {

// The paper id of A4, whose length in the paper table (3507 dots) is 296.94 mm truncated.
const SHORT kPaperIdA4 = 9;

// A field of the block at a row's offset, read and written in the row's width.
LONG LoadField(const BYTE* block, const ModelDefaultsKey& row) {
  const BYTE* at = block + row.offset;
  switch (row.kind) {
    case MD_KEY_BYTE: return *at;
    case MD_KEY_UINT16: {
      WORD value;
      CopyMemory(&value, at, sizeof(value));
      return value;
    }
    case MD_KEY_INT32:
    case MD_KEY_INT16_WIDENED: {
      LONG value;
      CopyMemory(&value, at, sizeof(value));
      return value;
    }
    default: {
      SHORT value;
      CopyMemory(&value, at, sizeof(value));
      return value;
    }
  }
}

// Stores the low `width` bytes (1, 2 or 4) of value at offset.
void StoreField(BYTE* block, WORD offset, WORD width, LONG value) {
  if (width == 1) {
    block[offset] = static_cast<BYTE>(value);
  } else if (width == 2) {
    WORD narrow = static_cast<WORD>(value);
    CopyMemory(block + offset, &narrow, sizeof(narrow));
  } else {
    CopyMemory(block + offset, &value, sizeof(value));
  }
}

// Copies a text into a fixed field of cch units: at most cch - 1 characters, then the end, and
// zeros up to the end of the field, so the stored block carries nothing of earlier contents.
// text may be unterminated (a field of a block from a file): no more than cch units are read.
void StoreText(WCHAR* field, int cch, const WCHAR* text) {
  CopyBoundedText(field, cch, text, cch > 0 ? static_cast<SIZE_T>(cch) : 0, TRUE);
}

WCHAR* TextField(BYTE* block, const ModelDefaultsKey& row) {
  return reinterpret_cast<WCHAR*>(block + row.offset);
}

BOOL HasFile(LPCWSTR file) { return file != NULL && file[0] != 0; }

// An integer key of the file, or fallback when the file or the key is missing.
LONG ReadIntKey(LPCWSTR file, const ModelDefaultsKey& row, LONG fallback) {
  if (!HasFile(file)) return fallback;
  return static_cast<LONG>(GetPrivateProfileIntW(row.section, row.key, fallback, file));
}

// A text key of the file into value (MODEL_VALUE_CCH characters); its length, 0 when absent.
DWORD ReadTextKey(LPCWSTR file, const ModelDefaultsKey& row, LPWSTR value) {
  value[0] = 0;
  if (!HasFile(file)) return 0;
  return GetPrivateProfileStringW(row.section, row.key, TEXT(""), value, MODEL_VALUE_CCH, file);
}

// A paper size of the table in 1/300 inch, as 0.1 mm.
SHORT PaperExtent(LONG dots) { return static_cast<SHORT>(DotsToTenthMm(dots)); }

// The paper-table row of a row of the model's active list, or NULL.
const AllPaperEntry* PaperOfRow(const ModelInfo* info, SHORT row) {
  if (row < 0 || row >= info->PaperCount || row >= PAPER_LIST_CAPACITY) return NULL;
  LONG tableRow = info->PaperList[row];
  if (tableRow < 0 || tableRow >= ALL_PAPER_ROWS) return NULL;
  return &AllPaperTable[tableRow];
}

// The default paper: the id of row PaperOrder, and the size of the first row with that id; one
// more dot makes the A4 length 297.0 mm. A model whose PaperOrder names no row of its list gets
// id 0 and size 0 x 0: it has no default paper.
void StoreDefaultPaper(ModelDefaults* work, const ModelInfo* info) {
  SHORT id = GetModelPaperId(info, info->PaperOrder);
  work->DefaultPaperId = id;
  work->DefaultPaperWidth = 0;
  work->DefaultPaperLength = 0;
  const AllPaperEntry* paper = PaperOfRow(info, FindModelPaperIndex(info, id));
  if (id == 0 || paper == NULL) return;
  LONG length = paper->length;
  if (id == kPaperIdA4) length++;
  work->DefaultPaperWidth = PaperExtent(paper->width);
  work->DefaultPaperLength = PaperExtent(length);
}

// The size of the long paper when the model's list has it; 0 x 0 for a model without long paper.
void StoreLongPaper(ModelDefaults* work, const ModelInfo* info) {
  work->LongPaperWidth = 0;
  work->LongPaperLength = 0;
  const AllPaperEntry* paper = PaperOfRow(info, FindModelPaperIndex(info, PAPER_ID_LONG));
  if (paper == NULL) return;
  work->LongPaperWidth = PaperExtent(paper->width);
  work->LongPaperLength = PaperExtent(paper->length);
}

// The preset watermarks of InitDataFile3 go into the per-machine settings file whenever the
// defaults are read, so that a new machine offers them from the start.
void ImportPresetWatermarks(void) {
  WCHAR presetFile[DATA_FILE_PATH_CCH];
  if (GetDataFileString(DATA_FILE_COMMON, DATA_FILE_INIT3, presetFile, DATA_FILE_PATH_CCH,
                        TRUE) == 0) {
    return;
  }
  INT count = static_cast<INT>(
      GetPrivateProfileIntW(WATERMARK_PRESET_SECTION, WATERMARK_PRESET_COUNT, 0, presetFile));
  if (count != 0) ImportWatermarkList(presetFile, count);
}

// One key row.
void ReadKey(BYTE* work, const ModelDefaultsKey& row, LPCWSTR file, const BYTE* base,
             BOOL customPass, LPWSTR value) {
  switch (row.kind) {
    case MD_KEY_INT16:
    case MD_KEY_UINT16:
    case MD_KEY_INT32:
    case MD_KEY_BYTE:
      StoreField(work, row.offset, row.width, ReadIntKey(file, row, LoadField(base, row)));
      break;
    case MD_KEY_JOB_TYPE:
      // Stored jobs are chosen per job, never as a factory default: whatever the file says, the
      // default is a normal print.
      StoreField(work, row.offset, row.width, 0);
      break;
    case MD_KEY_SPOOL_EMF: {
      // The files give "EMF spooling off" (1); the block keeps the driver's own sense, "spool
      // EMF". The CustomFile pass turns the one into the other, whether the value came from the
      // CustomFile or was left by the DefaultFile pass.
      LONG read = ReadIntKey(file, row, LoadField(base, row));
      if (customPass) read = (read == 1) ? 0 : 1;
      StoreField(work, row.offset, row.width, read);
      break;
    }
    case MD_KEY_LOW_BYTE:
      StoreField(work, row.offset, row.width, ReadIntKey(file, row, LoadField(base, row)) & 0xFF);
      break;
    case MD_KEY_INT16_WIDENED: {
      LONG read = ReadIntKey(file, row, LoadField(base, row));
      StoreField(work, row.offset, row.width, static_cast<SHORT>(read));
      break;
    }
    case MD_KEY_NUMBER_TEXT:
      if (ReadTextKey(file, row, value) != 0) {
        LPWSTR cursor = value;
        StoreField(work, row.offset, row.width, static_cast<LONG>(ParseNumber(cursor)));
      } else if (!customPass) {
        CopyMemory(work + row.offset, base + row.offset, row.width);
      }
      break;
    case MD_KEY_QUOTED_TEXT: {
      int cch = row.width / static_cast<int>(sizeof(WCHAR));
      if (ReadTextKey(file, row, value) != 0) {
        LPWSTR cursor = value;
        StoreText(TextField(work, row), cch, ParseQuotedText(cursor));
      } else if (!customPass) {
        StoreText(TextField(work, row), cch, reinterpret_cast<const WCHAR*>(base + row.offset));
      } else {
        // Kept as it is, but still ended inside its field.
        StoreText(TextField(work, row), cch, TextField(work, row));
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

const ModelDefaults* GetModelDefaultsTemplate(void) {
  // Built on first use from the key rows; a function-local static is initialised once even when
  // several threads ask at the same time.
  static const ModelDefaults kTemplate = [] {
    ModelDefaults block;
    ZeroMemory(&block, sizeof(block));
    BYTE* bytes = reinterpret_cast<BYTE*>(&block);
    for (int i = 0; i < ModelDefaultsKeyRows; i++) {
      const ModelDefaultsKey& row = ModelDefaultsKeys[i];
      if (row.key == NULL) continue;
      if (row.kind == MD_KEY_QUOTED_TEXT) {
        StoreText(TextField(bytes, row), row.width / static_cast<int>(sizeof(WCHAR)),
                  row.builtInText);
      } else {
        StoreField(bytes, row.offset, row.width, row.builtIn);
      }
    }
    return block;
  }();
  return &kTemplate;
}

BOOL ReadModelDefaults(ModelDefaults* defaults, const ModelInfo* info, LPCWSTR modelName,
                       LPCWSTR file, const ModelDefaults* base, BOOL customPass) {
  if (defaults == NULL || info == NULL || base == NULL) return FALSE;

  // The block is built in a copy: base may be the block being filled, and every value read
  // through it must be the one the pass started with.
  ModelDefaults work;
  CopyMemory(&work, defaults, sizeof(work));
  BYTE* bytes = reinterpret_cast<BYTE*>(&work);
  const BYTE* baseBytes = reinterpret_cast<const BYTE*>(base);
  WCHAR value[MODEL_VALUE_CCH];

  for (int i = 0; i < ModelDefaultsKeyRows; i++) {
    const ModelDefaultsKey& row = ModelDefaultsKeys[i];
    switch (row.kind) {
      case MD_STEP_MODEL_NAME:
        StoreText(work.ModelName, MODEL_DEFAULTS_NAME_CCH, modelName);
        break;
      case MD_STEP_DEFAULT_PAPER:
        StoreDefaultPaper(&work, info);
        break;
      case MD_STEP_COVER_SOURCE:
        work.CoverSource = static_cast<SHORT>(GetPaperSourceId(info, work.UDSource_Cover));
        break;
      case MD_STEP_WATERMARKS:
        ImportPresetWatermarks();
        break;
      case MD_STEP_COMPRESSION: {
        // Bits 0-7: the job compression method; bits 8-15: its level.
        int compression = GetCapCompression(modelName);
        work.CompressionMethod = static_cast<SHORT>(compression & 0xFF);
        work.CompressionLevel = static_cast<SHORT>((compression >> 8) & 0xFF);
        break;
      }
      case MD_STEP_LONG_PAPER:
        StoreLongPaper(&work, info);
        break;
      case MD_STEP_BASE_COPY:
        CopyMemory(bytes + row.offset, baseBytes + row.offset, row.width);
        break;
      case MD_STEP_BASE_TEXT:
        StoreText(TextField(bytes, row), row.width / static_cast<int>(sizeof(WCHAR)),
                  reinterpret_cast<const WCHAR*>(baseBytes + row.offset));
        break;
      case MD_STEP_ZERO:
        ZeroMemory(bytes + row.offset, row.width);
        break;
      default:
        ReadKey(bytes, row, file, baseBytes, customPass, value);
        break;
    }
  }

  CopyMemory(defaults, &work, sizeof(work));
  return TRUE;
}
