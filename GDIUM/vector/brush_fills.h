// Brushes of vector drawing and the region fills the blit writers use: a solid brush becomes the
// two HP-GL/2 pens (0 white, 1 the colour) and solid fill; a pattern brush becomes the PCL user
// pattern 256, downloaded once while the same brush returns, filled as HP-GL/2 fill type 22.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;
struct RenderBrush;

// The user pattern id of brush patterns, and the largest pattern (width x height x 3) a fill
// takes.
constexpr DWORD kBrushPatternId = 256;
constexpr ULONG64 kBrushPatternLimit = 32755;
// The PCL graphics palette of paths and fills.
constexpr LONG kGraphicsPalette = 5;
// Clip rectangles enumerated at a time.
constexpr ULONG kClipBatch = 50;

// What the common entry checks of a drawing worker decided.
enum class DrawingEntry { kRefuse, kSkip, kDraw };
// The device of the surface is valid and no write failed (kDraw); output suppressed (kSkip); a
// bad device or a failed job (kRefuse). *device is the surface's device.
DrawingEntry CheckDrawingEntry(SURFOBJ* surface, RenderDevice** device);

// The realised brush: the brush's own realisation, or for a pattern brush that has none yet the
// engine's (which realises it); NULL for a solid brush or none.
RenderBrush* RealizedBrushOf(BRUSHOBJ* brush);
// The brush's solid colour (0x00BBGGRR): its own colour, or the colour of a realised dither.
DWORD SolidColorOf(const BRUSHOBJ* brush, const RenderBrush* realized);
// The realised brush has a pattern to download.
BOOL BrushHasPattern(const RenderBrush* realized);
// The pattern is larger than a fill takes.
BOOL BrushPatternTooLarge(const RenderBrush* realized);
// The raster operation of a mix's foreground with the black-overprint rule.
DWORD ForegroundRopWithOverprint(const RenderDevice* device, MIX mix, const BRUSHOBJ* brush,
                                 const RenderBrush* realized);
// The pairs (background << 8 | foreground) drawn in transparency mode.
BOOL IsTransparentRopPair(DWORD pair);

// Calls fn(rect) for each rectangle of the clip, enumerated in any direction, kClipBatch at a
// time. Returns FALSE as soon as fn does.
template <class Fn>
BOOL ForEachClipRect(CLIPOBJ* clip, Fn fn) {
  struct {
    ULONG c;
    RECTL arcl[kClipBatch];
  } batch;
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
  BOOL more = TRUE;
  while (more) {
    batch.c = 0;
    more = CLIPOBJ_bEnum(clip, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    const ULONG count = batch.c < kClipBatch ? batch.c : kClipBatch;
    for (ULONG i = 0; i < count; ++i)
      if (!fn(batch.arcl[i])) return FALSE;
  }
  return TRUE;
}

// Pen 0 white and pen 1 the colour, and with selectForeground the PCL foreground colour too.
int SetTwoColorPens(RenderDevice* device, DWORD color, BOOL selectForeground);
int SelectSolidFill(RenderDevice* device, DWORD color, BOOL selectForeground);
// Makes the brush's pattern user pattern 256 with its two colours in pens 0 and 1 (see the
// code for the rules). 1, or 0 when the work buffer cannot be allocated.
int DownloadBrushPattern(RenderDevice* device, RenderBrush* brush, BOOL useMask, BOOL transparent);
// The two first different colours of the pattern, larger first (1); or the only colour and -1
// (0).
int FindTwoBrushColors(const RenderBrush* brush, DWORD colors[2]);
DWORD LeastCommonMultiple(DWORD a, DWORD b);

// Fills of blit regions (each reads the device from the surface; TRUE or FALSE).
BOOL FillClipRegionPath(SURFOBJ* surface, RECTL* target, PATHOBJ* clipPath, CLIPOBJ* rectClip, BRUSHOBJ* brush,
                        POINTL* brushOrigin, MIX mix);
BOOL FillClipRects(SURFOBJ* surface, RECTL* target, CLIPOBJ* complexClip, CLIPOBJ* rectClip, BRUSHOBJ* brush,
                   POINTL* brushOrigin, MIX mix);
BOOL FillRectRelativeRotated(SURFOBJ* surface, const RECTL* rect, BOOL transparent);
BOOL FillRectAtPoint(SURFOBJ* surface, const POINTL* point, LONG height, LONG width);
BOOL FillRectScaled(SURFOBJ* surface, const RECTL* rect);
