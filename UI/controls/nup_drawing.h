// The drawing of the layout preview for pages per sheet (one page per sheet included): one output
// sheet to scale with its duplex corner, binding strip, page pictures, page numbers and reading
// order, staples and punch holes.
#pragma once

#include <windows.h>

#include "controls/layout_preview.h"

// One row of the layout table: the grid of `pages` pages in `orientation`, and whether the
// sheet is shown turned.
typedef struct NupLayoutRow {
  SHORT pages;
  SHORT orientation;
  SHORT rotate;
  SHORT reserved1;
  SHORT columns;
  SHORT rows;
  SHORT reserved2;
  SHORT reserved3;
} NupLayoutRow;

#ifdef __cplusplus
static_assert(sizeof(NupLayoutRow) == 16, "a layout row is eight 16-bit values");
#endif

// The grid of a nupCode in `orientation`: a table row, or for codes above 255 columns = high
// byte, rows = low byte. FALSE when the code has no grid (nothing is drawn then).
BOOL FindNupGrid(SHORT nupCode, SHORT orientation, NupLayoutRow* grid);

// Draws the sheet inside the control's sunken frame with the paint's pens; the client rectangle
// is read again from the window. Leaves the DC's objects, clip and modes as it found them.
void DrawPagesPerSheet(HWND hWnd, HDC dc, const LayoutPreviewState* state, const LayoutPreviewPens* pens);
