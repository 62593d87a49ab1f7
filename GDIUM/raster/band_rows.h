// The pixel work of the raster route on the band buffer: one band row turned into three
// compressed colour planes, and the N-up cells of a sheet moved, put in reading order and
// cleared. The band buffer is 24 bits a pixel, bandWidth pixels a row (3 x bandWidth bytes),
// bandHeight rows; for an N-up sheet it holds the whole sheet.
//
// Row buffers and seeds: the two row buffers of the job (rowBuffers[0] and [1]) are used in turn,
// one for each pixel row of the page; each holds the three planes of its row one behind the
// other (plane 0 at offset 0, plane 1 at L, plane 2 at 2L, L = bandWidth / 8 bytes), so that the
// other buffer, the previous row, holds the seed of each plane at the same offset. The printer
// starts every raster transfer and every band from zero seeds, so the band pipeline clears both
// buffers at the start of each band and the row encoder clears the seeds after each transfer it
// sends (row_compression.h).
#pragma once

#include <windows.h>

struct RenderDevice;

// Both row buffers set to zero seeds (imageRowBytes bytes each); safe without buffers.
void ClearBandRowBuffers(RenderDevice* device);

// Converts row `row` (0-based within the band) of the band buffer into the three colour planes
// through the colour library (color_library.h) and compresses plane 0, 1 and 2 as successive
// adaptive rows, each against the same plane of the previous row of the page. The page row that
// chooses the buffer is row + 8 x bandStripsSent. FALSE for a band bitmap of another depth than 1,
// 4, 8, 16, 24 or 32 bits per pixel, a row outside the band, planes that the row buffers cannot
// hold, or a row the encoder could not carry.
BOOL ConvertColorBandRow(RenderDevice* device, LONG row);

// The same for a row of bandWidth pixels (24 bits each) that lies outside the band buffer, as
// page row `row` of the band: a poster tile's rows are sampled from the page one at a time.
BOOL ConvertColorPixelRow(RenderDevice* device, const BYTE* pixels, LONG row);

// The document page a poster tile is cut from: 24-bit pixels, `stride` bytes a row.
struct PosterTilePage {
  const BYTE* bits;
  LONG width;
  LONG height;
  SIZE_T stride;
};

// Row `tileRow` of a poster tile, `width` pixels into `row`: tile point (x, y) shows the page
// point ((x - shiftX) x 1000 / zoom, (y - shiftY) x 1000 / zoom), rounded down, which is the
// inverse of the vector route's placement of a page point on a tile (zoomed, then shifted).
// Tile points off the page are white, and so is the whole row for a zoom of 0 or less (a poster
// without extent, on which the vector route draws the page as a point).
void SamplePosterTileRow(const PosterTilePage& page, LONG shiftX, LONG shiftY, LONG zoom, LONG tileRow, BYTE* row,
                         LONG width);

// The registration marks of a poster tile: up to four crosses, each two arms of `arm` dots to
// either side of its centre, `thickness` dots wide, in `colour` (0x00BBGGRR).
struct PosterMarks {
  POINTL centres[4];
  LONG count;
  LONG arm;
  LONG thickness;
  COLORREF colour;
};

// Paints the part of the marks that lies on tile row `tileRow` into `row` (`width` pixels).
void DrawPosterMarksInRow(const PosterMarks& marks, LONG tileRow, BYTE* row, LONG width);

// Copies the pageWidth x pageHeight pixels of the cell at `source` to the cell at `destination`
// and whitens each source row after copying it. Parts of a cell outside the band buffer are left
// out. FALSE without a band buffer.
BOOL MoveNupCellBits(RenderDevice* device, POINTL destination, POINTL source);

// Sets the pixels of `rect` (clipped to the band buffer) to white. TRUE (FALSE without a buffer).
BOOL ClearBandRect(RenderDevice* device, const RECTL* rect);

// The pages of an N-up sheet are drawn at cell 0 and moved out to the next cell at each page's
// end, so when a sheet is sent page k of the sheet lies in cell k + 1 and, on a full sheet, the
// last page in cell 0. This moves every page one cell back, over the first `cells` cells (the
// pages on the sheet and the cell behind them, at most the grid), so that page k lies in cell k,
// the reading order of the vector route. Done row by row through a small piece of stack, so it
// needs no memory. FALSE without a band buffer.
BOOL PutNupPagesInReadingOrder(RenderDevice* device, LONG cells);

// The cell frames of an N-up sheet whose PageBorder asks for them (1 solid, 2 to 5 dashed), one
// pixel wide in black on the band buffer before the sheet's rows are converted: a horizontal line
// at the top edge of every cell row and at the sheet's last row that goes out, a vertical line
// at the byte-aligned left edge of every cell column and at the sheet's last pixel column that
// goes out. Dashed
// styles repeat dashes, dots and gaps of resolution / 6, / 21 and / 10 pixels, each brought to
// the nearest multiple of 8; the pattern runs from the sheet's edge, one pixel a row down a
// vertical line and one byte of 8 pixels a step along a horizontal one. Lines outside the band
// buffer are left out. TRUE (FALSE without a buffer).
BOOL DrawNupCellFrames(RenderDevice* device);
