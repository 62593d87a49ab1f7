// Windows Sockets 1.1, as far as the driver asks its own machine for its name and address:
// WSAStartup/WSACleanup, gethostname, gethostbyname and inet_ntoa. This machine answers locally:
// its host name is the computer name in lower case, and the host's address is PRINTHOST_IPADDRESS
// (a dotted IPv4 address) or 127.0.0.1; other names are not found.
#pragma once

#include "windef.h"
#include "winnt.h"

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN  128

typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

struct in_addr {
  union {
    struct {
      UCHAR s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    ULONG S_addr;
  } S_un;
};
#define s_addr S_un.S_addr

struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};
#define h_addr h_addr_list[0]

#define AF_INET            2
#define SOCKET_ERROR       (-1)
#define WSAVERNOTSUPPORTED 10092L
#define WSANOTINITIALISED  10093L
#define WSAHOST_NOT_FOUND  11001L
#define WSAEFAULT          10014L

#ifdef __cplusplus
extern "C" {
#endif

// Versions 1.0 to 2.2 are taken; *lpWSAData reports the version agreed (at most the one asked).
int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WINAPI WSACleanup(void);
int WINAPI WSAGetLastError(void);
// The answer lives in storage of the calling thread until its next call.
struct hostent* WINAPI gethostbyname(const char* name);
char* WINAPI inet_ntoa(struct in_addr in);

#ifdef __cplusplus
}
// The C library of this machine declares a gethostname of its own (unistd.h, with a size_t
// length); the Windows one has C++ linkage here, so that a file that sees both (the platform's
// tests) takes each by its argument types.
int WINAPI gethostname(char* name, int namelen);
#else
int WINAPI gethostname(char* name, int namelen);
#endif
