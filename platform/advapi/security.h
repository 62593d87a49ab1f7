// Internal to the platform: the security descriptors the driver builds, and the record of the
// calls that set rights on what the driver creates.
//
// The machine keeps no access lists of its own: a descriptor is kept as its text, and each call
// that applies one (today CreateDirectoryW with security attributes) appends a line to the text
// file C:\Windows\System32\config\SecurityCalls.log of the machine folder, UTF-8, one record per
// line ended by LF, fields separated by TAB:
//   1  "SC1", the format of the line
//   2  the call, for example "CreateDirectoryW"
//   3  the Windows path it applied to, normalised ("C:\ProgramData\...")
//   4  the descriptor's text
// Paths and descriptor texts hold no TAB, CR or LF (the calls refuse such descriptors, and
// Windows paths cannot hold them). Writers append a whole line under an exclusive flock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "windows.h"

namespace platform {

struct SecurityCallRecord {
  std::u16string call;
  std::u16string path;
  std::u16string descriptor;
};

// The text of a descriptor made by ConvertStringSecurityDescriptorToSecurityDescriptorW; false
// for anything else.
bool SecurityDescriptorText(const void* descriptor, std::u16string* text);

// Appends one record; false when the log cannot be written.
bool RecordSecurityCall(std::u16string_view call, std::u16string_view windowsPath, std::u16string_view descriptor);

// Every record of the machine's log, oldest first (empty when there is none).
std::vector<SecurityCallRecord> ReadSecurityCalls();

}  // namespace platform
