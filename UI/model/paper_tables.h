// The shared paper, source, paper-type, media, tone and resolution tables, and the per-model
// media and size-limit records. The lists of the capability block (model_info.h) hold row numbers
// into these tables. AllPaperEntry, ToneTable, MediaTypeEntry and PaperSizeLimits are stored in
// the cache files, so their layouts are stored formats: sizes and offsets are pinned below.
#pragma once

#include <windows.h>

#define ALL_PAPER_ROWS            64
#define PAPER_NAME_CCH            64   // 63 characters and the end
#define PAPER_GROUP_DATA_BYTES    8
#define PAPER_SOURCE_ROWS         32
#define PAPER_SOURCE_BUILTIN_ROWS 8
#define PAPER_TYPE_ROWS           15
#define TABLE_NAME_CCH            24   // source and paper-type names: 23 characters and the end
#define MEDIA_TYPE_TABLE_ROWS     27
#define MEDIA_TYPE_ROWS           32
#define PAPER_SIZE_LIMIT_BLOCKS   6
#define TONE_TABLE_COUNT          3
#define TONE_TABLE_BYTES          516
#define RESOLUTION_ROWS           8
#define PAPER_NAME_ID_ROWS        49

// The driver's own paper ids (dmPaperSize 256 and up) of the paper table; the standard papers
// use the DMPAPER_ values of wingdi.h.
#define PAPER_ID_CUSTOM           256   // custom size
#define PAPER_ID_TRAY1_CUSTOM     257   // custom size fed only from tray 1
#define PAPER_ID_TRAY1_CUSTOM2    258   // second custom size fed only from tray 1
#define PAPER_ID_ENVELOPE8        259
#define PAPER_ID_A4_LONG_EDGE     260   // A4 fed long edge first
#define PAPER_ID_LETTER_LONG_EDGE 261   // Letter fed long edge first
#define PAPER_ID_B5_LONG_EDGE     262   // B5 fed long edge first
#define PAPER_ID_CUSTOM_FEED      263   // custom size as sent to the printer
#define PAPER_ID_CUSTOM_ENVELOPE  264   // custom size sent as an envelope
#define PAPER_ID_A3_NOBI          266
#define PAPER_ID_A3_WIDE          267
#define PAPER_ID_LEGAL_135        268
#define PAPER_ID_TABLOID_EXTRA    269
#define PAPER_ID_INDEX_CARD       270
#define PAPER_ID_ENVELOPE4        271
#define PAPER_ID_ENVELOPE5        272
#define PAPER_ID_ENVELOPE6        273
#define PAPER_ID_ENVELOPE7        274
#define PAPER_ID_SIZED_CUSTOM1    275   // custom sizes of their own extent, sent as CUSTOM
#define PAPER_ID_SIZED_CUSTOM2    276
#define PAPER_ID_SIZED_CUSTOM3    277
#define PAPER_ID_LONG             278   // the model's own long (banner) paper
#define PAPER_ID_SIZED_CUSTOM4    279
#define PAPER_ID_16K_184X260      280
#define PAPER_ID_16K_195X270      281
#define PAPER_ID_ROC_16K          282

// The type word of a long paper.
#define PAPER_TYPE_NAME_FORMAT    0x1   // the name is a format with width and length conversions
#define PAPER_TYPE_LONG           16

// Printable extents and margins of one orientation of a paper, in 1/300 inch, with up to eight
// bytes of data that the system only carries.
typedef struct PaperGroup {
  SHORT printableWidth;
  SHORT printableLength;
  SHORT marginX;
  SHORT marginY;
  SHORT dataLength;                      // bytes of data used, at most 8
  BYTE data[PAPER_GROUP_DATA_BYTES];
} PaperGroup;

static_assert(sizeof(PaperGroup) == 18, "PaperGroup is 18 bytes");
static_assert(offsetof(PaperGroup, dataLength) == 8, "PaperGroup layout");
static_assert(offsetof(PaperGroup, data) == 10, "PaperGroup layout");

// One row of the paper table, read from [AllPaper] of InitDataFile2.
typedef struct AllPaperEntry {
  SHORT paperId;                         // the dmPaperSize value; 256 is the custom size
  SHORT shortNameId;                     // string id of the short name
  WCHAR name[PAPER_NAME_CCH];            // name or name format; later the localized short name
  SHORT longNameId;                      // string id of the long name
  SHORT typeWord;                        // PAPER_TYPE_NAME_FORMAT, PAPER_TYPE_LONG
  LONG value;                            // carried unchanged into the renderer's paper metrics
  SHORT width;                           // 1/300 inch
  SHORT length;                          // 1/300 inch
  PaperGroup portrait;
  PaperGroup landscape;
  SHORT exactWidth;                      // 0.1 mm, 0 when not given
  SHORT exactLength;                     // 0.1 mm, 0 when not given
} AllPaperEntry;

static_assert(sizeof(AllPaperEntry) == 184, "AllPaperEntry is 184 bytes");
static_assert(offsetof(AllPaperEntry, shortNameId) == 2, "AllPaperEntry layout");
static_assert(offsetof(AllPaperEntry, name) == 4, "AllPaperEntry layout");
static_assert(offsetof(AllPaperEntry, longNameId) == 132, "AllPaperEntry layout");
static_assert(offsetof(AllPaperEntry, typeWord) == 134, "AllPaperEntry layout");
static_assert(offsetof(AllPaperEntry, value) == 136, "AllPaperEntry layout");
static_assert(offsetof(AllPaperEntry, width) == 140, "AllPaperEntry layout");
static_assert(offsetof(AllPaperEntry, length) == 142, "AllPaperEntry layout");
static_assert(offsetof(AllPaperEntry, portrait) == 144, "AllPaperEntry layout");
static_assert(offsetof(AllPaperEntry, landscape) == 162, "AllPaperEntry layout");
static_assert(offsetof(AllPaperEntry, exactWidth) == 180, "AllPaperEntry layout");
static_assert(offsetof(AllPaperEntry, exactLength) == 182, "AllPaperEntry layout");

// The driver's own source values (dmDefaultSource 256 and up) of the source table; the standard
// sources use the DMBIN_ values of wingdi.h.
#define SOURCE_ID_TRAY1           257   // tray 1 (the multi-purpose tray) as a tray of the model
#define SOURCE_ID_TRAY1_FEED2     258   // tray 1 by its second feed (feed class 3)
#define SOURCE_ID_TRAY3           259   // the model's first own tray
#define SOURCE_ID_TRAY5           260
#define SOURCE_ID_TRAY6           261
#define SOURCE_ID_TRAY7           262

// One paper source. sourceValue is the dmDefaultSource value; feedMaskBit is the source's bit in
// the tray group of the source-type masks.
typedef struct PaperSourceEntry {
  WORD sourceValue;
  WORD stringId;
  WCHAR name[TABLE_NAME_CCH];            // filled from the string library
  WORD feedMaskBit;
  WORD one;                              // always 1
  WORD feedClass;
  BYTE reserved[6];
} PaperSourceEntry;

static_assert(sizeof(PaperSourceEntry) == 64, "PaperSourceEntry is 64 bytes");
static_assert(offsetof(PaperSourceEntry, name) == 4, "PaperSourceEntry layout");
static_assert(offsetof(PaperSourceEntry, feedMaskBit) == 52, "PaperSourceEntry layout");
static_assert(offsetof(PaperSourceEntry, feedClass) == 56, "PaperSourceEntry layout");

// One paper type; its value is used as a dmDefaultSource value of 512 and above.
typedef struct PaperTypeEntry {
  WORD value;
  WORD stringId;
  WCHAR name[TABLE_NAME_CCH];            // filled from the string library
  BYTE reserved[12];
} PaperTypeEntry;

static_assert(sizeof(PaperTypeEntry) == 64, "PaperTypeEntry is 64 bytes");
static_assert(offsetof(PaperTypeEntry, name) == 4, "PaperTypeEntry layout");

// One row of the built-in media table.
typedef struct MediaTypeTableRow {
  SHORT mediaNumber;
  SHORT reserved0;
  SHORT stringId;
  SHORT reserved1;
  SHORT extra;                           // copied into MediaTypeEntry.extra
  SHORT reserved2;
} MediaTypeTableRow;

static_assert(sizeof(MediaTypeTableRow) == 12, "MediaTypeTableRow is 12 bytes");

// One media type of a model record; the model's MediaList rows index these.
typedef struct MediaTypeEntry {
  SHORT mediaNumber;
  SHORT stringId;                        // 1300 to 1330
  DWORD allowMask;                       // from [AllMediatype]
  SHORT extra;                           // the table row's fifth value
  SHORT reserved0;
  BYTE unused[8];
} MediaTypeEntry;

static_assert(sizeof(MediaTypeEntry) == 20, "MediaTypeEntry is 20 bytes");
static_assert(offsetof(MediaTypeEntry, allowMask) == 4, "MediaTypeEntry layout");
static_assert(offsetof(MediaTypeEntry, extra) == 8, "MediaTypeEntry layout");
static_assert(offsetof(MediaTypeEntry, unused) == 12, "MediaTypeEntry layout");

// Custom-size limits of one orientation and purpose.
typedef struct PaperSizeLimits {
  SHORT maxWidthMm;                      // 0.1 mm
  SHORT maxLengthMm;
  SHORT maxWidthDots;                    // 1/300 inch
  SHORT maxLengthDots;
  SHORT minWidthMm;
  SHORT minLengthMm;
  SHORT minWidthDots;
  SHORT minLengthDots;
} PaperSizeLimits;

static_assert(sizeof(PaperSizeLimits) == 16, "PaperSizeLimits is 16 bytes");
static_assert(offsetof(PaperSizeLimits, minWidthMm) == 8, "PaperSizeLimits layout");

// The six limit blocks, in the order of their [USERFREESIZE] keys.
#define LIMITS_DPI_CHANGE_PORTRAIT   0
#define LIMITS_DPI_CHANGE_LANDSCAPE  1
#define LIMITS_FREE_SIZE_PORTRAIT    2
#define LIMITS_FREE_SIZE_LANDSCAPE   3
#define LIMITS_FINISHER_PORTRAIT     4
#define LIMITS_FINISHER_LANDSCAPE    5

// A halftone tone table, copied byte for byte from the tone-table library: the cell size, the
// tone curve and the cell's thresholds, row by row.
typedef struct ToneTable {
  SHORT cellWidth;
  SHORT cellHeight;
  BYTE curve[256];
  BYTE thresholds[256];
} ToneTable;

static_assert(sizeof(ToneTable) == TONE_TABLE_BYTES, "ToneTable is 516 bytes");
static_assert(offsetof(ToneTable, curve) == 4, "ToneTable layout");
static_assert(offsetof(ToneTable, thresholds) == 260, "ToneTable layout");

// A capability-block slot that refers to one of the three tone tables. It holds the table's
// number (1 to 3), not an address: a block read back from a cache or a saved-settings file then
// carries nothing that could point outside this library's own tables.
typedef struct ToneTableRef {
  DWORD tableNumber;                     // 1 to 3; anything else refers to no table
  DWORD reserved;
} ToneTableRef;

static_assert(sizeof(ToneTableRef) == 8, "a tone-table slot is 8 bytes");

typedef struct ResolutionEntry {
  SHORT dpi;
  SHORT modeFlags;
} ResolutionEntry;

typedef struct PaperNameIds {
  SHORT paperId;
  SHORT shortNameId;
  SHORT longNameId;
} PaperNameIds;

// The shared tables of this library. The paper table and the tone tables are filled from the
// description files or the common cache; the source and paper-type tables are built in and only
// get their names from the string library.
extern AllPaperEntry AllPaperTable[ALL_PAPER_ROWS];
extern int AllPaperRowCount;                      // ALL_PAPER_ROWS in a fresh process
extern ToneTable ToneTables[TONE_TABLE_COUNT];    // tone tables 1, 2 and 3
extern PaperSourceEntry PaperSourceTable[PAPER_SOURCE_ROWS];
extern PaperTypeEntry PaperTypeTable[PAPER_TYPE_ROWS];

// Built-in constant tables.
extern const MediaTypeTableRow MediaTypeTable[MEDIA_TYPE_TABLE_ROWS];
extern const ResolutionEntry ResolutionTable[RESOLUTION_ROWS];
extern const PaperNameIds PaperNameIdTable[PAPER_NAME_ID_ROWS];

// The string ids of a paper id: the first row of PaperNameIdTable with the id, else row 0.
const PaperNameIds* LookupPaperNameIds(SHORT paperId);

// The tone table a slot refers to, or NULL.
const ToneTable* ResolveToneTableRef(const ToneTableRef* ref);
