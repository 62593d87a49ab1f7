// The PCL that frames each page of a vector job around what the drawing code writes: the set-up
// of a sheet's first page, the set-up of a further logical page on the same sheet, the form
// overlays of a page, the end of a sheet, and the job trailer.
//
// The job trailer is complete. The page set-up writes only what every page needs for now (the
// stream back in PCL); the full sheet set-up, N-up cells and form overlays come with the page
// set-up code and replace these routines without changing their callers.
#pragma once

#include <windows.h>

struct RenderDevice;

// Set-up of the first logical page of a sheet (VectorStartPage). TRUE; FALSE for a NULL device
// or when the output has failed.
BOOL SetupDuplexPage(RenderDevice* device);

// Set-up of a further logical page on a sheet in progress (N-up cell, stacked long-paper page).
// TRUE; FALSE for a NULL device or when the output has failed.
BOOL SetupNextLogicalPage(RenderDevice* device);

// The form overlays of the page now starting. Writes nothing for now.
void WritePageOverlays(RenderDevice* device);

// Ends the sheet in progress (the sheet frames and the form feed). TRUE; FALSE for a NULL device.
// A failed write stays in the job's failure bit for the caller's flush to report.
BOOL WriteTransparencyInterleave(RenderDevice* device);

// The short header of a job that continues after a ResetPDEV with a new resolution. Writes
// nothing for now; TRUE unless the device is NULL or its output has failed.
BOOL WriteResolutionChange(RenderDevice* device);

// The end of a vector job: HP-GL/2 input window reset, printer reset, the PJL job end lines
// between two UELs. TRUE; FALSE for a NULL device or when a write failed.
BOOL WritePjlJobTrailer(RenderDevice* device);

// The PCL job set-up again after the printer reset of a manual duplex's second pass: colour
// mode, the text and graphics state forgotten, HP-GL/2 again, palettes, resolution, copies and
// duplex.
void ReinitPclJob(RenderDevice* device);
