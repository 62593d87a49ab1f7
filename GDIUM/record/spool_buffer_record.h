// The record of a render device's output stream buffer (see output/spool_buffer.h for the stream
// itself).
#pragma once

#include <windows.h>

constexpr DWORD kSpoolBufferSize = 4096;

// The stream buffer. base is a zero-filled global-memory block of kSpoolBufferSize bytes from
// StartDoc to EndDoc; cur = base + count, and 0 <= count < kSpoolBufferSize between calls (a
// buffer that becomes full is sent at once). switchEnd is the count right after the last
// output-language switch the encoders wrote, while nothing has been written behind it (0
// otherwise): only such a switch may be taken back (SetHpglMode).
struct SpoolBuffer {
  BYTE* base;
  BYTE* cur;
  DWORD count;
  DWORD switchEnd;
};

static_assert(sizeof(SpoolBuffer) == 24);
static_assert(offsetof(SpoolBuffer, cur) == 8);
static_assert(offsetof(SpoolBuffer, count) == 16);
