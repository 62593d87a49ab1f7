// The document events: the worker behind DrvDocumentEvent, which GDI calls in the application's
// process at each stage of a printer DC's life. It keeps the DC's job record (doc_event_table.h),
// gives GDI the device mode the DC is to use, renames the spooler job where the job-information
// watermark asks for it, sends the job data to the renderer at the first page of each document
// (job_data_sender.h) and takes the renderer's watermark at the end of each page.
#pragma once

#include <windows.h>

#include "events/doc_event_table.h"

// One event. call is the caller's record of what the event raised (doc_event_table.h); the
// caller ends it with EndDocEventCall whatever this returns. Returns 1 (also for the events that
// need no work, DOCUMENTEVENT_QUERYFILTER among them), or -1 when the event gave the job up
// because a question it had to ask was not answered.
int HandleDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut,
                        DocEventCall* call);
