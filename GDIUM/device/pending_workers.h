// STAND-INS for workers of the drawing, text, banding, placement and escape code that the device
// life cycle calls but that are written with those parts of the renderer. Each one here does the
// neutral thing (no resident fonts, no binding gutter, cell 0 at the origin, default printer-data
// values, the tone table's own thresholds as the dither matrix), so that a device can be created,
// given a surface and released before that code exists.
//
// When the real worker is written, delete its stand-in from pending_workers.cpp and declare it in
// the header of its own code instead; the callers keep their calls.
#pragma once

#include <windows.h>

struct RenderDevice;

// Resident fonts (text code): loads the device's font tables; the stand-in gives a device without
// resident fonts and succeeds.
BOOL LoadDeviceFontList(RenderDevice* device);
// Releases the tables LoadDeviceFontList loaded.
void FreeDeviceFontList(RenderDevice* device);
// Entries of the resident-font list that stand for Windows TrueType fonts (not counted in
// DEVINFO cFonts); the stand-in has none.
DWORD CountTrueTypeStandInFonts(const RenderDevice* device);

// Printer-data tuning values (escape reception): Banding, Division, DefaultFont and CharRotate,
// read once per device; the stand-in stores the values of a printer that has none of them.
void ReadRenderPrinterData(RenderDevice* device);

// Halftoning: builds the device's dither matrix from its tone table; the stand-in uses the tone
// table's own threshold cell (which DisablePDEV then does not free). FALSE without a tone table or
// with a cell that does not fit its threshold area.
BOOL CreateDitherMatrix(RenderDevice* device);
// Frees the renderer's own solid-colour brush and forgets its identifier.
void FreeSolidBrushCache(RenderDevice* device);
// Frees the brush block of the pattern cache in the command state.
void FreeBrushBlock(RenderDevice* device);

// Sheet placement: which edge carries the binding gutter and the gutter in dots; the stand-in
// binds nothing.
SHORT ComputeBindingState(RenderDevice* device);

// Band pipeline: the pixel origin of N-up cell n on the sheet; the stand-in puts every cell at the
// origin.
void GetNupCellOrigin(const RenderDevice* device, LONG cell, POINTL* origin);

// Downloaded soft fonts (text download): releases the device's list of soft fonts with every
// buffer of each one; the stand-in has never downloaded any.
void FreeDownloadedFonts(RenderDevice* device);

// Sheet placement: places the current logical page on the sheet (pageOriginX/Y and the shift
// offsets), writing the placement unless originOnly is set; 1 when the page shares a sheet. The
// stand-in places every page at the origin and returns 0.
LONG SetNupPageOrigin(RenderDevice* device, LONG originOnly);

// Further-page set-up: ends the sheet in progress (and its transparency interleave sheet). The
// stand-in has no sheet to end and succeeds without writing.
BOOL WriteTransparencyInterleave(RenderDevice* device);

// Job and page control: sends the pending raster band of a page unless the job was cancelled.
// The stand-in has no band to send and succeeds.
BOOL CheckAbortAndSendBand(RenderDevice* device);
