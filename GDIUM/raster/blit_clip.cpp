// Blit clipping on the device surface (see blit_clip.h). The page's drawing is zoomed and shifted on
// the sheet (centring, N-up, poster tiles, the print-position shift), so a clip in page coordinates
// is tested in sheet coordinates and trimmed back in page coordinates. Every product of a
// coordinate and the zoom is taken in 64 bits.
#include "raster/blit_clip.h"

#include "record/render_device.h"

namespace {

constexpr LONG64 kNoZoom = 1000;  // zoom is per mille

// A 64-bit result brought back into a coordinate.
constexpr LONG64 kLargestCoordinate = 0x7FFFFFFF;
constexpr LONG64 kSmallestCoordinate = -kLargestCoordinate - 1;
LONG ToCoordinate(LONG64 v) {
  if (v > kLargestCoordinate) return static_cast<LONG>(kLargestCoordinate);
  if (v < kSmallestCoordinate) return static_cast<LONG>(kSmallestCoordinate);
  return static_cast<LONG>(v);
}

// A page coordinate on the sheet: zoomed, then shifted.
LONG64 MapX(const RenderDevice* device, LONG x) {
  return device->zoom * static_cast<LONG64>(x) / kNoZoom + device->pageShiftX + device->shiftOffsets[kShiftOriginX];
}
LONG64 MapY(const RenderDevice* device, LONG y) {
  return device->zoom * static_cast<LONG64>(y) / kNoZoom + device->pageShiftY + device->shiftOffsets[kShiftOriginY];
}

// A distance on the sheet in page pixels. A zoom of 0 maps every page onto one point; there is then
// no page distance to trim by.
LONG64 ToPageDistance(const RenderDevice* device, LONG64 sheetDistance) {
  if (device->zoom == 0) return 0;
  return sheetDistance * kNoZoom / device->zoom;
}

}  // namespace

bool HasPrintShift(const RenderDevice* device) { return device->printShift[0] != 0 || device->printShift[1] != 0; }

BOOL IntersectBlitRect(RECTL* out, const RECTL* destination, const RECTL* clip, POINTL* sourcePoint,
                       POINTL* maskPoint) {
  *out = *destination;
  if (clip->left >= destination->left) {
    const LONG dx = clip->left - destination->left;
    out->left = clip->left;
    if (sourcePoint != NULL) sourcePoint->x += dx;
    if (maskPoint != NULL) maskPoint->x += dx;
  }
  if (clip->top >= destination->top) {
    const LONG dy = clip->top - destination->top;
    out->top = clip->top;
    if (sourcePoint != NULL) sourcePoint->y += dy;
    if (maskPoint != NULL) maskPoint->y += dy;
  }
  out->right = destination->right < clip->right ? destination->right : clip->right;
  out->bottom = destination->bottom < clip->bottom ? destination->bottom : clip->bottom;
  if (out->left < out->right && out->top < out->bottom) return TRUE;
  out->right = out->left;
  out->bottom = out->top;
  return FALSE;
}

CLIPOBJ* CreateScaledClip(RenderDevice* device, const RECTL* destination, CLIPOBJ* callerClip,
                          CLIPOBJ* previous, RECTL* saved) {
  if (previous != NULL) {
    if (previous == callerClip) {
      if (saved != NULL) previous->rclBounds = *saved;
    } else {
      GlobalFree(previous);
    }
    return NULL;
  }
  if (device == NULL || destination == NULL) return NULL;

  CLIPOBJ* clip = NULL;
  if (callerClip != NULL && callerClip->iDComplexity != DC_TRIVIAL) {
    if (saved != NULL) *saved = callerClip->rclBounds;
    clip = callerClip;
  } else {
    clip = static_cast<CLIPOBJ*>(GlobalAlloc(GPTR, sizeof(CLIPOBJ)));
    if (clip == NULL) return NULL;
    clip->iDComplexity = DC_RECT;
    clip->rclBounds.left = destination->left < destination->right ? destination->left : destination->right;
    clip->rclBounds.right = destination->left < destination->right ? destination->right : destination->left;
    clip->rclBounds.top = destination->top;
    clip->rclBounds.bottom = destination->bottom;
  }
  const bool allocated = clip != callerClip;
  RECTL& bounds = clip->rclBounds;

  const LONG64 left = MapX(device, bounds.left), top = MapY(device, bounds.top);
  const LONG64 right = MapX(device, bounds.right), bottom = MapY(device, bounds.bottom);
  if (left > device->pageRect.right || top > device->pageRect.bottom || right <= 0 || bottom <= 0) {
    if (allocated) GlobalFree(clip);
    return NULL;
  }

  // Trim what lies left of or above the sheet, and what lies beyond the printable extent (the page's
  // own size when the user shifted the print position).
  if (left < 0) bounds.left = ToCoordinate(bounds.left + ToPageDistance(device, -left));
  if (top < 0) bounds.top = ToCoordinate(bounds.top + ToPageDistance(device, -top));
  const bool shifted = HasPrintShift(device);
  const LONG64 rightLimit = shifted ? device->pageWidth : device->pageRect.right;
  const LONG64 bottomLimit = shifted ? device->pageHeight : device->pageRect.bottom;
  if (right > rightLimit) bounds.right = ToCoordinate(bounds.right + ToPageDistance(device, rightLimit - right));
  if (bottom > bottomLimit) bounds.bottom = ToCoordinate(bounds.bottom + ToPageDistance(device, bottomLimit - bottom));
  return clip;
}
