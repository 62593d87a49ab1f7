// Halving of one-bit patterns: the 2 by 2 majority rule, row and byte layout, odd sizes.
#include <gtest/gtest.h>

#include <vector>

#include "output/pattern_halving.h"

namespace {

TEST(PatternHalving, TwoOfFourPixelsSetTheOutputPixel) {
  const struct {
    LONG width, rows;
    std::vector<BYTE> bits;
    LONG outRows, outBytes;
    std::vector<BYTE> out;
  } cases[] = {
      {8, 2, {0xC0, 0x00}, 1, 1, {0x80}},  // two in the top row
      {8, 2, {0x80, 0x00}, 1, 1, {0x00}},  // one of four
      {8, 2, {0x80, 0x40}, 1, 1, {0x80}},  // one in each row
      {8, 2, {0xAA, 0x55}, 1, 1, {0xF0}},
      {8, 2, {0x0E, 0x03}, 1, 1, {0x30}},  // three and two of four set
      {16, 3, {0xFF, 0x0F, 0xFF, 0x0F, 0x12, 0x34}, 1, 1, {0xF3}},  // odd last row dropped
      {24, 2, {0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF}, 1, 2, {0xF0, 0xF0}},  // odd last byte: high nibble
      {9, 4, {0xFF, 0x80, 0xFF, 0x80, 0x00, 0x00, 0xC0, 0x00}, 2, 1, {0xF8, 0x80}},
      {8, 1, {0xFF}, 0, 1, {}},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> bits = c.bits;
    LONG outBytes = -1;
    EXPECT_EQ(HalvePatternBits(c.width, bits.data(), c.rows, &outBytes), c.outRows);
    EXPECT_EQ(outBytes, c.outBytes);
    EXPECT_EQ(std::vector<BYTE>(bits.begin(), bits.begin() + c.out.size()), c.out) << c.width << "x" << c.rows;
  }
}

}  // namespace
