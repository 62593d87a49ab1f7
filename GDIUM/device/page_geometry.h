// The page and sheet geometry of a render device, worked out once when the device is created: the
// paper and its printable area from the model's paper rows, custom and long papers, poster tiling,
// the N-up order, the turn of the page on the device and the paper offsets.
//
// Units: the paper rows are in 1/300 inch, the device mode in 0.1 mm, the printable size for GDI in
// 0.01 mm, and everything on the device in dots at the job's resolution; a value in 1/300 inch
// becomes dots as value x resolution / 300, truncated toward zero.
#pragma once

#include <windows.h>

#include "model/paper_tables.h"
#include "record/render_device.h"

// The whole geometry of a new device (its device mode merged, resolution set). FALSE when the
// model has no row for the output paper or the document's paper.
BOOL ComputePageGeometry(RenderDevice* device);

// Replace the paper row's size by the device mode's dmPaperWidth and dmPaperLength: size and
// printable extents of both groups (the portrait margins kept), the printable size in 0.01 mm, and
// longPaperAdjust (the row's printable extents less the new ones). The custom form first records,
// for models with the EnvMode flag, whether the envelope is wider than long.
void SetLongPaperGeometry(RenderDevice* device, AllPaperEntry* geometry, PrintableSizeMm* size);
void SetCustomPaperGeometry(RenderDevice* device, AllPaperEntry* geometry, PrintableSizeMm* size);

// Turns the geometry for the page's orientation on the device (after paperGeometry is set).
void SwapPageAxes(RenderDevice* device);

// The N-up order code of the sheet and the page-direction words that go with it; nothing in
// booklet layout or without N-up.
void SetupNupOrder(RenderDevice* device);

// 1/300 inch to dots at the device's resolution.
inline LONG DotsFrom300(const RenderDevice* device, LONG value) {
  return static_cast<LONG>(static_cast<LONGLONG>(value) * device->resolution / 300);
}
