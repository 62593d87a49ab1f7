// The hand-over of a job from one render device to the next at DrvResetPDEV: the application
// changed its device mode in the middle of a document, GDI made a new device, and the job goes on
// on it. The page set-up state, the command cache, the job data and the job's flags move over, the
// sheet in progress is finished on the old device first, and the next page is set up again where
// the new device mode differs.
#pragma once

#include <windows.h>

struct RenderDevice;

// DrvResetPDEV workers, chosen by the old device's render mode: carry the job state of the old
// device into the new one. TRUE or FALSE.
BOOL VectorResetPDEV(RenderDevice* oldDevice, RenderDevice* newDevice);
BOOL RasterResetPDEV(RenderDevice* oldDevice, RenderDevice* newDevice);
