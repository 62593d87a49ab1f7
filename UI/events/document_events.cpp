// Document events of a printer DC (document_events.h).
#include "events/document_events.h"

#include <winddiui.h>
#include <winspool.h>

#include "events/job_data_sender.h"
#include "events/job_info_addons.h"
#include "events/job_parameters.h"
#include "events/protect_stamp.h"
#include "events/print_prompts.h"
#include "install/print_processor.h"
#include "model/capability_file.h"
#include "model/devmode_defaults.h"
#include "model/devmode_merge.h"
#include "model/devmode_model.h"
#include "model/model_defaults.h"
#include "model/device_options.h"
#include "model/driver_files.h"
#include "model/driver_module.h"
#include "model/model_queries.h"
#include "model/model_table.h"
#include "model/text_routines.h"
#include "model/user_paper_list.h"

namespace {

// The long-paper id whose width and length the renderer takes the other way round.
constexpr SHORT kPaperIdLongExchanged = 82;
// Escape texts of applications: the job name keeps 19 characters, the application name 63.
constexpr int kAppJobNameChars = 19;
constexpr int kAppNameChars = 63;
// The private bits RESETDCPRE takes from the saved device mode during a document.
constexpr DWORD kBookletKeepBit = 0x40000000;  // BookletFlags bit 30 keeps the new value
constexpr WORD kDetailKeptFromSaved = kDetailEmfSpool;
// The fixed stamp: its text is built this long at most before it is cut to the field, and its
// characters are of the double-byte set of the printer's fonts.
constexpr int kFixedStampTextCch = 320;
constexpr BYTE kFixedStampCharSet = 128;
// The port name with which the job already goes to a file.
const WCHAR kFilePort[] = TEXT("FILE:");
// The name a job gets when its job-information watermark is off ("WM off/").
const WCHAR kWatermarkOffPrefix[] = TEXT("WM\u30AA\u30D5/");

// The parts of the first 200 private bytes that keep the new device mode's value when a reset
// during a document takes the document's page layout from the saved device mode.
struct KeptRange {
  UINT offset;
  UINT bytes;
};
constexpr KeptRange kKeptDuringDocument[] = {
    {44, 4}, {186, 2}, {188, 4}, {192, 2}, {194, 2}, {196, 2}, {198, 2},
};
constexpr UINT kLayoutBytes = 200;

// The name remembered by the last repair of a stale printer default in this process.
WCHAR g_repairedPrinter[MAX_PATH];

void CopyWide(LPWSTR dest, int destCch, LPCWSTR src, int srcCch) {
  int n = 0;
  if (src != NULL) {
    while (n + 1 < destCch && n < srcCch && src[n] != 0) {
      dest[n] = src[n];
      ++n;
    }
  }
  for (int i = n; i < destCch; ++i) dest[i] = 0;
}

// An application's escape text of cjInput bytes (not necessarily aligned, not necessarily
// terminated) into a field, at most maxChars characters: never read past the input.
void CopyEscapeText(LPWSTR dest, int destCch, const DOCEVENT_ESCAPE* escape, int maxChars) {
  ZeroMemory(dest, static_cast<SIZE_T>(destCch) * sizeof(WCHAR));
  int chars = escape->cjInput / static_cast<int>(sizeof(WCHAR));
  if (chars > maxChars) chars = maxChars;
  if (chars > destCch - 1) chars = destCch - 1;
  const BYTE* in = static_cast<const BYTE*>(escape->pvInData);
  for (int i = 0; i < chars; ++i) {
    WCHAR c;
    CopyMemory(&c, in + i * sizeof(WCHAR), sizeof(c));
    if (c == 0) break;
    dest[i] = c;
  }
}

BOOL StampsDiffer(const DEVMODEW* dm, const WORD* stamp) {
  if (dm == NULL) return FALSE;
  if (static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra != kDriverDevmodeSize) return TRUE;
  const DriverDevmode* driver = reinterpret_cast<const DriverDevmode*>(dm);
  for (int i = 0; i < 4; ++i) {
    if (driver->Private.DataFileVersionStamp[i] != stamp[i]) return TRUE;
  }
  return FALSE;
}

// A printer whose stored default device mode is of another size or another data-file version
// gets the current default, once per printer name in this process. Failures are ignored.
void RepairStalePrinterDefault(const PRINTER_INFO_2W* info, const DriverDevmode* fresh, const WORD* stamp) {
  if (info->pPrinterName == NULL || !StampsDiffer(info->pDevMode, stamp)) return;
  EnterDriverLock();
  const BOOL seen = g_repairedPrinter[0] != 0 && lstrcmpiW(g_repairedPrinter, info->pPrinterName) == 0;
  if (!seen) lstrcpynW(g_repairedPrinter, info->pPrinterName, MAX_PATH);
  LeaveDriverLock();
  if (seen) return;
  PRINTER_DEFAULTSW defaults;
  ZeroMemory(&defaults, sizeof(defaults));
  defaults.DesiredAccess = PRINTER_ALL_ACCESS;
  HANDLE printer = NULL;
  if (!OpenPrinterW(info->pPrinterName, &printer, &defaults)) return;
  DriverDevmode copy = *fresh;
  PRINTER_INFO_2W level2 = *info;
  level2.pDevMode = &copy.Public;
  level2.pSecurityDescriptor = NULL;
  if (SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&level2), 0)) {
    DWORD needed = 0;
    GetPrinterW(printer, 8, NULL, 0, &needed);
    if (needed >= sizeof(PRINTER_INFO_8W)) {
      BYTE* block = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
      if (block != NULL) {
        if (GetPrinterW(printer, 8, block, needed, &needed) &&
            StampsDiffer(reinterpret_cast<PRINTER_INFO_8W*>(block)->pDevMode, stamp)) {
          PRINTER_INFO_8W level8;
          level8.pDevMode = &copy.Public;
          SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&level8), 0);
        }
        LocalFree(block);
      }
    }
  }
  ClosePrinter(printer);
}

// A reset during a document keeps the document's page layout (N-up, booklet, poster, manual
// duplex), quality and duplex from the device mode the DC was created or last reset with.
void KeepDocumentLayout(DriverDevmode* merged, const DriverDevmode* saved) {
  BYTE* to = reinterpret_cast<BYTE*>(&merged->Private);
  const BYTE* from = reinterpret_cast<const BYTE*>(&saved->Private);
  BYTE fresh[kLayoutBytes];
  CopyMemory(fresh, to, kLayoutBytes);
  const DWORD freshBooklet = merged->Private.BookletFlags;
  CopyMemory(to, from, kLayoutBytes);
  for (const KeptRange& r : kKeptDuringDocument) CopyMemory(to + r.offset, fresh + r.offset, r.bytes);
  merged->Private.BookletFlags = (merged->Private.BookletFlags & ~kBookletKeepBit) | (freshBooklet & kBookletKeepBit);
  merged->Public.dmPrintQuality = saved->Public.dmPrintQuality;
  merged->Public.dmDuplex = saved->Public.dmDuplex;
  merged->Private.QualityCode = saved->Private.QualityCode;
  if (saved->Private.PagesPerSheet > 1) merged->Public.dmDefaultSource = saved->Public.dmDefaultSource;
  merged->Private.DetailFlags = static_cast<WORD>((merged->Private.DetailFlags & ~kDetailKeptFromSaved) |
                                                  (saved->Private.DetailFlags & kDetailKeptFromSaved));
}

// Gives the document up from inside an event (a question that had to be answered was not).
void GiveUpDocument(HDC hdc) {
  if (hdc != NULL) AbortDoc(hdc);
}

// CREATEDCPRE and RESETDCPRE: builds the DC's device mode in the record and hands its address
// out. *handedOut tells whether pvOut got it.
int PreEvent(DocEventInstance* record, HANDLE hPrinter, HDC hdc, int iEsc, PVOID pvIn, ULONG cbOut, PVOID pvOut,
             const PRINTER_INFO_2W* info, const WORD* stamp, BOOL* handedOut) {
  *handedOut = FALSE;
  if (pvOut == NULL || cbOut < sizeof(PDEVMODEW)) return 1;
  const DEVMODEW* caller = NULL;
  LPCWSTR printerName = NULL;
  if (iEsc == DOCUMENTEVENT_CREATEDCPRE) {
    const DOCEVENT_CREATEDCPRE* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(pvIn);
    if (pre != NULL) {
      caller = pre->pdm;
      printerName = pre->pszDevice;
    }
  } else if (pvIn != NULL) {
    caller = *static_cast<DEVMODEW* const*>(pvIn);
  }
  // Without a name from GDI the printer's own name is taken, so that the DC never gets an empty
  // device mode.
  if (printerName == NULL || *printerName == 0) printerName = info->pPrinterName;
  if (printerName == NULL || *printerName == 0) return 1;

  DriverDevmode defaults;
  ZeroMemory(&defaults, sizeof(defaults));
  if (!GetDefaultDevmode(&defaults, printerName, hPrinter)) return 1;
  for (int i = 0; i < 4; ++i) defaults.Private.DataFileVersionStamp[i] = stamp[i];
  defaults.Private.DataFileVersionStamp[4] = 0;
  defaults.Private.DataFileVersionStamp[5] = 0;
  LoadDeviceOptions(hPrinter, &defaults);

  DriverDevmode merged = defaults;
  if (caller != NULL) {
    MergeDevmode(&merged, caller);
    LoadDeviceOptions(hPrinter, &merged);
  }
  RepairStalePrinterDefault(info, &defaults, stamp);

  if (iEsc == DOCUMENTEVENT_RESETDCPRE) {
    DriverDevmode saved;
    if (CopySavedDevmode(hdc, &saved) && QueryDocumentStarted(hdc) != 0) KeepDocumentLayout(&merged, &saved);
  }
  if (record->appNameValid == 1)
    CopyMemory(merged.Private.ApplicationName, record->devmode.Private.ApplicationName,
               sizeof(merged.Private.ApplicationName));
  record->promptPending = 0;
  if (record->jobNameSet == 1) {
    CopyMemory(merged.Private.JobName, record->devmode.Private.JobName, sizeof(merged.Private.JobName));
    CopyMemory(merged.Private.JobNameSaved, record->devmode.Private.JobNameSaved, sizeof(merged.Private.JobNameSaved));
  } else if (record->prompted == 1) {
    record->prompted = 0;
  }
  if (iEsc == DOCUMENTEVENT_RESETDCPRE) {
    const DWORD state = record->promptState;
    record->promptPending =
        (state & kPromptDocumentStarted) != 0 && (state & (kPromptShownAtStartDoc | kPromptShownAtResetDc)) == 0 &&
        merged.Public.dmCopies != record->devmode.Public.dmCopies && merged.Private.JobType == 1 &&
        (merged.Public.dmFields & DM_COLLATE) != 0 && (merged.Private.JobTypeOption & kJobAskEveryJob) != 0;
  }

  record->devmode = defaults;
  ReloadUserPaperList();
  ReloadUserLongPaperList();
  MergeDevmode(&record->devmode, &merged.Public);
  LoadDeviceOptions(hPrinter, &record->devmode);
  if (info->pPrintProcessor != NULL && *info->pPrintProcessor != 0) AssignPrintProcessor(info);
  DEVMODEW& pub = record->devmode.Public;
  if (pub.dmPaperSize == kPaperIdLongExchanged && pub.dmPaperLength > pub.dmPaperWidth) {
    const SHORT length = pub.dmPaperLength;
    pub.dmPaperLength = pub.dmPaperWidth;
    pub.dmPaperWidth = length;
  }

  if (iEsc == DOCUMENTEVENT_RESETDCPRE && record->promptPending) {
    const int answer = PromptStoredJobAtPrint(hdc, &record->devmode, record->prompted);
    record->promptState |= kPromptShownAtResetDc;
    record->jobNameSet = 1;
    record->prompted = 1;
    record->promptPending = 0;
    // An unanswered prompt gives the job up: it never prints under a name nobody confirmed.
    if (answer != IDOK) {
      GiveUpDocument(hdc);
      return DOCUMENTEVENT_FAILURE;
    }
  }
  *static_cast<PDEVMODEW*>(pvOut) = &record->devmode.Public;
  *handedOut = TRUE;
  return 1;
}

// CREATEDCPOST and RESETDCPOST.
int PostEvent(DocEventInstance* record, HANDLE hPrinter, HDC hdc, int iEsc, PVOID pvIn) {
  const DEVMODEW* given = pvIn != NULL ? *static_cast<DEVMODEW* const*>(pvIn) : NULL;
  if (given != NULL && given != &record->devmode.Public) {
    MergeDevmode(&record->devmode, given);
    LoadDeviceOptions(hPrinter, &record->devmode);
  }
  if (iEsc == DOCUMENTEVENT_CREATEDCPOST)
    AddSavedDevmode(hdc, &record->devmode);
  else
    UpdateSavedDevmode(hdc, &record->devmode);
  record->substSent = 0;
  return 1;
}

void ResetDocumentCounters(DocEventInstance* record) {
  record->bookletState = -1;
  record->endPageCount = 0;
  record->startPageCount = 0;
  record->toFileDone = 0;
  record->substSent = 0;
  record->firstPageIndex = 0;
}

// STARTDOC: before the spooler job exists.
int StartDocEvent(DocEventInstance* record, HANDLE hPrinter, HDC hdc, PVOID pvIn, const PRINTER_INFO_2W* info) {
  OpenRecordDocument(record);
  ResetDocumentCounters(record);
  record->jobRename[0] = 0;
  const DOCINFOW* doc = pvIn != NULL ? *static_cast<DOCINFOW* const*>(pvIn) : NULL;
  if (doc == NULL) return 1;
  CopyWide(record->documentName, kDocumentNameCch, doc->lpszDocName, kDocumentNameCch - 1);

  // The job-information watermark library decides whether the job carries its watermark; a job
  // without it is named so. The spooler job is renamed at STARTDOCPOST; the application's own
  // DOCINFOW is only read.
  AddOnPaths paths;
  ReadAddOnPaths(hPrinter, record->devmode.Private.ModelName, &paths);
  const int on = QueryJobInfoWatermarkOn(&paths, info->pPrinterName);
  if (on == 0) {
    const int prefix = lstrlenW(kWatermarkOffPrefix);
    CopyWide(record->jobRename, kDocumentNameCch, kWatermarkOffPrefix, prefix);
    CopyWide(record->jobRename + prefix, kDocumentNameCch - prefix, record->documentName, kDocumentNameCch);
    SendJobInfoWatermarkMode(hdc, 0);
  } else if (on == 1) {
    SendJobInfoWatermarkMode(hdc, 1);
  }
  return 1;
}

// Gives the spooler job the name STARTDOC chose.
void RenameJob(DocEventInstance* record, HANDLE hPrinter, DWORD jobId) {
  if (record->jobRename[0] == 0 || jobId == 0) return;
  DWORD needed = 0;
  GetJobW(hPrinter, jobId, 1, NULL, 0, &needed);
  if (needed >= sizeof(JOB_INFO_1W)) {
    JOB_INFO_1W* job = static_cast<JOB_INFO_1W*>(LocalAlloc(LPTR, needed));
    if (job != NULL) {
      if (GetJobW(hPrinter, jobId, 1, reinterpret_cast<LPBYTE>(job), needed, &needed)) {
        job->pDocument = record->jobRename;
        job->Position = JOB_POSITION_UNSPECIFIED;
        SetJobW(hPrinter, jobId, 1, reinterpret_cast<LPBYTE>(job), 0);
      }
      LocalFree(job);
    }
  }
  record->jobRename[0] = 0;
}

// The application's name as the job-information library tells it: a job parameter of an EMF
// job, or kept in the device mode for the library's first-page call.
void TakeApplicationName(DocEventInstance* record, const AddOnPaths* paths, HANDLE hPrinter, DWORD jobId,
                         const PRINTER_INFO_2W* info) {
  PrivateDevmode& p = record->devmode.Private;
  ZeroMemory(p.ApplicationName, sizeof(p.ApplicationName));
  JOB_INFO_2W* job = ReadJobInfo2(hPrinter, jobId);
  if (job == NULL) return;
  WCHAR name[kAppNameChars + 1];
  if (QueryPrintingApplication(paths, name, kAppNameChars + 1) && name[0] != 0) {
    const BOOL internet = job->pDatatype == NULL && IsInternetPort(info->pPortName);
    if (UseApplicationName(hPrinter, jobId, job, name, internet) == kAppNameForRecord) {
      CopyWide(p.ApplicationName, sizeof(p.ApplicationName) / sizeof(WCHAR), name, kAppNameChars);
      record->appNameValid = 1;
    }
  }
  LocalFree(job);
}

// STARTDOCPOST: the spooler job exists.
int StartDocPostEvent(DocEventInstance* record, HANDLE hPrinter, HDC hdc, PVOID pvIn, const PRINTER_INFO_2W* info) {
  DWORD jobId = 0;
  if (pvIn != NULL) CopyMemory(&jobId, pvIn, sizeof(jobId));
  RenameJob(record, hPrinter, jobId);
  // Whether the job carries a protect stamp, for the print processor.
  AddOnPaths paths;
  ReadAddOnPaths(hPrinter, record->devmode.Private.ModelName, &paths);
  const int stamped = QueryJobGetsProtectStamp(&paths, hPrinter, jobId);
  if (stamped >= 0) AddJobInfoWmkParameter(hPrinter, jobId, stamped != 0);
  DriverDevmode saved;
  if (CopySavedDevmode(hdc, &saved)) record->devmode = saved;

  const DriverDevmode& dm = record->devmode;
  const BOOL storedJob = dm.Private.JobType == 2 || (dm.Private.JobType == 1 && (dm.Public.dmFields & DM_COLLATE) != 0 &&
                                                     dm.Public.dmCopies > 1);
  if (storedJob && (dm.Private.JobTypeOption & kJobAskEveryJob) != 0) {
    const int answer = PromptStoredJobAtPrint(hdc, &record->devmode, record->prompted);
    record->promptState |= kPromptShownAtStartDoc;
    record->jobNameSet = 1;
    record->prompted = 1;
    if (answer != IDOK) {
      GiveUpDocument(hdc);
      return DOCUMENTEVENT_FAILURE;
    }
    AddJobNameParameter(hPrinter, jobId, record->devmode.Private.JobName,
                        sizeof(record->devmode.Private.JobName) / sizeof(WCHAR));
  }
  record->promptState |= kPromptDocumentStarted;
  TakeApplicationName(record, &paths, hPrinter, jobId, info);
  SendPaperUnit(hdc, &record->devmode, GetModelInfo(record->devmode.Private.ModelName));
  return 1;
}

// The job data of the document's first page. FALSE when the page has to stop there (a file that
// exists could not be read into memory); *failed when the job was given up.
BOOL SendFirstPageData(DocEventInstance* record, HANDLE hPrinter, HDC hdc, const PRINTER_INFO_2W* info,
                       BOOL* failed) {
  const DriverDevmode& dm = record->devmode;
  const ModelInfo* model = GetModelInfo(dm.Private.ModelName);
  SendOsVersion(hdc);
  SendDriverVersion(hdc, hPrinter);
  const DWORD firstJobId = QueryJobId(hdc);
  AddOnPaths paths;
  ReadAddOnPaths(hPrinter, dm.Private.ModelName, &paths);
  SendJobInformation(&paths, hPrinter, hdc, info, &dm, firstJobId);
  FetchProtectStamp(record, &paths, hPrinter, hdc, info, firstJobId, QueryJobInfoWatermark(hdc));
  if (dm.Private.ColorFlag != 0 && dm.Private.ColorMode == 1 && SendColorDataFiles(hdc) == kFileBlockNoMemory)
    return FALSE;
  if (dm.Private.OverlayMode != 0) SendOverlays(hdc, &dm);
  SendJobName(hdc, &dm);
  if (SendValidationCodeFiles(hdc) == kFileBlockNoMemory) return FALSE;
  const DWORD jobId = QueryJobId(hdc);
  SendJobTexts(hdc, hPrinter, info, jobId, model);

  const SHORT passwordMode = dm.Private.ValCodeOffLev;
  if (dm.Private.ValCodeDel != 0 && (passwordMode == 1 || passwordMode == 2)) {
    if (PromptJobPasswordAtPrint(hdc, &record->devmode) != IDOK) {
      GiveUpDocument(hdc);
      *failed = TRUE;
      return FALSE;
    }
    WCHAR answer[INT_TEXT_CCH];
    IntToText(dm.Private.ValCodeAnswer, answer);
    CHAR ansi[INT_TEXT_CCH];
    int n = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, answer, lstrlenW(answer), ansi, INT_TEXT_CCH, NULL, NULL);
    SendJobDataBlock(hdc, JOBDATA_VALCODE_ANSWER, ansi, n > 0 ? n : 0);
    if (passwordMode == 2)
      SendJobDataBlock(hdc, JOBDATA_VALCODE_PASSWORD, dm.Private.ValCodePasswordScrambled, kJobDataValCodePasswordBytes);
  }
  SendValidationFill(hdc);
  SendUserAuthentication(&paths, hdc, &record->devmode);
  return TRUE;
}

int StartPageEvent(DocEventInstance* record, HANDLE hPrinter, HDC hdc, const PRINTER_INFO_2W* info) {
  if (record->startPageCount == 0) {
    BOOL failed = FALSE;
    if (!SendFirstPageData(record, hPrinter, hdc, info, &failed)) return failed ? DOCUMENTEVENT_FAILURE : 1;
  }
  if (record->substSent == 0 && record->devmode.Private.UsePrinterFont == 1 &&
      !SendFontSubstitutionTable(hdc, &record->devmode))
    return 1;
  const BOOL filePort = info->pPortName != NULL && lstrcmpW(info->pPortName, kFilePort) == 0;
  if (record->toFileDone == 0 && !filePort && record->devmode.Private.SetupFlag2 == 1) {
    WCHAR path[MAX_PATH];
    if (PromptPrintToFile(path, MAX_PATH) && path[0] != 0) {
      SendPrintToFileName(hdc, path);
      record->toFileDone += 1;
    } else {
      GiveUpDocument(hdc);
      record->toFileDone = 0;
    }
  }
  record->startPageCount += 1;
  record->substSent += 1;
  return 1;
}

// The fixed stamp's text: the local date and the Windows user's name, cut to the watermark text
// field (a long user name never runs past it).
void BuildFixedStampText(LPWSTR field, int fieldCch) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  WCHAR text[kFixedStampTextCch];
  // "YYYY year MM month DD day " in the printer's own characters.
  int n = wsprintfW(text, TEXT("%04d\u5E74%02d\u6708%02d\u65E5 "), now.wYear, now.wMonth, now.wDay);
  DWORD userCch = static_cast<DWORD>(kFixedStampTextCch - n);
  if (n < 0 || !GetUserNameW(text + n, &userCch)) text[n > 0 ? n : 0] = 0;
  CopyBoundedText(field, fieldCch, text, kFixedStampTextCch, TRUE);
}

// The model's fixed stamp replaces the watermark of the page.
void UseFixedStamp(PrivateDevmode& p) {
  const ModelDefaults* defaults = FindDevmodeModelDefaults(p.ModelName);
  if (defaults == NULL) return;
  p.WatermarkFlags = kWatermarkOn;
  p.WatermarkSize = static_cast<SHORT>(defaults->UDwFontSize);
  p.WatermarkAngle = defaults->UDwAngle;
  p.WatermarkColor = defaults->UDdwColor;
  p.WatermarkX = static_cast<SHORT>(defaults->UDxOffset);
  p.WatermarkY = static_cast<SHORT>(defaults->UDyOffset);
  p.WatermarkWeight = defaults->UDlfWeight;
  p.WatermarkItalic = defaults->UDlfItalic;
  p.WatermarkPosition = defaults->UDBasePos;
  p.WatermarkFrame = defaults->UDTrim;
  CopyBoundedText(p.WatermarkFace, sizeof(p.WatermarkFace) / sizeof(WCHAR), defaults->UDszFont,
                  sizeof(defaults->UDszFont) / sizeof(WCHAR), TRUE);
  ZeroMemory(p.WatermarkName, sizeof(p.WatermarkName));
  ZeroMemory(&p.Reserved486, sizeof(p.Reserved486));
  ZeroMemory(p.Reserved488, sizeof(p.Reserved488));
  p.WatermarkCharSet = kFixedStampCharSet;
  p.WatermarkItemFlags = 0;
  BuildFixedStampText(p.WatermarkText, sizeof(p.WatermarkText) / sizeof(WCHAR));
}

// The job's protect stamp on the page.
void DrawJobProtectStamp(DocEventInstance* record, HDC hdc) {
  const ProtectInfoBlock* stamp = static_cast<const ProtectInfoBlock*>(record->protectStamp);
  if (stamp == NULL || stamp->text == NULL) return;
  PrivateDevmode& p = record->devmode.Private;
  const ModelInfo* info = GetModelInfo(p.ModelName);
  const ModelDefaults* defaults = FindDevmodeModelDefaults(p.ModelName);
  int resolution = GetDeviceCaps(hdc, LOGPIXELSX);
  if (p.ScaleIndex != -1 && record->devmode.Public.dmScale > 0)
    resolution = resolution * 100 / record->devmode.Public.dmScale;
  SHORT quality = p.QualityCode;
  const int qualityResolution = ResolvePrintQuality(info, &quality);
  DrawProtectInfoStamp(hdc, stamp, resolution, qualityResolution, defaults != NULL ? defaults->UDWM_XOffset : 0,
                       defaults != NULL ? defaults->UDWM_YOffset : 0);
}

// ENDPAGE: the renderer's copy of the job's watermark (its automatic texts filled in) becomes the
// record's watermark for the page.
int EndPageEvent(DocEventInstance* record, HDC hdc) {
  WatermarkStampBlock reply;
  const LONG flags = QueryHeaderStamp(hdc, &reply);
  PrivateDevmode& p = record->devmode.Private;
  p.WatermarkFlags = static_cast<WORD>(flags);
  p.WatermarkSize = static_cast<SHORT>(reply.pointSize);
  p.WatermarkAngle = reply.angle;
  p.WatermarkColor = reply.color;
  p.WatermarkX = static_cast<SHORT>(reply.xOffset & 0xFFFF);
  p.WatermarkY = static_cast<SHORT>(reply.yOffset & 0xFFFF);
  CopyWide(p.WatermarkName, sizeof(p.WatermarkName) / sizeof(WCHAR), reply.id, sizeof(reply.id) / sizeof(WCHAR));
  CopyWide(p.WatermarkFace, sizeof(p.WatermarkFace) / sizeof(WCHAR), reply.faceName,
           sizeof(reply.faceName) / sizeof(WCHAR));
  // The third name lies in the 64 bytes at private offset 486.
  static_assert(sizeof(p.Reserved486) + sizeof(p.Reserved488) == sizeof(reply.reservedText), "third name field");
  WCHAR third[sizeof(reply.reservedText) / sizeof(WCHAR)];
  CopyWide(third, sizeof(third) / sizeof(WCHAR), reply.reservedText, sizeof(reply.reservedText) / sizeof(WCHAR));
  CopyMemory(&p.Reserved486, third, sizeof(p.Reserved486));
  CopyMemory(p.Reserved488, reinterpret_cast<const BYTE*>(third) + sizeof(p.Reserved486), sizeof(p.Reserved488));
  CopyWide(p.WatermarkText, sizeof(p.WatermarkText) / sizeof(WCHAR), reply.text, sizeof(reply.text) / sizeof(WCHAR));
  p.WatermarkWeight = static_cast<LONG>(reply.weight);
  p.WatermarkItalic = reply.italic;
  p.WatermarkCharSet = reply.charSet;
  p.WatermarkPosition = reply.position;
  p.WatermarkFrame = reply.frameStyle;
  p.WatermarkItemFlags = static_cast<WORD>(reply.autoText);
  if (p.FixWMK != 0) UseFixedStamp(p);
  DrawJobProtectStamp(record, hdc);
  return 1;
}

int EndDocEvent(DocEventInstance* record) {
  ResetDocumentCounters(record);
  record->appNameValid = 0;
  record->jobNameSet = 0;
  record->jobRename[0] = 0;
  if (record->protectStamp != NULL) GlobalFree(record->protectStamp);
  record->protectStamp = NULL;
  CloseRecordDocument(record);
  return 1;
}

int EscapeEvent(DocEventInstance* record, ULONG cbIn, PVOID pvIn) {
  if (pvIn == NULL || cbIn < sizeof(DOCEVENT_ESCAPE)) return 1;
  DOCEVENT_ESCAPE escape;
  CopyMemory(&escape, pvIn, sizeof(escape));
  if (escape.cjInput <= 0 || escape.pvInData == NULL) return 1;
  PrivateDevmode& p = record->devmode.Private;
  if (escape.iEscape == JOBDATA_APPLICATION_JOB_NAME) {
    record->jobNameSet = 1;
    CopyEscapeText(p.JobName, sizeof(p.JobName) / sizeof(WCHAR), &escape, kAppJobNameChars);
  } else if (escape.iEscape == JOBDATA_APPLICATION_NAME && p.ApplicationName[0] == 0) {
    CopyEscapeText(p.ApplicationName, sizeof(p.ApplicationName) / sizeof(WCHAR), &escape, kAppNameChars);
    record->appNameValid = 1;
  }
  return 1;
}

// What an event needs. Most events of a job have no work of their own (the renderer's escapes
// that the events send themselves, ENDDOCPOST, QUERYFILTER, ...); the end of a page, of a
// document and of the DC and the application's escapes work on the record alone; the others read
// the printer and the model first.
enum EventNeeds { kNoWork, kRecordOnly, kPrinterAndModel };

EventNeeds NeedsOf(const DocEventInstance* record, int iEsc, ULONG cbIn, PVOID pvIn) {
  switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPRE:
    case DOCUMENTEVENT_RESETDCPOST:
    case DOCUMENTEVENT_STARTDOCPRE:
    case DOCUMENTEVENT_STARTDOCPOST:
    case DOCUMENTEVENT_STARTPAGE: return kPrinterAndModel;
    // The model's fixed stamp and the protect stamp are drawn with the model's values.
    case DOCUMENTEVENT_ENDPAGE:
      return record->devmode.Private.FixWMK != 0 || record->protectStamp != NULL ? kPrinterAndModel : kRecordOnly;
    case DOCUMENTEVENT_ENDDOCPRE:
    case DOCUMENTEVENT_ABORTDOC:
    case DOCUMENTEVENT_DELETEDC: return kRecordOnly;
    case DOCUMENTEVENT_ESCAPE: {
      if (pvIn == NULL || cbIn < sizeof(DOCEVENT_ESCAPE)) return kNoWork;
      DOCEVENT_ESCAPE escape;
      CopyMemory(&escape, pvIn, sizeof(escape));
      return escape.iEscape == JOBDATA_APPLICATION_JOB_NAME || escape.iEscape == JOBDATA_APPLICATION_NAME ? kRecordOnly
                                                                                                          : kNoWork;
    }
    default: return kNoWork;
  }
}

int DeleteDcEvent(DocEventInstance* record, HDC hdc, DocEventCall* call, BOOL spare) {
  record->appNameValid = 0;
  record->jobNameSet = 0;
  record->promptState = 0;
  RemoveSavedDevmode(hdc);
  if (!spare) ReleaseDocEventRecord(call);
  return 1;
}

// The events that work on the record alone.
int RecordEvent(DocEventInstance* record, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, DocEventCall* call, BOOL spare) {
  switch (iEsc) {
    case DOCUMENTEVENT_ENDPAGE: return EndPageEvent(record, hdc);
    case DOCUMENTEVENT_ENDDOCPRE:
    case DOCUMENTEVENT_ABORTDOC: return EndDocEvent(record);
    case DOCUMENTEVENT_DELETEDC: return DeleteDcEvent(record, hdc, call, spare);
    case DOCUMENTEVENT_ESCAPE: return EscapeEvent(record, cbIn, pvIn);
    default: return 1;
  }
}

}  // namespace

int HandleDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut,
                        DocEventCall* call) {
  GetDocEventInstance(hdc, iEsc, pvIn, call);
  DocEventInstance* record = call->record;
  const BOOL spare = IsSpareDocEventRecord(record);

  // A POST event ends its pair, whatever else it does.
  if (iEsc == DOCUMENTEVENT_CREATEDCPOST || iEsc == DOCUMENTEVENT_RESETDCPOST) CloseRecordPair(record);
  // A creation that failed after its PRE event: the record goes back to the table.
  if (iEsc == DOCUMENTEVENT_CREATEDCPOST && hdc == NULL) {
    if (!spare) ReleaseDocEventRecord(call);
    return 1;
  }

  // Only the events that use the printer's data or the model read them: each read goes through
  // the spooler, and a job sends some thirty events. The end of a document and of the DC then also
  // free the protect stamp and the record when the printer can no longer be read.
  const EventNeeds needs = NeedsOf(record, iEsc, cbIn, pvIn);
  if (needs == kNoWork) return 1;
  if (needs == kRecordOnly) return RecordEvent(record, hdc, iEsc, cbIn, pvIn, call, spare);
  PRINTER_INFO_2W* info = GetPrinterInfo2(hPrinter);
  if (info == NULL) {
    // A PRE event that hands out no device mode has no POST to wait for.
    if (iEsc == DOCUMENTEVENT_CREATEDCPRE && !spare) ReleaseDocEventRecord(call);
    return 1;
  }
  WORD stamp[kStampWordCount];
  ZeroMemory(stamp, sizeof(stamp));
  LoadModelData(info->pDriverName, stamp, FALSE);

  int result = 1;
  switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE: {
      BOOL handedOut = FALSE;
      result = PreEvent(record, hPrinter, hdc, iEsc, pvIn, cbOut, pvOut, info, stamp, &handedOut);
      if (handedOut)
        OpenRecordPair(record);
      else if (iEsc == DOCUMENTEVENT_CREATEDCPRE && !spare)
        ReleaseDocEventRecord(call);
      break;
    }
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST: result = PostEvent(record, hPrinter, hdc, iEsc, pvIn); break;
    case DOCUMENTEVENT_STARTDOCPRE: result = StartDocEvent(record, hPrinter, hdc, pvIn, info); break;
    case DOCUMENTEVENT_STARTDOCPOST: result = StartDocPostEvent(record, hPrinter, hdc, pvIn, info); break;
    case DOCUMENTEVENT_STARTPAGE: result = StartPageEvent(record, hPrinter, hdc, info); break;
    case DOCUMENTEVENT_ENDPAGE: result = EndPageEvent(record, hdc); break;
    default: break;  // the events of the record alone ran above
  }
  GlobalFree(info);
  return result;
}
