// Internal to the spooler: printers and drivers as the machine's registry keeps them, under the
// keys Windows uses, read and written through the platform's own Reg* calls so that every process
// of the machine sees the same printers.
//
//   HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\<printer>   one key per printer; its
//       values below, the subkey "PrinterDriverData" for printer data, other subkeys for the keys
//       of SetPrinterDataExW
//   HKLM\...\Print\Environments\Windows x64\Drivers\Version-3\<driver>   one key per driver
//   HKCU\Printers\DevModePerUser   the user's own default device modes, one value per printer
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "windows.h"
#include "winspool.h"

namespace platform::spooler {

extern const char16_t kEnvironment[];      // "Windows x64"
extern const char16_t kPrintersKey[];      // below HKEY_LOCAL_MACHINE
extern const char16_t kDriversKey[];       // below HKEY_LOCAL_MACHINE
extern const char16_t kPrinterDataKey[];   // "PrinterDriverData", below a printer's key
extern const char16_t kSpoolDirectory[];   // C:\Windows\System32\spool\PRINTERS

// Windows keeps printer names to 220 characters; a name holds no backslash and no comma.
constexpr size_t kMaxPrinterName = 220;
bool ValidPrinterName(std::u16string_view name);
bool ValidDriverName(std::u16string_view name);

// An open registry key, closed with the object.
class Key {
 public:
  Key() = default;
  explicit Key(HKEY h) : h_(h) {}
  ~Key() { Reset(); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  Key(Key&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  HKEY get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void Reset();

  LONG Open(HKEY parent, std::u16string_view path, REGSAM sam = KEY_READ);
  LONG Create(HKEY parent, std::u16string_view path);

  bool String(const char16_t* name, std::u16string* out) const;
  bool Dword(const char16_t* name, DWORD* out) const;
  bool Binary(const char16_t* name, std::vector<BYTE>* out, DWORD* type = nullptr) const;
  bool MultiString(const char16_t* name, std::vector<std::u16string>* out) const;
  LONG SetString(const char16_t* name, std::u16string_view value) const;
  LONG SetDword(const char16_t* name, DWORD value) const;
  LONG SetBinary(const char16_t* name, const std::vector<BYTE>& value) const;
  LONG SetMultiString(const char16_t* name, const std::vector<std::u16string>& value) const;

 private:
  LONG Set(const char16_t* name, DWORD type, const void* data, size_t size) const;

  HKEY h_ = nullptr;
};

// The device mode at `dm` as bytes (dmSize + dmDriverExtra of them). False when its dmSize is not
// one a DEVMODEW can have.
bool CopyDevMode(const DEVMODEW* dm, std::vector<BYTE>* out);
// True when `bytes` hold a whole device mode; they are cut to its declared size.
bool CheckDevMode(std::vector<BYTE>* bytes);

struct PrinterRecord {
  std::u16string name;
  std::u16string shareName;
  std::u16string port;
  std::u16string driver;
  std::u16string comment;
  std::u16string location;
  std::u16string sepFile;
  std::u16string printProcessor;
  std::u16string datatype;
  std::u16string parameters;
  std::u16string objectGuid;  // set while the printer is published
  DWORD attributes = 0;
  DWORD priority = DEF_PRIORITY;
  DWORD defaultPriority = DEF_PRIORITY;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  DWORD status = 0;
  DWORD dnsTimeout = 15000;  // DeviceNotSelectedTimeout, ms
  DWORD txTimeout = 45000;   // TransmissionRetryTimeout, ms
  std::vector<BYTE> devMode; // the global default device mode; empty when there is none
};

struct DriverRecord {
  std::u16string name;
  DWORD version = 3;
  std::u16string driverFile;  // bare file names, as the registry keeps them
  std::u16string configFile;
  std::u16string dataFile;
  std::u16string helpFile;
  std::vector<std::u16string> dependentFiles;
  std::u16string monitor;
  std::u16string datatype;
};

// One spooler operation across processes: a lock on the spool folder, shared to read and
// exclusive to change, so that no process reads a printer half written by another. Not re-entrant:
// an operation takes it once.
class SpoolerLock {
 public:
  explicit SpoolerLock(bool exclusive);
  ~SpoolerLock();
  SpoolerLock(const SpoolerLock&) = delete;
  SpoolerLock& operator=(const SpoolerLock&) = delete;

 private:
  int fd_ = -1;
};

// Printers. A name is found case-blind; *record gets the spelling the printer was created with.
bool ReadPrinter(std::u16string_view name, PrinterRecord* record);
bool PrinterExists(std::u16string_view name, std::u16string* canonical = nullptr);
std::vector<std::u16string> PrinterNames();
// Writes every value of the record (creating the key and its "PrinterDriverData" subkey).
DWORD WritePrinter(const PrinterRecord& record);
// Renames the printer's key with everything below it (the caller has checked the new name).
DWORD RenamePrinter(std::u16string_view from, std::u16string_view to);
DWORD RemovePrinter(std::u16string_view name);

// The calling user's default device mode of a printer (empty when none); an empty one removes it.
bool ReadUserDevMode(std::u16string_view printer, std::vector<BYTE>* devMode);
DWORD WriteUserDevMode(std::u16string_view printer, const std::vector<BYTE>& devMode);

// Drivers.
bool ReadDriver(std::u16string_view name, DriverRecord* record);
DWORD WriteDriver(const DriverRecord& record);
DWORD RemoveDriver(std::u16string_view name);

// Deletes a key with all its subkeys.
LONG DeleteKeyTree(HKEY parent, std::u16string_view path);

// The host path of a Windows folder, made with its parents when missing (false when refused).
bool MakeFolder(std::u16string_view windowsPath);

}  // namespace platform::spooler
