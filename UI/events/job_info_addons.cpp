// The job add-ons of the document events (job_info_addons.h).
#include "events/job_info_addons.h"

// GetUserNameExW is declared for the security package interface of user programs.
#define SECURITY_WIN32
#include <secext.h>

#include "events/job_data_sender.h"
#include "events/job_parameters.h"
#include "events/job_texts.h"
#include "model/capability_file.h"
#include "model/driver_files.h"
#include "model/job_data.h"
#include "model/text_routines.h"

namespace {

// A block a library reports larger than this is not asked for: no job-information text or
// stamp comes near it.
constexpr DWORD kAddOnBlockMaxBytes = 256u * 1024u;
// The packed credentials are read up to this length.
constexpr int kAuthPackedMaxBytes = 4096;
// Room of the user name answers.
constexpr DWORD kDomainUserCch = 512;
// A user name of 256 characters and a computer name of 15, each with its end.
constexpr DWORD kUserNameCch = 257;
constexpr DWORD kComputerNameCch = 16;
// The user name sent when a guest gives a name.
const CHAR kGuestUser[] = "guest";
// The access-control texts of the device mode and their room with an end.
constexpr int kAccessText1Bytes = sizeof(PrivateDevmode::AccessControlText1);
constexpr int kAccessText2Bytes = sizeof(PrivateDevmode::AccessControlText2);

typedef void (*AnyFunction)(void);
template <typename T>
T Export(HMODULE module, LPCSTR name) {
  // GetProcAddress yields NULL for a name the library does not export; the casts keep that NULL,
  // so callers test the result before calling it. The step through AnyFunction avoids a direct
  // cast between unlike function types, which compilers warn about.
  return reinterpret_cast<T>(reinterpret_cast<AnyFunction>(GetProcAddress(module, name)));
}

// NULL and "" count as the same, so FetchProtectStamp fills in a job field in either state.
BOOL IsEmpty(LPCWSTR text) { return text == NULL || text[0] == 0; }

// The wide text as ANSI into out (outBytes with the end), cut at the room.
void ToAnsiText(LPCWSTR text, int cch, DWORD flags, LPSTR out, int outBytes) {
  // One byte of the room is held back for the zero. A result of 0 or below gives an empty text,
  // never an unterminated one.
  const int n = ToAnsiBytes(text, cch, flags, out, outBytes - 1);
  out[n > 0 ? n : 0] = 0;
}

// Appends a wide text at *n of out (cch characters with the end).
void AppendText(LPWSTR out, int cch, int* n, LPCWSTR text) {
  // *n is the running position, so calls can be chained. With cch 128 the last character can land
  // at index 126, which leaves index 127 for the zero; the rest is dropped. A NULL text appends
  // nothing.
  for (; text != NULL && *text != 0 && *n + 1 < cch; ++text) out[(*n)++] = *text;
  out[*n] = 0;
}

// Asks a protect-stamp export for its size, then for the block. NULL on any failure.
template <typename Ask>
ProtectInfoBlock* AskProtectBlock(Ask ask) {
  // The sizing call's own result is ignored and only the size it reports counts. Starting from 0,
  // an export that writes no size fails the lower bound below.
  DWORD needed = 0;
  ask(NULL, 0, &needed);
  if (needed < sizeof(ProtectInfoBlock) || needed > kAddOnBlockMaxBytes) return NULL;
  BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (block == NULL) return NULL;
  DWORD again = needed;
  // The block is checked against the size that was allocated, not against the size the second call
  // reports, so the check cannot run past the allocation.
  if (!ask(block, needed, &again) || !IsProtectBlockSound(reinterpret_cast<ProtectInfoBlock*>(block), needed)) {
    GlobalFree(block);
    return NULL;
  }
  // The block now belongs to the caller, who releases it with GlobalFree.
  return reinterpret_cast<ProtectInfoBlock*>(block);
}

// The part of a "DOMAIN\user" name after its first backslash (the whole name without one).
LPCWSTR AfterBackslash(LPCWSTR name) {
  // "CORP\anna" gives "anna" and "anna" gives itself; a name ending in its only backslash gives an
  // empty text. The name must not be NULL.
  for (LPCWSTR p = name; *p != 0; ++p)
    if (*p == '\\') return p + 1;
  return name;
}

}  // namespace

void ReadAddOnPaths(HANDLE hPrinter, LPCWSTR modelName, AddOnPaths* paths) {
  // Clearing first means that every early return leaves four empty paths, which LoadAddOn and
  // AddOnPresent both take as "no such add-on".
  ZeroMemory(paths, sizeof(*paths));
  WCHAR capFile[MAX_PATH];
  if (modelName == NULL || modelName[0] == 0 || !FindDriverCapFile(hPrinter, capFile, MAX_PATH)) return;
  WCHAR section[CAP_SECTION_CCH];
  // The lookup has two steps: the model name is a key whose value names the section, and the
  // add-on keys are then read from that section. A model that is not listed ends here.
  if (GetPrivateProfileStringW(CAP_SECTION_CAPABILITY, modelName, TEXT(""), section, CAP_SECTION_CCH, capFile) == 0)
    return;
  struct Entry {
    LPCWSTR key;
    LPWSTR path;
  };
  // Each key is paired with the field that receives its path. The loop gives every target a room
  // of CAP_PATH_CCH, so a new entry needs a field of that size.
  const Entry entries[] = {
      {CAP_KEY_JOB_INFO_WMK, paths->watermark},
      {CAP_KEY_JOB_INFO_DLL, paths->jobInfo},
      {CAP_KEY_USER_AUTH, paths->marker},
      {CAP_KEY_EFI_USER_AUTH, paths->userAuth},
  };
  for (const Entry& e : entries) {
    WCHAR name[CAP_VALUE_CCH];
    // An add-on is code: only a bare name, taken in the driver's folder, gives a path.
    if (GetPrivateProfileStringW(section, e.key, TEXT(""), name, CAP_VALUE_CCH, capFile) != 0)
      PathInDriverFolder(name, e.path, CAP_PATH_CCH);
  }
}

HMODULE LoadAddOn(LPCWSTR path) {
  if (path == NULL || path[0] == 0 || !FileExists(path)) return NULL;
  // By its full path in this library's folder, never through a search path.
  return LoadLibraryW(path);
}

BOOL AddOnPresent(LPCWSTR path) { return path != NULL && path[0] != 0 && FileExists(path); }

int QueryJobInfoWatermarkOn(const AddOnPaths* paths, LPCWSTR printerName) {
  HMODULE module = LoadAddOn(paths->watermark);
  if (module == NULL) return -1;
  // -1 stands until the export has answered. Any non-zero BOOL is then turned into 1, so a library
  // that returns -1 for "true" is not mistaken for a missing one.
  int answer = -1;
  IsJobInfoWmkOnFunction isOn = Export<IsJobInfoWmkOnFunction>(module, JOBINFO_WMK_IS_ON_EXPORT);
  if (isOn != NULL) answer = isOn(printerName) != 0 ? 1 : 0;
  FreeLibrary(module);
  return answer;
}

int QueryJobGetsProtectStamp(const AddOnPaths* paths, HANDLE hPrinter, DWORD jobId) {
  HMODULE module = LoadAddOn(paths->watermark);
  if (module == NULL) return -1;
  int answer = -1;
  GetProtecInfoFunction ask = Export<GetProtecInfoFunction>(module, JOBINFO_WMK_PROTECT_EXPORT);
  // The query mode takes no buffer and no size pointer; the answer is the return value alone.
  if (ask != NULL) answer = ask(hPrinter, jobId, kProtectModeQuery, NULL, 0, NULL) != 0 ? 1 : 0;
  FreeLibrary(module);
  return answer;
}

BOOL QueryPrintingApplication(const AddOnPaths* paths, LPWSTR name, int cch) {
  // The name is emptied before anything can fail, so the caller has a terminated text even with
  // FALSE. cch must be at least 1.
  name[0] = 0;
  HMODULE module = LoadAddOn(paths->jobInfo);
  if (module == NULL) return FALSE;
  BOOL answered = FALSE;
  GetPrintingApplicationFunction ask = Export<GetPrintingApplicationFunction>(module, JOBINFO_APPLICATION_EXPORT);
  if (ask != NULL) {
    CHAR answer[kAppAnswerBytes];
    ZeroMemory(answer, sizeof(answer));
    DWORD size = kAppAnswerBytes;
    // This export reports success with 0, unlike the BOOL exports of the watermark library.
    if (ask(0, answer, &size) == 0) {
      // Set before the names are looked at: TRUE with an empty name means that the library
      // answered but gave no usable name.
      answered = TRUE;
      // The first of the two names that is not empty; each ends at its zero or its 60 bytes.
      for (int k = 0; k < 2 && name[0] == 0; ++k) {
        // The answer is two fixed fields of 60 bytes, starting at byte 0 and byte 60. A full field
        // has no zero, hence the bounded count below.
        const LPCSTR candidate = answer + k * kAppAnswerNameBytes;
        int bytes = 0;
        while (bytes < kAppAnswerNameBytes && candidate[bytes] != 0) ++bytes;
        if (bytes == 0) continue;
        // With an explicit byte count no zero is written, so one is added from the result. A name
        // too long for the room converts to 0 characters, stays empty and lets the loop try the
        // second field.
        const int n = MultiByteToWideChar(CP_ACP, 0, candidate, bytes, name, cch - 1);
        name[n > 0 ? n : 0] = 0;
      }
    }
  }
  FreeLibrary(module);
  return answered;
}

BOOL IsProtectBlockSound(const ProtectInfoBlock* block, DWORD size) {
  if (block == NULL || size < sizeof(ProtectInfoBlock)) return FALSE;
  const BYTE* start = reinterpret_cast<const BYTE*>(block);
  const BYTE* end = start + size;
  const LPCWSTR texts[] = {block->text, block->face};
  for (LPCWSTR text : texts) {
    // A NULL text or face is allowed and is left for the user of the block to handle.
    if (text == NULL) continue;
    const BYTE* p = reinterpret_cast<const BYTE*>(text);
    // A text must start behind the 40-byte record, before the end and on a whole character: offset
    // 40 is the first accepted, 41 is refused.
    if (p < start + sizeof(ProtectInfoBlock) || p >= end || (p - start) % sizeof(WCHAR) != 0) return FALSE;
    // The text ends inside the block.
    BOOL ended = FALSE;
    // The bound is tested for the whole character before it is read. In a block of 44 bytes a text
    // at offset 40 has two characters to look at, and one of them must be the zero.
    for (const WCHAR* c = text; reinterpret_cast<const BYTE*>(c + 1) <= end; ++c) {
      if (*c == 0) {
        ended = TRUE;
        break;
      }
    }
    if (!ended) return FALSE;
  }
  return TRUE;
}

ProtectInfoBlock* GetJobProtectInfo(const AddOnPaths* paths, HANDLE hPrinter, DWORD jobId, LONG modeWord) {
  // The two low bits of the mode word decide: 0 and 1 give the plain stamp, 2 gives none without
  // loading the library, and 3 gives the second kind.
  DWORD mode = kProtectModePlain;
  if ((modeWord & kProtectWordAsk) != 0) {
    if ((modeWord & kProtectWordSecond) == 0) return NULL;
    mode = kProtectModeSecond;
  }
  HMODULE module = LoadAddOn(paths->watermark);
  if (module == NULL) return NULL;
  ProtectInfoBlock* block = NULL;
  GetProtecInfoFunction ask = Export<GetProtecInfoFunction>(module, JOBINFO_WMK_PROTECT_EXPORT);
  if (ask != NULL)
    block = AskProtectBlock([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
      return ask(hPrinter, jobId, mode, buffer, size, needed);
    });
  // The block was allocated here and its accepted texts lie inside it, so it stays usable once the
  // library is gone.
  FreeLibrary(module);
  return block;
}

ProtectInfoBlock* GetJobProtectInfoFromJob(const AddOnPaths* paths, LPCWSTR printerName, JOB_INFO_1W* job) {
  HMODULE module = LoadAddOn(paths->watermark);
  if (module == NULL) return NULL;
  ProtectInfoBlock* block = NULL;
  GetProtecInfo2Function ask = Export<GetProtecInfo2Function>(module, JOBINFO_WMK_PROTECT2_EXPORT);
  if (ask != NULL)
    block = AskProtectBlock([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
      return ask(job, printerName, 0, buffer, size, needed);
    });
  FreeLibrary(module);
  return block;
}

void BuildJobStampText(const JOB_INFO_1W* job, LPWSTR out, WORD flags) {
  // Joined in a scratch text one piece longer than the field, then cut to the field: every
  // piece is bounded here, so no user or document name can run past the 64 characters.
  WCHAR joined[kStampTextCch * 2];
  int n = 0;
  joined[0] = 0;
  // The submission time is UTC; the stamp shows it in local time.
  SYSTEMTIME local;
  // Without a job the date and time pieces are written from zeros instead of from uninitialised
  // memory.
  ZeroMemory(&local, sizeof(local));
  if (job != NULL) {
    FILETIME utc, here;
    // The unconverted time is copied first and stays in place when a conversion step fails.
    local = job->Submitted;
    if (SystemTimeToFileTime(&job->Submitted, &utc) && FileTimeToLocalFileTime(&utc, &here)) FileTimeToSystemTime(&here, &local);
  }
  if (job != NULL && (flags & kStampTextUser) != 0) {
    AppendText(joined, kStampTextCch * 2, &n, job->pUserName);
    AppendText(joined, kStampTextCch * 2, &n, TEXT(" "));
  }
  if (job != NULL && (flags & kStampTextDocument) != 0) {
    AppendText(joined, kStampTextCch * 2, &n, job->pDocument);
    AppendText(joined, kStampTextCch * 2, &n, TEXT(" "));
  }
  WCHAR piece[24];
  if ((flags & kStampTextDate) != 0) {
    // The widths are minimums, not limits: three WORDs of 65535 give 18 characters with the
    // separators and the end makes 19, which still fits the 24 of piece.
    wsprintfW(piece, TEXT("%04d/%02d/%02d "), local.wYear, local.wMonth, local.wDay);
    AppendText(joined, kStampTextCch * 2, &n, piece);
  }
  if ((flags & kStampTextTime) != 0) {
    wsprintfW(piece, TEXT("%02d:%02d:%02d "), local.wHour, local.wMinute, local.wSecond);
    AppendText(joined, kStampTextCch * 2, &n, piece);
  }
  int kept = n < kStampTextCch - 1 ? n : kStampTextCch - 1;
  CopyMemory(out, joined, static_cast<SIZE_T>(kept) * sizeof(WCHAR));
  // Every piece brings its own blank. A user name of 62 characters makes 63 with it, and dropping
  // the blank leaves 62. Only one blank is removed, and a text cut in the middle of a word loses
  // nothing more.
  if (kept > 0 && out[kept - 1] == ' ') --kept;
  // The rest of the field is cleared because FetchProtectStamp sends it at its full fixed size;
  // older text behind the end would go out with it.
  for (int i = kept; i < kStampTextCch; ++i) out[i] = 0;
}

void FetchProtectStamp(DocEventInstance* record, const AddOnPaths* paths, HANDLE hPrinter, HDC hdc,
                       const PRINTER_INFO_2W* info, DWORD jobId, LONG modeWord) {
  PrivateDevmode& p = record->devmode.Private;
  // The structure is copied below but its texts are not: the pointers in job still lead into this
  // block, so it is freed only at the very end.
  JOB_INFO_1W* read = ReadJobInfo1(hPrinter, jobId);
  JOB_INFO_1W job;
  if (read != NULL)
    job = *read;
  else
    ZeroMemory(&job, sizeof(job));

  // What the job lacks is filled in, and a filled job asks the library with the job itself.
  BOOL filled = FALSE;
  // job may point at these two buffers until the function returns, so they must not move into the
  // blocks that fill them.
  WCHAR computer[kComputerNameCch];
  WCHAR user[kUserNameCch];
  if (IsEmpty(job.pPrinterName)) {
    job.pPrinterName = info->pPrinterName;
    filled = TRUE;
  }
  if (IsEmpty(job.pMachineName)) {
    DWORD cch = kComputerNameCch;
    // The buffer's content is not relied on after a failure; an empty name is used instead.
    if (!GetComputerNameW(computer, &cch)) computer[0] = 0;
    job.pMachineName = computer;
    filled = TRUE;
  }
  if (IsEmpty(job.pUserName)) {
    DWORD cch = kUserNameCch;
    if (!GetUserNameW(user, &cch)) user[0] = 0;
    job.pUserName = user;
    filled = TRUE;
  }
  if (IsEmpty(job.pDocument)) {
    job.pDocument = record->documentName;
    filled = TRUE;
  }
  const SYSTEMTIME& s = job.Submitted;
  if (s.wYear == 0 && s.wMonth == 0 && s.wDay == 0 && s.wHour == 0 && s.wMinute == 0 && s.wSecond == 0 &&
      s.wMilliseconds == 0 && s.wDayOfWeek == 0) {
    // GetSystemTime gives UTC, the same base as a spooler submission time, so BuildJobStampText
    // can convert both alike.
    GetSystemTime(&job.Submitted);
    filled = TRUE;
  }

  // The record owns one stamp at a time. The old one is released before the pointer is
  // overwritten, or it would leak.
  if (record->protectStamp != NULL) GlobalFree(record->protectStamp);
  // A job read complete is asked for by its id, with the mode word choosing the kind. A job with
  // anything filled in is handed over as a structure, and the mode word plays no part.
  record->protectStamp = filled ? GetJobProtectInfoFromJob(paths, info->pPrinterName, &job)
                                : GetJobProtectInfo(paths, hPrinter, jobId, modeWord);

  // The header stamp of the watermark, unless the protect stamp takes the watermark's place.
  if ((p.WatermarkFlags & kWatermarkOn) != 0 && (p.WatermarkItemFlags & kStampTextAny) != 0) {
    const ProtectInfoBlock* stamp = static_cast<const ProtectInfoBlock*>(record->protectStamp);
    // A stamp without text draws nothing, so it does not displace the watermark.
    if (stamp != NULL && stamp->text != NULL) {
      // The switch is cleared in the record's own device mode, so later users of this record find
      // the watermark off too.
      p.WatermarkFlags = static_cast<WORD>(p.WatermarkFlags & ~kWatermarkOn);
    } else {
      static_assert(sizeof(p.WatermarkText) == kJobDataHeaderStampBytes, "the header stamp fills the text field");
      static_assert(sizeof(p.WatermarkText) / sizeof(WCHAR) == kStampTextCch, "the stamp text fits the field");
      // The text is built straight into the device mode, so it replaces the watermark text there
      // as well as being sent.
      BuildJobStampText(&job, p.WatermarkText, p.WatermarkItemFlags);
      SendJobDataBlock(hdc, JOBDATA_HEADER_STAMP, p.WatermarkText, kJobDataHeaderStampBytes);
    }
  }
  if (read != NULL) LocalFree(read);
}

void SendJobInformation(const AddOnPaths* paths, HANDLE hPrinter, HDC hdc, const PRINTER_INFO_2W* info,
                        const DriverDevmode* devmode, DWORD jobId) {
  const PrivateDevmode& p = devmode->Private;
  // The marker file is never loaded; its presence alone picks which export of the job-information
  // library is called below.
  const BOOL accessControl = AddOnPresent(paths->marker);
  HMODULE module = LoadAddOn(paths->jobInfo);
  if (module == NULL) return;

  CHAR printerName[kJobInfoPrinterNameBytes];
  ToAnsiText(info->pPrinterName, kJobInfoPrinterNameBytes, WC_COMPOSITECHECK, printerName, kJobInfoPrinterNameBytes);
  WCHAR capFile[MAX_PATH];
  // Emptied first, so a lookup that writes nothing leaves an empty path to pass on.
  capFile[0] = 0;
  FindDriverCapFile(hPrinter, capFile, MAX_PATH);
  CHAR capPath[kJobInfoCapFileBytes];
  ToAnsiText(capFile, MAX_PATH, 0, capPath, kJobInfoCapFileBytes);
  // The library writes the application's name into its PJL lines: it gets the name cleaned for
  // a quoted PJL value, as every text of the job header is.
  CHAR appName[kJobInfoAppNameBytes];
  ToAnsiText(p.ApplicationName, sizeof(p.ApplicationName) / sizeof(WCHAR), WC_COMPOSITECHECK, appName,
             kJobInfoAppNameBytes);
  CleanQuotedPjlBytes(appName, lstrlenA(appName));

  if (accessControl) {
    GetJobInfoAccessCtrlCmdFunction ask = Export<GetJobInfoAccessCtrlCmdFunction>(module, JOBINFO_ACCESS_CTRL_EXPORT);
    if (ask != NULL) {
      // The device-mode fields are copied at full length and may be filled to the last byte, so
      // each copy has one byte more for the zero the library needs.
      CHAR text1[kAccessText1Bytes + 1], text2[kAccessText2Bytes + 1];
      CopyMemory(text1, p.AccessControlText1, kAccessText1Bytes);
      CopyMemory(text2, p.AccessControlText2, kAccessText2Bytes);
      text1[kAccessText1Bytes] = 0;
      text2[kAccessText2Bytes] = 0;
      JobInfoParamsAccess params;
      ZeroMemory(&params, sizeof(params));
      params.printerName = printerName;
      params.capFilePath = capPath;
      params.jobId = jobId;
      params.pagesPerSheet = static_cast<DWORD>(p.PagesPerSheet);
      params.applicationName = appName;
      params.accessControl = p.AccessControlFlag != 0 ? 1 : 0;
      params.accessText1 = text1;
      params.accessText2 = text2;
      DWORD size1 = 0, size2 = 0;
      // The sizing call answers 1 and the fetching call 0. Both blocks must have a size within the
      // limit, or neither is sent.
      if (ask(kJobInfoAccessCtrlKind, &params, NULL, &size1, NULL, &size2) == 1 && size1 != 0 && size2 != 0 &&
          size1 <= kAddOnBlockMaxBytes && size2 <= kAddOnBlockMaxBytes) {
        BYTE* buffer1 = static_cast<BYTE*>(LocalAlloc(LPTR, size1));
        BYTE* buffer2 = static_cast<BYTE*>(LocalAlloc(LPTR, size2));
        DWORD got1 = size1, got2 = size2;
        if (buffer1 != NULL && buffer2 != NULL && ask(kJobInfoAccessCtrlKind, &params, buffer1, &got1, buffer2, &got2) == 0) {
          // Never more than the blocks hold, whatever the second answer says.
          SendJobDataBlock(hdc, JOBDATA_JOB_ACCESS_BLOCK, buffer2, static_cast<int>(got2 < size2 ? got2 : size2));
          // The blocks go out in the reverse order of the buffers: the access block from buffer2
          // first, then the job information from buffer1.
          SendJobDataBlock(hdc, JOBDATA_JOB_INFO_BLOCK, buffer1, static_cast<int>(got1 < size1 ? got1 : size1));
        }
        // One allocation can succeed while the other fails, so each is released on its own.
        if (buffer1 != NULL) LocalFree(buffer1);
        if (buffer2 != NULL) LocalFree(buffer2);
      }
    }
  } else {
    GetJobInfoCmdFunction ask = Export<GetJobInfoCmdFunction>(module, JOBINFO_CMD_EXPORT);
    if (ask != NULL) {
      JobInfoParamsApp withApp;
      JobInfoParamsPlain plain;
      ZeroMemory(&withApp, sizeof(withApp));
      ZeroMemory(&plain, sizeof(plain));
      withApp.printerName = plain.printerName = printerName;
      withApp.capFilePath = plain.capFilePath = capPath;
      withApp.jobId = plain.jobId = jobId;
      withApp.pagesPerSheet = plain.pagesPerSheet = static_cast<DWORD>(p.PagesPerSheet);
      withApp.applicationName = appName;
      // Tested on the converted and cleaned text, so a name that comes out empty also takes the
      // plain form.
      const BOOL hasApp = appName[0] != 0;
      const DWORD mode = hasApp ? kJobInfoCmdWithApplication : kJobInfoCmdPlain;
      // Mode and record form must be changed together: mode 2 goes with the 40-byte record holding
      // the application's name, mode 0 with the 32-byte one.
      LPVOID params = hasApp ? static_cast<LPVOID>(&withApp) : static_cast<LPVOID>(&plain);
      DWORD size = 0;
      if (ask(mode, params, NULL, &size) == 1 && size != 0 && size <= kAddOnBlockMaxBytes) {
        // With the application's name the library is given one byte more than it asked for.
        const DWORD room = hasApp ? size + 1 : size;
        BYTE* buffer = static_cast<BYTE*>(LocalAlloc(LPTR, room));
        if (buffer != NULL) {
          buffer[0] = 0;
          // The library is told the size without the spare byte: for 100 bytes asked, 101 are
          // allocated, 100 are announced and at most 100 are sent.
          DWORD got = size;
          if (ask(mode, params, buffer, &got) == 0)
            SendJobDataBlock(hdc, JOBDATA_JOB_INFO_BLOCK, buffer, static_cast<int>(got < size ? got : size));
          LocalFree(buffer);
        }
      }
    }
  }
  FreeLibrary(module);
}

BOOL CredentialToAnsi(LPCWSTR text, int cch, LPSTR out) {
  // Cleared first, so a refused credential leaves an empty text and not a part of one.
  out[0] = 0;
  // Device-mode fields may be full without a zero, so the count also stops at cch.
  int chars = 0;
  while (text != NULL && chars < cch && text[chars] != 0) ++chars;
  // An empty credential is valid and counts as fitting.
  if (chars == 0) return TRUE;
  // The size is measured in bytes before converting, because characters and bytes can differ: 63
  // bytes fit, 64 do not, and 40 characters of two bytes each are refused at 80.
  const int needed = WideCharToMultiByte(CP_ACP, 0, text, chars, NULL, 0, NULL, NULL);
  if (needed <= 0 || needed > kAuthTextBytes - 1) return FALSE;
  const int n = WideCharToMultiByte(CP_ACP, 0, text, chars, out, kAuthTextBytes - 1, NULL, NULL);
  if (n != needed) {
    out[0] = 0;
    return FALSE;
  }
  out[n] = 0;
  return TRUE;
}

void SendUserAuthentication(const AddOnPaths* paths, HDC hdc, DriverDevmode* devmode) {
  PrivateDevmode& p = devmode->Private;
  if (!AddOnPresent(paths->userAuth)) return;
  HMODULE module = LoadAddOn(paths->userAuth);

  WCHAR domainUser[kDomainUserCch];
  ULONG cch = kDomainUserCch;
  // Success means that Windows knows a DNS domain name for the user, and this is what counts as
  // being a domain member below.
  const BOOL member = GetUserNameExW(NameDnsDomain, domainUser, &cch);
  if (!member) domainUser[0] = 0;
  p.UALoginOption = member ? 0 : 1;
  constexpr int kUserCch = sizeof(p.UAUserName) / sizeof(WCHAR);
  // This must come before the branches below: an empty user name becomes a guest login there,
  // unless the Windows logon of a domain member is used.
  if (p.UAUserName[0] == 0) p.UAGuest = 1;
  // The load result is tested only here, so the login option and guest answers are stored even
  // when the library is present but will not load.
  if (module == NULL) return;
  AuthPackAndEncryptFunction pack = Export<AuthPackAndEncryptFunction>(module, AUTH_PACK_EXPORT);
  AuthFreeBufferFunction release = Export<AuthFreeBufferFunction>(module, AUTH_FREE_EXPORT);
  // Both exports are required, because a packed text can only be given back through the library
  // that made it.
  if (pack == NULL || release == NULL) {
    FreeLibrary(module);
    return;
  }

  CHAR user[kAuthTextBytes], password[kAuthTextBytes], domain[kAuthTextBytes];
  user[0] = password[0] = domain[0] = 0;
  int kind = kAuthKindUser;
  int flag = 0;
  BOOL fits = TRUE;
  BOOL windowsUserFromDomain = FALSE;
  constexpr int kPasswordCch = sizeof(p.UAPassword) / sizeof(WCHAR);
  // The order of the branches is the priority: Windows logon of a domain member, then guest, then
  // the typed name. The first one sends all three texts empty and lets kind 1 and flag 1 speak for
  // them.
  if (member && p.UAUseWinLogin != 0) {
    kind = kAuthKindDomain;
    flag = 1;
    windowsUserFromDomain = TRUE;
  } else if (p.UAGuest != 0) {
    // A guest who typed any name is sent as "guest"; without one the user text stays empty.
    if (p.UAUserName[0] != 0) lstrcpynA(user, kGuestUser, kAuthTextBytes);
    windowsUserFromDomain = member;
  } else {
    LPCWSTR name = p.UAUserName;
    int slash = -1;
    // Only the first backslash splits the name; further ones remain part of the user.
    for (int i = 0; i < kUserCch && name[i] != 0; ++i) {
      if (name[i] == '\\') {
        slash = i;
        break;
      }
    }
    // Credentials too long for the printer's fields are not cut: the job goes without them.
    fits = CredentialToAnsi(p.UAPassword, kPasswordCch, password);
    if (slash < 0) {
      fits = fits && CredentialToAnsi(name, kUserCch, user);
    } else {
      WCHAR upper[kAuthTextBytes];
      // The limit only protects the copy. A backslash at position 70 copies 63 characters, and the
      // test below then refuses the name instead of sending a shortened domain.
      const int domainChars = slash < kAuthTextBytes - 1 ? slash : kAuthTextBytes - 1;
      CopyMemory(upper, name, static_cast<SIZE_T>(domainChars) * sizeof(WCHAR));
      upper[domainChars] = 0;
      CharUpperBuffW(upper, static_cast<DWORD>(domainChars));
      // For "corp\anna" the backslash is at 4: the domain becomes "CORP", and the user is read
      // from position 5 with the room left in the field.
      fits = fits && slash < kAuthTextBytes - 1 && CredentialToAnsi(upper, kAuthTextBytes, domain) &&
             CredentialToAnsi(name + slash + 1, kUserCch - slash - 1, user);
      kind = kAuthKindDomain;
      windowsUserFromDomain = member;
    }
  }

  WCHAR windowsUser[kDomainUserCch];
  // The domain answer is used when the branch above chose it and it is not empty; otherwise the
  // local logon name is taken.
  if (windowsUserFromDomain && domainUser[0] != 0) {
    lstrcpynW(windowsUser, AfterBackslash(domainUser), kDomainUserCch);
  } else {
    DWORD userCch = kDomainUserCch;
    if (!GetUserNameW(windowsUser, &userCch)) windowsUser[0] = 0;
  }

  LPSTR packed = NULL;
  // When a credential does not fit, only the packed block is left out; the user name block below
  // still goes.
  if (fits) {
    const int result = pack(user, password, domain, kind, flag, &packed);
    if ((result == kAuthPacked || result == kAuthPackedGuest) && packed != NULL) {
      int bytes = 0;
      while (bytes < kAuthPackedMaxBytes && packed[bytes] != 0) ++bytes;
      // The packed text is sent without its zero, and the count stops at 4096 bytes when no zero
      // comes first.
      SendJobDataBlock(hdc, JOBDATA_AUTH_USER_TAG, packed, bytes);
    }
  }
  // The password's copy is gone before anything else runs.
  SecureZeroMemory(password, sizeof(password));

  CHAR ansiUser[kDomainUserCch];
  const int n = ToAnsiBytes(windowsUser, kDomainUserCch, 0, ansiUser, sizeof(ansiUser));
  SendJobDataBlock(hdc, JOBDATA_AUTH_USER_NAME, ansiUser, n);
  // Released before FreeLibrary, since the function is part of the library, and for any result
  // that handed out a text, also one that was not sent.
  if (packed != NULL) release(&packed);
  FreeLibrary(module);
}
