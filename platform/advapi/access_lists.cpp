// Security identifiers, access lists and the rights of open files, and the caller's user and
// computer names. The rights an object is given are recorded (advapi/security.h) as descriptor
// text, "D:" and one "(A;<flags>;<rights>;;;<SID>)" or "(D;...)" per entry, and a later read of
// the object's rights answers from the last record for it: the object's own list, else the
// inheritable entries of the nearest folder above it that has a record, else the rights every
// object inherits from C:\ (system and administrators full control, users read and run).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "aclapi.h"
#include "advapi/security.h"
#include "kernel/file_paths.h"
#include "kernel/hostfs.h"
#include "kernel/machine.h"

namespace platform {

namespace {

// The SID layout: revision, count, authority, then `count` 32-bit relative ids.
struct SidBytes {
  BYTE revision;
  BYTE count;
  BYTE authority[6];
  DWORD sub[SID_MAX_SUB_AUTHORITIES];
};
constexpr DWORD kSidHeaderBytes = 8;

DWORD SidLength(const SidBytes* s) { return kSidHeaderBytes + 4u * s->count; }

bool ValidSid(const void* p) {
  const SidBytes* s = static_cast<const SidBytes*>(p);
  return s && s->revision == 1 && s->count <= SID_MAX_SUB_AUTHORITIES;
}

// One entry of an access list as the platform works with it.
struct Ace {
  BYTE type = ACCESS_ALLOWED_ACE_TYPE;
  BYTE flags = 0;
  DWORD mask = 0;
  std::vector<BYTE> sid;
};

// An access list read entry by entry, within its stated size.
bool ReadAcl(const ACL* acl, std::vector<Ace>* out) {
  out->clear();
  if (!acl) return true;
  if (acl->AclSize < sizeof(ACL)) return false;
  const BYTE* base = reinterpret_cast<const BYTE*>(acl);
  size_t at = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    if (at + sizeof(ACCESS_ALLOWED_ACE) > acl->AclSize) return false;
    ACE_HEADER h;
    memcpy(&h, base + at, sizeof h);
    if (h.AceSize < sizeof(ACCESS_ALLOWED_ACE) || at + h.AceSize > acl->AclSize) return false;
    Ace a;
    a.type = h.AceType;
    a.flags = h.AceFlags;
    memcpy(&a.mask, base + at + 4, 4);
    const BYTE* sid = base + at + 8;
    if (!ValidSid(sid) || 8 + SidLength(reinterpret_cast<const SidBytes*>(sid)) > h.AceSize) return false;
    a.sid.assign(sid, sid + SidLength(reinterpret_cast<const SidBytes*>(sid)));
    out->push_back(std::move(a));
    at += h.AceSize;
  }
  return true;
}

// A new access list in local memory; NULL when out of memory.
PACL BuildAcl(const std::vector<Ace>& aces) {
  size_t size = sizeof(ACL);
  for (const Ace& a : aces) size += 8 + a.sid.size();
  if (size > 0xFFFF) return nullptr;
  BYTE* block = static_cast<BYTE*>(LocalAlloc(LPTR, size));
  if (!block) return nullptr;
  ACL header{ACL_REVISION, 0, static_cast<WORD>(size), static_cast<WORD>(aces.size()), 0};
  memcpy(block, &header, sizeof header);
  size_t at = sizeof(ACL);
  for (const Ace& a : aces) {
    ACE_HEADER h{a.type, a.flags, static_cast<WORD>(8 + a.sid.size())};
    memcpy(block + at, &h, sizeof h);
    memcpy(block + at + 4, &a.mask, 4);
    memcpy(block + at + 8, a.sid.data(), a.sid.size());
    at += h.AceSize;
  }
  return reinterpret_cast<PACL>(block);
}

std::string SidText(const std::vector<BYTE>& sid) {
  const SidBytes* s = reinterpret_cast<const SidBytes*>(sid.data());
  unsigned long long authority = 0;
  for (int i = 0; i < 6; ++i) authority = (authority << 8) | s->authority[i];
  std::string out = "S-1-" + std::to_string(authority);
  for (int i = 0; i < s->count; ++i) out += "-" + std::to_string(s->sub[i]);
  return out;
}

std::vector<BYTE> SidFromText(std::string_view text) {
  // The two-letter names of well-known accounts.
  static const struct {
    const char* alias;
    const char* sid;
  } kAliases[] = {{"SY", "S-1-5-18"}, {"BA", "S-1-5-32-544"}, {"BU", "S-1-5-32-545"},
                  {"WD", "S-1-1-0"},  {"AU", "S-1-5-11"},     {"CO", "S-1-3-0"}};
  std::string full(text);
  for (const auto& a : kAliases)
    if (text == a.alias) full = a.sid;
  std::vector<BYTE> out;
  if (full.compare(0, 4, "S-1-") != 0) return out;
  SidBytes s{};
  s.revision = 1;
  char* p = full.data() + 4;
  unsigned long long authority = strtoull(p, &p, 10);
  for (int i = 0; i < 6; ++i) s.authority[5 - i] = static_cast<BYTE>(authority >> (8 * i));
  while (*p == '-' && s.count < SID_MAX_SUB_AUTHORITIES) s.sub[s.count++] = static_cast<DWORD>(strtoul(p + 1, &p, 10));
  if (*p) return out;
  const BYTE* b = reinterpret_cast<const BYTE*>(&s);
  out.assign(b, b + SidLength(&s));
  return out;
}

// Entry flags and rights as the descriptor text writes them.
struct Letters {
  const char* text;
  DWORD value;
};
const Letters kFlagLetters[] = {{"OI", OBJECT_INHERIT_ACE}, {"CI", CONTAINER_INHERIT_ACE},
                                {"NP", NO_PROPAGATE_INHERIT_ACE}, {"IO", INHERIT_ONLY_ACE},
                                {"ID", INHERITED_ACE}};
const Letters kRightLetters[] = {{"FA", 0x1F01FF},   {"FR", 0x120089},   {"FW", 0x120116},
                                 {"FX", 0x1200A0},   {"GA", GENERIC_ALL}, {"GR", GENERIC_READ},
                                 {"GW", GENERIC_WRITE}, {"GX", GENERIC_EXECUTE}};

DWORD ParseLetters(std::string_view text, const Letters* table, size_t count, bool* ok) {
  if (text.substr(0, 2) == "0x") return static_cast<DWORD>(strtoul(std::string(text).c_str(), nullptr, 16));
  DWORD value = 0;
  for (size_t i = 0; i < text.size(); i += 2) {
    bool found = false;
    for (size_t k = 0; k < count; ++k)
      if (text.substr(i, 2) == table[k].text) {
        value |= table[k].value;
        found = true;
      }
    if (!found) *ok = false;
  }
  return value;
}

std::string FormatEntries(const std::vector<Ace>& aces) {
  std::string out = "D:";
  for (const Ace& a : aces) {
    std::string flags;
    for (const Letters& l : kFlagLetters)
      if (a.flags & l.value) flags += l.text;
    char mask[16];
    snprintf(mask, sizeof mask, "0x%x", static_cast<unsigned>(a.mask));
    out += std::string("(") + (a.type == ACCESS_DENIED_ACE_TYPE ? "D" : "A") + ";" + flags + ";" + mask + ";;;" +
           SidText(a.sid) + ")";
  }
  return out;
}

// The access entries of a descriptor text ("D:" part only); false when it holds none that parse.
bool ParseEntries(const std::string& text, std::vector<Ace>* out) {
  out->clear();
  size_t d = text.find("D:");
  if (d == std::string::npos) return false;
  size_t i = text.find('(', d);
  while (i != std::string::npos) {
    size_t close = text.find(')', i);
    if (close == std::string::npos) return false;
    std::string ace = text.substr(i + 1, close - i - 1);
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
      size_t semi = ace.find(';', start);
      f.push_back(ace.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    if (f.size() != 6) return false;
    Ace a;
    bool ok = f[0] == "A" || f[0] == "D";
    a.type = f[0] == "D" ? ACCESS_DENIED_ACE_TYPE : ACCESS_ALLOWED_ACE_TYPE;
    a.flags = static_cast<BYTE>(ParseLetters(f[1], kFlagLetters, 5, &ok));
    a.mask = ParseLetters(f[2], kRightLetters, 8, &ok);
    a.sid = SidFromText(f[5]);
    if (!ok || a.sid.empty()) return false;
    out->push_back(std::move(a));
    i = text.find('(', close);
    if (i != std::string::npos && text.find(':', close) < i) break;  // the next part begins
  }
  return true;
}

const char kInheritedDefault[] = "D:(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)";

bool IsRightsCall(const std::u16string& call) {
  return call == u"SetSecurityInfo" || call == u"CreateDirectoryW";
}

// The object's current entries, from the records (see the top of the file).
std::vector<Ace> CurrentEntries(const std::u16string& object) {
  std::u16string normalised;
  if (!NormaliseWindowsPath(object, &normalised)) normalised = object;
  std::vector<SecurityCallRecord> records = ReadSecurityCalls();
  std::u16string path = normalised;
  bool own = true;
  for (;;) {
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
      if (!IsRightsCall(r->call) || !EqualsNoCase(r->path, path)) continue;
      std::vector<Ace> aces;
      if (!ParseEntries(Utf16ToUtf8(r->descriptor), &aces)) break;
      if (own) return aces;
      std::vector<Ace> inherited;
      for (Ace& a : aces) {
        if (!(a.flags & OBJECT_INHERIT_ACE)) continue;
        a.flags = INHERITED_ACE;
        inherited.push_back(a);
      }
      return inherited;
    }
    size_t slash = path.find_last_of(u'\\');
    if (slash == std::u16string::npos || slash < 3) break;
    path.resize(slash);
    own = false;
  }
  std::vector<Ace> aces;
  ParseEntries(kInheritedDefault, &aces);
  return aces;
}

}  // namespace

}  // namespace platform

using namespace platform;

// ---- SIDs ----

extern "C" BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                                DWORD s0, DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6,
                                                DWORD s7, PSID* pSid) {
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount == 0 || nSubAuthorityCount > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  SidBytes* s = static_cast<SidBytes*>(LocalAlloc(LPTR, kSidHeaderBytes + 4u * nSubAuthorityCount));
  if (!s) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  s->revision = 1;
  s->count = nSubAuthorityCount;
  memcpy(s->authority, pIdentifierAuthority->Value, 6);
  memcpy(s->sub, subs, 4u * nSubAuthorityCount);
  *pSid = s;
  return TRUE;
}

extern "C" PVOID WINAPI FreeSid(PSID pSid) {
  if (pSid) LocalFree(pSid);
  return nullptr;
}

extern "C" BOOL WINAPI IsValidSid(PSID pSid) { return ValidSid(pSid) ? TRUE : FALSE; }

extern "C" DWORD WINAPI GetLengthSid(PSID pSid) {
  return ValidSid(pSid) ? SidLength(static_cast<const SidBytes*>(pSid)) : 0;
}

extern "C" BOOL WINAPI EqualSid(PSID a, PSID b) {
  if (!ValidSid(a) || !ValidSid(b)) return FALSE;
  DWORD n = GetLengthSid(a);
  return n == GetLengthSid(b) && memcmp(a, b, n) == 0;
}

// ---- access lists and descriptors ----

extern "C" BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) {
  if (!pAcl || nAclLength < sizeof(ACL) || nAclLength > 0xFFFF || dwAclRevision != ACL_REVISION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pAcl = ACL{ACL_REVISION, 0, static_cast<WORD>(nAclLength), 0, 0};
  return TRUE;
}

extern "C" BOOL WINAPI AddAccessAllowedAceEx(PACL pAcl, DWORD, DWORD AceFlags, DWORD AccessMask, PSID pSid) {
  std::vector<Ace> aces;
  if (!pAcl || !ValidSid(pSid) || !ReadAcl(pAcl, &aces)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t used = sizeof(ACL);
  for (const Ace& a : aces) used += 8 + a.sid.size();
  DWORD sidBytes = GetLengthSid(pSid);
  if (used + 8 + sidBytes > pAcl->AclSize) {
    SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
    return FALSE;
  }
  BYTE* at = reinterpret_cast<BYTE*>(pAcl) + used;
  ACE_HEADER h{ACCESS_ALLOWED_ACE_TYPE, static_cast<BYTE>(AceFlags), static_cast<WORD>(8 + sidBytes)};
  memcpy(at, &h, sizeof h);
  memcpy(at + 4, &AccessMask, 4);
  memcpy(at + 8, pSid, sidBytes);
  pAcl->AceCount++;
  return TRUE;
}

extern "C" DWORD WINAPI SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries,
                                         PACL OldAcl, PACL* NewAcl) {
  if (!NewAcl || (cCountOfExplicitEntries && !pListOfExplicitEntries)) return ERROR_INVALID_PARAMETER;
  *NewAcl = nullptr;
  std::vector<Ace> aces;
  if (!ReadAcl(OldAcl, &aces)) return ERROR_INVALID_ACL;
  for (ULONG i = 0; i < cCountOfExplicitEntries; ++i) {
    const EXPLICIT_ACCESS_W& e = pListOfExplicitEntries[i];
    if (e.Trustee.TrusteeForm != TRUSTEE_IS_SID) return ERROR_NONE_MAPPED;
    PSID sid = reinterpret_cast<PSID>(e.Trustee.ptstrName);
    if (!ValidSid(sid)) return ERROR_INVALID_SID;
    std::vector<BYTE> sidBytes(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
    auto same = [&](const Ace& a) { return a.sid == sidBytes; };
    Ace entry;
    entry.flags = static_cast<BYTE>(e.grfInheritance & 0x1F);
    entry.mask = e.grfAccessPermissions;
    entry.sid = sidBytes;
    switch (e.grfAccessMode) {
      case SET_ACCESS:
        std::erase_if(aces, same);
        aces.push_back(entry);
        break;
      case GRANT_ACCESS:
        aces.push_back(entry);
        break;
      case DENY_ACCESS:
        entry.type = ACCESS_DENIED_ACE_TYPE;
        aces.insert(aces.begin(), entry);  // deny entries come first
        break;
      case REVOKE_ACCESS:
        std::erase_if(aces, same);
        break;
      case NOT_USED_ACCESS:
        break;
      default:
        return ERROR_INVALID_PARAMETER;
    }
  }
  *NewAcl = BuildAcl(aces);
  return *NewAcl ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

// ---- rights of open files ----

extern "C" DWORD WINAPI GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                                        PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                                        PSECURITY_DESCRIPTOR* ppSecurityDescriptor) {
  if (ObjectType != SE_FILE_OBJECT) return ERROR_INVALID_PARAMETER;
  // The list lives in the descriptor block: without it the caller could not free the list.
  if (!ppSecurityDescriptor || ((SecurityInfo & DACL_SECURITY_INFORMATION) && !ppDacl)) return ERROR_INVALID_PARAMETER;
  *ppSecurityDescriptor = nullptr;
  if (ppDacl) *ppDacl = nullptr;
  if (ppsidOwner) *ppsidOwner = nullptr;
  if (ppsidGroup) *ppsidGroup = nullptr;
  if (ppSacl) *ppSacl = nullptr;
  std::u16string object;
  if (!WindowsPathOfFileHandle(handle, &object)) return ERROR_INVALID_HANDLE;
  std::vector<Ace> aces = CurrentEntries(object);
  RecordSecurityCall(u"GetSecurityInfo", object, Utf8ToUtf16(FormatEntries(aces)));
  PACL acl = BuildAcl(aces);
  if (!acl) return ERROR_NOT_ENOUGH_MEMORY;
  *ppSecurityDescriptor = acl;
  if (ppDacl) *ppDacl = acl;
  return ERROR_SUCCESS;
}

extern "C" DWORD WINAPI SetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                                        PSID, PSID, PACL pDacl, PACL) {
  if (ObjectType != SE_FILE_OBJECT) return ERROR_INVALID_PARAMETER;
  std::u16string object;
  if (!WindowsPathOfFileHandle(handle, &object)) return ERROR_INVALID_HANDLE;
  if (!(SecurityInfo & DACL_SECURITY_INFORMATION)) return ERROR_SUCCESS;
  // A NULL list would open the object to everyone without limit: the record says so plainly.
  if (!pDacl) {
    RecordSecurityCall(u"SetSecurityInfo", object, u"D:NO_ACCESS_CONTROL");
    return ERROR_SUCCESS;
  }
  std::vector<Ace> aces;
  if (!ReadAcl(pDacl, &aces)) return ERROR_INVALID_ACL;
  std::string text = FormatEntries(aces);
  if (SecurityInfo & PROTECTED_DACL_SECURITY_INFORMATION) text.insert(2, "P");
  RecordSecurityCall(u"SetSecurityInfo", object, Utf8ToUtf16(text));
  return ERROR_SUCCESS;
}

// ---- who the caller is ----

extern "C" BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = CurrentUserName();
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!lpBuffer || *pcbBuffer < needed) {
    *pcbBuffer = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(lpBuffer, name.c_str(), needed * sizeof(WCHAR));
  *pcbBuffer = needed;
  return TRUE;
}

// The machine's name: PRINTHOST_COMPUTERNAME when it is a valid NetBIOS name (1 to 15 characters,
// no blank or punctuation the name cannot hold), else "KELVHOST"; upper case, as Windows keeps it.
extern "C" BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
  if (!nSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = u"KELVHOST";
  if (const char* env = getenv("PRINTHOST_COMPUTERNAME")) {
    std::u16string given = Utf8ToUtf16(env);
    bool ok = !given.empty() && given.size() <= MAX_COMPUTERNAME_LENGTH;
    for (char16_t c : given)
      if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')) ok = false;
    if (ok) name = given;
  }
  for (char16_t& c : name) c = UpperChar(c);
  DWORD length = static_cast<DWORD>(name.size());
  if (!lpBuffer || *nSize < length + 1) {
    *nSize = length + 1;
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  memcpy(lpBuffer, name.c_str(), (length + 1) * sizeof(WCHAR));
  *nSize = length;
  return TRUE;
}
