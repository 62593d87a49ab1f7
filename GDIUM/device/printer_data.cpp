// The printer-data tuning values (see printer_data.h).
#include "device/printer_data.h"

#include <winspool.h>

#include "device/pending_workers.h"
#include "record/render_device.h"

namespace {

// Printer data: a DWORD value, or FALSE when it is missing or not four bytes.
BOOL ReadPrinterDword(HANDLE printer, LPCWSTR name, DWORD* value) {
  WCHAR valueName[32];
  lstrcpynW(valueName, name, static_cast<int>(sizeof(valueName) / sizeof(valueName[0])));
  DWORD type = 0;
  DWORD data = 0;
  DWORD needed = 0;
  if (GetPrinterDataW(printer, valueName, &type, reinterpret_cast<LPBYTE>(&data), sizeof(data), &needed) !=
          ERROR_SUCCESS ||
      needed != sizeof(data))
    return FALSE;
  *value = data;
  return TRUE;
}

// DefaultFont: a size query, then the read with the field's size. A value that does not fit the
// field with its terminator leaves the field empty.
void ReadDefaultFont(RenderDevice* device) {
  WCHAR valueName[] = TEXT("DefaultFont");
  ZeroMemory(device->defaultFontFace, sizeof(device->defaultFontFace));
  device->defaultFontFaceBytes = 0;
  DWORD type = 0;
  DWORD needed = 0;
  GetPrinterDataW(device->hPrinter, valueName, &type, nullptr, 0, &needed);
  if (needed == 0) return;
  WCHAR face[kDefaultFontFaceCch] = {};
  if (GetPrinterDataW(device->hPrinter, valueName, &type, reinterpret_cast<LPBYTE>(face), sizeof(face), &needed) !=
          ERROR_SUCCESS ||
      needed > sizeof(face))
    return;
  // The text ends at its terminator, or with the data when they were stored without one; a text
  // that fills the whole field leaves no room for the terminator and is too long.
  const int stored = static_cast<int>(needed / sizeof(WCHAR));
  int length = 0;
  while (length < stored && face[length] != 0) ++length;
  if (length == 0 || length >= kDefaultFontFaceCch) return;
  CopyMemory(device->defaultFontFace, face, static_cast<SIZE_T>(length) * sizeof(WCHAR));
  device->defaultFontFaceBytes = needed;
}

}  // namespace

void ReadRenderPrinterData(RenderDevice* device) {
  if (!IsValidRenderDevice(device)) return;

  DWORD value = 0;
  device->bandDivisor = 0;
  if (ReadPrinterDword(device->hPrinter, TEXT("Banding"), &value) && value < kBandDivisorLimit)
    device->bandDivisor = value;

  device->blitTileLimit = kBlitTileLimitDefault;
  if (ReadPrinterDword(device->hPrinter, TEXT("Division"), &value) && value >= kBlitTileLimitMin &&
      value <= kBlitTileLimitMax)
    device->blitTileLimit = value;

  ReadDefaultFont(device);

  device->charRotate = 0;
  if (ReadPrinterDword(device->hPrinter, TEXT("CharRotate"), &value)) device->charRotate = static_cast<LONG>(value);

  ResetLabelDirectionCache(device);
}
