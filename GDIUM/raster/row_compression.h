// Row encoder of PCL adaptive compression (raster compression method 5). Every raster row the
// renderer sends, banded raster and the raster images and bitmap text of vector mode, goes out as
// one row record inside a raster transfer (ESC*b<n>W):
//
//   byte 0   method: 0 unencoded, 2 PackBits, 3 delta row, 5 duplicate rows
//   byte 1,2 count, high byte first: data bytes that follow (0, 2, 3) or rows that repeat the
//            seed row (5, no data)
//
// The encoder picks the shortest of the three row methods for each row, writing delta output
// straight into the device's raster block behind a reserved header (only PackBits output is
// copied), and counts rows equal to their seed instead of sending them; the count becomes a
// method 5 record in front of the next differing row. The block goes out as one transfer once it
// holds more than kRasterBlockRowLimit bytes, after which the printer starts from a zero seed, so
// the caller's seed row is cleared with it.
#pragma once

#include <windows.h>

struct RenderDevice;

// Row record methods.
constexpr BYTE kRowMethodUnencoded = 0;
constexpr BYTE kRowMethodPackBits = 2;
constexpr BYTE kRowMethodDeltaRow = 3;
constexpr BYTE kRowMethodDuplicate = 5;
constexpr DWORD kRowHeaderBytes = 3;     // method, count high, count low
constexpr DWORD kRowMaxCount = 0xFFFF;   // the count travels in 16 bits

// What an encoder returns when its method cannot shorten the row (compared unsigned, it loses to
// every real length).
constexpr DWORD kRowEncodeFailed = 0xFFFFFFFF;

// DetailFlags bit that sends rows of 16 to 32 bits per pixel as pixel rows (ESC/b5M), whose
// PackBits unit is a 3-byte pixel.
constexpr WORD kDetailPixelRunLength = 0x80;

// PackBits (TIFF) of `length` bytes into `out`, which must hold length - 1 bytes: control 0..127
// copies the next n + 1 bytes, 129..255 repeats the next byte 257 - n times. A row that ends in a
// literal gets the two bytes 0xFF 0x00 behind it (two zeros past the row end, which the printer
// drops). Returns the encoded length, or kRowEncodeFailed when it would not be shorter than the
// row (a 1-byte row always fails).
DWORD PackBitsEncodeRow(DWORD length, const BYTE* row, BYTE* out);

// The same over 3-byte pixels: runs and literals count pixels (at most 128), a repeat stores one
// pixel. `length` is in bytes; a length that is not a whole number of pixels fails, since the
// pixel form could not carry the bytes past the last whole pixel.
DWORD PackBitsEncodePixels(DWORD length, const BYTE* row, BYTE* out);

// Delta row (PCL method 3) of `row` against `seed` into `out`, which must hold length - 1 bytes:
// groups of up to 8 changed bytes, each behind a command byte ((count - 1) << 5 | offset, offsets
// of 31 and more continued in further bytes). Returns the encoded length, 0 when the row equals
// the seed, or kRowEncodeFailed when the result would not be at least 2 bytes shorter than the row
// or when a group that ends the row starts 1024 or more bytes behind the previous one.
DWORD DeltaRowEncode(DWORD length, const BYTE* row, const BYTE* seed, BYTE* out);

// Appends one row of `length` bytes to the device's raster block as the shortest record, or
// counts it as a duplicate when it equals `seed` (the previous row of the same plane, `length`
// bytes, owned by the caller; cleared when the block is sent). lastPlane has no effect: the planes
// of one pixel row are successive rows. bitsPerPixel is the source depth, which chooses the pixel
// form of PackBits together with the device mode. FALSE for a missing device, row, seed or raster
// block, or a row whose record could not be carried (its count over 16 bits or longer than the
// block); output failures are left to the device's sticky failure bit.
BOOL EncodeAdaptiveRow(const BYTE* row, DWORD length, BYTE* seed, RenderDevice* device, BOOL lastPlane,
                       LONG bitsPerPixel);
