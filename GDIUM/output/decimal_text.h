// Decimal numbers written straight into a character buffer: the same digits the renderer's
// formatter gives for %d and %u, for the encoders that write their numbers without a format.
#pragma once

#include <windows.h>

// The longest text of a 32-bit value: a sign and ten digits.
constexpr int kDecimalTextMax = 11;

namespace decimal_text {

// "00" .. "99": two digits per step.
inline constexpr CHAR kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline int DigitCount(DWORD v) {
  int n = 1;
  for (;;) {
    if (v < 10) return n;
    if (v < 100) return n + 1;
    if (v < 1000) return n + 2;
    if (v < 10000) return n + 3;
    v /= 10000;
    n += 4;
  }
}

}  // namespace decimal_text

// Writes v at p (no NUL) and returns the position behind it.
inline LPSTR PutUnsignedDecimal(LPSTR p, DWORD v) {
  LPSTR end = p + decimal_text::DigitCount(v);
  LPSTR q = end;
  while (v >= 100) {
    DWORD pair = (v % 100) * 2;
    v /= 100;
    *--q = decimal_text::kDigitPairs[pair + 1];
    *--q = decimal_text::kDigitPairs[pair];
  }
  if (v >= 10) {
    *--q = decimal_text::kDigitPairs[v * 2 + 1];
    *--q = decimal_text::kDigitPairs[v * 2];
  } else {
    *--q = static_cast<CHAR>('0' + v);
  }
  return end;
}

inline LPSTR PutSignedDecimal(LPSTR p, LONG v) {
  DWORD magnitude = static_cast<DWORD>(v);
  if (v < 0) {
    *p++ = '-';
    magnitude = 0u - magnitude;  // unsigned, so that the most negative value keeps its digits
  }
  return PutUnsignedDecimal(p, magnitude);
}
