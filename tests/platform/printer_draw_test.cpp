// Drawing on printer DCs: what a recording driver (fixtures/fake_draw_driver.cpp) receives for each
// GDI call, with the hooks and capabilities it announces and the calls it refuses, and what the
// engine draws in its place (the driver's surface is an engine bitmap, looked at pixel by pixel).
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fake_draw_printer.h"
#include "fake_ddi_record.h"
#include "gdi/printer_dc.h"
#include "spooler/spooler.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

// Path and paint hooks are kept apart from the blit hooks, so a test can hook one group and leave
// the other to the engine.
constexpr FLONG kPathHooks = HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_PAINT;
constexpr FLONG kBlitHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS | HOOK_STRETCHBLTROP;

// A test that needs other hooks or capabilities in its second half closes its DC, calls KFakeReset
// and opens a new one, because Open stores both settings before the document starts.
class PrinterDrawTest : public FakeDrawPrinterTest {
 protected:
  // A DC on a started page, with the driver announcing `hooks` and `caps`.
  HDC Open(FLONG hooks, FLONG caps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE) {
    // Both values are stored before OpenDocument, so the driver has them when it announces itself
    // for this document.
    KFakeSet("draw.hooks", static_cast<long>(hooks));
    KFakeSet("draw.caps", static_cast<long>(caps));
    return OpenDocument(u"Drawing", u"C:\\draw.prn");
  }
};

// Joins the recorded calls into one string with a newline after each, so a single comparison
// covers their number, order and text. An empty list gives an empty string, which is how the cases
// that draw nothing are matched.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Each GDI call and the driver call it produces: the path in 28.4 device units record by record,
// the clip, the line attributes and the brush.
TEST_F(PrinterDrawTest, CallsBecomeTheHookedPathCalls) {
  // `draw` runs on the shared DC and `expected` holds the driver calls in order. An empty
  // `expected` means that no call may arrive.
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
    std::vector<std::string> expected;
  };
  // Coordinates are device pixels times 16, so pixel 10 is written 160. In the path text B stands
  // on the first record of a figure, E on the last, C on a closed one and Z on a curve record. A
  // rectangle from 10 to 30 ends at pixel 29, which is 29 * 16 = 464.
  const std::vector<Case> cases = {
      {"cosmetic line", [](HDC dc) { MoveToEx(dc, 10, 10, nullptr); LineTo(dc, 50, 30); },
       {"DrvStrokePath path={BER 160,160 800,480} clip=T la=fl=0 w=1 xform=none brush=000000 mix=d0d"}},
      {"polyline keeps its points in one record",
       [](HDC dc) { POINT p[] = {{0, 0}, {10, 0}, {10, 10}}; Polyline(dc, p, 3); },
       {"DrvStrokePath path={BER 0,0 160,0 160,160} clip=T la=fl=0 w=1 xform=none brush=000000 mix=d0d"}},
      {"rectangle: stroke and fill, right and bottom edges left out",
       [](HDC dc) { SelectObject(dc, GetStockObject(GRAY_BRUSH)); Rectangle(dc, 10, 20, 30, 40); },
       {"DrvStrokeAndFillPath path={BECR 160,320 464,320 464,624 160,624} clip=T la=fl=0 w=1 xform=none "
        "stroke=000000 fill=808080 mix=d0d options=1"}},
      {"polygon with the winding rule, no pen",
       [](HDC dc) {
         // With a null pen there is nothing to stroke, so the driver gets a plain fill instead of
         // the combined stroke and fill call. WINDING arrives as options=2, where the default
         // alternate rule gives 1.
         SelectObject(dc, GetStockObject(NULL_PEN));
         SetPolyFillMode(dc, WINDING);
         POINT p[] = {{0, 0}, {8, 0}, {0, 8}};
         Polygon(dc, p, 3);
       },
       {"DrvFillPath path={BECR 0,0 128,0 0,128} clip=T brush=ffffff mix=d0d options=2"}},
      {"dashed cosmetic pen: style steps",
       [](HDC dc) { SelectObject(dc, CreatePen(PS_DASH, 1, RGB(255, 0, 0))); MoveToEx(dc, 0, 0, nullptr); LineTo(dc, 20, 0); },
       {"DrvStrokePath path={BER 0,0 320,0} clip=T la=fl=8 w=1 style=3,1 xform=none brush=ff0000 mix=d0d"}},
      {"geometric pen: width, caps, joins and the transform",
       [](HDC dc) {
         // The pen is geometric even though it draws a simple line, so the expected text carries
         // width, join, cap, miter limit and a transform. The cosmetic pens in this table show
         // xform=none.
         LOGBRUSH lb{BS_SOLID, RGB(0, 0, 255), 0};
         SelectObject(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 6, &lb, 0, nullptr));
         MoveToEx(dc, 10, 10, nullptr);
         LineTo(dc, 20, 10);
       },
       {"DrvStrokePath path={BER 160,160 320,160} clip=T la=fl=1 w=6 join=2 cap=1 miter=10 xform=0(1,0,0,1) brush=0000ff mix=d0d"}},
      {"user style on a geometric pen",
       [](HDC dc) {
         LOGBRUSH lb{BS_SOLID, 0, 0};
         // The lengths reach the driver unchanged as style=4,2. The expected fl=9 combines the
         // geometric flag 1 with the styled flag 8, and join=0 is the round join, which applies
         // because the pen names no other.
         const DWORD style[] = {4, 2};
         SelectObject(dc, ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 2, &lb, 2, style));
         MoveToEx(dc, 10, 10, nullptr);
         LineTo(dc, 19, 10);
       },
       {"DrvStrokePath path={BER 160,160 304,160} clip=T la=fl=9 w=2 join=0 cap=2 miter=10 style=4,2 xform=0(1,0,0,1) brush=000000 mix=d0d"}},
      {"Béziers go to the driver as curves",
       [](HDC dc) { POINT p[] = {{0, 0}, {4, 8}, {8, 8}, {12, 0}}; PolyBezier(dc, p, 4); },
       {"DrvStrokePath path={BEZR 0,0 64,128 128,128 192,0} clip=T la=fl=0 w=1 xform=none brush=000000 mix=d0d"}},
      {"lines and curves of one figure are separate records",
       [](HDC dc) {
         // The position is set before BeginPath and becomes the first point of the figure, 0,0 in
         // the first record.
         MoveToEx(dc, 0, 0, nullptr);
         BeginPath(dc);
         LineTo(dc, 4, 0);
         POINT c[] = {{6, 2}, {6, 4}, {4, 6}};
         // PolyBezierTo starts at the current point, so three points make one whole curve and the
         // middle record holds just those three.
         PolyBezierTo(dc, c, 3);
         LineTo(dc, 0, 6);
         // Closing adds no point. It marks the last record with C, and the driver draws the line
         // back to the start.
         CloseFigure(dc);
         EndPath(dc);
         StrokePath(dc);
       },
       {"DrvStrokePath path={BR 0,0 64,0}{Z 96,32 96,64 64,96}{EC 0,96} clip=T la=fl=0 w=1 xform=none brush=000000 mix=d0d"}},
      {"hatched brush reaches the driver as a pattern",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         SelectObject(dc, CreateHatchBrush(HS_CROSS, RGB(0, 128, 0)));
         // The right and bottom edges are left out with a null pen too: 9 becomes pixel 8, or 128.
         Rectangle(dc, 0, 0, 9, 9);
       },
       {"DrvFillPath path={BECR 0,0 128,0 128,128 0,128} clip=T brush=pattern mix=d0d options=1"}},
      {"a clip rectangle", [](HDC dc) {
         // The path is passed on uncut, from 0 to 1600, with the rectangle beside it, so the
         // cutting is left to the driver.
         IntersectClipRect(dc, 5, 5, 50, 40);
         MoveToEx(dc, 0, 0, nullptr);
         LineTo(dc, 100, 100);
       },
       {"DrvStrokePath path={BER 0,0 1600,1600} clip=R(5,5,50,40) la=fl=0 w=1 xform=none brush=000000 mix=d0d"}},
      {"an excluded rectangle makes a complex clip", [](HDC dc) {
         IntersectClipRect(dc, 0, 0, 20, 20);
         // Taking the hole out of the 20 x 20 square leaves four rectangles, listed from top to
         // bottom: the full band above, the pieces left and right of the hole, and the full band
         // below.
         ExcludeClipRect(dc, 5, 5, 10, 10);
         MoveToEx(dc, 0, 0, nullptr);
         LineTo(dc, 19, 19);
       },
       {"DrvStrokePath path={BER 0,0 304,304} clip=C(0,0,20,5)(0,5,5,10)(10,5,20,10)(0,10,20,20) la=fl=0 w=1 "
        "xform=none brush=000000 mix=d0d"}},
      {"a clip that leaves nothing draws nothing", [](HDC dc) {
         IntersectClipRect(dc, 0, 0, 10, 10);
         // The two rectangles do not meet, so the clip region becomes empty.
         IntersectClipRect(dc, 20, 20, 30, 30);
         Rectangle(dc, 0, 0, 50, 50);
       },
       {}},
      {"a shape beside the clip draws nothing", [](HDC dc) {
         // Here the clip is not empty, but the shape lies wholly outside it, and the call is
         // dropped before it reaches the driver.
         IntersectClipRect(dc, 0, 0, 10, 10);
         Rectangle(dc, 40, 40, 50, 50);
       },
       {}},
      {"MM_LOMETRIC: tenths of a millimetre, y up", [](HDC dc) {
         SetMapMode(dc, MM_LOMETRIC);
         MoveToEx(dc, 0, 0, nullptr);
         // 254 tenths of a millimetre are one inch, 100 pixels at 100 dpi, hence 1600. Since y
         // points up, -127 goes half an inch down the page, 50 pixels or 800.
         LineTo(dc, 254, -127);
       },
       {"DrvStrokePath path={BER 0,0 1600,800} clip=T la=fl=0 w=1 xform=none brush=000000 mix=d0d"}},
      {"MM_ANISOTROPIC extents and origins", [](HDC dc) {
         // The mode has to come first, because the extent calls have no effect in the default
         // MM_TEXT mode.
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 10, 10, nullptr);
         SetViewportExtEx(dc, 30, 20, nullptr);
         SetViewportOrgEx(dc, 5, 5, nullptr);
         MoveToEx(dc, 0, 0, nullptr);
         // x is 10 * 30 / 10 + 5 = 35 pixels, or 560, and y is 10 * 20 / 10 + 5 = 25 pixels, or
         // 400. The start point lands on the viewport origin, 5 * 16 = 80.
         LineTo(dc, 10, 10);
       },
       {"DrvStrokePath path={BER 80,80 560,400} clip=T la=fl=0 w=1 xform=none brush=000000 mix=d0d"}},
      {"world transform: a quarter turn, kept in 28.4 precision", [](HDC dc) {
         // World transforms are accepted only in advanced graphics mode.
         SetGraphicsMode(dc, GM_ADVANCED);
         // This maps x to 100 - y and y to x, so (10,0) lands on (100,10), which is 1600,160.
         XFORM x{0, 1, -1, 0, 100, 0};
         SetWorldTransform(dc, &x);
         MoveToEx(dc, 0, 0, nullptr);
         LineTo(dc, 10, 0);
         XFORM half{0.5f, 0, 0, 0.5f, 0, 0};
         // MWT_IDENTITY ignores the matrix it is given and resets the transform. The halving comes
         // from the next call.
         ModifyWorldTransform(dc, &half, MWT_IDENTITY);
         SetWorldTransform(dc, &half);
         // Half of 1 is half a pixel, or 8 sixteenths, and half of 3 is 24 sixteenths. Rounding to
         // whole pixels would lose both values.
         MoveToEx(dc, 1, 1, nullptr);
         LineTo(dc, 3, 3);
       },
       {"DrvStrokePath path={BER 1600,0 1600,160} clip=T la=fl=0 w=1 xform=none brush=000000 mix=d0d",
        "DrvStrokePath path={BER 8,8 24,24} clip=T la=fl=0 w=1 xform=none brush=000000 mix=d0d"}},
      {"the DC's binary raster operation is the mix", [](HDC dc) {
         // The operation's number stands in both bytes of the mix: R2_XORPEN is 7 and gives 707,
         // where the default R2_COPYPEN, 13, gives d0d.
         SetROP2(dc, R2_XORPEN);
         MoveToEx(dc, 0, 0, nullptr);
         LineTo(dc, 1, 1);
       },
       {"DrvStrokePath path={BER 0,0 16,16} clip=T la=fl=0 w=1 xform=none brush=000000 mix=707"}},
      {"PatBlt: the brush through DrvBitBlt", [](HDC dc) {
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         // PatBlt takes a width and height, but the driver gets edges: 10 + 20 = 30 and 10 + 5 =
         // 15. The raster operation 5A is repeated in both bytes as 5a5a.
         PatBlt(dc, 10, 10, 20, 5, PATINVERT);
       },
       {"DrvBitBlt dst=10,10,30,15 src=none mask=no clip=T brush=000000 rop=5a5a"}},
  };
  // Both groups are hooked because the last case expects DrvBitBlt while the others expect path
  // calls.
  HDC dc = Open(kPathHooks | kBlitHooks);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one DC, so each is wrapped in a save and restore. Otherwise a pen, clip or
    // mapping mode would carry over into the next case.
    SaveDC(dc);
    EXPECT_EQ(Joined(Calls(dc, c.draw)), Joined(c.expected));
    RestoreDC(dc, -1);
  }
  Close(dc);
}

TEST_F(PrinterDrawTest, EllipsesAreMarkedAndFlattenedForADriverWithoutCurves) {
  HDC dc = Open(kPathHooks, GCAPS_GEOMETRICWIDE);
  SelectObject(dc, GetStockObject(NULL_PEN));
  // The box shrinks by one pixel to 40 x 20, so the figure starts at the middle of its right side,
  // (40,10), written 640,160.
  auto calls = Calls(dc, [](HDC d) { Ellipse(d, 0, 0, 41, 21); });
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("DrvFillPath path=ellipse{BECR 640,160 ", 0), 0u) << calls[0];
  EXPECT_EQ(calls[0].find("Z"), std::string::npos) << "no curve records without GCAPS_BEZIERS";
  Close(dc);

  KFakeReset();
  dc = Open(kPathHooks);
  SelectObject(dc, GetStockObject(NULL_PEN));
  calls = Calls(dc, [](HDC d) { Ellipse(d, 0, 0, 41, 21); });
  ASSERT_EQ(calls.size(), 1u);
  // The start point and four quarter curves.
  EXPECT_EQ(calls[0].rfind("DrvFillPath path=ellipse{BECZR 640,160 ", 0), 0u) << calls[0];
  // Each point holds one comma and the rest of this line has none, so commas count points: one
  // start point plus 4 curves of 3 points make 13.
  EXPECT_EQ(std::count(calls[0].begin(), calls[0].end(), ','), 13 + 0) << calls[0];
  Close(dc);
}

TEST_F(PrinterDrawTest, LongFiguresAreSplitIntoRecords) {
  HDC dc = Open(kPathHooks);
  std::vector<POINT> points;
  // Neighbouring points differ in x, even where it wraps after 200, so no line has zero length.
  // The 1200 points give 1199 lines, 512 + 512 + 175.
  for (int i = 0; i < 1200; ++i) points.push_back(POINT{i % 200, i / 10});
  auto calls = Calls(dc, [&](HDC d) { Polyline(d, points.data(), static_cast<int>(points.size())); });
  ASSERT_EQ(calls.size(), 1u);
  // The start point and 512 lines, then 512, then the last 175 lines.
  EXPECT_EQ(calls[0].substr(0, calls[0].find(" clip=")),
            "DrvStrokePath path={BR [513 points]}{ [512 points]}{E [175 points]}");
  Close(dc);
}

// What GDI does when the driver refuses or lacks a capability.
TEST_F(PrinterDrawTest, RefusedCallsAreBrokenIntoSimplerOnes) {
  HDC dc = Open(kPathHooks);
  KFakeSet("refuse.DrvStrokeAndFillPath", 1);
  auto calls = Calls(dc, [](HDC d) { Rectangle(d, 0, 0, 5, 5); });
  // A refused call is still recorded, so the combined call comes first, followed by its two parts.
  // The fill precedes the stroke, which keeps the outline on top.
  ASSERT_EQ(calls.size(), 3u) << Joined(calls);
  EXPECT_EQ(calls[0].rfind("DrvStrokeAndFillPath ", 0), 0u);
  EXPECT_EQ(calls[1].rfind("DrvFillPath path={BECR 0,0 64,0 64,64 0,64}", 0), 0u);
  EXPECT_EQ(calls[2].rfind("DrvStrokePath path={BECR 0,0 64,0 64,64 0,64}", 0), 0u);

  // A refused curve is flattened and offered again.
  KFakeSet("refuse.DrvStrokePath", 1);
  // At its halfway point this curve has x = (0 + 12 + 24 + 12) / 8 = 6 and y = (0 + 24 + 24 + 0) /
  // 8 = 6, the pixel looked at below.
  calls = Calls(dc, [](HDC d) { POINT p[] = {{0, 0}, {4, 8}, {8, 8}, {12, 0}}; PolyBezier(d, p, 4); });
  ASSERT_EQ(calls.size(), 2u) << Joined(calls);
  EXPECT_NE(calls[0].find("{BEZR"), std::string::npos);
  EXPECT_EQ(calls[1].find("Z"), std::string::npos);
  // And then drawn by the engine: pixels on the curve's ends.
  EXPECT_EQ(Pixel(dc, 6, 6), 0x000000u);  // the middle of the curve
  Close(dc);

  // A wide line without GCAPS_GEOMETRICWIDE is widened into a winding fill.
  KFakeReset();
  dc = Open(kPathHooks, GCAPS_BEZIERS);
  // A solid pen wider than one pixel is a geometric pen, so it depends on the capability left out
  // here.
  SelectObject(dc, CreatePen(PS_SOLID, 8, RGB(0, 0, 0)));
  calls = Calls(dc, [](HDC d) { MoveToEx(d, 20, 20, nullptr); LineTo(d, 60, 20); });
  ASSERT_EQ(calls.size(), 1u) << Joined(calls);
  EXPECT_EQ(calls[0].rfind("DrvFillPath ", 0), 0u);
  // The winding rule keeps overlapping parts of the widened outline filled, where the alternate
  // rule would leave holes.
  EXPECT_NE(calls[0].find("options=2"), std::string::npos);
  Close(dc);
}

// Without hooks the engine draws into the surface: a filled, outlined rectangle, a dashed line, a
// clipped fill and a pattern blit, checked pixel by pixel.
TEST_F(PrinterDrawTest, TheEngineDrawsWhatTheDriverDoesNotHook) {
  // With no hooks announced, the list of driver calls has to be empty, and the results are read
  // from the surface.
  HDC dc = Open(0);
  EXPECT_TRUE(Calls(dc, [](HDC d) {
                HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
                SelectObject(d, red);
                Rectangle(d, 10, 10, 30, 20);
              }).empty());
  // The outline covers columns 10..29 and rows 10..19; the fill is inside it.
  EXPECT_EQ(Pixel(dc, 10, 10), 0x000000u);
  EXPECT_EQ(Pixel(dc, 29, 19), 0x000000u);
  EXPECT_EQ(Pixel(dc, 30, 20), 0xFFFFFFu);
  EXPECT_EQ(Pixel(dc, 20, 15), 0xFF0000u);
  // The 20 x 10 rectangle loses one pixel on each side to the outline, leaving 18 x 8 of fill. The
  // outline is two full rows of 20 and two columns of 8.
  EXPECT_EQ(Count(dc, 0xFF0000, RECT{0, 0, 60, 40}), 18u * 8u);
  EXPECT_EQ(Count(dc, 0x000000, RECT{0, 0, 60, 40}), 2u * 20u + 2u * 8u);

  // A cosmetic PS_DOT line at 100 dpi: steps of 4 pixels on, 4 off.
  SelectObject(dc, CreatePen(PS_DOT, 1, RGB(0, 0, 255)));
  MoveToEx(dc, 0, 50, nullptr);
  LineTo(dc, 40, 50);
  // Pixels 0 to 3 are blue, 4 to 7 white, and so on. Four whole periods of 8 pixels are checked.
  for (int x = 0; x < 32; ++x) EXPECT_EQ(Pixel(dc, x, 50), (x / 4) % 2 == 0 ? 0x0000FFu : 0xFFFFFFu) << x;

  // A clip region cuts a fill.
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // The clip square lies wholly inside the ellipse: its far corner is about 14 pixels from the
  // centre, against a radius of about 20. All 100 pixels are therefore filled, and the larger
  // counting area shows that none fall outside.
  HRGN clip = CreateRectRgn(100, 100, 110, 110);
  SelectClipRgn(dc, clip);
  Ellipse(dc, 90, 90, 130, 130);
  EXPECT_EQ(Count(dc, 0x000000, RECT{80, 80, 140, 140}), 100u);
  // A null region removes the clip, which would otherwise cut away the hatch drawn next. The DC
  // works with its own copy of the region, so the handle can be deleted afterwards.
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);

  // PatBlt with a hatch brush.
  SelectObject(dc, CreateHatchBrush(HS_HORIZONTAL, RGB(0, 128, 0)));
  PatBlt(dc, 150, 0, 16, 16, PATCOPY);
  // The hatch has one line in every 8 rows, so 16 rows hold 2 lines of 16 pixels.
  EXPECT_EQ(Count(dc, 0x008000, RECT{150, 0, 166, 16}), 32u);
  Close(dc);
}

// Images through StretchDIBits in every format reach the surface with their colours: through the
// engine (no blit hooks), and to a hooking driver as DrvCopyBits, DrvStretchBlt or DrvStretchBltROP.
TEST_F(PrinterDrawTest, DibsOfEveryFormatArriveWithTheirColours) {
  // `masks` matters for BI_BITFIELDS alone, and `topDown` decides the sign of the height and the
  // order of rows in memory.
  struct Format {
    const char* name;
    WORD bits;
    DWORD compression;
    DWORD masks[3];
    bool topDown;
  };
  const Format formats[] = {
      {"1 bpp", 1, BI_RGB, {}, false},          {"4 bpp", 4, BI_RGB, {}, false},
      {"8 bpp", 8, BI_RGB, {}, true},           {"16 bpp 5-5-5", 16, BI_RGB, {}, false},
      {"16 bpp 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, true},
      {"24 bpp", 24, BI_RGB, {}, false},        {"24 bpp top-down", 24, BI_RGB, {}, true},
      {"32 bpp", 32, BI_RGB, {}, false},        {"32 bpp bit fields", 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, true},
  };
  // A 4 x 2 image: top row red, blue, then white; bottom row black (two colours for 1 bpp).
  const ULONG top[4] = {0xFF0000, 0x0000FF, 0xFFFFFF, 0xFFFFFF}, bottom[4] = {0, 0, 0, 0};
  HDC dc = Open(0);
  int slot = 0;
  for (const Format& f : formats) {
    SCOPED_TRACE(f.name);
    // BITMAPINFO has room for one colour entry, but an 8 bpp image without a colour count has a
    // table of 256, so the header is followed by a full table.
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD table[256];
    } info{};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = 4;
    info.h.biHeight = f.topDown ? -2 : 2;
    info.h.biPlanes = 1;
    info.h.biBitCount = f.bits;
    info.h.biCompression = f.compression;
    const bool oneBit = f.bits == 1;
    // With two palette entries, 1 bpp turns red and blue into white. The same function gives the
    // expected pixels, so both sides agree.
    auto colourOf = [&](ULONG c) { return oneBit && c != 0 ? 0xFFFFFFu : c; };
    // Palette: 0 black, 1 white, 2 red, 3 blue.
    const ULONG palette[4] = {0, 0xFFFFFF, 0xFF0000, 0x0000FF};
    for (int i = 0; i < 4; ++i)
      info.table[i] = RGBQUAD{static_cast<BYTE>(palette[i]), static_cast<BYTE>(palette[i] >> 8), static_cast<BYTE>(palette[i] >> 16), 0};
    // For bit fields the three masks stand where the palette would start, directly after the
    // header, and overwrite it.
    if (f.compression == BI_BITFIELDS) std::memcpy(info.table, f.masks, sizeof f.masks);
    // Rows are padded to 4 bytes: 4 pixels at 24 bpp take 96 bits, or 12 bytes, while at 1 bpp
    // they still take 4.
    const int stride = ((4 * f.bits + 31) / 32) * 4;
    std::vector<BYTE> bits(static_cast<size_t>(stride) * 2, 0);
    auto put = [&](int row, int x, ULONG c) {  // row 0 is the top row
      // A bottom-up image stores its last row first, so the top row goes to memory row 1.
      const int memRow = f.topDown ? row : 1 - row;
      BYTE* p = bits.data() + memRow * stride;
      c = colourOf(c);
      const ULONG index = c == 0 ? 0 : c == 0xFFFFFF ? 1 : c == 0xFF0000 ? 2 : 3;
      const ULONG r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
      switch (f.bits) {
        // The leftmost pixel is the highest bit of the byte. At 4 bpp it is likewise the high
        // half.
        case 1: p[0] |= static_cast<BYTE>((index & 1) << (7 - x)); break;
        case 4: p[x / 2] |= static_cast<BYTE>(index << (x % 2 ? 0 : 4)); break;
        case 8: p[x] = static_cast<BYTE>(index); break;
        case 16: {
          const WORD v = f.compression == BI_BITFIELDS ? static_cast<WORD>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))
                                                       : static_cast<WORD>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
          std::memcpy(p + x * 2, &v, 2);
          break;
        }
        case 24: p[x * 3] = static_cast<BYTE>(b), p[x * 3 + 1] = static_cast<BYTE>(g), p[x * 3 + 2] = static_cast<BYTE>(r); break;
        default: {
          // The masks of this format put red in the lowest byte, whereas plain BI_RGB has blue
          // there.
          const DWORD v = f.compression == BI_BITFIELDS ? (r | g << 8 | b << 16) : (b | g << 8 | r << 16);
          std::memcpy(p + x * 4, &v, 4);
        }
      }
    };
    for (int x = 0; x < 4; ++x) put(0, x, top[x]), put(1, x, bottom[x]);
    // Each format drawn three times larger into its own place on the page.
    const int ox = (slot % 6) * 30, oy = (slot / 6) * 30;
    ++slot;
    ASSERT_EQ(StretchDIBits(dc, ox, oy, 12, 6, 0, 0, 4, 2, bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    for (int x = 0; x < 4; ++x) {
      // Every source pixel becomes a 3 x 3 block. Its middle is sampled, at offset 1 across and at
      // rows 1 and 4, to stay off the block edges.
      EXPECT_EQ(Pixel(dc, ox + x * 3 + 1, oy + 1), colourOf(top[x])) << x;
      EXPECT_EQ(Pixel(dc, ox + x * 3 + 1, oy + 4), colourOf(bottom[x])) << x;
    }
  }
  Close(dc);

  // To a driver that hooks blits: an unstretched copy, a stretch and a stretch with another ROP.
  KFakeReset();
  dc = Open(kBlitHooks);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // A row of two 24 bpp pixels takes 6 bytes and is padded to 8. Bytes are stored blue, green,
  // red, so the first pixel is red, and the height is positive, so these 8 bytes are the bottom
  // row.
  const BYTE bits[16] = {0x00, 0x00, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0};
  auto calls = Calls(dc, [&](HDC d) {
    // Source and destination sizes are equal here, which leads to DrvCopyBits. The next call
    // stretches with SRCCOPY and gets DrvStretchBlt, and SRCAND needs the ROP variant, with its
    // code 88 doubled to 8888.
    SetDIBitsToDevice(d, 5, 6, 2, 2, 0, 0, 0, 2, bits, &info, DIB_RGB_COLORS);
    StretchDIBits(d, 0, 0, 20, 10, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(d, 0, 0, 20, 10, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCAND);
  });
  EXPECT_EQ(Joined(calls),
            "DrvCopyBits dst=5,6,7,8 src=2x2 fmt=5 first=0000ff at=0,0 clip=T\n"
            "DrvStretchBlt dst=0,0,20,10 from=0,0,2,2 src=2x2 fmt=5 first=0000ff clip=T mode=1\n"
            "DrvStretchBltROP dst=0,0,20,10 from=0,0,2,2 src=2x2 fmt=5 first=0000ff clip=T brush=none mode=1 rop=8888\n");
  Close(dc);
}

}  // namespace
