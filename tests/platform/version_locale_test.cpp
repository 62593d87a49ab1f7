// The operating-system version (PRINTHOST_WINVER), the machine's language (PRINTHOST_LANGID),
// the thread locale and GetLocaleInfo with its buffer rules.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>

#include "kernel/machine.h"
#include "support/scoped_env.h"
#include "windows.h"

namespace {

using testing_support::ScopedEnv;

TEST(Version, DefaultIsWindows10) {
  ScopedEnv env("PRINTHOST_WINVER", nullptr);
  OSVERSIONINFOW info;
  memset(&info, 0xCC, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwOSVersionInfoSize, 276u);  // the caller's size is kept
  EXPECT_EQ(info.dwMajorVersion, 10u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_EQ(info.dwBuildNumber, 19045u);
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_EQ(info.szCSDVersion[0], 0);
  EXPECT_EQ(GetVersion(), 0x4A65000Au);  // build 19045 in the high word, 0.10 below
}

TEST(Version, FromEnvironment) {
  struct Case { const char* env; DWORD major, minor, build; const char* csd; WORD sp; } cases[] = {
    {"6.1.7601 Service Pack 1", 6, 1, 7601, "Service Pack 1", 1},
    {"10.0.22631", 10, 0, 22631, "", 0},
    {"6.3.9600", 6, 3, 9600, "", 0},
    {"5.1", 5, 1, 0, "", 0},
    // not a version: the default stays
    {"abc", 10, 0, 19045, "", 0},
    {"6.x.1", 10, 0, 19045, "", 0},
    {"6.1.7601junk", 10, 0, 19045, "", 0},
    {"", 10, 0, 19045, "", 0},
  };
  for (const auto& c : cases) {
    ScopedEnv env("PRINTHOST_WINVER", c.env);
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex))) << c.env;
    EXPECT_EQ(ex.dwMajorVersion, c.major) << c.env;
    EXPECT_EQ(ex.dwMinorVersion, c.minor) << c.env;
    EXPECT_EQ(ex.dwBuildNumber, c.build) << c.env;
    EXPECT_EQ(platform::Utf16ToUtf8(ex.szCSDVersion), c.csd) << c.env;
    EXPECT_EQ(ex.wServicePackMajor, c.sp) << c.env;
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

    OSVERSIONINFOA a{};
    a.dwOSVersionInfoSize = sizeof a;
    ASSERT_TRUE(GetVersionExA(&a));
    EXPECT_EQ(a.dwMajorVersion, c.major);
    EXPECT_STREQ(a.szCSDVersion, c.csd);
    EXPECT_EQ(GetVersion(), c.major | (c.minor << 8) | (c.build << 16)) << c.env;
  }
}

// Only the sizes of the plain and the EX records are accepted; the record is left alone otherwise.
TEST(Version, SizeFieldIsChecked) {
  for (DWORD size : {0u, 148u, 275u, 277u, 280u, 285u, 1000u}) {
    OSVERSIONINFOEXW info;
    memset(&info, 0xCC, sizeof info);
    info.dwOSVersionInfoSize = size;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info))) << size;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(info.dwMajorVersion, 0xCCCCCCCCu);
  }
  for (DWORD size : {0u, 147u, 149u, 276u}) {
    OSVERSIONINFOEXA info;
    memset(&info, 0xCC, sizeof info);
    info.dwOSVersionInfoSize = size;
    EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) << size;
  }
  // A plain record is filled without touching what would be the EX fields.
  struct { OSVERSIONINFOA info; BYTE after[8]; } plain;
  memset(&plain, 0xCC, sizeof plain);
  plain.info.dwOSVersionInfoSize = 148;
  EXPECT_TRUE(GetVersionExA(&plain.info));
  EXPECT_EQ(plain.after[0], 0xCC);
  OSVERSIONINFOEXA ex{};
  ex.dwOSVersionInfoSize = 156;
  EXPECT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
}

std::u16string Info(LCID lcid, LCTYPE type) {
  WCHAR buf[64];
  int n = GetLocaleInfoW(lcid, type, buf, 64);
  if (n <= 0) return u"<error>";
  EXPECT_EQ(n, lstrlenW(buf) + 1);
  return buf;
}

TEST(LocaleInfo, Fields) {
  struct Case {
    LCID lcid;
    const char16_t *abbrev, *english, *iso639, *iso3166, *language, *decimal, *thousand, *measure, *oem, *ansi,
        *paper;
  } cases[] = {
    {0x0409, u"ENU", u"English", u"en", u"US", u"0409", u".", u",", u"1", u"437", u"1252", u"1"},
    {0x0809, u"ENG", u"English", u"en", u"GB", u"0809", u".", u",", u"0", u"850", u"1252", u"9"},
    {0x0407, u"DEU", u"German", u"de", u"DE", u"0407", u",", u".", u"0", u"850", u"1252", u"9"},
    {0x040C, u"FRA", u"French", u"fr", u"FR", u"040c", u",", u"\u00A0", u"0", u"850", u"1252", u"9"},
    {0x0411, u"JPN", u"Japanese", u"ja", u"JP", u"0411", u".", u",", u"0", u"932", u"932", u"9"},
    {0x0804, u"CHS", u"Chinese (Simplified)", u"zh", u"CN", u"0804", u".", u",", u"0", u"936", u"936", u"9"},
    {0x0404, u"CHT", u"Chinese (Traditional)", u"zh", u"TW", u"0404", u".", u",", u"0", u"950", u"950", u"9"},
    {0x0412, u"KOR", u"Korean", u"ko", u"KR", u"0412", u".", u",", u"0", u"949", u"949", u"9"},
    // neutral LCIDs answer for their default country
    {0x0009, u"ENU", u"English", u"en", u"US", u"0409", u".", u",", u"1", u"437", u"1252", u"1"},
    {0x0011, u"JPN", u"Japanese", u"ja", u"JP", u"0411", u".", u",", u"0", u"932", u"932", u"9"},
    {0x0004, u"CHS", u"Chinese (Simplified)", u"zh", u"CN", u"0804", u".", u",", u"0", u"936", u"936", u"9"},
    // the other languages of the driver's user interface
    {0x0406, u"DAN", u"Danish", u"da", u"DK", u"0406", u",", u".", u"0", u"850", u"1252", u"9"},
    {0x0408, u"ELL", u"Greek", u"el", u"GR", u"0408", u",", u".", u"0", u"737", u"1253", u"9"},
    {0x040D, u"HEB", u"Hebrew", u"he", u"IL", u"040d", u".", u",", u"0", u"862", u"1255", u"9"},
    {0x0816, u"PTG", u"Portuguese", u"pt", u"PT", u"0816", u",", u"\u00A0", u"0", u"850", u"1252", u"9"},
    {0x0402, u"BGR", u"Bulgarian", u"bg", u"BG", u"0402", u",", u"\u00A0", u"0", u"866", u"1251", u"9"},
    {0x0405, u"CSY", u"Czech", u"cs", u"CZ", u"0405", u",", u"\u00A0", u"0", u"852", u"1250", u"9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.lcid);
    EXPECT_EQ(Info(c.lcid, LOCALE_SABBREVLANGNAME), c.abbrev);
    EXPECT_EQ(Info(c.lcid, LOCALE_SENGLANGUAGE), c.english);
    EXPECT_EQ(Info(c.lcid, LOCALE_SISO639LANGNAME), c.iso639);
    EXPECT_EQ(Info(c.lcid, LOCALE_SISO3166CTRYNAME), c.iso3166);
    EXPECT_EQ(Info(c.lcid, LOCALE_ILANGUAGE), c.language);
    EXPECT_EQ(Info(c.lcid, LOCALE_SDECIMAL), c.decimal);
    EXPECT_EQ(Info(c.lcid, LOCALE_STHOUSAND), c.thousand);
    EXPECT_EQ(Info(c.lcid, LOCALE_IMEASURE), c.measure);
    EXPECT_EQ(Info(c.lcid, LOCALE_IDEFAULTCODEPAGE), c.oem);
    EXPECT_EQ(Info(c.lcid, LOCALE_IDEFAULTANSICODEPAGE), c.ansi);
    EXPECT_EQ(Info(c.lcid, LOCALE_IPAPERSIZE), c.paper);
    EXPECT_EQ(Info(c.lcid, LOCALE_IPAPERSIZE | LOCALE_NOUSEROVERRIDE), c.paper);
  }
}

// Every language of the driver's language table is known, under its Windows abbreviation.
TEST(LocaleInfo, DriverLanguagesAreKnown) {
  struct Case { LANGID id; const char16_t* abbrev; } cases[] = {
    {1033, u"ENU"}, {1041, u"JPN"}, {1030, u"DAN"}, {1043, u"NLD"}, {2057, u"ENG"}, {1035, u"FIN"},
    {1036, u"FRA"}, {1031, u"DEU"}, {1032, u"ELL"}, {1037, u"HEB"}, {1040, u"ITA"}, {1044, u"NOR"},
    {2070, u"PTG"}, {1034, u"ESP"}, {1053, u"SVE"}, {1055, u"TRK"}, {1026, u"BGR"}, {1029, u"CSY"},
    {1038, u"HUN"}, {1045, u"PLK"}, {1049, u"RUS"}, {1058, u"UKR"}, {2052, u"CHS"}, {1028, u"CHT"},
    {1042, u"KOR"},
  };
  for (const auto& c : cases) EXPECT_EQ(Info(c.id, LOCALE_SABBREVLANGNAME), c.abbrev) << c.id;
}

TEST(LocaleInfo, BufferRules) {
  // cchData 0 asks for the length with the terminator; the buffer is not written.
  WCHAR buf[16];
  for (auto& c : buf) c = u'#';
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, buf, 0), 8);
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, nullptr, 0), 8);
  EXPECT_EQ(buf[0], u'#');

  // Exactly enough.
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, buf, 8), 8);
  EXPECT_EQ(std::u16string(buf), u"English");

  // One too few: 0 and ERROR_INSUFFICIENT_BUFFER, nothing written.
  for (auto& c : buf) c = u'#';
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, buf, 7), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(buf[0], u'#');

  struct Bad { LCID lcid; LCTYPE type; LPWSTR out; int cch; DWORD error; } bad[] = {
    {0x0409, LOCALE_SENGLANGUAGE, buf, -1, ERROR_INVALID_PARAMETER},
    {0x0409, LOCALE_SENGLANGUAGE, nullptr, 4, ERROR_INVALID_PARAMETER},
    {0x1234, LOCALE_SENGLANGUAGE, buf, 16, ERROR_INVALID_PARAMETER},      // unknown locale
    {0x10809, LOCALE_SENGLANGUAGE, buf, 16, ERROR_INVALID_PARAMETER},     // unknown sort order
    {0x0409, 0x7777, buf, 16, ERROR_INVALID_FLAGS},                       // unknown field
    {0x0409, LOCALE_SABBREVLANGNAME | LOCALE_RETURN_NUMBER, buf, 16, ERROR_INVALID_FLAGS},
    {0x0409, LOCALE_IPAPERSIZE | LOCALE_RETURN_NUMBER, buf, 1, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& c : bad) {
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type, c.out, c.cch), 0) << std::hex << c.lcid << " " << c.type;
    EXPECT_EQ(GetLastError(), c.error) << std::hex << c.lcid << " " << c.type;
  }
}

TEST(LocaleInfo, ReturnNumber) {
  struct Case { LCID lcid; LCTYPE type; DWORD want; } cases[] = {
    {0x040C, LOCALE_ILANGUAGE, 0x040C},         {0x0411, LOCALE_IDEFAULTANSICODEPAGE, 932},
    {0x0409, LOCALE_IPAPERSIZE, 1},             {0x0407, LOCALE_IPAPERSIZE, 9},
    {0x0409, LOCALE_IMEASURE, 1},               {0x0804, LOCALE_IDEFAULTCODEPAGE, 936},
  };
  for (const auto& c : cases) {
    DWORD value = 0;
    EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value), 2), 2);
    EXPECT_EQ(value, c.want) << std::hex << c.lcid << " " << c.type;
    EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type | LOCALE_RETURN_NUMBER, nullptr, 0), 2);
    value = 0;
    EXPECT_EQ(GetLocaleInfoA(c.lcid, c.type | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&value), 4), 4);
    EXPECT_EQ(value, c.want);
  }
}

TEST(LocaleInfo, NarrowForm) {
  char buf[16];
  EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SABBREVLANGNAME, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "DEU");
  EXPECT_EQ(GetLocaleInfoA(0x040C, LOCALE_STHOUSAND, buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "\xA0");  // the no-break space in the ANSI code page
  EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SENGLANGUAGE, nullptr, 0), 8);
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SENGLANGUAGE, buf, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Language, FromEnvironment) {
  {
    ScopedEnv env("PRINTHOST_LANGID", nullptr);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  }
  struct Case { const char* env; LANGID want; } cases[] = {
    {"0411", 0x0411}, {"0x0407", 0x0407}, {"40C", 0x040C}, {"0804", 0x0804},
    {"nonsense", 0x0409}, {"0", 0x0409}, {"12345", 0x0409},
  };
  for (const auto& c : cases) {
    ScopedEnv env("PRINTHOST_LANGID", c.env);
    EXPECT_EQ(GetUserDefaultLangID(), c.want) << c.env;
    EXPECT_EQ(GetSystemDefaultLangID(), c.want) << c.env;
    EXPECT_EQ(GetUserDefaultUILanguage(), c.want) << c.env;
    EXPECT_EQ(GetSystemDefaultUILanguage(), c.want) << c.env;
    EXPECT_EQ(GetUserDefaultLCID(), static_cast<LCID>(c.want)) << c.env;
    EXPECT_EQ(GetSystemDefaultLCID(), static_cast<LCID>(c.want)) << c.env;
  }
  // The default LCIDs answer in the machine's language.
  ScopedEnv env("PRINTHOST_LANGID", "0411");
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME), u"JPN");
  EXPECT_EQ(Info(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE), u"932");
  EXPECT_EQ(Info(LOCALE_NEUTRAL, LOCALE_SISO639LANGNAME), u"ja");

  // A machine language without locale data keeps its LANGID, and the default locale still
  // answers (as en-US), so that comparisons and look-ups do not fail.
  ScopedEnv other("PRINTHOST_LANGID", "0418");
  EXPECT_EQ(GetUserDefaultLangID(), 0x0418);
  EXPECT_EQ(Info(0x0418, LOCALE_SABBREVLANGNAME), u"<error>");
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME), u"ENU");
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"a", -1, u"b", -1), CSTR_LESS_THAN);
  EXPECT_LT(lstrcmpW(u"a", u"b"), 0);
}

TEST(Language, ThreadLocaleIsPerThread) {
  ScopedEnv env("PRINTHOST_LANGID", "0409");
  EXPECT_EQ(GetThreadLocale(), 0x0409u);
  EXPECT_TRUE(SetThreadLocale(0x0407));
  EXPECT_EQ(GetThreadLocale(), 0x0407u);

  LCID seen = 0;
  std::thread other([&] {
    seen = GetThreadLocale();
    SetThreadLocale(0x0411);
  });
  other.join();
  EXPECT_EQ(seen, 0x0409u);  // a new thread starts with the user's default
  EXPECT_EQ(GetThreadLocale(), 0x0407u);

  SetLastError(0);
  EXPECT_FALSE(SetThreadLocale(0x1234));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetThreadLocale(), 0x0407u);
  EXPECT_TRUE(SetThreadLocale(LOCALE_USER_DEFAULT));
  EXPECT_EQ(GetThreadLocale(), 0x0409u);
}

}  // namespace
