// The custom colours and the hand-set media switches of KELV.INI.
#include <gtest/gtest.h>

#include <string>

#include "model/custom_colors.h"
#include "model/media_type_switches.h"
#include "settings_entries_fixture.h"

namespace {

using settings_test::SettingsEntriesTest;
using settings_test::Utf16FileBytes;

TEST_F(SettingsEntriesTest, CustomColorsRoundTripWithTheFixedLines) {
  COLORREF colors[kCustomColorCount];
  for (int i = 0; i < kCustomColorCount; i++) colors[i] = 0xC0C0C0;
  colors[0] = 0x00030201;
  colors[15] = 0x00FFFFFF;
  ASSERT_TRUE(WriteCustomColors(colors));
  std::string expected = "[Custom Colors]\r\nColor0=1,2,3\r\n";
  for (int i = 1; i < 15; i++) expected += "Color" + std::to_string(i) + "=192,192,192\r\n";
  expected += "Color15=255,255,255\r\n";
  EXPECT_EQ(Utf16FileBytes(expected), IniBytes());

  COLORREF read[kCustomColorCount] = {};
  EXPECT_EQ(kCustomColorCount, ReadCustomColors(read));
  for (int i = 0; i < kCustomColorCount; i++) EXPECT_EQ(colors[i], read[i]) << i;
}

TEST_F(SettingsEntriesTest, CustomColorsTakeTheFirstSixteenKeysWhateverTheirNames) {
  std::string text = "[Custom Colors]\r\nZ=256,-1,7\r\nA=1\r\n";
  for (int i = 0; i < 20; i++)
    text += "K" + std::to_string(i) + "=" + std::to_string(i) + ",0,0\r\n";
  WriteIni(text);
  COLORREF read[kCustomColorCount + 1];
  for (COLORREF& c : read) c = 0xABCDEF;
  EXPECT_EQ(kCustomColorCount, ReadCustomColors(read));
  EXPECT_EQ(0x0007FF00u, read[0]);  // each part cut to 8 bits
  EXPECT_EQ(0x00000001u, read[1]);  // missing parts read 0
  EXPECT_EQ(0x0000000Du, read[15]);
  EXPECT_EQ(0xABCDEFu, read[16]);

  // Keys of 100 characters fill the 1024-character key list after ten of them; the eleventh
  // arrives cut and names no colour.
  text = "[Custom Colors]\r\n";
  for (int i = 0; i < 12; i++) text += std::string(99, 'a' + i) + "x=1,2,3\r\n";
  WriteIni(text);
  for (COLORREF& c : read) c = 0xABCDEF;
  EXPECT_EQ(10, ReadCustomColors(read));
  EXPECT_EQ(0x00030201u, read[9]);
  EXPECT_EQ(0xABCDEFu, read[10]);

  // No keys: the table keeps its values.
  WriteIni("[Custom Colors]\r\n");
  COLORREF kept[kCustomColorCount];
  for (COLORREF& c : kept) c = 0xC0C0C0;
  EXPECT_EQ(0, ReadCustomColors(kept));
  for (COLORREF c : kept) EXPECT_EQ(0xC0C0C0u, c);
}

TEST_F(SettingsEntriesTest, MediaSwitchesAreReadAsIntegers) {
  struct Case {
    const char* section;
    WORD flags;
  };
  const Case cases[] = {
      {"", 0},
      {"ShowCustomMediaType=1\r\n", kShowCustomMediaType},
      {"showspecial1=7\r\nShowSpecial2=-1\r\n", kShowSpecial1 | kShowSpecial2},
      {"ShowCustomMediaType=0\r\nShowSpecial1=no\r\nShowSpecial2=0x10\r\n", kShowSpecial2},
  };
  for (const Case& c : cases) {
    WriteIni(std::string("[MediaTypeCustom]\r\n") + c.section);
    EXPECT_EQ(c.flags, ReadMediaTypeSwitches()) << c.section;
  }
}

}  // namespace
