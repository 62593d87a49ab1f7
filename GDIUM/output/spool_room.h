// Writing into the output stream in place, for the short commands the encoders send by the
// thousand: the text is put straight into the spool buffer instead of being assembled elsewhere
// and copied. The stream and the spooler see exactly what WriteSpoolData of the same bytes
// gives.
#pragma once

#include <windows.h>

#include "record/render_device.h"

// The place where up to maxLength bytes can go without the buffer filling up, or NULL when they
// cannot go there (no buffer, a failed stream, too little room); the caller then writes them
// with WriteSpoolData.
inline BYTE* SpoolBufferRoom(RenderDevice* device, DWORD maxLength) {
  SpoolBuffer& buffer = device->spoolBuffer;
  if (buffer.base == nullptr || (device->jobFlags & kJobWriteFailed) != 0) return nullptr;
  if (kSpoolBufferSize - buffer.count <= maxLength) return nullptr;
  return buffer.cur;
}

// Takes `length` bytes put at SpoolBufferRoom (at most its maxLength) as written.
inline void CommitSpoolBytes(RenderDevice* device, DWORD length) {
  if (length == 0) return;
  SpoolBuffer& buffer = device->spoolBuffer;
  buffer.cur += length;
  buffer.count += length;
  buffer.switchEnd = 0;  // whatever language switch was last in the buffer is covered now
}
