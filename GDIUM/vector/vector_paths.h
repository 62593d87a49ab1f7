// The vector workers of the path entries: strokes, fills, stroke-and-fills and paints drawn in
// HP-GL/2 (see path_writers.h, line_attributes.h, brush_fills.h). Each returns FALSE, before it
// writes anything where it can, for what the printer cannot draw, so that GDI draws the object
// by simpler calls; a device whose job lost output refuses, and one whose output is suppressed
// succeeds without drawing.
#pragma once

#include <windows.h>
#include <winddi.h>

BOOL VectorStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush,
                      POINTL* brushOrigin, LINEATTRS* attributes, MIX mix);
// fillOptions FP_WINDINGMODE selects the non-zero winding rule.
BOOL VectorFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                    FLONG fillOptions);
BOOL VectorStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                             BRUSHOBJ* strokeBrush, LINEATTRS* attributes, BRUSHOBJ* fillBrush, POINTL* brushOrigin,
                             MIX fillMix, FLONG fillOptions);
// Paints the clip's bounds (the whole surface without a clip) through the BitBlt worker.
BOOL VectorPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix);
