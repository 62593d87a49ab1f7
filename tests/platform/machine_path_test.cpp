// The machine folder: Windows paths map into it, nothing outside it is reachable.
#include <gtest/gtest.h>

#include <filesystem>

#include "kernel/machine.h"
#include "support/test_machine.h"

using platform::MapWindowsPath;
using platform::NormaliseWindowsPath;

TEST(MachinePath, Normalises) {
  struct Case { const char16_t* in; const char16_t* out; } cases[] = {
    {u"C:\\Windows\\System32", u"C:\\Windows\\System32"},
    {u"c:/windows/./system32/", u"c:\\windows\\system32"},
    {u"C:\\a\\b\\..\\c", u"C:\\a\\c"},
    {u"\\\\?\\C:\\x", u"C:\\x"},
    {u"\\ProgramData", u"C:\\ProgramData"},
    {u"C:\\", u"C:\\"},
    {u"C:\\a\\..", u"C:\\"},
    {u"C:\\dots...\\x", u"C:\\dots\\x"},
  };
  for (auto& c : cases) {
    std::u16string got;
    ASSERT_TRUE(NormaliseWindowsPath(c.in, &got)) << platform::Utf16ToUtf8(c.in);
    // The drive letter keeps the caller's spelling; compare case-blind.
    EXPECT_TRUE(platform::EqualsNoCase(got, c.out)) << platform::Utf16ToUtf8(got);
  }
}

TEST(MachinePath, RefusesEscapes) {
  const char16_t* refused[] = {
    u"C:\\..", u"C:\\a\\..\\..\\etc\\passwd", u"D:\\x", u"\\\\server\\share\\f",
    u"C:\\a<b", u"C:\\a\\b:stream", u"", u"..\\..\\..",
  };
  for (auto* p : refused) {
    std::string host;
    EXPECT_FALSE(MapWindowsPath(std::u16string_view(p), &host)) << platform::Utf16ToUtf8(p);
  }
}

TEST(MachinePath, CaseBlindLookupOfExistingComponents) {
  testing_support::TestMachine m;
  std::filesystem::create_directories(m.host("Windows/System32/spool"));
  std::string host;
  ASSERT_TRUE(MapWindowsPath(std::u16string_view(u"C:\\WINDOWS\\system32\\SPOOL\\New.txt"), &host));
  EXPECT_EQ(host, m.host("Windows/System32/spool/New.txt"));
  std::u16string back;
  ASSERT_TRUE(platform::HostToWindowsPath(host, &back));
  EXPECT_EQ(back, u"C:\\Windows\\System32\\spool\\New.txt");
  EXPECT_FALSE(platform::HostToWindowsPath("/etc/passwd", &back));
}

TEST(MachinePath, Utf8RoundTrip) {
  std::u16string s = u"Gr\u00FC\u00DFe \u65E5\u672C \U0001F600";
  EXPECT_EQ(platform::Utf8ToUtf16(platform::Utf16ToUtf8(s)), s);
  EXPECT_EQ(platform::Utf8ToUtf16("\xff"), u"\uFFFD");
}
