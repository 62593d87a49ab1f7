// The output stream of a render device (see spool_buffer.h).
#include "output/spool_buffer.h"

#include <winspool.h>

#include "output/raster_block.h"
#include "record/render_device.h"

namespace {

// Bytes of the vector raster block beyond one image row: room for the rows the encoder
// collects before it sends the block.
constexpr DWORD kVectorRasterBlockReserve = kRasterBlockRowLimit;

// Hands one piece of the stream to the spooler; *taken receives the bytes it took. A failed
// call, and a call that took fewer bytes than it was given, lose output: both set the sticky
// failure bit.
BOOL SendToSpooler(RenderDevice* device, const BYTE* bytes, DWORD length, DWORD* taken) {
  DWORD sent = 0;
  BOOL ok = WritePrinter(device->hPrinter, const_cast<BYTE*>(bytes), length, &sent);
  *taken = sent < length ? sent : length;
  if (!ok || sent != length) {
    device->jobFlags |= kJobWriteFailed;
    return FALSE;
  }
  return TRUE;
}

BYTE* AllocZeroed(SIZE_T bytes) {
  return static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
}

void FreeBlock(BYTE*& block) {
  if (block != nullptr) {
    GlobalFree(block);
    block = nullptr;
  }
}

}  // namespace

BOOL WriteSpoolData(RenderDevice* device, LPCVOID bytes, DWORD length, LPDWORD written) {
  if (length == 0 && written != nullptr) {
    *written = 0;
    return TRUE;
  }
  if (device == nullptr || bytes == nullptr || written == nullptr) return FALSE;
  *written = 0;
  SpoolBuffer& buffer = device->spoolBuffer;
  if (buffer.base == nullptr || (device->jobFlags & kJobWriteFailed) != 0) return FALSE;

  buffer.switchEnd = 0;  // whatever language switch was last in the buffer is covered now
  const BYTE* source = static_cast<const BYTE*>(bytes);
  DWORD remaining = length;
  while (remaining != 0) {
    DWORD room = kSpoolBufferSize - buffer.count;
    if (room > remaining) {
      CopyMemory(buffer.cur, source, remaining);
      buffer.cur += remaining;
      buffer.count += remaining;
      break;
    }
    // The buffer fills up: send one full piece. With an empty buffer the piece is sent straight
    // from the caller's bytes; the spooler sees the same 4096-byte writes either way.
    const BYTE* piece = source;
    const DWORD held = buffer.count;  // bytes of earlier calls at the start of the piece
    if (held != 0) {
      CopyMemory(buffer.cur, source, room);
      piece = buffer.base;
    }
    DWORD taken = 0;
    if (!SendToSpooler(device, piece, kSpoolBufferSize, &taken)) {
      if (taken > held) *written = length - remaining + (taken - held);
      return FALSE;
    }
    buffer.count = 0;
    buffer.cur = buffer.base;
    source += room;
    remaining -= room;
    *written = length - remaining;
  }
  *written = length;
  return TRUE;
}

BOOL FlushSpoolBuffer(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  SpoolBuffer& buffer = device->spoolBuffer;
  if (buffer.count == 0) return TRUE;
  if ((device->jobFlags & kJobWriteFailed) != 0) return FALSE;
  DWORD taken = 0;
  if (!SendToSpooler(device, buffer.base, buffer.count, &taken)) return FALSE;
  buffer.count = 0;
  buffer.cur = buffer.base;
  buffer.switchEnd = 0;
  return TRUE;
}

BOOL AllocSpoolBuffer(RenderDevice* device) {
  SpoolBuffer& buffer = device->spoolBuffer;
  FreeBlock(buffer.base);
  buffer.base = AllocZeroed(kSpoolBufferSize);
  buffer.cur = buffer.base;
  buffer.count = 0;
  buffer.switchEnd = 0;
  return buffer.base != nullptr;
}

BOOL AllocVectorBuffers(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  const SIZE_T rowBytes = device->imageRowBytes;
  BOOL ok = AllocSpoolBuffer(device) &&
            AllocRasterBlock(device, device->imageRowBytes + kVectorRasterBlockReserve);
  for (int i = 0; i < 2 && ok; ++i) {
    FreeBlock(device->rowBuffers[i]);
    device->rowBuffers[i] = AllocZeroed(rowBytes + 1);
    ok = device->rowBuffers[i] != nullptr;
  }
  if (ok) {
    FreeBlock(device->imageRowBuffer);
    // A zero-byte block is still a valid block, so an empty row does not count as a failure.
    device->imageRowBuffer = AllocZeroed(rowBytes != 0 ? rowBytes : 1);
    ok = device->imageRowBuffer != nullptr;
  }
  if (!ok) {
    if (device->documentName != nullptr) {
      GlobalFree(device->documentName);
      device->documentName = nullptr;
    }
    FreeOutputBuffers(device);
    return FALSE;
  }
  return TRUE;
}

BOOL FreeOutputBuffers(RenderDevice* device) {
  if (device == nullptr) return TRUE;
  SpoolBuffer& buffer = device->spoolBuffer;
  FreeBlock(buffer.base);
  buffer.cur = nullptr;
  buffer.count = 0;
  buffer.switchEnd = 0;
  FreeRasterBlock(device);
  for (BYTE*& row : device->rowBuffers) FreeBlock(row);
  FreeBlock(device->imageRowBuffer);
  // A raster job's seed rows go with the other job buffers, so that a job released without
  // EndDoc (a device disabled in the middle of it) leaves nothing behind.
  for (BYTE*& row : device->seedRows) FreeBlock(row);
  return TRUE;
}
