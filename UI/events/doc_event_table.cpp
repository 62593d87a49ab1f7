// The job records of the document events (doc_event_table.h).
#include "events/doc_event_table.h"

#include <winddiui.h>

#include "model/driver_module.h"

namespace {

// Gives each document-event call a job record and keeps the device modes saved per DC. A call
// enters through GetDocEventInstance, which under DriverLock reclaims, grows and then searches the
// table, in that order, and it leaves through EndDocEventCall; the pair and document functions add
// holds that outlast one call. A record's useCount keeps it from being reclaimed, while
// callsInFlight keeps the whole block from moving. The saved device modes form a separate list
// under the same lock, untouched by growth or reclaiming.
struct DocEventTable {
  DocEventInstance* table;  // capacity records, zero-filled; NULL until first used
  DWORD capacity;
  DWORD inUse;
  DWORD highWater;
  volatile LONG callsInFlight;
  DWORD nextId;
  SavedDevmodeNode* savedHead;
};

DocEventTable g_docEvents = {NULL, 0, 0, 0, 0, 1, NULL};

// Used whenever no record can be found or made; its use count never changes.
DocEventInstance g_spareRecord;

// The table grows by one step, keeping each record at its index. FALSE (the old table kept) when
// the new block cannot be had.
BOOL GrowTable(void) {
  // From 256 records the new block has 512; the zero fill leaves indices 256 to 511 with id 0,
  // which makes them free records.
  const DWORD capacity = g_docEvents.capacity + kDocEventTableStep;
  DocEventInstance* grown =
      static_cast<DocEventInstance*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(capacity) * sizeof(DocEventInstance)));
  if (grown == NULL) return FALSE;
  if (g_docEvents.table != NULL) {
    // The copy carries the protectStamp pointers over, so only the old block is freed and not the
    // stamps.
    CopyMemory(grown, g_docEvents.table, static_cast<SIZE_T>(g_docEvents.capacity) * sizeof(DocEventInstance));
    GlobalFree(g_docEvents.table);
  }
  g_docEvents.table = grown;
  g_docEvents.capacity = capacity;
  return TRUE;
}

// The records of idle DCs (no call, no open pair or document) are zeroed.
void ReclaimIdleRecords(void) {
  for (DWORD i = 0; i < g_docEvents.capacity; ++i) {
    DocEventInstance& r = g_docEvents.table[i];
    // An open pair or document counts in useCount, so such a record is not idle even between two
    // calls.
    if (r.id == 0 || r.useCount != 0) continue;
    if (r.protectStamp != NULL) GlobalFree(r.protectStamp);
    ZeroMemory(&r, sizeof(r));
    --g_docEvents.inUse;
  }
}

// Takes the lowest free index. The record comes back with a use count of 0, so the caller must
// raise it before leaving the lock.
DocEventInstance* TakeFreeRecord(void) {
  for (DWORD i = 0; i < g_docEvents.capacity; ++i) {
    DocEventInstance& r = g_docEvents.table[i];
    if (r.id != 0) continue;
    ZeroMemory(&r, sizeof(r));
    r.id = g_docEvents.nextId;
    // 0 marks a free record and is never given.
    g_docEvents.nextId = g_docEvents.nextId == 0xFFFFFFFFu ? 1 : g_docEvents.nextId + 1;
    r.bookletState = -1;
    ++g_docEvents.inUse;
    if (g_docEvents.inUse > g_docEvents.highWater) g_docEvents.highWater = g_docEvents.inUse;
    return &r;
  }
  // A full table is not grown here, because other calls may hold pointers into it; the caller
  // falls back to the spare record.
  return NULL;
}

DocEventInstance* FindRecordByDc(HDC hdc) {
  for (DWORD i = 0; i < g_docEvents.capacity; ++i) {
    DocEventInstance& r = g_docEvents.table[i];
    if (r.id != 0 && r.hdc == hdc) return &r;
  }
  return NULL;
}

// Compares addresses, not contents. This works because the open pair keeps the block in place
// between the PRE and the POST event; a copy of the device mode at another address finds nothing.
DocEventInstance* FindByDevmodeLocked(const DEVMODEW* devmode) {
  if (devmode == NULL) return NULL;
  for (DWORD i = 0; i < g_docEvents.capacity; ++i) {
    DocEventInstance& r = g_docEvents.table[i];
    if (r.id != 0 && &r.devmode.Public == devmode) return &r;
  }
  return NULL;
}

DocEventInstance* LocateRecord(HDC hdc, int iEsc, PVOID pvIn) {
  if (hdc == NULL) {
    if (iEsc == DOCUMENTEVENT_CREATEDCPRE) return TakeFreeRecord();
    // A creation that failed after its PRE event: the POST event names the record by the device
    // mode it was given, so that the record is given back.
    if (iEsc == DOCUMENTEVENT_CREATEDCPOST && pvIn != NULL) return FindByDevmodeLocked(*static_cast<DEVMODEW**>(pvIn));
    return NULL;
  }
  if (iEsc == DOCUMENTEVENT_CREATEDCPOST) {
    if (pvIn == NULL) return NULL;
    DocEventInstance* r = FindByDevmodeLocked(*static_cast<DEVMODEW**>(pvIn));
    // Binds the handle, so that later events of the DC are found through FindRecordByDc.
    if (r != NULL) r->hdc = hdc;
    return r;
  }
  return FindRecordByDc(hdc);
}

}  // namespace

BOOL GetDocEventInstance(HDC hdc, int iEsc, PVOID pvIn, DocEventCall* call) {
  // The call state is valid before anything can fail, so EndDocEventCall can follow every return,
  // FALSE included.
  call->record = &g_spareRecord;
  call->holdsRecord = FALSE;
  call->holdsTable = FALSE;
  EnterDriverLock();
  InterlockedIncrement(&g_docEvents.callsInFlight);
  call->holdsTable = TRUE;
  BOOL found = FALSE;
  if (g_docEvents.table == NULL && !GrowTable()) {
    LeaveDriverLock();
    return FALSE;
  }
  // Runs before LocateRecord, since a record just taken still has a use count of 0 and would be
  // swept. 512 records in use change nothing; 513 start a sweep.
  if (g_docEvents.inUse > kDocEventReclaimAbove) ReclaimIdleRecords();
  // Only this call is running and no PRE/POST pair is open: nobody holds a record pointer.
  if (g_docEvents.callsInFlight == 1 && g_docEvents.highWater >= g_docEvents.capacity / 2) {
    if (!GrowTable()) {
      LeaveDriverLock();
      return FALSE;
    }
    // The peak starts afresh; with 128 records still in use, the next one taken sets it to 129.
    g_docEvents.highWater = 0;
  }
  DocEventInstance* record = LocateRecord(hdc, iEsc, pvIn);
  if (record != NULL) {
    // Raised before the lock is left, so that a sweep by another call cannot take the record
    // first.
    InterlockedIncrement(&record->useCount);
    call->record = record;
    call->holdsRecord = TRUE;
    found = TRUE;
  }
  LeaveDriverLock();
  return found;
}

void EndDocEventCall(DocEventCall* call) {
  if (call->holdsRecord && call->record != NULL && call->record->id != 0) InterlockedDecrement(&call->record->useCount);
  call->holdsRecord = FALSE;
  if (call->holdsTable) InterlockedDecrement(&g_docEvents.callsInFlight);
  call->holdsTable = FALSE;
}

DocEventInstance* FindRecordByDevmode(const DEVMODEW* devmode) {
  EnterDriverLock();
  DocEventInstance* r = FindByDevmodeLocked(devmode);
  LeaveDriverLock();
  return r;
}

DocEventInstance* GetSpareDocEventRecord(void) { return &g_spareRecord; }

BOOL IsSpareDocEventRecord(const DocEventInstance* record) { return record == &g_spareRecord; }

void OpenRecordPair(DocEventInstance* record) {
  // The spare record's device mode never moves: its pair needs no hold on the table.
  if (record == NULL || IsSpareDocEventRecord(record) || record->pairOpen) return;
  // The flag limits the pair to one hold: a second PRE event before the POST adds none, and one
  // close balances it.
  record->pairOpen = 1;
  InterlockedIncrement(&record->useCount);
  InterlockedIncrement(&g_docEvents.callsInFlight);
}

// At a POST event the call has raised the counters itself, so with no other activity callsInFlight
// goes from 2 to 1 here and to 0 at the call's end.
void CloseRecordPair(DocEventInstance* record) {
  if (record == NULL || IsSpareDocEventRecord(record) || !record->pairOpen) return;
  record->pairOpen = 0;
  InterlockedDecrement(&record->useCount);
  InterlockedDecrement(&g_docEvents.callsInFlight);
}

void OpenRecordDocument(DocEventInstance* record) {
  if (record == NULL || IsSpareDocEventRecord(record) || record->documentOpen) return;
  record->documentOpen = 1;
  // Only the record is held, not the table: the block may move between the events of a document,
  // as each event looks its record up again.
  InterlockedIncrement(&record->useCount);
}

void CloseRecordDocument(DocEventInstance* record) {
  if (record == NULL || IsSpareDocEventRecord(record) || !record->documentOpen) return;
  record->documentOpen = 0;
  InterlockedDecrement(&record->useCount);
}

void ReleaseDocEventRecord(DocEventCall* call) {
  DocEventInstance* record = call->record;
  if (record == NULL) return;
  if (IsSpareDocEventRecord(record)) {
    record->appNameValid = 0;
    record->jobNameSet = 0;
    record->promptState = 0;
    return;
  }
  // Must come before the zeroing, which would wipe pairOpen and leave callsInFlight raised, so
  // that the table could not grow again.
  CloseRecordPair(record);
  EnterDriverLock();
  // A record already zeroed is skipped, so inUse is not lowered twice for it.
  if (record->id != 0) {
    if (record->protectStamp != NULL) GlobalFree(record->protectStamp);
    // The call that releases the record still holds it; the hold goes with the record, so
    // that the call's end cannot lower the count of a record taken afresh meanwhile.
    ZeroMemory(record, sizeof(*record));
    if (g_docEvents.inUse > 0) --g_docEvents.inUse;
  }
  call->holdsRecord = FALSE;
  LeaveDriverLock();
}

SavedDevmodeNode* FindSavedDevmode(HDC hdc) {
  EnterDriverLock();
  SavedDevmodeNode* node = g_docEvents.savedHead;
  while (node != NULL && node->hdc != hdc) node = node->next;
  LeaveDriverLock();
  return node;
}

// Copies under the lock, so the caller's copy stays valid when the node is later updated or
// removed.
BOOL CopySavedDevmode(HDC hdc, DriverDevmode* out) {
  BOOL found = FALSE;
  EnterDriverLock();
  for (SavedDevmodeNode* node = g_docEvents.savedHead; node != NULL; node = node->next) {
    if (node->hdc != hdc) continue;
    CopyMemory(out, &node->devmode, sizeof(*out));
    found = TRUE;
    break;
  }
  LeaveDriverLock();
  return found;
}

void AddSavedDevmode(HDC hdc, const DriverDevmode* devmode) {
  EnterDriverLock();
  SavedDevmodeNode** link = &g_docEvents.savedHead;
  while (*link != NULL && (*link)->hdc != hdc) link = &(*link)->next;
  // link now points at the matching node's link or at the list's final NULL, so an empty list
  // needs no case of its own. A node already there keeps its old device mode.
  if (*link == NULL) {
    SavedDevmodeNode* node = static_cast<SavedDevmodeNode*>(GlobalAlloc(GPTR, sizeof(SavedDevmodeNode)));
    if (node != NULL) {
      node->hdc = hdc;
      CopyMemory(&node->devmode, devmode, sizeof(node->devmode));
      *link = node;
    }
  }
  LeaveDriverLock();
}

void UpdateSavedDevmode(HDC hdc, const DriverDevmode* devmode) {
  EnterDriverLock();
  for (SavedDevmodeNode* node = g_docEvents.savedHead; node != NULL; node = node->next) {
    if (node->hdc == hdc) {
      CopyMemory(&node->devmode, devmode, sizeof(node->devmode));
      break;
    }
  }
  LeaveDriverLock();
}

int RemoveSavedDevmode(HDC hdc) {
  EnterDriverLock();
  SavedDevmodeNode** link = &g_docEvents.savedHead;
  while (*link != NULL && (*link)->hdc != hdc) link = &(*link)->next;
  if (*link != NULL) {
    SavedDevmodeNode* node = *link;
    *link = node->next;
    GlobalFree(node);
  }
  LeaveDriverLock();
  // The result is 1 whether or not the DC had a node.
  return 1;
}

void GetDocEventTableState(DocEventTableState* state) {
  ZeroMemory(state, sizeof(*state));
  EnterDriverLock();
  state->capacity = g_docEvents.capacity;
  state->inUse = g_docEvents.inUse;
  state->highWater = g_docEvents.highWater;
  state->callsInFlight = g_docEvents.callsInFlight;
  for (SavedDevmodeNode* node = g_docEvents.savedHead; node != NULL; node = node->next) ++state->savedDevmodes;
  for (DWORD i = 0; i < g_docEvents.capacity; ++i) {
    if (g_docEvents.table[i].id != 0 && g_docEvents.table[i].hdc != NULL) ++state->boundRecords;
  }
  LeaveDriverLock();
}

void FreeDocEventTable(void) {
  EnterDriverLock();
  // The stamps are blocks of their own and must go before the table that holds their pointers.
  for (DWORD i = 0; i < g_docEvents.capacity; ++i) {
    if (g_docEvents.table[i].protectStamp != NULL) GlobalFree(g_docEvents.table[i].protectStamp);
  }
  if (g_docEvents.table != NULL) GlobalFree(g_docEvents.table);
  while (g_docEvents.savedHead != NULL) {
    SavedDevmodeNode* next = g_docEvents.savedHead->next;
    GlobalFree(g_docEvents.savedHead);
    g_docEvents.savedHead = next;
  }
  if (g_spareRecord.protectStamp != NULL) GlobalFree(g_spareRecord.protectStamp);
  ZeroMemory(&g_spareRecord, sizeof(g_spareRecord));
  g_docEvents.table = NULL;
  // With a capacity of 0 the searches run no steps, and the next GetDocEventInstance allocates a
  // new table.
  g_docEvents.capacity = 0;
  g_docEvents.inUse = 0;
  g_docEvents.highWater = 0;
  g_docEvents.nextId = 1;
  LeaveDriverLock();
}
