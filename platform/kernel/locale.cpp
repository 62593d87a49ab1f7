// Locales: the user's and system's language, the thread locale and the locale information the
// driver reads (GetLocaleInfo).
//
// The machine has one language for user, system and user interface: PRINTHOST_LANGID of the host,
// a LANGID in hex ("0411" or "0x0411"), default 0x0409. It is read on every call so that tests
// can switch languages. The locales of the driver's user-interface languages are known; a neutral
// LCID (primary language only, such as 0x0009) answers with the data of its default country, as
// Windows does.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "kernel/ansi.h"
#include "kernel/locale.h"
#include "windows.h"

namespace {

struct LocaleRecord {
  LANGID id;
  const char16_t* abbreviation;   // LOCALE_SABBREVLANGNAME
  const char16_t* englishName;    // LOCALE_SENGLANGUAGE
  const char16_t* iso639;         // LOCALE_SISO639LANGNAME
  const char16_t* iso3166;        // LOCALE_SISO3166CTRYNAME
  const char16_t* name;           // LOCALE_SNAME
  const char16_t* decimal;        // LOCALE_SDECIMAL
  const char16_t* thousand;       // LOCALE_STHOUSAND
  DWORD measure;                  // LOCALE_IMEASURE: 0 metric, 1 U.S.
  DWORD oemCodePage;              // LOCALE_IDEFAULTCODEPAGE
  DWORD ansiCodePage;             // LOCALE_IDEFAULTANSICODEPAGE
  DWORD paperSize;                // LOCALE_IPAPERSIZE: 1 letter, 9 A4
};

// The languages of the driver's user interface. Where a language has several countries, the
// default country comes first: a neutral LCID answers with the first row of its language.
constexpr LocaleRecord kLocales[] = {
  {0x0409, u"ENU", u"English", u"en", u"US", u"en-US", u".", u",", 1, 437, 1252, 1},
  {0x0809, u"ENG", u"English", u"en", u"GB", u"en-GB", u".", u",", 0, 850, 1252, 9},
  {0x0407, u"DEU", u"German", u"de", u"DE", u"de-DE", u",", u".", 0, 850, 1252, 9},
  {0x040C, u"FRA", u"French", u"fr", u"FR", u"fr-FR", u",", u"\u00A0", 0, 850, 1252, 9},
  {0x0411, u"JPN", u"Japanese", u"ja", u"JP", u"ja-JP", u".", u",", 0, 932, 932, 9},
  {0x0804, u"CHS", u"Chinese (Simplified)", u"zh", u"CN", u"zh-CN", u".", u",", 0, 936, 936, 9},
  {0x0404, u"CHT", u"Chinese (Traditional)", u"zh", u"TW", u"zh-TW", u".", u",", 0, 950, 950, 9},
  {0x0412, u"KOR", u"Korean", u"ko", u"KR", u"ko-KR", u".", u",", 0, 949, 949, 9},
  {0x0406, u"DAN", u"Danish", u"da", u"DK", u"da-DK", u",", u".", 0, 850, 1252, 9},
  {0x0413, u"NLD", u"Dutch", u"nl", u"NL", u"nl-NL", u",", u".", 0, 850, 1252, 9},
  {0x040B, u"FIN", u"Finnish", u"fi", u"FI", u"fi-FI", u",", u"\u00A0", 0, 850, 1252, 9},
  {0x0408, u"ELL", u"Greek", u"el", u"GR", u"el-GR", u",", u".", 0, 737, 1253, 9},
  {0x040D, u"HEB", u"Hebrew", u"he", u"IL", u"he-IL", u".", u",", 0, 862, 1255, 9},
  {0x0410, u"ITA", u"Italian", u"it", u"IT", u"it-IT", u",", u".", 0, 850, 1252, 9},
  {0x0414, u"NOR", u"Norwegian Bokm\u00E5l", u"nb", u"NO", u"nb-NO", u",", u"\u00A0", 0, 850, 1252, 9},
  {0x0816, u"PTG", u"Portuguese", u"pt", u"PT", u"pt-PT", u",", u"\u00A0", 0, 850, 1252, 9},
  {0x040A, u"ESP", u"Spanish", u"es", u"ES", u"es-ES_tradnl", u",", u".", 0, 850, 1252, 9},
  {0x041D, u"SVE", u"Swedish", u"sv", u"SE", u"sv-SE", u",", u"\u00A0", 0, 850, 1252, 9},
  {0x041F, u"TRK", u"Turkish", u"tr", u"TR", u"tr-TR", u",", u".", 0, 857, 1254, 9},
  {0x0402, u"BGR", u"Bulgarian", u"bg", u"BG", u"bg-BG", u",", u"\u00A0", 0, 866, 1251, 9},
  {0x0405, u"CSY", u"Czech", u"cs", u"CZ", u"cs-CZ", u",", u"\u00A0", 0, 852, 1250, 9},
  {0x040E, u"HUN", u"Hungarian", u"hu", u"HU", u"hu-HU", u",", u"\u00A0", 0, 852, 1250, 9},
  {0x0415, u"PLK", u"Polish", u"pl", u"PL", u"pl-PL", u",", u"\u00A0", 0, 852, 1250, 9},
  {0x0419, u"RUS", u"Russian", u"ru", u"RU", u"ru-RU", u",", u"\u00A0", 0, 866, 1251, 9},
  {0x0422, u"UKR", u"Ukrainian", u"uk", u"UA", u"uk-UA", u",", u"\u00A0", 0, 866, 1251, 9},
  {LOCALE_INVARIANT, u"IVL", u"Invariant Language", u"iv", u"IV", u"", u".", u",", 0, 437, 1252, 9},
};

thread_local LCID t_threadLocale = 0;  // 0: not set, the user's default

LANGID MachineLanguage() {
  const char* env = getenv("PRINTHOST_LANGID");
  if (!env || !*env) return 0x0409;
  const char* p = env;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  char* end = nullptr;
  unsigned long v = strtoul(p, &end, 16);
  if (end == p || *end != 0 || v == 0 || v > 0xFFFF) return 0x0409;
  return static_cast<LANGID>(v);
}

const LocaleRecord* Find(LANGID id) {
  bool neutral = SUBLANGID(id) == SUBLANG_NEUTRAL && id != LOCALE_INVARIANT;
  for (const auto& r : kLocales) {
    if (r.id == id) return &r;
    if (neutral && r.id != LOCALE_INVARIANT && PRIMARYLANGID(r.id) == id) return &r;
  }
  return nullptr;
}

const LocaleRecord* FindLocale(LCID locale) {
  if (locale >> 16) return nullptr;  // only the default sort order exists
  LANGID id = LANGIDFROMLCID(locale);
  switch (id) {
    case LOCALE_NEUTRAL:
    case LANG_USER_DEFAULT:
    case LANG_SYSTEM_DEFAULT:
    case 0x0C00:  // LOCALE_CUSTOM_DEFAULT
    case 0x1000:  // LOCALE_CUSTOM_UNSPECIFIED
    case 0x1400:  // LOCALE_CUSTOM_UI_DEFAULT
      // The user's locale always exists: a machine language the table lacks reads as en-US.
      if (const LocaleRecord* r = Find(MachineLanguage())) return r;
      return Find(0x0409);
    default:
      return Find(id);
  }
}

// The field as text, or (number) as a DWORD; false for a field this table does not hold.
bool FieldOf(const LocaleRecord& r, LCTYPE field, std::u16string* text, DWORD* number, bool* isNumber) {
  auto decimal = [&](DWORD v) {
    *number = v;
    *isNumber = true;
    std::string digits = std::to_string(v);
    text->assign(digits.begin(), digits.end());
  };
  *isNumber = false;
  switch (field) {
    case LOCALE_ILANGUAGE: {
      static const char16_t kHex[] = u"0123456789abcdef";
      text->clear();
      for (int shift = 12; shift >= 0; shift -= 4) *text += kHex[(r.id >> shift) & 0xF];
      *number = r.id;
      *isNumber = true;
      return true;
    }
    case LOCALE_SABBREVLANGNAME: *text = r.abbreviation; return true;
    case LOCALE_SENGLANGUAGE: *text = r.englishName; return true;
    case LOCALE_SISO639LANGNAME: *text = r.iso639; return true;
    case LOCALE_SISO3166CTRYNAME: *text = r.iso3166; return true;
    case LOCALE_SNAME: *text = r.name; return true;
    case LOCALE_SDECIMAL: *text = r.decimal; return true;
    case LOCALE_STHOUSAND: *text = r.thousand; return true;
    case LOCALE_IMEASURE: decimal(r.measure); return true;
    case LOCALE_IDEFAULTCODEPAGE: decimal(r.oemCodePage); return true;
    case LOCALE_IDEFAULTANSICODEPAGE: decimal(r.ansiCodePage); return true;
    case LOCALE_IPAPERSIZE: decimal(r.paperSize); return true;
    case LOCALE_ICOUNTRY: {
      // The country's international telephone code, as Windows gives it.
      DWORD code = 1;
      switch (r.id) {
        case 0x0809: code = 44; break;
        case 0x0407: code = 49; break;
        case 0x040C: code = 33; break;
        case 0x0411: code = 81; break;
        case 0x0804: code = 86; break;
        case 0x0404: code = 886; break;
        case 0x0412: code = 82; break;
        default: break;
      }
      decimal(code);
      return true;
    }
    default: return false;
  }
}

// Looks up one field for GetLocaleInfoW/A. Returns false with the last error set.
bool Lookup(LCID locale, LCTYPE type, std::u16string* text, DWORD* number, bool* asNumber) {
  const LocaleRecord* r = FindLocale(locale);
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *asNumber = (type & LOCALE_RETURN_NUMBER) != 0;
  LCTYPE field = type & ~static_cast<LCTYPE>(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  bool isNumber = false;
  if (!FieldOf(*r, field, text, number, &isNumber) || (*asNumber && !isNumber)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  return true;
}

// The buffer protocol shared by both forms: `needed` units (terminator included, or the size of
// a DWORD); 0 asks for the size.
template <typename Ch>
int Deliver(const Ch* value, int needed, Ch* out, int cchData) {
  if (cchData < 0 || (cchData > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(out, value, static_cast<size_t>(needed) * sizeof(Ch));
  return needed;
}

}  // namespace

bool platform::IsKnownLocale(LCID locale) { return FindLocale(locale) != nullptr; }

extern "C" int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  std::u16string text;
  DWORD number = 0;
  bool asNumber = false;
  if (!Lookup(Locale, LCType, &text, &number, &asNumber)) return 0;
  if (asNumber) {
    WCHAR units[2];
    memcpy(units, &number, sizeof number);
    return Deliver<WCHAR>(units, 2, lpLCData, cchData);
  }
  return Deliver<WCHAR>(text.c_str(), static_cast<int>(text.size() + 1), lpLCData, cchData);
}

extern "C" int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  std::u16string text;
  DWORD number = 0;
  bool asNumber = false;
  if (!Lookup(Locale, LCType, &text, &number, &asNumber)) return 0;
  if (asNumber) {
    char bytes[sizeof number];
    memcpy(bytes, &number, sizeof number);
    return Deliver<char>(bytes, static_cast<int>(sizeof number), lpLCData, cchData);
  }
  std::string narrow = platform::WideToAnsi(text);
  return Deliver<char>(narrow.c_str(), static_cast<int>(narrow.size() + 1), lpLCData, cchData);
}

extern "C" LANGID WINAPI GetUserDefaultLangID(void) { return MachineLanguage(); }
extern "C" LANGID WINAPI GetSystemDefaultLangID(void) { return MachineLanguage(); }
extern "C" LCID WINAPI GetUserDefaultLCID(void) { return MAKELCID(MachineLanguage(), SORT_DEFAULT); }
extern "C" LCID WINAPI GetSystemDefaultLCID(void) { return MAKELCID(MachineLanguage(), SORT_DEFAULT); }
extern "C" LANGID WINAPI GetUserDefaultUILanguage(void) { return MachineLanguage(); }
extern "C" LANGID WINAPI GetSystemDefaultUILanguage(void) { return MachineLanguage(); }

extern "C" LCID WINAPI GetThreadLocale(void) {
  return t_threadLocale ? t_threadLocale : GetUserDefaultLCID();
}

extern "C" BOOL WINAPI SetThreadLocale(LCID Locale) {
  const LocaleRecord* r = FindLocale(Locale);
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t_threadLocale = MAKELCID(r->id, SORT_DEFAULT);
  return TRUE;
}
