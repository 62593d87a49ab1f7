// The font queries GDI asks of the renderer about its resident (device) fonts: metrics
// (DrvQueryFont), kerning pairs and glyph sets (DrvQueryFontTree), glyph metrics and font extents
// (DrvQueryFontData), advance widths (DrvQueryAdvanceWidths), and the glyph mode of a font
// (DrvGetGlyphMode). Font indexes are 1-based positions in the main directory.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;

// Glyph-set resources of the renderer's own module.
#define GLYPH_SET_RESOURCE_TYPE 260
// Sub-id that stands for any sub-id in the glyph-set cache.
#define GLYPH_SET_ANY_SUB_ID    17

IFIMETRICS* QueryDeviceFont(RenderDevice* device, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID QueryDeviceFontTree(RenderDevice* device, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG QueryDeviceFontData(RenderDevice* device, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                         ULONG cjSize);
BOOL QueryDeviceAdvanceWidths(RenderDevice* device, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                              ULONG cGlyphs);
ULONG GetDeviceGlyphMode(RenderDevice* device, FONTOBJ* pfo);

// Rescales a font's metrics to a device em of `em` units (fonts with a scaling kind).
void RescaleDeviceFontMetrics(IFIMETRICS* ifi, const RenderDevice* device, LONG em);
// The advance of a glyph handle (a character code) of a font's metrics, in font units (or in
// dots for fonts with a scaling kind).
LONG GlyphWidth(const RenderDevice* device, ULONG iFace, const void* metrics, HGLYPH hg);
// The glyph set of main entry iFace: its own resource converted, the default glyph set, or NULL.
FD_GLYPHSET* LoadGlyphSetResource(RenderDevice* device, ULONG iFace);

// A glyph-set resource (the 32-bit FD_GLYPHSET: header, runs of {u16 first character, u16 count,
// u32 unused}, then u32 handles) as a 64-bit FD_GLYPHSET in one GlobalAlloc block, whose cjThis is
// that block's size. NULL when the resource is shorter than its counts or its runs do not add up.
FD_GLYPHSET* ConvertGlyphSetResource(const BYTE* data, DWORD size);

// The smallest n with n * n >= a * a + b * b.
ULONG IntegerHypot(LONG a, LONG b);

// The 1-based index of the resident font of the main directory that prints a TrueType font by
// substitution (the text output's substitution lookup), or -1.
LONG FindSubstituteFontIndex(RenderDevice* device, FONTOBJ* pfo);
