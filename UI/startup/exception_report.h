// The exception guard of the printer-interface library's exported entries and the event-log
// record it writes: an exception below a guarded entry is caught, reported once to the
// Application log under the event source "KELV_UI", and turns the entry's result into -1.
//
// The names live in their own namespace: the renderer has a routine of the same name and form
// (source "KELV_UM"), and a test program may link the code of both libraries.
#pragma once

#include <windows.h>

#include "model/exception_guard.h"

namespace kelv_ui {

// The event source of the library's records: its own name.
#define UI_EVENT_SOURCE TEXT("KELV_UI")

// The one string of each record: exception code, the module holding the faulting address, its
// base, the faulting address and the number of the guarded entry.
#define UI_EXCEPTION_FORMAT \
  TEXT("CODE 0x%08X / DLL %s / BASEADDR 0x%016I64X / EXCEPTIONADDR 0x%016I64X /ID %d")

// Characters of the record's string, its end included.
#define UI_EXCEPTION_TEXT_CCH 387

// The guarded entries: the category of their records and the number that ends the text.
enum GuardedEntry {
  GUARDED_DOCUMENT_EVENT = 0,   // DrvDocumentEvent
  GUARDED_DOCUMENT_SHEETS = 1,  // DrvDocumentPropertySheets
  GUARDED_DEVICE_CAPS = 2,      // DrvDeviceCapabilities
  GUARDED_ENTRY_COUNT = 3,
};

struct GuardedEntryReport {
  WORD category;
  SHORT guardId;
};

extern const GuardedEntryReport kGuardedEntryReports[GUARDED_ENTRY_COUNT];

// The result of a guarded entry after an exception.
#define GUARDED_ENTRY_FAILURE (-1)

// Writes at most one error record: source UI_EVENT_SOURCE, the category given, the exception
// code as event id, one string. The faulting module is the first module of the process whose
// image holds the exception address; when none does, the library itself (DriverInstance) and its
// base are named. Nothing is written when the source cannot be registered or no module name is
// known.
void ReportException(WORD category, const EXCEPTION_RECORD* record, SHORT guardId);

// Runs body() inside the guard of `entry`; an exception is reported and gives -1. The body must
// own nothing that needs a destructor, since its frames are abandoned; every critical section it
// entered is left by the guard.
template <typename Result, typename Body>
inline Result RunGuardedEntry(GuardedEntry entry, Body&& body) {
  Result result = static_cast<Result>(GUARDED_ENTRY_FAILURE);
  EXCEPTION_RECORD record;
  if (!GuardedInvoke([&] { result = body(); }, &record)) {
    ReportException(kGuardedEntryReports[entry].category, &record, kGuardedEntryReports[entry].guardId);
    result = static_cast<Result>(GUARDED_ENTRY_FAILURE);
  }
  return result;
}

}  // namespace kelv_ui
