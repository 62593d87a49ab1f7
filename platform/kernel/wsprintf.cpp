// wsprintfW/wsprintfA and their va_list forms: the window system's small formatter.
//
// It is not printf. The rules copied here, as Windows applies them:
// - at most 1024 characters are written, terminator included; a text that is cut reports 1024;
// - flags are '-', '#', '0', each at most once and in that order; no '+', ' ' or '*';
// - '#' puts 0x/0X before hex digits (also before 0) and the prefix is not counted in the width;
// - '0' pads numbers with zeros up to the width even when a precision is given; strings and
//   characters are always padded with blanks;
// - a precision gives numbers a minimum length, sign included (0 still prints "0"), and cuts
//   strings;
// - %p is the pointer as 16 upper-case hex digits;
// - an unknown conversion character is printed as it stands; a format that ends inside a
//   conversion prints nothing for it.
#include <stdarg.h>

#include <string>

#include "kernel/ansi.h"
#include "windows.h"

namespace {

constexpr size_t kMaxOutput = 1024;  // characters, terminator included

template <typename Ch>
class Output {
 public:
  explicit Output(Ch* buffer) : buffer_(buffer) {}

  void Put(Ch c) {
    if (count_ < kMaxOutput - 1) buffer_[count_++] = c;
    else cut_ = true;
  }
  void Put(const Ch* s, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(s[i]);
  }
  void Pad(Ch c, int n) {
    for (int i = 0; i < n; ++i) Put(c);
  }
  int Finish() {
    buffer_[count_] = 0;
    return cut_ ? static_cast<int>(kMaxOutput) : static_cast<int>(count_);
  }

 private:
  Ch* buffer_;
  size_t count_ = 0;
  bool cut_ = false;
};

struct Conversion {
  bool left = false;
  bool prefix = false;
  bool zero = false;
  int width = 0;
  int precision = -1;
  enum Size { kDefault, kShort, kLong, kWide, k64 } size = kDefault;
};

template <typename Ch>
std::basic_string<Ch> FromNarrow(const char* s, size_t n);
template <>
std::basic_string<char> FromNarrow<char>(const char* s, size_t n) { return std::string(s, n); }
template <>
std::basic_string<char16_t> FromNarrow<char16_t>(const char* s, size_t n) {
  return platform::AnsiToWide(std::string_view(s, n));
}

template <typename Ch>
std::basic_string<Ch> FromWide(const char16_t* s, size_t n);
template <>
std::basic_string<char> FromWide<char>(const char16_t* s, size_t n) {
  return platform::WideToAnsi(std::u16string_view(s, n));
}
template <>
std::basic_string<char16_t> FromWide<char16_t>(const char16_t* s, size_t n) { return std::u16string(s, n); }

template <typename Ch>
void PutPadded(Output<Ch>& out, const Conversion& conv, const Ch* text, size_t n) {
  int pad = conv.width > static_cast<int>(n) ? conv.width - static_cast<int>(n) : 0;
  if (!conv.left) out.Pad(Ch(' '), pad);
  out.Put(text, n);
  if (conv.left) out.Pad(Ch(' '), pad);
}

// Length of a text argument, reading no further than `limit` characters (negative: no limit), so
// that a precision also bounds the read of an unterminated buffer.
template <typename T>
size_t BoundedLength(const T* s, int limit) {
  size_t n = 0;
  while ((limit < 0 || n < static_cast<size_t>(limit)) && s[n]) ++n;
  return n;
}

// %s, wide or narrow as the conversion says; text of the other width is converted first and the
// precision then cuts the converted text.
template <typename Ch>
void PutString(Output<Ch>& out, const Conversion& conv, bool wide, const void* arg) {
  static const char kNull[] = "(null)";
  std::basic_string<Ch> text;
  if (!arg) {
    text = FromNarrow<Ch>(kNull, sizeof kNull - 1);
  } else if (wide) {
    const char16_t* s = static_cast<const char16_t*>(arg);
    text = FromWide<Ch>(s, BoundedLength(s, conv.precision));
  } else {
    const char* s = static_cast<const char*>(arg);
    text = FromNarrow<Ch>(s, BoundedLength(s, conv.precision));
  }
  size_t n = text.size();
  if (conv.precision >= 0 && n > static_cast<size_t>(conv.precision)) n = static_cast<size_t>(conv.precision);
  PutPadded(out, conv, text.data(), n);
}

template <typename Ch>
void PutChar(Output<Ch>& out, const Conversion& conv, bool wide, int arg) {
  std::basic_string<Ch> text;
  if (wide) {
    char16_t c = static_cast<char16_t>(arg);
    text = FromWide<Ch>(&c, 1);
  } else {
    char c = static_cast<char>(arg);
    text = FromNarrow<Ch>(&c, 1);
  }
  // A character that the other width cannot hold still takes its place.
  if (text.empty()) text.assign(1, Ch(0));
  PutPadded(out, conv, text.data(), text.size());
}

template <typename Ch>
void PutNumber(Output<Ch>& out, const Conversion& conv, ULONGLONG magnitude, bool negative, int base, bool upper) {
  Ch digits[24];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[n++] = Ch(set[magnitude % static_cast<unsigned>(base)]);
    magnitude /= static_cast<unsigned>(base);
  } while (magnitude);
  // The precision counts the sign with the digits ("%.3d" of -7 is "-07").
  int sign = negative ? 1 : 0;
  int zeros = conv.precision > n + sign ? conv.precision - n - sign : 0;
  int body = n + zeros + sign;
  int pad = conv.width > body ? conv.width - body : 0;
  bool hexPrefix = conv.prefix && base == 16;

  auto putPrefixAndSign = [&] {
    if (hexPrefix) {
      out.Put(Ch('0'));
      out.Put(Ch(upper ? 'X' : 'x'));
    }
    if (negative) out.Put(Ch('-'));
  };
  if (conv.left) {
    putPrefixAndSign();
    out.Pad(Ch('0'), zeros);
    while (n) out.Put(digits[--n]);
    out.Pad(Ch(' '), pad);
  } else if (conv.zero) {
    putPrefixAndSign();
    out.Pad(Ch('0'), pad + zeros);
    while (n) out.Put(digits[--n]);
  } else {
    out.Pad(Ch(' '), pad);
    putPrefixAndSign();
    out.Pad(Ch('0'), zeros);
    while (n) out.Put(digits[--n]);
  }
}

template <typename Ch>
int Format(Ch* buffer, const Ch* fmt, va_list args) {
  if (!buffer) return 0;
  Output<Ch> out(buffer);
  if (!fmt) return out.Finish();
  constexpr bool kWideFunction = sizeof(Ch) == 2;

  const Ch* p = fmt;
  while (*p) {
    if (*p != Ch('%')) {
      out.Put(*p++);
      continue;
    }
    ++p;
    if (*p == Ch('%')) {
      out.Put(*p++);
      continue;
    }
    Conversion conv;
    if (*p == Ch('-')) { conv.left = true; ++p; }
    if (*p == Ch('#')) { conv.prefix = true; ++p; }
    if (*p == Ch('0')) { conv.zero = true; ++p; }
    while (*p >= Ch('0') && *p <= Ch('9')) {
      if (conv.width < 100000) conv.width = conv.width * 10 + (*p - Ch('0'));
      ++p;
    }
    if (*p == Ch('.')) {
      ++p;
      conv.precision = 0;
      while (*p >= Ch('0') && *p <= Ch('9')) {
        if (conv.precision < 100000) conv.precision = conv.precision * 10 + (*p - Ch('0'));
        ++p;
      }
    }
    if (*p == Ch('l')) { conv.size = Conversion::kLong; ++p; }
    else if (*p == Ch('h')) { conv.size = Conversion::kShort; ++p; }
    else if (*p == Ch('w')) { conv.size = Conversion::kWide; ++p; }
    else if (*p == Ch('I')) {
      ++p;
      if (p[0] == Ch('6') && p[1] == Ch('4')) { conv.size = Conversion::k64; p += 2; }
      else if (p[0] == Ch('3') && p[1] == Ch('2')) { p += 2; }
      else conv.size = Conversion::k64;  // %I alone is pointer-sized
    }
    Ch type = *p;
    if (!type) break;
    ++p;
    switch (type) {
      case Ch('s'):
      case Ch('S'): {
        bool wide;
        if (conv.size == Conversion::kShort) wide = false;
        else if (conv.size == Conversion::kLong || conv.size == Conversion::kWide) wide = true;
        else wide = (type == Ch('s')) == kWideFunction;
        PutString(out, conv, wide, va_arg(args, const void*));
        break;
      }
      case Ch('c'):
      case Ch('C'): {
        bool wide;
        if (conv.size == Conversion::kShort) wide = false;
        else if (conv.size == Conversion::kLong || conv.size == Conversion::kWide) wide = true;
        else wide = (type == Ch('c')) == kWideFunction;
        PutChar(out, conv, wide, va_arg(args, int));
        break;
      }
      case Ch('d'):
      case Ch('i'): {
        LONGLONG v = conv.size == Conversion::k64 ? va_arg(args, long long) : va_arg(args, int);
        ULONGLONG magnitude = v < 0 ? 0 - static_cast<ULONGLONG>(v) : static_cast<ULONGLONG>(v);
        PutNumber(out, conv, magnitude, v < 0, 10, false);
        break;
      }
      case Ch('u'):
      case Ch('x'):
      case Ch('X'): {
        ULONGLONG v = conv.size == Conversion::k64 ? va_arg(args, unsigned long long) : va_arg(args, unsigned int);
        PutNumber(out, conv, v, false, type == Ch('u') ? 10 : 16, type == Ch('X'));
        break;
      }
      case Ch('p'): {
        ULONGLONG v = reinterpret_cast<ULONG_PTR>(va_arg(args, void*));
        conv.width = 16;
        conv.precision = -1;
        conv.zero = true;
        PutNumber(out, conv, v, false, 16, true);
        break;
      }
      default:
        out.Put(type);
        break;
    }
  }
  return out.Finish();
}

}  // namespace

extern "C" int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) {
  va_list args;
  va_copy(args, arglist);
  int n = Format<char16_t>(lpOut, lpFmt, args);
  va_end(args);
  return n;
}

extern "C" int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
  va_list args;
  va_copy(args, arglist);
  int n = Format<char>(lpOut, lpFmt, args);
  va_end(args);
  return n;
}

extern "C" int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = Format<char16_t>(lpOut, lpFmt, args);
  va_end(args);
  return n;
}

extern "C" int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = Format<char>(lpOut, lpFmt, args);
  va_end(args);
  return n;
}
