// Pattern values of the printer description: allow masks written as groups of fixed positions,
// such as "TRAY.12345AMD_ + STK.UD". A group starts with its letter (either case), its fixed text
// follows, then one position per bit, holding its own character when the bit is allowed or an
// underscore when it is not. A character that does not fit its place ends the group with the
// group's own fault rule; characters that start no group are skipped.
#pragma once

#include <windows.h>

// Source-type allow mask of a paper or media type ([PaperSourceType], [AllMediatype]): groups TRAY.,
// STK., FIN. and EJS. The scan stops at the end, a semicolon or a comma; a double quote becomes the
// end of the text and the scan goes on past it.
DWORD ParseSourceTypePattern(LPWSTR& cursor);

// FinisherType bits of `wFinisherType`: groups PUNCH. and TRAY.; the scan stops at the end or a
// semicolon.
DWORD ParseFinisherPattern(LPWSTR& cursor);

// Input-tray bits of `IntrayType`: groups TRAY.; the scan stops at the end or a semicolon.
DWORD ParseIntrayPattern(LPWSTR& cursor);

// Bits of the source-type masks that the pages and queries test.
#define SOURCE_MASK_TRAY_ALL     0x000000FF
#define SOURCE_MASK_DUPLEX       0x00000100
#define SOURCE_MASK_EJECTION_ALL 0xAF5F0000
