// Stand-in of the spooler's own library spoolss.dll, of which the driver takes the two identity
// calls by name: a thread of the spooler that serves a client goes back to the spooler's own
// identity (RevertToPrinterSelf) and takes the client's again with the token it got
// (ImpersonatePrinterClient). This machine has one identity, so the calls change nothing; each is
// recorded with the platform's security calls, so that tests can see that the driver brackets its
// work with them.
#include <string>

#include "advapi/security.h"
#include "windows.h"

namespace {

// The token handed out: a value that names this stand-in's one client.
HANDLE const kClientToken = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x5350));

}  // namespace

extern "C" __attribute__((visibility("default"))) HANDLE WINAPI RevertToPrinterSelf(void) {
  platform::RecordSecurityCall(u"RevertToPrinterSelf", u"", u"");
  return kClientToken;
}

extern "C" __attribute__((visibility("default"))) BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken) {
  const bool known = hToken == kClientToken;
  platform::RecordSecurityCall(u"ImpersonatePrinterClient", u"", known ? u"client token" : u"unknown token");
  if (!known) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
