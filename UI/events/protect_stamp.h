// The protect stamp: a rotated text the job-information watermark library asks for, drawn on
// every page at ENDPAGE on the application's printer DC. Its glyph outlines are filled with an
// 8 x 8 ordered-dither screen in the stamp colour, combined with the page by AND (R2_MASKPEN), so
// that the page stays visible under it. It stands at one of seven anchor positions or is tiled
// over the page.
#pragma once

#include <windows.h>

#include "events/job_info_addons.h"

// Sine of the whole degrees 0..90, times 10000, rounded.
extern const SHORT kSineTable[91];
// Sine and cosine of an angle of -180..180 degrees, times 10000, from the table.
LONG SineOf(int degrees);
LONG CosineOf(int degrees);

// The 8 x 8 screen of `level` ink cells (0..63; any other level: all 64). Each row is one byte in
// the low byte of its word, the high bit the leftmost pixel; a 0 bit is ink, a 1 bit white.
void GetStampPattern(int level, WORD rows[8]);

// The page the stamp is placed on, in device dots.
struct StampPage {
  LONG width, height;    // physical page (GETPHYSPAGESIZE)
  LONG offsetX, offsetY;  // printing offsets (GETPRINTINGOFFSET)
};

// Where the stamp goes, in DC coordinates (origin at the printable area's top-left corner).
struct StampLayout {
  LONG textWidth, textHeight;  // the text box (for tiling: widened by a blank, the line spacing)
  LONG boxWidth, boxHeight;    // the rotated box
  LONG refX, refY;             // the reference point's place inside the box
  LONG stepAX, stepAY;         // tiling: along the text
  LONG stepBX, stepBY;         // tiling: across the lines
  BOOL tiled;
  BOOL visible;                // FALSE: an offset moved the box wholly off the page
  LONG drawX, drawY;           // the single copy's reference point
};

// The layout of a stamp whose text measures textWidth x textHeight (blankWidth: one blank) at
// quality resolution R, with the model's watermark offsets (1/300 inch).
void LayoutProtectStamp(const ProtectInfoBlock* block, LONG textWidth, LONG textHeight, LONG blankWidth, int R,
                        SHORT modelX, SHORT modelY, const StampPage* page, StampLayout* out);

// The reference point of each copy of a tiled stamp whose box meets the rectangle (0, 0, width,
// height), into points (at most capacity, row by row); returns the count.
int TiledStampPoints(const StampLayout* layout, LONG width, LONG height, POINT* points, int capacity);
// The most copies of a tiled stamp drawn on one page.
constexpr int kMaxStampCopies = 4096;

// Draws the stamp on the DC (nothing without a text). resolution is not used; qualityResolution
// scales the stamp; modelX and modelY are the model's watermark offsets (1/300 inch).
void DrawProtectInfoStamp(HDC hdc, const ProtectInfoBlock* block, int resolution, int qualityResolution, SHORT modelX,
                          SHORT modelY);
