// Page lists of overlay definitions: the parser's bit set and the canonical text.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kernel/machine.h"
#include "model/page_list.h"

namespace {

std::set<int> Pages(const WORD* bits) {
  std::set<int> pages;
  for (int n = 0; n < kPageListWords * 16; n++)
    if (bits[n / 16] & (1u << (n % 16))) pages.insert(n);
  return pages;
}

std::set<int> Range(int first, int last) {
  std::set<int> pages;
  for (int n = first; n <= last; n++) pages.insert(n);
  return pages;
}

TEST(PageList, ParseSetsThePagesOfTheText) {
  struct Case {
    const char16_t* text;
    WORD result;
    std::set<int> pages;
  };
  const Case cases[] = {
      {u"3-1, 7", kPageListOk, {1, 2, 3, 7}},
      {u"995-", kPageListOk, Range(995, 999)},
      {u"-5", kPageListOk, Range(0, 5)},
      {u"-", kPageListOk, Range(0, 999)},
      {u"5-,7", kPageListOk, Range(5, 999)},
      {u"1-3,-2", kPageListOk, Range(0, 3)},
      {u"1 2", kPageListOk, {1, 2}},
      {u"1-3 5", kPageListOk, {1, 2, 3, 5}},
      {u" 0009 , 999 ", kPageListOk, {9, 999}},
      {u"", kPageListOk, {}},
      {u"1-3-5", kPageListBadCharacter, {}},
      {u"1000", kPageListNumberTooLarge, {}},
      {u"1-999,1000", kPageListNumberTooLarge, {}},
      {u"1;2", kPageListBadCharacter, {}},
      {u"1-999,x", kPageListBadCharacter, {}},  // a list that fails sets no page at all
      {u"1\t2", kPageListBadCharacter, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.text));
    WORD bits[kPageListWords];
    for (WORD& w : bits) w = 0xFFFF;
    EXPECT_EQ(c.result, ParsePageList(c.text, bits));
    EXPECT_EQ(c.pages, Pages(bits));
  }
  WORD bits[kPageListWords];
  EXPECT_EQ(kPageListOk, ParsePageList(nullptr, bits));
  EXPECT_EQ(std::set<int>{}, Pages(bits));
  EXPECT_EQ(kPageListBadCharacter, ParsePageList(u"1", nullptr));
  // Bit layout: page n is bit n % 16 of word n / 16.
  ASSERT_EQ(kPageListOk, ParsePageList(u"1,17,999", bits));
  EXPECT_EQ(0x0002, bits[0]);
  EXPECT_EQ(0x0002, bits[1]);
  EXPECT_EQ(0x0080, bits[62]);
}

TEST(PageList, FormatWritesTheCanonicalText) {
  struct Case {
    const char16_t* text;
    WORD result;
    const char16_t* canonical;
  };
  const Case cases[] = {
      {u"9,1-3,2,4", kPageListOk, u"1-4,9"},
      {u"5-", kPageListOk, u"5-999"},
      {u"8,9", kPageListOk, u"8-9"},
      {u"5-3, 9", kPageListOk, u"3-5,9"},
      {u"-", kPageListOk, u"1-999"},
      {u"0-2", kPageListOk, u"1-2"},  // page 0 never prints
      {u"0", kPageListOk, u""},
      {u"999", kPageListOk, u"999"},
      {u"998,999", kPageListOk, u"998-999"},
      {u"1,3,5-7,999", kPageListOk, u"1,3,5-7,999"},
      {u"1000", kPageListNumberTooLarge, u"1000"},
      {u"5;6", kPageListBadCharacter, u"5;6"},
      {u"1-3-5", kPageListBadCharacter, u"1-3-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.text));
    WCHAR text[kPageListCch] = {};
    std::u16string(c.text).copy(text, kPageListCch - 1);
    EXPECT_EQ(c.result, FormatPageList(text, kPageListCch));
    EXPECT_EQ(std::u16string(c.canonical), std::u16string(text));
  }
}

TEST(PageList, FormatNeverWritesBeyondTheBuffer) {
  // "-5" grows to "1-5": in a buffer of three characters it does not fit and stays as it was.
  struct Guarded {
    WCHAR text[3];
    WCHAR guard[8];
  } g;
  for (WCHAR& c : g.guard) c = u'#';
  g.text[0] = u'-';
  g.text[1] = u'5';
  g.text[2] = 0;
  EXPECT_EQ(kPageListNoRoom, FormatPageList(g.text, 3));
  EXPECT_EQ(std::u16string(u"-5"), std::u16string(g.text));
  for (WCHAR c : g.guard) EXPECT_EQ(u'#', c);
  WCHAR four[4] = u"-5";
  EXPECT_EQ(kPageListOk, FormatPageList(four, 4));
  EXPECT_EQ(std::u16string(u"1-5"), std::u16string(four));

  // Every second page: the longest canonical text there is.
  std::u16string odd;
  for (int n = 1; n <= 999; n += 2) odd += platform::Utf8ToUtf16(std::to_string(n) + ",");
  std::u16string expected = odd.substr(0, odd.size() - 1);
  std::u16string buffer = odd + u' ';  // room for the text and its end, not one more
  EXPECT_EQ(kPageListOk, FormatPageList(buffer.data(), static_cast<int>(expected.size() + 1)));
  EXPECT_EQ(expected, std::u16string(buffer.c_str()));
}

}  // namespace
