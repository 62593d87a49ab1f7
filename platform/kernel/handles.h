// Internal to the platform: the process's handle table behind every kernel-object HANDLE.
//
// A HANDLE is a number of our own (a multiple of 4, never reused while the process lives), not an
// address: each call looks it up in the table, so a stale, closed or invented handle fails with
// ERROR_INVALID_HANDLE instead of being read. The table holds each object by shared_ptr; a call
// that is using an object keeps it alive even while another thread closes the handle.
//
// Any part of the platform may add its own kind of object: derive from KernelObject, pick a kind
// value below (or add one), and hand the object to AllocateHandle. CloseHandle works for every kind;
// the kind's own close call (FindClose, RegCloseKey, ...) uses CloseHandleOfKind to refuse handles
// of other kinds.
#pragma once

#include <memory>

#include "windows.h"

namespace platform {

enum class HandleKind : uint32_t {
  kFile = 1,          // CreateFileW
  kFindFile = 2,      // FindFirstFileW
  kRegistryKey = 3,   // RegOpenKeyExW / RegCreateKeyExW
  kEvent = 4,         // reserved for the synchronisation objects
  kMutex = 5,
  kSemaphore = 6,
  kThread = 7,
  kProcess = 8,
  kFileMapping = 9,
  kPrinter = 10,      // OpenPrinterW / AddPrinterW
  kEngineDevice = 20,  // the DDI engine: a device (HDEV), a surface (HSURF), a palette
  kEngineSurface = 21,
  kEnginePalette = 22,
  kOther = 100,       // first value free for other parts of the platform
};

class KernelObject {
 public:
  explicit KernelObject(HandleKind kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  HandleKind kind() const { return kind_; }

  // Called once when a handle to the object is closed, after it has left the table. Returning
  // false makes the close call fail with the last error that OnClose set; the handle is gone all
  // the same. Resources the object holds are best released in the destructor, which runs when the
  // last handle is closed and no call is using the object any more.
  virtual bool OnClose() { return true; }

 private:
  HandleKind kind_;
};

// Enters `object` in the table and returns its new handle (NULL when `object` is null).
HANDLE AllocateHandle(std::shared_ptr<KernelObject> object);

// The object behind `handle`, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<KernelObject> ReferenceHandle(HANDLE handle);

// The object behind `handle` when it is of `kind`, else null with ERROR_INVALID_HANDLE set.
template <class T>
std::shared_ptr<T> ReferenceHandleAs(HANDLE handle, HandleKind kind) {
  std::shared_ptr<KernelObject> object = ReferenceHandle(handle);
  if (!object) return nullptr;
  if (object->kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(object);
}

// Removes `handle` from the table and runs the object's OnClose. With a kind, a handle of another
// kind is refused (and stays open). FALSE with ERROR_INVALID_HANDLE for an unknown handle.
BOOL CloseHandleOfKind(HANDLE handle, HandleKind kind);
BOOL CloseAnyHandle(HANDLE handle);

// Number of open handles of one kind (for tests that look for leaks).
size_t OpenHandleCount(HandleKind kind);

}  // namespace platform
