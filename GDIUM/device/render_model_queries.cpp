// The renderer's model queries (see render_model.h). They take no lock and read the renderer's
// table and its copies of the common tables. Rows and list values come from cache files that
// every user can write, so each one is checked before it is used.
#include "device/render_model.h"

#include "model/devmode_model.h"
#include "model/model_queries.h"
#include "model/paper_queries.h"
#include "model/source_queries.h"
#include "model/text_routines.h"

// Printable-area bases of the paper rows, 1/300 inch. Rows 21 and 31 both hold envelope C4 and
// rows 19 and 32 the custom size, as the paper rows of the description files do; the second C4
// row has its own base.
const PaperOffsetEntry PaperOffsetTable[PAPER_OFFSET_ROWS] = {
    {9, 0, 50, 50},   {11, 0, 50, 50},  {70, 0, 50, 50},  {13, 0, 50, 50},  {263, 0, 50, 50},
    {1, 0, 50, 50},   {5, 0, 50, 50},   {14, 0, 50, 50},  {7, 0, 50, 50},   {43, 0, 50, 50},
    {82, 0, 50, 50},  {73, 0, 50, 50},  {74, 0, 50, 50},  {91, 0, 50, 50},  {264, 0, 50, 50},
    {27, 0, 50, 50},  {28, 0, 50, 50},  {20, 0, 50, 50},  {37, 0, 50, 50},  {256, 0, 50, 50},
    {19, 0, 50, 50},  {30, 0, 50, 50},  {266, 0, 50, 50}, {8, 0, 50, 50},   {12, 0, 50, 50},
    {267, 0, 50, 50}, {268, 0, 50, 50}, {3, 0, 50, 50},   {269, 0, 50, 50}, {270, 0, 50, 50},
    {271, 0, 50, 50}, {30, 0, 128, 50}, {256, 0, 50, 50}, {272, 0, 50, 50}, {273, 0, 50, 50},
    {274, 0, 50, 50}, {257, 0, 50, 50}, {258, 0, 50, 50}, {259, 0, 50, 50}, {260, 0, 50, 50},
    {261, 0, 50, 50}, {262, 0, 50, 50}, {275, 0, 50, 50}, {276, 0, 50, 50}, {277, 0, 50, 50},
    {278, 0, 37, 0},  {279, 0, 50, 50}, {280, 0, 50, 50}, {281, 0, 50, 50}, {282, 0, 50, 50},
    // Rows 50-63 hold nothing.
};

DevmodeModelName GetDevmodeModelName(const RenderDevice* device) {
  DevmodeModelName name;
  const WCHAR* field = device->devmode.Private.ModelName;
  constexpr int kNameCch = static_cast<int>(sizeof(name.text) / sizeof(WCHAR));
  CopyBoundedText(name.text, kNameCch, field, kNameCch, FALSE);
  return name;
}

const ModelInfo* QueryDevmodeModelInfo(const RenderDevice* device) {
  const DevmodeModelName name = GetDevmodeModelName(device);
  const ModelInfo* info = QueryModelInfo(name.text);
  return info != nullptr ? info : device->modelInfo;
}

namespace {

// The custom size and the two ids it is sent as.

// Type words the custom size takes on when it is sent as 263 or 264.
constexpr SHORT kCustomFeedTypeWord = 1;
constexpr SHORT kCustomEnvelopeTypeWord = 7;

// Short names that models of class 1 with the short menus show instead.
struct ShortNameSwap {
  SHORT from;
  SHORT to;
};
constexpr ShortNameSwap kShortMenuNames[] = {{300, 346}, {303, 348}, {305, 347}};

// Halftone slots of the capability block per screen kind.
constexpr int kToneSlots = TONE_SLOT_COUNT;

SHORT AsCustomSize(SHORT paperId) {
  return paperId == PAPER_ID_CUSTOM_FEED || paperId == PAPER_ID_CUSTOM_ENVELOPE ? PAPER_ID_CUSTOM : paperId;
}

int ListedCount(const ModelInfo* info) {
  int count = info->PaperCount;
  if (count < 0) return 0;
  return count > ALL_PAPER_ROWS ? ALL_PAPER_ROWS : count;
}

// The paper-table row of list entry i, or NULL when the entry names no row of the table.
const AllPaperEntry* ListedPaper(const ModelInfo* info, int i) {
  LONG row = info->PaperList[i];
  if (row < 0 || row >= ALL_PAPER_ROWS) return NULL;
  return &AllPaperTable[row];
}

// The first listed row with the paper id, or NULL.
const AllPaperEntry* FindListedPaper(const ModelInfo* info, SHORT paperId) {
  const int count = ListedCount(info);
  for (int i = 0; i < count; ++i) {
    const AllPaperEntry* paper = ListedPaper(info, i);
    if (paper != NULL && paper->paperId == paperId) return paper;
  }
  return NULL;
}

}  // namespace

ModelInfo* QueryModelInfo(LPCWSTR modelName) {
  if (modelName == NULL) return NULL;
  ModelRecord* record = FindRenderModelRecord(modelName);
  if (record == NULL || record->valid == 0) return NULL;
  record->Info.InfoType = static_cast<SHORT>(record->Info.InfoType & ~1);
  return &record->Info;
}

const ToneTable* GetToneTable(LPCWSTR modelName, int dpi, WORD selector) {
  ModelRecord* record = FindRenderModelRecord(modelName);
  if (record == NULL) return NULL;
  const ModelInfo& info = record->Info;
  const bool low = dpi <= 300;

  // The screen group: the high byte, with 0 and 0xFD..0xFF standing for groups that depend on the
  // resolution.
  int group;
  switch (selector >> 8) {
    case 0x00: group = low ? 2 : 3; break;
    case 0xFD: group = low ? 1 : 3; break;
    case 0xFE: group = low ? 2 : 4; break;
    case 0xFF: group = low ? 3 : 5; break;
    default: group = selector >> 8; break;
  }
  // Three slots per group: up to 300 dpi, other resolutions, 1200 dpi.
  int slot = low ? 3 * group - 3 : (dpi == 1200 ? 3 * group - 1 : 3 * group - 2);
  // A selector from outside (any high byte) may point past the model's slots.
  if (slot < 0 || slot >= kToneSlots) return NULL;

  const bool line = (selector & 0xFF) == 3;
  const BYTE* numbers = line ? info.LineToneTable : info.MeshToneTable;
  const ToneTableRef* refs = line ? info.LineToneRef : info.MeshToneRef;
  // A slot's table number 1..3 chooses one of the renderer's tone tables; any other number leaves
  // the slot as the block holds it.
  ToneTableRef ref = refs[slot];
  if (numbers[slot] >= 1 && numbers[slot] <= TONE_TABLE_COUNT) ref.tableNumber = numbers[slot];
  return ResolveToneTableRef(&ref);
}

int GetPaperMetrics(LPCWSTR modelName, const ModelInfo* info, SHORT paperId, AllPaperEntry* metrics,
                    PrintableSizeMm* size) {
  const ModelInfo* model = QueryModelInfo(modelName);
  if (model == NULL || info == NULL || metrics == NULL || size == NULL) return 0;
  const AllPaperEntry* paper = FindListedPaper(model, AsCustomSize(paperId));
  if (paper == NULL) return 0;

  ZeroMemory(metrics, sizeof(*metrics));
  metrics->paperId = paper->paperId;
  metrics->shortNameId = paper->shortNameId;
  metrics->typeWord = paper->typeWord;
  metrics->value = paper->value;
  metrics->width = paper->width;
  metrics->length = paper->length;
  metrics->portrait = paper->portrait;
  metrics->landscape = paper->landscape;

  if ((info->Flags & MODEL_FLAG_SHORT_MENU) != 0 && info->wModelID == 1) {
    for (const ShortNameSwap& swap : kShortMenuNames) {
      if (metrics->shortNameId == swap.from) {
        metrics->shortNameId = swap.to;
        break;
      }
    }
  }

  if (paper->paperId == PAPER_ID_CUSTOM) {
    // The custom size is as large as the model allows; the job's own size replaces it later.
    const PaperSizeLimits* limits = GetCustomPaperLimits(info);
    if (limits != NULL) {
      metrics->width = limits->maxWidthDots;
      metrics->length = limits->maxLengthDots;
    }
    metrics->portrait.printableWidth =
        static_cast<SHORT>(metrics->width - 2 * metrics->portrait.marginX);
    metrics->portrait.printableLength =
        static_cast<SHORT>(metrics->length - 2 * metrics->portrait.marginY);
    metrics->landscape = metrics->portrait;
    if (paperId == PAPER_ID_CUSTOM_FEED) {
      metrics->paperId = PAPER_ID_CUSTOM_FEED;
      metrics->typeWord = kCustomFeedTypeWord;
    } else {
      metrics->paperId = PAPER_ID_CUSTOM_ENVELOPE;
      metrics->typeWord = kCustomEnvelopeTypeWord;
    }
  }

  // The size for GDI comes from the row as stored, whatever the custom size became above.
  size->paperId = paper->paperId;
  size->width = static_cast<LONG>(paper->portrait.printableWidth) * 254 / 30;
  size->height = static_cast<LONG>(paper->portrait.printableLength) * 254 / 30;
  return 1;
}

ULONGLONG GetPaperOffsets(LPCWSTR modelName, int orientation, SHORT paperId) {
  const ModelInfo* model = QueryModelInfo(modelName);
  if (model == NULL) return 0;
  const SHORT id = AsCustomSize(paperId);
  LONG x = 0;
  LONG y = 0;
  // Every entry of the list is looked at, also those past the paper count; the last row that
  // matches gives the offsets.
  for (int i = 0; i < ALL_PAPER_ROWS; ++i) {
    const LONG row = model->PaperList[i];
    if (row < 0 || row >= PAPER_OFFSET_ROWS) continue;
    const PaperOffsetEntry& base = PaperOffsetTable[row];
    if (base.paperId == 0 || base.paperId != id) continue;
    const PaperGroup& group = orientation == 1 ? AllPaperTable[row].portrait : AllPaperTable[row].landscape;
    x = group.marginX - base.baseX;
    y = group.marginY - base.baseY;
  }
  return static_cast<ULONGLONG>(static_cast<DWORD>(x)) |
         (static_cast<ULONGLONG>(static_cast<DWORD>(y)) << 32);
}

SHORT FindRenderPaperIndex(const ModelInfo* info, SHORT paperId) {
  return FindDevmodePaperRow(info, paperId, DEVMODE_BUILD_RENDERER);
}

WORD GetRenderSourceValue(const ModelInfo* info, LONG row) { return GetPaperSourceId(info, row); }

WORD GetDefaultSourceValue(const ModelInfo* info) {
  if (info == NULL) return 0;
  if (info->SourceOrder != -1) return GetRenderSourceValue(info, info->SourceOrder);
  LONG row = info->PaperTypeOrder - SOURCE_ROW_PAPER_TYPE;
  if (row < 0 || row >= info->PaperTypeCount) row = info->PaperTypeOrder;
  return GetPaperTypeId(info, row + SOURCE_ROW_PAPER_TYPE);
}

SHORT MapRenderPaperForModel(const ModelInfo* info, SHORT paperId) {
  return MapDevmodePaper(info, paperId, DEVMODE_BUILD_RENDERER);
}

int IsRenderLongPaper(const ModelInfo* info, SHORT paperId) {
  if (info == NULL) return 0;
  const SHORT row = FindRenderPaperIndex(info, paperId);
  if (row < 0) return 0;
  return GetModelPaperFlags(info, row) == PAPER_TYPE_LONG ? 1 : 0;
}
