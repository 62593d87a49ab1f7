// The capability block of one printer model: feature flags, the paper, source, paper-type and
// media lists with their default rows, the tone-table choice per halftone slot, memory, speed,
// model class, finisher and tray patterns and the quality codes. It lives inside the model record,
// the model cache file and the saved-settings files, and both libraries read it, so its layout is
// a stored format: every offset is pinned below.
#pragma once

#include <windows.h>

#include "model/paper_tables.h"

#define MODEL_NAME_CCH       65   // 64 characters and the end
#define TONE_SLOT_COUNT      32
#define QUALITY_CODE_COUNT   4    // the codes -4, -3, -2 and -1, in that order

// Feature flags (ModelInfo.Flags), one per Yes/No key of [PRINTERINFO].
#define MODEL_FLAG_TRUE1200              0x00000001
#define MODEL_FLAG_RESIDENT_FONT         0x00000002
#define MODEL_FLAG_JAPAN                 0x00000004
#define MODEL_FLAG_A3_PRINTER            0x00000008
#define MODEL_FLAG_NO_WATERMARK          0x00000010
#define MODEL_FLAG_DUPLEX                0x00000020
#define MODEL_FLAG_DIRECT_RASTER         0x00000040
#define MODEL_FLAG_HEISE_FONT            0x00000080
#define MODEL_FLAG_ENV_ROTATE            0x00000200
#define MODEL_FLAG_COLLATE               0x00000400
#define MODEL_FLAG_FONT_SUBSTITUTION     0x00000800
#define MODEL_FLAG_DUPLEX_OPTION         0x00001000
#define MODEL_FLAG_FAST600               0x00002000
#define MODEL_FLAG_ONLY_FAST600          0x00004000
#define MODEL_FLAG_MONOCHROME            0x00008000
#define MODEL_FLAG_REVERSE_PORTRAIT      0x00010000
#define MODEL_FLAG_MKK                   0x00020000
#define MODEL_FLAG_GL2                   0x00040000
#define MODEL_FLAG_MTP_SHORT_FEED        0x00100000
#define MODEL_FLAG_FINISHER              0x00200000
#define MODEL_FLAG_WIDE_USER_PAPER       0x00800000
#define MODEL_FLAG_MPT_DUPLEX            0x01000000
#define MODEL_FLAG_ENV_MODE              0x02000000
#define MODEL_FLAG_SHORT_MENU            0x04000000
#define MODEL_FLAG_VAL_CODE              0x08000000

// FinisherType bit set at run time when a finisher is installed.
#define FINISHER_INSTALLED               0x8000

// Location codes.
#define MODEL_LOCATION_COM  0
#define MODEL_LOCATION_JPN  1
#define MODEL_LOCATION_ENU  2
#define MODEL_LOCATION_ENG  3
#define MODEL_LOCATION_AOS  4

typedef struct ModelInfo {
  SHORT InfoType;                          // bit 0 is cleared when the block is handed out
  WCHAR ModelName[MODEL_NAME_CCH];
  DWORD Flags;                             // MODEL_FLAG_*
  LONG iLogoBmpID;
  LONG PaperList[64];                      // the active paper list: rows of AllPaperTable
  SHORT PaperCount;
  BYTE reserved398[2];
  LONG PaperOrder;                         // default row of PaperList
  SHORT PaperListExtra;                    // copied with the active list, never read from a file
  BYTE reserved406[2];
  LONG PaperListInch[64];                  // the list for letter countries
  SHORT PaperCountInch;
  BYTE reserved666[2];
  LONG PaperOrderInch;
  SHORT PaperListExtraInch;
  BYTE reserved674[2];
  LONG PaperListMm[64];                    // the list for the other countries
  SHORT PaperCountMm;
  BYTE reserved934[2];
  LONG PaperOrderMm;
  SHORT PaperListExtraMm;
  BYTE reserved942[2];
  BYTE reserved944[8];                     // cleared when the millimetre list is read
  LONG SourceList[32];                     // rows of PaperSourceTable
  SHORT SourceCount;
  BYTE reserved1082[2];
  LONG SourceOrder;                        // -1 when the default source is a paper type
  BYTE reserved1088[4];
  LONG PaperTypeList[32];                  // rows of PaperTypeTable
  SHORT PaperTypeCount;
  BYTE reserved1222[2];
  LONG PaperTypeOrder;
  BYTE reserved1228[4];
  LONG MediaList[32];                      // rows of the record's MediaTypeEntry table
  SHORT MediaCount;
  BYTE reserved1362[2];
  LONG MediatypeOrder;
  BYTE reserved1368[8];
  ToneTableRef MeshToneRef[TONE_SLOT_COUNT];
  ToneTableRef LineToneRef[TONE_SLOT_COUNT];
  DWORD dwDefAvlMemory;
  SHORT wPPM;
  SHORT wModelID;                          // model class
  WORD FinisherType;                       // FINISHER_INSTALLED is set at run time
  BYTE MeshToneTable[TONE_SLOT_COUNT];     // tone-table number per halftone slot
  BYTE LineToneTable[TONE_SLOT_COUNT];
  SHORT QualityType[QUALITY_CODE_COUNT];   // ResolutionTable rows of -4..-1; -1: no such code
  SHORT Measure;
  DWORD IntrayType;
  BYTE reserved1976[2];
  SHORT Location;                          // MODEL_LOCATION_*
  SHORT UiResHighOnly;
  BYTE reserved1982[2];
} ModelInfo;

static_assert(sizeof(ModelInfo) == 1984, "ModelInfo is 1984 bytes");
static_assert(offsetof(ModelInfo, ModelName) == 2, "ModelInfo layout");
static_assert(offsetof(ModelInfo, Flags) == 132, "ModelInfo layout");
static_assert(offsetof(ModelInfo, iLogoBmpID) == 136, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperList) == 140, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperCount) == 396, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperOrder) == 400, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperListExtra) == 404, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperListInch) == 408, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperCountInch) == 664, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperOrderInch) == 668, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperListExtraInch) == 672, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperListMm) == 676, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperCountMm) == 932, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperOrderMm) == 936, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperListExtraMm) == 940, "ModelInfo layout");
static_assert(offsetof(ModelInfo, reserved944) == 944, "ModelInfo layout");
static_assert(offsetof(ModelInfo, SourceList) == 952, "ModelInfo layout");
static_assert(offsetof(ModelInfo, SourceCount) == 1080, "ModelInfo layout");
static_assert(offsetof(ModelInfo, SourceOrder) == 1084, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperTypeList) == 1092, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperTypeCount) == 1220, "ModelInfo layout");
static_assert(offsetof(ModelInfo, PaperTypeOrder) == 1224, "ModelInfo layout");
static_assert(offsetof(ModelInfo, MediaList) == 1232, "ModelInfo layout");
static_assert(offsetof(ModelInfo, MediaCount) == 1360, "ModelInfo layout");
static_assert(offsetof(ModelInfo, MediatypeOrder) == 1364, "ModelInfo layout");
static_assert(offsetof(ModelInfo, MeshToneRef) == 1376, "ModelInfo layout");
static_assert(offsetof(ModelInfo, LineToneRef) == 1632, "ModelInfo layout");
static_assert(offsetof(ModelInfo, dwDefAvlMemory) == 1888, "ModelInfo layout");
static_assert(offsetof(ModelInfo, wPPM) == 1892, "ModelInfo layout");
static_assert(offsetof(ModelInfo, wModelID) == 1894, "ModelInfo layout");
static_assert(offsetof(ModelInfo, FinisherType) == 1896, "ModelInfo layout");
static_assert(offsetof(ModelInfo, MeshToneTable) == 1898, "ModelInfo layout");
static_assert(offsetof(ModelInfo, LineToneTable) == 1930, "ModelInfo layout");
static_assert(offsetof(ModelInfo, QualityType) == 1962, "ModelInfo layout");
static_assert(offsetof(ModelInfo, Measure) == 1970, "ModelInfo layout");
static_assert(offsetof(ModelInfo, IntrayType) == 1972, "ModelInfo layout");
static_assert(offsetof(ModelInfo, Location) == 1978, "ModelInfo layout");
static_assert(offsetof(ModelInfo, UiResHighOnly) == 1980, "ModelInfo layout");

// Fills the block from [PRINTERINFO] and [DITHER] of the model's DefaultFile and CustomFile (full
// paths; a NULL or missing file contributes nothing and the built-in defaults apply). Fields the
// keys do not give keep what they held. Called by the record builder.
void ReadModelInfo(ModelInfo* info, LPCWSTR modelName, LPCWSTR defaultFile, LPCWSTR customFile);

// Makes the inch group (letter countries) or the millimetre group the active paper list when the
// model does not keep its one list (MODEL_FLAG_JAPAN clear). The capability queries repeat this
// each time they hand the block out, so that the list follows the user's locale.
void SelectActivePaperList(ModelInfo* info);
