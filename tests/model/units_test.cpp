// Unit conversions of paper sizes, pinned at their rounding edges.
#include <gtest/gtest.h>

#include "model/units.h"

namespace {

TEST(Units, DotsToTenthMillimetres) {
  struct Case {
    LONG dots;
    LONG tenthMm;
  };
  const Case cases[] = {
      {0, 0},       {1, 1},          // 202/150
      {62, 52},                      // 7949/150 = 52.99: truncated
      {63, 53},                      // 8076/150
      {75, 64},                      // 9600/150 exactly
      {2480, 2100}, {3508, 2970},    // A4 in 1/300 inch
      {3507, 2969},                  // A4 length as the paper table truncates it
      {2550, 2159}, {3300, 2794},    // Letter
      {32767, 27743},                // the largest table value
      {-1, 0},      {-2, -1},        // truncated toward zero: -52/150, -179/150
      {-3, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.tenthMm, DotsToTenthMm(c.dots)) << c.dots;
    // The form with 2540 and 3000 gives the same everywhere.
    EXPECT_EQ((c.dots * 2540 + 1500) / 3000, DotsToTenthMm(c.dots)) << c.dots;
  }
}

TEST(Units, TenthMillimetresToDots) {
  struct Case {
    LONG tenthMm;
    LONG dots;
  };
  const Case cases[] = {
      {0, 0},       {1, 1},          // 4270/2540
      {69, 81},                      // 208270/2540 = 81.996: truncated
      {70, 83},                      // 211270/2540: 82 is never reached
      {2100, 2480}, {2970, 3508},    // A4 back to dots
      {32767, 38701},
      {-1, 0},      {-2, -1},        // -1730/2540 = -0.68, -4730/2540 = -1.86
  };
  for (const Case& c : cases) EXPECT_EQ(c.dots, TenthMmToDots(c.tenthMm)) << c.tenthMm;
}

TEST(Units, InchAndHundredthMillimetreForms) {
  EXPECT_EQ(827, TenthMmToHundredthInch(2100));   // A4 width: 8.27 in
  EXPECT_EQ(850, TenthMmToHundredthInch(2159));   // 2160270/2540 = 850.5
  EXPECT_EQ(0, TenthMmToHundredthInch(1));        // 2270/2540
  EXPECT_EQ(1, TenthMmToHundredthInch(2));        // 3270/2540
  EXPECT_EQ(20997, DotsToHundredthMm(2480));      // 629920/30 = 20997.3
  EXPECT_EQ(8, DotsToHundredthMm(1));             // 254/30 = 8.47
  EXPECT_EQ(-8, DotsToHundredthMm(-1));
}

}  // namespace
