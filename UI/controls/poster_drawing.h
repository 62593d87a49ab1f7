// The drawing of the layout preview for a poster: one document page enlarged over a grid of
// output sheets (tiles), with the tile joints, optional overlap bands and joint marks, a red
// outline of the document picture and an arrow that shows the order in which the tiles print.
#pragma once

#include <windows.h>

#include "controls/layout_preview.h"

// posterCode values the pages send; any other code is a poster of two sheets.
#define LP_POSTER_CUSTOM      -1  // posterColumns x posterRows
#define LP_POSTER_FOUR        4   // 2 x 2 sheets
#define LP_POSTER_NINE        9   // 3 x 3 sheets

// Draws the poster inside the control's sunken frame with the paint's pens; the client rectangle
// is read again from the window. Leaves the DC's objects, clip and modes as it found them.
void DrawPoster(HWND hWnd, HDC dc, const LayoutPreviewState* state, const LayoutPreviewPens* pens);
