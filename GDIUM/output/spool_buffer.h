// The output stream of a render device: every byte the renderer prints is copied into one
// 4096-byte buffer and handed to the spooler with WritePrinter whenever the buffer is full, and
// when a page or the job ends.
//
// A failed WritePrinter sets the sticky write-failure bit (kJobWriteFailed) of the device. From
// then on the stream takes nothing more: a job that lost bytes must not go on sending a stream
// with a hole in it, so every later write and flush reports failure without calling the
// spooler. The bit stays with the device until it is released, and a ResetPDEV carries it into
// the device that continues the job.
#pragma once

#include <windows.h>

#include "record/spool_buffer_record.h"

struct RenderDevice;

// Appends `length` bytes to the stream, sending the buffer in full kSpoolBufferSize writes as
// it fills. `written` receives the number of this call's bytes the stream took: all of them on
// success; after a failed send, those the spooler had taken.
// Length 0 with a `written` pointer stores 0 and succeeds; a NULL device, `bytes` or `written`,
// a device without a buffer, or a device whose stream has failed before: FALSE.
BOOL WriteSpoolData(RenderDevice* device, LPCVOID bytes, DWORD length, LPDWORD written);

// Sends what the buffer holds. TRUE when it is empty or was sent; FALSE for a NULL device, for a
// failed send (which sets kJobWriteFailed) and for a stream that has failed before.
BOOL FlushSpoolBuffer(RenderDevice* device);

// The job's output buffers. AllocVectorBuffers (vector StartDoc) replaces the spool buffer, the
// raster block (imageRowBytes + 15360 bytes), the two row buffers (imageRowBytes + 1 each) and
// the image row buffer (imageRowBytes); on any failed allocation it frees the document name and
// every output buffer and returns FALSE. FreeOutputBuffers frees the spool buffer, the raster
// block, the row buffers and the image row buffer and clears their pointers; TRUE.
BOOL AllocVectorBuffers(RenderDevice* device);
BOOL FreeOutputBuffers(RenderDevice* device);

// Replaces the spool buffer with an empty one; FALSE when it cannot be allocated.
BOOL AllocSpoolBuffer(RenderDevice* device);
