// DrvDocumentPropertySheets: printing preferences, with and without the document sheet, answered
// inside the library's exception guard.
#include <windows.h>
#include <compstui.h>

#include "pages/document_pages.h"
#include "sheets/document_sheets.h"
#include "startup/exception_report.h"

extern "C" LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  return kelv_ui::RunGuardedEntry<LONG>(kelv_ui::GUARDED_DOCUMENT_SHEETS, [&]() -> LONG {
    return BuildDocumentPropertySheets(pPSUIInfo, lParam, GetDocumentSheetPages());
  });
}
