// The band pipeline (see band_pipeline.h).
#include "job/band_pipeline.h"

#include "device/render_layout.h"
#include "job/first_sheet_setup.h"
#include "job/job_control.h"
#include "job/raster_framing.h"
#include "job/sheet_placement.h"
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
constexpr DWORD kPosterTilesTurned = 0x1;  // posterFlags bit 0: the tiles lie across the page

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

namespace {

// Where the rows of a band come from: the band buffer, or a poster tile sampled from the page.
struct TileRows {
  PosterTilePage page;
  LONG shiftX, shiftY, zoom;
  BYTE* row;  // one tile row, bandWidth pixels
  PosterMarks marks;
};

constexpr DWORD kPosterMarksOn = 0x4;  // PosterFlags bit 2: registration marks

// The registration marks of the tile in `rect` of sheet sheetCount, at the tile's inner corners,
// half the overlap inside its edges, as the vector route draws them at the sheet's end: none on
// an outer corner of the poster, none at all unless PosterFlags asks for them.
void GetPosterMarks(const RenderDevice* device, const RECTL& rect, PosterMarks* marks) {
  marks->count = 0;
  marks->arm = device->resolution * 30 / 254;
  // The vector route's pen of 0.08 mm, at least a dot.
  marks->thickness = (device->resolution * 8 + 1270) / 2540;
  if (marks->thickness < 1) marks->thickness = 1;
  marks->colour = device->devmode.Private.RegistMarkColor;
  if ((device->devmode.Private.PosterFlags & kPosterMarksOn) == 0) return;
  LONG rows = 1, columns = 1;
  GetPosterGrid(device, &rows, &columns);
  const DWORD tiles = static_cast<DWORD>(rows) * static_cast<DWORD>(columns);
  const LONG tile = static_cast<LONG>(device->sheetCount % tiles);
  const LONG column = tile % columns, row = tile / columns;
  const LONG o = static_cast<LONG>(static_cast<DWORD>(device->posterGeometry[2]) / 2);
  const LONG xL = rect.left + o, xR = rect.right - o, yT = rect.top + o, yB = rect.bottom - o;
  const bool firstColumn = column == 0, lastColumn = column == columns - 1;
  const bool firstRow = row == 0, lastRow = row == rows - 1;
  if (!(firstColumn && firstRow)) marks->centres[marks->count++] = POINTL{xL, yT};
  if (!(firstColumn && lastRow)) marks->centres[marks->count++] = POINTL{xL, yB};
  if (!(lastColumn && firstRow)) marks->centres[marks->count++] = POINTL{xR, yT};
  if (!(lastColumn && lastRow)) marks->centres[marks->count++] = POINTL{xR, yB};
}

BOOL SendRows(RenderDevice* device, const TileRows* tile) {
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
  for (LONG row = 0; row < rows && rowsSent; ++row) {
    if (tile == nullptr) {
      rowsSent = ConvertColorBandRow(device, row);
    } else {
      SamplePosterTileRow(tile->page, tile->shiftX, tile->shiftY, tile->zoom, row, tile->row, device->bandWidth);
      DrawPosterMarksInRow(tile->marks, row, tile->row, device->bandWidth);
      rowsSent = ConvertColorPixelRow(device, tile->row, row);
    }
  }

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

}  // namespace

BOOL SendBandRaster(RenderDevice* device) { return SendRows(device, nullptr); }

bool RasterPosterTurned(const RenderDevice* device) {
  if (device == nullptr || !IsPosterLayout(device)) return false;
  return (device->pageRotated != 0) != ((device->posterFlags & kPosterTilesTurned) != 0);
}

void GetPosterTileRect(const RenderDevice* device, RECTL* tile) {
  if (tile == nullptr) return;
  tile->left = tile->top = tile->right = tile->bottom = 0;
  if (device == nullptr) return;
  // The printable area of the tile's sheet, turned across the page when the tiles are (the
  // landscape block holds the portrait block turned).
  const bool across = RasterPosterTurned(device);
  const PaperGeometryBlock& block = across ? device->paperGeometry.landscape : device->paperGeometry.portrait;
  const LONGLONG res = device->resolution;
  tile->right = static_cast<LONG>(res * block.printableWidth / 300);
  tile->bottom = static_cast<LONG>(res * block.printableHeight / 300);
}

BOOL SendPosterTile(RenderDevice* device) {
  if (!IsValidRenderDevice(device) || device->bandBuffer == nullptr) return FALSE;
  // The page as GDI drew it: the whole band buffer.
  TileRows tile;
  tile.page.bits = device->bandBuffer;
  tile.page.width = device->bandWidth;
  tile.page.height = device->bandHeight;
  tile.page.stride = static_cast<SIZE_T>(device->bandWidth) * 3;
  tile.zoom = device->zoom;

  // The tile of this sheet and the shift that places the zoomed page on it, as the vector route
  // places them.
  RECTL rect;
  GetPosterTileRect(device, &rect);
  if (rect.right < kStripRows || rect.bottom < kStripRows) return FALSE;
  device->pageRect = rect;
  // The sheet was counted when its page ended; the tile is the one the sheet started as.
  const DWORD counted = device->sheetCount;
  if (counted > 0) device->sheetCount = counted - 1;
  ShiftPosterTile(device);
  GetPosterMarks(device, rect, &tile.marks);
  device->sheetCount = counted;
  tile.shiftX = device->pageShiftX;
  tile.shiftY = device->pageShiftY;
  // Tile rows are planes of bandWidth / 8 bytes: they must fit the job's row buffers.
  if (static_cast<DWORD>(rect.right / 8) * 3 > device->imageRowBytes) return FALSE;
  tile.row = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(rect.right) * 3));
  if (tile.row == nullptr) return FALSE;

  // The tile goes out as one band of its own size; the page's band comes back after it.
  const LONG pageWidth = device->bandWidth, pageHeight = device->bandHeight;
  const LONG pageStrips = device->bandStrips;
  device->bandWidth = rect.right;
  device->bandHeight = rect.bottom;
  device->bandStrips = rect.bottom / kStripRows;
  const BOOL sent = SendRows(device, &tile);
  device->bandWidth = pageWidth;
  device->bandHeight = pageHeight;
  device->bandStrips = pageStrips;
  GlobalFree(tile.row);
  return sent;
}
