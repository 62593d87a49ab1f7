// Profile (INI) files with the Windows rules the driver's settings rely on.
//
// A file is read whole and parsed into its lines, sections and keys; the parse is cached per file
// and used again while the file's device, inode, size and modification time stay the same (they are
// looked at on every call, so a change made by another process is seen at the next call). The
// driver reads thousands of keys from its description files at start-up, so a cached lookup costs
// one stat and two hash lookups.
//
// A write edits the lines of the file, keeping every other line (comments and blank lines included)
// and their order, and writes the file at once, before the call returns: an existing file is
// rewritten in place, a new one is made through a temporary file and a rename. A writer holds an
// exclusive lock on the file's folder from reading the file to writing it, so that writers of other
// processes do not lose each other's changes; a reader holds a shared one while it reads a file
// whole, so that it never sees half of a rewrite.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kernel/ansi.h"
#include "kernel/hostfs.h"
#include "kernel/machine.h"
#include "kernel/profile_file.h"

namespace platform {

namespace {

constexpr size_t npos = std::u16string::npos;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x1A; }

std::u16string_view Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = UpperChar(c);
  return out;
}

}  // namespace

size_t NoCaseHash::operator()(std::u16string_view s) const {
  uint64_t h = 1469598103934665603ULL;  // FNV-1a over the upper-cased characters
  for (char16_t c : s) {
    h ^= UpperChar(c);
    h *= 1099511628211ULL;
  }
  return static_cast<size_t>(h);
}

bool NoCaseEqual::operator()(std::u16string_view a, std::u16string_view b) const { return EqualsNoCase(a, b); }

// ---- text and lines ----

std::vector<std::u16string> DecodeProfileText(const std::string& bytes, ProfileEncoding* encoding) {
  std::u16string text;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    *encoding = ProfileEncoding::kUtf16Le;
    text.resize((n - 2) / 2);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(b[2 + 2 * i] | (b[3 + 2 * i] << 8));
  } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    *encoding = ProfileEncoding::kUtf16Be;
    text.resize((n - 2) / 2);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>((b[2 + 2 * i] << 8) | b[3 + 2 * i]);
  } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    *encoding = ProfileEncoding::kUtf8;
    text = Utf8ToUtf16(std::string_view(bytes).substr(3));
  } else {
    *encoding = ProfileEncoding::kAnsi;
    // Description files are plain ASCII, which every ANSI code page keeps as it is: they are widened
    // directly, and only a file with other bytes goes through the code page.
    bool ascii = true;
    for (size_t i = 0; i < n && ascii; ++i) ascii = b[i] < 0x80;
    if (ascii) text.assign(bytes.begin(), bytes.end());
    else text = AnsiToWide(bytes);
  }
  // Lines end with CR LF, LF alone or CR alone, as Windows splits them (a file saved by an editor
  // that ends lines with CR alone is still read line by line).
  std::vector<std::u16string> lines;
  size_t start = 0;
  const size_t size = text.size();
  while (start < size) {
    size_t end = start;
    while (end < size && text[end] != u'\r' && text[end] != u'\n') ++end;
    lines.emplace_back(text, start, end - start);
    if (end == size) break;
    start = end + (text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n' ? 2 : 1);
  }
  return lines;
}

std::string EncodeProfileText(const std::vector<std::u16string>& lines, ProfileEncoding encoding) {
  std::u16string text;
  for (const auto& line : lines) {
    text += line;
    text += u"\r\n";
  }
  std::string out;
  switch (encoding) {
    case ProfileEncoding::kUtf16Le:
      out.reserve(2 + text.size() * 2);
      out += "\xFF\xFE";
      for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
      }
      break;
    case ProfileEncoding::kUtf16Be:
      out += "\xFE\xFF";
      for (char16_t c : text) {
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
      }
      break;
    case ProfileEncoding::kUtf8:
      out = "\xEF\xBB\xBF" + Utf16ToUtf8(text);
      break;
    case ProfileEncoding::kAnsi:
      out = WideToAnsi(text);
      break;
  }
  return out;
}

// ---- the parsed file ----

void ProfileFile::Parse() {
  sections.clear();
  sectionIndex.clear();
  sections.push_back(ProfileSection{});  // the lines before the first section header
  for (size_t i = 0; i < lines.size(); ++i) {
    std::u16string_view t = Trim(lines[i]);
    if (t.empty()) continue;
    ProfileSection& current = sections.back();
    if (t[0] == u'[') {
      size_t close = t.rfind(u']');
      if (close != npos && close >= 1) {
        current.end = i;
        ProfileSection next;
        next.name = std::u16string(Trim(t.substr(1, close - 1)));
        next.header = i;
        next.last = i;
        sections.push_back(std::move(next));
      } else {
        current.last = i;  // a broken header: no key, but a line of the section all the same
      }
      continue;
    }
    ProfileEntry e;
    e.line = i;
    e.comment = t[0] == u';';
    size_t eq = t.find(u'=');
    if (eq != npos) {
      e.key = std::u16string(Trim(t.substr(0, eq)));
      e.value = std::u16string(Trim(t.substr(eq + 1)));
      e.hasValue = true;
    } else {
      e.key = std::u16string(t);
    }
    current.entries.push_back(std::move(e));
    current.last = i;
  }
  sections.back().end = lines.size();
  // The indexes view names held by the entries and sections, so they are built once those stand.
  sectionIndex.reserve(sections.size());
  for (size_t s = 0; s < sections.size(); ++s) {
    ProfileSection& section = sections[s];
    sectionIndex.emplace(std::u16string_view(section.name), s);  // the first of a name wins
    section.keyIndex.reserve(section.entries.size());
    for (size_t e = 0; e < section.entries.size(); ++e)
      if (section.entries[e].hasValue) section.keyIndex.emplace(std::u16string_view(section.entries[e].key), e);
  }
}

const ProfileSection* ProfileFile::FindSection(std::u16string_view name) const {
  auto it = sectionIndex.find(name);
  return it == sectionIndex.end() ? nullptr : &sections[it->second];
}

const ProfileEntry* ProfileFile::FindValue(std::u16string_view section, std::u16string_view key) const {
  const ProfileSection* s = FindSection(section);
  if (!s) return nullptr;
  auto it = s->keyIndex.find(key);
  return it == s->keyIndex.end() ? nullptr : &s->entries[it->second];
}

std::vector<std::u16string> ProfileFile::SectionNames() const {
  std::vector<std::u16string> out;
  for (size_t s = 1; s < sections.size(); ++s)
    if (!sections[s].name.empty()) out.push_back(sections[s].name);
  return out;
}

std::vector<std::u16string> ProfileFile::KeyNames(const ProfileSection& s) const {
  // Lines without '=' and comment lines are not keys; an empty name would end the list early.
  std::vector<std::u16string> out;
  for (const auto& e : s.entries)
    if (e.hasValue && !e.comment && !e.key.empty()) out.push_back(e.key);
  return out;
}

std::vector<std::u16string> ProfileFile::SectionLines(const ProfileSection& s) const {
  std::vector<std::u16string> out;
  for (const auto& e : s.entries) {
    if (e.comment) continue;
    out.push_back(e.hasValue ? e.key + u"=" + e.value : e.key);
  }
  return out;
}

std::u16string StripProfileQuotes(std::u16string_view value) {
  if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0])
    return std::u16string(value.substr(1, value.size() - 2));
  return std::u16string(value);
}

// ---- edits (each returns whether the lines changed) ----

namespace {

const ProfileEntry* FindEntryForWrite(const ProfileSection& s, std::u16string_view key) {
  // A line without '=' of the same name is the key too: it gets its value instead of a twin.
  for (const auto& e : s.entries)
    if (EqualsNoCase(e.key, key)) return &e;
  return nullptr;
}

size_t InsertionLine(const ProfileSection& s) {
  if (s.last != npos) return s.last + 1;
  return s.header == npos ? 0 : s.header + 1;
}

size_t FirstContentLine(const ProfileSection& s) { return s.header == npos ? 0 : s.header + 1; }

}  // namespace

bool ProfileFile::SetValue(std::u16string_view sectionIn, std::u16string_view keyIn, std::u16string_view value,
                           std::vector<std::u16string>* out) const {
  std::u16string_view section = Trim(sectionIn);
  std::u16string_view key = Trim(keyIn);
  const ProfileSection* s = FindSection(section);
  if (!s) {
    out->push_back(u"[" + std::u16string(section) + u"]");
    out->push_back(std::u16string(key) + u"=" + std::u16string(value));
    return true;
  }
  const ProfileEntry* e = FindEntryForWrite(*s, key);
  if (e) {
    std::u16string line = e->key + u"=" + std::u16string(value);
    if ((*out)[e->line] == line) return false;
    (*out)[e->line] = std::move(line);
  } else {
    out->insert(out->begin() + static_cast<std::ptrdiff_t>(InsertionLine(*s)),
                std::u16string(key) + u"=" + std::u16string(value));
  }
  return true;
}

bool ProfileFile::DeleteKey(std::u16string_view section, std::u16string_view key, std::vector<std::u16string>* out) const {
  const ProfileSection* s = FindSection(Trim(section));
  if (!s) return false;
  const ProfileEntry* e = FindEntryForWrite(*s, Trim(key));
  if (!e) return false;
  out->erase(out->begin() + static_cast<std::ptrdiff_t>(e->line));
  return true;
}

bool ProfileFile::DeleteSection(std::u16string_view section, std::vector<std::u16string>* out) const {
  const ProfileSection* s = FindSection(Trim(section));
  if (!s) return false;
  size_t from = s->header == npos ? 0 : s->header;
  size_t to = s->end;
  if (from >= to) return false;
  out->erase(out->begin() + static_cast<std::ptrdiff_t>(from), out->begin() + static_cast<std::ptrdiff_t>(to));
  return true;
}

bool ProfileFile::ReplaceSection(std::u16string_view sectionIn, const std::vector<std::u16string>& content,
                                 std::vector<std::u16string>* out) const {
  std::u16string_view section = Trim(sectionIn);
  const ProfileSection* s = FindSection(section);
  if (!s) {
    out->push_back(u"[" + std::u16string(section) + u"]");
    out->insert(out->end(), content.begin(), content.end());
    return true;
  }
  size_t from = FirstContentLine(*s);
  size_t to = InsertionLine(*s);  // blank lines after the section's last line stay
  if (std::equal(out->begin() + static_cast<std::ptrdiff_t>(from), out->begin() + static_cast<std::ptrdiff_t>(to),
                 content.begin(), content.end()))
    return false;
  out->erase(out->begin() + static_cast<std::ptrdiff_t>(from), out->begin() + static_cast<std::ptrdiff_t>(to));
  out->insert(out->begin() + static_cast<std::ptrdiff_t>(from), content.begin(), content.end());
  return true;
}

// ---- files, the cache and locking ----

namespace {

struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  bool operator==(const Stamp& o) const { return dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs; }
};

Stamp StampOf(const struct stat& st) {
  return Stamp{st.st_dev, st.st_ino, st.st_size, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

struct Cached {
  std::string host;
  Stamp stamp;
  std::shared_ptr<const ProfileFile> file;
  std::string bytes;     // the file as it was read or written
  bool recheck = false;  // flushed: the bytes decide, not the stamp, whether the parse still stands
};

std::mutex g_lock;
std::unordered_map<std::string, Cached> g_cache;

// The Windows path of a profile: a bare file name lies in C:\Windows.
std::u16string ProfileWindowsPath(LPCWSTR fileName) {
  std::u16string name = fileName ? std::u16string(fileName) : std::u16string(u"win.ini");
  if (name.find_first_of(u"\\/") == npos && !(name.size() >= 2 && name[1] == u':')) return u"C:\\Windows\\" + name;
  return name;
}

bool IsAbsolute(const std::u16string& path) {
  return (path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/')) ||
         (!path.empty() && (path[0] == u'\\' || path[0] == u'/'));
}

// The cache key of a profile path: the machine, the current directory for a relative path, and the
// path upper-cased. The last few are remembered, as the driver reads its description files and
// KELV.INI by turns, many keys of each. Called with g_lock held.
const std::string& CacheKey(const std::u16string& path) {
  struct Recent {
    std::u16string path;
    std::string root;
    std::u16string cwd;
    std::string key;
  };
  static Recent recent[8];
  static size_t next = 0;
  std::string root = MachineRoot();
  bool absolute = IsAbsolute(path);
  std::u16string cwd = absolute ? std::u16string() : CurrentWindowsDirectory();
  for (const Recent& r : recent)
    if (!r.key.empty() && r.path == path && r.root == root && r.cwd == cwd) return r.key;
  Recent& r = recent[next];
  next = (next + 1) % (sizeof recent / sizeof recent[0]);
  r.path = path;
  r.root = root;
  r.cwd = cwd;
  r.key = root + '\n' + Utf16ToUtf8(cwd) + '\n' + Utf16ToUtf8(Upper(path));
  return r.key;
}

std::shared_ptr<const ProfileFile> EmptyProfile() {
  static const auto empty = std::make_shared<const ProfileFile>();
  return empty;
}

// A lock across processes on the folder of a profile: exclusive while a writer reads, changes and
// rewrites a profile in it, shared while a reader reads one whole (a writer rewrites in place).
class FolderLock {
 public:
  enum Kind { kRead, kWrite };
  FolderLock(const std::string& host, Kind kind) {
    std::string dir = host.substr(0, host.rfind('/'));
    fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
      while (flock(fd_, kind == kWrite ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {}
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// The cached parse of a file when the file is still the one that was parsed; *st is the file's
// state then. `host` is given by a writer, which holds the folder's lock already.
std::shared_ptr<const ProfileFile> FreshFromCache(const std::string& key, struct stat* st,
                                                  const std::string* host = nullptr) {
  auto it = g_cache.find(key);
  if (it == g_cache.end() || (host && it->second.host != *host)) return nullptr;
  Cached& c = it->second;
  // Same inode, size and time as when it was resolved inside the machine and parsed: the parse
  // still stands and the path need not be resolved again.
  if (stat(c.host.c_str(), st) == 0 && StampOf(*st) == c.stamp) {
    if (!c.recheck) return c.file;
    // After a flush the file's bytes are compared with those parsed (a rewrite within the time
    // stamp's granularity can keep size, time and a reused inode); the same bytes keep the parse.
    std::string bytes;
    DWORD err;
    bool read;
    if (host) {
      read = ReadWholeFile(c.host, &bytes, st, &err);
    } else {
      FolderLock lock(c.host, FolderLock::kRead);
      read = ReadWholeFile(c.host, &bytes, st, &err);
    }
    if (read && bytes == c.bytes) {
      c.recheck = false;
      c.stamp = StampOf(*st);
      return c.file;
    }
  }
  g_cache.erase(it);
  return nullptr;
}

// Reads and parses a resolved file; null with *error when it cannot be read.
std::shared_ptr<ProfileFile> ReadProfile(const std::string& host, struct stat* st, std::string* bytes, DWORD* error) {
  if (!ReadWholeFile(host, bytes, st, error)) return nullptr;
  auto file = std::make_shared<ProfileFile>();
  file->exists = true;
  file->lines = DecodeProfileText(*bytes, &file->encoding);
  file->Parse();
  return file;
}

// The parsed file (an empty one when it cannot be read; *error says why). Called with g_lock held.
std::shared_ptr<const ProfileFile> Load(const std::u16string& path, DWORD* error) {
  *error = ERROR_SUCCESS;
  const std::string& key = CacheKey(path);
  struct stat st;
  if (auto cached = FreshFromCache(key, &st)) return cached;
  std::string host;
  DWORD err = ResolvePath(path, PathUse::kTarget, &host);
  std::shared_ptr<ProfileFile> file;
  std::string bytes;
  if (err == ERROR_SUCCESS) {
    FolderLock lock(host, FolderLock::kRead);
    file = ReadProfile(host, &st, &bytes, &err);
  }
  if (!file) {
    *error = err == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : err;
    return EmptyProfile();
  }
  g_cache[key] = Cached{host, StampOf(st), file, std::move(bytes)};
  return file;
}

// Rewrites an existing profile in place, as Windows does: far cheaper than a new file and a rename
// (which makes the file system write the new file out at once), and visible to every process when
// it returns. Only a regular file with no other name is rewritten (opened without following a link,
// inside the machine folder); anything else is replaced by a new file instead, so a hard link can
// never carry the change to a file outside. The space is taken before any byte changes, so a full
// disk fails the write with the file as it was. *now is the file's state after the write, whose
// time is moved on when the clock did not (so that the change is seen by every cached parse).
enum class InPlace { kDone, kNotPossible, kFailed };

InPlace RewriteInPlace(const std::string& host, const std::string& bytes, struct stat* now, DWORD* error) {
  int fd = OpenInMachine(host, O_WRONLY | O_NOFOLLOW);
  if (fd < 0) return InPlace::kNotPossible;
  struct stat before;
  if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) || before.st_nlink != 1) {
    close(fd);
    return InPlace::kNotPossible;
  }
  auto fail = [&](int err) {
    *error = ErrorFromErrno(err, host);
    close(fd);
    return InPlace::kFailed;
  };
  off_t size = static_cast<off_t>(bytes.size());
  if (size > before.st_size) {
    int rc = posix_fallocate(fd, 0, size);
    if (rc == EOPNOTSUPP || rc == ENOSYS || rc == EINVAL) {
      close(fd);
      return InPlace::kNotPossible;
    }
    if (rc != 0) return fail(rc);
  }
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  if (ftruncate(fd, size) != 0 || fstat(fd, now) != 0) return fail(errno);
  if (now->st_mtim.tv_sec == before.st_mtim.tv_sec && now->st_mtim.tv_nsec == before.st_mtim.tv_nsec) {
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = before.st_mtim;
    if (++times[1].tv_nsec == 1000000000L) {
      times[1].tv_nsec = 0;
      ++times[1].tv_sec;
    }
    if (futimens(fd, times) != 0 || fstat(fd, now) != 0) return fail(errno);
  }
  if (close(fd) != 0) {
    *error = ErrorFromErrno(errno, host);
    return InPlace::kFailed;
  }
  return InPlace::kDone;
}

// Brings the file up to date (under the folder lock), applies `edit` to a copy of its lines and
// writes the result back when it changed. `edit(const ProfileFile&, lines*)` returns whether it did.
using Lines = std::vector<std::u16string>;

template <class Edit>
BOOL Modify(LPCWSTR fileName, Edit edit) {
  std::u16string path = ProfileWindowsPath(fileName);
  std::lock_guard<std::mutex> guard(g_lock);
  {
    // A write that changes nothing in a file whose parse still stands (the driver writes back
    // every setting it read) ends here, as it would below, without resolving the path again and
    // locking its folder: the file is neither read nor written either way. A read-only file
    // still refuses it.
    struct stat st;
    const std::string key = CacheKey(path);
    if (auto cached = FreshFromCache(key, &st)) {
      const std::string host = g_cache.at(key).host;
      Lines scratch = cached->lines;
      if ((st.st_mode & S_IWUSR) && access(host.c_str(), W_OK) == 0 && !edit(*cached, &scratch)) return TRUE;
    }
  }
  std::string host;
  DWORD err = ResolvePath(path, PathUse::kTarget, &host);
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return FALSE;
  }
  FolderLock folderLock(host, FolderLock::kWrite);
  const std::string key = CacheKey(path);
  struct stat st;
  std::shared_ptr<const ProfileFile> current = FreshFromCache(key, &st, &host);
  if (!current) {
    std::string bytes;
    current = ReadProfile(host, &st, &bytes, &err);
    if (!current && err != ERROR_FILE_NOT_FOUND) {
      SetLastError(err);
      return FALSE;
    }
  }
  bool exists = current != nullptr;
  if (exists) {
    // The read-only attribute holds for everyone, the owner (and root) included.
    if (!(st.st_mode & S_IWUSR) || access(host.c_str(), W_OK) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  } else {
    current = EmptyProfile();
  }
  auto next = std::make_shared<ProfileFile>();
  // A new file is written as UTF-16 with a byte-order mark, where Windows would write ANSI: names
  // and values outside the ANSI code page (user paper names, comments in other scripts) then
  // survive. Windows reads such a file the same way.
  next->encoding = exists ? current->encoding : ProfileEncoding::kUtf16Le;
  next->lines = current->lines;
  if (!edit(*current, &next->lines)) return TRUE;
  next->Parse();
  next->exists = true;
  std::string out = EncodeProfileText(next->lines, next->encoding);
  struct stat now;
  InPlace done = exists ? RewriteInPlace(host, out, &now, &err) : InPlace::kNotPossible;
  if (done == InPlace::kFailed) {
    SetLastError(err);
    return FALSE;
  }
  if (done == InPlace::kNotPossible) {
    mode_t mode = exists ? (st.st_mode & 07777) : 0644;
    if (!ReplaceFileContents(host, out, mode, &err)) {
      SetLastError(err);
      return FALSE;
    }
    if (stat(host.c_str(), &now) != 0) {
      g_cache.erase(key);
      return TRUE;
    }
  }
  g_cache[key] = Cached{host, StampOf(now), next, std::move(out)};
  return TRUE;
}

// ---- copying results out with the Windows size rules ----

template <class C>
DWORD CopyValue(const std::basic_string<C>& value, C* buffer, DWORD size) {
  DWORD n = static_cast<DWORD>(std::min<size_t>(value.size(), size - 1));
  for (DWORD i = 0; i < n; ++i) buffer[i] = value[i];
  buffer[n] = 0;
  if (n < value.size()) SetLastError(ERROR_MORE_DATA);
  return n;
}

template <class C>
DWORD CopyList(const std::vector<std::basic_string<C>>& items, C* buffer, DWORD size) {
  std::basic_string<C> all;
  for (const auto& item : items) {
    all += item;
    all += C(0);
  }
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  if (all.size() + 1 <= size) {
    for (size_t i = 0; i < all.size(); ++i) buffer[i] = all[i];
    buffer[all.size()] = 0;
    if (all.empty()) buffer[1] = 0;  // an empty list is still two NULs
    return static_cast<DWORD>(all.size());
  }
  // Cut: the last string is truncated and the list ends with two NULs inside the buffer.
  for (DWORD i = 0; i + 2 < size; ++i) buffer[i] = all[i];
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 2;
}

std::u16string DefaultValue(LPCWSTR def) {
  std::u16string d = def ? std::u16string(def) : std::u16string();
  while (!d.empty() && d.back() == u' ') d.pop_back();
  return StripProfileQuotes(d);
}

// What GetPrivateProfileString answers, before it is copied out.
struct Answer {
  bool isList = false;
  std::vector<std::u16string> items;
  std::u16string value;
  bool defaultForList = false;  // the keys of a missing section were asked for
  DWORD error = ERROR_SUCCESS;
};

Answer Query(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPCWSTR fileName) {
  Answer a;
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD err;
  auto file = Load(ProfileWindowsPath(fileName), &err);
  a.error = err;
  if (!app) {
    a.isList = true;
    a.items = file->SectionNames();
    return a;
  }
  if (!key) {
    if (const ProfileSection* s = file->FindSection(app)) {
      a.isList = true;
      a.items = file->KeyNames(*s);
      return a;
    }
    // No such section: the default comes back, as Windows answers it.
    a.value = DefaultValue(def);
    a.defaultForList = true;
    if (a.error == ERROR_SUCCESS) a.error = ERROR_FILE_NOT_FOUND;
    return a;
  }
  if (const ProfileEntry* e = file->FindValue(app, key)) {
    a.value = StripProfileQuotes(e->value);
    return a;
  }
  a.value = DefaultValue(def);
  if (a.error == ERROR_SUCCESS) a.error = ERROR_FILE_NOT_FOUND;
  return a;
}

template <class C>
DWORD CopyAnswer(const Answer& a, C* buffer, DWORD size, std::basic_string<C> (*convert)(const std::u16string&)) {
  SetLastError(a.error);
  if (a.isList) {
    std::vector<std::basic_string<C>> items;
    for (const auto& item : a.items) items.push_back(convert(item));
    return CopyList(items, buffer, size);
  }
  DWORD n = CopyValue(convert(a.value), buffer, size);
  if (a.defaultForList && n + 1 < size) buffer[n + 1] = 0;  // a list walker given a default still finds its end
  return n;
}

std::u16string AsWide(const std::u16string& s) { return s; }
std::string AsAnsi(const std::u16string& s) { return WideToAnsi(s); }

// Rtl-style conversion: blanks, one sign, a 0x/0o/0b prefix or decimal, digits up to the first
// other character, wrapping in 32 bits.
UINT ParseProfileInt(const std::u16string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] <= u' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  unsigned base = 10;
  if (i + 1 < s.size() && s[i] == u'0') {
    if (s[i + 1] == u'x') base = 16;
    else if (s[i + 1] == u'o') base = 8;
    else if (s[i + 1] == u'b') base = 2;
    if (base != 10) i += 2;
  }
  uint32_t v = 0;
  for (; i < s.size(); ++i) {
    char16_t c = s[i];
    unsigned d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else break;
    if (d >= base) break;
    v = v * base + d;
  }
  return negative ? static_cast<UINT>(0u - v) : v;
}

UINT QueryInt(LPCWSTR app, LPCWSTR key, INT def, LPCWSTR fileName) {
  if (!app || !key) return static_cast<UINT>(def);
  Answer a = Query(app, key, nullptr, fileName);
  SetLastError(a.error);
  if (a.error != ERROR_SUCCESS || a.value.empty()) return static_cast<UINT>(def);
  return ParseProfileInt(a.value);
}

std::vector<std::u16string> SplitDoubleNul(LPCWSTR list) {
  std::vector<std::u16string> out;
  for (const WCHAR* p = list; *p;) {
    std::u16string item(p);
    p += item.size() + 1;
    out.push_back(std::move(item));
  }
  return out;
}

// ANSI arguments: NULL stays NULL.
struct Wide {
  explicit Wide(LPCSTR s) : null(s == nullptr) {
    if (s) text = AnsiToWide(std::string_view(s));
  }
  LPCWSTR get() const { return null ? nullptr : text.c_str(); }
  bool null;
  std::u16string text;
};

}  // namespace

void FlushProfileCache() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_cache.clear();
}

namespace {

// The flush of one file: its next read compares the file's bytes with those parsed.
void RecheckProfile(LPCWSTR fileName) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_cache.find(CacheKey(ProfileWindowsPath(fileName)));
  if (it != g_cache.end()) it->second.recheck = true;
}

}  // namespace

}  // namespace platform

using namespace platform;

extern "C" DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                                 LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  Answer a = Query(lpAppName, lpKeyName, lpDefault, lpFileName);
  return CopyAnswer<WCHAR>(a, lpReturnedString, nSize, AsWide);
}

extern "C" DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                 LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  Wide app(lpAppName), key(lpKeyName), def(lpDefault), file(lpFileName);
  Answer a = Query(app.get(), key.get(), def.get(), file.get());
  return CopyAnswer<char>(a, lpReturnedString, nSize, AsAnsi);
}

extern "C" UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  return QueryInt(lpAppName, lpKeyName, nDefault, lpFileName);
}

extern "C" UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  Wide app(lpAppName), key(lpKeyName), file(lpFileName);
  return QueryInt(app.get(), key.get(), nDefault, file.get());
}

namespace {

Answer QuerySection(LPCWSTR app, LPCWSTR fileName) {
  Answer a;
  a.isList = true;
  if (!app) return a;
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD err;
  auto file = Load(ProfileWindowsPath(fileName), &err);
  a.error = err;
  if (const ProfileSection* s = file->FindSection(app)) a.items = file->SectionLines(*s);
  return a;
}

Answer QueryNames(LPCWSTR fileName) {
  Answer a;
  a.isList = true;
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD err;
  auto file = Load(ProfileWindowsPath(fileName), &err);
  a.error = err;
  a.items = file->SectionNames();
  return a;
}

}  // namespace

extern "C" DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  return CopyAnswer<WCHAR>(QuerySection(lpAppName, lpFileName), lpReturnedString, nSize, AsWide);
}

extern "C" DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  Wide app(lpAppName), file(lpFileName);
  return CopyAnswer<char>(QuerySection(app.get(), file.get()), lpReturnedString, nSize, AsAnsi);
}

extern "C" DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpszReturnBuffer || nSize == 0) return 0;
  return CopyAnswer<WCHAR>(QueryNames(lpFileName), lpszReturnBuffer, nSize, AsWide);
}

extern "C" DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
  if (!lpszReturnBuffer || nSize == 0) return 0;
  Wide file(lpFileName);
  return CopyAnswer<char>(QueryNames(file.get()), lpszReturnBuffer, nSize, AsAnsi);
}

extern "C" BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (!lpAppName) {
    if (!lpKeyName && !lpString) {
      // Windows keeps written profiles in a cache that this call flushes; ours are written at
      // once, so the call only makes sure that the next read of that file sees the file as it
      // is now. The driver flushes before many reads; the parse is kept when the file is unchanged.
      RecheckProfile(lpFileName);
      return TRUE;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::u16string app(lpAppName);
  if (!lpKeyName) return Modify(lpFileName, [&](const ProfileFile& f, Lines* l) { return f.DeleteSection(app, l); });
  std::u16string key(lpKeyName);
  if (!lpString) return Modify(lpFileName, [&](const ProfileFile& f, Lines* l) { return f.DeleteKey(app, key, l); });
  std::u16string value(lpString);
  return Modify(lpFileName, [&](const ProfileFile& f, Lines* l) { return f.SetValue(app, key, value, l); });
}

extern "C" BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  Wide app(lpAppName), key(lpKeyName), value(lpString), file(lpFileName);
  return WritePrivateProfileStringW(app.get(), key.get(), value.get(), file.get());
}

extern "C" BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (!lpAppName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string app(lpAppName);
  if (!lpString) return Modify(lpFileName, [&](const ProfileFile& f, Lines* l) { return f.DeleteSection(app, l); });
  std::vector<std::u16string> content = SplitDoubleNul(lpString);
  return Modify(lpFileName, [&](const ProfileFile& f, Lines* l) { return f.ReplaceSection(app, content, l); });
}

extern "C" BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  Wide app(lpAppName), file(lpFileName);
  if (!lpString) return WritePrivateProfileSectionW(app.get(), nullptr, file.get());
  std::u16string list;
  for (LPCSTR p = lpString; *p;) {
    size_t n = strlen(p);
    list += AnsiToWide(std::string_view(p, n));
    list += u'\0';
    p += n + 1;
  }
  list += u'\0';
  return WritePrivateProfileSectionW(app.get(), list.c_str(), file.get());
}

extern "C" DWORD WINAPI GetProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                                          DWORD nSize) {
  return GetPrivateProfileStringW(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, u"win.ini");
}

extern "C" UINT WINAPI GetProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault) {
  return GetPrivateProfileIntW(lpAppName, lpKeyName, nDefault, u"win.ini");
}

extern "C" BOOL WINAPI WriteProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString) {
  return WritePrivateProfileStringW(lpAppName, lpKeyName, lpString, u"win.ini");
}
