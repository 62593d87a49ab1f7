// Printing preferences of a document (document_sheets.h).
#include "sheets/document_sheets.h"

#include <commctrl.h>
#include <winnls.h>

#include "model/capability_file.h"
#include "model/data_file.h"
#include "model/device_options.h"
#include "model/devmode_convert.h"
#include "model/devmode_defaults.h"
#include "model/devmode_merge.h"
#include "model/devmode_validate.h"
#include "model/driver_files.h"
#include "model/driver_module.h"
#include "model/font_directory.h"
#include "model/model_defaults.h"
#include "model/model_queries.h"
#include "model/model_table.h"
#include "model/paper_queries.h"
#include "model/resource_library.h"
#include "model/source_queries.h"
#include "model/user_paper_list.h"
#include "sheets/sheet_lists.h"
#include "startup/process_values.h"

namespace {

// The help-file path the pages hand to the help calls.
WCHAR g_helpFilePath[SHEET_HELP_PATH_CCH];

// Paper 82 is kept with its long side as the width.
const SHORT kPaperWideSideFirst = 82;

// The default names of the resource libraries, when KELV.DAT names none.
const WCHAR kDefaultStringLibrary[] = TEXT("KELVS%s.DLL");
const WCHAR kDefaultDialogLibrary[] = TEXT("KELVR%s.DLL");

// The section name of the information page's keys and its values are read into buffers of
// these sizes.
const DWORD kInfoSectionCch = 512;
const DWORD kInfoUrlCch = 522;
const DWORD kInfoLibraryCch = 520;
#define INFO_KEY_ASK_RES TEXT("AskZurRES")

// The library's own icon group for the sheet's title bar.
const ULONG_PTR kSheetIconId = 13;

// Title texts are loaded into buffers of this many characters.
#define SHEET_TITLE_CCH 128


// The information page of the add-on resource library named by the capability file.
const UINT kInfoPageTemplate = 800;
const WORD kInfoPageIcon = 1102;
const DLGPROC kInfoPageProcedure = NULL;

// Private bytes up to the end of the compared words of the data-file stamp.
const DWORD kStampEnd = offsetof(PrivateDevmode, DataFileVersionStamp) + kStampComparedWords * sizeof(WORD);

// TRUE when a stored device mode carries the stamp of the current data files. One whose private
// part ends before the stamp carries none and does not count as current.
BOOL IsCurrentDevmode(const DEVMODEW* devmode, const WORD* stamp) {
  if (devmode == NULL || devmode->dmDriverExtra < kStampEnd) return FALSE;
  const WORD* words = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize +
                                                    offsetof(PrivateDevmode, DataFileVersionStamp));
  for (int i = 0; i < kStampComparedWords; i++)
    if (words[i] != stamp[i]) return FALSE;
  return TRUE;
}

// Paper 82 is never narrower than it is long.
void ApplyPaperRule(DriverDevmode* devmode) {
  DEVMODEW& pub = devmode->Public;
  if (pub.dmPaperSize == kPaperWideSideFirst && pub.dmPaperLength > pub.dmPaperWidth) {
    SHORT length = pub.dmPaperLength;
    pub.dmPaperLength = pub.dmPaperWidth;
    pub.dmPaperWidth = length;
  }
}

void StampDevmode(DriverDevmode* devmode, const WORD* stamp) {
  for (int i = 0; i < kStampWordCount; i++)
    devmode->Private.DataFileVersionStamp[i] = i < kStampComparedWords ? stamp[i] : 0;
}

// The template of the copy into the caller's output device mode. A caller that passed no input
// device mode (no DM_IN_BUFFER) gets the driver's whole device mode: its pdmIn is not read. A full
// device mode of this driver and model in pdmOut gets all bytes too; otherwise the output takes
// the smaller shape of pdmIn and the driver's device mode.
const DEVMODEW* OutputTemplate(DWORD fMode, const DEVMODEW* pdmIn, const DEVMODEW* pdmOut, LPCWSTR modelName) {
  if ((fMode & DM_IN_BUFFER) == 0 || pdmIn == NULL) return NULL;
  if (HasDevmodeIdentity(pdmOut)) {
    const PrivateDevmode* outPrivate =
        reinterpret_cast<const PrivateDevmode*>(reinterpret_cast<const BYTE*>(pdmOut) + pdmOut->dmSize);
    if (lstrcmpW(outPrivate->ModelName, modelName) == 0) return NULL;
  }
  return pdmIn;
}

// Tells every top-level window that the printer's settings changed. A hung window is passed
// over, so that a broadcast never stops the caller.
void BroadcastDevmodeChange(LPCWSTR printerName) {
  const UINT kBroadcastTimeout = 1000;
  SendMessageTimeoutW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(printerName),
                      SMTO_NORMAL | SMTO_ABORTIFHUNG, kBroadcastTimeout, NULL);
}

// The folder of the library itself, with its trailing backslash. 0 when it cannot be had.
DWORD GetDriverFolder(LPWSTR folder, DWORD cch) {
  DWORD length = GetModuleFileNameW(GetDriverInstance(), folder, cch);
  if (length == 0 || length >= cch) {
    if (cch > 0) folder[0] = 0;
    return 0;
  }
  while (length > 0 && folder[length - 1] != TEXT('\\')) length--;
  folder[length] = 0;
  return length;
}

// folder + name into path when it fits; FALSE otherwise (path emptied).
BOOL JoinPath(LPWSTR path, DWORD cch, LPCWSTR folder, LPCWSTR name) {
  DWORD a = static_cast<DWORD>(lstrlenW(folder));
  DWORD b = static_cast<DWORD>(lstrlenW(name));
  if (a + b + 1 > cch) {
    path[0] = 0;
    return FALSE;
  }
  lstrcpyW(path, folder);
  lstrcpyW(path + a, name);
  return TRUE;
}

// A KELV.DAT entry of the model (its section, then [General]); "" when there is none.
void ReadSheetDataEntry(int entry, LPCWSTR model, LPWSTR out, LPCWSTR folder) {
  out[0] = 0;
  LPCWSTR models[] = {model, NULL};
  for (LPCWSTR section : models) {
    // The entry reader takes the path of a file of the driver folder and puts KELV.DAT in its place.
    WCHAR path[DATA_FILE_PATH_CCH];
    if (!JoinPath(path, DATA_FILE_PATH_CCH, folder, TEXT("KELV_UI.DLL"))) return;
    if (GetDataFileEntry(entry, section, out, DATA_FILE_ENTRY_CCH, path, DATA_FILE_PATH_CCH) > 0) return;
    out[0] = 0;
  }
}

HMODULE LoadSheetLibrary(LPCWSTR folder, LPCWSTR name) {
  WCHAR path[DATA_FILE_PATH_CCH];
  if (name[0] == 0 || !JoinPath(path, DATA_FILE_PATH_CCH, folder, name)) return NULL;
  return LoadResourceDll(path);
}

// The string and dialog libraries and the help file of the sheet (process-wide).
void LoadSheetResources(LPCWSTR model) {
  WCHAR folder[DATA_FILE_PATH_CCH];
  GetDriverFolder(folder, DATA_FILE_PATH_CCH);
  WCHAR stringName[DATA_FILE_ENTRY_CCH];
  WCHAR dialogName[DATA_FILE_ENTRY_CCH];
  WCHAR helpName[DATA_FILE_ENTRY_CCH];
  ReadSheetDataEntry(DATA_ENTRY_STRING_RES_DLL, model, stringName, folder);
  ReadSheetDataEntry(DATA_ENTRY_DIALOG_RES_DLL, model, dialogName, folder);
  ReadSheetDataEntry(DATA_ENTRY_HELP_FILE, model, helpName, folder);
  if (stringName[0] == 0) lstrcpyW(stringName, kDefaultStringLibrary);
  if (dialogName[0] == 0) lstrcpyW(dialogName, kDefaultDialogLibrary);
  SetActiveStringLib(LoadSheetLibrary(folder, stringName));
  SetActiveDialogLib(LoadSheetLibrary(folder, dialogName));

  WCHAR help[SHEET_HELP_PATH_CCH];
  if (helpName[0] != 0 && JoinPath(help, SHEET_HELP_PATH_CCH, folder, helpName) &&
      FindLocalizedFile(help, SHEET_HELP_PATH_CCH) == 1)
    lstrcpyW(g_helpFilePath, help);
  else
    g_helpFilePath[0] = 0;  // the driver's help file, read with the printer handle below

  if (GetActiveStringLib() == NULL) SetActiveStringLib(LoadSheetLibrary(folder, kDefaultStringLibrary));
  if (GetActiveDialogLib() == NULL) SetActiveDialogLib(LoadSheetLibrary(folder, kDefaultDialogLibrary));
}

// A page of the sheet with the SheetContext as its parameter, handed to the common property
// sheet. FALSE when it could not be created or added.
BOOL AddSheetPage(SheetContext* context, HMODULE templates, UINT templateId, DLGPROC procedure, LPCWSTR title,
                  DWORD flags, HICON icon, BOOL releaseCallback) {
  PROPSHEETPAGEW page;
  ZeroMemory(&page, sizeof(page));
  page.dwSize = sizeof(page);
  page.dwFlags = flags;
  page.hInstance = templates;
  page.pszTemplate = MAKEINTRESOURCEW(templateId);
  page.pfnDlgProc = procedure;
  page.pszTitle = title;
  page.hIcon = icon;
  page.lParam = reinterpret_cast<LPARAM>(context);
  if (releaseCallback) {
    page.dwFlags |= PSP_USECALLBACK;
    page.pfnCallback = PageReleaseCallback;
  }
  HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
  if (handle == NULL) return FALSE;
  return context->pfnComPropSheet(context->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                  reinterpret_cast<LPARAM>(handle), 0) > 0;
}

// The pages the floors above the sheets give, in their order. A page whose procedure is not part
// of the library yet is left out: the sheet opens with the pages there are.
void AddDocumentPages(SheetContext* context, const DocumentSheetPages* pages) {
  if (context->pfnComPropSheet == NULL || pages == NULL) return;
  // The templates place the library's own preview controls.
  if (pages->registerControls != NULL) pages->registerControls(context->hDriverInstance, context->hDialogLib);
  BOOL first = TRUE;
  for (int i = 0; i < pages->count; i++) {
    const DocumentPage& entry = pages->pages[i];
    if (entry.procedure == NULL) continue;
    UINT templateId = FindLocalizedDialogId(context->hDialogLib, entry.templateId);
    if (templateId == 0) continue;
    WCHAR title[SHEET_TITLE_CCH];
    if (LoadLocalizedString(context->hStringLib, entry.titleId, title, SHEET_TITLE_CCH) == 0) title[0] = 0;
    if (AddSheetPage(context, context->hDialogLib, templateId, entry.procedure, title, PSP_USETITLE | PSP_HASHELP,
                     NULL, first))
      first = FALSE;
  }
}

// The add-on information page, when the capability file names its web address and its library.
void AddInformationPage(SheetContext* context) {
  if (kInfoPageProcedure == NULL || context->pfnComPropSheet == NULL) return;
  WCHAR capFile[DATA_FILE_PATH_CCH];
  if (!FindDriverCapFile(context->hPrinter, capFile, DATA_FILE_PATH_CCH)) return;
  WCHAR url[kInfoUrlCch];
  WCHAR library[kInfoLibraryCch];
  LPCWSTR model = context->dmCurrent.Private.ModelName;
  if (ReadCapabilityString(capFile, model, kInfoSectionCch, CAP_KEY_ASK_URL, url, kInfoUrlCch) == 0 ||
      ReadCapabilityString(capFile, model, kInfoSectionCch, INFO_KEY_ASK_RES, library, kInfoLibraryCch) == 0 ||
      !IsBareFileName(library))
    return;
  WCHAR folder[DATA_FILE_PATH_CCH];
  WCHAR path[DATA_FILE_PATH_CCH];
  GetDriverFolder(folder, DATA_FILE_PATH_CCH);
  if (!JoinPath(path, DATA_FILE_PATH_CCH, folder, library)) return;
  HMODULE module = LoadLibraryW(path);
  SetInfoPageLib(module);
  if (module == NULL) return;
  HICON icon = LoadIconW(module, MAKEINTRESOURCEW(kInfoPageIcon));
  AddSheetPage(context, module, kInfoPageTemplate, kInfoPageProcedure, NULL, PSP_USEHICON | PSP_HASHELP, icon,
               FALSE);
}

// PROPSHEETUI_REASON_INIT: builds the sheet. 1, or -1 with nothing shown.
LONG InitDocumentSheet(PROPSHEETUI_INFO* info, DocumentSheetHeader* header, PRINTER_INFO_2W* printer,
                       const WORD* stamp, const DocumentSheetPages* pages) {
  const DEVMODEW* stored = printer->pDevMode;
  BOOL stale = stored != NULL && !IsCurrentDevmode(stored, stamp);

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(SheetContext));
  SheetContext* context = block != NULL ? static_cast<SheetContext*>(GlobalLock(block)) : NULL;
  if (context == NULL) {
    if (block != NULL) GlobalFree(block);
    GlobalFree(printer);
    return -1;
  }
  context->pdmIn = header->pdmIn;
  context->fMode = static_cast<WORD>(header->fMode);
  context->pdmOut = header->pdmOut;
  CopyPrinterName(context->szPrinterName, header->pszPrinterName != NULL ? header->pszPrinterName
                                                                         : printer->pPrinterName,
                  SHEET_PRINTER_NAME_CCH);
  context->hPrinter = header->hPrinter;
  context->hComPropSheet = info->hComPropSheet;
  context->pfnComPropSheet = info->pfnComPropSheet;
  context->bSheetReady = 1;

  if (!GetDefaultDevmode(&context->dmDefault, context->szPrinterName, context->hPrinter)) {
    GlobalFree(printer);
    GlobalUnlock(block);
    GlobalFree(block);
    return -1;
  }
  StampDevmode(&context->dmDefault, stamp);

  // The device mode as the caller gave it. A printer device mode of other data files keeps the
  // caller's device mode out as well.
  CopyMemory(&context->dmWorking, &context->dmDefault, sizeof(DriverDevmode));
  if (!stale) {
    if (stored != NULL) MergeDevmode(&context->dmWorking, stored);
    if ((context->fMode & DM_IN_BUFFER) != 0 && context->pdmIn != NULL)
      MergeDevmode(&context->dmWorking, context->pdmIn);
  }
  LPCWSTR model = context->dmWorking.Private.ModelName;
  if (GetDriverOsMajorVersion() >= 6) GetModelInfo(model);
  LoadDeviceOptions(context->hPrinter, &context->dmWorking);

  // Font aliasing and the brush pattern size always start from the model's defaults here.
  const ModelDefaults* defaults = FindModelDefaults(model);
  if (defaults != NULL) {
    context->dmWorking.Private.DisableFontAlias = static_cast<DWORD>(defaults->UDbDisableFontAlias);
    context->dmWorking.Private.PatternSize = defaults->UDPatternSize;
  }

  context->pdmCurrent = &context->dmWorking;
  context->hDriverInstance = GetDriverInstance();
  context->WatermarkList = &context->watermarkListHeader;
  context->FontSubstList = &context->fontSubstListHeader;
  context->OverlayList = &context->overlayListHeader;
  context->pMediaIndexList = context->MediaIndexList;
  GlobalFree(printer);

  LoadSheetResources(model);
  if (g_helpFilePath[0] == 0) CopyPrinterName(g_helpFilePath, GetDriverHelpFile(context->hPrinter), SHEET_HELP_PATH_CCH);
  ReloadUserPaperList();
  ReloadUserLongPaperList();

  context->hStringLib = GetActiveStringLib();
  context->hDialogLib = GetActiveDialogLib() != NULL ? GetActiveDialogLib() : context->hStringLib;
  context->bCanChange = (header->fMode & SHEET_MODE_NO_PERMISSION) != 0 ? 0 : 1;

  CopyMemory(&context->dmCurrent, &context->dmWorking, sizeof(DriverDevmode));
  context->pdmCurrent = &context->dmCurrent;
  context->pPrivate = &context->dmCurrent.Private;
  const ModelInfo* modelInfo = GetModelInfo(context->dmCurrent.Private.ModelName);
  if (modelInfo != NULL) CopyMemory(&context->ModelInfoCopy, modelInfo, sizeof(ModelInfo));
  if ((context->dmCurrent.Private.InstalledOptions & kInstalledFinisher) != 0)
    context->ModelInfoCopy.FinisherType |= FINISHER_INSTALLED;
  else
    context->ModelInfoCopy.FinisherType &= static_cast<WORD>(~FINISHER_INSTALLED);
  const DWORD savedFlags = context->ModelInfoCopy.Flags;

  WCHAR measure[4];
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 4) > 0)
    context->nMeasureSystem = measure[0] - TEXT('0');

  if (reinterpret_cast<ULONG_PTR>(GetActiveStringLib()) > 32) {
    LoadPaperNames(&context->ModelInfoCopy);
    LoadPaperSourceNames(&context->ModelInfoCopy);
    LoadPaperTypeNames(&context->ModelInfoCopy);
  }

  if (!LoadSheetLists(context)) {
    FreeSheetState(context);
    return -1;
  }
  if (context->ModelInfoCopy.Flags != savedFlags) context->ModelInfoCopy.Flags = savedFlags;

  InitCommonControls();
  AddDocumentPages(context, pages);
  AddInformationPage(context);

  info->UserData = reinterpret_cast<ULONG_PTR>(context);
  info->Result = 0;
  return 1;
}

}  // namespace

LPWSTR GetSheetHelpFilePath(void) { return g_helpFilePath; }

LPWSTR CopyPrinterName(LPWSTR destination, LPCWSTR source, int count) {
  if (source == NULL || destination == NULL || count <= 0) return NULL;
  int i = 0;
  for (; i < count - 1 && source[i] != 0; i++) destination[i] = source[i];
  destination[i] = 0;
  return destination;
}

LONG MergeDevmodeNoUI(DocumentSheetHeader* header, const PRINTER_INFO_2W* printer, const WORD* stamp) {
  header->cbOut = kDriverDevmodeSize;
  if (header->fMode == 0 || header->pdmOut == NULL) return kDriverDevmodeSize;

  DriverDevmode* result = static_cast<DriverDevmode*>(LocalAlloc(LPTR, sizeof(DriverDevmode)));
  if (result == NULL) return -1;
  LPCWSTR name = header->pszPrinterName != NULL ? header->pszPrinterName : printer->pPrinterName;
  if (!GetDefaultDevmode(result, name, header->hPrinter)) {
    LocalFree(result);
    return -1;
  }
  StampDevmode(result, stamp);
  if (IsCurrentDevmode(printer->pDevMode, stamp)) MergeDevmode(result, printer->pDevMode);
  ApplyPaperRule(result);

  const DWORD fields = result->Public.dmFields;
  if ((header->fMode & DM_IN_BUFFER) != 0 && header->pdmIn != NULL) {
    MergeDevmode(result, header->pdmIn);
    ApplyPaperRule(result);
  }
  result->Public.dmFields |= fields;

  LoadDeviceOptions(header->hPrinter, result);
  if ((header->fMode & DM_UPDATE) != 0) BroadcastDevmodeChange(name);
  if ((header->fMode & (DM_UPDATE | DM_COPY)) != 0)
    CopyDevmode(&result->Public, OutputTemplate(header->fMode, header->pdmIn, header->pdmOut, result->Private.ModelName),
                header->pdmOut);
  LocalFree(result);
  return 1;
}

LONG ApplySheetDevmode(SheetContext* context, int copyBack) {
  if (context == NULL || context->bSheetReady == 0) return -1;
  if (copyBack == 1) CopyMemory(&context->dmWorking, context->pdmCurrent, sizeof(DriverDevmode));
  const BOOL applied = (context->wSheetFlags & SHEET_FLAG_APPLIED) != 0;
  // Prompted and not applied: the caller gets the device mode as it was before editing.
  if ((context->fMode & DM_PROMPT) != 0 && !applied) context->pdmCurrent = &context->dmWorking;
  if ((context->fMode & (DM_UPDATE | DM_COPY)) != 0 && context->pdmOut != NULL)
    CopyDevmode(&context->pdmCurrent->Public,
                OutputTemplate(context->fMode, context->pdmIn, context->pdmOut, context->dmWorking.Private.ModelName),
                context->pdmOut);
  if (!applied) return 1;
  if ((context->wSheetFlags & SHEET_FLAG_DEVICE) != 0) {
    SaveDeviceOptions(context->hPrinter, context->pdmCurrent);
    PRINTER_INFO_7W publish;
    ZeroMemory(&publish, sizeof(publish));
    publish.dwAction = DSPRINT_UPDATE;
    SetPrinterW(context->hPrinter, 7, reinterpret_cast<LPBYTE>(&publish), 0);
  }
  ApplyIcmDefaults(context->pdmCurrent, NULL, &context->ModelInfoCopy);
  if (context->pfnComPropSheet != NULL)
    context->pfnComPropSheet(context->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
  return 1;
}

void FreeSheetState(SheetContext* context) {
  if (context == NULL) return;
  if ((context->ModelInfoCopy.Flags & MODEL_FLAG_RESIDENT_FONT) != 0) {
    FreeFontDirectory(context->pFontDirectory);
    context->pFontDirectory = NULL;
    if (context->fontSubstListHeader.count > 0) ListClear(&context->fontSubstListHeader);
  }
  if (reinterpret_cast<ULONG_PTR>(context->hStringLib) > 32) FreeResourceDll(context->hStringLib);
  if (context->hDialogLib != context->hStringLib && reinterpret_cast<ULONG_PTR>(context->hDialogLib) > 32)
    FreeResourceDll(context->hDialogLib);
  if (GetInfoPageLib() != NULL) {
    FreeLibrary(GetInfoPageLib());
    SetInfoPageLib(NULL);
  }
  if (context->overlayListHeader.count > 0) ListClear(&context->overlayListHeader);
  if (context->watermarkListHeader.count > 0) ListClear(&context->watermarkListHeader);
  HGLOBAL block = GlobalHandle(context);
  GlobalUnlock(block);
  GlobalFree(block);
}

UINT CALLBACK PageReleaseCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
  if (message == PSPCB_RELEASE && page != NULL) ApplySheetDevmode(reinterpret_cast<SheetContext*>(page->lParam), 0);
  return 1;
}

LONG BuildDocumentPropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam, const DocumentSheetPages* pages) {
  DocumentSheetHeader* header = reinterpret_cast<DocumentSheetHeader*>(
      pPSUIInfo != NULL ? pPSUIInfo->lParamInit : lParam);
  if (header == NULL) return -1;

  // The end of a sheet frees it whatever became of its printer: a printer deleted while its
  // sheet was open must not keep the sheet's memory and libraries.
  if (pPSUIInfo != NULL && pPSUIInfo->Reason == PROPSHEETUI_REASON_DESTROY) {
    SheetContext* context = reinterpret_cast<SheetContext*>(pPSUIInfo->UserData);
    if (context == NULL) return -1;
    if (context->pfnComPropSheet != NULL)
      context->pfnComPropSheet(context->hComPropSheet, CPSFUNC_SET_RESULT, 0,
                               (context->wSheetFlags & SHEET_FLAG_APPLIED) != 0 ? CPSUI_OK : CPSUI_CANCEL);
    FreeSheetState(context);
    pPSUIInfo->UserData = 0;
    return 1;
  }

  PRINTER_INFO_2W* printer = GetPrinterInfo2(header->hPrinter);
  if (printer == NULL) return -1;
  WORD stamp[kStampWordCount];
  ZeroMemory(stamp, sizeof(stamp));
  LoadModelData(printer->pDriverName, stamp, FALSE);

  if (pPSUIInfo == NULL) {
    LONG result = MergeDevmodeNoUI(header, printer, stamp);
    GlobalFree(printer);
    return result;
  }

  SheetContext* context = reinterpret_cast<SheetContext*>(pPSUIInfo->UserData);
  switch (pPSUIInfo->Reason) {
    case PROPSHEETUI_REASON_INIT:
      return InitDocumentSheet(pPSUIInfo, header, printer, stamp, pages);
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      GlobalFree(printer);
      PROPSHEETUI_INFO_HEADER* info = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      if (info == NULL) return -1;
      info->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      info->pTitle = header->pszPrinterName;
      info->hInst = GetDriverInstance();
      info->IconID = kSheetIconId;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      GlobalFree(printer);
      SETRESULT_INFO* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
      if (result == NULL) return -1;
      if (result->Result == CPSUI_OK) ApplySheetDevmode(context, 0);
      pPSUIInfo->Result = static_cast<ULONG_PTR>(result->Result);
      return 1;
    }
    default:
      GlobalFree(printer);
      return -1;
  }
}
