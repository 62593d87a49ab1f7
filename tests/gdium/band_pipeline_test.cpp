// Raster jobs through the DDI entries as GDI drives them: DrvStartBanding, the band drawn, then
// DrvNextBand until (-1, -1), per page; N-up sheets drawn at cell 0 and collected. The job's bytes
// are read back band by band with the row decoder of tests/support and compared, as pictures,
// with what was drawn into the bands after the colour library's conversion. The drawings use the
// eight full colours, which the library's screen turns into solid dots or none in each plane
// (cyan where red is 0, magenta where green is 0, yellow where blue is 0), so the expected planes
// follow from the drawing alone, whatever row of the screen a band is converted at.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ddi/ddi_entries.h"
#include "device/nup_cells.h"
#include "device/render_layout.h"
#include "device/renderer_state.h"
#include "engine/engine.h"
#include "job/sheet_placement.h"
#include "kernel/memory.h"
#include "model/devmode_defaults.h"
#include "raster/color_library.h"
#include "record/render_device.h"
#include "renderer_machine.h"
#include "support/pcl_stream.h"
#include "support/raster_pages.h"

namespace {

using renderer_test::kSmallPrinter;
using renderer_test::RendererMachine;
using testing_support::RasterPage;
using testing_support::RasterRow;

struct Rgb {
  BYTE r, g, b;
};

// The eight full colours; white is index 0.
constexpr Rgb kColours[8] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},   {0, 255, 0},
                             {0, 0, 255},     {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};

// A drawing: the colour of page pixel (x, y) of logical page `page`.
using Drawing = int (*)(int page, LONG x, LONG y);

// Blocks of colour that differ from page to page, with white rows between them, so that a band
// put at the wrong place or a page in the wrong cell shows.
int Blocks(int page, LONG x, LONG y) {
  if ((y / 37) % 5 == 4) return 0;
  return static_cast<int>((x / 113 + y / 37 * 3 + page * 5) % 8);
}

int Blank(int, LONG, LONG) { return 0; }

// Plane p (0 cyan, 1 magenta, 2 yellow) of a full colour.
bool Ink(const Rgb& c, int plane) { return (plane == 0 ? c.r : plane == 1 ? c.g : c.b) == 0; }

class BandPipeline : public RendererMachine {
 protected:
  void SetUp() override {
    RendererMachine::SetUp();
    if (HasFatalFailure()) return;
    const std::string built = testing_support::BinaryDir() + "/lib/ZURCOLOR.DLL";
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    std::filesystem::copy_file(built, driverFolder_ + "/ZURCOLOR.DLL", std::filesystem::copy_options::overwrite_existing);
    // The renderer is linked into the test program, whose own file lies outside the driver
    // folder: the colour library is found through the driver path, as for a renderer whose
    // module is not known.
    DetachRenderer();
    hdev_ = platform::engine::CreateDevice();
    printer_ = OpenSamplePrinter(kSmallPrinter);
    std::filesystem::create_directories(machine_.host("band-jobs"));
  }
  void TearDown() override {
    if (printer_ != NULL) ClosePrinter(printer_);
    platform::engine::DeleteDevice(hdev_);
    RendererMachine::TearDown();
  }

  RenderDevice* Enable(const DEVMODEW* devmode) {
    GDIINFO gdi{};
    DEVINFO dev{};
    DHPDEV dhpdev = DrvEnablePDEV(const_cast<DEVMODEW*>(devmode), nullptr, 0, nullptr, sizeof(gdi),
                                  reinterpret_cast<ULONG*>(&gdi), sizeof(dev), &dev, hdev_,
                                  const_cast<LPWSTR>(kSmallPrinter), printer_);
    if (dhpdev != NULL) {
      platform::engine::SetDeviceDriverPdev(hdev_, dhpdev);
      DrvCompletePDEV(dhpdev, hdev_);
    }
    return reinterpret_cast<RenderDevice*>(dhpdev);
  }

  // A raster device of the small model's default device mode (the printer's untouched default
  // renders raster), with `divisorBefore` as the printer data's band count before the surface.
  RenderDevice* RasterDevice(DWORD divisorBefore, WORD renderFlags) {
    RenderDevice* d = Enable(nullptr);
    if (d == nullptr) return nullptr;
    EXPECT_FALSE(IsVectorMode(d));
    d->bandDivisor = divisorBefore;
    d->devmode.Private.RenderFlags = renderFlags;
    return d;
  }

  DWORD StartSpoolerJob() {
    const std::string name = "job" + std::to_string(++jobNumber_) + ".prn";
    jobHostPath_ = machine_.host("band-jobs/" + name);
    std::u16string output = u"C:\\band-jobs\\" + std::u16string(name.begin(), name.end());
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"bands"), output.data(), nullptr};
    return StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  }

  // Fills the part of the band bitmap that lies on the logical page, at band origin `origin`.
  static void DrawBand(SURFOBJ* so, RenderDevice* d, const Drawing& drawing, int page, POINTL origin) {
    auto* bits = static_cast<BYTE*>(so->pvBits);
    for (LONG row = 0; row < so->sizlBitmap.cy; ++row) {
      const LONG y = origin.y + row;
      if (y >= d->pageHeight) break;
      BYTE* p = bits + static_cast<LONGLONG>(row) * so->lDelta;
      for (LONG col = 0; col < so->sizlBitmap.cx; ++col) {
        const LONG x = origin.x + col;
        if (x >= d->pageWidth) break;
        const Rgb& c = kColours[drawing(page, x, y)];
        p[col * 3] = c.r;  // the device's RGB palette: red in the low byte
        p[col * 3 + 1] = c.g;
        p[col * 3 + 2] = c.b;
      }
    }
  }

  struct JobRun {
    std::string bytes;
    std::vector<std::vector<POINTL>> origins;  // per page, every origin GDI was given
    bool aborted = false;
  };

  // GDI's page loop on the device's band surface: each page drawn into every band it is given.
  // With `abortAtBand` >= 0 the job is cancelled before that NextBand of the job (counted from 0)
  // and ends as an application ends an aborted document.
  JobRun Run(RenderDevice* d, int pages, const Drawing& drawing, int abortAtBand = -1) {
    JobRun run;
    HSURF hsurf = DrvEnableSurface(reinterpret_cast<DHPDEV>(d));
    EXPECT_NE(hsurf, nullptr);
    if (hsurf == nullptr) return run;
    SURFOBJ* so = d->lockedSurface;
    const bool banded = platform::engine::ReferenceSurface(hsurf)->Banding();
    const DWORD jobId = StartSpoolerJob();
    EXPECT_TRUE(DrvStartDoc(so, const_cast<LPWSTR>(u"bands"), jobId));
    int bandsSent = 0;
    for (int page = 0; page < pages && !run.aborted; ++page) {
      EXPECT_TRUE(DrvStartPage(so)) << page;
      run.origins.emplace_back();
      if (banded) {
        POINTL origin{0, 0};
        EXPECT_TRUE(DrvStartBanding(so, &origin));
        for (int guard = 0; guard < 1000; ++guard) {
          run.origins.back().push_back(origin);
          if (paintBand_)
            paintBand_(so, origin);
          else
            DrawBand(so, d, drawing, page, origin);
          if (bandsSent++ == abortAtBand) platform::engine::SetJobAborted(hdev_, true);
          if (!DrvNextBand(so, &origin)) {
            run.aborted = true;
            break;
          }
          if (origin.x == -1) break;
        }
      } else {
        DrawBand(so, d, drawing, page, POINTL{0, 0});  // an N-up page, drawn at cell 0
      }
      if (!run.aborted) {
        EXPECT_TRUE(DrvSendPage(so)) << page;
      }
    }
    DrvEndDoc(so, run.aborted ? 1 : 0);  // ED_ABORTDOC after a cancel
    platform::engine::SetJobAborted(hdev_, false);
    run.bytes = testing_support::TestMachine::ReadFile(jobHostPath_);
    AbortPrinter(printer_);
    DrvDisableSurface(reinterpret_cast<DHPDEV>(d));
    return run;
  }

  // The planes the printer rebuilds from `page` (rows 0 .. height - 1 of the logical page, which
  // the first band of a page starts at the device's offsets) against the drawing.
  static void ExpectPage(const RenderDevice* d, const RasterPage& page, long top, LONG height, const Drawing& drawing,
                         int logicalPage, const std::string& what) {
    const size_t rowBytes = static_cast<size_t>(d->bandWidth / 8);
    std::string error;
    const auto planes = testing_support::PlacePageRows(page, rowBytes, 3, top, static_cast<size_t>(height), &error);
    EXPECT_EQ(error, "") << what;
    size_t wrong = 0;
    LONG firstY = -1;
    for (LONG y = 0; y < height; ++y) {
      for (int p = 0; p < 3; ++p) {
        for (size_t byte = 0; byte < rowBytes; ++byte) {
          BYTE want = 0;
          for (int bit = 0; bit < 8; ++bit) {
            const LONG x = static_cast<LONG>(byte * 8 + bit);
            if (x < d->pageWidth && Ink(kColours[drawing(logicalPage, x, y)], p)) want |= static_cast<BYTE>(0x80 >> bit);
          }
          if (planes[p][y][byte] != want) {
            if (firstY < 0) firstY = y;
            ++wrong;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0u) << what << ": first wrong row " << firstY;
  }

  // When set, paints each band instead of the drawing (the band surface and its origin).
  std::function<void(SURFOBJ*, POINTL)> paintBand_;
  HDEV hdev_ = NULL;
  HANDLE printer_ = NULL;
  int jobNumber_ = 0;
  std::string jobHostPath_;
};

size_t Count(const std::vector<testing_support::StreamToken>& tokens, const char* prefix, char letter) {
  size_t n = 0;
  for (const auto& t : tokens) n += t.kind == testing_support::TokenKind::kPcl && t.Is(prefix, letter) ? 1 : 0;
  return n;
}

// Pages in one band and in several, bands from the top and from the bottom, a band height that is
// not a whole number of strips and a page that is not a whole number of bands: every page comes
// out as drawn, each band at its place, and nothing is sent behind a page's form feed.
TEST_F(BandPipeline, BandedPagesPrintAsDrawn) {
  const struct {
    const char* what;
    DWORD divisorBefore;  // printer data Banding: the page in divisorBefore + 1 bands
    WORD renderFlags;
    int pages;
    Drawing drawing;
  } cases[] = {
      {"blank page, one band", 0, 0, 1, Blank},
      {"drawn page, one band", 0, 0, 1, Blocks},
      {"three bands from the top", 2, 0, 2, Blocks},
      {"three bands from the bottom", 2, 1, 1, Blocks},
      {"seven bands from the top", 6, 0, 1, Blocks},
      {"seven bands from the bottom", 6, 1, 1, Blocks},
  };
  for (const auto& c : cases) {
    RenderDevice* d = RasterDevice(c.divisorBefore, c.renderFlags);
    ASSERT_NE(d, nullptr) << c.what;
    const JobRun run = Run(d, c.pages, c.drawing);
    const LONG band = d->bandHeight;
    const LONG height = d->pageHeight / 8 * 8;  // rows of a last partial strip are not sent
    if (c.divisorBefore == 6) { EXPECT_TRUE(band % 8 != 0 || d->pageHeight % band != 0) << c.what << " " << band; }
    EXPECT_EQ(d->pageCount, static_cast<DWORD>(c.pages)) << c.what;

    const auto tokens = testing_support::TokenizeStream(run.bytes);
    size_t formFeeds = 0;
    for (const auto& t : tokens) formFeeds += t.kind == testing_support::TokenKind::kFormFeed ? 1 : 0;
    EXPECT_EQ(formFeeds, static_cast<size_t>(c.pages)) << c.what;
    // The job start once (its universal exit, and the two of the job end), the page start per page.
    size_t exits = 0;
    for (const auto& t : tokens) exits += t.kind == testing_support::TokenKind::kUel ? 1 : 0;
    EXPECT_EQ(exits, 3u) << c.what;
    EXPECT_EQ(Count(tokens, "ESC&u", 'D'), static_cast<size_t>(c.pages)) << c.what;

    std::string error;
    const std::vector<RasterPage> pages =
        testing_support::DecodeRasterPages(run.bytes, static_cast<size_t>(d->bandWidth / 8), 3, &error);
    ASSERT_EQ(error, "") << c.what;
    // A page after the last form feed would be a band sent again behind it.
    ASSERT_EQ(pages.size(), static_cast<size_t>(c.pages)) << c.what;
    for (int p = 0; p < c.pages; ++p) {
      const RasterPage& page = pages[p];
      ASSERT_FALSE(page.bands.empty());
      long top = page.bands[0].y;
      for (const auto& b : page.bands) top = std::min(top, b.y);
      size_t rows = 0;
      for (const auto& b : page.bands) rows += b.rows.size() / 3;
      EXPECT_EQ(rows, static_cast<size_t>(height)) << c.what << " page " << p;
      ExpectPage(d, page, top, height, c.drawing, p, std::string(c.what) + " page " + std::to_string(p));
      // GDI's origins: strip-aligned bands that cover the page once, in the order asked for;
      // from the bottom the first origin is given twice (first without a size).
      const auto& o = run.origins[p];
      ASSERT_FALSE(o.empty());
      if (c.renderFlags != 0 && c.divisorBefore != 0) {
        ASSERT_GE(o.size(), 2u);
        EXPECT_EQ(o[0].y, o[1].y) << c.what;
        EXPECT_GT(o[1].y, 0) << c.what;
        EXPECT_EQ(o.back().y, 0) << c.what;
        EXPECT_EQ(page.bands.size(), o.size() - 1) << c.what;
        EXPECT_GT(page.bands.front().y, page.bands.back().y) << c.what;
      } else {
        EXPECT_EQ(o[0].y, 0) << c.what;
        EXPECT_EQ(page.bands.size(), o.size()) << c.what;
      }
    }
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
  }
}

// A blank band costs one transfer: a single duplicate-row record for its three planes of rows.
TEST_F(BandPipeline, BlankBandIsOneDuplicateRecord) {
  RenderDevice* d = RasterDevice(0, 0);
  ASSERT_NE(d, nullptr);
  const JobRun run = Run(d, 1, Blank);
  const auto tokens = testing_support::TokenizeStream(run.bytes);
  std::vector<std::string> transfers;
  for (const auto& t : tokens)
    if (t.kind == testing_support::TokenKind::kPcl && t.Is("ESC*b", 'W')) transfers.push_back(t.payload);
  ASSERT_EQ(transfers.size(), 1u);
  const DWORD repeats = static_cast<DWORD>(d->pageHeight / 8 * 8 * 3);
  EXPECT_EQ(transfers[0], std::string({'\x05', static_cast<char>(repeats >> 8), static_cast<char>(repeats & 0xFF)}));
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
}

// A photo-like colour image (gradients and fine noise, so every level of the screen is met) put
// into each band by the engine's blit at the band's origin, across band edges, from the top and
// from the bottom: the printer's planes are exactly, byte for byte, what the same colour library
// makes of the image on white when it is given the rows in the order the bands were sent (its
// screen follows the rows it has converted, so a band at the wrong place or rows sent twice show).
TEST_F(BandPipeline, ImagePageIsTheColourLibrarysConversion) {
  const struct {
    const char* what;
    DWORD divisorBefore;
    WORD renderFlags;
  } cases[] = {
      {"one band", 0, 0},
      {"three bands from the top", 2, 0},
      {"three bands from the bottom", 2, 1},
  };
  for (const auto& c : cases) {
    RenderDevice* d = RasterDevice(c.divisorBefore, c.renderFlags);
    ASSERT_NE(d, nullptr) << c.what;
    // The image: half the page wide, a third of it high, its top a little above the first band
    // edge, at an x that is not a whole byte of the planes.
    const LONG left = d->pageWidth / 5 + 3, top = d->pageHeight / 3 - 11;
    const LONG width = d->pageWidth / 2, height = d->pageHeight / 3;
    HSURF image = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{width, height}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    ASSERT_NE(image, nullptr);
    SURFOBJ* imageSo = EngLockSurface(image);
    ASSERT_NE(imageSo, nullptr);
    auto pixel = [&](LONG x, LONG y, int channel) {  // channel 0 red, 1 green, 2 blue
      const unsigned noise = (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 27;
      const LONG v = channel == 0 ? 255 * y / height : channel == 1 ? 255 * x / width : 255 - 255 * (x + y) / (width + height);
      const LONG n = v + static_cast<LONG>(noise) - 16;
      return static_cast<BYTE>(n < 0 ? 0 : n > 255 ? 255 : n);
    };
    for (LONG y = 0; y < height; ++y) {
      BYTE* row = static_cast<BYTE*>(imageSo->pvScan0) + static_cast<LONGLONG>(y) * imageSo->lDelta;
      for (LONG x = 0; x < width; ++x)
        for (int ch = 0; ch < 3; ++ch) row[x * 3 + ch] = pixel(x, y, ch);
    }
    paintBand_ = [&](SURFOBJ* so, POINTL origin) {
      RECTL dst{left - origin.x, top - origin.y, left - origin.x + width, top - origin.y + height};
      dst.left = std::max(dst.left, LONG{0});
      dst.top = std::max(dst.top, LONG{0});
      dst.right = std::min(dst.right, so->sizlBitmap.cx);
      dst.bottom = std::min(dst.bottom, so->sizlBitmap.cy);
      if (dst.left >= dst.right || dst.top >= dst.bottom) return;
      POINTL src{dst.left + origin.x - left, dst.top + origin.y - top};
      EXPECT_TRUE(EngBitBlt(so, imageSo, nullptr, nullptr, nullptr, &dst, &src, nullptr, nullptr, nullptr, 0xCCCC));
    };
    const JobRun run = Run(d, 1, Blank);
    paintBand_ = nullptr;

    std::string error;
    const size_t rowBytes = static_cast<size_t>(d->bandWidth / 8);
    const auto pages = testing_support::DecodeRasterPages(run.bytes, rowBytes, 3, &error);
    ASSERT_EQ(error, "") << c.what;
    ASSERT_EQ(pages.size(), 1u) << c.what;
    long pageTop = pages[0].bands[0].y;
    for (const auto& b : pages[0].bands) pageTop = std::min(pageTop, b.y);

    // The same library, bound afresh as at the job's start, converts the source in band order.
    ASSERT_TRUE(LoadColorLibrary(d)) << c.what;
    std::vector<BYTE> source(static_cast<size_t>(d->bandWidth) * 3), planes(rowBytes * 3);
    size_t rows = 0, wrong = 0, dots = 0;
    long firstWrong = -1;
    for (const auto& b : pages[0].bands) {
      for (size_t r = 0; r < b.rows.size() / 3; ++r, ++rows) {
        const LONG y = static_cast<LONG>(b.y - pageTop + static_cast<long>(r));
        std::fill(source.begin(), source.end(), BYTE{0xFF});
        if (y >= top && y < top + height)
          for (LONG x = 0; x < width; ++x)
            for (int ch = 0; ch < 3; ++ch) source[(left + x) * 3 + ch] = pixel(x, y - top, ch);
        ASSERT_TRUE(ConvertRowToPlanes(d, source.data(), d->bandWidth, 24, planes.data(), planes.data() + rowBytes,
                                       planes.data() + 2 * rowBytes));
        for (int p = 0; p < 3; ++p) {
          const testing_support::RasterRow& got = b.rows[r * 3 + p];
          ASSERT_EQ(got.size(), rowBytes);
          for (size_t i = 0; i < rowBytes; ++i) {
            dots += got[i] != 0 ? 1 : 0;
            if (got[i] != planes[p * rowBytes + i]) {
              if (firstWrong < 0) firstWrong = y;
              ++wrong;
            }
          }
        }
      }
    }
    FreeColorLibrary(d);
    EXPECT_EQ(rows, static_cast<size_t>(d->pageHeight / 8 * 8)) << c.what;
    EXPECT_EQ(wrong, 0u) << c.what << ": first wrong row " << firstWrong;
    // The image printed: a good share of the plane bytes under it carry dots.
    EXPECT_GT(dots, static_cast<size_t>(width / 8) * static_cast<size_t>(height)) << c.what;
    EngUnlockSurface(imageSo);
    EngDeleteSurface(image);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
  }
}

// A job cancelled in the middle of its second page: the bands before stand, the band at which
// the cancel is seen is not sent, the printer is reset, and nothing of the job's later pages
// follows.
TEST_F(BandPipeline, AbortedJobStopsAtTheBand) {
  RenderDevice* d = RasterDevice(2, 0);
  ASSERT_NE(d, nullptr);
  const JobRun run = Run(d, 3, Blocks, /*abortAtBand=*/5);  // in the middle of page 2
  EXPECT_TRUE(run.aborted);
  std::string error;
  const auto pages = testing_support::DecodeRasterPages(run.bytes, static_cast<size_t>(d->bandWidth / 8), 3, &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(run.origins.size(), 2u);
  ASSERT_LT(run.origins[0].size(), 5u);
  // Page 2's bands before the cancel went out, the one at which it was seen did not.
  EXPECT_EQ(pages[1].bands.size(), 5 - run.origins[0].size());
  EXPECT_EQ(run.origins[1].size(), 5 - run.origins[0].size() + 1);
  const auto tokens = testing_support::TokenizeStream(run.bytes);
  size_t resets = 0, feeds = 0;
  for (const auto& t : tokens) {
    resets += t.kind == testing_support::TokenKind::kPclShort && t.text == "\x1B" "E" ? 1 : 0;
    feeds += t.kind == testing_support::TokenKind::kFormFeed ? 1 : 0;
  }
  EXPECT_EQ(feeds, 1u);
  EXPECT_GE(resets, 1u);
  // The reset of the cancel comes after the last raster row.
  const size_t lastRows = run.bytes.rfind("\x1B*b");
  const size_t lastReset = run.bytes.rfind("\x1B" "E");
  EXPECT_GT(lastReset, lastRows);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
}

// N-up sheets in the raster route: every page drawn at cell 0 lands in its own cell in the
// vector route's reading order (cell k of the sheet holds the sheet's page k), a sheet goes out
// once as one band, and the partly filled last sheet goes out at EndDoc.
TEST_F(BandPipeline, NupSheetsPlacePagesInReadingOrder) {
  const struct {
    const char* what;
    int layout;
    DWORD order;
  } cases[] = {
      {"4-up rows from the left", 2, 0x10001},
      {"4-up columns from the right", 2, 0x80008},
  };
  for (const auto& c : cases) {
    // The printer's default device mode as the renderer builds it, with the grid asked for.
    RenderDevice* base = Enable(nullptr);
    ASSERT_NE(base, nullptr);
    DriverDevmode devmode = base->devmode;
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(base));
    devmode.Private.FinishingMode = 0;
    devmode.Private.MultiPage = c.layout;
    devmode.Private.PagesPerSheet = 4;
    devmode.Private.NupOrder = c.order;
    devmode.Private.PageBorder = 0;
    RenderDevice* d = Enable(&devmode.Public);
    ASSERT_NE(d, nullptr) << c.what;
    ASSERT_TRUE(HasNup(d)) << c.what << " " << d->devmode.Private.NupColumns << "x" << d->devmode.Private.NupRows;
    d->devmode.Private.RenderMode = 1;  // the raster route with the merged grid
    d->devmode.Private.NupOrder = c.order;
    const LONG columns = d->devmode.Private.NupColumns;
    const LONG rows = d->devmode.Private.NupRows;
    const int cells = columns * rows;
    const int pages = cells + cells / 2;  // one full sheet and half a sheet
    const JobRun run = Run(d, pages, Blocks);
    std::string error;
    const auto sheets = testing_support::DecodeRasterPages(run.bytes, static_cast<size_t>(d->bandWidth / 8), 3, &error);
    ASSERT_EQ(error, "") << c.what;
    ASSERT_EQ(sheets.size(), 2u) << c.what;
    for (int sheet = 0; sheet < 2; ++sheet) {
      ASSERT_EQ(sheets[sheet].bands.size(), 1u) << c.what;
      const size_t rowBytes = static_cast<size_t>(d->bandWidth / 8);
      const auto planes = testing_support::PlacePageRows(sheets[sheet], rowBytes, 3, sheets[sheet].bands[0].y,
                                                         static_cast<size_t>(d->bandHeight / 8 * 8), &error);
      for (int k = 0; k < cells; ++k) {
        const int page = sheet * cells + k;
        POINTL at;
        GetNupCellOrigin(d, k, &at);
        // The vector route's cell of the same page.
        LONG column = 0, row = 0;
        GetNupCell(c.order & 0xFFFF, k, columns, rows, &column, &row);
        EXPECT_EQ(at.x, column * d->pageWidth) << c.what << " cell " << k;
        EXPECT_EQ(at.y, row * d->pageHeight) << c.what << " cell " << k;
        // Sample the cell: its page's drawing, or white behind the last page.
        size_t wrong = 0;
        for (LONG y = 3; y < d->pageHeight; y += 97) {
          for (LONG x = 5; x < d->pageWidth; x += 89) {
            const LONG sx = at.x + x, sy = at.y + y;
            if (sy >= d->bandHeight / 8 * 8 || sx >= d->bandWidth / 8 * 8) continue;
            const int colour = page < pages ? Blocks(page, x, y) : 0;
            for (int p = 0; p < 3; ++p) {
              const bool dot = (planes[p][sy][sx / 8] & (0x80 >> (sx % 8))) != 0;
              wrong += dot != Ink(kColours[colour], p) ? 1 : 0;
            }
          }
        }
        EXPECT_EQ(wrong, 0u) << c.what << " sheet " << sheet << " cell " << k;
      }
    }
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
  }
}

}  // namespace

// Cell frames on raster N-up sheets: with PageBorder 1 (solid) and 2 to 5 (dash patterns of
// resolution / 6, / 10 and / 21 pixels, brought to multiples of 8) every cell row's top edge, the
// sheet's last row sent, every cell column's byte-aligned left edge and the last column sent
// print black in the style's pattern; with 0, and everywhere off the lines, the blank sheet stays
// white.
TEST_F(BandPipeline, NupCellFramesInEveryStyle) {
  RenderDevice* base = Enable(nullptr);
  ASSERT_NE(base, nullptr);
  DriverDevmode devmode = base->devmode;
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(base));
  devmode.Private.FinishingMode = 0;
  devmode.Private.MultiPage = 2;
  devmode.Private.PagesPerSheet = 4;
  devmode.Private.NupOrder = 0x10001;
  for (LONG style = 0; style <= 5; ++style) {
    SCOPED_TRACE(style);
    RenderDevice* d = Enable(&devmode.Public);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(HasNup(d));
    d->devmode.Private.RenderMode = 1;
    d->devmode.Private.PageBorder = style;
    const LONG columns = d->devmode.Private.NupColumns, rows = d->devmode.Private.NupRows;
    const JobRun run = Run(d, columns * rows, Blank);
    std::string error;
    const size_t rowBytes = static_cast<size_t>(d->bandWidth / 8);
    const auto sheets = testing_support::DecodeRasterPages(run.bytes, rowBytes, 3, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(sheets.size(), 1u);
    const LONG sentHeight = d->bandHeight / 8 * 8, sentWidth = d->bandWidth / 8 * 8;
    const auto planes = testing_support::PlacePageRows(sheets[0], rowBytes, 3, sheets[0].bands[0].y,
                                                       static_cast<size_t>(sentHeight), &error);
    // The sheet: the grid of cells, as far as its rows and columns go out.
    const LONG height = std::min(rows * d->pageHeight, sentHeight), width = std::min(columns * d->pageWidth, sentWidth);
    ASSERT_EQ(error, "");
    // The frame's pattern: lengths of dash, gap and dot, and the parts of each style's period.
    const LONG res = d->resolution;
    const LONG dash = (res / 6 + 4) / 8 * 8, gap = (res / 10 + 4) / 8 * 8, dot = (res / 21 + 4) / 8 * 8;
    const std::vector<std::vector<std::pair<LONG, bool>>> patterns = {
        {}, {},
        {{dash, true}, {gap, false}},
        {{dot, true}, {gap, false}},
        {{dash, true}, {gap, false}, {dot, true}, {gap, false}},
        {{dash, true}, {gap, false}, {dot, true}, {gap, false}, {dot, true}, {gap, false}},
    };
    auto inked = [&](LONG position) {
      if (style == 0) return false;
      const auto& parts = patterns[static_cast<size_t>(style)];
      if (parts.empty()) return true;
      LONG period = 0;
      for (const auto& part : parts) period += part.first;
      LONG at = position % period;
      for (const auto& part : parts) {
        if (at < part.first) return part.second;
        at -= part.first;
      }
      return true;
    };
    auto black = [&](LONG x, LONG y) {
      int n = 0;
      for (int p = 0; p < 3; ++p) n += (planes[p][y][x / 8] >> (7 - x % 8)) & 1;
      EXPECT_TRUE(n == 0 || n == 3) << x << "," << y;
      return n == 3;
    };
    std::vector<LONG> lineRows, lineColumns;
    for (LONG r = 0; r < rows; ++r) lineRows.push_back(r * d->pageHeight);
    lineRows.push_back(height - 1);
    for (LONG c = 0; c < columns; ++c) lineColumns.push_back(c * d->pageWidth / 8 * 8);
    lineColumns.push_back(width - 1);
    size_t wrong = 0;
    for (LONG y : lineRows)
      for (LONG x = 0; x < width; x += 3) {
        const bool onColumn = std::find(lineColumns.begin(), lineColumns.end(), x) != lineColumns.end();
        if (!onColumn && black(x, y) != inked(x / 8 * 8)) ++wrong;
      }
    for (LONG x : lineColumns)
      for (LONG y = 0; y < height; y += 3) {
        const bool onRow = std::find(lineRows.begin(), lineRows.end(), y) != lineRows.end();
        if (!onRow && black(x, y) != inked(y)) ++wrong;
      }
    EXPECT_EQ(wrong, 0u);
    // Off the lines the sheet is white.
    size_t stray = 0;
    for (LONG y = 1; y < height - 1; y += 41)
      for (LONG x = 1; x < width - 1; x += 37) {
        const bool onLine = std::find(lineRows.begin(), lineRows.end(), y) != lineRows.end() ||
                            std::find(lineColumns.begin(), lineColumns.end(), x) != lineColumns.end();
        if (!onLine && black(x, y)) ++stray;
      }
    EXPECT_EQ(stray, 0u);
    // A solid frame is there at all: the top left corner.
    if (style == 1) { EXPECT_TRUE(black(0, 0)); }
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
  }
}
