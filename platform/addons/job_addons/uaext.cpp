// KVUAEXT.DLL, the user-authentication stand-in (job_addons.h). A user and password are checked
// against the PBKDF2-SHA256 hashes of the account file; a checked user's tag carries the kind,
// the domain and the user and a proof made from the account's hash (HMAC-SHA256), never the
// password. Every text of the tag is hexadecimal, so it stays inside any quoted PJL value.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "addon_files.h"
#include "job_addons.h"

namespace {

using job_addons::FileBesideLibrary;
using job_addons::ProfileText;

const char16_t kAccounts[] = u"KVUAEXT.INI";
// Each credential text is at most 63 bytes, as the printer's fields take them.
constexpr size_t kCredentialMax = 63;
constexpr unsigned kMinIterations = 1000;
constexpr unsigned kMaxIterations = 10000000;

std::string Hex(const unsigned char* bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}
std::string Hex(const std::string& s) { return Hex(reinterpret_cast<const unsigned char*>(s.data()), s.size()); }

bool FromHex(const std::string& hex, std::vector<unsigned char>* out) {
  if (hex.empty() || hex.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    char pair[3] = {hex[i], hex[i + 1], 0};
    char* end = nullptr;
    const long v = strtol(pair, &end, 16);
    if (*end) return false;
    out->push_back(static_cast<unsigned char>(v));
  }
  return true;
}

bool Bounded(LPCSTR text) { return text && strnlen(text, kCredentialMax + 1) <= kCredentialMax; }

// The account's stored hash when the password matches it.
bool Check(const std::string& account, LPCSTR password, std::vector<unsigned char>* hash) {
  const std::u16string file = FileBesideLibrary(kAccounts);
  const std::u16string key(account.begin(), account.end());
  std::u16string entry = ProfileText(file, u"Accounts", key.c_str());
  const std::string e(entry.begin(), entry.end());
  // pbkdf2-sha256:ITERATIONS:SALT:HASH
  const std::string scheme = "pbkdf2-sha256:";
  if (e.compare(0, scheme.size(), scheme) != 0) return false;
  const size_t a = scheme.size(), b = e.find(':', a), c = b == std::string::npos ? b : e.find(':', b + 1);
  if (b == std::string::npos || c == std::string::npos) return false;
  const unsigned long iterations = strtoul(e.substr(a, b - a).c_str(), nullptr, 10);
  std::vector<unsigned char> salt, stored;
  if (iterations < kMinIterations || iterations > kMaxIterations || !FromHex(e.substr(b + 1, c - b - 1), &salt) ||
      !FromHex(e.substr(c + 1), &stored) || stored.size() != 32)
    return false;
  unsigned char derived[32];
  const bool made = PKCS5_PBKDF2_HMAC(password, static_cast<int>(strlen(password)), salt.data(),
                                      static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                                      sizeof derived, derived) == 1;
  const bool same = made && CRYPTO_memcmp(derived, stored.data(), sizeof derived) == 0;
  OPENSSL_cleanse(derived, sizeof derived);
  if (same) *hash = stored;
  return same;
}

LPSTR Copy(const std::string& text) {
  LPSTR out = static_cast<LPSTR>(malloc(text.size() + 1));
  if (out) memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

bool AccountFileThere() {
  const std::u16string file = FileBesideLibrary(kAccounts);
  WCHAR names[64];
  return !file.empty() && GetPrivateProfileSectionNamesW(names, 64, file.c_str()) > 0;
}

}  // namespace

JOB_ADDON_API int WINAPI AUTH_packAndEncrypt(LPCSTR user, LPCSTR password, LPCSTR domain, int kind, int flag,
                                             LPSTR* out) {
  if (!out) return KVUA_BAD_ARGUMENTS;
  *out = nullptr;
  if (!Bounded(user) || !Bounded(password) || !Bounded(domain) || (kind != 1 && kind != 2)) return KVUA_BAD_ARGUMENTS;
  // The Windows logon of a domain member: the domain's own check stands.
  if (kind == 1 && flag == 1) {
    *out = Copy("KVUA1;LOGON");
    return *out ? KVUA_PACKED : KVUA_BAD_ARGUMENTS;
  }
  if (kind == 2 && (*user == 0 || strcmp(user, "guest") == 0) && *password == 0) {
    *out = Copy("KVUA1;GUEST");
    return *out ? KVUA_PACKED_GUEST : KVUA_BAD_ARGUMENTS;
  }
  if (!AccountFileThere()) return KVUA_NO_ACCOUNTS;
  const std::string account = *domain ? std::string(domain) + "\\" + user : std::string(user);
  std::vector<unsigned char> hash;
  if (*user == 0 || !Check(account, password, &hash)) return KVUA_REFUSED;
  unsigned char proof[32];
  unsigned int proofBytes = 0;
  HMAC(EVP_sha256(), hash.data(), static_cast<int>(hash.size()), reinterpret_cast<const unsigned char*>(account.data()),
       account.size(), proof, &proofBytes);
  *out = Copy("KVUA1;" + std::to_string(kind) + ";" + Hex(domain) + ";" + Hex(user) + ";" + Hex(proof, proofBytes));
  return *out ? KVUA_PACKED : KVUA_BAD_ARGUMENTS;
}

JOB_ADDON_API void WINAPI AUTH_freeBuffer(LPSTR* out) {
  if (!out) return;
  free(*out);
  *out = nullptr;
}
