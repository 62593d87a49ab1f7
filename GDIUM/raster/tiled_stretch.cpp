// Tiled stretching on the device surface (see tiled_stretch.h). Tiles are cut in rectangles of this
// worker's own: the caller's destination, source and mask records are GDI's and stay as they were.
// Every extent product is taken in 64 bits, so a page-sized stretch cannot wrap.
#include "raster/tiled_stretch.h"

#include "raster/blit_clip.h"
#include "record/render_device.h"

namespace {

LONG64 Magnitude(LONG64 v) { return v < 0 ? -v : v; }

LONG Clamp(LONG64 v, LONG a, LONG b) {
  const LONG low = a < b ? a : b, high = a < b ? b : a;
  if (v < low) return low;
  if (v > high) return high;
  return static_cast<LONG>(v);
}

// The stretch call of one tile: EngStretchBlt, or EngStretchBltROP with the brush and ROP4.
struct StretchCall {
  SURFOBJ* destination;
  SURFOBJ* source;
  SURFOBJ* mask;
  XLATEOBJ* xlate;
  COLORADJUSTMENT* adjustment;
  POINTL* halftoneOrigin;
  bool withRop;
  BRUSHOBJ* brush;
  DWORD rop4;

  BOOL Run(CLIPOBJ* clip, RECTL* destinationRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode) const {
    if (withRop)
      return EngStretchBltROP(destination, source, mask, clip, xlate, adjustment, halftoneOrigin, destinationRect,
                              sourceRect, maskPoint, mode, brush, rop4);
    return EngStretchBlt(destination, source, mask, clip, xlate, adjustment, halftoneOrigin, destinationRect,
                         sourceRect, maskPoint, mode);
  }
};

BOOL TiledStretch(const StretchCall& call, CLIPOBJ* callerClip, const RECTL* destinationRect,
                  const RECTL* sourceRect, const POINTL* maskPoint, ULONG mode) {
  if (destinationRect == NULL || sourceRect == NULL) return FALSE;
  RECTL destination = *destinationRect, source = *sourceRect;
  POINTL mask = {0, 0};
  if (maskPoint != NULL) mask = *maskPoint;
  POINTL* maskArgument = maskPoint != NULL ? &mask : NULL;
  if (!IsDriverDeviceSurface(call.destination)) return call.Run(callerClip, &destination, &source, maskArgument, mode);

  const RenderDevice* device = reinterpret_cast<const RenderDevice*>(call.destination->dhpdev);
  if (!IsValidRenderDevice(device)) return FALSE;
  const BlitTileGrid grid = ChooseBlitTileGrid(
      static_cast<ULONG64>(Magnitude(static_cast<LONG64>(destination.right) - destination.left)),
      static_cast<ULONG64>(Magnitude(static_cast<LONG64>(destination.bottom) - destination.top)),
      static_cast<ULONG64>(Magnitude(static_cast<LONG64>(source.right) - source.left)),
      static_cast<ULONG64>(Magnitude(static_cast<LONG64>(source.bottom) - source.top)), device->blitTileLimit);
  if (grid.columns == 1 && grid.rows == 1) return call.Run(callerClip, &destination, &source, maskArgument, COLORONCOLOR);

  // Rows top to bottom, tiles left to right; a failing tile gives up the rest of its row only.
  for (ULONG row = 0; row < grid.rows; ++row) {
    const BlitTileEdge top = BlitTileEdgeAt(destinationRect->top, destinationRect->bottom, sourceRect->top,
                                            sourceRect->bottom, row, grid.rows);
    const BlitTileEdge bottom = BlitTileEdgeAt(destinationRect->top, destinationRect->bottom, sourceRect->top,
                                               sourceRect->bottom, row + 1, grid.rows);
    for (ULONG column = 0; column < grid.columns; ++column) {
      const BlitTileEdge left = BlitTileEdgeAt(destinationRect->left, destinationRect->right, sourceRect->left,
                                               sourceRect->right, column, grid.columns);
      const BlitTileEdge right = BlitTileEdgeAt(destinationRect->left, destinationRect->right, sourceRect->left,
                                                sourceRect->right, column + 1, grid.columns);
      RECTL tileDestination = {left.destination, top.destination, right.destination, bottom.destination};
      RECTL tileSource = {left.source, top.source, right.source, bottom.source};
      if (maskPoint != NULL) {
        mask.x = maskPoint->x + (tileSource.left - sourceRect->left);
        mask.y = maskPoint->y + (tileSource.top - sourceRect->top);
      }
      if (!call.Run(callerClip, &tileDestination, &tileSource, maskArgument, COLORONCOLOR)) break;
    }
  }
  return TRUE;
}

}  // namespace

BlitTileGrid ChooseBlitTileGrid(ULONG64 width, ULONG64 height, ULONG64 sourceWidth, ULONG64 sourceHeight,
                                DWORD limit) {
  BlitTileGrid grid = {1, 1};
  ULONG64 columns = 1, rows = 1;
  // More columns while a tile is wider than high, else more rows, until a tile holds at most `limit`
  // pixels (integer divisions as the tiles will have them).
  while ((width / columns) * height / rows > limit) {
    if (width / columns > height / rows)
      ++columns;
    else
      ++rows;
  }
  // A tile narrower than one source pixel would repeat source columns: then the axis is not cut.
  if (sourceWidth < columns) columns = 1;
  if (sourceHeight < rows) rows = 1;
  grid.columns = static_cast<ULONG>(columns);
  grid.rows = static_cast<ULONG>(rows);
  return grid;
}

BlitTileEdge BlitTileEdgeAt(LONG destinationStart, LONG destinationEnd, LONG sourceStart, LONG sourceEnd,
                            ULONG part, ULONG parts) {
  BlitTileEdge edge = {destinationStart, sourceStart};
  if (part == 0 || parts == 0) return edge;  // the first tile starts at the rectangles' start
  const LONG64 destinationExtent = static_cast<LONG64>(destinationEnd) - destinationStart;
  const LONG64 sourceExtent = static_cast<LONG64>(sourceEnd) - sourceStart;
  LONG64 d, s;
  if (Magnitude(sourceExtent) >= Magnitude(destinationExtent)) {
    // Cut the destination; the source edge is the source pixel under the cut, rounded.
    d = destinationStart + destinationExtent * part / parts;
    s = destinationExtent == 0
            ? sourceStart
            : sourceStart + ((destinationExtent + 1) / 2 + (d - destinationStart) * sourceExtent) / destinationExtent;
  } else {
    // Cut the source; the destination edge follows it, rounded the destination's way.
    s = sourceStart + sourceExtent * part / parts;
    LONG64 half = (sourceExtent + 1) / 2;
    if (destinationExtent < 0) half = -half;
    d = sourceExtent == 0 ? destinationStart
                          : destinationStart + (half + (s - sourceStart) * destinationExtent) / sourceExtent;
  }
  edge.destination = Clamp(d, destinationStart, destinationEnd);
  edge.source = Clamp(s, sourceStart, sourceEnd);
  return edge;
}

BOOL RasterStretchBlt(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* scaledClip,
                      CLIPOBJ* callerClip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                      RECTL* destinationRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode) {
  (void)scaledClip;  // the engine clips by the caller's own clip
  const StretchCall call = {destination, source, mask, xlate, adjustment, halftoneOrigin, false, NULL, 0};
  return TiledStretch(call, callerClip, destinationRect, sourceRect, maskPoint, mode);
}

BOOL RasterStretchBltROP(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* scaledClip,
                         CLIPOBJ* callerClip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment,
                         POINTL* halftoneOrigin, RECTL* destinationRect, RECTL* sourceRect, POINTL* maskPoint,
                         ULONG mode, BRUSHOBJ* brush, DWORD rop4) {
  (void)scaledClip;
  const StretchCall call = {destination, source, mask, xlate, adjustment, halftoneOrigin, true, brush, rop4};
  return TiledStretch(call, callerClip, destinationRect, sourceRect, maskPoint, mode);
}
