// The tests' HP-GL/2 decoder against the renderer's own encoders: PE numbers of every size and
// both forms with their flags, and a table of encoder sequences whose decoded strokes, polygon
// fills, rectangles, windows and pen colours must be the points and state that were written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "render_device_fixture.h"
#include "support/hpgl_decoder.h"

namespace {

using gdium_test::TestDevice;
using testing_support::DecodeHpgl;
using testing_support::DecodePe;
using testing_support::EncodePeNumber;
using testing_support::HpglPaint;
using testing_support::PlotHpgl;
using testing_support::ShowFigure;

TEST(HpglDecoder, PeNumbersOfEverySizeInBothForms) {
  for (bool seven : {false, true}) {
    // PE folds the sign into the lowest bit, so 15 becomes 30 and 16 becomes 32, the first value
    // that needs a second digit in base 32; 31 and 32 do the same for base 64. The last value is
    // -2147483647 because its negation still fits a 32-bit long.
    for (long v : {0L, 1L, -1L, 15L, 16L, 31L, 32L, -32L, 1000L, -4097L, 100000L, -2147483647L}) {
      // Writing v and -v as one pair puts both signs through the decoder and yields a single step.
      const std::string bytes = EncodePeNumber(v, seven) + EncodePeNumber(-v, seven);
      // The 7 flag has to come before the numbers it applies to, since it switches the decoder to
      // base 32.
      const auto c = DecodePe(seven ? "7" + bytes : bytes);
      ASSERT_FALSE(c.broken) << v;
      ASSERT_EQ(c.steps.size(), 1u) << v;
      EXPECT_EQ(c.steps[0].x, v);
      EXPECT_EQ(c.steps[0].y, -v);
    }
  }
  // Flags: a pen, fractional bits, a pen-up point, an absolute point.
  const auto c = DecodePe(":" + EncodePeNumber(2) + ">" + EncodePeNumber(2) + "<" + EncodePeNumber(8) + EncodePeNumber(4) +
                          "=" + EncodePeNumber(40) + EncodePeNumber(-20) + EncodePeNumber(1) + EncodePeNumber(3));
  // The flag > with 2 sets two fractional bits, so each coordinate is divided by 4: 8,4 gives 2,1
  // and 40,-20 gives 10,-5.
  ASSERT_FALSE(c.broken);
  EXPECT_EQ(c.selectedPen, 2);
  ASSERT_EQ(c.steps.size(), 3u);
  EXPECT_TRUE(c.steps[0].penUp && !c.steps[0].absolute);
  EXPECT_EQ(c.steps[0].x, 2.0);
  EXPECT_EQ(c.steps[0].y, 1.0);
  EXPECT_TRUE(c.steps[1].absolute && !c.steps[1].penUp);
  EXPECT_EQ(c.steps[1].x, 10.0);
  EXPECT_EQ(c.steps[1].y, -5.0);
  // The flags < and = hold for one point only, so the third is again a relative move with the pen
  // down, while the fractional bits stay in force and 1 becomes 0.25.
  EXPECT_FALSE(c.steps[2].absolute || c.steps[2].penUp);
  EXPECT_EQ(c.steps[2].x, 0.25);

  // Cut or foreign bytes mark the instruction broken and never read past it.
  for (std::string bad : {std::string("\x40"), std::string("\xC0"), std::string("\x01"), std::string("<"),
                          std::string(20, '\x40')})
    EXPECT_TRUE(DecodePe(bad).broken) << testing_support::ShowBytes(bad);
  // Seven-bit form refuses eight-bit terminators.
  EXPECT_TRUE(DecodePe("7" + EncodePeNumber(3) + EncodePeNumber(3)).broken);
}

// The logical page of the encoder tests: HP-GL/2 y is 6600 - y.
void SetPage(RenderDevice* d) {
  d->pageRect = RECTL{0, 0, 4800, 6600};
  d->logicalPageWidth = 4800;
  d->logicalPageHeight = 6600;
  d->printableWidthRaw = 4700;
  d->printableHeightRaw = 6500;
}

// An ASSERT inside check leaves only that lambda, so the loop still goes on to the next case.
struct Case {
  const char* name;
  std::function<void(RenderDevice*)> write;
  std::function<void(const std::vector<HpglPaint>&)> check;
};

TEST(HpglDecoder, DecodesWhatTheEncodersWrite) {
  // The points are page positions, not distances; the expected figures show the decoder adding the
  // encoded moves back up to them.
  auto pe = [](RenderDevice* d, std::initializer_list<POINTL> points) {
    HpglPrintf(d, "PE");
    for (const POINTL& p : points) WriteEncodedPoint(d, p.x, p.y);
    HpglPrintf(d, ";");
  };
  const std::vector<Case> cases = {
      {"a polyline: pen up, encoded moves",
       [&](RenderDevice* d) {
         PenUpTo(d, 100, 200);
         // The last point lies far off the page to force long numbers: 6600 - 90000 = -83400, with
         // no clipping.
         pe(d, {{150, 200}, {150, 260}, {100, 200}, {-3000, 90000}});
       },
       [](const std::vector<HpglPaint>& p) {
         ASSERT_EQ(p.size(), 1u);
         EXPECT_EQ(p[0].kind, HpglPaint::Kind::kStroke);
         EXPECT_EQ(ShowFigure(p[0].figures[0]), "(100,6400)(150,6400)(150,6340)(100,6400)(-3000,-83400)");
       }},
      {"a polygon of two subpaths filled with a colour in a window",
       [&](RenderDevice* d) {
         const RECTL window{10, 20, 300, 400};
         SetInputWindow(d, &window);
         // A COLORREF keeps red in its low byte, so 0x00336699 must come back as 0x99, 0x66, 0x33.
         SetPenColor(d, 0x00336699, 1);
         SetFillType(d, 1, 0, 0);
         SetMergeControl(d, 204);
         // The polygon takes the pen position at entry as its first vertex, so this move has to
         // precede polygon mode.
         PenUpTo(d, 0, 0);
         EnterPolygonMode(d);
         pe(d, {{100, 0}, {100, 100}, {0, 0}});
         // PM1 closes the first subpath but stays in polygon mode, so the next pen-up move starts
         // a second figure.
         HpglPrintf(d, "PM1;");
         PenUpTo(d, 10, 10);
         pe(d, {{20, 10}, {10, 20}});
         ExitPolygonMode(d);
         FillPolygon(d, 1);
       },
       [](const std::vector<HpglPaint>& p) {
         ASSERT_EQ(p.size(), 1u);
         EXPECT_EQ(p[0].kind, HpglPaint::Kind::kFill);
         EXPECT_EQ(p[0].rule, 1);
         ASSERT_EQ(p[0].figures.size(), 2u);
         EXPECT_EQ(ShowFigure(p[0].figures[0]), "(0,6600)(100,6600)(100,6500)(0,6600)closed");
         EXPECT_EQ(ShowFigure(p[0].figures[1]), "(10,6590)(20,6590)(10,6580)closed");
         // The flip swaps the vertical edges: bottom 400 becomes 6200 and top 20 becomes 6580,
         // lower left corner first.
         EXPECT_EQ(p[0].inputWindow, (std::vector<double>{10, 6200, 300, 6580}));
         EXPECT_EQ(p[0].penColor, (std::vector<double>{0x99, 0x66, 0x33}));
         EXPECT_EQ(p[0].fillType, (std::vector<double>{1}));
         EXPECT_EQ(p[0].mergeControl, 204);
       }},
      {"rectangle fills and the edge of the polygon left behind",
       [&](RenderDevice* d) {
         const RECTL r{40, 50, 60, 90};
         FillDeviceRect(d, &r);
         SetTransparencyMode(d, TRUE);
         PenUpTo(d, 0, 0);
         EnterPolygonMode(d);
         pe(d, {{5, 0}, {5, 5}});
         ExitPolygonMode(d);
         // Transparency was on while the polygon was built and is off again before EP; the edge
         // must carry the state at painting time.
         SetTransparencyMode(d, FALSE);
         HpglPrintf(d, "EP");
       },
       [](const std::vector<HpglPaint>& p) {
         ASSERT_EQ(p.size(), 2u);
         EXPECT_EQ(p[0].kind, HpglPaint::Kind::kRect);
         EXPECT_EQ(p[0].corner1.x, 40);
         EXPECT_EQ(p[0].corner1.y, 6550);
         EXPECT_EQ(p[0].corner2.x, 60);
         EXPECT_EQ(p[0].corner2.y, 6510);
         EXPECT_EQ(p[1].kind, HpglPaint::Kind::kEdge);
         EXPECT_FALSE(p[1].transparent);
         EXPECT_EQ(ShowFigure(p[1].figures[0]), "(0,6600)(5,6600)(5,6595)closed");
       }},
      {"line attributes, pen width and a circle",
       [&](RenderDevice* d) {
         SetLineType(d, 1, 4 << 8, 1);
         // This %f takes an integer with eight fraction bits, so 10 prints as 10/256, about 0.039;
         // the 4 << 8 above likewise comes back as 4.
         HpglPrintf(d, "PW%f", 10);
         PenUpTo(d, 600, 600);
         HpglPrintf(d, "CI%d", 50);
       },
       [](const std::vector<HpglPaint>& p) {
         ASSERT_EQ(p.size(), 1u);
         EXPECT_EQ(p[0].kind, HpglPaint::Kind::kCircle);
         EXPECT_EQ(p[0].corner1.y, 6000);
         // For a circle, corner1 is the centre and corner2.x the radius.
         EXPECT_EQ(p[0].corner2.x, 50);
         EXPECT_EQ(p[0].lineType, (std::vector<double>{1, 4, 1}));
         EXPECT_NEAR(p[0].penWidth, 0.039, 0.001);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh device for each case keeps the window, colours and pen position of one from reaching
    // the next.
    TestDevice device;
    SetPage(device.get());
    c.write(device.get());
    // Going back to PCL also ends a last instruction written without a semicolon, such as EP or
    // CI.
    SetHpglMode(device.get(), kPclContext);
    const std::string bytes = device.Take();
    // The stream enters HP-GL/2 with ESC%0B and leaves it with ESC%0A.
    ASSERT_EQ(bytes.rfind("\x1b%0B", 0), 0u);
    // The check before this one guarantees at least four bytes, so the subtraction cannot wrap.
    ASSERT_EQ(bytes.substr(bytes.size() - 4), "\x1b%0A");
    const auto commands = DecodeHpgl(bytes);
    for (const auto& command : commands) EXPECT_FALSE(command.broken) << command.mnemonic;
    c.check(PlotHpgl(commands));
  }
}

// Literal HP-GL/2 in a PCL job: absolute and relative plotting, curves, and ESC%1B entry.
TEST(HpglDecoder, PlotsAbsoluteRelativeAndCurves) {
  // PR moves from the current point with the pen still down: (20,10) plus 0,5 and then -5,0 gives
  // (20,15) and (15,15). PA must follow before the absolute PU0,0.
  const auto paints = PlotHpgl(DecodeHpgl(std::string("\x1b*p0x0Y\x1b%1BIN;SP1;PA10,10;PD20,10;PR0,5,-5,0;PU;"
                                                      "PA;PU0,0;PDBZ1,1,2,2,3,0;PU;\x1b%0A\x1b*p5x5Y")));
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(ShowFigure(paints[0].figures[0]), "(10,10)(20,10)(20,15)(15,15)");
  // The curve is kept as its start, two control points and end, not flattened into short lines.
  EXPECT_EQ(ShowFigure(paints[1].figures[0]), "(0,0)(1,1)(2,2)(3,0)");
}

}  // namespace
