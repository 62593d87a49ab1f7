// EngStretchBlt and EngStretchBltROP: a source rectangle drawn into a destination rectangle of
// another size, mirrored where one of them is inverted, in GDI's stretch modes. Where pixels merge
// (shrinking), BLACKONWHITE ANDs them, WHITEONBLACK ORs them, COLORONCOLOR keeps the one under the
// destination pixel's centre and HALFTONE averages them (on 24- and 32-bit destinations; a
// palette destination has no colours between its entries, so it keeps the centre pixel as well).
// Enlarging repeats pixels in every mode. The engine applies no colour adjustment.
#include "engine/blit.h"

namespace {

BOOL Stretch(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
             POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
             BRUSHOBJ* pbo, ULONG rop4) {
  if (!psoDest || !prclDest || !prclSrc || iMode < BLACKONWHITE || iMode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::engine::BlitRequest rq;
  rq.destination = psoDest;
  rq.source = psoSrc;
  rq.mask = psoMask;
  rq.clip = pco;
  rq.xlate = pxlo;
  rq.brush = pbo;
  rq.destinationRect = *prclDest;
  rq.sourceRect = *prclSrc;
  if (pptlMask) rq.maskOrigin = *pptlMask;
  if (pptlHTOrg) rq.brushOrigin = *pptlHTOrg;
  rq.rop4 = rop4 & 0xFFFF;
  rq.mode = iMode;
  return platform::engine::RunBlit(rq) ? TRUE : FALSE;
}

}  // namespace

extern "C" BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                       RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  (void)pca;
  if (!psoSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With a mask the source is drawn where the mask is set and the destination kept elsewhere.
  return Stretch(psoDest, psoSrc, psoMask, pco, pxlo, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, nullptr,
                 psoMask ? 0xAACC : 0xCCCC);
}

extern "C" BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                          XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                          RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                                          BRUSHOBJ* pbo, DWORD rop4) {
  (void)pca;
  return Stretch(psoDest, psoSrc, psoMask, pco, pxlo, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
}
