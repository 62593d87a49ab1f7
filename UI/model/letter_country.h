// Whether the user's country uses letter-size paper and inches: the countries of North and
// Central America and a few of South America. Decides which of a model's two paper lists is shown.
#pragma once

#include <windows.h>

// 1 when the country code of the user's default locale (LOCALE_ICOUNTRY, its leading decimal
// digits) is 1, 2, 51, 52, 54, 56, 57, 58, 501 to 507, 591, 593, 595 or 598; else 0.
int IsLetterCountry(void);

// The same test on a country code.
int IsLetterCountryCode(DWORD countryCode);
