// Print-time prompts (print_prompts.h): none can be shown yet.
#include "events/print_prompts.h"

// Answers each prompt at once without a dialog: the job prompts return 0, and the file prompt
// empties path and returns FALSE.
int PromptStoredJobAtPrint(HDC hdc, DriverDevmode* devmode, DWORD again) {
  (void)hdc;
  (void)devmode;
  (void)again;
  return 0;
}

int PromptJobPasswordAtPrint(HDC hdc, DriverDevmode* devmode) {
  (void)hdc;
  (void)devmode;
  return 0;
}

BOOL PromptPrintToFile(LPWSTR path, DWORD cchPath) {
  if (path != NULL && cchPath > 0) path[0] = 0;
  return FALSE;
}
