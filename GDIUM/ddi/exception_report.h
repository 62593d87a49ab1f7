// The event-log report of an exception caught by the guard of a DDI entry, and the guard itself.
#pragma once

#include <windows.h>

#include "model/exception_guard.h"

// The event source of the renderer's records: the library's own name.
#define RENDER_EVENT_SOURCE TEXT("KELV_UM")

// The text of the one string of each record: exception code, module holding the faulting
// address, its base, the faulting address and the guard's id.
#define RENDER_EXCEPTION_FORMAT \
  TEXT("CODE 0x%08X / DLL %s / BASEADDR 0x%016I64X / EXCEPTIONADDR 0x%016I64X /ID %d")

// Characters of the message, its end included.
#define RENDER_EXCEPTION_TEXT_CCH 387

// Writes at most one error record for the exception: source RENDER_EVENT_SOURCE, the given
// category, the exception code as event id. The faulting module is the first module of the
// process whose image holds the exception address; when none does (a C++ exception has no
// address), the renderer's own file and base are named. Nothing is written when the event source
// cannot be registered or no module name and base are known. Keeps its module list in storage of
// its own call, so several threads may report at once.
void ReportException(WORD category, const EXCEPTION_RECORD* record, SHORT guardId);

// Runs body() inside the exception guard. An exception is reported once (ReportException with
// the entry's category and guard id) and turns the result into `failure`. Whatever the body had
// changed before the exception stays as it was; the guard leaves every critical section the body
// had entered. The body must own nothing that needs a destructor, since its frames are abandoned.
template <typename Result, typename Body>
inline Result RunGuarded(WORD category, SHORT guardId, Result failure, Body&& body) {
  Result result = failure;
  EXCEPTION_RECORD record;
  if (!GuardedInvoke([&] { result = body(); }, &record)) {
    ReportException(category, &record, guardId);
    result = failure;
  }
  return result;
}

// The same for entries that return nothing.
template <typename Body>
inline void RunGuardedVoid(WORD category, SHORT guardId, Body&& body) {
  EXCEPTION_RECORD record;
  if (!GuardedInvoke([&] { body(); }, &record)) ReportException(category, &record, guardId);
}
