// The reader of one-bit PCL raster images the bitmap-text tests compare pictures with: the truth
// tables of the raster operations, an image painted from a stream written by hand (cursor, palette,
// foreground colour, merge control, destination size), and the streams it must refuse.
#include <gtest/gtest.h>

#include <string>

#include "support/pcl_raster_images.h"

namespace {

using testing_support::ApplyRop3;
using testing_support::kPageWhite;
using testing_support::PaintedPclPage;
using testing_support::PaintRasterImages;

constexpr uint32_t kRed = 0x000000FF, kGrey = 0x00808080, kBlack = 0;

// A raster transfer of unencoded row records.
std::string Transfer(const std::vector<std::string>& rows) {
  std::string records;
  for (const std::string& r : rows) records += std::string("\x00\x00", 2) + static_cast<char>(r.size()) + r;
  return "\x1B*b" + std::to_string(records.size()) + "W" + records;
}

TEST(PclRasterImages, RasterOperationsFollowTheirTruthTables) {
  const uint32_t p = 0x00F0F0F0, s = 0x00CCCCCC, d = 0x00AAAAAA;
  const struct {
    int rop;
    uint32_t want;
  } cases[] = {
      {0, 0},
      {255, 0xFFFFFFFF},
      {204, s},                          // source copy
      {240, p},                          // pattern copy
      {170, d},                          // destination
      {184, (s & d) | (~s & p)},         // where the source is white the page, else the pattern
      {168, d & (p | s)},                // merged into the page
      {102, s ^ d},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyRop3(c.rop, p, s, d), c.want) << c.rop;
}

TEST(PclRasterImages, PaintsAnImageAtItsCursorInTheForegroundColour) {
  std::string stream;
  stream += "\x1B&p6S";                        // text palette
  stream += "\x1B*v255a0b0c1I\x1B*v1S";        // index 1 red, the foreground
  stream += "\x1B*v0a0b0c1I";                  // index 1 black again for the image bits
  stream += "\x1B%0BMC1,184;\x1B%0A";          // transparent text operation
  stream += "\x1B*p10x20Y\x1B*r2t10s1A\x1B*b5M";
  stream += Transfer({std::string("\xC0\x40", 2), std::string("\x00\x80", 2)});
  stream += "\x1B*rC";
  PaintedPclPage page;
  std::string error;
  ASSERT_TRUE(PaintRasterImages(stream, 40, 30, 600, &page, &error, kGrey)) << error;
  ASSERT_EQ(page.images.size(), 1u);
  EXPECT_EQ(page.images[0].x, 10);
  EXPECT_EQ(page.images[0].y, 20);
  EXPECT_EQ(page.images[0].foreground, kRed);
  EXPECT_EQ(page.images[0].InkedPixels(), 4);
  for (long y = 0; y < 30; ++y)
    for (long x = 0; x < 40; ++x) {
      const bool ink = (y == 20 && (x == 10 || x == 11 || x == 19)) || (y == 21 && x == 18);
      EXPECT_EQ(page.At(x, y), ink ? kRed : kGrey) << x << "," << y;
    }
}

TEST(PclRasterImages, ScaledImageFillsItsDestinationSize) {
  // Two pixels of ink in one row, scaled to 4 x 2 dots at 600 dpi (4.8 x 2.4 decipoints).
  std::string stream = "\x1B%0BMC1,184;\x1B%0A\x1B*p0x0Y\x1B*t2.4v4.8H\x1B*r1t2s3A\x1B*b5M";
  stream += Transfer({std::string("\xC0", 1)}) + "\x1B*rC";
  PaintedPclPage page;
  std::string error;
  ASSERT_TRUE(PaintRasterImages(stream, 8, 4, 600, &page, &error)) << error;
  for (long y = 0; y < 4; ++y)
    for (long x = 0; x < 8; ++x) EXPECT_EQ(page.At(x, y), (x < 4 && y < 2) ? kBlack : kPageWhite) << x << "," << y;
}

TEST(PclRasterImages, RefusesStreamsItCannotRead) {
  const struct {
    const char* name;
    std::string stream;
  } cases[] = {
      {"a transfer outside an image", "\x1B*b5M" + Transfer({"a"})},
      {"another compression", "\x1B*r1t8s1A\x1B*b2M" + Transfer({"a"}) + "\x1B*rC"},
      {"an image never ended", "\x1B*r1t8s1A\x1B*b5M" + Transfer({"a"})},
      {"a record past its transfer", "\x1B*r1t8s1A\x1B*b5M\x1B*b3W" + std::string("\x00\x00\x05", 3) + "\x1B*rC"},
  };
  for (const auto& c : cases) {
    PaintedPclPage page;
    std::string error;
    EXPECT_FALSE(PaintRasterImages(c.stream, 10, 10, 600, &page, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

}  // namespace
