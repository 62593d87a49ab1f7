// Entry point of the printer-interface library: sets up the settings model when the library is
// attached to a process and releases it at detach.
#include <windows.h>

#include "model/data_file.h"
#include "model/settings_model.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // KELV.DAT lies beside the library.
      SetDataFileModule(instance);
      StartSettingsModel(instance);
      break;
    case DLL_PROCESS_DETACH:
      StopSettingsModel();
      SetDataFileModule(NULL);
      break;
    default:
      break;
  }
  return TRUE;
}
