// STAND-INS for workers written with the drawing, text, banding, placement and escape code (see
// pending_workers.h). Delete each one when its real worker arrives.
#include "device/pending_workers.h"
#include "record/page_text_state.h"

#include "record/render_device.h"

// STAND-IN (resident fonts): no font tables.
BOOL LoadDeviceFontList(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  device->deviceFontTables = nullptr;
  device->mainFontTable = nullptr;
  device->mainFontCount = 0;
  device->altFontTable = nullptr;
  device->altFontCount = 0;
  device->lookAlikeFontCount = 0;
  device->deviceFontTable = nullptr;
  device->deviceFontCount = 0;
  return TRUE;
}

// STAND-IN (resident fonts): nothing was loaded.
void FreeDeviceFontList(RenderDevice* device) {
  if (device == nullptr) return;
  device->deviceFontTables = nullptr;
  device->mainFontTable = nullptr;
  device->mainFontCount = 0;
  device->altFontTable = nullptr;
  device->altFontCount = 0;
  device->deviceFontTable = nullptr;
  device->deviceFontCount = 0;
}

// STAND-IN (resident fonts).
DWORD CountTrueTypeStandInFonts(const RenderDevice*) { return 0; }

void ResetLabelDirectionCache(RenderDevice* device) {
  if (device == nullptr) return;
  TextCaches* text = GetTextCaches(device);
  text->labelRise = 0;
  text->labelRun = 0;
  text->labelDirectionState = -1;
}

// STAND-IN (text download): no soft font has been downloaded.
void FreeDownloadedFonts(RenderDevice* device) {
  if (device != nullptr) device->commandState.downloadedFonts = nullptr;
}
