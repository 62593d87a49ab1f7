// The watermark of a printed page: the record from which the document events draw the job's
// watermark on each page. The document events allocate it zero-filled and have it filled either
// from the watermark's entry in the per-machine settings file (ReadWatermarkEntry) or, when that
// entry is gone, from the copy the device mode carries (WatermarkFromDevmode).
#pragma once

#include <windows.h>

// Ranges the readers bring every stored value into.
constexpr LONG kWatermarkMinPointSize = 1;
constexpr LONG kWatermarkMaxPointSize = 600;
constexpr LONG kWatermarkMaxAngle = 180;        // degrees, either way
constexpr LONG kWatermarkMaxOffset = 1000;      // x and y, either way
constexpr DWORD kWatermarkMaxColor = 0xFFFFFF;  // 0x00BBGGRR

constexpr int kWatermarkFaceCch = 64;
constexpr int kWatermarkTextCch = 64;
constexpr int kWatermarkIdCch = 20;  // "W%07lu" and its end, with room to spare

// Base positions of the text on the page.
enum WatermarkPosition : SHORT {
  kWatermarkTopLeft = 0,
  kWatermarkTopCentre = 1,
  kWatermarkTopRight = 2,
  kWatermarkCentre = 3,
  kWatermarkBottomLeft = 4,
  kWatermarkBottomCentre = 5,
  kWatermarkBottomRight = 6,
  kWatermarkTiled = 7,
};

// Frames drawn around the text.
enum WatermarkFrameStyle : SHORT {
  kWatermarkNoFrame = 0,
  kWatermarkCircle = 1,
  kWatermarkRectangle = 2,
  kWatermarkDoubleRectangle = 3,
};

// Automatic-text flags: bits 0-3 replace the text by generated texts when the page is printed;
// kWatermarkDefaultAuto marks the default automatic-text watermark of the list.
constexpr SHORT kWatermarkAutoUserName = 0x1;
constexpr SHORT kWatermarkAutoDocumentName = 0x2;
constexpr SHORT kWatermarkAutoDate = 0x4;
constexpr SHORT kWatermarkAutoTime = 0x8;
constexpr SHORT kWatermarkAutoTextMask = 0xF;
constexpr SHORT kWatermarkDefaultAuto = 0x1000;

struct PageWatermarkRecord {
  WORD pointSize;                   // text size in points, 1..600
  SHORT angle;                      // degrees, -180..180
  DWORD color;                      // 0x00BBGGRR
  LONG xOffset;                     // shift from the base position, -1000..1000
  LONG yOffset;
  WCHAR faceName[kWatermarkFaceCch];  // font face name, zero-terminated
  WCHAR text[kWatermarkTextCch];      // watermark text, zero-terminated
  WCHAR id[kWatermarkIdCch];          // entry id, "W%07lu"
  LONG weight;                      // font weight (LOGFONT lfWeight)
  BYTE italic;                      // non-zero: italic
  BYTE charSet;                     // font character set (LOGFONT lfCharSet)
  LONG reservedValue;               // field 13 of the stored entry; not used when drawing
  SHORT position;                   // WatermarkPosition
  SHORT frameStyle;                 // WatermarkFrameStyle
  SHORT autoText;                   // automatic-text flags
};

static_assert(sizeof(PageWatermarkRecord) == 332);
static_assert(offsetof(PageWatermarkRecord, angle) == 2);
static_assert(offsetof(PageWatermarkRecord, color) == 4);
static_assert(offsetof(PageWatermarkRecord, xOffset) == 8);
static_assert(offsetof(PageWatermarkRecord, yOffset) == 12);
static_assert(offsetof(PageWatermarkRecord, faceName) == 16);
static_assert(offsetof(PageWatermarkRecord, text) == 144);
static_assert(offsetof(PageWatermarkRecord, id) == 272);
static_assert(offsetof(PageWatermarkRecord, weight) == 312);
static_assert(offsetof(PageWatermarkRecord, italic) == 316);
static_assert(offsetof(PageWatermarkRecord, charSet) == 317);
static_assert(offsetof(PageWatermarkRecord, reservedValue) == 320);
static_assert(offsetof(PageWatermarkRecord, position) == 324);
static_assert(offsetof(PageWatermarkRecord, frameStyle) == 326);
static_assert(offsetof(PageWatermarkRecord, autoText) == 328);
