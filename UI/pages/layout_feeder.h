// The feeder of the layout preview: hands every layout value of the sheet's current device mode
// to the layout preview control (control 30 of the page or dialog) and has it repaint. The
// control never reads the device mode itself; this is its one sender.
#pragma once

#include <windows.h>

#include "controls/layout_preview.h"
#include "sheets/sheet_context.h"

// The poster tiling-direction radio buttons of the layout detail dialog (portrait, landscape),
// kept in line with the direction the preview draws.
#define POSTER_DIRECTION_PORTRAIT_ID  812
#define POSTER_DIRECTION_LANDSCAPE_ID 813

// Sends the layout of context's current device mode to control 30 of `dialog` and repaints it.
// The device mode changes in one way only: the poster's portrait-direction bit follows the
// direction the poster really takes (with the radio button of the calling dialog). Paper 82 is
// shown turned; its orientation is given back before the routine returns.
void UpdateLayoutPreview(HWND dialog, SheetContext* context);

// The values the routine sends, for tests and for callers that need one of them: the binding
// edge of LPM_SETBINDING (0 none, 1 left, 2 top, 3 right, 4 bottom) and the output paper of
// LPM_SETOUTPUTSIZE (0.1 mm, in portrait terms: the caller exchanges them for landscape).
SHORT LayoutBindingEdge(const SheetContext* context);
void LayoutOutputSize(const SheetContext* context, SHORT* width, SHORT* length);
