// The two process-wide paper lists: reading the sections of KELV.INI into them, and their
// reload when another process has rewritten a section.
#include "model/user_paper_list.h"

#include "model/text_routines.h"
#include "model/user_paper_store.h"
#include "resources/resource.h"

// Each list is one moveable memory block, a header followed by its entry slots, and the handle is
// NULL until the block is built. Reload builds a second block and frees the first, so code that
// reads a handle must hold the driver lock until it has finished with the block, as the queries
// do.
HGLOBAL g_userPaperList = NULL;
HGLOBAL g_longPaperList = NULL;

// These are string resource ids, not texts: LoadPaperSectionNames turns five such ids into the
// names used in the settings file.
const UINT UserPaperKind::kSectionId = IDS_INI_USER_PAPER_SECTION;
const UINT UserPaperKind::kCountId = IDS_INI_USER_PAPER_COUNT;
const UINT UserPaperKind::kIdsId = IDS_INI_USER_PAPER_IDS;
const UINT UserPaperKind::kKeyId = IDS_INI_USER_PAPER_KEY;
const UINT UserPaperKind::kUpdateId = IDS_INI_USER_PAPER_UPDATE;

const UINT LongPaperKind::kSectionId = IDS_INI_LONG_PAPER_SECTION;
const UINT LongPaperKind::kCountId = IDS_INI_LONG_PAPER_COUNT;
const UINT LongPaperKind::kIdsId = IDS_INI_LONG_PAPER_IDS;
const UINT LongPaperKind::kKeyId = IDS_INI_LONG_PAPER_KEY;
const UINT LongPaperKind::kUpdateId = IDS_INI_LONG_PAPER_UPDATE;

namespace {

// BuildPaperList relies on GMEM_ZEROINIT: a slot it skips must read as zeros.
const UINT kListFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;
const int kLockAttempts = 10;

// True when the key format holds exactly one conversion and it is "%d": the keys are formatted
// with it, so nothing else may reach the formatter.
BOOL IsIdKeyFormat(LPCWSTR format) {
  // "Entry%d" passes. "%5d", "%%" and a '%' at the very end fail because the next character is not
  // 'd', and "%d%d" fails on the count of two.
  int conversions = 0;
  for (int i = 0; format[i] != 0; i++) {
    if (format[i] != TEXT('%')) continue;
    if (format[i + 1] != TEXT('d')) return FALSE;
    conversions++;
    i++;
  }
  return conversions == 1;
}

// Copies the name of a value, up to its first comma, keeping at most 39 characters. Returns the
// position after the comma (or the end).
LPCWSTR TakeName(LPCWSTR p, WCHAR* name) {
  // Characters beyond the 39th are dropped, but the scan still runs to the comma, so an overlong
  // name does not shift the number fields after it.
  int length = 0;
  while (*p != 0 && *p != TEXT(',')) {
    if (length < USER_PAPER_NAME_CCH - 1) name[length++] = *p;
    p++;
  }
  name[length] = 0;
  if (*p == TEXT(',')) p++;
  return p;
}

inline void SkipComma(LPCWSTR& p) {
  if (*p == TEXT(',')) p++;
}

// A 16-bit number field (wraps modulo 65536, as the field does).
SHORT Take16(LPCWSTR& p) {
  // 35433 comes back as -30103 with the same 16 bits; a caller that needs the unsigned value casts
  // it to WORD.
  WORD value = 0;
  p += ParseDecimal(p, &value);
  SkipComma(p);
  return static_cast<SHORT>(value);
}

// A 32-bit number field.
LONG Take32(LPCWSTR& p) {
  LONG value = 0;
  p += ParseUnsignedDecimal(p, &value);
  SkipComma(p);
  return value;
}

// A 32-bit field that may carry a '-'.
LONG TakeSigned(LPCWSTR& p) {
  LONG value = 0;
  p += ParseSignedDecimalField(p, &value);
  SkipComma(p);
  return value;
}

template <class Kind>
SHORT ListUpdateNo(HGLOBAL list) {
  // The header is copied out before the unlock, because the block may not be touched afterwards. A
  // list that cannot be locked reports 0.
  typename Kind::Header header;
  int count = 0;
  BYTE* block = LockPaperList(list, sizeof(header), sizeof(typename Kind::Entry), &count);
  if (block == NULL) return 0;
  CopyMemory(&header, block, sizeof(header));
  GlobalUnlock(list);
  return header.updateNo;
}

template <class Kind>
void BuildIfMissing() {
  // The reference writes straight to the process-wide handle. If the build fails the handle stays
  // NULL, so a later call tries again.
  HGLOBAL& list = Kind::List();
  if (list == NULL) list = BuildPaperList<Kind>();
}

template <class Kind>
void Reload() {
  EnterDriverLock();
  // The flush precedes the read of the update number, since a cached copy of the file could hide
  // what another process wrote.
  FlushSettingsFileCache();
  PaperSectionNames names;
  // The names are checked here although BuildPaperList loads them too: without them it returns an
  // empty list, not NULL, and that would replace a good one.
  if (LoadSectionNames<Kind>(&names)) {
    // The cast matches the one in BuildPaperList. A number of 40000 becomes -25536 in both places
    // and still compares equal.
    SHORT updateNo = static_cast<SHORT>(ReadSettingsInt(names.section, names.update, 0));
    HGLOBAL& list = Kind::List();
    if (list == NULL || ListUpdateNo<Kind>(list) != updateNo) {
      // A list that cannot be rebuilt stays as it was: stale entries are better than none.
      HGLOBAL fresh = BuildPaperList<Kind>();
      if (fresh != NULL) {
        if (list != NULL) GlobalFree(list);
        list = fresh;
      }
    }
  }
  LeaveDriverLock();
}

}  // namespace

BOOL LoadPaperSectionNames(const UINT ids[5], PaperSectionNames* names) {
  // The ids must come in this order: section, count, id list, key format, update number.
  WCHAR* fields[5] = {names->section, names->count, names->ids, names->key, names->update};
  for (int i = 0; i < 5; i++) {
    if (LoadDriverString(ids[i], fields[i], DRIVER_NAME_CCH) == 0) return FALSE;
  }
  // This check is what allows FormatPaperKey to hand a loaded string to wsprintfW as its format.
  return IsIdKeyFormat(names->key);
}

void FormatPaperKey(const PaperSectionNames* names, LONG id, LPWSTR key) {
  // With a format "Entry%d", id 356 gives "Entry356". The names must have passed
  // LoadPaperSectionNames, and key needs room for the result, as no size is passed.
  wsprintfW(key, names->key, id);
}

int ParsePaperIdList(LPCWSTR text, INT maxIds, SHORT minId, SHORT maxId, SHORT* ids,
                     int capacity) {
  int stored = 0;
  int position = 0;
  // maxIds limits the numbers read, not the ids stored. For the range 356 to 612,
  // "356,999,356,400," stores 356 and 400 and returns 2; with maxIds 3 the loop would end before
  // 400.
  for (INT i = 0; i < maxIds; i++) {
    LONG id = 0;
    position += ParseUnsignedDecimal(text + position, &id);
    // An id counts only if a comma follows it, so the last one needs its comma as well.
    if (text[position] != TEXT(',')) break;
    position++;
    // The range is tested on the 32-bit value. After a cast to SHORT, 65892 would wrap to 356 and
    // pass.
    if (id < minId || id > maxId) continue;
    BOOL seen = FALSE;
    for (int j = 0; j < stored && !seen; j++) seen = (ids[j] == id);
    if (seen || stored >= capacity) continue;
    ids[stored++] = static_cast<SHORT>(id);
  }
  return stored;
}

void ParsePaperValue(LPCWSTR value, UserPaperEntry* entry) {
  LPCWSTR p = TakeName(value, entry->name);
  entry->width = static_cast<SHORT>(Take32(p));
  entry->length = static_cast<SHORT>(Take32(p));
  entry->envelope = static_cast<SHORT>(Take32(p));
  // The unit is decided by one character: '1' means inches, and anything else, including the end
  // of the text, means millimetres.
  entry->unit = (*p == TEXT('1')) ? 1 : 0;
}

void ParsePaperValue(LPCWSTR value, LongPaperEntry* entry) {
  LPCWSTR p = TakeName(value, entry->name);
  // The fields are read by position, so this order must stay the same as in FormatPaperValue.
  entry->width = Take16(p);
  entry->length = Take16(p);
  entry->envelope = Take16(p);
  entry->unit = Take16(p);
  entry->printMode = Take16(p);
  entry->adjustMode = Take16(p);
  entry->paperCut = Take16(p);
  entry->printStart = TakeSigned(p);
  entry->cutPosition = Take32(p);
  entry->endMargin = Take16(p);
  // The inch copy of the print start is negative whenever the print start is.
  entry->printStartInch = TakeSigned(p);
  entry->cutPositionInch = Take32(p);
  entry->endMarginInch = Take16(p);
  entry->widthInch = static_cast<WORD>(Take16(p));
  entry->lengthInch = static_cast<WORD>(Take16(p));
  entry->cutOnTheFly = Take16(p);
}

void FormatPaperValue(const UserPaperEntry* entry, LPWSTR value) {
  WCHAR name[USER_PAPER_NAME_CCH];
  lstrcpynW(name, entry->name, USER_PAPER_NAME_CCH);
  // The field order is the one ParsePaperValue reads. At most 39 characters of name and four
  // fields of 7 characters make 67.
  wsprintfW(value, TEXT("%s,%d,%d,%d,%d"), name, entry->width, entry->length, entry->envelope,
            entry->unit);
}

void FormatPaperValue(const LongPaperEntry* entry, LPWSTR value) {
  WCHAR name[USER_PAPER_NAME_CCH];
  lstrcpynW(name, entry->name, USER_PAPER_NAME_CCH);
  // Twelve 16-bit fields take up to 7 characters each with their comma and four 32-bit fields up
  // to 12, so with the name the text has at most 171 characters and fits PAPER_ENTRY_VALUE_CCH.
  wsprintfW(value, TEXT("%s,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d"), name,
            entry->width, entry->length, entry->envelope, entry->unit, entry->printMode,
            entry->adjustMode, entry->paperCut, entry->printStart, entry->cutPosition,
            entry->endMargin, entry->printStartInch, entry->cutPositionInch,
            entry->endMarginInch, entry->widthInch, entry->lengthInch, entry->cutOnTheFly);
}

// A non-NULL result leaves the block locked, and the caller must call GlobalUnlock; after NULL
// there is nothing to unlock.
BYTE* LockPaperList(HGLOBAL list, SIZE_T headerBytes, SIZE_T entryBytes, int* count) {
  *count = 0;
  if (list == NULL) return NULL;
  BYTE* block = NULL;
  for (int attempt = 0; attempt < kLockAttempts && block == NULL; attempt++)
    block = static_cast<BYTE*>(GlobalLock(list));
  if (block == NULL) return NULL;
  SIZE_T size = GlobalSize(list);
  if (size < headerBytes) {
    GlobalUnlock(list);
    return NULL;
  }
  // The count is the second SHORT in both header types, so this works without knowing which list
  // it has.
  SHORT stored = 0;
  CopyMemory(&stored, block + sizeof(SHORT), sizeof(stored));  // the header's count
  // The count is limited to the slots that fit. With a 6-byte header and 90-byte entries, 186
  // bytes hold two, so a stored count of 5 becomes 2.
  SIZE_T room = (size - headerBytes) / entryBytes;
  *count = stored < 0 ? 0 : (static_cast<SIZE_T>(stored) > room ? static_cast<int>(room) : stored);
  return block;
}

HGLOBAL AllocPaperList(const void* header, SIZE_T headerBytes, const void* entries,
                       SIZE_T entryBytes, int count) {
  // The block is returned unlocked and belongs to the caller. The header is copied as given; its
  // count is not set from the count argument.
  HGLOBAL list = GlobalAlloc(kListFlags, headerBytes + entryBytes * static_cast<SIZE_T>(count));
  if (list == NULL) return NULL;
  BYTE* block = static_cast<BYTE*>(GlobalLock(list));
  if (block == NULL) {
    GlobalFree(list);
    return NULL;
  }
  CopyMemory(block, header, headerBytes);
  if (entries != NULL && count > 0) CopyMemory(block + headerBytes, entries, entryBytes * count);
  GlobalUnlock(list);
  return list;
}

template <class Kind>
HGLOBAL BuildPaperList() {
  typedef typename Kind::Entry Entry;
  typename Kind::Header header;
  ZeroMemory(&header, sizeof(header));
  header.highestId = Kind::kMinId;

  PaperSectionNames names;
  // Missing names give an empty list with update number 0; NULL is kept for memory failures.
  if (!LoadSectionNames<Kind>(&names))
    return AllocPaperList(&header, sizeof(header), NULL, sizeof(Entry), 0);

  FlushSettingsFileCache();
  INT numDefine = ReadSettingsInt(names.section, names.count, 0);
  // The number is read before the entries. If it changes while they are being read, the list
  // carries the older number and the next reload builds it again.
  header.updateNo = static_cast<SHORT>(ReadSettingsInt(names.section, names.update, 0));

  // The ids first: the block is sized by the ids the list really names, whatever numDefine says.
  SHORT ids[Kind::kMaxEntries];
  int count = 0;
  if (numDefine > 0) {
    WCHAR text[Kind::kIdsCch];
    if (ReadSettingsString(names.section, names.ids, TEXT(""), text, Kind::kIdsCch) > 0)
      count = ParsePaperIdList(text, numDefine, Kind::kMinId, Kind::kMaxId, ids, Kind::kMaxEntries);
  }

  // The header written here still has count 0; the final one replaces it once the entries are
  // read.
  HGLOBAL list = AllocPaperList(&header, sizeof(header), NULL, sizeof(Entry), count);
  if (list == NULL) return NULL;
  BYTE* block = static_cast<BYTE*>(GlobalLock(list));
  if (block == NULL) {
    GlobalFree(list);
    return NULL;
  }
  Entry* entries = reinterpret_cast<Entry*>(block + sizeof(header));
  for (int i = 0; i < count; i++) {
    WCHAR key[PAPER_KEY_CCH];
    WCHAR value[PAPER_ENTRY_VALUE_CCH];
    FormatPaperKey(&names, ids[i], key);
    // An id whose key is empty or missing keeps an all-zero slot, counted like the others.
    if (ReadSettingsString(names.section, key, TEXT(""), value, PAPER_ENTRY_VALUE_CCH) == 0) continue;
    // The id comes from the id list, since the value text does not contain it.
    entries[i].id = ids[i];
    ParsePaperValue(value, &entries[i]);
    // Only ids with a value count: with 356 and 400 listed and the key of 400 empty, highestId
    // stays 356.
    if (ids[i] > header.highestId) header.highestId = ids[i];
  }
  header.count = static_cast<SHORT>(count);
  CopyMemory(block, &header, sizeof(header));
  GlobalUnlock(list);
  return list;
}

// The template body is in this source file, so both versions are instantiated here for callers
// elsewhere to link against.
template HGLOBAL BuildPaperList<UserPaperKind>();
template HGLOBAL BuildPaperList<LongPaperKind>();

void BuildUserPaperList(void) { BuildIfMissing<UserPaperKind>(); }

void LoadUserLongPaperList(void) { BuildIfMissing<LongPaperKind>(); }

void ReloadUserPaperList(void) { Reload<UserPaperKind>(); }

void ReloadUserLongPaperList(void) { Reload<LongPaperKind>(); }

void FreeUserPaperLists(void) {
  EnterDriverLock();
  if (g_userPaperList != NULL) GlobalFree(g_userPaperList);
  if (g_longPaperList != NULL) GlobalFree(g_longPaperList);
  // The handles are cleared under the same lock, so the next query finds no list and returns -1
  // instead of using a freed block.
  g_userPaperList = NULL;
  g_longPaperList = NULL;
  LeaveDriverLock();
}
