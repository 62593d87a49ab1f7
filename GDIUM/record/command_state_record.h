// The record of the command state (see output/command_state.h for what it caches and when it is
// reset): a fixed-size part of the RenderDevice, with the values under which a cache counts as
// not sent.
#pragma once

#include <windows.h>

struct DownloadedFont;  // a soft font in the printer (text download)
struct RenderBrush;     // a realised brush (halftoning)

constexpr int kPaletteRows = 8;        // PCL palettes kept in the pen-colour cache
constexpr int kPaletteEntries = 256;   // pens or indexes per palette
constexpr DWORD kColorInvalid = 0xFFFFFFFF;  // cache entry: nothing sent

// Reset values that mark a cache as "nothing sent".
constexpr DWORD kLineJoinNone = 8192;
constexpr DWORD kLineCapNone = 512;
constexpr DWORD kHatchNone = 6;        // patternHatchStyle of a brush that is not a hatch
constexpr DWORD kPatternIdNone = 0xFFFFFF;
constexpr BYTE kPclOrientationNone = 255;

// Kinds of the last PW sent (penWidthKind).
constexpr BYTE kPenWidthNone = 0;
constexpr BYTE kPenWidthGeometric = 1;
constexpr BYTE kPenWidthCosmetic = 2;

// pathFlags bits owned by the path writer.
constexpr DWORD kPathPolygonMode = 0x2;   // the path is collected in polygon mode
constexpr DWORD kPathFirstBezier = 0x4;   // next Bezier point opens its BZ run (no comma)
constexpr DWORD kPathOpenPe = 0x8;        // a PE must be opened before the next relative point
constexpr DWORD kPathPeIsOpen = 0x10;     // a PE is open and must be closed before BZ

constexpr DWORD kCommandStateSize = 8520;

struct CommandState {
  // --- HP-GL/2 and PCL caches, in the order the encoders keep them ---
  DWORD outputLanguage;        // 1 while the output is in HP-GL/2 context, 0 in PCL
  DWORD mergeControl;          // last MC1,<rop>
  DWORD lineJoin;              // last LA line-join code, kLineJoinNone
  DWORD lineCap;               // last LA line-end code, kLineCapNone
  DWORD penWidth;              // bit pattern of the last PW: float (geometric) or pixels (cosmetic)
  FLOAT miterLimit;            // last LA miter limit
  SHORT lineType;              // last LT pattern number, 0 solid
  DWORD lineTypeLength;        // last LT pattern length, 24.8 fixed point
  WORD lineTypeMode;           // last LT mode
  POINTL penPosition;          // last point moved to, device pixels before shifts and scaling
  DWORD inputWindowSet;        // 1 while an IW narrower than the page may be in force
  LONG patternSelect;          // last ESC*v#T
  LONG sourceTransparency;     // last ESC*v#N, 0 opaque
  LONG patternTransparency;    // last ESC*v#O, 0 opaque
  FLOAT transformScratch[6];   // engine transform of the current drawing call
  LONG rasterHeight;           // last ESC*r#T
  LONG rasterWidth;            // last ESC*r#S
  LONG destinationHeight;      // last ESC*t#V, tenths of a decipoint
  LONG destinationWidth;       // last ESC*t#H, tenths of a decipoint
  LONG scaleX, scaleY;         // last SC user-unit counts
  LONG screenType, screenValue;  // last SV
  LONG fillType, fillParam1, fillParam2;  // last FT
  DWORD patternBrushId;        // brush whose pattern was downloaded last
  DWORD patternHatchStyle;     // its hatch style, kHatchNone
  DWORD patternForeColor, patternBackColor;
  LONG printDirection;         // last ESC&a#P
  LONG rotation;               // last RO
  DWORD penColors[kPaletteRows][kPaletteEntries];  // 0x00BBGGRR per palette and pen, or invalid
  DWORD foregroundColor;       // colour of index 1 when ESC*v1S was last sent
  DWORD imageConfig;           // descriptor of the last ESC*v6W
  DWORD imageEncoding;         // pixel encoding of the last ESC*v6W
  LONG currentPalette;         // palette selected with ESC&p#S, -1 none
  DWORD pathFlags;             // kPath* bits; other bits belong to the text writer
  DWORD patternId;             // last ESC*c#G, kPatternIdNone
  LONG fontId;                 // last ESC*c#D, -1 none
  BYTE penWidthKind;           // kPenWidth*

  // --- First-sheet page set-up (reset with the caches so that the next set-up sends them) ---
  BYTE pclOrientation;         // ESC&l#O code of the page last set up, kPclOrientationNone
  SHORT lastPageOrientation;   // dmOrientation of the page last set up for duplex
  DWORD pclPaperSource;        // last ESC&l#H
  DWORD pageParity;            // 1 while the page being set up is a back side
  LONG furtherPageWords[2];    // further-page set-up state, -1 and 255 after the reset

  DWORD spoolerJobId;          // job id kept by StartDoc, 0 after the reset

  // --- Text transform of the current string (reset to 10 points and the unit matrix) ---
  LONG textEmHeight;           // 24.8 fixed point
  FLOAT textMatrix[4];         // eM11, eM12, eM21, eM22

  DownloadedFont* downloadedFonts;  // soft fonts in the printer, in creation order
  RenderBrush* brushBlock;          // brush block of the pattern cache

  BYTE reserved[88];           // room for the rest of the text caches
};

static_assert(sizeof(CommandState) == kCommandStateSize);
static_assert(offsetof(CommandState, mergeControl) == 4);
static_assert(offsetof(CommandState, penWidth) == 16);
static_assert(offsetof(CommandState, miterLimit) == 20);
static_assert(offsetof(CommandState, lineType) == 24);
static_assert(offsetof(CommandState, lineTypeLength) == 28);
static_assert(offsetof(CommandState, lineTypeMode) == 32);
static_assert(offsetof(CommandState, penPosition) == 36);
static_assert(offsetof(CommandState, inputWindowSet) == 44);
static_assert(offsetof(CommandState, transformScratch) == 60);
static_assert(offsetof(CommandState, rasterHeight) == 84);
static_assert(offsetof(CommandState, scaleX) == 100);
static_assert(offsetof(CommandState, fillType) == 116);
static_assert(offsetof(CommandState, patternBrushId) == 128);
static_assert(offsetof(CommandState, printDirection) == 144);
static_assert(offsetof(CommandState, rotation) == 148);
static_assert(offsetof(CommandState, penColors) == 152);
static_assert(offsetof(CommandState, foregroundColor) == 8344);
static_assert(offsetof(CommandState, currentPalette) == 8356);
static_assert(offsetof(CommandState, pathFlags) == 8360);
static_assert(offsetof(CommandState, patternId) == 8364);
static_assert(offsetof(CommandState, fontId) == 8368);
static_assert(offsetof(CommandState, penWidthKind) == 8372);
static_assert(offsetof(CommandState, pclOrientation) == 8373);
static_assert(offsetof(CommandState, lastPageOrientation) == 8374);
static_assert(offsetof(CommandState, pclPaperSource) == 8376);
static_assert(offsetof(CommandState, furtherPageWords) == 8384);
static_assert(offsetof(CommandState, spoolerJobId) == 8392);
static_assert(offsetof(CommandState, textEmHeight) == 8396);
static_assert(offsetof(CommandState, textMatrix) == 8400);
static_assert(offsetof(CommandState, downloadedFonts) == 8416);
static_assert(offsetof(CommandState, brushBlock) == 8424);
static_assert(offsetof(CommandState, reserved) == 8432);
