// Stretches on the device surface in tiles: a destination of more pixels than the printer-data
// value Division is cut into a grid of tiles of about equal area, and each tile goes to the engine
// on its own, so that no image chunk the engine hands back to the driver is larger than Division.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;

// Columns and rows of the tile grid of a stretch of a width x height destination from a source of
// sourceWidth x sourceHeight pixels (all extents without sign). 1 x 1 when the destination has no
// more than `limit` pixels.
struct BlitTileGrid {
  ULONG columns;
  ULONG rows;
};
BlitTileGrid ChooseBlitTileGrid(ULONG64 width, ULONG64 height, ULONG64 sourceWidth, ULONG64 sourceHeight,
                                DWORD limit);

// Edge `part` (0 .. parts) of one axis of the grid, on the destination and on the source: the axis
// is cut on the side whose extent is the smaller (the destination when the source is at least as
// large) and the cut mapped onto the other side. Extents are signed (end - start); every edge stays
// inside the caller's span.
struct BlitTileEdge {
  LONG destination;
  LONG source;
};
BlitTileEdge BlitTileEdgeAt(LONG destinationStart, LONG destinationEnd, LONG sourceStart, LONG sourceEnd,
                            ULONG part, ULONG parts);

// The stretch worker (DrvStretchBlt, and the fall-back of the vector stretch). On the device surface
// the tiles are drawn with EngStretchBlt in COLORONCOLOR under the caller's own clip; elsewhere one
// EngStretchBlt in the caller's mode. A failing tile ends its row of tiles; a finished grid is TRUE.
BOOL RasterStretchBlt(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* scaledClip,
                      CLIPOBJ* callerClip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                      RECTL* destinationRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode);
// The same with EngStretchBltROP, the brush and the ROP4 passed to every call.
BOOL RasterStretchBltROP(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* scaledClip,
                         CLIPOBJ* callerClip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment,
                         POINTL* halftoneOrigin, RECTL* destinationRect, RECTL* sourceRect, POINTL* maskPoint,
                         ULONG mode, BRUSHOBJ* brush, DWORD rop4);
