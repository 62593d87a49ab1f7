// Poster tiles in the raster route, against the vector route's placement of the same drawing.
// A poster job prints the document's page once for every tile. The vector route draws each page
// zoomed onto the poster and shifted onto the sheet's tile (the page set-up's zoom and tile
// shift); the raster route must put the same picture on the same tile. Both devices are made
// from one poster device mode; the raster one is the device DrvEnablePDEV makes when the device
// mode asks for the raster route (only the printer's untouched default does, so the test hands
// the renderer the mode in-process, as the band pipeline tests do). Each raster tile is decoded
// from the job's bytes and compared, as a picture, with the drawing placed by the vector device's
// zoom and shift for that sheet; a tile is painted into a picture beside the job to look at.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ddi/ddi_entries.h"
#include "device/device_caps.h"
#include "device/render_layout.h"
#include "engine/engine.h"
#include "job/band_pipeline.h"
#include "job/sheet_placement.h"
#include "raster/band_rows.h"
#include "record/render_device.h"
#include "renderer_machine.h"
#include "support/raster_pages.h"

namespace {

using renderer_test::kSmallPrinter;
using renderer_test::RendererMachine;
using testing_support::RasterPage;
using testing_support::RasterRow;

struct Rgb {
  BYTE r, g, b;
};

// The eight full colours, white first; the colour library's screen turns each into solid dots or
// none in every plane (cyan where red is 0, magenta where green is 0, yellow where blue is 0).
constexpr Rgb kColours[8] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},   {0, 255, 0},
                             {0, 0, 255},     {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};

bool Ink(int colour, int plane) {
  const Rgb& c = kColours[colour];
  return (plane == 0 ? c.r : plane == 1 ? c.g : c.b) == 0;
}

// The document's page: blocks of colour that change along both axes, so a tile that is shifted,
// not zoomed or taken from the wrong part of the poster shows; white only off the page.
int Drawing(LONG x, LONG y) { return 1 + static_cast<int>((x / 211 + (y / 173) * 3) % 7); }

int Blank(LONG, LONG) { return 0; }

// What the vector route does with the poster's page on one sheet.
struct VectorTile {
  LONG zoom;
  LONG shiftX, shiftY;
  RECTL rect;
};

class RasterPoster : public RendererMachine {
 protected:
  void SetUp() override {
    RendererMachine::SetUp();
    if (HasFatalFailure()) return;
    const std::string built = testing_support::BinaryDir() + "/lib/ZURCOLOR.DLL";
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    std::filesystem::copy_file(built, driverFolder_ + "/ZURCOLOR.DLL", std::filesystem::copy_options::overwrite_existing);
    DetachRenderer();
    hdev_ = platform::engine::CreateDevice();
    printer_ = OpenSamplePrinter(kSmallPrinter);
    std::filesystem::create_directories(machine_.host("poster-jobs"));
  }
  void TearDown() override {
    if (printer_ != NULL) ClosePrinter(printer_);
    platform::engine::DeleteDevice(hdev_);
    RendererMachine::TearDown();
  }

  RenderDevice* Enable(const DEVMODEW* devmode, GDIINFO* gdi) {
    *gdi = GDIINFO{};
    DEVINFO dev{};
    DHPDEV dhpdev = DrvEnablePDEV(const_cast<DEVMODEW*>(devmode), nullptr, 0, nullptr, sizeof(*gdi),
                                  reinterpret_cast<ULONG*>(gdi), sizeof(dev), &dev, hdev_,
                                  const_cast<LPWSTR>(kSmallPrinter), printer_);
    if (dhpdev != NULL) {
      platform::engine::SetDeviceDriverPdev(hdev_, dhpdev);
      DrvCompletePDEV(dhpdev, hdev_);
    }
    return reinterpret_cast<RenderDevice*>(dhpdev);
  }

  // The printer's default device mode with a poster of `sheets` sheets.
  DriverDevmode PosterDevmode(LONG sheets, LONG columns = 2, LONG rows = 2, DWORD flags = 0) {
    GDIINFO gdi;
    RenderDevice* base = Enable(nullptr, &gdi);
    EXPECT_NE(base, nullptr);
    DriverDevmode devmode = base->devmode;
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(base));
    devmode.Private.FinishingMode = kLayoutPoster;
    devmode.Private.Enlarge = sheets == 4 ? 1 : sheets == 9 ? 2 : sheets == -1 ? 3 : 0;
    devmode.Private.PosterSheets = sheets;
    devmode.Private.PosterColumns = columns;
    devmode.Private.PosterRows = rows;
    devmode.Private.PosterFlags = flags;  // 0: no marks, no overlap, the tile direction as the sheet count gives it
    return devmode;
  }

  // The raster device of the mode: made as for a device mode of the raster route (the merge of
  // DrvEnablePDEV always chooses vector), its GDIINFO filled by the raster route.
  RenderDevice* RasterDevice(const DriverDevmode& devmode, GDIINFO* gdi) {
    RenderDevice* d = Enable(&devmode.Public, gdi);
    if (d == nullptr) return nullptr;
    d->devmode.Private.RenderMode = 1;
    // What the vector GDIINFO left in the record; a raster device starts without it.
    d->zoom = 1000;
    d->logicalPageWidth = d->logicalPageHeight = 0;
    d->printableWidthRaw = d->printableHeightRaw = 0;
    d->sheetWidth = d->sheetHeight = 0;
    *gdi = GDIINFO{};
    EXPECT_TRUE(FillRasterGdiInfo(d, sizeof(*gdi), gdi));
    return d;
  }

  std::string StartSpoolerJob() {
    const std::string name = "job" + std::to_string(++jobNumber_) + ".prn";
    const std::string host = machine_.host("poster-jobs/" + name);
    std::u16string output = u"C:\\poster-jobs\\" + std::u16string(name.begin(), name.end());
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"poster"), output.data(), nullptr};
    EXPECT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    return host;
  }

  // The vector route's zoom, shift and tile rectangle of each of `sheets` sheets.
  std::vector<VectorTile> VectorTiles(RenderDevice* v, int sheets) {
    std::vector<VectorTile> tiles;
    HSURF hsurf = DrvEnableSurface(reinterpret_cast<DHPDEV>(v));
    EXPECT_NE(hsurf, nullptr);
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(v);
    so.dhsurf = reinterpret_cast<DHSURF>(v);
    so.hsurf = hsurf;
    StartSpoolerJob();
    EXPECT_TRUE(DrvStartDoc(&so, const_cast<LPWSTR>(u"poster"), 1));
    for (int sheet = 0; sheet < sheets; ++sheet) {
      EXPECT_TRUE(DrvStartPage(&so));
      tiles.push_back({v->zoom, v->pageShiftX, v->pageShiftY, v->pageRect});
      EXPECT_TRUE(DrvSendPage(&so));
    }
    DrvEndDoc(&so, 0);
    AbortPrinter(printer_);
    DrvDisableSurface(reinterpret_cast<DHPDEV>(v));
    return tiles;
  }

  // A raster job of `pages` copies of the drawing, on a page of `width` x `height` (GDI's page).
  std::string RasterJob(RenderDevice* d, int pages, LONG width, LONG height, int (*drawing)(LONG, LONG) = Drawing) {
    HSURF hsurf = DrvEnableSurface(reinterpret_cast<DHPDEV>(d));
    EXPECT_NE(hsurf, nullptr);
    if (hsurf == nullptr) return "";
    SURFOBJ* so = d->lockedSurface;
    EXPECT_FALSE(platform::engine::ReferenceSurface(hsurf)->Banding()) << "a poster page is one band";
    const std::string host = StartSpoolerJob();
    EXPECT_TRUE(DrvStartDoc(so, const_cast<LPWSTR>(u"poster"), 1));
    for (int page = 0; page < pages; ++page) {
      EXPECT_TRUE(DrvStartPage(so));
      auto* bits = static_cast<BYTE*>(so->pvBits);
      for (LONG y = 0; y < so->sizlBitmap.cy && y < height; ++y) {
        BYTE* p = bits + static_cast<LONGLONG>(y) * so->lDelta;
        for (LONG x = 0; x < so->sizlBitmap.cx && x < width; ++x) {
          const Rgb& c = kColours[drawing(x, y)];
          p[x * 3] = c.r;  // the device's RGB palette: red in the low byte
          p[x * 3 + 1] = c.g;
          p[x * 3 + 2] = c.b;
        }
      }
      EXPECT_TRUE(DrvSendPage(so)) << page;
    }
    DrvEndDoc(so, 0);
    const std::string bytes = testing_support::TestMachine::ReadFile(host);
    AbortPrinter(printer_);
    DrvDisableSurface(reinterpret_cast<DHPDEV>(d));
    return bytes;
  }

  // The tile as a picture (cyan, magenta and yellow dots over white), a quarter of its size.
  void Paint(const std::vector<std::vector<RasterRow>>& planes, size_t width, const std::string& name) {
    const char* folder = getenv("KELV_PICTURE_DIR");
    const std::string path = (folder != nullptr ? std::string(folder) : machine_.host("poster-jobs")) + "/" + name;
    std::ofstream ppm(path, std::ios::binary);
    const size_t w = width / 4, h = planes[0].size() / 4;
    ppm << "P6\n" << w << " " << h << "\n255\n";
    for (size_t y = 0; y < h; ++y)
      for (size_t x = 0; x < w; ++x)
        for (int p = 0; p < 3; ++p) {
          const size_t px = x * 4;
          const bool dot = (planes[p][y * 4][px / 8] >> (7 - px % 8)) & 1;
          ppm.put(static_cast<char>(dot ? 0 : 255));
        }
  }

  // Prints `tiles` pages of the drawing as a poster of `sheets` sheets (a grid of `columns` x
  // `rows` for a custom poster) through both routes and compares each raster tile with the vector
  // route's placement of the drawing on the same sheet.
  void ExpectTilesMatch(LONG sheets, LONG columns, LONG rows, int tilesOfPoster, bool inked = true);

  HDEV hdev_ = NULL;
  HANDLE printer_ = NULL;
  int jobNumber_ = 0;
};

void RasterPoster::ExpectTilesMatch(LONG sheets, LONG columns, LONG rows, int tilesOfPoster, bool inked) {
  const DriverDevmode devmode = PosterDevmode(sheets, columns, rows);
  GDIINFO vectorGdi, rasterGdi;
  RenderDevice* v = Enable(&devmode.Public, &vectorGdi);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(IsVectorMode(v));
  ASSERT_TRUE(IsPosterLayout(v));
  ASSERT_EQ(v->devmode.Private.PosterSheets, sheets);
  LONG gridRows = 0, gridColumns = 0;
  GetPosterGrid(v, &gridRows, &gridColumns);
  EXPECT_EQ(gridRows * gridColumns, tilesOfPoster);
  const std::vector<VectorTile> tiles = VectorTiles(v, tilesOfPoster);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(v));
  ASSERT_EQ(tiles.size(), static_cast<size_t>(tilesOfPoster));

  RenderDevice* d = RasterDevice(devmode, &rasterGdi);
  ASSERT_NE(d, nullptr);
  ASSERT_FALSE(IsVectorMode(d));
  // GDI draws the same page in both routes, zoomed by the same factor onto the poster.
  EXPECT_EQ(rasterGdi.ulHorzRes, vectorGdi.ulHorzRes);
  EXPECT_EQ(rasterGdi.ulVertRes, vectorGdi.ulVertRes);
  EXPECT_EQ(d->zoom, tiles[0].zoom);
  const LONG pageW = static_cast<LONG>(rasterGdi.ulHorzRes), pageH = static_cast<LONG>(rasterGdi.ulVertRes);
  const std::string job = RasterJob(d, tilesOfPoster, pageW, pageH);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));

  const LONG tileW = tiles[0].rect.right, tileH = tiles[0].rect.bottom;
  const size_t rowBytes = static_cast<size_t>(tileW / 8);
  std::string error;
  const std::vector<RasterPage> pages = testing_support::DecodeRasterPages(job, rowBytes, 3, &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(pages.size(), static_cast<size_t>(tilesOfPoster));
  const LONG margin = 2;  // dots of rounding allowed at a block's edge
  for (LONG t = 0; t < tilesOfPoster; ++t) {
    SCOPED_TRACE("tile " + std::to_string(t));
    const VectorTile& tile = tiles[static_cast<size_t>(t)];
    ASSERT_EQ(pages[t].bands.size(), 1u);
    ASSERT_EQ(pages[t].bands[0].rows.size() / 3, static_cast<size_t>(tileH / 8 * 8));
    const auto planes = testing_support::PlacePageRows(pages[t], rowBytes, 3, pages[t].bands[0].y,
                                                       static_cast<size_t>(tileH / 8 * 8), &error);
    ASSERT_EQ(error, "");
    if (sheets == 4 && t == 3) Paint(planes, rowBytes * 8, "raster_poster_4_tile_3.ppm");
    // The colour the vector route puts at tile point (x, y): the page point under it, or white
    // off the page.
    auto colourAt = [&](LONG x, LONG y) {
      const LONGLONG px = (static_cast<LONGLONG>(x) - tile.shiftX) * 1000;
      const LONGLONG py = (static_cast<LONGLONG>(y) - tile.shiftY) * 1000;
      if (px < 0 || py < 0 || tile.zoom <= 0) return 0;
      const LONGLONG ux = px / tile.zoom, uy = py / tile.zoom;
      if (ux >= pageW || uy >= pageH) return 0;
      return Drawing(static_cast<LONG>(ux), static_cast<LONG>(uy));
    };
    size_t wrong = 0, sampled = 0, dots = 0;
    for (LONG y = 1; y < tileH / 8 * 8; y += 23) {
      for (LONG x = 1; x < static_cast<LONG>(rowBytes * 8); x += 19) {
        const int want = colourAt(x, y);
        // Points within the rounding of a block's edge are not judged.
        if (colourAt(x - margin, y) != want || colourAt(x + margin, y) != want || colourAt(x, y - margin) != want ||
            colourAt(x, y + margin) != want)
          continue;
        ++sampled;
        for (int p = 0; p < 3; ++p) {
          const bool dot = (planes[p][y][x / 8] & (0x80 >> (x % 8))) != 0;
          wrong += dot != Ink(want, p) ? 1 : 0;
          dots += dot ? 1 : 0;
        }
      }
    }
    EXPECT_GT(sampled, 1000u);
    if (inked)
      EXPECT_GT(dots, sampled / 4) << "the tile printed (almost) nothing";
    else
      EXPECT_EQ(dots, 0u);
    EXPECT_EQ(wrong, 0u) << "of " << sampled << " points";
  }
}

// Posters of 2, 4 and 9 sheets: each raster tile is the vector route's tile of the same sheet,
// dot for dot up to the rounding of the zoom at the edges of the drawing's blocks; the page is
// enlarged about 1.3, 2 and 3 times.
TEST_F(RasterPoster, TilesShowWhatTheVectorRoutePlacesOnThem) {
  for (const LONG sheets : {2L, 4L, 9L}) {
    SCOPED_TRACE("poster of " + std::to_string(sheets) + " sheets");
    ExpectTilesMatch(sheets, 2, 2, static_cast<int>(sheets));
  }
}

// A custom poster without columns or rows (a device mode may hold 0 for either) has a tile for
// each of the others, and no extent along the empty one, so the page shrinks to nothing: both
// routes zoom it by 0 and print white tiles, and nothing divides by the empty grid or the zoom.
TEST_F(RasterPoster, CustomPosterWithoutColumnsOrRowsPrintsWhiteTiles) {
  const struct {
    LONG columns, rows;
    int tiles;
  } grids[] = {{0, 2, 2}, {2, 0, 2}, {0, 0, 1}};
  for (const auto& g : grids) {
    SCOPED_TRACE("custom poster of " + std::to_string(g.columns) + " x " + std::to_string(g.rows));
    ExpectTilesMatch(-1, g.columns, g.rows, g.tiles, false);
  }
}

// Registration marks: with PosterFlags bit 2 each tile of a 2 x 2 poster carries black crosses
// (the mark colour 0) at the three corners that are not an outer corner of the poster, half the
// overlap inside the tile's edges, arms of 30 / 254 inch to either side; the rest of the tile of a
// blank page stays white.
TEST_F(RasterPoster, RegistrationMarksAtTheInnerCorners) {
  DriverDevmode devmode = PosterDevmode(4, 2, 2, 0x4 | 0x8);  // marks, and an overlap of 5 mm
  devmode.Private.OverlapWidth = 50;
  devmode.Private.RegistMarkColor = 0;
  GDIINFO gdi;
  RenderDevice* d = RasterDevice(devmode, &gdi);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->devmode.Private.PosterFlags & 0x4, 0x4u);
  const LONG arm = d->resolution * 30 / 254;
  const LONG o = d->posterGeometry[2] / 2;
  EXPECT_EQ(d->posterGeometry[2], d->resolution * (50 * 300 / 254) / 300);
  RECTL rect;
  GetPosterTileRect(d, &rect);
  const std::string job = RasterJob(d, 4, static_cast<LONG>(gdi.ulHorzRes), static_cast<LONG>(gdi.ulVertRes), Blank);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(d));
  const size_t rowBytes = static_cast<size_t>(rect.right / 8);
  std::string error;
  const auto pages = testing_support::DecodeRasterPages(job, rowBytes, 3, &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(pages.size(), 4u);
  const LONG height = rect.bottom / 8 * 8;
  // The tile's corners: top left, bottom left, top right, bottom right.
  const POINTL corners[4] = {{o, o}, {o, rect.bottom - o}, {rect.right - o, o}, {rect.right - o, rect.bottom - o}};
  // The corner of each tile that is an outer corner of the poster: none of its marks is drawn.
  const int outer[4] = {0, 2, 1, 3};
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE("tile " + std::to_string(t));
    const auto planes = testing_support::PlacePageRows(pages[t], rowBytes, 3, pages[t].bands[0].y,
                                                       static_cast<size_t>(height), &error);
    ASSERT_EQ(error, "");
    auto onTile = [&](LONG x, LONG y) { return x >= 0 && y >= 0 && x < static_cast<LONG>(rowBytes * 8) && y < height; };
    auto black = [&](LONG x, LONG y) {
      if (!onTile(x, y)) return false;
      bool all = true;
      for (int p = 0; p < 3; ++p) all = all && (planes[p][y][x / 8] & (0x80 >> (x % 8))) != 0;
      return all;
    };
    size_t inkedOffMarks = 0;
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < static_cast<LONG>(rowBytes * 8); ++x) {
        bool any = false;
        for (int p = 0; p < 3; ++p) any = any || (planes[p][y][x / 8] & (0x80 >> (x % 8))) != 0;
        if (!any) continue;
        bool nearMark = false;
        for (int c = 0; c < 4; ++c)
          if (c != outer[t] && std::abs(x - corners[c].x) <= arm && std::abs(y - corners[c].y) <= arm) nearMark = true;
        inkedOffMarks += nearMark ? 0 : 1;
      }
    EXPECT_EQ(inkedOffMarks, 0u);
    for (int c = 0; c < 4; ++c) {
      const POINTL m = corners[c];
      const bool drawn = c != outer[t];
      SCOPED_TRACE("corner " + std::to_string(c));
      // Both arms, at their ends and half way, and the centre; an arm longer than half the
      // overlap ends at the tile's edge.
      const LONG alongs[] = {-arm, -arm / 2, 0, arm / 2, arm};
      for (const LONG along : alongs) {
        EXPECT_EQ(black(m.x, m.y + along), drawn && onTile(m.x, m.y + along)) << "vertical arm at " << along;
        EXPECT_EQ(black(m.x + along, m.y), drawn && onTile(m.x + along, m.y)) << "horizontal arm at " << along;
      }
      // Beyond the arms, and beside them, the tile is white.
      EXPECT_FALSE(black(m.x, m.y - arm - 1));
      EXPECT_FALSE(black(m.x - arm - 1, m.y));
      EXPECT_FALSE(black(m.x + arm / 2, m.y + arm / 2));
    }
  }
}

}  // namespace
