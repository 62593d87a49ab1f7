// ZURCOLOR.DLL, the printer maker's colour library: it separates rows of RGB pixels into the
// printer's colour planes and screens them with an ordered dither, one bit a dot.
//
// A caller first describes the job in a block of 14 parameters and asks InitDitherMode for the
// size of the dither buffer (buffer NULL), allocates that many zeroed bytes, and initialises the
// buffer with a second call. The buffer then holds everything the conversion needs: the tone
// curve, the black-generation tables, the screen and the row the screen has reached; every
// MakeDDBitmap call converts one row and steps the screen down by one row, so a page fed row by
// row comes out with a seamless screen.
//
// Planes. Three planes are cyan, magenta and yellow; a pixel that needs all three inks (black,
// dark greys) sets the dot in all three planes ("composite black"). The planes are passed in the
// order yellow, magenta, cyan: a CMY three-plane raster sends cyan first, so the caller's plane
// 0 is the third pointer. With four planes (parameter 0 set to 4 and a black plane given) black
// is generated from the part of a colour that all three inks share and that part is removed from
// them (under-colour removal); black and the removed inks use one screen, so a dot of a
// generated grey goes to the black plane instead of to the three colour planes.
//
// Source pixels of 24 and 32 bits hold red, green and blue in that byte order (red in the low
// byte, as the driver's RGB device palette lays out its bands); 16-bit pixels are 5-5-5 and 1-8
// bit pixels index the caller's palette.
//
// Every plane row is `width` / 8 bytes, most significant bit leftmost; pixels past the last whole
// byte are not converted.
#pragma once

#include <windef.h>

#ifdef __cplusplus
#define ZURCOLOR_API extern "C" __attribute__((visibility("default")))
#else
#define ZURCOLOR_API __attribute__((visibility("default")))
#endif

// The parameter block: 14 SHORT values.
#define ZC_PARAM_COUNT         14
#define ZC_PARAM_PLANES        0   // 3: cyan, magenta, yellow (composite black); 4: with black
#define ZC_PARAM_CYAN_BITS     1   // bits a dot of each colour plane: 1
#define ZC_PARAM_MAGENTA_BITS  2
#define ZC_PARAM_YELLOW_BITS   3
#define ZC_PARAM_X_DPI         4   // device resolution the screen is laid out for (positive)
#define ZC_PARAM_Y_DPI         5
#define ZC_PARAM_SCREEN        6   // 1: dispersed-dot ordered dither of 16 x 16 cells
#define ZC_PARAM_DOT_GAIN      7   // 0..8: lightening of the middle tones against dot gain, in
                                   // steps of 1/8 of the largest (about 6% at 128 for 2)
#define ZC_PARAM_BLACK_START   8   // 0..254: shared ink level from which black is generated
#define ZC_PARAM_UCR           9   // 0 none, 1 half, 2 all of the black removed from C, M, Y
#define ZC_PARAM_RESERVED      10  // 0
#define ZC_PARAM_MAX_WIDTH     11  // widest row the caller converts, pixels (informative)
#define ZC_PARAM_OPTIONS       12  // bit 0: print every colour as its neutral grey
#define ZC_PARAM_CHANNELS      13  // colour channels of the source: 3 (RGB)

#define ZC_OPTION_GREY         0x0001

// MakeDDBitmap flags.
#define ZC_RESTART_ROWS        0x0001  // this row is the first row of the screen

// Size of one dither pattern of MakeDitherPatternTable: 16 rows of 16 dots.
#define ZC_PATTERN_SIZE        16
#define ZC_PATTERN_BYTES       32

// Planes of MakeDitherPatternTable.
#define ZC_PLANE_CYAN          0
#define ZC_PLANE_MAGENTA       1
#define ZC_PLANE_YELLOW        2
#define ZC_PLANE_BLACK         3

// With ditherBuffer NULL: the size in bytes of the dither buffer for the parameters, or 0 when
// the library cannot work with them. With a buffer (zero-filled, at least that size): initialises
// it and returns the same size, or 0 (buffer untouched) for unusable parameters.
ZURCOLOR_API DWORD WINAPI InitDitherMode(LPVOID ditherBuffer, const SHORT* params);

// Writes into `pattern` the 16 x 16 dots (16 rows of 2 bytes, most significant bit leftmost)
// that `plane` prints over an area of a flat colour whose ink amount for that plane is `level`
// (0 none .. 255 full; for the black plane, the shared ink of a grey), screened as MakeDDBitmap
// screens it from the first row of the screen. Returns ZC_PATTERN_BYTES; with `pattern` NULL or
// `patternBytes` too small it writes nothing and returns the size it needs. 0 for a buffer that
// InitDitherMode did not initialise, a plane outside 0..3 or a level outside 0..255.
ZURCOLOR_API DWORD WINAPI MakeDitherPatternTable(LPVOID ditherBuffer, LONG plane, LONG level, LPBYTE pattern,
                                                 DWORD patternBytes);

// Converts one row of `width` pixels at `source` into the colour planes and steps the screen on
// by `rowAdvance` rows (1 for the next row of a page; 0 repeats the row's screen for a row printed
// twice).
//   yellow, magenta, cyan: the plane rows, width / 8 bytes each (all three required);
//   black: the black plane row for four-plane output, or NULL for composite black;
//   startX, startY: where the row lies in the screen: the dot column of its first pixel and rows
//     added to the buffer's own row count (0, 0 for whole rows fed in order);
//   source, bitsPerPixel: the pixels: 24 (red, green, blue bytes) or 32 (red, green, blue, unused)
//     bits, 16 (5-5-5, red in the high bits), or 1, 4, 8 bits through `palette`;
//   palette: 0x00RRGGBB entries of 1-, 4- and 8-bit pixels, or NULL for a grey ramp from black
//     (0) to white (the highest value);
//   flags: ZC_RESTART_ROWS.
// Returns the bytes written to each plane, or 0 (nothing written) when a required pointer is
// missing, the buffer was not initialised, the width is not positive or the depth is unknown.
ZURCOLOR_API DWORD WINAPI MakeDDBitmap(LPBYTE yellow, LPBYTE magenta, LPBYTE cyan, LPBYTE black, LONG startX,
                                       LONG startY, const BYTE* source, const DWORD* palette, LONG width,
                                       LONG bitsPerPixel, LONG rowAdvance, DWORD flags, LPVOID ditherBuffer);

// Moves the dots that all three colour planes share into the black plane: black = cyan AND
// magenta AND yellow, and those dots are cleared in the three planes. The rows are width / 8
// bytes. Returns the bytes of each plane, 0 when a plane is missing or the width not positive.
ZURCOLOR_API DWORD WINAPI ExtractBlackPlane(LPBYTE yellow, LPBYTE magenta, LPBYTE cyan, LPBYTE black, LONG width);
