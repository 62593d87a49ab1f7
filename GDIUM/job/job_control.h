// Job and page control: the state behind DrvStartDoc, DrvStartPage, DrvSendPage and DrvEndDoc in
// both render modes. StartDoc prepares the job's buffers and counters (and, in raster mode, binds
// the colour library); each page start opens a page (in vector mode the first one writes the job
// header and every one its page set-up); each page end collects the page on its sheet or ends the
// sheet; EndDoc ends a pending sheet, writes the job end and releases the job's resources.
//
// Once a write to the spooler has failed (kJobWriteFailed) the record keeps the bit and every
// later page and job step that would write reports FALSE.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;

// DrvStartDoc: loads the image-processing library for colour jobs that ask for it, keeps the
// spooler job id, and starts the document in the device's render mode.
BOOL StartDocWorker(SURFOBJ* pso, LPWSTR documentName, DWORD jobId);
BOOL RasterStartDoc(SURFOBJ* pso, LPCWSTR documentName);
BOOL VectorStartDoc(SURFOBJ* pso, LPCWSTR documentName);

// DrvStartPage in raster mode: counts the page on its sheet; the framing goes out with the first
// band. FALSE on a bad record or after a failed write.
BOOL RasterStartPage(RenderDevice* device);
// DrvStartPage in vector mode: job header at the first page, then the page set-up.
BOOL VectorStartPage(SURFOBJ* pso);

// DrvSendPage.
BOOL RasterSendPage(SURFOBJ* pso);
BOOL VectorSendPage(SURFOBJ* pso);

// DrvEndDoc.
BOOL RasterEndDoc(SURFOBJ* pso, FLONG flags);
BOOL VectorEndDoc(SURFOBJ* pso, FLONG flags);

// Sends the pending raster band of a page: FALSE after an abort (the printer reset is written
// then) or a failed band; TRUE otherwise.
BOOL CheckAbortAndSendBand(RenderDevice* device);

// Pages one long-paper sheet takes for a paper of `length` (0.1 mm, along the feed).
DWORD LongPaperPagesPerSheet(DWORD length);
