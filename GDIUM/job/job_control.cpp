// Job and page control (see job_control.h).
#include "job/job_control.h"

#include "device/binding_state.h"
#include "device/nup_cells.h"
#include "device/pending_workers.h"
#include "device/render_layout.h"
#include "device/render_model.h"
#include "device/renderer_state.h"
#include "job/band_pipeline.h"
#include "job/first_sheet_setup.h"
#include "job/page_setup.h"
#include "job/pjl_header.h"
#include "job/raster_framing.h"
#include "job/sheet_placement.h"
#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "output/raster_block.h"
#include "output/spool_buffer.h"
#include "raster/band_rows.h"
#include "raster/color_library.h"
#include "record/page_text_state.h"
#include "record/render_device.h"
#include "text/bitmap_text.h"

namespace {

constexpr DWORD kRasterBlockSize = 16384;
constexpr DWORD kModulePathCch = 264;
constexpr WCHAR kImageLibraryName[] = TEXT("TRAXLSCU.DLL");
constexpr CHAR kImageProcessExport[] = "QXR_img_proc_ex_2";

RenderDevice* DeviceOf(const SURFOBJ* pso) {
  return pso != nullptr ? reinterpret_cast<RenderDevice*>(pso->dhpdev) : nullptr;
}

bool WriteFailed(const RenderDevice* device) { return (device->jobFlags & kJobWriteFailed) != 0; }
bool IsFreshJob(const RenderDevice* device) { return (device->jobFlags & kJobContinued) == 0; }

void FreeBlock(BYTE*& block) {
  if (block != nullptr) GlobalFree(block);
  block = nullptr;
}

void FreeDocumentName(RenderDevice* device) {
  if (device->documentName != nullptr) GlobalFree(device->documentName);
  device->documentName = nullptr;
}

// Replaces the document name by a copy of `name` (none for NULL); FALSE when it cannot be copied.
BOOL CopyDocumentName(RenderDevice* device, LPCWSTR name) {
  FreeDocumentName(device);
  if (name == nullptr) return TRUE;
  SIZE_T length = 0;
  while (name[length] != 0) ++length;
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return FALSE;
  CopyMemory(copy, name, length * sizeof(WCHAR));
  device->documentName = copy;
  return TRUE;
}

// Replaces `block` by a zeroed block of `size` bytes; FALSE when it cannot be allocated.
BOOL ReplaceBlock(BYTE*& block, SIZE_T size) {
  FreeBlock(block);
  block = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
  return block != nullptr;
}

// The buffers a raster job holds from StartDoc to EndDoc.
void FreeRasterJobBuffers(RenderDevice* device) {
  if (device->spoolBuffer.base != nullptr) GlobalFree(device->spoolBuffer.base);
  device->spoolBuffer.base = nullptr;
  device->spoolBuffer.cur = nullptr;
  device->spoolBuffer.count = 0;
  FreeRasterBlock(device);
  FreeBlock(device->seedRows[0]);
  FreeBlock(device->seedRows[1]);
  FreeBlock(device->rowBuffers[0]);
  FreeBlock(device->rowBuffers[1]);
}

// Loads the image-processing library from the renderer's own folder. Only the renderer's folder
// is searched: a library found by bare name on the search path could be anybody's.
void LoadImageLibrary(RenderDevice* device) {
  WCHAR path[kModulePathCch] = {};
  HMODULE module = GetRendererModule();
  DWORD length = module != NULL ? GetModuleFileNameW(module, path, kModulePathCch - 1) : 0;
  if (length >= kModulePathCch - 1) return;  // a path cut short names no folder
  // Without the renderer's own module (NULL would name the process image, which lives elsewhere)
  // the path the driver record gave at device creation stands for it, as for the colour library.
  if (length == 0) {
    if (!GetRendererDriverPath(path, kModulePathCch)) return;
    length = static_cast<DWORD>(lstrlenW(path));
  }
  DWORD cut = length;
  while (cut > 0 && path[cut - 1] != TEXT('\\')) --cut;
  if (cut == 0) return;
  constexpr DWORD nameCch = sizeof(kImageLibraryName) / sizeof(WCHAR);
  if (cut + nameCch > kModulePathCch) return;
  CopyMemory(path + cut, kImageLibraryName, sizeof(kImageLibraryName));
  HMODULE library = LoadLibraryW(path);
  if (library == NULL) return;
  FARPROC entry = GetProcAddress(library, kImageProcessExport);
  if (entry == nullptr) {
    FreeLibrary(library);
    return;
  }
  device->imageLibrary = library;
  device->imageProcessProc = entry;
}

// The length of the job's paper along the feed, 0.1 mm.
DWORD LongPaperLength(const RenderDevice* device) {
  const DEVMODEW& pub = device->devmode.Public;
  return static_cast<DWORD>(static_cast<WORD>(pub.dmOrientation == 2 ? pub.dmPaperWidth : pub.dmPaperLength));
}

// Back to an unturned page before a long-paper sheet ends.
void ResetLongPaperDirection(RenderDevice* device) {
  SetHpglMode(device, kPclContext);   // return to PCL
  SetPrintDirection(device, 0);       // print direction 0 (ESC&a0P)
  SetHpglMode(device, kHpglContext);  // enter HP-GL/2
  SetRotation(device, 0);             // rotation 0 (RO0)
  SetHpglMode(device, kPclContext);   // return to PCL
}

DWORD NupCells(const RenderDevice* device) {
  const PrivateDevmode& priv = device->devmode.Private;
  const LONG cells = priv.NupColumns * priv.NupRows;
  return cells > 0 ? static_cast<DWORD>(cells) : 1;
}

}  // namespace

DWORD LongPaperPagesPerSheet(DWORD length) {
  if (length < 508) return 20;
  if (length < 1270) return 5;
  if (length < 2540) return 2;
  return 1;
}

BOOL StartDocWorker(SURFOBJ* pso, LPWSTR documentName, DWORD jobId) {
  RenderDevice* device = DeviceOf(pso);
  if (!IsValidRenderDevice(device)) return FALSE;
  if (IsVectorMode(device) && pso->dhsurf == NULL) return TRUE;
  const PrivateDevmode& priv = device->devmode.Private;
  if (priv.ColorMode == 1 && priv.ZazezIzova != 0 && device->imageLibrary == NULL) LoadImageLibrary(device);
  if (device->commandState.spoolerJobId == 0) device->commandState.spoolerJobId = jobId;
  return IsVectorMode(device) ? VectorStartDoc(pso, documentName) : RasterStartDoc(pso, documentName);
}

BOOL RasterStartDoc(SURFOBJ* pso, LPCWSTR documentName) {
  RenderDevice* device = DeviceOf(pso);
  if (!IsValidRenderDevice(device)) return FALSE;
  device->jobFlags |= kJobDocumentOpen | kJobRasterStartPending;
  device->bandStartFlag = 1;
  if (IsFreshJob(device)) {
    device->pageCount = 0;
    device->nupCellIndex = 0;
    device->sheetCount = 0;
    if (!CopyDocumentName(device, documentName)) return FALSE;
  }
  const LONG width = device->printableWidth > 0 ? device->printableWidth : 0;
  LONG height = device->printableHeight > 0 ? device->printableHeight : 0;
  if (IsPosterLayout(device)) {
    // The rows of a poster tile are as wide as its sheet, which a poster without extent along
    // one axis exceeds.
    RECTL tile;
    GetPosterTileRect(device, &tile);
    if (tile.right > height) height = tile.right;
  }
  const SIZE_T seedBytes = static_cast<SIZE_T>(((width + 7) / 8) * 8);
  const SIZE_T rowBytes = static_cast<SIZE_T>(height) * 3;
  device->imageRowBytes = static_cast<DWORD>(rowBytes);
  const bool allocated = AllocSpoolBuffer(device) && AllocRasterBlock(device, kRasterBlockSize) &&
                         ReplaceBlock(device->seedRows[0], seedBytes + 1) &&
                         ReplaceBlock(device->seedRows[1], seedBytes + 1) &&
                         ReplaceBlock(device->imageRowBuffer, rowBytes + 1) &&
                         ReplaceBlock(device->rowBuffers[0], rowBytes + 1) &&
                         ReplaceBlock(device->rowBuffers[1], rowBytes + 1);
  if (!allocated) {
    FreeDocumentName(device);
    FreeRasterJobBuffers(device);
    FreeBlock(device->imageRowBuffer);
    return FALSE;
  }
  return LoadColorLibrary(device);
}

BOOL VectorStartDoc(SURFOBJ* pso, LPCWSTR documentName) {
  RenderDevice* device = DeviceOf(pso);
  if (!IsValidRenderDevice(device)) return FALSE;
  device->jobFlags |= kJobDocumentOpen;
  if (IsFreshJob(device)) {
    device->logicalPageCount = 0;
    device->pageCount = 0;
    device->nupCellIndex = 0;
    device->sheetCount = 0;
    device->stackedPageCount = 0;
    device->commandState.pageParity = 0;
    const PrivateDevmode& priv = device->devmode.Private;
    if (IsPosterLayout(device)) {
      device->printShift[0] = 0;
      device->printShift[1] = 0;
    } else {
      device->printShift[0] = priv.OffsetX * device->resolution / 254;
      device->printShift[1] = priv.OffsetY * device->resolution / 254;
    }
    // The text state of the job: no font selected, no label mode, no soft font in use, no
    // text path or parsing method sent, no label direction; glyphs may go as PCL text unless
    // the user shifts the print position (PCL text would not follow the shift).
    device->commandState.fontId = -1;
    device->softFontIds = 0;
    ResetFontSelection(device);
    TextCaches* text = GetTextCaches(device);
    text->textParsingCache = -1;
    text->textPathCache = 0;
    text->labelRise = 0;
    text->labelRun = 0;
    text->pclTextAllowed = priv.OffsetX == 0 && priv.OffsetY == 0 ? 1 : 0;
    device->pclGroupClosed = 1;
    if (!CopyDocumentName(device, documentName)) return FALSE;
  }
  const LONG longer = device->printableHeight > device->printableWidth ? device->printableHeight : device->printableWidth;
  device->imageRowBytes = static_cast<DWORD>(longer > 0 ? longer : 0) * 3;
  if (!AllocVectorBuffers(device)) return FALSE;
  const bool sheetInProgress = device->nupCellIndex != 0 || device->stackedPageCount != 0;
  if (!IsFreshJob(device) && !sheetInProgress) {
    device->forceResend = 1;
    return WriteResolutionChange(device);
  }
  LONG rotation = device->baseRotation + device->sheetRotation;
  if (rotation >= 360) rotation -= 360;
  device->pageRotation = rotation;
  return TRUE;
}

BOOL RasterStartPage(RenderDevice* device) {
  if (!IsValidRenderDevice(device) || WriteFailed(device)) return FALSE;
  device->nupCellIndex += 1;
  device->bandStripsSent = 0;
  device->startPageMode = static_cast<BYTE>(device->devmode.Private.StartPageMode & 0xFF);
  return TRUE;
}

BOOL VectorStartPage(SURFOBJ* pso) {
  if (pso == nullptr) return FALSE;
  if (pso->dhsurf == NULL) return TRUE;
  RenderDevice* device = DeviceOf(pso);
  if (!IsValidRenderDevice(device)) return FALSE;
  device->lockedSurface = pso;
  const DEVMODEW& pub = device->devmode.Public;
  const bool firstPage = device->pageCount == 0 && (device->jobFlags & kJobHeaderSent) == 0;
  if (firstPage) {
    device->jobFlags2 |= kJob2FirstPageStarted;
    if (!WritePjlJobHeader(device)) return FALSE;
    if (HasNup(device) && pub.dmOrientation == 2) device->nupFlags |= kNupFirstPageLandscape;
    device->jobFlags |= kJobPaperResend | kJobHeaderSent;
    if (IsBookletLayout(device) && (device->printShift[0] != 0 || device->printShift[1] != 0)) {
      const LONG x = device->printShift[0];
      const LONG y = device->printShift[1];
      const bool bit30 = (device->devmode.Private.BookletFlags & kBookletShiftTurned) != 0;
      if (bit30 && pub.dmOrientation == 1) {
        device->printShift[0] = y;
        device->printShift[1] = -x;
      } else if (!bit30 && pub.dmOrientation == 2) {
        device->printShift[0] = -y;
        device->printShift[1] = x;
      }
    }
  }
  if (device->nupCellIndex != 0 || device->stackedPageCount != 0) {
    if (!SetupNextLogicalPage(device)) return FALSE;
  } else {
    if (HasNup(device)) {
      if (firstPage) {
        if (pub.dmOrientation == 2)
          device->nupFlags |= kNupFirstPageLandscape;
        else
          device->nupFlags &= ~kNupFirstPageLandscape;
      }
      device->sheetOrientation = pub.dmOrientation;
    } else {
      device->nupFlags = 0;
    }
    if (!SetupDuplexPage(device)) return FALSE;
    device->forceResend = 0;
    WritePageOverlays(device);
  }
  if (HasNup(device)) device->nupCellIndex += 1;
  if (device->longPaperStacking) device->stackedPageCount += 1;
  if (HasNup(device)) ComputeBindingState(device);
  device->commandState.pageParity ^= 1;
  device->logicalPageCount += 1;
  return TRUE;
}

BOOL CheckAbortAndSendBand(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  if (device->lockedSurface != nullptr && EngCheckAbort(device->lockedSurface)) {
    SendPrinterReset(device);  // reset the printer (ESC E)
    return FALSE;
  }
  // A poster page is one band, from which the sheet's tile is cut.
  if (device->bandStrips != 0) return IsPosterLayout(device) ? SendPosterTile(device) : SendBandRaster(device);
  return TRUE;
}

BOOL RasterSendPage(SURFOBJ* pso) {
  RenderDevice* device = DeviceOf(pso);
  if (!IsValidRenderDevice(device)) return FALSE;
  const bool nup = HasNup(device);
  if (nup && static_cast<DWORD>(device->nupCellIndex) < NupCells(device)) {
    // The page waits on its sheet: it moves from cell 0, where it was drawn, to the next cell,
    // and cell 0 is cleared for the next page.
    POINTL drawn, cell;
    GetNupCellOrigin(device, 0, &drawn);
    GetNupCellOrigin(device, device->nupCellIndex, &cell);
    if (!MoveNupCellBits(device, cell, drawn)) return FALSE;
    RECTL first{drawn.x, drawn.y, drawn.x + device->pageWidth, drawn.y + device->pageHeight};
    return ClearBandRect(device, &first);
  }
  // The sheet is complete. Its pages lie one cell behind their places: they move into the
  // reading order of the vector route first.
  if (nup) PutNupPagesInReadingOrder(device, static_cast<LONG>(NupCells(device)));
  if (nup) DrawNupCellFrames(device);
  // A banded page was counted when its banding started; a page of one band is counted here, before
  // its band goes out (the job start goes with the job's first page).
  if ((device->jobFlags & kJobRasterBanded) == 0) device->pageCount += 1;
  device->sheetCount += 1;
  device->lockedSurface = pso;
  // A band is pending only on a surface that is not banded (the banded page was sent band by band).
  const BOOL sent = CheckAbortAndSendBand(device);
  RECTL whole{0, 0, device->bandWidth, device->bandHeight};
  if (nup ? !ClearBandRect(device, &whole) : !EngEraseSurface(pso, &whole, 0x00FFFFFF)) return FALSE;
  if (!FlushSpoolBuffer(device)) {
    device->jobFlags |= kJobWriteFailed;
    return FALSE;
  }
  if (device->devmode.Public.dmYResolution != device->resolution) device->devmode.Public.dmYResolution = device->resolution;
  device->nupCellIndex = 0;
  device->bandStartFlag = 1;
  // An abort or a band that could not be sent fails the page, as it fails the vector route's.
  return sent;
}

BOOL VectorSendPage(SURFOBJ* pso) {
  RenderDevice* device = DeviceOf(pso);
  if (!IsValidRenderDevice(device)) return FALSE;
  FreeTextSurface(device);  // a text bitmap a failed string left behind
  if (HasNup(device)) {
    if (static_cast<DWORD>(device->nupCellIndex) < NupCells(device)) return TRUE;  // the sheet waits
    device->pageOriginX = device->bindingOffsetX;
    device->pageOriginY = device->bindingOffsetY;
  }
  if (device->modelInfo != nullptr &&
      IsRenderLongPaper(device->modelInfo, device->devmode.Public.dmPaperSize) == 1) {
    const DWORD pagesPerSheet = LongPaperPagesPerSheet(LongPaperLength(device));
    if (device->devmode.Public.dmOrientation == 2) ResetLongPaperDirection(device);
    if (device->stackedPageCount < pagesPerSheet) return TRUE;  // the next page is stacked on this sheet
  }
  BOOL result = TRUE;
  if (WriteFailed(device)) {
    result = FALSE;
  } else if (EngCheckAbort(pso)) {
    WritePclCommand(device, "\x1B", 'e', nullptr, TRUE);  // reset the printer (ESC E)
    result = FALSE;
  }
  WriteTransparencyInterleave(device);
  device->pageCount += 1;
  device->sheetCount += 1;
  if (!FlushSpoolBuffer(device)) return FALSE;
  device->nupCellIndex = 0;
  device->sheetRotation = 0;
  device->jobFlags &= ~kJobSheetRotation;
  const PrivateDevmode& priv = device->devmode.Private;
  device->sheetWidth = device->pageWidth * (device->pageRotated ? priv.NupRows : priv.NupColumns);
  device->sheetHeight = device->pageHeight * (device->pageRotated ? priv.NupColumns : priv.NupRows);
  device->unrotatedPageSize[0] = device->pageRotated ? device->printableHeightRaw : device->printableWidthRaw;
  device->unrotatedPageSize[1] = device->pageRotated ? device->printableWidthRaw : device->printableHeightRaw;
  device->stackedPageCount = 0;
  return result;
}

BOOL RasterEndDoc(SURFOBJ* pso, FLONG) {
  RenderDevice* device = DeviceOf(pso);
  if (!IsValidRenderDevice(device)) return FALSE;
  if (device->nupCellIndex != 0 && device->nupFlags != 0) {
    // The pages of the partly filled sheet lie in cells 1 .. n: each moves one cell back.
    const LONG cells = static_cast<LONG>(NupCells(device));
    PutNupPagesInReadingOrder(device, device->nupCellIndex + 1 < cells ? device->nupCellIndex + 1 : cells);
    device->pageCount += 1;
    device->lockedSurface = pso;
    device->nupCellIndex = 0;
    if (!CheckAbortAndSendBand(device)) return FALSE;
    if (!FlushSpoolBuffer(device)) {
      device->jobFlags |= kJobWriteFailed;
      return FALSE;
    }
  }
  if ((device->jobFlags & kJobHeaderSent) != 0) {
    if (!EndRasterJob(device)) return FALSE;  // the job end
    if (!FlushSpoolBuffer(device)) {
      device->jobFlags |= kJobWriteFailed;
      return FALSE;
    }
  }
  FreeDocumentName(device);
  FreeRasterJobBuffers(device);
  device->jobFlags &= ~(kJobDocumentOpen | kJobHeaderSent | kJobContinued);
  FreeColorLibrary(device);
  // A job that lost output ends as a failure even when nothing was left to send.
  return WriteFailed(device) ? FALSE : TRUE;
}

BOOL VectorEndDoc(SURFOBJ* pso, FLONG) {
  RenderDevice* device = DeviceOf(pso);
  if (!IsValidRenderDevice(device)) return FALSE;
  if (device->nupCellIndex != 0 && device->nupFlags != 0) {
    device->pageOriginX = device->bindingOffsetX;
    device->pageOriginY = device->bindingOffsetY;
    device->pageCount += 1;
    if (!WriteTransparencyInterleave(device)) return FALSE;
  }
  if (device->longPaperStacking) {
    ResetLongPaperDirection(device);
    const DWORD pagesPerSheet = LongPaperPagesPerSheet(LongPaperLength(device));
    if (pagesPerSheet > 1 && device->stackedPageCount % pagesPerSheet != 0) {
      device->pageOriginX = device->bindingOffsetX;
      device->pageOriginY = device->bindingOffsetY;
      device->pageCount += 1;
      if (!WriteTransparencyInterleave(device)) return FALSE;
    }
  }
  if ((device->jobFlags & kJobHeaderSent) != 0) {
    if (!WritePjlJobTrailer(device)) return FALSE;
    if (!FlushSpoolBuffer(device)) return FALSE;
  }
  FreeDocumentName(device);
  FreeOutputBuffers(device);
  FreeDownloadedFonts(device);
  device->jobFlags &= ~(kJobDocumentOpen | kJobHeaderSent | kJobContinued);
  return TRUE;
}
