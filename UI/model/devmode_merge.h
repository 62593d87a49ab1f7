// Merging a device mode from outside into a device mode of the printer. An application's device
// mode, the spooler's stored printer or user default, a document's saved settings, a device mode
// of an earlier driver version or of another printer model: none is used directly. Each is
// merged field by field into a complete DriverDevmode of the printer (normally its fresh
// defaults), every private setting is brought into its range, and settings that depend on each
// other are made consistent with the model. The private block of the incoming device mode is
// taken over only when it is this driver's, of the same model; its public fields count as far as
// its dmFields says.
//
// Both libraries merge: the printer-interface library in its sheets, document events, capability
// queries and after page changes; the renderer at device creation, with its own build.
#pragma once

#include <windows.h>

#include "model/devmode.h"
#include "model/devmode_model.h"

// Merges `in` into cur, which must hold a complete DriverDevmode of the printer; in is any
// device mode whose dmSize + dmDriverExtra bytes the caller's buffer holds (it is not changed,
// and nothing past that size is read). The result is always a valid device mode of cur's model,
// with RenderMode 0 (vector output). Returns 1; 0, leaving cur untouched, when cur or in is NULL
// or cur's model is not in the model table.
int MergeDevmode(DriverDevmode* cur, const DEVMODEW* in);

// The renderer's build: its paper rows are those of the model cache, a paper the model does not
// list counts as a user-defined paper whose size comes with the device mode, the colour-matching
// blocks stay as received, and a 1200-dpi job whose page is longer than the model's 1200-dpi
// limit falls back to 600 dpi.
int MergeRenderDevmode(DriverDevmode* cur, const DEVMODEW* in);

// The routine behind both. inBytes is the number of bytes the caller's buffer really holds (the
// merge reads no further even when dmSize + dmDriverExtra claims more); a buffer too short for the
// device-mode header counts as an empty device mode.
int MergeDevmodeBounded(DriverDevmode* cur, const DEVMODEW* in, DWORD inBytes, DevmodeBuild build);

// Value to pass as inBytes when the caller's buffer holds what the device mode states.
#define DEVMODE_STATED_SIZE 0xFFFFFFFFu
