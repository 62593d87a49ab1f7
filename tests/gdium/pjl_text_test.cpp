// Texts for quoted PJL values: control bytes and quotes become blanks, the text is cut to the
// room given, and in a double-byte ANSI code page never in the middle of a character nor with a
// lead byte left to swallow the closing quote.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "support/scoped_env.h"
#include "job/pjl_text.h"

namespace {

std::string Clean(const std::string& text, DWORD destSize, DWORD length = 0xFFFFFFFF) {
  if (length == 0xFFFFFFFF) length = static_cast<DWORD>(text.size());
  std::string dest(destSize + 4, '#');  // the bytes behind destSize must stay untouched
  const DWORD n = CopyPjlValueText(dest.data(), destSize, reinterpret_cast<const BYTE*>(text.data()), length);
  EXPECT_EQ(dest.substr(destSize), "####");
  if (destSize == 0) return "<none>";
  EXPECT_EQ(dest[n], '\0');
  return dest.substr(0, n);
}

// Sets the system ANSI code page of the platform while it lives.
class ScopedAnsiCodePage : public testing_support::ScopedEnv {
 public:
  explicit ScopedAnsiCodePage(const char* cp) : ScopedEnv("PRINTHOST_ACP", cp) {}
};

TEST(PjlText, ControlBytesAndQuotesBecomeBlanks) {
  struct Case {
    std::string text;
    DWORD destSize;
    std::string cleaned;
  };
  const Case cases[] = {
      {"Report", 64, "Report"},
      {"a\"b", 64, "a b"},
      {"line\r\n@PJL SET X=1", 64, "line  @PJL SET X=1"},
      {"esc\x1B" "E tab\t bell\x07 del\x7F", 64, "esc E tab  bell  del\x7F"},
      {"caf\xE9 \xA0\xFF", 64, "caf\xE9 \xA0\xFF"},  // bytes above 0x7F are text in a single-byte code page
      {std::string("zero\0hidden", 11), 64, "zero"},
      {"abcdef", 4, "abc"},
      {"abcdef", 1, ""},
      {"", 8, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Clean(c.text, c.destSize), c.cleaned) << c.text;
  // The length bounds the read: nothing past it is looked at.
  EXPECT_EQ(Clean("abcdef", 64, 3), "abc");
  EXPECT_EQ(Clean("x", 0), "<none>");
  CHAR dest[4] = "###";
  EXPECT_EQ(CopyPjlValueText(dest, sizeof(dest), nullptr, 5), 0u);
  EXPECT_EQ(dest[0], '\0');
}

TEST(PjlText, DoubleByteCharactersStayWhole) {
  ScopedAnsiCodePage japanese("932");
  struct Case {
    std::string text;
    DWORD destSize;
    std::string cleaned;
  };
  const Case cases[] = {
      {"\x82\xA0\x82\xA2", 64, "\x82\xA0\x82\xA2"},
      {"ab\x82\xA0", 5, "ab\x82\xA0"},
      {"ab\x82\xA0", 4, "ab"},       // the character would not fit whole
      {"ab\x82", 64, "ab "},         // a lead byte at the end would take the closing quote
      {"\x82\"x", 64, "  x"},        // a lead byte before a quote
      {"\x81\n", 64, "  "},
      {"\x82\x5C\x22", 64, "\x82\x5C "},  // a trail byte that looks like a backslash is part of its character
  };
  for (const Case& c : cases) EXPECT_EQ(Clean(c.text, c.destSize), c.cleaned) << c.destSize;
}

}  // namespace
