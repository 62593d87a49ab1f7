// Stand-ins of the printer maker's job add-ons, which the printer-interface library loads during
// a print job when the capability file names them and they lie in the driver folder:
//
//   KVJIWMK.DLL  job-information watermark: whether the job-information watermark is on and the
//                protect stamp of a job (JobInfoWMK_*).
//   KVJOBINF.DLL job information: the PJL block about the job, its access-control block, and
//                the name of the printing application.
//   KVUAUTH.DLL  user-authentication marker: only its presence counts (it switches the job
//                information to its access-control form).
//   KVUAEXT.DLL  user authentication of the accounting server: checks a user and password
//                against its account file and packs the checked credentials into a tag for the
//                printer, which never holds the password.
//
// They are optional parts of the driver package: the build leaves them in addons/ (not lib/), so
// a plain `printhost install` goes without them; copy them into the driver folder to use them.
// Each reads its settings from a file beside itself in the driver folder, which only the
// administrator can write:
//
//   KVJIWMK.INI  [Watermark] On=0|1 (1 when missing)
//                [Stamp] Text=... (no text: no protect stamp; %USER%, %DOCUMENT% and %DATE%
//                are filled in from the job), Face, Size (points), Angle, Weight, Italic,
//                CharSet, Density (0..100), Color (0xBBGGRR), Position (0..7), XOffset, YOffset
//                (points), LineSpacing
//   KVUAEXT.INI  [Accounts] user=pbkdf2-sha256:ITERATIONS:SALTHEX:HASHHEX, the user written as
//                "DOMAIN\user" for domain accounts; passwords are only ever kept as such hashes.
#pragma once

#include <windows.h>
#include <winspool.h>

#define JOB_ADDON_API extern "C" __attribute__((visibility("default")))

// ---- KVJIWMK.DLL ----
JOB_ADDON_API BOOL WINAPI JobInfoWMK_IsJobInfoWMK_ONW(LPCWSTR printerName);
// mode 1 with no buffer and no size: non-zero when the job gets a protect stamp. Otherwise a
// NULL buffer asks the block's size in *needed; with a buffer of that size the block is
// written (its texts inside it). FALSE when the job gets no stamp or the buffer is short.
JOB_ADDON_API BOOL WINAPI JobInfoWMK_GetProtecInfoW(HANDLE hPrinter, DWORD jobId, DWORD mode, LPBYTE buffer,
                                                     DWORD size, LPDWORD needed);
JOB_ADDON_API BOOL WINAPI JobInfoWMK_GetProtecInfo2W(JOB_INFO_1W* job, LPCWSTR printerName, DWORD reserved,
                                                      LPBYTE buffer, DWORD size, LPDWORD needed);

// ---- KVJOBINF.DLL ----
// The parameter records (pointers to ANSI texts).
struct KvJobInfoParams {
  LPSTR printerName;
  LPSTR capFilePath;
  DWORD jobId;
  DWORD pagesPerSheet;
};
// With a NULL buffer: 1 and the size needed in *size. With a buffer: 0 when the block was
// written (*size its length, no terminator), else 2.
JOB_ADDON_API DWORD WINAPI GetJobInfoCmd(DWORD mode, LPVOID params, LPBYTE buffer, LPDWORD size);
JOB_ADDON_API DWORD WINAPI GetJobInfoAccessCtrlCmd(DWORD kind, LPVOID params, LPBYTE buffer1, LPDWORD size1,
                                                   LPBYTE buffer2, LPDWORD size2);
// answer: 120 bytes, two names of 60 bytes; the first is the printing program's name.
JOB_ADDON_API DWORD WINAPI GetPrintingApplication(DWORD reserved, LPSTR answer, LPDWORD size);

// ---- KVUAEXT.DLL ----
// Results of AUTH_packAndEncrypt.
#define KVUA_PACKED        0  // a checked user: *out holds the tag
#define KVUA_REFUSED       1  // unknown user or wrong password
#define KVUA_NO_ACCOUNTS   2  // the account file is missing or unreadable
#define KVUA_BAD_ARGUMENTS 3
#define KVUA_PACKED_GUEST  6  // a guest: *out holds the guest tag
JOB_ADDON_API int WINAPI AUTH_packAndEncrypt(LPCSTR user, LPCSTR password, LPCSTR domain, int kind, int flag,
                                             LPSTR* out);
JOB_ADDON_API void WINAPI AUTH_freeBuffer(LPSTR* out);
