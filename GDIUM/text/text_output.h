// The text route of vector mode (the DrvTextOut worker): string by string it decides whether the
// text prints in one of the printer's resident fonts (a device font GDI chose, a TrueType font
// the font-substitution table maps to a resident one, or the alternate directory's face), as a
// downloaded soft font, or as glyph bitmaps, so that each glyph is printed once by the first
// route that can. In raster mode text is left to the engine.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "model/device_font.h"

struct RenderDevice;

// The DrvTextOut worker.
BOOL RenderTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

// Prints a string with a resident font, or passes it on to the fallback routes. altIndex is the
// 1-based index of the alternate directory's entry chosen for the font, or -1. doneFlags (one
// byte a glyph) marks the glyphs printed.
BOOL TextOutDeviceFont(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                       BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix, LONG altIndex,
                       BYTE* doneFlags);

// Chooses the active resident-font table for the string's font: with outline download
// (dmTTOption 4) a face named like an alternate entry makes the alternate table active and gives
// that entry's 1-based index; otherwise the main table is active and the result is -1.
LONG SelectDeviceFontTable(RenderDevice* device, FONTOBJ* pfo);

// Substitution kinds of FindSubstituteFont.
constexpr int kNoSubstitute = -1;
constexpr int kSubstitute = 1;
constexpr int kSubstituteDoubleByteOnly = 2;  // the resident font prints no single-byte codes 33..255

// The resident font the font-substitution table gives the font's face: kSubstitute or
// kSubstituteDoubleByteOnly with *index its 1-based index in the active table, or kNoSubstitute
// (*index -1). string may be NULL (the font queries).
int FindSubstituteFont(RenderDevice* device, FONTOBJ* pfo, LONG* index, STROBJ* string);
// The bold/italic variant of the family whose regular face is 0-based entry i: its 1-based
// index, i + 1 when the font asks for none, -1 when it asks for a simulation no entry gives.
LONG PickStyleVariant(RenderDevice* device, LONG i, FONTOBJ* pfo);
// 1 when neither a resident font nor an outline font can reproduce the font's transform.
int TransformNeedsBitmap(RenderDevice* device, FONTOBJ* pfo, STROBJ* string);
// 1 when the string needs no clip window.
int TextInsideClip(RenderDevice* device, STROBJ* string, FONTOBJ* pfo, CLIPOBJ* clip);
// The text colour of the brush (a pattern brush prints black).
BOOL SetTextColor(RenderDevice* device, BRUSHOBJ* brush);

// The em height of the font in points, 24.8 fixed point (also sets fontBoxWidth); -1 without a
// transform.
LONG GetTextHeight(RenderDevice* device, FONTOBJ* pfo);
// Length in dots of the vector (0, value) through the font's transform.
LONG TransformedLength(RenderDevice* device, FONTOBJ* pfo, LONG value);
// Position of the code in the width table of 1-based entry index of the active table, or -1.
LONG FindDeviceGlyph(RenderDevice* device, LONG index, WORD code);
// The width record of the code, advance and second value scaled to dots: 1, or 0 when the entry
// has no record of the code.
int GetDeviceGlyphMetrics(RenderDevice* device, FONTOBJ* pfo, LONG index, WORD code, DeviceFontWidth* out);

// The entry of the active table at a 1-based index, or NULL outside the table.
const DeviceFontEntry* ActiveFontEntry(const RenderDevice* device, LONG index);
