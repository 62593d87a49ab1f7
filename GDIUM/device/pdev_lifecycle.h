// The life of a render device: creation at DrvEnablePDEV, completion at DrvCompletePDEV, its
// drawing surface from DrvEnableSurface to DrvDisableSurface, and its release at DrvDisablePDEV.
// The hand-over of a job to a new device at DrvResetPDEV is job code (job/pdev_reset.h).
//
// A device is one zero-filled global-memory block (record/render_device.h). Every worker here checks
// both signatures of each device it receives and refuses one whose signatures are not intact.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "record/render_device.h"

// The DrvEnablePDEV worker: the application's device mode (or NULL), the engine's pattern
// surfaces, the GDIINFO and DEVINFO buffers with their sizes, the engine device, the device
// (printer) name and the spooler's printer handle. Reads the printer's driver record (the
// renderer's own path and the model name), loads the model from the caches, builds and fills the
// device and reports its capabilities. NULL, with nothing kept, on any failure; NULL without
// asking the spooler when the printer handle, device name or engine device is missing.
RenderDevice* CreatePdev(const DEVMODEW* devmode, ULONG patternCount, HSURF* patterns,
                         ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                         HDEV hdev, LPCWSTR deviceName, HANDLE printer);

// Fills a new (zero-filled) device: the model's default device mode merged with the
// application's, normalised for the renderer, and the page geometry. TRUE or FALSE.
BOOL InitPdevFromDevmode(RenderDevice* device, const DEVMODEW* devmode, LPCWSTR modelName,
                         LPCWSTR deviceName);

// DrvCompletePDEV: keeps the engine device when both signatures are valid.
void CompletePdev(RenderDevice* device, HDEV hdev);

// DrvDisablePDEV: releases the font tables, the dither matrix, the renderer's module, the
// palette and then the record (FreePdev). Nothing for a device with broken signatures.
void DisablePdev(RenderDevice* device);

// Frees the blocks the device owns and the device itself.
void FreePdev(RenderDevice* device);

// Surfaces of both modes. The enable workers return the surface handed to GDI or NULL (with the
// partial surface state undone).
HSURF VectorEnableSurface(RenderDevice* device);
HSURF RasterEnableSurface(RenderDevice* device);
void VectorDisableSurface(RenderDevice* device);
void RasterDisableSurface(RenderDevice* device);
