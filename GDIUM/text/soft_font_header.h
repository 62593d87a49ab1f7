// The font header of a downloaded soft font (ESC)s<n>W after ESC*c<id>D): a bitmap font for the
// glyph images GDI renders at the string's size (header format 20, or 16 for double-byte fonts),
// or a scalable TrueType font whose glyphs are the outlines of the font file (format 15, or 16 for
// double-byte fonts) with the global TrueType data the printer scales them with. Multi-byte
// fields are big-endian; fields not named here are 0.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "text/soft_font_truetype.h"

struct RenderDevice;
struct DownloadedFont;

// Header formats and font types.
constexpr BYTE kHeaderFormatBitmap = 20;
constexpr BYTE kHeaderFormatOutline = 15;
constexpr BYTE kHeaderFormatDoubleByte = 16;
constexpr BYTE kFontTypeSingleByte = 2;  // 256 codes
constexpr BYTE kFontTypeDoubleByte = 3;

// Sizes: the format 20 descriptor is the whole header; formats 15 and 16 have a 72-byte
// descriptor followed by segments, a reserved byte and a checksum.
constexpr DWORD kBitmapHeaderSize = 68;
constexpr DWORD kOutlineDescriptorSize = 72;
constexpr DWORD kDoubleByteBitmapHeaderSize = 90;
constexpr DWORD kOutlineHeaderSize15 = 94;   // plus the global TrueType data
constexpr DWORD kOutlineHeaderSize16 = 100;  // plus the global TrueType data
constexpr DWORD kChecksumFrom = 64;          // the checksum covers bytes 64 to the end

// Field offsets of the descriptor.
constexpr DWORD kHdrDescriptorSize = 0;
constexpr DWORD kHdrFormat = 2;
constexpr DWORD kHdrFontType = 3;
constexpr DWORD kHdrOrientation = 12;
constexpr DWORD kHdrSpacing = 13;
constexpr DWORD kHdrSymbolSet = 14;
constexpr DWORD kHdrPitch = 16;
constexpr DWORD kHdrHeight = 18;
constexpr DWORD kHdrTypefaceLsb = 25;
constexpr DWORD kHdrTypefaceMsb = 26;
constexpr DWORD kHdrSerifStyle = 27;
constexpr DWORD kHdrFirstCode = 36;
constexpr DWORD kHdrLastCode = 38;
constexpr DWORD kHdrHeightExtended = 41;
constexpr DWORD kHdrFontName = 48;
constexpr DWORD kHdrFontNameSize = 16;
constexpr DWORD kHdrXResolution = 64;         // format 20
constexpr DWORD kHdrYResolution = 66;         // format 20
constexpr DWORD kHdrScaleFactor = 64;         // outlines
constexpr DWORD kHdrUnderlinePosition = 66;   // outlines
constexpr DWORD kHdrUnderlineThickness = 68;  // outlines
constexpr DWORD kHdrScalingTechnology = 70;
constexpr DWORD kHdrVariety = 71;

constexpr BYTE kSpacingProportional = 1;
constexpr BYTE kSerifDoubleByte = 0x80;
constexpr BYTE kScalingTrueType = 1;
constexpr BYTE kScalingBitmap = 254;
constexpr WORD kNullSegment = 0xFFFF;

// What a header is made of.
struct SoftFontHeaderValues {
  BOOL outline;          // scalable TrueType font, else bitmap glyphs
  BOOL doubleByte;       // double-byte codes (format 16)
  WORD symbolSet;        // PCL symbol-set value of the string
  LONG resolution;       // dots per inch of the glyph bitmaps
  ULONG charInc;         // the string's fixed character increment, 0 for none
  LONG fontHeight;       // em height in points, 24.8 fixed point
  WORD softFontId;       // the font's PCL id, also its typeface number
  CHAR fontName[kHdrFontNameSize];  // face name in the ANSI code page, not NUL-terminated
  LONG unitsPerEm;       // outlines: IFIMETRICS fwdUnitsPerEm
  LONG underscorePosition;  // outlines: fwdUnderscorePosition
  LONG underscoreSize;      // outlines: fwdUnderscoreSize
};

// The resolution of bitmap glyphs and soft-font resolutions: the job's, but 600 at 1200 dpi when
// the resolution row asks for glyphs at half size.
LONG SoftFontResolution(const RenderDevice* device);
// TRUE at 1200 dpi with glyphs built at 600 dpi (every second row and pixel), for soft fonts and
// for text printed as bitmaps alike; never when the job's resolution row is unknown (-1).
BOOL SoftFontHalfSizeGlyphs(const RenderDevice* device);

// Fills the descriptor of the header: 68 bytes of format 20, or the first 72 bytes of formats 15
// and 16 (the 90-byte double-byte bitmap header in whole, with its checksum). `descriptor` holds
// kDoubleByteBitmapHeaderSize bytes.
void FillSoftFontDescriptor(const SoftFontHeaderValues& values, BYTE* descriptor);

// The whole header as it is sent after ESC)s<n>W: the descriptor, for outlines the "CE" and "GT"
// segments (global TrueType data of `font`), the null segment, a reserved byte and the checksum.
// A global-memory block the caller frees; NULL when the global data cannot be built or do not fit
// the segment size of the format.
BYTE* BuildSoftFontHeader(const SoftFontHeaderValues& values, const TrueTypeFontView* font, DWORD* size);

// Sends the header of the record's font: ESC)s<n>W and the header bytes. For a '@' double-byte
// outline face its vertical table is built first. 1 on success, 0 when the header cannot be
// built (nothing is sent then).
int DownloadSoftFontHeader(RenderDevice* device, FONTOBJ* font, STROBJ* string, DownloadedFont* record,
                           WORD symbolSet, BOOL doubleByte);
