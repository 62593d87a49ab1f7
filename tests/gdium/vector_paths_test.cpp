// Vector paths and fills: the DDI path entries driven with the engine's own path, clip and brush
// objects, and the HP-GL/2 they write read back as commands and decoded coordinates.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddi.h>

#include <string>
#include <vector>

#include "engine/objects.h"
#include "engine/path.h"
#include "raster/render_brush.h"
#include "record/render_device.h"
#include "render_device_fixture.h"
#include "output/command_encoders.h"
#include "support/pcl_stream.h"
#include "vector/brush_fills.h"
#include "vector/vector_paths.h"

namespace {

using gdium_test::TestDevice;
using platform::engine::Clip;
using platform::engine::Path;
using testing_support::StreamToken;
using testing_support::TokenKind;

// The expected strings hold Y values already flipped with this height, such as 6500 for y = 100,
// so changing it means working out each of them again.
constexpr LONG kPageBottom = 6600;  // HP-GL/2 Y is kPageBottom - y on the test page
constexpr MIX kCopyPen = (13 << 8) | 13;  // R2_COPYPEN both ways

// Takes whole pixels and returns the 28.4 fixed point that paths use, where 16 units make a pixel:
// 100 becomes 1600. The products must fit a LONG, so the extreme coordinates further down are
// written as raw POINTFIX values instead.
POINTFIX Fix(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

// A vector device on the test page, with its own drawing surface.
struct VectorDevice {
  VectorDevice() {
    RenderDevice* d = device.get();
    d->pageRect = RECTL{0, 0, 4800, kPageBottom};
    d->logicalPageWidth = 4800;
    d->logicalPageHeight = kPageBottom;
    d->printableWidthRaw = 4700;
    d->printableHeightRaw = 6500;
    // The expected IP, SC and PW values are worked out for this resolution.
    d->resolution = 600;
    // Both handles are plain pointers to the RenderDevice behind `device`, so the surface is
    // usable only while that member lives.
    surface.dhpdev = reinterpret_cast<DHPDEV>(d);
    surface.dhsurf = reinterpret_cast<DHSURF>(d);
    surface.iType = STYPE_DEVICE;
    surface.sizlBitmap = SIZEL{4800, kPageBottom};
    // Drops whatever the setup wrote, so that a test comparing the output with an empty string
    // sees only what its own calls wrote.
    device.Take();
  }
  // Takes the output away as it reads it, so a second call returns only what was written in
  // between. Tests that need the tokens twice keep them in a local.
  std::vector<StreamToken> Tokens() { return testing_support::TokenizeStream(device.Take()); }
  TestDevice device;
  SURFOBJ surface{};
};

// The colour has red in its low byte: 0x0000FF is red and comes out as PC1,255,0,0. The null
// realisation is fine for a solid colour, but with 0xFFFFFFFF, the mark of a brush that isn't
// solid, it gives a pattern brush with no pattern to draw.
BRUSHOBJ SolidBrush(ULONG color) { return BRUSHOBJ{color, nullptr, 0}; }

// The width is a union. A cosmetic line uses the integer member, in pixels, and a geometric one
// the float member `e`. Zeroing the rest leaves LA_GEOMETRIC clear and the line without a style.
LINEATTRS Cosmetic(LONG width) {
  LINEATTRS a{};
  a.elWidth.l = width;
  return a;
}

// The HP-GL/2 instructions as "MN" or "MN<parameters>", PE and its decoded moves as
// "PE(dx,dy)(dx,dy)...".
std::vector<std::string> Hpgl(const std::vector<StreamToken>& tokens) {
  std::vector<std::string> out;
  for (const StreamToken& t : tokens) {
    if (t.kind != TokenKind::kHpgl) continue;
    if (t.mnemonic == "PE") {
      std::string s = "PE";
      std::vector<long> numbers;
      unsigned long long value = 0;
      int shift = 0;
      // The byte must be unsigned, or the terminating digits from 191 up would be negative where
      // char is signed. PE flags such as '<' and '=' lie below 63 and fall through both ranges, so
      // the decoded text doesn't show whether a move was pen-up or absolute.
      for (unsigned char c : t.payload) {
        if (c >= 63 && c <= 126) {
          // Digits are base 64, lowest first. For 100 the bytes are 71 and 194: 71 - 63 = 8, then
          // (194 - 191) << 6 = 192, together 200.
          value |= static_cast<unsigned long long>(c - 63) << shift;
          shift += 6;
        } else if (c >= 191 && c <= 254) {
          value |= static_cast<unsigned long long>(c - 191) << shift;
          // The low bit is the sign and the rest the magnitude: 200 gives 100, and 401 gives -200.
          numbers.push_back((value & 1) ? -static_cast<long>(value >> 1) : static_cast<long>(value >> 1));
          value = 0;
          shift = 0;
        }
      }
      // Numbers pair up as dx, dy; an odd one left at the end is dropped.
      for (size_t i = 0; i + 1 < numbers.size(); i += 2)
        s += "(" + std::to_string(numbers[i]) + "," + std::to_string(numbers[i + 1]) + ")";
      out.push_back(s);
    } else {
      out.push_back(t.mnemonic + t.text);
    }
  }
  return out;
}

// The instructions of `tokens` from the first one starting with `from`.
std::vector<std::string> From(const std::vector<std::string>& all, const std::string& from) {
  // Searching backwards from position 0 can match only at the start of the string, which makes
  // this a prefix test.
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].rfind(from, 0) == 0) return std::vector<std::string>(all.begin() + i, all.end());
  // With no match the joined result is an empty string, so a comparison with expected instructions
  // fails instead of passing unnoticed.
  return {};
}

// Counts matches that don't overlap. The needle must not be empty, since the search moves on by
// its length.
size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// Puts a space after every instruction, the last included. A needle ending in a space therefore
// matches only a complete instruction: "FT1 " isn't found in "FT10 ".
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + " ";
  return s;
}

TEST(VectorStroke, PolylineAndClosedFigure) {
  struct Case {
    const char* name;
    bool close;
    std::string expected;
  };
  // The start (100,100) becomes 100,6500, and the step down from y = 100 to y = 300 becomes -200.
  // Closing adds the move from (200,300) back to the start, (-100,200).
  const Case cases[] = {
      {"open polyline", false, "PU100,6500 PE(100,0)(0,-200) "},
      {"closed figure moves back to its start", true, "PU100,6500 PE(100,0)(0,-200)(-100,200) "},
  };
  for (const Case& c : cases) {
    VectorDevice v;
    Path path;
    path.MoveTo(Fix(100, 100));
    path.LineTo(Fix(200, 100));
    path.LineTo(Fix(200, 300));
    if (c.close) path.CloseFigure();
    BRUSHOBJ brush = SolidBrush(0x0000FF);
    LINEATTRS line = Cosmetic(1);
    ASSERT_TRUE(VectorStrokePath(&v.surface, path.Object(), nullptr, nullptr, &brush, nullptr, &line, kCopyPen));
    const auto tokens = v.Tokens();
    EXPECT_TRUE(testing_support::BrokenTokens(tokens).empty()) << c.name;
    const auto hpgl = Hpgl(tokens);
    EXPECT_EQ(Join(From(hpgl, "PU")), c.expected) << c.name;
    // Position 0 means the mode has to be set before anything else in the HP-GL/2 output.
    EXPECT_EQ(Join(hpgl).find("MC1,240 "), 0u) << Join(hpgl);
    EXPECT_NE(Join(hpgl).find("PC1,255,0,0 "), std::string::npos) << "the pen takes the brush's red";
  }
}

TEST(VectorStroke, ThinRectangleBecomesFourFills) {
  VectorDevice v;
  // Gives the stroke a fill type to put back: the expected output starts with a bare FT for the
  // edges and ends with FT1.
  SetFillType(v.device.get(), 1, 0, 0);  // a solid fill in force before
  // Without this the FT1 written by the setup would be the first FT that From finds.
  v.device.Take();
  Path path;
  path.MoveTo(Fix(10, 20));
  path.LineTo(Fix(110, 20));
  path.LineTo(Fix(110, 70));
  path.LineTo(Fix(10, 70));
  path.CloseFigure();
  BRUSHOBJ brush = SolidBrush(0);
  LINEATTRS line = Cosmetic(1);
  ASSERT_TRUE(VectorStrokePath(&v.surface, path.Object(), nullptr, nullptr, &brush, nullptr, &line, kCopyPen));
  const auto hpgl = Hpgl(v.Tokens());
  // The rectangle is 100 by 50 pixels, but the edges are 101 and 51 long, so that each reaches
  // over the corner pixel. They run top, right, bottom, left, with negative heights because Y
  // grows upwards: y = 20 is 6580 and y = 70 is 6530.
  EXPECT_EQ(Join(From(hpgl, "FT")),
            "FT PU10,6580 RR101,-1 PU110,6580 RR1,-51 PU10,6530 RR101,-1 PU10,6580 RR1,-51 FT1 ");
}

TEST(VectorStroke, EllipseInAUnitFrame) {
  struct Case {
    const char* name;
    LONG left, top, right, bottom;
    std::string ip;
  };
  // IP is in plotter units (1016 an inch) of the box's corners at 600 dpi.
  const Case cases[] = {
      {"on the page", 600, 600, 1200, 900, "IP1016,9652,2032,10160"},
      // The box lies left of and above the page origin: its maxima are its own, not 0.
      {"off the top left", -1200, -900, -600, -600, "IP-2032,12192,-1016,12700"},
  };
  for (const Case& c : cases) {
    VectorDevice v;
    Path path;
    const LONG cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2;
    path.MoveTo(Fix(c.right, cy));
    // The second control point of each curve coincides with its end point, so these aren't true
    // elliptical arcs. They do span the box, and the box is all that the expected output depends
    // on.
    path.BezierTo(Fix(c.right, c.bottom), Fix(cx, c.bottom), Fix(cx, c.bottom));
    path.BezierTo(Fix(c.left, c.bottom), Fix(c.left, cy), Fix(c.left, cy));
    path.BezierTo(Fix(c.left, c.top), Fix(cx, c.top), Fix(cx, c.top));
    path.BezierTo(Fix(c.right, c.top), Fix(c.right, cy), Fix(c.right, cy));
    path.CloseFigure();
    // The figure is expected as a circle, with no PE moves. In a frame scaled 0 to 2 both ways,
    // centre 1,1 and radius 1 touch all four sides of the box. The second IP and SC then bring
    // back one unit per pixel before the edge is drawn.
    path.MarkEllipse();
    BRUSHOBJ brush = SolidBrush(0);
    LINEATTRS line = Cosmetic(1);
    ASSERT_TRUE(VectorStrokePath(&v.surface, path.Object(), nullptr, nullptr, &brush, nullptr, &line, kCopyPen));
    EXPECT_EQ(Join(From(Hpgl(v.Tokens()), "IP")),
              c.ip + " SC0,2,0,2 PU1,1 PM0 CI1 PM2 IP0,0,1016,1016 SC0,600,0,600 EP ")
        << c.name;
  }
}

TEST(VectorFill, ComplexClipFillsOncePerRectangleAndStrokesFolded) {
  const RECTL rects[] = {{0, 0, 100, 50}, {0, 50, 40, 100}, {60, 50, 100, 100}};
  {
    VectorDevice v;
    Clip clip(rects, 3);
    // Makes sure the three rectangles really form a complex clip, since the window per rectangle
    // is what this test is about.
    ASSERT_EQ(clip.Object()->iDComplexity, DC_COMPLEX);
    Path path;
    path.MoveTo(Fix(0, 0));
    path.LineTo(Fix(100, 0));
    path.LineTo(Fix(50, 100));
    path.CloseFigure();
    BRUSHOBJ brush = SolidBrush(0x00FF00);
    ASSERT_TRUE(VectorFillPath(&v.surface, path.Object(), clip.Object(), &brush, nullptr, kCopyPen, FP_ALTERNATEMODE));
    const auto hpgl = Hpgl(v.Tokens());
    const std::string all = Join(hpgl);
    // The polygon is defined once and filled again under each window, so there is one PM0 but
    // three FP0.
    EXPECT_EQ(CountOf(all, "PM0 "), 1u) << all;
    EXPECT_NE(all.find("PU0,6600 PM0 PE(100,0)(-50,-100)(-50,100) PM2 "), std::string::npos) << all;
    // Each window one pixel wider and taller than the clip rectangle: IW left, bottom, right, top.
    EXPECT_NE(all.find("IW0,6549,101,6600 FP0 "), std::string::npos) << all;
    EXPECT_NE(all.find("IW0,6499,41,6550 FP0 "), std::string::npos) << all;
    EXPECT_NE(all.find("IW60,6499,101,6550 FP0 "), std::string::npos) << all;
    EXPECT_EQ(CountOf(all, "FP0 "), 3u);
  }
  {
    VectorDevice v;
    Clip clip(rects, 3);
    Path path;
    // This path stays open. A polygon closes itself, so tracing it forth and back makes the
    // closing line zero long, and EP draws no extra edge from (90,90) to (10,10).
    path.MoveTo(Fix(10, 10));
    path.LineTo(Fix(90, 10));
    path.LineTo(Fix(90, 90));
    // The path object says it holds no curves: the folded writer must not trust that count.
    path.Object()->cCurves = 0;
    BRUSHOBJ brush = SolidBrush(0);
    LINEATTRS line = Cosmetic(1);
    ASSERT_TRUE(VectorStrokePath(&v.surface, path.Object(), clip.Object(), nullptr, &brush, nullptr, &line, kCopyPen));
    const std::string all = Join(Hpgl(v.Tokens()));
    // Along the path and back to its start, one polygon, then one window and EP per rectangle.
    EXPECT_NE(all.find("PU10,6590 PM0 PE(80,0)(0,-80)(0,80)(-80,0) PM2 "), std::string::npos) << all;
    // Stroke windows take the clip rectangle as it is, without the extra pixel that fills get:
    // right 100, bottom 6600 - 50 = 6550.
    EXPECT_NE(all.find("IW0,6550,100,6600 EP "), std::string::npos) << all;
    EXPECT_NE(all.find("IW0,6500,40,6550 EP "), std::string::npos) << all;
    EXPECT_NE(all.find("IW60,6500,100,6550 EP "), std::string::npos) << all;
  }
}

TEST(VectorFill, MixesTransparencyAndOverprint) {
  struct Case {
    const char* name;
    MIX mix;
    WORD overPrint;
    ULONG color;
    BOOL result;
    std::string expected;  // in the HP-GL/2 written; empty: nothing written at all
  };
  // The low byte of a mix is the foreground and the high byte the background, so the first two
  // rows keep copy pen in front and vary only what lies behind it. The last two share the
  // overprint setting and differ only in colour.
  const Case cases[] = {
      {"leave the page behind copy pen", (11 << 8) | 13, 0, 0x0000FF, TRUE, "MC1,240 PC1,255,0,0 FT1 TR FP0 TR0 "},
      {"not behind copy pen is refused", (6 << 8) | 13, 0, 0x0000FF, FALSE, ""},
      {"black overprint merges", kCopyPen, 2, 0, TRUE, "MC1,168 "},
      {"overprint leaves colours alone", kCopyPen, 2, 0x0000FF, TRUE, "MC1,240 "},
  };
  for (const Case& c : cases) {
    VectorDevice v;
    v.device->devmode.Private.OverPrint = c.overPrint;
    Path path;
    path.MoveTo(Fix(0, 0));
    path.LineTo(Fix(10, 0));
    path.LineTo(Fix(10, 10));
    path.CloseFigure();
    BRUSHOBJ brush = SolidBrush(c.color);
    EXPECT_EQ(VectorFillPath(&v.surface, path.Object(), nullptr, &brush, nullptr, c.mix, FP_ALTERNATEMODE), c.result)
        << c.name;
    const std::string all = Join(Hpgl(v.Tokens()));
    if (c.expected.empty()) {
      EXPECT_EQ(v.device.Output(), "") << c.name;
    } else {
      EXPECT_NE(all.find(c.expected), std::string::npos) << c.name << ": " << all;
    }
  }
}

TEST(LineAttributes, WidthsStylesEndsAndJoins) {
  // LINEATTRS only points at its style array, so the array has to outlive each stroke that uses
  // it.
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  struct Case {
    const char* name;
    LINEATTRS line;
    WORD detail;
    std::string expected;
  };
  LINEATTRS styled = Cosmetic(1);
  styled.cstyle = 2;
  styled.pstyle = style;
  LINEATTRS alternate = Cosmetic(1);
  alternate.fl = LA_ALTERNATE;
  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  geometric.iEndCap = ENDCAP_ROUND;
  geometric.iJoin = JOIN_BEVEL;
  geometric.eMiterLimit = 0.5f;
  geometric.elWidth.e = 12.0f;
  // The style 3,1 appears in UL as 72,24, the same ratio. In LA, kind and value alternate: ends 4
  // (round), joins 5 (bevelled), and a miter limit of 1 for the 0.5 asked for. The geometric width
  // is 12 * 25.4 / 600 = 0.508 mm.
  const Case cases[] = {
      {"width 0 is one pixel", Cosmetic(0), 0, "PW0.039 "},
      {"line adjustment raises thin pens", Cosmetic(0), kDetailPenAdjust, "PW0.051 "},
      {"styled cosmetic", styled, 0, "PW0.039 UL1,72,24 LT1,4,1 "},
      {"alternate", alternate, 0, "PW0.039 UL1,1,1 LT1,1,1 "},
      {"geometric", geometric, 0, "LA1,4,2,5,3,1 PW0.508 "},
  };
  for (const Case& c : cases) {
    VectorDevice v;
    // The flags have to be in place before the stroke, which is when the pen width is written.
    v.device->devmode.Private.DetailFlags = c.detail;
    Path path;
    path.MoveTo(Fix(0, 0));
    path.LineTo(Fix(10, 0));
    BRUSHOBJ brush = SolidBrush(0);
    LINEATTRS line = c.line;
    ASSERT_TRUE(VectorStrokePath(&v.surface, path.Object(), nullptr, nullptr, &brush, nullptr, &line, kCopyPen))
        << c.name;
    const std::string all = Join(Hpgl(v.Tokens()));
    EXPECT_NE(all.find(c.expected), std::string::npos) << c.name << ": " << all;
  }
}

TEST(VectorStroke, Refusals) {
  FLOAT_LONG style[1];
  style[0].l = 2;
  const RECTL rects[] = {{0, 0, 10, 10}, {20, 20, 30, 30}};
  Clip complexClip(rects, 2);
  LINEATTRS styledGeometric{};
  styledGeometric.fl = LA_GEOMETRIC;
  styledGeometric.cstyle = 1;
  styledGeometric.pstyle = style;
  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  geometric.elWidth.e = 3.0f;
  struct Case {
    const char* name;
    LINEATTRS line;
    CLIPOBJ* clip;
    ULONG brushColor;
  };
  // Each row has one thing that makes the stroke refuse. The last depends on SolidBrush leaving
  // the realisation null.
  const Case cases[] = {
      {"styled geometric", styledGeometric, nullptr, 0},
      {"geometric under a complex clip", geometric, complexClip.Object(), 0},
      {"pattern brush without a realisation", Cosmetic(1), nullptr, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    VectorDevice v;
    Path path;
    path.MoveTo(Fix(0, 0));
    path.LineTo(Fix(10, 0));
    BRUSHOBJ brush = SolidBrush(c.brushColor);
    LINEATTRS line = c.line;
    EXPECT_FALSE(VectorStrokePath(&v.surface, path.Object(), c.clip, nullptr, &brush, nullptr, &line, kCopyPen))
        << c.name;
    // A refusal has to come before the first byte, so that the caller can still draw the path
    // another way without leftovers in the stream.
    EXPECT_EQ(v.device.Output(), "") << c.name << ": nothing written before a refusal";
  }
}

TEST(VectorFill, PatternBrushIsDownloadedOnce) {
  // An 8 x 8 one-bit checker of black and white as the brush realisation holds it.
  struct {
    RenderBrush header;
    BYTE bits[8 * 4];
    BYTE spare[8];
    DWORD palette[2];
  } record{};
  // Stays zeroed and has no bits of its own, so the pattern bytes checked below can only come from
  // the record.
  SURFOBJ patternSurface{};
  record.header.pattern = &patternSurface;
  record.header.hatch = 0xFFFFFFFF;
  record.header.brushId = 300;
  record.header.patternStride = 4;
  record.header.patternWidth = 8;
  record.header.patternHeight = 8;
  record.header.patternFormat = BMF_1BPP;
  record.header.paletteCount = 2;
  // Counted from the start of the whole record, as the palette lies behind the bits and not within
  // the header.
  record.header.paletteOffset = offsetof(decltype(record), palette);
  // A row is one byte of pixels padded to the stride of 4, so only every fourth byte is set.
  for (int y = 0; y < 8; ++y) record.bits[4 * y] = (y & 1) ? 0x55 : 0xAA;
  record.palette[0] = 0x000000;
  record.palette[1] = 0xFFFFFF;
  VectorDevice v;
  BRUSHOBJ brush{0xFFFFFFFF, &record, 0};
  // Both fills go to one device with the same brush id, and the output is read only after the
  // second, so the counts below cover the pair.
  for (int i = 0; i < 2; ++i) {
    Path path;
    path.MoveTo(Fix(0, 0));
    path.LineTo(Fix(100, 0));
    path.LineTo(Fix(100, 100));
    path.CloseFigure();
    ASSERT_TRUE(VectorFillPath(&v.surface, path.Object(), nullptr, &brush, nullptr, kCopyPen, FP_WINDINGMODE));
  }
  const auto tokens = v.Tokens();
  EXPECT_TRUE(testing_support::BrokenTokens(tokens).empty());
  size_t downloads = 0;
  for (const StreamToken& t : tokens) {
    if (t.Is("ESC*c", 'W')) {
      ++downloads;
      // A 12-byte header, then 8 rows of one byte each: the padding of the source rows isn't sent.
      ASSERT_EQ(t.payload.size(), 12u + 8u);
      // White pixels are the 1 bits (colours below the larger one, white, are black here).
      EXPECT_EQ(static_cast<unsigned char>(t.payload[12]), 0x55);
      EXPECT_EQ(static_cast<unsigned char>(t.payload[13]), 0xAA);
    }
  }
  EXPECT_EQ(downloads, 1u);
  const std::string all = Join(Hpgl(tokens));
  EXPECT_EQ(CountOf(all, "FT22,256 "), 1u) << all;  // the fill type is cached too
  // The fill itself is repeated each time. FP1 is the winding rule asked for above, where the
  // alternate mode gives FP0.
  EXPECT_EQ(CountOf(all, "FP1 "), 2u) << all;
}

TEST(VectorPaths, JobStateAndHostileInput) {
  {
    VectorDevice v;
    Path path;
    path.MoveTo(Fix(0, 0));
    path.LineTo(Fix(10, 0));
    BRUSHOBJ brush = SolidBrush(0);
    LINEATTRS line = Cosmetic(1);
    v.device->jobFlags |= kJobWriteFailed;
    EXPECT_FALSE(VectorStrokePath(&v.surface, path.Object(), nullptr, nullptr, &brush, nullptr, &line, kCopyPen));
    // Assigns instead of adding, which clears the write failure so that suppression acts alone. A
    // failed job returns FALSE, a suppressed one reports success, and neither writes anything.
    v.device->jobFlags = kJobOutputSuppressed;
    EXPECT_TRUE(VectorStrokePath(&v.surface, path.Object(), nullptr, nullptr, &brush, nullptr, &line, kCopyPen));
    EXPECT_TRUE(VectorFillPath(&v.surface, path.Object(), nullptr, &brush, nullptr, kCopyPen, 0));
    EXPECT_EQ(v.device.Output(), "");
    // A zeroed surface has no device behind it and must be turned down.
    SURFOBJ foreign{};
    EXPECT_FALSE(VectorFillPath(&foreign, path.Object(), nullptr, &brush, nullptr, kCopyPen, 0));
  }
  const RECTL farRects[] = {{-100000000, -100000000, -99999990, -99999990}, {99999990, 99999990, 100000000, 100000000}};
  Clip farClip(farRects, 2);
  struct Case {
    const char* name;
    std::vector<POINTFIX> points;
    bool nullBrush;
    CLIPOBJ* clip;
  };
  // In 28.4 this is about 134 million pixels. It is chosen so that -huge still fits a LONG while
  // the distance between the two, 4294967264, doesn't fit in 32 bits.
  const LONG huge = 0x7FFFFFF0;
  const Case cases[] = {
      {"far off the page", {{huge, huge}, {-huge, huge}, {-huge, -huge}}, false, nullptr},
      {"empty path", {}, false, nullptr},
      {"null brush", {{0, 0}, {160, 0}, {160, 160}}, true, nullptr},
      {"clip away from the path", {{0, 0}, {160, 0}, {160, 160}}, false, farClip.Object()},
  };
  for (const Case& c : cases) {
    VectorDevice v;
    Path path;
    for (size_t i = 0; i < c.points.size(); ++i) {
      if (i == 0)
        path.MoveTo(c.points[i]);
      else
        path.LineTo(c.points[i]);
    }
    if (!c.points.empty()) path.CloseFigure();
    BRUSHOBJ solid = SolidBrush(0x123456);
    BRUSHOBJ* brush = c.nullBrush ? nullptr : &solid;
    LINEATTRS line = Cosmetic(1);
    // The results of these calls aren't checked, since drawing and refusing are both acceptable
    // here. What counts is the stream and the state they leave behind.
    VectorStrokePath(&v.surface, path.Object(), c.clip, nullptr, brush, nullptr, &line, kCopyPen);
    VectorFillPath(&v.surface, path.Object(), c.clip, brush, nullptr, kCopyPen, FP_ALTERNATEMODE);
    if (c.clip == nullptr)
      VectorStrokeAndFillPath(&v.surface, path.Object(), c.clip, nullptr, brush, &line, brush, nullptr, kCopyPen, 0);
    // Sets the ellipse mark on a path of straight lines, or on an empty one, so the flag disagrees
    // with the points.
    path.MarkEllipse();
    VectorFillPath(&v.surface, path.Object(), c.clip, brush, nullptr, kCopyPen, FP_ALTERNATEMODE);
    const auto tokens = v.Tokens();
    EXPECT_TRUE(testing_support::BrokenTokens(tokens).empty()) << c.name;
    // Whichever way a call ends, polygon mode must be closed again, or later instructions would be
    // taken as part of the polygon.
    EXPECT_EQ(v.device->commandState.pathFlags & kPathPolygonMode, 0u) << c.name;
  }
}

TEST(VectorStrokeAndFill, FillThenEdgeTheSamePolygon) {
  VectorDevice v;
  Path path;
  path.MoveTo(Fix(0, 0));
  path.LineTo(Fix(50, 0));
  path.LineTo(Fix(50, 50));
  path.CloseFigure();
  BRUSHOBJ stroke = SolidBrush(0);
  BRUSHOBJ fill = SolidBrush(0x00FFFF);
  LINEATTRS line = Cosmetic(2);
  ASSERT_TRUE(VectorStrokeAndFillPath(&v.surface, path.Object(), nullptr, nullptr, &stroke, &line, &fill, nullptr,
                                      kCopyPen, FP_ALTERNATEMODE));
  const std::string all = Join(From(Hpgl(v.Tokens()), "PU"));
  // One polygon serves both steps: FP0 fills it, then EP edges it, so the stroke lies on top. Pen
  // width and stroke colour come only after the fill, which needs its own colour first: 0x00FFFF
  // is 255,255,0.
  EXPECT_EQ(all, "PU0,6600 PM0 PE(50,0)(0,-50)(-50,50) PM2 MC1,240 PC1,255,255,0 FT1 FP0 PW0.082 PC1,0,0,0 EP ");
}

}  // namespace
