// Internal to the platform: printer device contexts. A printer DC opens its printer through the
// spooler, holds the printer's graphics library (ddi_driver.h) and one enabled device of it (the
// driver's PDEV with its surface), and drives it through the DDI calls in the order Windows
// uses; the printer-interface library sees the DC's life through the document events.
//
// An HDC is an entry of the process's handle table, so a deleted or invented DC is refused. Calls
// on one DC are serialised by the DC's lock, which is recursive: the printer-interface library
// calls back into the DC from inside a document event (ExtEscape with job data, AbortDoc after a
// cancelled prompt, drawing at the end of a page), on the same thread. Every call therefore looks
// at the DC's state again after each callout.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "gdi/ddi_driver.h"
#include "gdi/document_events.h"
#include "kernel/handles.h"
#include "windows.h"
#include "winddi.h"

namespace platform::gdi {

// One enabled device of the driver: what DrvEnablePDEV and DrvEnableSurface gave.
struct Pdev {
  HDEV hdev = nullptr;          // the engine's device
  DHPDEV dhpdev = nullptr;      // the driver's
  HSURF hsurf = nullptr;        // the driver's surface
  SURFOBJ* surface = nullptr;   // locked by the DC while the surface is enabled
  bool banding = false;         // the driver marked the surface for banding
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  HSURF patterns[HS_DDI_MAX] = {};
  std::vector<BYTE> devmode;    // the device mode the device was enabled with (empty: none)
  std::shared_ptr<void> deviceFonts;  // the driver's fonts, asked for at first use (device_fonts.cpp)
};

// A printer DC is one kind of DeviceContext (dc.h): it keeps the same drawing state as a memory
// DC, and its lock and handle are the DeviceContext's.
class PrinterDc final : public DeviceContext {
 public:
  PrinterDc() : DeviceContext(Type::kPrinter) {}
  ~PrinterDc() override;

  HANDLE printer = nullptr;           // the DC's own printer handle (the driver's hDriver)
  std::u16string deviceName;          // the printer's name as the application gave it
  std::u16string driverName;          // DRIVER_INFO_3 pName
  std::shared_ptr<DdiDriver> driver;
  std::unique_ptr<DocumentEvents> events;
  Pdev pdev;

  // Document state.
  bool inDocument = false;
  bool inPage = false;
  DWORD jobId = 0;
  std::u16string documentName;
  // Set while DeleteDC or ResetDCW runs, so that a callout cannot start either again.
  bool busy = false;

  int Event(int event, ULONG cbIn = 0, PVOID pvIn = nullptr, ULONG cbOut = 0, PVOID pvOut = nullptr) {
    return events ? events->Send(hdc, event, cbIn, pvIn, cbOut, pvOut) : DOCUMENTEVENT_UNSUPPORTED;
  }
};

// The printer DC behind a handle, or null with ERROR_INVALID_HANDLE set (also for a DC of
// another kind).
std::shared_ptr<PrinterDc> ReferenceDc(HDC hdc);

// Enables a device of dc.driver for `devmode` (may be empty): DrvEnablePDEV, DrvCompletePDEV and,
// with `withSurface`, DrvEnableSurface. False, with nothing left enabled, on failure.
bool EnableDevice(PrinterDc& dc, const std::vector<BYTE>& devmode, bool withSurface, Pdev* out);
bool EnableSurface(PrinterDc& dc, Pdev* pdev);
// DrvDisableSurface (when the surface was enabled) and DrvDisablePDEV; the engine device goes too.
void DisableDevice(PrinterDc& dc, Pdev* pdev);

// The document and page calls, also used by DeleteDC and ResetDCW (the DC is locked).
int AbortDocument(PrinterDc& dc);
// DrvStartDoc on the DC's present surface, for the document already open.
bool RestartDocumentOnDevice(PrinterDc& dc);

}  // namespace platform::gdi
