// Blits on the device surface: the clip rectangle intersection, the clip scaled to the zoomed and
// shifted page, the BitBlt worker's dispatch, the tile grid of large stretches and the tiles the
// stretch worker hands to the engine.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddi.h>

#include <vector>

#include "ddi/ddi_entries.h"
#include "engine/engine.h"
#include "raster/blit_clip.h"
#include "raster/tiled_stretch.h"
#include "record/render_device.h"
#include "vector/blit_dispatch.h"

static bool operator==(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

// A zeroed render device with both signatures, the page of an unshifted, unzoomed A4 sheet at 600 dpi.
struct Device {
  Device() : device(static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)))) {
    device->signature = device->signature2 = kRenderSignature;
    device->zoom = 1000;
    device->pageRect = RECTL{0, 0, 4800, 6814};
    device->pageWidth = 4960;
    device->pageHeight = 7016;
    device->blitTileLimit = 0x80000;
  }
  ~Device() { GlobalFree(device); }
  RenderDevice* device;
};

TEST(IntersectBlitRect, CutsAndMovesThePoints) {
  struct Case {
    RECTL destination, clip;
    BOOL visible;
    RECTL out;
    POINTL source;  // from (0, 0)
  };
  const Case cases[] = {
      {{10, 10, 50, 50}, {20, 30, 40, 45}, TRUE, {20, 30, 40, 45}, {10, 20}},
      {{10, 10, 50, 50}, {0, 0, 100, 100}, TRUE, {10, 10, 50, 50}, {0, 0}},
      {{10, 10, 50, 50}, {10, 10, 60, 20}, TRUE, {10, 10, 50, 20}, {0, 0}},   // equal edges move by 0
      {{10, 10, 50, 50}, {60, 0, 80, 100}, FALSE, {60, 10, 60, 10}, {50, 0}},  // empty: degenerate
      {{10, 10, 50, 50}, {0, 50, 100, 90}, FALSE, {10, 50, 10, 50}, {0, 40}},
  };
  for (const Case& c : cases) {
    RECTL out;
    POINTL source{0, 0}, mask{5, 5};
    EXPECT_EQ(IntersectBlitRect(&out, &c.destination, &c.clip, &source, &mask), c.visible);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(source.x, c.source.x);
    EXPECT_EQ(source.y, c.source.y);
    EXPECT_EQ(mask.x, 5 + c.source.x);
    EXPECT_EQ(mask.y, 5 + c.source.y);
  }
  RECTL out;
  const RECTL d{0, 0, 4, 4}, k{1, 1, 2, 2};
  EXPECT_TRUE(IntersectBlitRect(&out, &d, &k, nullptr, nullptr));  // points are optional
}

TEST(CreateScaledClip, MapsTrimsAndRestoresTheCallersClip) {
  struct Case {
    const char* name;
    SHORT zoom;
    LONG shiftX, originX;
    LONG printShiftX;
    RECTL bounds;        // the caller's DC_RECT clip
    bool visible;
    RECTL trimmed;
  };
  const Case cases[] = {
      {"inside the page stays", 1000, 0, 0, 0, {100, 100, 200, 200}, true, {100, 100, 200, 200}},
      {"zoom 500 and a left edge 100 pixels off the sheet", 500, -150, 0, 0, {100, 0, 400, 50}, true, {300, 0, 400, 50}},
      {"wholly right of the printable page", 1000, 0, 0, 0, {4801, 0, 5000, 50}, false, {}},
      {"right of the page after the shift", 1000, 4000, 0, 0, {900, 0, 1000, 50}, false, {}},
      {"partly left of the sheet by the shift origin", 1000, 0, -300, 0, {0, 0, 400, 50}, true, {300, 0, 400, 50}},
      {"ends left of the sheet", 1000, 0, -300, 0, {0, 0, 300, 50}, false, {}},
      {"beyond the printable right edge", 1000, 0, 0, 0, {4700, 0, 4900, 50}, true, {4700, 0, 4800, 50}},
      {"a print shift trims to the page size", 1000, 0, 0, 30, {4700, 0, 5000, 50}, true, {4700, 0, 4960, 50}},
      {"zoom 2000 trims half the distance", 2000, 0, 0, 0, {2300, 0, 2500, 50}, true, {2300, 0, 2400, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device d;
    d.device->zoom = c.zoom;
    d.device->pageShiftX = c.shiftX;
    d.device->shiftOffsets[kShiftOriginX] = c.originX;
    d.device->printShift[0] = c.printShiftX;
    CLIPOBJ caller{};
    caller.iDComplexity = DC_RECT;
    caller.rclBounds = c.bounds;
    RECTL destination = c.bounds, saved{};
    CLIPOBJ* scaled = CreateScaledClip(d.device, &destination, &caller, nullptr, &saved);
    EXPECT_EQ(saved, c.bounds);
    if (!c.visible) {
      EXPECT_EQ(scaled, nullptr);
      continue;
    }
    ASSERT_EQ(scaled, &caller);
    EXPECT_EQ(caller.rclBounds, c.trimmed);
    EXPECT_EQ(CreateScaledClip(d.device, &destination, &caller, scaled, &saved), nullptr);
    EXPECT_EQ(caller.rclBounds, c.bounds);
  }
}

TEST(CreateScaledClip, WithoutACallerClipMakesARectangleClipOfTheDestination) {
  Device d;
  RECTL destination{300, 10, 100, 60}, saved{1, 2, 3, 4};  // right to left
  CLIPOBJ trivial{};
  trivial.iDComplexity = DC_TRIVIAL;
  for (CLIPOBJ* caller : {static_cast<CLIPOBJ*>(nullptr), &trivial}) {
    CLIPOBJ* scaled = CreateScaledClip(d.device, &destination, caller, nullptr, &saved);
    ASSERT_NE(scaled, nullptr);
    EXPECT_NE(scaled, caller);
    EXPECT_EQ(scaled->iDComplexity, DC_RECT);
    EXPECT_EQ(scaled->rclBounds, (RECTL{100, 10, 300, 60}));
    EXPECT_EQ(saved, (RECTL{1, 2, 3, 4}));  // nothing of the caller's to save
    EXPECT_EQ(CreateScaledClip(d.device, &destination, caller, scaled, &saved), nullptr);  // freed
  }
}

// ---- the BitBlt worker ----

struct DeviceSurface {
  explicit DeviceSurface(RenderDevice* device, LONG cx = 64, LONG cy = 64) {
    hdev = platform::engine::CreateDevice(reinterpret_cast<DHPDEV>(device));
    hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(device), SIZEL{cx, cy}, BMF_24BPP);
    EngAssociateSurface(hsurf, hdev, HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS);
    so = EngLockSurface(hsurf);
  }
  ~DeviceSurface() {
    EngUnlockSurface(so);
    EngDeleteSurface(hsurf);
    platform::engine::DeleteDevice(hdev);
  }
  HDEV hdev;
  HSURF hsurf;
  SURFOBJ* so;
};

struct Bitmap {
  Bitmap(LONG cx, LONG cy)
      : hsurf(reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr))),
        so(EngLockSurface(hsurf)) {}
  ~Bitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(hsurf);
  }
  ULONG Get(LONG x, LONG y) {
    const BYTE* p = static_cast<BYTE*>(so->pvScan0) + y * so->lDelta + 3 * x;
    return p[0] | p[1] << 8 | p[2] << 16;
  }
  HSURF hsurf;
  SURFOBJ* so;
};

TEST(DoBitBlt, EngineBitmapsGoToTheEngineAndTheDeviceSurfaceToTheVectorWriter) {
  // An engine bitmap (the raster band) is drawn by the engine, with every argument as given.
  Bitmap band(8, 8);
  RECTL rect{2, 2, 6, 6};
  ASSERT_TRUE(DoBitBlt(band.so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
  EXPECT_EQ(band.Get(2, 2), 0xFFFFFFu);
  EXPECT_EQ(band.Get(6, 6), 0u);
  // The same through the DDI entry.
  RECTL corner{0, 0, 1, 1};
  ASSERT_TRUE(DrvBitBlt(band.so, nullptr, nullptr, nullptr, nullptr, &corner, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
  EXPECT_EQ(band.Get(0, 0), 0xFFFFFFu);

  Device d;
  DeviceSurface surface(d.device);
  CLIPOBJ caller{};
  caller.iDComplexity = DC_RECT;
  caller.rclBounds = RECTL{10, 10, 20, 20};
  RECTL visible{10, 10, 20, 20};
  // Visible on the page: the vector writer has the blit (and refuses it for now); the caller's clip
  // is restored afterwards.
  EXPECT_FALSE(DoBitBlt(surface.so, nullptr, nullptr, &caller, nullptr, &visible, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
  EXPECT_EQ(caller.rclBounds, (RECTL{10, 10, 20, 20}));

  // Wholly right of the printable page: FALSE, or TRUE while a print-position shift is set.
  caller.rclBounds = RECTL{4900, 10, 4950, 20};
  RECTL offPage{4900, 10, 4950, 20};
  EXPECT_FALSE(DoBitBlt(surface.so, nullptr, nullptr, &caller, nullptr, &offPage, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
  d.device->printShift[1] = -12;
  EXPECT_TRUE(DoBitBlt(surface.so, nullptr, nullptr, &caller, nullptr, &offPage, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
  EXPECT_TRUE(DrvBitBlt(surface.so, nullptr, nullptr, &caller, nullptr, &offPage, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
  EXPECT_EQ(caller.rclBounds, (RECTL{4900, 10, 4950, 20}));

  // A device with a broken signature draws nothing.
  d.device->signature2 = 0;
  EXPECT_FALSE(DoBitBlt(surface.so, nullptr, nullptr, &caller, nullptr, &visible, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
}

TEST(DrvCopyBits, BitmapsOnBothSidesAreCopiedByTheEngine) {
  Bitmap from(4, 4), to(4, 4);
  static_cast<BYTE*>(from.so->pvScan0)[0] = 0x42;
  RECTL rect{0, 0, 4, 4};
  POINTL origin{0, 0};
  ASSERT_TRUE(DrvCopyBits(to.so, from.so, nullptr, nullptr, &rect, &origin));
  EXPECT_EQ(to.Get(0, 0), 0x42u);
}

// ---- tiled stretching ----

TEST(ChooseBlitTileGrid, ColumnsAndRowsOfLargeStretches) {
  struct Case {
    ULONG64 width, height, sourceWidth, sourceHeight;
    DWORD limit;
    ULONG columns, rows;
  };
  const Case cases[] = {
      {1024, 512, 1024, 512, 524288, 1, 1},        // exactly the limit: one call
      {1025, 512, 1025, 512, 524288, 2, 1},        // one pixel more starts the tiling
      {4000, 3000, 4000, 3000, 524288, 6, 4},      // (4000 / 6) x 3000 / 4 = 499500
      {4000, 3000, 1, 3000, 524288, 1, 4},         // a 1-pixel-wide source is never cut into columns
      {4000, 3000, 5, 3000, 524288, 1, 4},         // nor one narrower than the columns
      {4000, 3000, 4000, 3, 524288, 6, 1},         // likewise rows
      {100, 100000, 100, 100000, 65536, 1, 153},   // tall: rows only
      {7000, 5000, 700, 500, 0x100000, 7, 5},      // an enlargement, cut on the source
      {0, 0, 0, 0, 524288, 1, 1},
      {70000, 70000, 70000, 70000, 0x80000, 97, 97},  // 4.9 G pixels: the area needs 64 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " from " << c.sourceWidth << " x "
                                    << c.sourceHeight << " limit " << c.limit);
    const BlitTileGrid grid = ChooseBlitTileGrid(c.width, c.height, c.sourceWidth, c.sourceHeight, c.limit);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.rows);
  }
}

TEST(BlitTileEdgeAt, CutsTheSmallerSideAndMapsTheOther) {
  struct Case {
    LONG d0, d1, s0, s1;
    ULONG part, parts;
    LONG destination, source;
  };
  const Case cases[] = {
      {0, 4000, 0, 2000, 0, 6, 0, 0},        // the first tile starts at the start
      {0, 4000, 0, 2000, 1, 6, 666, 333},    // enlarging: the source is cut, 333 -> (1000 + 333 x 4000) / 2000
      {0, 4000, 0, 2000, 6, 6, 4000, 2000},  // the last tile ends at the end
      {4000, 0, 0, 2000, 1, 6, 3334, 333},   // a mirrored destination: the rounding half is negated
      {0, 300, 0, 900, 1, 4, 75, 225},       // shrinking: the destination is cut
      {0, 300, 0, 900, 4, 4, 300, 900},
      {0, 300, 900, 0, 1, 4, 75, 676},       // a mirrored source
      {10, 13, 0, 1000, 1, 3, 11, 334},
      {100, -200, 0, 50, 2, 3, -98, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d0 << ".." << c.d1 << " from " << c.s0 << ".." << c.s1 << " part "
                                    << c.part << " of " << c.parts);
    const BlitTileEdge edge = BlitTileEdgeAt(c.d0, c.d1, c.s0, c.s1, c.part, c.parts);
    EXPECT_EQ(edge.destination, c.destination);
    EXPECT_EQ(edge.source, c.source);
  }
}

// The device surface's pixels, and the rectangles the engine copied into it: one call per tile.
Bitmap* pagePixels = nullptr;
SURFOBJ* pageSurface = nullptr;
std::vector<RECTL> copiedRects;

BOOL APIENTRY RecordCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                             POINTL* pptlSrc) {
  if (psoDest == pageSurface) copiedRects.push_back(*prclDest);
  SURFOBJ* dest = psoDest == pageSurface ? pagePixels->so : psoDest;
  SURFOBJ* src = psoSrc == pageSurface ? pagePixels->so : psoSrc;
  return EngCopyBits(dest, src, pco, pxlo, prclDest, pptlSrc);
}

TEST(RasterStretchBlt, LargeStretchesReachTheEngineTileByTile) {
  Device d;
  d.device->blitTileLimit = 3000;
  DeviceSurface surface(d.device, 200, 100);
  PFN table[INDEX_DrvCopyBits + 1] = {};
  table[INDEX_DrvCopyBits] = reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&RecordCopyBits));
  ASSERT_TRUE(platform::engine::SetDeviceDriverFunctions(surface.hdev, table, INDEX_DrvCopyBits + 1));
  Bitmap page(200, 100);
  pagePixels = &page;
  pageSurface = surface.so;
  copiedRects.clear();

  Bitmap source(30, 20);
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 30; ++x) {
      BYTE* p = static_cast<BYTE*>(source.so->pvScan0) + y * source.so->lDelta + 3 * x;
      p[0] = 0x11, p[1] = 0x22, p[2] = 0x33;
    }
  // 150 x 60 = 9000 pixels over a limit of 3000: (150 / 3) x 60 / 1 = 3000, so 3 columns and 1 row.
  RECTL destination{10, 20, 160, 80}, sourceRect{0, 0, 30, 20};
  const RECTL destinationBefore = destination, sourceBefore = sourceRect;
  ASSERT_TRUE(RasterStretchBlt(surface.so, source.so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &destination, &sourceRect, nullptr, HALFTONE));
  // GDI's rectangles are not the worker's to cut.
  EXPECT_EQ(destination, destinationBefore);
  EXPECT_EQ(sourceRect, sourceBefore);
  const std::vector<RECTL> tiles = {{10, 20, 60, 80}, {60, 20, 110, 80}, {110, 20, 160, 80}};
  EXPECT_EQ(copiedRects, tiles);
  for (LONG y = 0; y < 100; ++y)
    for (LONG x = 0; x < 200; ++x) {
      const bool inside = x >= 10 && x < 160 && y >= 20 && y < 80;
      ASSERT_EQ(page.Get(x, y), inside ? 0x332211u : 0u) << x << "," << y;
    }

  // With a mask, each tile reads the mask from its own part of the source: a mask whose left 12
  // columns are set draws the left 60 destination columns (12 x 5) and keeps the rest.
  RECTL whole{0, 0, 200, 100};
  ASSERT_TRUE(EngBitBlt(page.so, nullptr, nullptr, nullptr, nullptr, &whole, nullptr, nullptr, nullptr, nullptr, 0));
  HSURF maskSurface = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{40, 20}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* maskSo = EngLockSurface(maskSurface);
  for (LONG y = 0; y < 20; ++y) {
    BYTE* row = static_cast<BYTE*>(maskSo->pvScan0) + y * maskSo->lDelta;
    row[1] = 0x0F, row[2] = 0xFF;  // mask columns 12..23: source columns 0..11 from mask point (12, 0)
  }
  POINTL maskPoint{12, 0};
  ASSERT_TRUE(RasterStretchBlt(surface.so, source.so, maskSo, nullptr, nullptr, nullptr, nullptr, nullptr, &destination,
                               &sourceRect, &maskPoint, COLORONCOLOR));
  EXPECT_EQ(maskPoint.x, 12);
  for (LONG x = 0; x < 200; ++x)
    ASSERT_EQ(page.Get(x, 50), (x >= 10 && x < 70) ? 0x332211u : 0u) << x;
  EngUnlockSurface(maskSo);
  EngDeleteSurface(maskSurface);

  // At the limit or below, one call with the caller's clip.
  copiedRects.clear();
  RECTL small{0, 0, 50, 60};
  ASSERT_TRUE(RasterStretchBlt(surface.so, source.so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &small,
                               &sourceRect, nullptr, HALFTONE));
  EXPECT_EQ(copiedRects, (std::vector<RECTL>{{0, 0, 50, 60}}));

  platform::engine::SetDeviceDriverFunctions(surface.hdev, nullptr, 0);
  pagePixels = nullptr;
  pageSurface = nullptr;
}

}  // namespace
