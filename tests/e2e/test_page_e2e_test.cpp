// The test page through printhost, object by object. The vector job's HP-GL/2 is decoded and
// plotted (tests/support/hpgl_decoder.h) and every object the page draws is looked for, in the
// order it is drawn, with the commands that make it: the thin line as a stroke and the wide ones
// as filled outlines of their width, the styled lines with their line types, the wide zigzags of
// each cap and join, the rectangles, ellipses (a unit circle in a scaled frame) and stars with
// solid, hatched and pattern fills and their outlines, the Bézier outline and the filled closed
// curve, the stripes cut to the elliptic clip window, and the two images in PCL raster at their
// places and sizes. The raster job of the same page is decoded into its colour planes and each
// object's inks are looked for at its place. Objects drawn between these (text lines) are passed
// over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "renderer_only.h"
#include "support/hpgl_decoder.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/raster_pages.h"
#include "support/test_machine.h"

namespace {

using testing_support::HpglFigure;
using testing_support::HpglPaint;
using testing_support::InstalledPrinthostTest;
using testing_support::RunPrinthost;
using Kind = HpglPaint::Kind;

constexpr char kSmallModel[] = "KELV Colour 2200 PCL";

// The page is Letter at 600 dpi: 4900 x 6400 dots of printable area. The test page draws in
// tenths of a millimetre from the top left corner; plotter y runs up from the bottom edge.
constexpr double kDots = 600.0 / 254.0;
constexpr double kPageHeight = 6400;
double X(double lomm) { return lomm * kDots; }
double Y(double lomm) { return kPageHeight - lomm * kDots; }  // plotter units (dots), up
double Down(double lomm) { return lomm * kDots; }              // PCL dots, down
constexpr double kNear = 2.5;                                  // dots of rounding

struct Box {
  double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
  void Add(const testing_support::HpglPoint& p) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    bottom = std::min(bottom, p.y), top = std::max(top, p.y);
  }
};

Box BoxOf(const HpglPaint& p) {
  Box b;
  for (const HpglFigure& f : p.figures)
    for (const auto& pt : f.points) b.Add(pt);
  return b;
}

bool Near(double a, double b, double tolerance = kNear) { return std::fabs(a - b) <= tolerance; }
bool Colour(const HpglPaint& p, double r, double g, double b) {
  return p.penColor.size() == 3 && p.penColor[0] == r && p.penColor[1] == g && p.penColor[2] == b;
}
bool Solid(const HpglPaint& p) { return p.fillType.empty() || p.fillType[0] == 1; }

// One object of the page: what it is and the paints that make it, in order.
struct Expected {
  std::string what;
  std::vector<std::function<bool(const HpglPaint&)>> paints;
};

// Finds each object's paints in order after the previous object's; reports the first object
// that is not found (with the paints where the search started).
void ExpectObjectsInOrder(const std::vector<HpglPaint>& paints, const std::vector<Expected>& objects) {
  size_t at = 0;
  for (const Expected& object : objects) {
    bool found = false;
    for (size_t start = at; start < paints.size() && !found; ++start) {
      size_t i = start;
      bool all = true;
      for (const auto& want : object.paints) {
        if (i >= paints.size() || !want(paints[i])) {
          all = false;
          break;
        }
        ++i;
      }
      if (all) {
        found = true;
        at = i;
      }
    }
    EXPECT_TRUE(found) << object.what << " not found after paint " << at << " of " << paints.size();
    if (!found) return;
  }
}

class TestPage : public InstalledPrinthostTest {
 protected:
  std::string Print(const std::string& mode) {
    const std::string out = scratch_ + "/page.prn";
    const auto run = RunPrinthost(machine_.root(), {"print", "--printer", kSmallModel, mode, "--test-page", "-o", out},
                                  scratch_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("not carried out"), std::string::npos) << run.err;
    return run.status == 0 ? testing_support::TestMachine::ReadFile(out) : "";
  }
};

TEST_F(TestPage, VectorPageDrawsEveryObject) {
  const std::string job = Print("--vector");
  ASSERT_FALSE(job.empty());
  const auto tokens = testing_support::TokenizeStream(job);
  for (const auto& t : tokens) EXPECT_FALSE(t.broken) << testing_support::RenderToken(t);
  const auto commands = testing_support::DecodeHpgl(tokens);
  for (const auto& c : commands) EXPECT_FALSE(c.broken) << c.mnemonic << c.text;
  const std::vector<HpglPaint> paints = testing_support::PlotHpgl(commands);

  std::vector<Expected> objects;
  // Lines of 1, 3, 8 and 15 tenths of a millimetre: a stroke, then outlines filled black whose
  // height is the pen's width.
  const double widths[] = {1, 3, 8, 15};
  for (int i = 0; i < 4; ++i) {
    const double y = Y(100 + i * 40), w = widths[i] * kDots;
    if (i == 0) {
      objects.push_back({"the thin line", {[=](const HpglPaint& p) {
                           return p.kind == Kind::kStroke && Colour(p, 0, 0, 0) && p.figures.size() == 1 &&
                                  p.figures[0].points.size() == 2 && Near(p.figures[0].points[0].x, X(100)) &&
                                  Near(p.figures[0].points[0].y, y) && Near(p.figures[0].points[1].x, X(700)) &&
                                  Near(p.figures[0].points[1].y, y);
                         }}});
      continue;
    }
    objects.push_back({"the line " + std::to_string(static_cast<int>(widths[i])) + " wide", {[=](const HpglPaint& p) {
                         if (p.kind != Kind::kFill || !Colour(p, 0, 0, 0) || !Solid(p) || p.figures.empty()) return false;
                         Box b;
                         for (const auto& pt : p.figures[0].points) b.Add(pt);
                         return Near(b.left, X(100)) && Near(b.right, X(700)) && Near(b.top - b.bottom, w, 1.5) &&
                                Near((b.top + b.bottom) / 2, y);
                       }}});
  }
  // Dashed, dotted, dash-dot and dash-dot-dot lines in dark blue, each with a line type of its own.
  auto lineTypes = std::make_shared<std::vector<std::vector<double>>>();
  for (int i = 0; i < 4; ++i) {
    const double y = Y(100 + i * 40);
    objects.push_back({"the styled line " + std::to_string(i), {[=](const HpglPaint& p) {
                         if (p.kind != Kind::kStroke || !Colour(p, 0, 0, 160) || p.lineType.empty()) return false;
                         if (p.figures.size() != 1 || p.figures[0].points.size() != 2) return false;
                         const auto& a = p.figures[0].points[0];
                         const auto& b = p.figures[0].points[1];
                         if (!Near(a.x, X(800)) || !Near(b.x, X(1400)) || !Near(a.y, y) || !Near(b.y, y)) return false;
                         if (std::find(lineTypes->begin(), lineTypes->end(), p.lineType) != lineTypes->end()) return false;
                         lineTypes->push_back(p.lineType);
                         return true;
                       }}});
  }
  // The wide zigzags (3 mm, dark red) with round, square and flat ends: filled outlines around
  // the three points, no further out than half the pen (or its square end's diagonal).
  for (int i = 0; i < 3; ++i) {
    objects.push_back({"the zigzag " + std::to_string(i), {[=](const HpglPaint& p) {
                         if (p.kind != Kind::kFill || !Colour(p, 160, 0, 0)) return false;
                         const Box b = BoxOf(p);
                         const double half = 15 * kDots, reach = half * 1.5;
                         return b.left <= X(150 + i * 450) && b.left >= X(150 + i * 450) - reach &&
                                b.right >= X(450 + i * 450) && b.right <= X(450 + i * 450) + reach &&
                                b.top >= Y(300) && b.top <= Y(300) + reach && b.bottom <= Y(400) &&
                                b.bottom >= Y(400) - reach;
                       }}});
  }
  // Rectangles, ellipses and stars in the three brushes, each filled, then outlined in black.
  struct BrushCase {
    const char* name;
    std::function<bool(const HpglPaint&)> fill;
  };
  const BrushCase brushes[] = {
      {"solid", [](const HpglPaint& p) { return Colour(p, 255, 200, 0) && Solid(p); }},
      {"hatched", [](const HpglPaint& p) { return Colour(p, 0, 120, 0) && !Solid(p); }},
      {"pattern", [](const HpglPaint& p) { return !Solid(p); }},
  };
  for (int i = 0; i < 3; ++i) {
    const BrushCase& brush = brushes[i];
    const std::string name = brush.name;
    auto fill = brush.fill;
    const double l = X(100 + i * 450), r = X(400 + i * 450), t = Y(500), bt = Y(700);
    auto rect = [=](const HpglPaint& p) {
      const Box b = BoxOf(p);
      return p.figures.size() == 1 && Near(b.left, l) && Near(b.right, r) && Near(b.top, t) && Near(b.bottom, bt);
    };
    objects.push_back({"the " + name + " rectangle",
                       {[=](const HpglPaint& p) { return p.kind == Kind::kFill && fill(p) && rect(p); },
                        [=](const HpglPaint& p) { return p.kind == Kind::kEdge && Colour(p, 0, 0, 0) && rect(p); }}});
    // The ellipse: a unit circle whose frame is the ellipse's box (plotter units of 1/1016 inch).
    objects.push_back({"the " + name + " ellipse",
                       {[](const HpglPaint& p) { return p.kind == Kind::kCircle; },
                        [=](const HpglPaint& p) { return p.kind == Kind::kFill && fill(p); },
                        [](const HpglPaint& p) { return p.kind == Kind::kEdge && Colour(p, 0, 0, 0); }}});
    const double sx[] = {250, 310, 150, 350, 190}, sy[] = {1000, 1180, 1070, 1070, 1180};
    auto star = [=](const HpglPaint& p) {
      if (p.figures.size() != 1 || p.figures[0].points.size() < 5) return false;
      for (int k = 0; k < 5; ++k)
        if (!Near(p.figures[0].points[k].x, X(sx[k] + i * 450)) || !Near(p.figures[0].points[k].y, Y(sy[k])))
          return false;
      return true;
    };
    // The middle star is filled by the winding rule, the others alternately.
    const int rule = i == 1 ? 1 : 0;
    objects.push_back(
        {"the " + name + " star",
         {[=](const HpglPaint& p) { return p.kind == Kind::kFill && fill(p) && p.rule == rule && star(p); },
          [=](const HpglPaint& p) { return p.kind == Kind::kEdge && Colour(p, 0, 0, 0) && star(p); }}});
  }
  // The ellipse frames: each column's ellipse box in the IP that scales its unit circle.
  {
    std::vector<std::vector<double>> frames;
    for (const auto& c : commands)
      if (c.mnemonic == "IP" && c.numbers.size() == 4 && !(c.numbers[0] == 0 && c.numbers[1] == 0)) frames.push_back(c.numbers);
    ASSERT_GE(frames.size(), 3u);
    const double plu = 1016.0 / 600;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(frames[i][0], X(100 + i * 450) * plu, 4) << "ellipse " << i;
      EXPECT_NEAR(frames[i][2], X(450 + i * 450) * plu, 4) << "ellipse " << i;
      EXPECT_NEAR(frames[i][1], Y(950) * plu, 4) << "ellipse " << i;
      EXPECT_NEAR(frames[i][3], Y(750) * plu, 4) << "ellipse " << i;
    }
  }
  // The Bézier outline (its four control points), then the closed curve filled and outlined.
  objects.push_back({"the Bézier outline", {[](const HpglPaint& p) {
                       if (p.kind != Kind::kStroke || p.figures.size() != 1 || p.figures[0].points.size() != 4) return false;
                       const double xs[] = {100, 300, 500, 700}, ys[] = {1300, 1200, 1450, 1300};
                       for (int k = 0; k < 4; ++k)
                         if (!Near(p.figures[0].points[k].x, X(xs[k])) || !Near(p.figures[0].points[k].y, Y(ys[k])))
                           return false;
                       return true;
                     }}});
  auto closedCurve = [](const HpglPaint& p) {
    return p.figures.size() == 1 && p.figures[0].points.size() == 8 && Near(p.figures[0].points[0].x, X(800)) &&
           Near(p.figures[0].points[0].y, Y(1300)) && Near(p.figures[0].points[2].x, X(1100)) &&
           Near(p.figures[0].points[2].y, Y(1450));
  };
  objects.push_back(
      {"the closed Bézier curve",
       {[=](const HpglPaint& p) { return p.kind == Kind::kFill && Colour(p, 255, 200, 0) && Solid(p) && closedCurve(p); },
        [=](const HpglPaint& p) { return p.kind == Kind::kEdge && Colour(p, 0, 0, 0) && closedCurve(p); }}});
  // The stripes behind the elliptic clip: each stripe filled in its colour through input windows
  // that stay inside the ellipse's box.
  for (int i = 0; i < 8; ++i) {
    const bool blue = i % 2 == 1;
    const double top = Y(500 + i * 50), bottom = Y(551 + i * 50);
    objects.push_back({"stripe " + std::to_string(i), {[=](const HpglPaint& p) {
                         if (p.kind != Kind::kFill || !Colour(p, blue ? 0 : 200, 0, 200) || p.inputWindow.size() != 4)
                           return false;
                         const Box b = BoxOf(p);
                         const auto& w = p.inputWindow;
                         return Near(b.left, X(1500)) && Near(b.right, X(1901)) && Near(b.top, top) &&
                                Near(b.bottom, bottom) && w[0] >= X(1500) - kNear && w[2] <= X(1900) + kNear &&
                                w[1] >= Y(900) - kNear && w[3] <= Y(500) + kNear && w[1] >= bottom - kNear &&
                                w[3] <= top + kNear;
                       }}});
  }
  ExpectObjectsInOrder(paints, objects);

  // Every stripe fill is clipped by the ellipse: no input window reaches outside the ellipse
  // (each window's span inside the ellipse's span at the window's rows).
  const double cx = (X(1500) + X(1900)) / 2, cy = (Y(500) + Y(900)) / 2, rx = (X(1900) - X(1500)) / 2,
               ry = (Y(500) - Y(900)) / 2;
  size_t windows = 0;
  for (const HpglPaint& p : paints) {
    if (p.kind != Kind::kFill || p.inputWindow.size() != 4 || !(Colour(p, 200, 0, 200) || Colour(p, 0, 0, 200))) continue;
    if (p.inputWindow[0] == 0 && p.inputWindow[1] == 0) continue;  // the whole page
    ++windows;
    // The window's row nearest the ellipse's middle, a dot and a half of rounding further in.
    const double y = std::clamp(cy, p.inputWindow[1] - 1.5, p.inputWindow[3] + 1.5), dy = (y - cy) / ry;
    const double half = dy * dy < 1 ? rx * std::sqrt(1 - dy * dy) : 0;
    EXPECT_GE(p.inputWindow[0], cx - half - 4) << "window at " << y;
    EXPECT_LE(p.inputWindow[2], cx + half + 4) << "window at " << y;
  }
  EXPECT_GT(windows, 100u);

  // The images: the colour wheel (one inch of pixels a side) at 10 mm, 155 mm, 50 mm square; the
  // photo (240 x 160) at 70 mm, 155 mm, 110 mm wide. Decipoints: 720 an inch.
  struct Image {
    long width, height;
    double x, y, destWidth, destHeight;
  };
  const Image images[] = {{600, 600, X(100), Down(1550), 500 / 254.0 * 720, 500 / 254.0 * 720},
                          {240, 160, X(700), Down(1550), 1100 / 254.0 * 720, 1100 / 254.0 * 720 * 160 / 240}};
  double cursorX = -1, cursorY = -1, destW = 0, destH = 0;
  long srcW = 0, srcH = 0;
  size_t next = 0;
  for (const auto& t : tokens) {
    if (t.kind != testing_support::TokenKind::kPcl) continue;
    const double v = std::atof(t.value.c_str());
    if (t.Is("ESC*p", 'X')) cursorX = v;
    if (t.Is("ESC*p", 'Y')) cursorY = v;
    if (t.Is("ESC*t", 'H')) destW = v;
    if (t.Is("ESC*t", 'V')) destH = v;
    if (t.Is("ESC*r", 'S')) srcW = t.Number();
    if (t.Is("ESC*r", 'T')) srcH = t.Number();
    if (t.Is("ESC*r", 'A') && next < 2) {
      const Image& want = images[next];
      SCOPED_TRACE("image " + std::to_string(next));
      EXPECT_EQ(t.Number() & 2, 2) << "a scaled image";
      EXPECT_EQ(srcW, want.width);
      EXPECT_EQ(srcH, want.height);
      EXPECT_NEAR(cursorX, want.x, kNear);
      EXPECT_NEAR(cursorY, want.y, kNear);
      EXPECT_NEAR(destW, want.destWidth, 2);
      EXPECT_NEAR(destH, want.destHeight, 2);
      ++next;
    }
  }
  EXPECT_EQ(next, 2u);
}

// The raster page: the inks (cyan, magenta, yellow planes) of each object at its place.
TEST_F(TestPage, RasterPageDrawsEveryObject) {
  // printhost runs a raster job without the document events (their merge would choose vector).
  const std::string job = Print("--raster");
  ASSERT_FALSE(job.empty());
  std::string error;
  const auto page = testing_support::DecodeSingleRasterPage(job, 3, &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(page.width, 4900);
  const auto& planes = page.planes;
  // The share of dots inked in each plane over a square of 2r + 1 dots around a place.
  auto inks = [&](double lommX, double lommY, int r = 6) {
    std::vector<double> share(3, 0);
    const long x0 = static_cast<long>(X(lommX)), y0 = static_cast<long>(Down(lommY));
    int n = 0;
    for (long y = y0 - r; y <= y0 + r; ++y)
      for (long x = x0 - r; x <= x0 + r; ++x, ++n)
        for (int p = 0; p < 3; ++p) share[p] += (planes[p][y][x / 8] >> (7 - x % 8)) & 1;
    for (double& s : share) s /= n;
    return share;
  };
  // The ink shares follow the colour: 1 - level / 255 of each channel (the screen's average).
  struct Place {
    const char* what;
    double x, y;
    int r, g, b;
  };
  const Place places[] = {
      {"the 15 wide black line", 400, 220, 0, 0, 0},
      {"the dark red zigzag", 300, 300, 160, 0, 0},
      {"the solid rectangle", 250, 600, 255, 200, 0},
      {"the solid ellipse", 275, 850, 255, 200, 0},
      {"the solid star's point", 250, 1030, 255, 200, 0},
      {"the closed curve's fill", 900, 1300, 255, 200, 0},
      {"the first stripe inside the clip", 1700, 520, 200, 0, 200},
      {"the second stripe inside the clip", 1700, 575, 0, 0, 200},
      {"outside the clip's ellipse", 1510, 510, 255, 255, 255},
      {"the colour wheel's white centre", 350, 1800, 255, 255, 255},
      {"empty paper", 2000, 2500, 255, 255, 255},
  };
  for (const Place& p : places) {
    const auto got = inks(p.x, p.y);
    EXPECT_NEAR(got[0], 1 - p.r / 255.0, 0.1) << p.what;
    EXPECT_NEAR(got[1], 1 - p.g / 255.0, 0.1) << p.what;
    EXPECT_NEAR(got[2], 1 - p.b / 255.0, 0.1) << p.what;
  }
}

}  // namespace
