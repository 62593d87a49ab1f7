// Wide and narrow string routines of the kernel (lstr*) and the character case and class calls of
// the window system (CharUpper*, CharLower*, CharNext/CharPrev, IsChar*).
#include <string.h>

#include "kernel/ansi.h"
#include "kernel/machine.h"
#include "windows.h"

namespace platform {

std::u16string AnsiToWide(std::string_view text) {
  std::u16string out;
  if (text.empty()) return out;
  if (text.size() < 0x7FFFFFFF) {
    DWORD saved = GetLastError();
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n > 0) {
      out.resize(static_cast<size_t>(n));
      n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
      SetLastError(saved);
      if (n > 0) {
        out.resize(static_cast<size_t>(n));
        return out;
      }
    }
    SetLastError(saved);
    out.clear();
  }
  out.reserve(text.size());
  for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

std::string WideToAnsi(std::u16string_view text) {
  std::string out;
  if (text.empty()) return out;
  if (text.size() < 0x3FFFFFFF) {
    DWORD saved = GetLastError();
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    if (n > 0) {
      out.resize(static_cast<size_t>(n));
      n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                              nullptr);
      SetLastError(saved);
      if (n > 0) {
        out.resize(static_cast<size_t>(n));
        return out;
      }
    }
    SetLastError(saved);
    out.clear();
  }
  out.reserve(text.size());
  for (char16_t c : text) out += c < 0x100 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace platform

namespace {

// The inverse of platform::UpperChar over the same ranges: the simple lower-casing of Windows.
WCHAR LowerChar(WCHAR c) {
  if (c >= u'A' && c <= u'Z') return static_cast<WCHAR>(c + 32);
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : static_cast<WCHAR>(c + 32);
  if (c < 0x100) return c;
  if (c <= 0x17F) {
    if (c == 0x130) return u'i';
    if (c == 0x178) return 0xFF;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? static_cast<WCHAR>(c + 1) : c;
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c & 1) ? c : static_cast<WCHAR>(c + 1);
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<WCHAR>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<WCHAR>(c + 80);
  if (c >= 0x410 && c <= 0x42F) return static_cast<WCHAR>(c + 32);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<WCHAR>(c + 32);
  return c;
}

struct CharRange { WCHAR first, last; };

// Letters of the scripts the driver's texts use (Latin, Greek, Cyrillic, Hebrew, Arabic, Thai,
// the CJK scripts and Hangul), sorted.
constexpr CharRange kLetters[] = {
  {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA},
  {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x02C1}, {0x02C6, 0x02D1}, {0x0370, 0x0374},
  {0x0376, 0x0377}, {0x037A, 0x037D}, {0x0386, 0x0386}, {0x0388, 0x03F5}, {0x03F7, 0x0481},
  {0x048A, 0x052F}, {0x0531, 0x0556}, {0x0561, 0x0587}, {0x05D0, 0x05EA}, {0x0620, 0x064A},
  {0x0E01, 0x0E30}, {0x1100, 0x11FF}, {0x1E00, 0x1FBC}, {0x3041, 0x3096}, {0x309D, 0x309F},
  {0x30A1, 0x30FA}, {0x30FC, 0x30FF}, {0x3105, 0x312F}, {0x3131, 0x318E}, {0x3400, 0x4DBF},
  {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
  {0xFF66, 0xFFDC},
};

constexpr CharRange kDigits[] = {
  {0x0030, 0x0039}, {0x0660, 0x0669}, {0x06F0, 0x06F9}, {0x0966, 0x096F}, {0xFF10, 0xFF19},
};

// Lower-case letters that have no simple upper-case form.
constexpr WCHAR kLowerOnly[] = {0x00B5, 0x00DF, 0x0131, 0x0138, 0x0149, 0x017F};

template <size_t N>
bool InRanges(const CharRange (&ranges)[N], WCHAR c) {
  size_t lo = 0, hi = N;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (c < ranges[mid].first) hi = mid;
    else if (c > ranges[mid].last) lo = mid + 1;
    else return true;
  }
  return false;
}

// Combining marks belong to the character before them (CharNextW/CharPrevW step over both).
bool IsCombiningMark(WCHAR c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool IsSingleCharacter(LPCWSTR p) { return HIWORD(reinterpret_cast<ULONG_PTR>(p)) == 0; }

template <typename Ch>
int Length(const Ch* s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

template <typename Ch>
Ch* Copy(Ch* dst, const Ch* src) {
  if (!dst || !src) return nullptr;
  Ch* d = dst;
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

// Copies at most max-1 characters and always terminates when max > 0; max <= 0 writes nothing.
template <typename Ch>
Ch* CopyN(Ch* dst, const Ch* src, int max) {
  if (!dst || !src) return nullptr;
  if (max <= 0) return dst;
  int i = 0;
  for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

template <typename Ch>
Ch* Concat(Ch* dst, const Ch* src) {
  if (!dst || !src) return nullptr;
  Copy(dst + Length(dst), src);
  return dst;
}

// lstrcmp rules for NULL: two NULLs are equal, a NULL sorts before any string.
bool NullOrder(const void* a, const void* b, int* result) {
  if (a && b) return false;
  *result = (a == b) ? 0 : (a ? 1 : -1);
  return true;
}

}  // namespace

// ---- lstr* ----

extern "C" int WINAPI lstrlenW(LPCWSTR lpString) { return Length(lpString); }
extern "C" int WINAPI lstrlenA(LPCSTR lpString) { return Length(lpString); }
extern "C" LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) { return Copy(lpString1, lpString2); }
extern "C" LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) { return Copy(lpString1, lpString2); }
extern "C" LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
  return CopyN(lpString1, lpString2, iMaxLength);
}
extern "C" LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
  return CopyN(lpString1, lpString2, iMaxLength);
}
extern "C" LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) { return Concat(lpString1, lpString2); }
extern "C" LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) { return Concat(lpString1, lpString2); }

// The lstrcmp family compares as CompareString does. Windows uses the thread's locale; the
// platform's comparison is the same in every locale, so the invariant one is taken and a thread
// locale the platform does not know cannot make the comparison fail.
extern "C" int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
  int r;
  if (NullOrder(lpString1, lpString2, &r)) return r;
  return CompareStringW(LOCALE_INVARIANT, 0, lpString1, -1, lpString2, -1) - CSTR_EQUAL;
}
extern "C" int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
  int r;
  if (NullOrder(lpString1, lpString2, &r)) return r;
  return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, lpString1, -1, lpString2, -1) - CSTR_EQUAL;
}
extern "C" int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  int r;
  if (NullOrder(lpString1, lpString2, &r)) return r;
  return CompareStringA(LOCALE_INVARIANT, 0, lpString1, -1, lpString2, -1) - CSTR_EQUAL;
}
extern "C" int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  int r;
  if (NullOrder(lpString1, lpString2, &r)) return r;
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, lpString1, -1, lpString2, -1) - CSTR_EQUAL;
}

// ---- case ----

extern "C" LPWSTR WINAPI CharUpperW(LPWSTR lpsz) {
  if (IsSingleCharacter(lpsz)) {
    WCHAR c = static_cast<WCHAR>(LOWORD(reinterpret_cast<ULONG_PTR>(lpsz)));
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(platform::UpperChar(c)));
  }
  for (LPWSTR p = lpsz; *p; ++p) *p = platform::UpperChar(*p);
  return lpsz;
}

extern "C" LPWSTR WINAPI CharLowerW(LPWSTR lpsz) {
  if (IsSingleCharacter(lpsz)) {
    WCHAR c = static_cast<WCHAR>(LOWORD(reinterpret_cast<ULONG_PTR>(lpsz)));
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(LowerChar(c)));
  }
  for (LPWSTR p = lpsz; *p; ++p) *p = LowerChar(*p);
  return lpsz;
}

extern "C" DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) {
  if (!lpsz) return 0;
  for (DWORD i = 0; i < cchLength; ++i) lpsz[i] = platform::UpperChar(lpsz[i]);
  return cchLength;
}

extern "C" DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength) {
  if (!lpsz) return 0;
  for (DWORD i = 0; i < cchLength; ++i) lpsz[i] = LowerChar(lpsz[i]);
  return cchLength;
}

// ---- stepping ----

extern "C" LPWSTR WINAPI CharNextW(LPCWSTR lpsz) {
  if (!lpsz) return nullptr;
  if (*lpsz) {
    ++lpsz;
    while (IsCombiningMark(*lpsz)) ++lpsz;
  }
  return const_cast<LPWSTR>(lpsz);
}

extern "C" LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent) {
  if (!lpszStart || !lpszCurrent) return const_cast<LPWSTR>(lpszStart);
  if (lpszCurrent <= lpszStart) return const_cast<LPWSTR>(lpszStart);
  LPCWSTR p = lpszCurrent - 1;
  while (p > lpszStart && IsCombiningMark(*p)) --p;
  return const_cast<LPWSTR>(p);
}

// ---- classes ----

extern "C" BOOL WINAPI IsCharAlphaW(WCHAR ch) { return InRanges(kLetters, ch) ? TRUE : FALSE; }

extern "C" BOOL WINAPI IsCharAlphaNumericW(WCHAR ch) {
  return (InRanges(kLetters, ch) || InRanges(kDigits, ch)) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI IsCharUpperW(WCHAR ch) { return LowerChar(ch) != ch ? TRUE : FALSE; }

extern "C" BOOL WINAPI IsCharLowerW(WCHAR ch) {
  if (platform::UpperChar(ch) != ch) return TRUE;
  for (WCHAR c : kLowerOnly)
    if (c == ch) return TRUE;
  return FALSE;
}
