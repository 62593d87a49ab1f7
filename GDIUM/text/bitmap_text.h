// Text drawn as bitmaps: the last route of a vector-mode string (text_fallbacks.h has its entry,
// TextOutAsBitmap). GDI renders each glyph as a one-bit image; the glyphs are ORed one by one into
// a one-bit text bitmap as large as the device surface and the string's box of that bitmap goes
// to the printer as a PCL raster image in the text colour, drawn transparently so that only inked
// pixels change the page. The text bitmap lives from the first glyph of a string to the end of
// that string; the end of every vector page frees one that is left.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "text/text_fallbacks.h"

struct RenderDevice;

// Raster operations of the text image: with the image's index 0 white and index 1 black, 184
// paints the inked pixels in the foreground colour and leaves the others, 168 merges them into
// what the page holds (a page watermark being drawn into the page).
constexpr DWORD kTextBitmapRop = 184;
constexpr DWORD kTextBitmapMergeRop = 168;
// The PCL palette text is drawn in.
constexpr LONG kTextPalette = 6;

// Bytes of one row of the text bitmap of `width` pixels: one bit a pixel, in whole 32-bit words.
inline LONG TextBitmapRowBytes(LONG width) {
  return width > 0 ? static_cast<LONG>((static_cast<LONGLONG>(width) + 31) / 32 * 4) : 0;
}

// Makes the device's text bitmap as large as the surface when it has none: zeroed memory, an
// engine bitmap over it (one bit a pixel, top-down) and its locked surface, whose device record is
// the device. FALSE when any part cannot be made (what was made is freed).
BOOL CreateTextSurface(RenderDevice* device, const SIZEL& size);

// Unlocks and deletes the text surface and frees its memory, each part only when present. 1.
int FreeTextSurface(RenderDevice* device);

// ORs the part `target` of the glyph (a part of `glyphRect`, the glyph's place on the page) into
// the text bitmap at any bit alignment; no bit outside the target changes. Rows of the glyph image
// are (width + 7) / 8 bytes, most significant bit first. Parts outside the bitmap are left out. 1.
int OrGlyphIntoTextSurface(const GLYPHBITS* glyph, const RECTL* target, SURFOBJ* textSurface,
                           const RECTL* glyphRect);

// Sends the box of the text bitmap as one PCL raster image under raster operation `rop`: 1, or 0
// when a row cannot be encoded (the image is still ended).
int SendTextBitmap(SURFOBJ* surface, SURFOBJ* textSurface, const RECTL* box, DWORD rop);

// Zeroes the rectangle of the text bitmap: in every row, the bytes that hold any pixel of it. 1.
int ClearTextSurfaceRect(SURFOBJ* textSurface, const RECTL* rect);
