// The printer maker's print processor: installed and assigned on NT 4.0 ("TESSPR2"), assigned on
// later systems ("TESSPR3"). The driver only copies, registers and assigns it.
#pragma once

#include <windows.h>
#include <winspool.h>

#define PRINT_PROCESSOR_NT4    TEXT("TESSPR2")
#define PRINT_PROCESSOR_LATER  TEXT("TESSPR3")
#define PRINT_PROCESSOR_NAME_CCH 264

// At the first set-up of a printer: on NT 4.0 the library beside the driver is copied into the
// print-processor folder (or scheduled to replace an older copy) and registered, and the printer
// gets it; on later systems a local printer gets "TESSPR3", once per process for the same printer
// while no other printer is set up in between. Failures are not reported.
void InstallPrintProcessor(HANDLE hPrinter);

// During a job: a local printer whose print processor is not "TESSPR3" gets it when the spooler
// knows it (nothing on NT 4.0).
void AssignPrintProcessor(const PRINTER_INFO_2W* printer);
