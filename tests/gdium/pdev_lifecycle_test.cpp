// The life of a render device: creation from the application's device mode, the signature checks
// of every worker, the drawing surface in both render modes, the hand-over of a job at ResetPDEV
// and the release of everything the device owned.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "ddi/ddi_entries.h"
#include "device/pdev_lifecycle.h"
#include "device/render_layout.h"
#include "job/pdev_reset.h"
#include "kernel/memory.h"
#include "model/devmode_defaults.h"
#include "output/spool_buffer.h"
#include "record/render_device.h"
#include "renderer_machine.h"

namespace {

using renderer_test::kColourPrinter;
using renderer_test::kSmallPrinter;
using renderer_test::RendererMachine;
using testing_support::kSampleColourModel;
using testing_support::kSampleSmallModel;

// The rotated double postcard, which the creation merges turned.
constexpr SHORT kDoublePostcard = 82;

class PdevLifecycle : public RendererMachine {
 public:
  void SetUp() override {
    RendererMachine::SetUp();
    if (HasFatalFailure()) return;
    hdev_ = platform::engine::CreateDevice();
    colourPrinter_ = OpenSamplePrinter(kColourPrinter);
    smallPrinter_ = OpenSamplePrinter(kSmallPrinter);
    LoadRenderModelData(kSampleColourModel);
    LoadRenderModelData(kSampleSmallModel);
    // Everything a device takes from here on must be given back.
    mark_ = platform::TakeMemoryMark();
  }
  void TearDown() override {
    if (!HasFailure()) {
      EXPECT_TRUE(platform::BlocksAllocatedSince(mark_).empty()) << "blocks left behind";
    }
    ClosePrinter(colourPrinter_);
    ClosePrinter(smallPrinter_);
    platform::engine::DeleteDevice(hdev_);
    RendererMachine::TearDown();
  }

  DriverDevmode ColourDefault() {
    DriverDevmode devmode{};
    EXPECT_EQ(GetPrinterDefaultDevmode(&devmode, kColourPrinter, colourPrinter_), 1);
    return devmode;
  }

  // A device for the printer: GDI's sequence up to CompletePDEV.
  RenderDevice* Enable(const char16_t* printerName, const DriverDevmode* devmode) {
    HANDLE printer = printerName == kColourPrinter ? colourPrinter_ : smallPrinter_;
    GDIINFO gdi{};
    DEVINFO dev{};
    DHPDEV dhpdev = DrvEnablePDEV(devmode != nullptr ? const_cast<DEVMODEW*>(&devmode->Public) : nullptr, nullptr, 0,
                                  nullptr, sizeof(gdi), reinterpret_cast<ULONG*>(&gdi), sizeof(dev), &dev, hdev_,
                                  const_cast<LPWSTR>(printerName), printer);
    if (dhpdev != NULL) {
      platform::engine::SetDeviceDriverPdev(hdev_, dhpdev);
      DrvCompletePDEV(dhpdev, hdev_);
    }
    return reinterpret_cast<RenderDevice*>(dhpdev);
  }

  static JobDataBlock TextBlock(const char* text) {
    JobDataBlock block;
    block.size = static_cast<DWORD>(strlen(text));
    block.data = static_cast<BYTE*>(GlobalAlloc(GPTR, block.size + 2));
    CopyMemory(block.data, text, block.size);
    return block;
  }

  HDEV hdev_ = NULL;
  HANDLE colourPrinter_ = NULL;
  HANDLE smallPrinter_ = NULL;
  platform::MemoryMark mark_ = 0;
};

TEST_F(PdevLifecycle, CreationNeedsPrinterDeviceNameAndEngineDevice) {
  FreeRenderModelTable();
  GDIINFO gdi{};
  DEVINFO dev{};
  ULONG* caps = reinterpret_cast<ULONG*>(&gdi);
  LPWSTR name = const_cast<LPWSTR>(kColourPrinter);
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdi), caps, sizeof(dev), &dev, NULL, name, colourPrinter_),
            nullptr);
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdi), caps, sizeof(dev), &dev, hdev_, nullptr, colourPrinter_),
            nullptr);
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdi), caps, sizeof(dev), &dev, hdev_, name, NULL), nullptr);
  // The spooler was not asked and no model was loaded.
  EXPECT_EQ(GetRenderModelCount(), 0);
  // A printer whose model has no cache cannot be given a device.
  std::string error;
  ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, u"KELV Colour 9999 PCL", u"Stranger", &error)) << error;
  HANDLE stranger = OpenSamplePrinter(u"Stranger");
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdi), caps, sizeof(dev), &dev, hdev_,
                          const_cast<LPWSTR>(u"Stranger"), stranger),
            nullptr);
  ClosePrinter(stranger);
  FreeRenderModelTable();
  mark_ = platform::TakeMemoryMark();
}

TEST_F(PdevLifecycle, NewDeviceFromTheApplicationsDeviceMode) {
  const DriverDevmode base = ColourDefault();
  {
    RenderDevice* d = Enable(kColourPrinter, &base);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->signature, kRenderSignature);
    EXPECT_EQ(d->signature2, kRenderSignature);
    EXPECT_EQ(d->hdev, hdev_);
    EXPECT_EQ(d->hPrinter, colourPrinter_);
    EXPECT_TRUE(IsVectorMode(d));  // every merged device mode renders in vector mode
    EXPECT_NE(d->driverModule, nullptr);
    EXPECT_NE(d->softFontBlock, nullptr);
    EXPECT_EQ(d->labelMode, 4095u);
    EXPECT_EQ(d->brushCounter, 256u);
    EXPECT_EQ(d->pclGroupClosed, 1u);
    EXPECT_EQ(d->jobFlags, 0u);
    EXPECT_EQ(d->commandState.fontId, -1);  // the command cache starts "nothing sent"
    EXPECT_EQ(d->devmode.Public.dmYResolution, d->resolution);
    EXPECT_EQ(d->copyCount, static_cast<DWORD>(d->devmode.Public.dmCopies));
    EXPECT_EQ(d->modelInfo, QueryModelInfo(kSampleColourModel));
    EXPECT_NE(d->devmode.Private.ColorMode, 0);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
  }

  struct Case {
    const char* name;
    void (*adjust)(DriverDevmode&);
    void (*check)(const RenderDevice&);
  };
  const Case cases[] = {
      {"a user long paper prints on the long paper",
       [](DriverDevmode& m) {
         m.Public.dmFields |= DM_PAPERSIZE;
         m.Public.dmPaperSize = 640;
         m.Public.dmPaperWidth = 2100;
         m.Public.dmPaperLength = 9000;
       },
       [](const RenderDevice& d) {
         EXPECT_EQ(d.devmode.Public.dmPaperSize, 278);
         EXPECT_EQ(d.longPaperStacking, 1);
       }},
      {"the renderer takes over a reduction",
       [](DriverDevmode& m) {
         m.Public.dmFields |= DM_SCALE;
         m.Private.ScaleByRenderer = 1;
         m.Public.dmScale = 70;
       },
       [](const RenderDevice& d) {
         EXPECT_EQ(d.zoom, 700);
         EXPECT_EQ(d.devmode.Public.dmScale, 100);
       }},
      {"a proof of one copy is a plain job",
       [](DriverDevmode& m) {
         m.Public.dmFields |= DM_COPIES;
         m.Public.dmCopies = 1;
         m.Private.JobType = 1;
       },
       [](const RenderDevice& d) { EXPECT_EQ(d.devmode.Private.JobType, 0); }},
      {"booklet, right to left, two pages on each half",
       [](DriverDevmode& m) {
         m.Public.dmFields |= DM_ORIENTATION;
         m.Public.dmOrientation = DMORIENT_PORTRAIT;
         m.Private.FinishingMode = 1;
         m.Private.BookletFlags = 0x22;
         m.Private.InstalledOptions |= 0x8;  // the duplex unit
       },
       [](const RenderDevice& d) {
         ASSERT_EQ(d.devmode.Private.FinishingMode, 1);
         EXPECT_EQ(d.devmode.Private.PagesPerSheet, 4);
         EXPECT_EQ(d.devmode.Private.NupColumns, 2);
         EXPECT_EQ(d.devmode.Private.NupRows, 2);
         EXPECT_EQ(d.devmode.Private.LandDirect, 1);
         EXPECT_EQ(d.devmode.Private.NupOrder, 0x20001u);
         EXPECT_EQ(d.devmode.Public.dmDuplex, DMDUP_VERTICAL);
         EXPECT_EQ(d.devmode.Private.PortDirect, 0);
         EXPECT_EQ(d.devmode.Private.PageBorder, 0);
       }},
      {"a poster is its own paper fitted onto the tiles",
       [](DriverDevmode& m) {
         m.Public.dmFields |= DM_PAPERSIZE;
         m.Public.dmPaperSize = 11;  // A5
         m.Private.FinishingMode = 2;
         m.Private.MultiPage = 2;
         m.Private.FitFlags = 0;
       },
       [](const RenderDevice& d) {
         EXPECT_EQ(d.devmode.Private.NupColumns, 1);
         EXPECT_EQ(d.devmode.Private.NupRows, 1);
         EXPECT_EQ(d.devmode.Private.FitFlags & 1, 1u);
         EXPECT_EQ(d.devmode.Private.FitOutputPaper, 11);
         EXPECT_EQ(d.pjlPaperSize, 11);
         EXPECT_NE(d.devmode.Private.DetailFlags & 1, 0);
         EXPECT_EQ(d.nupFlags, 0u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverDevmode devmode = base;
    c.adjust(devmode);
    RenderDevice* d = Enable(kColourPrinter, &devmode);
    ASSERT_NE(d, nullptr);
    c.check(*d);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
  }
}

// A device whose signatures are not both intact is refused by every worker, and released by none.
// A device mode whose public part ends early (dmSize 76 or 78, as GDI and the spooler accept) is
// read only as far as it goes, whatever its dmFields claim: each one lies in a heap block of
// exactly its size, so a read past it is caught by the address sanitizer. The double postcard of
// a whole device mode is still merged turned.
TEST_F(PdevLifecycle, ShortPublicDeviceModesAreReadOnlyAsFarAsTheyGo) {
  const DriverDevmode base = ColourDefault();
  struct Case {
    WORD size;
    SHORT orientation;
    SHORT paper;
    SHORT expectedOrientation;
  };
  const Case cases[] = {
      {76, DMORIENT_LANDSCAPE, kDoublePostcard, base.Public.dmOrientation},  // ends before dmOrientation
      {78, DMORIENT_LANDSCAPE, kDoublePostcard, DMORIENT_LANDSCAPE},         // holds dmOrientation only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<BYTE> bytes(c.size);
    DriverDevmode whole = base;
    whole.Public.dmSize = c.size;
    whole.Public.dmDriverExtra = 0;
    whole.Public.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    whole.Public.dmOrientation = c.orientation;
    whole.Public.dmPaperSize = c.paper;
    CopyMemory(bytes.data(), &whole, c.size);
    GDIINFO gdi{};
    DEVINFO dev{};
    DHPDEV dhpdev = DrvEnablePDEV(reinterpret_cast<DEVMODEW*>(bytes.data()), nullptr, 0, nullptr, sizeof(gdi),
                                  reinterpret_cast<ULONG*>(&gdi), sizeof(dev), &dev, hdev_,
                                  const_cast<LPWSTR>(kColourPrinter), colourPrinter_);
    ASSERT_NE(dhpdev, nullptr);
    const RenderDevice* d = reinterpret_cast<RenderDevice*>(dhpdev);
    EXPECT_EQ(d->devmode.Public.dmPaperSize, base.Public.dmPaperSize);  // the paper was beyond its end
    EXPECT_EQ(d->devmode.Public.dmOrientation, c.expectedOrientation);
    DrvDisablePDEV(dhpdev);
  }
  // A whole device mode with the double postcard upright is merged as the same paper turned.
  DriverDevmode postcard = base;
  postcard.Public.dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
  postcard.Public.dmOrientation = DMORIENT_PORTRAIT;
  postcard.Public.dmPaperSize = kDoublePostcard;
  RenderDevice* d = Enable(kColourPrinter, &postcard);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->devmode.Public.dmOrientation, DMORIENT_LANDSCAPE);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
}

TEST_F(PdevLifecycle, EveryWorkerChecksBothSignatures) {
  RenderDevice* good = Enable(kColourPrinter, nullptr);
  ASSERT_NE(good, nullptr);
  for (DWORD RenderDevice::*field : {&RenderDevice::signature, &RenderDevice::signature2}) {
    RenderDevice* d = Enable(kColourPrinter, nullptr);
    ASSERT_NE(d, nullptr);
    DHPDEV dhpdev = reinterpret_cast<DHPDEV>(d);
    d->*field = 0x5A524445;  // one letter off
    d->hdev = NULL;
    DrvCompletePDEV(dhpdev, hdev_);
    EXPECT_EQ(d->hdev, nullptr);
    EXPECT_EQ(DrvEnableSurface(dhpdev), nullptr);
    EXPECT_EQ(d->mainSurface, nullptr);
    EXPECT_FALSE(DrvResetPDEV(dhpdev, reinterpret_cast<DHPDEV>(good)));
    EXPECT_FALSE(DrvResetPDEV(reinterpret_cast<DHPDEV>(good), dhpdev));
    EXPECT_FALSE(VectorResetPDEV(good, d));
    EXPECT_FALSE(RasterResetPDEV(d, good));
    EXPECT_EQ(VectorEnableSurface(d), nullptr);
    EXPECT_EQ(RasterEnableSurface(d), nullptr);
    // The job entries find the device through its surface and refuse it too.
    SURFOBJ surface{};
    surface.dhpdev = dhpdev;
    surface.dhsurf = reinterpret_cast<DHSURF>(d);
    EXPECT_FALSE(DrvStartDoc(&surface, nullptr, 1));
    EXPECT_FALSE(DrvStartBanding(&surface, nullptr));
    // Released by nobody: its blocks are all still there.
    const size_t before = platform::BlocksAllocatedSince(mark_).size();
    DrvDisableSurface(dhpdev);
    DrvDisablePDEV(dhpdev);
    EXPECT_EQ(platform::BlocksAllocatedSince(mark_).size(), before);
    d->*field = kRenderSignature;
    d->hdev = hdev_;
    DrvDisablePDEV(dhpdev);
  }
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(good));
}

TEST_F(PdevLifecycle, VectorSurfaceIsADeviceSurfaceOfTheLogicalPage) {
  RenderDevice* d = Enable(kColourPrinter, nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->devmode.Private.DetailFlags & 1, 0);  // the sample fits by zoom
  HSURF hsurf = DrvEnableSurface(reinterpret_cast<DHPDEV>(d));
  ASSERT_NE(hsurf, nullptr);
  EXPECT_EQ(d->mainSurface, hsurf);
  auto surface = platform::engine::ReferenceSurface(hsurf);
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->Type(), STYPE_DEVICE);
  EXPECT_EQ(surface->Format(), static_cast<ULONG>(BMF_24BPP));
  EXPECT_EQ(surface->Object()->dhsurf, reinterpret_cast<DHSURF>(d));
  EXPECT_EQ(surface->Hooks(), 0x24FBu);
  EXPECT_EQ(surface->Device(), hdev_);
  // Fit by zoom: GDI draws the unreduced page.
  EXPECT_EQ(surface->Size().cx, d->pageWidth * 1000 / d->zoom + 1);
  EXPECT_EQ(surface->Size().cy, d->pageHeight * 1000 / d->zoom + 1);
  EXPECT_EQ(d->labelMode, 4095u);
  // In vector mode a surface of GDI's own (no dhsurf) is left alone by the job entries.
  SURFOBJ foreign{};
  foreign.dhpdev = reinterpret_cast<DHPDEV>(d);
  EXPECT_TRUE(DrvStartDoc(&foreign, nullptr, 1));
  EXPECT_TRUE(DrvStartPage(&foreign));
  EXPECT_TRUE(DrvSendPage(&foreign));
  EXPECT_TRUE(DrvEndDoc(&foreign, 0));
  EXPECT_TRUE(DrvStartBanding(surface->Object(), nullptr));
  EXPECT_TRUE(DrvNextBand(surface->Object(), nullptr));
  EXPECT_EQ(d->spoolBuffer.base, nullptr);  // nothing was allocated
  surface.reset();
  DrvDisableSurface(reinterpret_cast<DHPDEV>(d));
  EXPECT_EQ(d->mainSurface, nullptr);
  EXPECT_FALSE(platform::engine::ReferenceSurface(hsurf));
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
}

TEST_F(PdevLifecycle, RasterSurfaceIsAWhiteBandedBitmap) {
  RenderDevice* d = Enable(kSmallPrinter, nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_FALSE(IsVectorMode(d));
  HSURF hsurf = DrvEnableSurface(reinterpret_cast<DHPDEV>(d));
  ASSERT_NE(hsurf, nullptr);
  auto surface = platform::engine::ReferenceSurface(hsurf);
  ASSERT_TRUE(surface);
  EXPECT_TRUE(surface->IsBitmap());
  EXPECT_TRUE(surface->TopDown());
  EXPECT_EQ(surface->Format(), static_cast<ULONG>(BMF_24BPP));
  EXPECT_EQ(surface->Hooks(), 0x43Bu);
  EXPECT_TRUE(surface->Banding());
  EXPECT_NE(d->jobFlags & kJobRasterBanded, 0u);
  // The whole page in one band while memory allows.
  EXPECT_EQ(d->bandDivisor, 1u);
  EXPECT_EQ(surface->Size().cx, d->pageWidth);
  EXPECT_EQ(surface->Size().cy, d->pageHeight);
  EXPECT_EQ(d->bandWidth, d->pageWidth);
  EXPECT_EQ(surface->Row(0), d->bandBuffer);
  ASSERT_EQ(d->lockedSurface, surface->Object());
  EXPECT_EQ(d->lockedSurface->dhpdev, reinterpret_cast<DHPDEV>(d));
  EXPECT_EQ(d->lockedSurface->dhsurf, nullptr);  // an engine bitmap: the raster entries all go through
  EXPECT_EQ(platform::engine::LockCount(d->lockedSurface), 1u);
  const BYTE* last = surface->Row(d->bandHeight - 1) + (d->bandWidth - 1) * 3;
  EXPECT_EQ(d->bandBuffer[0], 0xFF);
  EXPECT_EQ(last[2], 0xFF);
  surface.reset();
  DrvDisableSurface(reinterpret_cast<DHPDEV>(d));
  EXPECT_EQ(d->bandBuffer, nullptr);
  EXPECT_EQ(d->lockedSurface, nullptr);
  EXPECT_FALSE(platform::engine::ReferenceSurface(hsurf));

  // With a watermark the page goes out as one band, without banding.
  d->devmode.Private.WatermarkFlags = 1;
  hsurf = DrvEnableSurface(reinterpret_cast<DHPDEV>(d));
  ASSERT_NE(hsurf, nullptr);
  surface = platform::engine::ReferenceSurface(hsurf);
  EXPECT_FALSE(surface->Banding());
  EXPECT_EQ(d->bandStrips, d->printableHeight / 8);
  EXPECT_EQ(d->bandDivisor, 1u);
  surface.reset();
  DrvDisableSurface(reinterpret_cast<DHPDEV>(d));
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
}

// ResetPDEV in the middle of a job: the job state moves to the new device, the old one is released
// without touching what it handed over, and a failed write stays with the job.
TEST_F(PdevLifecycle, VectorResetCarriesTheJob) {
  DriverDevmode next = ColourDefault();
  RenderDevice* old = Enable(kColourPrinter, nullptr);
  ASSERT_NE(old, nullptr);
  next.Public.dmFields |= DM_PAPERSIZE | DM_PRINTQUALITY;
  next.Public.dmPaperSize = old->devmode.Public.dmPaperSize == 11 ? 9 : 11;
  next.Public.dmPrintQuality = -1;
  next.Private.QualityCode = -1;
  next.Private.WatermarkFlags = 0;
  RenderDevice* fresh = Enable(kColourPrinter, &next);
  ASSERT_NE(fresh, nullptr);
  ASSERT_NE(old->devmode.Public.dmPrintQuality, fresh->devmode.Public.dmPrintQuality);

  // The old device is in a job: document open, header sent, and a write that failed.
  old->jobFlags = kJobDocumentOpen | kJobHeaderSent | kJobWriteFailed;
  ASSERT_TRUE(AllocSpoolBuffer(old));
  old->documentName = static_cast<LPWSTR>(GlobalAlloc(GPTR, 16));
  old->jobName = TextBlock("quarterly report");
  old->jobData[kJobDataDocumentTitle] = TextBlock("Report.doc");
  old->jobData[kJobDataJobInfoBlock] = TextBlock("\x01\x02\x03");
  old->overlayCount = 2;
  old->paperUnitInch = 1;
  old->firstSheetOrientation = 3;
  old->printShift[0] = 12;
  old->devmode.Private.WatermarkFlags = 1;
  old->devmode.Private.WatermarkText[0] = u'W';
  const BYTE* title = old->jobData[kJobDataDocumentTitle].data;
  const LPWSTR documentName = old->documentName;

  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(fresh)));
  EXPECT_EQ(fresh->jobFlags & (kJobContinued | kJobDocumentOpen | kJobHeaderSent | kJobWriteFailed),
            kJobContinued | kJobDocumentOpen | kJobHeaderSent | kJobWriteFailed);
  EXPECT_NE(fresh->jobFlags & kJobPaperResend, 0u);
  EXPECT_NE(fresh->jobFlags & kJobResolutionChanged, 0u);
  EXPECT_EQ(fresh->documentName, documentName);
  EXPECT_EQ(old->documentName, nullptr);
  EXPECT_EQ(fresh->jobData[kJobDataDocumentTitle].data, title);
  EXPECT_EQ(old->jobData[kJobDataDocumentTitle].data, nullptr);
  EXPECT_EQ(old->jobData[kJobDataJobInfoBlock].size, 0u);
  EXPECT_EQ(fresh->jobData[kJobDataJobInfoBlock].size, 3u);
  // The job name is copied: each device owns its own.
  ASSERT_NE(fresh->jobName.data, nullptr);
  EXPECT_NE(fresh->jobName.data, old->jobName.data);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fresh->jobName.data)), "quarterly report");
  EXPECT_EQ(fresh->overlayCount, 2u);
  EXPECT_EQ(fresh->paperUnitInch, 1);
  EXPECT_EQ(fresh->firstSheetOrientation, 3);
  EXPECT_EQ(fresh->printShift[0], 12);
  // The watermark stays the job's first.
  EXPECT_EQ(fresh->devmode.Private.WatermarkFlags, 1);
  EXPECT_EQ(fresh->devmode.Private.WatermarkText[0], u'W');
  // The old output buffers are gone; the new device continues with the command state.
  EXPECT_EQ(old->spoolBuffer.base, nullptr);
  EXPECT_EQ(fresh->commandState.inputWindowSet, 1u);

  // The old device is released and frees none of what moved.
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(old));
  EXPECT_EQ(fresh->jobData[kJobDataDocumentTitle].data, title);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(title)), "Report.doc");
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(fresh));
}

TEST_F(PdevLifecycle, ResetOutsideAJobCarriesOnlyTheFailure) {
  RenderDevice* old = Enable(kColourPrinter, nullptr);
  RenderDevice* fresh = Enable(kColourPrinter, nullptr);
  ASSERT_NE(old, nullptr);
  ASSERT_NE(fresh, nullptr);
  old->jobFlags = kJobWriteFailed;  // a job that ended with lost output
  old->jobData[kJobDataPortName] = TextBlock("LPT1:");
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(fresh)));
  EXPECT_EQ(fresh->jobFlags, kJobWriteFailed);
  EXPECT_EQ(fresh->jobData[kJobDataPortName].data, nullptr);  // no job, nothing moves
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(old));
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(fresh));
}

// An N-up sheet in progress continues on the new device when only the orientation changed; it is
// ended on the old device when the paper changed.
TEST_F(PdevLifecycle, VectorResetInTheMiddleOfAFourUpSheet) {
  DriverDevmode fourUp = ColourDefault();
  fourUp.Public.dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
  fourUp.Public.dmPaperSize = 9;
  fourUp.Public.dmOrientation = DMORIENT_PORTRAIT;
  fourUp.Private.MultiPage = 2;
  fourUp.Private.NupOrder = 0x10001;
  DriverDevmode turned = fourUp;
  turned.Public.dmOrientation = DMORIENT_LANDSCAPE;
  DriverDevmode otherPaper = fourUp;
  otherPaper.Public.dmPaperSize = 11;

  struct Case {
    const char* name;
    const DriverDevmode* next;
    bool continues;
  } cases[] = {{"orientation changed", &turned, true}, {"paper changed", &otherPaper, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderDevice* old = Enable(kColourPrinter, &fourUp);
    RenderDevice* fresh = Enable(kColourPrinter, c.next);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(HasNup(old));
    // Ending the sheet writes to the spooler; this job's stream failed before (no job of the
    // spooler takes bytes here), so the end is counted but nothing more is sent, and the reset
    // still hands the job, failure included, to the new device.
    old->jobFlags = c.continues ? kJobDocumentOpen : kJobDocumentOpen | kJobWriteFailed;
    old->nupCellIndex = 2;
    old->pageCount = 5;
    old->pageOriginX = 1234;
    ASSERT_TRUE(AllocSpoolBuffer(old));
    ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(fresh)));
    if (c.continues) {
      EXPECT_NE(fresh->jobFlags & kJobSheetRotation, 0u);
      EXPECT_TRUE(fresh->sheetRotation == 90 || fresh->sheetRotation == 270) << fresh->sheetRotation;
      EXPECT_EQ(fresh->nupCellIndex, 2);
      EXPECT_EQ(fresh->pageOriginX, 1234);
      EXPECT_EQ(fresh->pageCount, 5u);
    } else {
      EXPECT_EQ(old->nupCellIndex, 0);
      EXPECT_EQ(fresh->nupCellIndex, 0);
      EXPECT_EQ(fresh->jobFlags & kJobSheetRotation, 0u);
      EXPECT_EQ(fresh->pageCount, 6u);  // the old device ended the sheet
      EXPECT_NE(fresh->jobFlags & kJobWriteFailed, 0u);
    }
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(old));
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(fresh));
  }
}

// Raster reset: an N-up sheet in progress hands its band buffer to the new surface.
TEST_F(PdevLifecycle, RasterResetHandsTheBandBufferOver) {
  RenderDevice* old = Enable(kSmallPrinter, nullptr);
  RenderDevice* fresh = Enable(kSmallPrinter, nullptr);
  ASSERT_NE(old, nullptr);
  ASSERT_NE(fresh, nullptr);
  ASSERT_FALSE(IsVectorMode(old));
  ASSERT_NE(DrvEnableSurface(reinterpret_cast<DHPDEV>(old)), nullptr);
  BYTE* buffer = old->bandBuffer;
  old->jobFlags |= kJobDocumentOpen | kJobWriteFailed;
  old->nupFlags = kNupInForce;  // a sheet is being put together
  old->nupCellIndex = 1;
  old->pageCount = 3;
  old->jobData[kJobDataNetworkAddress] = TextBlock("10.0.0.7");
  ASSERT_TRUE(AllocSpoolBuffer(old));
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(fresh)));
  EXPECT_EQ(fresh->bandBuffer, buffer);
  EXPECT_NE(old->jobFlags & kJobBandBufferHanded, 0u);
  EXPECT_NE(fresh->jobFlags & kJobBandBufferHanded, 0u);
  EXPECT_NE(fresh->jobFlags & kJobContinued, 0u);
  EXPECT_NE(fresh->jobFlags & kJobWriteFailed, 0u);
  EXPECT_EQ(fresh->pageCount, 3u);
  EXPECT_EQ(fresh->nupCellIndex, 1);
  EXPECT_NE(fresh->jobData[kJobDataNetworkAddress].data, nullptr);
  // GDI gives the new device its surface, then takes the old one's.
  ASSERT_NE(DrvEnableSurface(reinterpret_cast<DHPDEV>(fresh)), nullptr);
  EXPECT_EQ(fresh->bandBuffer, buffer);
  EXPECT_EQ(fresh->jobFlags & kJobBandBufferHanded, 0u);
  DrvDisableSurface(reinterpret_cast<DHPDEV>(old));
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(old));
  EXPECT_EQ(buffer[0], 0xFF);  // still the new device's, still white
  DrvDisableSurface(reinterpret_cast<DHPDEV>(fresh));
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(fresh));
}

}  // namespace
