// The device's resident-font list, as the device life cycle and the capabilities see it. The
// lists are loaded and released by the text code (text/device_font_tables.cpp); the device code
// only calls these.
#pragma once

#include <windows.h>

struct RenderDevice;

// Loads the resident-font tables of the printer's data file into the device (main and alternate
// directories, the look-alike count) and makes the main table active. FALSE, with every table
// pointer and count 0, when the data file or its directories cannot be read: the device then
// offers no resident fonts.
BOOL LoadDeviceFontList(RenderDevice* device);
// Releases every metrics copy, both tables and the tables record; the fields become 0.
void FreeDeviceFontList(RenderDevice* device);
// Entries of the resident-font list that stand for Windows TrueType fonts (not counted in DEVINFO
// cFonts): the look-alike fonts of the main directory.
DWORD CountTrueTypeStandInFonts(const RenderDevice* device);
