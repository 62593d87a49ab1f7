// The validation-code blocks of the PJL job header, for printers that print a protective pattern
// on the job's pages: the paper and the areas to protect with up to four custom texts
// (VALCODETRUST), a fill pattern received from outside (VALCODEFILLDATA), or the submission time
// and document title (VALCODEPROTEC), and the password that lets the printer leave the pattern
// out. Each resource block is announced with its exact byte count, which the printer relies on.
#pragma once

#include <windows.h>

#include "record/render_device.h"

// The choice the job header makes for a model with the validation-code feature (the header
// leaves out all of it for a job that goes to a file): with ValCodeType 1 the trust block when
// ValCode is set; otherwise the fill block when fill data was received, else the protect block;
// then the no-pattern password when ValCodeDel is set and either ValCodeOffLev is 0 or the
// prompt answer received begins with '1'.
void WriteValidationCodeBlocks(RenderDevice* device);

void WriteValCodeTrust(RenderDevice* device);
void WriteValCodeFillData(RenderDevice* device);
void WriteValCodeProtect(RenderDevice* device);
void WriteNoValCodePass(RenderDevice* device);

// Reads the decimal digits at the start of the `length` bytes of text into a 16-bit unsigned
// value (no sign; it wraps past 65535) and stops at the first non-digit. Returns the number of
// digits read (0: none, value 0).
DWORD ParseDecimal16(LPCSTR text, DWORD length, WORD* value);

// The same, then converts the value to 600-dpi dots by its unit (1: 0.1 mm, rounded;
// 2: 1/100 inch; any other unit: unchanged), kept in 16 bits, and gives the number of decimal
// digits of the converted value in *digits.
DWORD ParseDecimalUnit(LPCSTR text, DWORD length, WORD* value, WORD unit, DWORD* digits);
