// Printer device contexts: creation, reset, deletion and the device capabilities
// (printer_dc.h). The document and page calls are in print_job.cpp, the escapes in escapes.cpp.
#include "gdi/printer_dc.h"

#include <cstring>

#include "engine/engine.h"
#include "kernel/machine.h"
#include "spooler/store.h"
#include "winddiui.h"
#include "winspool.h"

namespace platform::gdi {

namespace {

// Reads one GetPrinterW or GetPrinterDriverW record through the size query.
template <class Call>
bool ReadRecord(Call call, std::vector<BYTE>* out) {
  DWORD needed = 0;
  call(nullptr, 0, &needed);
  if (needed == 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  out->assign(needed, 0);
  return call(out->data(), needed, &needed) != FALSE;
}

// The device mode the printer would use when the application gives none: the user's own default
// (PRINTER_INFO_9), else the printer's (PRINTER_INFO_2). Empty when it has neither.
std::vector<BYTE> StoredDefaultDevmode(HANDLE printer) {
  std::vector<BYTE> record, devmode;
  const DWORD saved = GetLastError();
  for (DWORD level : {9u, 2u}) {
    if (!ReadRecord([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(printer, level, b, n, need); },
                    &record))
      continue;
    const DEVMODEW* dm = level == 9 ? reinterpret_cast<PRINTER_INFO_9W*>(record.data())->pDevMode
                                    : reinterpret_cast<PRINTER_INFO_2W*>(record.data())->pDevMode;
    if (dm && spooler::CopyDevMode(dm, &devmode)) break;
  }
  SetLastError(saved);
  return devmode;
}

// Keeps the error the driver reported, or sets `fallback` when it reported none.
void DriverFailed(DWORD fallback) {
  if (GetLastError() == ERROR_SUCCESS) SetLastError(fallback);
}

DEVMODEW* DevmodeOf(std::vector<BYTE>& bytes) {
  return bytes.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(bytes.data());
}

// Tears down what CreateDCW had built when creation fails after the printer was opened.
void Abandon(PrinterDc& dc) {
  const DWORD saved = GetLastError();
  dc.events.reset();
  ReleaseDriver(&dc.driver);
  if (dc.printer) ClosePrinter(dc.printer);
  dc.printer = nullptr;
  SetLastError(saved);
}

}  // namespace

PrinterDc::~PrinterDc() = default;

std::shared_ptr<PrinterDc> ReferenceDc(HDC hdc) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return nullptr;
  if (dc->dcType != DeviceContext::Type::kPrinter) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<PrinterDc>(dc);
}

bool EnableSurface(PrinterDc& dc, Pdev* pdev) {
  SetLastError(ERROR_SUCCESS);
  pdev->hsurf = dc.driver->Get<DrvEnableSurfaceFn>(INDEX_DrvEnableSurface)(pdev->dhpdev);
  if (!pdev->hsurf) {
    DriverFailed(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  pdev->surface = EngLockSurface(pdev->hsurf);
  if (!pdev->surface) {
    // Not a surface of the engine: the driver cannot be drawn on.
    dc.driver->Get<DrvDisableSurfaceFn>(INDEX_DrvDisableSurface)(pdev->dhpdev);
    pdev->hsurf = nullptr;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto surface = engine::SurfaceFromObject(pdev->surface);
  pdev->banding = surface && surface->Banding();
  return true;
}

bool EnableDevice(PrinterDc& dc, const std::vector<BYTE>& devmode, bool withSurface, Pdev* out) {
  Pdev pdev;
  pdev.devmode = devmode;
  pdev.hdev = engine::CreateDevice();
  if (!pdev.hdev) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // The engine calls back into the driver (DrvRealizeBrush, DrvCopyBits) as Windows' engine does.
  engine::SetDeviceDriverFunctions(pdev.hdev, dc.driver->table(), kDdiSlots);
  SetLastError(ERROR_SUCCESS);
  pdev.dhpdev = dc.driver->Get<DrvEnablePDEVFn>(INDEX_DrvEnablePDEV)(
      DevmodeOf(pdev.devmode), nullptr, HS_DDI_MAX, pdev.patterns, sizeof(GDIINFO),
      reinterpret_cast<ULONG*>(&pdev.gdiInfo), sizeof(DEVINFO), &pdev.devInfo, pdev.hdev,
      dc.deviceName.data(), dc.printer);
  if (!pdev.dhpdev) {
    DriverFailed(ERROR_INVALID_PARAMETER);
    const DWORD error = GetLastError();
    engine::DeleteDevice(pdev.hdev);
    SetLastError(error);
    return false;
  }
  engine::SetDeviceDriverPdev(pdev.hdev, pdev.dhpdev);
  dc.driver->Get<DrvCompletePDEVFn>(INDEX_DrvCompletePDEV)(pdev.dhpdev, pdev.hdev);
  if (withSurface && !EnableSurface(dc, &pdev)) {
    DisableDevice(dc, &pdev);
    return false;
  }
  *out = std::move(pdev);
  return true;
}

void DisableDevice(PrinterDc& dc, Pdev* pdev) {
  const DWORD saved = GetLastError();
  if (pdev->surface) EngUnlockSurface(pdev->surface);
  pdev->surface = nullptr;
  if (pdev->hsurf) dc.driver->Get<DrvDisableSurfaceFn>(INDEX_DrvDisableSurface)(pdev->dhpdev);
  pdev->hsurf = nullptr;
  if (pdev->dhpdev) dc.driver->Get<DrvDisablePDEVFn>(INDEX_DrvDisablePDEV)(pdev->dhpdev);
  pdev->dhpdev = nullptr;
  if (pdev->hdev) engine::DeleteDevice(pdev->hdev);
  pdev->hdev = nullptr;
  pdev->banding = false;
  SetLastError(saved);
}

}  // namespace platform::gdi

using platform::gdi::PrinterDc;

extern "C" HDC WINAPI CreateDCW(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR lpszPort, const DEVMODEW* pdm) {
  using namespace platform::gdi;
  (void)lpszPort;  // a printer DC prints to its printer's port
  // Only printers: the display has no driver here.
  if (lpszDriver && platform::EqualsNoCase(lpszDriver, u"DISPLAY")) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (!lpszDevice || !*lpszDevice) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<BYTE> appDevmode;
  if (pdm && !platform::spooler::CopyDevMode(pdm, &appDevmode)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }

  auto dc = std::make_shared<PrinterDc>();
  SelectDefaults(&dc->state);
  dc->deviceName = lpszDevice;
  PRINTER_DEFAULTSW defaults{nullptr, platform::gdi::DevmodeOf(appDevmode), PRINTER_ACCESS_USE};
  if (!OpenPrinterW(dc->deviceName.data(), &dc->printer, &defaults)) return nullptr;

  // The printer's driver: its graphics library and its printer-interface library.
  std::vector<BYTE> info;
  if (!ReadRecord([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(dc->printer, nullptr, 3, b, n, need); },
                  &info)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    Abandon(*dc);
    return nullptr;
  }
  const auto* driverInfo = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
  if (!driverInfo->pDriverPath || !*driverInfo->pDriverPath) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    Abandon(*dc);
    return nullptr;
  }
  dc->driverName = driverInfo->pName ? driverInfo->pName : u"";
  const std::u16string driverPath = driverInfo->pDriverPath;
  const std::u16string configPath = driverInfo->pConfigFile ? driverInfo->pConfigFile : u"";

  dc->events = DocumentEvents::Load(configPath, dc->printer);

  // An application that gives no device mode gets the printer's default, as GDI fetches it from
  // the spooler before the printer-interface library is asked (the user's default, else the
  // printer's).
  if (appDevmode.empty()) appDevmode = StoredDefaultDevmode(dc->printer);

  // The printer-interface library may hand GDI the device mode to use instead of the application's.
  DOCEVENT_CREATEDCPRE pre{dc->driverName.data(), dc->deviceName.data(), DevmodeOf(appDevmode), FALSE};
  PDEVMODEW answer = nullptr;
  if (dc->Event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof answer, &answer) == DOCUMENTEVENT_FAILURE) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_CANCELLED);
    Abandon(*dc);
    return nullptr;
  }
  std::vector<BYTE> devmode;
  if (!answer || !platform::spooler::CopyDevMode(answer, &devmode)) devmode = appDevmode;
  if (devmode.empty()) devmode = StoredDefaultDevmode(dc->printer);

  // Creation failed after the PRE event: the library hears of it with a NULL hdc.
  auto failAfterPre = [&]() -> HDC {
    const DWORD error = GetLastError();
    dc->Event(DOCUMENTEVENT_CREATEDCPOST, sizeof answer, &answer);
    Abandon(*dc);
    SetLastError(error);
    return nullptr;
  };

  dc->driver = AcquireDriver(driverPath);
  if (!dc->driver) return failAfterPre();
  if (!EnableDevice(*dc, devmode, true, &dc->pdev)) return failAfterPre();

  HANDLE handle = platform::AllocateHandle(dc);
  if (!handle) {
    DisableDevice(*dc, &dc->pdev);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failAfterPre();
  }
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  dc->hdc = reinterpret_cast<HDC>(handle);
  dc->Event(DOCUMENTEVENT_CREATEDCPOST, sizeof answer, &answer);
  return dc->hdc;
}

extern "C" BOOL WINAPI DeleteDC(HDC hdc) {
  using namespace platform::gdi;
  // Memory and surface DCs have no printer to let go of.
  if (auto any = ReferenceAnyDc(hdc); any && any->dcType != DeviceContext::Type::kPrinter)
    return DeleteDrawingDc(hdc);
  auto dc = ReferenceDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  if (dc->busy) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  dc->busy = true;
  // A document still open is given up, as the application can no longer end it.
  if (dc->inDocument) AbortDocument(*dc);
  dc->Event(DOCUMENTEVENT_DELETEDC);
  DisableDevice(*dc, &dc->pdev);
  dc->events.reset();
  ReleaseDriver(&dc->driver);
  if (dc->printer) ClosePrinter(dc->printer);
  dc->printer = nullptr;
  platform::CloseHandleOfKind(reinterpret_cast<HANDLE>(hdc), kDeviceContextKind);
  return TRUE;
}

// Windows order: the new device is enabled and completed, DrvResetPDEV moves the job state from
// the old device into it, the new device gets its surface, the old one loses its surface and is
// disabled; inside a document the new device then starts the same document (DrvStartDoc with the
// same job), so that the driver continues the job.
extern "C" HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm) {
  using namespace platform::gdi;
  auto dc = ReferenceDc(hdc);
  if (!dc) return nullptr;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  std::vector<BYTE> appDevmode;
  if (!pdm || !platform::spooler::CopyDevMode(pdm, &appDevmode)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Between pages only: a page that is being drawn belongs to the device it was started on.
  if (dc->busy || dc->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  dc->busy = true;
  struct Unbusy {
    PrinterDc& dc;
    ~Unbusy() { dc.busy = false; }
  } unbusy{*dc};

  PDEVMODEW appPointer = DevmodeOf(appDevmode);
  PDEVMODEW answer = nullptr;
  if (dc->Event(DOCUMENTEVENT_RESETDCPRE, sizeof appPointer, &appPointer, sizeof answer, &answer) ==
      DOCUMENTEVENT_FAILURE) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  std::vector<BYTE> devmode;
  if (!answer || !platform::spooler::CopyDevMode(answer, &devmode)) devmode = appDevmode;

  auto finish = [&](HDC result) {
    const DWORD error = GetLastError();
    dc->Event(DOCUMENTEVENT_RESETDCPOST, sizeof answer, &answer);
    SetLastError(error);
    return result;
  };

  Pdev fresh;
  if (!EnableDevice(*dc, devmode, false, &fresh)) return finish(nullptr);
  bool handedOver = false;
  if (auto reset = dc->driver->Get<DrvResetPDEVFn>(INDEX_DrvResetPDEV)) {
    SetLastError(ERROR_SUCCESS);
    if (!reset(dc->pdev.dhpdev, fresh.dhpdev)) {
      DriverFailed(ERROR_INVALID_PARAMETER);
      DisableDevice(*dc, &fresh);
      return finish(nullptr);
    }
    handedOver = true;
  }
  if (!EnableSurface(*dc, &fresh)) {
    const DWORD error = GetLastError();
    DisableDevice(*dc, &fresh);
    // The driver has handed the job to the new device, which cannot draw: the old device no
    // longer holds it, so the document is given up rather than continued with nothing written.
    if (handedOver && dc->inDocument) AbortDocument(*dc);
    SetLastError(error);
    return finish(nullptr);
  }
  Pdev old = std::move(dc->pdev);
  dc->pdev = std::move(fresh);
  DisableDevice(*dc, &old);

  if (dc->inDocument && !RestartDocumentOnDevice(*dc)) {
    // The new device cannot continue the job: the document is given up.
    const DWORD error = GetLastError();
    AbortDocument(*dc);
    SetLastError(error);
    return finish(nullptr);
  }
  return finish(hdc);
}

extern "C" int WINAPI GetDeviceCaps(HDC hdc, int index) {
  using namespace platform::gdi;
  if (auto any = ReferenceAnyDc(hdc); any && any->dcType != DeviceContext::Type::kPrinter) {
    std::lock_guard<std::recursive_mutex> g(any->lock);
    return DrawingDcCaps(*any, index);
  }
  auto dc = ReferenceDc(hdc);
  if (!dc) return 0;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  const GDIINFO& gi = dc->pdev.gdiInfo;
  // Sizes may be given in micrometres (negative): GetDeviceCaps answers millimetres.
  auto millimetres = [](ULONG value) {
    const LONG v = static_cast<LONG>(value);
    return v < 0 ? static_cast<int>((-static_cast<long long>(v) + 500) / 1000) : static_cast<int>(v);
  };
  switch (index) {
    case DRIVERVERSION: return static_cast<int>(gi.ulVersion);
    case TECHNOLOGY: return static_cast<int>(gi.ulTechnology);
    case HORZSIZE: return millimetres(gi.ulHorzSize);
    case VERTSIZE: return millimetres(gi.ulVertSize);
    case HORZRES: return static_cast<int>(gi.ulHorzRes);
    case VERTRES: return static_cast<int>(gi.ulVertRes);
    case BITSPIXEL: return static_cast<int>(gi.cBitsPixel);
    case PLANES: return static_cast<int>(gi.cPlanes);
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMMARKERS: return 0;
    case NUMFONTS: return static_cast<int>(dc->pdev.devInfo.cFonts);
    case NUMCOLORS: return static_cast<int>(gi.ulNumColors);
    case PDEVICESIZE: return 0;
    // GDI draws every curve, line and polygon the driver does not take itself.
    case CURVECAPS: return 0x1FF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return static_cast<int>(gi.flTextCaps);
    case CLIPCAPS: return CP_RECTANGLE;
    case RASTERCAPS: return static_cast<int>(gi.flRaster);
    case ASPECTX: return static_cast<int>(gi.ulAspectX);
    case ASPECTY: return static_cast<int>(gi.ulAspectY);
    case ASPECTXY: return static_cast<int>(gi.ulAspectXY);
    case LOGPIXELSX: return static_cast<int>(gi.ulLogPixelsX);
    case LOGPIXELSY: return static_cast<int>(gi.ulLogPixelsY);
    case SIZEPALETTE: return (gi.flRaster & RC_PALETTE) ? static_cast<int>(gi.ulNumPalReg) : 0;
    case NUMRESERVED: return 0;
    case COLORRES: return static_cast<int>(gi.ulDACRed + gi.ulDACGreen + gi.ulDACBlue);
    case PHYSICALWIDTH: return static_cast<int>(gi.szlPhysSize.cx);
    case PHYSICALHEIGHT: return static_cast<int>(gi.szlPhysSize.cy);
    case PHYSICALOFFSETX: return static_cast<int>(gi.ptlPhysOffset.x);
    case PHYSICALOFFSETY: return static_cast<int>(gi.ptlPhysOffset.y);
    case SCALINGFACTORX: return 0;
    case SCALINGFACTORY: return 0;
    case VREFRESH: return 0;
    case DESKTOPVERTRES: return static_cast<int>(gi.ulVertRes);
    case DESKTOPHORZRES: return static_cast<int>(gi.ulHorzRes);
    case BLTALIGNMENT: return static_cast<int>(gi.ulBltAlignment);
    case SHADEBLENDCAPS: return static_cast<int>(gi.flShadeBlend);
    case COLORMGMTCAPS: return 0;
    default: return 0;
  }
}
