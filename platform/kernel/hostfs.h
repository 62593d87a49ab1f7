// Internal to the platform: acting on host files inside the machine folder. Shared by the file,
// folder, profile and registry calls.
//
// Every Windows path goes through ResolvePath before anything touches the host: it maps the path
// into the machine folder (kernel/machine.h) and then checks with realpath that what it names,
// after every symbolic link has been followed, still lies inside the machine folder. A link in the
// machine folder that points outside it is refused with ERROR_ACCESS_DENIED, so it cannot be used
// to read or write host files (printhost must therefore copy files into the machine, not link
// them). OpenInMachine then opens with openat2(RESOLVE_BENEATH) below the machine folder, so a
// link planted between the check and the open cannot lead outside either.
//
// Errors of refused paths: a path with a character Windows does not allow in names (< > " | ? *
// or a ':' after the drive) fails with ERROR_INVALID_NAME; a path that the machine cannot hold (a
// drive other than C:, a UNC path, ".." above C:\) fails with ERROR_PATH_NOT_FOUND, as a missing
// drive or share does on Windows; a path that escapes through a link fails with
// ERROR_ACCESS_DENIED.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <string>
#include <string_view>

#include "windows.h"

namespace platform {

// Creates the machine folder and the folders every Windows machine has (C:\Windows,
// C:\Windows\System32, C:\Windows\Temp, C:\ProgramData, the user's profile with AppData\Roaming,
// AppData\Local and Documents), once per machine folder and user in this process.
void EnsureMachineFolders();

// The user of this machine: $PRINTHOST_USER, or "user" when unset or not usable as a folder name.
std::u16string CurrentUserName();

// Absolute host path of the machine folder with every link resolved (it exists after the call).
std::string RealMachineRoot();

enum class PathUse {
  kTarget,  // the object the path names, links followed: open, stat, list, change attributes
  kEntry,   // the directory entry itself: delete, rename, create or remove a folder
};

// Resolves a Windows path to a host path that is safe to act on. Returns ERROR_SUCCESS, or the
// Windows error of the refusal (see above). For kTarget, a path whose last component does not exist
// resolves to its (resolved) folder plus the name; a missing folder fails with
// ERROR_PATH_NOT_FOUND. For kEntry only the folder is resolved.
DWORD ResolvePath(std::u16string_view windowsPath, PathUse use, std::string* host);

// True when a real (link-free) host path lies inside the machine folder.
bool IsInsideMachine(const std::string& realPath);

// The Windows error for `err` (an errno value) after an operation on `host`. ENOENT becomes
// ERROR_FILE_NOT_FOUND when the folder of `host` exists and ERROR_PATH_NOT_FOUND when it does not.
DWORD ErrorFromErrno(int err, const std::string& host);

// open(2) of a resolved host path, confined to the machine folder. -1 with errno on failure
// (EXDEV or ELOOP when a link would lead outside).
int OpenInMachine(const std::string& host, int flags, mode_t mode = 0);

// Times: FILETIME counts 100 ns from 1601-01-01 UTC.
FILETIME FileTimeFromTimespec(const timespec& ts);
timespec TimespecFromFileTime(const FILETIME& ft);
FILETIME FileTimeNow();

// Windows attributes of a host file or folder. READONLY is the owner's write bit; HIDDEN, SYSTEM,
// ARCHIVE, NORMAL, TEMPORARY, OFFLINE and NOT_CONTENT_INDEXED are kept in an extended attribute
// (a file without one reads as ARCHIVE, like a new Windows file). `fd` may be -1.
DWORD FileAttributesOf(const std::string& host, int fd, const struct stat& st);
// Stores attributes (the READONLY bit through the mode of files). False with a Windows error.
bool StoreFileAttributes(const std::string& host, int fd, const struct stat& st, DWORD attributes, DWORD* error);

// Replaces `host` with `bytes` through a temporary file in the same folder and a rename, so that
// readers see the old or the new file whole. `mode` is the new file's permission bits.
bool ReplaceFileContents(const std::string& host, const std::string& bytes, mode_t mode, DWORD* error);

// Reads a whole host file opened from a resolved path, at most `limit` bytes.
bool ReadWholeFile(const std::string& host, std::string* bytes, struct stat* st, DWORD* error,
                   size_t limit = size_t(1) << 30);

// The Windows buffer rule of the folder calls: copies `text` and its terminator when the buffer
// holds both and returns the length; otherwise leaves the buffer and returns the size needed with
// the terminator.
template <class C>
DWORD CopyOutPath(const std::basic_string<C>& text, C* buffer, DWORD size) {
  DWORD len = static_cast<DWORD>(text.size());
  if (!buffer || size <= len) return len + 1;
  for (DWORD i = 0; i < len; ++i) buffer[i] = text[i];
  buffer[len] = 0;
  return len;
}

}  // namespace platform
