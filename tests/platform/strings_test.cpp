// String routines: lstr*, character case and classes, CompareString and MulDiv.
#include <gtest/gtest.h>

#include <string>

#include "kernel/machine.h"
#include "windows.h"

namespace {

TEST(Lstr, LengthsAndNullArguments) {
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenW(u""), 0);
  EXPECT_EQ(lstrlenW(u"printer"), 7);
  EXPECT_EQ(lstrlenA("printer"), 7);

  WCHAR w[8] = u"keep";
  EXPECT_EQ(lstrcpyW(w, nullptr), nullptr);
  EXPECT_EQ(lstrcatW(w, nullptr), nullptr);
  EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);
  EXPECT_EQ(lstrcpynW(nullptr, u"x", 4), nullptr);
  EXPECT_EQ(std::u16string(w), u"keep");
}

TEST(Lstr, CopyAndConcatenate) {
  WCHAR w[16];
  EXPECT_EQ(lstrcpyW(w, u"KELV"), w);
  EXPECT_EQ(lstrcatW(w, u"_UI"), w);
  EXPECT_EQ(std::u16string(w), u"KELV_UI");
  char a[16];
  EXPECT_EQ(lstrcpyA(a, "PJL"), a);
  EXPECT_EQ(lstrcatA(a, " JOB"), a);
  EXPECT_STREQ(a, "PJL JOB");
}

// lstrcpyn copies at most n-1 characters, always terminates when n > 0 and writes nothing
// beyond the n characters it was given.
TEST(Lstr, CopyNTruncates) {
  struct Case { int n; const char16_t* want; } cases[] = {
    {1, u""}, {2, u"a"}, {4, u"abc"}, {6, u"abcde"}, {7, u"abcdef"}, {8, u"abcdef"}, {100, u"abcdef"},
  };
  for (const auto& c : cases) {
    WCHAR buf[120];
    for (auto& ch : buf) ch = u'#';
    EXPECT_EQ(lstrcpynW(buf, u"abcdef", c.n), buf);
    EXPECT_EQ(std::u16string(buf), c.want) << c.n;
    size_t written = std::u16string(c.want).size() + 1;
    for (size_t i = written; i < 120; ++i) ASSERT_TRUE(buf[i] == u'#') << "n=" << c.n << " wrote at " << i;
  }
  WCHAR untouched[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(lstrcpynW(untouched, u"abc", 0), untouched);
  EXPECT_EQ(untouched[0], u'#');
  EXPECT_EQ(lstrcpynW(untouched, u"abc", -5), untouched);
  EXPECT_EQ(untouched[0], u'#');

  char a[8];
  memset(a, '#', sizeof a);
  EXPECT_EQ(lstrcpynA(a, "abcdef", 4), a);
  EXPECT_STREQ(a, "abc");
  EXPECT_EQ(a[4], '#');
}

LPWSTR AsChar(WCHAR c) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)); }
WCHAR FromPointer(LPWSTR p) {
  EXPECT_EQ(HIWORD(reinterpret_cast<ULONG_PTR>(p)), 0);
  return static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(p));
}

TEST(CharCase, SingleCharacterForm) {
  struct Case { WCHAR in, upper, lower; } cases[] = {
    {u'a', u'A', u'a'}, {u'Z', u'Z', u'z'}, {u'5', u'5', u'5'}, {0xE9, 0xC9, 0xE9}, {0xC9, 0xC9, 0xE9},
    {0xFF, 0x178, 0xFF}, {0x178, 0x178, 0xFF}, {0xDF, 0xDF, 0xDF}, {0xF7, 0xF7, 0xF7}, {0x3B1, 0x391, 0x3B1},
    {0x416, 0x416, 0x436}, {0x451, 0x401, 0x451}, {0xFF41, 0xFF21, 0xFF41}, {0x3042, 0x3042, 0x3042}, {0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromPointer(CharUpperW(AsChar(c.in))), c.upper) << std::hex << static_cast<unsigned>(c.in);
    EXPECT_EQ(FromPointer(CharLowerW(AsChar(c.in))), c.lower) << std::hex << static_cast<unsigned>(c.in);
  }
}

TEST(CharCase, StringsInPlace) {
  WCHAR s[] = u"Druck\u00E9 \u00FF-Test";
  EXPECT_EQ(CharUpperW(s), s);
  EXPECT_EQ(std::u16string(s), u"DRUCK\u00C9 \u0178-TEST");
  EXPECT_EQ(CharLowerW(s), s);
  EXPECT_EQ(std::u16string(s), u"druck\u00E9 \u00FF-test");

  WCHAR b[] = u"abcdef";
  EXPECT_EQ(CharUpperBuffW(b, 3), 3u);
  EXPECT_EQ(std::u16string(b), u"ABCdef");
  EXPECT_EQ(CharLowerBuffW(b, 2), 2u);
  EXPECT_EQ(std::u16string(b), u"abCdef");
}

// Lower-casing undoes upper-casing wherever upper-casing changed something.
TEST(CharCase, LowerInvertsUpper) {
  for (unsigned c = 1; c <= 0xFFFF; ++c) {
    WCHAR up = platform::UpperChar(static_cast<WCHAR>(c));
    if (up == c) continue;
    ASSERT_EQ(FromPointer(CharLowerW(AsChar(up))), c) << std::hex << c;
    ASSERT_TRUE(IsCharLowerW(static_cast<WCHAR>(c))) << std::hex << c;
    ASSERT_TRUE(IsCharUpperW(up)) << std::hex << c;
  }
}

TEST(CharClass, Table) {
  struct Case { WCHAR c; bool alpha, alnum, upper, lower; } cases[] = {
    {u'a', true, true, false, true},      {u'Q', true, true, true, false},     {u'7', false, true, false, false},
    {u'_', false, false, false, false},   {u' ', false, false, false, false},  {0xDF, true, true, false, true},
    {0xC0, true, true, true, false},      {0xD7, false, false, false, false},  {0x4E00, true, true, false, false},
    {0x3042, true, true, false, false},   {0x30A2, true, true, false, false},  {0xAC00, true, true, false, false},
    {0xFF10, false, true, false, false},  {0xFF21, true, true, true, false},   {0x0416, true, true, true, false},
    {0x3001, false, false, false, false}, {0, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsCharAlphaW(c.c) != FALSE, c.alpha) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(IsCharAlphaNumericW(c.c) != FALSE, c.alnum) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(IsCharUpperW(c.c) != FALSE, c.upper) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(IsCharLowerW(c.c) != FALSE, c.lower) << std::hex << static_cast<unsigned>(c.c);
  }
}

TEST(CharStep, NextAndPrevious) {
  const WCHAR s[] = u"a\u030Ab";  // 'a' with a combining ring is one character
  EXPECT_EQ(CharNextW(s), s + 2);
  EXPECT_EQ(CharNextW(s + 2), s + 3);
  EXPECT_EQ(CharNextW(s + 3), s + 3);  // stays on the terminator
  EXPECT_EQ(CharPrevW(s, s + 3), s + 2);
  EXPECT_EQ(CharPrevW(s, s + 2), s);
  EXPECT_EQ(CharPrevW(s, s), s);  // stays on the start
}

int Cmp(const char16_t* a, const char16_t* b, DWORD flags = 0) {
  return CompareStringW(LOCALE_USER_DEFAULT, flags, a, -1, b, -1);
}

// The order Windows' word sort gives these pairs.
TEST(Collation, WordSortOrder) {
  struct Case { const char16_t* a; const char16_t* b; int exact; int ignoreCase; } cases[] = {
    {u"abc", u"abc", CSTR_EQUAL, CSTR_EQUAL},
    {u"a", u"A", CSTR_LESS_THAN, CSTR_EQUAL},              // lower before upper
    {u"a", u"B", CSTR_LESS_THAN, CSTR_LESS_THAN},          // case-blind first (unlike code order)
    {u"Paper", u"paper", CSTR_GREATER_THAN, CSTR_EQUAL},
    {u"ab", u"a-b", CSTR_LESS_THAN, CSTR_LESS_THAN},        // '-' weighs only at the end
    {u"a-b", u"ac", CSTR_LESS_THAN, CSTR_LESS_THAN},
    {u"coop", u"co-op", CSTR_LESS_THAN, CSTR_LESS_THAN},
    {u"e\u00E9", u"ef", CSTR_LESS_THAN, CSTR_LESS_THAN},    // accents weigh after letters
    {u"\u00E9", u"e", CSTR_GREATER_THAN, CSTR_GREATER_THAN},
    {u"\u00E9", u"E", CSTR_GREATER_THAN, CSTR_GREATER_THAN},  // and before case
    {u"Z", u"\u00E9", CSTR_GREATER_THAN, CSTR_GREATER_THAN},
    {u"10", u"9", CSTR_LESS_THAN, CSTR_LESS_THAN},
    {u" a", u"a", CSTR_LESS_THAN, CSTR_LESS_THAN},
    {u"a b", u"ab", CSTR_LESS_THAN, CSTR_LESS_THAN},
    {u"_", u"0", CSTR_LESS_THAN, CSTR_LESS_THAN},           // symbols, digits, letters
    {u"1", u"a", CSTR_LESS_THAN, CSTR_LESS_THAN},
    {u"~", u"!", CSTR_GREATER_THAN, CSTR_GREATER_THAN},
    {u"\uFF21", u"A", CSTR_GREATER_THAN, CSTR_GREATER_THAN},  // full width after normal width
    {u"\u30A2", u"\u3042", CSTR_LESS_THAN, CSTR_LESS_THAN},   // katakana before hiragana
    {u"a", u"ab", CSTR_LESS_THAN, CSTR_LESS_THAN},
    {u"x", u"\u4E00", CSTR_LESS_THAN, CSTR_LESS_THAN},
    {u"", u"a", CSTR_LESS_THAN, CSTR_LESS_THAN},
    {u"A4", u"a4", CSTR_GREATER_THAN, CSTR_EQUAL},
    {u"Letter", u"LETTER", CSTR_LESS_THAN, CSTR_EQUAL},
  };
  for (const auto& c : cases) {
    std::string what = platform::Utf16ToUtf8(c.a) + " vs " + platform::Utf16ToUtf8(c.b);
    EXPECT_EQ(Cmp(c.a, c.b), c.exact) << what;
    EXPECT_EQ(Cmp(c.b, c.a), 4 - c.exact) << what << " (swapped)";
    EXPECT_EQ(Cmp(c.a, c.b, NORM_IGNORECASE), c.ignoreCase) << what;
  }
}

TEST(Collation, FlagsCountsAndErrors) {
  EXPECT_EQ(Cmp(u"\u00E9t\u00E9", u"ete", NORM_IGNORENONSPACE), CSTR_EQUAL);
  EXPECT_EQ(Cmp(u"a-b.c", u"abc", NORM_IGNORESYMBOLS), CSTR_EQUAL);
  EXPECT_EQ(Cmp(u"\uFF21\uFF22", u"AB", NORM_IGNOREWIDTH), CSTR_EQUAL);
  EXPECT_EQ(Cmp(u"\u30A2", u"\u3042", NORM_IGNOREKANATYPE), CSTR_EQUAL);
  EXPECT_EQ(Cmp(u"co-op", u"coop", SORT_STRINGSORT), CSTR_LESS_THAN);  // '-' is a symbol here

  // Counts: only the given characters; any negative count means up to the terminator.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abcX", 3, u"abcY", 3), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abc", -1, u"abcd", 3), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abc", -2, u"abc", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"a\0b", 3, u"a\0c", 3), CSTR_LESS_THAN);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"", 0, u"x", 0), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(0x0411, NORM_IGNORECASE, u"abc", -1, u"ABC", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_INVARIANT, 0, u"a", -1, u"b", -1), CSTR_LESS_THAN);

  struct Bad { LCID lcid; DWORD flags; const char16_t* a; const char16_t* b; DWORD error; } bad[] = {
    {LOCALE_USER_DEFAULT, 0, nullptr, u"a", ERROR_INVALID_PARAMETER},
    {LOCALE_USER_DEFAULT, 0, u"a", nullptr, ERROR_INVALID_PARAMETER},
    {0x1234, 0, u"a", u"a", ERROR_INVALID_PARAMETER},
    {LOCALE_USER_DEFAULT, 0x40000000, u"a", u"a", ERROR_INVALID_FLAGS},
  };
  for (const auto& c : bad) {
    SetLastError(0);
    EXPECT_EQ(CompareStringW(c.lcid, c.flags, c.a, -1, c.b, -1), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(Collation, NarrowForms) {
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "Tray1", -1, "TRAY1", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "\xE9", -1, "f", -1), CSTR_LESS_THAN);  // é as e
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "abcX", 3, "abcY", 3), CSTR_EQUAL);
  EXPECT_LT(lstrcmpA("a", "B"), 0);
  EXPECT_EQ(lstrcmpiA("Letter", "LETTER"), 0);
  EXPECT_LT(lstrcmpiA("Legal", "letter"), 0);
}

TEST(Lstrcmp, SignsAndNulls) {
  EXPECT_LT(lstrcmpW(u"a", u"B"), 0);
  EXPECT_LT(lstrcmpW(u"a", u"A"), 0);
  EXPECT_EQ(lstrcmpW(u"A4", u"A4"), 0);
  EXPECT_GT(lstrcmpW(u"b", u"A"), 0);
  EXPECT_EQ(lstrcmpiW(u"a", u"A"), 0);
  EXPECT_LT(lstrcmpiW(u"Executive", u"letter"), 0);
  EXPECT_EQ(lstrcmpW(nullptr, nullptr), 0);
  EXPECT_LT(lstrcmpW(nullptr, u""), 0);
  EXPECT_GT(lstrcmpiW(u"", nullptr), 0);
  EXPECT_LT(lstrcmpA(nullptr, "a"), 0);
}

TEST(MulDiv, RoundsAndOverflows) {
  struct Case { int a, b, c, want; } cases[] = {
    {10, 3, 2, 15},  {1, 1, 2, 1},    {-1, 1, 2, -1},   {5, 1, -2, -3},   {-5, 1, -2, 3},  {1, 1, 3, 0},
    {2, 1, 3, 1},    {600, 72, 300, 144}, {-600, 72, 300, -144}, {3, 1, 0, -1},
    {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 1, 1, 0x7FFFFFFF}, {-0x7FFFFFFF, 1, 1, -0x7FFFFFFF},
    {static_cast<int>(0x80000000u), 1, 1, -1}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    {0x40000000, 4, 8, 0x20000000}, {0, 5, 7, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << " * " << c.b << " / " << c.c;
}

}  // namespace
