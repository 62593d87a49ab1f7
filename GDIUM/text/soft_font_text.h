// Text printed in downloaded soft fonts: the route between the resident fonts and the glyph
// bitmaps (TextOutDownloadedFont, declared in text_fallbacks.h). The string's TrueType font is
// made a PCL soft font in the printer the first time a string needs it, the glyphs the string
// needs are added to it once each, the font is selected and the glyphs print as HP-GL/2 labels or
// PCL text. Bitmap soft fonts carry the glyph images GDI renders for the string's size; scalable
// soft fonts (device mode dmTTOption 4, or the driver's zoom) carry the TrueType outlines of the
// font file, which the printer scales, so one of them serves every size of a file.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "text/text_fallbacks.h"

struct RenderDevice;
struct DownloadedFont;

// dmTTOption values the route reads.
constexpr SHORT kTTOptionDownloadOutlines = 4;  // TrueType fonts download as scalable soft fonts

// What the route knows of the string's font while it prints it.
struct SoftFontRunState {
  FLONG accelFlags;  // the string's flAccel
  ULONG face;        // the font's iFace
  BOOL simBold;      // FO_SIM_BOLD
  BOOL simItalic;    // FO_SIM_ITALIC
};

// Prints the glyphs not yet done with the string's soft font: the font's height and whether it is
// a double-byte font, then DownloadAndPrintGlyphs. 1 when every glyph was printed.
int PrintWithSoftFont(RenderDevice* device, FONTOBJ* font, STROBJ* string, CLIPOBJ* clip, SoftFontRunState* state,
                      BYTE* doneFlags);
// Finds or downloads the font, sets label mode, text path and parsing, selects the font, then
// downloads and prints each glyph whose done flag is clear, setting its flag. 1 when every glyph
// was printed (blanks that have no glyph do not count against it, except in the face "ZARIVOVOD").
int DownloadAndPrintGlyphs(RenderDevice* device, FONTOBJ* font, STROBJ* string, CLIPOBJ* clip,
                           SoftFontRunState* state, BYTE* doneFlags);

// Selects the record's font for labels ("SD", "FI") and PCL text (symbol set, font id), unless the
// selection in force is that one already.
void SelectBitmapSoftFont(RenderDevice* device, STROBJ* string, DownloadedFont* record);
void SelectOutlineSoftFont(RenderDevice* device, FONTOBJ* font, STROBJ* string, DownloadedFont* record);
