// Code pages: conversions, the Windows buffer rules and the code-page queries.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "windows.h"

namespace {

// Bytes of `text` in `cp`, through a size query and then the conversion; "<fail N>" when either
// fails with error N.
std::string ToBytes(UINT cp, std::u16string_view text, DWORD flags = 0, BOOL* usedDefault = nullptr,
                    LPCSTR defaultChar = nullptr) {
  SetLastError(0);
  int n = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, defaultChar,
                              usedDefault);
  if (n == 0) return "<fail " + std::to_string(GetLastError()) + ">";
  std::string out(static_cast<size_t>(n), '\0');
  int m = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), out.data(), n, defaultChar,
                              usedDefault);
  EXPECT_EQ(m, n) << "size query and conversion disagree";
  return out;
}

std::u16string ToWide(UINT cp, std::string_view bytes, DWORD flags = 0) {
  SetLastError(0);
  int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n == 0) {
    std::u16string failure = u"<fail ";
    for (char digit : std::to_string(GetLastError())) failure += static_cast<char16_t>(digit);
    return failure + u">";
  }
  std::u16string out(static_cast<size_t>(n), u'\0');
  int m = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  EXPECT_EQ(m, n) << "size query and conversion disagree";
  return out;
}

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char b : bytes) {
    if (!s.empty()) s += ' ';
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

std::string HexWide(std::u16string_view text) {
  char buf[8];
  std::string s;
  for (char16_t c : text) {
    snprintf(buf, sizeof buf, "%s%04X", s.empty() ? "" : " ", static_cast<unsigned>(c));
    s += buf;
  }
  return s;
}

// Restores PRINTHOST_ACP/PRINTHOST_OEMCP after a test changes them.
class CodePageEnvironment {
 public:
  CodePageEnvironment() {
    for (int i = 0; i < 2; ++i)
      if (const char* v = getenv(kNames[i])) saved_[i] = v, had_[i] = true;
  }
  ~CodePageEnvironment() {
    for (int i = 0; i < 2; ++i) {
      if (had_[i]) setenv(kNames[i], saved_[i].c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }

 private:
  static constexpr const char* kNames[2] = {"PRINTHOST_ACP", "PRINTHOST_OEMCP"};
  std::string saved_[2];
  bool had_[2] = {false, false};
};

}  // namespace

TEST(CodePages, RoundTripsTheDoubleByteAndAnsiPages) {
  struct Case {
    UINT cp;
    const char16_t* text;
    const char* bytes;
  } cases[] = {
    // kanji, half-width katakana, a NEC special character, the full-width tilde
    {932, u"\u65E5\u672C\u8A9E\uFF83\uFF7D\uFF84\u2460\uFF5E", "\x93\xFA\x96\x7B\x8C\xEA\xC3\xBD\xC4\x87\x40\x81\x60"},
    // hanzi and the euro sign GBK adds at 0x80
    {936, u"\u4E2D\u6587\u6D4B\u8BD5\u20AC", "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4\x80"},
    // hangul of KS X 1001 and one of the Unified Hangul extension
    {949, u"\uD55C\uAD6D\uC5B4\uB620", "\xC7\xD1\xB1\xB9\xBE\xEE\x8C\x63"},
    // traditional hanzi and the euro sign of Big5
    {950, u"\u4E2D\u6587\u6E2C\u8A66\u20AC", "\xA4\xA4\xA4\xE5\xB4\xFA\xB8\xD5\xA3\xE1"},
    {1252, u"Gr\u00FC\u00DFe \u20AC\u2026\u0178", "Gr\xFC\xDF" "e \x80\x85\x9F"},
    {CP_UTF8, u"A\u00E9\u20AC\U0001F600", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(Hex(ToBytes(c.cp, c.text, c.cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS)), Hex(c.bytes));
    EXPECT_EQ(ToWide(c.cp, c.bytes, c.cp == CP_UTF8 ? 0 : MB_ERR_INVALID_CHARS), c.text);
  }
}

TEST(CodePages, EveryCharacterOfADoubleBytePageConvertsBack) {
  // Each defined pair decodes to a character that encodes to a pair decoding to that character
  // (codes held twice, such as the NEC and IBM duplicates of 932, go back to one of them).
  for (UINT cp : {932u, 936u, 949u, 950u}) {
    SCOPED_TRACE(cp);
    int defined = 0, failures = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      if (!IsDBCSLeadByteEx(cp, static_cast<BYTE>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        WCHAR c = 0;
        if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, pair, 2, &c, 1) != 1) continue;
        ++defined;
        char back[2];
        BOOL used = FALSE;
        int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, &c, 1, back, 2, nullptr, &used);
        WCHAR again = 0;
        if (n != 2 || used || MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, back, 2, &again, 1) != 1 || again != c) {
          if (++failures < 5) ADD_FAILURE() << std::hex << lead << trail << " -> U+" << static_cast<unsigned>(c);
        }
      }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(defined, 7000);  // the page is really there, not a stub
  }
}

TEST(CodePages, SingleBytePagesMapEveryByte) {
  // All 256 bytes of 1252 survive a round trip; the five bytes 1252 leaves open are the C1
  // controls of the same number, as on Windows, and count as valid.
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::u16string wide = ToWide(1252, all, MB_ERR_INVALID_CHARS);
  ASSERT_EQ(wide.size(), 255u);
  for (unsigned b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(static_cast<unsigned>(wide[b - 1]), b);
  EXPECT_EQ(static_cast<unsigned>(wide[0x80 - 1]), 0x20ACu);
  EXPECT_EQ(ToBytes(1252, wide, WC_NO_BEST_FIT_CHARS), all);

  // 20127 reads a byte above 0x7F without its top bit.
  EXPECT_EQ(ToWide(20127, "\xE9\x41"), u"iA");
  // 437 and 850 differ above 0x7F.
  EXPECT_EQ(HexWide(ToWide(437, "\x80\xE9")), "00C7 0398");
  EXPECT_EQ(HexWide(ToWide(850, "\x80\xE9")), "00C7 00DA");
}

TEST(CodePages, LeadBytesMatchTheWindowsRanges) {
  struct Case {
    UINT cp;
    UINT maxCharSize;
    std::vector<std::pair<int, int>> ranges;
  } cases[] = {
    {932, 2, {{0x81, 0x9F}, {0xE0, 0xFC}}},
    {936, 2, {{0x81, 0xFE}}},
    {949, 2, {{0x81, 0xFE}}},
    {950, 2, {{0x81, 0xFE}}},
    {1252, 1, {}},
    {437, 1, {}},
    {CP_UTF8, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    CPINFO info;
    memset(&info, 0xCC, sizeof info);
    ASSERT_TRUE(GetCPInfo(c.cp, &info));
    EXPECT_EQ(info.MaxCharSize, c.maxCharSize);
    EXPECT_EQ(info.DefaultChar[0], '?');
    EXPECT_EQ(info.DefaultChar[1], 0);
    BYTE expected[MAX_LEADBYTES] = {};
    for (size_t i = 0; i < c.ranges.size(); ++i) {
      expected[2 * i] = static_cast<BYTE>(c.ranges[i].first);
      expected[2 * i + 1] = static_cast<BYTE>(c.ranges[i].second);
    }
    EXPECT_EQ(0, memcmp(info.LeadByte, expected, sizeof expected));
    for (int b = 0; b < 256; ++b) {
      bool inRange = false;
      for (auto& r : c.ranges) inRange |= (b >= r.first && b <= r.second);
      EXPECT_EQ(IsDBCSLeadByteEx(c.cp, static_cast<BYTE>(b)) != FALSE, inRange) << "byte " << b;
    }
  }
  CPINFOEXW ex;
  ASSERT_TRUE(GetCPInfoExW(932, 0, &ex));
  EXPECT_EQ(static_cast<unsigned>(ex.UnicodeDefaultChar), 0x30FBu);
  EXPECT_EQ(ex.CodePage, 932u);
  EXPECT_EQ(std::u16string(ex.CodePageName), u"932   (ANSI/OEM - Japanese Shift-JIS)");

  for (UINT bad : std::initializer_list<UINT>{1234, CP_SYMBOL, CP_UTF7}) {
    CPINFO info;
    SetLastError(0);
    EXPECT_FALSE(GetCPInfo(bad, &info)) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(IsValidCodePage(bad));
    EXPECT_FALSE(IsDBCSLeadByteEx(bad, 0x81));
  }
  for (UINT good : {437u, 850u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1257u, 20127u, 65001u})
    EXPECT_TRUE(IsValidCodePage(good)) << good;
  EXPECT_FALSE(IsValidCodePage(CP_ACP));  // a symbolic value, not a code page
}

TEST(CodePages, BufferRules) {
  // -1: the input is NUL-terminated and the count includes the terminator.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 0), 3);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65E5a", -1, nullptr, 0, nullptr, nullptr), 4);

  WCHAR wide[8];
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 8), 4);
  EXPECT_EQ(std::u16string(wide), u"abc");

  // Too small: 0 and ERROR_INSUFFICIENT_BUFFER, nothing written past the buffer.
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, small, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_TRUE(small[3] == u'x');
  char bytes[4] = {'x', 'x', 'x', 'x'};
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", -1, bytes, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(bytes[3], 'x');
  // A two-byte character is not split at the end of the buffer.
  char three[3] = {'x', 'x', 'x'};
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"a\u65E5", 2, three, 2, nullptr, nullptr), 0);
  EXPECT_EQ(three[1], 'x');

  // Bad arguments: ERROR_INVALID_PARAMETER, or ERROR_INVALID_FLAGS for flags the page refuses.
  BOOL used;
  struct Bad {
    const char* what;
    std::function<int()> call;
    DWORD error;
  } bad[] = {
    {"zero input length", [&] { return MultiByteToWideChar(1252, 0, "a", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
    {"NULL input", [&] { return MultiByteToWideChar(1252, 0, nullptr, 1, wide, 8); }, ERROR_INVALID_PARAMETER},
    {"NULL output with a size", [&] { return MultiByteToWideChar(1252, 0, "a", 1, nullptr, 8); },
     ERROR_INVALID_PARAMETER},
    {"negative output size", [&] { return MultiByteToWideChar(1252, 0, "a", 1, wide, -1); }, ERROR_INVALID_PARAMETER},
    {"unknown code page", [&] { return MultiByteToWideChar(1234, 0, "a", 1, wide, 8); }, ERROR_INVALID_PARAMETER},
    {"Macintosh code page", [&] { return MultiByteToWideChar(CP_MACCP, 0, "a", 1, wide, 8); },
     ERROR_INVALID_PARAMETER},
    {"both composition flags", [&] { return MultiByteToWideChar(1252, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, wide, 8); },
     ERROR_INVALID_FLAGS},
    {"UTF-8 with MB_PRECOMPOSED", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 8); },
     ERROR_INVALID_FLAGS},
    {"zero wide length", [&] { return WideCharToMultiByte(1252, 0, u"a", 0, bytes, 4, nullptr, nullptr); },
     ERROR_INVALID_PARAMETER},
    {"UTF-8 with a default char", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 4, "?", nullptr); },
     ERROR_INVALID_PARAMETER},
    {"UTF-8 with lpUsedDefaultChar",
     [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 4, nullptr, &used); }, ERROR_INVALID_PARAMETER},
    {"UTF-8 with WC_COMPOSITECHECK",
     [&] { return WideCharToMultiByte(CP_UTF8, WC_COMPOSITECHECK, u"a", 1, bytes, 4, nullptr, nullptr); },
     ERROR_INVALID_FLAGS},
    {"WC_ERR_INVALID_CHARS outside UTF-8",
     [&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, bytes, 4, nullptr, nullptr); },
     ERROR_INVALID_FLAGS},
  };
  for (const Bad& b : bad) {
    SetLastError(0);
    EXPECT_EQ(b.call(), 0) << b.what;
    EXPECT_EQ(GetLastError(), b.error) << b.what;
  }
}

TEST(CodePages, DefaultCharacterAndBestFit) {
  struct Case {
    UINT cp;
    DWORD flags;
    const char16_t* text;
    const char* defaultChar;
    const char* bytes;
    BOOL used;
  } cases[] = {
    {1252, 0, u"a\u3042b", nullptr, "a?b", TRUE},                    // not in 1252: the default char
    {1252, 0, u"a\u3042b", "#", "a#b", TRUE},                        // the caller's default char
    {1252, 0, u"\u0100\uFF21\u2212", nullptr, "AA-", FALSE},         // best fit is not a default char
    {1252, WC_NO_BEST_FIT_CHARS, u"\u0100\uFF21", nullptr, "??", TRUE},
    {1252, 0, u"\xE9", nullptr, "\xE9", FALSE},
    {932, 0, u"\u3042\u0E01", "\x81\x45", "\x82\xA0\x81\x45", TRUE}, // a two-byte default char
    {932, 0, u"\u00A5", nullptr, "\\", FALSE},                       // the yen sign fits the backslash
    {932, WC_NO_BEST_FIT_CHARS, u"\u00A5", nullptr, "?", TRUE},
    {936, 0, u"\u0E01", nullptr, "?", TRUE},
    {1252, 0, u"\xD800", nullptr, "?", TRUE},                        // an unpaired surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HexWide(c.text));
    BOOL used = 7;
    EXPECT_EQ(Hex(ToBytes(c.cp, c.text, c.flags, &used, c.defaultChar)), Hex(c.bytes));
    EXPECT_EQ(used, c.used);
  }
  // UTF-8: unpaired surrogates become U+FFFD, or fail with WC_ERR_INVALID_CHARS.
  EXPECT_EQ(Hex(ToBytes(CP_UTF8, u"\xD800" u"a\xDC00")), "EF BF BD 61 EF BF BD");
  EXPECT_EQ(ToBytes(CP_UTF8, u"\xD800", WC_ERR_INVALID_CHARS), "<fail 1113>");
}

TEST(CodePages, CompositeCheck) {
  struct Case {
    DWORD flags;
    const char16_t* text;
    const char* bytes;
    BOOL used;
  } cases[] = {
    {WC_COMPOSITECHECK, u"e\u0301", "\xE9", FALSE},
    {0, u"e\u0301", "e\xB4", FALSE},                                  // without the check: two characters
    {WC_COMPOSITECHECK, u"a\u0308\u0300", "\xE4`", FALSE},            // the second mark has no joined form
    {WC_COMPOSITECHECK, u"q\u0301", "q\xB4", FALSE},                  // WC_SEPCHARS, the default
    {WC_COMPOSITECHECK | WC_SEPCHARS, u"q\u0301", "q\xB4", FALSE},
    {WC_COMPOSITECHECK | WC_DISCARDNS, u"q\u0301x", "qx", FALSE},
    {WC_COMPOSITECHECK | WC_DEFAULTCHAR, u"q\u0301x", "?x", TRUE},
    {WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS, u"C\u0327q\u0301", "\xC7q?", TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HexWide(c.text));
    BOOL used = 7;
    EXPECT_EQ(Hex(ToBytes(1252, c.text, c.flags, &used)), Hex(c.bytes));
    EXPECT_EQ(used, c.used);
  }
  // Kana and the voiced mark join in 932.
  EXPECT_EQ(Hex(ToBytes(932, u"\u304B\u3099", WC_COMPOSITECHECK)), "82 AA");
  // MB_COMPOSITE takes the precomposed characters apart.
  EXPECT_EQ(ToWide(1252, "\xE9" "a", MB_COMPOSITE), u"e\u0301a");
}

TEST(CodePages, InvalidInput) {
  struct Case {
    UINT cp;
    const char* bytes;
    size_t size;
    const char16_t* text;  // without MB_ERR_INVALID_CHARS
  } cases[] = {
    {CP_UTF8, "a\xFF" "b", 3, u"a\uFFFD" u"b"},
    {CP_UTF8, "\xE2\x82", 2, u"\uFFFD"},                   // a truncated sequence is one U+FFFD
    {CP_UTF8, "\xE2\x82" "a", 3, u"\uFFFD" u"a"},
    {CP_UTF8, "\xC0\x80", 2, u"\uFFFD\uFFFD"},             // overlong
    {CP_UTF8, "\xED\xA0\x80", 3, u"\uFFFD\uFFFD\uFFFD"},   // an encoded surrogate
    {CP_UTF8, "\xF4\x90\x80\x80", 4, u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
    {932, "\x81", 1, u"\u30FB"},                           // a lead byte at the end
    {932, "\x81\x20", 2, u"\u30FB"},                       // a lead byte and a byte that is no trail byte
    {932, "\x85\x40", 2, u"\u30FB"},                       // an unassigned pair
    {932, "\xA0", 1, u"\uF8F0"},                           // a byte 932 leaves open
    {936, "\x81", 1, u"?"},
    {949, "\xFE", 1, u"?"},
    {950, "\x81\x20", 2, u"?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(std::string_view(c.bytes, c.size)));
    std::string_view bytes(c.bytes, c.size);
    EXPECT_EQ(HexWide(ToWide(c.cp, bytes)), HexWide(c.text));
    WCHAR out[8];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes, static_cast<int>(c.size), out, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
  // A lead byte before the terminator of a -1 string stands alone; the terminator is kept.
  WCHAR out[4];
  ASSERT_EQ(MultiByteToWideChar(932, 0, "a\x81", -1, out, 4), 3);
  EXPECT_EQ(HexWide(std::u16string_view(out, 3)), "0061 30FB 0000");
}

TEST(CodePages, SymbolCodePage) {
  EXPECT_EQ(HexWide(ToWide(CP_SYMBOL, "\x01\x41\xE9")), "0001 F041 F0E9");
  EXPECT_EQ(Hex(ToBytes(CP_SYMBOL, u"\uF041\uF0FF\x01")), "41 FF 01");
  EXPECT_EQ(ToBytes(CP_SYMBOL, u"A"), "<fail 1113>");  // only U+F020..U+F0FF and controls
  EXPECT_EQ(ToBytes(CP_SYMBOL, u"\uF041", WC_NO_BEST_FIT_CHARS), "<fail 1004>");
}

TEST(CodePages, AnsiAndOemCodePagesFollowTheEnvironment) {
  CodePageEnvironment restore;
  unsetenv("PRINTHOST_ACP");
  unsetenv("PRINTHOST_OEMCP");
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_FALSE(IsDBCSLeadByte(0x81));

  setenv("PRINTHOST_ACP", "932", 1);
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(GetOEMCP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  EXPECT_FALSE(IsDBCSLeadByte(0xA0));
  EXPECT_EQ(Hex(ToBytes(CP_ACP, u"\u65E5")), "93 FA");
  EXPECT_EQ(Hex(ToBytes(CP_THREAD_ACP, u"\u65E5")), "93 FA");
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);

  setenv("PRINTHOST_OEMCP", "850", 1);
  EXPECT_EQ(GetOEMCP(), 850u);
  EXPECT_EQ(HexWide(ToWide(CP_OEMCP, "\xE9")), "00DA");

  for (const char* bad : {"", "abc", "1234", "42", "932x", "65000"}) {
    setenv("PRINTHOST_ACP", bad, 1);
    EXPECT_EQ(GetACP(), 1252u) << "'" << bad << "'";
  }
}

TEST(CodePages, TablesBuildOnceUnderConcurrentFirstUse) {
  // Many threads meet the 949 tables for the first time together; all must see them whole.
  std::vector<std::thread> threads;
  std::vector<std::string> results(8);
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] { results[i] = ToBytes(949, u"\uD55C\uAD6D\uC5B4", WC_NO_BEST_FIT_CHARS); });
  for (auto& t : threads) t.join();
  for (const std::string& r : results) EXPECT_EQ(Hex(r), "C7 D1 B1 B9 BE EE");
}
