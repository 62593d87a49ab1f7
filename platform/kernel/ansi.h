// Internal to the platform: the narrow (ANSI) texts of the A functions, converted through the
// process's ANSI code page.
#pragma once

#include <string>
#include <string_view>

#include "windows.h"

namespace platform {

// Narrow text of the ANSI code page (CP_ACP) to UTF-16, and back. Should the conversion fail,
// bytes are taken as Latin-1 and characters beyond U+00FF become '?', so that no text is lost.
std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);

// A NULL-safe view of an ANSI argument: false for NULL.
inline bool AnsiArgument(LPCSTR text, std::u16string* wide) {
  if (!text) return false;
  *wide = AnsiToWide(std::string_view(text));
  return true;
}

}  // namespace platform
