// DrvDocumentEvent: GDI's call at each stage of a printer DC's life, run inside the library's
// exception guard.
#include <windows.h>
#include <winddiui.h>

#include "events/document_events.h"
#include "startup/exception_report.h"

extern "C" int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                       PVOID pvOut) {
  // What the event raises is kept out here, so that it is lowered again even when the event is
  // left by an exception.
  DocEventCall call;
  ZeroMemory(&call, sizeof(call));
  const int result = kelv_ui::RunGuardedEntry<int>(kelv_ui::GUARDED_DOCUMENT_EVENT, [&] {
    return HandleDocumentEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut, &call);
  });
  EndDocEventCall(&call);
  return result;
}
