// The renderer's formatter (see format_string.h for the conversions).
#include "vector/format_string.h"

namespace {

// Output cursor bounded by the destination: characters past the room are dropped.
struct Out {
  LPSTR pos;
  LPSTR end;  // last byte, kept for the NUL

  void Put(CHAR c) {
    if (pos < end) *pos++ = c;
  }
  void Put(LPCSTR text, SIZE_T length) {
    SIZE_T room = static_cast<SIZE_T>(end - pos);
    if (length > room) length = room;
    for (SIZE_T i = 0; i < length; ++i) pos[i] = text[i];
    pos += length;
  }
};

// Decimal digits of v at the end of buf (at least 10 bytes); returns the first digit.
LPSTR UnsignedDigits(DWORD v, LPSTR bufEnd) {
  LPSTR p = bufEnd;
  do {
    *--p = static_cast<CHAR>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return p;
}

void PutSigned(Out& out, LONG value, int width) {
  CHAR buf[12];
  LPSTR end = buf + sizeof(buf);
  BOOL negative = value < 0;
  // Negate in unsigned arithmetic so that the most negative value keeps its digits.
  DWORD magnitude = negative ? 0u - static_cast<DWORD>(value) : static_cast<DWORD>(value);
  LPSTR p = UnsignedDigits(magnitude, end);
  if (negative) *--p = '-';
  int length = static_cast<int>(end - p);
  for (int i = length; i < width; ++i) out.Put('0');  // padding goes in front of the sign too
  out.Put(p, static_cast<SIZE_T>(length));
}

void PutUnsigned(Out& out, DWORD value) {
  CHAR buf[10];
  LPSTR end = buf + sizeof(buf);
  LPSTR p = UnsignedDigits(value, end);
  out.Put(p, static_cast<SIZE_T>(end - p));
}

void PutHex(Out& out, DWORD value) {
  static const CHAR kHexDigits[] = "0123456789ABCDEF";
  CHAR buf[8];
  LPSTR end = buf + sizeof(buf);
  LPSTR p = end;
  do {
    *--p = kHexDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  if (end - p < 2) *--p = '0';
  out.Put(p, static_cast<SIZE_T>(end - p));
}

// 24.8 fixed point: integer part, then the fraction in thousandths without trailing zeros.
void PutFixed(Out& out, LONG value) {
  DWORD magnitude = static_cast<DWORD>(value);
  if (value < 0) {
    out.Put('-');
    magnitude = 0u - magnitude;
  }
  PutUnsigned(out, magnitude >> 8);
  DWORD fraction = magnitude & 0xFF;
  if (fraction == 0) return;
  DWORD thousandths = (((fraction * 100000) >> 8) + 50) / 100;  // 4 .. 996
  out.Put('.');
  static const DWORD kDivisors[] = {100, 10, 1};
  for (DWORD divisor : kDivisors) {
    out.Put(static_cast<CHAR>('0' + thousandths / divisor));
    thousandths %= divisor;
    if (thousandths == 0) break;
  }
}

}  // namespace

int FormatString(LPSTR dest, SIZE_T destSize, LPCSTR format, va_list args) {
  if (dest == nullptr || destSize == 0) return 0;
  Out out{dest, dest + destSize - 1};
  int width = 0;
  if (format != nullptr) {
    for (LPCSTR f = format; *f != '\0'; ++f) {
      if (*f != '%') {
        out.Put(*f);
        continue;
      }
      ++f;
      while (*f >= '0' && *f <= '9') {  // only the last digit counts
        width = *f - '0';
        ++f;
      }
      CHAR conversion = *f;
      if (conversion == '\0') break;  // a lone % at the end is dropped
      switch (conversion) {
        case 'd':
          PutSigned(out, static_cast<LONG>(va_arg(args, unsigned int)), width);
          break;
        case 'l':
          PutSigned(out, static_cast<LONG>(va_arg(args, unsigned int)), 0);
          break;
        case 'u':
          PutUnsigned(out, va_arg(args, unsigned int));
          break;
        case 'x':
        case 'X':
          PutHex(out, va_arg(args, unsigned int));
          break;
        case 'c':
          out.Put(static_cast<CHAR>(va_arg(args, unsigned int) & 0xFF));
          break;
        case 's': {
          LPCSTR text = va_arg(args, LPCSTR);
          if (text != nullptr) {
            while (*text != '\0') out.Put(*text++);
          }
          break;
        }
        case 'b':
          if (va_arg(args, unsigned int) != 0) {
            out.Put("true", 4);
          } else {
            out.Put("false", 5);
          }
          break;
        case 'f':
          PutFixed(out, static_cast<LONG>(va_arg(args, unsigned int)));
          break;
        default:
          out.Put(conversion);  // takes no argument; "%%" gives one per-cent sign
          break;
      }
    }
  }
  *out.pos = '\0';
  return static_cast<int>(out.pos - dest);
}

int PrintToBuffer(LPSTR dest, SIZE_T destSize, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int length = FormatString(dest, destSize, format, args);
  va_end(args);
  return length;
}

int FormatSignedTenths(LONG value, LPSTR dest) {
  if (dest == nullptr) return 1;
  CHAR buf[kSignedTenthsSize];
  LPSTR end = buf + sizeof(buf);
  BOOL negative = value < 0;
  DWORD magnitude = negative ? 0u - static_cast<DWORD>(value) : static_cast<DWORD>(value);
  LPSTR p = end;
  *--p = static_cast<CHAR>('0' + magnitude % 10);
  *--p = '.';
  p = UnsignedDigits(magnitude / 10, p);
  if (negative) *--p = '-';
  SIZE_T length = static_cast<SIZE_T>(end - p);
  for (SIZE_T i = 0; i < length; ++i) dest[i] = p[i];
  dest[length] = '\0';
  return 1;
}
