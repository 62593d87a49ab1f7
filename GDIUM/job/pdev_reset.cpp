// DrvResetPDEV: the job state a device hands to the device that replaces it when the application
// changes the device mode in the middle of a job (see pdev_reset.h). GDI has created the new
// device (EnablePDEV and CompletePDEV) before; after the reset the new device gets its surface and
// the old one loses its surface and is disabled.
#include "device/binding_state.h"
#include "device/pdev_lifecycle.h"
#include "device/pending_workers.h"
#include "device/render_layout.h"
#include "job/job_control.h"
#include "job/page_setup.h"
#include "job/pdev_reset.h"
#include "job/sheet_placement.h"
#include "output/spool_buffer.h"
#include "record/render_device.h"

namespace {

// Private-block bytes of the watermark that a job keeps from its first device: offsets 252 to
// 572, and the three single words at 1496, 1498 and 2268.
constexpr SIZE_T kWatermarkBlockStart = 252;
constexpr SIZE_T kWatermarkBlockEnd = 573;
constexpr SIZE_T kWatermarkWords[] = {1496, 1498, 2268};

// Private-block bytes of the manual-duplex state, the output bin and the word after them.
constexpr SIZE_T kDuplexStateStart = 188;
constexpr SIZE_T kDuplexStateEnd = 200;

BYTE* PrivateBytes(RenderDevice* device) { return reinterpret_cast<BYTE*>(&device->devmode.Private); }

void CopyPrivateBytes(RenderDevice* to, RenderDevice* from, SIZE_T start, SIZE_T end) {
  CopyMemory(PrivateBytes(to) + start, PrivateBytes(from) + start, end - start);
}

void FreeBlock(JobDataBlock& block) {
  if (block.data != nullptr) GlobalFree(block.data);
  block.data = nullptr;
  block.size = 0;
}

// Moves a block: the new device owns it, the old one forgets it.
void MoveBlock(JobDataBlock& to, JobDataBlock& from) {
  FreeBlock(to);
  to = from;
  from.data = nullptr;
  from.size = 0;
}

// Copies a block into a block of its own (with the two zero bytes behind it that texts carry).
// An allocation that fails leaves the copy missing.
void CopyBlock(JobDataBlock& to, const JobDataBlock& from) {
  FreeBlock(to);
  if (from.data == nullptr) return;
  to.data = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(from.size) + 2));
  if (to.data == nullptr) return;
  CopyMemory(to.data, from.data, from.size);
  to.size = from.size;
}

// Every block of job data received by escape moves to the new device.
void MoveJobData(RenderDevice* oldDevice, RenderDevice* newDevice) {
  for (int i = 0; i < kJobDataSlotCount; ++i) MoveBlock(newDevice->jobData[i], oldDevice->jobData[i]);
  MoveBlock(newDevice->jobData11056, oldDevice->jobData11056);
  if (newDevice->fontSubstitutions != nullptr) GlobalFree(newDevice->fontSubstitutions);
  newDevice->fontSubstitutions = oldDevice->fontSubstitutions;
  newDevice->fontSubstitutionCount = oldDevice->fontSubstitutionCount;
  oldDevice->fontSubstitutions = nullptr;
  oldDevice->fontSubstitutionCount = 0;
  newDevice->osVersion = oldDevice->osVersion;
}

// The document name moves to the new device.
void MoveDocumentName(RenderDevice* oldDevice, RenderDevice* newDevice) {
  if (newDevice->documentName != nullptr) GlobalFree(newDevice->documentName);
  newDevice->documentName = oldDevice->documentName;
  oldDevice->documentName = nullptr;
}

// Flushes the old device's stream. A stream that failed before has nothing left to send: the
// reset goes on and the new device inherits the failure.
BOOL FlushOldStream(RenderDevice* oldDevice) {
  const bool failedBefore = (oldDevice->jobFlags & kJobWriteFailed) != 0;
  if (FlushSpoolBuffer(oldDevice)) return TRUE;
  return failedBefore ? TRUE : FALSE;
}

// The sheet rotation of a continued N-up sheet whose new page has another orientation.
LONG ContinuedSheetRotation(const RenderDevice* oldDevice, const RenderDevice* newDevice) {
  const PrivateDevmode& priv = oldDevice->devmode.Private;
  const bool oldPortrait = oldDevice->devmode.Public.dmOrientation == DMORIENT_PORTRAIT;
  if (IsBookletLayout(oldDevice)) {
    const bool rightToLeft = (priv.BookletFlags & kBookletRightToLeft) != 0;
    const bool twoPerHalf = (priv.BookletFlags & kBookletTwoPerHalf) != 0;
    if (rightToLeft != twoPerHalf) return oldPortrait ? 270 : 90;
    return oldPortrait ? 90 : 270;
  }
  const bool newLandscape = newDevice->devmode.Public.dmOrientation == DMORIENT_LANDSCAPE;
  if (oldDevice->nupOrderCode == 1 || oldDevice->nupOrderCode == 2) return newLandscape ? 90 : 270;
  return newLandscape ? 270 : 90;
}

// Steps that run whatever the old device's job state: the duplex state once the header is out
// and, in vector mode, the orientation of the job's first sheet and the print-position shift.
// The write failure stays with the job on the device that continues it: a job that lost output
// keeps failing.
void CarryLastState(RenderDevice* oldDevice, RenderDevice* newDevice, bool vector) {
  if ((oldDevice->jobFlags & kJobHeaderSent) != 0)
    CopyPrivateBytes(newDevice, oldDevice, kDuplexStateStart, kDuplexStateEnd);
  if (vector) {
    newDevice->firstSheetOrientation = oldDevice->firstSheetOrientation;
    newDevice->printShift[0] = oldDevice->printShift[0];
    newDevice->printShift[1] = oldDevice->printShift[1];
  }
  newDevice->jobFlags |= oldDevice->jobFlags & kJobWriteFailed;
}

}  // namespace

BOOL VectorResetPDEV(RenderDevice* oldDevice, RenderDevice* newDevice) {
  if (!IsValidRenderDevice(oldDevice) || !IsValidRenderDevice(newDevice)) return FALSE;
  if ((oldDevice->jobFlags & kJobDocumentOpen) == 0) {
    CarryLastState(oldDevice, newDevice, true);
    return TRUE;
  }
  const DEVMODEW& oldPub = oldDevice->devmode.Public;
  const DEVMODEW& newPub = newDevice->devmode.Public;
  const PrivateDevmode& oldPriv = oldDevice->devmode.Private;
  const PrivateDevmode& newPriv = newDevice->devmode.Private;
  const bool headerSent = (oldDevice->jobFlags & kJobHeaderSent) != 0;

  // What the next page must send again.
  if (oldPub.dmPaperSize != newPub.dmPaperSize || (oldDevice->jobFlags & kJobPaperResend) != 0)
    newDevice->jobFlags |= kJobPaperResend;
  if (oldPub.dmPrintQuality != newPub.dmPrintQuality) newDevice->jobFlags |= kJobResolutionChanged;

  // The document name goes over to the new device.
  MoveDocumentName(oldDevice, newDevice);

  // A sheet in progress is ended, or continued on the new device.
  if (oldDevice->nupCellIndex != 0 && HasNup(oldDevice)) {
    const bool ends = (!IsBookletLayout(oldDevice) && oldPub.dmPaperSize != newPub.dmPaperSize) ||
                      oldPub.dmPrintQuality != newPub.dmPrintQuality ||
                      oldPub.dmDefaultSource != newPub.dmDefaultSource ||
                      oldPriv.NupColumns != newPriv.NupColumns || oldPriv.NupRows != newPriv.NupRows;
    if (ends) {
      oldDevice->nupCellIndex = 0;
      SetNupPageOrigin(oldDevice, 0);
      oldDevice->pageCount += 1;
      if (!WriteTransparencyInterleave(oldDevice)) return FALSE;
    } else {
      if (oldPub.dmOrientation == newPub.dmOrientation) {
        newDevice->sheetRotation = oldDevice->sheetRotation;
        newDevice->jobFlags = (newDevice->jobFlags & ~kJobSheetRotation) | (oldDevice->jobFlags & kJobSheetRotation);
      } else if ((oldDevice->jobFlags & kJobSheetRotation) != 0) {
        // Back to the orientation the sheet was started in.
        newDevice->sheetRotation = 0;
      } else {
        newDevice->jobFlags |= kJobSheetRotation;
        newDevice->sheetRotation = ContinuedSheetRotation(oldDevice, newDevice);
      }
      newDevice->baseRotation = oldDevice->baseRotation;
      newDevice->sheetWidth = oldDevice->sheetWidth;
      newDevice->sheetHeight = oldDevice->sheetHeight;
      newDevice->pageOriginX = oldDevice->pageOriginX;
      newDevice->pageOriginY = oldDevice->pageOriginY;
      newDevice->bindingOffsetX = oldDevice->bindingOffsetX;
      newDevice->bindingOffsetY = oldDevice->bindingOffsetY;
      newDevice->nupCellIndex = oldDevice->nupCellIndex;
      newDevice->unrotatedPageSize[0] = oldDevice->unrotatedPageSize[0];
      newDevice->unrotatedPageSize[1] = oldDevice->unrotatedPageSize[1];
    }
  }

  // The order of an N-up job keeps going once its header is out.
  if (HasNup(oldDevice) && headerSent) {
    newDevice->devmode.Private.LandDirect = oldPriv.LandDirect;
    newDevice->devmode.Private.PortDirect = oldPriv.PortDirect;
    newDevice->devmode.Private.NupOrder = oldPriv.NupOrder;
    newDevice->nupCellIndex = oldDevice->nupCellIndex;
    newDevice->savedBindingState = oldDevice->savedBindingState;
    newDevice->sheetOrientation = oldDevice->sheetOrientation;
    newDevice->gutter = ComputeBindingState(newDevice);
  }

  // The N-up state of the new device keeps the first page's orientation of the old one.
  if ((newDevice->nupFlags & kNupInForce) != 0)
    newDevice->nupFlags = kNupInForce | (oldDevice->nupFlags & kNupFirstPageLandscape);
  else
    newDevice->nupFlags = 0;

  // What the old device still holds goes out before it is released.
  if (!FlushOldStream(oldDevice)) return FALSE;

  // Overlays, names and the system data blocks.
  newDevice->overlayCount = oldDevice->overlayCount;
  CopyMemory(newDevice->overlayEntries, oldDevice->overlayEntries, sizeof(newDevice->overlayEntries));
  if (newDevice->jobName.data == nullptr) CopyBlock(newDevice->jobName, oldDevice->jobName);
  if (newDevice->printToFileName.data == nullptr) CopyBlock(newDevice->printToFileName, oldDevice->printToFileName);
  for (int i = 0; i < 2; ++i) CopyBlock(newDevice->systemDataBlocks[i], oldDevice->systemDataBlocks[i]);

  // The page set-up word and, once the header is out, the N-up order it announced.
  newDevice->pageSetupWord = oldDevice->pageSetupWord;
  if (headerSent) {
    newDevice->nupOrderCode = oldDevice->nupOrderCode;
    newDevice->nupOrderSource = oldDevice->nupOrderSource;
  }

  // The printer keeps the state the old device sent: so does the new device's command cache.
  // Soft fonts are downloaded again as the new device needs them.
  FreeBrushBlock(newDevice);
  FreeDownloadedFonts(newDevice);
  newDevice->commandState = oldDevice->commandState;
  oldDevice->commandState.brushBlock = nullptr;
  oldDevice->commandState.downloadedFonts = nullptr;
  FreeDownloadedFonts(newDevice);

  // The old device's output buffers go; the job continues on the new one.
  newDevice->paperUnitInch = oldDevice->paperUnitInch;
  FreeOutputBuffers(oldDevice);
  newDevice->pageCount = oldDevice->pageCount;
  // The pages started so far belong to the job: its summary at the end counts them all.
  newDevice->logicalPageCount = oldDevice->logicalPageCount;
  newDevice->jobFlags = ContinuedJobFlags(oldDevice->jobFlags, newDevice->jobFlags);
  // The next HP-GL/2 entry sends the input window again.
  newDevice->commandState.inputWindowSet = 1;

  // Brush, header, page set-up and job data; the watermark stays the one of the job's first
  // device.
  newDevice->brushCounter = oldDevice->brushCounter;
  newDevice->brushIdWrapped = oldDevice->brushIdWrapped;
  newDevice->pclGroupClosed = oldDevice->pclGroupClosed;
  newDevice->blitTileLimit = oldDevice->blitTileLimit;
  newDevice->headerState = oldDevice->headerState;
  newDevice->pageSetupState = oldDevice->pageSetupState;
  CopyMemory(newDevice->headerPageState, oldDevice->headerPageState, sizeof(newDevice->headerPageState));
  MoveJobData(oldDevice, newDevice);
  CopyPrivateBytes(newDevice, oldDevice, kWatermarkBlockStart, kWatermarkBlockEnd);
  for (SIZE_T offset : kWatermarkWords) CopyPrivateBytes(newDevice, oldDevice, offset, offset + sizeof(WORD));

  // The duplex state, the first sheet's orientation, the print shift and a write failure.
  CarryLastState(oldDevice, newDevice, true);
  return TRUE;
}

BOOL RasterResetPDEV(RenderDevice* oldDevice, RenderDevice* newDevice) {
  if (!IsValidRenderDevice(oldDevice) || !IsValidRenderDevice(newDevice)) return FALSE;
  if ((oldDevice->jobFlags & kJobDocumentOpen) != 0) {
    // The document name goes over; an N-up sheet in progress is handed on or sent.
    MoveDocumentName(oldDevice, newDevice);
    if (oldDevice->nupCellIndex != 0 && HasNup(oldDevice)) {
      const DEVMODEW& o = oldDevice->devmode.Public;
      const DEVMODEW& n = newDevice->devmode.Public;
      const bool same = o.dmPaperSize == n.dmPaperSize && o.dmOrientation == n.dmOrientation &&
                        o.dmPrintQuality == n.dmPrintQuality && o.dmDefaultSource == n.dmDefaultSource &&
                        oldDevice->devmode.Private.NupColumns == newDevice->devmode.Private.NupColumns &&
                        oldDevice->devmode.Private.NupRows == newDevice->devmode.Private.NupRows;
      if (same) {
        // The sheet's pages so far stay in the band buffer, which the new surface takes over.
        if (newDevice->bandBuffer != nullptr) GlobalFree(newDevice->bandBuffer);
        newDevice->bandBuffer = oldDevice->bandBuffer;
        newDevice->nupCellIndex = oldDevice->nupCellIndex;
        oldDevice->jobFlags |= kJobBandBufferHanded;
        newDevice->jobFlags |= kJobBandBufferHanded;
      } else {
        oldDevice->pageCount += 1;
        if (!CheckAbortAndSendBand(oldDevice)) return FALSE;
      }
    }
    // What the old device still holds goes out before its buffers are released.
    if (!FlushOldStream(oldDevice)) return FALSE;
    FreeOutputBuffers(oldDevice);
    // The job data received by escape belong to the job, whichever device continues it.
    newDevice->jobFlags = ContinuedJobFlags(oldDevice->jobFlags, newDevice->jobFlags);
    newDevice->pageCount = oldDevice->pageCount;
    MoveJobData(oldDevice, newDevice);
    if (newDevice->jobName.data == nullptr) CopyBlock(newDevice->jobName, oldDevice->jobName);
  }
  // The duplex state and a write failure.
  CarryLastState(oldDevice, newDevice, false);
  return TRUE;
}
