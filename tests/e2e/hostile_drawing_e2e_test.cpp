// Hostile drawing on a printer DC of the installed driver, in both render modes: images with bad
// headers, sizes and palettes, destinations of zero, negative, huge and far-off extents, source
// rectangles outside their image, degenerate and empty paths, pens and brushes of no use, and
// clip regions that exclude everything. Whatever GDI refuses or draws, each job must end well
// formed (every token readable, one form feed a page, the trailer last), the renderer's
// exception guard must have caught nothing, and a page drawn after the hostile calls on the same
// DC must still print.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "advapi/eventlog.h"
#include "installed_devmode.h"
#include "renderer_only.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/test_machine.h"

namespace {

using testing_support::InstalledPrinthostTest;
using testing_support::TestMachine;
using testing_support::TokenKind;

// The tests rely on this model rendering raster from its own default device mode; the vector jobs
// need an explicit device mode instead.
constexpr char16_t kSmallPrinter[] = u"KELV Colour 2200 PCL";
constexpr char16_t kJobFile[] = u"C:\\hostile.prn";

// Counts the KELV_UM records in the event log. PrintCase takes the count before and after a job
// and compares the two, so records left by earlier cases do no harm.
size_t RendererEventCount() {
  size_t n = 0;
  for (const auto& record : platform::ReadEventLog())
    if (record.source == u"KELV_UM") ++n;
  return n;
}

// A DIB header with its colour table or masks, in one block.
struct Dib {
  // The table must directly follow the header: Info() presents the two as one BITMAPINFO, whose
  // colours or masks begin right after the 40 header bytes.
  BITMAPINFOHEADER header{};
  // 256 entries fill the palette of an 8-bit image; with BI_BITFIELDS the first three are the red,
  // green and blue masks.
  DWORD table[256] = {};
  Dib(LONG w, LONG h, WORD bpp, DWORD compression = BI_RGB) {
    header.biSize = sizeof header;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = bpp;
    header.biCompression = compression;
    // A grey ramp: entry 0x5A becomes 0x005A5A5A, the colour an 8-bit image picks with the bytes
    // of Bits(). Read as masks, the first entries are 0, 0x010101 and 0x020202.
    for (DWORD i = 0; i < 256; ++i) table[i] = i * 0x010101u;
  }
  // Points into this object, so the Dib must outlive the call that uses it. A temporary passed to
  // Stretch does, as it lives to the end of the full expression.
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&header); }
};

// Bits enough for a small image (64 x 64 at 32 bits).
std::vector<BYTE>& Bits() {
  // 16384 bytes shared by the cases; a 16 x 16 image at 24 bits needs 16 rows of 48, or 768.
  // StretchDIBits gets no buffer length, so GDI knows the image's size from the header alone.
  static std::vector<BYTE> bits(64 * 64 * 4, 0x5A);
  return bits;
}

// The default source rectangle is the whole of a 16 x 16 image. The cases ignore the result,
// because a refusal and a drawing are both acceptable; PrintCase judges the finished job.
int Stretch(HDC dc, const Dib& dib, int x, int y, int w, int h, int sx = 0, int sy = 0, int sw = 16, int sh = 16,
            UINT usage = DIB_RGB_COLORS, DWORD rop = SRCCOPY) {
  return StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, Bits().data(), dib.Info(), usage, rop);
}

// `what` names the case in failure traces; `draw` runs between StartPage and EndPage of the first
// page.
struct Case {
  const char* what;
  std::function<void(HDC)> draw;
};

// Built on the first call and shared by both tests. The lambdas capture nothing, so a case makes
// its GDI objects anew for the DC it is given.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Bad headers: each must be refused, not read.
      {"header size 0", [](HDC dc) { Dib d(16, 16, 24); d.header.biSize = 0; Stretch(dc, d, 100, 100, 200, 200); }},
      {"header size huge", [](HDC dc) { Dib d(16, 16, 24); d.header.biSize = 0x7FFFFFFF; Stretch(dc, d, 100, 100, 200, 200); }},
      {"no planes", [](HDC dc) { Dib d(16, 16, 24); d.header.biPlanes = 0; Stretch(dc, d, 100, 100, 200, 200); }},
      {"7 bits a pixel", [](HDC dc) { Stretch(dc, Dib(16, 16, 7), 100, 100, 200, 200); }},
      {"run-length compression", [](HDC dc) { Stretch(dc, Dib(16, 16, 8, BI_RLE8), 100, 100, 200, 200); }},
      {"unknown compression", [](HDC dc) { Stretch(dc, Dib(16, 16, 24, 0x7777), 100, 100, 200, 200); }},
      {"bit fields on 24 bits", [](HDC dc) { Stretch(dc, Dib(16, 16, 24, BI_BITFIELDS), 100, 100, 200, 200); }},
      {"bit fields without masks", [](HDC dc) {
         Dib d(16, 16, 32, BI_BITFIELDS);
         // Clears the masks the constructor's ramp left there, so that no bits of a pixel belong
         // to any colour.
         d.table[0] = d.table[1] = d.table[2] = 0;
         Stretch(dc, d, 100, 100, 200, 200);
       }},
      {"bit fields overlapping", [](HDC dc) {
         Dib d(16, 16, 16, BI_BITFIELDS);
         // Three equal masks: red, green and blue all claim the same 16 bits of the pixel.
         d.table[0] = d.table[1] = d.table[2] = 0xFFFF;
         Stretch(dc, d, 100, 100, 200, 200);
       }},
      {"more colours than 8 bits hold", [](HDC dc) { Dib d(16, 16, 8); d.header.biClrUsed = 100000; Stretch(dc, d, 100, 100, 200, 200); }},
      {"one colour for 8 bits", [](HDC dc) { Dib d(16, 16, 8); d.header.biClrUsed = 1; Stretch(dc, d, 100, 100, 200, 200); }},
      {"palette indexes without a palette", [](HDC dc) {
         Dib d(16, 16, 8);
         // With DIB_PAL_COLORS the table is read as 16-bit indexes into the DC's palette, so an
         // entry of 0xFFFFFFFF supplies two indexes of 65535, far past the default palette.
         for (DWORD& e : d.table) e = 0xFFFFFFFF;
         Stretch(dc, d, 100, 100, 200, 200, 0, 0, 16, 16, DIB_PAL_COLORS);
       }},
      {"bad colour use", [](HDC dc) { Stretch(dc, Dib(16, 16, 8), 100, 100, 200, 200, 0, 0, 16, 16, 77); }},
      // Sizes.
      {"zero width", [](HDC dc) { Stretch(dc, Dib(0, 16, 24), 100, 100, 200, 200); }},
      {"negative width", [](HDC dc) { Stretch(dc, Dib(-16, 16, 24), 100, 100, 200, 200); }},
      {"zero height", [](HDC dc) { Stretch(dc, Dib(16, 0, 24), 100, 100, 200, 200); }},
      {"most negative height", [](HDC dc) { Stretch(dc, Dib(16, INT32_MIN, 24), 100, 100, 200, 200); }},
      {"width whose rows overflow", [](HDC dc) { Stretch(dc, Dib(0x7FFFFFFF, 2, 32), 100, 100, 200, 200); }},
      {"huge image", [](HDC dc) { Stretch(dc, Dib(30000, 30000, 32), 100, 100, 200, 200); }},
      {"1 x 1 image over the page", [](HDC dc) { Stretch(dc, Dib(1, 1, 24), 0, 0, 20000, 20000, 0, 0, 1, 1); }},
      {"1 x 1 image 32 bits", [](HDC dc) { Stretch(dc, Dib(1, 1, 32), 0, 0, 5000, 7000, 0, 0, 1, 1); }},
      // Destinations and source rectangles.
      {"zero destination width", [](HDC dc) { Stretch(dc, Dib(16, 16, 24), 100, 100, 0, 200); }},
      {"zero destination height", [](HDC dc) { Stretch(dc, Dib(16, 16, 24), 100, 100, 200, 0); }},
      {"negative destination", [](HDC dc) { Stretch(dc, Dib(16, 16, 24), 300, 300, -200, -200); }},
      {"far off the page", [](HDC dc) { Stretch(dc, Dib(16, 16, 24), 0x3FFFFFFF, -0x3FFFFFFF, 200, 200); }},
      {"huge destination", [](HDC dc) { Stretch(dc, Dib(16, 16, 24), -0x3FFFFFFF, -0x3FFFFFFF, 0x7FFFFFFE, 0x7FFFFFFE); }},
      {"most negative destination", [](HDC dc) { Stretch(dc, Dib(16, 16, 24), INT_MIN, INT_MIN, INT_MAX, INT_MAX); }},
      {"source outside the image", [](HDC dc) { Stretch(dc, Dib(16, 16, 24), 100, 100, 200, 200, 100, 100, 16, 16); }},
      {"negative source origin", [](HDC dc) { Stretch(dc, Dib(16, 16, 24), 100, 100, 200, 200, -8, -8, 16, 16); }},
      {"source larger than the image", [](HDC dc) { Stretch(dc, Dib(16, 16, 24), 100, 100, 200, 200, 0, 0, 4000, 4000); }},
      {"zero source extent", [](HDC dc) { Stretch(dc, Dib(16, 16, 24), 100, 100, 200, 200, 0, 0, 0, 0); }},
      {"mirrored source", [](HDC dc) { Stretch(dc, Dib(16, 16, 24), 100, 100, 200, 200, 16, 16, -16, -16); }},
      {"image under a pattern operation", [](HDC dc) { Stretch(dc, Dib(16, 16, 24), 100, 100, 200, 200, 0, 0, 16, 16, DIB_RGB_COLORS, 0x00B8074A); }},
      {"scan lines past the image", [](HDC dc) {
         Dib d(16, 16, 24);
         // Start scan 12 with 1000 lines claims scans 12 to 1011 of an image whose last is 15.
         SetDIBitsToDevice(dc, 10, 10, 16, 16, 0, 0, 12, 1000, Bits().data(), d.Info(), DIB_RGB_COLORS);
         // Starts at scan 16, the first one past the image.
         SetDIBitsToDevice(dc, 10, 10, 16, 16, 0, 0, 16, 4, Bits().data(), d.Info(), DIB_RGB_COLORS);
         // The scans are right this time; only the unsigned width and height are at their maximum.
         SetDIBitsToDevice(dc, 10, 10, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 16, Bits().data(), d.Info(), DIB_RGB_COLORS);
       }},
      {"null bits and header", [](HDC dc) {
         Dib d(16, 16, 24);
         // One pointer is null in each call and the other valid, so the bits and the header are
         // tested apart.
         StretchDIBits(dc, 0, 0, 100, 100, 0, 0, 16, 16, nullptr, d.Info(), DIB_RGB_COLORS, SRCCOPY);
         StretchDIBits(dc, 0, 0, 100, 100, 0, 0, 16, 16, Bits().data(), nullptr, DIB_RGB_COLORS, SRCCOPY);
       }},
      // Blits between DCs and pattern fills.
      {"a 1 x 1 memory bitmap stretched over the page", [](HDC dc) {
         HDC mem = CreateCompatibleDC(dc);
         HBITMAP b = CreateCompatibleBitmap(dc, 1, 1);
         HGDIOBJ old = SelectObject(mem, b);
         StretchBlt(dc, 0, 0, 30000, 30000, mem, 0, 0, 1, 1, SRCCOPY);
         // Asks for a source 100000 pixels on a side from a bitmap of one, with an operation that
         // also depends on what the page already holds.
         BitBlt(dc, -50, -50, 100000, 100000, mem, 0, 0, SRCINVERT);
         // The bitmap has to leave the memory DC first: GDI does not delete a bitmap that is still
         // selected.
         SelectObject(mem, old);
         DeleteObject(b);
         DeleteDC(mem);
       }},
      {"pattern blits of every size", [](HDC dc) {
         PatBlt(dc, 0, 0, 0, 0, PATCOPY);
         PatBlt(dc, 100, 100, -50, -50, PATINVERT);
         // The far edge still fits an int: -1073741824 + 2147483647 = 1073741823, so the rectangle
         // spans the page from well outside on both sides.
         PatBlt(dc, INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX, BLACKNESS);
         // Stays selected when the case returns; PrintCase selects a black brush before it draws
         // its own rectangle.
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         PatBlt(dc, 10, 10, 300, 300, PATCOPY);
       }},
      // Paths.
      {"empty paths", [](HDC dc) {
         BeginPath(dc);
         EndPath(dc);
         StrokePath(dc);
         BeginPath(dc);
         EndPath(dc);
         FillPath(dc);
         StrokeAndFillPath(dc);
         // No BeginPath is open at this point, so CloseFigure and the EndPath after it come out of
         // order.
         CloseFigure(dc);
         EndPath(dc);
       }},
      {"shapes of one point", [](HDC dc) {
         // Equal points, so that even a count of 2 gives a line of no length; counts 0 and 1 are
         // too few for a polygon.
         const POINT p[2] = {{100, 100}, {100, 100}};
         Polygon(dc, p, 1);
         Polygon(dc, p, 0);
         Polyline(dc, p, 1);
         Polyline(dc, p, 2);
         Polygon(dc, p, 2);
         PolyBezier(dc, p, 1);
       }},
      {"Béziers with a wrong point count", [](HDC dc) {
         const POINT p[6] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, 50}, {10, 10}};
         // PolyBezier takes a start point and three more a curve, 4 or 7 points for instance; 5
         // and 2 fit no whole number of curves.
         PolyBezier(dc, p, 5);
         PolyBezier(dc, p, 2);
         // PolyBezierTo starts at the current position and so takes multiples of three; 4 is one
         // too many.
         PolyBezierTo(dc, p, 4);
       }},
      {"shapes of no size and inside out", [](HDC dc) {
         Rectangle(dc, 100, 100, 100, 100);
         Ellipse(dc, 200, 200, 200, 200);
         // Right and bottom lie before left and top, unlike the empty box above.
         Ellipse(dc, 400, 400, 300, 300);
         Rectangle(dc, 500, 500, 400, 400);
         RoundRect(dc, 10, 10, 10, 10, 0, 0);
         Ellipse(dc, 10, 10, 11, 11);
       }},
      {"coordinates far off the page", [](HDC dc) {
         // The sides are 2 * 0x3FFFFFFF = 2147483646 long, so differences between these corners
         // still just fit 32 signed bits.
         const POINT far[4] = {{-0x3FFFFFFF, -0x3FFFFFFF}, {0x3FFFFFFF, -0x3FFFFFFF}, {0x3FFFFFFF, 0x3FFFFFFF}, {-0x3FFFFFFF, 0x3FFFFFFF}};
         Polygon(dc, far, 4);
         Polyline(dc, far, 4);
         // From INT_MIN to INT_MAX the extent is 4294967295, which no longer fits a signed 32-bit
         // int.
         MoveToEx(dc, INT_MIN, INT_MIN, nullptr);
         LineTo(dc, INT_MAX, INT_MAX);
         Ellipse(dc, -0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF);
         Rectangle(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
       }},
      {"a huge pen and a null one", [](HDC dc) {
         HPEN wide = CreatePen(PS_SOLID, 1000000, RGB(0, 0, 0));
         HGDIOBJ old = SelectObject(dc, wide);
         MoveToEx(dc, 100, 100, nullptr);
         LineTo(dc, 200, 200);
         SelectObject(dc, GetStockObject(NULL_PEN));
         Rectangle(dc, 10, 10, 300, 300);
         // Puts back the pen the DC had before the wide one, so the second page's rectangle is not
         // outlined with the null pen.
         SelectObject(dc, old);
         DeleteObject(wide);
       }},
      {"null and empty brushes", [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 10, 10, 300, 300);
         Ellipse(dc, 10, 10, 300, 300);
         HBITMAP empty = CreateBitmap(0, 0, 1, 1, nullptr);
         HBRUSH pattern = CreatePatternBrush(empty);
         // Creation may be refused; a null handle just skips the drawing. An accepted brush is
         // deselected before it is deleted.
         if (pattern) {
           HGDIOBJ old = SelectObject(dc, pattern);
           Rectangle(dc, 10, 10, 300, 300);
           SelectObject(dc, old);
           DeleteObject(pattern);
         }
         if (empty) DeleteObject(empty);
         // The named hatch styles run from HS_HORIZONTAL, 0, to HS_DIAGCROSS, 5, so 99 is none of
         // them.
         HBRUSH hatch = CreateHatchBrush(99, RGB(0, 0, 0));
         if (hatch) {
           HGDIOBJ old = SelectObject(dc, hatch);
           Rectangle(dc, 10, 10, 300, 300);
           SelectObject(dc, old);
           DeleteObject(hatch);
         }
       }},
      {"a clip region that excludes everything", [](HDC dc) {
         HRGN none = CreateRectRgn(0, 0, 0, 0);
         SelectClipRgn(dc, none);
         Rectangle(dc, 10, 10, 300, 300);
         Stretch(dc, Dib(16, 16, 24), 100, 100, 200, 200);
         PatBlt(dc, 0, 0, 500, 500, BLACKNESS);
         // Drops the empty region, so that the inverted rectangle below meets an unclipped page;
         // against an empty region its intersection would be empty whatever GDI made of it.
         SelectClipRgn(dc, nullptr);
         IntersectClipRect(dc, 400, 400, 300, 300);
         Ellipse(dc, 10, 10, 600, 600);
         Stretch(dc, Dib(16, 16, 8), 100, 100, 200, 200);
         DeleteObject(none);
       }},
      {"a clip region off the page", [](HDC dc) {
         // Not empty, unlike the region of the case before, but wholly off the page. The shapes
         // below start at its corner and reach onto the page, so they overlap both.
         HRGN off = CreateRectRgn(-100000, -100000, -99000, -99000);
         SelectClipRgn(dc, off);
         Rectangle(dc, -100000, -100000, 300, 300);
         Stretch(dc, Dib(16, 16, 24), -100000, -100000, 200000, 200000);
         SelectClipRgn(dc, nullptr);
         DeleteObject(off);
       }},
  };
  return cases;
}

// Gives a case its own job on its own DC, so pens, brushes and clip regions a case leaves selected
// cannot reach the next one.
class HostileDrawing : public InstalledPrinthostTest {
 protected:
  e2e_test::RendererOnly rendererOnly_;

  // A job of two pages: the hostile calls on the first, a rectangle on the second.
  void PrintCase(const Case& c, bool raster) {
    SCOPED_TRACE(std::string(c.what) + (raster ? ", raster" : ", vector"));
    // Taken before the DC exists and compared after it is deleted, so faults while it is set up or
    // torn down count too.
    const size_t eventsBefore = RendererEventCount();
    // A null device mode means the printer's default, which is raster on this model. The vector
    // route passes vector_, which the test must have filled beforehand.
    HDC dc = CreateDCW(u"WINSPOOL", kSmallPrinter, nullptr, raster ? nullptr : &vector_.Public);
    // A fatal assertion returns from PrintCase only; the test's loop goes on with the next case.
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof info, u"hostile", kJobFile, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    EXPECT_GT(StartPage(dc), 0);
    c.draw(dc);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(StartPage(dc), 0);
    // Replaces whatever brush the case left, possibly a null one.
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(Rectangle(dc, 600, 600, 1200, 1200));
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(RendererEventCount(), eventsBefore) << "the renderer's guard caught a fault";

    // The cases print to the same file name, so a job is taken here before the next one is
    // printed.
    const std::string job = TestMachine::TakeFile(machine_.host("hostile.prn"));
    const auto tokens = testing_support::TokenizeStream(job);
    EXPECT_EQ(testing_support::BrokenTokens(tokens), std::vector<std::string>{});
    size_t feeds = 0;
    for (const auto& t : tokens) feeds += t.kind == TokenKind::kFormFeed ? 1 : 0;
    // Exactly one feed a page, even when GDI refused everything on the first: a hostile call may
    // neither lose a page nor add one.
    EXPECT_EQ(feeds, 2u);
    const auto trailer = testing_support::JobTrailerLines(tokens);
    // Fatal, because back() on an empty vector is undefined; the same holds for the tokens below.
    ASSERT_FALSE(trailer.empty());
    EXPECT_EQ(trailer.back(), "@PJL EOJ NAME = \"End \"");
    ASSERT_FALSE(tokens.empty());
    // The stream ends with the UEL, so no drawing data may follow the trailer.
    EXPECT_EQ(tokens.back().kind, TokenKind::kUel);
  }

  // Zeroed until the vector test fills it; the raster test never passes it on.
  DriverDevmode vector_{};
};

TEST_F(HostileDrawing, VectorJobsStayWellFormed) {
  // Must come before the loop, since PrintCase hands this member's address to CreateDCW.
  vector_ = e2e_test::InstalledJobDevmode(nullptr, kSmallPrinter);
  for (const Case& c : Cases()) PrintCase(c, false);
}

TEST_F(HostileDrawing, RasterJobsStayWellFormed) {
  for (const Case& c : Cases()) PrintCase(c, true);
}

}  // namespace
