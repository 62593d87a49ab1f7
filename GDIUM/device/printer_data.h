// The printer-data tuning values of a render device, read from the printer's own data once per
// device.
#pragma once

#include <windows.h>

struct RenderDevice;

// Reads the printer-data tuning values Banding, Division, DefaultFont and CharRotate of the
// device's printer (hPrinter) into bandDivisor, blitTileLimit, defaultFontFace with its byte
// count, and charRotate, then clears the cached label direction so that the first label of the
// job sends its direction. A missing, unreadable or out-of-range value takes its default:
// Banding 0 (0..31 kept), Division 0x80000 (0x10000..0x100000 kept), DefaultFont empty (a value
// that does not fit the field with its terminator included), CharRotate 0. Called once per
// device by DrvEnablePDEV after the device mode is in place, in both render modes.
void ReadRenderPrinterData(RenderDevice* device);

// Printer-data defaults and limits.
constexpr DWORD kBandDivisorLimit = 32;          // Banding: 32 or more becomes 0
constexpr DWORD kBlitTileLimitDefault = 0x80000;
constexpr DWORD kBlitTileLimitMin = 0x10000;
constexpr DWORD kBlitTileLimitMax = 0x100000;
