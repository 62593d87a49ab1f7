// Internal to the platform: the device fonts of a printer DC. GDI asks the driver for each of the
// DEVINFO cFonts fonts (DrvQueryFont, DrvQueryFontTree with QFT_GLYPHSET) once per device; a
// logical font whose face name is a device font's face or family name (any case) is realised as
// that device font. Its metrics come from the font's IFIMETRICS scaled to the logical height, its
// advances from DrvQueryAdvanceWidths, and its strings go to DrvTextOut with a FONTOBJ of type
// FO_TYPE_DEVICE and the font's index as iFace (the engine cannot draw a device font).
#pragma once

#include <memory>

#include "gdi/dc.h"
#include "gdi/fonts.h"

namespace platform::gdi {

// Printer DC (locked) whose font is a device font: the calls of fonts.cpp answered from the
// driver. Each returns false when the DC is not a printer DC or its font is not a device font,
// and the caller answers as for TrueType fonts.
bool DeviceTextMetrics(DeviceContext& dc, TEXTMETRICW* tm);
bool DeviceTextExtent(DeviceContext& dc, const WCHAR* text, int count, int maxExtent, INT* fit, INT* dx, SIZE* size,
                      BOOL* result);
bool DeviceCharWidths(DeviceContext& dc, UINT first, UINT last, INT* widths, BOOL* result);
bool DeviceTextOut(DeviceContext& dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                   const INT* lpDx, BOOL* result);

}  // namespace platform::gdi
