// The process-wide handles of the printer-interface library and its lock.
#include "model/driver_module.h"

namespace {

HINSTANCE g_driverInstance = NULL;
HMODULE g_activeStringLib = NULL;
HMODULE g_activeDialogLib = NULL;

CRITICAL_SECTION g_driverLock;
BOOL g_driverLockReady = FALSE;

}  // namespace

void SetDriverInstance(HINSTANCE instance) {
  g_driverInstance = instance;
  g_activeStringLib = instance;
  g_activeDialogLib = instance;
}

HINSTANCE GetDriverInstance(void) { return g_driverInstance; }

void SetActiveStringLib(HMODULE module) { g_activeStringLib = module; }
HMODULE GetActiveStringLib(void) { return g_activeStringLib; }
void SetActiveDialogLib(HMODULE module) { g_activeDialogLib = module; }
HMODULE GetActiveDialogLib(void) { return g_activeDialogLib; }

int LoadDriverString(UINT id, LPWSTR text, int cch) {
  if (text == NULL || cch <= 0) return 0;
  text[0] = 0;
  if (g_driverInstance == NULL) return 0;
  int length = LoadStringW(g_driverInstance, id, text, cch);
  if (length <= 0) {
    text[0] = 0;
    return 0;
  }
  return length;
}

void InitializeDriverLock(void) {
  if (g_driverLockReady) return;
  InitializeCriticalSection(&g_driverLock);
  g_driverLockReady = TRUE;
}

void DeleteDriverLock(void) {
  if (!g_driverLockReady) return;
  g_driverLockReady = FALSE;
  DeleteCriticalSection(&g_driverLock);
}

void EnterDriverLock(void) {
  if (g_driverLockReady) EnterCriticalSection(&g_driverLock);
}

void LeaveDriverLock(void) {
  if (g_driverLockReady) LeaveCriticalSection(&g_driverLock);
}
