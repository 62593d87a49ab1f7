// The print spooler: printers, printer drivers and printer data of the local machine.
//
// Every call that hands back records uses the Windows buffer protocol: with a NULL buffer or one
// that is too small the call fails with ERROR_INSUFFICIENT_BUFFER and answers the size it needs in
// *pcbNeeded; otherwise the records come first and their strings (and device modes, 8-byte
// aligned) follow inside the same buffer, the records' pointers pointing at them. The printer-data
// calls instead return their Windows error code (ERROR_MORE_DATA, ERROR_FILE_NOT_FOUND, ...) and
// leave the last error alone.
//
// The records have their x64 Windows layouts; the sizes are asserted at the end of this header.
#pragma once

#include "windef.h"
#include "winbase.h"
#include "wingdi.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------------------------
// Access rights
// ---------------------------------------------------------------------------------------------

#define SERVER_ACCESS_ADMINISTER     0x00000001
#define SERVER_ACCESS_ENUMERATE      0x00000002
#define PRINTER_ACCESS_ADMINISTER    0x00000004
#define PRINTER_ACCESS_USE           0x00000008
#define JOB_ACCESS_ADMINISTER        0x00000010
#define JOB_ACCESS_READ              0x00000020
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040

#define SERVER_ALL_ACCESS  (STANDARD_RIGHTS_REQUIRED | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)
#define SERVER_READ        (STANDARD_RIGHTS_READ | SERVER_ACCESS_ENUMERATE)
#define SERVER_WRITE       (STANDARD_RIGHTS_WRITE | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)
#define SERVER_EXECUTE     (STANDARD_RIGHTS_EXECUTE | SERVER_ACCESS_ENUMERATE)
#define PRINTER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
#define PRINTER_READ       (STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE)
#define PRINTER_WRITE      (STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE)
#define PRINTER_EXECUTE    (STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE)

// ---------------------------------------------------------------------------------------------
// Printer records
// ---------------------------------------------------------------------------------------------

#ifndef PLATFORM_SECURITY_DESCRIPTOR_DEFINED
#define PLATFORM_SECURITY_DESCRIPTOR_DEFINED
// The machine keeps no access lists: printers report no security descriptor.
typedef PVOID PSECURITY_DESCRIPTOR;
#endif

typedef struct _PRINTER_DEFAULTSW {
  LPWSTR      pDatatype;
  LPDEVMODEW  pDevMode;
  DWORD       DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;

typedef struct _PRINTER_INFO_1W {
  DWORD   Flags;
  LPWSTR  pDescription;
  LPWSTR  pName;
  LPWSTR  pComment;
} PRINTER_INFO_1W, *PPRINTER_INFO_1W, *LPPRINTER_INFO_1W;

typedef struct _PRINTER_INFO_2W {
  LPWSTR      pServerName;
  LPWSTR      pPrinterName;
  LPWSTR      pShareName;
  LPWSTR      pPortName;
  LPWSTR      pDriverName;
  LPWSTR      pComment;
  LPWSTR      pLocation;
  LPDEVMODEW  pDevMode;
  LPWSTR      pSepFile;
  LPWSTR      pPrintProcessor;
  LPWSTR      pDatatype;
  LPWSTR      pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD       Attributes;
  DWORD       Priority;
  DWORD       DefaultPriority;
  DWORD       StartTime;
  DWORD       UntilTime;
  DWORD       Status;
  DWORD       cJobs;
  DWORD       AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;

typedef struct _PRINTER_INFO_4W {
  LPWSTR  pPrinterName;
  LPWSTR  pServerName;
  DWORD   Attributes;
} PRINTER_INFO_4W, *PPRINTER_INFO_4W, *LPPRINTER_INFO_4W;

typedef struct _PRINTER_INFO_5W {
  LPWSTR  pPrinterName;
  LPWSTR  pPortName;
  DWORD   Attributes;
  DWORD   DeviceNotSelectedTimeout;
  DWORD   TransmissionRetryTimeout;
} PRINTER_INFO_5W, *PPRINTER_INFO_5W, *LPPRINTER_INFO_5W;

// Directory publishing of a printer: pszObjectGUID is NULL for a printer that is not published.
typedef struct _PRINTER_INFO_7W {
  LPWSTR  pszObjectGUID;
  DWORD   dwAction;
} PRINTER_INFO_7W, *PPRINTER_INFO_7W, *LPPRINTER_INFO_7W;

// The printer's global default device mode (the one of PRINTER_INFO_2 too).
typedef struct _PRINTER_INFO_8W {
  LPDEVMODEW pDevMode;
} PRINTER_INFO_8W, *PPRINTER_INFO_8W, *LPPRINTER_INFO_8W;

// The calling user's own default device mode of the printer (NULL when the user has none).
typedef struct _PRINTER_INFO_9W {
  LPDEVMODEW pDevMode;
} PRINTER_INFO_9W, *PPRINTER_INFO_9W, *LPPRINTER_INFO_9W;

// PRINTER_INFO_1 Flags
#define PRINTER_ENUM_EXPAND     0x00004000
#define PRINTER_ENUM_CONTAINER  0x00008000
#define PRINTER_ENUM_ICONMASK   0x00ff0000
#define PRINTER_ENUM_ICON1      0x00010000
#define PRINTER_ENUM_ICON8      0x00800000

// EnumPrintersW Flags
#define PRINTER_ENUM_DEFAULT     0x00000001
#define PRINTER_ENUM_LOCAL       0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_FAVORITE    0x00000004
#define PRINTER_ENUM_NAME        0x00000008
#define PRINTER_ENUM_REMOTE      0x00000010
#define PRINTER_ENUM_SHARED      0x00000020
#define PRINTER_ENUM_NETWORK     0x00000040

// Attributes
#define PRINTER_ATTRIBUTE_QUEUED            0x00000001
#define PRINTER_ATTRIBUTE_DIRECT            0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT           0x00000004
#define PRINTER_ATTRIBUTE_SHARED            0x00000008
#define PRINTER_ATTRIBUTE_NETWORK           0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN            0x00000020
#define PRINTER_ATTRIBUTE_LOCAL             0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ       0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS   0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE      0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI       0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY          0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED         0x00002000

// Status
#define PRINTER_STATUS_PAUSED            0x00000001
#define PRINTER_STATUS_ERROR             0x00000002
#define PRINTER_STATUS_PENDING_DELETION  0x00000004
#define PRINTER_STATUS_PAPER_JAM         0x00000008
#define PRINTER_STATUS_PAPER_OUT         0x00000010
#define PRINTER_STATUS_MANUAL_FEED       0x00000020
#define PRINTER_STATUS_PAPER_PROBLEM     0x00000040
#define PRINTER_STATUS_OFFLINE           0x00000080
#define PRINTER_STATUS_IO_ACTIVE         0x00000100
#define PRINTER_STATUS_BUSY              0x00000200
#define PRINTER_STATUS_PRINTING          0x00000400
#define PRINTER_STATUS_OUTPUT_BIN_FULL   0x00000800
#define PRINTER_STATUS_NOT_AVAILABLE     0x00001000
#define PRINTER_STATUS_WAITING           0x00002000
#define PRINTER_STATUS_PROCESSING        0x00004000
#define PRINTER_STATUS_INITIALIZING      0x00008000
#define PRINTER_STATUS_WARMING_UP        0x00010000
#define PRINTER_STATUS_TONER_LOW         0x00020000
#define PRINTER_STATUS_NO_TONER          0x00040000
#define PRINTER_STATUS_PAGE_PUNT         0x00080000
#define PRINTER_STATUS_USER_INTERVENTION 0x00100000
#define PRINTER_STATUS_OUT_OF_MEMORY     0x00200000
#define PRINTER_STATUS_DOOR_OPEN         0x00400000
#define PRINTER_STATUS_SERVER_UNKNOWN    0x00800000
#define PRINTER_STATUS_POWER_SAVE        0x01000000

// SetPrinterW Command
#define PRINTER_CONTROL_PAUSE      1
#define PRINTER_CONTROL_RESUME     2
#define PRINTER_CONTROL_PURGE      3
#define PRINTER_CONTROL_SET_STATUS 4

// PRINTER_INFO_7 dwAction
#define DSPRINT_PUBLISH   0x00000001
#define DSPRINT_UPDATE    0x00000002
#define DSPRINT_UNPUBLISH 0x00000004
#define DSPRINT_REPUBLISH 0x00000008
#define DSPRINT_PENDING   0x80000000

#define NO_PRIORITY  0
#define MAX_PRIORITY 99
#define MIN_PRIORITY 1
#define DEF_PRIORITY 1

// ---------------------------------------------------------------------------------------------
// Printer-driver records
// ---------------------------------------------------------------------------------------------

typedef struct _DRIVER_INFO_1W {
  LPWSTR pName;
} DRIVER_INFO_1W, *PDRIVER_INFO_1W, *LPDRIVER_INFO_1W;

typedef struct _DRIVER_INFO_2W {
  DWORD  cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
} DRIVER_INFO_2W, *PDRIVER_INFO_2W, *LPDRIVER_INFO_2W;

// pDependentFiles is a list of NUL-terminated names ending in an empty name.
typedef struct _DRIVER_INFO_3W {
  DWORD  cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
} DRIVER_INFO_3W, *PDRIVER_INFO_3W, *LPDRIVER_INFO_3W;

// AddPrinterDriverExW dwFileCopyFlags
#define APD_STRICT_UPGRADE             0x00000001
#define APD_STRICT_DOWNGRADE           0x00000002
#define APD_COPY_ALL_FILES             0x00000004
#define APD_COPY_NEW_FILES             0x00000008
#define APD_COPY_FROM_DIRECTORY        0x00000010
#define APD_DONT_COPY_FILES_TO_CLUSTER 0x00001000
#define APD_COPY_TO_ALL_SPOOLERS       0x00002000
#define APD_INSTALL_WARNED_DRIVER      0x00008000
#define APD_RETURN_BLOCKING_STATUS_CODE 0x00010000

// ---------------------------------------------------------------------------------------------
// Calls
// ---------------------------------------------------------------------------------------------

// pName NULL (or the empty name) opens the local print server; otherwise the printer of that name
// (case-blind). pDefault NULL asks for PRINTER_ACCESS_USE. FALSE with ERROR_INVALID_PRINTER_NAME or
// ERROR_ACCESS_DENIED.
BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
BOOL WINAPI ClosePrinter(HANDLE hPrinter);

// Level 2. Returns a handle with PRINTER_ALL_ACCESS, or NULL.
HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);
BOOL WINAPI DeletePrinter(HANDLE hPrinter);

BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned);

// An application's printing preferences through the printer's interface library: fMode 0 answers
// the size of the driver's device mode; DM_OUT_BUFFER (with DM_IN_BUFFER) fills pDevModeOutput and
// answers IDOK; DM_IN_PROMPT shows the document sheet and answers IDOK or IDCANCEL. -1 on failure
// (ERROR_ACCESS_DENIED for a handle without the right to read the printer).
LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                PDEVMODEW pDevModeInput, DWORD fMode);
// The sheet on pDevModeInput into pDevModeOutput: 1 for OK, 0 for Cancel or a failure; the size
// of the device mode without an output buffer.
LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                        PDEVMODEW pDevModeInput);

// Levels 2 and 3. The files are looked up by name in the driver folder (GetPrinterDriverDirectoryW
// and its version subfolder "3"); a full path names a file to be copied there.
BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo);
BOOL WINAPI AddPrinterDriverExW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags);
BOOL WINAPI DeletePrinterDriverW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName);
BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                              LPDWORD pcbNeeded);
BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                       DWORD cbBuf, LPDWORD pcbNeeded);

// Printer data: values of the printer's "PrinterDriverData" key (the Ex forms name the key below
// the printer). Return a Windows error code.
DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded);
DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                               DWORD nSize, LPDWORD pcbNeeded);
DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                               DWORD cbData);
DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                              LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData, LPDWORD pcbData);
DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);

// Jobs. WritePrinter sends the bytes of the job in progress on the printer handle; *pcWritten is
// the number of bytes the spooler took.
BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);

// The driver is a Unicode build.
typedef PRINTER_DEFAULTSW   PRINTER_DEFAULTS;
typedef PPRINTER_DEFAULTSW  PPRINTER_DEFAULTS;
typedef LPPRINTER_DEFAULTSW LPPRINTER_DEFAULTS;
typedef PRINTER_INFO_1W     PRINTER_INFO_1;
typedef PPRINTER_INFO_1W    PPRINTER_INFO_1;
typedef LPPRINTER_INFO_1W   LPPRINTER_INFO_1;
typedef PRINTER_INFO_2W     PRINTER_INFO_2;
typedef PPRINTER_INFO_2W    PPRINTER_INFO_2;
typedef LPPRINTER_INFO_2W   LPPRINTER_INFO_2;
typedef PRINTER_INFO_4W     PRINTER_INFO_4;
typedef PPRINTER_INFO_4W    PPRINTER_INFO_4;
typedef LPPRINTER_INFO_4W   LPPRINTER_INFO_4;
typedef PRINTER_INFO_5W     PRINTER_INFO_5;
typedef PPRINTER_INFO_5W    PPRINTER_INFO_5;
typedef LPPRINTER_INFO_5W   LPPRINTER_INFO_5;
typedef PRINTER_INFO_7W     PRINTER_INFO_7;
typedef PPRINTER_INFO_7W    PPRINTER_INFO_7;
typedef LPPRINTER_INFO_7W   LPPRINTER_INFO_7;
typedef PRINTER_INFO_8W     PRINTER_INFO_8;
typedef PPRINTER_INFO_8W    PPRINTER_INFO_8;
typedef LPPRINTER_INFO_8W   LPPRINTER_INFO_8;
typedef PRINTER_INFO_9W     PRINTER_INFO_9;
typedef PPRINTER_INFO_9W    PPRINTER_INFO_9;
typedef LPPRINTER_INFO_9W   LPPRINTER_INFO_9;
typedef DRIVER_INFO_1W      DRIVER_INFO_1;
typedef PDRIVER_INFO_1W     PDRIVER_INFO_1;
typedef LPDRIVER_INFO_1W    LPDRIVER_INFO_1;
typedef DRIVER_INFO_2W      DRIVER_INFO_2;
typedef PDRIVER_INFO_2W     PDRIVER_INFO_2;
typedef LPDRIVER_INFO_2W    LPDRIVER_INFO_2;
typedef DRIVER_INFO_3W      DRIVER_INFO_3;
typedef PDRIVER_INFO_3W     PDRIVER_INFO_3;
typedef LPDRIVER_INFO_3W    LPDRIVER_INFO_3;

#define OpenPrinter                OpenPrinterW
#define AddPrinter                 AddPrinterW
#define GetPrinter                 GetPrinterW
#define SetPrinter                 SetPrinterW
#define EnumPrinters               EnumPrintersW
#define DocumentProperties         DocumentPropertiesW
#define AdvancedDocumentProperties AdvancedDocumentPropertiesW
#define AddPrinterDriver           AddPrinterDriverW
#define AddPrinterDriverEx         AddPrinterDriverExW
#define DeletePrinterDriver        DeletePrinterDriverW
#define GetPrinterDriver           GetPrinterDriverW
#define GetPrinterDriverDirectory  GetPrinterDriverDirectoryW
#define GetPrinterData             GetPrinterDataW
#define GetPrinterDataEx           GetPrinterDataExW
#define SetPrinterData             SetPrinterDataW
#define SetPrinterDataEx           SetPrinterDataExW
#define EnumPrinterData            EnumPrinterDataW
#define DeletePrinterData          DeletePrinterDataW
#define DeletePrinterDataEx        DeletePrinterDataExW

#ifdef __cplusplus
}  // extern "C"

// x64 layouts: pointers 8 bytes and 8-aligned, DWORDs 4; a record ends on its largest alignment.
static_assert(sizeof(PRINTER_DEFAULTSW) == 24);
static_assert(offsetof(PRINTER_DEFAULTSW, pDevMode) == 8);
static_assert(offsetof(PRINTER_DEFAULTSW, DesiredAccess) == 16);
static_assert(sizeof(PRINTER_INFO_1W) == 32);
static_assert(offsetof(PRINTER_INFO_1W, pDescription) == 8);
static_assert(offsetof(PRINTER_INFO_1W, pComment) == 24);
static_assert(sizeof(PRINTER_INFO_2W) == 136);
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == 56);
static_assert(offsetof(PRINTER_INFO_2W, pPrintProcessor) == 72);
static_assert(offsetof(PRINTER_INFO_2W, pSecurityDescriptor) == 96);
static_assert(offsetof(PRINTER_INFO_2W, Attributes) == 104);
static_assert(offsetof(PRINTER_INFO_2W, Status) == 124);
static_assert(offsetof(PRINTER_INFO_2W, AveragePPM) == 132);
static_assert(sizeof(PRINTER_INFO_4W) == 24);
static_assert(offsetof(PRINTER_INFO_4W, Attributes) == 16);
static_assert(sizeof(PRINTER_INFO_5W) == 32);
static_assert(offsetof(PRINTER_INFO_5W, Attributes) == 16);
static_assert(offsetof(PRINTER_INFO_5W, TransmissionRetryTimeout) == 24);
static_assert(sizeof(PRINTER_INFO_7W) == 16);
static_assert(offsetof(PRINTER_INFO_7W, dwAction) == 8);
static_assert(sizeof(PRINTER_INFO_8W) == 8);
static_assert(sizeof(PRINTER_INFO_9W) == 8);
static_assert(sizeof(DRIVER_INFO_1W) == 8);
static_assert(sizeof(DRIVER_INFO_2W) == 48);
static_assert(offsetof(DRIVER_INFO_2W, pName) == 8);
static_assert(offsetof(DRIVER_INFO_2W, pConfigFile) == 40);
static_assert(sizeof(DRIVER_INFO_3W) == 80);
static_assert(offsetof(DRIVER_INFO_3W, pHelpFile) == 48);
static_assert(offsetof(DRIVER_INFO_3W, pDependentFiles) == 56);
static_assert(offsetof(DRIVER_INFO_3W, pDefaultDataType) == 72);
#endif

// =============================================================================================
// Jobs and ports
//
// A document is started on a printer handle (StartDocPrinterW gives its job id), its bytes are
// sent with WritePrinter (declared above) and it is ended with EndDocPrinter or given up with
// AbortPrinter. Where the bytes go is decided by the printer's port (pPortName) or by
// DOC_INFO_1 pOutputFile; EnumPortsW lists the machine's ports. GetJobW, EnumJobsW and
// EnumPortsW use the buffer protocol described at the top of this header.
// =============================================================================================

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;  // a file that takes the job's bytes instead of the port; NULL for the port
  LPWSTR pDatatype;    // NULL for the datatype of the handle or of the printer
} DOC_INFO_1W, *PDOC_INFO_1W, *LPDOC_INFO_1W;

typedef struct _JOB_INFO_1W {
  DWORD      JobId;
  LPWSTR     pPrinterName;
  LPWSTR     pMachineName;
  LPWSTR     pUserName;
  LPWSTR     pDocument;
  LPWSTR     pDatatype;
  LPWSTR     pStatus;
  DWORD      Status;
  DWORD      Priority;
  DWORD      Position;
  DWORD      TotalPages;
  DWORD      PagesPrinted;
  SYSTEMTIME Submitted;  // UTC
} JOB_INFO_1W, *PJOB_INFO_1W, *LPJOB_INFO_1W;

typedef struct _JOB_INFO_2W {
  DWORD      JobId;
  LPWSTR     pPrinterName;
  LPWSTR     pMachineName;
  LPWSTR     pUserName;
  LPWSTR     pDocument;
  LPWSTR     pNotifyName;
  LPWSTR     pDatatype;
  LPWSTR     pPrintProcessor;
  LPWSTR     pParameters;
  LPWSTR     pDriverName;
  LPDEVMODEW pDevMode;
  LPWSTR     pStatus;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD      Status;
  DWORD      Priority;
  DWORD      Position;
  DWORD      StartTime;
  DWORD      UntilTime;
  DWORD      TotalPages;
  DWORD      Size;
  SYSTEMTIME Submitted;  // UTC
  DWORD      Time;       // milliseconds the job has been printing
  DWORD      PagesPrinted;
} JOB_INFO_2W, *PJOB_INFO_2W, *LPJOB_INFO_2W;

typedef struct _PORT_INFO_1W {
  LPWSTR pName;
} PORT_INFO_1W, *PPORT_INFO_1W, *LPPORT_INFO_1W;

typedef struct _PORT_INFO_2W {
  LPWSTR pPortName;
  LPWSTR pMonitorName;
  LPWSTR pDescription;
  DWORD  fPortType;
  DWORD  Reserved;
} PORT_INFO_2W, *PPORT_INFO_2W, *LPPORT_INFO_2W;

// JOB_INFO Status
#define JOB_STATUS_PAUSED            0x00000001
#define JOB_STATUS_ERROR             0x00000002
#define JOB_STATUS_DELETING          0x00000004
#define JOB_STATUS_SPOOLING          0x00000008
#define JOB_STATUS_PRINTING          0x00000010
#define JOB_STATUS_OFFLINE           0x00000020
#define JOB_STATUS_PAPEROUT          0x00000040
#define JOB_STATUS_PRINTED           0x00000080
#define JOB_STATUS_DELETED           0x00000100
#define JOB_STATUS_BLOCKED_DEVQ      0x00000200
#define JOB_STATUS_USER_INTERVENTION 0x00000400
#define JOB_STATUS_RESTART           0x00000800
#define JOB_STATUS_COMPLETE          0x00001000
#define JOB_STATUS_RETAINED          0x00002000

// SetJobW Command
#define JOB_CONTROL_PAUSE             1
#define JOB_CONTROL_RESUME            2
#define JOB_CONTROL_CANCEL            3
#define JOB_CONTROL_RESTART           4
#define JOB_CONTROL_DELETE            5
#define JOB_CONTROL_SENT_TO_PRINTER   6
#define JOB_CONTROL_LAST_PAGE_EJECTED 7

// JOB_INFO Position given to SetJobW: leave the job where it is.
#define JOB_POSITION_UNSPECIFIED 0

// PORT_INFO_2 fPortType
#define PORT_TYPE_WRITE        0x0001
#define PORT_TYPE_READ         0x0002
#define PORT_TYPE_REDIRECTED   0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008

// Level 1. The job id, or 0 with the last error (ERROR_INVALID_PRINTER_STATE when the handle has
// a document in progress already).
DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
// Gives up the document in progress: the job is deleted with what its output received.
BOOL WINAPI AbortPrinter(HANDLE hPrinter);
// Sends bytes after a failed WritePrinter, then waits cSleep milliseconds.
BOOL WINAPI FlushPrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten, DWORD cSleep);

// Levels 1 and 2. An unknown job id fails with ERROR_INVALID_PARAMETER.
BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);
// Level 0 (a command alone), 1 or 2 (the record's settable members, then the command if any).
BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);
// The jobs at queue positions FirstJob .. FirstJob + NoJobs - 1 (FirstJob counts from 0).
BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                      LPDWORD pcbNeeded, LPDWORD pcReturned);

// Levels 1 and 2; pName NULL or empty for the local machine.
BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);

typedef DOC_INFO_1W   DOC_INFO_1;
typedef PDOC_INFO_1W  PDOC_INFO_1;
typedef LPDOC_INFO_1W LPDOC_INFO_1;
typedef JOB_INFO_1W   JOB_INFO_1;
typedef PJOB_INFO_1W  PJOB_INFO_1;
typedef LPJOB_INFO_1W LPJOB_INFO_1;
typedef JOB_INFO_2W   JOB_INFO_2;
typedef PJOB_INFO_2W  PJOB_INFO_2;
typedef LPJOB_INFO_2W LPJOB_INFO_2;
typedef PORT_INFO_1W   PORT_INFO_1;
typedef PPORT_INFO_1W  PPORT_INFO_1;
typedef LPPORT_INFO_1W LPPORT_INFO_1;
typedef PORT_INFO_2W   PORT_INFO_2;
typedef PPORT_INFO_2W  PPORT_INFO_2;
typedef LPPORT_INFO_2W LPPORT_INFO_2;

#define StartDocPrinter StartDocPrinterW
#define GetJob          GetJobW
#define SetJob          SetJobW
#define EnumJobs        EnumJobsW
#define EnumPorts       EnumPortsW

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(DOC_INFO_1W) == 24);
static_assert(offsetof(DOC_INFO_1W, pOutputFile) == 8);
static_assert(offsetof(DOC_INFO_1W, pDatatype) == 16);
static_assert(sizeof(JOB_INFO_1W) == 96);
static_assert(offsetof(JOB_INFO_1W, pPrinterName) == 8);
static_assert(offsetof(JOB_INFO_1W, pDocument) == 32);
static_assert(offsetof(JOB_INFO_1W, pStatus) == 48);
static_assert(offsetof(JOB_INFO_1W, Status) == 56);
static_assert(offsetof(JOB_INFO_1W, Position) == 64);
static_assert(offsetof(JOB_INFO_1W, PagesPrinted) == 72);
static_assert(offsetof(JOB_INFO_1W, Submitted) == 76);
static_assert(sizeof(JOB_INFO_2W) == 160);
static_assert(offsetof(JOB_INFO_2W, pNotifyName) == 40);
static_assert(offsetof(JOB_INFO_2W, pParameters) == 64);
static_assert(offsetof(JOB_INFO_2W, pDevMode) == 80);
static_assert(offsetof(JOB_INFO_2W, pSecurityDescriptor) == 96);
static_assert(offsetof(JOB_INFO_2W, Status) == 104);
static_assert(offsetof(JOB_INFO_2W, Position) == 112);
static_assert(offsetof(JOB_INFO_2W, Size) == 128);
static_assert(offsetof(JOB_INFO_2W, Submitted) == 132);
static_assert(offsetof(JOB_INFO_2W, Time) == 148);
static_assert(offsetof(JOB_INFO_2W, PagesPrinted) == 152);
static_assert(sizeof(PORT_INFO_1W) == 8);
static_assert(sizeof(PORT_INFO_2W) == 32);
static_assert(offsetof(PORT_INFO_2W, pDescription) == 16);
static_assert(offsetof(PORT_INFO_2W, fPortType) == 24);
static_assert(offsetof(PORT_INFO_2W, Reserved) == 28);
#endif

// ---------------------------------------------------------------------------------------------
// Print processors: the spooler's list of them and the folder their libraries live in
// ---------------------------------------------------------------------------------------------

typedef struct _PRINTPROCESSOR_INFO_1W {
  LPWSTR pName;
} PRINTPROCESSOR_INFO_1W, *PPRINTPROCESSOR_INFO_1W, *LPPRINTPROCESSOR_INFO_1W;
typedef PRINTPROCESSOR_INFO_1W PRINTPROCESSOR_INFO_1;

#ifdef __cplusplus
extern "C" {
#endif

// Level 1: the print processors of the environment ("winprint" and every one added), names packed
// after the records.
BOOL WINAPI EnumPrintProcessorsW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                 DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
// Registers the library pPathName (a file name in the print-processor folder) as pPrintProcessorName.
// Administrators only; ERROR_FILE_NOT_FOUND when the file is not in the folder.
BOOL WINAPI AddPrintProcessorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pPathName, LPWSTR pPrintProcessorName);
// Level 1: C:\Windows\System32\spool\prtprocs\<environment folder>.
BOOL WINAPI GetPrintProcessorDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                        DWORD cbBuf, LPDWORD pcbNeeded);

// The identity calls of the spooler's own library (spoolss.dll), taken by name: the caller goes
// back to the spooler's identity and later takes the client's again with the token returned.
typedef HANDLE (WINAPI* PFN_RevertToPrinterSelf)(void);
typedef BOOL (WINAPI* PFN_ImpersonatePrinterClient)(HANDLE hToken);

#ifdef __cplusplus
}
#endif

#define EnumPrintProcessors EnumPrintProcessorsW
#define AddPrintProcessor AddPrintProcessorW
#define GetPrintProcessorDirectory GetPrintProcessorDirectoryW

// Errors of the print-processor and printer-event calls.
#ifndef ERROR_CAN_NOT_COMPLETE
#define ERROR_CAN_NOT_COMPLETE 1003L
#endif
#ifndef ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED
#define ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED 3005L
#endif
