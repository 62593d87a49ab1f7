// The characters of downloaded soft fonts, each sent after ESC*c<code>E:
//   - bitmap characters: a 16-byte descriptor (format 4) and the glyph image GDI rendered, as
//     PCL class 2 (run lengths with row repeats) or, when that is not smaller, class 1 (rows of
//     bits); blocks of at most 32767 bytes, later ones as continuations;
//   - outline characters (format 15, class 15): the glyph's TrueType data from the font file under
//     its glyph index, and for a composite glyph each of its components under code 65535.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;
struct DownloadedFont;

constexpr DWORD kCharacterBlockMax = 32767;       // bytes one ESC(s<n>W may carry
constexpr DWORD kBitmapCharDescriptorSize = 16;
constexpr DWORD kContinuationHeadSize = 2;        // format, continuation flag
constexpr WORD kComponentCode = 65535;            // code of the components of a composite glyph

// Bitmap character descriptor.
constexpr BYTE kBitmapCharFormat = 4;
constexpr BYTE kBitmapCharDescriptorBytes = 14;
constexpr BYTE kBitmapClassUncompressed = 1;
constexpr BYTE kBitmapClassCompressed = 2;
constexpr DWORD kBitmapLeftOffset = 6;
constexpr DWORD kBitmapTopOffset = 8;
constexpr DWORD kBitmapWidth = 10;
constexpr DWORD kBitmapHeight = 12;

// Outline character.
constexpr BYTE kOutlineCharFormat = 15;
constexpr BYTE kOutlineCharDescriptorBytes = 2;
constexpr BYTE kOutlineCharClass = 15;
constexpr DWORD kOutlineCharOverhead = 10;  // descriptor 4, size 2, index 2, reserved 1, checksum 1

// Glyph images of at most this many pixels a side are sent; larger ones are left to the bitmap
// route (the descriptor counts in 16 bits and a glyph that large is not text any more).
constexpr LONG kMaxBitmapGlyphSide = 16384;

// Class 2 data of a 1-bit image (rows of `stride` bytes, most significant bit first), using only
// every second row and pixel when `halfSize` is set. Writes at most `capacity` bytes; returns the
// class: kBitmapClassCompressed with *size bytes written, or kBitmapClassUncompressed when the
// runs do not fit (nothing usable is written then).
BYTE CompressGlyphClass2(const BYTE* bits, LONG width, LONG height, LONG stride, BOOL halfSize, BYTE* out,
                         DWORD capacity, DWORD* size);

// Sends the bitmap character of the glyph (its GLYPHBITS from the glyph position, else from
// FONTOBJ_cGetGlyphs). The caller has sent ESC*c<code>E. 0 when the glyph has no image (a blank)
// or memory runs out.
int DownloadBitmapGlyph(RenderDevice* device, FONTOBJ* font, const GLYPHPOS* glyph);

// Sends the outline character of a character or glyph index: the glyph index from the font's
// character map (or the string's glyph index), replaced by its vertical form in a '@' face, then
// SendTrueTypeGlyph. The caller has sent ESC*c<code>E. 0 when the glyph has no outline (a blank),
// its data do not hold together or it cannot be sent.
int DownloadOutlineGlyph(RenderDevice* device, FONTOBJ* font, DownloadedFont* record, WORD code, WCHAR character,
                         BOOL glyphIndexText, HGLYPH glyphHandle);

// Sends glyph `index` of the record's font as an outline character, and its components (each
// under code 65535, ESC*c65535E first) when it is a composite. Composites are followed to a
// bounded depth and a composite that refers to itself is refused; a glyph is refused before
// anything of it is sent. 1 when sent, 0 otherwise.
int SendTrueTypeGlyph(RenderDevice* device, DownloadedFont* record, DWORD index, WORD code);

// Sends one outline character: ESC(s<n>W with the descriptor, the data size, the glyph index, the
// glyph data, a reserved byte and the checksum; ESC*c65535E first for a component. 0 when the
// data do not fit one character block.
int SendOutlineCharacter(RenderDevice* device, const BYTE* data, DWORD size, WORD index, WORD code);
