// Host files inside the machine folder: path resolution that cannot leave the machine, attributes,
// times and whole-file replacement.
#include "kernel/hostfs.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "kernel/machine.h"

namespace platform {

namespace {

// Name of the extended attribute that holds the Windows attribute bits a host file cannot show.
constexpr const char* kAttributeName = "user.printhost.attributes";
constexpr DWORD kStoredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// 1601-01-01 to 1970-01-01 in seconds.
constexpr int64_t kEpochDifference = 11644473600LL;

bool IsBadNameChar(char16_t c) {
  return c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*' || c == u':';
}

// Characters Windows refuses in names (the drive's colon and the "\\?\" prefix aside).
bool HasInvalidNameChar(std::u16string_view path) {
  if (path.substr(0, 4) == u"\\\\?\\") path.remove_prefix(4);
  if (path.size() >= 2 && path[1] == u':') path.remove_prefix(2);
  for (char16_t c : path)
    if (IsBadNameChar(c)) return true;
  return false;
}

// realpath's answer (empty with errno when there is none). The kernel resolves the whole path in
// one open and names what it found: three calls where realpath looks at every component of the
// path in turn with a call of its own. realpath itself answers where that cannot be used (no
// /proc, an entry removed meanwhile).
std::string RealPathOf(const std::string& path) {
  char buf[PATH_MAX];
  const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::string();
  char link[32];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, buf, sizeof buf - 1);
  close(fd);
  if (n > 0 && static_cast<size_t>(n) < sizeof buf - 1 && buf[0] == '/') {
    buf[n] = 0;
    static constexpr char kDeleted[] = " (deleted)";
    const size_t k = sizeof kDeleted - 1;
    if (!(static_cast<size_t>(n) >= k && memcmp(buf + n - k, kDeleted, k) == 0)) return std::string(buf, static_cast<size_t>(n));
  }
  if (!realpath(path.c_str(), buf)) return std::string();
  return buf;
}

bool Inside(const std::string& real, const std::string& root) {
  if (root.empty() || real.compare(0, root.size(), root) != 0) return false;
  return real.size() == root.size() || real[root.size()] == '/' || root == "/";
}

void SplitHost(const std::string& host, std::string* dir, std::string* name) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *name = host;
    return;
  }
  *dir = slash == 0 ? "/" : host.substr(0, slash);
  *name = host.substr(slash + 1);
}

DWORD ResolveWithRoot(std::u16string_view path, PathUse use, const std::string& realRoot, std::string* host) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  if (HasInvalidNameChar(path)) return ERROR_INVALID_NAME;
  std::string mapped;
  if (!MapWindowsPath(path, &mapped)) return ERROR_PATH_NOT_FOUND;
  std::string machineRoot = MachineRoot();
  if (mapped == machineRoot) {
    // C:\ itself: it may be opened or listed, never deleted or renamed.
    if (use == PathUse::kEntry) return ERROR_ACCESS_DENIED;
    *host = realRoot;
    return ERROR_SUCCESS;
  }
  std::string dir, name;
  SplitHost(mapped, &dir, &name);
  if (use == PathUse::kTarget) {
    // Every link followed, the object must still lie inside the machine folder: a link that leads
    // outside it is refused here, before anything is opened.
    for (int look = 1;; ++look) {
      std::string real = RealPathOf(mapped);
      if (!real.empty()) {
        if (!Inside(real, realRoot)) return ERROR_ACCESS_DENIED;
        *host = real;
        return ERROR_SUCCESS;
      }
      int err = errno;
      if (err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
      if (err != ENOENT) return ErrorFromErrno(err, mapped);
      struct stat lst;
      if (lstat(mapped.c_str(), &lst) != 0) break;  // nothing there: the folder decides below
      // An entry that realpath did not find: a link whose target is missing (creating through it
      // would create wherever it points), or a file another process put there between the two
      // looks (a profile or registry writer renaming its new file into place). Only a look that
      // still finds nothing behind the entry refuses it.
      if (look == 3) return ERROR_ACCESS_DENIED;
    }
  }
  std::string realDir = RealPathOf(dir);
  if (realDir.empty()) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
    return ErrorFromErrno(err, dir);
  }
  if (!Inside(realDir, realRoot)) return ERROR_ACCESS_DENIED;
  struct stat dst;
  if (stat(realDir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return ERROR_PATH_NOT_FOUND;
  *host = realDir + "/" + name;
  return ERROR_SUCCESS;
}

struct PreparedMachine {
  std::string key;
  std::string realRoot;
  dev_t dev = 0;
  ino_t ino = 0;
};

std::mutex g_machineLock;
std::vector<PreparedMachine> g_prepared;

std::string PrepareMachine() {
  std::string root = MachineRoot();
  std::u16string user = CurrentUserName();
  std::string key = root + '\n' + Utf16ToUtf8(user);
  std::lock_guard<std::mutex> guard(g_machineLock);
  struct stat st;
  bool rootExists = stat(root.c_str(), &st) == 0;
  for (auto& p : g_prepared) {
    if (p.key == key && rootExists && p.dev == st.st_dev && p.ino == st.st_ino) return p.realRoot;
  }
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  std::string realRoot = RealPathOf(root);
  if (realRoot.empty() || stat(realRoot.c_str(), &st) != 0) return root;  // unusable: calls fail later
  const std::u16string profile = u"C:\\Users\\" + user;
  const std::u16string folders[] = {
    u"C:\\Windows", u"C:\\Windows\\System32", u"C:\\Windows\\Temp", u"C:\\ProgramData", u"C:\\Users",
    profile, profile + u"\\AppData", profile + u"\\AppData\\Roaming", profile + u"\\AppData\\Local",
    profile + u"\\Documents",
  };
  for (const auto& folder : folders) {
    std::string host;
    if (ResolveWithRoot(folder, PathUse::kEntry, realRoot, &host) == ERROR_SUCCESS) mkdir(host.c_str(), 0777);
  }
  for (auto it = g_prepared.begin(); it != g_prepared.end(); ++it) {
    if (it->key == key) { g_prepared.erase(it); break; }
  }
  g_prepared.push_back({key, realRoot, st.st_dev, st.st_ino});
  return realRoot;
}

bool ReadStoredBits(const std::string& host, int fd, DWORD* bits) {
  unsigned char raw[4];
  ssize_t n = fd >= 0 ? fgetxattr(fd, kAttributeName, raw, sizeof raw) : getxattr(host.c_str(), kAttributeName, raw, sizeof raw);
  if (n != 4) return false;
  *bits = raw[0] | (raw[1] << 8) | (raw[2] << 16) | (static_cast<DWORD>(raw[3]) << 24);
  return true;
}

}  // namespace

void EnsureMachineFolders() { PrepareMachine(); }

std::string RealMachineRoot() { return PrepareMachine(); }

std::u16string CurrentUserName() {
  const char* env = getenv("PRINTHOST_USER");
  std::u16string name = env ? Utf8ToUtf16(env) : std::u16string();
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  bool ok = !name.empty() && name.size() <= 64;
  for (char16_t c : name)
    if (IsBadNameChar(c) || c == u'\\' || c == u'/') ok = false;
  return ok ? name : u"user";
}

DWORD ResolvePath(std::u16string_view windowsPath, PathUse use, std::string* host) {
  std::string realRoot = PrepareMachine();
  return ResolveWithRoot(windowsPath, use, realRoot, host);
}

bool IsInsideMachine(const std::string& realPath) { return Inside(realPath, PrepareMachine()); }

DWORD ErrorFromErrno(int err, const std::string& host) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: {
      std::string dir, name;
      SplitHost(host, &dir, &name);
      struct stat st;
      return (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: case EISDIR: case ELOOP: case EXDEV: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBUSY: case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
  }
}

int OpenInMachine(const std::string& host, int flags, mode_t mode) {
  std::string root = PrepareMachine();
  if (!Inside(host, root)) {
    errno = EXDEV;
    return -1;
  }
  std::string rel = host.size() == root.size() ? std::string(".") : host.substr(root.size() + 1);
  int dirfd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return -1;
  struct open_how how = {};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = syscall(SYS_openat2, dirfd, rel.c_str(), &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) {
    // Kernels before 5.6: the realpath check of ResolvePath stands alone; the last component at
    // least is not followed.
    fd = open(host.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
  }
  int saved = errno;
  close(dirfd);
  errno = saved;
  return static_cast<int>(fd);
}

FILETIME FileTimeFromTimespec(const timespec& ts) {
  int64_t seconds = static_cast<int64_t>(ts.tv_sec) + kEpochDifference;
  uint64_t ticks = seconds < 0 ? 0 : static_cast<uint64_t>(seconds) * 10000000ULL + static_cast<uint64_t>(ts.tv_nsec) / 100;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

timespec TimespecFromFileTime(const FILETIME& ft) {
  uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  timespec ts;
  ts.tv_sec = static_cast<time_t>(static_cast<int64_t>(ticks / 10000000ULL) - kEpochDifference);
  ts.tv_nsec = static_cast<long>((ticks % 10000000ULL) * 100);
  return ts;
}

FILETIME FileTimeNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return FileTimeFromTimespec(ts);
}

DWORD FileAttributesOf(const std::string& host, int fd, const struct stat& st) {
  bool isDir = S_ISDIR(st.st_mode);
  DWORD stored = 0;
  bool have = ReadStoredBits(host, fd, &stored);
  DWORD a = have ? (stored & kStoredBits) : (isDir ? 0 : FILE_ATTRIBUTE_ARCHIVE);
  if (isDir) {
    a |= FILE_ATTRIBUTE_DIRECTORY;
    // A folder's read-only bit is only remembered: Windows does not enforce it on folders either.
    if (have && (stored & FILE_ATTRIBUTE_READONLY)) a |= FILE_ATTRIBUTE_READONLY;
  } else if (!(st.st_mode & S_IWUSR)) {
    a |= FILE_ATTRIBUTE_READONLY;
  }
  if (a & ~FILE_ATTRIBUTE_NORMAL) a &= ~FILE_ATTRIBUTE_NORMAL;
  if (!a) a = FILE_ATTRIBUTE_NORMAL;
  return a;
}

bool StoreFileAttributes(const std::string& host, int fd, const struct stat& st, DWORD attributes, DWORD* error) {
  bool isDir = S_ISDIR(st.st_mode);
  DWORD keep = attributes & kStoredBits;
  if (isDir) keep |= attributes & FILE_ATTRIBUTE_READONLY;
  if (!isDir) {
    mode_t mode = st.st_mode & 07777;
    mode_t want = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    if (want != mode) {
      int rc = fd >= 0 ? fchmod(fd, want) : chmod(host.c_str(), want);
      if (rc != 0) {
        *error = ErrorFromErrno(errno, host);
        return false;
      }
    }
  }
  int rc;
  if (!isDir && keep == FILE_ATTRIBUTE_ARCHIVE) {
    rc = fd >= 0 ? fremovexattr(fd, kAttributeName) : removexattr(host.c_str(), kAttributeName);
    if (rc != 0 && errno == ENODATA) rc = 0;
  } else {
    unsigned char raw[4] = {static_cast<unsigned char>(keep), static_cast<unsigned char>(keep >> 8),
                            static_cast<unsigned char>(keep >> 16), static_cast<unsigned char>(keep >> 24)};
    rc = fd >= 0 ? fsetxattr(fd, kAttributeName, raw, 4, 0) : setxattr(host.c_str(), kAttributeName, raw, 4, 0);
  }
  // A host file system without extended attributes keeps only READONLY and DIRECTORY.
  if (rc != 0 && errno != ENOTSUP && errno != EOPNOTSUPP) {
    *error = ErrorFromErrno(errno, host);
    return false;
  }
  return true;
}

bool ReplaceFileContents(const std::string& host, const std::string& bytes, mode_t mode, DWORD* error) {
  std::string dir, name;
  SplitHost(host, &dir, &name);
  std::string tmpl = dir + "/." + name + ".XXXXXX";
  std::vector<char> path(tmpl.begin(), tmpl.end());
  path.push_back('\0');
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = ErrorFromErrno(errno, host);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = ErrorFromErrno(n < 0 ? errno : ENOSPC, host);
      close(fd);
      unlink(path.data());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  fchmod(fd, mode);
  unsigned char raw[4];
  if (getxattr(host.c_str(), kAttributeName, raw, sizeof raw) == 4) fsetxattr(fd, kAttributeName, raw, 4, 0);
  if (close(fd) != 0 || rename(path.data(), host.c_str()) != 0) {
    *error = ErrorFromErrno(errno, host);
    unlink(path.data());
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& host, std::string* bytes, struct stat* st, DWORD* error, size_t limit) {
  int fd = OpenInMachine(host, O_RDONLY);
  if (fd < 0) {
    *error = ErrorFromErrno(errno, host);
    return false;
  }
  struct stat local;
  if (!st) st = &local;
  if (fstat(fd, st) != 0) {
    *error = ErrorFromErrno(errno, host);
    close(fd);
    return false;
  }
  if (!S_ISREG(st->st_mode)) {
    *error = S_ISDIR(st->st_mode) ? ERROR_ACCESS_DENIED : ERROR_GEN_FAILURE;
    close(fd);
    return false;
  }
  if (static_cast<uint64_t>(st->st_size) > limit) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    close(fd);
    return false;
  }
  bytes->clear();
  bytes->reserve(static_cast<size_t>(st->st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = ErrorFromErrno(errno, host);
      close(fd);
      return false;
    }
    if (n == 0) break;
    if (bytes->size() + static_cast<size_t>(n) > limit) {
      *error = ERROR_NOT_ENOUGH_MEMORY;
      close(fd);
      return false;
    }
    bytes->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

}  // namespace platform
