// The PCL and HP-GL/2 set-up of every sheet side that starts a new sheet in a vector job: the
// paper source and media, the orientation and page size with the text geometry (one combined
// ESC&l escape), the picture frame HP-GL/2 draws in, the duplex side and the HP-GL/2 scaling.
// The set-up also records in the device the rotations, the page rectangle, the page shift of a
// poster tile and the binding and side offsets that the placement and the coordinate converters
// use for the rest of the page.
//
// The source number and the orientation are remembered in the command state, so that pages on
// the same paper send neither again; the page size goes out only with a newly selected paper.
#pragma once

#include <windows.h>

struct RenderDevice;

// The set-up of the first logical page of a sheet (VectorStartPage, when no N-up cells or stacked
// long-paper pages are pending). Handles plain two-sided jobs on the duplex unit itself and hands
// every other job (N-up, manual duplex, simplex, poster, fit to page, long paper) to SetupPage.
// TRUE; FALSE for a NULL device or when the job's output has failed (the failure itself is
// recorded by the output stream).
BOOL SetupDuplexPage(RenderDevice* device);

// The set-up of a sheet for the jobs SetupDuplexPage does not keep, including the notice of the
// paper side and the PCL job set-up sent again in the second pass of a manual duplex. Same
// result as SetupDuplexPage.
BOOL SetupPage(RenderDevice* device);

// The binding and side offsets of page side `side` (1-based) of a job on the duplex unit: the
// gutter on the binding edge of odd sides and on the opposite edge of even sides, the centring
// offset across it, then the paper offset. The side offsets measure from the bottom edge, where
// the HP-GL/2 y axis starts. In booklet layout only the binding offsets are set (gutter and
// centring offset, no paper offset). Returns 1 (0 only without a device).
int ComputeSideOffsets(RenderDevice* device, DWORD side);

// The shift of a poster tile's drawing (pageShiftX, pageShiftY): the whole poster picture,
// zoomed, centred on the poster and moved by one tile less the overlap for every column and row
// before the tile's own. The tile is sheet sheetCount of the poster's grid; pageRect must hold
// the tile's extents. Both routes place a tile with it.
void ShiftPosterTile(RenderDevice* device);
