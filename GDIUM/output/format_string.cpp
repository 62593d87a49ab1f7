// The renderer's formatter (see format_string.h for the conversions).
#include "output/format_string.h"

#include "output/decimal_text.h"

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

void PutSigned(Out& out, LONG value, int width) {
  CHAR buf[kDecimalTextMax];
  int length = static_cast<int>(PutSignedDecimal(buf, value) - buf);
  for (int i = length; i < width; ++i) out.Put('0');  // padding goes in front of the sign too
  out.Put(buf, static_cast<SIZE_T>(length));
}

void PutUnsigned(Out& out, DWORD value) {
  CHAR buf[kDecimalTextMax];
  out.Put(buf, static_cast<SIZE_T>(PutUnsignedDecimal(buf, value) - buf));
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
        LPCSTR run = f;  // copy the text up to the next conversion in one piece
        while (f[1] != '\0' && f[1] != '%') ++f;
        out.Put(run, static_cast<SIZE_T>(f - run + 1));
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
  DWORD magnitude = static_cast<DWORD>(value);
  LPSTR p = dest;
  if (value < 0) {
    *p++ = '-';  // also for -0.9 .. -0.1, whose whole part is 0
    magnitude = 0u - magnitude;
  }
  p = PutUnsignedDecimal(p, magnitude / 10);
  *p++ = '.';
  *p++ = static_cast<CHAR>('0' + magnitude % 10);
  *p = '\0';
  return 1;
}
