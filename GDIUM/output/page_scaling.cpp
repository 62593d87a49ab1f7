// Scaling of logical-page points onto the device (see page_scaling.h).
#include "output/page_scaling.h"

#include "record/render_device.h"

namespace {


// Device coordinates stay far inside 32 bits; the products are formed in 64 bits so that an
// absurd value wraps instead of overflowing.
LONG Wrap(LONGLONG v) {
  return static_cast<LONG>(static_cast<ULONG>(static_cast<ULONGLONG>(v)));
}

}  // namespace

int ScalePagePoint(const RenderDevice* device, LONG* x, LONG* y) {
  LONGLONG px = *x;
  LONGLONG py = *y;
  if ((device->devmode.Private.DetailFlags & kDetailPageZoom) != 0) {
    px = px * device->zoom / 1000;
    py = py * device->zoom / 1000;
  }
  if ((device->jobFlags & kJobSheetRotation) != 0) {
    LONGLONG w = device->logicalPageWidth;
    LONGLONG h = device->logicalPageHeight;
    LONGLONG rx = px;
    LONGLONG ry = py;
    switch (device->pageRotation) {
      case 90:
        rx = py;
        ry = w - px;
        break;
      case 180:
        rx = w - px;
        ry = h - py;
        break;
      case 270:
        rx = h - py;
        ry = px;
        break;
      default:
        break;
    }
    px = rx;
    py = ry;
  }
  *x = Wrap(px);
  *y = Wrap(py);
  return 1;
}
