// Shared by the readers, the import and the rewrite of the two paper sections of KELV.INI: what
// differs between the user-defined and the long-paper list (their strings, capacities, id
// ranges and value formats) and the steps both lists take. Not for use outside the settings
// model: the pages read the lists through the queries of user_paper_list.h.
#pragma once

#include <windows.h>

#include "model/driver_module.h"
#include "model/settings_file.h"
#include "model/user_paper_list.h"

// The process-wide list blocks (GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE); NULL when
// missing. Replaced whole, never changed in place, and only under DriverLock.
extern HGLOBAL g_userPaperList;
extern HGLOBAL g_longPaperList;

// The names of one paper section, from the library's own string table.
struct PaperSectionNames {
  WCHAR section[DRIVER_NAME_CCH];
  WCHAR count[DRIVER_NAME_CCH];
  WCHAR ids[DRIVER_NAME_CCH];
  WCHAR key[DRIVER_NAME_CCH];        // a format with one "%d"
  WCHAR update[DRIVER_NAME_CCH];
};

// Longest entry key: the key format and a number.
#define PAPER_KEY_CCH (DRIVER_NAME_CCH + 12)

struct UserPaperKind {
  typedef UserPaperEntry Entry;
  typedef UserPaperListHeader Header;
  static const UINT kSectionId;
  static const UINT kCountId;
  static const UINT kIdsId;
  static const UINT kKeyId;
  static const UINT kUpdateId;
  static const int kIdsCch = USER_PAPER_IDS_CCH;
  static const SHORT kMinId = USER_PAPER_MIN_ID;
  static const SHORT kMaxId = USER_PAPER_MAX_ID;
  static const int kMaxEntries = USER_PAPER_MAX_ENTRIES;
  static HGLOBAL& List() { return g_userPaperList; }
};

struct LongPaperKind {
  typedef LongPaperEntry Entry;
  typedef LongPaperListHeader Header;
  static const UINT kSectionId;
  static const UINT kCountId;
  static const UINT kIdsId;
  static const UINT kKeyId;
  static const UINT kUpdateId;
  static const int kIdsCch = LONG_PAPER_IDS_CCH;
  static const SHORT kMinId = LONG_PAPER_MIN_ID;
  static const SHORT kMaxId = LONG_PAPER_MAX_ID;
  static const int kMaxEntries = LONG_PAPER_MAX_ENTRIES;
  static HGLOBAL& List() { return g_longPaperList; }
};

// Loads the names of a section; FALSE when one is missing or the key is not a format with
// exactly one "%d" (nothing is then read or written).
BOOL LoadPaperSectionNames(const UINT ids[5], PaperSectionNames* names);

template <class Kind>
BOOL LoadSectionNames(PaperSectionNames* names) {
  const UINT ids[5] = {Kind::kSectionId, Kind::kCountId, Kind::kIdsId, Kind::kKeyId,
                       Kind::kUpdateId};
  return LoadPaperSectionNames(ids, names);
}

// The entry key of an id ("Paper%d").
void FormatPaperKey(const PaperSectionNames* names, LONG id, LPWSTR key);

// Parses an id list ("357,358,"): at most maxIds ids, stopping after an id that is not followed
// by a comma (which is not taken). Ids outside [minId, maxId] and repeated ids are dropped.
// Returns the number of ids stored into ids (at most capacity).
int ParsePaperIdList(LPCWSTR text, INT maxIds, SHORT minId, SHORT maxId, SHORT* ids,
                     int capacity);

// An entry value into a record (id left to the caller), and a record back into a value of at
// most PAPER_ENTRY_VALUE_CCH characters.
void ParsePaperValue(LPCWSTR value, UserPaperEntry* entry);
void ParsePaperValue(LPCWSTR value, LongPaperEntry* entry);
void FormatPaperValue(const UserPaperEntry* entry, LPWSTR value);
void FormatPaperValue(const LongPaperEntry* entry, LPWSTR value);

// Builds a list block from the section (the profile cache is flushed first). A section that
// cannot be named gives an empty list. NULL only when memory runs out.
template <class Kind>
HGLOBAL BuildPaperList();

// Locks a list block (up to ten attempts), NULL when it cannot be locked. `count` receives the
// header's count, bounded by what the block holds.
BYTE* LockPaperList(HGLOBAL list, SIZE_T headerBytes, SIZE_T entryBytes, int* count);

// Allocates a list block with the header and entries given.
HGLOBAL AllocPaperList(const void* header, SIZE_T headerBytes, const void* entries,
                       SIZE_T entryBytes, int count);
