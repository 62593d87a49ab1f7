// STAND-INS for workers of the drawing, text, banding and page code that the device life cycle
// calls but that are written with those parts of the renderer. Each one here does the neutral
// thing (no resident fonts, cell 0 at the origin, no sheet or band pending), so that a device can
// be created, given a surface and released before that code exists.
//
// When the real worker is written, delete its stand-in from pending_workers.cpp and declare it in
// the header of its own code instead; the callers keep their calls.
#pragma once

#include <windows.h>

struct RenderDevice;

// The resident-font list has its own code now (text/); its callers here still reach it through
// this header.
#include "device/device_font_list.h"

// Text output: clears the cached label direction (both direction components 0, the direction
// state -1) so that the next label sends its direction; called after the printer data are read.
void ResetLabelDirectionCache(RenderDevice* device);

// Halftoning (the dither matrix) and the device's brush memory have their own code now; their
// callers here still reach them through this header.
#include "device/brush_memory.h"
#include "device/dither_matrix.h"

// The pixel origin of N-up cell n on the sheet has its own code now; its callers here still reach
// it through this header.
#include "device/nup_cells.h"

// Downloaded soft fonts have their own code now (text/soft_font_list.cpp); its callers here
// still reach it through this header. Releases the device's list of soft fonts with every buffer
// of each one.
void FreeDownloadedFonts(RenderDevice* device);
