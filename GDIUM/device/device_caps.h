// What a render device reports to GDI when it is created: GDIINFO (page size in pixels and
// millimetres, resolution, colour information, halftone choices) and DEVINFO (graphics
// capabilities, default fonts, palette, dither format), for vector and for raster mode.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "record/render_device.h"

// Bytes of the caller's buffers the fill routines read and write back at most.
constexpr ULONG kGdiInfoBytes = sizeof(GDIINFO);  // 320
constexpr ULONG kDevInfoBytes = sizeof(DEVINFO);  // 312

// The GDIINFO values common to both modes, for the page GDI draws: with fitByZoom the whole
// printable page of the document's paper, else the printable area of the sheet (an N-up cell, a
// poster, or the paper's page shape fitted into it). Sets pageWidth and pageHeight.
void FillGdiInfo(RenderDevice* device, GDIINFO* info, BOOL fitByZoom);

// Fills gZoom (fit by zoom as the device mode's DetailFlags bit 0 says) and gPlain (not fitted)
// and sets zoom to the scale between them (FillVectorGdiInfo then applies the scale the renderer
// took over from dmScale at creation on top). Returns the booklet free space for the printable
// height a (0 in other layouts).
LONG ComputeZoom(RenderDevice* device, GDIINFO* gZoom, GDIINFO* gPlain, LONG printableHeight);

// Fill the caller's GDIINFO or DEVINFO (cjSize bytes) for the device's mode. Each works on a local
// copy of at most kGdiInfoBytes / kDevInfoBytes of the caller's buffer and writes at most that
// many bytes back. FALSE for a missing buffer, and for DEVINFO when the palette cannot be made.
BOOL FillVectorGdiInfo(RenderDevice* device, ULONG cjSize, GDIINFO* callerInfo);
BOOL FillRasterGdiInfo(RenderDevice* device, ULONG cjSize, GDIINFO* callerInfo);
BOOL FillVectorDevInfo(RenderDevice* device, ULONG cjSize, DEVINFO* callerInfo);
BOOL FillRasterDevInfo(RenderDevice* device, ULONG cjSize, DEVINFO* callerInfo);
