// Sheet placement: where the logical pages of a job land on the physical sheet sides. N-up grids,
// booklet halves, poster tiles and pages stacked along a long paper; the binding gutter and the
// side offsets of two-sided printing, by a duplex unit or in two manual passes; the PCL
// orientation of each side; the user's print-position shift; and the end of a sheet with its N-up
// frames or poster registration marks.
//
// Everything is computed in device dots into fields of the RenderDevice; none of it fails. The
// scaling of single points through the page zoom and sheet rotation is in page_scaling.h.
//
// The side number `side` is the 1-based number of the page side being output: the vector page
// set-up passes pageCount + 1, the raster framing passes pageCount after counting the side.
#pragma once

#include <windows.h>

struct RenderDevice;

// The cell (column, row, both counted from 0 at the left and the top) of cell index `index` in a
// grid of `columns` x `rows` filled in the sequence of N-up order code `code`:
//   1 along rows left to right from the top    2 down columns from the left
//   4 along rows right to left from the top    8 down columns from the right
//   16 along rows left to right from the bottom 32 up columns from the left
//   48 along rows right to left from the bottom 64 up columns from the right
// A code shifted left by 16 bits means the same sequence; any other value counts as 1. A grid
// without columns or rows places every index in cell (0, 0).
void GetNupCell(DWORD code, LONG index, LONG columns, LONG rows, LONG* column, LONG* row);

// The origin offsets of page side `side` (bindingOffsetX, bindingOffsetY): the gutter and the
// centring offset placed by the binding edge, which a back side turns over, then the paper offset
// and, with N-up, a margin of resolution / 75 dots. Keeps the binding state of an N-up sheet's
// first cell for its later cells. Returns TRUE (FALSE only without a device).
BOOL ComputeBindingOffset(RenderDevice* device, DWORD side);

// The PCL orientation code (0 portrait, 1 landscape, 2 reverse portrait, 3 reverse landscape) of
// page side `side`: by the manual-duplex pass, the booklet side, the poster tile direction or the
// page's direction words, with the model's paper exceptions. Vector mode only.
BYTE GetPageOrientationCode(RenderDevice* device, DWORD side);

// The print-position shift in the PCL and HP-GL/2 frames (shiftOffsets), turned with the side's
// orientation and, unless `unrotated` is set, the page rotation; and how far the shifted page
// crosses the page area. All zero without a shift.
void ComputePrintShiftOffsets(RenderDevice* device, LONG unrotated);

// Places the current logical page on the sheet (pageOriginX, pageOriginY, then the shift
// offsets): its N-up or booklet cell, its place along a long paper, or the side's binding
// offsets. Unless `originOnly` is set, an N-up page then gets its own frame of reference written:
// the cursor at the cell, the HP-GL/2 picture frame anchored there and the scaling set. Returns 1
// when the page shares its sheet (N-up, booklet or long-paper stacking), else 0.
LONG SetNupPageOrigin(RenderDevice* device, LONG originOnly);

// The tile grid of a poster: PosterSheets 2 (two rows, or two columns on a turned page), 4, 9,
// or -1 for PosterRows x PosterColumns; one tile for any other value, and a custom grid without
// rows or columns counts them as 1.
void GetPosterGrid(const RenderDevice* device, LONG* rows, LONG* columns);

// Ends the sheet: with N-up and a page border the frame of every cell, or in poster layout with
// registration marks the marks of the tile's inner corners; then the form feed. Returns TRUE (a
// failed write shows in the device's sticky failure bit; FALSE only without a device).
BOOL EjectSheet(RenderDevice* device);
