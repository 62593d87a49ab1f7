// The vector blit workers: blits on the device surface become HP-GL/2 rectangle and region fills
// or PCL raster images (image_raster.h); what the printer cannot express goes back to the engine
// or to the raster stretch workers.
#pragma once

#include <windows.h>
#include <winddi.h>

// The vector branch of the BitBlt worker; `clip` is the scaled clip.
BOOL VectorBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                  RECTL* destinationRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                  POINTL* brushOrigin, ROP4 rop4);
// The vector workers of the CopyBits, StretchBlt and StretchBltROP entries, with the scaled and the
// caller's unscaled clip.
BOOL VectorCopyBits(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* scaledClip, CLIPOBJ* callerClip,
                    XLATEOBJ* xlate, RECTL* destinationRect, POINTL* sourcePoint);
BOOL VectorStretchBlt(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* scaledClip,
                      CLIPOBJ* callerClip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                      RECTL* destinationRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode);
// The vector workers' shared steps.
BOOL VectorBltWithBrush(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                        RECTL* destinationRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                        POINTL* brushOrigin, ROP4 rop4);
BOOL VectorBltImage(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destinationRect,
                    POINTL* sourcePoint, DWORD rop, LONG imageMode, LONG fillHeight, LONG fillWidth);
BOOL VectorBltImageRop(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destinationRect,
                       POINTL* sourcePoint, BRUSHOBJ* brush, POINTL* brushOrigin, DWORD rop4, LONG imageMode,
                       LONG fillHeight, LONG fillWidth);
BOOL VectorStretchBltROP(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* scaledClip,
                         CLIPOBJ* callerClip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment,
                         POINTL* halftoneOrigin, RECTL* destinationRect, RECTL* sourceRect, POINTL* maskPoint,
                         ULONG mode, BRUSHOBJ* brush, DWORD rop4);
