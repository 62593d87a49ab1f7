// Security descriptors written as text (security descriptor definition language), the form the
// driver uses to state the rights of what it creates.
#pragma once

#include "windef.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef PLATFORM_SECURITY_DESCRIPTOR_DEFINED
#define PLATFORM_SECURITY_DESCRIPTOR_DEFINED
typedef PVOID PSECURITY_DESCRIPTOR;
#endif

#define SDDL_REVISION_1 1

// Builds a descriptor from its text. *SecurityDescriptor receives a block that the caller frees
// with LocalFree; *SecurityDescriptorSize (when given) its size. FALSE with
// ERROR_INVALID_PARAMETER for a NULL argument, ERROR_UNKNOWN_REVISION for another revision and
// ERROR_INVALID_PARAMETER for text that is no descriptor (an unknown part, unbalanced brackets).
BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                                  DWORD StringSDRevision,
                                                                  PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                                  PULONG SecurityDescriptorSize);

#ifdef __cplusplus
}
#endif
