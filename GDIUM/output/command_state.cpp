// Reset of the command state (see command_state.h).
#include "output/command_state.h"

#include "record/page_text_state.h"
#include "record/render_device.h"

void ResetGraphicsState(RenderDevice* device) {
  if (device == nullptr) return;
  CommandState& s = device->commandState;
  // The soft-font list and the brush block are the device's own memory, not printer state:
  // they outlive the reset (zeroing their pointers would lose them).
  DownloadedFont* const fonts = s.downloadedFonts;
  RenderBrush* const brushes = s.brushBlock;
  ZeroMemory(&s, sizeof(s));
  s.downloadedFonts = fonts;
  s.brushBlock = brushes;
  s.lineCap = kLineCapNone;
  s.lineJoin = kLineJoinNone;
  s.patternSelect = -1;
  s.sourceTransparency = -1;
  s.patternTransparency = -1;
  s.patternHatchStyle = kHatchNone;
  s.currentPalette = -1;
  s.textEmHeight = 10 << 8;  // 10.0 in 24.8 fixed point
  s.textMatrix[0] = 1.0f;
  s.textMatrix[3] = 1.0f;
  s.fontId = -1;
  s.furtherPageWords[0] = -1;
  s.furtherPageWords[1] = 255;
  s.pclOrientation = kPclOrientationNone;
  s.rotation = -1;
  s.rasterWidth = -1;
  s.rasterHeight = -1;
  s.penWidthKind = kPenWidthNone;
  s.foregroundColor = kColorInvalid;
  s.patternId = kPatternIdNone;
  s.inputWindowSet = 1;
  for (auto& row : s.penColors) {
    for (DWORD& entry : row) entry = kColorInvalid;
  }
  // The next resident-font string is prepared again (its merge control was among the caches).
  GetTextCaches(device)->lastFontMatched = 0;
}
