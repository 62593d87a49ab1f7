// The user-defined papers and user long papers of the machine: their records, the two
// process-wide lists built from the sections "UserDefPaper" and "UserDefLong" of KELV.INI, the
// operation-coded queries that the pages, the device capabilities and the device-mode code read
// them through, the import of the preset papers of the printer description, and the rewrite of a
// section when the user closes a paper dialog with OK.
//
// KELV.INI is writable by every user. Whatever it holds, a list keeps only entries whose ids lie
// in the list's id range, each id once, so a list never holds more than USER_PAPER_MAX_ENTRIES
// (LONG_PAPER_MAX_ENTRIES) entries: callers size their output buffers by that.
#pragma once

#include <windows.h>

#include "model/model_info.h"

#define USER_PAPER_NAME_CCH        40   // 39 characters and the end
#define USER_PAPER_EDIT_NAME_CCH   12   // the display texts show the first 12 characters

// Id ranges. A new list's highest id is the first id minus one, so the first entry gets it.
#define USER_PAPER_MIN_ID          356
#define USER_PAPER_MAX_ID          612
#define LONG_PAPER_MIN_ID          616
#define LONG_PAPER_MAX_ID          656
#define USER_PAPER_MAX_ENTRIES     (USER_PAPER_MAX_ID - USER_PAPER_MIN_ID + 1)
#define LONG_PAPER_MAX_ENTRIES     (LONG_PAPER_MAX_ID - LONG_PAPER_MIN_ID + 1)

// Capacities of the texts read from the sections, in characters.
#define USER_PAPER_IDS_CCH         2048
#define LONG_PAPER_IDS_CCH         512
#define PAPER_ENTRY_VALUE_CCH      256

// The shortest long paper, in 0.1 mm, whatever the model's limits say.
#define LONG_PAPER_MIN_LENGTH      127

// One user-defined paper.
typedef struct UserPaperEntry {
  SHORT id;                              // USER_PAPER_MIN_ID..USER_PAPER_MAX_ID
  WCHAR name[USER_PAPER_NAME_CCH];
  SHORT width;                           // 0.1 mm
  SHORT length;                          // 0.1 mm
  SHORT envelope;                        // 1: handled as an envelope
  SHORT unit;                            // 0 millimetres, 1 inches
} UserPaperEntry;

static_assert(sizeof(UserPaperEntry) == 90, "UserPaperEntry is 90 bytes");
static_assert(offsetof(UserPaperEntry, name) == 2, "UserPaperEntry layout");
static_assert(offsetof(UserPaperEntry, width) == 82, "UserPaperEntry layout");
static_assert(offsetof(UserPaperEntry, length) == 84, "UserPaperEntry layout");
static_assert(offsetof(UserPaperEntry, envelope) == 86, "UserPaperEntry layout");
static_assert(offsetof(UserPaperEntry, unit) == 88, "UserPaperEntry layout");

// One user long paper. Positions are in 1/600 inch and again in 1/1000 inch; the inch copies of
// the width and length are unsigned, since a long paper of 900 mm is 35433/1000 inch.
typedef struct LongPaperEntry {
  SHORT id;                              // LONG_PAPER_MIN_ID..LONG_PAPER_MAX_ID
  WCHAR name[USER_PAPER_NAME_CCH];
  SHORT width;                           // 0.1 mm
  SHORT length;                          // 0.1 mm
  SHORT envelope;                        // always 0
  SHORT unit;                            // 0 millimetres, 1 inches
  SHORT printMode;                       // default key UDSLP_PrtMode
  SHORT adjustMode;                      // default key UDSLP_AdjMode
  SHORT paperCut;                        // 0 or 1, default key UDPaperCut
  LONG printStart;                       // 1/600 inch, may be negative (UDSLP_Start)
  LONG cutPosition;                      // 1/600 inch (UDSLP_Cut)
  SHORT endMargin;                       // 1/600 inch (UDSLP_Margin)
  BYTE reserved106[2];
  LONG printStartInch;                   // 1/1000 inch, may be negative
  LONG cutPositionInch;                  // 1/1000 inch
  SHORT endMarginInch;                   // 1/1000 inch
  WORD widthInch;                        // 1/1000 inch
  WORD lengthInch;                       // 1/1000 inch
  SHORT cutOnTheFly;                     // 0 or 1 (UDSLP_CutFly)
} LongPaperEntry;

static_assert(sizeof(LongPaperEntry) == 124, "LongPaperEntry is 124 bytes");
static_assert(offsetof(LongPaperEntry, width) == 82, "LongPaperEntry layout");
static_assert(offsetof(LongPaperEntry, unit) == 88, "LongPaperEntry layout");
static_assert(offsetof(LongPaperEntry, printMode) == 90, "LongPaperEntry layout");
static_assert(offsetof(LongPaperEntry, paperCut) == 94, "LongPaperEntry layout");
static_assert(offsetof(LongPaperEntry, printStart) == 96, "LongPaperEntry layout");
static_assert(offsetof(LongPaperEntry, cutPosition) == 100, "LongPaperEntry layout");
static_assert(offsetof(LongPaperEntry, endMargin) == 104, "LongPaperEntry layout");
static_assert(offsetof(LongPaperEntry, printStartInch) == 108, "LongPaperEntry layout");
static_assert(offsetof(LongPaperEntry, cutPositionInch) == 112, "LongPaperEntry layout");
static_assert(offsetof(LongPaperEntry, endMarginInch) == 116, "LongPaperEntry layout");
static_assert(offsetof(LongPaperEntry, widthInch) == 118, "LongPaperEntry layout");
static_assert(offsetof(LongPaperEntry, lengthInch) == 120, "LongPaperEntry layout");
static_assert(offsetof(LongPaperEntry, cutOnTheFly) == 122, "LongPaperEntry layout");

// The headers of the two list blocks; the entries follow, in "PaperEntry" order.
typedef struct UserPaperListHeader {
  SHORT highestId;                       // the highest id read, at least USER_PAPER_MIN_ID
  SHORT count;
  SHORT updateNo;                        // the "UpdateNo" the list was built from
} UserPaperListHeader;

typedef struct LongPaperListHeader {
  SHORT highestId;                       // at least LONG_PAPER_MIN_ID
  SHORT count;
  SHORT updateNo;
  SHORT reserved;                        // keeps the entries 4-byte aligned
} LongPaperListHeader;

static_assert(sizeof(UserPaperListHeader) == 6, "the user list header is 6 bytes");
static_assert(sizeof(LongPaperListHeader) == 8, "the long list header is 8 bytes");

// Query operations (the low 8 bits of `operation`). Per entry that passes the filter, out
// receives the operation's values and advances past them; FIXED ones are written at out without
// advancing, so that the last entry's value remains.
#define PAPER_QUERY_COUNT            1    // writes count (u16); result: the first id, 0 if empty
#define PAPER_QUERY_ID               2    // id u16
#define PAPER_QUERY_TEXT             3    // display text, PAPER_QUERY_TEXT_CCH characters
#define PAPER_QUERY_ID_TEXT          4    // id u16, then the display text
#define PAPER_QUERY_SIZE             5    // width, length u16
#define PAPER_QUERY_ID_SIZE          6    // id, width, length u16
#define PAPER_QUERY_ENTRY            7    // the whole entry
#define PAPER_QUERY_ID_ENTRY         8    // id u16, then the whole entry
#define PAPER_QUERY_ENVELOPE         9    // envelope u16
#define PAPER_QUERY_ID_ENVELOPE      10   // id u16, envelope u16
#define PAPER_QUERY_HIGHEST_ID       11   // result: the list's highest id
#define PAPER_QUERY_SIZE32           12   // width i32 (sign-extended), length u32
#define PAPER_QUERY_ID_SIZE32        13   // id i32, then as 12
#define PAPER_QUERY_NAME             14   // name cut to 12 characters, slot of 16 characters
#define PAPER_QUERY_PASS_COUNT       15   // at the end, writes the number that passed (u16)
#define PAPER_QUERY_UNIT             16   // unit u16: FIXED in the user list, per entry in the long list
#define PAPER_QUERY_PRINT_MODE       17   // long list: printMode u16
#define PAPER_QUERY_ADJUST_MODE      18   // long list: adjustMode u16
#define PAPER_QUERY_PAPER_CUT        19   // long list: paperCut i32 (sign-extended)
#define PAPER_QUERY_PRINT_START      20   // long list: printStart i32
#define PAPER_QUERY_CUT_POSITION     21   // long list: cutPosition i32
#define PAPER_QUERY_END_MARGIN       22   // long list: endMargin u16
#define PAPER_QUERY_PRINT_START_IN   23   // long list: printStartInch i32
#define PAPER_QUERY_CUT_POSITION_IN  24   // long list: cutPositionInch i32
#define PAPER_QUERY_END_MARGIN_IN    25   // long list: endMarginInch u16
#define PAPER_QUERY_WIDTH_IN         26   // long list: widthInch u16
#define PAPER_QUERY_LENGTH_IN        27   // long list: lengthInch u16, FIXED
#define PAPER_QUERY_CUT_ON_THE_FLY   28   // long list: cutOnTheFly u16, FIXED

// Filter flags: without them only the entries inside the model's custom-size limits are
// processed.
#define PAPER_QUERY_ALL              0x100   // every entry
#define PAPER_QUERY_OUTSIDE          0x200   // only the entries outside the limits

#define PAPER_QUERY_TEXT_CCH         64
#define PAPER_QUERY_NAME_CCH         16
#define PAPER_QUERY_OUTSIDE_BIT      0x8000  // in a result with an id: that entry is outside

// Reads the user-defined paper list. modelInfo gives the limits (GetCustomPaperLimits; a model
// without limits lets no entry pass the limit test); out may be NULL, and then nothing is
// written; id is one paper id, or 0 for every entry; stringLibrary gives the unit texts of the
// display texts (strings 2902 and 2903).
// Result (16 bits): with id 0 the list's count; with an id, -1 when no entry has it, else the id
// of the next entry (0 after the last) with PAPER_QUERY_OUTSIDE_BIT when the entry lies outside
// the limits. Operations 1, 11 and 15 as above (15: the first entry's id when some passed, else
// as with any operation). -1 when the list is missing.
SHORT QueryUserPaperList(const ModelInfo* modelInfo, int operation, LPVOID out, SHORT id,
                         HMODULE stringLibrary);

// The same for the long-paper list; its display texts carry fixed unit texts.
SHORT QueryUserLongPaperList(const ModelInfo* modelInfo, int operation, LPVOID out, SHORT id);

// Builds the user-defined paper list from its section when it does not exist yet (library
// start-up).
void BuildUserPaperList(void);

// Builds the long-paper list from its section when it does not exist yet (library start-up).
void LoadUserLongPaperList(void);

// Under DriverLock: rebuild a list from its section unless its "UpdateNo" equals the list's.
void ReloadUserPaperList(void);
void ReloadUserLongPaperList(void);

// Frees both lists (a process that unloads the settings model; tests). The next start-up or
// reload builds them again.
void FreeUserPaperLists(void);

// Merge the preset papers of the printer description (KELV.DAT [Common] InitDataFile3) into the
// sections: the presets' entries are written over the file's, and the presets come first in
// "PaperEntry", followed by the other ids of the file. "UpdateNo" stays, so that other processes
// keep their lists; this process rebuilds its own list, so that it shows what it imported.
void ImportUserPaperList(void);
void ImportUserLongPaperList(void);

// Rewrites a section as a paper dialog does when the user presses OK: `shown` holds the entries
// the dialog showed, in its order, the added ones with a negative id; the stored entries outside
// the model's limits, which the dialog does not show, are kept after them; the keys of
// `deletedIds` are emptied; "UpdateNo" goes up by one; and this process's list is replaced by
// the new one. New entries take the id after the highest while it is below the range's end,
// then the lowest free id of the range. Returns FALSE, writing nothing, when an entry is not
// valid (a name with a comma, an id outside the range, too many entries) or no free id is left,
// and FALSE when the file could not be written (the list then stays as it was).
BOOL CommitUserPaperList(const ModelInfo* modelInfo, const UserPaperEntry* shown, int shownCount,
                         const SHORT* deletedIds, int deletedCount);
BOOL CommitUserLongPaperList(const ModelInfo* modelInfo, const LongPaperEntry* shown,
                             int shownCount, const SHORT* deletedIds, int deletedCount);
