// Copy and conversion between device modes of different sizes and versions, for the platform's
// device-mode conversion requests and for handing a device mode out in the shape the caller
// asked for. The forms the driver knows: the 220-byte public part of Windows 2000 and later
// (dmSpecVersion 0x0401), the 212-byte part (0x0400), and the 188-byte part (0x0320) of the
// Windows NT 3.51 conversion request, which carries driver version 0x0350; each followed by the
// 4136-byte private block. A conversion copies what both forms hold and writes the target's
// version stamp.
//
// Every routine reads a device mode only within its stated size (dmSize + dmDriverExtra) and
// writes the target only within its stated size; the caller's buffers must hold those sizes.
#pragma once

#include <windows.h>

#include "model/devmode.h"

// Conversion requests of the platform (DrvConvertDevMode).
#ifndef CDM_CONVERT
#define CDM_CONVERT         1   // convert to the form of the target
#endif
#ifndef CDM_CONVERT351
#define CDM_CONVERT351      2   // convert to the Windows NT 3.51 form
#endif
#ifndef CDM_DRIVER_DEFAULT
#define CDM_DRIVER_DEFAULT  4   // the driver's default device mode
#endif

// dmSpecVersion of the public forms, and the driver version of the Windows NT 3.51 form.
#define DEVMODE_SPEC_188            0x0320
#define DEVMODE_SPEC_212            0x0400
#define DEVMODE_SPEC_220            0x0401
#define DEVMODE_DRIVER_VERSION_351  0x0350
#define DEVMODE_PUBLIC_188          188
#define DEVMODE_PUBLIC_212          212
// The whole Windows NT 3.51 form: 188 public bytes and the private block.
#define DEVMODE_SIZE_351            (DEVMODE_PUBLIC_188 + 4136)

// Copies in into out as far as both forms reach: min(in.dmSize, out.dmSize) public bytes, then
// min(in.dmDriverExtra, out.dmDriverExtra) private bytes from behind in's public part to behind
// out's. out keeps its dmDriverVersion, dmSize and dmDriverExtra, and its dmSpecVersion becomes
// that of its form (0x0320, 0x0400, 0x0401 for 188, 212, 220 bytes; its own for other sizes).
// Returns the number of bytes copied; -1 when in or out is NULL, in is of no known form (a size
// other than 188, 212 and 220 with dmSpecVersion 0), or out's form has no version.
int ConvertDevmode(const DEVMODEW* in, DEVMODEW* out);

// Hands src out: without a template, a copy of its dmSize + dmDriverExtra bytes; with one, out
// takes the smaller public part and the smaller private part of the two (their version words
// with them) and src is converted into that shape. Returns 1, or 0 when nothing could be copied.
int CopyDevmode(const DEVMODEW* src, const DEVMODEW* templ, DEVMODEW* out);

// The driver's part of a conversion request; *count is the size of the caller's out buffer.
//   CDM_CONVERT: converts in into out's form when out fits in *count; *count becomes out's size.
//   CDM_CONVERT351: writes the Windows NT 3.51 form (4324 bytes) into out.
//   CDM_DRIVER_DEFAULT: answers the needed size, 4356; with room for it returns 2 and leaves
//   out for the caller, which builds the default device mode and stamps it.
// Returns 1 done, 0 failed (last error ERROR_INVALID_PARAMETER, or ERROR_INSUFFICIENT_BUFFER with
// the needed size in *count), 2 not handled here (CDM_DRIVER_DEFAULT and unknown requests).
int ConvertDriverDevmode(const DEVMODEW* in, DEVMODEW* out, DWORD* count, DWORD mode);

// TRUE when both device modes have the same total size and both carry a DataFileVersionStamp
// whose first four words agree, that is, they were made with the same edition of the printer
// description. A device mode whose private part ends before the stamp carries none.
BOOL HaveSameDataFileStamp(const DEVMODEW* a, const DEVMODEW* b);
