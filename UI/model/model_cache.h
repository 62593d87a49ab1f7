// The cache files of the model table: the common cache (the paper table and the three tone tables,
// named after InitDataFile1) and one model cache per DefaultFile (the whole model record). Both lie
// in the machine-wide application-data folder below DRIVER_DATA_SUBFOLDER, where every user of the
// machine can write, so a cache is trusted only when its size, its stamps and every count, length
// and text of its contents check out; anything else is rebuilt from the description files. New
// caches are written to a temporary file beside the cache and then renamed over it, so that a
// reader in another process sees either the old file or the new one, never half of one.
//
// Both layouts are stored formats, read by both libraries: sizes and offsets are pinned below.
#pragma once

#include <windows.h>

#include "model/model_record.h"
#include "model/paper_tables.h"

#define CACHE_FILE_EXTENSION      TEXT(".cah")
#define COMMON_CACHE_BYTES        13332
#define MODEL_CACHE_BYTES         18396
// The longest data-file name a cache name is made from (255 characters before its full stop).
#define CACHE_NAME_SCAN_CCH       256
// A cache path: the folder, a backslash, up to 255 characters of name and ".cah".
#define CACHE_FILE_PATH_CCH       (MAX_PATH + 280)

// The common cache: the stamps of InitDataFile2 and InitDataFile3 it was built from, the 64 rows
// of the paper table (the row count is not stored) and tone tables 1, 2 and 3.
typedef struct CommonCacheFile {
  DWORD size;                                    // COMMON_CACHE_BYTES
  WORD stampInitDataFile2;
  WORD stampInitDataFile3;
  AllPaperEntry paperRows[ALL_PAPER_ROWS];
  ToneTable toneTables[TONE_TABLE_COUNT];
} CommonCacheFile;

static_assert(sizeof(CommonCacheFile) == COMMON_CACHE_BYTES, "CommonCacheFile is 13332 bytes");
static_assert(offsetof(CommonCacheFile, stampInitDataFile2) == 4, "CommonCacheFile layout");
static_assert(offsetof(CommonCacheFile, stampInitDataFile3) == 6, "CommonCacheFile layout");
static_assert(offsetof(CommonCacheFile, paperRows) == 8, "CommonCacheFile layout");
static_assert(offsetof(CommonCacheFile, toneTables) == 11784, "CommonCacheFile layout");
static_assert(offsetof(CommonCacheFile, toneTables) + sizeof(ToneTable) == 12300,
              "CommonCacheFile layout");
static_assert(offsetof(CommonCacheFile, toneTables) + 2 * sizeof(ToneTable) == 12816,
              "CommonCacheFile layout");

// A model cache: its size, then the model record whole (its stamps at file offsets 8 to 14).
typedef struct ModelCacheFile {
  DWORD size;                                    // MODEL_CACHE_BYTES
  ModelRecord record;
} ModelCacheFile;

static_assert(sizeof(ModelCacheFile) == MODEL_CACHE_BYTES, "ModelCacheFile is 18396 bytes");
static_assert(offsetof(ModelCacheFile, record) == 4, "ModelCacheFile layout");
static_assert(offsetof(ModelCacheFile, record) + offsetof(ModelRecord, stampInitDataFile2) == 8,
              "ModelCacheFile layout");

// The path of the cache made from a data file of KELV.DAT, as KELV.DAT gives its name: the
// machine-wide application-data folder, DRIVER_DATA_SUBFOLDER, a backslash, the name up to its
// first full stop and ".cah". When neither a full stop nor the end of the name comes within
// CACHE_NAME_SCAN_CCH characters, path holds the folder alone. The caller's name is left as it
// is. Returns the length of path (cchPath characters, normally CACHE_FILE_PATH_CCH); 0, with an
// empty path, when the folder is unknown or the result does not fit.
DWORD GetCacheFilePath(LPWSTR path, DWORD cchPath, LPCWSTR dataFileName);

// The per-user folder of saved settings: the per-user (local) application-data folder and
// DRIVER_DATA_SUBFOLDER, created with its parents when missing. Returns 1 when path (cchPath
// characters, normally MAX_PATH) holds the folder and the folder exists; 0, with an empty path,
// when the path cannot be built or the folder cannot be created.
int GetUserDataFolder(LPWSTR path, DWORD cchPath);

// Opens a cache for reading (others may read it, and may replace it, meanwhile) and reads it
// whole into a new buffer, which *buffer receives. The file counts only when it is exactly size
// bytes long, all of them were read and its first u32 is size; otherwise the file is closed, the
// buffer freed, *buffer set to NULL and INVALID_HANDLE_VALUE returned. The contents are not
// checked here: see CheckCommonCacheContents and CheckModelCacheContents.
HANDLE OpenCacheFile(LPCWSTR path, DWORD size, LPBYTE* buffer);

// Closes a cache opened by OpenCacheFile and frees its buffer; either may be invalid or NULL.
void CloseCacheFile(HANDLE file, LPBYTE buffer);

// Writes a whole cache: a new temporary file in the cache's folder receives the bytes and is then
// renamed over the cache. A missing data folder is made again first (CreateDriverDataFolder).
// Returns FALSE, leaving any old cache as it was, when the folder cannot be made or any step fails.
BOOL WriteCacheFile(LPCWSTR path, const void* bytes, DWORD size);

// TRUE when the paper rows and tone tables of a common cache hold nothing that a reader could
// take out of bounds: every paper name ends inside its field, every printable group uses at most
// the eight data bytes it has, and every tone cell fits the 256 thresholds of its table.
BOOL CheckCommonCacheContents(const CommonCacheFile* cache);

// TRUE when a model record read from a cache holds nothing that a reader could take out of
// bounds: every list count and row count lies between 0 and its list's capacity, the substitution
// capacity is SUBST_TABLE_ROWS, the two zero words are zero, and every text (model names,
// substitution names, watermark name, font name, validation-code password) ends inside its
// field. The favourite slots are checked the same way (an empty slot passes). Values of rows are
// not judged: the description files themselves may give rows that the queries refuse.
BOOL CheckModelCacheContents(const ModelRecord* record);

// The same checks for one capability block and one block of default values.
BOOL CheckModelInfoContents(const ModelInfo* info);
BOOL CheckModelDefaultsContents(const ModelDefaults* defaults);
