// Font substitutions of a model in KELV.INI: section name, the pairs as written and read, and
// hand-edited sections with too many, too long or cut-off keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/font_substitutions.h"
#include "settings_entries_fixture.h"

namespace {

using settings_test::Narrow;
using settings_test::SettingsEntriesTest;
using settings_test::Utf16FileBytes;

FontSubstitutionRecord Substitution(const std::u16string& face, LONG index) {
  FontSubstitutionRecord r{};
  face.copy(r.faceName, kFontSubstFaceCch - 1);
  r.deviceFontIndex = index;
  return r;
}

class FontSubstitutionsTest : public SettingsEntriesTest {
 protected:
  void SetUp() override {
    SettingsEntriesTest::SetUp();
    ASSERT_GT(BuildFontSubstitutionSection(u"KELV Colour 5400 PCL", section_), 0);
  }
  WCHAR section_[kFontSubstSectionCch];
};

TEST_F(FontSubstitutionsTest, SectionNameIsModelCommaSuffix) {
  EXPECT_EQ("KELV Colour 5400 PCL,TrueType Substitutions", Narrow(section_));
  // A name that would pass 127 characters is cut there.
  WCHAR section[kFontSubstSectionCch];
  EXPECT_EQ(127, BuildFontSubstitutionSection(std::u16string(120, u'M').c_str(), section));
  EXPECT_EQ(std::string(120, 'M') + ",TrueTy", Narrow(section));
  EXPECT_EQ(0, BuildFontSubstitutionSection(u"", section));
  EXPECT_EQ("", Narrow(section));
  EXPECT_EQ(0, BuildFontSubstitutionSection(nullptr, section));
}

TEST_F(FontSubstitutionsTest, PairsRoundTripWithTheFixedLines) {
  const FontSubstitutionRecord written[] = {
      Substitution(u"Arial", 3),
      Substitution(u"Times New Roman", -1),
      Substitution(u"MS \u660e\u671d", 0),
  };
  ASSERT_TRUE(WriteFontSubstitutions(section_, written, 3));
  EXPECT_EQ(Utf16FileBytes("[KELV Colour 5400 PCL,TrueType Substitutions]\r\n"
                           "Arial=3\r\nTimes New Roman=-1\r\nMS \u660e\u671d=0\r\n"),
            IniBytes());

  FontSubstitutionRecord read[kMaxFontSubstitutions];
  ASSERT_EQ(3, ReadFontSubstitutions(section_, read, kMaxFontSubstitutions));
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(Narrow(written[i].faceName), Narrow(read[i].faceName));
    EXPECT_EQ(written[i].deviceFontIndex, read[i].deviceFontIndex);
  }

  // A rewrite replaces the whole section in the new order.
  const FontSubstitutionRecord again[] = {Substitution(u"Courier New", 7), written[0]};
  ASSERT_TRUE(WriteFontSubstitutions(section_, again, 2));
  EXPECT_EQ("[KELV Colour 5400 PCL,TrueType Substitutions]\r\nCourier New=7\r\nArial=3\r\n",
            IniText());
  ASSERT_TRUE(WriteFontSubstitutions(section_, nullptr, 0));
  EXPECT_EQ(0, ReadFontSubstitutions(section_, read, kMaxFontSubstitutions));
}

TEST_F(FontSubstitutionsTest, ReadingIsBoundedByCountCapacityAndFace) {
  std::string text = "[KELV Colour 5400 PCL,TrueType Substitutions]\r\n";
  for (int i = 0; i < 120; i++)
    text += "Face" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  WriteIni(text);
  struct Guarded {
    FontSubstitutionRecord records[kMaxFontSubstitutions];
    unsigned char guard[68];
  } g;
  std::memset(&g, 0x5A, sizeof g);
  ASSERT_EQ(kMaxFontSubstitutions, ReadFontSubstitutions(section_, g.records, 200));
  EXPECT_EQ("Face92", Narrow(g.records[92].faceName));
  EXPECT_EQ(92, g.records[92].deviceFontIndex);
  for (unsigned char b : g.guard) ASSERT_EQ(0x5A, b);

  FontSubstitutionRecord few[2];
  EXPECT_EQ(2, ReadFontSubstitutions(section_, few, 2));
  EXPECT_EQ(0, ReadFontSubstitutions(section_, few, 0));

  // A face longer than the record is cut; a value that is no number reads as the text says.
  WriteIni("[KELV Colour 5400 PCL,TrueType Substitutions]\r\n" + std::string(50, 'L') +
           "=12\r\nOdd= -4x\r\nEmpty=\r\n");
  FontSubstitutionRecord read[kMaxFontSubstitutions];
  ASSERT_EQ(3, ReadFontSubstitutions(section_, read, kMaxFontSubstitutions));
  EXPECT_EQ(std::string(kFontSubstFaceCch - 1, 'L'), Narrow(read[0].faceName));
  EXPECT_EQ(12, read[0].deviceFontIndex);
  EXPECT_EQ(-4, read[1].deviceFontIndex);
  EXPECT_EQ(0, read[2].deviceFontIndex);
}

TEST_F(FontSubstitutionsTest, AKeyCutOffAtTheEndOfAFullKeyListIsLeftOut) {
  // Keys of 100 characters fill the 8192-character key list after 81 of them: the 82nd arrives
  // cut, names no entry and must not become a substitution of its own.
  std::string text = "[KELV Colour 5400 PCL,TrueType Substitutions]\r\n";
  for (int i = 0; i < 90; i++) {
    std::string key = std::to_string(100 + i);
    key += std::string(100 - key.size(), 'k');
    text += key + "=" + std::to_string(i) + "\r\n";
  }
  WriteIni(text);
  FontSubstitutionRecord read[kMaxFontSubstitutions];
  const int count = ReadFontSubstitutions(section_, read, kMaxFontSubstitutions);
  EXPECT_EQ(81, count);
  for (int i = 0; i < count; i++) EXPECT_EQ(i, read[i].deviceFontIndex) << i;
}

TEST_F(FontSubstitutionsTest, FacesThatCannotBeKeysAreLeftOutAndTheRestWritten) {
  struct Case {
    const char16_t* face;
    BOOL ok;
  };
  const Case cases[] = {
      {u"Arial", TRUE},        {u"", FALSE},          {u"A=B", FALSE},   {u" Arial", FALSE},
      {u"Arial ", FALSE},      {u"[Arial", FALSE},    {u";Arial", FALSE}, {u"Ari\r\nal", FALSE},
      {u"Arial Narrow", TRUE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.ok, IsFontSubstitutionFace(c.face)) << Narrow(c.face);
  FontSubstitutionRecord unterminated{};
  for (WCHAR& c : unterminated.faceName) c = u'u';
  EXPECT_FALSE(IsFontSubstitutionFace(unterminated.faceName));

  const FontSubstitutionRecord records[] = {
      Substitution(u"Arial", 1), Substitution(u"Bad=Face", 2), unterminated,
      Substitution(u"Symbol", -1)};
  EXPECT_FALSE(WriteFontSubstitutions(section_, records, 4));
  EXPECT_EQ(Utf16FileBytes("[KELV Colour 5400 PCL,TrueType Substitutions]\r\n"
                           "Arial=1\r\nSymbol=-1\r\n"),
            IniBytes());
}

}  // namespace
