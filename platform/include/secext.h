// Names of the calling user in the forms of a directory: GetUserNameExW.
#pragma once

#include "windef.h"
#include "winnt.h"

typedef enum {
  NameUnknown = 0,
  NameFullyQualifiedDN = 1,
  NameSamCompatible = 2,
  NameDisplay = 3,
  NameUniqueId = 6,
  NameCanonical = 7,
  NameUserPrincipal = 8,
  NameCanonicalEx = 9,
  NameServicePrincipal = 10,
  NameDnsDomain = 12,
  NameGivenName = 13,
  NameSurname = 14
} EXTENDED_NAME_FORMAT, *PEXTENDED_NAME_FORMAT;

#ifndef ERROR_NONE_MAPPED
#define ERROR_NONE_MAPPED 1332L
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The calling user's name in the asked form. This machine answers NameDnsDomain ("dns.domain\user")
// and NameSamCompatible ("DOMAIN\user", or "COMPUTER\user" off a domain) when it is a member of
// a domain; off a domain NameDnsDomain fails with ERROR_NONE_MAPPED, as on a workgroup machine.
// *nSize: characters of the buffer; on a short buffer FALSE with ERROR_MORE_DATA and the size
// needed with the end.
BOOLEAN WINAPI GetUserNameExW(EXTENDED_NAME_FORMAT NameFormat, LPWSTR lpNameBuffer, PULONG nSize);

#ifdef __cplusplus
}
#endif

#define GetUserNameEx GetUserNameExW
