// The band pipeline (see band_pipeline.h).
#include "job/band_pipeline.h"

#include "job/job_control.h"
#include "job/raster_framing.h"
#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "output/raster_block.h"
#include "output/spool_buffer.h"
#include "raster/band_rows.h"
#include "raster/row_compression.h"
#include "record/render_device.h"

namespace {

constexpr LONG kStripRows = 8;
constexpr WORD kBandsFromBottom = 0x1;  // RenderFlags bit 0: bands up the page
constexpr WORD kBandsFromRight = 0x2;   // RenderFlags bit 1: bands leftwards on a turned page
constexpr ULONG kWhite = 0xFFFFFF;

// The axis the bands step along: its page extent and band extent in pixels, whether the bands
// come from its far end, and the band origin's coordinate on it.
struct BandAxis {
  LONG pageStrips;  // whole strips of the page
  LONG bandStrips;  // whole strips of a full band (at least 1)
  bool reverse;
  LONG* origin;
};

BandAxis AxisOf(RenderDevice* device) {
  const bool turned = device->pageRotated != 0;
  const LONG page = turned ? device->pageWidth : device->pageHeight;
  const LONG band = turned ? device->bandWidth : device->bandHeight;
  const WORD flags = device->devmode.Private.RenderFlags;
  BandAxis axis;
  axis.pageStrips = page > 0 ? page / kStripRows : 0;
  axis.bandStrips = band >= kStripRows ? band / kStripRows : 1;
  axis.reverse = device->bandDivisor != 1 && (flags & (turned ? kBandsFromRight : kBandsFromBottom)) != 0;
  axis.origin = turned ? &device->bandOrigin.x : &device->bandOrigin.y;
  return axis;
}

// Strips of the band at the current origin: a full band, or what is left of the page behind it.
LONG StripsAtOrigin(const BandAxis& axis) {
  const LONG left = axis.pageStrips - *axis.origin / kStripRows;
  if (left <= 0) return 0;
  return left < axis.bandStrips ? left : axis.bandStrips;
}

}  // namespace

BOOL StartBandingWorker(RenderDevice* device, POINTL* origin) {
  if (device == nullptr || origin == nullptr) return FALSE;
  device->pageCount += 1;
  device->bandOrigin.x = 0;
  device->bandOrigin.y = 0;
  const BandAxis axis = AxisOf(device);
  if (axis.reverse && axis.pageStrips > 0) {
    // The last band of the page's strip grid, first without a size: the first NextBand gives it
    // its size and GDI draws it again.
    *axis.origin = (axis.pageStrips - 1) / axis.bandStrips * axis.bandStrips * kStripRows;
    device->bandStrips = 0;
  } else {
    device->bandStrips = axis.bandStrips;
  }
  if (device->bandStrips > axis.pageStrips) device->bandStrips = axis.pageStrips;
  *origin = device->bandOrigin;
  return TRUE;
}

BOOL NextBandWorker(SURFOBJ* surface, POINTL* origin) {
  RenderDevice* device = surface != nullptr ? reinterpret_cast<RenderDevice*>(surface->dhpdev) : nullptr;
  if (!IsValidRenderDevice(device) || origin == nullptr) return FALSE;
  if (!CheckAbortAndSendBand(device)) return FALSE;
  device->bandStripsSent += static_cast<DWORD>(device->bandStrips);

  const BandAxis axis = AxisOf(device);
  if (device->bandStrips != 0) {
    const LONG step = axis.bandStrips * kStripRows;
    *axis.origin += axis.reverse ? -step : step;
  }
  device->bandStrips = *axis.origin >= 0 ? StripsAtOrigin(axis) : 0;

  const DWORD pageStrips = static_cast<DWORD>(axis.pageStrips);
  if (device->bandStripsSent >= pageStrips || device->bandStrips == 0) {
    // The page is done. Nothing stays pending: the page's SendPage must not send its last band
    // again behind the form feed.
    device->bandStrips = 0;
    origin->x = -1;
    origin->y = -1;
    BOOL ended = EndRasterPage(device);
    if (device->devmode.Public.dmYResolution != device->resolution) device->devmode.Public.dmYResolution = device->resolution;
    if (!FlushSpoolBuffer(device)) {
      device->jobFlags |= kJobWriteFailed;
      return FALSE;
    }
    if (!ended) return FALSE;
  } else {
    if (device->bandStripsSent + static_cast<DWORD>(device->bandStrips) >= pageStrips)
      device->bandStrips = static_cast<LONG>(pageStrips - device->bandStripsSent);
    *origin = device->bandOrigin;
  }
  RECTL band{0, 0, device->bandWidth, device->bandHeight};
  return EngEraseSurface(surface, &band, kWhite);
}

BOOL SendBandRaster(RenderDevice* device) {
  if (!IsValidRenderDevice(device)) return FALSE;
  ClearBandRowBuffers(device);

  if ((device->jobFlags & kJobRasterStartPending) != 0) {
    if (device->pageCount == 1) {
      device->jobFlags2 |= kJob2FirstPageStarted;
      if (!StartRasterJob(device)) return FALSE;
      device->jobFlags |= kJobHeaderSent;
    }
    device->jobFlags &= ~kJobRasterStartPending;
  }
  if (device->bandStripsSent == 0 && !StartRasterPage(device)) return FALSE;
  StartRasterBand(device);  // a failed write shows in the sticky failure bit

  // The compression mode; the row encoder picks its PackBits unit by the same rule.
  const bool pixelRuns = (device->devmode.Private.DetailFlags & kDetailPixelRunLength) != 0;
  if (pixelRuns)
    WritePclCommand(device, "\x1B/b", 'm', "5", TRUE);  // adaptive compression, pixel runs (ESC/b5M)
  else
    WritePclCommand(device, "\x1B*b", 'm', "5", TRUE);  // adaptive compression (ESC*b5M)

  LONG rows = device->pageRotated != 0 ? device->bandHeight : device->bandStrips * kStripRows;
  if (rows > device->bandHeight) rows = device->bandHeight;  // never past the band bitmap
  BOOL rowsSent = TRUE;
  for (LONG row = 0; row < rows && rowsSent; ++row) rowsSent = ConvertColorBandRow(device, row);

  // The band's end: the repeats still counted, the rows held, then end raster graphics.
  FlushDuplicateRows(device);
  FlushRasterBlock(device);
  AppendPclCommand(device, "\x1B*r", 0, 'c', TRUE);  // end raster graphics (ESC*r0C)
  if (!WriteRasterBlock(device)) rowsSent = FALSE;

  if ((device->jobFlags & kJobRasterBanded) == 0) {
    if (!rowsSent) return FALSE;
    return EndRasterPage(device);
  }
  return rowsSent;
}
