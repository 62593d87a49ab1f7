// The brush memory a render device owns (see brush_memory.h).
#include "device/brush_memory.h"

#include "record/render_device.h"

void FreeSolidBrushCache(RenderDevice* device) {
  if (device == nullptr) return;
  if (device->solidBrush != nullptr) GlobalFree(device->solidBrush);
  device->solidBrush = nullptr;
  device->solidBrushId = -1;
}

void FreeBrushBlock(RenderDevice* device) {
  if (device == nullptr) return;
  if (device->commandState.brushBlock != nullptr) GlobalFree(device->commandState.brushBlock);
  device->commandState.brushBlock = nullptr;
}
