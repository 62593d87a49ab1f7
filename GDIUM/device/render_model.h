// The renderer's own view of the printer models: a model table of its own, filled only from the
// cache files that the printer-interface library writes (the renderer never reads a model's
// description files and never builds a record), and the few queries the device, page and job
// code ask of it.
//
// The table has the records of the printer-interface library's table (model_record.h); the
// capability queries of the shared model code (model_queries.h, paper_queries.h, ...) work on it,
// because the table installs its record lookup (SetModelRecordLookup) when it is created. The
// common tables of the shared code (AllPaperTable, ToneTables) are the renderer's own copies in
// this library and are filled from the common cache.
//
// Records never move once added: the table is a chain of separately allocated records, so every
// pointer a query hands out stays valid while later loads append models, until the table is freed
// by DrvDisableDriver.
#pragma once

#include <windows.h>

#include "model/model_info.h"
#include "model/model_record.h"
#include "model/paper_tables.h"
#include "record/render_device.h"

// One row of the built-in printable-area offsets, in the order of the paper rows of the
// description files: the paper id and the base of its printable area, 1/300 inch.
struct PaperOffsetEntry {
  SHORT paperId;
  SHORT zero;
  LONG baseX;
  LONG baseY;
};

static_assert(sizeof(PaperOffsetEntry) == 12);

#define PAPER_OFFSET_ROWS 64
extern const PaperOffsetEntry PaperOffsetTable[PAPER_OFFSET_ROWS];

// ---- the table ----

// Makes sure the renderer's table holds a current record for the model: finds or adds its record
// and reads the common cache and the model's cache when the stamps of the description files
// (their [VERSION] Ver values, read through KELV.DAT) differ from those the table and the record
// hold, or when nothing has been read yet. Runs under RenderLock. Returns 0.
int LoadRenderModelData(LPCWSTR modelName);

// Copies a valid common cache (13332 bytes, named after InitDataFile1) into the paper table and the
// three tone tables and marks the common data loaded; the stamps it carries are taken as they are.
// A missing or invalid file changes nothing. FALSE when nothing was read.
BOOL ReadCommonCache(void);

// Copies a valid model cache (18396 bytes, named after the model's DefaultFile) over the record
// and sets its valid word. A missing or invalid file changes nothing. FALSE when nothing was read.
BOOL ReadModelCache(LPCWSTR modelName, ModelRecord* record);

// Frees every record and the table (DrvDisableDriver). Takes no lock: GDI calls it only when no
// device of the library is left.
void FreeRenderModelTable(void);

// The renderer's copy of FindModelRecord: the record whose ModelInfo name equals the name, the
// letters a-z compared without regard to case; NULL for a NULL or empty name or without a table.
ModelRecord* FindRenderModelRecord(LPCWSTR modelName);

// The number of records the table holds (0 without a table), and whether its common data have
// been read.
int GetRenderModelCount(void);
BOOL IsRenderCommonDataLoaded(void);

// For tests: a routine that LoadRenderModelData calls while it holds RenderLock, after the
// record has been found or added. NULL (the default) calls nothing.
typedef void (*RenderModelLoadHook)(LPCWSTR modelName);
void SetRenderModelLoadHook(RenderModelLoadHook hook);

// ---- queries (no lock) ----

// The model's capability block in the renderer's table, with bit 0 of InfoType cleared; NULL for a
// NULL name or a model without a (valid) record. The paper list is the one stored in the cache.
ModelInfo* QueryModelInfo(LPCWSTR modelName);

// The device mode's ModelName as a terminated text (the field need not hold a NUL).
struct DevmodeModelName {
  WCHAR text[sizeof(PrivateDevmode::ModelName) / sizeof(WCHAR) + 1];
};
DevmodeModelName GetDevmodeModelName(const RenderDevice* device);

// The model of the device mode's ModelName in the renderer's table; it is the device's own model,
// which answers when the table does not know the name.
const ModelInfo* QueryDevmodeModelInfo(const RenderDevice* device);

// The tone table the model assigns to a resolution and a halftone selector (the device mode's
// DitherPattern word: high byte the screen group, low byte 3 for the line screens); NULL for a
// model without a record, a slot outside the model's slots or a slot without a table.
const ToneTable* GetToneTable(LPCWSTR modelName, int dpi, WORD selector);

// The metrics of a paper of the model's list (the first row with the id; 263 and 264 are looked up
// as the custom size 256): into metrics the id, short-name string id, type word, value, size and
// both printable groups of the row (name, long-name id and exact size stay zero); for the custom
// size the size is the largest custom size of `info`'s limits, the printable groups the size less
// the portrait margins, and the id 263 (type word 1) when 263 was asked, else 264 (type word 7).
// With the ShortMenu flag on a model of class 1 the short names 300, 303 and 305 become 346,
// 348 and 347. Into size the row's id and its portrait printable extents in 0.01 mm. `info`
// supplies the flags and the custom limits; the paper list is that of the model named. Returns 1;
// 0, with nothing filled, when the model has no record or no row for the paper.
int GetPaperMetrics(LPCWSTR modelName, const ModelInfo* info, SHORT paperId, AllPaperEntry* metrics,
                    PrintableSizeMm* size);

// The printable-area offsets of a paper in 1/300 inch: x in the low 32 bits, y in the high 32 bits
// (each signed). The margins of the portrait group (orientation 1) or the landscape group of
// every listed paper row with the id, less the row's base in PaperOffsetTable; the last such row
// wins; 0, 0 when the model has no record or none matches. 263 and 264 count as 256.
ULONGLONG GetPaperOffsets(LPCWSTR modelName, int orientation, SHORT paperId);
inline LONG PaperOffsetX(ULONGLONG offsets) { return static_cast<LONG>(static_cast<DWORD>(offsets)); }
inline LONG PaperOffsetY(ULONGLONG offsets) {
  return static_cast<LONG>(static_cast<DWORD>(offsets >> 32));
}

// The first row of the model's list whose paper has the id; -1 for id 0 and -2 for any other id
// (the renderer has no user paper lists).
SHORT FindRenderPaperIndex(const ModelInfo* info, SHORT paperId);

// The source value of the model's default source: the source of row SourceOrder, or with
// SourceOrder -1 the paper type of row PaperTypeOrder - 256 when that lies in the list, else of
// row PaperTypeOrder itself.
WORD GetDefaultSourceValue(const ModelInfo* info);

// The source value of a source row (below 256; a row outside the list uses SourceOrder) or of
// paper-type row n - 256 (outside the list: PaperTypeOrder as the row). 0 when neither is a row.
WORD GetRenderSourceValue(const ModelInfo* info, LONG row);

// A paper id the model can use, with the renderer's paper rows (MapDevmodePaper).
SHORT MapRenderPaperForModel(const ModelInfo* info, SHORT paperId);

// 1 when the paper's row has the type word of a long paper (16), else 0.
int IsRenderLongPaper(const ModelInfo* info, SHORT paperId);
