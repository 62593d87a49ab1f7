// Brushes of vector drawing and the blit-region fills (see brush_fills.h).
#include "vector/brush_fills.h"

#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "output/page_scaling.h"
#include "raster/render_brush.h"
#include "record/render_device.h"
#include "vector/path_writers.h"

namespace {

// Foreground operations that black overprint turns into a merge (168: pattern AND destination).
constexpr DWORD kOverprintRops[] = {184, 252, 240};
constexpr DWORD kOverprintMerge = 168;
// Background-and-foreground pairs drawn with the page left where the pattern is white.
constexpr DWORD kTransparentPairs[] = {0xAAF0, 0xAAFA, 0xAAA0};
// The largest piece of a pattern download.
constexpr DWORD kPatternPieceBytes = 32755;
constexpr DWORD kColorNone = 0xFFFFFFFF;

CommandState& State(RenderDevice* device) { return device->commandState; }

// One pixel of the brush's pattern (or mask) row: the raw value in the brush's format.
DWORD PixelAt(const BYTE* row, LONG format, LONG x) {
  switch (format) {
    case BMF_1BPP: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP: return (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0x0F;
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return row[2 * x] | (row[2 * x + 1] << 8);
    case BMF_24BPP: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    case BMF_32BPP:
      return static_cast<DWORD>(row[4 * x]) | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) |
             (static_cast<DWORD>(row[4 * x + 3]) << 24);
    default: return 0;
  }
}

// The colour of a pattern pixel: a palette entry for a value below the palette count, else the
// value itself.
DWORD ColorAt(const RenderBrush* brush, LONG x, LONG y) {
  const BYTE* base = reinterpret_cast<const BYTE*>(brush);
  const BYTE* row = base + kRenderBrushHeaderBytes + static_cast<SIZE_T>(y) * brush->patternStride;
  const DWORD value = PixelAt(row, brush->patternFormat, x);
  if (value < brush->paletteCount) return reinterpret_cast<const DWORD*>(base + brush->paletteOffset)[value];
  return value;
}

BOOL MaskBitAt(const RenderBrush* brush, LONG x, LONG y) {
  const BYTE* row = reinterpret_cast<const BYTE*>(brush) + brush->maskOffset + static_cast<SIZE_T>(y) * brush->maskStride;
  return ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0;
}

// The raster operations of a fill's mix: FALSE for a pair the printer cannot draw.
BOOL FillRops(const RenderDevice* device, MIX mix, const BRUSHOBJ* brush, const RenderBrush* realized, DWORD* rop,
              BOOL* transparent) {
  const DWORD f = MixForegroundRop(mix), b = MixBackgroundRop(mix);
  if (f == b) {
    *rop = ForegroundRopWithOverprint(device, mix, brush, realized);
    *transparent = FALSE;
    return TRUE;
  }
  if (IsTransparentRopPair((b << 8) | f)) {
    *rop = f;
    *transparent = TRUE;
    return TRUE;
  }
  return FALSE;
}

// The fill type of a fill: the brush's pattern (type 22) or its solid colour (type 1).
BOOL SelectFillOfBrush(RenderDevice* device, const BRUSHOBJ* brush, RenderBrush* realized, BOOL useMask,
                       BOOL transparent) {
  if (BrushHasPattern(realized)) {
    if (!DownloadBrushPattern(device, realized, useMask, transparent)) return FALSE;
    SetFillType(device, 22, kBrushPatternId, 0);
  } else {
    SelectSolidFill(device, SolidColorOf(brush, realized), FALSE);
    SetFillType(device, 1, 0, 0);
  }
  return TRUE;
}

RenderDevice* DeviceOf(SURFOBJ* surface) {
  return surface != NULL ? reinterpret_cast<RenderDevice*>(surface->dhpdev) : NULL;
}

}  // namespace

DrawingEntry CheckDrawingEntry(SURFOBJ* surface, RenderDevice** device) {
  RenderDevice* d = DeviceOf(surface);
  if (device != NULL) *device = d;
  if (!IsValidRenderDevice(d)) return DrawingEntry::kRefuse;
  if ((d->jobFlags & kJobWriteFailed) != 0) return DrawingEntry::kRefuse;
  if ((d->jobFlags & kJobOutputSuppressed) != 0) return DrawingEntry::kSkip;
  return DrawingEntry::kDraw;
}

RenderBrush* RealizedBrushOf(BRUSHOBJ* brush) {
  if (brush == NULL) return NULL;
  RenderBrush* realized = static_cast<RenderBrush*>(brush->pvRbrush);
  if (realized == NULL && brush->iSolidColor == 0xFFFFFFFF)
    realized = static_cast<RenderBrush*>(BRUSHOBJ_pvGetRbrush(brush));
  return realized;
}

DWORD SolidColorOf(const BRUSHOBJ* brush, const RenderBrush* realized) {
  if (brush != NULL && brush->iSolidColor != 0xFFFFFFFF) return brush->iSolidColor & 0x00FFFFFF;
  if (realized != NULL && realized->pattern == NULL && (realized->hatch & RB_DITHERCOLOR) != 0)
    return realized->hatch & 0x00FFFFFF;
  return kColorBlack;
}

BOOL BrushHasPattern(const RenderBrush* realized) {
  return realized != NULL && realized->pattern != NULL && realized->patternWidth > 0 && realized->patternHeight > 0;
}

BOOL BrushPatternTooLarge(const RenderBrush* realized) {
  if (realized == NULL || realized->pattern == NULL) return FALSE;
  const ULONG64 w = realized->patternWidth > 0 ? static_cast<ULONG64>(realized->patternWidth) : 0;
  const ULONG64 h = realized->patternHeight > 0 ? static_cast<ULONG64>(realized->patternHeight) : 0;
  return w * h * 3 > kBrushPatternLimit;
}

DWORD ForegroundRopWithOverprint(const RenderDevice* device, MIX mix, const BRUSHOBJ* brush,
                                 const RenderBrush* realized) {
  const DWORD f = MixForegroundRop(mix);
  if ((device->devmode.Private.OverPrint & kOverPrintBlack) == 0) return f;
  if (brush == NULL || BrushHasPattern(realized) || SolidColorOf(brush, realized) != kColorBlack) return f;
  for (DWORD rop : kOverprintRops)
    if (rop == f) return kOverprintMerge;
  return f;
}

BOOL IsTransparentRopPair(DWORD pair) {
  for (DWORD p : kTransparentPairs)
    if (p == pair) return TRUE;
  return FALSE;
}

int SetTwoColorPens(RenderDevice* device, DWORD color, BOOL selectForeground) {
  SetPenColor(device, kColorWhite, 0);
  SetPenColor(device, color, 1);
  if (selectForeground) SelectForegroundColor(device);
  return 1;
}

int SelectSolidFill(RenderDevice* device, DWORD color, BOOL selectForeground) {
  return SetTwoColorPens(device, color, selectForeground);
}

DWORD LeastCommonMultiple(DWORD a, DWORD b) {
  if (a == 0 || b == 0) return 0;
  DWORD x = a, y = b;
  while (y != 0) {
    const DWORD r = x % y;
    x = y;
    y = r;
  }
  const DWORD g = x;
  return a / g * (b / g) * g;
}

int FindTwoBrushColors(const RenderBrush* brush, DWORD colors[2]) {
  colors[0] = kColorNone;
  colors[1] = kColorNone;
  if (brush == NULL || brush->patternWidth <= 0 || brush->patternHeight <= 0) return 0;
  bool haveFirst = false;
  for (LONG y = 0; y < brush->patternHeight; ++y) {
    for (LONG x = 0; x < brush->patternWidth; ++x) {
      const DWORD c = ColorAt(brush, x, y);
      if (!haveFirst) {
        colors[0] = c;
        haveFirst = true;
      } else if (c != colors[0]) {
        colors[1] = c < colors[0] ? c : colors[0];
        colors[0] = c < colors[0] ? colors[0] : c;
        return 1;
      }
    }
  }
  return 0;
}

int DownloadBrushPattern(RenderDevice* device, RenderBrush* brush, BOOL useMask, BOOL transparent) {
  if (device == NULL || !BrushHasPattern(brush)) return 0;
  CommandState& s = State(device);
  DWORD hi = 0, lo = 0;
  bool equalColors = false, twoColors = false;
  if (transparent && brush->patternFormat == BMF_1BPP && brush->mask != NULL && brush->paletteCount >= 2) {
    const DWORD* palette = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(brush) + brush->paletteOffset);
    const DWORD e0 = palette[0], e1 = palette[1];
    hi = e0 > e1 ? e0 : e1;
    lo = e0 > e1 ? e1 : e0;
    equalColors = e0 == e1;
    twoColors = !equalColors;
    if (e1 <= e0) {
      SetPenColor(device, kColorWhite, 0);
      SetPenColor(device, lo, 1);
    } else {
      SetPenColor(device, hi, 0);
      SetPenColor(device, kColorWhite, 1);
    }
  } else {
    DWORD two[2];
    twoColors = FindTwoBrushColors(brush, two) != 0;
    hi = two[0];
    lo = two[1];
    SetPenColor(device, hi & 0x00FFFFFF, 0);
    SetPenColor(device, lo == kColorNone ? kColorWhite : (lo & 0x00FFFFFF), 1);
  }
  // The same brush again: its pattern is in the printer already.
  if (s.patternHatchStyle == brush->hatch && brush->hatch < kHatchStyleCount && s.patternForeColor == hi &&
      s.patternBackColor == lo && device->forceResend == 0)
    return 1;
  if (brush->pattern != NULL && static_cast<DWORD>(brush->brushId) == s.patternBrushId && device->forceResend == 0)
    return 1;
  s.patternBrushId = static_cast<DWORD>(brush->brushId);
  s.patternHatchStyle = brush->hatch;
  s.patternForeColor = hi;
  s.patternBackColor = lo;
  s.patternSelect = -1;
  SetHpglMode(device, kPclContext);
  const DWORD w = LeastCommonMultiple(8, static_cast<DWORD>(brush->patternWidth));
  const DWORD h = static_cast<DWORD>(brush->patternHeight);
  const ULONG64 bytes64 = (static_cast<ULONG64>(w) * h + 7) / 8;
  if (w == 0 || bytes64 > 0x7FFFFFFF) return 0;
  const DWORD bytes = static_cast<DWORD>(bytes64);
  BYTE* bits = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
  if (bits == NULL) return 0;
  const DWORD rowBytes = w / 8;
  const bool masked = useMask && brush->mask != NULL;
  for (DWORD y = 0; y < h; ++y) {
    for (DWORD x = 0; x < w; ++x) {
      const LONG px = static_cast<LONG>(x % static_cast<DWORD>(brush->patternWidth));
      const DWORD c = ColorAt(brush, px, static_cast<LONG>(y));
      bool on = c < hi || (equalColors && c == hi);
      if (masked && !MaskBitAt(brush, px, static_cast<LONG>(y))) on = !(c >= hi && twoColors);
      if (on) bits[y * rowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x & 7));
    }
  }
  SetPatternId(device, kBrushPatternId);
  // Patterns above one piece go in pieces, each carrying the next part of the bits.
  DWORD sent = 0;
  BYTE continuation = 0;
  do {
    const DWORD piece = bytes - sent > kPatternPieceBytes ? kPatternPieceBytes : bytes - sent;
    DownloadPattern(device, TRUE, brush->hatch, bits + sent, static_cast<LONG>(w), static_cast<LONG>(h), piece,
                    continuation);
    sent += piece;
    continuation = 1;
  } while (sent < bytes);
  GlobalFree(bits);
  return 1;
}

BOOL FillClipRegionPath(SURFOBJ* surface, RECTL* target, PATHOBJ* clipPath, CLIPOBJ* rectClip, BRUSHOBJ* brush,
                        POINTL*, MIX mix) {
  RenderDevice* device = NULL;
  const DrawingEntry entry = CheckDrawingEntry(surface, &device);
  if (entry != DrawingEntry::kDraw) return entry == DrawingEntry::kSkip;
  RenderBrush* realized = RealizedBrushOf(brush);
  if (rectClip == NULL || rectClip->iDComplexity == DC_COMPLEX || BrushPatternTooLarge(realized)) return FALSE;
  DWORD rop = 0;
  BOOL transparent = FALSE;
  if (!FillRops(device, mix, brush, realized, &rop, &transparent)) return FALSE;
  SetInputWindow(device, &rectClip->rclBounds);
  SelectPalette(device, kGraphicsPalette);
  CommandState& s = State(device);
  if (clipPath != NULL) {
    const bool ellipse = (clipPath->fl & PO_ELLIPSE) != 0;
    s.pathFlags |= kPathPolygonMode;
    const int written = ellipse ? WriteEllipse(device, clipPath) : WriteClipPathInRect(device, clipPath, NULL, target);
    if (written == 0) {
      s.pathFlags &= ~kPathPolygonMode;
      return FALSE;
    }
    ExitPolygonMode(device);
    s.pathFlags &= ~kPathPolygonMode;
    if (ellipse) {
      SetScalingPoints(device, 0, 0, 1016, 1016);
      SetScale(device, device->devmode.Public.dmYResolution, device->devmode.Public.dmYResolution);
    }
  }
  SetMergeControl(device, rop);
  if (transparent && realized != NULL && realized->mask != NULL && BrushHasPattern(realized)) {
    if (!DownloadBrushPattern(device, realized, TRUE, TRUE)) return FALSE;
    SetFillType(device, 22, kBrushPatternId, 0);
    SetTransparencyMode(device, TRUE);
    FillPolygon(device, 0);
    SetTransparencyMode(device, FALSE);
    return TRUE;
  }
  if (!SelectFillOfBrush(device, brush, realized, transparent, FALSE)) return FALSE;
  FillPolygon(device, 0);
  return TRUE;
}

BOOL FillClipRects(SURFOBJ* surface, RECTL*, CLIPOBJ* complexClip, CLIPOBJ* rectClip, BRUSHOBJ* brush, POINTL*,
                   MIX mix) {
  RenderDevice* device = NULL;
  const DrawingEntry entry = CheckDrawingEntry(surface, &device);
  if (entry != DrawingEntry::kDraw) return entry == DrawingEntry::kSkip;
  RenderBrush* realized = RealizedBrushOf(brush);
  if (rectClip == NULL || rectClip->iDComplexity == DC_COMPLEX || BrushPatternTooLarge(realized)) return FALSE;
  DWORD rop = 0;
  BOOL transparent = FALSE;
  if (!FillRops(device, mix, brush, realized, &rop, &transparent)) return FALSE;
  SetInputWindow(device, &rectClip->rclBounds);
  SelectPalette(device, kGraphicsPalette);
  SetMergeControl(device, rop);
  const bool maskedTransparent = transparent && realized != NULL && realized->mask != NULL && BrushHasPattern(realized);
  if (maskedTransparent) {
    if (!DownloadBrushPattern(device, realized, TRUE, TRUE)) return FALSE;
    SetFillType(device, 22, kBrushPatternId, 0);
    SetTransparencyMode(device, TRUE);
  } else if (!SelectFillOfBrush(device, brush, realized, transparent, FALSE)) {
    return FALSE;
  }
  SetRotation(device, static_cast<DWORD>(device->pageRotation));
  if (complexClip != NULL) {
    ForEachClipRect(complexClip, [&](const RECTL& r) -> BOOL {
      FillDeviceRect(device, &r);
      return TRUE;
    });
  }
  SetRotation(device, static_cast<DWORD>(device->baseRotation));
  if (maskedTransparent) SetTransparencyMode(device, FALSE);
  return TRUE;
}

BOOL FillRectRelativeRotated(SURFOBJ* surface, const RECTL* rect, BOOL transparent) {
  RenderDevice* device = DeviceOf(surface);
  if (!IsValidRenderDevice(device) || rect == NULL) return FALSE;
  PenUpTo(device, rect->left, rect->top);
  SetRotation(device, static_cast<DWORD>(device->pageRotation));
  const LONGLONG rawX = static_cast<LONGLONG>(rect->right) - rect->left;
  const LONGLONG rawY = static_cast<LONGLONG>(rect->top) - rect->bottom;
  LONGLONG dx = rawX, dy = rawY;
  if ((device->devmode.Private.DetailFlags & kDetailPageZoom) != 0) {
    dx = dx * device->zoom / 1000;
    dy = dy * device->zoom / 1000;
    if (dx == 0) dx = rawX < 0 ? -1 : 1;
    if (dy == 0) dy = rawY < 0 ? -1 : 1;
  }
  if (transparent) SetTransparencyMode(device, TRUE);
  FillRectRelative(device, static_cast<LONG>(dx), static_cast<LONG>(dy));
  if (transparent) SetTransparencyMode(device, FALSE);
  SetRotation(device, static_cast<DWORD>(device->baseRotation));
  return TRUE;
}

BOOL FillRectAtPoint(SURFOBJ* surface, const POINTL* point, LONG height, LONG width) {
  RenderDevice* device = DeviceOf(surface);
  if (!IsValidRenderDevice(device) || point == NULL) return FALSE;
  PenUpTo(device, point->x, point->y);
  SetRotation(device, static_cast<DWORD>(device->pageRotation));
  FillRectRelative(device, width, height);
  SetRotation(device, static_cast<DWORD>(device->baseRotation));
  return TRUE;
}

BOOL FillRectScaled(SURFOBJ* surface, const RECTL* rect) {
  RenderDevice* device = DeviceOf(surface);
  if (!IsValidRenderDevice(device) || rect == NULL) return FALSE;
  PenUpTo(device, rect->left, rect->top);
  LONG lx = rect->left, ty = rect->top, rx = rect->right, by = rect->bottom;
  ScalePagePoint(device, &lx, &ty);
  ScalePagePoint(device, &rx, &by);
  FillRectRelative(device, static_cast<LONG>(static_cast<LONGLONG>(rx) - lx),
                   static_cast<LONG>(static_cast<LONGLONG>(ty) - by));
  return TRUE;
}
