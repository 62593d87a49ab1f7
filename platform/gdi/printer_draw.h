// Internal to the platform: drawing on printer DCs, and the DC path (BeginPath .. EndPath) of any DC.
//
// On a printer DC every line, curve, shape and fill becomes a path in 28.4 device units and goes to
// the driver the way Windows hands it over: DrvStrokePath, DrvFillPath, DrvStrokeAndFillPath and
// DrvPaint when the surface hooks them (the hooks given to EngAssociateSurface), blits to DrvBitBlt,
// DrvCopyBits, DrvStretchBlt or DrvStretchBltROP; with a CLIPOBJ of the DC's clip region, the pen as
// LINEATTRS (with an XFORMOBJ for geometric lines), brushes as BRUSHOBJs the driver realises, and an
// XLATEOBJ for images. Where a call is not hooked or the driver refuses it, GDI does what Windows
// does: curves are flattened for a driver without GCAPS_BEZIERS (and again after a refusal), wide
// lines are widened into fills for a driver without GCAPS_GEOMETRICWIDE, a refused stroke-and-fill
// becomes a fill and a stroke, and what is left is drawn by the engine (EngStrokePath, EngFillPath,
// EngPaint, EngBitBlt, ...). On a banding surface the page's drawing is recorded and played into
// each band at the page's end.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "gdi/dc.h"
#include "windows.h"
#include "winddi.h"

namespace platform::engine {
class Path;
}

namespace platform::gdi {

class Bitmap;
class PrinterDc;

// The DC's path: recorded in device units between BeginPath and EndPath.
struct DcPath {
  DcPath();
  ~DcPath();
  std::unique_ptr<engine::Path> path;
  bool recording = false;
};

// Whether shape calls on this DC go here rather than to the memory-DC drawing: a printer DC, or
// any DC while it records a path. The DC is locked.
bool TakesPathCalls(const DeviceContext& dc);

// The shape calls of shapes.cpp on such a DC (logical coordinates; the DC is locked).
BOOL PathLineTo(DeviceContext& dc, int x, int y);
void PathMoveTo(DeviceContext& dc, int x, int y);
BOOL PathPolyline(DeviceContext& dc, const POINT* apt, int cpt);
BOOL PathPolyPolygon(DeviceContext& dc, const POINT* apt, const INT* asz, int csz);
BOOL PathRectangle(DeviceContext& dc, int left, int top, int right, int bottom);
BOOL PathEllipse(DeviceContext& dc, int left, int top, int right, int bottom);
BOOL PathRoundRect(DeviceContext& dc, int left, int top, int right, int bottom, int width, int height);
// FillRgn and PaintRgn on a printer DC: the region (device rectangles) painted with the brush.
BOOL PrinterPaintRects(DeviceContext& dc, const std::vector<RECT>& rects, const std::shared_ptr<Brush>& brush);

// Every blit of bitmaps.cpp on a printer DC: destination (x, y, w, h) in logical units, source
// rectangle in the source bitmap's pixels (no source: a pattern blit), rop a ROP code.
bool PrinterBlit(DeviceContext& dc, LONG x, LONG y, LONG w, LONG h, const std::shared_ptr<Bitmap>& src, LONG sx,
                 LONG sy, LONG sw, LONG sh, DWORD rop);

// Runs `body` on the DC (locked) when its shape calls go here; false (body not run) otherwise.
template <class F>
bool RoutePathCall(HDC hdc, F body, BOOL* result) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return false;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  if (!TakesPathCalls(*dc)) return false;
  *result = body(*dc);
  return true;
}

// Text on a printer DC (printer_text.cpp). `draw` gets the driver's surface, the DC's clip for a
// string covering `bounds` (device pixels), the text colour and, for an opaque string, the
// background colour as brushes, the brush origin and the mix; it runs now, or on a banding surface
// at every band with the band's origin as `offset` (by which it moves its positions).
struct TextCallObjects {
  SURFOBJ* surface;
  CLIPOBJ* clip;
  BRUSHOBJ* fore;
  BRUSHOBJ* opaque;
  POINTL* brushOrg;
  MIX mix;
};
using TextCall = std::function<BOOL(TextCallObjects& objects, POINTL offset)>;
BOOL PrinterTextCall(PrinterDc& dc, RECTL bounds, bool opaque, TextCall draw);

// Banding surfaces: the recorded page played into the band at `origin`, and forgotten at the end
// of the page.
void ReplayBand(PrinterDc& dc, POINTL origin);
void DropPageRecord(PrinterDc& dc);

}  // namespace platform::gdi
