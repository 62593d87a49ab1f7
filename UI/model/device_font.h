// The resident fonts of the printer as its data file (the resource-only font library KELV_F00 or
// TRAX_F00, installed as the driver's data file) describes them. The font directory is resource
// type 272 id 1 (and the alternate directory type 373 id 2):
//
//   offset 0       u32  number of entries n
//   offset 4       u32  number of bytes that follow (the resource's size minus 8)
//   offset 8       n DeviceFontEntry records of 72 bytes
//   then           the entries' names as NUL-terminated UTF-16 texts, and any width tables
//
// In the file, the name and width-table fields hold byte offsets counted from the first entry,
// and the substitution and metrics fields hold 0; a loaded copy of the table holds pointers into
// itself there. Both libraries read the same records, so the layout is pinned below.
#pragma once

#include <windows.h>

#include "model/model_record.h"

// Resource types and ids of the font data file.
#define FONT_DIRECTORY_TYPE          272
#define FONT_DIRECTORY_ID            1
#define ALT_FONT_DIRECTORY_TYPE      373
#define ALT_FONT_DIRECTORY_ID        2
#define FONT_METRICS_TYPE            258

// Bytes of the directory header before the first entry.
#define FONT_DIRECTORY_HEADER_BYTES  8

// DeviceFontEntry.flags bits read by the user interface.
#define DEVICE_FONT_PROPORTIONAL     0x00000080
#define DEVICE_FONT_WIDTH_POSITIONED 0x00000100
#define DEVICE_FONT_FIXED_SIZE       0x00000200
#define DEVICE_FONT_LISTED           0x00000800  // in the printer-font list and the substitutions
#define DEVICE_FONT_LOOK_ALIKE       0x00004000  // looks like a Windows TrueType font
// DeviceFontEntry.flags bits read by the renderer's text output: stroke weights, and the
// substitution of TrueType faces.
#define DEVICE_FONT_LIGHT            0x00000010
#define DEVICE_FONT_DEMI_BOLD        0x00000020
#define DEVICE_FONT_BLACK            0x00000040
#define DEVICE_FONT_BOLD             0x00000400
#define DEVICE_FONT_EXTRA_BOLD       0x00001000
#define DEVICE_FONT_SEMI_BOLD        0x00002000
#define DEVICE_FONT_NO_SUBSTITUTION  0x00010000  // never prints a TrueType face
#define DEVICE_FONT_DOUBLE_BYTE_ONLY 0x00020000  // a double-byte substitute without single-byte codes 33..255

// DeviceFontEntry.style bits read by the renderer's text output.
#define DEVICE_FONT_STYLE_PASS_THROUGH         0x00000001  // the characters are sent as they are
#define DEVICE_FONT_STYLE_FIXED_HEIGHT         0x00000010
#define DEVICE_FONT_STYLE_10_PITCH             0x00000020  // fixed size: 10 pitch, 12 points
#define DEVICE_FONT_STYLE_16_PITCH             0x00000040  // fixed size: 16.67 pitch, 8.5 points
#define DEVICE_FONT_STYLE_FRAMED               0x00000080  // pass-through characters framed as counted data
#define DEVICE_FONT_STYLE_ITALIC               0x00000200
#define DEVICE_FONT_STYLE_OVERSTRIKE_SIMULATED 0x00001000  // emboldened by overstrike when bold is simulated
#define DEVICE_FONT_STYLE_OVERSTRIKE_ALWAYS    0x00002000  // always emboldened by overstrike
#define DEVICE_FONT_STYLE_CONDENSED            0x00004000
#define DEVICE_FONT_STYLE_CONDENSED_ITALIC     0x00008000
#define DEVICE_FONT_STYLE_DOUBLE_BYTE_SLANT    0x00040000  // a double-byte font that can be slanted
#define DEVICE_FONT_STYLE_DOUBLE_BYTE_BOLD     0x00080000  // a double-byte font that can be bold

// One record of a width table, sorted by code.
typedef struct DeviceFontWidth {
  WORD code;
  SHORT advance;
  SHORT second;
} DeviceFontWidth;

static_assert(sizeof(DeviceFontWidth) == 6, "DeviceFontWidth is 6 bytes");

typedef struct DeviceFontEntry {
  LPCWSTR name;                         // +0  (file: offset of the name)
  WORD glyphSetId;                      // +8  glyph-set resource id (6, 7, 9, 10) or 0
  WORD glyphSetSubId;                   // +10 12, 13, 14; 15 the Korean set with id 7
  WORD metricsId;                       // +12 id of the font's type-258 resource
  WORD codePage;                        // +14 932, 936, 949, 950: double-byte text
  DWORD vertical;                       // +16 1: vertical writing
  DWORD flags;                          // +20 DEVICE_FONT_* and weight bits
  const SubstTableEntry* substitution;  // +24 the model's substitution row of this font, or NULL
  const void* metrics;                  // +32 the renderer's copy of the font's metrics
  const DeviceFontWidth* widthTable;    // +40 (file: offset), NULL when widthCount is 0
  DWORD widthCount;                     // +48
  DWORD style;                          // +52 pass-through, scaling, italic and bold bits
  DWORD relatedIndex;                   // +56 related entry of a vertical face, 0 none
  DWORD typeface;                       // +60 PCL typeface number
  CHAR symbolSet[8];                    // +64 PCL symbol set, NUL-padded ("19U")
} DeviceFontEntry;

static_assert(sizeof(DeviceFontEntry) == 72, "DeviceFontEntry is 72 bytes");
static_assert(offsetof(DeviceFontEntry, glyphSetId) == 8, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, glyphSetSubId) == 10, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, metricsId) == 12, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, codePage) == 14, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, vertical) == 16, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, flags) == 20, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, substitution) == 24, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, metrics) == 32, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, widthTable) == 40, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, widthCount) == 48, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, style) == 52, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, relatedIndex) == 56, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, typeface) == 60, "DeviceFontEntry layout");
static_assert(offsetof(DeviceFontEntry, symbolSet) == 64, "DeviceFontEntry layout");

// The font directory of the printer-interface library: one zero-initialised global-memory block
// with the number of fonts and the table, a block of its own holding the entries and their names.
typedef struct FontDirectory {
  DWORD count;
  DeviceFontEntry* entries;
} FontDirectory;
