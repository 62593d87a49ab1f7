// Whether the user's country uses letter-size paper and inches.
#include "model/letter_country.h"

#include "model/field_parsers.h"

namespace {

// Telephone country codes of the letter countries.
const DWORD kLetterCountries[] = {1,   2,   51,  52,  54,  56,  57,  58,  501, 502,
                                  503, 504, 505, 506, 507, 591, 593, 595, 598};

}  // namespace

int IsLetterCountryCode(DWORD countryCode) {
  for (DWORD code : kLetterCountries) {
    if (code == countryCode) return 1;
  }
  return 0;
}

int IsLetterCountry(void) {
  WCHAR text[16];
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) == 0) return 0;
  DWORD code = 0;
  if (ParseDecimalPrefix(text, &code) == 0) return 0;
  return IsLetterCountryCode(code);
}
