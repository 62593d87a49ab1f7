// The per-string text state of the render device (RenderDevice::textState): the font the current
// string or query is about and what the text routes learned of it. The font queries, the
// resident-font route, the soft-font route and the bitmap route fill it.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "record/render_device.h"

struct TextStringState {
  const IFIMETRICS* fontMetrics;  // the string's font (FONTOBJ_pifi)
  XFORML fontTransform;           // the font's notional-to-device transform, last refreshed
  LONG fontHeight;                // em height of the string's font in points, 24.8 fixed point
  DWORD dbcsText;                 // 1 while the resident font is a double-byte font
  DWORD textClipped;              // 1 while the current string needs the clip window
  DWORD outlineFontMode;          // 1 while the current string is downloaded as an outline font
  const DeviceFontEntry* currentDeviceFont;  // the resident font last prepared; not owned
};

static_assert(sizeof(TextStringState) <= sizeof(RenderDevice::textState));
static_assert(offsetof(TextStringState, fontTransform) == 8);
static_assert(offsetof(TextStringState, fontHeight) == 32);
static_assert(offsetof(TextStringState, outlineFontMode) == 44);
static_assert(offsetof(TextStringState, currentDeviceFont) == 48);

inline TextStringState* GetTextStringState(RenderDevice* device) {
  return reinterpret_cast<TextStringState*>(device->textState);
}

// The last resident-font selection sent with "SD" (RenderDevice::textRunState, cleared at
// EnableSurface); its symbol set is TextCaches::symbolSetCache, so that forgetting the symbol
// set forgets the whole selection. kSelectOmitted marks the pitch or height the form left out.
constexpr LONG kSelectOmitted = 0xFFFF;

struct FontSelectCache {
  LONG spacing;
  LONG pitch;
  LONG height;
  LONG style;
  LONG weight;
  LONG typeface;
};

static_assert(sizeof(FontSelectCache) <= sizeof(RenderDevice::textRunState));

inline FontSelectCache* GetFontSelectCache(RenderDevice* device) {
  return reinterpret_cast<FontSelectCache*>(device->textRunState);
}
