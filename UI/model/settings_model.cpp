// Start-up and shut-down of the settings model.
#include "model/settings_model.h"

#include "model/driver_module.h"
#include "model/model_table.h"
#include "model/settings_file.h"
#include "model/user_paper_list.h"

BOOL StartSettingsModel(HINSTANCE instance) {
  InitializeDriverLock();
  SetDriverInstance(instance);
  BuildSettingsFilePath();
  FlushSettingsFileCache();
  BuildUserPaperList();
  LoadUserLongPaperList();
  return TRUE;
}

void StopSettingsModel(void) {
  FreeModelTable();
  DeleteDriverLock();
}
