// STAND-INS of the vector blit writers (see pending_vector_blits.h): every blit is refused.
#include "vector/pending_vector_blits.h"

// Answers the vector blit calls with FALSE at once: no argument is read, nothing is written to the
// output and no state changes, so a caller can go on to another way of drawing as if it had not
// asked.
BOOL VectorBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*,
                  ROP4) {
  return FALSE;
}

BOOL VectorCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return FALSE; }

BOOL VectorStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                      RECTL*, POINTL*, ULONG) {
  return FALSE;
}

BOOL VectorStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                         RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD) {
  return FALSE;
}
