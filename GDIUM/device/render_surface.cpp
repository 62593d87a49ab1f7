// The drawing surface of a render device in both modes (see pdev_lifecycle.h). In vector mode it
// is a device surface that the renderer draws itself; in raster mode it is an engine bitmap over
// the band buffer, into which GDI draws band by band.
#include "device/pdev_lifecycle.h"
#include "device/pending_workers.h"
#include "device/render_layout.h"
#include "record/page_text_state.h"

namespace {

// The drawing calls each surface takes over.
constexpr FLONG kVectorHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                               HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
constexpr FLONG kRasterHooks =
    HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH | HOOK_COPYBITS;
static_assert(kVectorHooks == 0x24FB && kRasterHooks == 0x43B);

constexpr ULONG kWhite = 0xFFFFFF;

// Bands are made smaller while memory is short, down to this size and at most this many times.
constexpr LONG kMinBandWidth = 32;
constexpr LONG kMinBandHeight = 8;
constexpr DWORD kMaxBandDivisor = 8;

LONG SafeDiv(LONG a, LONG b) { return b != 0 ? a / b : a; }

}  // namespace

HSURF VectorEnableSurface(RenderDevice* device) {
  if (!IsValidRenderDevice(device)) return NULL;
  const PrivateDevmode& priv = device->devmode.Private;

  // One logical page, or one N-up cell.
  SIZEL size;
  if (!HasNup(device)) {
    size.cx = device->pageWidth;
    size.cy = device->pageHeight;
  } else if (device->pageRotated) {
    size.cx = SafeDiv(device->printableHeight, priv.NupRows);
    size.cy = SafeDiv(device->printableWidth, priv.NupColumns);
  } else {
    size.cx = SafeDiv(device->printableWidth, priv.NupColumns);
    size.cy = SafeDiv(device->printableHeight, priv.NupRows);
  }
  // Fit by zoom: GDI draws the unreduced page.
  if ((priv.DetailFlags & kDetailPageZoom) != 0 && device->zoom > 0) {
    size.cx = static_cast<LONG>(static_cast<LONGLONG>(size.cx) * 1000 / device->zoom + 1);
    size.cy = static_cast<LONG>(static_cast<LONGLONG>(size.cy) * 1000 / device->zoom + 1);
  }

  // Text state of the new surface.
  ZeroMemory(device->textRunState, sizeof(device->textRunState));
  device->labelMode = kLabelModeNone;
  GetTextCaches(device)->scalableFontsEnabled = 0;  // "SB1;" and the "SD" selection go out again
  GetTextCaches(device)->symbolSetCache = -1;
  device->softFontIds = 0;

  // The device surface, with the drawing calls the vector renderer hooks.
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(device), size, BMF_24BPP);
  if (surface == NULL) {
    device->mainSurface = NULL;
    return NULL;
  }
  if (!EngAssociateSurface(surface, device->hdev, kVectorHooks)) {
    // A surface GDI cannot draw through is no surface.
    EngDeleteSurface(surface);
    device->mainSurface = NULL;
    return NULL;
  }
  device->mainSurface = surface;
  return surface;
}

void VectorDisableSurface(RenderDevice* device) {
  if (!IsValidRenderDevice(device)) return;
  if (device->mainSurface != NULL) EngDeleteSurface(device->mainSurface);
  device->mainSurface = NULL;
}

HSURF RasterEnableSurface(RenderDevice* device) {
  // A page that is put together (N-up) or drawn over (watermark) goes out as one band.
  if (device == nullptr) return NULL;
  const bool wholePage =
      HasNup(device) || device->devmode.Private.WatermarkFlags != 0 || IsPosterLayout(device);
  if (wholePage) device->bandDivisor = 0;
  if (!IsValidRenderDevice(device)) return NULL;
  const PrivateDevmode& priv = device->devmode.Private;

  // The surface and the area the bands cover.
  if (HasNup(device)) {
    if (device->pageRotated) {
      device->surfaceWidth = SafeDiv(device->printableHeight, priv.NupRows);
      device->surfaceHeight = SafeDiv(device->printableWidth, priv.NupColumns);
      device->bandAreaWidth = priv.NupRows * device->surfaceWidth;
      device->bandAreaHeight = priv.NupColumns * device->surfaceHeight;
      device->printableHeight = priv.NupRows * device->pageWidth;
      device->printableWidth = priv.NupColumns * device->pageHeight;
    } else {
      device->surfaceWidth = SafeDiv(device->printableWidth, priv.NupColumns);
      device->surfaceHeight = SafeDiv(device->printableHeight, priv.NupRows);
      device->bandAreaWidth = priv.NupColumns * device->surfaceWidth;
      device->bandAreaHeight = priv.NupRows * device->surfaceHeight;
      device->printableHeight = priv.NupRows * device->pageHeight;
      device->printableWidth = priv.NupColumns * device->pageWidth;
    }
  } else if (IsPosterLayout(device) && device->zoom > 0) {
    // The document's page before its zoom onto the poster, as the vector route's surface; each
    // sheet's tile is cut out of it when the page ends.
    device->surfaceWidth = device->bandAreaWidth =
        static_cast<LONG>(static_cast<LONGLONG>(device->pageWidth) * 1000 / device->zoom + 1);
    device->surfaceHeight = device->bandAreaHeight =
        static_cast<LONG>(static_cast<LONGLONG>(device->pageHeight) * 1000 / device->zoom + 1);
  } else {
    device->surfaceWidth = device->bandAreaWidth = device->pageWidth;
    device->surfaceHeight = device->bandAreaHeight = device->pageHeight;
  }
  if (device->bandAreaWidth <= 0 || device->bandAreaHeight <= 0) return NULL;

  // The band buffer: the whole area if memory allows, else smaller bands.
  device->bandWidth = device->bandAreaWidth;
  device->bandHeight = device->bandAreaHeight;
  SIZE_T bytes = 0;
  do {
    device->bandDivisor += 1;
    if (device->pageRotated)
      device->bandWidth = device->bandAreaWidth / static_cast<LONG>(device->bandDivisor);
    else
      device->bandHeight = device->bandAreaHeight / static_cast<LONG>(device->bandDivisor);
    bytes = static_cast<SIZE_T>(device->bandWidth) * static_cast<SIZE_T>(device->bandHeight) * 3;
    if ((device->jobFlags & kJobBandBufferHanded) != 0 && device->bandBuffer != nullptr) {
      // The buffer the old device handed over at ResetPDEV.
      device->jobFlags &= ~kJobBandBufferHanded;
    } else if (bytes != 0) {
      device->bandBuffer = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
    }
  } while (device->bandBuffer == nullptr && device->bandWidth > kMinBandWidth &&
           device->bandHeight > kMinBandHeight && !wholePage && device->bandDivisor < kMaxBandDivisor);
  if (device->bandBuffer == nullptr) return NULL;

  // The bitmap GDI draws into: N-up cell 0 inside the sheet's buffer, or the whole band.
  const LONG stride = device->bandWidth * 3;
  HBITMAP bitmap;
  if (HasNup(device)) {
    POINTL origin;
    GetNupCellOrigin(device, 0, &origin);
    SIZEL size = {device->pageWidth, device->pageHeight};
    BYTE* start = device->bandBuffer + static_cast<SIZE_T>(origin.y) * stride + static_cast<SIZE_T>(origin.x) * 3;
    bitmap = EngCreateBitmap(size, stride, BMF_24BPP, BMF_TOPDOWN, start);
  } else {
    SIZEL size = {device->bandWidth, device->bandHeight};
    bitmap = EngCreateBitmap(size, stride, BMF_24BPP, BMF_TOPDOWN, device->bandBuffer);
  }
  HSURF surface = reinterpret_cast<HSURF>(bitmap);
  SURFOBJ* locked = nullptr;
  if (surface != NULL && EngAssociateSurface(surface, device->hdev, kRasterHooks)) locked = EngLockSurface(surface);
  if (locked == nullptr) {
    if (surface != NULL) EngDeleteSurface(surface);
    GlobalFree(device->bandBuffer);
    device->bandBuffer = nullptr;
    device->mainSurface = NULL;
    return NULL;
  }
  device->mainSurface = surface;
  device->lockedSurface = locked;
  // The bitmap is the engine's (no dhsurf); the entry points find the device through it.
  locked->dhpdev = reinterpret_cast<DHPDEV>(device);

  // A white band. The N-up bitmap shows only cell 0, so the rest of the sheet's buffer is
  // whitened directly.
  RECTL band = {0, 0, device->bandWidth, device->bandHeight};
  EngEraseSurface(locked, &band, kWhite);
  if (HasNup(device)) FillMemory(device->bandBuffer, bytes, 0xFF);

  // A page that goes out as one band is sent in strips of eight rows; any other page GDI draws
  // band by band.
  if (IsPosterLayout(device) && !HasNup(device)) {
    device->bandStrips = 1;  // the page is pending; the tile's own count is set when it is sent
  } else if (wholePage) {
    device->bandStrips = device->printableHeight / 8;
  } else {
    EngMarkBandingSurface(surface);
    device->jobFlags |= kJobRasterBanded;
  }

  return surface;
}

void RasterDisableSurface(RenderDevice* device) {
  if (!IsValidRenderDevice(device)) return;
  if (device->lockedSurface != nullptr) EngUnlockSurface(device->lockedSurface);
  device->lockedSurface = nullptr;
  if (device->mainSurface != NULL) EngDeleteSurface(device->mainSurface);
  device->mainSurface = NULL;
  // A buffer the new device took over at ResetPDEV is that device's now.
  if ((device->jobFlags & kJobBandBufferHanded) == 0 && device->bandBuffer != nullptr) GlobalFree(device->bandBuffer);
  device->bandBuffer = nullptr;
  FreeSolidBrushCache(device);
}
