// TRAXLSCU.DLL, the printer maker's image-processing library: it cuts the part of a colour
// image that a print job needs and gives it a tone correction for the printer (an automatic
// contrast: the darkest and the lightest tones of the part are spread over the whole range, so
// that a flat, washed-out photo prints with full depth).
//
// The image is a 24- or 32-bit DIB described by a 52-byte header (the 40-byte DIB header and
// three colour masks). Its bits are rows of a whole number of DWORDs in memory order, the first
// row in memory being row 0 of the input rectangle (for a bottom-up DIB that is the bottom row
// of the picture). The result is the rectangle's part of the image in the same layout and depth:
// rows of ((bytes per pixel * width + 3) / 4) * 4 bytes, first row in memory first, which the
// caller sizes the output buffer for.
//
// The correction: a histogram of every colour sample of the part (red, green and blue alike, so
// that greys stay grey and colours keep their hue) gives the lowest and the highest tone once
// the darkest and the lightest 1/200 of the samples are set aside; the samples are then mapped
// linearly so that those tones become 0 and 255 (values beyond them are clamped). A part whose
// tones span less than TRAX_MIN_SPREAD is left as it is: stretching it would only amplify noise
// (or turn a flat colour into black or white).
#pragma once

#include <windef.h>

#ifdef __cplusplus
#define TRAXLSCU_API extern "C" __attribute__((visibility("default")))
#else
#define TRAXLSCU_API __attribute__((visibility("default")))
#endif

// The header: offsets and values.
#define TRAX_HEADER_BYTES        52
#define TRAX_OFFSET_SIZE         0    // u32: 40
#define TRAX_OFFSET_WIDTH        4    // i32: pixels, > 0
#define TRAX_OFFSET_HEIGHT       8    // i32: rows, > 0
#define TRAX_OFFSET_PLANES       12   // u16: 1
#define TRAX_OFFSET_BIT_COUNT    14   // u16: 24 or 32
#define TRAX_OFFSET_COMPRESSION  16   // u32: see below
#define TRAX_OFFSET_SIZE_IMAGE   20   // u32: bytes of the bits, at least rows * row stride
#define TRAX_OFFSET_MASKS        40   // 3 x u32: red, green, blue masks of TRAX_BITFIELDS

#define TRAX_DIB_HEADER_SIZE     40
// Compression values: 24 bits: TRAX_RGB (blue, green, red bytes) or TRAX_RGB_EXCHANGED (red,
// green, blue); 32 bits: TRAX_RGB (blue, green, red, unused) or TRAX_BITFIELDS (the masks give
// the channels, each a run of 1 to 16 contiguous bits; other bits pass unchanged).
#define TRAX_RGB                 0
#define TRAX_BITFIELDS           3
#define TRAX_RGB_EXCHANGED       0x10000

// Smallest spread of tones (0..255) that the contrast correction stretches.
#define TRAX_MIN_SPREAD          24
// Share of the samples at either end set aside when the tone range is measured: 1 / this.
#define TRAX_CLIP_DIVISOR        200

// Processes the part `rect` (left, top, right, bottom; right and bottom exclusive, rows counted
// in memory order) of the image `inputHeader` / `inputBits`. Writes the result into outputBits
// and its header into outputHeader (the input's header with biWidth = right - left, biHeight =
// bottom - top and biSizeImage = the result's byte count). Non-zero on success; 0, with nothing
// written, for a missing pointer, a header it does not take (other size, planes, depth or
// compression, a non-positive size, a byte count too small for the rows, masks that are empty,
// overlap or are not contiguous) or a rectangle that is empty or leaves the image.
TRAXLSCU_API int APIENTRY QXR_img_proc_ex_2(const BYTE* inputHeader, const BYTE* inputBits, const RECTL* rect,
                                            BYTE* outputHeader, BYTE* outputBits);
