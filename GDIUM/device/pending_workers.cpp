// STAND-INS for workers written with the drawing, text, banding, placement and escape code (see
// pending_workers.h). Delete each one when its real worker arrives.
#include "device/pending_workers.h"
#include "record/page_text_state.h"

#include "record/render_device.h"

void ResetLabelDirectionCache(RenderDevice* device) {
  if (device == nullptr) return;
  TextCaches* text = GetTextCaches(device);
  text->labelRise = 0;
  text->labelRun = 0;
  text->labelDirectionState = -1;
}
