// Internal to the platform: the machine folder that stands for drive C: of the Windows machine,
// and the conversions between Windows paths and host paths.
#pragma once

#include <string>
#include <string_view>

#include "windows.h"

namespace platform {

// UTF-16 <-> UTF-8 for host file names and messages (unpaired surrogates become U+FFFD).
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Absolute host path of the machine folder: $PRINTHOST_MACHINE, else out/machine below the
// current directory. Read on every call so that tests can switch machines.
std::string MachineRoot();

// The process's current Windows directory, used for relative paths (default "C:\").
std::u16string CurrentWindowsDirectory();
void SetCurrentWindowsDirectory(std::u16string_view dir);

// Normalises a Windows path: '/' becomes '\', "\\?\" is dropped, "." and ".." are resolved, a
// relative path is taken from the current directory. Only drive C: exists; a path on another drive,
// a UNC path or one whose ".." would climb above C:\ is refused (false). The result is "C:\a\b".
bool NormaliseWindowsPath(std::u16string_view path, std::u16string* normalised);

// Maps a Windows path to the host path inside the machine folder. Existing components are matched
// case-insensitively, as NTFS does; components that do not exist keep the spelling given. Returns
// false when the path is refused by NormaliseWindowsPath.
bool MapWindowsPath(std::u16string_view path, std::string* host);
inline bool MapWindowsPath(LPCWSTR path, std::string* host) {
  return path != nullptr && MapWindowsPath(std::u16string_view(path), host);
}

// The Windows path of a host path inside the machine folder (false when it lies outside).
bool HostToWindowsPath(const std::string& host, std::u16string* windowsPath);

// Case-blind comparison of UTF-16 texts as Windows compares names (simple upper-casing).
WCHAR UpperChar(WCHAR c);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace platform
