// Realised brushes and the dithered answer to GDI's colour questions.
//
// A RenderBrush is what DrvRealizeBrush makes of a GDI brush: its pattern magnified by the device
// mode's pattern size and converted to at most 24 bits a pixel, the colour table of its
// translation, one-bit dither bits of its colour from the device's dither matrix, and its mask
// magnified like the pattern. GDI owns the records it asked for (BRUSHOBJ_pvAllocRbrush); the
// renderer's own solid-colour brush is one global block kept in the render device.
//
// Layout: the 80-byte header below, then the pattern bits (patternStride x patternHeight bytes),
// 8 spare bytes, the palette (paletteCount u32 entries), the dither bits and the mask bits; the
// last three are found by their offsets from the start of the record.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;

struct RenderBrush {
  BRUSHOBJ* brushObject;  // the BRUSHOBJ the record belongs to; NULL for the renderer's own brush
  SURFOBJ* target;        // the surface the brush paints on
  SURFOBJ* pattern;       // the pattern surface, NULL for a solid colour
  SURFOBJ* mask;          // the mask surface, or NULL
  ULONG hatch;            // as GDI passed it: a hatch style 0..5, or RB_DITHERCOLOR | 0x00BBGGRR
  LONG brushId;           // serial number of a pattern brush of a known device, else 0
  ULONG patternStride;    // bytes per row of the magnified pattern, DWORD-aligned
  LONG patternWidth;      // magnified pixels
  LONG patternHeight;
  LONG patternFormat;     // BMF_1BPP, BMF_4BPP, BMF_8BPP or BMF_24BPP (16 and 32 bits are stored as 24)
  ULONG patternFlags;     // the source's bitmap flags with BMF_TOPDOWN
  ULONG maskStride;       // bytes per row of the magnified mask, DWORD-aligned
  ULONG paletteCount;     // entries of the translation's table, 0 without one
  ULONG paletteOffset;    // byte offsets from the start of the record
  ULONG ditherOffset;
  ULONG maskOffset;
};

constexpr ULONG kRenderBrushHeaderBytes = 80;  // the pattern bits follow the header
constexpr ULONG kRenderBrushSpareBytes = 8;    // between the pattern bits and the palette

static_assert(sizeof(RenderBrush) == kRenderBrushHeaderBytes);
static_assert(offsetof(RenderBrush, target) == 8);
static_assert(offsetof(RenderBrush, pattern) == 16);
static_assert(offsetof(RenderBrush, mask) == 24);
static_assert(offsetof(RenderBrush, hatch) == 32);
static_assert(offsetof(RenderBrush, brushId) == 36);
static_assert(offsetof(RenderBrush, patternStride) == 40);
static_assert(offsetof(RenderBrush, patternWidth) == 44);
static_assert(offsetof(RenderBrush, patternHeight) == 48);
static_assert(offsetof(RenderBrush, patternFormat) == 52);
static_assert(offsetof(RenderBrush, patternFlags) == 56);
static_assert(offsetof(RenderBrush, maskStride) == 60);
static_assert(offsetof(RenderBrush, paletteCount) == 64);
static_assert(offsetof(RenderBrush, paletteOffset) == 68);
static_assert(offsetof(RenderBrush, ditherOffset) == 72);
static_assert(offsetof(RenderBrush, maskOffset) == 76);

// Hatch values below this are hatch styles (HS_HORIZONTAL .. HS_DIAGCROSS), never magnified.
constexpr ULONG kHatchStyleCount = 6;
// JobInfoWatermarkFlags bit 0: pattern brushes keep their size.
constexpr WORD kJobInfoNoPatternMagnify = 0x1;
// Brush serial numbers run from 256; at 0x80000000 they start again.
constexpr DWORD kBrushSerialFirst = 256;
constexpr DWORD kBrushSerialWrap = 0x80000000;

// The pattern bits of a record.
inline BYTE* RenderBrushPatternBits(RenderBrush* brush) {
  return reinterpret_cast<BYTE*>(brush) + kRenderBrushHeaderBytes;
}

// Realises a brush for `target`. With a BRUSHOBJ the record comes from BRUSHOBJ_pvAllocRbrush and
// is stored in it; without one it replaces the device's own solid brush (target's device) in a
// global block. The render device is known when the target is its own surface, or, without a
// BRUSHOBJ, from the target; an unknown device gives no dither bits, id 0 and no magnification.
// Returns the record, or NULL when memory runs out, the pattern's format is not 1, 4, 8, 16, 24 or
// 32 bits per pixel, or a pattern or mask is not a well-formed bitmap.
RenderBrush* RealizeBrush(BRUSHOBJ* brushObject, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                          XLATEOBJ* xlate, ULONG hatch);

// The DrvDitherColor answer: in raster mode the pattern of `rgb` (red in the low byte) from the
// dither matrix, ditherHeight rows of one bit a cell, most significant bit first; rows of
// DWORD-aligned ditherWidth bits for DM_MONOCHROME and of 24 x ditherWidth bits otherwise (the
// device's dither format is 24-bit; the cells take one bit each all the same), the rest zero.
// DCR_DRIVER then; DCR_SOLID in vector mode, for an invalid device or without a matrix.
ULONG DitherColorPattern(RenderDevice* device, ULONG mode, ULONG rgb, ULONG* pattern);
