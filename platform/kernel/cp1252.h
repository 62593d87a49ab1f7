// Internal to the platform: the machine's ANSI code page (1252) for the A forms of the file,
// profile and registry calls and for ANSI profile files. Kept small and local until the code-page
// layer takes it over.
#pragma once

#include <string>
#include <string_view>

#include "windows.h"

namespace platform {

// Bytes to UTF-16. The five bytes that 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become
// the C1 controls of the same number, as Windows maps them.
WCHAR Cp1252ToWide(unsigned char byte);
std::u16string Cp1252ToWide(std::string_view bytes);

// UTF-16 to bytes; a character that 1252 cannot hold becomes '?'.
std::string WideToCp1252(std::u16string_view text);

// A NULL-safe view of an ANSI argument: false for NULL.
inline bool AnsiArgument(LPCSTR text, std::u16string* wide) {
  if (!text) return false;
  *wide = Cp1252ToWide(std::string_view(text));
  return true;
}

}  // namespace platform
