// Switches an administrator sets by hand in the section "MediaTypeCustom" of KELV.INI; the
// system never writes them. Each key is read as an integer; a non-zero value turns on a media
// type that the Setup page's media list otherwise hides.
#pragma once

#include <windows.h>

constexpr WORD kShowCustomMediaType = 0x1;  // "ShowCustomMediaType"
constexpr WORD kShowSpecial1 = 0x2;         // "ShowSpecial1"
constexpr WORD kShowSpecial2 = 0x4;         // "ShowSpecial2"

// The media-display flags of the switches that are set.
WORD ReadMediaTypeSwitches(void);
