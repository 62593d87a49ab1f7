// Profile (INI) files: the Windows reading rules (lists, truncation, quotes, blanks, ';', case),
// edits that keep the file as it was around them, encodings, and other writers' changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kernel/machine.h"
#include "kernel/profile_file.h"
#include "support/test_machine.h"
#include "windows.h"

namespace {

using namespace std::string_literals;
using testing_support::TestMachine;

std::string N(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

// Shown with the NULs and the untouched sentinels visible, so that a mismatch reads plainly.
std::string Show(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c == 0 ? std::string("\\0") : N(std::u16string(1, c));
  return out;
}

constexpr char16_t kSentinel = u'#';

// Calls with a buffer of `size` characters inside a larger one filled with sentinels; returns the
// first size+2 characters, so writes past nSize show up.
template <class Call>
std::u16string Buffer(DWORD size, DWORD* ret, Call call) {
  std::vector<WCHAR> buf(size + 8, kSentinel);
  *ret = call(buf.data(), size);
  return std::u16string(buf.data(), size + 2);
}

std::u16string Padded(std::u16string s, size_t total) {
  s.resize(total, kSentinel);
  return s;
}

// The fixture: one section spelled twice, keys before any section, broken lines, comments.
const char* kTricky =
    "lead=before any section\r\n"
    "[ Sec A ]  trailing text\r\n"
    "  Key1  =  val 1  \r\n"
    "k2=\"quoted\"\r\n"
    "k3='single'\r\n"
    "k4=\"mixed'\r\n"
    "k5=a;b ; c\r\n"
    ";c1=hidden\r\n"
    " ;c2=x\r\n"
    "noeq\r\n"
    "k6=\"\r\n"
    "k7=\"\"\r\n"
    "=emptykey\r\n"
    "key1=duplicate\r\n"
    "[broken\r\n"
    "k8=after broken header\r\n"
    "\r\n"
    "[sec b]\n"  // LF alone ends a line too
    "x=1\n"
    "[SEC A]\r\n"
    "k10=in the second copy\r\n";

constexpr const char16_t* kFile = u"C:\\ProgramData\\tricky.ini";

class ProfileRead : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TestMachine::WriteFile(m_.host("ProgramData/tricky.ini"), kTricky)); }
  TestMachine m_;
};

TEST_F(ProfileRead, Values) {
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* def;
    std::u16string value;
  } cases[] = {
    {u"sec a", u"key1", nullptr, u"val 1"},                    // blanks trimmed, the first of two keys
    {u"SEC A", u"KEY1", nullptr, u"val 1"},                    // case-blind
    {u"Sec A", u"k2", nullptr, u"quoted"},
    {u"Sec A", u"k3", nullptr, u"single"},
    {u"Sec A", u"k4", nullptr, u"\"mixed'"},                   // quotes that do not match stay
    {u"Sec A", u"k5", nullptr, u"a;b ; c"},                    // no comments inside values
    {u"Sec A", u"c1", u"def", u"def"},                         // ";c1=..." is no key "c1"
    {u"Sec A", u";c1", u"def", u"hidden"},                     // it is a key ";c1"
    {u"Sec A", u";c2", u"def", u"x"},
    {u"Sec A", u"noeq", u"def", u"def"},                       // a line without '=' has no value
    {u"Sec A", u"k6", nullptr, u"\""},                         // a lone quote stays
    {u"Sec A", u"k7", u"def", u""},                            // an empty quoted value is a value
    {u"Sec A", u"k8", nullptr, u"after broken header"},        // a broken header starts nothing
    {u"Sec A", u"k10", u"def", u"def"},                        // the second "[SEC A]" is never reached
    {u"sec b", u"x", nullptr, u"1"},
    {u"", u"lead", nullptr, u"before any section"},
    {u"Sec A", u"missing", u"  def  ", u"  def"},              // trailing blanks of a default go
    {u"Sec A", u"missing", u"\"qdef\"  ", u"qdef"},
    {u"Sec A", u"missing", nullptr, u""},
    {u"nosuch", u"key1", u"d", u"d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.section) + "/" + N(c.key));
    DWORD ret;
    std::u16string got = Buffer(100, &ret, [&](LPWSTR b, DWORD n) {
      return GetPrivateProfileStringW(c.section, c.key, c.def, b, n, kFile);
    });
    EXPECT_EQ(ret, c.value.size());
    EXPECT_EQ(got.substr(0, ret + 1), c.value + u'\0');
  }
}

TEST_F(ProfileRead, ValueTruncation) {
  struct Case {
    const char16_t* key;
    const char16_t* def;
    DWORD size;
    std::u16string buffer;  // the first size+2 characters afterwards
    DWORD ret;
  } cases[] = {
    {u"key1", nullptr, 100, Padded(u"val 1\0"s, 102), 5},
    {u"key1", nullptr, 6, u"val 1\0##"s, 5},       // exactly fits
    {u"key1", nullptr, 5, u"val \0##"s, 4},         // nSize-1 characters and nSize-1
    {u"key1", nullptr, 2, u"v\0##"s, 1},
    {u"key1", nullptr, 1, u"\0##"s, 0},
    {u"k2", nullptr, 4, u"quo\0##"s, 3},            // quotes go before the cut
    {u"k2", nullptr, 7, u"quoted\0##"s, 6},
    {u"missing", u"default", 4, u"def\0##"s, 3},   // the default is cut the same way
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.key) + " size " + std::to_string(c.size));
    DWORD ret;
    std::u16string got = Buffer(c.size, &ret, [&](LPWSTR b, DWORD n) {
      return GetPrivateProfileStringW(u"Sec A", c.key, c.def, b, n, kFile);
    });
    EXPECT_EQ(ret, c.ret);
    EXPECT_EQ(Show(got), Show(c.buffer));
  }
  WCHAR one = kSentinel;
  EXPECT_EQ(GetPrivateProfileStringW(u"Sec A", u"key1", nullptr, &one, 0, kFile), 0u);  // nSize 0 writes nothing
  EXPECT_EQ(one, kSentinel);
  EXPECT_EQ(GetPrivateProfileStringW(u"Sec A", u"key1", nullptr, nullptr, 10, kFile), 0u);
}

TEST_F(ProfileRead, ListsAreDoubleNulTerminatedAndCutAsWindows) {
  const std::u16string names = u"Sec A\0sec b\0SEC A\0"s;  // the text before the first header is no section
  const std::u16string keys = u"Key1\0k2\0k3\0k4\0k5\0k6\0k7\0key1\0k8\0"s;  // no comments, no lines without '='
  struct Case {
    const char16_t* section;  // nullptr: the section names
    DWORD size;
    std::u16string buffer;
    DWORD ret;
  } cases[] = {
    {nullptr, 100, Padded(names + u'\0', 102), 18},
    {nullptr, 19, names + u"\0##"s, 18},                    // exactly fits
    {nullptr, 18, u"Sec A\0sec b\0SEC \0\0##"s, 16},         // cut: the last string cut, two NULs, nSize-2
    {nullptr, 8, u"Sec A\0\0\0##"s, 6},
    {nullptr, 3, u"S\0\0##"s, 1},
    {nullptr, 2, u"\0\0##"s, 0},
    {nullptr, 1, u"\0##"s, 0},
    {u"sec a", 100, Padded(keys + u'\0', 102), 31},
    {u"sec a", 32, keys + u"\0##"s, 31},
    {u"sec a", 10, u"Key1\0k2\0\0\0##"s, 8},
    {u"sec a", 5, u"Key\0\0##"s, 3},
    {u"SEC B", 100, Padded(u"x\0\0"s, 102), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.section ? N(c.section) : std::string("<names>")) + " size " + std::to_string(c.size));
    DWORD ret;
    std::u16string got = Buffer(c.size, &ret, [&](LPWSTR b, DWORD n) {
      return GetPrivateProfileStringW(c.section, nullptr, u"default", b, n, kFile);
    });
    EXPECT_EQ(ret, c.ret);
    EXPECT_EQ(Show(got), Show(c.buffer));
    if (!c.section) {
      std::u16string again = Buffer(c.size, &ret, [&](LPWSTR b, DWORD n) { return GetPrivateProfileSectionNamesW(b, n, kFile); });
      EXPECT_EQ(ret, c.ret);
      EXPECT_EQ(Show(again), Show(c.buffer));
    }
  }
  // The keys of a missing section: the default, as Windows answers, still ended by two NULs.
  DWORD ret;
  std::u16string got = Buffer(20, &ret, [&](LPWSTR b, DWORD n) {
    return GetPrivateProfileStringW(u"nosuch", nullptr, u"default", b, n, kFile);
  });
  EXPECT_EQ(ret, 7u);
  EXPECT_EQ(got.substr(0, 9), u"default\0\0"s);
}

TEST_F(ProfileRead, WholeSection) {
  const std::u16string all =
      u"Key1=val 1\0k2=\"quoted\"\0k3='single'\0k4=\"mixed'\0k5=a;b ; c\0noeq\0k6=\"\0k7=\"\"\0=emptykey\0"
      u"key1=duplicate\0k8=after broken header\0"s;
  DWORD ret;
  std::u16string got = Buffer(200, &ret, [&](LPWSTR b, DWORD n) { return GetPrivateProfileSectionW(u"sec A", b, n, kFile); });
  EXPECT_EQ(ret, all.size());
  EXPECT_EQ(Show(got.substr(0, all.size() + 1)), Show(all + u'\0'));
  got = Buffer(10, &ret, [&](LPWSTR b, DWORD n) { return GetPrivateProfileSectionW(u"sec A", b, n, kFile); });
  EXPECT_EQ(ret, 8u);
  EXPECT_EQ(Show(got), Show(u"Key1=val\0\0##"s));
  got = Buffer(10, &ret, [&](LPWSTR b, DWORD n) { return GetPrivateProfileSectionW(u"none", b, n, kFile); });
  EXPECT_EQ(ret, 0u);
  EXPECT_EQ(got.substr(0, 2), u"\0\0"s);
}

TEST_F(ProfileRead, Integers) {
  ASSERT_TRUE(TestMachine::WriteFile(m_.host("ProgramData/int.ini"),
                                     "[n]\r\na=12\r\nb=  -34xyz\r\nc=0x1F\r\nd=\r\ne=abc\r\nf=+7\r\ng=\"56\"\r\n"
                                     "h=0o17\r\ni=0b101\r\nj=- 5\r\nk=4294967297\r\nl=--3\r\nm=0X1f\r\nn=\t9\r\no=  \r\n"));
  struct Case {
    const char16_t* key;
    INT value;
  } cases[] = {
    {u"a", 12}, {u"b", -34}, {u"c", 31}, {u"d", 99}, {u"e", 0},  {u"f", 7},  {u"g", 56}, {u"h", 15},
    {u"i", 5},  {u"j", 0},   {u"k", 1},  {u"l", 0},  {u"m", 0},  {u"n", 9},  {u"o", 99}, {u"missing", 99},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"N", c.key, 99, u"C:\\ProgramData\\int.ini")), c.value) << N(c.key);
  }
  EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"n", u"a", -1, u"C:\\ProgramData\\none.ini")), -1);
  EXPECT_EQ(GetPrivateProfileIntA("n", "c", 0, "C:\\ProgramData\\int.ini"), 31u);
}

TEST_F(ProfileRead, MissingFileAndFolder) {
  WCHAR buf[16];
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", u"dflt", buf, 16, u"C:\\ProgramData\\none.ini"), 4u);
  EXPECT_EQ(std::u16string(buf), u"dflt");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", u"dflt", buf, 16, u"C:\\None\\none.ini"), 4u);
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 16, u"C:\\None\\none.ini"), 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileStringW(u"Sec A", u"key1", nullptr, buf, 16, kFile), 5u);
  EXPECT_EQ(GetLastError(), 0u);
}

// ---- writing ----

class ProfileWrite : public ::testing::Test {
 protected:
  std::string Bytes(const std::string& rel) { return TestMachine::ReadFile(m_.host(rel)); }
  std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* file) {
    WCHAR buf[256];
    GetPrivateProfileStringW(section, key, u"<none>", buf, 256, file);
    return buf;
  }
  TestMachine m_;
};

TEST_F(ProfileWrite, EditsKeepTheRestOfTheFileInOrder) {
  ASSERT_TRUE(TestMachine::WriteFile(m_.host("ProgramData/edit.ini"),
                                     "; settings\r\n[a]\r\nx=1\r\n\r\n; comment in a\r\n\r\n[b]\r\ny=2"));
  const char16_t* f = u"C:\\ProgramData\\edit.ini";
  struct Step {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    const char* file;  // the whole file afterwards
  } steps[] = {
    {u"a", u"z", u"3", "; settings\r\n[a]\r\nx=1\r\n\r\n; comment in a\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
    {u"A", u"X", u"new value", "; settings\r\n[a]\r\nx=new value\r\n\r\n; comment in a\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
    {u"b", u"w", u"4", "; settings\r\n[a]\r\nx=new value\r\n\r\n; comment in a\r\nz=3\r\n\r\n[b]\r\ny=2\r\nw=4\r\n"},
    {u"c", u"k", u"a;b", "; settings\r\n[a]\r\nx=new value\r\n\r\n; comment in a\r\nz=3\r\n\r\n[b]\r\ny=2\r\nw=4\r\n[c]\r\nk=a;b\r\n"},
    {u"a", u"x", nullptr, "; settings\r\n[a]\r\n\r\n; comment in a\r\nz=3\r\n\r\n[b]\r\ny=2\r\nw=4\r\n[c]\r\nk=a;b\r\n"},
    {u"B", nullptr, nullptr, "; settings\r\n[a]\r\n\r\n; comment in a\r\nz=3\r\n\r\n[c]\r\nk=a;b\r\n"},
    {u"a", u"missing", nullptr, "; settings\r\n[a]\r\n\r\n; comment in a\r\nz=3\r\n\r\n[c]\r\nk=a;b\r\n"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(N(s.section) + "/" + (s.key ? N(s.key) : "NULL") + "=" + (s.value ? N(s.value) : "NULL"));
    EXPECT_TRUE(WritePrivateProfileStringW(s.section, s.key, s.value, f));
    EXPECT_EQ(Bytes("ProgramData/edit.ini"), s.file);
  }
  EXPECT_EQ(Get(u"c", u"k", f), u"a;b");  // the reading side sees each write at once
  EXPECT_EQ(Get(u"b", u"y", f), u"<none>");
  EXPECT_EQ(Get(u"a", u"z", f), u"3");

  // Everything NULL only flushes; a key without a section is refused.
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, f));
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", f));
  EXPECT_EQ(Bytes("ProgramData/edit.ini"), steps[6].file);
}

TEST_F(ProfileWrite, WholeSections) {
  ASSERT_TRUE(TestMachine::WriteFile(m_.host("ProgramData/sec.ini"), "[s]\r\na=1\r\n; c\r\nb=2\r\n\r\n[t]\r\nq=1\r\n"));
  const char16_t* f = u"C:\\ProgramData\\sec.ini";
  EXPECT_TRUE(WritePrivateProfileSectionW(u"S", u"x=9\0y\0\0", f));
  EXPECT_EQ(Bytes("ProgramData/sec.ini"), "[s]\r\nx=9\r\ny\r\n\r\n[t]\r\nq=1\r\n");
  EXPECT_TRUE(WritePrivateProfileSectionW(u"u", u"n=1\0\0", f));
  EXPECT_EQ(Bytes("ProgramData/sec.ini"), "[s]\r\nx=9\r\ny\r\n\r\n[t]\r\nq=1\r\n[u]\r\nn=1\r\n");
  EXPECT_TRUE(WritePrivateProfileSectionW(u"t", nullptr, f));
  EXPECT_EQ(Bytes("ProgramData/sec.ini"), "[s]\r\nx=9\r\ny\r\n\r\n[u]\r\nn=1\r\n");
}

TEST_F(ProfileWrite, NewFileIsUtf16SoNonAnsiTextSurvives) {
  const char16_t* f = u"C:\\ProgramData\\new.ini";
  const std::u16string value = u"Gr\u00F6\u00DFe \u65E5\u672C \U0001F5A8";
  ASSERT_TRUE(WritePrivateProfileStringW(u"Papier", u"Name", value.c_str(), f));
  std::u16string text = u"\uFEFF[Papier]\r\nName=" + value + u"\r\n";
  std::string expected;
  for (char16_t c : text) {
    expected += static_cast<char>(c & 0xFF);
    expected += static_cast<char>(c >> 8);
  }
  std::string bytes = Bytes("ProgramData/new.ini");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
  EXPECT_EQ(bytes, expected);
  platform::FlushProfileCache();  // read it back from the file, not from the parse kept after writing
  EXPECT_EQ(Get(u"papier", u"NAME", f), value);
  // The ANSI reader gets the code page's best: what 1252 lacks becomes '?'.
  char a[64];
  EXPECT_EQ(GetPrivateProfileStringA("Papier", "Name", "", a, sizeof a, "C:\\ProgramData\\new.ini"), 11u);
  EXPECT_STREQ(a, "Gr\xF6\xDF" "e ?? ??");  // the code-page layer gives one '?' per UTF-16 unit
  // The file stays UTF-16 when it is changed.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Papier", u"More", u"x", f));
  EXPECT_EQ(Bytes("ProgramData/new.ini").substr(0, 2), "\xFF\xFE");
}

TEST_F(ProfileWrite, ExistingEncodingsAreReadAndKept) {
  struct Case {
    const char* name;
    std::string before;
    std::u16string read;      // value of [w] v
    const char16_t* written;  // value written to [w] n
    std::string after;
  } cases[] = {
    {"ansi.ini", "[w]\r\nv=\x80 \x93q\x94 \x9F \xE9\r\n", u"\u20AC \u201Cq\u201D \u0178 \u00E9", u"\u0160\u65E5",
     "[w]\r\nv=\x80 \x93q\x94 \x9F \xE9\r\nn=\x8A?\r\n"},
    {"utf8.ini", "\xEF\xBB\xBF[w]\r\nv=Gr\xC3\xBC\xC3\x9F\r\n", u"Gr\u00FC\u00DF", u"\u20AC\u65E5",
     "\xEF\xBB\xBF[w]\r\nv=Gr\xC3\xBC\xC3\x9F\r\nn=\xE2\x82\xAC\xE6\x97\xA5\r\n"},
    {"utf16lf.ini", "\xFF\xFE[\0w\0]\0\n\0v\0=\0\xAC\x20\n\0"s, u"\u20AC", u"z",
     "\xFF\xFE[\0w\0]\0\r\0\n\0v\0=\0\xAC\x20\r\0\n\0n\0=\0z\0\r\0\n\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(TestMachine::WriteFile(m_.host(std::string("Windows/") + c.name), c.before));
    std::u16string file = platform::Utf8ToUtf16(c.name);  // a bare name: C:\Windows
    EXPECT_EQ(Get(u"w", u"v", file.c_str()), c.read);
    ASSERT_TRUE(WritePrivateProfileStringW(u"w", u"n", c.written, file.c_str()));
    EXPECT_EQ(Bytes(std::string("Windows/") + c.name), c.after);
  }
  // The same on win.ini through the profile calls of the system.
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", u"KELV,winspool,LPT1:"));
  WCHAR buf[64];
  EXPECT_EQ(GetProfileStringW(u"Windows", u"Device", u"", buf, 64), 19u);
  EXPECT_EQ(GetProfileIntW(u"windows", u"none", 5), 5u);
  EXPECT_TRUE(std::filesystem::exists(m_.host("Windows/win.ini")));
}

// Any editor's line ends: CR LF, LF alone, CR alone and mixtures all end lines, and an edit
// writes the file back with CR LF.
TEST_F(ProfileWrite, LinesEndWithCrLfLfOrCrAlone) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
    {"crlf.ini", "[s]\r\na=1\r\nb=2\r\n[t]\r\nc=3\r\n"},
    {"lf.ini", "[s]\na=1\nb=2\n[t]\nc=3"},
    {"cr.ini", "[s]\ra=1\rb=2\r[t]\rc=3\r"},
    {"mixed.ini", "[s]\ra=1\r\nb=2\n\r[t]\r\r\nc=3"},
    {"cr16.ini", "\xFF\xFE[\0s\0]\0\r\0a\0=\0\x31\0\r\0b\0=\0\x32\0\r\0[\0t\0]\0\r\0c\0=\0\x33\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(TestMachine::WriteFile(m_.host(std::string("ProgramData/") + c.name), c.bytes));
    std::u16string file = u"C:\\ProgramData\\" + platform::Utf8ToUtf16(c.name);
    EXPECT_EQ(Get(u"s", u"a", file.c_str()), u"1");
    EXPECT_EQ(Get(u"s", u"b", file.c_str()), u"2");
    EXPECT_EQ(Get(u"t", u"c", file.c_str()), u"3");
    std::vector<WCHAR> names(64);
    EXPECT_EQ(GetPrivateProfileSectionNamesW(names.data(), 64, file.c_str()), 4u);  // "s\0t\0"
  }
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"b", u"two", u"C:\\ProgramData\\cr.ini"));
  EXPECT_EQ(Bytes("ProgramData/cr.ini"), "[s]\r\na=1\r\nb=two\r\n[t]\r\nc=3\r\n");
}

TEST_F(ProfileWrite, FailuresAreReportedAndLoseNothing) {
  ASSERT_TRUE(TestMachine::WriteFile(m_.host("ProgramData/ro.ini"), "[s]\r\nk=old\r\n"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ProgramData\\ro.ini", FILE_ATTRIBUTE_READONLY));
  struct Case {
    const char16_t* file;
    DWORD error;
  } cases[] = {
    {u"C:\\ProgramData\\ro.ini", ERROR_ACCESS_DENIED},
    {u"C:\\ProgramData\\None\\x.ini", ERROR_PATH_NOT_FOUND},
    {u"C:\\ProgramData", ERROR_ACCESS_DENIED},
    {u"D:\\x.ini", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"new", c.file)) << N(c.file);
    EXPECT_EQ(GetLastError(), c.error) << N(c.file);
  }
  EXPECT_EQ(Bytes("ProgramData/ro.ini"), "[s]\r\nk=old\r\n");
  EXPECT_FALSE(std::filesystem::exists(m_.host("ProgramData/None")));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_.host("ProgramData")), std::filesystem::directory_iterator()), 1);
}

// ---- other writers ----

TEST_F(ProfileWrite, AnotherWritersChangeIsSeen) {
  const char16_t* f = u"C:\\ProgramData\\shared.ini";
  const std::string host = m_.host("ProgramData/shared.ini");
  ASSERT_TRUE(TestMachine::WriteFile(host, "[s]\r\nk=one\r\n"));
  EXPECT_EQ(Get(u"s", u"k", f), u"one");

  // Another process rewrites it through the profile calls.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(WritePrivateProfileStringW(u"s", u"k", u"two", f) ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Get(u"s", u"k", f), u"two");

  // Another program writes into the same file in place, a different size, then the same size.
  ASSERT_TRUE(TestMachine::WriteFile(host, "[s]\r\nk=three\r\n"));
  EXPECT_EQ(Get(u"s", u"k", f), u"three");
  usleep(20000);  // past the host's time stamp granularity
  ASSERT_TRUE(TestMachine::WriteFile(host, "[s]\r\nk=fours\r\n"));
  EXPECT_EQ(Get(u"s", u"k", f), u"fours");
  std::filesystem::remove(host);
  EXPECT_EQ(Get(u"s", u"k", f), u"<none>");
}

// An existing file is rewritten in place, as Windows does; a file that has another name as well
// (a hard link, perhaps to a file outside the machine) is replaced instead, so the other name
// keeps what it had.
TEST_F(ProfileWrite, ExistingFilesAreRewrittenInPlaceUnlessLinked) {
  const std::string host = m_.host("ProgramData/kept.ini");
  ASSERT_TRUE(TestMachine::WriteFile(host, "[s]\r\nk=old\r\n"));
  struct stat before, after;
  ASSERT_EQ(stat(host.c_str(), &before), 0);
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"a longer value than before", u"C:\\ProgramData\\kept.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"short", u"C:\\ProgramData\\kept.ini"));
  ASSERT_EQ(stat(host.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Bytes("ProgramData/kept.ini"), "[s]\r\nk=short\r\n");

  std::string tmpl = (std::filesystem::temp_directory_path() / "kelv-outside-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string outside = tmpl + "/other.ini";
  ASSERT_TRUE(TestMachine::WriteFile(outside, "[s]\r\nk=outside\r\n"));
  if (link(outside.c_str(), m_.host("ProgramData/linked.ini").c_str()) != 0) {
    std::filesystem::remove_all(tmpl);
    GTEST_SKIP() << "no hard link between the temporary folder and the machine folder";
  }
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"inside", u"C:\\ProgramData\\linked.ini"));
  EXPECT_EQ(Get(u"s", u"k", u"C:\\ProgramData\\linked.ini"), u"inside");
  EXPECT_EQ(TestMachine::ReadFile(outside), "[s]\r\nk=outside\r\n");
  std::filesystem::remove_all(tmpl);
}

// A reader in another process never sees half of a rewrite: every read finds the section whole,
// with one of the values written.
TEST_F(ProfileWrite, ReadersNeverSeeHalfARewrite) {
  const char16_t* f = u"C:\\ProgramData\\flip.ini";
  const std::u16string longValue(30000, u'x');
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"first", u"1", f));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"v", u"short", f));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"last", u"2", f));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    bool ok = true;
    for (int i = 0; i < 400; ++i) ok = WritePrivateProfileStringW(u"s", u"v", i % 2 ? u"short" : longValue.c_str(), f) && ok;
    _exit(ok ? 0 : 1);
  }
  const std::u16string shortSection = u"first=1\0v=short\0last=2\0"s;
  const std::u16string longSection = u"first=1\0v="s + longValue + u"\0last=2\0"s;
  int bad = 0;
  for (int i = 0; i < 2000; ++i) {
    std::vector<WCHAR> buf(65536);
    DWORD n = GetPrivateProfileSectionW(u"s", buf.data(), static_cast<DWORD>(buf.size()), f);
    std::u16string section(buf.data(), n);
    if (section != shortSection && section != longSection) ++bad;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(bad, 0);
}

TEST_F(ProfileWrite, ConcurrentWritersLoseNoKeys) {
  const char16_t* f = u"C:\\ProgramData\\busy.ini";
  constexpr int kWriters = 4, kKeys = 25;
  auto writeKeys = [f](int writer) {
    bool ok = true;
    for (int k = 0; k < kKeys; ++k) {
      std::u16string key = platform::Utf8ToUtf16("w" + std::to_string(writer) + "k" + std::to_string(k));
      ok = WritePrivateProfileStringW(u"busy", key.c_str(), key.c_str(), f) && ok;
    }
    return ok;
  };
  // Processes, each with its own cache, then threads of this process.
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(writeKeys(w) ? 0 : 1);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::thread> threads;
  for (int w = kWriters; w < 2 * kWriters; ++w) threads.emplace_back([&, w] { EXPECT_TRUE(writeKeys(w)); });
  for (auto& t : threads) t.join();

  std::vector<WCHAR> buf(64 * 1024);
  DWORD n = GetPrivateProfileSectionW(u"busy", buf.data(), static_cast<DWORD>(buf.size()), f);
  int lines = 0;
  for (DWORD i = 0; i < n; ++i) lines += buf[i] == 0;
  EXPECT_EQ(lines, 2 * kWriters * kKeys);
  for (int w = 0; w < 2 * kWriters; ++w) {
    std::u16string key = platform::Utf8ToUtf16("w" + std::to_string(w) + "k" + std::to_string(kKeys - 1));
    EXPECT_EQ(Get(u"busy", key.c_str(), f), key);
  }
}

}  // namespace
