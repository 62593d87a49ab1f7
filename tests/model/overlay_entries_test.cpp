// Overlay definitions of KELV.INI: the stored value, the job's overlay block read from it, and
// hand-edited or hostile entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/overlay_entries.h"
#include "settings_entries_fixture.h"

namespace {

using settings_test::Narrow;
using settings_test::SettingsEntriesTest;
using settings_test::Utf16FileBytes;

template <size_t N>
void SetText(WCHAR (&field)[N], const std::u16string& text) {
  ASSERT_LT(text.size(), N);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), text.size() * sizeof(WCHAR));
}

OverlayDefinitionEntry Definition(DWORD id, const std::u16string& name,
                                  const std::u16string& forms, LONG condition,
                                  const std::u16string& pageList) {
  OverlayDefinitionEntry d{};
  d.id = id;
  SetText(d.name, name);
  SetText(d.forms, forms);
  d.pageCondition = condition;
  SetText(d.pageList, pageList);
  return d;
}

class OverlayEntriesTest : public SettingsEntriesTest {
 protected:
  void SetUp() override {
    SettingsEntriesTest::SetUp();
    ASSERT_EQ(15, LoadOverlaySectionName(section_));
    ASSERT_EQ("Defined Overlay", Narrow(section_));
  }
  WCHAR section_[kOverlaySectionCch];
};

TEST(OverlayIds, SingleBitsOnly) {
  EXPECT_TRUE(IsOverlayId(1));
  EXPECT_TRUE(IsOverlayId(0x80000000u));
  EXPECT_FALSE(IsOverlayId(0));
  EXPECT_FALSE(IsOverlayId(3));
  struct Case {
    const char16_t* key;
    DWORD id;
  };
  const Case cases[] = {{u"1", 1},       {u"2147483648", 0x80000000u}, {u"3", 0},
                        {u"0", 0},       {u"4294967296", 0},           {u"99999999999999999999", 0},
                        {u"4x", 0},      {u"", 0},                     {u"-4", 0},
                        {u"00016", 16}};
  for (const Case& c : cases) EXPECT_EQ(c.id, OverlayIdFromKey(c.key)) << Narrow(c.key);
  EXPECT_EQ(0u, OverlayIdFromKey(nullptr));
}

TEST_F(OverlayEntriesTest, DefinitionsRoundTripWithTheFixedValue) {
  OverlayDefinitionEntry head = Definition(1, u"Head", u"5", kOverlayFirstPage, u"");
  OverlayDefinitionEntry letter = Definition(0x80000000u, u"Letter \u00e4\u5370", u"12,7,3",
                                             kOverlayPageList, u"1-4,9,20-999");
  ASSERT_TRUE(WriteOverlayDefinition(section_, &head));
  EXPECT_EQ(Utf16FileBytes("[Defined Overlay]\r\n1=Head!5!1!\r\n"), IniBytes());
  ASSERT_TRUE(WriteOverlayDefinition(section_, &letter));
  EXPECT_EQ(
      "[Defined Overlay]\r\n1=Head!5!1!\r\n"
      "2147483648=Letter \u00e4\u5370!12,7,3!4!1-4,9,20-999\r\n",
      IniText());

  for (const OverlayDefinitionEntry* written : {&head, &letter}) {
    WCHAR key[16];
    wsprintfW(key, u"%lu", written->id);
    OverlayDefinitionEntry read;
    std::memset(&read, 0x5A, sizeof read);
    ASSERT_EQ(1, ReadOverlayDefinition(section_, key, &read));
    EXPECT_EQ(written->id, read.id);
    EXPECT_EQ(Narrow(written->name), Narrow(read.name));
    EXPECT_EQ(Narrow(written->forms), Narrow(read.forms));
    EXPECT_EQ(written->pageCondition, read.pageCondition);
    EXPECT_EQ(Narrow(written->pageList), Narrow(read.pageList));
  }

  OverlayJobEntry job{};
  ASSERT_EQ(1, ReadOverlayEntry(&job, 0x80000000u, section_));
  EXPECT_EQ(0x80000000u, job.definitionId);
  EXPECT_EQ(12, job.formNumbers[0]);
  EXPECT_EQ(7, job.formNumbers[1]);
  EXPECT_EQ(3, job.formNumbers[2]);
  EXPECT_EQ(kOverlayPageList, job.printMode);
  EXPECT_EQ(0x021E, job.pageBits[0]);  // pages 1-4 and 9
  EXPECT_EQ(0xFFF0, job.pageBits[1]);  // 20-31
  EXPECT_EQ(0x00FF, job.pageBits[62]);  // up to 999
  EXPECT_EQ(0, job.pageBits[63]);
}

TEST_F(OverlayEntriesTest, JobEntriesFromHandWrittenValues) {
  struct Case {
    const char* value;
    int result;
    SHORT forms[3];
    SHORT mode;
    WORD word0;  // first page word after the read (pre-filled with 0xAAAA)
  };
  const Case cases[] = {
      {"Logo!12!0!", 1, {12, -1, -1}, 0, 0xAAAA},
      {"Logo!12", 1, {12, -1, -1}, 0, 0xAAAA},
      {"Logo!1,2,3,4!4!x", 0, {1, 2, 3}, 4, 0},
      {"Logo!,5,!2!", 1, {-1, 5, -1}, 2, 0xAAAA},
      {"Logo!3!4!2-3", 1, {3, -1, -1}, 4, 0x000C},
      {"Logo!3!4!", 1, {3, -1, -1}, 4, 0},  // mode 4 without pages prints on none
      {"Logo!3!3!1-5", 1, {3, -1, -1}, 3, 0xAAAA},  // the list counts in mode 4 only
      // Form numbers the printer cannot address end the list instead of wrapping.
      {"Logo!40000,-2,32767!0!", 1, {-1, -1, 32767}, 0, 0xAAAA},
      // A mode outside 0..4 would wrap into one of them when cut to 16 bits.
      {"Logo!3!65536!", 0, {3, -1, -1}, -1, 0xAAAA},
      {"Logo!3!-1!", 0, {3, -1, -1}, -1, 0xAAAA},
      {"Logo!3!4!1-999,1000", 0, {3, -1, -1}, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    WriteIni(std::string("[Defined Overlay]\r\n8=") + c.value + "\r\n");
    OverlayJobEntry job;
    std::memset(&job, 0xAA, sizeof job);
    EXPECT_EQ(c.result, ReadOverlayEntry(&job, 8, section_));
    EXPECT_EQ(8u, job.definitionId);
    EXPECT_EQ(c.forms[0], job.formNumbers[0]);
    EXPECT_EQ(c.forms[1], job.formNumbers[1]);
    EXPECT_EQ(c.forms[2], job.formNumbers[2]);
    EXPECT_EQ(c.mode, job.printMode);
    EXPECT_EQ(c.word0, job.pageBits[0]);
  }
}

TEST_F(OverlayEntriesTest, MissingOrHostileEntriesOverrunNothing) {
  const std::string longName(700, 'N');
  WriteIni("[Defined Overlay]\r\n1=\r\n3=Three!1!0!\r\nabc=X!1!0!\r\n4=" + longName +
           "!9!0!\r\n8=Eight!" + std::string(40, '7') + "!4!" + std::string(300, '1') + "\r\n");
  struct Guarded {
    OverlayJobEntry job;
    unsigned char guard[32];
  } g;
  std::memset(&g, 0x5A, sizeof g);
  const OverlayJobEntry before = g.job;
  EXPECT_EQ(0, ReadOverlayEntry(&g.job, 1, section_));   // empty value
  EXPECT_EQ(0, ReadOverlayEntry(&g.job, 16, section_));  // no entry
  EXPECT_EQ(0, std::memcmp(&g.job, &before, sizeof before));
  // A value longer than the read buffer is cut there: its name fills the buffer and the rest is
  // gone, so it names no forms.
  EXPECT_EQ(1, ReadOverlayEntry(&g.job, 4, section_));
  EXPECT_EQ(-1, g.job.formNumbers[0]);
  for (unsigned char b : g.guard) ASSERT_EQ(0x5A, b);

  // The definition readers cut each field to its size and refuse keys that are no id.
  struct GuardedDefinition {
    OverlayDefinitionEntry definition;
    unsigned char guard[32];
  } d;
  std::memset(&d, 0x5A, sizeof d);
  const OverlayDefinitionEntry untouched = d.definition;
  EXPECT_EQ(0, ReadOverlayDefinition(section_, u"3", &d.definition));
  EXPECT_EQ(0, ReadOverlayDefinition(section_, u"abc", &d.definition));
  EXPECT_EQ(0, ReadOverlayDefinition(section_, u"1", &d.definition));
  EXPECT_EQ(0, std::memcmp(&d.definition, &untouched, sizeof untouched));
  ASSERT_EQ(1, ReadOverlayDefinition(section_, u"8", &d.definition));
  EXPECT_EQ("Eight", Narrow(d.definition.name));
  EXPECT_EQ(std::string(kOverlayFormsCch - 1, '7'), Narrow(d.definition.forms));
  EXPECT_EQ(4, d.definition.pageCondition);
  EXPECT_EQ(std::string(kOverlayPageListCch - 1, '1'), Narrow(d.definition.pageList));
  ASSERT_EQ(1, ReadOverlayDefinition(section_, u"4", &d.definition));
  EXPECT_EQ(std::string(kOverlayNameCch - 1, 'N'), Narrow(d.definition.name));
  for (unsigned char b : d.guard) ASSERT_EQ(0x5A, b);
}

TEST_F(OverlayEntriesTest, DefinitionsThatCannotReadBackAreNotWritten) {
  OverlayDefinitionEntry good = Definition(2, u"Good", u"1", kOverlayEveryPage, u"");
  ASSERT_TRUE(WriteOverlayDefinition(section_, &good));
  const std::string written = IniBytes();
  struct Case {
    const char* what;
    OverlayDefinitionEntry definition;
  };
  const Case cases[] = {
      {"id of two bits", Definition(3, u"A", u"1", 0, u"")},
      {"id 0", Definition(0, u"A", u"1", 0, u"")},
      {"empty name", Definition(4, u"", u"1", 0, u"")},
      {"'!' in the name", Definition(4, u"A!B", u"1", 0, u"")},
      {"blank before the name", Definition(4, u" A", u"1", 0, u"")},
      {"line break in the name", Definition(4, u"A\r\n[Evil]", u"1", 0, u"")},
      {"empty forms", Definition(4, u"A", u"", 0, u"")},
      {"'!' in the forms", Definition(4, u"A", u"1!2", 0, u"")},
      {"condition 5", Definition(4, u"A", u"1", 5, u"")},
      {"condition -1", Definition(4, u"A", u"1", -1, u"")},
      {"page list that does not parse", Definition(4, u"A", u"1", 4, u"1;2")},
      {"'!' in the page list", Definition(4, u"A", u"1", 4, u"1!2")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteOverlayDefinition(section_, &c.definition)) << c.what;
    EXPECT_EQ(written, IniBytes()) << c.what;
  }
  EXPECT_FALSE(WriteOverlayDefinition(u"", &good));
  EXPECT_FALSE(WriteOverlayDefinition(section_, nullptr));

  // Fields that fill their arrays without an end are written cut to the field.
  OverlayDefinitionEntry full = Definition(4, u"", u"1", kOverlayEveryPage, u"");
  for (WCHAR& c : full.name) c = u'n';
  ASSERT_TRUE(WriteOverlayDefinition(section_, &full));
  OverlayDefinitionEntry read{};
  ASSERT_EQ(1, ReadOverlayDefinition(section_, u"4", &read));
  EXPECT_EQ(std::string(kOverlayNameCch - 1, 'n'), Narrow(read.name));
  EXPECT_EQ("1", Narrow(read.forms));

  // Deleting the section before the pages write it again in their order.
  ASSERT_TRUE(DeleteOverlaySection(section_));
  EXPECT_EQ(0, ReadOverlayDefinition(section_, u"2", &read));
}

}  // namespace
