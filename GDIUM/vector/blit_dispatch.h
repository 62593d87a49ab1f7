// The BitBlt worker: a blit on the device surface goes to the vector blit writer under the scaled
// clip; every other blit goes to the engine.
#pragma once

#include <windows.h>
#include <winddi.h>

// DrvBitBlt's worker, also used by the paint and bitmap-text writers. On the device surface, a blit
// of which nothing is visible is TRUE when a print-position shift is in force (the shift moved it off
// the page on purpose) and FALSE otherwise.
BOOL DoBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
              RECTL* destinationRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
              ROP4 rop4);
