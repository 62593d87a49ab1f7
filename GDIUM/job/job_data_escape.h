// Job data received by printer escape (printer-data tuning values: device/printer_data.h).
//
// During a job the document events of the printer-interface library run in the application's
// process and hand the renderer everything its device mode cannot carry, through ExtEscape with
// the private numbers of JobDataEscape (model/job_data.h). DrvEscape passes each call to
// HandleEscape, which stores the block in the RenderDevice, answers a query or changes a job
// flag. Most blocks go into the PJL job header at the first page.
//
// Every block lives in its own zero-filled global-memory block owned by the device (FreePdev
// releases them, ResetPDEV moves them to the new device). A text block is kept with two zero
// bytes behind its length so that it can be used as a C string; its recorded size is the number
// of bytes received. Byte blocks keep their exact length. A block sent again replaces the one
// kept before (overlays add); a text or block sent without data leaves the kept one alone,
// except for the escapes that remove their block first (port, submission time, addresses,
// job-information and access blocks, the driver version and the spare block), where an empty
// resend removes it.
//
// Every input and output size is checked before the buffer is touched: a short or missing
// input, a missing or short output, a wrong fixed size give 0 with nothing stored or written.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "record/render_device.h"

// DrvEscape worker (same arguments). The device is the surface's dhpdev; QUERYESCSUPPORT needs
// none. Returns the escape's result; 0 for an escape this renderer does not support, for a
// device whose signatures are not intact, and for any input or output that fails its checks.
ULONG HandleEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// The same for a device already in hand (HandleEscape looks it up in the surface).
ULONG ReceiveJobDataEscape(RenderDevice* device, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// 1 when the renderer answers the escape number (QUERYESCSUPPORT), else 0.
ULONG IsEscapeSupported(ULONG escape);

// DrvDrawEscape worker: 1 only for QUERYESCSUPPORT whose input's first 16-bit word is
// QUERYESCSUPPORT itself, else 0. Called without the exception guard.
ULONG HandleDrawEscape(ULONG iEsc, ULONG cjIn, PVOID pvIn);

// ---- reading the kept blocks ----

// TRUE when the block was received (and kept).
inline BOOL HasJobData(const JobDataBlock& block) { return block.data != nullptr; }

// The kept text, or NULL when none was received. It ends at its first zero byte, at most at the
// recorded size.
inline LPCSTR JobDataText(const JobDataBlock& block) {
  return block.data != nullptr ? reinterpret_cast<LPCSTR>(block.data) : nullptr;
}

// Length of a kept text in bytes (up to its first zero byte, within the recorded size); 0 when
// none was received.
inline DWORD JobDataTextLength(const JobDataBlock& block) {
  if (block.data == nullptr) return 0;
  DWORD length = 0;
  while (length < block.size && block.data[length] != 0) ++length;
  return length;
}
