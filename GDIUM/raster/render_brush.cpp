// Realised brushes and the dithered colour answer (see render_brush.h).
#include "raster/render_brush.h"

#include "device/brush_memory.h"
#include "device/dither_matrix.h"
#include "device/render_layout.h"
#include "record/render_device.h"

namespace {

constexpr ULONGLONG kMaxBrushBytes = 64ull << 20;  // no brush of a page needs more

ULONG DwordAlignedBytes(ULONGLONG bits) { return static_cast<ULONG>(((bits + 31) / 32) * 4); }

// Bits per pixel of a pattern format as stored (16 and 32 bits become 24), 0 for others.
ULONG StoredBits(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP: return 24;
    default: return 0;
  }
}

// Bytes one row of the source holds.
ULONGLONG SourceRowBytes(ULONG format, LONG width) {
  const ULONGLONG w = static_cast<ULONGLONG>(width);
  switch (format) {
    case BMF_1BPP: return (w + 7) / 8;
    case BMF_4BPP: return (w + 1) / 2;
    case BMF_8BPP: return w;
    case BMF_16BPP: return w * 2;
    case BMF_24BPP: return w * 3;
    case BMF_32BPP: return w * 4;
    default: return 0;
  }
}

// A bitmap the brush may read: positive size, bits, and rows at least as long as its pixels.
bool IsReadableBitmap(const SURFOBJ* s) {
  if (s == nullptr || s->pvScan0 == nullptr || s->sizlBitmap.cx <= 0 || s->sizlBitmap.cy <= 0) return false;
  const ULONGLONG row = SourceRowBytes(s->iBitmapFormat, s->sizlBitmap.cx);
  const ULONGLONG stride = s->lDelta < 0 ? 0ull - static_cast<LONGLONG>(s->lDelta) : static_cast<ULONGLONG>(s->lDelta);
  return row != 0 && stride >= row;
}

const BYTE* SourceRow(const SURFOBJ* s, LONG y) {
  return static_cast<const BYTE*>(s->pvScan0) + static_cast<LONG_PTR>(y) * s->lDelta;
}

// Pixel x of a 1-, 4- or 8-bit row.
BYTE IndexAt(const BYTE* row, ULONG bits, LONG x) {
  if (bits == 8) return row[x];
  if (bits == 4) return static_cast<BYTE>((row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F);
  return static_cast<BYTE>((row[x / 8] >> (7 - (x & 7))) & 1);
}

void PutIndex(BYTE* row, ULONG bits, LONG x, BYTE value) {
  if (bits == 8) {
    row[x] = value;
  } else if (bits == 4) {
    row[x / 2] |= static_cast<BYTE>(value << ((x & 1) ? 0 : 4));
  } else if (value != 0) {
    row[x / 8] |= static_cast<BYTE>(0x80 >> (x & 7));
  }
}

// One magnified row of the pattern: each pixel n times, as 1, 4 or 8-bit indexes, 24-bit pixels
// copied, 16 and 32-bit pixels translated to 24-bit colours (low byte first).
void MagnifyPatternRow(const SURFOBJ* pattern, LONG y, ULONG n, XLATEOBJ* xlate, BYTE* out) {
  const BYTE* row = SourceRow(pattern, y);
  const LONG width = pattern->sizlBitmap.cx;
  const ULONG format = pattern->iBitmapFormat;
  const ULONG bits = StoredBits(format);
  LONG at = 0;
  for (LONG x = 0; x < width; ++x) {
    if (bits < 24) {
      const BYTE index = IndexAt(row, bits, x);
      for (ULONG k = 0; k < n; ++k) PutIndex(out, bits, at++, index);
      continue;
    }
    ULONG color;
    if (format == BMF_24BPP) {
      color = row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<ULONG>(row[3 * x + 2]) << 16);
    } else if (format == BMF_16BPP) {
      color = XLATEOBJ_iXlate(xlate, row[2 * x] | (row[2 * x + 1] << 8));
    } else {
      ULONG pixel;
      CopyMemory(&pixel, row + 4 * x, sizeof(pixel));
      color = XLATEOBJ_iXlate(xlate, pixel);
    }
    for (ULONG k = 0; k < n; ++k, ++at) {
      out[3 * at] = static_cast<BYTE>(color);
      out[3 * at + 1] = static_cast<BYTE>(color >> 8);
      out[3 * at + 2] = static_cast<BYTE>(color >> 16);
    }
  }
}

// The device a brush for `target` belongs to, when it is known.
RenderDevice* BrushDevice(const BRUSHOBJ* brushObject, const SURFOBJ* target) {
  if (target == nullptr) return nullptr;
  RenderDevice* device = reinterpret_cast<RenderDevice*>(target->dhpdev);
  if (!IsValidRenderDevice(device)) return nullptr;
  if (brushObject != nullptr && target->hsurf != device->mainSurface) return nullptr;
  return device;
}

// Pattern magnification: the device mode's pattern size for pattern brushes of a known device.
ULONG Magnification(const RenderDevice* device, ULONG hatch) {
  if (device == nullptr || hatch < kHatchStyleCount) return 1;
  const PrivateDevmode& priv = device->devmode.Private;
  if ((priv.JobInfoWatermarkFlags & kJobInfoNoPatternMagnify) != 0) return 1;
  return priv.PatternSize >= 2 && priv.PatternSize <= 4 ? static_cast<ULONG>(priv.PatternSize) : 1;
}

// The next serial number of a pattern brush; when the numbers run out they start again and the
// pattern the printer holds can no longer be told by its number.
LONG NextBrushSerial(RenderDevice* device) {
  if (device->brushCounter >= kBrushSerialWrap) {
    device->brushCounter = kBrushSerialFirst;
    device->commandState.patternBrushId = 0;
    device->brushIdWrapped = 1;
  }
  return static_cast<LONG>(device->brushCounter++);
}

}  // namespace

RenderBrush* RealizeBrush(BRUSHOBJ* brushObject, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                          XLATEOBJ* xlate, ULONG hatch) {
  RenderDevice* device = BrushDevice(brushObject, target);
  const ULONG n = Magnification(device, hatch);

  // Sizes, in 64 bits: the surfaces come from the application.
  ULONG patternBits = 0;
  ULONGLONG patternStride = 0, patternBytes = 0;
  if (pattern != nullptr) {
    patternBits = StoredBits(pattern->iBitmapFormat);
    if (patternBits == 0 || !IsReadableBitmap(pattern)) return nullptr;
    patternStride = DwordAlignedBytes(static_cast<ULONGLONG>(n) * pattern->sizlBitmap.cx * patternBits);
    patternBytes = static_cast<ULONGLONG>(pattern->sizlBitmap.cy) * n * patternStride;
  }
  ULONGLONG maskStride = 0, maskBytes = 0;
  if (mask != nullptr) {
    if (mask->iBitmapFormat != BMF_1BPP || !IsReadableBitmap(mask)) return nullptr;
    maskStride = DwordAlignedBytes(static_cast<ULONGLONG>(n) * mask->sizlBitmap.cx);
    maskBytes = static_cast<ULONGLONG>(mask->sizlBitmap.cy) * n * maskStride;
  }
  const ULONG paletteCount =
      xlate != nullptr && (xlate->flXlate & XO_TABLE) != 0 && xlate->pulXlate != nullptr ? xlate->cEntries : 0;
  // Dither bits: enough repetitions of a matrix row to fill whole bytes where its width allows.
  ULONGLONG ditherCells = 0;
  LONG repeats = 0;
  const bool dither = device != nullptr && device->ditherMatrix != nullptr && device->ditherWidth > 0 &&
                      device->ditherHeight > 0;
  if (dither) {
    repeats = 8 / (8 - device->ditherWidth % 8);
    ditherCells = static_cast<ULONGLONG>(repeats) * device->ditherWidth * device->ditherHeight;
  }
  const ULONGLONG ditherBytes = (ditherCells + 7) / 8;
  const ULONGLONG total = kRenderBrushHeaderBytes + kRenderBrushSpareBytes + patternBytes +
                          4ull * paletteCount + ditherBytes + maskBytes;
  if (total > kMaxBrushBytes) return nullptr;

  RenderBrush* brush;
  if (brushObject != nullptr) {
    brush = static_cast<RenderBrush*>(BRUSHOBJ_pvAllocRbrush(brushObject, static_cast<ULONG>(total)));
  } else {
    if (device != nullptr) FreeSolidBrushCache(device);
    brush = static_cast<RenderBrush*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(total)));
    if (device != nullptr) device->solidBrush = brush;
  }
  if (brush == nullptr) return nullptr;
  ZeroMemory(brush, static_cast<SIZE_T>(total));

  brush->brushObject = brushObject;
  brush->target = target;
  brush->pattern = pattern;
  brush->mask = mask;
  brush->hatch = hatch;
  brush->brushId = device != nullptr && pattern != nullptr ? NextBrushSerial(device) : 0;
  brush->patternStride = static_cast<ULONG>(patternStride);
  brush->maskStride = static_cast<ULONG>(maskStride);
  brush->paletteCount = paletteCount;
  brush->paletteOffset = static_cast<ULONG>(kRenderBrushHeaderBytes + patternBytes + kRenderBrushSpareBytes);
  brush->ditherOffset = brush->paletteOffset + 4 * paletteCount;
  brush->maskOffset = brush->ditherOffset + static_cast<ULONG>(ditherBytes);
  BYTE* const base = reinterpret_cast<BYTE*>(brush);
  if (paletteCount != 0) CopyMemory(base + brush->paletteOffset, xlate->pulXlate, 4 * paletteCount);

  // The brush colour dithered through the matrix, bits packed on across row ends; a last partial
  // byte stays zero.
  if (dither) {
    const BYTE grey = GreyOfColor(hatch & 0x00FFFFFF);
    BYTE* out = base + brush->ditherOffset;
    ULONGLONG bit = 0;
    BYTE value = 0;
    for (LONG i = 0; i < device->ditherHeight; ++i) {
      const BYTE* cells = device->ditherMatrix + static_cast<size_t>(i) * device->ditherWidth;
      for (LONG j = 0; j < repeats * device->ditherWidth; ++j) {
        value = static_cast<BYTE>((value << 1) | (grey < cells[j % device->ditherWidth] ? 1 : 0));
        if ((++bit & 7) == 0) {
          out[bit / 8 - 1] = value;
          value = 0;
        }
      }
    }
  }

  // The mask: each bit n times across, each row n times down.
  if (mask != nullptr) {
    BYTE* out = base + brush->maskOffset;
    for (LONG y = 0; y < mask->sizlBitmap.cy; ++y) {
      const BYTE* row = SourceRow(mask, y);
      BYTE* first = out + static_cast<size_t>(y) * n * maskStride;
      LONG at = 0;
      for (LONG x = 0; x < mask->sizlBitmap.cx; ++x) {
        const BYTE b = IndexAt(row, 1, x);
        for (ULONG k = 0; k < n; ++k) PutIndex(first, 1, at++, b);
      }
      for (ULONG k = 1; k < n; ++k) CopyMemory(first + k * maskStride, first, static_cast<SIZE_T>(maskStride));
    }
  }

  // The pattern, magnified the same way.
  if (pattern != nullptr) {
    BYTE* out = RenderBrushPatternBits(brush);
    for (LONG y = 0; y < pattern->sizlBitmap.cy; ++y) {
      BYTE* first = out + static_cast<size_t>(y) * n * patternStride;
      MagnifyPatternRow(pattern, y, n, xlate, first);
      for (ULONG k = 1; k < n; ++k) CopyMemory(first + k * patternStride, first, static_cast<SIZE_T>(patternStride));
    }
    brush->patternWidth = static_cast<LONG>(n) * pattern->sizlBitmap.cx;
    brush->patternHeight = static_cast<LONG>(n) * pattern->sizlBitmap.cy;
    brush->patternFormat = patternBits == 24 ? BMF_24BPP : static_cast<LONG>(pattern->iBitmapFormat);
    brush->patternFlags = pattern->fjBitmap | BMF_TOPDOWN;
  }

  if (brushObject != nullptr) brushObject->pvRbrush = brush;
  return brush;
}

ULONG DitherColorPattern(RenderDevice* device, ULONG mode, ULONG rgb, ULONG* pattern) {
  if (!IsValidRenderDevice(device) || IsVectorMode(device)) return DCR_SOLID;
  if (pattern == nullptr || device->ditherMatrix == nullptr || device->ditherWidth <= 0 || device->ditherHeight <= 0) {
    return DCR_SOLID;
  }
  const LONG width = device->ditherWidth;
  const ULONG stride = mode == DM_MONOCHROME ? DwordAlignedBytes(static_cast<ULONGLONG>(width))
                                             : DwordAlignedBytes(24ull * width);
  BYTE* out = reinterpret_cast<BYTE*>(pattern);
  ZeroMemory(out, static_cast<SIZE_T>(stride) * device->ditherHeight);
  const BYTE grey = GreyOfColor(rgb);
  for (LONG i = 0; i < device->ditherHeight; ++i) {
    const BYTE* cells = device->ditherMatrix + static_cast<size_t>(i) * width;
    BYTE* row = out + static_cast<size_t>(i) * stride;
    for (LONG j = 0; j < width; ++j) {
      if (grey < cells[j]) row[j / 8] |= static_cast<BYTE>(0x80 >> (j & 7));
    }
  }
  return DCR_DRIVER;
}
