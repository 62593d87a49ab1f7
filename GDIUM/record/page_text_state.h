// The text caches that the page set-up and the job control reset, and the page set-up words that
// live outside the command state. Both are laid out inside sized areas of the RenderDevice:
// the text caches in pageTextState, the page set-up words in headerPageState (which a ResetPDEV
// copies whole into the new device).
#pragma once

#include <windows.h>

#include "record/render_device.h"

constexpr DWORD kLabelModeNone = 4095;

// The text code's caches of what the printer was last told about text.
struct TextCaches {
  LONG textPathCache;        // last ESC&c#T value: 0 or -1
  LONG textParsingCache;     // last ESC&t#P value, -1 after StartDoc
  LONG labelRise;            // components of the last "DI" sent; 0/0 after "DI;"
  LONG labelRun;
  LONG labelDirectionState;  // -1 after the printer data are read, 1 after the first request
  LONG lastFontId;           // the font the text code selected last, -1 none
  LONG lastFontMatched;      // 1 while lastFontId matched the request
  LONG fontBoxWidth;
  LONG scalableFontsEnabled;
  LONG symbolSetCache;       // the symbol set selected last, -1 none
  LONG pclTextAllowed;       // 1 while glyphs may go as PCL text
};

static_assert(sizeof(TextCaches) <= sizeof(RenderDevice::pageTextState));

inline TextCaches* GetTextCaches(RenderDevice* device) {
  return reinterpret_cast<TextCaches*>(device->pageTextState);
}
inline const TextCaches* GetTextCaches(const RenderDevice* device) {
  return reinterpret_cast<const TextCaches*>(device->pageTextState);
}

// Forgets the selected font and label mode, so that the next string selects its font again
// (after form overlays, which may select fonts of their own, and after a printer reset).
inline void ResetFontSelection(RenderDevice* device) {
  TextCaches* text = GetTextCaches(device);
  text->lastFontId = -1;
  text->lastFontMatched = 0;
  text->fontBoxWidth = 0;
  text->scalableFontsEnabled = 0;
  text->symbolSetCache = -1;
  device->labelMode = kLabelModeNone;
}

// The page set-up words kept outside the command state and carried over a ResetPDEV.
struct PageSetupWords {
  DWORD orientationAngle;  // 90 x the orientation code last written by the duplex set-up
};

static_assert(sizeof(PageSetupWords) <= sizeof(RenderDevice::headerPageState));

inline PageSetupWords* GetPageSetupWords(RenderDevice* device) {
  return reinterpret_cast<PageSetupWords*>(device->headerPageState);
}
