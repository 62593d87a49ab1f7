// GetUserNameExW (secext.h). The machine is a member of a domain when PRINTHOST_DNSDOMAIN names
// one (letters, digits, '-' and '.', up to 255 characters); otherwise it stands in a workgroup.
#include <secext.h>
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "kernel/hostfs.h"
#include "kernel/machine.h"

namespace {

// The DNS domain of the machine, or "" off a domain.
std::u16string DnsDomain() {
  // Unset, empty, overlong and badly spelled values all give "", so a bad setting acts as a
  // workgroup and not as an error.
  const char* env = getenv("PRINTHOST_DNSDOMAIN");
  if (env == nullptr || *env == 0 || strlen(env) > 255) return u"";
  for (const char* p = env; *p; ++p) {
    const char c = *p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
      return u"";
  }
  return platform::Utf8ToUtf16(env);
}

}  // namespace

// The whole answer is built before the buffer is looked at, so a caller can ask for the size with
// a null buffer. With the domain "corp.example" and the user "ann", NameDnsDomain gives
// "corp.example\ann" and NameSamCompatible gives "CORP\ann".
extern "C" BOOLEAN WINAPI GetUserNameExW(EXTENDED_NAME_FORMAT NameFormat, LPWSTR lpNameBuffer, PULONG nSize) {
  if (nSize == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string domain = DnsDomain();
  const std::u16string user = platform::CurrentUserName();
  std::u16string answer;
  if (NameFormat == NameDnsDomain) {
    if (domain.empty()) {
      SetLastError(ERROR_NONE_MAPPED);
      return FALSE;
    }
    answer = domain + u"\\" + user;
  } else if (NameFormat == NameSamCompatible) {
    std::u16string prefix;
    if (!domain.empty()) {
      // Takes the first label; without a dot, find returns npos and substr keeps the whole name.
      prefix = domain.substr(0, domain.find(u'.'));
    } else {
      WCHAR computer[MAX_COMPUTERNAME_LENGTH + 1];
      DWORD cch = MAX_COMPUTERNAME_LENGTH + 1;
      // On success cch has become the length without the closing zero.
      if (GetComputerNameW(computer, &cch)) prefix.assign(computer, cch);
    }
    for (char16_t& c : prefix)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    answer = prefix + u"\\" + user;
  } else {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  // Counted in characters with the closing zero: "CORP\ann" needs 9. A short buffer reports 9
  // through nSize, while success reports 8.
  const ULONG needed = static_cast<ULONG>(answer.size() + 1);
  if (lpNameBuffer == nullptr || *nSize < needed) {
    *nSize = needed;
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  memcpy(lpNameBuffer, answer.c_str(), needed * sizeof(WCHAR));
  *nSize = needed - 1;
  return TRUE;
}
