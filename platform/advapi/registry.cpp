// The registry of the machine: a tree of keys with typed values below HKEY_LOCAL_MACHINE and
// HKEY_USERS (HKEY_CURRENT_USER is HKEY_USERS\<user>, HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\Software\Classes), kept in C:\Windows\System32\config\REGISTRY.dat.
//
// Every call works on the file's current state: it loads the file again when its inode, size or
// time changed since this process last read it, and a change is written back at once (temporary
// file and rename) under an exclusive lock on the config folder. So separate processes of one
// machine see one registry (see Session for what a call costs).
//
// The file (all numbers little-endian):
//   "PHREG01\n"                         8 bytes
//   u64 next key id
//   records, each starting with a tag byte:
//     'K' u64 id, u64 parent id, u64 last write (FILETIME), u16 name length, name (UTF-16)
//     'V' u64 key id, u32 type, u16 name length, name (UTF-16), u32 data length, data
//     'E' end of the file
// Key ids 1 and 2 stand for HKEY_LOCAL_MACHINE and HKEY_USERS and have no record. A key's record
// comes after its parent's. Reading is bounded by the file: a record that would run past the end,
// an unknown tag or a bad length ends the reading there; a record that names an unknown key or
// repeats a name is skipped. A damaged file thus reads as the part before the damage (or as an
// empty registry), and the next change writes a sound file.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "advapi/registry.h"
#include "kernel/ansi.h"
#include "kernel/handles.h"
#include "kernel/hostfs.h"
#include "kernel/machine.h"
#include "seh.h"

namespace platform {

namespace {

constexpr char kMagic[8] = {'P', 'H', 'R', 'E', 'G', '0', '1', '\n'};
constexpr uint64_t kMachineId = 1;
constexpr uint64_t kUsersId = 2;
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
constexpr const char16_t* kRegistryFile = u"C:\\Windows\\System32\\config\\REGISTRY.dat";

std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = UpperChar(c);
  return out;
}

struct RegValue {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct RegKey {
  uint64_t id = 0;
  std::u16string name;
  std::u16string upper;
  RegKey* parent = nullptr;
  FILETIME lastWrite{};
  std::vector<std::unique_ptr<RegKey>> children;  // in the order of their upper-cased names
  std::vector<RegValue> values;                   // in the order they were created

  RegKey* Child(std::u16string_view name) const {
    std::u16string u = Upper(name);
    auto it = std::lower_bound(children.begin(), children.end(), u,
                               [](const std::unique_ptr<RegKey>& k, const std::u16string& v) { return k->upper < v; });
    return it != children.end() && (*it)->upper == u ? it->get() : nullptr;
  }
  RegValue* Value(std::u16string_view name) {
    for (auto& v : values)
      if (EqualsNoCase(v.name, name)) return &v;
    return nullptr;
  }
};

struct Hive {
  std::unique_ptr<RegKey> machine;
  std::unique_ptr<RegKey> users;
  std::unordered_map<uint64_t, RegKey*> byId;
  uint64_t nextId = 3;

  Hive() { Reset(); }
  void Reset() {
    FILETIME now = FileTimeNow();
    machine = std::make_unique<RegKey>();
    machine->id = kMachineId;
    machine->name = machine->upper = u"HKEY_LOCAL_MACHINE";
    machine->lastWrite = now;
    users = std::make_unique<RegKey>();
    users->id = kUsersId;
    users->name = users->upper = u"HKEY_USERS";
    users->lastWrite = now;
    byId.clear();
    byId[kMachineId] = machine.get();
    byId[kUsersId] = users.get();
    nextId = 3;
  }

  RegKey* AddChild(RegKey* parent, std::u16string_view name, uint64_t id, FILETIME lastWrite) {
    auto key = std::make_unique<RegKey>();
    key->id = id;
    key->name = std::u16string(name);
    key->upper = Upper(name);
    key->parent = parent;
    key->lastWrite = lastWrite;
    RegKey* raw = key.get();
    auto it = std::lower_bound(parent->children.begin(), parent->children.end(), raw->upper,
                               [](const std::unique_ptr<RegKey>& k, const std::u16string& v) { return k->upper < v; });
    parent->children.insert(it, std::move(key));
    byId[id] = raw;
    return raw;
  }

  void Forget(RegKey* key) {
    for (auto& c : key->children) Forget(c.get());
    byId.erase(key->id);
  }
};

// ---- the file ----

class Reader {
 public:
  Reader(const std::string& bytes) : p_(reinterpret_cast<const unsigned char*>(bytes.data())), n_(bytes.size()) {}
  bool Take(size_t count, const unsigned char** out) {
    if (count > n_ - pos_) return false;
    *out = p_ + pos_;
    pos_ += count;
    return true;
  }
  template <class T>
  bool Num(T* v) {
    const unsigned char* b;
    if (!Take(sizeof(T), &b)) return false;
    uint64_t x = 0;
    for (size_t i = 0; i < sizeof(T); ++i) x |= static_cast<uint64_t>(b[i]) << (8 * i);
    *v = static_cast<T>(x);
    return true;
  }
  bool Name(size_t limit, std::u16string* s) {
    uint16_t len;
    const unsigned char* b;
    if (!Num(&len) || len > limit || !Take(size_t(len) * 2, &b)) return false;
    s->resize(len);
    for (size_t i = 0; i < len; ++i) (*s)[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return true;
  }

 private:
  const unsigned char* p_;
  size_t n_;
  size_t pos_ = 0;
};

bool ValidKeyName(const std::u16string& name) {
  return !name.empty() && name.size() <= kMaxKeyName && name.find(u'\\') == std::u16string::npos;
}

void LoadHive(const std::string& bytes, Hive* hive) {
  hive->Reset();
  if (bytes.size() < sizeof kMagic || memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return;
  Reader r(bytes);
  const unsigned char* skip;
  r.Take(sizeof kMagic, &skip);
  uint64_t next;
  if (!r.Num(&next)) return;
  uint64_t maxId = kUsersId;
  for (;;) {
    uint8_t tag;
    if (!r.Num(&tag) || tag == 'E') break;
    if (tag == 'K') {
      uint64_t id, parentId, time;
      std::u16string name;
      if (!r.Num(&id) || !r.Num(&parentId) || !r.Num(&time) || !r.Name(kMaxKeyName, &name)) break;
      auto parent = hive->byId.find(parentId);
      if (parent == hive->byId.end() || hive->byId.count(id) || id <= kUsersId || !ValidKeyName(name) ||
          parent->second->Child(name))
        continue;
      FILETIME ft;
      ft.dwLowDateTime = static_cast<DWORD>(time);
      ft.dwHighDateTime = static_cast<DWORD>(time >> 32);
      hive->AddChild(parent->second, name, id, ft);
      maxId = std::max(maxId, id);
    } else if (tag == 'V') {
      uint64_t keyId;
      uint32_t type, length;
      std::u16string name;
      const unsigned char* data;
      if (!r.Num(&keyId) || !r.Num(&type) || !r.Name(kMaxValueName, &name) || !r.Num(&length) || !r.Take(length, &data)) break;
      auto key = hive->byId.find(keyId);
      if (key == hive->byId.end() || key->second->Value(name)) continue;
      RegValue v;
      v.name = name;
      v.type = type;
      v.data.assign(data, data + length);
      key->second->values.push_back(std::move(v));
    } else {
      break;
    }
  }
  hive->nextId = std::max(next, maxId + 1);
}

void PutNum(std::string* out, uint64_t v, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutName(std::string* out, const std::u16string& s) {
  PutNum(out, s.size(), 2);
  for (char16_t c : s) PutNum(out, c, 2);
}

void PutKey(std::string* out, const RegKey& key) {
  if (key.id > kUsersId) {
    out->push_back('K');
    PutNum(out, key.id, 8);
    PutNum(out, key.parent->id, 8);
    PutNum(out, (static_cast<uint64_t>(key.lastWrite.dwHighDateTime) << 32) | key.lastWrite.dwLowDateTime, 8);
    PutName(out, key.name);
  }
  for (const auto& v : key.values) {
    out->push_back('V');
    PutNum(out, key.id, 8);
    PutNum(out, v.type, 4);
    PutName(out, v.name);
    PutNum(out, v.data.size(), 4);
    out->append(reinterpret_cast<const char*>(v.data.data()), v.data.size());
  }
  for (const auto& c : key.children) PutKey(out, *c);
}

std::string SaveHive(const Hive& hive) {
  std::string out(kMagic, sizeof kMagic);
  PutNum(&out, hive.nextId, 8);
  PutKey(&out, *hive.machine);
  PutKey(&out, *hive.users);
  out.push_back('E');
  return out;
}

// ---- the process's copy and the lock ----

struct Stamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  bool operator==(const Stamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs;
  }
};

Stamp StampOf(const std::string& host) {
  Stamp s;
  struct stat st;
  if (stat(host.c_str(), &st) == 0) {
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
  return s;
}

Stamp StampOf(const struct stat& st) {
  Stamp s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return s;
}

std::mutex g_lock;
Hive g_hive;
std::string g_root;        // the machine folder the hive was read for
std::string g_loadedFrom;  // the registry file's resolved host path
Stamp g_stamp;
bool g_valid = false;
// RegistryGeneration's number: moved on whenever g_hive is read again or may be changed.
uint64_t g_generation = 1;
// The folder of g_loadedFrom, held open so that the check of a read looks up one name instead of
// walking the whole path; -1 when none. A folder that was removed or replaced makes the check
// miss, and the read then resolves the path again.
int g_folderFd = -1;
std::string g_folderFor;  // the g_loadedFrom the folder was opened for
std::string g_leafName;   // the file's name in it

// The stamp of the loaded file, looked up from its open folder; exists == false when that cannot
// be done (the caller then checks the whole path).
Stamp LoadedStamp() {
  if (g_folderFor != g_loadedFrom) {
    if (g_folderFd >= 0) close(g_folderFd);
    g_folderFd = -1;
    g_folderFor = g_loadedFrom;
    const size_t slash = g_loadedFrom.rfind('/');
    if (slash != std::string::npos) {
      g_leafName = g_loadedFrom.substr(slash + 1);
      g_folderFd = open(g_loadedFrom.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
  }
  struct stat st;
  if (g_folderFd < 0 || fstatat(g_folderFd, g_leafName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
    return Stamp{};
  return StampOf(st);
}

// One registry call: the process lock, and the hive brought up to date with the file.
//
// The driver makes hundreds of registry calls per job, nearly all of them reads. A read whose file
// is still the one this process read last (same machine folder; same device, inode, size and
// time at its resolved path) is answered from the hive at the cost of one stat. Anything else
// (another file, a changed one, none yet) resolves the path again with every link check of the
// machine folder and reads the file. A write always resolves again and holds the folder lock
// across processes from reading the file to replacing it, so that writers of other processes do not
// lose each other's changes; the change is in the file when the call returns. Readers need no lock:
// a change replaces the file whole with a rename, so a read sees the old file or the new one.
class Session {
 public:
  explicit Session(bool write) : guard_(g_lock), write_(write) {
    // A change may follow: caches of what was read before no longer hold.
    if (write) ++g_generation;
    std::string root = MachineRoot();
    if (!write && g_valid && g_root == root && g_stamp.exists && LoadedStamp() == g_stamp) {
      host_ = g_loadedFrom;
      return;
    }
    if (!write && g_valid && g_root == root && StampOf(g_loadedFrom) == g_stamp) {
      host_ = g_loadedFrom;
      return;
    }
    std::string host;
    error_ = ResolvePath(kRegistryFile, PathUse::kTarget, &host);
    if (error_ != ERROR_SUCCESS && write && error_ == ERROR_PATH_NOT_FOUND) {
      // The config folder is made by the first change.
      std::string dir;
      if (ResolvePath(u"C:\\Windows\\System32\\config", PathUse::kEntry, &dir) == ERROR_SUCCESS) mkdir(dir.c_str(), 0777);
      error_ = ResolvePath(kRegistryFile, PathUse::kTarget, &host);
    }
    if (error_ != ERROR_SUCCESS) {
      // No usable place for the file (no config folder yet when reading): an empty registry.
      g_hive.Reset();
      ++g_generation;
      g_loadedFrom.clear();
      g_valid = false;
      return;
    }
    host_ = host;
    if (write) {
      std::string dir = host.substr(0, host.rfind('/'));
      lockFd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (lockFd_ >= 0) {
        while (flock(lockFd_, LOCK_EX) != 0 && errno == EINTR) {}
      }
    }
    Stamp now = StampOf(host);
    if (!g_valid || g_root != root || g_loadedFrom != host || !(now == g_stamp)) {
      std::string bytes;
      DWORD err;
      struct stat st;
      // A file larger than any registry we write is not read at all. The stamp is the one of the
      // file that was read, which a writer may have replaced since the stat above.
      if (now.exists && ReadWholeFile(host, &bytes, &st, &err, size_t(256) << 20)) {
        LoadHive(bytes, &g_hive);
        now = StampOf(st);
      } else {
        g_hive.Reset();
        if (now.exists) now = Stamp{};  // unreadable: read again next time
      }
      g_root = root;
      g_loadedFrom = host;
      g_stamp = now;
      g_valid = true;
      ++g_generation;
    }
  }
  ~Session() {
    if (lockFd_ >= 0) close(lockFd_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool usable() const { return error_ == ERROR_SUCCESS; }
  uint64_t generation() const { return g_generation; }
  LONG error() const { return static_cast<LONG>(error_ == ERROR_SUCCESS ? ERROR_SUCCESS : error_); }

  // Writes the hive back; on failure the process's copy is dropped so that it is read again.
  LONG Save() {
    if (!usable() || !write_) return ERROR_ACCESS_DENIED;
    DWORD err = ERROR_SUCCESS;
    if (!ReplaceFileContents(host_, SaveHive(g_hive), 0644, &err)) {
      g_valid = false;
      ++g_generation;
      return static_cast<LONG>(err);
    }
    g_stamp = StampOf(host_);
    return ERROR_SUCCESS;
  }

 private:
  std::lock_guard<std::mutex> guard_;
  bool write_;
  DWORD error_ = ERROR_SUCCESS;
  std::string host_;
  int lockFd_ = -1;
};

// ---- handles ----

class KeyObject final : public KernelObject {
 public:
  KeyObject(uint64_t id, REGSAM access) : KernelObject(HandleKind::kRegistryKey), id(id), access(access) {}
  uint64_t id;
  REGSAM access;
};

bool IsPredefined(HKEY h) {
  return h == HKEY_LOCAL_MACHINE || h == HKEY_CURRENT_USER || h == HKEY_USERS || h == HKEY_CLASSES_ROOT;
}

REGSAM NormaliseAccess(REGSAM sam) {
  REGSAM out = sam & 0x000F003F;
  if (sam & GENERIC_READ) out |= KEY_READ;
  if (sam & GENERIC_WRITE) out |= KEY_WRITE;
  if (sam & (GENERIC_ALL | MAXIMUM_ALLOWED)) out |= KEY_ALL_ACCESS;
  return out;
}

// Splits a subkey path; a leading backslash is refused, doubled and trailing ones are ignored.
LONG SplitPath(LPCWSTR path, std::vector<std::u16string>* parts) {
  parts->clear();
  if (!path) return ERROR_SUCCESS;
  std::u16string_view p(path);
  if (!p.empty() && p[0] == u'\\') return ERROR_BAD_PATHNAME;
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find(u'\\', i);
    if (j == std::u16string_view::npos) j = p.size();
    if (j > i) {
      if (j - i > kMaxKeyName) return ERROR_INVALID_PARAMETER;
      parts->emplace_back(p.substr(i, j - i));
    }
    i = j + 1;
  }
  return ERROR_SUCCESS;
}

// The path below HKEY_LOCAL_MACHINE or HKEY_USERS that a predefined handle stands for.
void PredefinedPath(HKEY h, RegKey** root, std::vector<std::u16string>* below) {
  below->clear();
  if (h == HKEY_LOCAL_MACHINE) {
    *root = g_hive.machine.get();
  } else if (h == HKEY_CLASSES_ROOT) {
    *root = g_hive.machine.get();
    *below = {u"Software", u"Classes"};
  } else {
    *root = g_hive.users.get();
    if (h == HKEY_CURRENT_USER) below->push_back(CurrentUserName());
  }
}

// The key behind a handle. For a predefined key that does not exist yet (HKEY_CURRENT_USER of a
// new user), *key is null unless `create` makes it.
LONG KeyOf(HKEY h, REGSAM need, bool create, RegKey** key, bool* created = nullptr) {
  *key = nullptr;
  if (IsPredefined(h)) {
    RegKey* k;
    std::vector<std::u16string> below;
    PredefinedPath(h, &k, &below);
    for (const auto& part : below) {
      RegKey* c = k->Child(part);
      if (!c) {
        if (!create) return ERROR_SUCCESS;
        k->lastWrite = FileTimeNow();
        c = g_hive.AddChild(k, part, g_hive.nextId++, FileTimeNow());
        if (created) *created = true;
      }
      k = c;
    }
    *key = k;
    return ERROR_SUCCESS;
  }
  auto obj = ReferenceHandleAs<KeyObject>(reinterpret_cast<HANDLE>(h), HandleKind::kRegistryKey);
  if (!obj) return ERROR_INVALID_HANDLE;
  auto it = g_hive.byId.find(obj->id);
  if (it == g_hive.byId.end()) return ERROR_KEY_DELETED;
  if (need & ~obj->access) return ERROR_ACCESS_DENIED;
  *key = it->second;
  return ERROR_SUCCESS;
}

HKEY NewHandle(RegKey* key, REGSAM access) {
  return reinterpret_cast<HKEY>(AllocateHandle(std::make_shared<KeyObject>(key->id, NormaliseAccess(access))));
}

void Touch(RegKey* key) { key->lastWrite = FileTimeNow(); }

LONG CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD cch) {
  if (*cch <= name.size()) return ERROR_MORE_DATA;
  memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
  buffer[name.size()] = 0;
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

LONG CopyData(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD cb) {
  if (!cb) return ERROR_SUCCESS;
  DWORD size = static_cast<DWORD>(data.size());
  if (!buffer) {
    *cb = size;
    return ERROR_SUCCESS;
  }
  if (*cb < size) {
    *cb = size;
    return ERROR_MORE_DATA;
  }
  if (size) memcpy(buffer, data.data(), size);
  *cb = size;
  return ERROR_SUCCESS;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Copies the caller's value data before anything is locked. A pointer that cannot be read is
// answered with ERROR_NOACCESS, as Windows answers it, instead of ending the process: the copy runs
// under the exception guard and no lock is held while it touches the caller's memory.
//
// A string whose size leaves out its terminator (its last character is not NUL) gets one, as
// Windows adds it ("abc" given with 6 bytes reads back with 8). Windows looks at the character
// after the given size for it; the terminator is added here without reading past the caller's
// data.
LONG CopyValueData(DWORD type, const BYTE* data, DWORD size, std::vector<BYTE>* out) {
  out->assign(size, 0);
  if (size) {
    if (!data) return ERROR_NOACCESS;
    BYTE* to = out->data();
    EXCEPTION_RECORD record;
    if (!GuardedInvoke([&] { memcpy(to, data, size); }, &record)) return ERROR_NOACCESS;
  }
  if (IsStringType(type) && size >= sizeof(WCHAR)) {
    size_t last = (size / sizeof(WCHAR) - 1) * sizeof(WCHAR);
    if ((*out)[last] != 0 || (*out)[last + 1] != 0) out->insert(out->end(), sizeof(WCHAR), 0);
  }
  return ERROR_SUCCESS;
}

}  // namespace

uint64_t RegistryGeneration() {
  Session s(false);
  return s.generation();
}

}  // namespace platform

using namespace platform;

extern "C" LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::vector<std::u16string> parts;
  LONG rc = SplitPath(lpSubKey, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  Session s(false);
  RegKey* key;
  rc = KeyOf(hKey, 0, false, &key);
  if (rc != ERROR_SUCCESS) return rc;
  if (parts.empty() && IsPredefined(hKey)) {
    *phkResult = hKey;  // opening a predefined key itself answers the predefined handle
    return ERROR_SUCCESS;
  }
  for (const auto& part : parts) {
    key = key ? key->Child(part) : nullptr;
    if (!key) return ERROR_FILE_NOT_FOUND;
  }
  if (!key) return ERROR_FILE_NOT_FOUND;
  *phkResult = NewHandle(key, samDesired);
  return ERROR_SUCCESS;
}

extern "C" LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  std::u16string sub;
  bool has = AnsiArgument(lpSubKey, &sub);
  return RegOpenKeyExW(hKey, has ? sub.c_str() : nullptr, ulOptions, samDesired, phkResult);
}

extern "C" LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                                          const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::vector<std::u16string> parts;
  LONG rc = SplitPath(lpSubKey, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  Session s(true);
  if (!s.usable()) return s.error();
  if (parts.empty() && IsPredefined(hKey)) {
    RegKey* key;
    bool created = false;
    rc = KeyOf(hKey, 0, true, &key, &created);
    if (rc != ERROR_SUCCESS) return rc;
    if (created && (rc = s.Save()) != ERROR_SUCCESS) return rc;
    *phkResult = hKey;
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  }
  RegKey* key;
  bool created = false;
  rc = KeyOf(hKey, 0, false, &key);
  if (rc != ERROR_SUCCESS) return rc;
  // Windows does not look at the rights the parent's handle was opened with: a key opened with
  // KEY_READ alone can have subkeys created below it.
  if (!key) {
    rc = KeyOf(hKey, 0, true, &key, &created);
    if (rc != ERROR_SUCCESS) return rc;
  }
  bool lastCreated = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    RegKey* child = key->Child(parts[i]);
    lastCreated = !child;
    if (!child) {
      Touch(key);
      child = g_hive.AddChild(key, parts[i], g_hive.nextId++, FileTimeNow());
      created = true;
    }
    key = child;
  }
  if (created && (rc = s.Save()) != ERROR_SUCCESS) return rc;
  *phkResult = NewHandle(key, samDesired);
  if (lpdwDisposition) *lpdwDisposition = lastCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

extern "C" LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR, DWORD dwOptions,
                                          REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                          PHKEY phkResult, LPDWORD lpdwDisposition) {
  std::u16string sub;
  if (!AnsiArgument(lpSubKey, &sub)) return ERROR_INVALID_PARAMETER;
  return RegCreateKeyExW(hKey, sub.c_str(), Reserved, nullptr, dwOptions, samDesired, lpSecurityAttributes, phkResult,
                         lpdwDisposition);
}

extern "C" LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  return CloseHandleOfKind(reinterpret_cast<HANDLE>(hKey), HandleKind::kRegistryKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

extern "C" LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                           LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  Session s(false);
  RegKey* key;
  LONG rc = KeyOf(hKey, KEY_QUERY_VALUE, false, &key);
  if (rc != ERROR_SUCCESS) return rc;
  RegValue* v = key ? key->Value(lpValueName ? lpValueName : u"") : nullptr;
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (lpType) *lpType = v->type;
  return CopyData(v->data, lpData, lpcbData);
}

extern "C" LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                           LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  std::u16string name;
  bool has = AnsiArgument(lpValueName, &name);
  DWORD type = REG_NONE, size = 0;
  LONG rc = RegQueryValueExW(hKey, has ? name.c_str() : nullptr, lpReserved, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<BYTE> data(size);
  rc = RegQueryValueExW(hKey, has ? name.c_str() : nullptr, lpReserved, &type, data.data(), &size);
  if (rc != ERROR_SUCCESS) return rc;
  data.resize(size);
  if (IsStringType(type)) {
    // Each UTF-16 unit becomes one ANSI byte (terminators included); an odd last byte is dropped.
    std::u16string wide(size / 2, u'\0');
    memcpy(wide.data(), data.data(), wide.size() * 2);
    std::string ansi = WideToAnsi(wide);
    data.assign(ansi.begin(), ansi.end());
  }
  if (lpType) *lpType = type;
  return CopyData(data, lpData, lpcbData);
}

extern "C" LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  std::vector<BYTE> data;
  LONG copied = CopyValueData(dwType, lpData, cbData, &data);
  if (copied != ERROR_SUCCESS) return copied;
  std::u16string name = lpValueName ? std::u16string(lpValueName) : std::u16string();
  if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  Session s(true);
  if (!s.usable()) return s.error();
  RegKey* key;
  bool created = false;
  LONG rc = KeyOf(hKey, KEY_SET_VALUE, true, &key, &created);
  if (rc != ERROR_SUCCESS) return rc;
  RegValue* v = key->Value(name);
  if (!v) {
    key->values.push_back(RegValue{name, dwType, {}});
    v = &key->values.back();
  }
  v->type = dwType;
  v->data = std::move(data);
  Touch(key);
  return s.Save();
}

extern "C" LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                         DWORD cbData) {
  std::vector<BYTE> data;
  LONG copied = CopyValueData(REG_BINARY, lpData, cbData, &data);  // the bytes as given
  if (copied != ERROR_SUCCESS) return copied;
  lpData = data.data();
  std::u16string name;
  bool has = AnsiArgument(lpValueName, &name);
  if (IsStringType(dwType) && cbData) {
    std::u16string wide = AnsiToWide(std::string_view(reinterpret_cast<const char*>(lpData), cbData));
    return RegSetValueExW(hKey, has ? name.c_str() : nullptr, Reserved, dwType, reinterpret_cast<const BYTE*>(wide.data()),
                          static_cast<DWORD>(wide.size() * sizeof(WCHAR)));
  }
  return RegSetValueExW(hKey, has ? name.c_str() : nullptr, Reserved, dwType, lpData, cbData);
}

extern "C" LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  Session s(true);
  if (!s.usable()) return s.error();
  RegKey* key;
  LONG rc = KeyOf(hKey, KEY_SET_VALUE, false, &key);
  if (rc != ERROR_SUCCESS) return rc;
  if (!key) return ERROR_FILE_NOT_FOUND;
  std::u16string_view name = lpValueName ? std::u16string_view(lpValueName) : std::u16string_view();
  auto it = std::find_if(key->values.begin(), key->values.end(), [&](const RegValue& v) { return EqualsNoCase(v.name, name); });
  if (it == key->values.end()) return ERROR_FILE_NOT_FOUND;
  key->values.erase(it);
  Touch(key);
  return s.Save();
}

extern "C" LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> parts;
  LONG rc = SplitPath(lpSubKey, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  Session s(true);
  if (!s.usable()) return s.error();
  RegKey* key;
  rc = KeyOf(hKey, 0, false, &key);
  if (rc != ERROR_SUCCESS) return rc;
  if (parts.empty() && IsPredefined(hKey)) return ERROR_ACCESS_DENIED;
  for (const auto& part : parts) {
    key = key ? key->Child(part) : nullptr;
    if (!key) return ERROR_FILE_NOT_FOUND;
  }
  if (!key) return ERROR_FILE_NOT_FOUND;
  if (!key->parent) return ERROR_ACCESS_DENIED;   // the roots stay
  if (!key->children.empty()) return ERROR_ACCESS_DENIED;
  RegKey* parent = key->parent;
  g_hive.Forget(key);
  parent->children.erase(std::find_if(parent->children.begin(), parent->children.end(),
                                      [&](const std::unique_ptr<RegKey>& c) { return c.get() == key; }));
  Touch(parent);
  return s.Save();
}

extern "C" LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  std::u16string sub;
  if (!AnsiArgument(lpSubKey, &sub)) return ERROR_INVALID_PARAMETER;
  return RegDeleteKeyW(hKey, sub.c_str());
}

extern "C" LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                                        LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  Session s(false);
  RegKey* key;
  LONG rc = KeyOf(hKey, KEY_ENUMERATE_SUB_KEYS, false, &key);
  if (rc != ERROR_SUCCESS) return rc;
  if (!key || dwIndex >= key->children.size()) return ERROR_NO_MORE_ITEMS;
  const RegKey& child = *key->children[dwIndex];
  rc = CopyName(child.name, lpName, lpcchName);
  if (rc != ERROR_SUCCESS) return rc;
  if (lpcchClass) {
    if (lpClass && *lpcchClass) lpClass[0] = 0;
    *lpcchClass = 0;
  }
  if (lpftLastWriteTime) *lpftLastWriteTime = child.lastWrite;
  return ERROR_SUCCESS;
}

extern "C" LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                                        LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  Session s(false);
  RegKey* key;
  LONG rc = KeyOf(hKey, KEY_QUERY_VALUE, false, &key);
  if (rc != ERROR_SUCCESS) return rc;
  if (!key || dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
  const RegValue& v = key->values[dwIndex];
  if (lpType) *lpType = v.type;
  rc = CopyName(v.name, lpValueName, lpcchValueName);
  if (rc != ERROR_SUCCESS) {
    if (lpcbData) *lpcbData = static_cast<DWORD>(v.data.size());
    return rc;
  }
  return CopyData(v.data, lpData, lpcbData);
}

extern "C" LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                                           LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                           LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                           LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  Session s(false);
  RegKey* key;
  LONG rc = KeyOf(hKey, KEY_QUERY_VALUE, false, &key);
  if (rc != ERROR_SUCCESS) return rc;
  DWORD maxSub = 0, maxName = 0, maxData = 0;
  if (key) {
    for (const auto& c : key->children) maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(c->name.size()));
    for (const auto& v : key->values) {
      maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
      maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
    }
  }
  if (lpcchClass) {
    if (lpClass && *lpcchClass) lpClass[0] = 0;
    *lpcchClass = 0;
  }
  if (lpcSubKeys) *lpcSubKeys = key ? static_cast<DWORD>(key->children.size()) : 0;
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSub;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = key ? static_cast<DWORD>(key->values.size()) : 0;
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = key ? key->lastWrite : FileTimeNow();
  return ERROR_SUCCESS;
}
