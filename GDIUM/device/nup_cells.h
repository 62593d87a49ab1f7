// Where the logical pages of an N-up sheet lie in the raster route: the sheet is one band buffer,
// and cell n of the sheet starts at a whole multiple of the logical page size.
#pragma once

#include <windows.h>

struct RenderDevice;

// The pixel origin of N-up cell `cell` (0-based, in the sheet's reading order) on the sheet. The
// grid is NupColumns across and NupRows down (the other way round on a turned page), each cell
// pageWidth x pageHeight dots. The reading order is the one of the page's orientation half of
// NupOrder (its lowest set bit of 0..3): rows from the left, columns from the top, rows from the
// right or columns from the right, all from the top, as the vector route places the same pages
// (sheet_placement.h GetNupCell), so that both routes put a page in the same cell. A grid without
// columns or rows puts every cell at the origin.
void GetNupCellOrigin(const RenderDevice* device, LONG cell, POINTL* origin);
