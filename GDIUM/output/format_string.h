// The renderer's own formatter: every PJL, PCL and HP-GL/2 text the renderer writes is formatted
// here, so that numbers come out in the printer's forms (HP-GL/2 fixed-point values, upper-case
// hexadecimal, zero-padded decimals) whatever the C library would do.
//
// Conversions (each takes the next argument, a 32-bit value, or a string pointer for %s):
//   %d   signed decimal, zero-padded in front (of a minus sign too) to the width last given
//   %<digit>  sets that width for this and every later %d of the call (one digit counts; a second
//        digit replaces the first); the width starts at 0 in each call
//   %l   signed decimal without width        %u   unsigned decimal
//   %x %X  upper-case hexadecimal, at least two digits
//   %c   the argument's low byte             %s   a NUL-terminated string (NULL writes nothing)
//   %b   "true" or "false"
//   %f   a signed 24.8 fixed-point number: the integer part, then, when the fraction is not 0, a
//        point and the fraction rounded to thousandths without trailing zeros (384 gives 1.5)
//   any other character after % stands for itself; a % at the end of the format is dropped.
#pragma once

#include <stdarg.h>

#include <windows.h>

// Formats into dest, which holds destSize bytes: at most destSize - 1 characters and a
// terminating NUL (always written when destSize is not 0). Returns the number of characters
// written, not counting the NUL; a %c of 0 counts as a character.
int FormatString(LPSTR dest, SIZE_T destSize, LPCSTR format, va_list args);

// The variable-argument front of FormatString.
int PrintToBuffer(LPSTR dest, SIZE_T destSize, LPCSTR format, ...);

// Room for the longest text of FormatSignedTenths ("-214748364.8") and its NUL.
constexpr SIZE_T kSignedTenthsSize = 16;

// Writes a signed count of tenths with exactly one decimal digit (-226 gives "-22.6", 5 gives
// "0.5", -5 gives "-0.5"); dest holds kSignedTenthsSize bytes. Returns 1.
int FormatSignedTenths(LONG value, LPSTR dest);
