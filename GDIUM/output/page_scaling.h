// Scaling of logical-page points onto the device: the page zoom of fit-to-paper layouts and the
// turn of a sheet that a ResetPDEV continued in another orientation. The HP-GL/2 and PCL
// coordinate converters and the page set-up pass every device point through it.
#pragma once

#include <windows.h>

struct RenderDevice;

// Applies the page zoom (when the device mode's DetailFlags bit 0 asks for it: x and y times
// zoom / 1000, truncated) and then, while kJobSheetRotation is set, the page rotation: 90 gives
// (y, logicalPageWidth - x), 180 (logicalPageWidth - x, logicalPageHeight - y), 270
// (logicalPageHeight - y, x); any other angle keeps the zoomed point. Returns 1.
int ScalePagePoint(const RenderDevice* device, LONG* x, LONG* y);
