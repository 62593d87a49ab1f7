// The driver's machine-wide data folder, made again when it is missing (data_folder.h).
#include "model/data_folder.h"

#include <sddl.h>
#include <shlobj.h>

#include "model/settings_file.h"

namespace {

// The folder's path with room for the subfolder.
const int kFolderPathCch = MAX_PATH;

// Creates one folder with the rights given as descriptor text.
BOOL CreateFolderWithRights(LPCWSTR path, LPCWSTR rights) {
  PSECURITY_DESCRIPTOR descriptor = NULL;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(rights, SDDL_REVISION_1, &descriptor, NULL))
    return FALSE;
  SECURITY_ATTRIBUTES attributes;
  attributes.nLength = sizeof(attributes);
  attributes.lpSecurityDescriptor = descriptor;
  attributes.bInheritHandle = FALSE;
  BOOL created = CreateDirectoryW(path, &attributes);
  DWORD error = GetLastError();
  LocalFree(descriptor);
  SetLastError(error);
  return created;
}

// TRUE when path names a real folder; FALSE with the last error set otherwise (the error of the
// lookup for a missing one).
BOOL IsRealFolder(LPCWSTR path) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
  // A link could lead the driver's files anywhere another user chose.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL CreateDriverDataFolder(void) {
  WCHAR path[kFolderPathCch];
  path[0] = 0;
  if (FAILED(SHGetFolderPathW(NULL, CSIDL_COMMON_APPDATA | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT,
                              path)) ||
      path[0] == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  int length = lstrlenW(path);
  const int subfolderLength = lstrlenW(DRIVER_DATA_SUBFOLDER);
  if (length + subfolderLength + 1 > kFolderPathCch) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  // The common folder is the system's: it must be there, and is never made here.
  if (!IsRealFolder(path)) return FALSE;

  // Each folder of the subfolder, from the top down: "\Zurdata", "\Drv", then the driver's own.
  int i = 0;
  while (i < subfolderLength) {
    int end = i + 1;
    while (end < subfolderLength && DRIVER_DATA_SUBFOLDER[end] != TEXT('\\')) end++;
    for (int k = i; k < end; k++) path[length++] = DRIVER_DATA_SUBFOLDER[k];
    path[length] = 0;
    const BOOL last = end == subfolderLength;
    if (!IsRealFolder(path)) {
      DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return FALSE;
      // CreateDirectoryW never goes through a name that is already there, a link included; one
      // that another process made in between is checked like any existing one.
      if (!CreateFolderWithRights(path, last ? DRIVER_DATA_FOLDER_RIGHTS : DRIVER_PARENT_FOLDER_RIGHTS) &&
          (GetLastError() != ERROR_ALREADY_EXISTS || !IsRealFolder(path)))
        return FALSE;
    }
    i = end;
  }
  return TRUE;
}
