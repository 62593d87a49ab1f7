// The render device: the device record (DHPDEV) of the printer graphics library, one per
// printer device context, from DrvEnablePDEV to DrvDisablePDEV.
//
// Everything a job needs lives in it: the job's device mode, the model's capability block, page
// and band geometry, the output buffers, the HP-GL/2 and PCL command cache, font and brush state
// and the job data received by escape. It is one zero-filled global-memory block of a fixed
// 15648 bytes; every pointer in it is a global-memory block the record owns unless its comment
// says otherwise. The record carries its signature twice, near the start and behind the device
// mode, and every worker checks both before it acts (IsValidRenderDevice), so that a stray or
// overwritten handle is refused instead of used.
//
// Groups that belong to the drawing and text code are kept here as sized areas in their place in
// the record; their owners lay out their fields inside them.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "model/devmode.h"
#include "model/job_data.h"
#include "model/model_info.h"
#include "model/paper_tables.h"
#include "record/command_state_record.h"
#include "record/raster_block_record.h"
#include "record/spool_buffer_record.h"

struct DeviceFontEntry;   // resident-font directory entry
struct DeviceFontTables;  // the loaded resident-font tables

constexpr DWORD kRenderDeviceSize = 15648;
constexpr DWORD kRenderSignature = 0x5A524444;  // "ZRDD"

// resolutionFlags bit: the 600 x 1200 mode of a 1200-dpi job. Its glyphs are made at 600 dpi, its
// dither cells widened twice, and the printer is told the tall resolution.
constexpr SHORT kResolution600x1200 = 0x1;

// jobFlags: the job state of the device.
constexpr DWORD kJobDocumentOpen = 0x1;          // StartDoc .. EndDoc
constexpr DWORD kJobWriteFailed = 0x2;           // a write to the spooler failed; never cleared
constexpr DWORD kJobHeaderSent = 0x4;            // the job header has gone out
constexpr DWORD kJobContinued = 0x8;             // the device continues a job after ResetPDEV
constexpr DWORD kJobRasterBanded = 0x10;         // the raster surface is banded
constexpr DWORD kJobRasterStartPending = 0x20;   // the raster job start is still to be written
constexpr DWORD kJobMergeDrawing = 0x80;         // a page watermark is being drawn into the page
constexpr DWORD kJobBandBufferHanded = 0x100;    // the band buffer went to the new device at reset
constexpr DWORD kJobOutputSuppressed = 0x200;    // output suppressed: drawing entries succeed without drawing
constexpr DWORD kJobSheetRotation = 0x400;       // a sheet rotation is in force (continued sheet)
constexpr DWORD kJobPaperResend = 0x800;         // paper size and source must be sent again
constexpr DWORD kJobResolutionChanged = 0x1000;  // the resolution changed at ResetPDEV

// bindingState values: the edge of the page side that carries the binding gutter.
constexpr LONG kBindNone = 0;
constexpr LONG kBindLeft = 1;
constexpr LONG kBindTop = 2;
constexpr LONG kBindRight = 3;
constexpr LONG kBindBottom = 4;

// jobFlags2
constexpr DWORD kJob2FirstPageStarted = 0x20000;
constexpr DWORD kJob2BlackOverprintPending = 0x40000;  // black text goes over what lies below it

// The job state a ResetPDEV carries from the old device into the new one, besides setting
// kJobContinued: an open document, a sent header, and a failed write. The failure bit is
// carried so that a job that lost output keeps failing on the device that continues it.
constexpr DWORD kJobFlagsCarriedOverReset = kJobDocumentOpen | kJobHeaderSent | kJobWriteFailed;

// The jobFlags of a device that continues the job of a device with `oldFlags`, given the new
// device's own flags.
constexpr DWORD ContinuedJobFlags(DWORD oldFlags, DWORD newFlags) {
  return newFlags | kJobContinued | (oldFlags & kJobFlagsCarriedOverReset);
}

// One block of job data: a global-memory block and its length in bytes. Texts are stored with
// two zero bytes behind their length so that they can be used as C strings.
struct JobDataBlock {
  BYTE* data;
  DWORD size;
};

static_assert(sizeof(JobDataBlock) == 16);

// Printable extents and margins of one orientation, 1/300 inch.
struct PaperGeometryBlock {
  SHORT printableWidth;
  SHORT printableHeight;
  SHORT marginLeft;
  SHORT marginTop;
  SHORT further[5];
};

// The paper's geometry, copied from the model's paper row.
struct PaperGeometry {
  SHORT paperId;
  SHORT secondId;
  SHORT flags;      // bit 0 size from the device mode, bit 1 envelope (fed rotated)
  SHORT width;      // 1/300 inch
  SHORT length;     // 1/300 inch
  PaperGeometryBlock portrait;
  PaperGeometryBlock landscape;
};

static_assert(sizeof(PaperGeometryBlock) == 18);
static_assert(sizeof(PaperGeometry) == 46);

// Printable size for GDI, 0.01 mm.
struct PrintableSizeMm {
  SHORT paperId;
  LONG width;
  LONG height;
};

static_assert(sizeof(PrintableSizeMm) == 12);

// Which of the fixed job-data blocks is which (RenderDevice::jobData).
enum JobDataSlot {
  kJobDataDocumentTitle,
  kJobDataPortName,
  kJobDataValCodeAreaData,
  kJobDataValCodeCustomText0,
  kJobDataValCodeCustomText1,
  kJobDataValCodeCustomText2,
  kJobDataValCodeCustomText3,
  kJobDataSubmissionTime,
  kJobDataNetworkAddress,
  kJobDataMacAddress,
  kJobDataValCodePromptAnswer,
  kJobDataValCodePasswordData,
  kJobDataJobInfoBlock,
  kJobDataValCodeFillData,
  kJobDataAuthUserTag,
  kJobDataAuthUserName,
  kJobDataJobAccessBlock,
  kJobDataUnused0,  // never filled
  kJobDataUnused1,  // never filled
  kJobDataSlotCount
};

constexpr int kMaxOverlayEntries = 4;
constexpr int kDefaultFontFaceCch = 32;  // printer data DefaultFont with its NUL
constexpr int kColorLibraryParams = 14;
constexpr int kLastPclPrefixSize = 8;    // prefixes of at most 7 characters and the NUL

struct RenderDevice {
  HDEV hdev;                      // engine device, given by DrvCompletePDEV
  HSURF mainSurface;              // device surface (vector) or band bitmap (raster)
  HSURF reservedSurface;          // always NULL
  DWORD signature;                // kRenderSignature
  HANDLE hPrinter;                // spooler handle of DrvEnablePDEV; not owned
  HMODULE driverModule;           // vector mode: the renderer's own file (glyph-set resources)
  DriverDevmode devmode;          // the job's device mode, merged and normalised
  ModelInfo* modelInfo;           // the model's capability block in the model table; not owned
  SHORT resolution;               // dots per inch of the job
  SHORT resolutionFlags;          // mode flags of the job's resolution row, or -1
  HPALETTE palette;               // the palette reported in DEVINFO
  PaperGeometry paperGeometry;
  PrintableSizeMm printableSizeMm;
  DWORD signature2;               // kRenderSignature again
  SURFOBJ* lockedSurface;         // raster: the locked band bitmap; vector: the page's surface
  DWORD pageCount;                // page sides sent in this job
  LONG pageSetupState;            // further-page set-up state
  LPWSTR documentName;            // copy of the document name given to StartDoc
  JobDataBlock jobName;           // escape 11000
  LONG pageRotated;               // 1 when the logical page is turned by 90 degrees
  BYTE* bandBuffer;               // raster: bits of the band bitmap
  LONG bandAreaWidth, bandAreaHeight;
  LONG logicalPageWidth, logicalPageHeight;
  LONG sheetWidth, sheetHeight;
  LONG bandWidth, bandHeight;
  DWORD bandDivisor;              // raster: number of bands of the band area
  LONG bandStrips;                // size of the current band in strips of 8 rows
  POINTL bandOrigin;              // origin of the current band
  DWORD bandStripsSent;           // strips of the page already sent
  LONG pageOriginX, pageOriginY;  // origin of the current logical page on the sheet
  LONG pageWidth, pageHeight;     // the logical page's printable area
  LONG surfaceWidth, surfaceHeight;
  LONG nupCellIndex;              // logical pages placed on the current sheet
  DWORD nupFlags;                 // bit 0 N-up, bit 1 columns differ from rows, bit 2 first page landscape
  LONG savedBindingState;         // binding state of the sheet's first cell
  LONG sheetOrientation;          // dmOrientation of the sheet's first page
  SpoolBuffer spoolBuffer;        // the output stream
  BYTE* rowBuffers[4];            // row buffers of the raster and image paths
  LONG printableHeight, printableWidth;
  LONG printableHeightRaw, printableWidthRaw;  // before booklet and gutter reduction
  DWORD emptyRowCount;            // row encoder
  DWORD jobFlags;                 // kJob*
  DWORD jobFlags2;                // kJob2*
  DWORD imageState;               // image writer
  const ToneTable* toneTable;     // the model's tone table for the resolution; not owned
  LONG ditherWidth, ditherHeight; // the dither matrix
  BYTE* ditherMatrix;
  BYTE startPageMode;             // raster: StartPageMode taken at every StartPage
  WCHAR defaultFontFace[kDefaultFontFaceCch];  // printer data DefaultFont
  DWORD defaultFontFaceBytes;
  LONG charRotate;                // printer data CharRotate
  DWORD bandStartFlag;            // band pipeline
  RenderBrush* solidBrush;        // the renderer's own solid-colour brush
  DWORD duplicateRowCount;        // row encoder
  BYTE* seedRows[2];              // raster: seed rows of the row encoder
  CommandState commandState;      // HP-GL/2 and PCL command cache
  RasterBlock rasterBlock;        // pending raster output
  LONG solidBrushId;              // identifier of the cached solid brush
  CHAR lastPclPrefix[kLastPclPrefixSize];  // prefix of the open PCL group
  DWORD copyCount;                // copies of the job
  DWORD imageRowBytes;            // bytes of one 24-bit image row
  BYTE* imageRowBuffer;           // work row of imageRowBytes bytes
  // Resident fonts.
  DeviceFontTables* deviceFontTables;
  DeviceFontEntry* mainFontTable;
  DWORD mainFontCount;
  DeviceFontEntry* altFontTable;
  DWORD altFontCount;
  DWORD lookAlikeFontCount;
  DeviceFontEntry* deviceFontTable;
  DWORD deviceFontCount;
  FontSubstitutionRecord* fontSubstitutions;  // escape 10100
  DWORD fontSubstitutionCount;
  alignas(8) BYTE textState[128];            // per-string text state
  BYTE* softFontBlock;            // 4-byte character block allocated at creation
  SURFOBJ* textSurface;           // text drawn as bitmaps
  HSURF textBitmap;
  BYTE* textBits;
  DWORD textCodePage;
  SHORT zoom;                     // page zoom per mille, 1000 none
  LONG bindingOffsetX, bindingOffsetY;  // origin of the page side (PCL positions)
  LONG sideOffsetX, sideOffsetY;        // offsets of the page side for HP-GL/2 coordinates
  LONG bindingState;              // edge carrying the binding gutter
  SHORT gutter;                   // binding gutter in dots
  LONG centringOffset;
  LONG printOffsetX, printOffsetY;  // paper offsets in dots
  // Colour library binding (raster).
  HMODULE colorLibrary;
  FARPROC colorEntries[4];
  DWORD ditherBufferSize;
  BYTE* ditherBuffer;
  BYTE* colorSpareBuffers[2];     // stay empty
  SHORT colorParams[kColorLibraryParams];
  LONG longPaperAdjust[2];
  JobDataBlock printToFileName;   // escape 11001
  LONG sheetRotation, baseRotation, pageRotation;  // degrees
  LONG pageSetupWord;             // first-sheet set-up word carried over a reset
  LONG bookletOffsetA, bookletOffsetB;
  DWORD overlayCount;
  OverlayJobEntry overlayEntries[kMaxOverlayEntries];  // escape 11010
  JobDataBlock systemDataBlocks[2];  // escapes 11011 and 11012
  LONG reserved3[3];              // written at creation, never read
  DWORD forceResend;              // while non-zero the cached commands send unchanged values too
  DWORD pendingDuplicateRows;     // repeated raster rows not yet written
  alignas(8) BYTE textRunState[32];          // text state cleared at EnableSurface
  DWORD labelMode;                // last LM, 4095 none
  LONG nupOrderCode, nupOrderSource;
  DWORD posterFlags;
  DWORD sheetCount;               // sheets ended in this job
  DWORD logicalPageCount;         // logical pages started in this job
  LONG posterGeometry[3];         // width, height, overlap in dots
  LONG pageShiftX, pageShiftY;    // shift of the page's drawing (poster tiles)
  RECTL pageRect;                 // the logical page in device pixels
  DWORD softFontIds;              // bit n set while soft-font id n is in use
  DWORD envModeFlag;
  DWORD envelopeLandscape;
  POINTL physicalOffset;
  OSVERSIONINFOA osVersion;       // escape 10200
  SHORT paperUnitInch;            // escape 11100
  // Image state kept between blits.
  POINTL lastInvertPos;
  DWORD lastBlitRop;
  DWORD engineBlitActive;
  DWORD indexedPaletteLoaded;     // the palette of an 8-bit indexed image has been loaded
  RECTL imageSourceRect;
  LONG printShift[2];             // the user's print-position shift in dots
  LONG shiftOffsets[6];           // pclShiftX, pclShiftY, hpglShiftX, hpglShiftY, shiftOrigin x, y
  LONG unrotatedPageSize[2];
  BYTE firstSheetOrientation;     // PCL orientation code of the job's first sheet
  DWORD brushCounter;             // serial number of the next pattern brush
  DWORD brushIdWrapped;
  HMODULE imageLibrary;           // the image-processing library
  FARPROC imageProcessProc;
  alignas(8) BYTE processedSurface[80];      // surface record of the last processed image
  BYTE* processedImage;
  DWORD pclGroupClosed;           // 1 while no PCL group is open
  DWORD imageState2;
  DWORD blitTileLimit;            // printer data Division
  DWORD headerState;              // job header result kept for the page set-up
  JobDataBlock jobData[kJobDataSlotCount];  // the job-data escapes, JobDataSlot
  LONG longPaperStacking;         // 1 when several pages go on one long-paper sheet
  DWORD stackedPageCount;
  alignas(8) BYTE headerPageState[64];       // header and page set-up state
  JobDataBlock jobData11056;      // escape 11056, accepted unused
  LONG pjlPaperSize;              // paper id the job header announces
  DWORD mergeFrameDrawing;        // escape 11046: the merged watermark is a frame drawing
  alignas(8) BYTE pageTextState[272];        // page set-up and text state
};

// The shift offsets by name.
constexpr int kPclShiftX = 0;
constexpr int kPclShiftY = 1;
constexpr int kHpglShiftX = 2;
constexpr int kHpglShiftY = 3;
constexpr int kShiftOriginX = 4;
constexpr int kShiftOriginY = 5;

// TRUE when `device` is present and both copies of its signature are intact.
inline BOOL IsValidRenderDevice(const RenderDevice* device) {
  return device != nullptr && device->signature == kRenderSignature &&
         device->signature2 == kRenderSignature;
}

static_assert(sizeof(RenderDevice) == kRenderDeviceSize, "RenderDevice is 15648 bytes");
static_assert(alignof(RenderDevice) == 8);
static_assert(offsetof(RenderDevice, mainSurface) == 8);
static_assert(offsetof(RenderDevice, signature) == 24);
static_assert(offsetof(RenderDevice, hPrinter) == 32);
static_assert(offsetof(RenderDevice, driverModule) == 40);
static_assert(offsetof(RenderDevice, devmode) == 48);
static_assert(offsetof(RenderDevice, modelInfo) == 4408);
static_assert(offsetof(RenderDevice, resolution) == 4416);
static_assert(offsetof(RenderDevice, resolutionFlags) == 4418);
static_assert(offsetof(RenderDevice, palette) == 4424);
static_assert(offsetof(RenderDevice, paperGeometry) == 4432);
static_assert(offsetof(RenderDevice, printableSizeMm) == 4480);
static_assert(offsetof(RenderDevice, signature2) == 4492);
static_assert(offsetof(RenderDevice, lockedSurface) == 4496);
static_assert(offsetof(RenderDevice, pageCount) == 4504);
static_assert(offsetof(RenderDevice, documentName) == 4512);
static_assert(offsetof(RenderDevice, jobName) == 4520);
static_assert(offsetof(RenderDevice, pageRotated) == 4536);
static_assert(offsetof(RenderDevice, bandBuffer) == 4544);
static_assert(offsetof(RenderDevice, logicalPageWidth) == 4560);
static_assert(offsetof(RenderDevice, bandDivisor) == 4584);
static_assert(offsetof(RenderDevice, bandOrigin) == 4592);
static_assert(offsetof(RenderDevice, pageOriginX) == 4604);
static_assert(offsetof(RenderDevice, nupCellIndex) == 4628);
static_assert(offsetof(RenderDevice, sheetOrientation) == 4640);
static_assert(offsetof(RenderDevice, spoolBuffer) == 4648);
static_assert(offsetof(RenderDevice, rowBuffers) == 4672);
static_assert(offsetof(RenderDevice, printableHeight) == 4704);
static_assert(offsetof(RenderDevice, printableHeightRaw) == 4712);
static_assert(offsetof(RenderDevice, jobFlags) == 4724);
static_assert(offsetof(RenderDevice, jobFlags2) == 4728);
static_assert(offsetof(RenderDevice, toneTable) == 4736);
static_assert(offsetof(RenderDevice, ditherMatrix) == 4752);
static_assert(offsetof(RenderDevice, startPageMode) == 4760);
static_assert(offsetof(RenderDevice, defaultFontFace) == 4762);
static_assert(offsetof(RenderDevice, charRotate) == 4832);
static_assert(offsetof(RenderDevice, seedRows) == 4856);
static_assert(offsetof(RenderDevice, commandState) == 4872);
static_assert(offsetof(RenderDevice, rasterBlock) == 13392);
static_assert(offsetof(RenderDevice, lastPclPrefix) == 13420);
static_assert(offsetof(RenderDevice, copyCount) == 13428);
static_assert(offsetof(RenderDevice, imageRowBytes) == 13432);
static_assert(offsetof(RenderDevice, imageRowBuffer) == 13440);
static_assert(offsetof(RenderDevice, fontSubstitutions) == 13504);
static_assert(offsetof(RenderDevice, textState) == 13520);
static_assert(offsetof(RenderDevice, softFontBlock) == 13648);
static_assert(offsetof(RenderDevice, zoom) == 13684);
static_assert(offsetof(RenderDevice, bindingOffsetX) == 13688);
static_assert(offsetof(RenderDevice, sideOffsetX) == 13696);
static_assert(offsetof(RenderDevice, gutter) == 13708);
static_assert(offsetof(RenderDevice, printOffsetX) == 13716);
static_assert(offsetof(RenderDevice, colorLibrary) == 13728);
static_assert(offsetof(RenderDevice, colorParams) == 13800);
static_assert(offsetof(RenderDevice, longPaperAdjust) == 13828);
static_assert(offsetof(RenderDevice, printToFileName) == 13840);
static_assert(offsetof(RenderDevice, sheetRotation) == 13856);
static_assert(offsetof(RenderDevice, baseRotation) == 13860);
static_assert(offsetof(RenderDevice, pageRotation) == 13864);
static_assert(offsetof(RenderDevice, overlayCount) == 13880);
static_assert(offsetof(RenderDevice, overlayEntries) == 13884);
static_assert(offsetof(RenderDevice, systemDataBlocks) == 14448);
static_assert(offsetof(RenderDevice, forceResend) == 14492);
static_assert(offsetof(RenderDevice, pendingDuplicateRows) == 14496);
static_assert(offsetof(RenderDevice, textRunState) == 14504);
static_assert(offsetof(RenderDevice, labelMode) == 14536);
static_assert(offsetof(RenderDevice, nupOrderCode) == 14540);
static_assert(offsetof(RenderDevice, sheetCount) == 14552);
static_assert(offsetof(RenderDevice, posterGeometry) == 14560);
static_assert(offsetof(RenderDevice, pageShiftX) == 14572);
static_assert(offsetof(RenderDevice, pageRect) == 14580);
static_assert(offsetof(RenderDevice, physicalOffset) == 14608);
static_assert(offsetof(RenderDevice, osVersion) == 14616);
static_assert(offsetof(RenderDevice, paperUnitInch) == 14764);
static_assert(offsetof(RenderDevice, indexedPaletteLoaded) == 14784);
static_assert(offsetof(RenderDevice, printShift) == 14804);
static_assert(offsetof(RenderDevice, shiftOffsets) == 14812);
static_assert(offsetof(RenderDevice, firstSheetOrientation) == 14844);
static_assert(offsetof(RenderDevice, imageLibrary) == 14856);
static_assert(offsetof(RenderDevice, processedSurface) == 14872);
static_assert(offsetof(RenderDevice, pclGroupClosed) == 14960);
static_assert(offsetof(RenderDevice, blitTileLimit) == 14968);
static_assert(offsetof(RenderDevice, jobData) == 14976);
static_assert(offsetof(RenderDevice, longPaperStacking) == 15280);
static_assert(offsetof(RenderDevice, headerPageState) == 15288);
static_assert(offsetof(RenderDevice, jobData11056) == 15352);
static_assert(offsetof(RenderDevice, pjlPaperSize) == 15368);
static_assert(offsetof(RenderDevice, mergeFrameDrawing) == 15372);
static_assert(offsetof(RenderDevice, pageTextState) == 15376);
static_assert(sizeof(OSVERSIONINFOA) == 148);
