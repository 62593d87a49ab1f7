// The band pipeline of the raster route: GDI draws a page into the band bitmap band by band
// (DrvStartBanding, then DrvNextBand until it answers (-1, -1)), and each finished band goes out
// as PCL raster: every pixel row split into three colour planes, each plane one adaptive row, in
// raster transfers framed by the raster job framing (raster_framing.h).
//
// Bands step down the page (across it, in vertical slices, on a turned page), from the top, or
// from the bottom when RenderFlags bit 0 asks (bit 1 on a turned page: from the right). Bands are
// laid on a grid of whole strips of 8 rows starting at the page's top edge: every band but the
// page's last holds bandHeight / 8 strips, and rows of a last partial strip are not sent. Each
// band goes to the printer at its own position on the page, whichever order the bands come in.
// When the bands come from the far end, the first call gives the last band's origin without a
// size; the first DrvNextBand sends nothing and gives the same origin with the band's size, so
// GDI draws that band twice.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;

// The first band of a page: counts the page, and gives the first band's origin. TRUE.
BOOL StartBandingWorker(RenderDevice* device, POINTL* origin);

// Sends the band just drawn (after an abort: the printer reset, and FALSE), then gives the next
// band's origin, or (-1, -1) when the page is done: then the page end is written and the output
// flushed, and nothing is left pending for the page's SendPage. The band bitmap is erased to
// white for the next band; FALSE when a step fails.
BOOL NextBandWorker(SURFOBJ* surface, POINTL* origin);

// Sends the rows of the current band (bandStrips strips): the job start with the job's first
// band, the page start with the page's first band, the band start, the compression mode, the
// rows and the band end. A surface that is not banded (an N-up sheet or a page with a watermark,
// one band) also ends its page here. FALSE on a bad device, a failed job or page start or a row
// that could not be sent.
BOOL SendBandRaster(RenderDevice* device);

// Poster tiles in the raster route. GDI draws the document's page, at the size the vector route
// gives it, into one band that holds the whole page; at the page's end the tile of this sheet is
// cut out of it: the page zoomed onto the poster and shifted onto the tile as the vector route
// places it (ShiftPosterTile), each tile row sampled from the page as it is sent. The tile is the
// printable area of its sheet, turned across the page when the poster's tiles lie the other way
// than the page (RasterPosterTurned), and goes out as one band of its own size. With PosterFlags
// bit 2 the tile carries the registration marks the vector route draws at its inner corners.
//
// Whether the tiles of a poster lie across the page: poster layout, and the tile direction
// (posterFlags bit 0) differs from the page's turn on the device.
bool RasterPosterTurned(const RenderDevice* device);

// The tile's extents (0, 0, width, height) in dots.
void GetPosterTileRect(const RenderDevice* device, RECTL* tile);

// Sends this sheet's tile: the job start with the job's first page, the page start, the band and
// its rows, the page end. FALSE on a bad device, a tile smaller than a strip or wider than the
// job's row buffers, no memory for a row, or a failed start or row.
BOOL SendPosterTile(RenderDevice* device);
