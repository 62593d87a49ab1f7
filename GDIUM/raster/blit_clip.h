// The clip of a blit on the device surface: GDI's clip rectangle mapped into the zoomed and
// shifted page and trimmed to what stays printable, and the rectangle intersection the blit and
// bitmap-text writers share.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;

// The driver's own drawing surface of vector mode (a device surface that carries the device);
// every other surface, the raster band bitmap included, is an engine bitmap.
inline bool IsDriverDeviceSurface(const SURFOBJ* pso) {
  return pso != NULL && pso->iType == STYPE_DEVICE && pso->dhsurf != NULL;
}

// A print-position shift is in force: either shift value of the device is not 0.
bool HasPrintShift(const RenderDevice* device);

// out = destination cut by the clip rectangle. Where the clip's left (top) edge lies right of (below)
// the destination's, or on it, the given source and mask points move by the difference. TRUE when out
// is not empty; an empty out is made degenerate (left = right, top = bottom) and FALSE returned.
BOOL IntersectBlitRect(RECTL* out, const RECTL* destination, const RECTL* clip, POINTL* sourcePoint,
                       POINTL* maskPoint);

// Prepare (previous NULL): the clip of a blit to `destination` with its bounds trimmed, in page
// coordinates, to the part that maps onto the printable page. The caller's clip when it has one that
// is not DC_TRIVIAL (its 16 bytes of bounds saved to *saved first and rewritten in place), else a
// new zeroed DC_RECT clip around the destination. NULL when nothing of it is visible (or the new
// clip cannot be allocated).
// Undo (previous = the result of the prepare): restores the caller's bounds from *saved, or frees the
// clip the prepare allocated. Returns NULL.
CLIPOBJ* CreateScaledClip(RenderDevice* device, const RECTL* destination, CLIPOBJ* callerClip,
                          CLIPOBJ* previous, RECTL* saved);
