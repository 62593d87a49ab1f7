// Printing glyph runs in a resident font: the font selection ("SD" and the PCL font selection),
// label direction, label mode, text path and parsing method, and each glyph as an HP-GL/2 label
// or as plain PCL text at its position, emboldened by overstrike where the font asks for it.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;

// How one string is printed with a resident font.
struct GlyphRunState {
  FLONG accelFlags;    // the string's flAccel
  LONG fontIndex;      // 1-based index of the resident font that prints the string
  LONG matched;        // 1: a TrueType font printed with a resident font
  LONG useDeviceFont;  // 1: the string prints with a resident font
  LONG simItalic;      // the font asks for italic simulation
  LONG simBold;        // the font asks for bold simulation
  LONG centreGlyphs;   // glyphs are centred on the font's own advances
  LONG metricsIndex;   // 1-based index whose width table gives the glyph metrics
};

// Makes the run's resident font current and sets the merge control; FALSE when its index lies
// outside the active table.
BOOL PrepareDeviceFont(RenderDevice* device, FONTOBJ* pfo, STROBJ* string, GlyphRunState* state);

// Prints one run of n glyphs (characters may be NULL: nothing converts); returns the glyphs
// printed. kind is the substitution kind, first the number of the run's first glyph in the
// string; done (may be NULL) gets the flags of the glyphs printed.
ULONG TextOutResidentRun(RenderDevice* device, ULONG n, const WCHAR* characters, GlyphRunState* state, GLYPHPOS* glyphs,
                         FONTOBJ* pfo, RECTL background, STROBJ* string, CLIPOBJ* clip, int kind, ULONG first,
                         BYTE* done);
// Sends the characters of a pass-through font as they are (code page 1252), framed when the font
// asks for it. FALSE when the work buffer cannot be had.
BOOL WritePassThroughText(RenderDevice* device, ULONG n, const WCHAR* characters, GlyphRunState* state);

// Selects the run's resident font for labels and PCL text; 0 when it cannot print the symbol set.
int SelectResidentFont(RenderDevice* device, FONTOBJ* pfo, STROBJ* string, GlyphRunState* state);

// "LB", the bytes and the label terminator; *written gets the bytes sent. Returns 1.
int WriteLabel(RenderDevice* device, const BYTE* bytes, DWORD length, DWORD* written);
// The bytes as PCL text. Returns 1.
int WritePclText(RenderDevice* device, const BYTE* bytes, DWORD length);
// "DI" from the font's transform; FALSE without one.
BOOL SetLabelDirection(RenderDevice* device, FONTOBJ* pfo);
// "DI" for an angle of 0, 90, 180 or 270 degrees on the page. Returns 1.
int SetLabelDirectionByAngle(RenderDevice* device, LONG angle);
// The PCL text path and text parsing method of a label mode. Returns 1.
int SetTextPathAndParsing(RenderDevice* device, DWORD mode, BOOL force21);
