// The printer maker's print processor (print_processor.h).
#include "install/print_processor.h"

#include "model/data_file.h"
#include "model/model_queries.h"
#include "startup/process_values.h"

namespace {

// The printer last given "TESSPR3" by the set-up in this process.
WCHAR g_assignedPrinterName[PRINT_PROCESSOR_NAME_CCH];

const WCHAR kLibrarySuffix[] = TEXT(".dll");
const WCHAR kTemporarySuffix[] = TEXT(".tmp");

// TRUE when the spooler lists a print processor of that name.
BOOL IsPrintProcessorKnown(LPCWSTR name) {
  DWORD needed = 0;
  DWORD count = 0;
  EnumPrintProcessorsW(NULL, NULL, 1, NULL, 0, &needed, &count);
  if (needed == 0) return FALSE;
  BYTE* block = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
  if (block == NULL) return FALSE;
  BOOL known = FALSE;
  if (EnumPrintProcessorsW(NULL, NULL, 1, block, needed, &needed, &count)) {
    const PRINTPROCESSOR_INFO_1W* list = reinterpret_cast<const PRINTPROCESSOR_INFO_1W*>(block);
    for (DWORD i = 0; i < count && !known; i++) known = list[i].pName != NULL && lstrcmpiW(list[i].pName, name) == 0;
  }
  LocalFree(block);
  return known;
}

// Gives the printer of `info` the print processor `name` (SetPrinterW level 2).
void SetPrintProcessor(HANDLE hPrinter, PRINTER_INFO_2W* info, LPCWSTR name) {
  WCHAR processor[PRINT_PROCESSOR_NAME_CCH];
  lstrcpynW(processor, name, PRINT_PROCESSOR_NAME_CCH);
  info->pPrintProcessor = processor;
  // The stored device mode stays as it is; only the print processor changes.
  info->pDevMode = NULL;
  info->pSecurityDescriptor = NULL;
  SetPrinterW(hPrinter, 2, reinterpret_cast<LPBYTE>(info), 0);
}

BOOL LastWriteTime(LPCWSTR path, FILETIME* time) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return FALSE;
  *time = data.ftLastWriteTime;
  return TRUE;
}

void InstallOnNt4(HANDLE hPrinter, PRINTER_INFO_2W* info) {
  WCHAR library[PRINT_PROCESSOR_NAME_CCH];
  WCHAR temporary[PRINT_PROCESSOR_NAME_CCH];
  wsprintfW(library, TEXT("%s%s"), PRINT_PROCESSOR_NT4, kLibrarySuffix);
  wsprintfW(temporary, TEXT("%s%s"), PRINT_PROCESSOR_NT4, kTemporarySuffix);

  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrintProcessorDirectoryW(NULL, NULL, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed)) return;
  WCHAR target[MAX_PATH * 2];
  WCHAR targetTemporary[MAX_PATH * 2];
  wsprintfW(target, TEXT("%s\\%s"), folder, library);
  wsprintfW(targetTemporary, TEXT("%s\\%s"), folder, temporary);
  WCHAR source[DATA_FILE_PATH_CCH];
  DWORD length = GetDataFileFolder(source, DATA_FILE_PATH_CCH);
  if (length == 0) return;
  lstrcpynW(source + length, library, DATA_FILE_PATH_CCH - static_cast<int>(length));

  if (IsPrintProcessorKnown(PRINT_PROCESSOR_NT4)) {
    // An older installed copy is replaced at the next start of the system.
    FILETIME sourceTime, targetTime;
    if (LastWriteTime(source, &sourceTime) && LastWriteTime(target, &targetTime) &&
        CompareFileTime(&sourceTime, &targetTime) > 0 && CopyFileW(source, targetTemporary, FALSE))
      MoveFileExW(targetTemporary, target, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
  } else if (CopyFileW(source, target, FALSE)) {
    AddPrintProcessorW(NULL, NULL, library, const_cast<LPWSTR>(PRINT_PROCESSOR_NT4));
  }
  SetPrintProcessor(hPrinter, info, PRINT_PROCESSOR_NT4);
}

}  // namespace

void InstallPrintProcessor(HANDLE hPrinter) {
  PRINTER_INFO_2W* info = GetPrinterInfo2(hPrinter);
  if (info == NULL) return;
  if (info->pServerName == NULL && info->pPrinterName != NULL) {
    if (GetDriverOsMajorVersion() == 4) {
      InstallOnNt4(hPrinter, info);
    } else if (lstrcmpiW(info->pPrinterName, g_assignedPrinterName) != 0) {
      lstrcpynW(g_assignedPrinterName, info->pPrinterName, PRINT_PROCESSOR_NAME_CCH);
      SetPrintProcessor(hPrinter, info, PRINT_PROCESSOR_LATER);
    }
  }
  GlobalFree(info);
}

void AssignPrintProcessor(const PRINTER_INFO_2W* printer) {
  if (printer == NULL || GetDriverOsMajorVersion() == 4 || printer->pServerName != NULL || printer->pPrinterName == NULL)
    return;
  if (printer->pPrintProcessor != NULL && lstrcmpW(printer->pPrintProcessor, PRINT_PROCESSOR_LATER) == 0) return;
  if (!IsPrintProcessorKnown(PRINT_PROCESSOR_LATER)) return;
  PRINTER_DEFAULTSW defaults;
  ZeroMemory(&defaults, sizeof(defaults));
  defaults.DesiredAccess = PRINTER_ALL_ACCESS;
  HANDLE handle = NULL;
  if (!OpenPrinterW(printer->pPrinterName, &handle, &defaults)) return;
  PRINTER_INFO_2W* info = GetPrinterInfo2(handle);
  if (info != NULL) {
    SetPrintProcessor(handle, info, PRINT_PROCESSOR_LATER);
    GlobalFree(info);
  }
  ClosePrinter(handle);
}
