// Memory DCs drawn for real: raster operations against hand-computed results, GDI's pixel rules of
// the primitives, colour conversion between monochrome and colour bitmaps, every DIB depth, the
// clip region, SaveDC/RestoreDC and origins, text with DejaVu Sans, and surface DCs of the window
// layer. Pixels are read back through GetPixel and the DIB sections' own bits.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gdi/window_dc.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

// A memory DC holding a top-down DIB section of the given depth, cleared to white.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap the new DC started with. The destructor selects it back, because a bitmap still
  // selected into a DC is not deleted.
  HGDIOBJ old = nullptr;
  // Points into the DIB section's own memory, so it is valid only as long as the bitmap exists and
  // is never freed separately.
  void* bits = nullptr;
  int width, height;

  Canvas(int w, int h, int bpp = 32) : width(w), height(h) {
    // BITMAPINFO declares room for a single palette entry. This local layout puts 256 entries
    // straight behind the header, so the cast passed to CreateDIBSection can supply a full 8-bit
    // palette.
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[256];
    } info{};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = w;
    // A negative height stores the rows top-down, so row y starts at y * width in 32-bit pixels.
    // Raw32 depends on that.
    info.h.biHeight = -h;
    info.h.biPlanes = 1;
    info.h.biBitCount = static_cast<WORD>(bpp);
    if (bpp <= 8) {
      // Black, white, red, green, blue, then greys.
      const COLORREF table[] = {kBlack, kWhite, kRed, RGB(0, 255, 0), RGB(0, 0, 255)};
      // Fills 2, 16 or 256 entries for depths 1, 4 and 8. At 1 bit only black and white fit, so
      // red exists in the palette from 4 bits upwards.
      for (int i = 0; i < (1 << bpp); ++i) {
        const COLORREF c = i < 5 ? table[i] : RGB(i, i, i);
        // RGBQUAD lists blue first, while a COLORREF keeps red in its lowest byte, so the channels
        // are passed in reverse.
        info.colors[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
      }
    }
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    // The bitmap has to leave the DC before DeleteObject can free it, and the DC goes last because
    // it is needed for that swap.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  // Valid for 32-bit canvases only: it takes one uint32_t per pixel and a row of exactly width
  // pixels. In a 4-wide canvas, (1, 1) is element 5. The mask drops the unused top byte and leaves
  // 0xRRGGBB, the reverse channel order of a COLORREF.
  uint32_t Raw32(int x, int y) const { return static_cast<const uint32_t*>(bits)[y * width + x] & 0xFFFFFF; }
  // The pixel as stored, whatever the DC's clip and origin (GetPixel answers CLR_INVALID outside
  // the clip region and takes logical coordinates).
  COLORREF Stored(int x, int y) const {
    // Reorders the stored value into a COLORREF: a raw 0xFF0000 yields RGB(255, 0, 0), which as a
    // number is 0x0000FF.
    const uint32_t v = Raw32(x, y);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
};

// ---- raster operations ----

struct RopCase {
  const char* name;
  DWORD rop;
  // Works on whole 32-bit values, so a complement also sets the top byte. The comparison masks
  // both sides down to 24 bits.
  std::function<uint32_t(uint32_t p, uint32_t s, uint32_t d)> expected;
};

TEST(GdiDraw, RasterOperationsCombinePatternSourceAndDestination) {
  // The green bytes CC, 55 and 3C hold all eight combinations of a pattern, source and destination
  // bit, so a wrong entry in an operation's truth table shows up. For SRCAND green becomes 55 & 3C
  // = 14; for PSDPxax it is ((CC ^ 3C) & 55) ^ CC = 9C.
  const uint32_t P = 0x00F0CC33, S = 0x00AA55F0, D = 0x000F3C96;  // 0xRRGGBB pixel values
  const RopCase cases[] = {
      {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
      {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
      {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
      {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
      {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
      {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
      {"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
      {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
      {"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
      {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
      {"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
      {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
      {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
      {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
      {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFu; }},
      // The brush where the source is black (the embossed picture of a disabled button).
      {"PSDPxax", 0x00B8074A, [](uint32_t p, uint32_t s, uint32_t d) { return ((p ^ d) & s) ^ p; }},
      {"DSxn", 0x00990066, [](uint32_t, uint32_t s, uint32_t d) { return ~(s ^ d); }},
  };
  for (const RopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // New canvases for each case, so that every operation starts from an untouched destination
    // colour.
    Canvas src(4, 4), dst(4, 4);
    // The constants are 0xRRGGBB, so they are split into channels before RGB() packs them the
    // other way round. Passing them directly as a COLORREF would swap red and blue.
    HBRUSH sb = CreateSolidBrush(RGB((S >> 16) & 0xFF, (S >> 8) & 0xFF, S & 0xFF));
    HBRUSH db = CreateSolidBrush(RGB((D >> 16) & 0xFF, (D >> 8) & 0xFF, D & 0xFF));
    HBRUSH pb = CreateSolidBrush(RGB((P >> 16) & 0xFF, (P >> 8) & 0xFF, P & 0xFF));
    RECT all{0, 0, 4, 4};
    FillRect(src.dc, &all, sb);
    FillRect(dst.dc, &all, db);
    HGDIOBJ oldBrush = SelectObject(dst.dc, pb);
    // The 2 x 2 blit covers pixels 1 and 2 in both directions and leaves a one-pixel ring of the 4
    // x 4 canvas, which the last two checks probe for spilling.
    ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop));
    EXPECT_EQ(dst.Raw32(1, 1), c.expected(P, S, D) & 0xFFFFFF);
    EXPECT_EQ(dst.Raw32(2, 2), c.expected(P, S, D) & 0xFFFFFF);
    EXPECT_EQ(dst.Raw32(0, 0), D) << "outside the blit";
    EXPECT_EQ(dst.Raw32(3, 3), D) << "outside the blit";
    // The pattern brush is taken out of the DC before it is deleted below.
    SelectObject(dst.dc, oldBrush);
    DeleteObject(sb), DeleteObject(db), DeleteObject(pb);
  }
}

TEST(GdiDraw, MonochromeConversionsUseTheBackgroundAndTextColours) {
  // Colour to monochrome: pixels of the source DC's background colour become 1 (white).
  Canvas colour(4, 1);
  SetPixel(colour.dc, 0, 0, RGB(255, 0, 255));
  SetPixel(colour.dc, 1, 0, kBlack);
  SetPixel(colour.dc, 2, 0, RGB(255, 0, 255));
  HDC monoDc = CreateCompatibleDC(colour.dc);
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(monoDc, mono);
  // The conversion reads the background colour of the source DC, so it is set on colour.dc and not
  // on monoDc. Only exact matches become 1, which is why the white pixel at x = 3 turns black.
  SetBkColor(colour.dc, RGB(255, 0, 255));
  ASSERT_TRUE(BitBlt(monoDc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(monoDc, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(monoDc, 1, 0), kBlack);
  EXPECT_EQ(GetPixel(monoDc, 3, 0), kBlack) << "white is not the background colour";

  // Monochrome to colour: 0 bits take the destination's text colour, 1 bits its background.
  Canvas out(4, 1);
  // The mono bitmap now holds the bits 1, 0, 1, 0. With these colours set on the destination DC,
  // the blit paints blue, red, blue, red.
  SetTextColor(out.dc, kRed);
  SetBkColor(out.dc, RGB(0, 0, 255));
  ASSERT_TRUE(BitBlt(out.dc, 0, 0, 4, 1, monoDc, 0, 0, SRCCOPY));
  EXPECT_EQ(out.At(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(out.At(1, 0), kRed);

  // A new memory DC's compatible bitmap is monochrome, like the 1 x 1 bitmap it holds.
  HDC fresh = CreateCompatibleDC(nullptr);
  HBITMAP compatible = CreateCompatibleBitmap(fresh, 8, 8);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(compatible, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(GetObjectType(fresh), OBJ_MEMDC);
  DeleteObject(compatible);
  DeleteDC(fresh);

  // The bitmap must be out of the DC for the DeleteObject below to succeed.
  SelectObject(monoDc, old);
  EXPECT_TRUE(DeleteObject(mono));
  DeleteDC(monoDc);
}

// ---- primitives ----

TEST(GdiDraw, ShapesFollowGdiPixelRules) {
  // Coordinates are device pixels of the canvas, independent of any origin the drawing code sets.
  struct Probe {
    int x, y;
    COLORREF colour;
  };
  struct ShapeCase {
    const char* name;
    // Called with a white 12 x 12 canvas that has a solid red brush and the black stock pen
    // selected. It may change the DC's state, but must not leave an object it created selected or
    // undeleted.
    std::function<void(HDC)> draw;
    std::vector<Probe> probes;
  };
  const ShapeCase cases[] = {
      {"rectangle with pen and brush",
       [](HDC dc) { Rectangle(dc, 2, 2, 8, 6); },
       {{2, 2, kBlack}, {7, 5, kBlack}, {7, 2, kBlack}, {3, 3, kRed}, {6, 4, kRed}, {8, 6, kWhite}, {8, 3, kWhite}, {1, 1, kWhite}}},
      {"rectangle without pen is a pixel smaller",
       [](HDC dc) {
         // Without a pen the fill covers x 2 to 6 and y 2 to 4, one column and one row less than
         // the outlined rectangle, so (7, 4) and (6, 5) stay white.
         SelectObject(dc, GetStockObject(NULL_PEN));
         Rectangle(dc, 2, 2, 8, 6);
       },
       {{2, 2, kRed}, {6, 4, kRed}, {7, 4, kWhite}, {6, 5, kWhite}}},
      {"line leaves out its last pixel",
       [](HDC dc) {
         MoveToEx(dc, 1, 1, nullptr);
         // This line stops at (5, 1). Pixel (6, 1) is painted by the next LineTo, which starts
         // there and in turn leaves out (6, 6).
         LineTo(dc, 6, 1);
         LineTo(dc, 6, 6);
       },
       {{1, 1, kBlack}, {5, 1, kBlack}, {6, 1, kBlack}, {6, 5, kBlack}, {6, 6, kWhite}, {0, 1, kWhite}}},
      {"FillRect covers left and top but not right and bottom",
       [](HDC dc) {
         RECT r{3, 3, 5, 5};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {{3, 3, kBlack}, {4, 4, kBlack}, {5, 4, kWhite}, {4, 5, kWhite}}},
      {"FrameRect is one pixel inside the rectangle",
       [](HDC dc) {
         // Right and bottom are exclusive, so the frame runs along coordinates 1 and 6, and column
         // 7 stays untouched.
         RECT r{1, 1, 7, 7};
         FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {{1, 1, kBlack}, {6, 6, kBlack}, {6, 3, kBlack}, {3, 3, kWhite}, {7, 7, kWhite}}},
      {"ellipse fills its middle and leaves the corners",
       [](HDC dc) { Ellipse(dc, 0, 0, 10, 10); },
       {{5, 5, kRed}, {0, 0, kWhite}, {9, 9, kWhite}, {0, 5, kBlack}, {5, 0, kBlack}}},
      {"polygon with the brush",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         // The slanted edge follows x + y = 8, so (1, 1) and (0, 7) lie inside the triangle and
         // (6, 6) well outside.
         const POINT pts[] = {{0, 0}, {8, 0}, {0, 8}};
         Polygon(dc, pts, 3);
       },
       {{1, 1, kRed}, {6, 6, kWhite}, {0, 7, kRed}}},
      {"XOR pen twice leaves the picture as it was",
       [](HDC dc) {
         SetROP2(dc, R2_XORPEN);
         SelectObject(dc, GetStockObject(WHITE_PEN));
         // The first pass turns x 0 to 7 of row 4 from white to black (white ^ white), the second
         // turns them back.
         for (int i = 0; i < 2; ++i) {
           MoveToEx(dc, 0, 4, nullptr);
           LineTo(dc, 8, 4);
         }
         SelectObject(dc, GetStockObject(BLACK_PEN));
         MoveToEx(dc, 0, 6, nullptr);
         LineTo(dc, 3, 6);  // XOR with black changes nothing either
       },
       {{2, 4, kWhite}, {2, 6, kWhite}}},
      {"R2_MASKPEN darkens by the pen colour",
       [](HDC dc) {
         RECT r{0, 0, 10, 10};
         HBRUSH b = CreateSolidBrush(RGB(0xF0, 0xF0, 0x0F));
         FillRect(dc, &r, b);
         DeleteObject(b);
         HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x40, 0x80, 0x80));
         SelectObject(dc, pen);
         // The pen is ANDed with what is there, channel by channel: 40 & F0 = 40, 80 & F0 = 80, 80
         // & 0F = 00.
         SetROP2(dc, R2_MASKPEN);
         MoveToEx(dc, 0, 2, nullptr);
         LineTo(dc, 5, 2);
         // Swaps the created pen out of the DC before it is deleted.
         SelectObject(dc, GetStockObject(BLACK_PEN));
         DeleteObject(pen);
       },
       {{1, 2, RGB(0x40, 0x80, 0x00)}, {1, 3, RGB(0xF0, 0xF0, 0x0F)}}},
      {"hatched brush with a transparent background",
       [](HDC dc) {
         HBRUSH b = CreateHatchBrush(HS_HORIZONTAL, kBlack);
         // In opaque mode the gaps between the hatch lines would be painted in the DC's background
         // colour; transparent mode leaves them alone. The probes expect a line in row 4 and none
         // in rows 3 and 5.
         SetBkMode(dc, TRANSPARENT);
         RECT r{0, 0, 8, 8};
         FillRect(dc, &r, b);
         DeleteObject(b);
       },
       {{0, 4, kBlack}, {7, 4, kBlack}, {0, 3, kWhite}, {0, 5, kWhite}}},
      {"clip rectangle and viewport origin",
       [](HDC dc) {
         SetViewportOrgEx(dc, 2, 2, nullptr);
         IntersectClipRect(dc, 0, 0, 3, 3);  // device 2..5
         // In device coordinates this is 0 to 10, larger than the clip on every side, so the clip
         // alone decides that just pixels 2 to 4 turn black.
         RECT r{-2, -2, 8, 8};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {{2, 2, kBlack}, {4, 4, kBlack}, {1, 1, kWhite}, {5, 5, kWhite}}},
      {"SaveDC and RestoreDC bring the clip back",
       [](HDC dc) {
         const int level = SaveDC(dc);
         IntersectClipRect(dc, 0, 0, 1, 1);
         // Returns to the state saved under that level and drops the 1 x 1 clip. Otherwise the
         // fill below would never reach (5, 5).
         RestoreDC(dc, level);
         RECT r{0, 0, 8, 8};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {{5, 5, kBlack}}},
      {"clip region from combined rectangles",
       [](HDC dc) {
         HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6);
         // XOR removes the overlap, pixels 2 and 3 in both directions, so (3, 3) stays white while
         // (3, 0) and (5, 5), each in one rectangle only, are filled.
         CombineRgn(a, a, b, RGN_XOR);
         // The DC takes a copy of the region, so both handles can be deleted before the fill that
         // is clipped by it.
         SelectClipRgn(dc, a);
         DeleteObject(a), DeleteObject(b);
         RECT r{0, 0, 8, 8};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {{0, 0, kBlack}, {3, 3, kWhite}, {5, 5, kBlack}, {6, 6, kWhite}, {3, 0, kBlack}}},
      {"InvertRect and PatBlt DSTINVERT",
       [](HDC dc) {
         RECT r{0, 0, 2, 2};
         InvertRect(dc, &r);
         PatBlt(dc, 4, 4, 2, 2, DSTINVERT);
       },
       {{1, 1, kBlack}, {5, 5, kBlack}, {2, 2, kWhite}}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(12, 12);
    HBRUSH red = CreateSolidBrush(kRed);
    // The case may select other objects; the ones returned here are put back after the probes so
    // that the red brush can be deleted.
    HGDIOBJ oldBrush = SelectObject(canvas.dc, red);
    HGDIOBJ oldPen = SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    c.draw(canvas.dc);
    // Reads the memory directly because some cases leave a clip region or a moved origin in the
    // DC, which would change what GetPixel answers.
    for (const Probe& p : c.probes) EXPECT_EQ(canvas.Stored(p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
    SelectObject(canvas.dc, oldBrush);
    SelectObject(canvas.dc, oldPen);
    DeleteObject(red);
  }
}

TEST(GdiDraw, EveryDibDepthKeepsItsColours) {
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bpp);
    Canvas canvas(9, 3, bpp);
    // The 1-bit palette holds only black and white, so red could not come back unchanged there.
    const COLORREF colour = bpp == 1 ? kBlack : kRed;
    HBRUSH b = CreateSolidBrush(colour);
    // Covers columns 1 to 8 and rows 0 and 1. Column 0 and row 2 stay white as controls, and the
    // odd width of 9 makes the narrower depths deal with partly used bytes and row padding.
    RECT r{1, 0, 9, 2};
    FillRect(canvas.dc, &r, b);
    DeleteObject(b);
    EXPECT_EQ(canvas.At(0, 0), kWhite);
    EXPECT_EQ(canvas.At(8, 1), colour);
    EXPECT_EQ(canvas.At(8, 2), kWhite);
    // The same picture read out as a 24-bit bottom-up DIB.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 9;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // Nine pixels of 3 bytes are 27 bytes, and DIB rows are padded to a multiple of 4, hence 28.
    std::vector<BYTE> rows(3 * 28);
    ASSERT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 3, rows.data(), &info, DIB_RGB_COLORS), 3);
    // Bottom-up: the last stored row is the top one.
    const BYTE* top = rows.data() + 2 * 28;
    // 24-bit pixels are stored blue, green, red, so offset 2 is red. Column 8 of the top row lies
    // in the filled rectangle; the first stored row is picture row 2, which does not.
    EXPECT_EQ(RGB(top[8 * 3 + 2], top[8 * 3 + 1], top[8 * 3]), colour);
    EXPECT_EQ(RGB(rows[8 * 3 + 2], rows[8 * 3 + 1], rows[8 * 3]), kWhite);
  }
}

TEST(GdiDraw, StretchAndDibBlitsScaleAndMirror) {
  Canvas canvas(8, 8);
  // A 2 x 2 bottom-up DIB: bottom row red, white; top row black, white.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  const uint32_t pixels[] = {0x00FF0000, 0x00FFFFFF, 0x00000000, 0x00FFFFFF};
  // The result counts source scan lines, so it is 2 although four rows are drawn. Each source
  // pixel becomes a 2 x 2 block: black above red on the left, white on the right.
  ASSERT_EQ(StretchDIBits(canvas.dc, 0, 0, 4, 4, 0, 0, 2, 2, pixels, &info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(canvas.At(0, 0), kBlack);
  EXPECT_EQ(canvas.At(1, 1), kBlack);
  EXPECT_EQ(canvas.At(1, 3), kRed);
  EXPECT_EQ(canvas.At(3, 3), kWhite);
  // StretchBlt with a negative width mirrors.
  ASSERT_TRUE(StretchBlt(canvas.dc, 8, 4, -4, 4, canvas.dc, 0, 0, 4, 4, SRCCOPY));
  // The target spans x 4 to 7 with source column 0 landing on column 7. Black from (0, 0)
  // therefore arrives at (7, 4), white from (3, 3) at (4, 7) and red from (0, 3) at (7, 7). Source
  // and target rows do not overlap, so the copy cannot read its own output.
  EXPECT_EQ(canvas.At(7, 4), kBlack);
  EXPECT_EQ(canvas.At(4, 7), kWhite);
  EXPECT_EQ(canvas.At(7, 7), kRed);
  // A malformed header is refused.
  info.bmiHeader.biBitCount = 3;
  EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 4, 4, 0, 0, 2, 2, pixels, &info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(GdiDraw, ObjectsSelectDeleteAndDescribe) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_DOT, 1, kRed);
  HGDIOBJ old = SelectObject(dc, pen);
  // A new DC starts with the black stock pen selected.
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  // A selected pen can be deleted; the DC keeps drawing with it until another is selected.
  EXPECT_TRUE(DeleteObject(pen));
  // The DC still reports the deleted pen's handle as its previous object.
  EXPECT_EQ(SelectObject(dc, old), pen);
  LOGPEN lp{};
  EXPECT_EQ(GetObjectW(GetStockObject(WHITE_PEN), sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnColor, kWhite);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // stock objects stay
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
  // A bitmap is selected into one DC at a time and is not deleted while it is.
  HBITMAP bm = CreateCompatibleBitmap(dc, 4, 4);
  HDC other = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBm = SelectObject(dc, bm);
  // The bitmap is still held by dc, so the second selection fails and leaves other with its own
  // bitmap.
  EXPECT_EQ(SelectObject(other, bm), nullptr);
  EXPECT_FALSE(DeleteObject(bm));
  // Releasing the bitmap is what lets the same DeleteObject call succeed now.
  SelectObject(dc, oldBm);
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_EQ(SelectObject(dc, bm), nullptr) << "a deleted handle";
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  DeleteDC(other);
  DeleteDC(dc);
}

// ---- text ----

std::string PngDir() {
  // Unset and empty both fall back to gtest's temporary directory. The null test comes first, so
  // *dir is read only when there is a string.
  const char* dir = std::getenv("KELV_PNG_DIR");
  return dir && *dir ? dir : ::testing::TempDir();
}

TEST(GdiDraw, DejaVuSansTextIsMeasuredAndDrawnInsideItsRectangle) {
  Canvas canvas(320, 120);
  LOGFONTW lf{};
  // 8 * 96 / 72 is 10.67, rounded to 11. The negative sign asks for character height rather than
  // cell height.
  lf.lfHeight = -11;  // 8 points at 96 dpi
  std::u16string face = u"MS Shell Dlg";
  // Copies the 12 characters without a terminator; the zero-initialised LOGFONTW supplies it.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(canvas.dc, font);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tm));
  EXPECT_GE(tm.tmHeight, 12);
  EXPECT_LE(tm.tmHeight, 15);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  SIZE one{}, two{};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, TEXT("Paper size"), 10, &one));
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, TEXT("Paper size:"), 11, &two));
  EXPECT_GT(two.cx, one.cx);
  EXPECT_EQ(one.cy, tm.tmHeight);
  INT widths[2];
  ASSERT_TRUE(GetCharWidth32W(canvas.dc, 'i', 'm', nullptr) == FALSE);
  // A range of one character writes one width, so the two calls fill one array element each.
  ASSERT_TRUE(GetCharWidth32W(canvas.dc, 'i', 'i', widths));
  ASSERT_TRUE(GetCharWidth32W(canvas.dc, 'm', 'm', widths + 1));
  EXPECT_LT(widths[0], widths[1]);

  SetBkMode(canvas.dc, TRANSPARENT);
  RECT r{10, 10, 310, 30};
  // With DT_VCENTER the result is the distance from the top of the rectangle to the bottom of the
  // text. For a line height of 13 in this 20-pixel rectangle it is 3 + 13 = 16. The ampersand is a
  // prefix that underlines the P and is not drawn itself.
  EXPECT_EQ(DrawTextW(canvas.dc, TEXT("&Paper size: A4 210 x 297 mm"), -1, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER),
            (20 - tm.tmHeight) / 2 + tm.tmHeight);
  // Dark pixels inside the rectangle, none outside it.
  int inside = 0, outside = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 320; ++x) {
      // The text is black on white, so the red channel alone tells dark from light. Faint
      // smoothing pixels of 128 and above do not count.
      const bool dark = GetRValue(canvas.At(x, y)) < 128;
      const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      (in ? inside : outside) += dark ? 1 : 0;
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);

  // Word wrapping, measuring and the ellipsis.
  RECT calc{0, 0, 120, 0};
  // DT_CALCRECT draws nothing and only adjusts the rectangle, so its bottom may start at 0. The
  // sentence has to break into at least two lines at a width of 120.
  const int h = DrawTextW(canvas.dc, TEXT("Print on both sides of the paper"), -1, &calc, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(h, 2 * tm.tmHeight);
  EXPECT_LE(calc.right, 120);
  RECT wrapped{10, 40, 130, 80};
  DrawTextW(canvas.dc, TEXT("Print on both sides of the paper"), -1, &wrapped, DT_WORDBREAK);
  RECT cut{150, 40, 230, 60};
  SetTextColor(canvas.dc, RGB(0, 0, 160));
  DrawTextW(canvas.dc, TEXT("A very long caption that does not fit"), -1, &cut, DT_SINGLELINE | DT_END_ELLIPSIS);
  // Column 231 lies just past the right edge at 230, so a caption that was not shortened would
  // leave marks here.
  for (int y = 40; y < 60; ++y) EXPECT_EQ(canvas.At(231, y), kWhite);
  // Rotated text (the watermark preview turns its font by the escapement).
  lf.lfHeight = -20;
  // Escapement counts tenths of a degree, so 450 turns the baseline 45 degrees counterclockwise.
  lf.lfEscapement = 450;
  HFONT turned = CreateFontIndirectW(&lf);
  SelectObject(canvas.dc, turned);
  SetTextColor(canvas.dc, RGB(200, 0, 0));
  SetTextAlign(canvas.dc, TA_BOTTOM);
  TextOutW(canvas.dc, 240, 115, TEXT("DRAFT"), 5);
  // Restoring the original font takes the turned one out of the DC; the first font was already
  // replaced by it. Both can then be deleted.
  SelectObject(canvas.dc, old);
  DeleteObject(font);
  DeleteObject(turned);
  EXPECT_TRUE(platform::gdi::WriteBitmapPng(canvas.bitmap, PngDir() + "/gdi_text.png"));
}

// ---- surface DCs of the window layer ----

TEST(GdiDraw, SurfaceDcDrawsAtItsOriginInsideItsBounds) {
  HBITMAP surface = platform::gdi::CreateWindowSurface(40, 30, RGB(240, 240, 240));
  ASSERT_NE(surface, nullptr);
  // The origin and the bounds are both in surface pixels: (0, 0) of this DC is surface pixel (10,
  // 5), and drawing is limited to the 10 x 10 area from there.
  HDC dc = platform::gdi::CreateSurfaceDc(surface, POINT{10, 5}, RECT{10, 5, 20, 15});
  ASSERT_NE(dc, nullptr);
  RECT all{-100, -100, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
  EXPECT_EQ(GetPixel(dc, 9, 9), kBlack);
  // Maps to surface pixel (20, 15), the first one beyond the exclusive right and bottom bounds.
  EXPECT_EQ(GetPixel(dc, 10, 10), CLR_INVALID) << "outside the window";
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right - box.left, 10);
  // The surface seen through a memory DC.
  HDC mem = CreateCompatibleDC(nullptr);
  // The surface DC is still alive here, and the reads below need this selection to work, so a
  // surface DC must not block its bitmap from being selected into a memory DC.
  HGDIOBJ old = SelectObject(mem, surface);
  // This DC has no shifted origin, so the coordinates are plain surface pixels: (10, 5) is the
  // first filled one, and its left neighbour keeps the surface's initial grey.
  EXPECT_EQ(GetPixel(mem, 10, 5), kBlack);
  EXPECT_EQ(GetPixel(mem, 9, 5), RGB(240, 240, 240));
  EXPECT_EQ(GetPixel(mem, 20, 15), RGB(240, 240, 240));
  SelectObject(mem, old);
  DeleteDC(mem);
  EXPECT_TRUE(platform::gdi::WriteDcPng(dc, PngDir() + "/gdi_surface.png"));
  // The DC drawing on the surface goes first, then the surface itself, which mem has already
  // released.
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(surface));
}

}  // namespace
