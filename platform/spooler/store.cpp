// Printers and drivers in the machine's registry, under the keys and value names Windows uses.
#include "spooler/store.h"

#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <errno.h>

#include <mutex>
#include <unordered_map>

#include "advapi/registry.h"
#include "kernel/hostfs.h"
#include "kernel/machine.h"

namespace platform::spooler {

const char16_t kEnvironment[] = u"Windows x64";
const char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
const char16_t kDriversKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3";
const char16_t kPrinterDataKey[] = u"PrinterDriverData";
const char16_t kSpoolDirectory[] = u"C:\\Windows\\System32\\spool\\PRINTERS";

namespace {

constexpr char16_t kPerUserKey[] = u"Printers\\DevModePerUser";

// Value names of a printer's key.
constexpr char16_t kName[] = u"Name";
constexpr char16_t kShareName[] = u"Share Name";
constexpr char16_t kPort[] = u"Port";
constexpr char16_t kPrinterDriver[] = u"Printer Driver";
constexpr char16_t kDescription[] = u"Description";
constexpr char16_t kLocation[] = u"Location";
constexpr char16_t kSeparatorFile[] = u"Separator File";
constexpr char16_t kPrintProcessor[] = u"Print Processor";
constexpr char16_t kDatatype[] = u"Datatype";
constexpr char16_t kParameters[] = u"Parameters";
constexpr char16_t kObjectGuid[] = u"ObjectGUID";
constexpr char16_t kAttributes[] = u"Attributes";
constexpr char16_t kPriority[] = u"Priority";
constexpr char16_t kDefaultPriority[] = u"Default Priority";
constexpr char16_t kStartTime[] = u"StartTime";
constexpr char16_t kUntilTime[] = u"UntilTime";
constexpr char16_t kStatus[] = u"Status";
constexpr char16_t kDnsTimeout[] = u"dnsTimeout";
constexpr char16_t kTxTimeout[] = u"txTimeout";
constexpr char16_t kDefaultDevMode[] = u"Default DevMode";

// Value names of a driver's key.
constexpr char16_t kVersion[] = u"Version";
constexpr char16_t kDriver[] = u"Driver";
constexpr char16_t kConfigurationFile[] = u"Configuration File";
constexpr char16_t kDataFile[] = u"Data File";
constexpr char16_t kHelpFile[] = u"Help File";
constexpr char16_t kDependentFiles[] = u"Dependent Files";
constexpr char16_t kMonitor[] = u"Monitor";

constexpr char16_t kDefaultSpoolDirectory[] = u"DefaultSpoolDirectory";

std::u16string Join(std::u16string_view a, std::u16string_view b) {
  std::u16string s(a);
  s += u'\\';
  s += b;
  return s;
}

// The smallest dmSize a device mode can declare: it reaches dmFields.
constexpr WORD kMinDevModeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

bool ValidDevModeSize(WORD size) { return size >= kMinDevModeSize && size <= sizeof(DEVMODEW); }

// Printers and drivers as last read from the registry, as the spooler keeps them in memory: a job
// asks for its printer and driver dozens of times, and each record is some twenty values. An entry
// holds only under the registry generation it was read in (any change to the registry, by this
// process or another, moves it on); names are kept upper-cased, as they are found case-blind.
template <class Record>
class RecordCache {
 public:
  bool Find(std::u16string_view name, uint64_t generation, Record* out) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(Upper(name));
    if (it == entries_.end() || it->second.generation != generation) return false;
    *out = it->second.record;
    return true;
  }
  void Keep(std::u16string_view name, uint64_t generation, const Record& record) {
    std::lock_guard<std::mutex> guard(lock_);
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_[Upper(name)] = Entry{generation, record};
  }

 private:
  static constexpr size_t kMaxEntries = 64;
  struct Entry {
    uint64_t generation;
    Record record;
  };
  static std::u16string Upper(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = UpperChar(c);
    return out;
  }
  std::mutex lock_;
  std::unordered_map<std::u16string, Entry> entries_;
};

RecordCache<PrinterRecord> g_printers;
RecordCache<DriverRecord> g_drivers;

}  // namespace

bool ValidPrinterName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxPrinterName) return false;
  for (char16_t c : name)
    if (c == u'\\' || c == u',' || c < 0x20) return false;
  return true;
}

bool ValidDriverName(std::u16string_view name) {
  if (name.empty() || name.size() > 255) return false;
  for (char16_t c : name)
    if (c == u'\\' || c < 0x20) return false;
  return true;
}

// ---- Key ----

void Key::Reset() {
  if (h_) RegCloseKey(h_);
  h_ = nullptr;
}

LONG Key::Open(HKEY parent, std::u16string_view path, REGSAM sam) {
  Reset();
  std::u16string p(path);
  return RegOpenKeyExW(parent, p.c_str(), 0, sam, &h_);
}

LONG Key::Create(HKEY parent, std::u16string_view path) {
  Reset();
  std::u16string p(path);
  return RegCreateKeyExW(parent, p.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h_, nullptr);
}

bool Key::Binary(const char16_t* name, std::vector<BYTE>* out, DWORD* type) const {
  // Most values fit the first buffer: one registry call instead of a size query and a read.
  DWORD t = REG_NONE, size = 512;
  out->resize(size);
  LONG rc = RegQueryValueExW(h_, name, nullptr, &t, out->data(), &size);
  if (rc == ERROR_MORE_DATA) {
    out->resize(size);
    rc = RegQueryValueExW(h_, name, nullptr, &t, out->data(), &size);
  }
  if (rc != ERROR_SUCCESS) {
    out->clear();
    return false;
  }
  out->resize(size);
  if (type) *type = t;
  return true;
}

bool Key::String(const char16_t* name, std::u16string* out) const {
  out->clear();
  std::vector<BYTE> bytes;
  DWORD type;
  if (!Binary(name, &bytes, &type) || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  out->resize(bytes.size() / 2);
  if (!out->empty()) memcpy(out->data(), bytes.data(), out->size() * 2);
  size_t end = out->find(u'\0');
  if (end != std::u16string::npos) out->resize(end);
  return true;
}

bool Key::Dword(const char16_t* name, DWORD* out) const {
  std::vector<BYTE> bytes;
  DWORD type;
  if (!Binary(name, &bytes, &type) || type != REG_DWORD || bytes.size() != sizeof(DWORD)) return false;
  memcpy(out, bytes.data(), sizeof(DWORD));
  return true;
}

bool Key::MultiString(const char16_t* name, std::vector<std::u16string>* out) const {
  out->clear();
  std::vector<BYTE> bytes;
  DWORD type;
  if (!Binary(name, &bytes, &type) || type != REG_MULTI_SZ) return false;
  std::u16string all(bytes.size() / 2, u'\0');
  if (!all.empty()) memcpy(all.data(), bytes.data(), all.size() * 2);
  size_t i = 0;
  while (i < all.size()) {
    size_t end = all.find(u'\0', i);
    if (end == std::u16string::npos) end = all.size();
    if (end == i) break;  // the empty name ends the list
    out->push_back(all.substr(i, end - i));
    i = end + 1;
  }
  return true;
}

// Every change rewrites the machine's registry file: a value that already holds what is to be
// written is left alone, so that writing a whole printer back after a small change stays cheap.
LONG Key::Set(const char16_t* name, DWORD type, const void* data, size_t size) const {
  std::vector<BYTE> now;
  DWORD nowType = REG_NONE;
  if (Binary(name, &now, &nowType) && nowType == type && now.size() == size && (size == 0 || memcmp(now.data(), data, size) == 0))
    return ERROR_SUCCESS;
  return RegSetValueExW(h_, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
}

LONG Key::SetString(const char16_t* name, std::u16string_view value) const {
  std::u16string s(value);
  return Set(name, REG_SZ, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
}

LONG Key::SetDword(const char16_t* name, DWORD value) const { return Set(name, REG_DWORD, &value, sizeof value); }

LONG Key::SetBinary(const char16_t* name, const std::vector<BYTE>& value) const {
  return Set(name, REG_BINARY, value.data(), value.size());
}

LONG Key::SetMultiString(const char16_t* name, const std::vector<std::u16string>& value) const {
  std::u16string all;
  for (const auto& s : value) {
    all += s;
    all += u'\0';
  }
  all += u'\0';
  if (value.empty()) all += u'\0';  // an empty list is two NULs, as Windows writes it
  return Set(name, REG_MULTI_SZ, all.data(), all.size() * sizeof(WCHAR));
}

// ---- device modes ----

bool CopyDevMode(const DEVMODEW* dm, std::vector<BYTE>* out) {
  out->clear();
  if (!dm || !ValidDevModeSize(dm->dmSize)) return false;
  size_t size = size_t(dm->dmSize) + dm->dmDriverExtra;
  const BYTE* p = reinterpret_cast<const BYTE*>(dm);
  out->assign(p, p + size);
  return true;
}

bool CheckDevMode(std::vector<BYTE>* bytes) {
  if (bytes->size() < kMinDevModeSize) return false;
  WORD size, extra;
  memcpy(&size, bytes->data() + offsetof(DEVMODEW, dmSize), sizeof size);
  memcpy(&extra, bytes->data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  size_t total = size_t(size) + extra;
  if (!ValidDevModeSize(size) || total > bytes->size()) return false;
  bytes->resize(total);
  return true;
}

// ---- the lock ----

bool MakeFolder(std::u16string_view windowsPath) {
  std::u16string path;
  if (!NormaliseWindowsPath(windowsPath, &path)) return false;
  // "C:\a\b": create "C:\a", then "C:\a\b".
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != u'\\') continue;
    std::u16string prefix = path.substr(0, i);
    std::string host;
    if (ResolvePath(prefix, PathUse::kEntry, &host) != ERROR_SUCCESS) return false;
    if (mkdir(host.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

namespace {

// The spool folder of the machine last locked, held open: finding and making it costs a walk of
// its path with every link check, and every spooler call takes the lock. The folder found again
// at the same place (same device and inode) is the one opened; anything else finds it anew.
struct SpoolFolder {
  std::mutex lock;
  std::string root;  // the machine folder's name
  std::string host;
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
};
SpoolFolder g_spoolFolder;

// A descriptor of its own for one lock (flock locks belong to the open file, so two operations
// of this process still exclude each other), or -1.
int OpenSpoolFolder() {
  const char16_t* folder = u"C:\\Windows\\System32\\spool";
  // The machine is told by its folder's name alone: the look at the spool folder below finds a
  // folder made anew.
  const std::string root = MachineRoot();
  std::lock_guard<std::mutex> guard(g_spoolFolder.lock);
  SpoolFolder& f = g_spoolFolder;
  struct stat st;
  if (f.fd >= 0 && f.root == root && stat(f.host.c_str(), &st) == 0 && st.st_dev == f.dev && st.st_ino == f.ino)
    return openat(f.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
  std::string host;
  if (!MakeFolder(folder) || ResolvePath(folder, PathUse::kTarget, &host) != ERROR_SUCCESS) return -1;
  const int fd = OpenInMachine(host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &st) != 0) return fd;
  // An open file of its own, never locked: a duplicate of `fd` would share its lock and hold it.
  f.fd = openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  f.root = root;
  f.host = host;
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  return fd;
}

}  // namespace

SpoolerLock::SpoolerLock(bool exclusive) {
  fd_ = OpenSpoolFolder();
  if (fd_ < 0) return;
  while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {}
}

SpoolerLock::~SpoolerLock() {
  if (fd_ >= 0) close(fd_);
}

// ---- keys ----

LONG DeleteKeyTree(HKEY parent, std::u16string_view path) {
  {
    Key key;
    LONG rc = key.Open(parent, path, KEY_ALL_ACCESS);
    if (rc != ERROR_SUCCESS) return rc;
    std::vector<std::u16string> children;
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      DWORD cch = 256;
      if (RegEnumKeyExW(key.get(), i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      children.emplace_back(name, cch);
    }
    for (const auto& child : children) {
      rc = DeleteKeyTree(key.get(), child);
      if (rc != ERROR_SUCCESS) return rc;
    }
  }
  std::u16string p(path);
  return RegDeleteKeyW(parent, p.c_str());
}

namespace {

// Copies every value and subkey of `from` into `to`.
LONG CopyKeyTree(HKEY from, HKEY to) {
  DWORD maxName = 0, maxData = 0;
  LONG rc = RegQueryInfoKeyW(from, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                             nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<WCHAR> name(maxName + 1);
  std::vector<BYTE> data(maxData + 1);
  for (DWORD i = 0;; ++i) {
    DWORD cch = static_cast<DWORD>(name.size()), cb = static_cast<DWORD>(data.size()), type = REG_NONE;
    rc = RegEnumValueW(from, i, name.data(), &cch, nullptr, &type, data.data(), &cb);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExW(to, name.data(), 0, type, data.data(), cb);
    if (rc != ERROR_SUCCESS) return rc;
  }
  for (DWORD i = 0;; ++i) {
    WCHAR sub[256];
    DWORD cch = 256;
    rc = RegEnumKeyExW(from, i, sub, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return rc;
    Key src, dst;
    if ((rc = src.Open(from, sub)) != ERROR_SUCCESS || (rc = dst.Create(to, sub)) != ERROR_SUCCESS) return rc;
    if ((rc = CopyKeyTree(src.get(), dst.get())) != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

// The printers key, made when missing, with the value every spooler keeps there.
LONG CreatePrintersKey(Key* key) {
  LONG rc = key->Create(HKEY_LOCAL_MACHINE, kPrintersKey);
  if (rc != ERROR_SUCCESS) return rc;
  std::u16string dir;
  if (!key->String(kDefaultSpoolDirectory, &dir)) {
    MakeFolder(kSpoolDirectory);
    rc = key->SetString(kDefaultSpoolDirectory, kSpoolDirectory);
  }
  return rc;
}

}  // namespace

// ---- printers ----

namespace {

bool ReadPrinterValues(std::u16string_view name, PrinterRecord* r) {
  Key key;
  if (key.Open(HKEY_LOCAL_MACHINE, Join(kPrintersKey, name)) != ERROR_SUCCESS) return false;
  *r = PrinterRecord();
  if (!key.String(kName, &r->name) || !EqualsNoCase(r->name, name)) r->name = std::u16string(name);
  key.String(kShareName, &r->shareName);
  key.String(kPort, &r->port);
  key.String(kPrinterDriver, &r->driver);
  key.String(kDescription, &r->comment);
  key.String(kLocation, &r->location);
  key.String(kSeparatorFile, &r->sepFile);
  key.String(kPrintProcessor, &r->printProcessor);
  key.String(kDatatype, &r->datatype);
  key.String(kParameters, &r->parameters);
  key.String(kObjectGuid, &r->objectGuid);
  key.Dword(kAttributes, &r->attributes);
  key.Dword(kPriority, &r->priority);
  key.Dword(kDefaultPriority, &r->defaultPriority);
  key.Dword(kStartTime, &r->startTime);
  key.Dword(kUntilTime, &r->untilTime);
  key.Dword(kStatus, &r->status);
  key.Dword(kDnsTimeout, &r->dnsTimeout);
  key.Dword(kTxTimeout, &r->txTimeout);
  // A stored device mode that does not hold together counts as none.
  if (!key.Binary(kDefaultDevMode, &r->devMode) || !CheckDevMode(&r->devMode)) r->devMode.clear();
  return true;
}

}  // namespace

bool ReadPrinter(std::u16string_view name, PrinterRecord* r) {
  if (!ValidPrinterName(name)) return false;
  const uint64_t before = RegistryGeneration();
  if (g_printers.Find(name, before, r)) return true;
  if (!ReadPrinterValues(name, r)) return false;
  // Kept only when no change came between the reads of its values.
  if (RegistryGeneration() == before) g_printers.Keep(name, before, *r);
  return true;
}

bool PrinterExists(std::u16string_view name, std::u16string* canonical) {
  if (!ValidPrinterName(name)) return false;
  Key key;
  if (key.Open(HKEY_LOCAL_MACHINE, Join(kPrintersKey, name)) != ERROR_SUCCESS) return false;
  if (canonical) {
    if (!key.String(kName, canonical) || !EqualsNoCase(*canonical, name)) *canonical = std::u16string(name);
  }
  return true;
}

std::vector<std::u16string> PrinterNames() {
  std::vector<std::u16string> names;
  Key key;
  if (key.Open(HKEY_LOCAL_MACHINE, kPrintersKey) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD cch = 256;
    if (RegEnumKeyExW(key.get(), i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::u16string n(name, cch);
    if (ValidPrinterName(n)) names.push_back(n);
  }
  return names;
}

DWORD WritePrinter(const PrinterRecord& r) {
  Key printers;
  LONG rc = CreatePrintersKey(&printers);
  if (rc != ERROR_SUCCESS) return rc;
  Key key, data;
  if ((rc = key.Create(printers.get(), r.name)) != ERROR_SUCCESS) return rc;
  if ((rc = data.Create(key.get(), kPrinterDataKey)) != ERROR_SUCCESS) return rc;
  const struct {
    const char16_t* name;
    const std::u16string& value;
  } strings[] = {
      {kName, r.name},
      {kShareName, r.shareName},
      {kPort, r.port},
      {kPrinterDriver, r.driver},
      {kDescription, r.comment},
      {kLocation, r.location},
      {kSeparatorFile, r.sepFile},
      {kPrintProcessor, r.printProcessor},
      {kDatatype, r.datatype},
      {kParameters, r.parameters},
  };
  for (const auto& s : strings)
    if ((rc = key.SetString(s.name, s.value)) != ERROR_SUCCESS) return rc;
  const struct {
    const char16_t* name;
    DWORD value;
  } dwords[] = {
      {kAttributes, r.attributes}, {kPriority, r.priority},     {kDefaultPriority, r.defaultPriority},
      {kStartTime, r.startTime},   {kUntilTime, r.untilTime},   {kStatus, r.status},
      {kDnsTimeout, r.dnsTimeout}, {kTxTimeout, r.txTimeout},
  };
  for (const auto& d : dwords)
    if ((rc = key.SetDword(d.name, d.value)) != ERROR_SUCCESS) return rc;
  if (r.objectGuid.empty()) {
    LONG del = RegDeleteValueW(key.get(), kObjectGuid);
    if (del != ERROR_SUCCESS && del != ERROR_FILE_NOT_FOUND) return del;
  } else if ((rc = key.SetString(kObjectGuid, r.objectGuid)) != ERROR_SUCCESS) {
    return rc;
  }
  if (r.devMode.empty()) {
    LONG del = RegDeleteValueW(key.get(), kDefaultDevMode);
    if (del != ERROR_SUCCESS && del != ERROR_FILE_NOT_FOUND) return del;
    return ERROR_SUCCESS;
  }
  return key.SetBinary(kDefaultDevMode, r.devMode);
}

DWORD RenamePrinter(std::u16string_view from, std::u16string_view to) {
  Key printers;
  LONG rc = CreatePrintersKey(&printers);
  if (rc != ERROR_SUCCESS) return rc;
  {
    Key src, dst;
    if ((rc = src.Open(printers.get(), from)) != ERROR_SUCCESS) return rc;
    if ((rc = dst.Create(printers.get(), to)) != ERROR_SUCCESS) return rc;
    if ((rc = CopyKeyTree(src.get(), dst.get())) != ERROR_SUCCESS ||
        (rc = dst.SetString(kName, to)) != ERROR_SUCCESS) {
      dst.Reset();
      DeleteKeyTree(printers.get(), to);
      return rc;
    }
  }
  // The user's own default follows the printer.
  std::vector<BYTE> mine;
  if (ReadUserDevMode(from, &mine)) {
    WriteUserDevMode(to, mine);
    WriteUserDevMode(from, {});
  }
  return DeleteKeyTree(printers.get(), from);
}

DWORD RemovePrinter(std::u16string_view name) {
  if (!ValidPrinterName(name)) return ERROR_INVALID_PRINTER_NAME;
  LONG rc = DeleteKeyTree(HKEY_LOCAL_MACHINE, Join(kPrintersKey, name));
  WriteUserDevMode(name, {});
  return rc;
}

namespace {

bool ReadUserDevModeValue(std::u16string_view printer, std::vector<BYTE>* devMode) {
  devMode->clear();
  Key key;
  if (key.Open(HKEY_CURRENT_USER, kPerUserKey) != ERROR_SUCCESS) return false;
  std::u16string name(printer);
  if (!key.Binary(name.c_str(), devMode) || !CheckDevMode(devMode)) {
    devMode->clear();
    return false;
  }
  return true;
}

// A user's device mode of a printer, or the lack of one, as last read.
struct UserDevMode {
  bool found = false;
  std::vector<BYTE> devMode;
};
RecordCache<UserDevMode> g_userDevModes;

}  // namespace

bool ReadUserDevMode(std::u16string_view printer, std::vector<BYTE>* devMode) {
  // HKEY_CURRENT_USER is the calling user's key: the user is part of the name kept.
  std::u16string name = CurrentUserName() + u"\\" + std::u16string(printer);
  const uint64_t before = RegistryGeneration();
  UserDevMode kept;
  if (g_userDevModes.Find(name, before, &kept)) {
    *devMode = std::move(kept.devMode);
    return kept.found;
  }
  kept.found = ReadUserDevModeValue(printer, &kept.devMode);
  if (RegistryGeneration() == before) g_userDevModes.Keep(name, before, kept);
  *devMode = std::move(kept.devMode);
  return kept.found;
}

DWORD WriteUserDevMode(std::u16string_view printer, const std::vector<BYTE>& devMode) {
  std::u16string name(printer);
  Key key;
  if (devMode.empty()) {
    if (key.Open(HKEY_CURRENT_USER, kPerUserKey, KEY_ALL_ACCESS) != ERROR_SUCCESS) return ERROR_SUCCESS;
    LONG rc = RegDeleteValueW(key.get(), name.c_str());
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
  }
  LONG rc = key.Create(HKEY_CURRENT_USER, kPerUserKey);
  if (rc != ERROR_SUCCESS) return rc;
  return key.SetBinary(name.c_str(), devMode);
}

// ---- drivers ----

namespace {

bool ReadDriverValues(std::u16string_view name, DriverRecord* r) {
  Key key;
  if (key.Open(HKEY_LOCAL_MACHINE, Join(kDriversKey, name)) != ERROR_SUCCESS) return false;
  *r = DriverRecord();
  // The key's own spelling is the driver's name.
  r->name = std::u16string(name);
  Key parent;
  if (parent.Open(HKEY_LOCAL_MACHINE, kDriversKey) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      WCHAR n[256];
      DWORD cch = 256;
      if (RegEnumKeyExW(parent.get(), i, n, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (EqualsNoCase(std::u16string_view(n, cch), name)) {
        r->name.assign(n, cch);
        break;
      }
    }
  }
  key.Dword(kVersion, &r->version);
  key.String(kDriver, &r->driverFile);
  key.String(kConfigurationFile, &r->configFile);
  key.String(kDataFile, &r->dataFile);
  key.String(kHelpFile, &r->helpFile);
  key.MultiString(kDependentFiles, &r->dependentFiles);
  key.String(kMonitor, &r->monitor);
  key.String(kDatatype, &r->datatype);
  return true;
}

}  // namespace

bool ReadDriver(std::u16string_view name, DriverRecord* r) {
  if (!ValidDriverName(name)) return false;
  const uint64_t before = RegistryGeneration();
  if (g_drivers.Find(name, before, r)) return true;
  if (!ReadDriverValues(name, r)) return false;
  if (RegistryGeneration() == before) g_drivers.Keep(name, before, *r);
  return true;
}

DWORD WriteDriver(const DriverRecord& r) {
  Key key;
  LONG rc = key.Create(HKEY_LOCAL_MACHINE, Join(kDriversKey, r.name));
  if (rc != ERROR_SUCCESS) return rc;
  if ((rc = key.SetDword(kVersion, r.version)) != ERROR_SUCCESS) return rc;
  const struct {
    const char16_t* name;
    const std::u16string& value;
  } strings[] = {
      {kDriver, r.driverFile}, {kConfigurationFile, r.configFile}, {kDataFile, r.dataFile},
      {kHelpFile, r.helpFile}, {kMonitor, r.monitor},              {kDatatype, r.datatype},
  };
  for (const auto& s : strings)
    if ((rc = key.SetString(s.name, s.value)) != ERROR_SUCCESS) return rc;
  return key.SetMultiString(kDependentFiles, r.dependentFiles);
}

DWORD RemoveDriver(std::u16string_view name) {
  if (!ValidDriverName(name)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  return DeleteKeyTree(HKEY_LOCAL_MACHINE, Join(kDriversKey, name));
}

}  // namespace platform::spooler
