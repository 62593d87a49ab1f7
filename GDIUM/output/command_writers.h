// The three command writers every part of the renderer writes through: HP-GL/2 commands
// formatted by the renderer's formatter, PCL parameterised escapes with group combining, and
// plain strings. All of them go into the device's output stream (spool_buffer.h); a failed write
// is recorded there in the device's sticky failure bit, which the page and job workers check.
#pragma once

#include <windows.h>

struct RenderDevice;

// Room for one formatted HP-GL/2 command: at most 255 characters and the NUL.
constexpr SIZE_T kHpglCommandSize = 256;

// Switches the output to HP-GL/2, formats one command (format_string.h) and writes it. Returns
// the result of the write.
BOOL HpglPrintf(RenderDevice* device, LPCSTR format, ...);

// Writes one parameter of a PCL parameterised escape such as ESC*c0T. When a group with the same
// prefix is open, the prefix is left out and the parameter joins the group; otherwise the prefix
// is written and remembered (prefixes have at most 7 characters). Then the value text (when
// given) and the terminator (when not 0): upper-cased when closeGroup ends the group, else as
// given. Callers pass lower-case terminators, close every group with its last parameter and
// write nothing else in between. Returns TRUE; a failed write is carried by the failure bit.
BOOL WritePclCommand(RenderDevice* device, LPCSTR prefix, CHAR terminator, LPCSTR value, BOOL closeGroup);

// WritePclCommand with a decimal number (signed or unsigned) as the value text.
BOOL WritePclNumber(RenderDevice* device, LPCSTR prefix, CHAR terminator, LONG value, BOOL closeGroup);
BOOL WritePclUnsigned(RenderDevice* device, LPCSTR prefix, CHAR terminator, DWORD value, BOOL closeGroup);

// A whole combined PCL command of numbers: the same bytes as WritePclNumber for each value with
// its lower-case letter, the group left open after every one but the last, which closes it. At
// most kPclNumbersMax values; `terminators` holds one letter per value.
constexpr int kPclNumbersMax = 8;
BOOL WritePclNumbers(RenderDevice* device, LPCSTR prefix, LPCSTR terminators, const LONG* values, int count);

// Writes head, middle and tail, each only when not NULL, in that order, without their NULs.
// Returns TRUE; a failed write is carried by the failure bit.
BOOL WriteSpoolStrings(RenderDevice* device, LPCSTR head, LPCSTR tail, LPCSTR middle);
