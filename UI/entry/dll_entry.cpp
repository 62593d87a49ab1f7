// Entry point of the printer-interface library: sets the library up when it is attached to a
// process and releases what it holds at detach.
#include <windows.h>

#include "events/doc_event_table.h"
#include "model/data_file.h"
#include "startup/process_values.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // KELV.DAT lies beside the library.
      SetDataFileModule(instance);
      StartPrinterInterface(instance);
      break;
    case DLL_PROCESS_DETACH:
      // The job records of the document events go before the lock that guards them.
      FreeDocEventTable();
      StopPrinterInterface();
      SetDataFileModule(NULL);
      break;
    default:
      break;
  }
  // Attach never fails: what could not be set up is simply missing (no paper lists, no styles).
  return TRUE;
}
