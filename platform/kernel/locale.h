// Internal to the platform: which locales exist, for the calls that take an LCID.
#pragma once

#include "windows.h"

namespace platform {

// True for the locales the platform knows, for LOCALE_INVARIANT and for the default LCIDs
// (LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, LOCALE_NEUTRAL) when the machine's language is known.
bool IsKnownLocale(LCID locale);

}  // namespace platform
