// Resources: the same .rc built into a PE resource library (KTESTRES.DLL) and embedded in an ELF
// library (KTESTDATA.DLL), read back through the resource calls byte for byte; string tables,
// languages, dialogs, bitmaps, icons, version information; and damaged files.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <random>

#include "kernel/machine.h"
#include "kernel/modules.h"
#include "kernel/pe_resources.h"
#include "kernel/resources.h"
#include "resource_ids.h"
#include "support/test_machine.h"
#include "test_libraries.h"
#include "windows.h"
#include "winver.h"

using namespace test_libraries;
using testing_support::TestMachine;

namespace {

std::string Utf8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

std::string KeyText(LPCWSTR key) {
  // An integer id is passed in place of a pointer, as a value below 0x10000. It has to be
  // recognised before the key is read as text, since it is not a valid address. RT_STRING, for
  // example, becomes "#6".
  if (IS_INTRESOURCE(key)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(key));
  return Utf8(key);
}

// The bytes of a resource, or "<missing>".
std::string Bytes(HMODULE h, LPCWSTR type, LPCWSTR name, WORD language = 0) {
  // With language 0 the lookup chooses the language by its own fallback; any other value asks for
  // that language first.
  HRSRC r = FindResourceExW(h, type, name, language);
  if (!r) return "<missing>";
  const char* p = static_cast<const char*>(LockResource(LoadResource(h, r)));
  // Resource data has no terminator, so its length comes from SizeofResource. The copy stays valid
  // after the module is freed.
  return std::string(p, SizeofResource(h, r));
}

// A lambda without captures is needed to convert to the callback type, so the vector travels
// through the LONG_PTR argument. The keys are turned into text inside the callback, so none of the
// module's pointers are kept.
std::vector<std::string> Types(HMODULE h) {
  std::vector<std::string> out;
  EXPECT_TRUE(EnumResourceTypesW(
      h, [](HMODULE, LPWSTR type, LONG_PTR p) -> BOOL {
        reinterpret_cast<std::vector<std::string>*>(p)->push_back(KeyText(type));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&out)));
  return out;
}

// A completed walk returns TRUE. A type the module lacks makes the call return FALSE and fails the
// test here, rather than passing for an empty list.
std::vector<std::string> Names(HMODULE h, LPCWSTR type) {
  std::vector<std::string> out;
  EXPECT_TRUE(EnumResourceNamesW(
      h, type, [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR p) -> BOOL {
        reinterpret_cast<std::vector<std::string>*>(p)->push_back(KeyText(name));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&out)));
  return out;
}

std::vector<WORD> Languages(HMODULE h, LPCWSTR type, LPCWSTR name) {
  std::vector<WORD> out;
  EXPECT_TRUE(EnumResourceLanguagesW(
      h, type, name, [](HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR p) -> BOOL {
        reinterpret_cast<std::vector<WORD>*>(p)->push_back(lang);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&out)));
  return out;
}

std::u16string LoadString16(HMODULE h, UINT id) {
  WCHAR buf[128];
  int n = LoadStringW(h, id, buf, 128);
  // LoadStringW returns the length without the terminator, or 0 when there is no such string,
  // which gives an empty text here.
  return std::u16string(buf, static_cast<size_t>(n));
}

// The images inside tiny.ico (what windres turns into RT_ICON resources 1 and 2).
std::string IcoImage(int index) {
  std::string ico = ReadAll(SourceFile("tiny.ico"));
  DWORD size = 0, offset = 0;
  // An .ico file has a 6-byte header followed by 16-byte entries, with the image's size at offset
  // 8 of an entry and its position in the file at 12. For index 1 these lie at 30 and 34.
  memcpy(&size, ico.data() + 6 + 16 * index + 8, 4);
  memcpy(&offset, ico.data() + 6 + 16 * index + 12, 4);
  return ico.substr(offset, size);
}

// A parsed tree must only point inside the bytes it was parsed from.
void ExpectInside(const platform::ResourceTree& tree, const BYTE* p, size_t n) {
  for (const auto& leaf : tree.leaves) {
    ASSERT_GE(leaf.data, p);
    // Has to come before the next check: with a leaf larger than n, the unsigned n - leaf.size
    // would wrap to a huge number and let any offset pass.
    ASSERT_LE(leaf.size, n);
    ASSERT_LE(static_cast<size_t>(leaf.data - p), n - leaf.size);
    // A leaf refers to its type and name by index, and the name index counts within that type's
    // own list, so the type must be checked first.
    ASSERT_LT(leaf.type, tree.types.size());
    ASSERT_LT(leaf.name, tree.types[leaf.type].names.size());
  }
}

// Installs the two libraries built from one script and loads both, so that a test can run the same
// checks on each through Both(). The machine is declared ahead of the paths and handles because
// the libraries are installed into it.
class ResourceLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    pePath = InstallDriverFile(m, "KTESTRES.DLL");
    elfPath = InstallDriverFile(m, "KTESTDATA.DLL");
    pe = LoadLibraryW(pePath.c_str());
    elf = LoadLibraryW(elfPath.c_str());
    ASSERT_NE(pe, nullptr);
    ASSERT_NE(elf, nullptr) << platform::LastLoaderMessage();
  }
  // Runs also when SetUp stopped at a failed assertion, so either handle may still be null. The
  // resource language belongs to the thread, which the next test shares, and is therefore set back
  // to 0.
  void TearDown() override {
    platform::SetThreadResourceLanguage(0);
    if (pe) FreeLibrary(pe);
    if (elf) FreeLibrary(elf);
  }
  std::vector<HMODULE> Both() const { return {pe, elf}; }

  TestMachine m;
  std::u16string pePath, elfPath;
  HMODULE pe = nullptr;
  HMODULE elf = nullptr;
};

}  // namespace

TEST_F(ResourceLibraries, EnumerationFollowsTheDirectoryOrder) {
  for (HMODULE h : Both()) {
    SCOPED_TRACE(h == pe ? "PE" : "ELF");
    // Named types come first, in alphabetical order, then the numbered ones by rising number, as a
    // PE resource directory sorts its entries. The same order holds for the names within a type.
    EXPECT_EQ(Types(h), (std::vector<std::string>{"ALPHA", "MYDATA", "#2", "#3", "#5", "#6", "#14", "#16", "#263"}));
    // These are string bundles, not string ids. A bundle holds 16 strings, and string id n lies in
    // bundle n / 16 + 1, so bundle 128 covers the ids 2032 to 2047.
    EXPECT_EQ(Names(h, RT_STRING), (std::vector<std::string>{"#1", "#2", "#128"}));
    EXPECT_EQ(Names(h, MAKEINTRESOURCEW(TYPE_TONE)), (std::vector<std::string>{"TONE", "#1", "#2"}));
    EXPECT_EQ(Names(h, u"mydata"), (std::vector<std::string>{"NAMED1", "#5"}));
    EXPECT_EQ(Languages(h, RT_STRING, MAKEINTRESOURCEW(1)), (std::vector<WORD>{0x0007, 0x0409, 0x0411}));
    EXPECT_EQ(Languages(h, RT_STRING, MAKEINTRESOURCEW(2)), (std::vector<WORD>{0x0000, 0x0409, 0x0411}));

    // A callback that returns FALSE stops the walk.
    int calls = 0;
    // The callback answers TRUE on the first call, as 1 is below 2, and FALSE on the second. The
    // walk must then end at once and report that the callback ended it, not that something was
    // missing.
    EXPECT_FALSE(EnumResourceTypesW(
        h, [](HMODULE, LPWSTR, LONG_PTR p) -> BOOL { return ++*reinterpret_cast<int*>(p) < 2; },
        reinterpret_cast<LONG_PTR>(&calls)));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_ENUM_USER_STOP));
    auto never = [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR) -> BOOL { return TRUE; };
    EXPECT_FALSE(EnumResourceNamesW(h, MAKEINTRESOURCEW(999), never, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    auto neverLang = [](HMODULE, LPCWSTR, LPCWSTR, WORD, LONG_PTR) -> BOOL { return TRUE; };
    EXPECT_FALSE(EnumResourceLanguagesW(h, RT_STRING, MAKEINTRESOURCEW(99), neverLang, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  }
}

// The PE directory and the embedded .res records are two encodings of one script: every resource
// in every language must come out the same.
TEST_F(ResourceLibraries, PeAndEmbeddedCopiesHoldTheSameBytes) {
  // Carries the second module and the counter through three nested enumerations. The inner lambdas
  // capture nothing, so the same pointer is handed down as p, p2 and p3.
  struct Walk {
    HMODULE pe, elf;
    int compared = 0;
  } walk{pe, elf};
  ASSERT_TRUE(EnumResourceTypesW(
      pe, [](HMODULE h, LPWSTR type, LONG_PTR p) -> BOOL {
        return EnumResourceNamesW(
            h, type, [](HMODULE h2, LPCWSTR type2, LPWSTR name, LONG_PTR p2) -> BOOL {
              return EnumResourceLanguagesW(
                  h2, type2, name, [](HMODULE h3, LPCWSTR t, LPCWSTR n, WORD lang, LONG_PTR p3) -> BOOL {
                    auto* w = reinterpret_cast<Walk*>(p3);
                    // Passes the exact language on, so each translation is compared with its
                    // counterpart and not with a fallback. A resource missing from the ELF library
                    // shows up as "<missing>" against real bytes.
                    EXPECT_EQ(Bytes(h3, t, n, lang), Bytes(w->elf, t, n, lang)) << KeyText(t) << "/" << KeyText(n);
                    ++w->compared;
                    return TRUE;
                  },
                  p2);
            },
            p);
      },
      reinterpret_cast<LONG_PTR>(&walk)));
  // Guards against a walk that compares nothing and so passes. The parser tests below expect the
  // same 20 leaves from the .res file and from the PE file.
  EXPECT_EQ(walk.compared, 20);
}

TEST_F(ResourceLibraries, RawDataComesBackByteExact) {
  const std::string bmp = ReadAll(SourceFile("tiny.bmp"));
  // The literal is split before "AB" because A and B are hex digits and would otherwise join the
  // escape \x06. Explicit lengths keep the NUL bytes. A bitmap resource lacks the 14-byte file
  // header of a .bmp, hence substr(14). The rows also find names in another case and a numeric
  // type spelled as "#263".
  struct Case { LPCWSTR type; LPCWSTR name; std::string bytes; } cases[] = {
    {MAKEINTRESOURCEW(TYPE_TONE), MAKEINTRESOURCEW(TONE_FIRST), std::string("\x01\x02\x03\x04\x05\x06" "AB", 8)},
    {MAKEINTRESOURCEW(TYPE_TONE), MAKEINTRESOURCEW(TONE_SECOND), std::string("\xEE\xFF", 2)},
    {u"#263", u"#2", std::string("\xEE\xFF", 2)},
    {MAKEINTRESOURCEW(TYPE_TONE), u"tone", std::string("\x07\0\0\0", 4)},
    {u"MYDATA", u"NAMED1", "xyz"},
    {u"MyData", u"named1", "xyz"},
    {u"MYDATA", MAKEINTRESOURCEW(5), std::string("\x09\0\0\0", 4)},
    {u"ALPHA", u"ENTRY", "AB"},
    {RT_BITMAP, MAKEINTRESOURCEW(IDB_TINY), bmp.substr(14)},
    {RT_ICON, MAKEINTRESOURCEW(1), IcoImage(0)},
    {RT_ICON, MAKEINTRESOURCEW(2), IcoImage(1)},
  };
  for (HMODULE h : Both()) {
    for (const auto& c : cases) {
      EXPECT_EQ(Bytes(h, c.type, c.name), c.bytes) << KeyText(c.type) << "/" << KeyText(c.name);
      // The two calls take type and name in opposite order. For one resource they must return the
      // same handle, not merely equal contents.
      EXPECT_EQ(FindResourceW(h, c.name, c.type), FindResourceExW(h, c.type, c.name, 0));
    }
    const std::string group = Bytes(h, RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_TINY));
    // A 6-byte header and two entries of 14 bytes, 34 in all. Each entry ends in the id of its
    // RT_ICON image at offset 12, that is at 18 and 32 from the start of the group.
    ASSERT_EQ(group.size(), 6u + 2 * 14);
    EXPECT_EQ(group.substr(0, 6), std::string("\0\0\1\0\2\0", 6));
    EXPECT_EQ(group.substr(6 + 12, 2), std::string("\1\0", 2));  // image ids 1 and 2
    EXPECT_EQ(group.substr(6 + 14 + 12, 2), std::string("\2\0", 2));
  }
  // The type is looked up before the name, so an unknown type decides the error even where the
  // name is unknown too. "#abc" is not a number, and 70000 does not fit the 16 bits of an id; both
  // simply count as not found.
  struct Missing { LPCWSTR type; LPCWSTR name; DWORD error; } missing[] = {
    {MAKEINTRESOURCEW(TYPE_TONE), MAKEINTRESOURCEW(3), ERROR_RESOURCE_NAME_NOT_FOUND},
    {MAKEINTRESOURCEW(999), MAKEINTRESOURCEW(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
    {u"NOTYPE", u"NAMED1", ERROR_RESOURCE_TYPE_NOT_FOUND},
    {u"#abc", MAKEINTRESOURCEW(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
    {u"#263", u"#70000", ERROR_RESOURCE_NAME_NOT_FOUND},
    {nullptr, MAKEINTRESOURCEW(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const auto& c : missing) {
    // Cleared so that an error left over from the row before cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(pe, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error) << (c.type ? KeyText(c.type) : "NULL");
  }
  // The process itself carries no resources here.
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

TEST_F(ResourceLibraries, ResourceHandlesBelongToTheirModule) {
  HRSRC r = FindResourceW(pe, MAKEINTRESOURCEW(TONE_FIRST), MAKEINTRESOURCEW(TYPE_TONE));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(pe, r), 8u);
  EXPECT_EQ(SizeofResource(nullptr, r), 8u) << "a NULL module finds the owner, as Windows code expects";
  // A handle passed with the wrong module is refused, even though that module holds a copy of the
  // same resource.
  EXPECT_EQ(SizeofResource(elf, r), 0u);
  EXPECT_EQ(LoadResource(elf, r), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The second entry is one byte past a real handle, so a check that only asks whether the address
  // lies near valid handles would accept it. None of the three may be followed as a pointer.
  HRSRC bogus[] = {reinterpret_cast<HRSRC>(0x1234), reinterpret_cast<HRSRC>(reinterpret_cast<BYTE*>(r) + 1), nullptr};
  for (HRSRC b : bogus) {
    EXPECT_EQ(SizeofResource(nullptr, b), 0u);
    EXPECT_EQ(LoadResource(pe, b), nullptr);
  }
  // FreeResource returns FALSE for success.
  EXPECT_FALSE(FreeResource(LoadResource(pe, r)));
}

TEST_F(ResourceLibraries, StringLanguagesFallBackAsWindowsDoes) {
  // A language is matched exactly first, then by its primary language, the low ten bits: 0x0807
  // gives 0x0007, neutral German. After that comes the neutral language and at last the first one
  // stored. The choice is made for a whole bundle, so a string missing from the chosen bundle is
  // not sought in another language. With exact set, only the first step applies.
  struct Case { UINT id; LANGID lang; bool exact; const char16_t* text; } cases[] = {
    {IDS_ONE, 0x0409, false, u"One"},
    {IDS_ONE, 0x0411, false, u"Ichi"},
    {IDS_ONE, 0x0407, false, u"Eins"},               // German (Germany) -> German (neutral)
    {IDS_ONE, 0x0807, false, u"Eins"},
    {IDS_ONE, 0x040C, false, u"Eins"},               // no French, no neutral: the first stored
    {IDS_SIXTEEN, 0x040C, false, u"Sixteen (neutral)"},
    {IDS_SIXTEEN, 0x0407, false, u"Sixteen (neutral)"},
    {IDS_SIXTEEN, 0x0411, false, u"Juroku"},
    {IDS_THREE, 0x0411, false, u""},                 // the Japanese bundle is chosen; it lacks 3
    {IDS_ONE, 0x0407, true, u""},
    {IDS_ONE, 0x0007, true, u"Eins"},
  };
  for (HMODULE h : Both()) {
    for (const auto& c : cases) {
      WCHAR buf[64] = u"";
      int n = platform::LoadStringForLanguage(h, c.id, c.lang, buf, 64, c.exact);
      EXPECT_EQ(std::u16string(buf, static_cast<size_t>(n)), c.text) << c.id << " in " << std::hex << c.lang;
    }
  }
  // LoadStringW follows the thread's language, then the user's, before the first stored.
  struct Thread { LANGID lang; UINT id; const char16_t* text; } thread[] = {
    {0, IDS_ONE, u"One"},
    {0x0411, IDS_ONE, u"Ichi"},
    {0x0407, IDS_ONE, u"Eins"},
    {0x040C, IDS_ONE, u"One"},
    {0x040C, IDS_SIXTEEN, u"Sixteen (neutral)"},
  };
  for (const auto& t : thread) {
    // Language 0 means that the thread has no preference. French shows the difference from the
    // table above: no French or neutral copy of IDS_ONE exists, but here the user's language is
    // tried next and gives "One", where the call with an explicit language fell through to "Eins".
    platform::SetThreadResourceLanguage(t.lang);
    EXPECT_EQ(LoadString16(pe, t.id), t.text) << std::hex << t.lang;
  }
  platform::SetThreadResourceLanguage(0);
  // The driver switches languages with SetThreadLocale around a lookup.
  ASSERT_TRUE(SetThreadLocale(MAKELCID(0x0411, SORT_DEFAULT)));
  // The text can only come out Japanese if SetThreadLocale also moved the thread's resource
  // language, as that was set back to 0 just before.
  EXPECT_EQ(LoadString16(pe, IDS_ONE), u"Ichi");
  ASSERT_TRUE(SetThreadLocale(MAKELCID(0x0409, SORT_DEFAULT)));
  EXPECT_EQ(LoadString16(pe, IDS_ONE), u"One");
}

TEST_F(ResourceLibraries, LoadStringBufferRules) {
  const std::u16string longText = u"Seventeen is a longer string";
  // nBufferMax 0: a read-only pointer to the text inside the module and its length.
  const WCHAR* p = nullptr;
  // For size 0 the third argument is really the address of a pointer, passed as a buffer. The text
  // in the module has no terminator, so the returned length, 28, is needed to read it.
  ASSERT_EQ(LoadStringW(pe, IDS_LONG, reinterpret_cast<LPWSTR>(&p), 0), 28);
  EXPECT_EQ(std::u16string(p, 28), longText);
  EXPECT_EQ(platform::ModuleFromAddress(p), pe);

  // The size includes the terminator, so at most size - 1 characters are copied. All 28 characters
  // need a buffer of 29; a buffer of 28 cuts the last one, and a buffer of 1 holds the NUL alone.
  struct Cut { int size; int result; } cuts[] = {{1, 0}, {2, 1}, {10, 9}, {28, 27}, {29, 28}, {100, 28}};
  for (const auto& c : cuts) {
    // Four characters beyond the size passed to the call, filled with '#', so that a terminator
    // written one place too far is noticed.
    std::vector<WCHAR> buf(static_cast<size_t>(c.size) + 4, u'#');
    EXPECT_EQ(LoadStringW(pe, IDS_LONG, buf.data(), c.size), c.result) << c.size;
    EXPECT_EQ(std::u16string(buf.data()), longText.substr(0, static_cast<size_t>(c.result))) << c.size;
    EXPECT_EQ(buf[static_cast<size_t>(c.size)], u'#') << "written past the buffer at size " << c.size;
  }
  // A missing bundle, an empty or undefined string: 0, and an empty text in the buffer, which
  // Windows writes before it looks (the ANSI call does the same).
  for (UINT id : {UINT{IDS_EMPTY}, UINT{IDS_UNDEFINED}, UINT{IDS_NO_BUNDLE}, UINT{0xFFFF}}) {
    WCHAR buf[16] = u"untouched";
    EXPECT_EQ(LoadStringW(pe, id, buf, 16), 0) << id;
    EXPECT_EQ(buf[0], 0) << id;
    EXPECT_EQ(std::u16string(buf + 1), u"ntouched") << id << ": only the first character is written";
    char narrowBuf[16] = "untouched";
    EXPECT_EQ(LoadStringA(pe, id, narrowBuf, 16), 0) << id;
    EXPECT_EQ(narrowBuf[0], 0) << id;
    // nBufferMax 0 asks for a pointer: nothing is written where none was found.
    const WCHAR* q = u"kept";
    // Here the "buffer" is the address of q, so the empty text written in the ordinary case would
    // overwrite part of the pointer. It has to stay as it was.
    EXPECT_EQ(LoadStringW(pe, id, reinterpret_cast<LPWSTR>(&q), 0), 0);
    EXPECT_EQ(std::u16string(q), u"kept");
  }
  EXPECT_EQ(LoadString16(pe, IDS_UNICODE), u"Grüße – 日本語 ✓");
  EXPECT_EQ(LoadString16(elf, IDS_FIFTEEN), u"Fifteen");
  WCHAR buf[8] = u"same";
  EXPECT_EQ(LoadStringW(nullptr, IDS_ONE, buf, 8), 0) << "the process has no string table";
  EXPECT_EQ(buf[0], 0);
  // A missing buffer or a negative size gives 0 and must not be written to.
  EXPECT_EQ(LoadStringW(pe, IDS_ONE, nullptr, 8), 0);
  EXPECT_EQ(LoadStringW(pe, IDS_ONE, buf, -1), 0);

  char narrow[8];
  EXPECT_EQ(LoadStringA(pe, IDS_ONE, narrow, 8), 3);
  EXPECT_STREQ(narrow, "One");
  // Room for four bytes: three characters and the NUL.
  EXPECT_EQ(LoadStringA(pe, IDS_LONG, narrow, 4), 3);
  EXPECT_STREQ(narrow, "Sev");
}

TEST_F(ResourceLibraries, DialogTemplatesParseIntoTheirFields) {
  for (HMODULE h : Both()) {
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(platform::FindDialogTemplate(h, MAKEINTRESOURCEW(IDD_EXTENDED), 0, &data, &size));
    EXPECT_EQ(platform::ResourceBytesAvailable(data), size);
    // The number counts from any address inside a resource up to its end, so 10 bytes further in,
    // 10 fewer remain. An address that lies in no resource gives 0, as the local variable at the
    // end of this test shows.
    EXPECT_EQ(platform::ResourceBytesAvailable(data + 10), size - 10);
    platform::DialogTemplate d;
    ASSERT_TRUE(platform::ParseDialogTemplate(data, size, &d));
    EXPECT_TRUE(d.extended);
    EXPECT_EQ(d.style, 0x80C800C0u);
    EXPECT_EQ(d.exStyle, 1u);
    EXPECT_EQ(d.helpId, 0u);
    EXPECT_EQ((std::vector<int>{d.x, d.y, d.cx, d.cy}), (std::vector<int>{10, 20, 200, 100}));
    EXPECT_TRUE(d.menu.empty());
    EXPECT_TRUE(d.windowClass.empty());
    EXPECT_EQ(d.title, u"Extended – Ü");
    EXPECT_TRUE(d.hasFont);
    EXPECT_EQ(d.pointSize, 9);
    EXPECT_EQ(d.weight, 700);
    EXPECT_EQ(d.italic, 1);
    EXPECT_EQ(d.charset, 0x80);
    EXPECT_EQ(d.typeface, u"MS Shell Dlg");
    // A class is given either as a number or as a name, and classOrdinal 0 marks the rows with a
    // name. The predefined numbers here are 0x80 for a button, 0x81 for an edit field and 0x82 for
    // static text. The item that spells out BUTTON keeps its name and is not turned into 0x80.
    struct Item {
      DWORD id, style, exStyle, helpId;
      int x, y, cx, cy;
      WORD classOrdinal;
      const char16_t* className;
      const char16_t* title;
      std::string data;
    } items[] = {
      {1, 0x50010001, 0, 0, 140, 80, 50, 14, 0x80, u"", u"OK", ""},
      {101, 0x50020000, 0, 0, 7, 7, 40, 8, 0x82, u"", u"Label:", ""},
      {102, 0x50810080, 0, 0, 50, 7, 100, 12, 0x81, u"", u"", ""},
      {104, 0x50010000, 0x200, 0x1234, 7, 50, 100, 15, 0, u"MSCTLS_TRACKBAR32", u"", ""},
      {105, 0x50010003, 0, 0, 7, 70, 80, 10, 0, u"BUTTON", u"Data", std::string("\1\0\2\0\3\0", 6)},
    };
    ASSERT_EQ(d.items.size(), std::size(items));
    for (size_t i = 0; i < d.items.size(); ++i) {
      const auto& got = d.items[i];
      const auto& want = items[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(got.id, want.id);
      EXPECT_EQ(got.style, want.style);
      EXPECT_EQ(got.exStyle, want.exStyle);
      EXPECT_EQ(got.helpId, want.helpId);
      EXPECT_EQ((std::vector<int>{got.x, got.y, got.cx, got.cy}), (std::vector<int>{want.x, want.y, want.cx, want.cy}));
      EXPECT_EQ(got.windowClass.isOrdinal, want.classOrdinal != 0);
      EXPECT_EQ(got.windowClass.ordinal, want.classOrdinal);
      EXPECT_EQ(got.windowClass.text, want.className);
      EXPECT_FALSE(got.title.isOrdinal);
      EXPECT_EQ(got.title.text, want.title);
      // Only the item's own data, without the length word that precedes it in the template.
      EXPECT_EQ(std::string(got.creationData.begin(), got.creationData.end()), want.data);
    }

    ASSERT_TRUE(platform::FindDialogTemplate(h, MAKEINTRESOURCEW(IDD_OLD), 0, &data, &size));
    // Parses into the same d that held the extended template, so fields left over from it would
    // show: seen below are the item count, the title, the font and the extended flag.
    ASSERT_TRUE(platform::ParseDialogTemplate(data, size, &d));
    EXPECT_FALSE(d.extended);
    EXPECT_EQ(d.style, 0x80C80040u);
    EXPECT_EQ((std::vector<int>{d.x, d.y, d.cx, d.cy}), (std::vector<int>{0, 0, 50, 40}));
    EXPECT_EQ(d.title, u"Old");
    EXPECT_EQ(d.pointSize, 8);
    // The old template format has no weight field, so the 700 of the template parsed before must
    // have been replaced by 0.
    EXPECT_EQ(d.weight, 0);
    EXPECT_EQ(d.typeface, u"MS Sans Serif");
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[0].id, 2u);
    EXPECT_EQ(d.items[0].style, 0x50010000u);
    EXPECT_EQ(d.items[0].windowClass.ordinal, 0x80);
    EXPECT_EQ(d.items[0].title.text, u"Go");
    EXPECT_EQ(d.items[1].id, 106u);
    EXPECT_EQ(d.items[1].windowClass.text, u"BUTTON");
  }
  const BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_FALSE(platform::FindDialogTemplate(pe, MAKEINTRESOURCEW(999), 0, &data, &size));
  int local = 0;
  EXPECT_EQ(platform::ResourceBytesAvailable(&local), 0u);
}

// A template cut anywhere, or claiming more items than it holds, is refused without reading past
// its end (each cut copy lives in a buffer of exactly its size, for AddressSanitizer).
TEST_F(ResourceLibraries, CutDialogTemplatesAreRefused) {
  for (WORD id : {WORD{IDD_EXTENDED}, WORD{IDD_OLD}}) {
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(platform::FindDialogTemplate(pe, MAKEINTRESOURCEW(id), 0, &data, &size));
    // Covers every length from 0 to size - 1. That each one is refused also means the resource's
    // size holds no spare bytes after the last item.
    for (DWORD n = 0; n < size; ++n) {
      // The one byte for length 0 only provides an address; the parser is still told that there is
      // nothing to read.
      std::unique_ptr<BYTE[]> copy(new BYTE[n ? n : 1]);
      memcpy(copy.get(), data, n);
      platform::DialogTemplate d;
      EXPECT_FALSE(platform::ParseDialogTemplate(copy.get(), n, &d)) << id << " cut to " << n;
    }
    std::vector<BYTE> many(data, data + size);
    // The item count follows the fixed fields: version, signature, help id, extended style and
    // style take 16 bytes in an extended template, style and extended style take 8 in an old one.
    // It is raised to 65535, so the parser must run out of data and not trust the count.
    const size_t countAt = id == IDD_EXTENDED ? 16 : 8;
    many[countAt] = 0xFF;
    many[countAt + 1] = 0xFF;
    platform::DialogTemplate d;
    EXPECT_FALSE(platform::ParseDialogTemplate(many.data(), many.size(), &d));
  }
}

TEST_F(ResourceLibraries, BitmapsAreCopiedOutAsPackedDibs) {
  const std::string bmp = ReadAll(SourceFile("tiny.bmp"));
  HMODULE data = LoadLibraryExW(pePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  HBITMAP b = LoadBitmapW(data, MAKEINTRESOURCEW(IDB_TINY));
  ASSERT_NE(b, nullptr);
  // This frees a second handle on the file, opened as data only; the fixture's pe stays loaded.
  // Checking the pixels after the release shows that the bitmap has its own copy.
  ASSERT_TRUE(FreeLibrary(data));  // the bitmap outlives the library, as a GDI bitmap does
  const platform::ResourceBitmap* r = platform::ResourceBitmapFromHandle(b);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width, 3);
  EXPECT_EQ(r->height, 2);
  EXPECT_EQ(r->bitCount, 8);
  EXPECT_EQ(r->colorCount, 4u);
  // The pixels follow the 40-byte header and four colours of 4 bytes each, at offset 56. Rows are
  // padded to 4 bytes, so 3 pixels of one byte take 4, and two rows take 8.
  EXPECT_EQ(r->bitsOffset, 40u + 16);
  EXPECT_EQ(r->bitsSize, 8u);
  EXPECT_EQ(std::string(r->dib.begin(), r->dib.end()), bmp.substr(14));
  EXPECT_TRUE(platform::DeleteResourceBitmap(b));
  // A handle is valid for one delete only; the second finds nothing to remove.
  EXPECT_FALSE(platform::DeleteResourceBitmap(b));
  EXPECT_EQ(platform::ResourceBitmapFromHandle(b), nullptr);

  HANDLE viaImage = LoadImageW(elf, MAKEINTRESOURCEW(IDB_TINY), IMAGE_BITMAP, 0, 0, 0);
  ASSERT_NE(platform::ResourceBitmapFromHandle(static_cast<HBITMAP>(viaImage)), nullptr);
  EXPECT_TRUE(platform::DeleteResourceBitmap(static_cast<HBITMAP>(viaImage)));
  EXPECT_EQ(LoadBitmapW(pe, MAKEINTRESOURCEW(999)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));

  // From a file: the same DIB; damaged files are refused.
  TestMachine::WriteFile(m.host("Windows/tiny.bmp"), bmp);
  // The path is one of the test machine's, where C:\Windows\tiny.bmp is the host file written just
  // above. No module is involved, as LR_LOADFROMFILE turns the name into a file name.
  HANDLE fromFile = LoadImageW(nullptr, u"C:\\Windows\\tiny.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  ASSERT_NE(fromFile, nullptr);
  r = platform::ResourceBitmapFromHandle(static_cast<HBITMAP>(fromFile));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(r->dib.begin(), r->dib.end()), bmp.substr(14));
  platform::DeleteResourceBitmap(static_cast<HBITMAP>(fromFile));
  // Overwrites bytes in place and keeps the file's length, so each patched case fails for its one
  // changed field and not for a shifted layout.
  auto patched = [&](size_t at, std::string bytes) {
    std::string s = bmp;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // Offsets of the form 14 + n lie in the info header behind the 14-byte file header: width at 4,
  // height at 8, bits per pixel at 14, colours used at 32. The colour count 0x012C is 300, more
  // than the 256 that 8 bits can index. Offset 10 holds where the pixels start.
  struct Bad { const char* what; std::string bytes; } bad[] = {
    {"bits cut short", bmp.substr(0, bmp.size() - 3)},
    {"header cut short", bmp.substr(0, 30)},
    {"not BM", patched(0, "XX")},
    {"bit count 7", patched(14 + 14, std::string("\7\0", 2))},
    {"zero width", patched(14 + 4, std::string("\0\0\0\0", 4))},
    {"huge height", patched(14 + 8, std::string("\xff\xff\xff\x7f", 4))},
    {"more colours than 8 bits hold", patched(14 + 32, std::string("\x2c\x01\0\0", 4))},
    {"bits offset past the end", patched(10, std::string("\xff\xff\0\0", 4))},
  };
  for (const auto& c : bad) {
    TestMachine::WriteFile(m.host("Windows/bad.bmp"), c.bytes);
    EXPECT_EQ(LoadImageW(nullptr, u"C:\\Windows\\bad.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr) << c.what;
  }
}

TEST_F(ResourceLibraries, IconsPickTheNearestImage) {
  HICON icon = LoadIconW(pe, MAKEINTRESOURCEW(IDI_TINY));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconW(pe, MAKEINTRESOURCEW(IDI_TINY)), icon) << "LoadIconW hands out one shared handle";
  const platform::ResourceIcon* r = platform::ResourceIconFromHandle(icon);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->cursor);
  // The icon comes in two sizes, 8 and 16 pixels wide, and neither is 32. The nearer one, 16, is
  // image 1 of the file.
  EXPECT_EQ(r->width, 16);  // nearest to the 32 x 32 of LoadIconW
  EXPECT_EQ(std::string(r->image.begin(), r->image.end()), IcoImage(1));
  EXPECT_EQ(std::string(r->group.begin(), r->group.end()), Bytes(pe, RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_TINY)));

  HANDLE small = LoadImageW(elf, MAKEINTRESOURCEW(IDI_TINY), IMAGE_ICON, 8, 8, 0);
  r = platform::ResourceIconFromHandle(small);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width, 8);
  EXPECT_EQ(std::string(r->image.begin(), r->image.end()), IcoImage(0));
  // An icon loaded without LR_SHARED belongs to the caller, and destroying it makes its handle
  // unknown. Compare the shared system icon below, for which the same call succeeds and changes
  // nothing.
  EXPECT_TRUE(platform::DestroyResourceIcon(small));
  EXPECT_EQ(platform::ResourceIconFromHandle(small), nullptr);
  HANDLE natural = LoadImageW(pe, MAKEINTRESOURCEW(IDI_TINY), IMAGE_ICON, 0, 0, 0);
  ASSERT_NE(platform::ResourceIconFromHandle(natural), nullptr);
  EXPECT_EQ(platform::ResourceIconFromHandle(natural)->width, 8) << "no size asked: the first image";
  platform::DestroyResourceIcon(natural);

  // Built-in system icons and cursors.
  HICON app = LoadIconW(nullptr, IDI_APPLICATION);
  ASSERT_NE(app, nullptr);
  // 32512 is the number behind IDI_APPLICATION. A null module selects the built-in icons, and a
  // number that is not among them, such as 5, gives null.
  EXPECT_EQ(platform::ResourceIconFromHandle(app)->systemId, 32512);
  EXPECT_NE(LoadIconW(nullptr, IDI_WARNING), app);
  EXPECT_TRUE(platform::DestroyResourceIcon(app));
  EXPECT_NE(platform::ResourceIconFromHandle(app), nullptr) << "shared icons are never destroyed";
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_TRUE(platform::ResourceIconFromHandle(arrow)->cursor);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(5)), nullptr);
  EXPECT_EQ(LoadCursorW(pe, MAKEINTRESOURCEW(IDI_TINY)), nullptr) << "an icon group is not a cursor group";
}

TEST_F(ResourceLibraries, VersionInformation) {
  // Starts at a value other than 0, so that the check below proves the call cleared it.
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeW(pePath.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  ASSERT_EQ(size, SizeofResource(pe, FindResourceW(pe, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION)));
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(pePath.c_str(), 0, size, block.data()));

  void* p = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &p, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00050006u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00070008u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, static_cast<DWORD>(VS_FF_PRERELEASE));
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &p, &len));
  ASSERT_EQ(len, 4u);
  // The pair names a language and a code page. Code page 1200 is 0x04B0, which together with
  // 0x0409 spells the string table's name, 040904B0, used in the paths below.
  WORD translation[2];
  memcpy(translation, p, 4);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 1200);

  // The paths show that case does not matter and that the leading backslash may be left out.
  struct Text { const char16_t* path; const char16_t* value; } texts[] = {
    {u"\\StringFileInfo\\040904B0\\FileVersion", u"1.2.3.4"},
    {u"\\stringfileinfo\\040904b0\\companyname", u"Test Maker"},
    {u"StringFileInfo\\040904B0\\ProductName", u"Test – Ü"},
  };
  for (const auto& t : texts) {
    ASSERT_TRUE(VerQueryValueW(block.data(), t.path, &p, &len)) << Utf8(t.path);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(p)), t.value);
    EXPECT_EQ(len, std::u16string_view(t.value).size() + 1) << "text lengths count the NUL";
  }
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\Missing", &p, &len));
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\041104B0\\FileVersion", &p, &len));

  // A short buffer gets a cut copy that VerQueryValueW reads only within that buffer.
  for (DWORD cut : {DWORD{60}, size / 2, size - 2}) {
    // Allocated at exactly the cut size, so that a memory checker sees any read beyond it. The
    // results of the three queries are left unchecked, since what can still be found depends on
    // the cut; the point is that they stay inside.
    std::unique_ptr<BYTE[]> small(new BYTE[cut]);
    ASSERT_TRUE(GetFileVersionInfoW(pePath.c_str(), 0, cut, small.get()));
    VerQueryValueW(small.get(), u"\\", &p, &len);
    VerQueryValueW(small.get(), u"\\StringFileInfo\\040904B0\\ProductName", &p, &len);
    VerQueryValueW(small.get(), u"\\VarFileInfo\\Translation", &p, &len);
  }
  std::unique_ptr<BYTE[]> sixty(new BYTE[60]);
  ASSERT_TRUE(GetFileVersionInfoW(pePath.c_str(), 0, 60, sixty.get()));
  // The block's three header words and its key VS_VERSION_INFO with the NUL take 38 bytes, padded
  // to 40. The fixed part needs another 52, so it ends at 92.
  EXPECT_FALSE(VerQueryValueW(sixty.get(), u"\\", &p, &len)) << "the fixed part does not fit in 60 bytes";

  // A code library's version information is read without running it.
  const std::u16string code = InstallDriverFile(m, "KTESTCODE.DLL");
  const DWORD codeSize = GetFileVersionInfoSizeW(code.c_str(), nullptr);
  ASSERT_GT(codeSize, 0u);
  std::vector<BYTE> codeBlock(codeSize);
  ASSERT_TRUE(GetFileVersionInfoW(code.c_str(), 0, codeSize, codeBlock.data()));
  ASSERT_TRUE(VerQueryValueW(codeBlock.data(), u"\\VarFileInfo\\Translation", &p, &len));
  memcpy(translation, p, 4);
  EXPECT_EQ(translation[0], 0x0411);
  EXPECT_EQ(translation[1], 932);
  // The table's name is written out and not derived from the Translation pair: 932 is 0x03A4,
  // while this library's table is called 041104B0.
  ASSERT_TRUE(VerQueryValueW(codeBlock.data(), u"\\StringFileInfo\\041104B0\\FileVersion", &p, &len));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(p)), u"9.8.7.6");
  // With RTLD_NOLOAD, dlopen only returns a handle to a library that is already loaded. Null
  // therefore proves that reading the version did not load the library, which would have run its
  // start-up code. A handle found after all holds a reference, which is given back.
  void* mapped = dlopen(m.host(std::string(kDriverFolderHost) + "/KTESTCODE.DLL").c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(mapped, nullptr);
  if (mapped) dlclose(mapped);

  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Windows\\NOFILE.DLL", nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  WCHAR name[40];
  EXPECT_EQ(VerLanguageNameW(0x0409, name, 40), 23u);
  EXPECT_EQ(std::u16string(name), u"English (United States)");
  // On success the call returns the length without the terminator, 23. When the buffer is too
  // small it returns the size needed with it, 24, and stores what fits: four characters and a NUL.
  EXPECT_EQ(VerLanguageNameW(0x0409, name, 5), 24u);
  EXPECT_EQ(std::u16string(name), u"Engl");
}

// ---- the parsers on damaged input ----

TEST(ResourceParsers, ResRecordsCutOrDamagedAreRefusedOrStayInBounds) {
  const std::string res = ReadAll(KTEST_FIXTURE_RES);
  ASSERT_GT(res.size(), 1000u);
  platform::ResourceTree tree;
  ASSERT_TRUE(platform::ParseResFile(reinterpret_cast<const BYTE*>(res.data()), res.size(), &tree));
  EXPECT_EQ(tree.leaves.size(), 20u);

  for (size_t n = 0; n < res.size(); ++n) {
    std::unique_ptr<BYTE[]> cut(new BYTE[n ? n : 1]);
    memcpy(cut.get(), res.data(), n);
    // A cut that falls between two records can still be a valid file, so success is allowed,
    // provided each leaf stays within the n bytes. The check must run while cut is alive, because
    // the tree points into that buffer and does not own a copy.
    if (platform::ParseResFile(cut.get(), n, &tree)) ExpectInside(tree, cut.get(), n);
  }
  // A fixed seed repeats the same damage on every run, so a failure can be reproduced. Each round
  // overwrites between one and six bytes.
  std::mt19937 rng(20240601);
  for (int i = 0; i < 3000; ++i) {
    std::vector<BYTE> bytes(res.begin(), res.end());
    int flips = 1 + static_cast<int>(rng() % 6);
    for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] = static_cast<BYTE>(rng());
    if (platform::ParseResFile(bytes.data(), bytes.size(), &tree)) ExpectInside(tree, bytes.data(), bytes.size());
  }

  // Hand-made single records: DataSize, HeaderSize, type 10, name 1, the rest of the header, data.
  auto record = [](DWORD dataSize, DWORD headerSize, std::string data) {
    // The smallest header is 32 bytes: two sizes, type and name as 4-byte numeric ids, and 16 more
    // bytes, left zero here. 0xFFFF marks a type or name as a number, so the eight bytes at offset
    // 8 read as type 10, name 1.
    std::string r(32, '\0');
    memcpy(&r[0], &dataSize, 4);
    memcpy(&r[4], &headerSize, 4);
    r.replace(8, 8, std::string("\xff\xff\x0a\x00\xff\xff\x01\x00", 8));
    return r + data;
  };
  // The sizes near 4 GB test the arithmetic: added in 32 bits, 32 + 0xFFFFFFF0 wraps to 16 and
  // would seem to fit. The last row is written by hand with a header size of 18 that ends right
  // after "ABC", so the search for the NUL must stop at the header's end. Zero bytes after a
  // record pass as padding, other bytes do not.
  struct Case { const char* what; std::string bytes; bool ok; } cases[] = {
    {"a sound record", record(4, 32, "abcd"), true},
    {"zero padding after it", record(4, 32, "abcd") + std::string(3, '\0'), true},
    {"garbage after it", record(4, 32, "abcd") + "xyz", false},
    {"header shorter than its fields", record(4, 8, "abcd"), false},
    {"header past the end", record(4, 0xFFFFFFF0u, "abcd"), false},
    {"data past the end", record(0xFFFFFFF0u, 32, "abcd"), false},
    {"name without its NUL", std::string("\4\0\0\0\x12\0\0\0\xff\xff\x0a\0" "A\0B\0C\0", 18), false},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(platform::ParseResFile(bytes.data(), bytes.size(), &tree), c.ok) << c.what;
    if (c.ok) {
      ASSERT_EQ(tree.leaves.size(), 1u);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(tree.leaves[0].data), tree.leaves[0].size), "abcd");
    }
  }
}

TEST(ResourceParsers, PeFilesCutOrDamagedAreRefusedOrStayInBounds) {
  const std::string pe = ReadAll(Built("KTESTRES.DLL"));
  platform::ResourceTree tree;
  ASSERT_TRUE(platform::ParsePeResources(reinterpret_cast<const BYTE*>(pe.data()), pe.size(), &tree));
  ASSERT_EQ(tree.leaves.size(), 20u);
  for (size_t n = 0; n < pe.size(); ++n) {
    std::unique_ptr<BYTE[]> cut(new BYTE[n ? n : 1]);
    memcpy(cut.get(), pe.data(), n);
    // As with the .res file, a shortened file may still parse if the resources lie before the cut;
    // what counts is that no leaf points past it.
    if (platform::ParsePeResources(cut.get(), n, &tree)) ExpectInside(tree, cut.get(), n);
  }
  std::mt19937 rng(77);
  for (int i = 0; i < 3000; ++i) {
    std::vector<BYTE> bytes(pe.begin(), pe.end());
    int flips = 1 + static_cast<int>(rng() % 6);
    for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] = static_cast<BYTE>(rng());
    if (platform::ParsePeResources(bytes.data(), bytes.size(), &tree)) ExpectInside(tree, bytes.data(), bytes.size());
  }

  // Targeted damage, each also through LoadLibraryW.
  auto u32 = [&](const std::string& s, size_t at) { DWORD v; memcpy(&v, s.data() + at, 4); return v; };
  auto u16 = [&](const std::string& s, size_t at) { WORD v; memcpy(&v, s.data() + at, 2); return v; };
  // The DWORD at 0x3C gives the position of the 4-byte PE signature. After it come the 20-byte
  // COFF header, the optional header, whose size is stored at offset 16 of the COFF header, and
  // then the section table.
  const size_t coff = u32(pe, 0x3C) + 4;
  const size_t opt = coff + 20;
  const size_t sections = opt + u16(pe, coff + 16);
  size_t root = 0;
  for (size_t i = 0; i < u16(pe, coff + 2); ++i) {
    const size_t s = sections + 40 * i;
    // Section headers are 40 bytes long and hold the file position of their data at offset 20. The
    // tests patch the file and not the loaded image, so this position is needed and not the
    // virtual address.
    if (pe.compare(s, 5, ".rsrc") == 0) root = u32(pe, s + 20);
  }
  ASSERT_NE(root, 0u);
  // The first path down the directory: type entry 0 -> its name table -> its language table.
  const size_t nameTable = root + (u32(pe, root + 16 + 4) & 0x7FFFFFFF);
  // A directory table has a 16-byte header and then 8-byte entries, whose second DWORD is an
  // offset from the root. The top bit marks a further table and is masked off. A language entry
  // leads to the data entry instead and has that bit clear, so the next line needs no mask.
  const size_t langTable = root + (u32(pe, nameTable + 16 + 4) & 0x7FFFFFFF);
  const size_t dataEntry = root + u32(pe, langTable + 16 + 4);
  // Writes the low bytes of the value over the original and leaves everything else alone, so each
  // case has one single fault.
  auto with = [&](size_t at, DWORD value, size_t width) {
    std::string s = pe;
    memcpy(&s[at], &value, width);
    return s;
  };
  // The data directories of a 64-bit optional header start at offset 112 with 8 bytes each, so +16
  // is the third one, the resources. In the root table, offset 14 counts the numbered entries and
  // 16 is the first entry's name. A data entry holds the address first and the size at offset 4.
  struct Case { const char* what; std::string bytes; } cases[] = {
    {"e_lfanew past the end", with(0x3C, 0xFFFFFFF0u, 4)},
    {"too many sections", with(coff + 2, 0xFFFF, 2)},
    {"optional header past the end", with(coff + 16, 0xFFFF, 2)},
    {"resource directory outside every section", with(opt + 112 + 16, 0x7FFF0000u, 4)},
    {"more type entries than the section holds", with(root + 14, 0xFFFF, 2)},
    {"type name outside the section", with(root + 16, 0xFFFFFFF0u, 4)},
    {"language entry that is a table again", with(langTable + 16 + 4, 0x80000000u, 4)},
    {"data larger than the file", with(dataEntry + 4, 0x7FFFFFFFu, 4)},
    {"data address outside every section", with(dataEntry, 0x7FFF0000u, 4)},
  };
  TestMachine m;
  for (const auto& c : cases) {
    std::vector<BYTE> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_FALSE(platform::ParsePeResources(bytes.data(), bytes.size(), &tree)) << c.what;
    // The cases share one file name. That works because each load must fail, so no earlier module
    // of that name can be handed back for the next case.
    TestMachine::WriteFile(m.host("Windows/System32/DAMAGED.DLL"), c.bytes);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\DAMAGED.DLL"), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT)) << c.what;
  }
}

TEST(ResourceParsers, DamagedEmbeddedResourcesFailTheLoad) {
  const std::string elf = ReadAll(Built("KTESTDATA.DLL"));
  const BYTE* res = nullptr;
  size_t resSize = 0;
  ASSERT_EQ(platform::FindElfEmbeddedResources(reinterpret_cast<const BYTE*>(elf.data()), elf.size(), &res, &resSize),
            platform::ElfResourceSearch::kFound);
  // The resources found in the ELF file must have the length of the whole .res file from which
  // they were built.
  EXPECT_EQ(resSize, ReadAll(KTEST_FIXTURE_RES).size());
  // Tries each length below 4096 and from there on every seventh.
  for (size_t n = 0; n < elf.size(); n += (n < 4096 ? 1 : 7)) {
    std::unique_ptr<BYTE[]> cut(new BYTE[n ? n : 1]);
    memcpy(cut.get(), elf.data(), n);
    if (platform::FindElfEmbeddedResources(cut.get(), n, &res, &resSize) == platform::ElfResourceSearch::kFound) {
      ASSERT_GE(res, cut.get());
      // Success on a shortened file is allowed only if the range found ends within the bytes that
      // are there.
      ASSERT_LE(static_cast<size_t>(res - cut.get()) + resSize, n);
    }
  }

  // The blob of a real library, damaged: its count, then its first record's header size.
  const size_t blob = elf.find("KRES\1\0\0\0");
  ASSERT_NE(blob, std::string::npos);
  TestMachine m;
  auto with = [&](size_t at, uint64_t value, size_t width) {
    std::string s = elf;
    memcpy(&s[at], &value, width);
    return s;
  };
  // Offsets count from the "KRES" mark: the layout version at 4, the 8-byte count at 8, and the
  // first record at 16, whose header size is its second DWORD, hence 16 + 4. The value is written
  // at the width of its field, so the neighbouring fields stay intact.
  struct Case { const char* what; std::string bytes; } cases[] = {
    {"count past the file", with(blob + 8, 0xFFFFFFFFull, 8)},
    {"record header past the blob", with(blob + 16 + 4, 0x7FFFFFFFull, 4)},
    {"unknown layout version", with(blob + 4, 2, 4)},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own file name: the dynamic linker keeps no stale copy between them.
    const std::string file = "BROKEN" + std::to_string(n++) + ".DLL";
    TestMachine::WriteFile(m.host("Windows/System32/" + file), c.bytes);
    const std::u16string path = u"C:\\Windows\\System32\\" + platform::Utf8ToUtf16(file);
    // Both ways of loading are tried, as plain data and as a library to run, and both must refuse
    // the file with the same error.
    for (DWORD flags : {DWORD{LOAD_LIBRARY_AS_DATAFILE}, DWORD{0}}) {
      SetLastError(0);
      EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, flags), nullptr) << c.what << " flags " << flags;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT)) << c.what;
    }
    // A load that got as far as the dynamic linker before the resources were found bad must have
    // been closed again. With RTLD_NOLOAD a null result shows that nothing stayed mapped.
    void* left = dlopen(m.host("Windows/System32/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(left, nullptr) << "the failed load is undone: " << c.what;
    if (left) dlclose(left);
  }
}
