// The two routes text falls back to when the printer's resident fonts cannot print it: downloading
// the TrueType glyphs as a soft font, and printing the glyphs as bitmaps. Both take the DrvTextOut
// arguments and a done-flag array of one byte per glyph of the string; they skip glyphs whose flag
// is already set, set the flags of the glyphs they print, and answer FALSE when they could not
// print what they were asked to.
#pragma once

#include <windows.h>
#include <winddi.h>

BOOL TextOutDownloadedFont(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
                           BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix, BYTE* doneFlags);
BOOL TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
                     BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix, BYTE* doneFlags);
