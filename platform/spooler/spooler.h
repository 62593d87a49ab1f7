// Internal to the platform: what the host and the tests need of the spooler beyond the Windows
// calls of winspool.h: who the caller is, installing a driver with a printer in one call, adding
// ports, and the output failures and write record of jobs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "windows.h"
#include "winspool.h"

namespace platform::spooler {

// The Windows spooler checks every call against the caller's token. This machine knows two kinds of
// caller: a normal user (the default) and an administrator (PRINTHOST_ADMIN=1 in the environment,
// or set here). Handles keep the access granted when they were opened.
enum class CallerRole {
  kFromEnvironment,  // PRINTHOST_ADMIN=1 makes an administrator, anything else a user
  kUser,
  kAdministrator,
};
void SetCallerRole(CallerRole role);
bool CallerIsAdministrator();

// Acts as `role` while it lives, then restores the role that was set before.
class ScopedCallerRole {
 public:
  explicit ScopedCallerRole(CallerRole role);
  ~ScopedCallerRole();
  ScopedCallerRole(const ScopedCallerRole&) = delete;
  ScopedCallerRole& operator=(const ScopedCallerRole&) = delete;

 private:
  CallerRole previous_;
};

// Where the machine keeps printer drivers: GetPrinterDriverDirectoryW answers the first, the
// installed files of version-3 drivers live in the second.
extern const char16_t kDriverDirectory[];       // C:\Windows\System32\spool\drivers\x64
extern const char16_t kDriverFilesDirectory[];  // C:\Windows\System32\spool\drivers\x64\3

// A driver and a printer for it. File names are bare names of files already in the driver folder
// (either of the two above), or full paths of files to copy there.
struct PrinterInstall {
  std::u16string printerName;
  std::u16string driverName;
  std::u16string driverFile;  // the graphics library (DRIVER_INFO_2 pDriverPath)
  std::u16string configFile;  // the printer-interface library (pConfigFile)
  std::u16string dataFile;    // pDataFile
  std::u16string helpFile;    // may be empty
  std::vector<std::u16string> dependentFiles;
  std::u16string portName = u"FILE:";
  std::u16string printProcessor = u"winprint";
  std::u16string datatype = u"RAW";
  std::u16string comment;
  std::u16string location;
  const DEVMODEW* devMode = nullptr;  // the printer's default device mode, or none
};

// Installs the driver (AddPrinterDriverExW level 3, replacing an installed driver of that name)
// and adds the printer (AddPrinterW level 2), acting as administrator as an installer does.
// ERROR_SUCCESS, or the Windows error of the step that failed (a printer that exists already
// gives ERROR_PRINTER_ALREADY_EXISTS, the driver staying installed).
DWORD InstallPrinter(const PrinterInstall& install);

// ---------------------------------------------------------------------------------------------
// Jobs and ports (jobs.cpp, ports.cpp)
// ---------------------------------------------------------------------------------------------

// Where a job's bytes go, in this order:
//   - DOC_INFO_1 pOutputFile, when given, whatever the port;
//   - "FILE:" without an output file: nobody can be asked for a file name on this machine, so the
//     document does not start (ERROR_CANCELLED, as when the user cancels the prompt);
//   - "NUL:": the bytes are taken and thrown away;
//   - a port whose name is a Windows path ("C:\out\job.prn"): that file, as Windows' Local Port
//     monitor treats such a port, listed or not;
//   - a port added with AddPort with an output file: that file;
//   - any other port has no device here and the document does not start: ERROR_UNKNOWN_PORT for
//     a port the machine does not know, ERROR_NOT_SUPPORTED for a known one without a file.
// Each job creates its file afresh (the file is replaced), and the file is closed at
// EndDocPrinter; AbortPrinter and a deleted job remove it. Files are opened through the
// platform's file calls, so only paths inside the machine folder can be reached.
//
// The Local Port monitor's ports are the values of the key
//   HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Ports
// as Windows keeps them; the data of a value, empty on Windows, is the port's output file here.
// "FILE:" and "NUL:" are always there. Ports of other monitors are the keys
//   HKLM\SYSTEM\CurrentControlSet\Control\Print\Monitors\<monitor>\Ports\<port>
// with the values "Description" and "Output File".
inline constexpr char16_t kLocalPortMonitor[] = u"Local Port";

struct PortInstall {
  std::u16string name;
  std::u16string monitor = kLocalPortMonitor;
  std::u16string description;  // PORT_INFO_2 pDescription; empty: the monitor's name
  std::u16string outputFile;   // Windows path of the file standing for the device; may be empty
};
// ERROR_SUCCESS; ERROR_INVALID_NAME for an empty name, a control character, or a backslash in
// the name of another monitor's port or in the monitor's name; ERROR_ALREADY_EXISTS when some
// monitor has the name already (compared without regard to case).
DWORD AddPort(const PortInstall& port);
// ERROR_SUCCESS, or ERROR_UNKNOWN_PORT ("FILE:" and "NUL:" cannot be removed).
DWORD RemovePort(std::u16string_view name);

// An output failure that tests set, or that the environment asks for a whole run:
//   PRINTHOST_WRITEPRINTER_FAIL_AFTER=<n>[bytes|calls][,disk-full][,once]
// Each job counts its own WritePrinter (and FlushPrinter) calls and bytes from StartDocPrinterW;
// a call of no bytes always succeeds and is not counted. After n calls the next call fails and
// takes nothing; after n bytes the call that goes beyond them takes what is left up to n, then
// fails. A failing call returns FALSE with ERROR_WRITE_FAULT (ERROR_DISK_FULL
// with "disk-full") and *pcWritten the bytes it took. Every later call of the job fails too, as
// with a full disk, unless "once": then only the first failing call fails.
struct WriteFault {
  enum class Trigger { kNone, kAfterCalls, kAfterBytes };
  Trigger trigger = Trigger::kNone;
  ULONGLONG count = 0;
  DWORD error = ERROR_WRITE_FAULT;
  bool once = false;
};
// The fault for every job from now on, over the environment's, until ClearWriteFault.
void SetWriteFault(const WriteFault& fault);
void ClearWriteFault();
// The environment's text as a fault; false when it is not one.
bool ParseWriteFault(std::string_view text, WriteFault* fault);

// Every WritePrinter call of this process while recording is on, in order, failed ones too.
struct WriteCall {
  DWORD jobId;    // 0 when the call had no document to write to
  DWORD size;     // cbBuf
  DWORD written;  // *pcWritten
  BOOL ok;
  DWORD error;    // the last error of a failed call
};
void StartWriteRecording();  // forgets what was recorded before
void StopWriteRecording();
std::vector<WriteCall> RecordedWrites();
std::vector<DWORD> RecordedWriteSizes();

// Records while it lives.
class ScopedWriteRecording {
 public:
  ScopedWriteRecording() { StartWriteRecording(); }
  ~ScopedWriteRecording() { StopWriteRecording(); }
  ScopedWriteRecording(const ScopedWriteRecording&) = delete;
  ScopedWriteRecording& operator=(const ScopedWriteRecording&) = delete;
  std::vector<WriteCall> calls() const { return RecordedWrites(); }
  std::vector<DWORD> sizes() const { return RecordedWriteSizes(); }
};

}  // namespace platform::spooler
