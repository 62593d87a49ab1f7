// The process-wide model table: finding and adding records, loading them and the common data from
// the caches or the description files, and writing the caches.
#include "model/model_table.h"

#include "model/all_paper_table.h"
#include "model/data_file.h"
#include "model/driver_module.h"
#include "model/field_parsers.h"
#include "model/model_cache.h"
#include "model/model_files.h"
#include "model/model_info.h"
#include "model/model_paper_data.h"
#include "model/paper_tables.h"
#include "model/tone_tables.h"
#include "model/user_paper_list.h"
#include "model/validation_code_path.h"

namespace {

// One record and the link to the next one added. Nodes are allocated one by one and never move;
// a node is linked only once it is whole (zeroed), and links are read and written atomically, so
// a lookup on another thread walks a list that only ever grows at its end.
struct ModelTableNode {
  ModelRecord record;
  ModelTableNode* volatile next;
};

// The table header: the common-data flag, the stamps of the common data in memory, the record
// count, then the records in the order they were added.
struct ModelTable {
  DWORD commonDataLoaded;        // 1 once the common data were loaded or rebuilt in this process
  WORD stampInitDataFile2;
  WORD stampInitDataFile3;
  SHORT recordCount;
  ModelTableNode* volatile first;
  ModelTableNode* last;          // only under DriverLock
};

ModelTable* volatile g_table = NULL;
ModelLoadObserver g_observer = NULL;

const WCHAR kSubstSection[] = TEXT("SUBSTTABLE");

// The [VERSION] Ver stamps of the four description files of a model, as they are now.
struct CurrentStamps {
  WORD initDataFile2;
  WORD initDataFile3;
  WORD defaultFile;
  WORD customFile;
};

template <class T>
T* ReadShared(T* volatile* location) {
  return static_cast<T*>(
      InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(location), NULL, NULL));
}

template <class T>
void Publish(T* volatile* location, T* value) {
  InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(location), value);
}

void Notify(ModelLoadEvent event, LPCWSTR modelName) {
  if (g_observer != NULL) g_observer(event, modelName);
}

// The full path of a file KELV.DAT names into path (DATA_FILE_PATH_CCH characters); FALSE, with
// an empty path, when KELV.DAT does not name it (the readers then take the file as missing).
BOOL DataFilePath(LPCWSTR section, LPCWSTR key, LPWSTR path) {
  if (GetDataFileString(section, key, path, DATA_FILE_PATH_CCH, TRUE) != 0) return TRUE;
  path[0] = 0;
  return FALSE;
}

// The cache path made from the name KELV.DAT gives a data file; FALSE when KELV.DAT names none
// or no cache path can be made from the name, and then no cache is read or written for it.
BOOL DataFileCachePath(LPCWSTR section, LPCWSTR key, LPWSTR cachePath) {
  cachePath[0] = 0;
  WCHAR name[DATA_FILE_PATH_CCH];
  if (GetDataFileString(section, key, name, DATA_FILE_PATH_CCH, FALSE) == 0) return FALSE;
  DWORD length = GetCacheFilePath(cachePath, CACHE_FILE_PATH_CCH, name);
  // A name without a full stop or end in reach gives the folder alone: no cache of its own.
  DWORD extension = static_cast<DWORD>(lstrlenW(CACHE_FILE_EXTENSION));
  if (length <= extension || lstrcmpiW(cachePath + length - extension, CACHE_FILE_EXTENSION) != 0) {
    cachePath[0] = 0;
    return FALSE;
  }
  return TRUE;
}

void ReadCurrentStamps(LPCWSTR modelName, CurrentStamps* stamps) {
  WCHAR path[DATA_FILE_PATH_CCH];
  DataFilePath(DATA_FILE_COMMON, DATA_FILE_INIT2, path);
  stamps->initDataFile2 = ReadDataFileVersion(path);
  DataFilePath(DATA_FILE_COMMON, DATA_FILE_INIT3, path);
  stamps->initDataFile3 = ReadDataFileVersion(path);
  DataFilePath(modelName, DATA_FILE_DEFAULT_FILE, path);
  stamps->defaultFile = ReadDataFileVersion(path);
  DataFilePath(modelName, DATA_FILE_CUSTOM_FILE, path);
  stamps->customFile = ReadDataFileVersion(path);
}

// A name LoadModelData can keep: not empty, and short enough for the record's name field.
BOOL FitsRecordName(LPCWSTR modelName) {
  if (modelName == NULL || modelName[0] == 0) return FALSE;
  for (int i = 0; i < MODEL_NAME_CCH; i++) {
    if (modelName[i] == 0) return TRUE;
  }
  return FALSE;
}

ModelTableNode* NewNode() {
  return static_cast<ModelTableNode*>(GlobalAlloc(GPTR, sizeof(ModelTableNode)));
}

// Under DriverLock: the model's record, added zeroed at the end when the model has none yet.
ModelRecord* FindOrAddRecord(LPCWSTR modelName) {
  ModelTable* table = ReadShared(&g_table);
  if (table == NULL) {
    table = static_cast<ModelTable*>(GlobalAlloc(GPTR, sizeof(ModelTable)));
    ModelTableNode* node = NewNode();
    if (table == NULL || node == NULL) {
      if (table != NULL) GlobalFree(table);
      if (node != NULL) GlobalFree(node);
      return NULL;
    }
    table->first = node;
    table->last = node;
    table->recordCount = 1;
    Publish(&g_table, table);
    SetModelRecordLookup(FindModelRecord);
    return &node->record;
  }
  ModelRecord* record = FindModelRecord(modelName);
  if (record != NULL) return record;
  if (table->recordCount >= MODEL_TABLE_MAX_RECORDS) return NULL;
  ModelTableNode* node = NewNode();
  if (node == NULL) return NULL;
  Publish(&table->last->next, node);
  table->last = node;
  table->recordCount++;
  return &node->record;
}

// The common data from the common cache when it matches the current stamps and checks out,
// otherwise from the description files, followed by a new common cache.
void LoadCommonData(ModelTable* table, const CurrentStamps& current, BOOL force,
                    LPCWSTR modelName) {
  WCHAR cachePath[CACHE_FILE_PATH_CCH];
  BOOL cached = DataFileCachePath(DATA_FILE_COMMON, DATA_FILE_INIT1, cachePath);
  if (cached && !force) {
    LPBYTE buffer = NULL;
    HANDLE file = OpenCacheFile(cachePath, COMMON_CACHE_BYTES, &buffer);
    if (file != INVALID_HANDLE_VALUE) {
      const CommonCacheFile* cache = reinterpret_cast<const CommonCacheFile*>(buffer);
      BOOL trusted = cache->stampInitDataFile2 == current.initDataFile2 &&
                     cache->stampInitDataFile3 == current.initDataFile3 &&
                     CheckCommonCacheContents(cache);
      if (trusted) {
        // The row count is not stored and stays as it was.
        CopyMemory(AllPaperTable, cache->paperRows, sizeof(AllPaperTable));
        CopyMemory(ToneTables, cache->toneTables, sizeof(ToneTables));
        table->stampInitDataFile2 = current.initDataFile2;
        table->stampInitDataFile3 = current.initDataFile3;
        table->commonDataLoaded = 1;
      }
      CloseCacheFile(file, buffer);
      if (trusted) {
        Notify(MODEL_LOAD_COMMON_FROM_CACHE, modelName);
        return;
      }
    }
  }

  table->stampInitDataFile2 = current.initDataFile2;
  table->stampInitDataFile3 = current.initDataFile3;
  WCHAR path[DATA_FILE_PATH_CCH];
  if (DataFilePath(DATA_FILE_COMMON, DATA_FILE_INIT1, path)) ReadToneTables(path);
  DataFilePath(DATA_FILE_COMMON, DATA_FILE_INIT2, path);
  ReadAllPaperTable(path);
  ImportUserPaperList();
  ImportUserLongPaperList();
  Notify(MODEL_LOAD_COMMON_REBUILT, modelName);
  if (cached && WriteCommonCache()) Notify(MODEL_LOAD_COMMON_CACHE_WRITTEN, modelName);
  table->commonDataLoaded = 1;
}

// The model's record from its cache when the cache was written for this model from files with
// the current stamps and checks out, otherwise from the description files, followed by a new
// model cache.
void LoadRecord(ModelRecord* record, const CurrentStamps& current, BOOL force, LPCWSTR modelName) {
  WCHAR cachePath[CACHE_FILE_PATH_CCH];
  BOOL cached = DataFileCachePath(modelName, DATA_FILE_DEFAULT_FILE, cachePath);
  if (cached && !force) {
    LPBYTE buffer = NULL;
    HANDLE file = OpenCacheFile(cachePath, MODEL_CACHE_BYTES, &buffer);
    if (file != INVALID_HANDLE_VALUE) {
      const ModelRecord* cachedRecord = &reinterpret_cast<const ModelCacheFile*>(buffer)->record;
      // Models whose DefaultFile has the same name share the cache file: a cache written for
      // another of them is not this model's record, whatever its stamps.
      BOOL trusted =
          cachedRecord->stampInitDataFile2 == current.initDataFile2 &&
          cachedRecord->stampInitDataFile3 == current.initDataFile3 &&
          cachedRecord->stampDefaultFile == current.defaultFile &&
          cachedRecord->stampCustomFile == current.customFile &&
          CheckModelCacheContents(cachedRecord) &&
          CompareNameNoCase(modelName, cachedRecord->Info.ModelName, MODEL_NAME_CCH) &&
          CompareNameNoCase(modelName, cachedRecord->Defaults.ModelName, MODEL_DEFAULTS_NAME_CCH);
      if (trusted) {
        CopyMemory(record, cachedRecord, sizeof(ModelRecord));
        record->valid = 1;
      }
      CloseCacheFile(file, buffer);
      if (trusted) {
        Notify(MODEL_LOAD_RECORD_FROM_CACHE, modelName);
        return;
      }
    }
  }

  record->stampInitDataFile2 = current.initDataFile2;
  record->stampInitDataFile3 = current.initDataFile3;
  record->stampDefaultFile = current.defaultFile;
  record->stampCustomFile = current.customFile;
  record->stampZero[0] = 0;
  record->stampZero[1] = 0;
  RebuildModelRecord(modelName, record);
  Notify(MODEL_LOAD_RECORD_REBUILT, modelName);
  if (cached && WriteModelCache(modelName, record))
    Notify(MODEL_LOAD_RECORD_CACHE_WRITTEN, modelName);
  record->valid = 1;
}

// Rows of [SUBSTTABLE], key decimal r+1 for row r, until the first missing key. Each value is a
// quoted face name, a quoted device font name and a signed number. Later rows keep their contents.
void ReadSubstTable(SubstTableEntry rows[SUBST_TABLE_ROWS], LPCWSTR defaultFile) {
  if (defaultFile == NULL || defaultFile[0] == 0) return;
  WCHAR value[MODEL_VALUE_CCH];
  for (int row = 0; row < SUBST_TABLE_ROWS; row++) {
    WCHAR key[4];
    int number = row + 1;
    int length = 0;
    if (number >= 10) key[length++] = static_cast<WCHAR>(TEXT('0') + number / 10);
    key[length++] = static_cast<WCHAR>(TEXT('0') + number % 10);
    key[length] = 0;
    if (GetPrivateProfileStringW(kSubstSection, key, TEXT(""), value, MODEL_VALUE_CCH,
                                 defaultFile) == 0) {
      break;
    }
    LPWSTR cursor = value;
    lstrcpynW(rows[row].faceName, ParseQuotedText(cursor), SUBST_NAME_CCH);
    SkipFieldComma(cursor);
    lstrcpynW(rows[row].deviceFontName, ParseQuotedText(cursor), SUBST_NAME_CCH);
    SkipFieldComma(cursor);
    rows[row].value = static_cast<SHORT>(ParseSignedNumber(cursor));
  }
}

}  // namespace

BOOL CompareNameNoCase(LPCWSTR name, const WCHAR* field, int fieldCch) {
  if (name == NULL || field == NULL) return FALSE;
  for (int i = 0; i < fieldCch; i++) {
    WCHAR a = name[i];
    WCHAR b = field[i];
    if (a >= TEXT('a') && a <= TEXT('z')) a = static_cast<WCHAR>(a - TEXT('a') + TEXT('A'));
    if (b >= TEXT('a') && b <= TEXT('z')) b = static_cast<WCHAR>(b - TEXT('a') + TEXT('A'));
    if (a != b) return FALSE;
    if (a == 0) return TRUE;
  }
  return FALSE;
}

ModelRecord* FindModelRecord(LPCWSTR modelName) {
  if (modelName == NULL || modelName[0] == 0) return NULL;
  ModelTable* table = ReadShared(&g_table);
  if (table == NULL) return NULL;
  for (ModelTableNode* node = ReadShared(&table->first); node != NULL;
       node = ReadShared(&node->next)) {
    if (CompareNameNoCase(modelName, node->record.Info.ModelName, MODEL_NAME_CCH))
      return &node->record;
  }
  return NULL;
}

ModelDefaults* FindModelDefaults(LPCWSTR modelName) {
  if (modelName == NULL || modelName[0] == 0) return NULL;
  ModelTable* table = ReadShared(&g_table);
  if (table == NULL) return NULL;
  for (ModelTableNode* node = ReadShared(&table->first); node != NULL;
       node = ReadShared(&node->next)) {
    if (CompareNameNoCase(modelName, node->record.Defaults.ModelName, MODEL_DEFAULTS_NAME_CCH))
      return &node->record.Defaults;
  }
  return NULL;
}

int LoadModelData(LPCWSTR modelName, WORD* stamp, BOOL force) {
  if (!FitsRecordName(modelName)) return 0;
  EnterDriverLock();
  int result = 0;
  ModelRecord* record = FindOrAddRecord(modelName);
  if (record != NULL) {
    ModelTable* table = ReadShared(&g_table);
    CurrentStamps current;
    ReadCurrentStamps(modelName, &current);

    // The common data follow the stamps the record was built with, so a new record always
    // loads them once.
    if (table->commonDataLoaded == 0 || record->stampInitDataFile2 != current.initDataFile2 ||
        record->stampInitDataFile3 != current.initDataFile3 || force) {
      LoadCommonData(table, current, force, modelName);
    }
    if (record->valid == 0 || record->stampDefaultFile != current.defaultFile ||
        record->stampCustomFile != current.customFile || force) {
      LoadRecord(record, current, force, modelName);
    }

    if (stamp != NULL) {
      const WORD stamps[4] = {record->stampInitDataFile2, record->stampInitDataFile3,
                              record->stampDefaultFile, record->stampCustomFile};
      for (int i = 0; i < 4; i++) {
        if (stamp[i] != stamps[i]) result = 1;
        stamp[i] = stamps[i];
      }
      stamp[4] = 0;
      stamp[5] = 0;
    }
  }
  LeaveDriverLock();
  return result;
}

void RebuildModelRecord(LPCWSTR modelName, ModelRecord* record) {
  if (record == NULL) return;
  WCHAR defaultFile[DATA_FILE_PATH_CCH];
  WCHAR customFile[DATA_FILE_PATH_CCH];
  DataFilePath(modelName, DATA_FILE_DEFAULT_FILE, defaultFile);
  DataFilePath(modelName, DATA_FILE_CUSTOM_FILE, customFile);

  ReadModelInfo(&record->Info, modelName, defaultFile, customFile);
  ReadModelDefaults(&record->Defaults, &record->Info, modelName, defaultFile,
                    GetModelDefaultsTemplate(), FALSE);
  ReadModelDefaults(&record->Defaults, &record->Info, modelName, customFile, &record->Defaults,
                    TRUE);
  record->SubstCapacity = SUBST_TABLE_ROWS;
  ReadSubstTable(record->Subst, defaultFile);
  ReadPaperSizeLimits(record->Limits, defaultFile, customFile);
  int rows = AllPaperRowCount < 0 ? 0 : AllPaperRowCount;
  ReadSourceTypeMasks(record->SourceTypeMasks, rows, defaultFile, customFile);
  record->MediaCount =
      static_cast<SHORT>(ReadMediaTypeEntries(record->Media, defaultFile, customFile));
  if ((record->Info.Flags & MODEL_FLAG_VAL_CODE) != 0) ImportValCodePath();
}

BOOL WriteCommonCache(void) {
  ModelTable* table = ReadShared(&g_table);
  WCHAR cachePath[CACHE_FILE_PATH_CCH];
  if (table == NULL || !DataFileCachePath(DATA_FILE_COMMON, DATA_FILE_INIT1, cachePath))
    return FALSE;
  CommonCacheFile* cache =
      static_cast<CommonCacheFile*>(GlobalAlloc(GPTR, sizeof(CommonCacheFile)));
  if (cache == NULL) return FALSE;
  cache->size = COMMON_CACHE_BYTES;
  cache->stampInitDataFile2 = table->stampInitDataFile2;
  cache->stampInitDataFile3 = table->stampInitDataFile3;
  CopyMemory(cache->paperRows, AllPaperTable, sizeof(cache->paperRows));
  CopyMemory(cache->toneTables, ToneTables, sizeof(cache->toneTables));
  BOOL written = WriteCacheFile(cachePath, cache, sizeof(CommonCacheFile));
  GlobalFree(cache);
  return written;
}

BOOL WriteModelCache(LPCWSTR modelName, const ModelRecord* record) {
  WCHAR cachePath[CACHE_FILE_PATH_CCH];
  if (record == NULL || !FitsRecordName(modelName) ||
      !DataFileCachePath(modelName, DATA_FILE_DEFAULT_FILE, cachePath)) {
    return FALSE;
  }
  ModelCacheFile* cache = static_cast<ModelCacheFile*>(GlobalAlloc(GPTR, sizeof(ModelCacheFile)));
  if (cache == NULL) return FALSE;
  cache->size = MODEL_CACHE_BYTES;
  CopyMemory(&cache->record, record, sizeof(ModelRecord));
  BOOL written = WriteCacheFile(cachePath, cache, sizeof(ModelCacheFile));
  GlobalFree(cache);
  return written;
}

void FreeModelTable(void) {
  ModelTable* table = static_cast<ModelTable*>(
      InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_table), NULL));
  if (table == NULL) return;
  ModelTableNode* node = table->first;
  while (node != NULL) {
    ModelTableNode* next = node->next;
    GlobalFree(node);
    node = next;
  }
  GlobalFree(table);
}

SHORT GetModelRecordCount(void) {
  ModelTable* table = ReadShared(&g_table);
  return table == NULL ? 0 : table->recordCount;
}

void SetModelLoadObserver(ModelLoadObserver observer) { g_observer = observer; }
