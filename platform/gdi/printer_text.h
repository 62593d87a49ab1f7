// Internal to the platform: text on printer DCs. ExtTextOutW hands a printer DC's string here; it
// goes to the driver's DrvTextOut (when the surface hooks HOOK_TEXTOUT) with a STROBJ of the glyph
// positions in device pixels, a FONTOBJ of the realised TrueType font (its metrics, transform,
// glyph images and file through the FONTOBJ_* services), the DC's clip, the text and background
// colours as brushes and the opaque rectangle; where the driver refuses or does not hook text,
// EngTextOut draws the glyphs.
#pragma once

#include <memory>

#include "gdi/dc.h"
#include "gdi/fonts.h"

namespace platform::gdi {

// ExtTextOutW on a printer DC (locked): `run` is the shaped string, x/y/options/rect as the caller
// gave them. False when `dc` is not a printer DC (the caller draws as on memory DCs).
bool PrinterTextOut(DeviceContext& dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                    const TextRun& run, const std::shared_ptr<FontFace>& face, BOOL* result);

}  // namespace platform::gdi
