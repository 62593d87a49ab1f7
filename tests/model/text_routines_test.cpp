// Decimal and fixed-point conversions, the blank trimmer and the bounded copy into fixed fields.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "model/text_routines.h"

namespace {

std::u16string Text(const WCHAR* text) { return std::u16string(text); }

TEST(TextRoutines, DecimalParsers) {
  struct Case {
    const char16_t* text;
    LONG unsignedValue;   // ParseUnsignedDecimal
    int unsignedUsed;
    LONG signedValue;     // ParseSignedDecimalField
    int signedUsed;
  };
  const Case cases[] = {
      {u"", 0, 0, 0, 0},
      {u"123", 123, 3, 123, 3},
      {u"12,5", 12, 2, 12, 2},
      {u"-12,5", 0, 0, -12, 3},
      {u"1-2", 1, 1, 12, 3},       // the '-' is skipped and counted, not a sign
      {u"--7", 0, 0, -7, 3},
      {u"4x", 4, 1, 4, 1},
      {u" 4", 0, 0, 0, 0},         // a blank is a non-digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    LONG value = 99;
    EXPECT_EQ(c.unsignedUsed, ParseUnsignedDecimal(c.text, &value));
    EXPECT_EQ(c.unsignedValue, value);
    value = 99;
    EXPECT_EQ(c.signedUsed, ParseSignedDecimalField(c.text, &value));
    EXPECT_EQ(c.signedValue, value);
  }
  WORD word = 1;
  EXPECT_EQ(5, ParseDecimal(u"65537", &word));
  EXPECT_EQ(1, word);  // modulo 65536
}

TEST(TextRoutines, TextToIntAndBack) {
  EXPECT_EQ(42, TextToInt(u"   +42x"));
  EXPECT_EQ(-17, TextToInt(u" -17"));
  EXPECT_EQ(0, TextToInt(u"\t5"));  // only ' ' counts as a blank
  EXPECT_EQ(0, TextToInt(u"+-3"));

  const LONG values[] = {0, 7, -7, 2147483647, LONG(INT_MIN)};
  const char16_t* texts[] = {u"0", u"7", u"-7", u"2147483647", u"-2147483648"};
  for (int i = 0; i < 5; i++) {
    WCHAR text[INT_TEXT_CCH];
    EXPECT_EQ(static_cast<int>(std::char_traits<char16_t>::length(texts[i])),
              IntToText(values[i], text));
    EXPECT_EQ(Text(texts[i]), Text(text));
    EXPECT_EQ(values[i], TextToInt(text));
  }
}

TEST(TextRoutines, FixedPointTexts) {
  struct Case {
    LONG value;
    int decimals;
    BOOL isSigned;
    const char16_t* text;
  };
  const Case cases[] = {
      {2100, 1, FALSE, u"210.0"}, {827, 2, FALSE, u"8.27"},  {5, 1, FALSE, u"0.5"},
      {0, 1, FALSE, u"0.0"},      {42, 0, FALSE, u"42"},     {0, 0, FALSE, u"0"},
      {5, 2, FALSE, u"0.05"},     {99999, 2, FALSE, u"999.99"}, {300, 1, FALSE, u"30.0"},
      {118, 2, FALSE, u"1.18"},   {10000, 0, FALSE, u"10000"},
      // Past five places the text shows the largest value rather than a non-digit.
      {123456, 1, FALSE, u"9999.9"},
      {-5, 1, TRUE, u"-0.5"},     {8500, 3, TRUE, u"8.500"}, {-8500, 3, TRUE, u"-8.500"},
      {-99999, 3, TRUE, u"-99.999"}, {-1, 0, TRUE, u"-1"},   {0, 3, TRUE, u"0.000"},
      {LONG(INT_MIN), 0, TRUE, u"-99999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals);
    WCHAR text[FIXED_POINT_TEXT_CCH];
    for (WCHAR& ch : text) ch = u'#';
    if (c.isSigned) FormatSignedFixedPoint(text, c.value, c.decimals);
    else FormatFixedPoint(text, static_cast<DWORD>(c.value), c.decimals);
    EXPECT_EQ(Text(c.text), Text(text));
  }
}

TEST(TextRoutines, FixedPointParsers) {
  struct Case {
    const char16_t* text;
    int decimals;
    int result;   // ParseFixedPoint
    LONG value;
  };
  const Case cases[] = {
      {u"210", 1, 0, 2100},  {u"210.5", 1, 0, 2105}, {u"210.57", 1, 0, 2105},
      {u".5", 1, 0, 5},      {u"21a", 1, 1, 21},     {u"1.2x", 1, 1, 12},
      {u"8.2", 2, 0, 820},   {u"8.", 2, 0, 800},     {u"", 1, 0, 0},
      {u"7", 0, 0, 7},       {u"7.9", 0, 0, 7},      {u"-1", 1, 1, 0},
      // An over-long number holds at the largest value instead of wrapping to a small one.
      {u"4294967296", 0, 0, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    LONG value = 99;
    EXPECT_EQ(c.result, ParseFixedPoint(c.text, c.decimals, &value));
    EXPECT_EQ(c.value, value);
  }

  LONG value = 0;
  EXPECT_EQ(0, ParseSignedFixedPoint(u"-0.5", 1, &value));
  EXPECT_EQ(-5, value);
  EXPECT_EQ(0, ParseSignedFixedPoint(u"12.3", 1, &value));
  EXPECT_EQ(123, value);
  EXPECT_EQ(1, ParseSignedFixedPoint(u"--1", 1, &value));

  SHORT shortValue = 5;
  EXPECT_EQ(1, ParseFixedPointShort(u"3276.8", 1, &shortValue));
  EXPECT_EQ(0, shortValue);
  EXPECT_EQ(0, ParseFixedPointShort(u"3276.7", 1, &shortValue));
  EXPECT_EQ(32767, shortValue);
  shortValue = 5;
  EXPECT_EQ(1, ParseFixedPointShort(u"12b", 1, &shortValue));
  EXPECT_EQ(0, shortValue);
  // 2^32 + 1 must not come back as 1.
  EXPECT_EQ(1, ParseFixedPointShort(u"4294967297", 0, &shortValue));
}

TEST(TextRoutines, TrimBlanks) {
  struct Case {
    const char16_t* text;
    const char16_t* trimmed;
  };
  const Case cases[] = {
      {u"\tab  ", u"ab"}, {u"   ", u""}, {u"", u""}, {u"a b", u"a b"}, {u" \t x\t", u"x"},
  };
  for (const Case& c : cases) {
    std::u16string buffer(c.text);
    buffer.push_back(0);
    EXPECT_EQ(1, TrimBlanks(buffer.data()));
    EXPECT_EQ(Text(c.trimmed), Text(buffer.data()));
  }
  // A long text is trimmed in place, whatever its length.
  std::u16string longText = u"  " + std::u16string(2000, u'x') + u"\t";
  longText.push_back(0);
  TrimBlanks(longText.data());
  EXPECT_EQ(std::u16string(2000, u'x'), Text(longText.data()));
}

// The bounded copy into a fixed field: cut at the field or at the source's own bound (an
// unterminated source is never read past it), always ended; the rest of the field is zeroed only
// when asked, so that a caller that keeps earlier contents behind the end still can.
TEST(TextRoutines, CopyBoundedText) {
  struct Case {
    const char16_t* source;  // nullptr: no text
    SIZE_T sourceCch;
    BOOL zeroRest;
    int copied;
    const char16_t* field;   // all six units of the field afterwards, '#' an untouched unit
  };
  const Case cases[] = {
      {u"abc", 10, FALSE, 3, u"abc\0##"},
      {u"abc", 10, TRUE, 3, u"abc\0\0\0"},
      {u"abcdefgh", 10, FALSE, 5, u"abcde\0"},   // cut at the field, still ended
      {u"abcdefgh", 2, TRUE, 2, u"ab\0\0\0\0"},  // the source's bound: no end of its own needed
      {u"", 10, FALSE, 0, u"\0#####"},
      {nullptr, 10, FALSE, 0, u"\0#####"},
      {nullptr, 10, TRUE, 0, u"\0\0\0\0\0\0"},
  };
  for (const Case& c : cases) {
    WCHAR field[6];
    for (WCHAR& unit : field) unit = u'#';
    EXPECT_EQ(c.copied, CopyBoundedText(field, 6, c.source, c.sourceCch, c.zeroRest));
    EXPECT_EQ(std::u16string(c.field, 6), std::u16string(field, 6));
  }
  // The field may be its own source; a field of no units is not written.
  WCHAR self[4] = {u'x', u'y', u'z', u'w'};
  EXPECT_EQ(3, CopyBoundedText(self, 4, self, 4, TRUE));
  EXPECT_EQ(std::u16string(u"xyz\0", 4), std::u16string(self, 4));
  WCHAR untouched = u'#';
  EXPECT_EQ(0, CopyBoundedText(&untouched, 0, u"abc", 3, TRUE));
  EXPECT_EQ(u'#', untouched);
}

}  // namespace
