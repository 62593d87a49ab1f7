// The printer maker's optional job add-ons, as the document events call them: the
// job-information watermark library ("JobInfoWMK": whether the job carries a protect stamp and
// what it looks like), the job-information library ("JobInfoDll": PJL blocks about the job and
// its access control, the printing application), the user-authentication marker ("UA_DLL": its
// presence switches the job-information library to access control) and the user-authentication
// library ("EFI_UserAuthDLL": packs and encrypts the user's credentials).
//
// The capability file names each one; each is loaded by its full path in this library's folder
// for the call that needs it and freed again within the same event. A library that is missing,
// cannot be loaded or lacks an export leaves its step out.
#pragma once

#include <windows.h>
#include <winspool.h>

#include "events/doc_event_table.h"
#include "model/capability_file.h"
#include "model/devmode.h"

// ---- the exports ----

typedef BOOL(WINAPI* IsJobInfoWmkOnFunction)(LPCWSTR printerName);
typedef BOOL(WINAPI* GetProtecInfoFunction)(HANDLE hPrinter, DWORD jobId, DWORD mode, LPBYTE buffer, DWORD size,
                                            LPDWORD needed);
typedef BOOL(WINAPI* GetProtecInfo2Function)(JOB_INFO_1W* job, LPCWSTR printerName, DWORD reserved, LPBYTE buffer,
                                             DWORD size, LPDWORD needed);
typedef DWORD(WINAPI* GetJobInfoAccessCtrlCmdFunction)(DWORD kind, LPVOID params, LPBYTE buffer1, LPDWORD size1,
                                                       LPBYTE buffer2, LPDWORD size2);
typedef DWORD(WINAPI* GetJobInfoCmdFunction)(DWORD mode, LPVOID params, LPBYTE buffer, LPDWORD size);
typedef DWORD(WINAPI* GetPrintingApplicationFunction)(DWORD reserved, LPSTR answer, LPDWORD size);
typedef int(WINAPI* AuthPackAndEncryptFunction)(LPCSTR user, LPCSTR password, LPCSTR domain, int kind, int flag,
                                                LPSTR* out);
typedef void(WINAPI* AuthFreeBufferFunction)(LPSTR* out);

#define JOBINFO_WMK_IS_ON_EXPORT        "JobInfoWMK_IsJobInfoWMK_ONW"
#define JOBINFO_WMK_PROTECT_EXPORT      "JobInfoWMK_GetProtecInfoW"
#define JOBINFO_WMK_PROTECT2_EXPORT     "JobInfoWMK_GetProtecInfo2W"
#define JOBINFO_ACCESS_CTRL_EXPORT      "GetJobInfoAccessCtrlCmd"
#define JOBINFO_CMD_EXPORT              "GetJobInfoCmd"
#define JOBINFO_APPLICATION_EXPORT      "GetPrintingApplication"
#define AUTH_PACK_EXPORT                "AUTH_packAndEncrypt"
#define AUTH_FREE_EXPORT                "AUTH_freeBuffer"

// GetJobInfoAccessCtrlCmd's first argument, and the GetJobInfoCmd modes.
constexpr DWORD kJobInfoAccessCtrlKind = 4;
constexpr DWORD kJobInfoCmdPlain = 0;
constexpr DWORD kJobInfoCmdWithApplication = 2;
// JobInfoWMK_GetProtecInfoW modes: the plain stamp, the stamp of mode word 3, and the question
// whether the job gets one.
constexpr DWORD kProtectModePlain = 0;
constexpr DWORD kProtectModeSecond = 2;
constexpr DWORD kProtectModeQuery = 1;
// AUTH_packAndEncrypt results that hand out a packed text.
constexpr int kAuthPacked = 0;
constexpr int kAuthPackedGuest = 6;
// Credential kinds: a domain (or Windows logon) user, a plain or guest user.
constexpr int kAuthKindDomain = 1;
constexpr int kAuthKindUser = 2;
// Room of each credential text the authentication library takes: 63 bytes and the end.
constexpr int kAuthTextBytes = 64;
// The two names of GetPrintingApplication's answer.
constexpr DWORD kAppAnswerBytes = 120;
constexpr int kAppAnswerNameBytes = 60;
// Texts of the job-information records.
constexpr int kJobInfoPrinterNameBytes = 512;  // 511 bytes and the end
constexpr int kJobInfoCapFileBytes = 260;      // 259 bytes and the end
constexpr int kJobInfoAppNameBytes = 64;       // 63 bytes and the end

// The job-information library's parameter record in its three forms (texts are ANSI and
// zero-terminated).
struct JobInfoParamsAccess {  // access control, 64 bytes
  LPSTR printerName;
  LPSTR capFilePath;
  DWORD jobId;
  DWORD pagesPerSheet;
  LPSTR applicationName;
  DWORD accessControl;  // 1 when PrivateDevmode AccessControlFlag is non-zero
  LPSTR accessText1;    // PrivateDevmode AccessControlText1
  LPSTR accessText2;    // PrivateDevmode AccessControlText2
  DWORD reserved;
};
struct JobInfoParamsApp {  // with the application's name, 40 bytes
  LPSTR printerName;
  LPSTR capFilePath;
  DWORD jobId;
  DWORD pagesPerSheet;
  LPSTR applicationName;
  DWORD reserved;
};
struct JobInfoParamsPlain {  // 32 bytes
  LPSTR printerName;
  LPSTR capFilePath;
  DWORD jobId;
  DWORD pagesPerSheet;
  DWORD reserved;
};
static_assert(sizeof(JobInfoParamsAccess) == 64, "access-control form");
static_assert(offsetof(JobInfoParamsAccess, jobId) == 16 && offsetof(JobInfoParamsAccess, applicationName) == 24 &&
                  offsetof(JobInfoParamsAccess, accessControl) == 32 && offsetof(JobInfoParamsAccess, accessText1) == 40 &&
                  offsetof(JobInfoParamsAccess, accessText2) == 48 && offsetof(JobInfoParamsAccess, reserved) == 56,
              "access-control form offsets");
static_assert(sizeof(JobInfoParamsApp) == 40 && offsetof(JobInfoParamsApp, applicationName) == 24 &&
                  offsetof(JobInfoParamsApp, reserved) == 32,
              "application form");
static_assert(sizeof(JobInfoParamsPlain) == 32 && offsetof(JobInfoParamsPlain, reserved) == 24, "plain form");

// The description of a protect stamp, as the job-information watermark library writes it; the
// texts lie inside the block.
struct ProtectInfoBlock {
  LPCWSTR text;       // +0 the stamp text; NULL draws nothing
  LPCWSTR face;       // +8 the face name
  SHORT size;         // +16 points
  SHORT angle;        // +18 degrees, -180..180, counter-clockwise
  SHORT weight;       // +20 LOGFONT weight
  BYTE italic;        // +22
  BYTE reserved23;
  BYTE charSet;       // +24
  BYTE reserved25;
  SHORT density;      // +26 percent of ink in the stamp's screen, 0..100
  COLORREF color;     // +28
  SHORT position;     // +32 kStampPosition*; any other value: centre
  SHORT xOffset;      // +34 points
  SHORT yOffset;      // +36 points
  SHORT lineSpacing;  // +38 position kStampTiled: -n n text heights, +n points, 0 the text height
};
static_assert(sizeof(ProtectInfoBlock) == 40, "ProtectInfoBlock");
static_assert(offsetof(ProtectInfoBlock, size) == 16 && offsetof(ProtectInfoBlock, italic) == 22 &&
                  offsetof(ProtectInfoBlock, charSet) == 24 && offsetof(ProtectInfoBlock, density) == 26 &&
                  offsetof(ProtectInfoBlock, color) == 28 && offsetof(ProtectInfoBlock, position) == 32 &&
                  offsetof(ProtectInfoBlock, lineSpacing) == 38,
              "ProtectInfoBlock offsets");

// Stamp positions.
enum StampPosition : SHORT {
  kStampTopLeft = 0,
  kStampTopCentre = 1,
  kStampTopRight = 2,
  kStampCentre = 3,
  kStampBottomLeft = 4,
  kStampBottomCentre = 5,
  kStampBottomRight = 6,
  kStampTiled = 7,
};

// The mode-word bits of escape 11038 that decide the protect stamp.
constexpr LONG kProtectWordAsk = 0x2;     // bit 1: the job asks for a stamp
constexpr LONG kProtectWordSecond = 0x1;  // bit 0: ... of the second kind

// Automatic-text flags of the header stamp (PrivateDevmode WatermarkItemFlags).
constexpr WORD kStampTextUser = 0x1;
constexpr WORD kStampTextDocument = 0x2;
constexpr WORD kStampTextDate = 0x4;
constexpr WORD kStampTextTime = 0x8;
constexpr WORD kStampTextAny = 0xF;
// The header-stamp text: 63 characters and the end.
constexpr int kStampTextCch = 64;

// ---- the steps of the document events ----

// The add-ons' full paths for one model, read from the capability file at once: one lookup of
// the driver's files and of the model's section serves every add-on of an event. A path is ""
// when the capability file names no such add-on (or names it with a folder).
struct AddOnPaths {
  WCHAR watermark[CAP_PATH_CCH];  // "JobInfoWMK"
  WCHAR jobInfo[CAP_PATH_CCH];    // "JobInfoDll"
  WCHAR marker[CAP_PATH_CCH];     // "UA_DLL"
  WCHAR userAuth[CAP_PATH_CCH];   // "EFI_UserAuthDLL"
};
void ReadAddOnPaths(HANDLE hPrinter, LPCWSTR modelName, AddOnPaths* paths);

// Loads an add-on by its full path; NULL when it is missing or will not load.
HMODULE LoadAddOn(LPCWSTR path);
// TRUE when the add-on's file is there (the user-authentication marker is only tested so).
BOOL AddOnPresent(LPCWSTR path);

// STARTDOC: the job-information watermark's switch; -1 without the library or its export, else
// the answer (0 off, 1 on).
int QueryJobInfoWatermarkOn(const AddOnPaths* paths, LPCWSTR printerName);
// STARTDOCPOST: whether the job gets a protect stamp (mode 1 query); -1 without the library or
// its export, else 0 or 1.
int QueryJobGetsProtectStamp(const AddOnPaths* paths, HANDLE hPrinter, DWORD jobId);
// STARTDOCPOST: the job-information library's name of the printing application, UTF-16 into
// name (cch characters); FALSE without the library, the export or an answer.
BOOL QueryPrintingApplication(const AddOnPaths* paths, LPWSTR name, int cch);

// The protect stamp of a job (GlobalAlloc block) or NULL.
ProtectInfoBlock* GetJobProtectInfo(const AddOnPaths* paths, HANDLE hPrinter, DWORD jobId, LONG modeWord);
ProtectInfoBlock* GetJobProtectInfoFromJob(const AddOnPaths* paths, LPCWSTR printerName, JOB_INFO_1W* job);
// A protect stamp whose pointers all lie inside the block and whose texts end inside it.
BOOL IsProtectBlockSound(const ProtectInfoBlock* block, DWORD size);

// The header-stamp text of the job: user, document, date and time as the flags ask, the first
// 63 characters, a trailing blank dropped. out has kStampTextCch characters.
void BuildJobStampText(const JOB_INFO_1W* job, LPWSTR out, WORD flags);

// First STARTPAGE: the protect stamp of the job into the record and the header-stamp text
// (11045) when the watermark asks for one and no protect stamp replaces it.
void FetchProtectStamp(DocEventInstance* record, const AddOnPaths* paths, HANDLE hPrinter, HDC hdc,
                       const PRINTER_INFO_2W* info, DWORD jobId, LONG modeWord);
// First STARTPAGE: the job-information blocks (11054 and 11050).
void SendJobInformation(const AddOnPaths* paths, HANDLE hPrinter, HDC hdc, const PRINTER_INFO_2W* info,
                        const DriverDevmode* devmode, DWORD jobId);
// First STARTPAGE: the user-authentication blocks (11052 and 11053); the domain and guest
// answers go into the record's device mode.
void SendUserAuthentication(const AddOnPaths* paths, HDC hdc, DriverDevmode* devmode);

// The ANSI form of a credential in a field of kAuthTextBytes: FALSE when it does not fit whole
// (a credential is never cut).
BOOL CredentialToAnsi(LPCWSTR text, int cch, LPSTR out);
