// The process-wide model table of the printer-interface library: one ModelRecord for every printer
// model the library has been asked about, and the common data every record shares (the paper
// table and the three tone tables of paper_tables.h). LoadModelData brings a model's record and
// the common data up to date with the description files, from the cache files (model_cache.h) when
// their stamps match and their contents check out, otherwise by reading the description files and
// writing new caches.
//
// Locking: LoadModelData holds DriverLock from start to end, cache reads, rebuilds and cache
// writes included. The lookups below and the capability queries take no lock. Records never move:
// each is a block of its own that lives until the table is freed, so a pointer a lookup returned
// stays valid while other models are added, on this thread or another. A record is rebuilt in
// place when its files change.
#pragma once

#include <windows.h>

#include "model/model_defaults.h"
#include "model/model_record.h"

// The record count is a 16-bit value: the table takes no more models than it can count.
#define MODEL_TABLE_MAX_RECORDS 32767

// Brings the record of modelName (a printer driver name, also its section of KELV.DAT) and the
// common data up to date; force (the printer set-up: installation, cache refresh, upgrade)
// rebuilds both from the description files without reading the caches. When stamp is not NULL
// (the six words of a device mode's DataFileVersionStamp), the result is 1 when its first four
// words differ from the record's stamps, else 0, and the stamp receives the record's four stamps
// and two zero words. Returns 0, touching nothing, for a NULL or empty name, a name longer than
// the record's name field (no lookup could ever find its record), or when no record can be had.
int LoadModelData(LPCWSTR modelName, WORD* stamp, BOOL force);

// The record whose capability-block name equals modelName without regard to the case of a-z, in
// the order the records were added; NULL for a NULL or empty name, an unknown model or no table.
ModelRecord* FindModelRecord(LPCWSTR modelName);

// The block of default values of the record whose ModelDefaults name equals modelName (same
// comparison); NULL otherwise.
ModelDefaults* FindModelDefaults(LPCWSTR modelName);

// TRUE when name equals the text of a fixed field of fieldCch units, with a-z and A-Z taken as the
// same and every other unit compared exactly. A field whose text does not end inside it equals no
// name, so a field read from a file is never read past its end.
BOOL CompareNameNoCase(LPCWSTR name, const WCHAR* field, int fieldCch);

// Fills a record from the description files: the capability block, the default values (the
// DefaultFile over the built-in block, then the CustomFile over that), the [SUBSTTABLE] rows of
// the DefaultFile, the size limits, source-type masks and media types; and, for models with
// validation codes, the validation-code path of InitDataFile3 into KELV.INI. The record is not
// cleared first: what the files do not give keeps its contents (the favourite slots included).
// Needs the common data (the paper table) loaded.
void RebuildModelRecord(LPCWSTR modelName, ModelRecord* record);

// Write the common cache (the table's stamps, the 64 paper rows and the three tone tables) and a
// model's cache (its record whole). TRUE when the file was written; a cache that cannot be
// written is simply not written, and the next load rebuilds again.
BOOL WriteCommonCache(void);
BOOL WriteModelCache(LPCWSTR modelName, const ModelRecord* record);

// Frees the table and every record (library unload; tests). Pointers handed out before are
// invalid afterwards; the next LoadModelData starts a new table. The common tables keep their
// contents, but the table no longer counts them as loaded.
void FreeModelTable(void);

// The number of records in the table (0 without a table).
SHORT GetModelRecordCount(void);

// What a model load did, for diagnostics and tests: the observer is called, under DriverLock,
// each time one of these happens.
enum ModelLoadEvent {
  MODEL_LOAD_COMMON_FROM_CACHE = 1,  // the common data were taken from the common cache
  MODEL_LOAD_COMMON_REBUILT = 2,     // the common data were read from the description files
  MODEL_LOAD_COMMON_CACHE_WRITTEN = 3,
  MODEL_LOAD_RECORD_FROM_CACHE = 4,  // the model's record was taken from its cache
  MODEL_LOAD_RECORD_REBUILT = 5,     // the model's record was read from the description files
  MODEL_LOAD_RECORD_CACHE_WRITTEN = 6,
};

typedef void (*ModelLoadObserver)(ModelLoadEvent event, LPCWSTR modelName);

// Installs the observer (NULL: none).
void SetModelLoadObserver(ModelLoadObserver observer);
