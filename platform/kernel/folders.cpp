// Folders of the machine: the known system and shell folders, creating and removing folders, and the
// process's current directory.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "advapi/security.h"
#include "kernel/ansi.h"
#include "kernel/hostfs.h"
#include "kernel/machine.h"
#include "shlobj.h"

using namespace platform;

namespace {

const std::u16string kWindowsFolder = u"C:\\Windows";
const std::u16string kSystemFolder = u"C:\\Windows\\System32";

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The ANSI form of a folder call: the same buffer rule, counted in bytes of code page 1252.
UINT CopyOutAnsi(const std::u16string& text, LPSTR buffer, UINT size) {
  return CopyOutPath(WideToAnsi(text), buffer, size);
}

// The Windows path of a shell folder, or empty for a CSIDL we do not know.
std::u16string ShellFolder(int folder) {
  std::u16string profile = u"C:\\Users\\" + CurrentUserName();
  switch (folder) {
    case CSIDL_PERSONAL: return profile + u"\\Documents";
    case CSIDL_APPDATA: return profile + u"\\AppData\\Roaming";
    case CSIDL_LOCAL_APPDATA: return profile + u"\\AppData\\Local";
    case CSIDL_COMMON_APPDATA: return u"C:\\ProgramData";
    case CSIDL_WINDOWS: return kWindowsFolder;
    case CSIDL_SYSTEM: return kSystemFolder;
    case CSIDL_PROFILE: return profile;
    default: return std::u16string();
  }
}

bool IsFolder(const std::u16string& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates every missing folder of `path`, outermost first.
bool CreateFolders(const std::u16string& path) {
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == u'\\') {
      std::u16string part = path.substr(0, i);
      if (!IsFolder(part) && !CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    }
  }
  return true;
}

HRESULT FolderPath(int csidl, std::u16string* out) {
  int folder = csidl & ~CSIDL_FLAG_MASK;
  std::u16string path = ShellFolder(folder);
  if (path.empty()) return E_INVALIDARG;
  EnsureMachineFolders();
  if (csidl & CSIDL_FLAG_CREATE) {
    if (!CreateFolders(path)) return E_FAIL;
  } else if (!(csidl & CSIDL_FLAG_DONT_VERIFY) && !IsFolder(path)) {
    return E_FAIL;
  }
  *out = path;
  return S_OK;
}

}  // namespace

extern "C" UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) { return CopyOutPath(kWindowsFolder, lpBuffer, uSize); }
extern "C" UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) { return CopyOutAnsi(kWindowsFolder, lpBuffer, uSize); }
extern "C" UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) { return CopyOutPath(kSystemFolder, lpBuffer, uSize); }
extern "C" UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) { return CopyOutAnsi(kSystemFolder, lpBuffer, uSize); }

extern "C" DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  // The machine's temporary folder, not the user's: one place that every process of the machine
  // shares, as the driver's own temporary files expect.
  return CopyOutPath(std::u16string(u"C:\\Windows\\Temp\\"), lpBuffer, nBufferLength);
}

extern "C" DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  return CopyOutPath(CurrentWindowsDirectory(), lpBuffer, nBufferLength);
}

extern "C" BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
  if (!lpPathName || !*lpPathName) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string norm;
  if (!NormaliseWindowsPath(lpPathName, &norm)) return Fail(ERROR_PATH_NOT_FOUND);
  std::string host;
  DWORD err = ResolvePath(norm, PathUse::kTarget, &host);
  if (err != ERROR_SUCCESS) return Fail(err);
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno, host));
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  SetCurrentWindowsDirectory(norm);
  return TRUE;
}

extern "C" BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  if (!lpPathName) return Fail(ERROR_PATH_NOT_FOUND);
  // The machine keeps no access lists: a descriptor given is checked and recorded (advapi/security.h).
  std::u16string descriptor;
  const bool hasDescriptor = lpSecurityAttributes != nullptr && lpSecurityAttributes->lpSecurityDescriptor != nullptr;
  if (hasDescriptor && !SecurityDescriptorText(lpSecurityAttributes->lpSecurityDescriptor, &descriptor))
    return Fail(ERROR_INVALID_SECURITY_DESCR);
  std::string host;
  DWORD err = ResolvePath(lpPathName, PathUse::kEntry, &host);
  if (err != ERROR_SUCCESS) return Fail(err);
  struct stat st;
  if (lstat(host.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
  if (mkdir(host.c_str(), 0777) != 0) {
    int e = errno;
    DWORD mapped = ErrorFromErrno(e, host);
    if (e == EEXIST) mapped = ERROR_ALREADY_EXISTS;
    else if (mapped == ERROR_FILE_NOT_FOUND) mapped = ERROR_PATH_NOT_FOUND;
    return Fail(mapped);
  }
  if (hasDescriptor) RecordSecurityCall(u"CreateDirectoryW", lpPathName, descriptor);
  return TRUE;
}

extern "C" BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  std::u16string name;
  if (!AnsiArgument(lpPathName, &name)) return Fail(ERROR_PATH_NOT_FOUND);
  return CreateDirectoryW(name.c_str(), lpSecurityAttributes);
}

extern "C" BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  if (!lpPathName) return Fail(ERROR_PATH_NOT_FOUND);
  std::string host;
  DWORD err = ResolvePath(lpPathName, PathUse::kEntry, &host);
  if (err != ERROR_SUCCESS) return Fail(err);
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno, host));
  if (S_ISLNK(st.st_mode)) {
    // A link to a folder goes like a junction: the link, never what it leads to.
    struct stat target;
    if (stat(host.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return Fail(ERROR_DIRECTORY);
    return unlink(host.c_str()) == 0 ? TRUE : Fail(ErrorFromErrno(errno, host));
  }
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  // The process holds its current directory open on Windows, so that folder cannot go.
  std::u16string norm;
  if (NormaliseWindowsPath(lpPathName, &norm) && EqualsNoCase(norm, CurrentWindowsDirectory()))
    return Fail(ERROR_SHARING_VIOLATION);
  if (rmdir(host.c_str()) != 0) {
    int e = errno;
    return Fail(e == ENOTEMPTY || e == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(e, host));
  }
  return TRUE;
}

extern "C" HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  pszPath[0] = 0;
  std::u16string path;
  HRESULT hr = FolderPath(csidl, &path);
  if (hr != S_OK) return hr;
  if (path.size() >= MAX_PATH) return E_FAIL;
  for (size_t i = 0; i <= path.size(); ++i) pszPath[i] = path.c_str()[i];
  return S_OK;
}

extern "C" HRESULT WINAPI SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  WCHAR wide[MAX_PATH];
  HRESULT hr = SHGetFolderPathW(hwnd, csidl, hToken, dwFlags, wide);
  pszPath[0] = 0;
  if (hr != S_OK) return hr;
  std::string ansi = WideToAnsi(wide);
  if (ansi.size() >= MAX_PATH) return E_FAIL;
  for (size_t i = 0; i <= ansi.size(); ++i) pszPath[i] = ansi.c_str()[i];
  return S_OK;
}

extern "C" BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate) {
  return SHGetFolderPathW(hwnd, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT, pszPath) == S_OK;
}

extern "C" BOOL WINAPI SHGetSpecialFolderPathA(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate) {
  return SHGetFolderPathA(hwnd, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT, pszPath) == S_OK;
}
