// Internal to the spooler: printer handles and the access they carry.
//
// A printer handle is an entry of the process's handle table (kernel/handles.h), so a closed,
// stale or invented handle fails with ERROR_INVALID_HANDLE instead of being followed. It names the
// printer (or the local print server) and keeps the access granted when it was opened: the
// checks of later calls look at that, not at the caller of the moment, as on Windows.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/handles.h"
#include "windows.h"
#include "winspool.h"

namespace platform::spooler {

class PrinterHandle final : public KernelObject {
 public:
  PrinterHandle(bool server, std::u16string printer, DWORD granted)
      : KernelObject(HandleKind::kPrinter), server_(server), printer_(std::move(printer)), granted_(granted) {}

  bool server() const { return server_; }
  DWORD granted() const { return granted_; }
  bool Allows(DWORD rights) const { return (granted_ & rights) == rights; }

  // The printer's name; a rename through this handle moves it along.
  std::u16string printer() const {
    std::lock_guard<std::mutex> g(lock_);
    return printer_;
  }
  void set_printer(std::u16string name) {
    std::lock_guard<std::mutex> g(lock_);
    printer_ = std::move(name);
  }

  // What the opener asked for jobs of this handle (PRINTER_DEFAULTS pDatatype and pDevMode).
  std::u16string datatype;
  std::vector<BYTE> devMode;

  // The document in progress on this handle, from StartDocPrinterW to EndDocPrinter or
  // AbortPrinter (jobs.cpp owns it and guards it with its job lock). Releasing the handle with a
  // document still open ends the document.
  std::shared_ptr<void> document;

 private:
  const bool server_;
  mutable std::mutex lock_;
  std::u16string printer_;
  const DWORD granted_;
};

// The printer handle behind `h`, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<PrinterHandle> ReferencePrinter(HANDLE h);
// The same for a handle that must name a printer, not the server.
std::shared_ptr<PrinterHandle> PrinterOf(HANDLE h);

// Reading a printer (its settings, driver and data) needs the right to use or to administer it.
inline bool MayRead(const PrinterHandle& h) {
  return (h.granted() & (PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER)) != 0;
}

// FALSE with `error` as the last error.
inline BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Generic and MAXIMUM_ALLOWED rights turned into the specific rights of a printer or the server.
DWORD MapPrinterAccess(DWORD desired, bool server);
// All the rights the calling user can be granted on a printer or on the server.
DWORD AllowedAccess(bool server);

}  // namespace platform::spooler
