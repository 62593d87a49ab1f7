// The vector blit workers (see vector_blits.h).
#include "vector/vector_blits.h"

#include "output/command_encoders.h"
#include "raster/blit_clip.h"
#include "raster/render_brush.h"
#include "raster/tiled_stretch.h"
#include "record/render_device.h"
#include "vector/brush_fills.h"
#include "vector/image_raster.h"
#include "vector/path_writers.h"

namespace {

// Turns blits, copies and stretches on the device surface into image rasters or fills, and hands
// what it cannot express to the engine or the raster workers. Blits with a source meet in
// BltImage, which sends merge control, palette and pattern before ForEachPart cuts the destination
// by the clip and draws the parts. Sourceless blits become brush fills, and the stretch entries
// share StretchCommon, which works out sizes and then joins the same path. The device record
// carries the last operation, the place of the last invert and the mark of a running engine blit
// from call to call, so results depend on drawing order.
constexpr ROP4 kRopCopy = 0xCCCC;
constexpr ROP4 kRopKeepDestination = 0xCCAA;
constexpr ROP4 kRopInvert = 0x6666, kRopAnd = 0x8888, kRopMergePaint = 0xEEEE;
// These are single operation bytes, while the ROP4 values above hold a foreground and a background
// byte: 204 is 0xCC, which kRopCopy holds twice, and 240 is 0xF0.
constexpr DWORD kRopSourceCopy = 204, kRopPatternCopy = 240;
constexpr LONG kSmallFillPixels = 16;  // narrower or lower destinations are filled by rectangles
constexpr SHORT kColorModeColor = 1, kColorModeGray = 8;
constexpr LONG kPaletteMono = 2, kPaletteIndexed = 4, kPaletteDirect = 1;

// The cast checks nothing, so callers pass the result to IsValidRenderDevice before they use it; a
// NULL surface gives NULL.
RenderDevice* DeviceOf(SURFOBJ* s) { return s != NULL ? reinterpret_cast<RenderDevice*>(s->dhpdev) : NULL; }
// The high byte 0xAA leaves the destination as it is where the pattern's background falls, and the
// low byte paints the foreground: F0 copies the pattern, FA ORs it and A0 ANDs it with the
// destination. The whole value is compared, so other operations with 0xAA on top do not count.
bool IsTransparentRop(DWORD rop4) { return rop4 == 0xAAF0 || rop4 == 0xAAFA || rop4 == 0xAAA0; }
bool IsGray(const RenderDevice* d) { return d->devmode.Private.ColorMode == kColorModeGray; }

// The image-processing input of one part: its source rectangle.
RECTL SourceRectOf(const RECTL& part, const POINTL& point) {
  // The source rectangle has the size of the part, because parts are measured one to one in source
  // pixels: a part from (10,20) to (60,80) with point (5,7) gives (5,7) to (55,67).
  return RECTL{point.x, point.y, point.x + (part.right - part.left), point.y + (part.bottom - part.top)};
}

// The first rectangle replaces what is in `into`, which may still hold the source rectangle of an
// earlier blit; later ones only widen it.
void Union(RECTL* into, const RECTL& r, bool* first) {
  if (*first) {
    *into = r;
    *first = false;
    return;
  }
  if (r.left < into->left) into->left = r.left;
  if (r.top < into->top) into->top = r.top;
  if (r.right > into->right) into->right = r.right;
  if (r.bottom > into->bottom) into->bottom = r.bottom;
}

// Draws `draw(part, point)` for each part of the destination under the clip. FALSE for a clip
// of unknown complexity or a part that fails.
template <class Draw>
BOOL ForEachPart(RenderDevice* device, CLIPOBJ* clip, const RECTL& destination, const POINTL& point, bool imageInput,
                 LONG imageMode, Draw draw) {
  // A missing clip counts as a trivial one, so the pointer is read below only for the rectangular
  // and complex cases.
  const BYTE complexity = clip != NULL ? clip->iDComplexity : DC_TRIVIAL;
  // A sized image ignores a rectangular clip here: StretchCommon has already cut the destination
  // by it, and its part is measured in source pixels, so comparing it with device bounds would cut
  // the wrong amount.
  if (complexity == DC_TRIVIAL || (complexity == DC_RECT && imageMode == kImageModeSized)) {
    if (imageInput) device->imageSourceRect = SourceRectOf(destination, point);
    return draw(destination, point);
  }
  if (complexity == DC_RECT) {
    RECTL part;
    POINTL p = point;
    // An empty intersection is a success with nothing to draw, not a failure.
    if (!IntersectBlitRect(&part, &destination, &clip->rclBounds, &p, NULL)) return TRUE;
    if (imageInput) device->imageSourceRect = SourceRectOf(part, p);
    return draw(part, p);
  }
  if (complexity != DC_COMPLEX) return FALSE;
  // Cuts one clip rectangle to the clip's bounds and then to the destination. FALSE means that
  // nothing is left and the rectangle is to be skipped. The source point starts again from the
  // caller's for each rectangle, so no shift carries over from the one before.
  auto partOf = [&](const RECTL& r, RECTL* part, POINTL* p) -> BOOL {
    RECTL c = r;
    const RECTL& b = clip->rclBounds;
    if (c.right <= b.left || c.left >= b.right || c.bottom <= b.top || c.top >= b.bottom) return FALSE;
    if (c.left < b.left) c.left = b.left;
    if (c.top < b.top) c.top = b.top;
    if (c.right > b.right) c.right = b.right;
    if (c.bottom > b.bottom) c.bottom = b.bottom;
    *p = point;
    return IntersectBlitRect(part, &destination, &c, p, NULL);
  };
  // The clip is walked twice: this pass only gathers the source area of all visible parts, the
  // next one draws them. Every part is thus written with the same imageSourceRect, that of the
  // whole blit and not its own piece.
  if (imageInput) {
    bool first = true;
    ForEachClipRect(clip, [&](const RECTL& r) -> BOOL {
      RECTL part;
      POINTL p;
      if (partOf(r, &part, &p)) Union(&device->imageSourceRect, SourceRectOf(part, p), &first);
      return TRUE;
    });
    if (first) return TRUE;  // nothing of the destination is inside the clip
  }
  return ForEachClipRect(clip, [&](const RECTL& r) -> BOOL {
    RECTL part;
    POINTL p;
    if (!partOf(r, &part, &p)) return TRUE;
    return draw(part, p);
  });
}

// The palette and the colour indexes of a source of `bits` bits a pixel.
void SelectSourcePalette(RenderDevice* device, LONG bits, XLATEOBJ* xlate) {
  // The gray ramp is meant for sources without a palette, so indexed sources keep their index
  // palettes in gray mode too.
  const bool gray = IsGray(device) && bits >= 16;
  if (bits == 1)
    SelectPalette(device, kPaletteMono);
  else if (bits <= 8)
    SelectPalette(device, kPaletteIndexed);
  else if (gray)
    LoadGrayRamp(device);
  else
    SelectPalette(device, kPaletteDirect);
  if (bits <= 8 && xlate != NULL) {
    // The index is passed on as a byte, so entries past 255 are cut off; without the limit, entry
    // 256 would overwrite index 0.
    const ULONG count = xlate->cEntries < 256 ? xlate->cEntries : 256;
    for (ULONG i = 0; i < count; ++i)
      AssignColorIndex(device, XLATEOBJ_iXlate(xlate, i) & 0x00FFFFFF, static_cast<BYTE>(i), TRUE);
    if (bits == 8) device->indexedPaletteLoaded = 1;
  }
}

// A one-bit source whose two colours are the same: a rectangle of that colour.
bool SolidOneBit(XLATEOBJ* xlate, LONG bits, DWORD* color) {
  // Without a translation the two colours are unknown, so the image is sent as usual. The top byte
  // is masked off before comparing, as only the low 24 bits make the colour. `color` has a meaning
  // only when the answer is true.
  if (bits != 1 || xlate == NULL) return false;
  const DWORD a = XLATEOBJ_iXlate(xlate, 0) & 0x00FFFFFF, b = XLATEOBJ_iXlate(xlate, 1) & 0x00FFFFFF;
  *color = a;
  return a == b;
}

// The common worker for blits with a source. `withRop` tells whether the brush and the transparent
// operations count; without it only the low byte of `rop4` is used. The fill sizes matter only to
// the one-colour shortcut, and zero means that the part itself gives the size. The state is sent
// before the first part, so all parts share it.
BOOL BltImage(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destinationRect,
              POINTL* sourcePoint, BRUSHOBJ* brush, DWORD rop4, bool withRop, LONG imageMode, LONG fillHeight,
              LONG fillWidth) {
  RenderDevice* device = DeviceOf(target);
  if (!IsValidRenderDevice(device) || source == NULL || destinationRect == NULL || sourcePoint == NULL) return FALSE;
  const LONG bits = BitsOfFormat(source->iBitmapFormat);
  // A bitmap format without a known pixel size is refused before any output is written.
  if (bits == 0) return FALSE;
  const bool transparent = withRop && IsTransparentRop(rop4);
  if (!withRop) {
    // While the engine carries out a blit for VectorBitBlt, the merge control of that blit has
    // already been sent, and a plain copy arriving in the meantime must not replace it with its
    // own.
    if (device->engineBlitActive == 0) SetMergeControl(device, rop4 & 0xFF);
  } else {
    SetMergeControl(device, rop4 & 0xFF);
  }
  SetInputWindowFromClip(device, NULL);
  DWORD oneColor = 0;
  if (SolidOneBit(xlate, bits, &oneColor)) {
    // No image is sent on this route. The pattern copy replaces the merge control chosen above,
    // and both indexes get the one colour, so the parts can be drawn as plain rectangles.
    SetMergeControl(device, kRopPatternCopy);
    SelectPalette(device, kPaletteMono);
    AssignColorIndex(device, oneColor, 0, TRUE);
    AssignColorIndex(device, oneColor, 1, TRUE);
    return ForEachPart(device, clip, *destinationRect, *sourcePoint, false, imageMode,
                       [&](const RECTL& part, const POINTL&) -> BOOL {
                         // In a stretch the part is measured in source pixels, so only its corner
                         // is used and the extent comes from the fill sizes in device pixels.
                         if (fillHeight != 0 && fillWidth != 0) {
                           const POINTL origin{part.left, part.top};
                           return FillRectAtPoint(target, &origin, fillHeight, fillWidth);
                         }
                         return FillRectRelativeRotated(target, &part, FALSE);
                       });
  }
  SelectSourcePalette(device, bits, xlate);
  const bool gray = IsGray(device) && bits >= 16;
  RenderBrush* realized = withRop ? RealizedBrushOf(brush) : NULL;
  // A pattern brush is downloaded first and then selected; a failed download ends the blit before
  // any raster is written. A solid brush sets its colour with pattern 0. With neither, white is
  // set, except for gray images of 16 bits or more, which leave the current colour and pattern
  // alone.
  if (withRop && BrushHasPattern(realized)) {
    if (!DownloadBrushPattern(device, realized, transparent, transparent)) return FALSE;
    SelectPattern(device, 4);
  } else if (withRop && brush != NULL) {
    SelectSolidFill(device, SolidColorOf(brush, realized), TRUE);
    SelectPattern(device, 0);
  } else if (!gray) {
    SelectSolidFill(device, kColorWhite, TRUE);
    SelectPattern(device, 0);
  }
  // The source rectangle is recorded only in colour mode with ZazezIzova set; otherwise
  // imageSourceRect keeps its old value.
  const bool imageInput = device->devmode.Private.ColorMode == kColorModeColor && device->devmode.Private.ZazezIzova != 0;
  return ForEachPart(device, clip, *destinationRect, *sourcePoint, imageInput, imageMode,
                     [&](const RECTL& part, const POINTL& p) -> BOOL {
                       return WriteImageRaster(target, source, xlate, &part, &p, imageMode) ? TRUE : FALSE;
                     });
}

}  // namespace

// With a source the work goes to BltImage, a missing source point meaning (0,0). Without one the
// destination is filled: the merge control and palette go out first, then the fill type, then one
// rectangle for each part under the clip.
BOOL VectorBltWithBrush(SURFOBJ* target, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate,
                        RECTL* destinationRect, POINTL* sourcePoint, POINTL*, BRUSHOBJ* brush, POINTL*, ROP4 rop4) {
  RenderDevice* device = DeviceOf(target);
  if (!IsValidRenderDevice(device) || destinationRect == NULL) return FALSE;
  if (source != NULL) {
    POINTL origin = sourcePoint != NULL ? *sourcePoint : POINTL{0, 0};
    return BltImage(target, source, clip, xlate, destinationRect, &origin, brush, rop4, true, kImageModeRect, 0, 0);
  }
  const bool transparent = IsTransparentRop(rop4);
  SetMergeControl(device, rop4 & 0xFF);
  SetInputWindowFromClip(device, NULL);
  SelectPalette(device, kGraphicsPalette);
  RenderBrush* realized = RealizedBrushOf(brush);
  bool rotated = false;
  // A pattern brush is filled through the downloaded pattern and the rotated writer, which also
  // learns whether the background shows through. A solid colour takes fill type 1 and the scaled
  // writer.
  if (BrushHasPattern(realized)) {
    if (!DownloadBrushPattern(device, realized, transparent, transparent)) return FALSE;
    SetFillType(device, 22, kBrushPatternId, 0);
    rotated = true;
  } else {
    if (brush != NULL && brush->iSolidColor == 0xFFFFFFFF && realized == NULL) return TRUE;  // nothing to paint with
    SelectSolidFill(device, SolidColorOf(brush, realized), FALSE);
    SetFillType(device, 1, 0, 0);
  }
  const POINTL none{0, 0};
  return ForEachPart(device, clip, *destinationRect, none, false, kImageModeRect,
                     [&](const RECTL& part, const POINTL&) -> BOOL {
                       return rotated ? FillRectRelativeRotated(target, &part, transparent ? TRUE : FALSE)
                                      : FillRectScaled(target, &part);
                     });
}

BOOL VectorBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                  RECTL* destinationRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                  POINTL* brushOrigin, ROP4 rop4) {
  // The low byte applies to the foreground and the next byte to the background. Where they differ,
  // the result depends on a mask or on the pattern's background, and only the three transparent
  // operations are drawn here.
  const DWORD fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  if (!IsDriverDeviceSurface(target) || (fg != bg && !IsTransparentRop(rop4))) {
    // Without a mask only the foreground byte 0xAA applies, and that keeps the destination, so
    // there is nothing to draw.
    if (rop4 == kRopKeepDestination && mask == NULL) return TRUE;
    return EngBitBlt(target, source, mask, clip, xlate, destinationRect, sourcePoint, maskPoint, brush, brushOrigin,
                     rop4);
  }
  RenderDevice* device = DeviceOf(target);
  if (!IsValidRenderDevice(device) || destinationRect == NULL) return FALSE;
  // Lives on the stack for the length of this call and replaces the missing brush when the
  // operation is 0, which paints black.
  BRUSHOBJ black{kColorBlack, NULL, 0};
  if (source == NULL && brush == NULL) {
    // An operation with neither source nor brush, such as inverting the destination, goes to the
    // engine. The merge control is sent first, and engineBlitActive guards it in BltImage until
    // the engine returns; left set, it would stop later plain copies from sending theirs.
    if (rop4 != 0) {
      if ((device->jobFlags & kJobWriteFailed) != 0) return FALSE;
      SetMergeControl(device, fg);
      device->engineBlitActive = 1;
      const BOOL result = EngBitBlt(target, source, mask, clip, xlate, destinationRect, sourcePoint, maskPoint, NULL,
                                    brushOrigin, rop4);
      device->engineBlitActive = 0;
      return result;
    }
    brush = &black;
  }
  // A failed job reports failure, but suppressed output reports success, so the caller takes the
  // blit as done and does not try another way.
  if ((device->jobFlags & kJobWriteFailed) != 0) return FALSE;
  if ((device->jobFlags & kJobOutputSuppressed) != 0) return TRUE;
  // A sourceless fill under a complex clip is drawn from the clip region itself, with the
  // destination rectangle as its limiting clip. A brush pattern that is too large takes the
  // general route below. This branch returns before the last-blit values are updated.
  if (source == NULL && mask == NULL && clip != NULL && clip->iDComplexity == DC_COMPLEX &&
      !BrushPatternTooLarge(RealizedBrushOf(brush))) {
    CLIPOBJ rectClip{};
    rectClip.rclBounds = *destinationRect;
    rectClip.iDComplexity = DC_RECT;
    rectClip.iFComplexity = FC_RECT;
    rectClip.iMode = TC_RECTANGLES;
    // The clip fills take mix codes, so both bytes are turned back: 0xF0F0 gives 13 twice, or
    // 0x0D0D, and 0xAAF0 gives 11 and 13, or 0x0B0D.
    const MIX mix = (RopToMixCode(bg) << 8) | RopToMixCode(fg);
    const LONGLONG width = static_cast<LONGLONG>(destinationRect->right) - destinationRect->left;
    const LONGLONG height = static_cast<LONGLONG>(destinationRect->bottom) - destinationRect->top;
    if (width < kSmallFillPixels || height < kSmallFillPixels)
      return FillClipRects(target, destinationRect, clip, &rectClip, brush, brushOrigin, mix);
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    const BOOL result = FillClipRegionPath(target, destinationRect, path, &rectClip, brush, brushOrigin, mix);
    // The path made from the clip belongs to this call and is deleted whether or not the fill
    // succeeded.
    if (path != NULL) EngDeletePath(path);
    return result;
  }
  ROP4 drawn = rop4;
  // An invert that follows an AND at another place than the last invert is drawn as an OR. Where
  // the AND left zero both give the same: 0 with 0x5A is 0x5A either way. At the same place it is
  // the closing step of invert, AND, invert, which needs a true invert.
  if (source != NULL && mask == NULL && rop4 == kRopInvert && device->lastBlitRop == kRopAnd &&
      (destinationRect->left != device->lastInvertPos.x || destinationRect->top != device->lastInvertPos.y))
    drawn = kRopMergePaint;
  LastBlit& last = LastBlitValues();
  last.width = destinationRect->right - destinationRect->left;
  last.height = destinationRect->bottom - destinationRect->top;
  last.seen = 1;
  const BOOL result = VectorBltWithBrush(target, source, mask, clip, xlate, destinationRect, sourcePoint, maskPoint,
                                         brush, brushOrigin, drawn);
  // The caller's operation is recorded, not the one drawn, so an invert drawn as an OR still
  // counts as an invert for the next comparison. The values are stored even when drawing failed.
  if (rop4 == kRopInvert) device->lastInvertPos = POINTL{destinationRect->left, destinationRect->top};
  device->lastBlitRop = rop4;
  return result;
}

BOOL VectorBltImage(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destinationRect,
                    POINTL* sourcePoint, DWORD rop, LONG imageMode, LONG fillHeight, LONG fillWidth) {
  return BltImage(target, source, clip, xlate, destinationRect, sourcePoint, NULL, rop, false, imageMode, fillHeight,
                  fillWidth);
}

BOOL VectorBltImageRop(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destinationRect,
                       POINTL* sourcePoint, BRUSHOBJ* brush, POINTL*, DWORD rop4, LONG imageMode, LONG fillHeight,
                       LONG fillWidth) {
  return BltImage(target, source, clip, xlate, destinationRect, sourcePoint, brush, rop4, true, imageMode, fillHeight,
                  fillWidth);
}

BOOL VectorCopyBits(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* scaledClip, CLIPOBJ* callerClip,
                    XLATEOBJ* xlate, RECTL* destinationRect, POINTL* sourcePoint) {
  if (destinationRect == NULL) return FALSE;
  // A copy to the device surface is a source copy of unscaled size; the zero fill sizes let a
  // one-colour source use its parts as they are.
  if (IsDriverDeviceSurface(destination)) {
    RenderDevice* device = DeviceOf(destination);
    if (!IsValidRenderDevice(device) || (device->jobFlags & kJobWriteFailed) != 0) return FALSE;
    if ((device->jobFlags & kJobOutputSuppressed) != 0) return TRUE;
    LastBlit& last = LastBlitValues();
    last.width = destinationRect->right - destinationRect->left;
    last.height = destinationRect->bottom - destinationRect->top;
    last.seen = 1;
    POINTL origin = sourcePoint != NULL ? *sourcePoint : POINTL{0, 0};
    return VectorBltImage(destination, source, scaledClip, xlate, destinationRect, &origin, kRopSourceCopy,
                          kImageModeRect, 0, 0);
  }
  // A copy from the device surface into a 24-bit bitmap: black pixels become white, all others black.
  if (destination == NULL || destination->iBitmapFormat != BMF_24BPP || destination->pvScan0 == NULL) return FALSE;
  // The loop below changes whole rows and cannot follow a clip, so any clip other than a trivial
  // one is refused.
  if ((callerClip != NULL && callerClip->iDComplexity != DC_TRIVIAL) ||
      (scaledClip != NULL && scaledClip->iDComplexity != DC_TRIVIAL && scaledClip != callerClip))
    return FALSE;
  LONG rows = destinationRect->bottom - destinationRect->top;
  LONG pixels = destinationRect->right - destinationRect->left;
  if (rows > destination->sizlBitmap.cy) rows = destination->sizlBitmap.cy;
  if (pixels > destination->sizlBitmap.cx) pixels = destination->sizlBitmap.cx;
  for (LONG y = 0; y < rows; ++y) {
    // The row step is signed, since lDelta is negative in a bottom-up bitmap. The bytes tested are
    // those already in the bitmap; the source surface is not read.
    BYTE* p = static_cast<BYTE*>(destination->pvScan0) + static_cast<LONGLONG>(y) * destination->lDelta;
    for (LONG x = 0; x < pixels; ++x, p += 3) {
      const BYTE v = (p[0] | p[1] | p[2]) == 0 ? 255 : 0;
      p[0] = p[1] = p[2] = v;
    }
  }
  return TRUE;
}

namespace {

// While `handled` is false the FALSE returned only means "not for this route", and the caller
// turns to the raster worker. Once it is true the result is final, even a FALSE, so no output may
// be written before that point.
BOOL StretchCommon(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* scaledClip, CLIPOBJ* callerClip,
                   XLATEOBJ* xlate, RECTL* dst, RECTL* src, BRUSHOBJ* brush, DWORD rop4, bool withRop, bool* handled) {
  *handled = false;
  if (!IsDriverDeviceSurface(destination) || source == NULL || mask != NULL || dst == NULL || src == NULL) return FALSE;
  // Mirrored rectangles are left to the raster worker, as the arithmetic below needs extents that
  // are not negative.
  if (dst->right < dst->left || dst->bottom < dst->top || src->right < src->left || src->bottom < src->top)
    return FALSE;
  if (scaledClip != NULL && scaledClip->iDComplexity == DC_COMPLEX) return FALSE;
  const LONGLONG W = static_cast<LONGLONG>(dst->right) - dst->left, H = static_cast<LONGLONG>(dst->bottom) - dst->top;
  const LONGLONG SW = static_cast<LONGLONG>(src->right) - src->left, SH = static_cast<LONGLONG>(src->bottom) - src->top;
  // Only one-bit sources may be made smaller here; other formats that shrink in either direction
  // go to the raster worker.
  if ((W < SW || H < SH) && source->iBitmapFormat != BMF_1BPP) return FALSE;
  RenderDevice* device = DeviceOf(destination);
  if (!IsValidRenderDevice(device)) return FALSE;
  *handled = true;
  if ((device->jobFlags & kJobWriteFailed) != 0) return FALSE;
  if ((device->jobFlags & kJobOutputSuppressed) != 0) return TRUE;
  RECTL visible = *dst;
  bool trivialScaled = scaledClip == NULL || scaledClip->iDComplexity == DC_TRIVIAL;
  if (!trivialScaled) {
    const RECTL& b = scaledClip->rclBounds;
    if (visible.left < b.left) visible.left = b.left;
    if (visible.top < b.top) visible.top = b.top;
    if (visible.right > b.right) visible.right = b.right;
    if (visible.bottom > b.bottom) visible.bottom = b.bottom;
  }
  const LONG resolution = device->devmode.Public.dmYResolution;
  // The zoom counts in thousandths, so 1000 leaves the size as it is.
  const LONGLONG z = (device->devmode.Private.DetailFlags & kDetailPageZoom) != 0 ? device->zoom : 1000;
  // Nothing is drawn of a destination without extent, and no division below runs on a zero.
  if (W == 0 || H == 0 || resolution <= 0 || visible.right <= visible.left || visible.bottom <= visible.top)
    return TRUE;
  // The size in 1/7200 inch: rows 100 to 400 at 600 dpi give 300 * 7200 / 600 = 3600. Both edges
  // are zoomed before subtracting, so neighbouring blits round their common edge alike and leave
  // no gap or overlap.
  const ULONGLONG height = static_cast<ULONGLONG>((visible.bottom * z) / 1000 - (visible.top * z) / 1000) * 7200 / resolution;
  const ULONGLONG width = static_cast<ULONGLONG>((visible.right * z) / 1000 - (visible.left * z) / 1000) * 7200 / resolution;
  RECTL s = *src;
  if (s.left < 0) s.left = 0;
  if (s.top < 0) s.top = 0;
  if (s.right - s.left > source->sizlBitmap.cx) s.right = s.left + source->sizlBitmap.cx;
  if (s.bottom - s.top > source->sizlBitmap.cy) s.bottom = s.top + source->sizlBitmap.cy;
  const LONGLONG sw = static_cast<LONGLONG>(s.right) - s.left, sh = static_cast<LONGLONG>(s.bottom) - s.top;
  LastBlit& last = LastBlitValues();
  last.width = static_cast<LONG>(W);
  last.height = static_cast<LONG>(H);
  last.seen = 1;
  // Zoom can shrink a thin strip to nothing: row 0 to 1 at zoom 500 gives 500 / 1000 = 0. That
  // counts as drawn, and the checks on `sw` and `sh` drop an empty source.
  if (height == 0 || width == 0 || sw <= 0 || sh <= 0) return TRUE;
  // The part starts at the visible device position but extends in source pixels, rounded to the
  // nearest: with W 300, 150 visible columns and 100 source columns it is (150 + 15000) / 300 = 50
  // wide. It never gets narrower or lower than one pixel.
  RECTL part;
  part.left = visible.left;
  part.top = visible.top;
  part.right = static_cast<LONG>(visible.left + (W / 2 + (visible.right - visible.left) * sw) / W);
  part.bottom = static_cast<LONG>(visible.top + (H / 2 + (visible.bottom - visible.top) * sh) / H);
  if (part.right <= part.left) part.right = part.left + 1;
  if (part.bottom <= part.top) part.bottom = part.top + 1;
  // Finds the source pixel under the first visible one. With W 300 and 100 source columns, 50
  // hidden columns give 5000 / 300 = 16, remainder 200; that is above 150, so the start moves to
  // 17, unless this would step past the last source column.
  const LONGLONG nx = (visible.left - dst->left) * sw, ny = (visible.top - dst->top) * sh;
  POINTL point{static_cast<LONG>(s.left + nx / W), static_cast<LONG>(s.top + ny / H)};
  if (nx % W > W / 2 && point.x + 1 < s.right) ++point.x;
  if (ny % H > H / 2 && point.y + 1 < s.bottom) ++point.y;
  if (point.x + (part.right - part.left) > source->sizlBitmap.cx) --part.right;
  if (point.y + (part.bottom - part.top) > source->sizlBitmap.cy) --part.bottom;
  CLIPOBJ* clip = scaledClip;
  if ((callerClip == NULL || callerClip->iDComplexity == DC_TRIVIAL) &&
      (part.right > visible.right || part.bottom > visible.bottom))
    clip = NULL;
  SetDestinationSize(device, static_cast<LONG>(height), static_cast<LONG>(width));
  // Turns the sizes back into device pixels, now with the zoom in them: 3600 at 600 dpi is 300.
  // The height is handed on negative, the width positive.
  const LONG fillHeight = -static_cast<LONG>(static_cast<LONGLONG>(resolution) * height / 7200);
  const LONG fillWidth = static_cast<LONG>(static_cast<LONGLONG>(resolution) * width / 7200);
  if (withRop)
    return VectorBltImageRop(destination, source, clip, xlate, &part, &point, brush, NULL, rop4, kImageModeSized,
                             fillHeight, fillWidth);
  return VectorBltImage(destination, source, clip, xlate, &part, &point, kRopSourceCopy, kImageModeSized, fillHeight,
                        fillWidth);
}

}  // namespace

// The colour adjustment, halftone origin, mask point and mode matter only to the raster worker;
// the vector route stretches without them.
BOOL VectorStretchBlt(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* scaledClip, CLIPOBJ* callerClip,
                      XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* destinationRect,
                      RECTL* sourceRect, POINTL* maskPoint, ULONG mode) {
  bool handled = false;
  const BOOL result = StretchCommon(destination, source, mask, scaledClip, callerClip, xlate, destinationRect,
                                    sourceRect, NULL, kRopCopy, false, &handled);
  if (handled) return result;
  return RasterStretchBlt(destination, source, mask, scaledClip, callerClip, xlate, adjustment, halftoneOrigin,
                          destinationRect, sourceRect, maskPoint, mode);
}

// Differs from VectorStretchBlt in that the brush and both operation bytes reach BltImage, so
// patterns and transparent operations count.
BOOL VectorStretchBltROP(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* scaledClip,
                         CLIPOBJ* callerClip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                         RECTL* destinationRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush,
                         DWORD rop4) {
  bool handled = false;
  const BOOL result = StretchCommon(destination, source, mask, scaledClip, callerClip, xlate, destinationRect,
                                    sourceRect, brush, rop4, true, &handled);
  if (handled) return result;
  return RasterStretchBltROP(destination, source, mask, scaledClip, callerClip, xlate, adjustment, halftoneOrigin,
                             destinationRect, sourceRect, maskPoint, mode, brush, rop4);
}
