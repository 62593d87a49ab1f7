// The renderer's model table and its loader (see render_model.h). The renderer only reads the
// caches the printer-interface library writes; a missing or unusable cache leaves the record
// (or the common tables) as they were, and the device creation that needed it fails.
#include "device/render_model.h"

#include "device/renderer_state.h"
#include "model/data_file.h"
#include "model/model_cache.h"
#include "model/model_files.h"
#include "model/model_table.h"

namespace {

// One record of the table. Records are allocated one by one and chained, so that a record never
// moves: queries hand out pointers into them without a lock while a load appends another model.
struct RenderModelNode {
  RenderModelNode* next;
  ModelRecord record;
};

struct RenderModelTable {
  DWORD commonDataLoaded;   // 1 once the paper table and tone tables were read from the cache
  WORD stampInitDataFile2;  // of the common data in memory
  WORD stampInitDataFile3;
  SHORT recordCount;
  RenderModelNode* first;
  RenderModelNode* last;
};

// The four [VERSION] stamps of a model's description files.
struct DataFileStamps {
  WORD initDataFile2;
  WORD initDataFile3;
  WORD defaultFile;
  WORD customFile;
};

RenderModelTable* volatile g_table = nullptr;
RenderModelLoadHook g_loadHook = nullptr;

// A record's model name (a field of MODEL_NAME_CCH units) against a model name: the letters a-z
// without regard to case, the shared model code's comparison.
BOOL SameModelName(const WCHAR* field, LPCWSTR modelName) {
  return CompareNameNoCase(modelName, field, MODEL_NAME_CCH);
}

RenderModelNode* FirstNode(RenderModelTable* table) {
  return static_cast<RenderModelNode*>(
      InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&table->first), NULL, NULL));
}

RenderModelNode* NextNode(RenderModelNode* node) {
  return static_cast<RenderModelNode*>(
      InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&node->next), NULL, NULL));
}

RenderModelTable* CurrentTable() {
  return static_cast<RenderModelTable*>(
      InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_table), NULL, NULL));
}

// The shared capability queries find records through this lookup.
ModelRecord* LookupForQueries(LPCWSTR modelName) { return FindRenderModelRecord(modelName); }

// Adds a zeroed record at the end of the chain; NULL when memory is short (the table is kept as
// it was).
ModelRecord* AppendRecord(RenderModelTable* table) {
  auto* node = static_cast<RenderModelNode*>(GlobalAlloc(GPTR, sizeof(RenderModelNode)));
  if (node == nullptr) return nullptr;
  if (table->last == nullptr)
    InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&table->first), node);
  else
    InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&table->last->next), node);
  table->last = node;
  table->recordCount = static_cast<SHORT>(table->recordCount + 1);
  return &node->record;
}

// A record that no cache has filled (valid word 0, no name), to be used again instead of growing
// the table with another empty record at every load of a model whose cache is unusable.
ModelRecord* FindEmptyRecord(RenderModelTable* table) {
  for (RenderModelNode* node = table->first; node != nullptr; node = node->next) {
    if (node->record.valid == 0 && node->record.Info.ModelName[0] == 0) return &node->record;
  }
  return nullptr;
}

WORD ReadStamp(LPCWSTR section, LPCWSTR key) {
  WCHAR path[DATA_FILE_PATH_CCH];
  if (GetDataFileString(section, key, path, DATA_FILE_PATH_CCH, TRUE) == 0) return 0;
  return ReadDataFileVersion(path);
}

DataFileStamps ReadCurrentStamps(LPCWSTR modelName) {
  DataFileStamps stamps;
  stamps.initDataFile2 = ReadStamp(DATA_FILE_COMMON, DATA_FILE_INIT2);
  stamps.initDataFile3 = ReadStamp(DATA_FILE_COMMON, DATA_FILE_INIT3);
  stamps.defaultFile = ReadStamp(modelName, DATA_FILE_DEFAULT_FILE);
  stamps.customFile = ReadStamp(modelName, DATA_FILE_CUSTOM_FILE);
  return stamps;
}

// The cache named after a file of KELV.DAT, read whole; NULL buffer when it is missing or not of
// the size given.
HANDLE OpenNamedCache(LPCWSTR section, LPCWSTR key, DWORD size, LPBYTE* buffer) {
  *buffer = nullptr;
  WCHAR name[DATA_FILE_VALUE_CCH];
  if (GetDataFileString(section, key, name, DATA_FILE_VALUE_CCH, FALSE) == 0) return INVALID_HANDLE_VALUE;
  WCHAR path[CACHE_FILE_PATH_CCH];
  if (GetCacheFilePath(path, CACHE_FILE_PATH_CCH, name) == 0) return INVALID_HANDLE_VALUE;
  return OpenCacheFile(path, size, buffer);
}

}  // namespace

BOOL ReadCommonCache(void) {
  RenderModelTable* table = CurrentTable();
  if (table == nullptr) return FALSE;
  LPBYTE buffer = nullptr;
  HANDLE file = OpenNamedCache(DATA_FILE_COMMON, DATA_FILE_INIT1, COMMON_CACHE_BYTES, &buffer);
  BOOL read = FALSE;
  if (buffer != nullptr) {
    const auto* cache = reinterpret_cast<const CommonCacheFile*>(buffer);
    // Every user can write the cache: its rows must not lead a reader out of bounds.
    if (CheckCommonCacheContents(cache)) {
      CopyMemory(AllPaperTable, cache->paperRows, sizeof(AllPaperTable));
      CopyMemory(ToneTables, cache->toneTables, sizeof(ToneTables));
      table->stampInitDataFile2 = cache->stampInitDataFile2;
      table->stampInitDataFile3 = cache->stampInitDataFile3;
      table->commonDataLoaded = 1;
      read = TRUE;
    }
  }
  CloseCacheFile(file, buffer);
  return read;
}

BOOL ReadModelCache(LPCWSTR modelName, ModelRecord* record) {
  if (modelName == nullptr || record == nullptr) return FALSE;
  LPBYTE buffer = nullptr;
  HANDLE file = OpenNamedCache(modelName, DATA_FILE_DEFAULT_FILE, MODEL_CACHE_BYTES, &buffer);
  BOOL read = FALSE;
  if (buffer != nullptr) {
    const auto* cache = reinterpret_cast<const ModelCacheFile*>(buffer);
    // Only a sound record of this very model: models that share a DefaultFile share its cache
    // name, and a record written for another model would answer for this one with that model's
    // settings.
    if (CheckModelCacheContents(&cache->record) && SameModelName(cache->record.Info.ModelName, modelName)) {
      CopyMemory(record, &cache->record, sizeof(ModelRecord));
      record->valid = 1;
      read = TRUE;
    }
  }
  CloseCacheFile(file, buffer);
  return read;
}

int LoadRenderModelData(LPCWSTR modelName) {
  if (modelName == nullptr || modelName[0] == 0) return 0;
  LPCRITICAL_SECTION lock = GetRenderLock();
  if (lock != nullptr) EnterCriticalSection(lock);

  // The table and the model's record.
  RenderModelTable* table = CurrentTable();
  if (table == nullptr) {
    table = static_cast<RenderModelTable*>(GlobalAlloc(GPTR, sizeof(RenderModelTable)));
    if (table != nullptr) {
      InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_table), table);
      SetModelRecordLookup(LookupForQueries);
    }
  }
  ModelRecord* record = nullptr;
  if (table != nullptr) {
    record = FindRenderModelRecord(modelName);
    if (record == nullptr) record = FindEmptyRecord(table);
    if (record == nullptr) record = AppendRecord(table);
  }
  if (g_loadHook != nullptr) g_loadHook(modelName);

  if (record != nullptr) {
    // The stamps of the description files now.
    const DataFileStamps stamps = ReadCurrentStamps(modelName);
    // The common data, when none were read or the record was made from other files.
    if (table->commonDataLoaded == 0 || record->stampInitDataFile2 != stamps.initDataFile2 ||
        record->stampInitDataFile3 != stamps.initDataFile3)
      ReadCommonCache();
    // The model's record. A cache with other stamps is taken all the same; the record keeps
    // the cache's stamps, so that the next load reads it again until the caches are rebuilt.
    if (record->valid == 0 || record->stampDefaultFile != stamps.defaultFile ||
        record->stampCustomFile != stamps.customFile)
      ReadModelCache(modelName, record);
  }

  if (lock != nullptr) LeaveCriticalSection(lock);
  return 0;
}

void FreeRenderModelTable(void) {
  RenderModelTable* table = static_cast<RenderModelTable*>(
      InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_table), NULL));
  if (table == nullptr) return;
  SetModelRecordLookup(NULL);
  RenderModelNode* node = table->first;
  while (node != nullptr) {
    RenderModelNode* next = node->next;
    GlobalFree(node);
    node = next;
  }
  GlobalFree(table);
}

ModelRecord* FindRenderModelRecord(LPCWSTR modelName) {
  if (modelName == nullptr || modelName[0] == 0) return nullptr;
  RenderModelTable* table = CurrentTable();
  if (table == nullptr) return nullptr;
  for (RenderModelNode* node = FirstNode(table); node != nullptr; node = NextNode(node)) {
    if (node->record.Info.ModelName[0] != 0 && SameModelName(node->record.Info.ModelName, modelName))
      return &node->record;
  }
  return nullptr;
}

int GetRenderModelCount(void) {
  RenderModelTable* table = CurrentTable();
  return table == nullptr ? 0 : table->recordCount;
}

BOOL IsRenderCommonDataLoaded(void) {
  RenderModelTable* table = CurrentTable();
  return table != nullptr && table->commonDataLoaded != 0;
}

void SetRenderModelLoadHook(RenderModelLoadHook hook) { g_loadHook = hook; }
