// The vector workers of the path entries (see vector_paths.h).
#include "vector/vector_paths.h"

#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "raster/render_brush.h"
#include "record/render_device.h"
#include "vector/blit_dispatch.h"
#include "vector/brush_fills.h"
#include "vector/line_attributes.h"
#include "vector/path_writers.h"

namespace {

CommandState& State(RenderDevice* device) { return device->commandState; }

constexpr LONG kLongMax = 2147483647;

// A brush of one colour: a solid brush, or a realised one without a pattern (a dithered colour).
bool IsSolidBrush(const BRUSHOBJ* brush, const RenderBrush* realized) {
  if (brush == NULL) return false;
  if (brush->iSolidColor != 0xFFFFFFFF) return true;
  return realized != NULL && !BrushHasPattern(realized);
}

bool IsComplex(const CLIPOBJ* clip) { return clip != NULL && clip->iDComplexity == DC_COMPLEX; }
bool IsGeometric(const LINEATTRS* a) { return a != NULL && (a->fl & LA_GEOMETRIC) != 0; }
bool IsStyled(const LINEATTRS* a) { return a != NULL && a->cstyle != 0; }
// A one-pixel cosmetic line may be drawn under any transform: its width does not change.
bool IsThinCosmetic(const LINEATTRS* a) { return a != NULL && !IsGeometric(a) && a->elWidth.l == 1; }

// The refusals every stroke shares: a geometric line that is styled, or under a complex clip,
// and a transform that scales or rotates any line but a one-pixel cosmetic one.
bool StrokeRefused(RenderDevice* device, CLIPOBJ* clip, XFORMOBJ* transform, const LINEATTRS* attributes) {
  if (attributes == NULL) return true;
  if (IsGeometric(attributes) && (IsComplex(clip) || IsStyled(attributes))) return true;
  if (transform != NULL && !IsUnitTransform(device, transform) && !IsThinCosmetic(attributes)) return true;
  return false;
}

// Restores the plotter frame after an ellipse's unit frame.
void RestoreFrame(RenderDevice* device) {
  SetScalingPoints(device, 0, 0, 1016, 1016);
  SetScale(device, device->devmode.Public.dmYResolution, device->devmode.Public.dmYResolution);
}

}  // namespace

BOOL VectorStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush, POINTL*,
                      LINEATTRS* attributes, MIX mix) {
  RenderDevice* device = NULL;
  const DrawingEntry entry = CheckDrawingEntry(surface, &device);
  if (entry != DrawingEntry::kDraw) return entry == DrawingEntry::kSkip;
  if (path == NULL) return FALSE;
  RenderBrush* realized = RealizedBrushOf(brush);
  // A stroke needs a solid colour: a pattern pen (or none) is drawn by GDI.
  if (!IsSolidBrush(brush, realized)) return FALSE;
  if (StrokeRefused(device, clip, transform, attributes)) return FALSE;
  const int kind = (path->fl & PO_ELLIPSE) != 0 ? 2 : IsComplex(clip) ? 1 : 0;
  SetMergeControl(device, ForegroundRopWithOverprint(device, mix, brush, realized));
  SetInputWindowFromClip(device, clip);
  SelectPalette(device, kGraphicsPalette);
  if (!SetLineAttributes(device, attributes, transform)) return FALSE;
  SelectSolidFill(device, SolidColorOf(brush, realized), FALSE);
  SetScreenedVectors(device, 0, 0);
  CommandState& s = State(device);
  if (kind == 0) return WritePathOutline(device, path, NULL, transform, clip, TRUE) ? TRUE : FALSE;
  s.pathFlags |= kPathPolygonMode;
  if (kind == 1) {
    if (!WriteFoldedPath(device, path, NULL)) {
      s.pathFlags &= ~kPathPolygonMode;
      return FALSE;
    }
    ExitPolygonMode(device);
    s.pathFlags &= ~kPathPolygonMode;
    ForEachClipRect(clip, [&](const RECTL& r) -> BOOL {
      SetInputWindow(device, &r);
      HpglPrintf(device, "EP");  // edge the polygon inside this window
      return TRUE;
    });
    return TRUE;
  }
  if (!WriteEllipse(device, path)) {
    s.pathFlags &= ~kPathPolygonMode;
    return FALSE;
  }
  ExitPolygonMode(device);
  s.pathFlags &= ~kPathPolygonMode;
  RestoreFrame(device);
  HpglPrintf(device, "EP");  // edge the ellipse
  return TRUE;
}

BOOL VectorFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL*, MIX mix,
                    FLONG fillOptions) {
  RenderDevice* device = NULL;
  const DrawingEntry entry = CheckDrawingEntry(surface, &device);
  if (entry != DrawingEntry::kDraw) return entry == DrawingEntry::kSkip;
  RenderBrush* realized = RealizedBrushOf(brush);
  if (BrushPatternTooLarge(realized)) return FALSE;
  if (brush != NULL && brush->iSolidColor == 0xFFFFFFFF && realized == NULL) return FALSE;  // nothing to fill with
  // The mix is checked before anything is written, so that a refused fill leaves no output.
  const DWORD f = MixForegroundRop(mix), b = MixBackgroundRop(mix);
  BOOL transparent = FALSE;
  DWORD rop = f;
  if (f == b) {
    rop = ForegroundRopWithOverprint(device, mix, brush, realized);
  } else if (IsTransparentRopPair((b << 8) | f)) {
    transparent = TRUE;
  } else {
    return FALSE;
  }
  if (clip != NULL && !IsComplex(clip)) SetInputWindowFromClip(device, clip);
  SelectPalette(device, kGraphicsPalette);
  CommandState& s = State(device);
  if (path != NULL) {
    const bool ellipse = (path->fl & PO_ELLIPSE) != 0;
    s.pathFlags |= kPathPolygonMode;
    const int written = ellipse ? WriteEllipse(device, path) : WritePathOutline(device, path, NULL, NULL, clip, FALSE);
    if (!written) {
      s.pathFlags &= ~kPathPolygonMode;
      return FALSE;
    }
    ExitPolygonMode(device);
    s.pathFlags &= ~kPathPolygonMode;
    if (ellipse) RestoreFrame(device);
  }
  SetMergeControl(device, rop);
  if (BrushHasPattern(realized)) {
    if (!DownloadBrushPattern(device, realized, transparent, transparent)) return FALSE;
    SetFillType(device, 22, kBrushPatternId, 0);
  } else {
    SelectSolidFill(device, SolidColorOf(brush, realized), FALSE);
    SetFillType(device, 1, 0, 0);
  }
  const DWORD rule = (fillOptions & FP_WINDINGMODE) != 0 ? 1 : 0;
  auto fill = [&]() {
    if (transparent) SetTransparencyMode(device, TRUE);
    FillPolygon(device, rule);
    if (transparent) SetTransparencyMode(device, FALSE);
  };
  if (!IsComplex(clip)) {
    fill();
    return TRUE;
  }
  ForEachClipRect(clip, [&](const RECTL& r) -> BOOL {
    // The window reaches one pixel further right and down, so that the pixels on the clip's
    // right and bottom edges are filled too.
    RECTL widened = r;
    if (widened.right < kLongMax) ++widened.right;
    if (widened.bottom < kLongMax) ++widened.bottom;
    SetInputWindow(device, &widened);
    fill();
    return TRUE;
  });
  return TRUE;
}

BOOL VectorStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                             BRUSHOBJ* strokeBrush, LINEATTRS* attributes, BRUSHOBJ* fillBrush, POINTL* brushOrigin,
                             MIX fillMix, FLONG fillOptions) {
  RenderDevice* device = NULL;
  const DrawingEntry entry = CheckDrawingEntry(surface, &device);
  if (entry != DrawingEntry::kDraw) return entry == DrawingEntry::kSkip;
  RenderBrush* strokeRealized = RealizedBrushOf(strokeBrush);
  if (!IsSolidBrush(strokeBrush, strokeRealized) || IsComplex(clip)) return FALSE;
  if (StrokeRefused(device, clip, transform, attributes)) return FALSE;
  if (!VectorFillPath(surface, path, clip, fillBrush, brushOrigin, fillMix, fillOptions)) return FALSE;
  SetMergeControl(device, ForegroundRopWithOverprint(device, fillMix, strokeBrush, strokeRealized));
  if (!SetLineAttributes(device, attributes, transform)) return FALSE;
  SelectSolidFill(device, SolidColorOf(strokeBrush, strokeRealized), FALSE);
  SetScreenedVectors(device, 0, 0);
  HpglPrintf(device, "EP");  // edge the polygon the fill left in the buffer
  return TRUE;
}

BOOL VectorPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix) {
  RenderDevice* device = NULL;
  const DrawingEntry entry = CheckDrawingEntry(surface, &device);
  if (entry != DrawingEntry::kDraw) return entry == DrawingEntry::kSkip;
  RECTL rect{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy};
  if (clip != NULL && clip->rclBounds.left < clip->rclBounds.right && clip->rclBounds.top < clip->rclBounds.bottom)
    rect = clip->rclBounds;
  const ROP4 rop4 = (MixBackgroundRop(mix) << 8) | MixForegroundRop(mix);
  return DoBitBlt(surface, NULL, NULL, clip, NULL, &rect, NULL, NULL, brush, brushOrigin, rop4);
}
