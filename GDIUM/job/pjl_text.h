// Texts placed inside the quoted values of PJL lines (job name, document title, user and host
// names, addresses, authentication texts, the model name).
//
// Those texts come from applications, users and the network, and the printer reads a PJL line up
// to its line feed and a value up to its closing double quote. A quote, a line break, an escape
// byte or any other control byte inside such a text would end the value or the line early and
// let the rest of the text be read as printer commands, so every byte below 0x20 and every double
// quote becomes a blank. In a double-byte ANSI code page a lead byte without a trail byte behind
// it (the text's last byte, or one followed by a byte that cannot be a trail byte) would swallow
// the closing quote, so it becomes a blank too. The text is cut to the room the line has, never in
// the middle of a double-byte character.
#pragma once

#include <windows.h>

// Copies at most `length` bytes of `text` (ending earlier at a zero byte) cleaned as above into
// dest, which holds destSize bytes: at most destSize - 1 bytes and a terminating zero. Returns
// the number of bytes copied, without the zero. A NULL text, or destSize 0, copies nothing (dest
// is terminated when it has room).
DWORD CopyPjlValueText(LPSTR dest, DWORD destSize, const BYTE* text, DWORD length);

// One PJL line with a quoted value, built in `line` (lineSize bytes): head, then the text
// cleaned as above and cut so that the tail still fits, then tail (e.g. the closing quote and
// the line feed). The vector job header and the raster header both build their quoted lines
// here. Returns the bytes of the line, without a terminating zero (none is written).
DWORD BuildPjlTextLine(LPSTR line, DWORD lineSize, LPCSTR head, const BYTE* text, DWORD length, LPCSTR tail);
