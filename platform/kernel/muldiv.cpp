// MulDiv: scaling by a ratio without intermediate overflow, rounded as Windows rounds.
#include "windows.h"

// a * b / c with a 64-bit product, rounded half away from zero. -1 when c is 0 or when the
// result lies outside -2147483647..2147483647 (so -1 is also an ordinary result).
extern "C" int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  LONGLONG product = static_cast<LONGLONG>(nNumber) * nNumerator;
  bool negative = (product < 0) != (nDenominator < 0);
  ULONGLONG p = product < 0 ? 0 - static_cast<ULONGLONG>(product) : static_cast<ULONGLONG>(product);
  ULONGLONG d = nDenominator < 0 ? 0 - static_cast<ULONGLONG>(static_cast<LONGLONG>(nDenominator))
                                 : static_cast<ULONGLONG>(nDenominator);
  ULONGLONG q = p / d;
  if ((p % d) * 2 >= d) ++q;
  if (q > 0x7FFFFFFF) return -1;
  LONGLONG result = negative ? -static_cast<LONGLONG>(q) : static_cast<LONGLONG>(q);
  return static_cast<int>(result);
}
