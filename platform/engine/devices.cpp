// Engine devices (HDEV): the engine's record of one enabled driver device, and EngCheckAbort,
// which answers from it.
#include <atomic>

#include "engine/engine.h"

namespace platform::engine {

namespace {

class Device final : public KernelObject {
 public:
  explicit Device(DHPDEV dhpdev) : KernelObject(HandleKind::kEngineDevice), dhpdev_(dhpdev) {}

  std::atomic<DHPDEV> dhpdev_;
  std::atomic<bool> aborted_{false};
  // The driver's DDI functions; written once before the device draws, read by the drawing calls.
  static constexpr ULONG kSlots = 128;
  std::atomic<PFN> functions_[kSlots] = {};
};

// Looks the device up without disturbing the caller's last error: EngCheckAbort and
// EngAssociateSurface report (or do not report) failures themselves.
std::shared_ptr<Device> FindDevice(HDEV hdev) {
  if (!hdev) return nullptr;
  DWORD saved = GetLastError();
  auto device = ReferenceHandleAs<Device>(reinterpret_cast<HANDLE>(hdev), HandleKind::kEngineDevice);
  SetLastError(saved);
  return device;
}

}  // namespace

HDEV CreateDevice(DHPDEV dhpdev) {
  return reinterpret_cast<HDEV>(AllocateHandle(std::make_shared<Device>(dhpdev)));
}

bool SetDeviceDriverPdev(HDEV hdev, DHPDEV dhpdev) {
  auto device = FindDevice(hdev);
  if (!device) return false;
  device->dhpdev_ = dhpdev;
  return true;
}

DHPDEV DeviceDriverPdev(HDEV hdev) {
  auto device = FindDevice(hdev);
  return device ? device->dhpdev_.load() : nullptr;
}

bool QueryDevice(HDEV hdev, DHPDEV* dhpdev, bool* aborted) {
  auto device = FindDevice(hdev);
  if (!device) return false;
  if (dhpdev) *dhpdev = device->dhpdev_;
  if (aborted) *aborted = device->aborted_;
  return true;
}

bool DeleteDevice(HDEV hdev) {
  if (!hdev) return false;
  return CloseHandleOfKind(reinterpret_cast<HANDLE>(hdev), HandleKind::kEngineDevice) != FALSE;
}

bool SetJobAborted(HDEV hdev, bool aborted) {
  auto device = FindDevice(hdev);
  if (!device) return false;
  device->aborted_ = aborted;
  return true;
}

bool SetDeviceDriverFunctions(HDEV hdev, const PFN* functions, ULONG count) {
  auto device = FindDevice(hdev);
  if (!device || (count && !functions)) return false;
  for (ULONG i = 0; i < Device::kSlots; ++i) device->functions_[i] = i < count ? functions[i] : nullptr;
  return true;
}

PFN DeviceDriverFunction(HDEV hdev, ULONG index) {
  auto device = FindDevice(hdev);
  if (!device || index >= Device::kSlots) return nullptr;
  return device->functions_[index];
}

}  // namespace platform::engine

// TRUE when the job of the surface's device has been cancelled. A surface that is not the
// engine's, or not associated with a live device, has no job to cancel.
extern "C" BOOL APIENTRY EngCheckAbort(SURFOBJ* pso) {
  auto surface = platform::engine::SurfaceFromObject(pso);
  if (!surface) return FALSE;
  bool aborted = false;
  if (!platform::engine::QueryDevice(surface->Device(), nullptr, &aborted)) return FALSE;
  return aborted ? TRUE : FALSE;
}
