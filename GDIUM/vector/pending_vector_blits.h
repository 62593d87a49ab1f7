// STAND-INS for the vector blit writers (HP-GL/2 fills and PCL raster images of blits on the
// device surface), which are written with the rest of the vector drawing. Each one here refuses
// the blit (FALSE), the neutral answer: GDI then has the engine draw it.
//
// When the real writers are written, delete these stand-ins from pending_vector_blits.cpp and
// declare the writers in the header of their own code instead; the callers keep their calls.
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
BOOL VectorStretchBltROP(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* scaledClip,
                         CLIPOBJ* callerClip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment,
                         POINTL* halftoneOrigin, RECTL* destinationRect, RECTL* sourceRect, POINTL* maskPoint,
                         ULONG mode, BRUSHOBJ* brush, DWORD rop4);
