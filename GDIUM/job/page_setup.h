// The PCL that frames each page of a vector job around what the drawing code writes: the set-up
// of a further logical page on a sheet already started (N-up cell, page stacked along a long
// paper), the form overlays of a page, the end of a sheet with the interleave sheet that follows a
// transparency, the PCL job set-up sent again after a printer reset, the short header of a job
// that continues after a ResetPDEV with a new resolution, and the job trailer. The set-up of a
// sheet's first page has its own code (first_sheet_setup.h).
//
// Everything goes through the output stream and the cached command encoders; a failed write is
// carried by the device's sticky failure bit, which the routines that return a result report.
#pragma once

#include <windows.h>

struct RenderDevice;

// Set-up of a further logical page on a sheet in progress (N-up cell, stacked long-paper page):
// the page rectangle, the HP-GL/2 picture frame of the logical page, the binding offsets and the
// origin of the new cell; then, except for a landscape page stacked along a long paper, the
// cursor at the page origin, the picture frame anchored there and the HP-GL/2 scaling. TRUE;
// FALSE for a NULL device or when the output has failed.
BOOL SetupNextLogicalPage(RenderDevice* device);

// The form overlays of the page now starting (page pageCount + 1): every form macro of every
// overlay entry whose page condition holds is called as an overlay. When one was, the state a
// macro may have changed is set up again (soft fonts, palettes, text path and parsing, label
// direction) and the text caches are forgotten.
void WritePageOverlays(RenderDevice* device);

// Ends the sheet in progress (the sheet frames and the form feed). After a transparency page, when
// the device mode asks for interleave sheets, a blank sheet follows from the interleave source.
// TRUE; FALSE for a NULL device. A failed write stays in the job's failure bit for the caller's
// flush to report.
BOOL WriteTransparencyInterleave(RenderDevice* device);

// The short header of a job that continues after a ResetPDEV with a new resolution (job flag
// kJobResolutionChanged; without it nothing is written): the PJL resolution, ENTER LANGUAGE and
// the PCL job set-up with the paper source of the page. TRUE unless the device is NULL or its
// output has failed.
BOOL WriteResolutionChange(RenderDevice* device);

// The end of a vector job: HP-GL/2 input window reset, printer reset, the PJL job end lines
// between two UELs. TRUE; FALSE for a NULL device or when a write failed.
BOOL WritePjlJobTrailer(RenderDevice* device);

// The PCL job set-up again after the printer reset of a manual duplex's second pass: colour
// mode, the text and graphics state forgotten, HP-GL/2 again, palettes, resolution, copies and
// duplex. The list of downloaded soft fonts and the brush block survive the reset of the command
// state (the printer's soft-font ids are forgotten, so the fonts go out again when used).
void ReinitPclJob(RenderDevice* device);
