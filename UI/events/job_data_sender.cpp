// Job-data escapes, the sending side (job_data_sender.h).
#include "events/job_data_sender.h"

#include "events/job_parameters.h"
#include "events/job_texts.h"
#include "model/driver_files.h"
#include "model/driver_version.h"
#include "model/font_substitutions.h"
#include "model/model_queries.h"
#include "model/overlay_entries.h"
#include "model/settings_file.h"
#include "model/user_paper_list.h"
#include "model/validation_code_path.h"

namespace {

// Files of the system folder sent whole.
const WCHAR kColorDataFile1[] = TEXT("CAUCPNT.DAT");
const WCHAR kColorDataFile2[] = TEXT("CAUCPNV.DAT");
const WCHAR* const kValCodeDataFiles[] = {TEXT("ZRVCODE0.DAT"), TEXT("ZRVCODE1.DAT"), TEXT("ZRVCODE2.DAT"),
                                          TEXT("ZRVCODE3.DAT")};
const int kValCodeDataEscapes[] = {JOBDATA_VALCODE_DATA, JOBDATA_VALCODE_TEXT1, JOBDATA_VALCODE_TEXT2,
                                   JOBDATA_VALCODE_TEXT3};

// A file block larger than this is not read: its contents count as not to be had.
constexpr DWORD kFileBlockMaxBytes = 16u * 1024u * 1024u;

// Driver version text as the version file gives it, and its ANSI form with the terminator.
constexpr DWORD kDriverVersionCch = 512;
constexpr int kDriverVersionBytes = 256;

// The text of the adapter address when no adapter answers.
const CHAR kNoAdapterAddress[] = "000000000000";

constexpr SHORT kCustomPaperId = 256;

// The spooler's document name is read this far at most before it is cut to the title's bytes.
constexpr int kDocumentTitleScanCch = 4096;

struct FileContents {
  BYTE* bytes;  // LocalAlloc block, NULL when the file could not be opened or was empty
  DWORD size;
};

enum ReadResult { kReadMissing, kReadDone, kReadNoMemory };

// Reads the whole regular file at path. A file that cannot be opened counts as missing.
ReadResult ReadWholeFile(LPCWSTR path, DWORD maxBytes, FileContents* out) {
  out->bytes = NULL;
  out->size = 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
  if (file == INVALID_HANDLE_VALUE) return kReadMissing;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    CloseHandle(file);
    return kReadMissing;
  }
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  if (size == INVALID_FILE_SIZE || high != 0 || size > maxBytes) {
    CloseHandle(file);
    return kReadNoMemory;
  }
  if (size == 0) {
    CloseHandle(file);
    return kReadDone;
  }
  BYTE* bytes = static_cast<BYTE*>(LocalAlloc(LPTR, size));
  if (bytes == NULL) {
    CloseHandle(file);
    return kReadNoMemory;
  }
  DWORD read = 0;
  const BOOL ok = ReadFile(file, bytes, size, &read, NULL);
  CloseHandle(file);
  if (!ok || read == 0) {
    LocalFree(bytes);
    return kReadMissing;
  }
  out->bytes = bytes;
  out->size = read;
  return kReadDone;
}

void FreeContents(FileContents* contents) {
  if (contents->bytes != NULL) LocalFree(contents->bytes);
  contents->bytes = NULL;
  contents->size = 0;
}

// folder + "\" + name into path (MAX_PATH characters); FALSE when it does not fit.
BOOL JoinPath(LPCWSTR folder, LPCWSTR name, LPWSTR path) {
  const int folderLength = lstrlenW(folder);
  const int nameLength = lstrlenW(name);
  const BOOL slash = folderLength > 0 && folder[folderLength - 1] != '\\';
  if (folderLength + (slash ? 1 : 0) + nameLength + 1 > MAX_PATH) return FALSE;
  CopyMemory(path, folder, static_cast<SIZE_T>(folderLength) * sizeof(WCHAR));
  int n = folderLength;
  if (slash) path[n++] = '\\';
  CopyMemory(path + n, name, static_cast<SIZE_T>(nameLength + 1) * sizeof(WCHAR));
  return TRUE;
}

BOOL SystemFilePath(LPCWSTR name, LPWSTR path) {
  WCHAR folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  return JoinPath(folder, name, path);
}

// The file name part of a recorded path (after its last '\', '/' or ':').
LPCWSTR FileNamePart(LPCWSTR path) {
  LPCWSTR name = path;
  for (LPCWSTR p = path; *p != 0; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  return name;
}

// The validation-code area file: only a file of the recorded name in the driver's own data
// folder (beside KELV.INI) is read, so that a path in the settings file, which every user can
// write, cannot make the job carry another file.
BOOL ValidationAreaPath(LPWSTR path) {
  WCHAR recorded[kValCodePathCch];
  if (ReadValCodePath(recorded, kValCodePathCch) == 0) return FALSE;
  LPCWSTR name = FileNamePart(recorded);
  if (!IsBareFileName(name)) return FALSE;
  WCHAR folder[MAX_PATH];
  LPCWSTR settings = GetSettingsFilePath();
  const int length = lstrlenW(settings);
  if (length == 0 || length >= MAX_PATH) return FALSE;
  CopyMemory(folder, settings, static_cast<SIZE_T>(length + 1) * sizeof(WCHAR));
  int cut = length;
  while (cut > 0 && folder[cut - 1] != '\\') --cut;
  if (cut == 0) return FALSE;
  folder[cut] = 0;
  return JoinPath(folder, name, path);
}

BOOL IsModelJapan(const ModelInfo* info) { return info != NULL && (info->Flags & MODEL_FLAG_JAPAN) != 0; }

}  // namespace

void SendJobDataBlock(HDC hdc, int escape, LPCVOID data, int bytes) {
  if (bytes <= 0 || data == NULL) {
    ExtEscape(hdc, escape, 0, NULL, 0, NULL);
    return;
  }
  ExtEscape(hdc, escape, bytes, static_cast<LPCSTR>(data), 0, NULL);
}

void SendOsVersion(HDC hdc) {
  OSVERSIONINFOA version;
  ZeroMemory(&version, sizeof(version));
  version.dwOSVersionInfoSize = kJobDataOsVersionSize;
  static_assert(sizeof(OSVERSIONINFOA) == kJobDataOsVersionSize, "OSVERSIONINFOA is 148 bytes");
  if (!GetVersionExA(&version)) return;
  SendJobDataBlock(hdc, JOBDATA_OS_VERSION, &version, sizeof(version));
}

void SendDriverVersion(HDC hdc, HANDLE hPrinter) {
  WCHAR verFile[MAX_PATH];
  WCHAR text[kDriverVersionCch];
  text[0] = 0;
  if (FindDriverVerFile(hPrinter, verFile, MAX_PATH)) ReadDriverVersion(verFile, text, kDriverVersionCch);
  CHAR ansi[kDriverVersionBytes];
  int n = ToAnsiBytes(text, kDriverVersionCch, 0, ansi, kDriverVersionBytes - 1);
  if (n <= 0) {
    SendJobDataBlock(hdc, JOBDATA_DRIVER_VERSION, NULL, 0);
    return;
  }
  ansi[n] = 0;
  // Sent with its terminator.
  SendJobDataBlock(hdc, JOBDATA_DRIVER_VERSION, ansi, n + 1);
}

DWORD QueryJobId(HDC hdc) {
  DWORD jobId = 0;
  if (ExtEscape(hdc, JOBDATA_QUERY_JOB_ID, 0, NULL, kJobDataJobIdBytes, reinterpret_cast<LPSTR>(&jobId)) <= 0)
    return 0;
  return jobId;
}

LONG QueryDocumentStarted(HDC hdc) {
  const int answer = ExtEscape(hdc, JOBDATA_QUERY_DOC_STARTED, 0, NULL, 0, NULL);
  return answer > 0 ? answer : 0;
}

LONG QueryJobInfoWatermark(HDC hdc) {
  const int answer = ExtEscape(hdc, JOBDATA_QUERY_JOBINFO_WATERMARK, 0, NULL, 0, NULL);
  return answer > 0 ? answer : 0;
}

LONG QueryHeaderStamp(HDC hdc, WatermarkStampBlock* reply) {
  ZeroMemory(reply, sizeof(*reply));
  const int answer =
      ExtEscape(hdc, JOBDATA_HEADER_STAMP, 0, NULL, sizeof(WatermarkStampBlock), reinterpret_cast<LPSTR>(reply));
  if (answer <= 0) {
    ZeroMemory(reply, sizeof(*reply));
    return 0;
  }
  return answer;
}

void SendJobInfoWatermarkMode(HDC hdc, DWORD on) {
  const DWORD value = on != 0 ? 1 : 0;
  SendJobDataBlock(hdc, JOBDATA_JOBINFO_WATERMARK, &value, kJobDataJobInfoWatermarkBytes);
}

FileBlockResult SendColorDataFiles(HDC hdc) {
  WCHAR path1[MAX_PATH], path2[MAX_PATH];
  if (!SystemFilePath(kColorDataFile1, path1) || !SystemFilePath(kColorDataFile2, path2)) return kFileBlockSent;
  FileContents first, second;
  const ReadResult r1 = ReadWholeFile(path1, kFileBlockMaxBytes, &first);
  const ReadResult r2 = ReadWholeFile(path2, kFileBlockMaxBytes, &second);
  FileBlockResult result = kFileBlockSent;
  if (r1 == kReadNoMemory || r2 == kReadNoMemory) {
    result = kFileBlockNoMemory;
  } else if (r1 == kReadDone && r2 == kReadDone) {
    SendJobDataBlock(hdc, JOBDATA_COLOR_DATA_FILE1, first.bytes, static_cast<int>(first.size));
    SendJobDataBlock(hdc, JOBDATA_COLOR_DATA_FILE2, second.bytes, static_cast<int>(second.size));
  }
  FreeContents(&first);
  FreeContents(&second);
  return result;
}

void SendOverlays(HDC hdc, const DriverDevmode* devmode) {
  const PrivateDevmode& priv = devmode->Private;
  WCHAR section[kOverlaySectionCch];
  if (LoadOverlaySectionName(section) == 0) return;
  for (UINT i = 0; i < kJobDataMaxOverlays; ++i) {
    const DWORD id = priv.OverlayIds[i];
    // The list ends at its first id 0.
    if (id == 0) break;
    OverlayJobEntry entry;
    ZeroMemory(&entry, sizeof(entry));
    if (!ReadOverlayEntry(&entry, id, section)) continue;
    if (priv.OverlayMode == 2) entry.printMode = kOverlayFirstPage;
    SendJobDataBlock(hdc, JOBDATA_OVERLAY, &entry, sizeof(entry));
  }
}

void SendJobName(HDC hdc, const DriverDevmode* devmode) {
  const WCHAR* name = devmode->Private.JobName;
  constexpr int kNameCch = sizeof(devmode->Private.JobName) / sizeof(WCHAR);
  CHAR ansi[kJobDataJobNameMaxBytes];
  const int n = ToAnsiBytes(name, kNameCch, WC_COMPOSITECHECK, ansi, kJobDataJobNameMaxBytes);
  // The name goes into a quoted PJL value: it must not be able to end it or the line.
  CleanQuotedPjlBytes(ansi, n);
  SendJobDataBlock(hdc, JOBDATA_JOB_NAME, ansi, n);
}

BOOL IsValidationAreaText(const BYTE* bytes, DWORD size) {
  if (bytes == NULL || size == 0) return FALSE;
  for (DWORD i = 0; i < size; ++i) {
    const BYTE b = bytes[i];
    if (b == '\r') {
      // Every line ends with CR LF.
      if (i + 1 >= size || bytes[i + 1] != '\n') return FALSE;
      ++i;
      continue;
    }
    if ((b >= '0' && b <= '9') || b == ',' || b == ' ' || b == '-') continue;
    return FALSE;
  }
  return bytes[size - 1] == '\n';
}

FileBlockResult SendValidationCodeFiles(HDC hdc) {
  WCHAR path[MAX_PATH];
  FileContents contents;
  if (ValidationAreaPath(path)) {
    const ReadResult r = ReadWholeFile(path, kValCodeAreaMaxBytes, &contents);
    // A file too large for an area file, or not of its form, is not sent.
    if (r == kReadDone && IsValidationAreaText(contents.bytes, contents.size))
      SendJobDataBlock(hdc, JOBDATA_VALCODE_AREA, contents.bytes, static_cast<int>(contents.size));
    FreeContents(&contents);
  }
  for (int k = 0; k < 4; ++k) {
    if (!SystemFilePath(kValCodeDataFiles[k], path)) continue;
    const ReadResult r = ReadWholeFile(path, kFileBlockMaxBytes, &contents);
    if (r == kReadNoMemory) return kFileBlockNoMemory;
    if (r == kReadDone && contents.size != 0)
      SendJobDataBlock(hdc, kValCodeDataEscapes[k], contents.bytes, static_cast<int>(contents.size));
    FreeContents(&contents);
  }
  return kFileBlockSent;
}

void SendJobTexts(HDC hdc, HANDLE hPrinter, const PRINTER_INFO_2W* printer, DWORD jobId, const ModelInfo* info) {
  JOB_INFO_1W* job = ReadJobInfo1(hPrinter, jobId);

  // Document title: at most 80 ANSI bytes, cut at the first control byte.
  CHAR title[kJobDataTitleMaxBytes];
  int n = job != NULL && job->pDocument != NULL
              ? ToAnsiBytes(job->pDocument, kDocumentTitleScanCch, WC_COMPOSITECHECK, title, kJobDataTitleMaxBytes)
              : 0;
  n = CleanJobTitle(title, n);
  SendJobDataBlock(hdc, JOBDATA_DOCUMENT_TITLE, title, n);

  // Port: cut to 31 characters, cleaned and encoded.
  WCHAR port[kJobDataPortNameMaxChars + 1];
  port[0] = 0;
  if (printer != NULL && printer->pPortName != NULL) lstrcpynW(port, printer->pPortName, kJobDataPortNameMaxChars + 1);
  CleanPortText(port);
  CHAR portText[kJobTextCch];
  const int portLength = EncodeJobText(port, portText, IsModelJapan(info));
  SendJobDataBlock(hdc, JOBDATA_PORT_NAME, portText, portLength);

  // Submission time, seconds since 2000 ("0" without the job).
  CHAR seconds[24];
  const int secondsLength = FormatSubmissionTime(job != NULL ? &job->Submitted : NULL, seconds);
  SendJobDataBlock(hdc, JOBDATA_SUBMISSION_TIME, seconds, secondsLength);

  // Network address: the computer's address for a network port, else the port's text; at most
  // 31 bytes.
  CHAR address[kHostAddressCch];
  WSADATA wsa;
  ZeroMemory(&wsa, sizeof(wsa));
  if (IsNetworkPort(port) && WSAStartup(MAKEWORD(1, 1), &wsa) == 0 && GetHostIPv4Address(address, &wsa)) {
    SendJobDataBlock(hdc, JOBDATA_NETWORK_ADDRESS, address, lstrlenA(address));
  } else {
    SendJobDataBlock(hdc, JOBDATA_NETWORK_ADDRESS, portText,
                     portLength < static_cast<int>(kJobDataNetworkAddressMaxBytes)
                         ? portLength
                         : static_cast<int>(kJobDataNetworkAddressMaxBytes));
  }

  // Adapter address: the last adapter that answers, or twelve zeros.
  WCHAR adapter[kAdapterAddressCch];
  CHAR adapterText[kAdapterAddressCch];
  if (GetAdapterAddress(adapter) && ToAnsiBytes(adapter, kAdapterAddressCch, 0, adapterText, kJobDataAdapterAddressChars) ==
                                        static_cast<int>(kJobDataAdapterAddressChars))
    SendJobDataBlock(hdc, JOBDATA_ADAPTER_ADDRESS, adapterText, kJobDataAdapterAddressChars);
  else
    SendJobDataBlock(hdc, JOBDATA_ADAPTER_ADDRESS, kNoAdapterAddress, kJobDataAdapterAddressChars);

  if (job != NULL) LocalFree(job);
}

void SendValidationFill(HDC hdc) { SendJobDataBlock(hdc, JOBDATA_VALCODE_FILL, NULL, 0); }

BOOL SendFontSubstitutionTable(HDC hdc, const DriverDevmode* devmode) {
  const ModelInfo* info = GetModelInfo(devmode->Private.ModelName);
  WCHAR section[kFontSubstSectionCch];
  if (BuildFontSubstitutionSection(info != NULL ? info->ModelName : devmode->Private.ModelName, section) == 0)
    return FALSE;
  FontSubstitutionRecord* records = static_cast<FontSubstitutionRecord*>(
      LocalAlloc(LPTR, kMaxFontSubstitutions * sizeof(FontSubstitutionRecord)));
  if (records == NULL) return FALSE;
  const int count = ReadFontSubstitutions(section, records, kMaxFontSubstitutions);
  if (count > 0)
    SendJobDataBlock(hdc, JOBDATA_FONT_SUBSTITUTIONS, records, count * static_cast<int>(sizeof(FontSubstitutionRecord)));
  LocalFree(records);
  return count > 0;
}

void SendPaperUnit(HDC hdc, const DriverDevmode* devmode, const ModelInfo* info) {
  SHORT unit = 0;
  if (devmode->Public.dmPaperSize == kCustomPaperId) {
    unit = devmode->Private.DispType;
  } else if (info != NULL) {
    QueryUserPaperList(info, PAPER_QUERY_UNIT, &unit, devmode->Public.dmPaperSize, NULL);
  }
  unit = unit == 1 ? 1 : 0;
  // The byte count itself is the unit; the input is never read, but it is a real byte so that
  // a count of 1 never points at nothing.
  static const BYTE kUnitCarrier[1] = {0};
  ExtEscape(hdc, JOBDATA_PAPER_UNIT, unit, reinterpret_cast<LPCSTR>(kUnitCarrier), 0, NULL);
}

void SendPrintToFileName(HDC hdc, LPCWSTR path) {
  const int chars = path != NULL ? lstrlenW(path) : 0;
  SendJobDataBlock(hdc, JOBDATA_PRINT_TO_FILE, path, chars * static_cast<int>(sizeof(WCHAR)));
}
