// Small facts about a render device that the device, page and job code test everywhere: its
// render mode and the page layout of its device mode.
#pragma once

#include <windows.h>

#include "record/render_device.h"

// nupFlags bits.
constexpr DWORD kNupInForce = 0x1;          // more than one logical page on a sheet side
constexpr DWORD kNupUnevenGrid = 0x2;       // the grid has other counts of columns and rows
constexpr DWORD kNupFirstPageLandscape = 0x4;

// FinishingMode values (page layout).
constexpr LONG kLayoutNup = 0;
constexpr LONG kLayoutBooklet = 1;
constexpr LONG kLayoutPoster = 2;

// The device's own render mode: vector (the renderer draws on its device surface) is RenderMode
// 0, raster (GDI draws into bands) any other value.
inline bool IsVectorMode(const RenderDevice* device) { return device->devmode.Private.RenderMode == 0; }

inline bool IsBookletLayout(const RenderDevice* device) {
  return device->devmode.Private.FinishingMode == kLayoutBooklet;
}

inline bool IsPosterLayout(const RenderDevice* device) {
  return device->devmode.Private.FinishingMode == kLayoutPoster;
}

inline bool HasNup(const RenderDevice* device) { return (device->nupFlags & kNupInForce) != 0; }

// A manual two-sided job past its first pass: the sheets now printed are the back sides.
inline bool ManualDuplexInProgress(const PrivateDevmode& priv) {
  return priv.ManualDuplex != 0 && static_cast<DWORD>(priv.ManualDuplexState) > 1;
}
