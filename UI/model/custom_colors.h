// The sixteen custom colours of the colour chooser, kept per machine in the section
// "Custom Colors" (string IDS_INI_CUSTOM_COLORS_SECTION) of KELV.INI: keys "Color0" to "Color15",
// each "%u,%u,%u" (red, green, blue, 0..255).
#pragma once

#include <windows.h>

constexpr int kCustomColorCount = 16;

// Reads the first 16 keys of the section in file order, whatever their names, into colors
// (0x00BBGGRR; each part cut to 8 bits). Entries beyond the keys found keep their values; a key
// cut off at the end of a full key list is left out.
// Returns the number of entries filled; 0 (table untouched) when the section has no key.
int ReadCustomColors(COLORREF* colors);

// Rewrites the section: deletes it, then writes "Color0" to "Color15". FALSE when a write failed.
BOOL WriteCustomColors(const COLORREF* colors);
