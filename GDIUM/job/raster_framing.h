// The framing of a raster job: everything that goes around the raster rows of the band pipeline.
//
// A raster job reads: the PJL job header, a printer reset and the PCL job set-up with the first
// band of the job; per page the page start with the page's first band, per colour band the band
// start and its rows, and the page end; finally the job end. An aborted job gets a printer reset
// instead of further bands.
//
// The framing text is built in the device's raster block (raster_block.h) and written into the
// output stream with one write; the block is emptied and zero-filled only after a successful write,
// so a failed write leaves the text it held in place. The printer reset alone goes straight into
// the output stream. A failed write sets the device's sticky write-failure bit (kJobWriteFailed),
// after which every later writer of the job fails.
//
// The header is the raster mode's own, smaller one: job kind and PIN, job name, paper-size check,
// manual feed, density, tray media, automatic tray switching, resolution, copies and black
// finish. It shares the printer's private PJL keywords and the paper table (job_paper_table.h)
// with the vector header; the job name is cleaned and cut to the line in the same way
// (pjl_text.h), so that a name can neither end its line early nor overrun the block.
#pragma once

#include <windows.h>

struct RenderDevice;

// Appends the PJL job header (universal exit .. ENTER LANGUAGE=PCL) to the raster block, which is
// expected to be empty. Returns the header's length in bytes, or 0 when the device has no block.
WORD BuildRasterJobHeader(RenderDevice* device);

// First band of the job: empties the raster block, builds the header, appends the printer reset
// and the PCL job set-up (raster presentation, copies, orientation, paper source, page size and
// text length, duplex) and writes the block; then sends the colour set-up (three-plane palette,
// colour treatment, render algorithm, white and black indexes, foreground colour) through the
// cached PCL encoders. 1, or 0 when a write failed.
BOOL StartRasterJob(RenderDevice* device);

// First band of each page: empties the block, appends the unit of measure and raster resolution
// and, for two-sided jobs, the side of the sheet, and writes the block. 1, or 0 when the write
// failed.
BOOL StartRasterPage(RenderDevice* device);

// Before the rows of each colour band: sets the page side's binding offsets, appends the cursor
// position of the band and the raster start (height, width, start at the cursor) and writes the
// block. The result of the write.
BOOL StartRasterBand(RenderDevice* device);

// After the last band of a page: end raster, pattern transparency off, form feed; writes the
// block. 1, or 0 when the write failed.
BOOL EndRasterPage(RenderDevice* device);

// An aborted job: ESC E into the output stream at once. 1, or 0 when the write failed.
BOOL SendPrinterReset(RenderDevice* device);

// EndDoc of a job whose header went out: printer reset, universal exit, end-of-job line,
// universal exit; writes the block. 1, or 0 when the write failed.
BOOL EndRasterJob(RenderDevice* device);
