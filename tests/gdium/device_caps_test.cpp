// What a render device reports to GDI (GDIINFO, DEVINFO) for every paper, orientation and print
// quality of both sample models, and the page geometry of the layouts that change it (N-up,
// poster, renderer zoom, custom and long papers).
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ddi/ddi_entries.h"
#include "device/render_layout.h"
#include "model/devmode_defaults.h"
#include "model/model_queries.h"
#include "record/render_device.h"
#include "renderer_machine.h"

namespace {

using renderer_test::kColourPrinter;
using renderer_test::kSmallPrinter;
using renderer_test::RendererMachine;
using testing_support::kSampleColourModel;
using testing_support::kSampleSmallModel;

struct Created {
  RenderDevice* device = nullptr;
  GDIINFO gdi{};
  DEVINFO dev{};
};

class DeviceCaps : public RendererMachine {
 public:
  void SetUp() override {
    RendererMachine::SetUp();
    if (HasFatalFailure()) return;
    hdev_ = platform::engine::CreateDevice();
  }
  void TearDown() override {
    for (HANDLE printer : printers_) ClosePrinter(printer);
    if (hdev_ != NULL) platform::engine::DeleteDevice(hdev_);
    RendererMachine::TearDown();
  }

  HANDLE Printer(const char16_t* name) {
    HANDLE printer = OpenSamplePrinter(name);
    printers_.push_back(printer);
    return printer;
  }

  // The printer's default device mode as the renderer builds it: what an application starts with.
  DriverDevmode Default(const char16_t* printerName, const char16_t* model) {
    LoadRenderModelData(model);
    DriverDevmode devmode{};
    EXPECT_EQ(GetPrinterDefaultDevmode(&devmode, printerName, Printer(printerName)), 1);
    return devmode;
  }

  Created Enable(const char16_t* printerName, const DriverDevmode* devmode) {
    Created c;
    c.device = reinterpret_cast<RenderDevice*>(
        DrvEnablePDEV(devmode != nullptr ? const_cast<DEVMODEW*>(&devmode->Public) : nullptr, nullptr, 0, nullptr,
                      sizeof(c.gdi), reinterpret_cast<ULONG*>(&c.gdi), sizeof(c.dev), &c.dev, hdev_,
                      const_cast<LPWSTR>(printerName), Printer(printerName)));
    return c;
  }

  HDEV hdev_ = NULL;
  std::vector<HANDLE> printers_;
};

LONG Dots(LONG value300, LONG dpi) { return static_cast<LONG>(static_cast<LONGLONG>(value300) * dpi / 300); }

// What the sample printer's files (printer/) give each model, and so what its devices must report.
struct ModelExpectations {
  // Dots per inch of the quality codes -4 (best) to -1 (draft); 0 where the model has no such
  // quality ([PRINTERINFO] QualityType and the resolution rows of the model's DefaultFile).
  LONG dpiByCode[4];
  // [DETAILSETTING] UDSpoolEMF: the 5400's market file (KV5400C.DAT) turns EMF spooling off, so its
  // pages go to the device directly; the 2200 keeps it on (KV2200.DAT), so every page is spooled.
  bool spoolsEmf;
  // Papers the model cannot print and reduces onto its default paper (the F of their
  // [PaperSourceType] rows: A3, B4 and Tabloid on the A4 model), and that default paper (Letter in
  // the 2200's market, KV2200C.DAT Location ENU).
  std::vector<SHORT> reducedPapers;
  SHORT defaultPaper;
};
const ModelExpectations kColourModelExpectations = {{600, 600, 600, 300}, false, {}, 9};
const ModelExpectations kSmallModelExpectations = {{600, 600, 600, 0}, true, {8, 12, 3}, 1};

// The long paper: always spooled, whatever the model.
constexpr SHORT kLongPaper = 278;

// One device per paper of the model's list, orientation and quality code, each reported as one
// line of a table; every line is checked against the paper's row.
void CheckModelTable(DeviceCaps* test, const char16_t* printerName, const char16_t* model, const char* label,
                     const ModelExpectations& expected) {
  DriverDevmode base = test->Default(printerName, model);
  const ModelInfo* info = QueryModelInfo(model);
  ASSERT_NE(info, nullptr);
  std::printf("\n%s\n%-5s %-3s %-5s %-4s | %6s %6s %5s %5s %5s %5s %5s %5s %5s %5s | %-10s %-6s\n", label, "paper",
              "or", "code", "dpi", "HorzR", "VertR", "HSize", "VSize", "LogPx", "OffX", "OffY", "PhysX", "PhysY",
              "zoom", "caps", "fonts");
  int rows = 0;
  for (int i = 0; i < info->PaperCount; ++i) {
    const AllPaperEntry& row = AllPaperTable[info->PaperList[i]];
    if (row.paperId == 0) continue;
    const bool sized = (row.typeWord & 0x1) != 0 || row.paperId == 278;
    for (SHORT orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
      for (SHORT code = -4; code <= -1; ++code) {
        const LONG expectedDpi = expected.dpiByCode[code + 4];
        EXPECT_EQ(info->QualityType[code + 4] == -1, expectedDpi == 0) << "quality code " << code;
        if (expectedDpi == 0) continue;
        SCOPED_TRACE(testing::Message() << label << " paper " << row.paperId << " orientation " << orientation
                                        << " code " << code);
        DriverDevmode devmode = base;
        devmode.Public.dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY;
        devmode.Public.dmPaperSize = row.paperId;
        devmode.Public.dmOrientation = orientation;
        devmode.Public.dmPrintQuality = code;
        devmode.Private.QualityCode = code;
        if (sized) {
          // Custom and long papers take their size from the device mode (0.1 mm).
          devmode.Public.dmPaperWidth = 2100;
          devmode.Public.dmPaperLength = row.paperId == 278 ? 6000 : 2970;
        }
        Created c = test->Enable(printerName, &devmode);
        ASSERT_NE(c.device, nullptr);
        RenderDevice* d = c.device;
        const LONG dpi = d->resolution;
        EXPECT_EQ(dpi, expectedDpi);
        const GDIINFO& g = c.gdi;
        const DEVINFO& v = c.dev;
        std::printf("%-5d %-3d %-5d %-4ld | %6u %6u %5u %5u %5u %5ld %5ld %5ld %5ld %5d | 0x%08X %-6u\n", row.paperId,
                    orientation, code, static_cast<long>(dpi), g.ulHorzRes, g.ulVertRes, g.ulHorzSize, g.ulVertSize,
                    g.ulLogPixelsX, static_cast<long>(g.ptlPhysOffset.x), static_cast<long>(g.ptlPhysOffset.y),
                    static_cast<long>(g.szlPhysSize.cx), static_cast<long>(g.szlPhysSize.cy), d->zoom,
                    v.flGraphicsCaps, v.cFonts);
        ++rows;

        // The printable page of the paper in the page's orientation, 1/300 inch.
        LONG width300 = row.portrait.printableWidth;
        LONG length300 = row.portrait.printableLength;
        LONG marginX = row.portrait.marginX;
        LONG marginY = row.portrait.marginY;
        if (sized) {
          // The device mode's size less the row's margins, as GDI sees it (landscape turns it).
          LONG w = 2100 * 300 / 254;
          LONG l = devmode.Public.dmPaperLength * 300 / 254;
          width300 = w - 2 * marginX;
          length300 = l - 2 * marginY;
        }
        if (orientation == DMORIENT_LANDSCAPE) {
          std::swap(width300, length300);
          std::swap(marginX, marginY);
        }
        // The whole printable page in pixels (fit by zoom is on in the defaults).
        EXPECT_EQ(static_cast<LONG>(g.ulHorzRes), Dots(width300, dpi));
        EXPECT_EQ(static_cast<LONG>(g.ulVertRes), Dots(length300, dpi));
        // Millimetres of the printable page.
        EXPECT_NEAR(static_cast<double>(g.ulHorzSize), width300 * 25.4 / 300, 1.0);
        EXPECT_NEAR(static_cast<double>(g.ulVertSize), length300 * 25.4 / 300, 1.0);
        EXPECT_NEAR(static_cast<double>(g.ulLogPixelsX), dpi, 1.0);
        EXPECT_EQ(g.ulLogPixelsX, g.ulLogPixelsY);
        EXPECT_NEAR(static_cast<double>(g.ptlPhysOffset.x), Dots(marginX, dpi), 1.0);
        EXPECT_NEAR(static_cast<double>(g.ptlPhysOffset.y), Dots(marginY, dpi), 1.0);
        EXPECT_NEAR(static_cast<double>(g.szlPhysSize.cx), Dots(width300 + 2 * marginX, dpi), 2.0);
        EXPECT_NEAR(static_cast<double>(g.szlPhysSize.cy), Dots(length300 + 2 * marginY, dpi), 2.0);
        // The constant part of a vector device.
        EXPECT_EQ(g.ulVersion, 0x500u);
        EXPECT_EQ(g.ulTechnology, static_cast<ULONG>(DT_RASPRINTER));
        EXPECT_EQ(g.cBitsPixel, 24u);
        EXPECT_EQ(g.cPlanes, 1u);
        EXPECT_EQ(g.ulNumColors, 8u);
        EXPECT_EQ(g.flTextCaps, 0x1817u);
        EXPECT_EQ(g.ulAspectXY, 707u);
        EXPECT_EQ(g.denStyleStep, dpi / 25);
        EXPECT_EQ(g.ulHTPatternSize, static_cast<ULONG>(HT_PATSIZE_6x6_M));
        EXPECT_EQ(g.ulHTOutputFormat, static_cast<ULONG>(HT_FORMAT_24BPP));
        EXPECT_EQ(g.flHTFlags, static_cast<ULONG>(HT_FLAG_HAS_BLACK_DYE));
        EXPECT_EQ(g.ciDevice.Red.x, 6380);
        EXPECT_EQ(g.ciDevice.AlignmentWhite.y, 3290);
        EXPECT_EQ(g.ciDevice.MagentaInYellowDye, 10000);
        // DEVINFO: a long paper needs the spooled metafile; a plain page goes out directly unless
        // the model asks for metafile spooling.
        const bool direct = row.paperId != kLongPaper && !expected.spoolsEmf;
        EXPECT_EQ(v.flGraphicsCaps, direct ? 0x2000211Fu : 0x2000011Fu);
        EXPECT_EQ(v.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
        EXPECT_NE(v.hpalDefault, nullptr);
        EXPECT_EQ(v.lfDefaultFont.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(d->pageRotated, orientation == DMORIENT_LANDSCAPE ? 1 : 0);
        const bool reduced = std::find(expected.reducedPapers.begin(), expected.reducedPapers.end(), row.paperId) !=
                             expected.reducedPapers.end();
        if (!reduced) {
          EXPECT_EQ(d->zoom, 1000);
        } else {
          // A paper larger than the printer takes is fitted onto the default paper: the page keeps
          // its size for GDI and the device scales it by the smaller of the two extent ratios.
          EXPECT_EQ(d->devmode.Private.FitOutputPaper, static_cast<LONG>(expected.defaultPaper));
          const SHORT outRow = FindRenderPaperIndex(info, expected.defaultPaper);
          ASSERT_GE(outRow, 0);
          const AllPaperEntry& out = AllPaperTable[info->PaperList[outRow]];
          LONG outWidth = out.portrait.printableWidth;
          LONG outLength = out.portrait.printableLength;
          if (orientation == DMORIENT_LANDSCAPE) std::swap(outWidth, outLength);
          const double expected = 1000.0 * std::min(static_cast<double>(outWidth) / width300,
                                                    static_cast<double>(outLength) / length300);
          EXPECT_NEAR(d->zoom, expected, 3.0);
          EXPECT_LT(d->zoom, 1000);
        }
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
      }
    }
  }
  EXPECT_GT(rows, 40);
  std::printf("%d devices\n", rows);
}

TEST_F(DeviceCaps, EveryPaperOrientationAndQualityOfTheColourModel) {
  CheckModelTable(this, kColourPrinter, kSampleColourModel, "KELV Colour 5400 PCL (vector)",
                  kColourModelExpectations);
}

TEST_F(DeviceCaps, EveryPaperOrientationAndQualityOfTheSmallModel) {
  CheckModelTable(this, kSmallPrinter, kSampleSmallModel, "KELV Colour 2200 PCL (vector)",
                  kSmallModelExpectations);
}

// The untouched default of a model without resident fonts renders in raster mode.
TEST_F(DeviceCaps, RasterModeOfTheSmallModelsDefault) {
  Created c = Enable(kSmallPrinter, nullptr);
  ASSERT_NE(c.device, nullptr);
  RenderDevice* d = c.device;
  EXPECT_FALSE(IsVectorMode(d));
  EXPECT_EQ(d->devmode.Private.ColorMode, 8);  // no colour mode in the default: grey
  ASSERT_NE(d->toneTable, nullptr);
  // The dither cell is the tone table's (8 x 8 at 600 dpi): GDI's halftone cell follows it.
  EXPECT_EQ(d->ditherWidth, d->toneTable->cellWidth);
  EXPECT_EQ(c.gdi.ulHTPatternSize, d->ditherWidth == 8 ? 7u : 17u);
  EXPECT_EQ(c.gdi.ulPrimaryOrder, static_cast<ULONG>(PRIMARY_ORDER_CBA));
  EXPECT_EQ(c.gdi.flHTFlags, 0u);
  EXPECT_EQ(c.gdi.flTextCaps, 0u);
  EXPECT_EQ(c.dev.flGraphicsCaps, 0x200430u);
  EXPECT_EQ(c.dev.cxDither, d->ditherWidth);
  EXPECT_EQ(c.dev.cyDither, d->ditherHeight);
  EXPECT_EQ(c.dev.lfDefaultFont.lfFaceName[0], 0);
  EXPECT_NE(c.dev.hpalDefault, nullptr);
  // The page is the printable area of the default paper.
  EXPECT_EQ(static_cast<LONG>(c.gdi.ulHorzRes), d->pageWidth);
  EXPECT_EQ(static_cast<LONG>(c.gdi.ulVertRes), d->pageHeight);
  EXPECT_EQ(d->pageWidth, d->printableWidth);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
}

// GDIINFO and DEVINFO buffers of other sizes: the device writes what fits and never more than
// the records' sizes.
TEST_F(DeviceCaps, CallerBuffersOfOtherSizes) {
  LoadRenderModelData(kSampleColourModel);
  struct {
    ULONG gdiSize;
    ULONG devSize;
  } cases[] = {{320, 312}, {400, 400}, {100, 100}};
  for (const auto& s : cases) {
    SCOPED_TRACE(testing::Message() << s.gdiSize << " / " << s.devSize);
    std::vector<BYTE> gdi(512, 0xAB);
    std::vector<BYTE> dev(512, 0xAB);
    DHPDEV device = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, s.gdiSize, reinterpret_cast<ULONG*>(gdi.data()),
                                  s.devSize, reinterpret_cast<DEVINFO*>(dev.data()), hdev_,
                                  const_cast<LPWSTR>(kColourPrinter), Printer(kColourPrinter));
    ASSERT_NE(device, nullptr);
    const ULONG gdiWritten = std::min<ULONG>(s.gdiSize, sizeof(GDIINFO));
    const ULONG devWritten = std::min<ULONG>(s.devSize, sizeof(DEVINFO));
    EXPECT_EQ(gdi[gdiWritten], 0xAB);
    EXPECT_EQ(dev[devWritten], 0xAB);
    // GDIINFO is the caller's record filled in (fields the device does not set keep their
    // bytes); DEVINFO is written whole (its last byte written may belong to a font's height).
    EXPECT_NE(dev[devWritten - 1], 0xAB);
    EXPECT_EQ(*reinterpret_cast<ULONG*>(gdi.data()), 0x500u);
    DrvDisablePDEV(device);
  }
}

// Layouts that change the page GDI draws.
TEST_F(DeviceCaps, NupCellsAndTheirOrder) {
  DriverDevmode base = Default(kColourPrinter, kSampleColourModel);
  base.Public.dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY;
  base.Public.dmPaperSize = 9;  // A4
  base.Public.dmPrintQuality = -3;
  base.Private.QualityCode = -3;
  base.Private.DetailFlags &= static_cast<WORD>(~0x1);  // no fit by zoom

  // 4-up: the cell is (printable extent - 16) / 2 dots each way before the page's proportion.
  DriverDevmode four = base;
  four.Public.dmOrientation = DMORIENT_PORTRAIT;
  four.Private.MultiPage = 2;
  Created c = Enable(kColourPrinter, &four);
  ASSERT_NE(c.device, nullptr);
  RenderDevice* d = c.device;
  ASSERT_EQ(d->resolution, 600);
  EXPECT_EQ(d->nupFlags, kNupInForce);
  EXPECT_EQ(d->pageRotated, 0);
  EXPECT_EQ(d->printableWidth, Dots(2380, 600));
  EXPECT_EQ(d->pageWidth, (d->printableWidth - 16) / 2);
  EXPECT_EQ(d->pageHeight, (d->printableHeight - 16) / 2);
  // GDI's page keeps A4's proportion inside the cell.
  EXPECT_LE(static_cast<LONG>(c.gdi.ulHorzRes), d->pageWidth);
  EXPECT_LE(static_cast<LONG>(c.gdi.ulVertRes), d->pageHeight);
  EXPECT_NEAR(static_cast<double>(c.gdi.ulHorzRes) / c.gdi.ulVertRes, 2380.0 / 3407.0, 0.002);
  EXPECT_EQ(d->sheetWidth, d->pageWidth * 2);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));

  // 2-up of a portrait page: the cells are turned.
  DriverDevmode two = base;
  two.Public.dmOrientation = DMORIENT_PORTRAIT;
  two.Private.MultiPage = 1;
  two.Private.NupOrder = 0x10001;
  c = Enable(kColourPrinter, &two);
  ASSERT_NE(c.device, nullptr);
  d = c.device;
  EXPECT_EQ(d->nupFlags, kNupInForce | kNupUnevenGrid);
  EXPECT_EQ(d->pageRotated, 1);
  EXPECT_EQ(d->nupOrderCode, 1);
  EXPECT_EQ(d->nupOrderSource, 1);
  EXPECT_EQ(d->devmode.Private.NupOrder, (8u << 16) | 1u);  // the landscape order follows
  EXPECT_EQ(d->pageWidth, (d->printableHeight - 16) / d->devmode.Private.NupRows);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));

  // 2-up of landscape pages: two cells have two orders only, so the landscape order of one row
  // (code 1) is taken as the order of one column (code 2).
  two.Public.dmOrientation = DMORIENT_LANDSCAPE;
  c = Enable(kColourPrinter, &two);
  ASSERT_NE(c.device, nullptr);
  d = c.device;
  EXPECT_EQ(d->pageRotated, 0);
  EXPECT_EQ(d->nupOrderCode, 2);
  EXPECT_EQ(d->nupOrderSource, 2);
  EXPECT_EQ(d->devmode.Private.NupOrder, (2u << 16) | 16u);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
}

TEST_F(DeviceCaps, RendererZoomAndPoster) {
  DriverDevmode base = Default(kColourPrinter, kSampleColourModel);
  base.Public.dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY | DM_SCALE;
  base.Public.dmPaperSize = 9;
  base.Public.dmOrientation = DMORIENT_PORTRAIT;
  base.Public.dmPrintQuality = -3;
  base.Private.QualityCode = -3;

  // The renderer reduces the page itself: dmScale goes to 100 and the zoom carries the 50 %.
  DriverDevmode scaled = base;
  scaled.Private.ScaleByRenderer = 1;
  scaled.Private.ScaleIndex = -1;
  scaled.Public.dmScale = 50;
  Created c = Enable(kColourPrinter, &scaled);
  ASSERT_NE(c.device, nullptr);
  EXPECT_EQ(c.device->devmode.Public.dmScale, 100);
  EXPECT_EQ(c.device->zoom, 500);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(c.device));

  // A poster of four sheets with 5 mm overlap at 600 dpi: 59/300 inch, 118 dots; the poster is
  // twice the printable width less one overlap.
  DriverDevmode poster = base;
  poster.Private.FinishingMode = 2;
  poster.Private.Enlarge = 1;  // four sheets
  poster.Private.PosterFlags = 0x8;
  poster.Private.OverlapWidth = 50;
  c = Enable(kColourPrinter, &poster);
  ASSERT_NE(c.device, nullptr);
  RenderDevice* d = c.device;
  ASSERT_EQ(d->devmode.Private.PosterSheets, 4);
  ASSERT_EQ(d->resolution, 600);
  EXPECT_EQ(d->posterGeometry[2], 118);
  EXPECT_EQ(d->posterGeometry[0], Dots(2 * 2380 - 59, 600));
  EXPECT_EQ(d->posterGeometry[1], Dots(2 * 3407 - 59, 600));
  EXPECT_EQ(d->devmode.Private.NupColumns, 1);
  EXPECT_EQ(d->devmode.Private.NupRows, 1);
  EXPECT_NE(d->devmode.Private.FitFlags & 1, 0u);
  EXPECT_EQ(d->devmode.Private.FitOutputPaper, 9);
  EXPECT_EQ(c.dev.flGraphicsCaps, 0x2000011Fu);  // a poster is spooled
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
}

}  // namespace
