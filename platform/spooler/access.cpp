// Who the caller is and what a printer handle may do.
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "spooler/printer_handle.h"
#include "spooler/spooler.h"

namespace platform::spooler {

namespace {

std::atomic<CallerRole> g_role{CallerRole::kFromEnvironment};

// What everyone is granted by the default security of a printer and of the print server: to print
// and read a printer, to list the server's printers, and to read either's security.
constexpr DWORD kUserPrinterAccess = PRINTER_ACCESS_USE | READ_CONTROL;
constexpr DWORD kUserServerAccess = SERVER_ACCESS_ENUMERATE | READ_CONTROL;

}  // namespace

void SetCallerRole(CallerRole role) { g_role.store(role); }

bool CallerIsAdministrator() {
  switch (g_role.load()) {
    case CallerRole::kAdministrator:
      return true;
    case CallerRole::kUser:
      return false;
    case CallerRole::kFromEnvironment:
      break;
  }
  const char* v = getenv("PRINTHOST_ADMIN");
  return v && strcmp(v, "1") == 0;
}

ScopedCallerRole::ScopedCallerRole(CallerRole role) : previous_(g_role.exchange(role)) {}
ScopedCallerRole::~ScopedCallerRole() { g_role.store(previous_); }

DWORD MapPrinterAccess(DWORD desired, bool server) {
  DWORD out = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (server) {
    if (desired & GENERIC_READ) out |= SERVER_READ;
    if (desired & GENERIC_WRITE) out |= SERVER_WRITE;
    if (desired & GENERIC_EXECUTE) out |= SERVER_EXECUTE;
    if (desired & GENERIC_ALL) out |= SERVER_ALL_ACCESS;
  } else {
    if (desired & GENERIC_READ) out |= PRINTER_READ;
    if (desired & GENERIC_WRITE) out |= PRINTER_WRITE;
    if (desired & GENERIC_EXECUTE) out |= PRINTER_EXECUTE;
    if (desired & GENERIC_ALL) out |= PRINTER_ALL_ACCESS;
  }
  return out;
}

DWORD AllowedAccess(bool server) {
  if (CallerIsAdministrator())
    return server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS | PRINTER_ACCESS_MANAGE_LIMITED;
  return server ? kUserServerAccess : kUserPrinterAccess;
}

std::shared_ptr<PrinterHandle> ReferencePrinter(HANDLE h) {
  return ReferenceHandleAs<PrinterHandle>(h, HandleKind::kPrinter);
}

std::shared_ptr<PrinterHandle> PrinterOf(HANDLE h) {
  auto handle = ReferencePrinter(h);
  if (handle && handle->server()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return handle;
}

}  // namespace platform::spooler
