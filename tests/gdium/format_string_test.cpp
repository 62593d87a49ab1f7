// The renderer's formatter: every number form the printer commands use, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "output/format_string.h"

namespace {

std::string Format(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  int length = FormatString(buffer, sizeof(buffer), format, args);
  va_end(args);
  EXPECT_EQ(static_cast<size_t>(length), std::string(buffer, length).size());
  return std::string(buffer, length);
}

struct FixedCase {
  int value;
  const char* text;
};

TEST(FormatString, FixedPointValues) {
  const FixedCase cases[] = {
      {256, "1"},          {384, "1.5"},        {-384, "-1.5"},     {1, "0.004"},
      {13, "0.051"},       {12, "0.047"},       {128, "0.5"},       {0, "0"},
      {255, "0.996"},      {-1, "-0.004"},      {2560, "10"},       {64, "0.25"},
      {26, "0.102"},       {0x7FFFFFFF, "8388607.996"},             {static_cast<int>(0x80000000), "-8388608"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(Format("%f", c.value), c.text) << c.value;
  }
}

TEST(FormatString, IntegerForms) {
  EXPECT_EQ(Format("%d", -2147483647 - 1), "-2147483648");
  EXPECT_EQ(Format("%l|%u", -7, 0xFFFFFFFFu), "-7|4294967295");
  EXPECT_EQ(Format("%x %X %x %x %x", 0, 26, 5, 0x123, 0xDEADBEEF), "00 1A 05 123 DEADBEEF");
  // A width digit pads this and every later %d of the call, in front of a minus sign too; %l and
  // %u ignore it; a second digit replaces the first.
  EXPECT_EQ(Format("%4d,%d,%l,%u", 42, 7, 7, 7), "0042,0007,7,7");
  EXPECT_EQ(Format("%4d", -5), "00-5");
  EXPECT_EQ(Format("%4d", 123456), "123456");
  EXPECT_EQ(Format("%12d", 5), "05");
  EXPECT_EQ(Format("%d", 9), "9") << "the width starts at 0 in every call";
}

TEST(FormatString, OtherConversions) {
  EXPECT_EQ(Format("[%s][%s]", "LB", ""), "[LB][]");
  EXPECT_EQ(Format("%s|", static_cast<const char*>(nullptr)), "|");
  EXPECT_EQ(Format("%b %b", 1, 0), "true false");
  EXPECT_EQ(Format("%c%c", 'A', 0x1FF), "A\xFF");
  EXPECT_EQ(Format("%q%%"), "q%");
  EXPECT_EQ(Format("end%"), "end");
  EXPECT_EQ(Format("a%4"), "a");
  // A NUL byte from %c is a character of the result.
  EXPECT_EQ(Format("%c", 0), std::string(1, '\0'));
}

TEST(FormatString, StaysInsideTheDestination) {
  char small[6];
  EXPECT_EQ(PrintToBuffer(small, sizeof(small), "PU%d,%d", 1234, 5678), 5);
  EXPECT_STREQ(small, "PU123");
  char one[1] = {'x'};
  EXPECT_EQ(PrintToBuffer(one, sizeof(one), "%s", "long"), 0);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(PrintToBuffer(nullptr, 10, "x"), 0);
}

TEST(FormatSignedTenths, OneDecimalDigit) {
  const struct {
    LONG value;
    const char* text;
  } cases[] = {{-226, "-22.6"}, {-5, "-0.5"}, {0, "0.0"}, {7, "0.7"}, {5, "0.5"}, {1230, "123.0"},
               {-2147483647 - 1, "-214748364.8"}};
  for (const auto& c : cases) {
    char text[kSignedTenthsSize];
    EXPECT_EQ(FormatSignedTenths(c.value, text), 1);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

}  // namespace
