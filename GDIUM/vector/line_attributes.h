// Line attributes of vector strokes: GDI's LINEATTRS as HP-GL/2 pen width (PW), line ends and
// joins (LA), user dash patterns (UL) and line types (LT), each sent only when it changed.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;

// The smallest pen width sent while the device mode asks for line adjustment, 24.8 millimetres.
constexpr LONG kAdjustedMinimumPenWidth = 13;

// Sends the line attributes; 1, or 0 when the line must be refused (a geometric line with a
// style state). The output is switched to HP-GL/2 first.
int SetLineAttributes(RenderDevice* device, const LINEATTRS* attributes, XFORMOBJ* transform);
// A width of `width` device pixels in millimetres, 24.8 fixed point, with the page zoom; 0 for
// a device without a resolution.
LONG ComputePenWidth(const RenderDevice* device, FLOAT width, LONG resolution);
// 1 when the transform neither scales nor rotates (offsets are allowed); the matrix is kept in
// the command state's transformScratch.
int IsUnitTransform(RenderDevice* device, XFORMOBJ* transform);
