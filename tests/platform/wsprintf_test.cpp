// wsprintfW/wsprintfA: the window system's formatter, with its own rules (not printf's).
#include <gtest/gtest.h>

#include <string>

#include "kernel/machine.h"
#include "windows.h"

namespace {

constexpr size_t kBuffer = 1100;  // beyond the 1024 characters wsprintf may write

template <typename... Args>
std::u16string W(const char16_t* fmt, Args... args) {
  WCHAR buf[kBuffer];
  int n = wsprintfW(buf, fmt, args...);
  EXPECT_EQ(n, lstrlenW(buf)) << platform::Utf16ToUtf8(fmt);
  return std::u16string(buf);
}

template <typename... Args>
std::string A(const char* fmt, Args... args) {
  char buf[kBuffer];
  int n = wsprintfA(buf, fmt, args...);
  EXPECT_EQ(n, lstrlenA(buf)) << fmt;
  return std::string(buf);
}

struct WideCase {
  const char* what;
  std::u16string got;
  const char16_t* want;
};

TEST(Wsprintf, WideConversions) {
  const char* narrowNull = nullptr;
  const WCHAR* wideNull = nullptr;
  const WideCase cases[] = {
    // integers are 32-bit unless I64 says otherwise
    {"%d", W(u"%d", 42), u"42"},
    {"%i", W(u"%i", -9), u"-9"},
    {"%u of -1", W(u"%u", -1), u"4294967295"},
    {"%x", W(u"%x", 255), u"ff"},
    {"%X", W(u"%X", 0xabc), u"ABC"},
    {"%x of -1", W(u"%x", -1), u"ffffffff"},
    {"%lu", W(u"%lu", 4000000000u), u"4000000000"},
    {"%ld", W(u"%ld", -1), u"-1"},
    {"%lx", W(u"%lx", 0xDEADBEEFu), u"deadbeef"},
    {"%hd is not cut", W(u"%hd", 70000), u"70000"},
    {"%I64d", W(u"%I64d", -5LL), u"-5"},
    {"%I64u", W(u"%I64u", 18446744073709551615ULL), u"18446744073709551615"},
    {"%I64x", W(u"%I64x", 0xABCDEF012345ULL), u"abcdef012345"},
    {"%I64X", W(u"%I64X", 0xABCDEF012345ULL), u"ABCDEF012345"},
    {"%016I64X", W(u"%016I64X", 0x180000000ULL), u"0000000180000000"},
    {"%I64d min", W(u"%I64d", static_cast<long long>(0x8000000000000000ULL)), u"-9223372036854775808"},
    {"%d min", W(u"%d", static_cast<int>(0x80000000u)), u"-2147483648"},
    // width, precision and flags
    {"%5d", W(u"%5d", 42), u"   42"},
    {"%-5d", W(u"%-5d|", 42), u"42   |"},
    {"%05d negative", W(u"%05d", -42), u"-0042"},
    {"%.3d", W(u"%.3d", 7), u"007"},
    {"%5.3d sign inside precision", W(u"%5.3d", -7), u"  -07"},
    {"%.3d negative", W(u"%.3d", -7), u"-07"},
    {"%05.2d zero-pads to the width", W(u"%05.2d", 3), u"00003"},
    {"%.0d of 0", W(u"%.0d", 0), u"0"},
    {"%-05d", W(u"%-05d|", 3), u"3    |"},
    {"%#x of 0", W(u"%#x", 0), u"0x0"},
    {"%#X", W(u"%#X", 255), u"0XFF"},
    {"%#06x prefix outside width", W(u"%#06x", 1), u"0x000001"},
    {"%-#8x", W(u"%-#8x|", 0x1f), u"0x1f      |"},
    {"%#.5x", W(u"%#.5x", 0x1f), u"0x0001f"},
    {"%#08X", W(u"%#08X", 0xabc), u"0X00000ABC"},
    {"%#d has no prefix", W(u"%#d", 5), u"5"},
    {"%08X", W(u"%08X", 0xC0000005u), u"C0000005"},
    // pointers: 16 upper-case digits on x64
    {"%p", W(u"%p", reinterpret_cast<void*>(0x1234)), u"0000000000001234"},
    {"%p full", W(u"%p", reinterpret_cast<void*>(0xFEDCBA9876543210ULL)), u"FEDCBA9876543210"},
    {"%#p", W(u"%#p", reinterpret_cast<void*>(0x12)), u"0X0000000000000012"},
    // strings: %s wide here, %hs narrow, %ls/%ws wide, %S narrow
    {"%s", W(u"%s", u"wide"), u"wide"},
    {"%ls", W(u"%ls", u"wide"), u"wide"},
    {"%ws", W(u"%ws", u"wide"), u"wide"},
    {"%hs", W(u"%hs", "narrow"), u"narrow"},
    {"%S", W(u"%S", "narrow"), u"narrow"},
    {"%hs ANSI", W(u"%hs", "\xE9t\xE9"), u"\u00E9t\u00E9"},
    {"%.2s", W(u"%.2s", u"hello"), u"he"},
    {"%.2hs", W(u"%.2hs", "hello"), u"he"},
    {"%-5s", W(u"%-5s|", u"ab"), u"ab   |"},
    {"%05s pads with blanks", W(u"%05s", u"cd"), u"   cd"},
    {"%3.1s", W(u"%3.1s|", u"xyz"), u"  x|"},
    {"%s NULL", W(u"%s", wideNull), u"(null)"},
    {"%hs NULL", W(u"%hs", narrowNull), u"(null)"},
    {"%S NULL", W(u"%S", narrowNull), u"(null)"},
    {"%.3s NULL", W(u"%.3s", wideNull), u"(nu"},
    // characters
    {"%c", W(u"%c", u'A'), u"A"},
    {"%c non-ASCII", W(u"%c", 0x3042), u"\u3042"},
    {"%hc", W(u"%hc", 'h'), u"h"},
    {"%lc", W(u"%lc", u'w'), u"w"},
    {"%C is narrow", W(u"%C", 'n'), u"n"},
    {"%5c", W(u"%5c", u'B'), u"    B"},
    {"%-3c", W(u"%-3c|", u'B'), u"B  |"},
    // what wsprintf does not know is printed as it stands
    {"%%", W(u"100%%"), u"100%"},
    {"%f", W(u"%f", 1), u"f"},
    {"%o", W(u"%o", 8), u"o"},
    {"%+d", W(u"%+d", 5), u"+d"},
    {"% d", W(u"% d", 5), u" d"},
    {"%*d", W(u"%*d", 4), u"*d"},
    {"%lld", W(u"%lld", 5LL), u"ld"},
    {"%0-5d flags in fixed order", W(u"%0-5d|", 1), u"-5d|"},
    {"trailing %", W(u"abc%"), u"abc"},
    {"trailing %l", W(u"abc%l"), u"abc"},
    {"mixed", W(u"[%s=%d,%hs]", u"k", 3, "v"), u"[k=3,v]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, std::u16string(c.want)) << c.what;
}

TEST(Wsprintf, NarrowConversions) {
  const WCHAR* wideNull = nullptr;
  struct Case { const char* what; std::string got; const char* want; } cases[] = {
    {"%s is narrow", A("%s", "narrow"), "narrow"},
    {"%S is wide", A("%S", u"wide"), "wide"},
    {"%ls", A("%ls", u"wide"), "wide"},
    {"%ws", A("%ws", u"wide"), "wide"},
    {"%hs", A("%hs", "narrow"), "narrow"},
    {"%ls ANSI", A("%ls", u"\u00E9t\u00E9"), "\xE9t\xE9"},
    {"%S NULL", A("%S", wideNull), "(null)"},
    {"%c", A("%c", 'A'), "A"},
    {"%C is wide", A("%C", u'W'), "W"},
    {"%lc", A("%lc", u'\u00E9'), "\xE9"},
    {"%08X", A("%08X", 0xABCu), "00000ABC"},
    {"%I64d", A("%I64d", -1234567890123LL), "-1234567890123"},
    {"%-6s", A("%-6s|", "pjl"), "pjl   |"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The string the exception guard writes to the event log, byte for byte.
TEST(Wsprintf, EventLogMessage) {
  WCHAR buf[400];
  int n = wsprintfW(buf, u"CODE 0x%08X / DLL %s / BASEADDR 0x%016I64X / EXCEPTIONADDR 0x%016I64X /ID %d",
                    0xC0000005u, u"KELV_UM.DLL", 0x180000000ULL, 0x18001A2B4ULL, -3);
  const std::u16string want =
      u"CODE 0xC0000005 / DLL KELV_UM.DLL / BASEADDR 0x0000000180000000 / EXCEPTIONADDR 0x000000018001A2B4 /ID -3";
  EXPECT_EQ(std::u16string(buf), want);
  EXPECT_EQ(n, static_cast<int>(want.size()));
}

// Windows stops at 1024 characters with the terminator: 1023 are kept, nothing is written
// beyond, and a cut text reports 1024.
TEST(Wsprintf, StopsAt1024Characters) {
  std::string longNarrow(3000, 'x');
  std::u16string longWide(3000, u'y');

  WCHAR wbuf[kBuffer];
  for (auto& c : wbuf) c = u'#';
  EXPECT_EQ(wsprintfW(wbuf, u"%s", longWide.c_str()), 1024);
  EXPECT_EQ(lstrlenW(wbuf), 1023);
  EXPECT_EQ(wbuf[1022], u'y');
  EXPECT_EQ(wbuf[1024], u'#');

  EXPECT_EQ(wsprintfW(wbuf, u"%S", longNarrow.c_str()), 1024);
  EXPECT_EQ(lstrlenW(wbuf), 1023);

  char abuf[kBuffer];
  for (auto& c : abuf) c = '#';
  EXPECT_EQ(wsprintfA(abuf, "ab%s", longNarrow.c_str()), 1024);
  EXPECT_EQ(lstrlenA(abuf), 1023);
  EXPECT_EQ(abuf[1024], '#');

  // Exactly 1023 characters fit and are not a cut.
  std::u16string fits(1023, u'z');
  EXPECT_EQ(wsprintfW(wbuf, u"%s", fits.c_str()), 1023);
  EXPECT_EQ(std::u16string(wbuf), fits);

  // A width beyond the limit is cut the same way.
  EXPECT_EQ(wsprintfW(wbuf, u"%5000d", 1), 1024);
  EXPECT_EQ(lstrlenW(wbuf), 1023);
}

// A precision bounds the read of the argument: an unterminated buffer is not read past it.
TEST(Wsprintf, PrecisionBoundsTheRead) {
  const WCHAR unterminated[3] = {u'a', u'b', u'c'};
  const char narrow[2] = {'x', 'y'};
  EXPECT_EQ(W(u"%.3s|", unterminated), u"abc|");
  EXPECT_EQ(W(u"%.2hs|", narrow), u"xy|");
}

TEST(Wsprintf, VaListForms) {
  auto wide = [](LPWSTR out, LPCWSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = wvsprintfW(out, fmt, args);
    va_end(args);
    return n;
  };
  auto narrow = [](LPSTR out, LPCSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = wvsprintfA(out, fmt, args);
    va_end(args);
    return n;
  };
  WCHAR wbuf[64];
  EXPECT_EQ(wide(wbuf, u"%s-%04d-%I64x", u"job", 7, 0x1FFULL), 12);
  EXPECT_EQ(std::u16string(wbuf), u"job-0007-1ff");
  char abuf[64];
  EXPECT_EQ(narrow(abuf, "@PJL SET COPIES=%d", 3), 17);
  EXPECT_STREQ(abuf, "@PJL SET COPIES=3");
}

}  // namespace
