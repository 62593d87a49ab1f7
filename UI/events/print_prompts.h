// The questions the document events may have to ask while an application prints: the stored
// job's name, the validation-code confirmation or password, and the file to print to.
//
// These dialogs are not part of the library yet. Until they are, every prompt answers that it
// could not be shown (0), which the document events treat as a cancelled prompt: a job that
// needs an answer is given up, never printed with a stored or empty answer.
#pragma once

#include <windows.h>

#include "model/devmode.h"

// The dialog's result: IDOK when the answer was taken into devmode, IDCANCEL, or 0 when the
// dialog could not be shown.
int PromptStoredJobAtPrint(HDC hdc, DriverDevmode* devmode, DWORD again);
int PromptJobPasswordAtPrint(HDC hdc, DriverDevmode* devmode);
// The chosen output file into path (cchPath characters); FALSE when none was chosen.
BOOL PromptPrintToFile(LPWSTR path, DWORD cchPath);
