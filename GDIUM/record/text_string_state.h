// The per-string text state of the render device (RenderDevice::textState): the font the current
// string or query is about. The font queries and the text output fill it.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "record/render_device.h"

struct TextStringState {
  const IFIMETRICS* fontMetrics;  // the string's font (FONTOBJ_pifi)
  XFORML fontTransform;           // the font's notional-to-device transform, last refreshed
};

static_assert(sizeof(TextStringState) <= sizeof(RenderDevice::textState));
static_assert(offsetof(TextStringState, fontTransform) == 8);

inline TextStringState* GetTextStringState(RenderDevice* device) {
  return reinterpret_cast<TextStringState*>(device->textState);
}
