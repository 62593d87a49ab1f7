// Internal to the platform: what the DDI engine keeps behind its handles, for the GDI layer that
// drives a loaded printer graphics library and for the tests.
//
// Devices (HDEV), surfaces (HSURF) and palettes (HPALETTE) live in the process's handle table
// (kernel/handles.h), so a stale or invented handle is refused instead of being read. Each surface
// owns exactly one SURFOBJ, the one EngLockSurface hands out every time; a locked surface stays
// alive, with its pixels, until its last lock is released, even when its handle is deleted first.
//
// The engine reaches a bitmap's pixels through its own copy of the geometry (Row, Delta), never
// through the SURFOBJ fields, which the driver is free to write.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "kernel/handles.h"
#include "winddi.h"

namespace platform::engine {

// Bits per pixel of an uncompressed bitmap format (BMF_1BPP .. BMF_32BPP); 0 for any other value.
ULONG BitsPerPixel(ULONG format);

// ---- devices ----
// The engine's side of one enabled driver device. The GDI layer creates it before DrvEnablePDEV
// (which receives the HDEV) and gives it the driver's DHPDEV once DrvEnablePDEV has returned.
HDEV CreateDevice(DHPDEV dhpdev = nullptr);
bool SetDeviceDriverPdev(HDEV hdev, DHPDEV dhpdev);
// NULL for an unknown device.
DHPDEV DeviceDriverPdev(HDEV hdev);
// False for an unknown device; else its DHPDEV and abort state (either pointer may be NULL). Leaves
// the last error alone.
bool QueryDevice(HDEV hdev, DHPDEV* dhpdev, bool* aborted);
bool DeleteDevice(HDEV hdev);
// What EngCheckAbort reports for the surfaces associated with the device: set when the spooler
// says that the device's job was cancelled (or by a test).
bool SetJobAborted(HDEV hdev, bool aborted);
// The driver's DDI functions by INDEX_Drv* (count entries from `functions`), given by the GDI
// layer once the driver is enabled: the engine calls back through them where Windows' engine does
// (DrvRealizeBrush for BRUSHOBJ_pvGetRbrush, DrvCopyBits to reach the pixels of a device surface).
bool SetDeviceDriverFunctions(HDEV hdev, const PFN* functions, ULONG count);
// The driver function of the device at `index`, or NULL.
PFN DeviceDriverFunction(HDEV hdev, ULONG index);

// ---- surfaces ----
class Surface final : public KernelObject {
 public:
  ~Surface() override;

  // The surface's one SURFOBJ; the pointer stays the same for the surface's whole life.
  SURFOBJ* Object() { return &object_; }
  HSURF Handle() const { return handle_; }

  USHORT Type() const { return type_; }               // STYPE_BITMAP or STYPE_DEVICE
  bool IsBitmap() const { return type_ == STYPE_BITMAP; }
  ULONG Format() const { return format_; }            // BMF_*
  SIZEL Size() const { return size_; }
  bool TopDown() const { return topDown_; }
  // Bitmaps only: the row at `y` (0 is the top row), or NULL outside the bitmap; the signed
  // distance in bytes from one row to the next one down.
  BYTE* Row(LONG y) const;
  LONG Delta() const { return delta_; }
  // Bytes that one row of pixels occupies, without the padding at its end.
  ULONG RowBytes() const;

  // Set by EngAssociateSurface: the device, the driver's DHPDEV of that device at the time, and
  // the drawing calls the driver hooks for the surface (HOOK_*).
  HDEV Device() const;
  DHPDEV DriverPdev() const;
  FLONG Hooks() const;
  // Set by EngMarkBandingSurface.
  bool Banding() const;

  // Called by the engine's own calls; public for the rest of the engine.
  static std::shared_ptr<Surface> CreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG format);
  static std::shared_ptr<Surface> CreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags,
                                               PVOID bits);
  void Associate(HDEV hdev, DHPDEV dhpdev, FLONG hooks);
  void MarkBanding();
  void Touch() { ++object_.iUniq; }  // the pixels changed

  explicit Surface(USHORT type);  // use the Create calls

 private:
  friend HSURF PublishSurface(std::shared_ptr<Surface> surface);

  SURFOBJ object_{};
  HSURF handle_ = nullptr;
  USHORT type_;
  ULONG format_ = 0;
  SIZEL size_{};
  bool topDown_ = false;
  BYTE* scan0_ = nullptr;    // top row
  LONG delta_ = 0;
  BYTE* ownedBits_ = nullptr;  // pixels the engine allocated (freed with the surface)

  mutable std::mutex lock_;  // guards the association state below
  HDEV device_ = nullptr;
  DHPDEV driverPdev_ = nullptr;
  FLONG hooks_ = 0;
  bool banding_ = false;
};

// Enters a new surface in the handle table and in the SURFOBJ registry; its handle, or NULL.
HSURF PublishSurface(std::shared_ptr<Surface> surface);

// The surface behind a handle; null for an unknown, deleted or non-surface handle.
std::shared_ptr<Surface> ReferenceSurface(HSURF hsurf);
// The surface whose SURFOBJ this is; null for a pointer the engine did not hand out (or one of a
// surface that no longer exists).
std::shared_ptr<Surface> SurfaceFromObject(const SURFOBJ* pso);
// Locks EngLockSurface holds on the surface of `pso` (for tests that look for lost unlocks).
ULONG LockCount(const SURFOBJ* pso);

// Fills the rectangle (clipped to the bitmap) with a pixel value of the bitmap's format.
// False for a surface without engine pixels.
bool FillRect(Surface& surface, const RECTL& rect, ULONG color);

// ---- palettes ----
struct PaletteInfo {
  ULONG mode = 0;               // PAL_INDEXED, PAL_BITFIELDS, PAL_RGB, PAL_BGR or PAL_CMYK
  std::vector<ULONG> colors;    // PAL_INDEXED: the entries
  FLONG red = 0, green = 0, blue = 0;  // the masks (PAL_RGB and PAL_BGR get the byte masks)
};
// False for an unknown palette.
bool GetPalette(HPALETTE hpal, PaletteInfo* info);

}  // namespace platform::engine
