// The engine's fall-back blits drawing into engine bitmaps: ROP3 and ROP4 over source, pattern and
// destination, colour translation, 1-bpp and 24-bpp formats (top-down, bottom-up, odd strides),
// clipping, GDI's stretch modes and mirroring, and device surfaces reached through DrvCopyBits.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "engine/objects.h"
#include "winddi.h"

namespace {

using platform::engine::Brush;
using platform::engine::Clip;
using platform::engine::PaletteInfo;
using platform::engine::Xlate;

// An engine bitmap with pixel access through the SURFOBJ, as a driver sees it.
struct Bitmap {
  Bitmap(LONG cx, LONG cy, ULONG format, FLONG fl = BMF_TOPDOWN, PVOID bits = nullptr, LONG width = 0)
      : hsurf(reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, width, format, fl, bits))),
        so(EngLockSurface(hsurf)) {}
  ~Bitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(hsurf);
  }
  BYTE* Row(LONG y) { return static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta; }
  ULONG Get(LONG x, LONG y) {
    BYTE* r = Row(y);
    switch (so->iBitmapFormat) {
      case BMF_1BPP: return (r[x / 8] >> (7 - x % 8)) & 1;
      case BMF_4BPP: return (r[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
      case BMF_8BPP: return r[x];
      case BMF_16BPP: return r[2 * x] | r[2 * x + 1] << 8;
      case BMF_24BPP: return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
      default: return r[4 * x] | r[4 * x + 1] << 8 | r[4 * x + 2] << 16 | static_cast<ULONG>(r[4 * x + 3]) << 24;
    }
  }
  void Set(LONG x, LONG y, ULONG v) {
    BYTE* r = Row(y);
    switch (so->iBitmapFormat) {
      case BMF_1BPP: r[x / 8] = static_cast<BYTE>((r[x / 8] & ~(0x80 >> x % 8)) | ((v & 1) << (7 - x % 8))); return;
      case BMF_4BPP: r[x / 2] = static_cast<BYTE>(x % 2 ? (r[x / 2] & 0xF0) | (v & 0xF) : (r[x / 2] & 0x0F) | (v << 4)); return;
      case BMF_8BPP: r[x] = static_cast<BYTE>(v); return;
      case BMF_16BPP: r[2 * x] = static_cast<BYTE>(v); r[2 * x + 1] = static_cast<BYTE>(v >> 8); return;
      case BMF_24BPP: for (int i = 0; i < 3; ++i) r[3 * x + i] = static_cast<BYTE>(v >> (8 * i)); return;
      default: for (int i = 0; i < 4; ++i) r[4 * x + i] = static_cast<BYTE>(v >> (8 * i)); return;
    }
  }
  void Fill(ULONG v) {
    for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < so->sizlBitmap.cx; ++x) Set(x, y, v);
  }
  HSURF hsurf;
  SURFOBJ* so;
};

PaletteInfo Masks(ULONG mode, ULONG r, ULONG g, ULONG b) {
  PaletteInfo p;
  p.mode = mode;
  p.red = r;
  p.green = g;
  p.blue = b;
  return p;
}
PaletteInfo Indexed(std::vector<ULONG> colors) {
  PaletteInfo p;
  p.mode = PAL_INDEXED;
  p.colors = std::move(colors);
  return p;
}
const PaletteInfo kBgr = Masks(PAL_BGR, 0xFF0000, 0xFF00, 0xFF);
const PaletteInfo kMono = Indexed({0x000000, 0xFFFFFF});

TEST(EngineRop, Rop3MatchesTheBooleanFormulaOfEachCode) {
  const ULONG P = 0xF0F0F0F0, S = 0xCCCCCCCC, D = 0xAAAAAAAA;  // every combination of bits
  struct Case {
    ULONG rop3;
    ULONG expected;
    bool p, s, d;
  };
  const Case cases[] = {
      {0x00, 0, false, false, false},                 // BLACKNESS
      {0xFF, 0xFFFFFFFF, false, false, false},        // WHITENESS
      {0xCC, S, false, true, false},                  // SRCCOPY
      {0x33, ~S, false, true, false},                 // NOTSRCCOPY
      {0x88, S & D, false, true, true},               // SRCAND
      {0xEE, S | D, false, true, true},               // SRCPAINT
      {0x66, S ^ D, false, true, true},               // SRCINVERT
      {0x44, S & ~D, false, true, true},              // SRCERASE
      {0x11, ~(S | D), false, true, true},            // NOTSRCERASE
      {0xBB, ~S | D, false, true, true},              // MERGEPAINT
      {0xC0, P & S, true, true, false},               // MERGECOPY
      {0xF0, P, true, false, false},                  // PATCOPY
      {0x5A, P ^ D, true, false, true},               // PATINVERT
      {0x55, ~D, false, false, true},                 // DSTINVERT
      {0xAA, D, false, false, true},                  // the destination itself
      {0xFB, P | ~S | D, true, true, true},           // PATPAINT
      {0xB8, ((D ^ P) & S) ^ P, true, true, true},    // PSDPxax: the pattern where the source is 0
      {0xE2, ((P ^ D) & S) ^ D, true, true, true},    // DSPDxax: the pattern where the source is 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "rop3 0x" << c.rop3);
    EXPECT_EQ(platform::engine::Rop3(c.rop3, P, S, D), c.expected);
    EXPECT_EQ(platform::engine::RopUsesPattern(c.rop3), c.p);
    EXPECT_EQ(platform::engine::RopUsesSource(c.rop3), c.s);
    EXPECT_EQ(platform::engine::RopUsesDestination(c.rop3), c.d);
  }
}

// A 24-bit source with a solid brush and a prefilled destination, through each ROP4.
TEST(EngBitBlt, RepresentativeRopsOn24BitPixels) {
  const ULONG src = 0x0F3CF0, dst = 0x5533AA, pat = 0x00FF0F;
  struct Case {
    ULONG rop4;
    ULONG expected;
  };
  const Case cases[] = {
      {0xCCCC, src},        {0x3333, ~src & 0xFFFFFF}, {0x8888, src & dst},      {0xEEEE, src | dst},
      {0x6666, src ^ dst},  {0xF0F0, pat},             {0x5A5A, pat ^ dst},      {0x5555, ~dst & 0xFFFFFF},
      {0x0000, 0},          {0xFFFF, 0xFFFFFF},        {0xC0C0, pat & src},      {0xB8B8, ((dst ^ pat) & src) ^ pat},
      {0xAAAA, dst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "rop4 0x" << c.rop4);
    Bitmap s(6, 4, BMF_24BPP), d(8, 6, BMF_24BPP, 0 /* bottom-up */);
    s.Fill(src);
    d.Fill(dst);
    auto brush = Brush::Solid(pat, pat);
    RECTL rect{1, 1, 5, 4};
    POINTL from{2, 0};
    ASSERT_TRUE(EngBitBlt(d.so, s.so, nullptr, nullptr, nullptr, &rect, &from, nullptr, brush->Object(), nullptr, c.rop4));
    for (LONG y = 0; y < 6; ++y)
      for (LONG x = 0; x < 8; ++x) {
        // Source columns 2..5 exist for destination columns 1..4: all of the rectangle.
        const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
        ASSERT_EQ(d.Get(x, y), inside ? c.expected : dst) << x << "," << y;
      }
  }
}

TEST(EngBitBlt, SubBytePixelsOfOneBitBitmapsKeepTheirNeighbours) {
  // 1-bpp rows with the rectangle starting and ending inside bytes.
  // Destination row before: alternating pixels; source row: all ones; rectangle x 3..13.
  auto run = [](ULONG rop4) {
    Bitmap s(32, 1, BMF_1BPP), d(32, 1, BMF_1BPP);
    s.Fill(1);
    for (LONG x = 0; x < 32; ++x) d.Set(x, 0, x % 2 == 0);
    RECTL rect{3, 0, 14, 1};
    POINTL from{0, 0};
    EXPECT_TRUE(EngBitBlt(d.so, s.so, nullptr, nullptr, nullptr, &rect, &from, nullptr, nullptr, nullptr, rop4));
    std::vector<int> row;
    for (LONG x = 0; x < 32; ++x) row.push_back(static_cast<int>(d.Get(x, 0)));
    return row;
  };
  for (ULONG rop4 : {0xCCCCu, 0x8888u, 0x6666u, 0x5555u, 0x0000u}) {
    SCOPED_TRACE(testing::Message() << std::hex << "rop4 0x" << rop4);
    const std::vector<int> row = run(rop4);
    for (LONG x = 0; x < 32; ++x) {
      const int before = x % 2 == 0;
      const int expected = x < 3 || x >= 14 ? before : static_cast<int>(platform::engine::Rop3(rop4 & 0xFF, 0, 1, before) & 1);
      EXPECT_EQ(row[x], expected) << x;
    }
  }
}

TEST(EngBitBlt, TranslatesSourcePixelsIntoTheDestinationFormat) {
  // An 8-bit indexed source into a 24-bit BGR bitmap.
  const PaletteInfo eight = Indexed({0x000000, 0x0000FF, 0x00FF00, 0xFF0000});  // black, red, green, blue
  Bitmap s(4, 1, BMF_8BPP), d(4, 1, BMF_24BPP);
  for (LONG x = 0; x < 4; ++x) s.Set(x, 0, static_cast<ULONG>(x));
  Xlate toBgr(eight, kBgr);
  RECTL rect{0, 0, 4, 1};
  POINTL from{0, 0};
  ASSERT_TRUE(EngCopyBits(d.so, s.so, nullptr, toBgr.Object(), &rect, &from));
  // Memory bytes of a BGR pixel: blue, green, red.
  const BYTE expected[] = {0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0};
  EXPECT_EQ(memcmp(d.Row(0), expected, sizeof expected), 0);

  // A 24-bit source into a 1-bpp bitmap: the background colour becomes white, everything else black.
  Bitmap c(5, 1, BMF_24BPP), m(5, 1, BMF_1BPP);
  const ULONG colours[] = {0xFFFFFF, 0x00FF00, 0xFFFFFF, 0x000000, 0xFEFFFF};
  for (LONG x = 0; x < 5; ++x) c.Set(x, 0, colours[x]);
  Xlate toMono(kBgr, kMono, 0xFFFFFF);
  RECTL five{0, 0, 5, 1};
  ASSERT_TRUE(EngCopyBits(m.so, c.so, nullptr, toMono.Object(), &five, &from));
  EXPECT_EQ(m.Row(0)[0], 0xA0);  // 1 0 1 0 0

  // A 1-bpp source into 24 bits through its two palette colours.
  const PaletteInfo twoColour = Indexed({0x0000FF, 0xFFFF00});  // red, cyan
  Xlate fromMono(twoColour, kBgr);
  Bitmap one(8, 1, BMF_1BPP), wide(8, 1, BMF_24BPP);
  one.Row(0)[0] = 0x0F;
  RECTL eightPixels{0, 0, 8, 1};
  ASSERT_TRUE(EngCopyBits(wide.so, one.so, nullptr, fromMono.Object(), &eightPixels, &from));
  EXPECT_EQ(wide.Get(0, 0), 0xFF0000u);
  EXPECT_EQ(wide.Get(7, 0), 0x00FFFFu);
}

TEST(EngBitBlt, EveryFormatCopiesAndInvertsItsPixelValues) {
  // Each format, top-down and bottom-up, copied at an odd offset and then inverted in place.
  const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
  const ULONG bits[] = {1, 4, 8, 16, 24, 32};
  for (size_t f = 0; f < 6; ++f) {
    for (FLONG fl : {FLONG{BMF_TOPDOWN}, FLONG{0}}) {
      SCOPED_TRACE(testing::Message() << "format " << formats[f] << " flags " << fl);
      const ULONG mask = bits[f] == 32 ? 0xFFFFFFFFu : (1u << bits[f]) - 1;
      Bitmap s(9, 3, formats[f], fl), d(13, 4, formats[f], fl ^ BMF_TOPDOWN);
      for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 9; ++x) s.Set(x, y, (0x9E3779B9u * static_cast<ULONG>(x + 9 * y + 1)) & mask);
      RECTL rect{3, 1, 12, 4};
      POINTL from{0, 0};
      ASSERT_TRUE(EngCopyBits(d.so, s.so, nullptr, nullptr, &rect, &from));
      ASSERT_TRUE(EngBitBlt(d.so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0x5555));
      for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 13; ++x) {
          const bool inside = x >= 3 && x < 12 && y >= 1;
          const ULONG expected = inside ? ~s.Get(x - 3, y - 1) & mask : 0;
          ASSERT_EQ(d.Get(x, y), expected) << x << "," << y;
        }
    }
  }
  // 24-bit colours into 16-bit 5-6-5 and 32-bit 8-8-8 pixels.
  const PaletteInfo rgb565 = Masks(PAL_BITFIELDS, 0xF800, 0x07E0, 0x001F);
  const PaletteInfo rgbx = Masks(PAL_BITFIELDS, 0xFF0000, 0xFF00, 0xFF);
  Bitmap c(2, 1, BMF_24BPP), h(2, 1, BMF_16BPP), w(2, 1, BMF_32BPP);
  c.Set(0, 0, 0xFF0000);  // red: the high byte of a BGR pixel value
  c.Set(1, 0, 0x00FF00);
  Xlate to565(kBgr, rgb565), toX(kBgr, rgbx);
  RECTL two{0, 0, 2, 1};
  POINTL from{0, 0};
  ASSERT_TRUE(EngCopyBits(h.so, c.so, nullptr, to565.Object(), &two, &from));
  ASSERT_TRUE(EngCopyBits(w.so, c.so, nullptr, toX.Object(), &two, &from));
  EXPECT_EQ(h.Get(0, 0), 0xF800u);
  EXPECT_EQ(h.Get(1, 0), 0x07E0u);
  EXPECT_EQ(w.Get(0, 0), 0xFF0000u);
  EXPECT_EQ(w.Get(1, 0), 0x00FF00u);
}

TEST(EngBitBlt, CallerRowsOfAnyStrideTopDownAndBottomUp) {
  // A 3 x 2 24-bit bitmap over rows of 11 bytes (9 used), bottom-up: the top row is last in memory.
  std::vector<BYTE> bits(22, 0x11);
  Bitmap d(3, 2, BMF_24BPP, 0, bits.data(), 11);
  ASSERT_NE(d.so, nullptr);
  Bitmap s(3, 2, BMF_24BPP);
  s.Set(0, 0, 0x010203);
  s.Set(2, 1, 0x0A0B0C);
  RECTL rect{0, 0, 3, 2};
  POINTL from{0, 0};
  ASSERT_TRUE(EngCopyBits(d.so, s.so, nullptr, nullptr, &rect, &from));
  EXPECT_EQ(bits[11], 0x03);  // top-left pixel, first byte of the second row in memory
  EXPECT_EQ(bits[13], 0x01);
  EXPECT_EQ(bits[6], 0x0C);   // bottom-right pixel in the first row in memory
  EXPECT_EQ(bits[9], 0x11);   // the padding bytes are not touched
  EXPECT_EQ(bits[10], 0x11);
  EXPECT_EQ(bits[21], 0x11);
}

TEST(EngBitBlt, MaskChoosesForegroundOrBackgroundRop) {
  Bitmap s(8, 2, BMF_24BPP), d(8, 2, BMF_24BPP), mask(16, 2, BMF_1BPP);
  s.Fill(0x112233);
  d.Fill(0x445566);
  mask.Row(0)[0] = 0x00;
  mask.Row(0)[1] = 0xF0;  // pixels 8..11 of the mask's first row
  mask.Row(1)[1] = 0x0F;
  RECTL rect{0, 0, 8, 2};
  POINTL from{0, 0}, maskAt{8, 0};
  // ROP4 0xAACC: the source where the mask is 1, the destination kept where it is 0.
  ASSERT_TRUE(EngBitBlt(d.so, s.so, mask.so, nullptr, nullptr, &rect, &from, &maskAt, nullptr, nullptr, 0xAACC));
  for (LONG x = 0; x < 8; ++x) {
    EXPECT_EQ(d.Get(x, 0), x < 4 ? 0x112233u : 0x445566u) << x;
    EXPECT_EQ(d.Get(x, 1), x >= 4 ? 0x112233u : 0x445566u) << x;
  }
  // ROP4 0x55CC: the source where the mask is 1, the inverted destination where it is 0.
  d.Fill(0x445566);
  ASSERT_TRUE(EngBitBlt(d.so, s.so, mask.so, nullptr, nullptr, &rect, &from, &maskAt, nullptr, nullptr, 0x55CC));
  EXPECT_EQ(d.Get(0, 0), 0x112233u);
  EXPECT_EQ(d.Get(7, 0), 0xBBAA99u);
  // A mask that is not one bit per pixel is refused.
  EXPECT_FALSE(EngBitBlt(d.so, s.so, s.so, nullptr, nullptr, &rect, &from, &maskAt, nullptr, nullptr, 0xAACC));
}

TEST(EngBitBlt, PatternBrushTilesFromTheBrushOrigin) {
  // A 2 x 2 checker of 1-bpp pattern pixels (0 = red, 1 = blue) drawn with PATCOPY.
  Bitmap pattern(2, 2, BMF_1BPP);
  pattern.Set(0, 0, 1);
  pattern.Set(1, 1, 1);
  Xlate colours(Indexed({0x0000FF, 0xFF0000}), kBgr);
  auto brush = Brush::Pattern(pattern.hsurf, nullptr, colours.Object());
  ASSERT_NE(brush, nullptr);
  Bitmap d(5, 3, BMF_24BPP);
  RECTL rect{0, 0, 5, 3};
  POINTL origin{1, 0};  // the pattern's first pixel lands on column 1
  ASSERT_TRUE(EngBitBlt(d.so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, brush->Object(), &origin, 0xF0F0));
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 5; ++x) {
      const bool blue = ((x - 1 + 2) % 2) == (y % 2);
      EXPECT_EQ(d.Get(x, y), blue ? 0x0000FFu : 0xFF0000u) << x << "," << y;
    }
  // The ROP reads a pattern and there is none.
  EXPECT_FALSE(EngBitBlt(d.so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0xF0F0));
  // It reads a source and there is none.
  EXPECT_FALSE(EngBitBlt(d.so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0xCCCC));
}

TEST(EngBitBlt, ClipsToRectangleAndComplexRegions) {
  Bitmap d(10, 10, BMF_8BPP);
  const RECTL region[] = {{1, 1, 3, 3}, {6, 6, 12, 12}};
  Clip complex(region, 2);
  RECTL rect{2, 2, 8, 8};
  auto brush = Brush::Solid(7, 0);
  ASSERT_TRUE(EngBitBlt(d.so, nullptr, nullptr, complex.Object(), nullptr, &rect, nullptr, nullptr, brush->Object(), nullptr, 0xF0F0));
  LONG painted = 0;
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x)
      if (d.Get(x, y) == 7) {
        ++painted;
        EXPECT_TRUE((x == 2 && y == 2) || (x >= 6 && x < 8 && y >= 6 && y < 8)) << x << "," << y;
      }
  EXPECT_EQ(painted, 5);

  // The renderer's own DC_RECT block clips by its bounds.
  CLIPOBJ own{};
  own.iDComplexity = DC_RECT;
  own.rclBounds = RECTL{0, 0, 3, 10};
  d.Fill(0);
  ASSERT_TRUE(EngBitBlt(d.so, nullptr, nullptr, &own, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
  EXPECT_EQ(d.Get(2, 5), 0xFFu);
  EXPECT_EQ(d.Get(3, 5), 0u);
}

TEST(EngBitBlt, OverlappingCopyInsideOneBitmapReadsTheOldPixels) {
  Bitmap d(6, 1, BMF_4BPP);
  for (LONG x = 0; x < 6; ++x) d.Set(x, 0, static_cast<ULONG>(x + 1));
  RECTL rect{1, 0, 6, 1};
  POINTL from{0, 0};
  ASSERT_TRUE(EngCopyBits(d.so, d.so, nullptr, nullptr, &rect, &from));
  const ULONG expected[] = {1, 1, 2, 3, 4, 5};
  for (LONG x = 0; x < 6; ++x) EXPECT_EQ(d.Get(x, 0), expected[x]) << x;
}

// ---- stretching ----

struct StretchCase {
  const char* name;
  ULONG mode;
  std::vector<ULONG> source;  // one row
  RECTL destination;          // in a row of as many pixels as the destination is wide
  std::vector<ULONG> expected;
};

TEST(EngStretchBlt, StretchModesOn24BitRows) {
  const ULONG W = 0xFFFFFF, K = 0x000000, R = 0x0000FF, B = 0xFF0000;
  const StretchCase cases[] = {
      {"shrink AND keeps black", BLACKONWHITE, {W, K, W, W}, {0, 0, 2, 1}, {K, W}},
      {"shrink OR keeps white", WHITEONBLACK, {K, W, K, K}, {0, 0, 2, 1}, {W, K}},
      {"shrink drops to the centre pixel", COLORONCOLOR, {R, B, K, W}, {0, 0, 2, 1}, {B, W}},
      {"shrink averages", HALFTONE, {R, B, K, W}, {0, 0, 2, 1}, {0x800080, 0x808080}},
      {"enlarge repeats", COLORONCOLOR, {R, B}, {0, 0, 5, 1}, {R, R, B, B, B}},
      {"enlarge repeats in halftone too", HALFTONE, {R, B}, {0, 0, 4, 1}, {R, R, B, B}},
      {"inverted destination mirrors", COLORONCOLOR, {R, B, K}, {3, 0, 0, 1}, {K, B, R}},
      {"mirrored shrink", BLACKONWHITE, {K, W, W, W}, {2, 0, 0, 1}, {W, K}},
  };
  for (const StretchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const LONG sw = static_cast<LONG>(c.source.size()), dw = static_cast<LONG>(c.expected.size());
    Bitmap s(sw, 1, BMF_24BPP), d(dw, 1, BMF_24BPP);
    for (LONG x = 0; x < sw; ++x) s.Set(x, 0, c.source[x]);
    RECTL dst = c.destination, src{0, 0, sw, 1};
    ASSERT_TRUE(EngStretchBlt(d.so, s.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dst, &src, nullptr, c.mode));
    for (LONG x = 0; x < dw; ++x) EXPECT_EQ(d.Get(x, 0), c.expected[x]) << x;
  }
}

TEST(EngStretchBlt, OneBitShrinksAndEnlargesInTwoDimensions) {
  // An 8 x 8 white 1-bpp bitmap with one black pixel at (5, 2), shrunk to 4 x 4 and enlarged to 16 x 16.
  Bitmap s(8, 8, BMF_1BPP);
  s.Fill(1);
  s.Set(5, 2, 0);
  Bitmap small(4, 4, BMF_1BPP, 0), big(16, 16, BMF_1BPP);
  RECTL src{0, 0, 8, 8}, toSmall{0, 0, 4, 4}, toBig{0, 0, 16, 16};
  ASSERT_TRUE(EngStretchBlt(small.so, s.so, nullptr, nullptr, nullptr, nullptr, nullptr, &toSmall, &src, nullptr, BLACKONWHITE));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(small.Get(x, y), (x == 2 && y == 1) ? 0u : 1u) << x << "," << y;
  // COLORONCOLOR keeps the centre pixels of each 2 x 2 block, (1, 1) of each: the black one is lost.
  ASSERT_TRUE(EngStretchBlt(small.so, s.so, nullptr, nullptr, nullptr, nullptr, nullptr, &toSmall, &src, nullptr, COLORONCOLOR));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(small.Get(x, y), 1u) << x << "," << y;
  ASSERT_TRUE(EngStretchBlt(big.so, s.so, nullptr, nullptr, nullptr, nullptr, nullptr, &toBig, &src, nullptr, HALFTONE));
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x)
      EXPECT_EQ(big.Get(x, y), (x / 2 == 5 && y / 2 == 2) ? 0u : 1u) << x << "," << y;
}

TEST(EngStretchBltROP, BrushRopAndClipApplyToTheStretchedSource) {
  Bitmap s(2, 2, BMF_24BPP), d(8, 8, BMF_24BPP);
  s.Fill(0x0000FF);
  d.Fill(0xFFFFFF);
  auto brush = Brush::Solid(0x00FF00, 0x00FF00);
  const RECTL region[] = {{0, 0, 8, 4}};
  Clip clip(region, 1);
  RECTL dst{0, 0, 8, 8}, src{0, 0, 2, 2};
  // MERGECOPY: source AND pattern.
  ASSERT_TRUE(EngStretchBltROP(d.so, s.so, nullptr, clip.Object(), nullptr, nullptr, nullptr, &dst, &src, nullptr,
                               COLORONCOLOR, brush->Object(), 0xC0C0));
  EXPECT_EQ(d.Get(3, 3), 0x000000u);
  EXPECT_EQ(d.Get(3, 4), 0xFFFFFFu);
  // Bad stretch modes and missing rectangles are refused.
  EXPECT_FALSE(EngStretchBlt(d.so, s.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dst, &src, nullptr, 0));
  EXPECT_FALSE(EngStretchBlt(d.so, s.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dst, nullptr, nullptr, HALFTONE));
}

TEST(EngStretchBlt, SourcePixelsOutsideTheSourceBitmapLeaveTheDestination) {
  Bitmap s(2, 1, BMF_8BPP), d(6, 1, BMF_8BPP);
  s.Fill(5);
  d.Fill(9);
  RECTL dst{0, 0, 6, 1}, src{-1, 0, 3, 1};  // one column left and one right of the bitmap
  ASSERT_TRUE(EngStretchBlt(d.so, s.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dst, &src, nullptr, COLORONCOLOR));
  // Six destination pixels over four source columns: their centres fall on columns -1, 0, 0, 1, 2, 2.
  const ULONG expected[] = {9, 5, 5, 5, 9, 9};
  for (LONG x = 0; x < 6; ++x) EXPECT_EQ(d.Get(x, 0), expected[x]) << x;
}

// An enlarged 24- or 32-bit image translated into a 24-bit destination of another byte order, or
// copied untranslated, plain and mirrored, partly outside its bitmap, under a clip of two
// rectangles: each destination pixel is the (translated) pixel under its centre, rows that repeat
// a source row as well as the first ones, and pixels outside the clip, right of the destination
// rectangle or without a source pixel keep the destination.
TEST(EngStretchBlt, TranslatedEnlargementTakesThePixelUnderEachCentre) {
  const PaletteInfo bgr = Masks(PAL_BGR, 0xFF0000, 0x00FF00, 0x0000FF), rgb = Masks(PAL_RGB, 0x0000FF, 0x00FF00, 0xFF0000);
  struct Case {
    const char* name;
    ULONG format;
    ULONG mode;
    RECTL destination, source;
    bool translated = true;
  };
  const Case cases[] = {
      {"24 bits, halftone", BMF_24BPP, HALFTONE, {1, 2, 18, 15}, {0, 0, 7, 5}},
      {"32 bits, colour on colour", BMF_32BPP, COLORONCOLOR, {1, 2, 18, 15}, {0, 0, 7, 5}},
      {"mirrored both ways", BMF_24BPP, HALFTONE, {18, 15, 1, 2}, {0, 0, 7, 5}},
      {"source partly outside the bitmap", BMF_24BPP, COLORONCOLOR, {0, 0, 20, 16}, {-2, -1, 6, 5}},
      {"24 bits untranslated", BMF_24BPP, HALFTONE, {1, 2, 18, 15}, {0, 0, 7, 5}, false},
      {"24 bits untranslated, mirrored", BMF_24BPP, COLORONCOLOR, {18, 15, 1, 2}, {0, 0, 7, 5}, false},
      {"24 bits untranslated, partly outside", BMF_24BPP, COLORONCOLOR, {0, 0, 20, 16}, {-2, -1, 6, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap s(7, 5, c.format), d(20, 16, BMF_24BPP);
    for (LONG y = 0; y < 5; ++y)
      for (LONG x = 0; x < 7; ++x) s.Set(x, y, (x * 0x3B1F07u + y * 0x1077E5u + 0x123456u) & 0xFFFFFFu);
    d.Fill(0xABCDEF);
    Xlate xlate(bgr, rgb);
    const RECTL region[] = {{0, 0, 20, 7}, {3, 7, 12, 16}};
    Clip clip(region, 2);
    RECTL dst = c.destination, src = c.source;
    ASSERT_TRUE(EngStretchBlt(d.so, s.so, nullptr, clip.Object(), c.translated ? xlate.Object() : nullptr, nullptr,
                              nullptr, &dst, &src, nullptr, c.mode));
    const LONG dl = std::min(dst.left, dst.right), dt = std::min(dst.top, dst.bottom);
    const LONG D = std::abs(dst.right - dst.left), H = std::abs(dst.bottom - dst.top);
    const LONG S = src.right - src.left, T = src.bottom - src.top;
    const bool flipX = dst.right < dst.left, flipY = dst.bottom < dst.top;
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 20; ++x) {
        const bool clipped = y < 7 || (x >= 3 && x < 12);
        const LONG i = x - dl, j = y - dt;
        ULONG want = 0xABCDEF;
        if (clipped && i >= 0 && i < D && j >= 0 && j < H) {
          const LONG ii = flipX ? D - 1 - i : i, jj = flipY ? H - 1 - j : j;
          const LONG sx = src.left + (2 * ii + 1) * S / (2 * D), sy = src.top + (2 * jj + 1) * T / (2 * H);
          if (sx >= 0 && sx < 7 && sy >= 0 && sy < 5) {
            const ULONG v = s.Get(sx, sy);
            want = c.translated ? (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16 : v & 0xFFFFFF;
          }
        }
        ASSERT_EQ(d.Get(x, y), want) << x << "," << y;
      }
  }
}

// ---- device surfaces ----

// The pixels of a test driver's device surface live in an engine bitmap of its own; its
// DrvCopyBits copies between that store and engine bitmaps, as a driver that can read back does.
Bitmap* deviceStore = nullptr;
SURFOBJ* deviceSurface = nullptr;
int copyCalls = 0;

BOOL APIENTRY TestCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                           POINTL* pptlSrc) {
  ++copyCalls;
  SURFOBJ* dest = psoDest == deviceSurface ? deviceStore->so : psoDest;
  SURFOBJ* src = psoSrc == deviceSurface ? deviceStore->so : psoSrc;
  return EngCopyBits(dest, src, pco, pxlo, prclDest, pptlSrc);
}

TEST(EngBitBlt, DeviceSurfacesAreDrawnThroughTheDriversCopyBits) {
  HDEV hdev = platform::engine::CreateDevice(reinterpret_cast<DHPDEV>(0xD0));
  PFN table[INDEX_DrvCopyBits + 1] = {};
  table[INDEX_DrvCopyBits] = reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&TestCopyBits));
  ASSERT_TRUE(platform::engine::SetDeviceDriverFunctions(hdev, table, INDEX_DrvCopyBits + 1));
  HSURF hdevSurface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x10), SIZEL{6, 4}, BMF_24BPP);
  ASSERT_TRUE(EngAssociateSurface(hdevSurface, hdev, HOOK_COPYBITS));
  deviceSurface = EngLockSurface(hdevSurface);
  Bitmap store(6, 4, BMF_24BPP);
  store.Fill(0x0F0F0F);
  deviceStore = &store;
  copyCalls = 0;

  // DSTINVERT reads the device pixels back, inverts them in an engine bitmap and writes them again.
  const RECTL region[] = {{0, 0, 3, 4}};
  Clip clip(region, 1);
  RECTL rect{1, 1, 5, 3};
  ASSERT_TRUE(EngBitBlt(deviceSurface, nullptr, nullptr, clip.Object(), nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0x5555));
  EXPECT_EQ(copyCalls, 2);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 6; ++x)
      EXPECT_EQ(store.Get(x, y), (x >= 1 && x < 3 && y >= 1 && y < 3) ? 0xF0F0F0u : 0x0F0F0Fu) << x << "," << y;

  // A copy from the device surface into a bitmap reads through the driver as well.
  Bitmap out(2, 2, BMF_24BPP);
  RECTL two{0, 0, 2, 2};
  POINTL from{1, 1};
  ASSERT_TRUE(EngCopyBits(out.so, deviceSurface, nullptr, nullptr, &two, &from));
  EXPECT_EQ(out.Get(0, 0), 0xF0F0F0u);
  EXPECT_EQ(out.Get(1, 1), 0xF0F0F0u);

  // Without a DrvCopyBits the engine cannot reach the device's pixels.
  ASSERT_TRUE(platform::engine::SetDeviceDriverFunctions(hdev, nullptr, 0));
  EXPECT_FALSE(EngBitBlt(deviceSurface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0x5555));

  EngUnlockSurface(deviceSurface);
  EngDeleteSurface(hdevSurface);
  platform::engine::DeleteDevice(hdev);
  deviceStore = nullptr;
  deviceSurface = nullptr;
}

}  // namespace
