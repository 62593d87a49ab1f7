// DocumentPropertiesW and AdvancedDocumentPropertiesW: an application's printing preferences.
// The printer's interface library (DRIVER_INFO_3 pConfigFile) is loaded for the call, as winspool
// does: without DM_IN_PROMPT its DrvDocumentPropertySheets answers without a sheet; with it, the
// common property-sheet UI runs the spooler's own provider, which adds the driver's
// DrvDocumentPropertySheets as a nested provider with the DOCUMENTPROPERTYHEADER.
#include "compstui.h"
#include "kernel/machine.h"
#include "spooler/printer_handle.h"
#include "spooler/spooler.h"
#include "spooler/store.h"
#include "winddiui.h"
#include "winspool.h"

namespace platform::spooler {

namespace {

struct PromptCall {
  PFN_DrvDocumentPropertySheets sheets;
  DOCUMENTPROPERTYHEADER* header;
};

// The spooler's provider: at INIT it adds the driver's sheet; everything else is the driver's.
LONG CALLBACK SpoolerDocumentProvider(PROPSHEETUI_INFO* info, LPARAM lParam) {
  // The driver's result (OK once a page was applied) becomes the spooler's own, which is what
  // DocumentPropertiesW answers.
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
    const SETRESULT_INFO* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
    if (result == nullptr) return -1;
    info->Result = static_cast<ULONG_PTR>(result->Result);
    return 1;
  }
  if (info->Reason != PROPSHEETUI_REASON_INIT) return info->Reason == PROPSHEETUI_REASON_DESTROY ? 1 : -1;
  const PromptCall* call = reinterpret_cast<const PromptCall*>(info->lParamInit);
  PFNPROPSHEETUI provider;
  static_assert(sizeof(provider) == sizeof(call->sheets));
  memcpy(&provider, &call->sheets, sizeof provider);
  LONG_PTR added = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                         reinterpret_cast<LPARAM>(provider), reinterpret_cast<LPARAM>(call->header));
  return added > 0 ? 1 : -1;
}

}  // namespace

}  // namespace platform::spooler

using namespace platform::spooler;

extern "C" LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                           PDEVMODEW pDevModeInput, DWORD fMode) {
  HANDLE opened = nullptr;
  if (!hPrinter) {
    if (!pDeviceName || !OpenPrinterW(pDeviceName, &opened, nullptr)) return -1;
    hPrinter = opened;
  }
  struct Closer {
    HANDLE h;
    ~Closer() {
      if (h) ClosePrinter(h);
    }
  } closer{opened};

  auto h = PrinterOf(hPrinter);
  if (!h) return -1;
  if (!MayRead(*h)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  PrinterRecord printer;
  DriverRecord driver;
  {
    SpoolerLock lock(false);
    if (!ReadPrinter(h->printer(), &printer)) {
      SetLastError(ERROR_PRINTER_DELETED);
      return -1;
    }
    if (!ReadDriver(printer.driver, &driver) || driver.configFile.empty()) {
      SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
      return -1;
    }
  }
  const std::u16string path = std::u16string(kDriverFilesDirectory) + u"\\" + driver.configFile;
  HMODULE library = LoadLibraryW(path.c_str());
  if (!library) return -1;
  FARPROC entry = GetProcAddress(library, "DrvDocumentPropertySheets");
  if (!entry) {
    FreeLibrary(library);
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  PFN_DrvDocumentPropertySheets sheets;
  memcpy(&sheets, &entry, sizeof sheets);

  std::u16string name = pDeviceName ? std::u16string(pDeviceName) : printer.name;
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof(header);
  header.hPrinter = hPrinter;
  header.pszPrinterName = name.data();
  header.pdmIn = pDevModeInput;
  header.pdmOut = pDevModeOutput;
  header.fMode = fMode;

  LONG result;
  if ((fMode & DM_IN_PROMPT) != 0) {
    PromptCall call{sheets, &header};
    DWORD sheetResult = CPSUI_CANCEL;
    LONG ran = CommonPropertySheetUIW(hWnd, SpoolerDocumentProvider, reinterpret_cast<LPARAM>(&call), &sheetResult);
    result = ran < 0 ? -1 : (sheetResult == CPSUI_OK ? IDOK : IDCANCEL);
  } else {
    // The size query (fMode 0) answers the size; the others IDOK or a failure.
    result = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    if (fMode != 0 && result > 0) result = IDOK;
  }
  FreeLibrary(library);
  return result;
}

extern "C" LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                   PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput) {
  // Without an output buffer the caller asks for its size.
  if (!pDevModeOutput) return DocumentPropertiesW(hWnd, hPrinter, pDeviceName, nullptr, nullptr, 0);
  DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER | (pDevModeInput ? DM_IN_BUFFER : 0);
  return DocumentPropertiesW(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput, mode) == IDOK ? 1 : 0;
}
