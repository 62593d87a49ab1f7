// The raster block of a render device: the buffer in which raster framing text and compressed
// raster rows are assembled before they go into the output stream in one piece.
//
// The block is used in two ways. The raster framing (job, page and band starts) appends plain
// stream text and writes the block out as it stands (AppendRasterText, AppendPclCommand,
// WriteRasterBlock). The row encoder appends row records that go out framed as one raster
// transfer, ESC*b<n>W followed by the records (ReserveRasterRows, FlushRasterBlock). Either way
// an append that would not fit first sends what the block holds in the block's own way, so the
// block never overflows its capacity.
#pragma once

#include <windows.h>

#include "record/raster_block_record.h"

struct RenderDevice;

// Replaces the device's raster block with an empty zero-filled one of `capacity` bytes; FALSE
// (and no block) when it cannot be allocated. FreeRasterBlock releases it.
BOOL AllocRasterBlock(RenderDevice* device, DWORD capacity);
void FreeRasterBlock(RenderDevice* device);

// Appends a PCL parameter: the prefix (when given), the value as unsigned decimal without
// leading zeros, and the terminator, upper-cased when closeGroup is set. The terminator must be
// a lower-case letter. Returns the number of bytes appended (prefix length + digits + 1), or -1
// with nothing appended for a bad terminator, a device without a block, or a failed write of
// the text held before.
int AppendPclCommand(RenderDevice* device, LPCSTR prefix, WORD value, CHAR terminator, BOOL closeGroup);

// Appends plain stream text. When it would not fit behind what the block holds, the held text is
// written out first; text longer than the whole block then goes straight into the stream.
// FALSE when a write failed or the device has no block.
BOOL AppendRasterText(RenderDevice* device, LPCVOID bytes, DWORD length);

// Writes the text the block holds into the stream and, on success, empties and zero-fills the
// block. The result of the write (TRUE for an empty block).
BOOL WriteRasterBlock(RenderDevice* device);

// Makes room for `length` bytes of row records: when they would not fit behind what the block
// holds, the block is sent first as one raster transfer (FlushRasterBlock). FALSE when the
// records can never fit, the device has no block or the transfer failed.
BOOL ReserveRasterRows(RenderDevice* device, DWORD length);
