// The rewrite of a paper section when the user closes a paper dialog with OK.
#include "model/model_queries.h"
#include "model/text_routines.h"
#include "model/user_paper_store.h"

namespace {

// A name goes into a comma-separated value of one INI line: it must end inside its field and
// hold no comma and no control character.
BOOL IsWritableName(const WCHAR* name) {
  for (int i = 0; i < USER_PAPER_NAME_CCH; i++) {
    if (name[i] == 0) return TRUE;
    if (name[i] == TEXT(',') || name[i] < 0x20) return FALSE;
  }
  return FALSE;
}

template <class Entry>
BOOL InsideModelLimits(const Entry& entry, const PaperSizeLimits& limits, WORD minLength) {
  WORD width = static_cast<WORD>(entry.width);
  WORD length = static_cast<WORD>(entry.length);
  return width <= static_cast<WORD>(limits.maxWidthMm) &&
         length <= static_cast<WORD>(limits.maxLengthMm) &&
         width >= static_cast<WORD>(limits.minWidthMm) && length >= minLength;
}

WORD MinimumLength(const UserPaperEntry*, const PaperSizeLimits& limits) {
  return static_cast<WORD>(limits.minLengthMm);
}

WORD MinimumLength(const LongPaperEntry*, const PaperSizeLimits&) { return LONG_PAPER_MIN_LENGTH; }

template <class Entry>
BOOL HasId(const Entry* entries, int count, LONG id) {
  for (int i = 0; i < count; i++) {
    if (entries[i].id == id) return TRUE;
  }
  return FALSE;
}

// Working copies of the stored list and of the new one.
template <class Kind>
struct CommitWork {
  typename Kind::Entry stored[Kind::kMaxEntries];
  typename Kind::Entry fresh[Kind::kMaxEntries];
  BOOL written[Kind::kMaxEntries];
};

template <class Kind>
BOOL Commit(const ModelInfo* modelInfo, const typename Kind::Entry* shown, int shownCount,
            const SHORT* deletedIds, int deletedCount) {
  typedef typename Kind::Entry Entry;
  typedef typename Kind::Header Header;

  if (shownCount < 0 || shownCount > Kind::kMaxEntries || (shownCount > 0 && shown == NULL) ||
      deletedCount < 0 || (deletedCount > 0 && deletedIds == NULL))
    return FALSE;
  for (int i = 0; i < shownCount; i++) {
    if (!IsWritableName(shown[i].name)) return FALSE;
    if (shown[i].id >= 0) {
      if (shown[i].id < Kind::kMinId || shown[i].id > Kind::kMaxId) return FALSE;
      if (HasId(shown, i, shown[i].id)) return FALSE;
    }
  }
  PaperSectionNames names;
  if (!LoadSectionNames<Kind>(&names)) return FALSE;

  PaperSizeLimits limits;
  ZeroMemory(&limits, sizeof(limits));
  const PaperSizeLimits* modelLimits = GetCustomPaperLimits(modelInfo);
  if (modelLimits != NULL) limits = *modelLimits;

  CommitWork<Kind>* work =
      static_cast<CommitWork<Kind>*>(LocalAlloc(LPTR, sizeof(CommitWork<Kind>)));
  if (work == NULL) return FALSE;

  EnterDriverLock();
  FlushSettingsFileCache();
  // The counter wraps within its 16 bits, whatever the file holds.
  SHORT updateNo = static_cast<SHORT>(
      static_cast<WORD>(static_cast<WORD>(ReadSettingsInt(names.section, names.update, 0)) + 1));

  // The stored list, as this process holds it.
  Header stored;
  ZeroMemory(&stored, sizeof(stored));
  stored.highestId = Kind::kMinId;
  int storedCount = 0;
  HGLOBAL& list = Kind::List();
  BYTE* block = LockPaperList(list, sizeof(Header), sizeof(Entry), &storedCount);
  if (block != NULL) {
    if (storedCount > Kind::kMaxEntries) storedCount = Kind::kMaxEntries;
    CopyMemory(&stored, block, sizeof(stored));
    CopyMemory(work->stored, block + sizeof(Header), sizeof(Entry) * storedCount);
    GlobalUnlock(list);
  }

  // The new list: the entries shown, then the stored ones the dialog could not show because the
  // model cannot print them (slots without an id are dropped).
  int count = 0;
  for (int i = 0; i < shownCount; i++) work->fresh[count++] = shown[i];
  BOOL ok = TRUE;
  for (int i = 0; i < storedCount && ok; i++) {
    const Entry& entry = work->stored[i];
    if (entry.id == 0 || HasId(shown, shownCount, entry.id)) continue;
    BOOL deleted = FALSE;
    for (int j = 0; j < deletedCount && !deleted; j++) deleted = (deletedIds[j] == entry.id);
    if (deleted || InsideModelLimits(entry, limits, MinimumLength(&entry, limits))) continue;
    if (count >= Kind::kMaxEntries) {
      ok = FALSE;
      break;
    }
    work->fresh[count++] = entry;
  }

  // Ids of the added entries: one above the highest while the range allows, then the lowest free
  // id of the range that neither the stored list nor this commit uses.
  SHORT highest = stored.highestId < Kind::kMinId ? Kind::kMinId : stored.highestId;
  for (int i = 0; i < count; i++) {
    if (work->fresh[i].id > highest) highest = work->fresh[i].id;
  }
  for (int i = 0; i < count && ok; i++) {
    Entry& entry = work->fresh[i];
    work->written[i] = (i < shownCount);
    if (entry.id >= 0) continue;
    if (highest < Kind::kMaxId) {
      entry.id = ++highest;
      continue;
    }
    SHORT id = Kind::kMinId;
    while (id <= Kind::kMaxId &&
           (HasId(work->stored, storedCount, id) || HasId(work->fresh, count, id)))
      id++;
    if (id > Kind::kMaxId) ok = FALSE;
    else entry.id = id;
  }

  if (ok) {
    WCHAR ids[Kind::kIdsCch];
    ids[0] = 0;
    int idsLength = 0;
    for (int i = 0; i < count && ok; i++) {
      Entry& entry = work->fresh[i];
      entry.name[USER_PAPER_NAME_CCH - 1] = 0;
      WCHAR key[PAPER_KEY_CCH];
      WCHAR value[PAPER_ENTRY_VALUE_CCH];
      FormatPaperKey(&names, entry.id, key);
      // An entry the dialog did not change is not written again.
      BOOL changed = work->written[i];
      if (changed) {
        FormatPaperValue(&entry, value);
        for (int j = 0; j < storedCount; j++) {
          if (work->stored[j].id != entry.id) continue;
          WCHAR before[PAPER_ENTRY_VALUE_CCH];
          FormatPaperValue(&work->stored[j], before);
          changed = lstrcmpW(before, value) != 0;
          break;
        }
      }
      if (changed) ok = WriteSettingsString(names.section, key, value);
      WCHAR number[INT_TEXT_CCH];
      int digits = IntToText(entry.id, number);
      if (idsLength + digits + 2 > Kind::kIdsCch) {
        ok = FALSE;
        break;
      }
      lstrcpynW(ids + idsLength, number, Kind::kIdsCch - idsLength);
      idsLength += digits;
      ids[idsLength++] = TEXT(',');
      ids[idsLength] = 0;
    }
    for (int i = 0; i < deletedCount && ok; i++) {
      SHORT id = deletedIds[i];
      if (id < Kind::kMinId || id > Kind::kMaxId || HasId(work->fresh, count, id)) continue;
      WCHAR key[PAPER_KEY_CCH];
      FormatPaperKey(&names, id, key);
      ok = WriteSettingsString(names.section, key, TEXT(""));
    }
    WCHAR number[INT_TEXT_CCH];
    if (ok) ok = WriteSettingsString(names.section, names.ids, ids);
    IntToText(count, number);
    if (ok) ok = WriteSettingsString(names.section, names.count, number);
    IntToText(updateNo, number);
    if (ok) ok = WriteSettingsString(names.section, names.update, number);
  }

  if (ok) {
    Header header;
    ZeroMemory(&header, sizeof(header));
    header.highestId = highest;
    header.count = static_cast<SHORT>(count);
    header.updateNo = updateNo;
    HGLOBAL fresh = AllocPaperList(&header, sizeof(header), work->fresh, sizeof(Entry), count);
    if (fresh != NULL) {
      if (list != NULL) GlobalFree(list);
      list = fresh;
    } else {
      ok = FALSE;
    }
  }
  LeaveDriverLock();
  LocalFree(work);
  return ok;
}

}  // namespace

BOOL CommitUserPaperList(const ModelInfo* modelInfo, const UserPaperEntry* shown, int shownCount,
                         const SHORT* deletedIds, int deletedCount) {
  return Commit<UserPaperKind>(modelInfo, shown, shownCount, deletedIds, deletedCount);
}

BOOL CommitUserLongPaperList(const ModelInfo* modelInfo, const LongPaperEntry* shown,
                             int shownCount, const SHORT* deletedIds, int deletedCount) {
  return Commit<LongPaperKind>(modelInfo, shown, shownCount, deletedIds, deletedCount);
}
