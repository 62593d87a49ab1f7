// CompareStringW/A: a locale-neutral word sort in the manner of Windows.
//
// Texts are compared level by level, each level deciding only when all before it are equal:
//   1. the characters themselves: blanks and symbols before digits before letters; letters
//      case-blind and without their accents (e = é = E), full-width forms as their ASCII
//      counterparts, katakana as hiragana;
//   2. accents (e before é);
//   3. case, width and kana: lower case before upper case, normal before full width, katakana
//      before hiragana;
//   4. in a word sort, '-' and '\'' weigh nothing on the levels above ("co-op" sorts with "coop")
//      and only tell otherwise equal texts apart, the text without them first.
// Control characters (and terminators inside a counted text) weigh nothing at all. This is not
// the Windows sort table; it keeps the Windows order for the texts a printer driver compares.
#include <string.h>

#include <string>
#include <vector>

#include "kernel/ansi.h"
#include "kernel/locale.h"
#include "kernel/machine.h"
#include "windows.h"

namespace {

constexpr DWORD kKnownFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | LINGUISTIC_IGNORECASE |
                              LINGUISTIC_IGNOREDIACRITIC | SORT_STRINGSORT | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH |
                              NORM_LINGUISTIC_CASING;

// Base letter and accent of the accented Latin-1 letters U+00C0..U+00FF; accent 0 means none.
// × and ÷ (U+00D7, U+00F7) are symbols and have no entry (base 0).
struct Decomposition { char base; unsigned char accent; };
enum : unsigned char { kGrave = 1, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla, kStroke, kLigature,
                       kThorn, kSharp };
constexpr Decomposition kLatin1[64] = {
  {'A', kGrave}, {'A', kAcute}, {'A', kCircumflex}, {'A', kTilde}, {'A', kDiaeresis}, {'A', kRing},
  {'A', kLigature}, {'C', kCedilla}, {'E', kGrave}, {'E', kAcute}, {'E', kCircumflex}, {'E', kDiaeresis},
  {'I', kGrave}, {'I', kAcute}, {'I', kCircumflex}, {'I', kDiaeresis}, {'D', kStroke}, {'N', kTilde},
  {'O', kGrave}, {'O', kAcute}, {'O', kCircumflex}, {'O', kTilde}, {'O', kDiaeresis}, {0, 0},
  {'O', kStroke}, {'U', kGrave}, {'U', kAcute}, {'U', kCircumflex}, {'U', kDiaeresis}, {'Y', kAcute},
  {'T', kThorn}, {'S', kSharp},
  {'A', kGrave}, {'A', kAcute}, {'A', kCircumflex}, {'A', kTilde}, {'A', kDiaeresis}, {'A', kRing},
  {'A', kLigature}, {'C', kCedilla}, {'E', kGrave}, {'E', kAcute}, {'E', kCircumflex}, {'E', kDiaeresis},
  {'I', kGrave}, {'I', kAcute}, {'I', kCircumflex}, {'I', kDiaeresis}, {'D', kStroke}, {'N', kTilde},
  {'O', kGrave}, {'O', kAcute}, {'O', kCircumflex}, {'O', kTilde}, {'O', kDiaeresis}, {0, 0},
  {'O', kStroke}, {'U', kGrave}, {'U', kAcute}, {'U', kCircumflex}, {'U', kDiaeresis}, {'Y', kAcute},
  {'T', kThorn}, {'Y', kDiaeresis},
};

// Tertiary bits.
constexpr unsigned kUpper = 1, kFullWidth = 2, kHiragana = 4;

enum Group : unsigned { kIgnored = 0, kSpecial = 1, kSymbol = 2, kDigit = 3, kLetter = 4, kOther = 5 };

struct Weight {
  Group group;
  unsigned primary;    // within the group
  unsigned accent;
  unsigned tertiary;
};

Weight WeighChar(WCHAR c, bool wordSort) {
  Weight w{kOther, c, 0, 0};
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD) {  // controls and the soft hyphen
    w.group = kIgnored;
    return w;
  }
  if (c >= 0xFF01 && c <= 0xFF5E) {  // full-width ASCII
    c = static_cast<WCHAR>(c - 0xFEE0);
    w.tertiary |= kFullWidth;
  } else if (c == 0x3000) {  // ideographic space
    c = u' ';
    w.tertiary |= kFullWidth;
  }
  if (c >= 0x3041 && c <= 0x3096) {
    w.tertiary |= kHiragana;
  } else if (c >= 0x30A1 && c <= 0x30F6) {
    c = static_cast<WCHAR>(c - 0x60);  // katakana weigh as their hiragana
  }
  if (wordSort && (c == u'-' || c == u'\'')) {
    w.group = kSpecial;
    w.primary = c;
    return w;
  }
  if (c >= u'0' && c <= u'9') {
    w.group = kDigit;
    w.primary = c;
    return w;
  }
  if (IsCharAlphaW(c)) {
    w.group = kLetter;
    if (IsCharUpperW(c)) w.tertiary |= kUpper;
    WCHAR base = c;
    if (c >= 0xC0 && c <= 0xFF && kLatin1[c - 0xC0].base) {
      base = static_cast<WCHAR>(kLatin1[c - 0xC0].base);
      w.accent = kLatin1[c - 0xC0].accent;
    }
    w.primary = platform::UpperChar(base);
    return w;
  }
  // Blanks, punctuation and signs; what is left (other digits, surrogates, private use) sorts last.
  if (!IsCharAlphaNumericW(c) && !(c >= 0xD800 && c <= 0xF8FF)) w.group = kSymbol;
  w.primary = c;
  return w;
}

struct Key {
  std::vector<Weight> weights;  // the characters that weigh, in order
  std::vector<std::pair<size_t, WCHAR>> specials;  // word-sort '-' and '\'' with their places
};

Key MakeKey(const WCHAR* s, size_t n, DWORD flags) {
  Key key;
  key.weights.reserve(n);
  bool wordSort = !(flags & SORT_STRINGSORT);
  for (size_t i = 0; i < n; ++i) {
    Weight w = WeighChar(s[i], wordSort);
    if (w.group == kIgnored) continue;
    if (w.group == kSpecial) {
      if (!(flags & NORM_IGNORESYMBOLS)) key.specials.emplace_back(i, s[i]);
      continue;
    }
    if (w.group == kSymbol && (flags & NORM_IGNORESYMBOLS)) continue;
    if (flags & (NORM_IGNORENONSPACE | LINGUISTIC_IGNOREDIACRITIC)) w.accent = 0;
    if (flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE)) w.tertiary &= ~kUpper;
    if (flags & NORM_IGNOREWIDTH) w.tertiary &= ~kFullWidth;
    if (flags & NORM_IGNOREKANATYPE) w.tertiary &= ~kHiragana;
    key.weights.push_back(w);
  }
  return key;
}

int Order(unsigned a, unsigned b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Compares one level over both texts; the shorter text wins when one is a prefix of the other.
template <typename Get>
int CompareLevel(const Key& a, const Key& b, Get get) {
  size_t n = a.weights.size() < b.weights.size() ? a.weights.size() : b.weights.size();
  for (size_t i = 0; i < n; ++i) {
    int r = Order(get(a.weights[i]), get(b.weights[i]));
    if (r) return r;
  }
  return Order(static_cast<unsigned>(a.weights.size() > n), static_cast<unsigned>(b.weights.size() > n));
}

// WeighChar of the ASCII characters, worked out once: the driver sorts and matches tables of
// ASCII names with thousands of comparisons.
Weight WeighFast(WCHAR c, bool wordSort) {
  struct Table {
    Weight w[2][0x80];
    Table() {
      for (int sort = 0; sort < 2; ++sort)
        for (WCHAR c = 0; c < 0x80; ++c) w[sort][c] = WeighChar(c, sort != 0);
    }
  };
  static const Table table;
  return c < 0x80 ? table.w[wordSort ? 1 : 0][c] : WeighChar(c, wordSort);
}

// The first level alone, character by character, without building the keys: it decides nearly
// every comparison, and only texts equal on it go on to the keys. *decided is false then.
int CompareFirstLevel(const WCHAR* s1, size_t n1, const WCHAR* s2, size_t n2, DWORD flags, bool* decided) {
  const bool wordSort = !(flags & SORT_STRINGSORT);
  const bool ignoreSymbols = (flags & NORM_IGNORESYMBOLS) != 0;
  // The next character of a text that weighs on the first level (its weight in *w), or n.
  auto next = [&](const WCHAR* s, size_t n, size_t i, Weight* w) {
    for (; i < n; ++i) {
      *w = WeighFast(s[i], wordSort);
      if (w->group == kIgnored || w->group == kSpecial || (w->group == kSymbol && ignoreSymbols)) continue;
      return i;
    }
    return n;
  };
  size_t i = 0, j = 0;
  for (;;) {
    Weight a{}, b{};
    i = next(s1, n1, i, &a);
    j = next(s2, n2, j, &b);
    const bool endA = i == n1, endB = j == n2;
    if (endA || endB) {
      *decided = endA != endB;
      return Order(static_cast<unsigned>(!endA), static_cast<unsigned>(!endB));
    }
    const int r = Order((static_cast<unsigned>(a.group) << 16) | a.primary, (static_cast<unsigned>(b.group) << 16) | b.primary);
    if (r) {
      *decided = true;
      return r;
    }
    ++i;
    ++j;
  }
}

int Compare(const WCHAR* s1, size_t n1, const WCHAR* s2, size_t n2, DWORD flags) {
  bool decided = false;
  const int first = CompareFirstLevel(s1, n1, s2, n2, flags, &decided);
  if (decided) return first < 0 ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  Key a = MakeKey(s1, n1, flags);
  Key b = MakeKey(s2, n2, flags);
  int r = CompareLevel(a, b, [](const Weight& w) { return (static_cast<unsigned>(w.group) << 16) | w.primary; });
  if (!r) r = CompareLevel(a, b, [](const Weight& w) { return w.accent; });
  if (!r) r = CompareLevel(a, b, [](const Weight& w) { return w.tertiary; });
  if (!r) {
    size_t m = a.specials.size() < b.specials.size() ? a.specials.size() : b.specials.size();
    for (size_t i = 0; i < m && !r; ++i) {
      // The text whose mark comes later sorts first ("coop" < "co-op" < "-coop").
      r = Order(static_cast<unsigned>(b.specials[i].first), static_cast<unsigned>(a.specials[i].first));
      if (!r) r = Order(a.specials[i].second, b.specials[i].second);
    }
    if (!r) r = Order(static_cast<unsigned>(a.specials.size()), static_cast<unsigned>(b.specials.size()));
  }
  return r < 0 ? CSTR_LESS_THAN : (r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL);
}

template <typename Ch>
size_t CountOf(const Ch* s, int cch) {
  if (cch >= 0) return static_cast<size_t>(cch);
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

bool CheckArguments(LCID locale, DWORD flags, const void* s1, const void* s2) {
  if (!s1 || !s2 || !platform::IsKnownLocale(locale)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (flags & ~kKnownFlags) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  return true;
}

}  // namespace

extern "C" int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, PCWSTR lpString1, int cchCount1,
                                     PCWSTR lpString2, int cchCount2) {
  if (!CheckArguments(Locale, dwCmpFlags, lpString1, lpString2)) return 0;
  return Compare(lpString1, CountOf(lpString1, cchCount1), lpString2, CountOf(lpString2, cchCount2), dwCmpFlags);
}

extern "C" int WINAPI CompareStringA(LCID Locale, DWORD dwCmpFlags, PCSTR lpString1, int cchCount1,
                                     PCSTR lpString2, int cchCount2) {
  if (!CheckArguments(Locale, dwCmpFlags, lpString1, lpString2)) return 0;
  std::u16string w1 = platform::AnsiToWide(std::string_view(lpString1, CountOf(lpString1, cchCount1)));
  std::u16string w2 = platform::AnsiToWide(std::string_view(lpString2, CountOf(lpString2, cchCount2)));
  return Compare(w1.data(), w1.size(), w2.data(), w2.size(), dwCmpFlags);
}
