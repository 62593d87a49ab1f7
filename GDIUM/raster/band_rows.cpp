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

// The dashed frame styles: the parts of one period in order, dashes and dots inked, gaps not.
enum FramePart : BYTE { kDash, kGap, kDot };
struct FrameStyle {
  BYTE count;
  FramePart parts[6];
};
constexpr FrameStyle kFrameStyles[] = {
    {2, {kDash, kGap}},                          // 2 dash, gap
    {2, {kDot, kGap}},                           // 3 dot, gap
    {4, {kDash, kGap, kDot, kGap}},              // 4 dash, gap, dot, gap
    {6, {kDash, kGap, kDot, kGap, kDot, kGap}},  // 5 dash, gap, dot, gap, dot, gap
};
constexpr LONG kFirstDashedStyle = 2;
// Each part's length is the resolution divided by this, brought to the nearest multiple of 8.
constexpr LONG kPartDivisors[] = {6, 10, 21};  // dash, gap, dot

// Whether the frame is inked `position` pixels along its line.
bool FrameInkedAt(LONG style, LONG resolution, LONG position) {
  if (style < kFirstDashedStyle) return true;
  const FrameStyle& s = kFrameStyles[style - kFirstDashedStyle];
  LONG lengths[3];
  for (int i = 0; i < 3; ++i) lengths[i] = (resolution / kPartDivisors[i] + 4) & ~7L;
  LONG period = 0;
  for (BYTE i = 0; i < s.count; ++i) period += lengths[s.parts[i]];
  if (period <= 0) return true;
  LONG at = position % period;
  for (BYTE i = 0; i < s.count; ++i) {
    const LONG length = lengths[s.parts[i]];
    if (at < length) return s.parts[i] != kGap;
    at -= length;
  }
  return true;
}

void InkFramePixel(RenderDevice* device, LONG x, LONG y) {
  if (x < 0 || y < 0 || x >= device->bandWidth || y >= device->bandHeight) return;
  BYTE* p = PixelAt(device, x, y);
  p[0] = p[1] = p[2] = 0;
}

void FrameRow(RenderDevice* device, LONG y, LONG width, LONG style) {
  if (y < 0 || y >= device->bandHeight) return;
  for (LONG x = 0; x < width && x < device->bandWidth; ++x)
    if (FrameInkedAt(style, device->resolution, x / 8 * 8)) InkFramePixel(device, x, y);
}

void FrameColumn(RenderDevice* device, LONG x, LONG height, LONG style) {
  if (x < 0 || x >= device->bandWidth) return;
  for (LONG y = 0; y < height && y < device->bandHeight; ++y)
    if (FrameInkedAt(style, device->resolution, y)) InkFramePixel(device, x, y);
}

}  // namespace

void ClearBandRowBuffers(RenderDevice* device) {
  if (device == nullptr) return;
  for (int i = 0; i < 2; ++i)
    if (device->rowBuffers[i] != nullptr) ZeroMemory(device->rowBuffers[i], device->imageRowBytes);
}

BOOL ConvertColorBandRow(RenderDevice* device, LONG row) {
  if (device == nullptr || device->bandBuffer == nullptr) return FALSE;
  if (row < 0 || row >= device->bandHeight) return FALSE;
  return ConvertColorPixelRow(device, PixelAt(device, 0, row), row);
}

BOOL ConvertColorPixelRow(RenderDevice* device, const BYTE* pixels, LONG row) {
  if (device == nullptr || pixels == nullptr) return FALSE;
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

  ConvertRowToPlanes(device, pixels, device->bandWidth, bitsPerPixel, current, current + planeBytes,
                     current + 2 * planeBytes);
  for (LONG plane = 0; plane < kPlanes; ++plane) {
    const DWORD at = static_cast<DWORD>(plane) * planeBytes;
    if (!EncodeAdaptiveRow(current + at, planeBytes, seed + at, device, plane == kPlanes - 1, bitsPerPixel))
      return FALSE;
  }
  return TRUE;
}

void SamplePosterTileRow(const PosterTilePage& page, LONG shiftX, LONG shiftY, LONG zoom, LONG tileRow, BYTE* row,
                         LONG width) {
  if (row == nullptr || width <= 0) return;
  FillMemory(row, static_cast<SIZE_T>(width) * kBytesPerPixel, kWhiteByte);
  // A poster without extent has a zoom of 0: the page shrinks to nothing, as the vector route
  // draws it, and the tile stays white (no division by it).
  if (page.bits == nullptr || page.width <= 0 || page.height <= 0 || zoom <= 0) return;
  // The page point under the tile point: the tile point less the shift, back through the zoom,
  // rounded towards the page's top left (floor) so that the picture does not jump at its edge.
  auto back = [zoom](LONGLONG tilePoint) {
    const LONGLONG scaled = tilePoint * 1000;
    return scaled >= 0 ? scaled / zoom : -((-scaled + zoom - 1) / zoom);
  };
  const LONGLONG y = back(static_cast<LONGLONG>(tileRow) - shiftY);
  if (y < 0 || y >= page.height) return;
  const BYTE* source = page.bits + static_cast<SIZE_T>(y) * page.stride;
  for (LONG x = 0; x < width; ++x) {
    const LONGLONG px = back(static_cast<LONGLONG>(x) - shiftX);
    if (px < 0) continue;
    if (px >= page.width) break;
    CopyMemory(row + static_cast<SIZE_T>(x) * kBytesPerPixel, source + static_cast<SIZE_T>(px) * kBytesPerPixel,
               kBytesPerPixel);
  }
}

void DrawPosterMarksInRow(const PosterMarks& marks, LONG tileRow, BYTE* row, LONG width) {
  if (row == nullptr || width <= 0 || marks.thickness <= 0) return;
  const BYTE red = static_cast<BYTE>(marks.colour & 0xFF);
  const BYTE green = static_cast<BYTE>((marks.colour >> 8) & 0xFF);
  const BYTE blue = static_cast<BYTE>((marks.colour >> 16) & 0xFF);
  auto paint = [&](LONG from, LONG to) {  // pixels from .. to - 1 of the row
    if (from < 0) from = 0;
    if (to > width) to = width;
    for (LONG x = from; x < to; ++x) {
      BYTE* p = row + static_cast<SIZE_T>(x) * kBytesPerPixel;
      p[0] = red;  // the device's RGB palette: red in the low byte
      p[1] = green;
      p[2] = blue;
    }
  };
  const LONG half = marks.thickness / 2;
  for (LONG i = 0; i < marks.count && i < 4; ++i) {
    const POINTL& c = marks.centres[i];
    const LONG dy = tileRow - c.y;
    if (dy < -marks.arm || dy > marks.arm) continue;
    if (dy >= -half && dy < marks.thickness - half)
      paint(c.x - marks.arm, c.x + marks.arm + 1);  // the horizontal arm
    else
      paint(c.x - half, c.x - half + marks.thickness);  // the vertical arm
  }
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

BOOL DrawNupCellFrames(RenderDevice* device) {
  if (device == nullptr || device->bandBuffer == nullptr) return FALSE;
  const PrivateDevmode& priv = device->devmode.Private;
  const LONG style = priv.PageBorder;
  const LONG styles = kFirstDashedStyle + static_cast<LONG>(sizeof(kFrameStyles) / sizeof(kFrameStyles[0]));
  if (style <= 0 || style >= styles) return TRUE;
  const LONG across = device->pageRotated ? priv.NupRows : priv.NupColumns;
  const LONG down = device->pageRotated ? priv.NupColumns : priv.NupRows;
  if (across <= 0 || down <= 0 || device->pageWidth <= 0 || device->pageHeight <= 0) return TRUE;
  const LONGLONG sheetWidth64 = static_cast<LONGLONG>(across) * device->pageWidth;
  const LONGLONG sheetHeight64 = static_cast<LONGLONG>(down) * device->pageHeight;
  const LONG width = sheetWidth64 < device->bandWidth ? static_cast<LONG>(sheetWidth64) : device->bandWidth;
  const LONG height = sheetHeight64 < device->bandHeight ? static_cast<LONG>(sheetHeight64) : device->bandHeight;
  for (LONG row = 0; row < down && static_cast<LONGLONG>(row) * device->pageHeight < height; ++row)
    FrameRow(device, row * device->pageHeight, width, style);
  // The closing lines on the last row and column that go out: rows of a last partial strip and
  // pixels past the last whole byte of the planes are not sent.
  const LONG sentRows = device->bandHeight / 8 * 8, sentColumns = device->bandWidth / 8 * 8;
  FrameRow(device, (height < sentRows ? height : sentRows) - 1, width, style);
  for (LONG column = 0; column < across && static_cast<LONGLONG>(column) * device->pageWidth < width; ++column)
    FrameColumn(device, column * device->pageWidth / 8 * 8, height, style);
  FrameColumn(device, (width < sentColumns ? width : sentColumns) - 1, height, style);
  return TRUE;
}
