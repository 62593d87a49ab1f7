// Halving of one-bit patterns: hatch brushes are designed at 300 dpi, so at higher resolutions
// their patterns are reduced before they are downloaded, to keep the hatch spacing the printer
// draws close to the design.
#pragma once

#include <windows.h>

// Halves a one-bit pattern in both directions, in place. Source rows have (width + 7) / 8 bytes,
// most significant bit leftmost; each 2 by 2 block of pixels becomes one output pixel, set when
// at least two of its four pixels are set. Output row k comes from source rows 2k and 2k + 1
// and has (source bytes + 1) / 2 bytes, written over the start of the buffer; an odd last source
// row is dropped, and an odd last source byte gives the high 4 bits of the last output byte.
// Returns the number of output rows (rows / 2) and stores the output bytes per row.
LONG HalvePatternBits(LONG width, BYTE* bits, LONG rows, LONG* outBytesPerRow);
