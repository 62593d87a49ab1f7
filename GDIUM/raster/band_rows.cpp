// Band rows and N-up cells (see band_rows.h).
#include "raster/band_rows.h"

#include <winddi.h>

#include "device/nup_cells.h"
#include "raster/color_library.h"
#include "raster/row_compression.h"
#include "record/render_device.h"

namespace {

constexpr LONG kBytesPerPixel = 3;
constexpr LONG kPlanes = 3;
constexpr BYTE kWhiteByte = 0xFF;
// The piece of a row a cell rotation holds at once.
constexpr SIZE_T kRotationPiece = 768;

// Bits per pixel of the band bitmap's formats the colour library converts.
struct FormatDepth {
  ULONG format;
  LONG bitsPerPixel;
};
constexpr FormatDepth kFormatDepths[] = {
    {BMF_1BPP, 1}, {BMF_4BPP, 4}, {BMF_8BPP, 8}, {BMF_16BPP, 16}, {BMF_24BPP, 24}, {BMF_32BPP, 32},
};

LONG BitsPerPixelOf(const SURFOBJ* surface) {
  if (surface == nullptr) return 0;
  for (const FormatDepth& f : kFormatDepths)
    if (f.format == surface->iBitmapFormat) return f.bitsPerPixel;
  return 0;
}

SIZE_T Stride(const RenderDevice* device) { return static_cast<SIZE_T>(device->bandWidth) * kBytesPerPixel; }

BYTE* PixelAt(RenderDevice* device, LONG x, LONG y) {
  return device->bandBuffer + static_cast<SIZE_T>(y) * Stride(device) + static_cast<SIZE_T>(x) * kBytesPerPixel;
}

// The part of a page-sized cell at `a` and one at `b` that both lie inside the band buffer:
// width and height in pixels, 0 when nothing does.
void CommonCellSpan(const RenderDevice* device, POINTL a, POINTL b, LONG* width, LONG* height) {
  *width = 0;
  *height = 0;
  if (a.x < 0 || a.y < 0 || b.x < 0 || b.y < 0) return;
  LONG w = device->pageWidth;
  LONG h = device->pageHeight;
  const LONG right = a.x > b.x ? a.x : b.x;
  const LONG bottom = a.y > b.y ? a.y : b.y;
  if (right >= device->bandWidth || bottom >= device->bandHeight) return;
  if (w > device->bandWidth - right) w = device->bandWidth - right;
  if (h > device->bandHeight - bottom) h = device->bandHeight - bottom;
  if (w > 0 && h > 0) {
    *width = w;
    *height = h;
  }
}

}  // namespace

void ClearBandRowBuffers(RenderDevice* device) {
  if (device == nullptr) return;
  for (int i = 0; i < 2; ++i)
    if (device->rowBuffers[i] != nullptr) ZeroMemory(device->rowBuffers[i], device->imageRowBytes);
}

BOOL ConvertColorBandRow(RenderDevice* device, LONG row) {
  if (device == nullptr || device->bandBuffer == nullptr) return FALSE;
  const LONG bitsPerPixel = BitsPerPixelOf(device->lockedSurface);
  if (bitsPerPixel == 0) return FALSE;
  if (row < 0 || row >= device->bandHeight) return FALSE;
  const DWORD planeBytes = static_cast<DWORD>(device->bandWidth / 8);
  if (planeBytes == 0 || planeBytes * kPlanes > device->imageRowBytes) return FALSE;

  // The page row chooses the buffer; the other one holds the previous row, the seeds.
  const DWORD pageRow = static_cast<DWORD>(row) + 8 * device->bandStripsSent;
  BYTE* current = device->rowBuffers[pageRow & 1];
  BYTE* seed = device->rowBuffers[(pageRow + 1) & 1];
  if (current == nullptr || seed == nullptr) return FALSE;

  const BYTE* source = PixelAt(device, 0, row);
  ConvertRowToPlanes(device, source, device->bandWidth, bitsPerPixel, current, current + planeBytes,
                     current + 2 * planeBytes);
  for (LONG plane = 0; plane < kPlanes; ++plane) {
    const DWORD at = static_cast<DWORD>(plane) * planeBytes;
    if (!EncodeAdaptiveRow(current + at, planeBytes, seed + at, device, plane == kPlanes - 1, bitsPerPixel))
      return FALSE;
  }
  return TRUE;
}

BOOL MoveNupCellBits(RenderDevice* device, POINTL destination, POINTL source) {
  if (device == nullptr || device->bandBuffer == nullptr) return FALSE;
  if (destination.x == source.x && destination.y == source.y) return TRUE;
  LONG width, height;
  CommonCellSpan(device, destination, source, &width, &height);
  const SIZE_T bytes = static_cast<SIZE_T>(width) * kBytesPerPixel;
  for (LONG y = 0; y < height; ++y) {
    BYTE* from = PixelAt(device, source.x, source.y + y);
    CopyMemory(PixelAt(device, destination.x, destination.y + y), from, bytes);
    FillMemory(from, bytes, kWhiteByte);
  }
  return TRUE;
}

BOOL ClearBandRect(RenderDevice* device, const RECTL* rect) {
  if (device == nullptr || device->bandBuffer == nullptr || rect == nullptr) return FALSE;
  const LONG left = rect->left > 0 ? rect->left : 0;
  const LONG top = rect->top > 0 ? rect->top : 0;
  const LONG right = rect->right < device->bandWidth ? rect->right : device->bandWidth;
  const LONG bottom = rect->bottom < device->bandHeight ? rect->bottom : device->bandHeight;
  if (left >= right || top >= bottom) return TRUE;
  const SIZE_T bytes = static_cast<SIZE_T>(right - left) * kBytesPerPixel;
  for (LONG y = top; y < bottom; ++y) FillMemory(PixelAt(device, left, y), bytes, kWhiteByte);
  return TRUE;
}

BOOL PutNupPagesInReadingOrder(RenderDevice* device, LONG cells) {
  if (device == nullptr || device->bandBuffer == nullptr) return FALSE;
  if (cells < 2) return TRUE;
  POINTL first;
  GetNupCellOrigin(device, 0, &first);
  // The span every cell of the rotation has inside the buffer.
  LONG width = device->pageWidth;
  LONG height = device->pageHeight;
  for (LONG cell = 1; cell < cells; ++cell) {
    POINTL origin;
    GetNupCellOrigin(device, cell, &origin);
    LONG w, h;
    CommonCellSpan(device, first, origin, &w, &h);
    if (w < width) width = w;
    if (h < height) height = h;
  }
  const SIZE_T rowBytes = static_cast<SIZE_T>(width) * kBytesPerPixel;
  BYTE held[kRotationPiece];
  for (LONG y = 0; y < height; ++y) {
    for (SIZE_T at = 0; at < rowBytes; at += kRotationPiece) {
      const SIZE_T piece = rowBytes - at < kRotationPiece ? rowBytes - at : kRotationPiece;
      // Cell 0 (the sheet's last page, or white) goes behind the others; each other cell moves
      // one back.
      POINTL previous = first;
      CopyMemory(held, PixelAt(device, first.x, first.y + y) + at, piece);
      for (LONG cell = 1; cell < cells; ++cell) {
        POINTL origin;
        GetNupCellOrigin(device, cell, &origin);
        CopyMemory(PixelAt(device, previous.x, previous.y + y) + at, PixelAt(device, origin.x, origin.y + y) + at,
                   piece);
        previous = origin;
      }
      CopyMemory(PixelAt(device, previous.x, previous.y + y) + at, held, piece);
    }
  }
  return TRUE;
}
