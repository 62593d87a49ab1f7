// The raster block of a render device (see raster_block.h).
#include "output/raster_block.h"

#include "output/command_encoders.h"
#include "output/spool_buffer.h"
#include "record/render_device.h"

namespace {

// Subtracts on the capacity side because count never exceeds capacity, so the test cannot wrap;
// count + length could for a huge length.
BOOL HasRoom(const RasterBlock& block, DWORD length) {
  return length <= block.capacity - block.count;
}

// The caller must have checked the room. A zero length returns before bytes is touched, which lets
// AppendPclCommand pass a NULL prefix.
void Append(RasterBlock& block, const BYTE* bytes, DWORD length) {
  if (length == 0) return;
  CopyMemory(block.cur, bytes, length);
  block.cur += length;
  block.count += length;
}

}  // namespace

BOOL AllocRasterBlock(RenderDevice* device, DWORD capacity) {
  RasterBlock& block = device->rasterBlock;
  FreeRasterBlock(device);
  block.base = static_cast<BYTE*>(GlobalAlloc(GPTR, capacity));
  if (block.base == nullptr) return FALSE;
  block.cur = block.base;
  block.capacity = capacity;
  return TRUE;
}

void FreeRasterBlock(RenderDevice* device) {
  RasterBlock& block = device->rasterBlock;
  if (block.base != nullptr) GlobalFree(block.base);
  block.base = nullptr;
  block.cur = nullptr;
  block.count = 0;
  block.capacity = 0;
}

BOOL WriteRasterBlock(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  RasterBlock& block = device->rasterBlock;
  if (block.count == 0) return TRUE;
  DWORD written = 0;
  // On failure the block keeps its bytes and count, and the sticky failure bit makes later writes
  // fail too.
  if (!WriteSpoolData(device, block.base, block.count, &written)) return FALSE;
  // The next writer starts on an empty, zeroed block.
  ZeroMemory(block.base, block.count);
  block.cur = block.base;
  block.count = 0;
  return TRUE;
}

BOOL AppendRasterText(RenderDevice* device, LPCVOID bytes, DWORD length) {
  if (device == nullptr || device->rasterBlock.base == nullptr || (bytes == nullptr && length != 0)) {
    return FALSE;
  }
  RasterBlock& block = device->rasterBlock;
  if (!HasRoom(block, length)) {
    if (!WriteRasterBlock(device)) return FALSE;
    // The block is empty by now, so this fails only for text longer than the whole capacity.
    // Sending that directly keeps the stream in order, since the held text has already gone out.
    if (!HasRoom(block, length)) {
      DWORD written = 0;
      return WriteSpoolData(device, bytes, length, &written);
    }
  }
  Append(block, static_cast<const BYTE*>(bytes), length);
  return TRUE;
}

int AppendPclCommand(RenderDevice* device, LPCSTR prefix, WORD value, CHAR terminator, BOOL closeGroup) {
  if (terminator < 'a' || terminator > 'z') return -1;
  if (device == nullptr || device->rasterBlock.base == nullptr) return -1;

  DWORD prefixLength = 0;
  if (prefix != nullptr) {
    while (prefix[prefixLength] != '\0') ++prefixLength;
  }
  // Five digits hold the largest WORD, 65535. They are collected lowest first, so 120 is stored as
  // 0, 2, 1 and copied out from the back.
  BYTE digits[5];
  DWORD digitCount = 0;
  DWORD v = value;
  do {
    digits[digitCount++] = static_cast<BYTE>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  const DWORD length = prefixLength + digitCount + 1;

  RasterBlock& block = device->rasterBlock;
  if (!HasRoom(block, length) && !WriteRasterBlock(device)) return -1;
  // Still no room after the write means the command exceeds the whole block; unlike
  // AppendRasterText, it is refused, not sent directly.
  if (!HasRoom(block, length)) return -1;
  Append(block, reinterpret_cast<const BYTE*>(prefix), prefixLength);
  while (digitCount > 0) *block.cur++ = digits[--digitCount];
  *block.cur++ = static_cast<BYTE>(closeGroup ? terminator - 'a' + 'A' : terminator);
  // Append has already counted the prefix, so only digits and terminator are added: a 3-byte
  // prefix with 120 has length 7 and adds 4 here.
  block.count += length - prefixLength;
  return static_cast<int>(length);
}

BOOL ReserveRasterRows(RenderDevice* device, DWORD length) {
  if (device == nullptr || device->rasterBlock.base == nullptr) return FALSE;
  RasterBlock& block = device->rasterBlock;
  // Tested before the flush, so a request that can never fit does not send the held rows.
  if (length > block.capacity) return FALSE;
  if (HasRoom(block, length)) return TRUE;
  FlushRasterBlock(device);
  // Success is read from the device's state: the block must be empty and the failure bit clear.
  return block.count == 0 && (device->jobFlags & kJobWriteFailed) == 0;
}
