// The operating-system version the platform reports: Windows 10 (10.0.19045) unless the host
// names another one in PRINTHOST_WINVER, as "major.minor.build", optionally followed by a blank
// and the service-pack text ("6.1.7601 Service Pack 1"). The variable is read on every call so
// that tests can switch versions; a value that does not parse is ignored.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "windows.h"

namespace {

struct Version {
  DWORD major = 10;
  DWORD minor = 0;
  DWORD build = 19045;
  std::string servicePack;  // szCSDVersion
  WORD servicePackMajor = 0;
  WORD servicePackMinor = 0;
};

bool ParseNumber(const char*& p, DWORD* out) {
  if (*p < '0' || *p > '9') return false;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<unsigned>(*p - '0');
    if (v > 0xFFFF) return false;
    ++p;
  }
  *out = static_cast<DWORD>(v);
  return true;
}

Version CurrentVersion() {
  Version v;
  const char* env = getenv("PRINTHOST_WINVER");
  if (!env || !*env) return v;
  Version parsed;
  const char* p = env;
  if (!ParseNumber(p, &parsed.major) || *p++ != '.' || !ParseNumber(p, &parsed.minor)) return v;
  parsed.build = 0;
  if (*p == '.') {
    ++p;
    if (!ParseNumber(p, &parsed.build) || parsed.build > 0x7FFF) return v;
  }
  if (*p == ' ') {
    parsed.servicePack.assign(p + 1, strnlen(p + 1, 127));
    static const char kServicePack[] = "Service Pack ";
    if (parsed.servicePack.compare(0, sizeof kServicePack - 1, kServicePack) == 0) {
      const char* n = parsed.servicePack.c_str() + sizeof kServicePack - 1;
      DWORD sp = 0;
      if (ParseNumber(n, &sp)) parsed.servicePackMajor = static_cast<WORD>(sp);
    }
  } else if (*p) {
    return v;
  }
  if (parsed.major > 0xFF || parsed.minor > 0xFF) return v;
  return parsed;
}

// The fields the plain and the EX records share; `Record` is one of the four version records.
template <typename Record>
void FillCommon(Record* info, const Version& v) {
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  for (size_t i = 0; i < v.servicePack.size() && i < 127; ++i)
    info->szCSDVersion[i] = static_cast<unsigned char>(v.servicePack[i]);
}

template <typename Ex>
void FillEx(Ex* info, const Version& v) {
  info->wServicePackMajor = v.servicePackMajor;
  info->wServicePackMinor = v.servicePackMinor;
  info->wSuiteMask = VER_SUITE_SINGLEUSERTS;
  info->wProductType = VER_NT_WORKSTATION;
  info->wReserved = 0;
}

template <typename Plain, typename Ex>
BOOL Fill(Plain* info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(Plain) && size != sizeof(Ex)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Version v = CurrentVersion();
  FillCommon(info, v);
  if (size == sizeof(Ex)) FillEx(reinterpret_cast<Ex*>(info), v);
  return TRUE;
}

}  // namespace

extern "C" DWORD WINAPI GetVersion(void) {
  Version v = CurrentVersion();
  return (v.major & 0xFF) | ((v.minor & 0xFF) << 8) | ((v.build & 0x7FFF) << 16);
}

extern "C" BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
  return Fill<OSVERSIONINFOW, OSVERSIONINFOEXW>(lpVersionInformation);
}

extern "C" BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  return Fill<OSVERSIONINFOA, OSVERSIONINFOEXA>(lpVersionInformation);
}
