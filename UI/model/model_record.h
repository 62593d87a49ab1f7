// The record of one printer model in the process-wide model table: the version stamps of the
// description files it was built from, the capability block, the block of default values, the
// font substitution rows, the custom-size limits, the source-type masks of the paper rows, the
// media types and the two slots of a loaded favourite. The record is stored whole in the model
// cache file, so its layout is a stored format: every offset is pinned below.
#pragma once

#include <windows.h>

#include "model/model_defaults.h"
#include "model/model_info.h"
#include "model/paper_tables.h"

#define MODEL_RECORD_BYTES        18392
#define SUBST_TABLE_ROWS          32
#define SUBST_NAME_CCH            64   // 63 characters and the end

// One TrueType face and the resident font that replaces it, from [SUBSTTABLE] of the DefaultFile.
typedef struct SubstTableEntry {
  WCHAR faceName[SUBST_NAME_CCH];
  WCHAR deviceFontName[SUBST_NAME_CCH];
  SHORT value;
} SubstTableEntry;

static_assert(sizeof(SubstTableEntry) == 258, "SubstTableEntry is 258 bytes");
static_assert(offsetof(SubstTableEntry, deviceFontName) == 128, "SubstTableEntry layout");
static_assert(offsetof(SubstTableEntry, value) == 256, "SubstTableEntry layout");

typedef struct ModelRecord {
  DWORD valid;                                   // 1 once built or loaded
  WORD stampInitDataFile2;                       // [VERSION] Ver of the files it was built from
  WORD stampInitDataFile3;
  WORD stampDefaultFile;
  WORD stampCustomFile;
  WORD stampZero[2];
  ModelInfo Info;
  ModelDefaults Defaults;
  SubstTableEntry Subst[SUBST_TABLE_ROWS];
  SHORT SubstCapacity;                           // 32
  PaperSizeLimits Limits[PAPER_SIZE_LIMIT_BLOCKS];
  BYTE reserved12926[2];
  DWORD SourceTypeMasks[ALL_PAPER_ROWS];         // per AllPaperTable row
  MediaTypeEntry Media[MEDIA_TYPE_ROWS];
  SHORT MediaCount;
  BYTE reserved13826[6];
  ModelInfo FavoriteInfo;                        // the loaded favourite (saved settings)
  ModelDefaults FavoriteDefaults;
  BYTE reserved18388[4];
} ModelRecord;

static_assert(sizeof(ModelRecord) == MODEL_RECORD_BYTES, "ModelRecord is 18392 bytes");
static_assert(offsetof(ModelRecord, stampInitDataFile2) == 4, "ModelRecord layout");
static_assert(offsetof(ModelRecord, stampCustomFile) == 10, "ModelRecord layout");
static_assert(offsetof(ModelRecord, stampZero) == 12, "ModelRecord layout");
static_assert(offsetof(ModelRecord, Info) == 16, "ModelRecord layout");
static_assert(offsetof(ModelRecord, Defaults) == 2000, "ModelRecord layout");
static_assert(offsetof(ModelRecord, Subst) == 4572, "ModelRecord layout");
static_assert(offsetof(ModelRecord, SubstCapacity) == 12828, "ModelRecord layout");
static_assert(offsetof(ModelRecord, Limits) == 12830, "ModelRecord layout");
static_assert(offsetof(ModelRecord, SourceTypeMasks) == 12928, "ModelRecord layout");
static_assert(offsetof(ModelRecord, Media) == 13184, "ModelRecord layout");
static_assert(offsetof(ModelRecord, MediaCount) == 13824, "ModelRecord layout");
static_assert(offsetof(ModelRecord, FavoriteInfo) == 13832, "ModelRecord layout");
static_assert(offsetof(ModelRecord, FavoriteDefaults) == 15816, "ModelRecord layout");
static_assert(offsetof(ModelRecord, reserved18388) == 18388, "ModelRecord layout");

// How the capability queries find a model's record: the model table installs its lookup by
// model name (compared without regard to the case of a-z) when it is created. The pointer a
// lookup returns stays valid until the table is freed, so records must not move when the table
// grows. With no lookup installed, no model has a record.
typedef ModelRecord* (*ModelRecordLookup)(LPCWSTR modelName);
void SetModelRecordLookup(ModelRecordLookup lookup);

// The record of the model named `modelName`; NULL for a NULL or empty name or an unknown model.
ModelRecord* LookupModelRecord(LPCWSTR modelName);

// The record of the model whose capability block this is (found by the block's model name, so a
// sheet's copy of the block finds the table's record too); NULL when there is none.
ModelRecord* LookupModelRecordOf(const ModelInfo* info);
