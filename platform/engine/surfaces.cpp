// Engine surfaces: device surfaces and engine bitmaps, their one SURFOBJ each, locking,
// association with a device, banding and deletion.
#include <stdlib.h>
#include <string.h>

#include <unordered_map>

#include "engine/engine.h"

namespace platform::engine {

namespace {

// Every live surface by its SURFOBJ, and the surfaces EngLockSurface holds. A locked surface is
// held here by a strong reference, so its SURFOBJ and pixels stay valid until the last unlock
// even when the handle has been deleted (the renderer deletes and then unlocks on some failure
// paths).
struct Registry {
  std::mutex lock;
  std::unordered_map<const SURFOBJ*, std::weak_ptr<Surface>> surfaces;
  struct Held {
    std::shared_ptr<Surface> surface;
    ULONG count = 0;
  };
  std::unordered_map<const SURFOBJ*, Held> locked;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // lives until exit, like the handle table
  return *registry;
}

constexpr FLONG kBitmapFlagsKept = BMF_TOPDOWN | BMF_NOZEROINIT | BMF_DONTCACHE | BMF_USERMEM |
                                   BMF_KMSECTION | BMF_NOTSYSMEM | BMF_WINDOW_BLT;

}  // namespace

ULONG BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

Surface::Surface(USHORT type) : KernelObject(HandleKind::kEngineSurface), type_(type) {}

Surface::~Surface() {
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.surfaces.find(&object_);
    if (it != r.surfaces.end() && it->second.expired()) r.surfaces.erase(it);
  }
  free(ownedBits_);
}

BYTE* Surface::Row(LONG y) const {
  if (!scan0_ || y < 0 || y >= size_.cy) return nullptr;
  return scan0_ + static_cast<ptrdiff_t>(y) * delta_;
}

ULONG Surface::RowBytes() const {
  return static_cast<ULONG>((static_cast<uint64_t>(size_.cx) * BitsPerPixel(format_) + 7) / 8);
}

HDEV Surface::Device() const {
  std::lock_guard<std::mutex> guard(lock_);
  return device_;
}

DHPDEV Surface::DriverPdev() const {
  std::lock_guard<std::mutex> guard(lock_);
  return driverPdev_;
}

FLONG Surface::Hooks() const {
  std::lock_guard<std::mutex> guard(lock_);
  return hooks_;
}

bool Surface::Banding() const {
  std::lock_guard<std::mutex> guard(lock_);
  return banding_;
}

void Surface::Associate(HDEV hdev, DHPDEV dhpdev, FLONG hooks) {
  std::lock_guard<std::mutex> guard(lock_);
  device_ = hdev;
  driverPdev_ = dhpdev;
  hooks_ = hooks;
  object_.hdev = hdev;
  object_.dhpdev = dhpdev;
}

void Surface::MarkBanding() {
  std::lock_guard<std::mutex> guard(lock_);
  banding_ = true;
}

std::shared_ptr<Surface> Surface::CreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG format) {
  if (size.cx < 0 || size.cy < 0 || BitsPerPixel(format) == 0) return nullptr;
  auto s = std::make_shared<Surface>(static_cast<USHORT>(STYPE_DEVICE));
  s->format_ = format;
  s->size_ = size;
  s->object_.dhsurf = dhsurf;
  s->object_.sizlBitmap = size;
  s->object_.iBitmapFormat = format;
  s->object_.iType = STYPE_DEVICE;
  return s;
}

std::shared_ptr<Surface> Surface::CreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags,
                                               PVOID bits) {
  ULONG bpp = BitsPerPixel(format);
  if (bpp == 0 || size.cx <= 0 || size.cy <= 0) return nullptr;
  uint64_t rowBytes = (static_cast<uint64_t>(size.cx) * bpp + 7) / 8;
  uint64_t stride;
  if (bits) {
    // The caller's buffer with the caller's row length: the renderer's band bitmaps use rows of
    // exactly width x 3 bytes, which need not be a multiple of 4.
    if (width < 0 || static_cast<uint64_t>(width) < rowBytes) return nullptr;
    stride = static_cast<uint64_t>(width);
  } else {
    stride = (static_cast<uint64_t>(size.cx) * bpp + 31) / 32 * 4;
  }
  uint64_t total = stride * static_cast<uint64_t>(size.cy);
  // cjBits is a ULONG and lDelta a LONG: anything larger cannot be described to the driver.
  if (stride > 0x7FFFFFFFu || total > 0xFFFFFFFFu) return nullptr;

  auto s = std::make_shared<Surface>(static_cast<USHORT>(STYPE_BITMAP));
  BYTE* base = static_cast<BYTE*>(bits);
  if (!base) {
    base = static_cast<BYTE*>((flags & BMF_NOZEROINIT) ? malloc(total) : calloc(1, total));
    if (!base) return nullptr;
    s->ownedBits_ = base;
  }
  bool topDown = (flags & BMF_TOPDOWN) != 0;
  LONG step = static_cast<LONG>(stride);
  s->format_ = format;
  s->size_ = size;
  s->topDown_ = topDown;
  s->scan0_ = topDown ? base : base + (static_cast<uint64_t>(size.cy) - 1) * stride;
  s->delta_ = topDown ? step : -step;

  SURFOBJ& so = s->object_;
  so.sizlBitmap = size;
  so.cjBits = static_cast<ULONG>(total);
  so.pvBits = base;
  so.pvScan0 = s->scan0_;
  so.lDelta = s->delta_;
  so.iBitmapFormat = format;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = static_cast<USHORT>(flags & kBitmapFlagsKept);
  return s;
}

HSURF PublishSurface(std::shared_ptr<Surface> surface) {
  if (!surface) return nullptr;
  Surface* raw = surface.get();
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.surfaces[raw->Object()] = surface;
  }
  HANDLE h = AllocateHandle(std::move(surface));
  raw->handle_ = reinterpret_cast<HSURF>(h);
  raw->object_.hsurf = raw->handle_;
  return raw->handle_;
}

std::shared_ptr<Surface> ReferenceSurface(HSURF hsurf) {
  if (!hsurf) return nullptr;
  return ReferenceHandleAs<Surface>(reinterpret_cast<HANDLE>(hsurf), HandleKind::kEngineSurface);
}

std::shared_ptr<Surface> SurfaceFromObject(const SURFOBJ* pso) {
  if (!pso) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.surfaces.find(pso);
  if (it == r.surfaces.end()) return nullptr;
  return it->second.lock();
}

ULONG LockCount(const SURFOBJ* pso) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.locked.find(pso);
  return it == r.locked.end() ? 0 : it->second.count;
}

}  // namespace platform::engine

using platform::engine::Surface;


extern "C" HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  auto surface = Surface::CreateDeviceSurface(dhsurf, sizl, iFormatCompat);
  if (!surface) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::engine::PublishSurface(std::move(surface));
}

// Like Windows, EngCreateBitmap records no error code.
extern "C" HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl,
                                            PVOID pvBits) {
  auto surface = Surface::CreateBitmap(sizl, lWidth, iFormat, fl, pvBits);
  if (!surface) return nullptr;
  return reinterpret_cast<HBITMAP>(platform::engine::PublishSurface(std::move(surface)));
}

extern "C" BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  auto surface = platform::engine::ReferenceSurface(hsurf);
  DHPDEV dhpdev = nullptr;
  if (!surface || !platform::engine::QueryDevice(hdev, &dhpdev, nullptr)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  surface->Associate(hdev, dhpdev, flHooks);
  return TRUE;
}

extern "C" BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
  if (!hsurf) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return platform::CloseHandleOfKind(reinterpret_cast<HANDLE>(hsurf),
                                     platform::HandleKind::kEngineSurface);
}

extern "C" SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf) {
  auto surface = platform::engine::ReferenceSurface(hsurf);
  if (!surface) return nullptr;
  SURFOBJ* so = surface->Object();
  platform::engine::Registry& r = platform::engine::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto& held = r.locked[so];
  if (!held.surface) held.surface = surface;
  ++held.count;
  return so;
}

extern "C" VOID APIENTRY EngUnlockSurface(SURFOBJ* pso) {
  if (!pso) return;
  std::shared_ptr<Surface> released;  // dropped after the registry lock: it may end the surface
  platform::engine::Registry& r = platform::engine::TheRegistry();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.locked.find(pso);
    if (it == r.locked.end()) return;  // not locked: nothing to undo
    if (--it->second.count == 0) {
      released = std::move(it->second.surface);
      r.locked.erase(it);
    }
  }
}

extern "C" BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
  auto surface = platform::engine::ReferenceSurface(hsurf);
  if (!surface) return FALSE;
  surface->MarkBanding();
  return TRUE;
}

extern "C" BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  auto surface = platform::engine::SurfaceFromObject(pso);
  if (!surface || !prcl || !surface->IsBitmap()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return platform::engine::FillRect(*surface, *prcl, iColor) ? TRUE : FALSE;
}
