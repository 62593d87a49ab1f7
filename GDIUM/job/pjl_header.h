// The PJL job header of a vector job, and the parts of it that the page set-up, the resolution
// change and the job trailer share.
//
// At the first page of a vector job the header tells the printer everything the device mode and
// the job data say about the job: job kind and PIN, job name, job information, comments naming
// the system, paper, trays and media, copies, resolution, colour processing, finishing and the
// validation code; then ENTER LANGUAGE=PCL and the PCL job set-up. Every line, its order, its
// condition and the form of its value are what the printers expect, so the header is written
// exactly as below; each line is built in a 256-byte line buffer and ends with a line feed.
//
// Texts that go inside quoted values (job name, title, addresses, user and authentication texts)
// and into the comment lines (model name, service-pack text) are cleaned and cut to the line
// (pjl_text.h). Raw blocks received by escape (job access, job information, validation-code data)
// go out as they came.
#pragma once

#include <windows.h>

#include "output/format_string.h"
#include "record/render_device.h"

// The weight and media lines of the tray that `kind` feeds from (kinds 1, 4, 257..262); kind 528
// adds the envelope lines of the front tray.
void WriteTrayMediaSettings(RenderDevice* device, LONG kind, LPCSTR mediaKeyword, LPCSTR weightKeyword);

// The stapler and punch lines. Returns the edge bits the page set-up turns the sheet by: bit 0
// edge A, bit 1 edge B (staple or punch).
DWORD WriteFinisherSettings(RenderDevice* device);

// The lines of the custom colour route (the device mode's colour-matching group). May clear
// BlackFinish of the device's device mode.
void WriteColorProfileSettings(RenderDevice* device);

// Writes a non-negative count of tenths with one decimal ("8.5", "0.5", "0.0") into buffer, which
// holds kSignedTenthsSize bytes (format_string.h). Returns 1.
int FormatTenths(LPSTR buffer, LONG value);

// The collation value of the job: dmCollate when the device mode asks for printer collation
// (DetailFlags bit 4), else the driver's own Collate.
LONG GetJobCollation(const RenderDevice* device);

// The ESC&l#S value of the job: dmDuplex (simplex for poster and manual duplex) turned for a
// custom paper fed across.
LONG GetPclDuplexMode(const RenderDevice* device);

// The copies and duplex commands that close the PCL job set-up: for a normal job whose
// collation is not 1, ESC&l<copyCount>x, left open; then ESC&l<duplex>S.
void WritePclCopiesAndDuplex(RenderDevice* device);

// The vector job header: written by VectorStartPage for the first page of the job (which then
// sets the header-sent job flags). It keeps the finisher edge bits in headerState for the
// first-sheet set-up, may set paperUnitInch (inch papers) and may clear BlackFinish of the
// device's device mode. TRUE; FALSE for a device with broken signatures or without a model, for
// a stream that had failed before, and when a write of the header failed (the failure stays
// recorded in the job flags).
BOOL WritePjlJobHeader(RenderDevice* device);

// The PREPRINTINFO summary comments of the finished job, written by the job trailer.
void WritePreprintInfo(RenderDevice* device);
