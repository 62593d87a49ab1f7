// The protect stamp's screen and placement: the ordered-dither levels, the sine table's
// quadrants, the anchor boxes with their offsets (drawn up to the page's edge and not a dot
// beyond) and the tiling of the page.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "events/protect_stamp.h"

namespace {

int InkCells(const WORD rows[8]) {
  int ink = 0;
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(rows[r] & 0xFF00, 0) << "row " << r;
    for (int c = 0; c < 8; ++c) ink += ((rows[r] >> (7 - c)) & 1) == 0;
  }
  return ink;
}

TEST(StampPattern, LevelsMakeThatManyInkCells) {
  WORD rows[8];
  for (int level = 0; level <= 63; ++level) {
    GetStampPattern(level, rows);
    EXPECT_EQ(InkCells(rows), level);
  }
  for (int level : {64, 100, -1}) {
    GetStampPattern(level, rows);
    EXPECT_EQ(InkCells(rows), 64) << level;
  }
  // Density 50 is level 32: every other cell of the first row, the Bayer checkerboard.
  GetStampPattern(50 * 64 / 100, rows);
  EXPECT_EQ(rows[0], 0x55);
  EXPECT_EQ(InkCells(rows), 32);
  GetStampPattern(0, rows);
  for (WORD row : rows) EXPECT_EQ(row, 0xFF);
}

TEST(StampTrig, QuadrantsFromTheTable) {
  struct Case {
    int degrees;
    LONG sine, cosine;
  };
  const Case cases[] = {
      {0, 0, 10000},     {1, 175, 9998},     {30, 5000, 8660},      {90, 10000, 0},      {120, 8660, -5000},
      {180, 0, -10000},  {-30, -5000, 8660}, {-150, -5000, -8660},  {-180, 0, -10000},   {45, 7071, 7071},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SineOf(c.degrees), c.sine) << c.degrees;
    EXPECT_EQ(CosineOf(c.degrees), c.cosine) << c.degrees;
  }
}

ProtectInfoBlock Block(SHORT position, SHORT angle, SHORT x = 0, SHORT y = 0) {
  ProtectInfoBlock b{};
  b.text = u"STAMP";
  b.position = position;
  b.angle = angle;
  b.xOffset = x;
  b.yOffset = y;
  return b;
}

// At 72 dots an inch a point is a dot, so the offsets are exact.
TEST(StampLayout, AnchorBoxesAndOffsets) {
  const StampPage page{1000, 1400, 10, 20};
  StampLayout l;
  struct Case {
    SHORT position;
    LONG boxX, boxY;  // top-left of the box, DC coordinates
  };
  // A 200 x 50 text at angle 0; the model's offsets (1/300 inch) give margins of 30 and 40.
  const Case cases[] = {
      {kStampTopLeft, 30 - 10, 40 - 20},           {kStampTopCentre, 980 / 2 - 100, 40 - 20},
      {kStampTopRight, 980 - 20 - 200, 40 - 20},   {kStampCentre, 980 / 2 - 100, 1360 / 2 - 25},
      {kStampBottomLeft, 20, 1360 - 20 - 50},      {kStampBottomCentre, 390, 1360 - 20 - 50},
      {kStampBottomRight, 760, 1290},              {9, 390, 655},
  };
  for (const Case& c : cases) {
    const ProtectInfoBlock b = Block(c.position, 0);
    LayoutProtectStamp(&b, 200, 50, 10, 72, 125, 167, &page, &l);
    EXPECT_TRUE(l.visible);
    EXPECT_EQ(l.boxWidth, 200);
    EXPECT_EQ(l.boxHeight, 50);
    // The reference point is the text's bottom-left corner.
    EXPECT_EQ(l.drawX, c.boxX) << c.position;
    EXPECT_EQ(l.drawY, c.boxY + 50) << c.position;
  }

  // A top-left box pushed right: drawn while the offset reaches the page's right edge, hidden one
  // dot further; the same to the left, up and down.
  struct Push {
    SHORT x, y;
    bool visible;
  };
  const Push pushes[] = {
      {1000 - 30, 0, true}, {1000 - 30 + 1, 0, false}, {-(30 + 200), 0, true}, {-(30 + 201), 0, false},
      {0, 1400 - 40, true}, {0, 1400 - 40 + 1, false}, {0, -(40 + 50), true}, {0, -(40 + 51), false},
  };
  for (const Push& p : pushes) {
    const ProtectInfoBlock b = Block(kStampTopLeft, 0, p.x, p.y);
    LayoutProtectStamp(&b, 200, 50, 10, 72, 125, 167, &page, &l);
    EXPECT_EQ(l.visible != FALSE, p.visible) << p.x << "," << p.y;
    if (p.visible) { EXPECT_EQ(l.drawX, 20 + p.x); }
  }
}

TEST(StampLayout, RotatedBoxes) {
  const StampPage page{1000, 1400, 0, 0};
  StampLayout l;
  // Upright text at 90 degrees: the box turns, the reference point is its bottom-right corner.
  ProtectInfoBlock b = Block(kStampTopLeft, 90);
  LayoutProtectStamp(&b, 200, 50, 10, 72, 0, 0, &page, &l);
  EXPECT_EQ(l.boxWidth, 50);
  EXPECT_EQ(l.boxHeight, 200);
  EXPECT_EQ(l.refX, 50);
  EXPECT_EQ(l.refY, 200);
  // At 45 degrees the box holds both sides' projections.
  b = Block(kStampTopLeft, 45);
  LayoutProtectStamp(&b, 200, 50, 10, 72, 0, 0, &page, &l);
  EXPECT_EQ(l.boxWidth, (200 * 7071 + 50 * 7071) / 10000);
  EXPECT_EQ(l.boxHeight, (200 * 7071 + 50 * 7071) / 10000);
  EXPECT_EQ(l.refX, 50 * 7071 / 10000);
  EXPECT_EQ(l.refY, 200 * 7071 / 10000 + 50 * 7071 / 10000);
  // Upside down: the reference point is the box's top-right corner.
  b = Block(kStampTopLeft, 180);
  LayoutProtectStamp(&b, 200, 50, 10, 72, 0, 0, &page, &l);
  EXPECT_EQ(l.refX, 200);
  EXPECT_EQ(l.refY, 0);
}

// Angle 0 and line spacing 0: rows one text height apart, copies one text width and a blank
// apart, the first box at the printable area's top-left corner.
TEST(StampLayout, TilingCoversThePage) {
  const StampPage page{1000, 700, 0, 0};
  ProtectInfoBlock b = Block(kStampTiled, 0);
  StampLayout l;
  LayoutProtectStamp(&b, 190, 50, 10, 72, 0, 0, &page, &l);
  ASSERT_TRUE(l.tiled && l.visible);
  std::vector<POINT> points(kMaxStampCopies);
  const int n = TiledStampPoints(&l, 1000, 700, points.data(), kMaxStampCopies);
  ASSERT_EQ(n, 5 * 14);
  EXPECT_EQ(points[0].x, 0);
  EXPECT_EQ(points[0].y, 50);
  EXPECT_EQ(points[1].x, 200);
  EXPECT_EQ(points[5].y, 100);
  EXPECT_EQ(points[n - 1].x, 800);
  EXPECT_EQ(points[n - 1].y, 700);

  // Line spacing: -2 gives two text heights, 36 points half an inch.
  for (SHORT spacing : {-2, 36}) {
    b.lineSpacing = spacing;
    LayoutProtectStamp(&b, 190, 50, 10, 144, 0, 0, &page, &l);
    EXPECT_EQ(l.textHeight, spacing < 0 ? 100 : 72) << spacing;
  }
  // A rotated tiling still puts every box that meets the page, and no more than it may.
  b = Block(kStampTiled, 30);
  LayoutProtectStamp(&b, 190, 50, 10, 72, 0, 0, &page, &l);
  const int rotated = TiledStampPoints(&l, 1000, 700, points.data(), kMaxStampCopies);
  EXPECT_GT(rotated, 60);
  EXPECT_LT(rotated, 120);
  EXPECT_EQ(TiledStampPoints(&l, 1000, 700, points.data(), 7), 7);
}

}  // namespace
