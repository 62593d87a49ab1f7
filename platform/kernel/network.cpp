// Windows Sockets 1.1 and NetBIOS of this machine, answered locally (winsock.h, nb30.h).
#include <nb30.h>
#include <windows.h>
#include <winsock.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

thread_local int t_lastError = 0;
int g_started = 0;  // WSAStartup calls not yet ended by WSACleanup

// The host's address: PRINTHOST_IPADDRESS when it is a dotted IPv4 address, else 127.0.0.1.
bool HostAddress(UCHAR out[4]) {
  const UCHAR loopback[4] = {127, 0, 0, 1};
  memcpy(out, loopback, 4);
  const char* env = getenv("PRINTHOST_IPADDRESS");
  if (env == nullptr) return true;
  unsigned parts[4];
  char tail = 0;
  if (sscanf(env, "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4) return true;
  for (unsigned p : parts)
    if (p > 255) return true;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<UCHAR>(parts[i]);
  return true;
}

std::string HostName() {
  WCHAR name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
  std::string out;
  if (!GetComputerNameW(name, &n)) return "kelvhost";
  for (DWORD i = 0; i < n; ++i) {
    const char c = static_cast<char>(name[i]);
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

bool SameName(const char* a, const std::string& b) {
  if (strlen(a) != b.size()) return false;
  for (size_t i = 0; i < b.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// The adapter's address from PRINTHOST_MACADDRESS (12 hexadecimal digits, ':' or '-' between
// pairs allowed); false when there is none.
bool AdapterAddress(UCHAR out[6]) {
  const char* env = getenv("PRINTHOST_MACADDRESS");
  if (env == nullptr) return false;
  std::string digits;
  for (const char* p = env; *p; ++p) {
    if (*p == ':' || *p == '-') continue;
    const char c = *p;
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    digits.push_back(c);
  }
  if (digits.size() != 12) return false;
  for (int i = 0; i < 6; ++i) out[i] = static_cast<UCHAR>(strtoul(digits.substr(i * 2, 2).c_str(), nullptr, 16));
  return true;
}

constexpr UCHAR kLana = 0;

}  // namespace

extern "C" int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  if (lpWSAData == nullptr) return WSAEFAULT;
  const BYTE major = LOBYTE(wVersionRequested), minor = HIBYTE(wVersionRequested);
  if (major < 1) return WSAVERNOTSUPPORTED;
  memset(lpWSAData, 0, sizeof(*lpWSAData));
  // The version agreed is the one asked, up to 2.2.
  lpWSAData->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : wVersionRequested;
  lpWSAData->wHighVersion = MAKEWORD(2, 2);
  strcpy(lpWSAData->szDescription, "WinSock 2.0");
  strcpy(lpWSAData->szSystemStatus, "Running");
  ++g_started;
  return 0;
}

extern "C" int WINAPI WSACleanup(void) {
  if (g_started == 0) {
    t_lastError = WSANOTINITIALISED;
    return SOCKET_ERROR;
  }
  --g_started;
  return 0;
}

extern "C" int WINAPI WSAGetLastError(void) { return t_lastError; }

int WINAPI gethostname(char* name, int namelen) {
  if (g_started == 0) {
    t_lastError = WSANOTINITIALISED;
    return SOCKET_ERROR;
  }
  const std::string host = HostName();
  if (name == nullptr || namelen <= static_cast<int>(host.size())) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  memcpy(name, host.c_str(), host.size() + 1);
  return 0;
}

extern "C" struct hostent* WINAPI gethostbyname(const char* name) {
  thread_local hostent entry;
  thread_local char hostName[64];
  thread_local char address[4];
  thread_local char* addresses[2];
  thread_local char* aliases[1];
  if (g_started == 0) {
    t_lastError = WSANOTINITIALISED;
    return nullptr;
  }
  const std::string host = HostName();
  if (name == nullptr || !(SameName(name, host) || SameName(name, "localhost"))) {
    t_lastError = WSAHOST_NOT_FOUND;
    return nullptr;
  }
  UCHAR bytes[4];
  HostAddress(bytes);
  memcpy(address, bytes, 4);
  strncpy(hostName, host.c_str(), sizeof hostName - 1);
  addresses[0] = address;
  addresses[1] = nullptr;
  aliases[0] = nullptr;
  entry.h_name = hostName;
  entry.h_aliases = aliases;
  entry.h_addrtype = AF_INET;
  entry.h_length = 4;
  entry.h_addr_list = addresses;
  return &entry;
}

extern "C" char* WINAPI inet_ntoa(struct in_addr in) {
  thread_local char text[16];
  const UCHAR* b = reinterpret_cast<const UCHAR*>(&in.S_un.S_addr);
  snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

extern "C" UCHAR WINAPI Netbios(PNCB pncb) {
  if (pncb == nullptr) return NRC_ILLCMD;
  UCHAR mac[6];
  const bool adapter = AdapterAddress(mac);
  UCHAR rc = NRC_GOODRET;
  switch (pncb->ncb_command) {
    case NCBENUM: {
      if (pncb->ncb_buffer == nullptr || pncb->ncb_length < 2) {
        rc = NRC_BUFLEN;
        break;
      }
      LANA_ENUM lanas{};
      lanas.length = adapter ? 1 : 0;
      lanas.lana[0] = kLana;
      memcpy(pncb->ncb_buffer, &lanas, pncb->ncb_length < sizeof lanas ? pncb->ncb_length : sizeof lanas);
      break;
    }
    case NCBRESET: rc = adapter && pncb->ncb_lana_num == kLana ? NRC_GOODRET : NRC_BRIDGE; break;
    case NCBASTAT: {
      if (!adapter || pncb->ncb_lana_num != kLana) {
        rc = NRC_BRIDGE;
        break;
      }
      if (pncb->ncb_buffer == nullptr || pncb->ncb_length < sizeof(ADAPTER_STATUS)) {
        rc = NRC_BUFLEN;
        break;
      }
      ADAPTER_STATUS status{};
      memcpy(status.adapter_address, mac, 6);
      status.adapter_type = 0xFE;  // Ethernet
      memcpy(pncb->ncb_buffer, &status, sizeof status);
      break;
    }
    default: rc = NRC_ILLCMD; break;
  }
  pncb->ncb_retcode = rc;
  pncb->ncb_cmd_cplt = rc;
  return rc;
}
