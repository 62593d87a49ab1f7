// The HP-GL/2 path writers of vector mode: a GDI path (28.4 device units) becomes pen moves and
// PE-encoded polylines with BZ runs for curves, a polygon that runs along each subpath and back
// (so that EP strokes the path's own lines inside each clip window), a clip-region path thinned
// to what can reach a blit rectangle, or a unit circle in a frame stretched over an ellipse.
//
// While pathFlags has kPathPolygonMode set (the caller sets it before the write and clears it
// after its "PM2"), the writers open the polygon buffer with "PM0" and separate subpaths with
// "PM1;". Each writer returns 1 on success and 0 when the path cannot be written; a writer that
// had opened the polygon buffer closes it ("PM2") and clears kPathPolygonMode before it fails.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;

// Mix (R2 codes 1..16, foreground in the low byte, background in the next) to the ternary
// raster operation of the pattern; codes are taken modulo 16, so 16 (R2_WHITE) indexes entry 0.
DWORD MixForegroundRop(MIX mix);
DWORD MixBackgroundRop(MIX mix);
// The two-operand code (1..16) of a ternary operation that a mix can give; 13 (R2_COPYPEN) when
// none gives it.
DWORD RopToMixCode(DWORD rop);

// Writes the outline of the path: PU to each subpath's start, PE lines and PDBZ/BZ curves, the
// move back to the start of a closed figure. With tryRectangle, a lone closed axis-parallel
// rectangle drawn with a thin solid pen becomes four one-pixel RR fills. *anyPoints (optional)
// tells whether any point after a subpath's first was written. `transform` and `clip` are the
// caller's, kept for the shape of the call.
int WritePathOutline(RenderDevice* device, PATHOBJ* path, BOOL* anyPoints, XFORMOBJ* transform, CLIPOBJ* clip,
                     BOOL tryRectangle);
// Writes each subpath forward and back as a polygon; curves are refused.
int WriteFoldedPath(RenderDevice* device, PATHOBJ* path, BOOL* anyPoints);
// Writes the ellipse of an ellipse path as CI1 in a frame (IP, SC0,2,0,2) over the path's
// bounding box. The caller restores IP and SC afterwards. 0 for a path without points.
int WriteEllipse(RenderDevice* device, PATHOBJ* path);
// Writes a clip-region path for a fill confined to `rect`, leaving out line points that cannot
// affect the inside of it.
int WriteClipPathInRect(RenderDevice* device, PATHOBJ* path, BOOL* anyPoints, const RECTL* rect);
