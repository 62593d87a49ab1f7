// The process's handle table: kernel-object handles as numbers that are looked up on every use.
#include "kernel/handles.h"

#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// Handle values start well above the small numbers and step by 4, as Windows handles do; they are
// never reused, so a stale handle cannot reach a newer object.
constexpr uint64_t kFirstHandle = 0x1000;

struct Table {
  std::mutex lock;
  uint64_t next = kFirstHandle;
  std::unordered_map<uint64_t, std::shared_ptr<KernelObject>> objects;
};

Table& TheTable() {
  static Table* table = new Table;  // lives until exit: handles may be closed from atexit paths
  return *table;
}

uint64_t Key(HANDLE handle) { return reinterpret_cast<uint64_t>(handle); }

// GetCurrentProcess() and GetCurrentThread(): closing them does nothing and succeeds, as on Windows.
bool IsPseudoHandle(HANDLE handle) {
  int64_t v = static_cast<int64_t>(Key(handle));
  return v == -1 || v == -2;
}

}  // namespace

HANDLE AllocateHandle(std::shared_ptr<KernelObject> object) {
  if (!object) return nullptr;
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  uint64_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> ReferenceHandle(HANDLE handle) {
  Table& t = TheTable();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(Key(handle));
    if (it != t.objects.end()) return it->second;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

namespace {

BOOL CloseHandleImpl(HANDLE handle, const HandleKind* kind) {
  std::shared_ptr<KernelObject> object;
  Table& t = TheTable();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(Key(handle));
    if (it != t.objects.end() && (!kind || it->second->kind() == *kind)) {
      object = std::move(it->second);
      t.objects.erase(it);
    }
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // OnClose and the destructor run outside the table lock: they may close other handles.
  bool ok = object->OnClose();
  object.reset();
  return ok ? TRUE : FALSE;
}

}  // namespace

BOOL CloseHandleOfKind(HANDLE handle, HandleKind kind) { return CloseHandleImpl(handle, &kind); }

BOOL CloseAnyHandle(HANDLE handle) { return CloseHandleImpl(handle, nullptr); }

size_t OpenHandleCount(HandleKind kind) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  size_t n = 0;
  for (auto& [value, object] : t.objects)
    if (object->kind() == kind) ++n;
  return n;
}

}  // namespace platform

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (platform::IsPseudoHandle(hObject)) return TRUE;
  return platform::CloseAnyHandle(hObject);
}
