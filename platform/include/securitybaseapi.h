// Security identifiers and access lists, and who the caller is. The machine keeps no real access
// control: the platform records every call that sets or reads the rights of an object
// (advapi/security.h) and answers later reads from what was recorded.
#pragma once

#include "windef.h"

typedef PVOID PSID;
#ifndef PLATFORM_SECURITY_DESCRIPTOR_DEFINED
#define PLATFORM_SECURITY_DESCRIPTOR_DEFINED
typedef PVOID PSECURITY_DESCRIPTOR;
#endif
typedef DWORD ACCESS_MASK;
typedef DWORD SECURITY_INFORMATION;

typedef struct _SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;

// Authorities and relative ids of the well-known accounts the driver names.
#define SECURITY_WORLD_SID_AUTHORITY {0, 0, 0, 0, 0, 1}
#define SECURITY_NT_AUTHORITY        {0, 0, 0, 0, 0, 5}
#define SECURITY_WORLD_RID           0x00000000L
#define SECURITY_LOCAL_SYSTEM_RID    0x00000012L
#define SECURITY_BUILTIN_DOMAIN_RID  0x00000020L
#define DOMAIN_ALIAS_RID_ADMINS      0x00000220L
#define DOMAIN_ALIAS_RID_USERS       0x00000221L

#define SID_MAX_SUB_AUTHORITIES 15

// An access list: this header, then AceCount entries of AceSize bytes each.
typedef struct _ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
} ACL, *PACL;

#define ACL_REVISION 2

typedef struct _ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
} ACE_HEADER, *PACE_HEADER;

// An allow or deny entry: the header, the rights, then the SID from SidStart on.
typedef struct _ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
} ACCESS_ALLOWED_ACE, *PACCESS_ALLOWED_ACE;
typedef ACCESS_ALLOWED_ACE ACCESS_DENIED_ACE;

#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE  0x1

// AceFlags.
#define OBJECT_INHERIT_ACE       0x01
#define CONTAINER_INHERIT_ACE    0x02
#define NO_PROPAGATE_INHERIT_ACE 0x04
#define INHERIT_ONLY_ACE         0x08
#define INHERITED_ACE            0x10

// SECURITY_INFORMATION bits.
#define OWNER_SECURITY_INFORMATION          0x00000001L
#define GROUP_SECURITY_INFORMATION          0x00000002L
#define DACL_SECURITY_INFORMATION           0x00000004L
#define SACL_SECURITY_INFORMATION           0x00000008L
#define PROTECTED_DACL_SECURITY_INFORMATION 0x80000000L

#ifdef __cplusplus
static_assert(sizeof(ACL) == 8 && sizeof(ACE_HEADER) == 4 && sizeof(ACCESS_ALLOWED_ACE) == 12);
#endif

#ifdef __cplusplus
extern "C" {
#endif

// SIDs from AllocateAndInitializeSid are freed with FreeSid (which returns NULL).
BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                     DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                     DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                     DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid);
PVOID WINAPI FreeSid(PSID pSid);
BOOL WINAPI IsValidSid(PSID pSid);
DWORD WINAPI GetLengthSid(PSID pSid);
BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2);

BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision);
BOOL WINAPI AddAccessAllowedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask, PSID pSid);

// The calling user's logon name and the machine's name; on a short buffer FALSE with
// ERROR_INSUFFICIENT_BUFFER (GetUserNameW) or ERROR_BUFFER_OVERFLOW (GetComputerNameW) and the size
// needed in *pcbBuffer / *nSize (with the end for the user name, without it for the computer name).
BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);

#ifdef __cplusplus
}
#endif

#define GetUserName     GetUserNameW
#define GetComputerName GetComputerNameW
#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

// Errors of the security calls.
#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#ifndef ERROR_NONE_MAPPED
#define ERROR_NONE_MAPPED 1332L
#endif
#ifndef ERROR_INVALID_ACL
#define ERROR_INVALID_ACL 1336L
#endif
#ifndef ERROR_INVALID_SID
#define ERROR_INVALID_SID 1337L
#endif
#ifndef ERROR_INVALID_SECURITY_DESCR
#define ERROR_INVALID_SECURITY_DESCR 1338L
#endif
#ifndef ERROR_ALLOTTED_SPACE_EXCEEDED
#define ERROR_ALLOTTED_SPACE_EXCEEDED 1344L
#endif
