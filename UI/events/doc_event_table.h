// The job record of each printer device context and the process-wide table that holds them.
//
// The document events keep one DocEventInstance per DC from DOCUMENTEVENT_CREATEDCPRE to
// DOCUMENTEVENT_DELETEDC. The table is one zero-filled global block that grows by 256 records;
// it is guarded by DriverLock, but a record is used outside the lock once found, so the table is
// grown only when no other document-event call is in flight, and a record's use count and the
// table's count of calls in flight change with atomic operations. When no record can be found
// or made, one spare record in static storage serves the call.
//
// Every raise of a counter is paired with its lowering on every path: a call raises both at its
// start and lowers both at its end (DocEventCall), an open CREATEDC/RESETDC pair and an open
// document each hold the record once more (and the pair holds the table's count once more, so
// that the device mode handed to GDI does not move before the POST event).
#pragma once

#include <windows.h>

#include "model/devmode.h"

constexpr DWORD kDocEventTableStep = 256;
// Above this many records in use, the records of idle DCs are reclaimed.
constexpr DWORD kDocEventReclaimAbove = 512;
constexpr int kDocumentNameCch = 256;

// promptState bits.
constexpr DWORD kPromptDocumentStarted = 0x1;   // a document has passed STARTDOCPOST
constexpr DWORD kPromptShownAtStartDoc = 0x2;   // the stored-job prompt was shown at STARTDOCPOST
constexpr DWORD kPromptShownAtResetDc = 0x4;    // ... at RESETDCPRE

// One record per DC, zero-initialised.
struct DocEventInstance {
  DWORD id;                 // running number; 0 marks a free record
  volatile LONG useCount;   // event calls, an open PRE/POST pair and an open document holding it
  HDC hdc;                  // bound at CREATEDCPOST
  DriverDevmode devmode;    // the device mode GDI uses for the DC (handed out by the PRE events)
  DWORD endPageCount;       // ENDPAGE events of the current document
  DWORD startPageCount;     // STARTPAGE events of the current document; 0: the next is the first
  DWORD toFileDone;         // the print-to-file name of the document has been sent
  DWORD substSent;          // the font substitutions were sent since the last creation/reset/start
  LONG bookletState;        // -1 until the first ENDPAGE has looked at the booklet settings
  LONG firstPageIndex;      // the end-page count at which the document's first printed page ends
  DWORD jobNameSet;         // the application (escape 11202) or a prompt supplied the job name
  DWORD prompted;           // the stored-job prompt has been shown for this DC
  DWORD promptState;        // kPrompt* bits
  DWORD promptPending;      // RESETDCPRE decided to show the stored-job prompt
  WCHAR documentName[kDocumentNameCch];  // the current StartDoc's name, at most 255 characters
  LPVOID protectStamp;      // the job's protect-stamp block, NULL when none
  DWORD appNameValid;       // PrivateDevmode ApplicationName is to be kept across resets
  // The name the spooler job is to take at STARTDOCPOST (the job is renamed through SetJobW; the
  // application's DOCINFOW is never written). Empty: the name stays.
  WCHAR jobRename[kDocumentNameCch];
  DWORD pairOpen;           // a CREATEDC/RESETDC PRE was answered and its POST has not come
  DWORD documentOpen;       // STARTDOC seen, ENDDOC/ABORTDOC not yet
};

// One node per DC that has passed CREATEDCPOST: the device mode it was created or last reset with.
struct SavedDevmodeNode {
  HDC hdc;
  DriverDevmode devmode;
  SavedDevmodeNode* next;
};

// The state of one document-event call, kept by the caller so that whatever the call raised is
// lowered again even when the call is left early or by an exception.
struct DocEventCall {
  DocEventInstance* record;  // the record of the call, or the spare record
  BOOL holdsRecord;          // the call raised the record's use count
  BOOL holdsTable;           // the call raised the table's count of calls in flight
};

// Finds the record of the DC (CREATEDCPRE with no hdc takes a free one; CREATEDCPOST finds it by
// the device-mode address *pvIn) and raises the counters for the call, under DriverLock.
// call->record is the spare record when none is found or made. Returns TRUE for a table record.
BOOL GetDocEventInstance(HDC hdc, int iEsc, PVOID pvIn, DocEventCall* call);

// Lowers what GetDocEventInstance raised (once; a second call does nothing).
void EndDocEventCall(DocEventCall* call);

// The record of the device mode that a CREATEDCPRE handed out (pvIn of CREATEDCPOST), or NULL.
DocEventInstance* FindRecordByDevmode(const DEVMODEW* devmode);

// The spare record that serves calls without a record of their own.
DocEventInstance* GetSpareDocEventRecord(void);
BOOL IsSpareDocEventRecord(const DocEventInstance* record);

// A PRE event handed out the record's device mode: the pair holds the record and the table until
// its POST event. ClosePair does nothing when no pair is open.
void OpenRecordPair(DocEventInstance* record);
void CloseRecordPair(DocEventInstance* record);

// A document started or ended on the record's DC: the open document holds the record.
void OpenRecordDocument(DocEventInstance* record);
void CloseRecordDocument(DocEventInstance* record);

// Zeroes the call's table record and lowers the count of records in use (DELETEDC, a failed
// creation), under DriverLock; an open pair is closed first and the call's hold goes with the
// record. The spare record is only reset.
void ReleaseDocEventRecord(DocEventCall* call);

// The saved device modes of the DCs, under DriverLock.
SavedDevmodeNode* FindSavedDevmode(HDC hdc);
// Copies the DC's saved device mode into out; FALSE when the DC has none.
BOOL CopySavedDevmode(HDC hdc, DriverDevmode* out);
// CREATEDCPOST: appends a node for the DC unless it has one. RESETDCPOST: updates it if there.
void AddSavedDevmode(HDC hdc, const DriverDevmode* devmode);
void UpdateSavedDevmode(HDC hdc, const DriverDevmode* devmode);
int RemoveSavedDevmode(HDC hdc);

// What the table holds now, for the library's own checks.
struct DocEventTableState {
  DWORD capacity;
  DWORD inUse;
  DWORD highWater;
  LONG callsInFlight;
  DWORD savedDevmodes;
  DWORD boundRecords;  // records in use that have a DC
};
void GetDocEventTableState(DocEventTableState* state);

// Frees the table and the saved device modes (library detach).
void FreeDocEventTable(void);
