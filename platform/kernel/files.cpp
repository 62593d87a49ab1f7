// Files of the machine folder through Windows handles: CreateFileW and the calls on its handles,
// deleting, copying, moving, attributes and directory listing.
//
// Paths are resolved by ResolvePath (kernel/hostfs.h), which keeps every call inside the machine
// folder: a symbolic link that leads outside it is refused before anything is opened, and the open
// itself is confined with openat2(RESOLVE_BENEATH).
//
// Sharing: every open handle of this process is recorded with its access and share mode, keyed by
// the host file's device and inode, and a new open, delete or rename that the Windows sharing rules
// forbid fails with ERROR_SHARING_VIOLATION. Other processes are not seen.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "kernel/ansi.h"
#include "kernel/handles.h"
#include "kernel/hostfs.h"
#include "kernel/machine.h"

namespace platform {

namespace {

// ---- sharing among this process's handles ----

struct Access {
  bool read = false;
  bool write = false;
  bool del = false;
  bool any() const { return read || write || del; }
};

Access AccessOf(DWORD desired, DWORD flags) {
  Access a;
  a.read = desired & (GENERIC_READ | GENERIC_ALL | MAXIMUM_ALLOWED | FILE_READ_DATA | FILE_EXECUTE | GENERIC_EXECUTE);
  a.write = desired & (GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED | FILE_WRITE_DATA | FILE_APPEND_DATA);
  a.del = (desired & (DELETE | GENERIC_ALL)) || (flags & FILE_FLAG_DELETE_ON_CLOSE);
  return a;
}

struct FileId {
  dev_t dev;
  ino_t ino;
  bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

struct OpenRecord {
  uint64_t id;
  Access access;
  DWORD share;
};

std::mutex g_shareLock;
std::map<FileId, std::vector<OpenRecord>> g_opens;
uint64_t g_nextOpenId = 1;

// The Windows rule: each side's access must be allowed by the other side's share mode. Opens that
// ask for no data or delete access take no part.
bool Conflicts(const FileId& id, Access a, DWORD share) {
  if (!a.any()) return false;
  auto it = g_opens.find(id);
  if (it == g_opens.end()) return false;
  for (const OpenRecord& o : it->second) {
    if ((a.read && !(o.share & FILE_SHARE_READ)) || (a.write && !(o.share & FILE_SHARE_WRITE)) ||
        (a.del && !(o.share & FILE_SHARE_DELETE)))
      return true;
    if ((o.access.read && !(share & FILE_SHARE_READ)) || (o.access.write && !(share & FILE_SHARE_WRITE)) ||
        (o.access.del && !(share & FILE_SHARE_DELETE)))
      return true;
  }
  return false;
}

bool HasOpenHandles(const FileId& id) {
  auto it = g_opens.find(id);
  return it != g_opens.end() && !it->second.empty();
}

FileId IdOf(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

// ---- file handles ----

class FileObject final : public KernelObject {
 public:
  FileObject() : KernelObject(HandleKind::kFile) {}
  ~FileObject() override {
    if (deleteOnClose) DeleteNow();
    if (fd >= 0) close(fd);
    if (registered) {
      std::lock_guard<std::mutex> guard(g_shareLock);
      auto it = g_opens.find(id);
      if (it != g_opens.end()) {
        auto& v = it->second;
        v.erase(std::remove_if(v.begin(), v.end(), [&](const OpenRecord& r) { return r.id == openId; }), v.end());
        if (v.empty()) g_opens.erase(it);
      }
    }
  }

  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  bool canWriteAttributes = false;
  bool isDirectory = false;
  bool deleteOnClose = false;
  FileId id{};
  uint64_t openId = 0;
  bool registered = false;
  std::mutex lock;  // one call at a time moves the file pointer of a handle

 private:
  // The file's current name (it may have been renamed since it was opened), removed only while it
  // still names this file.
  void DeleteNow() {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return;
    target[n] = '\0';
    struct stat st;
    if (lstat(target, &st) == 0 && st.st_dev == id.dev && st.st_ino == id.ino && IsInsideMachine(target))
      unlink(target);
  }
};

std::shared_ptr<FileObject> FileFromHandle(HANDLE h) { return ReferenceHandleAs<FileObject>(h, HandleKind::kFile); }

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

constexpr DWORD kCreateAttributeBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool IsReadOnlyFile(const struct stat& st) { return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR); }

HANDLE CreateFileImpl(std::u16string_view name, DWORD desired, DWORD share, DWORD disposition, DWORD flags) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return FailHandle(ERROR_INVALID_PARAMETER);
  Access a = AccessOf(desired, flags);
  std::string host;
  DWORD err = ResolvePath(name, PathUse::kTarget, &host);
  if (err != ERROR_SUCCESS) return FailHandle(err);

  auto file = std::make_shared<FileObject>();
  file->canRead = a.read;
  file->canWrite = a.write;
  file->canWriteAttributes = a.write || (desired & (FILE_WRITE_ATTRIBUTES | GENERIC_ALL | MAXIMUM_ALLOWED));
  file->deleteOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;

  int accessFlags = 0;
  bool appendOnly = (desired & FILE_APPEND_DATA) && !(desired & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL));
  if (appendOnly) accessFlags |= O_APPEND;
  if (flags & FILE_FLAG_WRITE_THROUGH) accessFlags |= O_DSYNC;
  accessFlags |= O_NOCTTY;

  bool existed = false;
  bool truncate = false;
  bool created = false;
  struct stat st;
  int fd = -1;
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    existed = stat(host.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
      if (disposition == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
      // A folder opens only for its attributes and times, and only with backup semantics.
      if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS) || a.write)
        return FailHandle(ERROR_ACCESS_DENIED);
      fd = OpenInMachine(host, O_RDONLY | O_DIRECTORY);
      if (fd < 0) return FailHandle(ErrorFromErrno(errno, host));
      file->isDirectory = true;
      break;
    }
    if (existed) {
      if (disposition == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
      truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
      if (IsReadOnlyFile(st) && (a.write || truncate || file->deleteOnClose)) return FailHandle(ERROR_ACCESS_DENIED);
      if (disposition == CREATE_ALWAYS) {
        // Windows refuses to overwrite a hidden or system file unless the caller asks for those
        // attributes again.
        DWORD old = FileAttributesOf(host, -1, st);
        DWORD want = flags & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        if ((old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) & ~want) return FailHandle(ERROR_ACCESS_DENIED);
      }
      // Truncating needs a writable descriptor even when the handle itself may not write.
      bool writeFd = a.write || truncate;
      int openFlags = accessFlags | (a.read && writeFd ? O_RDWR : writeFd ? O_WRONLY : O_RDONLY);
      fd = OpenInMachine(host, openFlags);
      if (fd < 0 && errno == EACCES && !a.read && !a.write) fd = OpenInMachine(host, O_PATH);
      if (fd < 0) {
        if (errno == ENOENT) continue;  // removed in between: decide again
        return FailHandle(ErrorFromErrno(errno, host));
      }
    } else {
      if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return FailHandle(ErrorFromErrno(ENOENT, host));
      int openFlags = accessFlags | O_CREAT | O_EXCL | (a.read && a.write ? O_RDWR : a.write ? O_WRONLY : O_RDONLY);
      fd = OpenInMachine(host, openFlags, 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;  // created in between: decide again
        return FailHandle(ErrorFromErrno(errno, host));
      }
      created = true;
    }
  }
  if (fd < 0) return FailHandle(ERROR_SHARING_VIOLATION);
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    return FailHandle(ErrorFromErrno(e, host));
  }
  file->fd = fd;
  file->id = IdOf(st);
  {
    std::lock_guard<std::mutex> guard(g_shareLock);
    if (Conflicts(file->id, a, share)) {
      file->deleteOnClose = false;
      if (created) unlink(host.c_str());
      return FailHandle(ERROR_SHARING_VIOLATION);
    }
    if (a.any()) {
      file->openId = g_nextOpenId++;
      g_opens[file->id].push_back(OpenRecord{file->openId, a, share});
      file->registered = true;
    }
  }
  if (truncate && ftruncate(fd, 0) != 0) return FailHandle(ErrorFromErrno(errno, host));
  if (created || disposition == CREATE_ALWAYS) {
    // A new or overwritten file takes the attributes asked for, with ARCHIVE, as on Windows.
    DWORD attributes = (flags & kCreateAttributeBits) | FILE_ATTRIBUTE_ARCHIVE;
    DWORD aerr = 0;
    StoreFileAttributes(host, fd, st, attributes, &aerr);
  }
  HANDLE h = AllocateHandle(file);
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return h;
}

// ---- directory listing ----

class FindObject final : public KernelObject {
 public:
  FindObject() : KernelObject(HandleKind::kFindFile) {}
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
  std::mutex lock;
};

std::u16string UpperText(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = UpperChar(c);
  return out;
}

// '*' and '?' matched case-blind; '*' may match nothing.
bool WildMatch(std::u16string_view pattern, std::u16string_view name) {
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || UpperChar(pattern[p]) == UpperChar(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// A closing ".*" may also match nothing ("*.*" lists every name, "readme.*" finds "readme"), as the
// DOS rule that Windows keeps.
bool NameMatches(std::u16string_view pattern, std::u16string_view name) {
  if (WildMatch(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*")
    return WildMatch(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

void FillFindData(const std::u16string& name, DWORD attributes, const struct stat& st, WIN32_FIND_DATAW* d) {
  memset(d, 0, sizeof *d);
  d->dwFileAttributes = attributes;
  d->ftCreationTime = FileTimeFromTimespec(st.st_mtim);
  d->ftLastAccessTime = FileTimeFromTimespec(st.st_atim);
  d->ftLastWriteTime = FileTimeFromTimespec(st.st_mtim);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    uint64_t size = static_cast<uint64_t>(st.st_size);
    d->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d->nFileSizeLow = static_cast<DWORD>(size);
  }
  size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
  memcpy(d->cFileName, name.data(), n * sizeof(WCHAR));
}

bool StatEntry(const std::string& dirHost, const std::string& entry, struct stat* st, DWORD* attributes) {
  std::string full = dirHost + "/" + entry;
  struct stat lst;
  if (lstat(full.c_str(), &lst) != 0) return false;
  if (S_ISLNK(lst.st_mode)) {
    // A link is described by what it leads to, but only when that lies inside the machine.
    char real[PATH_MAX];
    if (realpath(full.c_str(), real) && IsInsideMachine(real) && stat(real, st) == 0) {
      *attributes = FileAttributesOf(real, -1, *st);
      return true;
    }
    *st = lst;
    st->st_size = 0;
    *attributes = FILE_ATTRIBUTE_REPARSE_POINT;
    return true;
  }
  *st = lst;
  *attributes = FileAttributesOf(full, -1, lst);
  return true;
}

// ---- copying and moving ----

bool CopyFileImpl(std::u16string_view from, std::u16string_view to, bool failIfExists) {
  std::string src;
  DWORD err = ResolvePath(from, PathUse::kTarget, &src);
  if (err != ERROR_SUCCESS) return Fail(err);
  int in = OpenInMachine(src, O_RDONLY);
  if (in < 0) return Fail(ErrorFromErrno(errno, src));
  struct stat sst;
  if (fstat(in, &sst) != 0 || !S_ISREG(sst.st_mode)) {
    close(in);
    return Fail(ERROR_ACCESS_DENIED);
  }
  std::string dst;
  err = ResolvePath(to, PathUse::kTarget, &dst);
  if (err != ERROR_SUCCESS) {
    close(in);
    return Fail(err);
  }
  if (dst == src) {
    close(in);
    return Fail(ERROR_SHARING_VIOLATION);  // a file cannot be copied onto itself
  }
  struct stat dstSt;
  bool dstExists = stat(dst.c_str(), &dstSt) == 0;
  DWORD refusal = ERROR_SUCCESS;
  if (dstExists && failIfExists) refusal = ERROR_FILE_EXISTS;
  else if (dstExists && (S_ISDIR(dstSt.st_mode) || IsReadOnlyFile(dstSt))) refusal = ERROR_ACCESS_DENIED;
  if (refusal == ERROR_SUCCESS) {
    // The source is read sharing reading; the target is written by no one else.
    std::lock_guard<std::mutex> guard(g_shareLock);
    Access readAccess;
    readAccess.read = true;
    if (Conflicts(IdOf(sst), readAccess, FILE_SHARE_READ | FILE_SHARE_DELETE) || (dstExists && HasOpenHandles(IdOf(dstSt))))
      refusal = ERROR_SHARING_VIOLATION;
  }
  if (refusal != ERROR_SUCCESS) {
    close(in);
    return Fail(refusal);
  }
  // The copy is written beside the target and renamed over it, so a failed copy leaves the old
  // target (or none) instead of a partial file.
  size_t slash = dst.rfind('/');
  std::string tmpl = dst.substr(0, slash) + "/." + dst.substr(slash + 1) + ".XXXXXX";
  std::vector<char> tmp(tmpl.begin(), tmpl.end());
  tmp.push_back('\0');
  int out = mkostemp(tmp.data(), O_CLOEXEC);
  if (out < 0) {
    int e = errno;
    close(in);
    return Fail(ErrorFromErrno(e, dst));
  }
  char buf[65536];
  bool ok = true;
  int e = 0;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { ok = false; e = errno; break; }
    if (n == 0) break;
    ssize_t done = 0;
    while (done < n) {
      ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) { ok = false; e = w < 0 ? errno : ENOSPC; break; }
      done += w;
    }
    if (!ok) break;
  }
  if (ok) {
    // CopyFile keeps the source's attributes and last-write time.
    unsigned char raw[4];
    ssize_t xn = fgetxattr(in, "user.printhost.attributes", raw, sizeof raw);
    if (xn == 4) fsetxattr(out, "user.printhost.attributes", raw, 4, 0);
    timespec times[2] = {sst.st_atim, sst.st_mtim};
    futimens(out, times);
    fchmod(out, sst.st_mode & 07777);
  }
  close(in);
  if (close(out) != 0 && ok) { ok = false; e = errno; }
  if (ok) {
    int rc = failIfExists ? renameat2(AT_FDCWD, tmp.data(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE)
                          : rename(tmp.data(), dst.c_str());
    if (rc != 0) {
      ok = false;
      e = errno;
      if (e == EEXIST) {
        unlink(tmp.data());
        return Fail(ERROR_FILE_EXISTS);
      }
    }
  }
  if (!ok) {
    unlink(tmp.data());
    return Fail(ErrorFromErrno(e, dst));
  }
  return true;
}

// The last component of a Windows path as the caller spelled it.
std::u16string LastComponent(std::u16string_view path) {
  size_t cut = path.find_last_of(u"\\/");
  std::u16string name(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
  if (cut == std::u16string_view::npos && name.size() >= 2 && name[1] == u':') name.erase(0, 2);
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  return name;
}

bool RecordDelayedMove(LPCWSTR from, LPCWSTR to, DWORD flags);

bool MoveFileImpl(LPCWSTR fromW, LPCWSTR toW, DWORD flags) {
  if (!fromW) return Fail(ERROR_INVALID_PARAMETER);
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return RecordDelayedMove(fromW, toW, flags);
  if (!toW) return Fail(ERROR_INVALID_PARAMETER);
  std::string src, dst;
  DWORD err = ResolvePath(fromW, PathUse::kEntry, &src);
  if (err != ERROR_SUCCESS) return Fail(err);
  struct stat sst;
  if (lstat(src.c_str(), &sst) != 0) return Fail(ErrorFromErrno(errno, src));
  err = ResolvePath(toW, PathUse::kEntry, &dst);
  if (err != ERROR_SUCCESS) return Fail(err);
  if (dst == src) {
    // The same entry: a change of the name's case only, which the host sees as another name.
    std::u16string spelled = LastComponent(toW);
    if (spelled.empty()) return Fail(ERROR_INVALID_NAME);
    dst = src.substr(0, src.rfind('/') + 1) + Utf16ToUtf8(spelled);
    if (dst == src) return true;
    return rename(src.c_str(), dst.c_str()) == 0 ? true : Fail(ErrorFromErrno(errno, dst));
  }
  struct stat dstSt;
  bool dstExists = lstat(dst.c_str(), &dstSt) == 0;
  std::unique_lock<std::mutex> guard(g_shareLock);
  Access del;
  del.del = true;
  if (Conflicts(IdOf(sst), del, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
    return Fail(ERROR_SHARING_VIOLATION);
  if (dstExists) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    if (S_ISDIR(dstSt.st_mode) || S_ISDIR(sst.st_mode) || IsReadOnlyFile(dstSt)) return Fail(ERROR_ACCESS_DENIED);
    if (Conflicts(IdOf(dstSt), del, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
      return Fail(ERROR_SHARING_VIOLATION);
  }
  // The rename is atomic: readers see the old target or the new one, never neither.
  int rc = (flags & MOVEFILE_REPLACE_EXISTING) ? rename(src.c_str(), dst.c_str())
                                               : renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL && !(flags & MOVEFILE_REPLACE_EXISTING)) {
    // A host file system without RENAME_NOREPLACE: a hard link fails when the target exists.
    rc = link(src.c_str(), dst.c_str());
    if (rc == 0) unlink(src.c_str());
  }
  if (rc != 0) {
    int e = errno;
    if (e == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    if (e == EXDEV) {
      if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(sst.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
      guard.unlock();
      bool copied = CopyFileImpl(fromW, toW, !(flags & MOVEFILE_REPLACE_EXISTING));
      guard.lock();
      if (!copied) return false;
      if (unlink(src.c_str()) != 0) return Fail(ErrorFromErrno(errno, src));
      return true;
    }
    return Fail(ErrorFromErrno(e, dst));
  }
  if (flags & MOVEFILE_WRITE_THROUGH) {
    std::string dir = dst.substr(0, dst.rfind('/'));
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      fsync(dfd);
      close(dfd);
    }
  }
  return true;
}

}  // namespace

}  // namespace platform

using namespace platform;

// ---- CreateFile and handle calls ----

extern "C" HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE) {
  if (!lpFileName) return FailHandle(ERROR_PATH_NOT_FOUND);
  return CreateFileImpl(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

extern "C" HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  std::u16string name;
  if (!AnsiArgument(lpFileName, &name)) return FailHandle(ERROR_PATH_NOT_FOUND);
  return CreateFileW(name.c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                     dwFlagsAndAttributes, hTemplateFile);
}

extern "C" BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  if (!lpBuffer && nNumberOfBytesToRead) return Fail(ERROR_NOACCESS);
  if (f->isDirectory) return Fail(ERROR_INVALID_FUNCTION);
  if (!f->canRead) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> guard(f->lock);
  off_t offset = -1;
  if (lpOverlapped) offset = static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
  char* p = static_cast<char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToRead) {
    ssize_t n = offset >= 0 ? pread(f->fd, p + done, nNumberOfBytesToRead - done, offset + done)
                            : read(f->fd, p + done, nNumberOfBytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
      return Fail(ErrorFromErrno(errno, std::string()));
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  if (lpOverlapped) {
    // A positioned read of a synchronous handle also moves its file pointer.
    lseek(f->fd, offset + done, SEEK_SET);
    lpOverlapped->InternalHigh = done;
    if (done == 0 && nNumberOfBytesToRead) {
      lpOverlapped->Internal = 0xC0000011;  // STATUS_END_OF_FILE
      return Fail(ERROR_HANDLE_EOF);
    }
    lpOverlapped->Internal = 0;
  }
  return TRUE;
}

extern "C" BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  if (!lpBuffer && nNumberOfBytesToWrite) return Fail(ERROR_NOACCESS);
  if (f->isDirectory) return Fail(ERROR_INVALID_FUNCTION);
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> guard(f->lock);
  off_t offset = -1;
  if (lpOverlapped) offset = static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
  const char* p = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    ssize_t n = offset >= 0 ? pwrite(f->fd, p + done, nNumberOfBytesToWrite - done, offset + done)
                            : write(f->fd, p + done, nNumberOfBytesToWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
      return Fail(n < 0 ? ErrorFromErrno(errno, std::string()) : ERROR_DISK_FULL);
    }
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  if (lpOverlapped) {
    lseek(f->fd, offset + done, SEEK_SET);
    lpOverlapped->Internal = 0;
    lpOverlapped->InternalHigh = done;
  }
  return TRUE;
}

namespace {

// Moves the file pointer; false with the Windows error in *error.
bool MovePointer(FileObject& f, int64_t distance, DWORD method, int64_t* result, DWORD* error) {
  int64_t base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = lseek(f.fd, 0, SEEK_CUR); break;
    case FILE_END: {
      struct stat st;
      base = fstat(f.fd, &st) == 0 ? st.st_size : -1;
      break;
    }
    default: *error = ERROR_INVALID_PARAMETER; return false;
  }
  if (base < 0) {
    *error = ERROR_INVALID_HANDLE;
    return false;
  }
  int64_t target;
  if (__builtin_add_overflow(base, distance, &target) || target < 0) {
    *error = ERROR_NEGATIVE_SEEK;
    return false;
  }
  if (lseek(f.fd, target, SEEK_SET) < 0) {
    *error = ERROR_INVALID_PARAMETER;
    return false;
  }
  *result = target;
  return true;
}

}  // namespace

extern "C" DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto f = FileFromHandle(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  int64_t distance = lpDistanceToMoveHigh
      ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                             static_cast<uint32_t>(lDistanceToMove))
      : static_cast<int64_t>(lDistanceToMove);
  std::lock_guard<std::mutex> guard(f->lock);
  if (!lpDistanceToMoveHigh && dwMoveMethod <= FILE_END) {
    // Without the high part the new position must fit in 32 bits.
    int64_t before = lseek(f->fd, 0, SEEK_CUR);
    int64_t result;
    DWORD error;
    if (!MovePointer(*f, distance, dwMoveMethod, &result, &error)) {
      SetLastError(error);
      return INVALID_SET_FILE_POINTER;
    }
    if (result > 0xFFFFFFFELL) {
      lseek(f->fd, before, SEEK_SET);
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
    if (static_cast<DWORD>(result) == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
    return static_cast<DWORD>(result);
  }
  int64_t result;
  DWORD error;
  if (!MovePointer(*f, distance, dwMoveMethod, &result, &error)) {
    SetLastError(error);
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(result) >> 32);
  // The low part may itself read as INVALID_SET_FILE_POINTER: NO_ERROR tells the caller it is not.
  if (static_cast<DWORD>(result) == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return static_cast<DWORD>(result);
}

extern "C" BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                        DWORD dwMoveMethod) {
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  std::lock_guard<std::mutex> guard(f->lock);
  int64_t result;
  DWORD error;
  if (!MovePointer(*f, liDistanceToMove.QuadPart, dwMoveMethod, &result, &error)) return Fail(error);
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = result;
  return TRUE;
}

extern "C" BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> guard(f->lock);
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) return Fail(ErrorFromErrno(errno, std::string()));
  return TRUE;
}

extern "C" DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto f = FileFromHandle(hFile);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(ErrorFromErrno(errno, std::string()));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = f->isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  if (static_cast<DWORD>(size) == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

extern "C" BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  if (!lpFileSize) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Fail(ErrorFromErrno(errno, std::string()));
  lpFileSize->QuadPart = f->isDirectory ? 0 : st.st_size;
  return TRUE;
}

extern "C" BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (fsync(f->fd) != 0) return Fail(ErrorFromErrno(errno, std::string()));
  return TRUE;
}

extern "C" BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                   LPFILETIME lpLastWriteTime) {
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  struct statx sx;
  if (statx(f->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return Fail(ErrorFromErrno(errno, std::string()));
  auto conv = [](const struct statx_timestamp& t) {
    timespec ts;
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return FileTimeFromTimespec(ts);
  };
  // Host file systems without a birth time report the last write as the creation time.
  if (lpCreationTime) *lpCreationTime = conv((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
  if (lpLastAccessTime) *lpLastAccessTime = conv(sx.stx_atime);
  if (lpLastWriteTime) *lpLastWriteTime = conv(sx.stx_mtime);
  return TRUE;
}

extern "C" BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                                   const FILETIME* lpLastWriteTime) {
  (void)lpCreationTime;  // the host cannot set a birth time; the creation time is left as it is
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  if (!f->canWriteAttributes) return Fail(ERROR_ACCESS_DENIED);
  // A time of 0 or of all ones leaves that time unchanged, as on Windows.
  auto pick = [](const FILETIME* ft) {
    timespec ts;
    if (!ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
        (ft->dwLowDateTime == 0xFFFFFFFF && ft->dwHighDateTime == 0xFFFFFFFF)) {
      ts.tv_sec = 0;
      ts.tv_nsec = UTIME_OMIT;
      return ts;
    }
    return TimespecFromFileTime(*ft);
  };
  timespec times[2] = {pick(lpLastAccessTime), pick(lpLastWriteTime)};
  if (futimens(f->fd, times) != 0) return Fail(ErrorFromErrno(errno, std::string()));
  return TRUE;
}

// ---- names ----

extern "C" BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  if (!lpFileName) return Fail(ERROR_PATH_NOT_FOUND);
  std::string host;
  DWORD err = ResolvePath(lpFileName, PathUse::kEntry, &host);
  if (err != ERROR_SUCCESS) return Fail(err);
  struct stat lst;
  if (lstat(host.c_str(), &lst) != 0) return Fail(ErrorFromErrno(errno, host));
  if (S_ISDIR(lst.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (IsReadOnlyFile(lst)) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> guard(g_shareLock);
  Access del;
  del.del = true;
  if (Conflicts(IdOf(lst), del, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
    return Fail(ERROR_SHARING_VIOLATION);
  // The name goes at once; handles still open (all of them allow deleting) keep the data.
  if (unlink(host.c_str()) != 0) return Fail(ErrorFromErrno(errno, host));
  return TRUE;
}

extern "C" BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  std::u16string name;
  if (!AnsiArgument(lpFileName, &name)) return Fail(ERROR_PATH_NOT_FOUND);
  return DeleteFileW(name.c_str());
}

extern "C" BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  if (!lpExistingFileName || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
  return CopyFileImpl(lpExistingFileName, lpNewFileName, bFailIfExists != FALSE) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  std::u16string from, to;
  if (!AnsiArgument(lpExistingFileName, &from) || !AnsiArgument(lpNewFileName, &to)) return Fail(ERROR_INVALID_PARAMETER);
  return CopyFileW(from.c_str(), to.c_str(), bFailIfExists);
}

extern "C" BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  return MoveFileImpl(lpExistingFileName, lpNewFileName, dwFlags) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return MoveFileImpl(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED) ? TRUE : FALSE;
}

namespace platform {
namespace {

// MOVEFILE_DELAY_UNTIL_REBOOT: Windows appends the pair to the multi-string value
// PendingFileRenameOperations of the session manager, "\??\" before each path and "!" before the
// target when it may be replaced; an empty target means "delete".
bool RecordDelayedMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
  std::u16string src, dst;
  if (!NormaliseWindowsPath(from, &src)) return Fail(ERROR_PATH_NOT_FOUND);
  if (to && *to && !NormaliseWindowsPath(to, &dst)) return Fail(ERROR_PATH_NOT_FOUND);
  HKEY key;
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
  const WCHAR* value = u"PendingFileRenameOperations";
  DWORD type = 0, size = 0;
  std::u16string list;
  if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ && size >= 2) {
    list.resize(size / 2);
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(list.data()), &size) != ERROR_SUCCESS) list.clear();
    list.resize(size / 2);
    if (!list.empty() && list.back() == 0) list.pop_back();  // the list's own terminator
    if (!list.empty() && list.back() != 0) list.push_back(0);
  }
  list += u"\\??\\" + src;
  list.push_back(0);
  if (!dst.empty()) list += std::u16string((flags & MOVEFILE_REPLACE_EXISTING) ? u"!" : u"") + u"\\??\\" + dst;
  list.push_back(0);
  list.push_back(0);
  rc = RegSetValueExW(key, value, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                      static_cast<DWORD>(list.size() * sizeof(WCHAR)));
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
  return true;
}

}  // namespace
}  // namespace platform

// ---- attributes ----

extern "C" DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  if (!lpFileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string host;
  DWORD err = ResolvePath(lpFileName, PathUse::kTarget, &host);
  struct stat st;
  if (err == ERROR_SUCCESS && stat(host.c_str(), &st) != 0) err = ErrorFromErrno(errno, host);
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = FileAttributesOf(host, -1, st);
  // As on Windows, a name that is itself a link (a symbolic link or junction there) reports
  // FILE_ATTRIBUTE_REPARSE_POINT beside the attributes of what it leads to, so that a caller can
  // refuse to go through it.
  std::string entry;
  struct stat lst;
  if (ResolvePath(lpFileName, PathUse::kEntry, &entry) == ERROR_SUCCESS && lstat(entry.c_str(), &lst) == 0 &&
      S_ISLNK(lst.st_mode)) {
    if (attributes == FILE_ATTRIBUTE_NORMAL) attributes = 0;
    attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  }
  return attributes;
}

extern "C" DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  std::u16string name;
  if (!AnsiArgument(lpFileName, &name)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(name.c_str());
}

extern "C" BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
  if (!lpFileName) return Fail(ERROR_PATH_NOT_FOUND);
  std::string host;
  DWORD err = ResolvePath(lpFileName, PathUse::kTarget, &host);
  struct stat st;
  if (err == ERROR_SUCCESS && stat(host.c_str(), &st) != 0) err = ErrorFromErrno(errno, host);
  if (err != ERROR_SUCCESS) return Fail(err);
  WIN32_FIND_DATAW fd;
  FillFindData(std::u16string(), FileAttributesOf(host, -1, st), st, &fd);
  auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
  out->dwFileAttributes = fd.dwFileAttributes;
  out->ftCreationTime = fd.ftCreationTime;
  out->ftLastAccessTime = fd.ftLastAccessTime;
  out->ftLastWriteTime = fd.ftLastWriteTime;
  out->nFileSizeHigh = fd.nFileSizeHigh;
  out->nFileSizeLow = fd.nFileSizeLow;
  return TRUE;
}

extern "C" BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  if (!lpFileName) return Fail(ERROR_PATH_NOT_FOUND);
  std::string host;
  DWORD err = ResolvePath(lpFileName, PathUse::kTarget, &host);
  struct stat st;
  if (err == ERROR_SUCCESS && stat(host.c_str(), &st) != 0) err = ErrorFromErrno(errno, host);
  if (err != ERROR_SUCCESS) return Fail(err);
  if (!StoreFileAttributes(host, -1, st, dwFileAttributes, &err)) return Fail(err);
  return TRUE;
}

// ---- listing ----

extern "C" HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFileName || !lpFindFileData) return FailHandle(ERROR_INVALID_PARAMETER);
  std::u16string_view path(lpFileName);
  size_t cut = path.find_last_of(u"\\/");
  std::u16string folder, pattern;
  if (cut == std::u16string_view::npos) {
    if (path.size() >= 2 && path[1] == u':') {
      folder = std::u16string(path.substr(0, 2));
      pattern = std::u16string(path.substr(2));
    } else {
      folder = CurrentWindowsDirectory();
      pattern = std::u16string(path);
    }
  } else {
    folder = std::u16string(path.substr(0, cut + 1));
    pattern = std::u16string(path.substr(cut + 1));
  }
  if (pattern.empty()) return FailHandle(ERROR_FILE_NOT_FOUND);
  for (char16_t c : pattern)
    if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u':') return FailHandle(ERROR_INVALID_NAME);
  // Windows drops trailing dots and blanks of a name, and of a pattern too ("*." reads as "*").
  while (!pattern.empty() && (pattern.back() == u'.' || pattern.back() == u' ')) pattern.pop_back();
  if (pattern.empty()) return FailHandle(ERROR_FILE_NOT_FOUND);
  if (pattern == u"*.*") pattern = u"*";

  std::string dirHost;
  DWORD err = ResolvePath(folder, PathUse::kTarget, &dirHost);
  if (err != ERROR_SUCCESS) return FailHandle(err == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : err);
  struct stat dst;
  if (stat(dirHost.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return FailHandle(ERROR_PATH_NOT_FOUND);
  int dfd = OpenInMachine(dirHost, O_RDONLY | O_DIRECTORY);
  if (dfd < 0) return FailHandle(ErrorFromErrno(errno, dirHost));
  DIR* dir = fdopendir(dfd);
  if (!dir) {
    close(dfd);
    return FailHandle(ERROR_PATH_NOT_FOUND);
  }
  struct Found {
    std::u16string upper;
    WIN32_FIND_DATAW data;
  };
  std::vector<Found> found;
  bool isRoot = dirHost == RealMachineRoot();
  while (dirent* e = readdir(dir)) {
    std::string entry = e->d_name;
    bool dot = entry == "." || entry == "..";
    if (dot && isRoot) continue;  // the root of a drive has no "." or ".."
    std::u16string name = Utf8ToUtf16(entry);
    if (name.size() >= MAX_PATH) continue;
    if (!NameMatches(pattern, name)) continue;
    struct stat st;
    DWORD attributes;
    if (dot) {
      if (stat((dirHost + "/" + entry).c_str(), &st) != 0) continue;
      attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else if (!StatEntry(dirHost, entry, &st, &attributes)) {
      continue;
    }
    Found f;
    // NTFS lists a folder in the order of its upper-cased names, "." and ".." first.
    f.upper = dot ? std::u16string(entry == "." ? u"\x01" : u"\x02") : UpperText(name);
    FillFindData(name, attributes, st, &f.data);
    found.push_back(std::move(f));
  }
  closedir(dir);
  if (found.empty()) return FailHandle(ERROR_FILE_NOT_FOUND);
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.upper < b.upper; });
  auto find = std::make_shared<FindObject>();
  for (auto& f : found) find->entries.push_back(f.data);
  *lpFindFileData = find->entries[0];
  find->next = 1;
  HANDLE h = AllocateHandle(find);
  SetLastError(ERROR_SUCCESS);
  return h;
}

extern "C" BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto find = ReferenceHandleAs<FindObject>(hFindFile, HandleKind::kFindFile);
  if (!find) return FALSE;
  if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(find->lock);
  if (find->next >= find->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  *lpFindFileData = find->entries[find->next++];
  return TRUE;
}

extern "C" BOOL WINAPI FindClose(HANDLE hFindFile) { return CloseHandleOfKind(hFindFile, HandleKind::kFindFile); }

// ---- paths and space ----

extern "C" DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
  if (lpFilePart) *lpFilePart = nullptr;
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  // Wildcards and the other characters a file name cannot hold are kept as they are: only the
  // folders around them are resolved. They stand in private-use characters while normalising.
  static const char16_t kKept[] = u"*?<>\"|";
  std::u16string text(lpFileName);
  for (auto& c : text) {
    for (int i = 0; kKept[i]; ++i)
      if (c == kKept[i]) c = static_cast<char16_t>(0xE000 + i);
  }
  bool trailing = text.back() == u'\\' || text.back() == u'/';
  std::u16string full;
  if (!NormaliseWindowsPath(text, &full)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  for (auto& c : full)
    if (c >= 0xE000 && c < 0xE006) c = kKept[c - 0xE000];
  if (trailing && full.size() > 3) full += u'\\';
  DWORD len = static_cast<DWORD>(full.size());
  if (!lpBuffer || nBufferLength <= len) return len + 1;
  memcpy(lpBuffer, full.data(), len * sizeof(WCHAR));
  lpBuffer[len] = 0;
  if (lpFilePart && full.back() != u'\\') *lpFilePart = lpBuffer + full.rfind(u'\\') + 1;
  return len;
}

extern "C" UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string base(lpPathName);
  if (base.empty() || (base.back() != u'\\' && base.back() != u'/')) base += u'\\';
  std::u16string prefix = lpPrefixString ? std::u16string(lpPrefixString).substr(0, 3) : std::u16string();
  auto nameFor = [&](UINT n) {
    char hex[8];
    snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
    return base + prefix + Utf8ToUtf16(hex) + u".TMP";
  };
  auto copyOut = [&](const std::u16string& name) {
    if (name.size() >= MAX_PATH) return false;
    memcpy(lpTempFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    return true;
  };
  if (uUnique != 0) {
    if (!copyOut(nameFor(uUnique))) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    return uUnique & 0xFFFF;
  }
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  UINT start = static_cast<UINT>((ts.tv_nsec / 1000) ^ getpid()) & 0xFFFF;
  for (UINT i = 0; i < 0x10000; ++i) {
    UINT n = (start + i) & 0xFFFF;
    if (n == 0) continue;
    std::u16string name = nameFor(n);
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      if (!copyOut(name)) {
        DeleteFileW(name.c_str());
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
      }
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

namespace {

bool FreeSpaceOf(LPCWSTR folder, struct statvfs* vfs) {
  std::u16string path = folder && *folder ? std::u16string(folder) : std::u16string(u"C:\\");
  std::string host;
  DWORD err = ResolvePath(path, PathUse::kTarget, &host);
  struct stat st;
  if (err == ERROR_SUCCESS && (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    err = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_DIRECTORY;
  if (err == ERROR_SUCCESS && statvfs(host.c_str(), vfs) != 0) err = ErrorFromErrno(errno, host);
  if (err != ERROR_SUCCESS) return Fail(err);
  return true;
}

}  // namespace

extern "C" BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                           PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  struct statvfs vfs;
  if (!FreeSpaceOf(lpDirectoryName, &vfs)) return FALSE;
  if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
  if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize;
  if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize;
  return TRUE;
}

extern "C" BOOL WINAPI GetDiskFreeSpaceW(LPCWSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                                         LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  struct statvfs vfs;
  if (!FreeSpaceOf(lpRootPathName, &vfs)) return FALSE;
  // Reported as NTFS would: 512-byte sectors in 4 KiB clusters, counts capped at 32 bits.
  const ULONGLONG cluster = 4096;
  auto clusters = [&](ULONGLONG bytes) { return static_cast<DWORD>(std::min<ULONGLONG>(bytes / cluster, 0xFFFFFFFFULL)); };
  if (lpSectorsPerCluster) *lpSectorsPerCluster = 8;
  if (lpBytesPerSector) *lpBytesPerSector = 512;
  if (lpNumberOfFreeClusters) *lpNumberOfFreeClusters = clusters(static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize);
  if (lpTotalNumberOfClusters) *lpTotalNumberOfClusters = clusters(static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize);
  return TRUE;
}

extern "C" BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  if (!lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Fail(ErrorFromErrno(errno, std::string()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (S_ISDIR(st.st_mode)) {
    info.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  } else {
    info.dwFileAttributes = (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    info.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    info.nFileSizeLow = static_cast<DWORD>(st.st_size);
  }
  GetFileTime(hFile, &info.ftCreationTime, &info.ftLastAccessTime, &info.ftLastWriteTime);
  info.dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  info.nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_ino) >> 32);
  info.nFileIndexLow = static_cast<DWORD>(st.st_ino);
  *lpFileInformation = info;
  return TRUE;
}

namespace platform {

bool WindowsPathOfFileHandle(HANDLE h, std::u16string* windowsPath) {
  auto f = FileFromHandle(h);
  if (!f) return false;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", f->fd);
  char target[PATH_MAX];
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return HostToWindowsPath(target, windowsPath);
}

}  // namespace platform
