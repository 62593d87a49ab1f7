// Creation, completion and release of a render device (see pdev_lifecycle.h).
#include "device/pdev_lifecycle.h"

#include <winspool.h>

#include "device/device_caps.h"
#include "device/page_geometry.h"
#include "device/pending_workers.h"
#include "device/printer_data.h"
#include "device/render_layout.h"
#include "device/render_model.h"
#include "device/renderer_state.h"
#include "model/devmode_defaults.h"
#include "model/devmode_merge.h"
#include "model/devmode_model.h"
#include "model/model_queries.h"
#include "output/command_state.h"
#include "output/spool_buffer.h"
#include "record/page_text_state.h"

namespace {

// The envelope paper whose orientation the merge sees turned (double postcard).

// Where the public fields the creation looks at end.
constexpr DWORD kOrientationEnd = offsetof(DEVMODEW, dmOrientation) + sizeof(SHORT);
constexpr DWORD kPaperSizeEnd = offsetof(DEVMODEW, dmPaperSize) + sizeof(SHORT);

// TRUE when the caller's device mode holds the public field that ends at fieldEnd and its
// dmFields names it. A device mode may have a shorter public part (dmSize 76 or 78, which GDI and
// the spooler accept): its bytes end before its later fields.
bool HoldsPublicField(const DEVMODEW* devmode, DWORD fieldEnd, DWORD fieldBit) {
  return devmode->dmSize >= fieldEnd && (devmode->dmFields & fieldBit) != 0;
}

// Initial values of a new device.
constexpr SHORT kZoomNone = 1000;
constexpr DWORD kFirstBrushSerial = 256;
constexpr SIZE_T kSoftFontBlockBytes = 4;

// Colour mode the renderer uses for a device mode that asks for none: grey.
constexpr SHORT kColorModeGray = 8;

// Characters of the model name kept from the driver record (the model table's names are shorter).
constexpr DWORD kModelNameCch = MAX_PATH;

void FreeBlock(JobDataBlock& block) {
  if (block.data != nullptr) GlobalFree(block.data);
  block.data = nullptr;
  block.size = 0;
}

// The model name (driver name) and the renderer's own path from the printer's driver record.
BOOL ReadDriverRecord(HANDLE printer, LPWSTR modelName, DWORD cchModelName) {
  DWORD needed = 0;
  if (GetPrinterDriverW(printer, NULL, 2, NULL, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(DRIVER_INFO_2W))
    return FALSE;
  BYTE* buffer = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
  if (buffer == NULL) return FALSE;
  BOOL ok = FALSE;
  if (GetPrinterDriverW(printer, NULL, 2, buffer, needed, &needed)) {
    const DRIVER_INFO_2W* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buffer);
    if (driver->pName != NULL && driver->pDriverPath != NULL && lstrlenW(driver->pName) < static_cast<int>(cchModelName)) {
      SetRendererDriverPath(driver->pDriverPath);
      lstrcpyW(modelName, driver->pName);
      ok = TRUE;
    }
  }
  LocalFree(buffer);
  return ok;
}

// Everything a device holds besides the blocks FreePdev releases, then the record: what
// DrvDisablePDEV and a failed creation both release.
void ReleaseDevice(RenderDevice* device) {
  FreeDeviceFontList(device);
  // The dither matrix may be the tone table's own threshold cell, which the model table owns.
  if (device->ditherMatrix != nullptr &&
      (device->toneTable == nullptr || device->ditherMatrix != device->toneTable->thresholds)) {
    GlobalFree(device->ditherMatrix);
  }
  device->ditherMatrix = nullptr;
  if (device->driverModule != NULL) {
    FreeLibrary(device->driverModule);
    device->driverModule = NULL;
  }
  if (device->palette != NULL) {
    EngDeletePalette(device->palette);
    device->palette = NULL;
  }
  FreePdev(device);
}

}  // namespace

BOOL InitPdevFromDevmode(RenderDevice* device, const DEVMODEW* devmode, LPCWSTR modelName,
                         LPCWSTR deviceName) {
  if (device == nullptr) return FALSE;

  // The values that mean "nothing yet"; every buffer, count and counter starts at zero.
  device->zoom = kZoomNone;
  device->labelMode = kLabelModeNone;
  device->brushCounter = kFirstBrushSerial;
  device->signature = kRenderSignature;
  device->signature2 = kRenderSignature;
  device->pclGroupClosed = 1;

  // The model and the soft-font block.
  device->modelInfo = QueryModelInfo(modelName);
  if (device->modelInfo == nullptr) return FALSE;
  ModelInfo* info = device->modelInfo;
  device->softFontBlock = static_cast<BYTE*>(GlobalAlloc(GPTR, kSoftFontBlockBytes));
  if (device->softFontBlock == nullptr) return FALSE;

  // No command state is cached yet, and no job has started.
  ResetGraphicsState(device);
  device->jobFlags = 0;

  // The model's defaults with the application's settings merged in.
  if (!GetPrinterDefaultDevmode(&device->devmode, deviceName, device->hPrinter)) return FALSE;
  if (devmode != nullptr && !MergeRenderDevmode(&device->devmode, devmode)) return FALSE;
  DEVMODEW& pub = device->devmode.Public;
  PrivateDevmode& priv = device->devmode.Private;

  // The finisher option steers the custom-size limits of the shared model.
  if ((priv.InstalledOptions & kInstalledFinisher) != 0)
    info->FinisherType |= FINISHER_INSTALLED;
  else
    info->FinisherType &= static_cast<WORD>(~FINISHER_INSTALLED);

  // Resolution of the job's quality.
  pub.dmPrintQuality = priv.QualityCode;
  device->resolution = static_cast<SHORT>(ResolvePrintQuality(info, &pub.dmPrintQuality));
  device->resolutionFlags = GetQualityModeFlags(info, pub.dmPrintQuality, priv.FineScreen);

  // A proof of one copy is just a job.
  if (priv.JobType == 1 && pub.dmCopies == 1) priv.JobType = 0;

  // The renderer never works without a colour mode.
  if (priv.ColorMode == 0) priv.ColorMode = kColorModeGray;

  // A poster is the document's page fitted onto the tiles of its own paper.
  if (priv.FinishingMode == 2) {
    if ((priv.FitFlags & kFitToPage) == 0) {
      priv.FitFlags |= kFitToPage;
      priv.FitOutputPaper = pub.dmPaperSize;
      priv.FitOutputWidth = pub.dmPaperWidth;
      priv.FitOutputLength = pub.dmPaperLength;
    }
    priv.BindingEdge = static_cast<WORD>(priv.BindingEdge & ~kBindingOn);
    priv.DetailFlags |= kDetailPageZoom;
    priv.NupColumns = 1;
    priv.NupRows = 1;
  }

  // A booklet is two-sided with two (or four) pages on each side.
  if (priv.FinishingMode == 1) {
    pub.dmDuplex = DMDUP_VERTICAL;
    priv.NupRows = 2;
    if ((priv.BookletFlags & kBookletTwoPerHalf) != 0) {
      priv.PagesPerSheet = 4;
      priv.NupColumns = 2;
    } else {
      priv.PagesPerSheet = 2;
      priv.NupColumns = 1;
    }
    priv.PageBorder = 0;
    priv.PortDirect = 0;
    if ((priv.BookletFlags & kBookletRightToLeft) != 0) {
      priv.LandDirect = 1;
      priv.NupOrder = pub.dmOrientation == DMORIENT_PORTRAIT ? 0x20001 : 0x80004;
    } else {
      priv.NupOrder = 0x10001;
      priv.LandDirect = 0;
    }
    if ((priv.BindingEdge & kBindingOn) != 0) priv.BindingEdge = kBindingOn | 2;  // binding on, edge 2
  }

  // The paper the job header announces.
  device->pjlPaperSize = (priv.FitFlags & kFitToPage) != 0 ? priv.FitOutputPaper : pub.dmPaperSize;
  if ((priv.FitFlags & kFitToPage) != 0 && (priv.FitOutputPaper == PAPER_ID_CUSTOM || priv.FitOutputPaper >= DEVMODE_PAPER_USER_FIRST))
    priv.FitOutputPaper = (priv.FitFlags & kFitCustomAs264) != 0 ? PAPER_ID_CUSTOM_ENVELOPE : PAPER_ID_CUSTOM_FEED;

  // Reductions the renderer does itself.
  if (priv.ScaleByRenderer != 0 && pub.dmScale < 100) {
    device->zoom = static_cast<SHORT>(pub.dmScale * 10);
    pub.dmScale = 100;
  }

  // User long papers print on the model's long paper, user sizes as the custom size.
  if (IsDevmodeLongListPaper(pub.dmPaperSize))
    pub.dmPaperSize = PAPER_ID_LONG;
  else if (pub.dmPaperSize == PAPER_ID_CUSTOM || pub.dmPaperSize >= DEVMODE_PAPER_USER_FIRST)
    pub.dmPaperSize = priv.CustomFeed != 0 ? PAPER_ID_CUSTOM_ENVELOPE : PAPER_ID_CUSTOM_FEED;

  // The page geometry at the resolved resolution.
  pub.dmYResolution = device->resolution;
  if (!ComputePageGeometry(device)) return FALSE;

  // No page or sheet yet; the copies of the device mode.
  device->pageCount = 0;
  device->sheetCount = 0;
  device->copyCount = static_cast<DWORD>(pub.dmCopies);
  return TRUE;
}

RenderDevice* CreatePdev(const DEVMODEW* devmode, ULONG patternCount, HSURF* patterns,
                         ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                         HDEV hdev, LPCWSTR deviceName, HANDLE printer) {
  if (printer == NULL || deviceName == NULL || hdev == NULL) return nullptr;

  // The driver record names the model and the renderer's own file.
  WCHAR modelName[kModelNameCch];
  if (!ReadDriverRecord(printer, modelName, kModelNameCch)) return nullptr;

  // The model, from the caches.
  LoadRenderModelData(modelName);
  ModelInfo* info = QueryModelInfo(modelName);
  if (info == nullptr) return nullptr;

  // The device record, zero-filled.
  RenderDevice* device = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
  if (device == nullptr) return nullptr;
  device->hPrinter = printer;

  // A double postcard is merged as if turned. The caller's device mode is not written: the
  // merge sees a copy (bounded by the size a device mode of this driver has at most). Its paper
  // and orientation are read only when its public part holds them and dmFields names them.
  BOOL initialised;
  if (devmode != nullptr && HoldsPublicField(devmode, kPaperSizeEnd, DM_PAPERSIZE) &&
      devmode->dmPaperSize == DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED) {
    DriverDevmode turned;
    ZeroMemory(&turned, sizeof(turned));
    DWORD bytes = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
    if (bytes > sizeof(turned)) bytes = sizeof(turned);
    CopyMemory(&turned, devmode, bytes);
    turned.Public.dmSize = static_cast<WORD>(bytes < devmode->dmSize ? bytes : devmode->dmSize);
    turned.Public.dmDriverExtra = static_cast<WORD>(bytes - turned.Public.dmSize);
    if (HoldsPublicField(devmode, kOrientationEnd, DM_ORIENTATION))
      turned.Public.dmOrientation =
          static_cast<SHORT>(devmode->dmOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    initialised = InitPdevFromDevmode(device, &turned.Public, modelName, deviceName);
  } else {
    initialised = InitPdevFromDevmode(device, devmode, modelName, deviceName);
  }
  if (!initialised) {
    ReleaseDevice(device);
    return nullptr;
  }

  // Models with the envelope mode.
  device->envModeFlag = (info->Flags & MODEL_FLAG_ENV_MODE) != 0 ? 1 : 0;

  BOOL described = FALSE;
  if (IsVectorMode(device)) {
    // Vector mode: the resident fonts, the renderer's own module for its glyph sets.
    if (!LoadDeviceFontList(device) && (info->Flags & MODEL_FLAG_RESIDENT_FONT) != 0) {
      ReleaseDevice(device);
      return nullptr;
    }
    WCHAR path[MAX_PATH];
    if (GetRendererDriverPath(path, MAX_PATH)) device->driverModule = LoadLibraryW(path);
    if (device->driverModule == NULL) {
      ReleaseDevice(device);
      return nullptr;
    }
    // Vector pattern brushes are dithered too when the device mode asks for it.
    if ((device->devmode.Private.DetailFlags & kDetailDitherPatterns) != 0) {
      device->toneTable = GetToneTable(modelName, device->resolution, device->devmode.Private.DitherPattern);
      if (!CreateDitherMatrix(device)) {
        ReleaseDevice(device);
        return nullptr;
      }
    }
    if (FillVectorGdiInfo(device, gdiInfoSize, gdiInfo)) {
      ReadRenderPrinterData(device);
      described = FillVectorDevInfo(device, devInfoSize, devInfo);
    }
  } else {
    // Raster mode: the halftone cell of the job's resolution.
    device->toneTable = GetToneTable(modelName, device->resolution, device->devmode.Private.DitherPattern);
    if (!CreateDitherMatrix(device)) {
      ReleaseDevice(device);
      return nullptr;
    }
    if (FillRasterGdiInfo(device, gdiInfoSize, gdiInfo)) {
      ReadRenderPrinterData(device);
      described = FillRasterDevInfo(device, devInfoSize, devInfo);
    }
  }

  // The engine's pattern surfaces are not used: the device draws its own.
  if (!described) {
    ReleaseDevice(device);
    return nullptr;
  }
  if (patterns != NULL) {
    for (ULONG i = 0; i < patternCount; ++i) patterns[i] = NULL;
  }
  return device;
}

void CompletePdev(RenderDevice* device, HDEV hdev) {
  if (!IsValidRenderDevice(device)) return;
  device->hdev = hdev;
}

void DisablePdev(RenderDevice* device) {
  if (!IsValidRenderDevice(device)) return;
  ReleaseDevice(device);
}

void FreePdev(RenderDevice* device) {
  if (device == nullptr) return;
  if (device->softFontBlock != nullptr) GlobalFree(device->softFontBlock);
  device->softFontBlock = nullptr;
  FreeBrushBlock(device);
  FreeDownloadedFonts(device);
  if (device->fontSubstitutions != nullptr) GlobalFree(device->fontSubstitutions);
  device->fontSubstitutions = nullptr;
  device->fontSubstitutionCount = 0;
  FreeBlock(device->jobName);
  for (JobDataBlock& block : device->jobData) FreeBlock(block);
  FreeBlock(device->jobData11056);
  device->jobFlags2 = 0;
  FreeBlock(device->printToFileName);
  for (JobDataBlock& block : device->systemDataBlocks) FreeBlock(block);
  // A job left open (no EndDoc) still owns its document name and output buffers.
  if (device->documentName != nullptr) GlobalFree(device->documentName);
  device->documentName = nullptr;
  FreeOutputBuffers(device);
  // A stale handle to the released record must not pass the signature check.
  device->signature = 0;
  device->signature2 = 0;
  GlobalFree(device);
}
