// The command state of a render device: the last value of every HP-GL/2 and PCL state command
// the renderer has sent, so that a request for the value already in force sends nothing.
//
// The block is one fixed-size part of the RenderDevice. ResetGraphicsState zeroes it and sets the
// values under which every cached command counts as not sent; a ResetPDEV copies it whole into
// the new device, so a job continued over a reset keeps what the printer already has. Besides
// the HP-GL/2 and PCL caches it holds the page set-up words of the first-sheet set-up, the text
// transform, the spooler job id and the downloaded-font list, which must be reset and carried
// together with the caches.
#pragma once

#include <windows.h>

#include "record/command_state_record.h"

struct RenderDevice;

// Puts the device's whole command state into the state in which nothing counts as sent: the
// block is zeroed, then every cache gets its "not sent" value (every pen colour invalid, no
// palette selected, output taken to be in PCL, the text transform at 10 points and the unit
// matrix). Runs at device creation and whenever the job header or the PCL job set-up is
// written, since those reset the printer. The soft-font list and the brush block, which the
// device owns, are kept.
void ResetGraphicsState(RenderDevice* device);
