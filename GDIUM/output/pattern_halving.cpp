// Halving of one-bit patterns (see pattern_halving.h).
#include "output/pattern_halving.h"

namespace {

// The four output pixels of one source byte pair (upper and lower row), as a nibble.
BYTE HalveByte(BYTE upper, BYTE lower) {
  BYTE nibble = 0;
  for (int pair = 0; pair < 4; ++pair) {
    int shift = 6 - 2 * pair;
    int set = ((upper >> (shift + 1)) & 1) + ((upper >> shift) & 1) + ((lower >> (shift + 1)) & 1) +
              ((lower >> shift) & 1);
    nibble = static_cast<BYTE>((nibble << 1) | (set >= 2 ? 1 : 0));
  }
  return nibble;
}

}  // namespace

LONG HalvePatternBits(LONG width, BYTE* bits, LONG rows, LONG* outBytesPerRow) {
  LONG sourceBytes = width > 0 ? (width + 7) / 8 : 0;
  LONG outBytes = (sourceBytes + 1) / 2;
  if (outBytesPerRow != nullptr) *outBytesPerRow = outBytes;
  if (bits == nullptr || rows < 2 || sourceBytes == 0) return rows > 0 ? rows / 2 : 0;
  LONG outRows = rows / 2;
  for (LONG k = 0; k < outRows; ++k) {
    // Output row k lies at or before source row 2k, and each output byte is written only after
    // the source bytes it covers were read, so the reduction can run in place.
    const BYTE* upper = bits + static_cast<SIZE_T>(2 * k) * sourceBytes;
    const BYTE* lower = upper + sourceBytes;
    BYTE* out = bits + static_cast<SIZE_T>(k) * outBytes;
    for (LONG m = 0; m < outBytes; ++m) {
      LONG j = 2 * m;
      BYTE high = HalveByte(upper[j], lower[j]);
      BYTE low = (j + 1 < sourceBytes) ? HalveByte(upper[j + 1], lower[j + 1]) : 0;
      out[m] = static_cast<BYTE>((high << 4) | low);
    }
  }
  return outRows;
}
