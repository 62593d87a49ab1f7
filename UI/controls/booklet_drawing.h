// The drawing of the layout preview for a booklet: the opened booklet seen at a slant, as a stack
// of folded sheets with their page pictures, the spine, an optional binding band, saddle stitches
// and an arrow that shows the reading direction.
#pragma once

#include <windows.h>

#include "controls/layout_preview.h"

// ---- page pictures of the dialog resource library, drawn already slanted as the opened halves
// show them; white around the page, so that they darken only the sheet beneath ----
// One page on each half: portrait pages beside a vertical spine, landscape pages above and below
// a horizontal one.
#define IDB_BOOKLET_FIRST_LEFT_COLOR     342  // the first page on the left half
#define IDB_BOOKLET_FIRST_RIGHT_COLOR    343  // the first page on the right half
#define IDB_BOOKLET_FIRST_UPPER_COLOR    346  // the first page on the upper half
#define IDB_BOOKLET_OTHER_LEFT_COLOR     362
#define IDB_BOOKLET_OTHER_RIGHT_COLOR    363
#define IDB_BOOKLET_OTHER_LOWER_COLOR    367
// Two pages on each half (the booklet opens on the other axis).
#define IDB_BOOKLET_FIRST_UPPER2_COLOR   344  // on the upper half, beside its middle fold
#define IDB_BOOKLET_OTHER_UPPER2_COLOR   364
#define IDB_BOOKLET_OTHER_LOWER2_COLOR   365
#define IDB_BOOKLET_FIRST_LEFT2_COLOR    348  // on the left half, above its middle fold
#define IDB_BOOKLET_FIRST_RIGHT2_COLOR   349
#define IDB_BOOKLET_OTHER_LEFT2_COLOR    368
#define IDB_BOOKLET_OTHER_RIGHT2_COLOR   369
// The monochrome picture of each is its colour id + 10 (352, 353, ... 379).
#define IDB_BOOKLET_MONO_OFFSET          10

// Draws the booklet inside the control's sunken frame with the paint's pens; the client
// rectangle is read again from the window. Leaves the DC's objects and modes as it found them.
void DrawBooklet(HWND hWnd, HDC dc, const LayoutPreviewState* state, const LayoutPreviewPens* pens);
