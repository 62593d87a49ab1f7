// Font objects of the engine: what FONTOBJ_pxoGetXform and FONTOBJ_pifi answer for a FONTOBJ.
// GDI ties each font object it hands to a driver to its realisation's transform (notional font
// units to device units) and to the font's metrics before the call, and unties it afterwards.
#pragma once

#include <windows.h>
#include <winddi.h>

namespace platform::engine {

// From now on the engine answers `xform` and `metrics` for `font` (either may be null).
void AttachFontObject(FONTOBJ* font, XFORMOBJ* xform, IFIMETRICS* metrics);
// The engine forgets `font`.
void DetachFontObject(FONTOBJ* font);

}  // namespace platform::engine
