// The BitBlt worker (see blit_dispatch.h).
#include "vector/blit_dispatch.h"

#include "raster/blit_clip.h"
#include "record/render_device.h"
#include "vector/vector_blits.h"

BOOL DoBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
              RECTL* destinationRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
              ROP4 rop4) {
  if (!IsDriverDeviceSurface(target))
    return EngBitBlt(target, source, mask, clip, xlate, destinationRect, sourcePoint, maskPoint, brush, brushOrigin,
                     rop4);
  RenderDevice* device = reinterpret_cast<RenderDevice*>(target->dhpdev);
  if (!IsValidRenderDevice(device) || destinationRect == NULL) return FALSE;
  RECTL saved = {0, 0, 0, 0};
  CLIPOBJ* scaled = CreateScaledClip(device, destinationRect, clip, NULL, &saved);
  if (scaled == NULL) return HasPrintShift(device) ? TRUE : FALSE;
  const BOOL result = VectorBitBlt(target, source, mask, scaled, xlate, destinationRect, sourcePoint, maskPoint,
                                   brush, brushOrigin, rop4);
  CreateScaledClip(device, destinationRect, clip, scaled, &saved);
  return result;
}
