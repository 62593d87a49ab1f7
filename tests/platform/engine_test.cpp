// The DDI engine's first services: surfaces and their one SURFOBJ, engine bitmaps with real pixels,
// erasing, association with a device, banding, the abort state, palettes, memory and time.
// The record layouts of winddi.h are checked by its static_asserts when this file compiles.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "kernel/clock.h"
#include "kernel/handles.h"
#include "kernel/memory.h"
#include "winddi.h"

namespace {

using platform::HandleKind;
using platform::engine::Surface;

SIZEL Size(LONG cx, LONG cy) { return SIZEL{cx, cy}; }

// An engine bitmap that is deleted at the end of the test.
struct Bitmap {
  Bitmap(LONG cx, LONG cy, ULONG format, FLONG fl = BMF_TOPDOWN, PVOID bits = nullptr, LONG width = 0)
      : hsurf(reinterpret_cast<HSURF>(EngCreateBitmap(Size(cx, cy), width, format, fl, bits))) {}
  ~Bitmap() {
    if (so) EngUnlockSurface(so);
    if (hsurf) EngDeleteSurface(hsurf);
  }
  SURFOBJ* Lock() { return so = EngLockSurface(hsurf); }
  // Byte `i` of the row at `y` (0 is the top row), through the SURFOBJ as a driver reads it.
  BYTE& At(LONG y, LONG i) { return static_cast<BYTE*>(so->pvScan0)[y * so->lDelta + i]; }

  HSURF hsurf;
  SURFOBJ* so = nullptr;
};

std::vector<BYTE> RowBytes(Bitmap& b, LONG y, LONG n) {
  std::vector<BYTE> out;
  for (LONG i = 0; i < n; ++i) out.push_back(b.At(y, i));
  return out;
}

TEST(EngineLayout, RendererTableIndexesAndFlagWords) {
  // The entries of the renderer's DDI table, in its order, with the public DDI numbers.
  const ULONG table[] = {
      INDEX_DrvEnablePDEV, INDEX_DrvResetPDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV,
      INDEX_DrvEnableSurface, INDEX_DrvDisableSurface, INDEX_DrvDitherColor, INDEX_DrvStartPage,
      INDEX_DrvStartDoc, INDEX_DrvSendPage, INDEX_DrvEndDoc, INDEX_DrvStartBanding,
      INDEX_DrvNextBand, INDEX_DrvBitBlt, INDEX_DrvStretchBlt, INDEX_DrvStretchBltROP,
      INDEX_DrvRealizeBrush, INDEX_DrvCopyBits, INDEX_DrvStrokePath, INDEX_DrvFillPath,
      INDEX_DrvStrokeAndFillPath, INDEX_DrvTextOut, INDEX_DrvQueryFont, INDEX_DrvQueryFontTree,
      INDEX_DrvQueryFontData, INDEX_DrvEscape, INDEX_DrvDrawEscape, INDEX_DrvPaint,
      INDEX_DrvGetGlyphMode, INDEX_DrvQueryAdvanceWidths};
  const ULONG expected[] = {0,  7,  1,  2,  3,  4,  13, 33, 35, 32, 34, 57, 58, 18, 20,
                            69, 12, 19, 14, 15, 16, 23, 26, 27, 28, 24, 25, 17, 37, 53};
  static_assert(sizeof(table) == sizeof(expected));
  for (size_t i = 0; i < sizeof(table) / sizeof(table[0]); ++i) EXPECT_EQ(table[i], expected[i]) << i;

  // The hook and capability words the renderer passes, spelled with the names.
  EXPECT_EQ(HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH | HOOK_COPYBITS,
            0x43Bu);
  EXPECT_EQ(HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH | HOOK_FILLPATH |
                HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP,
            0x24FBu);
  EXPECT_EQ(GCAPS_SCREENPRECISION | GCAPS_OPAQUERECT | GCAPS_HALFTONE | GCAPS_WINDINGFILL |
                GCAPS_ALTERNATEFILL | GCAPS_GEOMETRICWIDE | GCAPS_BEZIERS,
            0x2000011Fu);
  EXPECT_EQ(GCAPS_DITHERONREALIZE | GCAPS_MONO_DITHER | GCAPS_COLOR_DITHER | GCAPS_HALFTONE, 0x200430u);
  EXPECT_EQ(FF_MODERN | FIXED_PITCH, 0x31);
  EXPECT_EQ(FF_SWISS | VARIABLE_PITCH, 0x22);
}

// ---- engine bitmaps ----

struct StrideCase {
  ULONG format;
  LONG cx;
  LONG stride;  // bytes per row, DWORD-aligned
};

TEST(EngCreateBitmap, RowsAreDwordAlignedForEveryFormat) {
  const StrideCase cases[] = {
      {BMF_1BPP, 1, 4},   {BMF_1BPP, 32, 4},  {BMF_1BPP, 33, 8},  {BMF_4BPP, 8, 4},
      {BMF_4BPP, 9, 8},   {BMF_8BPP, 4, 4},   {BMF_8BPP, 5, 8},   {BMF_16BPP, 2, 4},
      {BMF_16BPP, 3, 8},  {BMF_24BPP, 1, 4},  {BMF_24BPP, 4, 12}, {BMF_24BPP, 5, 16},
      {BMF_24BPP, 7, 24}, {BMF_32BPP, 3, 12},
  };
  const LONG cy = 3;
  for (const StrideCase& c : cases) {
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(testing::Message() << "format " << c.format << " cx " << c.cx << " top-down " << topDown);
      Bitmap b(c.cx, cy, c.format, topDown ? BMF_TOPDOWN : 0);
      ASSERT_NE(b.hsurf, nullptr);
      SURFOBJ* so = b.Lock();
      ASSERT_NE(so, nullptr);
      EXPECT_EQ(so->hsurf, b.hsurf);
      EXPECT_EQ(so->dhsurf, nullptr);
      EXPECT_EQ(so->iType, STYPE_BITMAP);
      EXPECT_EQ(so->iBitmapFormat, c.format);
      EXPECT_EQ(so->sizlBitmap.cx, c.cx);
      EXPECT_EQ(so->sizlBitmap.cy, cy);
      EXPECT_EQ(so->cjBits, static_cast<ULONG>(c.stride * cy));
      EXPECT_EQ(so->fjBitmap, topDown ? BMF_TOPDOWN : 0);
      BYTE* bits = static_cast<BYTE*>(so->pvBits);
      if (topDown) {
        EXPECT_EQ(so->lDelta, c.stride);
        EXPECT_EQ(so->pvScan0, bits);
      } else {
        EXPECT_EQ(so->lDelta, -c.stride);
        EXPECT_EQ(so->pvScan0, bits + (cy - 1) * c.stride);  // the top row is last in memory
      }
      // Zeroed, and every byte of cjBits belongs to the bitmap (the sanitizer build checks the reach).
      for (ULONG i = 0; i < so->cjBits; ++i) ASSERT_EQ(bits[i], 0) << i;
      auto surface = platform::engine::ReferenceSurface(b.hsurf);
      ASSERT_NE(surface, nullptr);
      EXPECT_EQ(surface->Row(0), so->pvScan0);
      EXPECT_EQ(surface->Row(cy - 1), static_cast<BYTE*>(so->pvScan0) + (cy - 1) * so->lDelta);
      EXPECT_EQ(surface->Row(cy), nullptr);
    }
  }
}

TEST(EngCreateBitmap, CallerBitsKeepTheCallersRowLength) {
  // A band of 5 x 4 pixels at 24 bits over a buffer of exactly 5 x 3 bytes a row, as the renderer's
  // band bitmaps are: rows of 15 bytes, not rounded to 16.
  std::vector<BYTE> band(15 * 4, 0x5A);
  {
    Bitmap b(5, 4, BMF_24BPP, BMF_TOPDOWN, band.data(), 15);
    ASSERT_NE(b.hsurf, nullptr);
    SURFOBJ* so = b.Lock();
    EXPECT_EQ(so->pvBits, band.data());
    EXPECT_EQ(so->pvScan0, band.data());
    EXPECT_EQ(so->lDelta, 15);
    EXPECT_EQ(so->cjBits, 60u);
    EXPECT_EQ(band[0], 0x5A);  // the caller's pixels are not cleared
    RECTL all = {0, 0, 5, 4};
    EXPECT_TRUE(EngEraseSurface(so, &all, 0xFFFFFF));
    for (BYTE v : band) EXPECT_EQ(v, 0xFF);
  }
  EXPECT_EQ(band.size(), 60u);  // deleting the bitmap leaves the caller's buffer alone

  std::vector<BYTE> up(15 * 4, 0);
  Bitmap b(5, 4, BMF_24BPP, 0, up.data(), 15);
  SURFOBJ* so = b.Lock();
  EXPECT_EQ(so->pvScan0, up.data() + 45);
  EXPECT_EQ(so->lDelta, -15);
}

TEST(EngCreateBitmap, CellBitmapInsideAWiderBandLeavesTheRestOfTheBand) {
  // An N-up cell: a 3 x 2 bitmap at 24 bits starting at column 2 of a band 8 pixels wide.
  const LONG bandWidth = 8, rows = 2;
  std::vector<BYTE> band(bandWidth * 3 * rows, 0x11);
  Bitmap b(3, rows, BMF_24BPP, BMF_TOPDOWN, band.data() + 2 * 3, bandWidth * 3);
  ASSERT_NE(b.hsurf, nullptr);
  SURFOBJ* so = b.Lock();
  RECTL beyond = {0, 0, bandWidth, 100};  // larger than the cell: clipped to it
  EXPECT_TRUE(EngEraseSurface(so, &beyond, 0xFFFFFF));
  for (LONG y = 0; y < rows; ++y)
    for (LONG x = 0; x < bandWidth; ++x)
      for (LONG k = 0; k < 3; ++k)
        EXPECT_EQ(band[y * bandWidth * 3 + x * 3 + k], (x >= 2 && x < 5) ? 0xFF : 0x11) << y << "," << x;
}

TEST(EngCreateBitmap, BadRequestsFailWithoutASurface) {
  size_t before = platform::OpenHandleCount(HandleKind::kEngineSurface);
  BYTE buffer[64] = {};
  struct {
    LONG cx, cy;
    ULONG format;
    PVOID bits;
    LONG width;
  } cases[] = {
      {0, 4, BMF_8BPP, nullptr, 0},            // empty
      {4, 0, BMF_8BPP, nullptr, 0},
      {-4, 4, BMF_8BPP, nullptr, 0},
      {4, 4, 0, nullptr, 0},                   // no such format
      {4, 4, BMF_8RLE, nullptr, 0},            // compressed formats are not drawn by the engine
      {4, 4, BMF_PNG, nullptr, 0},
      {4, 4, 99, nullptr, 0},
      {8, 2, BMF_24BPP, buffer, 23},           // caller rows shorter than 8 x 3 bytes
      {8, 2, BMF_24BPP, buffer, -24},
      {100000, 100000, BMF_32BPP, nullptr, 0}, // 40 GB: more than cjBits can say
      {0x7FFFFFFF, 1, BMF_32BPP, nullptr, 0},  // a row longer than lDelta can say
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << "x" << c.cy << " format " << c.format << " width " << c.width);
    EXPECT_EQ(EngCreateBitmap(Size(c.cx, c.cy), c.width, c.format, BMF_TOPDOWN, c.bits), nullptr);
  }
  EXPECT_EQ(platform::OpenHandleCount(HandleKind::kEngineSurface), before);
}

// ---- locking and deleting ----

TEST(EngLockSurface, OneSurfobjPerSurfaceForItsWholeLife) {
  HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap(Size(16, 8), 0, BMF_8BPP, BMF_TOPDOWN, nullptr));
  ASSERT_NE(h, nullptr);
  SURFOBJ* first = EngLockSurface(h);
  SURFOBJ* second = EngLockSurface(h);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(platform::engine::ReferenceSurface(h)->Object(), first);
  EXPECT_EQ(platform::engine::LockCount(first), 2u);

  // What the driver stores in the SURFOBJ (the renderer puts its device record in dhpdev) is
  // there the next time.
  first->dhpdev = reinterpret_cast<DHPDEV>(0x1234);
  EngUnlockSurface(first);
  EngUnlockSurface(second);
  EXPECT_EQ(platform::engine::LockCount(first), 0u);
  SURFOBJ* again = EngLockSurface(h);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->dhpdev, reinterpret_cast<DHPDEV>(0x1234));
  EngUnlockSurface(again);
  EngUnlockSurface(again);  // one unlock too many does nothing
  EXPECT_EQ(platform::engine::LockCount(again), 0u);

  EXPECT_TRUE(EngDeleteSurface(h));
  EXPECT_EQ(EngLockSurface(h), nullptr);
  EXPECT_FALSE(EngDeleteSurface(h));
  EXPECT_EQ(platform::engine::ReferenceSurface(h), nullptr);
}

TEST(EngLockSurface, DeletingALockedSurfaceKeepsItUntilTheLastUnlock) {
  // The renderer's failure path deletes the band bitmap and only then unlocks it.
  size_t before = platform::OpenHandleCount(HandleKind::kEngineSurface);
  HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap(Size(33, 5), 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* so = EngLockSurface(h);
  ASSERT_NE(so, nullptr);
  EXPECT_TRUE(EngDeleteSurface(h));
  EXPECT_EQ(platform::OpenHandleCount(HandleKind::kEngineSurface), before);
  EXPECT_EQ(EngLockSurface(h), nullptr);  // the handle is gone ...

  // ... but the SURFOBJ and its pixels stay usable until the unlock.
  RECTL r = {0, 0, 33, 5};
  EXPECT_TRUE(EngEraseSurface(so, &r, 1));
  EXPECT_EQ(static_cast<BYTE*>(so->pvScan0)[4 * so->lDelta], 0xFF);
  EXPECT_EQ(platform::engine::SurfaceFromObject(so)->Handle(), h);
  EngUnlockSurface(so);
  EXPECT_EQ(platform::engine::SurfaceFromObject(so), nullptr);
}

TEST(EngineHandles, StaleInventedAndWrongKindHandlesAreRefused) {
  HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap(Size(4, 4), 0, BMF_8BPP, 0, nullptr));
  HPALETTE pal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(pal, nullptr);
  HSURF asSurface = reinterpret_cast<HSURF>(pal);
  HSURF invented = reinterpret_cast<HSURF>(static_cast<uintptr_t>(0x7FFF0000));

  for (HSURF bad : {static_cast<HSURF>(nullptr), asSurface, invented}) {
    EXPECT_EQ(EngLockSurface(bad), nullptr);
    EXPECT_FALSE(EngDeleteSurface(bad));
    EXPECT_FALSE(EngMarkBandingSurface(bad));
    EXPECT_FALSE(EngAssociateSurface(bad, nullptr, 0));
  }
  // The palette and the surface survive the attempts made on them with the wrong call.
  EXPECT_FALSE(EngDeletePalette(reinterpret_cast<HPALETTE>(h)));
  EXPECT_NE(EngLockSurface(h), nullptr);
  EXPECT_TRUE(platform::engine::GetPalette(pal, nullptr));

  // A SURFOBJ the engine did not hand out, even one copied from a real one, is refused.
  SURFOBJ* so = EngLockSurface(h);
  SURFOBJ forged = *so;
  RECTL r = {0, 0, 4, 4};
  EXPECT_FALSE(EngEraseSurface(&forged, &r, 0x77));
  EXPECT_EQ(static_cast<BYTE*>(so->pvScan0)[0], 0);
  EXPECT_FALSE(EngCheckAbort(&forged));
  EngUnlockSurface(&forged);  // ignored
  EXPECT_EQ(platform::engine::LockCount(so), 2u);
  EngUnlockSurface(so);
  EngUnlockSurface(so);

  EXPECT_TRUE(EngDeleteSurface(h));
  EXPECT_TRUE(EngDeletePalette(pal));
  EXPECT_FALSE(EngDeletePalette(pal));
  EXPECT_FALSE(EngDeletePalette(nullptr));
}

// ---- erasing ----

struct EraseCase {
  const char* name;
  ULONG format;
  LONG cx;
  BYTE fill;           // every byte of the bitmap before the erase
  RECTL rect;          // on row 0 (the top row) only
  ULONG color;
  std::vector<BYTE> row0;  // the first bytes of the top row afterwards
};

TEST(EngEraseSurface, WritesThePixelValueInEachFormat) {
  const EraseCase cases[] = {
      {"1 bpp set", BMF_1BPP, 16, 0x00, {3, 0, 11, 1}, 1, {0x1F, 0xE0, 0x00}},
      {"1 bpp clear keeps neighbours", BMF_1BPP, 16, 0xFF, {3, 0, 11, 1}, 0, {0xE0, 0x1F, 0xFF}},
      {"1 bpp within one byte", BMF_1BPP, 16, 0x00, {2, 0, 4, 1}, 1, {0x30, 0x00}},
      {"1 bpp uses the low bit", BMF_1BPP, 8, 0xFF, {0, 0, 8, 1}, 0xFE, {0x00}},
      {"4 bpp", BMF_4BPP, 8, 0x00, {1, 0, 4, 1}, 0xA, {0x0A, 0xAA, 0x00}},
      {"4 bpp odd end", BMF_4BPP, 8, 0xFF, {0, 0, 3, 1}, 0x2, {0x22, 0x2F, 0xFF}},
      {"8 bpp", BMF_8BPP, 8, 0x00, {2, 0, 5, 1}, 0x1234, {0x00, 0x00, 0x34, 0x34, 0x34, 0x00}},
      {"16 bpp", BMF_16BPP, 4, 0x00, {1, 0, 3, 1}, 0xABCD, {0x00, 0x00, 0xCD, 0xAB, 0xCD, 0xAB, 0x00}},
      {"24 bpp", BMF_24BPP, 4, 0x00, {1, 0, 3, 1}, 0x112233,
       {0x00, 0x00, 0x00, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x00}},
      {"32 bpp", BMF_32BPP, 2, 0x00, {0, 0, 1, 1}, 0x11223344, {0x44, 0x33, 0x22, 0x11, 0x00}},
  };
  for (const EraseCase& c : cases) {
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (topDown ? " top-down" : " bottom-up"));
      Bitmap b(c.cx, 2, c.format, (topDown ? BMF_TOPDOWN : 0) | BMF_NOZEROINIT);
      SURFOBJ* so = b.Lock();
      ASSERT_NE(so, nullptr);
      memset(so->pvBits, c.fill, so->cjBits);
      ULONG uniq = so->iUniq;
      RECTL r = c.rect;
      ASSERT_TRUE(EngEraseSurface(so, &r, c.color));
      EXPECT_NE(so->iUniq, uniq);
      EXPECT_EQ(RowBytes(b, 0, static_cast<LONG>(c.row0.size())), c.row0);
      for (LONG i = 0; i < std::abs(so->lDelta); ++i) ASSERT_EQ(b.At(1, i), c.fill) << "row 1 byte " << i;
    }
  }
}

TEST(EngEraseSurface, ClipsToTheBitmap) {
  Bitmap b(10, 6, BMF_8BPP);
  SURFOBJ* so = b.Lock();
  struct {
    RECTL rect;
    int painted;  // pixels set afterwards
  } cases[] = {
      {{-5, -5, 1000, 1000}, 60},
      {{8, 4, 20, 20}, 4},
      {{10, 0, 20, 6}, 0},   // right of the bitmap
      {{0, 6, 10, 9}, 0},    // below it
      {{5, 5, 2, 2}, 0},     // inverted
      {{3, 3, 3, 5}, 0},     // empty
  };
  for (const auto& c : cases) {
    memset(so->pvBits, 0, so->cjBits);
    RECTL r = c.rect;
    EXPECT_TRUE(EngEraseSurface(so, &r, 9));
    int painted = 0;
    for (LONG y = 0; y < 6; ++y)
      for (LONG x = 0; x < 10; ++x) painted += b.At(y, x) == 9;
    EXPECT_EQ(painted, c.painted) << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    // Nothing beyond the pixels in the padding of the rows.
    for (LONG y = 0; y < 6; ++y)
      for (LONG x = 10; x < so->lDelta; ++x) ASSERT_EQ(b.At(y, x), 0);
  }
}

TEST(EngEraseSurface, WholeBandToWhite) {
  // A band as wide as an A4 page at 600 dpi: odd width, rows padded to a multiple of 4.
  Bitmap b(4961, 40, BMF_24BPP);
  SURFOBJ* so = b.Lock();
  ASSERT_EQ(so->lDelta, 14884);  // 4961 x 3 = 14883, padded
  RECTL r = {0, 0, 4961, 40};
  ASSERT_TRUE(EngEraseSurface(so, &r, 0xFFFFFF));
  for (LONG y = 0; y < 40; ++y) {
    for (LONG i = 0; i < 14883; ++i) ASSERT_EQ(b.At(y, i), 0xFF) << y << "," << i;
    ASSERT_EQ(b.At(y, 14883), 0) << "padding of row " << y;
  }
}

// A band over the caller's rows without padding, as the renderer makes it, top-down and
// bottom-up: whole rows in a value of alike bytes, rows in another value and part of the rows are
// erased exactly, and the bytes before and after the band stay.
TEST(EngEraseSurface, RowsOfABandWithoutPadding) {
  constexpr LONG kWidth = 5, kRows = 10, kStride = kWidth * 3;
  struct Case {
    const char* name;
    RECTL rect;
    ULONG color;
  };
  const Case cases[] = {
      {"whole band white", {0, 0, kWidth, kRows}, 0xFFFFFF},
      {"rows in black", {0, 2, kWidth, 7}, 0x000000},
      {"rows in a colour", {0, 2, kWidth, 7}, 0x112233},
      {"part of the rows", {1, 2, 4, 7}, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (topDown ? " top-down" : " bottom-up"));
      std::vector<BYTE> memory(static_cast<size_t>(kStride) * (kRows + 2), 0x5A);
      Bitmap b(kWidth, kRows, BMF_24BPP, topDown ? BMF_TOPDOWN : 0, memory.data() + kStride, kStride);
      SURFOBJ* so = b.Lock();
      ASSERT_NE(so, nullptr);
      RECTL r = c.rect;
      ASSERT_TRUE(EngEraseSurface(so, &r, c.color));
      for (LONG y = 0; y < kRows; ++y)
        for (LONG i = 0; i < kStride; ++i) {
          const LONG x = i / 3;
          const bool inside = y >= c.rect.top && y < c.rect.bottom && x >= c.rect.left && x < c.rect.right;
          ASSERT_EQ(b.At(y, i), inside ? static_cast<BYTE>(c.color >> (8 * (i % 3))) : 0x5A) << y << "," << i;
        }
      for (LONG i = 0; i < kStride; ++i) {
        ASSERT_EQ(memory[static_cast<size_t>(i)], 0x5A) << "before the band, byte " << i;
        ASSERT_EQ(memory[memory.size() - 1 - static_cast<size_t>(i)], 0x5A) << "after the band, byte " << i;
      }
    }
  }
}

TEST(EngEraseSurface, RefusesWhatHasNoEnginePixels) {
  HSURF dev = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x10), Size(100, 100), BMF_24BPP);
  ASSERT_NE(dev, nullptr);
  SURFOBJ* so = EngLockSurface(dev);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(0x10));
  EXPECT_EQ(so->iBitmapFormat, static_cast<ULONG>(BMF_24BPP));
  EXPECT_EQ(so->sizlBitmap.cx, 100);
  EXPECT_EQ(so->pvBits, nullptr);
  EXPECT_EQ(so->pvScan0, nullptr);
  RECTL r = {0, 0, 10, 10};
  EXPECT_FALSE(EngEraseSurface(so, &r, 0));
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(dev));

  Bitmap b(4, 4, BMF_8BPP);
  EXPECT_FALSE(EngEraseSurface(b.Lock(), nullptr, 0));
  EXPECT_FALSE(EngEraseSurface(nullptr, &r, 0));

  EXPECT_EQ(EngCreateDeviceSurface(nullptr, Size(-1, 10), BMF_24BPP), nullptr);
  EXPECT_EQ(EngCreateDeviceSurface(nullptr, Size(10, 10), 0), nullptr);
}

// ---- devices: association, banding, abort ----

class EngineDevice : public testing::Test {
 protected:
  void SetUp() override { hdev_ = platform::engine::CreateDevice(reinterpret_cast<DHPDEV>(0xD0)); }
  void TearDown() override { platform::engine::DeleteDevice(hdev_); }
  HDEV hdev_;
};

TEST_F(EngineDevice, AssociationRecordsDeviceAndHooks) {
  Bitmap b(32, 8, BMF_24BPP);
  ASSERT_TRUE(EngAssociateSurface(b.hsurf, hdev_, 0x43B));
  SURFOBJ* so = b.Lock();
  EXPECT_EQ(so->hdev, hdev_);
  EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(0xD0));
  auto surface = platform::engine::ReferenceSurface(b.hsurf);
  EXPECT_EQ(surface->Hooks(), 0x43Bu);
  EXPECT_EQ(surface->Device(), hdev_);
  EXPECT_EQ(surface->DriverPdev(), reinterpret_cast<DHPDEV>(0xD0));
  EXPECT_FALSE(surface->Banding());
  EXPECT_TRUE(EngMarkBandingSurface(b.hsurf));
  EXPECT_TRUE(surface->Banding());

  // A device surface takes the DHPDEV the device has by the time it is associated.
  HSURF dev = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x20), Size(50, 60), BMF_24BPP);
  ASSERT_TRUE(platform::engine::SetDeviceDriverPdev(hdev_, reinterpret_cast<DHPDEV>(0xD1)));
  ASSERT_TRUE(EngAssociateSurface(dev, hdev_, 0x24FB));
  EXPECT_EQ(platform::engine::ReferenceSurface(dev)->DriverPdev(), reinterpret_cast<DHPDEV>(0xD1));
  EXPECT_EQ(platform::engine::ReferenceSurface(dev)->Hooks(), 0x24FBu);
  EXPECT_TRUE(EngDeleteSurface(dev));
}

TEST_F(EngineDevice, AssociationNeedsALiveDevice) {
  Bitmap b(8, 8, BMF_8BPP);
  HPALETTE pal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  HDEV other = platform::engine::CreateDevice();
  ASSERT_TRUE(platform::engine::DeleteDevice(other));
  for (HDEV bad : {static_cast<HDEV>(nullptr), other, reinterpret_cast<HDEV>(pal),
                   reinterpret_cast<HDEV>(b.hsurf)}) {
    SetLastError(0);
    EXPECT_FALSE(EngAssociateSurface(b.hsurf, bad, HOOK_BITBLT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(platform::engine::ReferenceSurface(b.hsurf)->Device(), nullptr);
  EXPECT_EQ(platform::engine::ReferenceSurface(b.hsurf)->Hooks(), 0u);
  EXPECT_FALSE(platform::engine::SetJobAborted(other, true));
  EXPECT_EQ(platform::engine::DeviceDriverPdev(other), nullptr);
  EngDeletePalette(pal);
}

TEST_F(EngineDevice, CheckAbortFollowsTheDevicesJob) {
  Bitmap band(16, 16, BMF_24BPP);
  Bitmap loose(16, 16, BMF_1BPP);
  ASSERT_TRUE(EngAssociateSurface(band.hsurf, hdev_, 0x43B));
  SURFOBJ* so = band.Lock();
  SURFOBJ* looseSo = loose.Lock();

  SetLastError(1234);
  EXPECT_FALSE(EngCheckAbort(so));
  ASSERT_TRUE(platform::engine::SetJobAborted(hdev_, true));
  EXPECT_TRUE(EngCheckAbort(so));
  EXPECT_FALSE(EngCheckAbort(looseSo));  // not associated: no job
  EXPECT_FALSE(EngCheckAbort(nullptr));
  EXPECT_EQ(GetLastError(), 1234u);
  ASSERT_TRUE(platform::engine::SetJobAborted(hdev_, false));
  EXPECT_FALSE(EngCheckAbort(so));

  platform::engine::SetJobAborted(hdev_, true);
  platform::engine::DeleteDevice(hdev_);  // the device went away before its surface
  EXPECT_FALSE(EngCheckAbort(so));
  hdev_ = nullptr;
}

// ---- palettes ----

TEST(EngCreatePalette, KeepsWhatEachModeNeeds) {
  using platform::engine::PaletteInfo;
  ULONG colors[3] = {0x000000, 0xFFFFFF, 0x123456};
  struct {
    ULONG mode;
    ULONG count;
    ULONG* colors;
    FLONG r, g, b;
    PaletteInfo expected;
  } cases[] = {
      {PAL_RGB, 0, nullptr, 0, 0, 0, {PAL_RGB, {}, 0xFF, 0xFF00, 0xFF0000}},
      {PAL_BGR, 0, nullptr, 0, 0, 0, {PAL_BGR, {}, 0xFF0000, 0xFF00, 0xFF}},
      {PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F, {PAL_BITFIELDS, {}, 0xF800, 0x07E0, 0x001F}},
      {PAL_INDEXED, 3, colors, 0, 0, 0, {PAL_INDEXED, {0x000000, 0xFFFFFF, 0x123456}, 0, 0, 0}},
      {PAL_INDEXED, 2, nullptr, 0, 0, 0, {PAL_INDEXED, {0, 0}, 0, 0, 0}},
      {PAL_CMYK, 0, nullptr, 0, 0, 0, {PAL_CMYK, {}, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    HPALETTE pal = EngCreatePalette(c.mode, c.count, c.colors, c.r, c.g, c.b);
    ASSERT_NE(pal, nullptr);
    PaletteInfo info;
    ASSERT_TRUE(platform::engine::GetPalette(pal, &info));
    EXPECT_EQ(info.mode, c.expected.mode);
    EXPECT_EQ(info.colors, c.expected.colors);
    EXPECT_EQ(info.red, c.expected.red);
    EXPECT_EQ(info.green, c.expected.green);
    EXPECT_EQ(info.blue, c.expected.blue);
    EXPECT_TRUE(EngDeletePalette(pal));
    EXPECT_FALSE(platform::engine::GetPalette(pal, &info));
  }

  // The palette keeps its own copy of the entries.
  HPALETTE pal = EngCreatePalette(PAL_INDEXED, 3, colors, 0, 0, 0);
  colors[1] = 0xABCDEF;
  PaletteInfo info;
  ASSERT_TRUE(platform::engine::GetPalette(pal, &info));
  EXPECT_EQ(info.colors[1], 0xFFFFFFu);
  EXPECT_TRUE(EngDeletePalette(pal));
}

TEST(EngCreatePalette, RefusesModesItCannotDescribe) {
  size_t before = platform::OpenHandleCount(HandleKind::kEnginePalette);
  ULONG one = 0;
  struct {
    ULONG mode, count;
    ULONG* colors;
    FLONG r, g, b;
  } cases[] = {
      {0, 0, nullptr, 0, 0, 0},
      {PAL_RGB | PAL_BGR, 0, nullptr, 0, 0, 0},
      {0x20, 0, nullptr, 0, 0, 0},
      {PAL_INDEXED, 0, &one, 0, 0, 0},          // no entries
      {PAL_BITFIELDS, 0, nullptr, 0xF800, 0, 0x1F},  // an empty mask
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(EngCreatePalette(c.mode, c.count, c.colors, c.r, c.g, c.b), nullptr) << c.mode;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(platform::OpenHandleCount(HandleKind::kEnginePalette), before);
}

// ---- memory, errors, time ----

TEST(EngAllocMem, ZeroedOnRequestAndSeenByTheMemoryChecks) {
  platform::MemoryMark mark = platform::TakeMemoryMark();
  BYTE* zeroed = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, 4096, 0x4B4C564B));
  BYTE* user = static_cast<BYTE*>(EngAllocUserMem(777, 0x4B4C564B));
  BYTE* plain = static_cast<BYTE*>(EngAllocMem(0, 100, 0x4B4C564B));
  ASSERT_NE(zeroed, nullptr);
  ASSERT_NE(user, nullptr);
  ASSERT_NE(plain, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(zeroed[i], 0) << i;
  for (int i = 0; i < 777; ++i) ASSERT_EQ(user[i], 0) << i;
  memset(plain, 0xAB, 100);  // the whole block is the caller's
  EXPECT_EQ(platform::BlocksAllocatedSince(mark).size(), 3u);

  EngFreeMem(zeroed);
  EngFreeUserMem(user);
  EngFreeMem(plain);
  EngFreeMem(nullptr);
  int onStack = 0;
  EngFreeMem(&onStack);  // not an engine block: refused, nothing freed
  EXPECT_TRUE(platform::BlocksAllocatedSince(mark).empty());
}

TEST(EngSetLastError, IsTheThreadsLastError) {
  EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  SetLastError(ERROR_INVALID_PARAMETER);
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
}

TEST(EngQueryLocalTime, LocalFieldsWithSundayAsZero) {
  std::string savedTz;
  bool hadTz = false;
  if (const char* z = getenv("TZ")) savedTz = z, hadTz = true;
  setenv("TZ", "JST-9", 1);  // nine hours ahead of UTC, no summer time
  tzset();
  SYSTEMTIME utc = {2024, 2, 0, 29, 20, 30, 15, 678};  // Thursday 29 February, 20:30 UTC
  ASSERT_TRUE(platform::SetFixedClock(utc));

  ENG_TIME_FIELDS t;
  memset(&t, 0xFF, sizeof t);
  EngQueryLocalTime(&t);
  EXPECT_EQ(t.usYear, 2024);
  EXPECT_EQ(t.usMonth, 3);
  EXPECT_EQ(t.usDay, 1);
  EXPECT_EQ(t.usHour, 5);
  EXPECT_EQ(t.usMinute, 30);
  EXPECT_EQ(t.usSecond, 15);
  EXPECT_EQ(t.usMilliseconds, 678);
  EXPECT_EQ(t.usWeekday, 5);  // Friday
  EngQueryLocalTime(nullptr);

  platform::ClearFixedClock();
  if (hadTz) setenv("TZ", savedTz.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
