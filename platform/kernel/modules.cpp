// Modules: LoadLibrary and friends over the machine folder.
//
// What a file becomes when it is loaded:
//   - an ELF shared object (the driver's own libraries and the add-on stand-ins) is opened with
//     dlopen(RTLD_NOW | RTLD_LOCAL); its exported DllMain, when it has one, is called with
//     DLL_PROCESS_ATTACH and the module handle; its resources are the .res bytes behind the
//     kelv_embedded_resources symbol (cmake/KelvResources.cmake puts them there);
//   - a PE file (the resource-only libraries built with windres and ld) is mapped read-only and
//     becomes a data-only module: resources, but no code and no exports;
//   - with LOAD_LIBRARY_AS_DATAFILE(_EXCLUSIVE) or LOAD_LIBRARY_AS_IMAGE_RESOURCE either kind is
//     only mapped and its resources read from the file: no code of it runs. Such a module is not in
//     the module list (GetModuleHandleW, EnumProcessModules and GetModuleFileNameW do not see it),
//     as on Windows.
//   - anything else fails with ERROR_BAD_EXE_FORMAT.
#include "kernel/modules.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "kernel/ansi.h"
#include "kernel/machine.h"
#include "psapi.h"

namespace platform {

namespace {

enum class ModuleKind { kProcess, kElf, kPeImage, kData };

struct Segment {
  uintptr_t start = 0;
  uintptr_t end = 0;
};

struct Module {
  ULONG_PTR handle = 0;
  ModuleKind kind = ModuleKind::kData;
  std::u16string windowsPath;
  std::u16string baseName;
  std::string hostPath;
  dev_t dev = 0;
  ino_t ino = 0;
  DWORD flags = 0;
  int refs = 1;
  bool pinned = false;
  bool unloading = false;
  void* dl = nullptr;             // dlopen handle of an ELF code module
  void* map = nullptr;            // file mapping of a PE or data module
  size_t mapSize = 0;
  const BYTE* imageBase = nullptr;
  size_t imageSize = 0;
  void* entryPoint = nullptr;
  std::vector<Segment> segments;  // loadable segments of an ELF image
  ResourceTree resources;

  // Modules that the name lookups, the module list and address lookups see. A module being
  // unloaded stays listed while its DLL_PROCESS_DETACH runs, but takes no new references.
  bool Listed() const { return kind != ModuleKind::kData; }
  bool Contains(const void* p) const {
    auto a = reinterpret_cast<uintptr_t>(p);
    auto b = reinterpret_cast<uintptr_t>(imageBase);
    return imageBase != nullptr && a >= b && a - b < imageSize;
  }
};

typedef BOOL (WINAPI* DllMainProc)(HINSTANCE, DWORD, LPVOID);

// Handles are numbers that look like image bases and are never reused, so a handle kept after its
// module was freed can never name another module.
constexpr ULONG_PTR kProcessHandle = 0x140000000ull;
constexpr ULONG_PTR kFirstModuleHandle = 0x180000000ull;
constexpr ULONG_PTR kHandleStep = 0x10000ull;

constexpr DWORD kDataOnlyFlags =
    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;

// The loader lock serialises loads, frees and reference counts; DllMain runs while it is held
// (it is recursive, so DllMain may load further libraries, as on Windows). The table lock guards
// the table itself: readers hold it shared while they use a module, so the module cannot be
// unmapped under them; only insertion and removal take it exclusively.
std::recursive_mutex g_loaderLock;
std::shared_mutex g_tableLock;
std::map<ULONG_PTR, std::unique_ptr<Module>> g_modules;  // ordered by handle = load order
ULONG_PTR g_nextHandle = kFirstModuleHandle;
bool g_processReady = false;

std::mutex g_logLock;
std::vector<LoadRecord> g_loadLog;
std::string g_loaderMessage;

const char16_t kDefaultProcessPath[] = u"C:\\Windows\\System32\\printhost.exe";
const char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
const char16_t kSystemFolder[] = u"C:\\Windows\\System32";

std::u16string BaseNameOf(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\/");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string FolderOf(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash));
}

bool HasFolder(std::u16string_view name) {
  return name.find_first_of(u"\\/") != std::u16string_view::npos || (name.size() >= 2 && name[1] == u':');
}

// Windows appends ".DLL" to a file name without an extension; a trailing dot means "no extension".
std::u16string WithDefaultExtension(std::u16string_view name) {
  std::u16string base = BaseNameOf(name);
  if (!base.empty() && base.back() == u'.') return std::u16string(name.substr(0, name.size() - 1));
  if (base.find(u'.') == std::u16string::npos) return std::u16string(name) + u".DLL";
  return std::u16string(name);
}

// The loadable segments of an object that dl_iterate_phdr reports.
void ReadSegments(const dl_phdr_info* info, Module* m) {
  uintptr_t lo = UINTPTR_MAX, hi = 0;
  m->segments.clear();
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    uintptr_t s = info->dlpi_addr + ph.p_vaddr;
    uintptr_t e = s + ph.p_memsz;
    m->segments.push_back(Segment{s, e});
    if (s < lo) lo = s;
    if (e > hi) hi = e;
  }
  if (hi > lo) {
    uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    lo &= ~(page - 1);
    m->imageBase = reinterpret_cast<const BYTE*>(lo);
    m->imageSize = hi - lo;
  }
}

struct PhdrSearch {
  const char* name;     // nullptr: the main program
  uintptr_t addr;
  Module* module;
  bool found;
};

int PhdrCallback(dl_phdr_info* info, size_t, void* data) {
  auto* s = static_cast<PhdrSearch*>(data);
  if (s->name == nullptr) {
    // The main program is reported first, without a name.
    ReadSegments(info, s->module);
    s->found = true;
    return 1;
  }
  if (info->dlpi_addr == s->addr && info->dlpi_name && strcmp(info->dlpi_name, s->name) == 0) {
    ReadSegments(info, s->module);
    s->found = true;
    return 1;
  }
  return 0;
}

// Bytes that may be read from `p` to the end of the module's segment holding it (0 if none).
size_t SegmentBytesFrom(const Module& m, const void* p) {
  auto a = reinterpret_cast<uintptr_t>(p);
  for (const Segment& s : m.segments)
    if (a >= s.start && a < s.end) return s.end - a;
  return 0;
}

// dlsym looks through a library's dependencies as well; Windows' GetProcAddress sees only the
// module's own exports, so a symbol found elsewhere does not count.
void* OwnSymbol(const Module& m, void* dl, const char* name) {
  dlerror();
  void* sym = dlsym(dl, name);
  if (sym == nullptr || SegmentBytesFrom(m, sym) == 0) return nullptr;
  return sym;
}

// Reads the embedded .res of a loaded ELF image. False when the blob is there but damaged.
bool ReadImageResources(Module* m, void* dl) {
  void* sym = OwnSymbol(*m, dl, kEmbeddedResourceSymbol);
  if (sym == nullptr) return true;  // a code library without resources
  const BYTE* res = nullptr;
  size_t resSize = 0;
  if (!ReadEmbeddedHeader(static_cast<const BYTE*>(sym), SegmentBytesFrom(*m, sym), &res, &resSize)) return false;
  return ParseResFile(res, resSize, &m->resources);
}

void EnsureProcessModule() {
  // Called with g_tableLock held exclusively.
  if (g_processReady) return;
  g_processReady = true;
  auto m = std::make_unique<Module>();
  m->handle = kProcessHandle;
  m->kind = ModuleKind::kProcess;
  m->windowsPath = kDefaultProcessPath;
  m->baseName = BaseNameOf(m->windowsPath);
  m->refs = 1;
  m->pinned = true;
  PhdrSearch search{nullptr, 0, m.get(), false};
  dl_iterate_phdr(PhdrCallback, &search);
  if (void* self = dlopen(nullptr, RTLD_NOW)) {
    // A host program that exports embedded resources (linked with -rdynamic) has them too.
    if (!ReadImageResources(m.get(), self)) m->resources = ResourceTree();
    dlclose(self);
  }
  g_modules.emplace(kProcessHandle, std::move(m));
}

Module* FindLocked(HMODULE h) {
  auto it = g_modules.find(reinterpret_cast<ULONG_PTR>(h));
  return it == g_modules.end() ? nullptr : it->second.get();
}

// Looks a handle up; NULL names the process. Caller holds g_tableLock (either mode).
Module* Resolve(HMODULE h) {
  if (h == nullptr) h = reinterpret_cast<HMODULE>(kProcessHandle);
  return FindLocked(h);
}

void ReadyProcess() {
  {
    std::shared_lock<std::shared_mutex> lock(g_tableLock);
    if (g_processReady) return;
  }
  std::unique_lock<std::shared_mutex> lock(g_tableLock);
  EnsureProcessModule();
}

Module* FindByName(std::u16string_view name) {
  // Caller holds g_tableLock.
  if (HasFolder(name)) {
    std::u16string full;
    if (!NormaliseWindowsPath(WithDefaultExtension(name), &full)) return nullptr;
    for (auto& [h, m] : g_modules)
      if (m->Listed() && EqualsNoCase(m->windowsPath, full)) return m.get();
    return nullptr;
  }
  std::u16string want = WithDefaultExtension(name);
  for (auto& [h, m] : g_modules)
    if (m->Listed() && EqualsNoCase(m->baseName, want)) return m.get();
  return nullptr;
}

void Record(std::u16string_view name, DWORD flags, const std::u16string& resolved, DWORD error) {
  std::lock_guard<std::mutex> lock(g_logLock);
  g_loadLog.push_back(LoadRecord{std::u16string(name), flags, resolved, error});
}

void SetLoaderMessage(const char* text) {
  std::lock_guard<std::mutex> lock(g_logLock);
  g_loaderMessage = text ? text : "";
}

struct FoundFile {
  std::u16string windowsPath;
  std::string hostPath;
  struct stat st {};
};

// Finds the file a load names.
//
// Search order for a name without a folder (decision 4: libraries are never picked up from a
// search path the user controls):
//   1. a module already loaded under that file name (handled by the caller);
//   2. the driver folder C:\Windows\System32\spool\drivers\x64\3 — standing in for "the folder of
//      the module that calls", since every library that loads others here lives there;
//   3. C:\Windows\System32.
// The current directory and PATH are never searched. With LOAD_LIBRARY_SEARCH_* flags only the
// folders they name are searched (the application folder is the process image's folder).
// A name with a folder is taken as that path only (a relative one from the current directory).
DWORD FindModuleFile(std::u16string_view name, DWORD flags, FoundFile* out) {
  std::vector<std::u16string> candidates;
  std::u16string file = WithDefaultExtension(name);
  if (HasFolder(name)) {
    candidates.push_back(file);
  } else {
    const DWORD searchFlags = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS |
                              LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS |
                              LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR;
    if (flags & searchFlags) {
      if (flags & (LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS))
        candidates.push_back(FolderOf(ProcessImagePath()) + u"\\" + file);
      if (flags & (LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS))
        candidates.push_back(std::u16string(kSystemFolder) + u"\\" + file);
    } else {
      candidates.push_back(std::u16string(kDriverFolder) + u"\\" + file);
      candidates.push_back(std::u16string(kSystemFolder) + u"\\" + file);
    }
  }
  DWORD error = ERROR_MOD_NOT_FOUND;
  for (const auto& c : candidates) {
    std::string host;
    if (!MapWindowsPath(std::u16string_view(c), &host)) continue;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode)) {
      error = ERROR_ACCESS_DENIED;
      continue;
    }
    out->hostPath = host;
    out->st = st;
    if (!HostToWindowsPath(host, &out->windowsPath)) out->windowsPath = c;
    return ERROR_SUCCESS;
  }
  return error;
}

// Maps a whole file read-only. Returns an error code.
DWORD MapFile(const std::string& host, void** map, size_t* size) {
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < 64) {
    close(fd);
    return ERROR_BAD_EXE_FORMAT;  // too short to be any library
  }
  void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (p == MAP_FAILED) return ERROR_NOT_ENOUGH_MEMORY;
  *map = p;
  *size = static_cast<size_t>(st.st_size);
  return ERROR_SUCCESS;
}

void ReleaseModule(std::unique_ptr<Module> m) {
  if (m->dl) dlclose(m->dl);
  if (m->map) munmap(m->map, m->mapSize);
}

// The error a failed dlopen stands for.
DWORD DlopenError(const char* message) {
  std::string text = message ? message : "";
  if (text.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  if (text.find("cannot open shared object file") != std::string::npos) return ERROR_MOD_NOT_FOUND;
  return ERROR_BAD_EXE_FORMAT;
}

// Builds a module record for a found file; returns an error code. No table lock held.
DWORD OpenModule(const FoundFile& file, DWORD flags, std::unique_ptr<Module>* out) {
  auto m = std::make_unique<Module>();
  m->windowsPath = file.windowsPath;
  m->baseName = BaseNameOf(file.windowsPath);
  m->hostPath = file.hostPath;
  m->dev = file.st.st_dev;
  m->ino = file.st.st_ino;
  m->flags = flags;
  DWORD error = MapFile(file.hostPath, &m->map, &m->mapSize);
  if (error != ERROR_SUCCESS) return error;
  const BYTE* bytes = static_cast<const BYTE*>(m->map);
  const bool dataOnly = (flags & kDataOnlyFlags) != 0;
  const bool elf = memcmp(bytes, "\x7f" "ELF", 4) == 0;
  if (elf && !dataOnly) {
    munmap(m->map, m->mapSize);
    m->map = nullptr;
    m->mapSize = 0;
    dlerror();
    void* dl = dlopen(file.hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
      const char* msg = dlerror();
      SetLoaderMessage(msg);
      fprintf(stderr, "platform: cannot load %s: %s\n", file.hostPath.c_str(), msg ? msg : "?");
      return DlopenError(msg);
    }
    m->dl = dl;
    m->kind = ModuleKind::kElf;
    link_map* lm = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) == 0 && lm) {
      PhdrSearch search{lm->l_name, lm->l_addr, m.get(), false};
      dl_iterate_phdr(PhdrCallback, &search);
    }
    if (!ReadImageResources(m.get(), dl)) {
      dlclose(dl);
      m->dl = nullptr;
      return ERROR_BAD_EXE_FORMAT;
    }
    m->entryPoint = OwnSymbol(*m, dl, "DllMain");
  } else if (elf) {
    const BYTE* res = nullptr;
    size_t resSize = 0;
    ElfResourceSearch found = FindElfEmbeddedResources(bytes, m->mapSize, &res, &resSize);
    if (found == ElfResourceSearch::kBad || (found == ElfResourceSearch::kFound && !ParseResFile(res, resSize, &m->resources))) {
      munmap(m->map, m->mapSize);
      m->map = nullptr;
      return ERROR_BAD_EXE_FORMAT;
    }
    m->kind = ModuleKind::kData;
  } else if (LooksLikePe(bytes, m->mapSize)) {
    if (!ParsePeResources(bytes, m->mapSize, &m->resources)) {
      munmap(m->map, m->mapSize);
      m->map = nullptr;
      return ERROR_BAD_EXE_FORMAT;
    }
    m->kind = dataOnly ? ModuleKind::kData : ModuleKind::kPeImage;
  } else {
    munmap(m->map, m->mapSize);
    m->map = nullptr;
    return ERROR_BAD_EXE_FORMAT;
  }
  if (m->map) {
    m->imageBase = static_cast<const BYTE*>(m->map);
    m->imageSize = m->mapSize;
  }
  *out = std::move(m);
  return ERROR_SUCCESS;
}

HMODULE LoadModule(std::u16string_view name, DWORD flags) {
  ReadyProcess();
  std::lock_guard<std::recursive_mutex> loader(g_loaderLock);
  const bool dataOnly = (flags & kDataOnlyFlags) != 0;

  // A module already loaded under that name (or path) is shared.
  {
    std::unique_lock<std::shared_mutex> lock(g_tableLock);
    Module* m = FindByName(name);
    if (m && !m->unloading) {
      if (m->kind != ModuleKind::kProcess) ++m->refs;
      Record(name, flags, m->windowsPath, 0);
      return reinterpret_cast<HMODULE>(m->handle);
    }
  }
  FoundFile file;
  DWORD error = FindModuleFile(name, flags, &file);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    Record(name, flags, u"", error);
    return nullptr;
  }
  {
    // The same file loaded under another name is the same module.
    std::unique_lock<std::shared_mutex> lock(g_tableLock);
    for (auto& [h, m] : g_modules) {
      if (m->Listed() && !m->unloading && m->kind != ModuleKind::kProcess && m->dev == file.st.st_dev && m->ino == file.st.st_ino) {
        ++m->refs;
        Record(name, flags, m->windowsPath, 0);
        return reinterpret_cast<HMODULE>(m->handle);
      }
    }
  }
  std::unique_ptr<Module> fresh;
  error = OpenModule(file, flags, &fresh);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    Record(name, flags, u"", error);
    return nullptr;
  }
  Module* m = fresh.get();
  ULONG_PTR handle;
  {
    std::unique_lock<std::shared_mutex> lock(g_tableLock);
    handle = g_nextHandle;
    g_nextHandle += kHandleStep;
    m->handle = handle;
    g_modules.emplace(handle, std::move(fresh));
  }
  // DllMain runs with the module already visible, so that it can find its own file name and
  // resources; a FALSE return undoes the load (after DLL_PROCESS_DETACH, as Windows does).
  if (!dataOnly && m->entryPoint) {
    auto dllMain = reinterpret_cast<DllMainProc>(m->entryPoint);
    if (!dllMain(reinterpret_cast<HINSTANCE>(handle), DLL_PROCESS_ATTACH, nullptr)) {
      dllMain(reinterpret_cast<HINSTANCE>(handle), DLL_PROCESS_DETACH, nullptr);
      std::unique_ptr<Module> gone;
      {
        std::unique_lock<std::shared_mutex> lock(g_tableLock);
        auto it = g_modules.find(handle);
        gone = std::move(it->second);
        g_modules.erase(it);
      }
      ReleaseModule(std::move(gone));
      SetLastError(ERROR_DLL_INIT_FAILED);
      Record(name, flags, u"", ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
  }
  Record(name, flags, m->windowsPath, 0);
  return reinterpret_cast<HMODULE>(handle);
}

// Copies `text` into a caller's buffer with GetModuleFileNameW's rules: the length without the
// NUL when it fits; otherwise nSize - 1 characters and a NUL, the result nSize and
// ERROR_INSUFFICIENT_BUFFER.
template <typename Char>
DWORD CopyFileName(const std::basic_string<Char>& text, Char* buffer, DWORD nSize) {
  if (buffer == nullptr || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (text.size() < nSize) {
    memcpy(buffer, text.data(), text.size() * sizeof(Char));
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
  }
  memcpy(buffer, text.data(), (nSize - 1) * sizeof(Char));
  buffer[nSize - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

// The psapi copy rule: at most nSize - 1 characters and a NUL; the result is the count copied.
DWORD CopyBaseName(const std::u16string& text, LPWSTR buffer, DWORD nSize) {
  if (buffer == nullptr || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  size_t n = text.size() < nSize ? text.size() : nSize - 1;
  memcpy(buffer, text.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  if (n < text.size()) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return static_cast<DWORD>(n);
}

}  // namespace

// ---- internal interface ----

void SetProcessImagePath(std::u16string_view windowsPath) {
  std::u16string norm;
  if (!NormaliseWindowsPath(windowsPath, &norm)) return;
  ReadyProcess();
  std::unique_lock<std::shared_mutex> lock(g_tableLock);
  Module* p = FindLocked(reinterpret_cast<HMODULE>(kProcessHandle));
  p->windowsPath = norm;
  p->baseName = BaseNameOf(norm);
}

std::u16string ProcessImagePath() {
  ReadyProcess();
  std::shared_lock<std::shared_mutex> lock(g_tableLock);
  return FindLocked(reinterpret_cast<HMODULE>(kProcessHandle))->windowsPath;
}

HMODULE ModuleFromAddress(const void* address) {
  ReadyProcess();
  std::shared_lock<std::shared_mutex> lock(g_tableLock);
  for (auto& [h, m] : g_modules)
    if (m->Listed() && m->Contains(address)) return reinterpret_cast<HMODULE>(h);
  return nullptr;
}

std::vector<LoadRecord> RecordedLoads() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return g_loadLog;
}

void ClearRecordedLoads() {
  std::lock_guard<std::mutex> lock(g_logLock);
  g_loadLog.clear();
}

bool ModuleLoadFlags(HMODULE module, DWORD* flags) {
  ReadyProcess();
  std::shared_lock<std::shared_mutex> lock(g_tableLock);
  Module* m = Resolve(module);
  if (!m) return false;
  *flags = m->flags;
  return true;
}

std::string LastLoaderMessage() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return g_loaderMessage;
}

bool WithModuleResources(HMODULE module, const std::function<void(const ResourceTree&)>& use) {
  ReadyProcess();
  std::shared_lock<std::shared_mutex> lock(g_tableLock);
  Module* m = Resolve(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  use(m->resources);
  return true;
}

bool WithResourceLeaf(HMODULE module, HRSRC resource,
                      const std::function<void(HMODULE, const ResourceTree&, const ResourceLeaf&)>& use) {
  if (resource == nullptr) return false;
  ReadyProcess();
  std::shared_lock<std::shared_mutex> lock(g_tableLock);
  auto owns = [&](Module* m) -> const ResourceLeaf* {
    const auto& leaves = m->resources.leaves;
    if (leaves.empty()) return nullptr;
    auto p = reinterpret_cast<uintptr_t>(resource);
    auto first = reinterpret_cast<uintptr_t>(leaves.data());
    if (p < first || p >= first + leaves.size() * sizeof(ResourceLeaf)) return nullptr;
    if ((p - first) % sizeof(ResourceLeaf) != 0) return nullptr;
    return reinterpret_cast<const ResourceLeaf*>(resource);
  };
  if (module != nullptr) {
    Module* m = FindLocked(module);
    if (!m) return false;
    const ResourceLeaf* leaf = owns(m);
    if (!leaf) return false;
    use(module, m->resources, *leaf);
    return true;
  }
  // Windows code often passes NULL with a handle found in another module; find its owner.
  for (auto& [h, m] : g_modules) {
    if (const ResourceLeaf* leaf = owns(m.get())) {
      use(reinterpret_cast<HMODULE>(h), m->resources, *leaf);
      return true;
    }
  }
  return false;
}

size_t ResourceBytesAvailable(const void* p) {
  ReadyProcess();
  std::shared_lock<std::shared_mutex> lock(g_tableLock);
  auto a = reinterpret_cast<uintptr_t>(p);
  for (auto& [h, m] : g_modules) {
    for (const ResourceLeaf& leaf : m->resources.leaves) {
      auto s = reinterpret_cast<uintptr_t>(leaf.data);
      if (a >= s && a - s < leaf.size) return leaf.size - (a - s);
    }
  }
  return 0;
}

}  // namespace platform

using namespace platform;

// ---- Windows API ----

extern "C" HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (lpLibFileName == nullptr || lpLibFileName[0] == 0 || hFile != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadModule(lpLibFileName, dwFlags);
}

extern "C" HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
  return LoadLibraryExW(lpLibFileName, nullptr, 0);
}

extern "C" HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (lpLibFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string wide = AnsiToWide(lpLibFileName);
  return LoadLibraryExW(wide.c_str(), hFile, dwFlags);
}

extern "C" HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  return LoadLibraryExA(lpLibFileName, nullptr, 0);
}

extern "C" BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  ReadyProcess();
  std::lock_guard<std::recursive_mutex> loader(g_loaderLock);
  Module* m = nullptr;
  {
    std::shared_lock<std::shared_mutex> lock(g_tableLock);
    m = FindLocked(hLibModule);
    if (m == nullptr || m->unloading) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    if (m->kind == ModuleKind::kProcess || m->pinned) return TRUE;
    if (--m->refs > 0) return TRUE;
  }
  // The last reference: DLL_PROCESS_DETACH while the module can still see itself, then out of
  // the table (waiting for readers still using it), then unmapped.
  {
    std::unique_lock<std::shared_mutex> lock(g_tableLock);
    m->unloading = true;
  }
  if (m->kind == ModuleKind::kElf && m->entryPoint)
    reinterpret_cast<DllMainProc>(m->entryPoint)(hLibModule, DLL_PROCESS_DETACH, nullptr);
  std::unique_ptr<Module> gone;
  {
    std::unique_lock<std::shared_mutex> lock(g_tableLock);
    auto it = g_modules.find(reinterpret_cast<ULONG_PTR>(hLibModule));
    gone = std::move(it->second);
    g_modules.erase(it);
  }
  ReleaseModule(std::move(gone));
  return TRUE;
}

extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  ReadyProcess();
  if (lpModuleName == nullptr) return reinterpret_cast<HMODULE>(kProcessHandle);
  std::shared_lock<std::shared_mutex> lock(g_tableLock);
  if (Module* m = FindByName(lpModuleName)) return reinterpret_cast<HMODULE>(m->handle);
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (lpModuleName == nullptr) return GetModuleHandleW(nullptr);
  std::u16string wide = AnsiToWide(lpModuleName);
  return GetModuleHandleW(wide.c_str());
}

extern "C" BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
  const DWORD known = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  if (phModule == nullptr || (dwFlags & ~known) != 0 ||
      ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) && (dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
    if (phModule) *phModule = nullptr;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ReadyProcess();
  std::lock_guard<std::recursive_mutex> loader(g_loaderLock);
  std::unique_lock<std::shared_mutex> lock(g_tableLock);
  Module* m = nullptr;
  if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    for (auto& [h, mod] : g_modules)
      if (mod->Listed() && mod->Contains(lpModuleName)) { m = mod.get(); break; }
  } else if (lpModuleName == nullptr) {
    m = FindLocked(reinterpret_cast<HMODULE>(kProcessHandle));
  } else {
    m = FindByName(lpModuleName);
  }
  if (m == nullptr || (m->unloading && !(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
    *phModule = nullptr;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) m->pinned = true;
  else if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) && m->kind != ModuleKind::kProcess) ++m->refs;
  *phModule = reinterpret_cast<HMODULE>(m->handle);
  return TRUE;
}

extern "C" DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  ReadyProcess();
  std::u16string path;
  {
    std::shared_lock<std::shared_mutex> lock(g_tableLock);
    Module* m = Resolve(hModule);
    if (m == nullptr || !m->Listed()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = m->windowsPath;
  }
  return CopyFileName(path, lpFilename, nSize);
}

extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  ReadyProcess();
  std::u16string path;
  {
    std::shared_lock<std::shared_mutex> lock(g_tableLock);
    Module* m = Resolve(hModule);
    if (m == nullptr || !m->Listed()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = m->windowsPath;
  }
  std::string ansi = WideToAnsi(path);
  return CopyFileName(ansi, lpFilename, nSize);
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  ReadyProcess();
  if (lpProcName == nullptr || IS_INTRESOURCE(lpProcName)) {
    SetLastError(ERROR_PROC_NOT_FOUND);  // exports by ordinal are not used here
    return nullptr;
  }
  std::shared_lock<std::shared_mutex> lock(g_tableLock);
  Module* m = Resolve(hModule);
  if (m == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* sym = nullptr;
  if (m->kind == ModuleKind::kElf) {
    sym = OwnSymbol(*m, m->dl, lpProcName);
  } else if (m->kind == ModuleKind::kProcess) {
    sym = OwnSymbol(*m, RTLD_DEFAULT, lpProcName);
  }
  if (sym == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

extern "C" BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
  // Thread notifications are never sent here, so there is nothing to switch off.
  ReadyProcess();
  std::shared_lock<std::shared_mutex> lock(g_tableLock);
  if (FindLocked(hLibModule) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// ---- psapi ----

extern "C" BOOL WINAPI EnumProcessModules(HANDLE, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded) {
  if (lpcbNeeded == nullptr || (lphModule == nullptr && cb != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ReadyProcess();
  std::shared_lock<std::shared_mutex> lock(g_tableLock);
  DWORD count = 0;
  const DWORD room = cb / sizeof(HMODULE);
  for (auto& [h, m] : g_modules) {
    if (!m->Listed()) continue;
    if (count < room) lphModule[count] = reinterpret_cast<HMODULE>(h);
    ++count;
  }
  *lpcbNeeded = count * static_cast<DWORD>(sizeof(HMODULE));
  return TRUE;
}

extern "C" BOOL WINAPI GetModuleInformation(HANDLE, HMODULE hModule, LPMODULEINFO lpmodinfo, DWORD cb) {
  if (lpmodinfo == nullptr || cb < sizeof(MODULEINFO)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  ReadyProcess();
  std::shared_lock<std::shared_mutex> lock(g_tableLock);
  Module* m = Resolve(hModule);
  if (m == nullptr || !m->Listed()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  lpmodinfo->lpBaseOfDll = const_cast<BYTE*>(m->imageBase);
  lpmodinfo->SizeOfImage = static_cast<DWORD>(m->imageSize);
  lpmodinfo->EntryPoint = m->entryPoint;
  return TRUE;
}

namespace {

// A text of a module listed for the process (its base name or its Windows path), copied out of
// the table under its lock; false, with ERROR_INVALID_HANDLE, for a module that is not listed.
bool ListedModuleText(HMODULE hModule, std::u16string Module::*member, std::u16string* text) {
  std::shared_lock<std::shared_mutex> lock(g_tableLock);
  Module* m = Resolve(hModule);
  if (m == nullptr || !m->Listed()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *text = m->*member;
  return true;
}

}  // namespace

extern "C" DWORD WINAPI GetModuleBaseNameW(HANDLE, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize) {
  ReadyProcess();
  std::u16string name;
  if (!ListedModuleText(hModule, &Module::baseName, &name)) return 0;
  return CopyBaseName(name, lpBaseName, nSize);
}

extern "C" DWORD WINAPI GetModuleFileNameExW(HANDLE, HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  ReadyProcess();
  std::u16string path;
  if (!ListedModuleText(hModule, &Module::windowsPath, &path)) return 0;
  return CopyBaseName(path, lpFilename, nSize);
}
