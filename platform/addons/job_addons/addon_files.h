// What the job add-on stand-ins share: the settings file beside the library, and texts made safe
// for the quoted PJL values they write.
#pragma once

#include <windows.h>

#include <string>

namespace job_addons {

// The Windows path of `fileName` in the folder this library was loaded from ("" when unknown).
inline std::u16string FileBesideLibrary(const char16_t* fileName) {
  static const int anchor = 0;
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&anchor), &self))
    return u"";
  WCHAR path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return u"";
  std::u16string folder(path, n);
  const size_t slash = folder.find_last_of(u"\\/");
  if (slash == std::u16string::npos) return u"";
  return folder.substr(0, slash + 1) + fileName;
}

inline std::u16string ProfileText(const std::u16string& file, const char16_t* section, const char16_t* key,
                                  const char16_t* fallback = u"") {
  WCHAR value[1024];
  GetPrivateProfileStringW(section, key, fallback, value, 1024, file.c_str());
  return value;
}

inline int ProfileNumber(const std::u16string& file, const char16_t* section, const char16_t* key, int fallback) {
  const std::u16string text = ProfileText(file, section, key);
  if (text.empty()) return fallback;
  std::string narrow(text.begin(), text.end());
  return static_cast<int>(strtol(narrow.c_str(), nullptr, 0));
}

// ANSI bytes for a quoted PJL value: '"' and every byte below 0x20 become blanks; at most `limit`.
inline std::string QuotedValue(const char* text, size_t limit) {
  std::string out;
  for (size_t i = 0; text && text[i] && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out.push_back(c < 0x20 || c == '"' ? ' ' : static_cast<char>(c));
  }
  return out;
}

inline std::string Ansi(const std::u16string& text) {
  if (text.empty()) return "";
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace job_addons
