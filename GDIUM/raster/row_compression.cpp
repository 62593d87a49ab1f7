// Row encoder of PCL adaptive compression (see row_compression.h).
//
// The scans work sixteen bytes at a time with SSE2, which every x64 processor has: a row is
// compared with its seed, or with itself shifted by one byte, in one instruction per 16 bytes, and
// the compare's byte mask becomes a bit mask whose lowest set or clear bit is the next place of
// interest. Before an encoder writes anything it counts what it will have to send (changed bytes
// for a delta row, pairs of equal neighbours for PackBits); when even the best arrangement of that
// could not beat its limit it gives up at once, which is the answer the full encoding would give.
// The output is exactly what the byte-by-byte rules give; the length limits are tested before each
// piece is written, which gives the same answer because the output only grows.
#include "raster/row_compression.h"

#include <emmintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>  // _BitScanForward64
#endif

#include "output/command_encoders.h"
#include "record/render_device.h"

namespace {

constexpr DWORD kLiteralMax = 128;        // bytes (or pixels) of one PackBits literal or repeat
constexpr BYTE kRepeatFull = 0x81;        // PackBits control of a 128-fold repeat
constexpr DWORD kDeltaGroupMax = 8;       // changed bytes of one delta command
constexpr DWORD kDeltaShortOffset = 31;   // offsets from 31 on continue in further bytes
constexpr DWORD kDeltaLastGroupOffset = 1024;  // a group that ends the row must start closer
constexpr DWORD kBlock = 16;              // bytes of one SSE2 register
// Output a fast PackBits step may touch, which must lie inside the row length - 1 bytes of the
// output: a literal's control byte, 16 singles, a two-byte repeat and one scratch byte.
constexpr DWORD kFastStepRoom = 1 + kBlock + 2 + 1;
// Map bits of the first 17 bytes of a fast step: its pair must start among them.
constexpr ULONGLONG kFastSinglesBits = (1ull << (kBlock + 1)) - 1;

// Index of the lowest set bit of a non-zero word.
inline DWORD LowestBit(ULONGLONG v) {
#if defined(_MSC_VER) && !defined(__clang__)
  unsigned long bit;
  _BitScanForward64(&bit, v);
  return bit;
#else
  return static_cast<DWORD>(__builtin_ctzll(v));
#endif
}

// Picks a when c holds, else b, by masking: the conditions it serves follow the row's bytes,
// which no branch predictor guesses.
inline DWORD Select(bool c, DWORD a, DWORD b) { return b ^ ((a ^ b) & (0u - static_cast<DWORD>(c))); }

// Set bits of a word, summed in ever wider fields (SSE2 has no population count).
inline DWORD CountBits(ULONGLONG v) {
  v -= (v >> 1) & 0x5555555555555555ull;
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<DWORD>((v * 0x0101010101010101ull) >> 56);
}

inline __m128i Load16(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Bit k set when a[k] == b[k], for the 16 bytes from a and b.
inline DWORD SameMask16(const BYTE* a, const BYTE* b) {
  return static_cast<DWORD>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load16(a), Load16(b))));
}

// Copies a short piece without a library call or a loop for the common lengths (the pieces of
// PackBits literals and delta groups). `room` is how many bytes `to` may take, `readable` how many
// `from` holds: with 16 of each the piece goes as one unaligned 16-byte store whatever its length
// (the bytes past the piece are scratch that later output overwrites), so the length chooses no
// branch.
inline void CopyPiece(BYTE* to, const BYTE* from, DWORD length, DWORD room, DWORD readable) {
  if (length <= kBlock && room >= kBlock && readable >= kBlock) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), Load16(from));
  } else if (length > kBlock) {
    // Whole 16-byte blocks, then the last 16 bytes of the piece (overlapping the previous block).
    DWORD k = 0;
    for (; k + kBlock < length; k += kBlock) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), Load16(from + k));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + length - kBlock), Load16(from + length - kBlock));
  } else {
    for (DWORD k = 0; k < length; ++k) to[k] = from[k];
  }
}

// The sum of the 16 bytes (psadbw against zero adds each half into a 64-bit lane).
inline DWORD SumBytes(__m128i v) {
  const __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
  return static_cast<DWORD>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// 16 zeros then 16 0xFF: the 16 bytes from offset r select the last r lanes of a register.
const BYTE kTailLanes[2 * kBlock] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                     0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// How many k < n have a[k] == b[k]. Each compare gives -1 in the bytes that are equal, so
// subtracting it counts them in 16 byte-sized counters; those are summed (psadbw against zero)
// before 255 steps could wrap them.
DWORD CountSame(const BYTE* a, const BYTE* b, DWORD n) {
  DWORD count = 0, i = 0;
  const __m128i zero = _mm_setzero_si128();
  while (i + kBlock <= n) {
    DWORD steps = (n - i) / kBlock;
    if (steps > 255) steps = 255;
    __m128i counters = zero;
    for (DWORD s = 0; s < steps; ++s, i += kBlock) {
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(Load16(a + i), Load16(b + i)));
    }
    count += SumBytes(counters);
  }
  if (i < n && n >= kBlock) {
    // The last 16 bytes once more, counting only the lanes past i: kTailLanes from offset
    // n - i has 0xFF in the last n - i lanes.
    const __m128i lanes = Load16(kTailLanes + (n - i));
    const __m128i same = _mm_cmpeq_epi8(Load16(a + n - kBlock), Load16(b + n - kBlock));
    count += SumBytes(_mm_and_si128(_mm_sub_epi8(zero, same), lanes));
    i = n;
  }
  for (; i < n; ++i) count += a[i] == b[i];
  return count;
}

// First index from `i` at which a and b differ, or n.
DWORD FirstDifference(const BYTE* a, const BYTE* b, DWORD i, DWORD n) {
  for (; i + kBlock <= n; i += kBlock) {
    const DWORD same = SameMask16(a + i, b + i);
    if (same != 0xFFFF) return i + LowestBit(~same);
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return i;
  }
  return n;
}

// Changed bytes from i (which differs) up to the first unchanged one, at most 8. The 8-byte
// compare leaves the upper half of the mask all equal (zero against zero), which caps the count.
DWORD DeltaGroupLength(const BYTE* row, const BYTE* seed, DWORD i, DWORD n) {
  if (i + kDeltaGroupMax <= n) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(seed + i));
    return LowestBit(static_cast<DWORD>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))));
  }
  DWORD g = 1;
  while (i + g < n && g < kDeltaGroupMax && row[i + g] != seed[i + g]) ++g;
  return g;
}

// Where a row's runs are, as bits: bit j is set when row[j] == row[j + 1] (never for the last
// byte). A PackBits run starts at a set bit and ends at the next clear one, a literal stretch ends
// at the next set bit, so each piece of the row is found with a bit scan rather than a walk over
// its bytes. The map covers kMapBytes of the row at a time and moves on as the encoder does.
class PairMap {
 public:
  static constexpr DWORD kWindowBits = 56;  // bits a window always holds
  static constexpr ULONGLONG kWindowMask = (1ull << kWindowBits) - 1;

  PairMap(const BYTE* row, DWORD n) : row_(row), n_(n) { Build(0); }

  // Pairs of equal neighbours in the mapped part.
  DWORD Pairs() const {
    DWORD pairs = 0;
    for (DWORD w = 0; w < words_; ++w) pairs += CountBits(bits_[w]);
    return pairs;
  }
  DWORD end() const { return end_; }

  // The first j from i with row[j] == row[j + 1], or n.
  DWORD NextPair(DWORD i) { return Scan(i, 0); }
  // The first j from i with row[j] != row[j + 1]: a run from i ends there. Always below n.
  DWORD RunLast(DWORD i) { return Scan(i, ~0ull); }

  // The map from i on, bit 0 for i, read as one unaligned word at i's byte of the map and cut to
  // 56 bits: `known` of them (56; fewer near the end of the mapped part, where the last byte's
  // bit is left out; none when i lies outside it) are bits of the map, the rest read as zero.
  ULONGLONG Window(DWORD i, DWORD* known) const {
    if (i + 1 >= end_) {  // the encoder only moves forward: i is never before the mapped part
      *known = 0;
      return 0;
    }
    const DWORD at = i - start_;
    ULONGLONG word;
    CopyMemory(&word, reinterpret_cast<const BYTE*>(bits_) + at / 8, sizeof(word));
    *known = end_ - 1 - i < kWindowBits ? end_ - 1 - i : kWindowBits;
    return (word >> (at % 8)) & kWindowMask;  // clear bits past 56 end every run's bit scan
  }

 private:
  static constexpr DWORD kMapBytes = 2048;
  static constexpr DWORD kWordBits = 64;

  // The map of the kMapBytes from `start` (a multiple of kMapBytes), or of the rest of the row.
  void Build(DWORD start) {
    start_ = start;
    end_ = n_ - start < kMapBytes ? n_ : start + kMapBytes;
    words_ = (end_ - start + kWordBits - 1) / kWordBits;
    for (DWORD w = 0; w <= words_; ++w) bits_[w] = 0;  // with the zero word a window may read
    // A word of neighbour compares from four 16-byte compares, then 16 at a time, while the
    // bytes after them are in the row.
    DWORD j = start;
    for (; j < end_ && j + kWordBits + 1 <= n_; j += kWordBits) {
      bits_[(j - start) / kWordBits] = static_cast<ULONGLONG>(SameMask16(row_ + j, row_ + j + 1)) |
                                       static_cast<ULONGLONG>(SameMask16(row_ + j + 16, row_ + j + 17)) << 16 |
                                       static_cast<ULONGLONG>(SameMask16(row_ + j + 32, row_ + j + 33)) << 32 |
                                       static_cast<ULONGLONG>(SameMask16(row_ + j + 48, row_ + j + 49)) << 48;
    }
    for (; j < end_ && j + kBlock + 1 <= n_; j += kBlock) {
      const DWORD at = j - start;
      bits_[at / kWordBits] |= static_cast<ULONGLONG>(SameMask16(row_ + j, row_ + j + 1)) << (at % kWordBits);
    }
    if (j + 1 >= end_) return;
    if (n_ >= kBlock + 1 && n_ - kBlock - 1 >= start) {
      // The row's last 16 neighbour compares, overlapping some made already (which set the
      // same bits); they may straddle two words.
      const DWORD at = n_ - kBlock - 1 - start;
      const ULONGLONG same = SameMask16(row_ + n_ - kBlock - 1, row_ + n_ - kBlock);
      bits_[at / kWordBits] |= same << (at % kWordBits);
      if (at % kWordBits > kWordBits - kBlock) bits_[at / kWordBits + 1] |= same >> (kWordBits - at % kWordBits);
      return;
    }
    // A row of 16 bytes or less after the start, one byte at a time; the last byte has no neighbour.
    for (; j + 1 < end_; ++j) {
      const DWORD at = j - start;
      if (row_[j] == row_[j + 1]) bits_[at / kWordBits] |= 1ull << (at % kWordBits);
    }
  }

  // The first j from i whose bit, flipped by `flip`, is set; n when there is none (only asked for
  // set bits: every flipped map has a set bit at n - 1).
  DWORD Scan(DWORD i, ULONGLONG flip) {
    while (i < n_) {
      if (i >= end_) Build(i - i % kMapBytes);
      const DWORD at = i - start_;
      DWORD w = at / kWordBits;
      ULONGLONG bits = (bits_[w] ^ flip) & (~0ull << (at % kWordBits));
      while (bits == 0 && ++w < words_) bits = bits_[w] ^ flip;
      if (bits != 0) return start_ + w * kWordBits + LowestBit(bits);
      i = end_;
    }
    return n_;
  }

  const BYTE* row_;
  DWORD n_;
  DWORD start_ = 0, end_ = 0, words_ = 0;
  ULONGLONG bits_[kMapBytes / kWordBits + 1];
};

// PackBits output under construction: the row length bounds it, and `Fits` answers whether
// `need` more bytes keep it shorter than the row (else the encoder gives up, as the whole result
// would not be shorter either).
struct PackBitsOut {
  BYTE* out;
  DWORD length;   // bytes written
  DWORD limit;    // the row length
  DWORD literal;  // units in the open literal, 0 when none is open
  DWORD control;  // where the open literal's control byte goes

  bool Fits(DWORD need) const { return length + need < limit; }
  // Bytes the output buffer (limit - 1 bytes) can still take.
  DWORD Room() const { return limit - 1 - length; }
  void OpenLiteral() {
    control = length++;
  }
  void CloseLiteral() {
    if (literal == 0) return;
    out[control] = static_cast<BYTE>(literal - 1);
    literal = 0;
  }
};

// True when PackBits of `units` units (bytes or pixels of `unitBytes` bytes), `pairs` of them
// equal to their successor, cannot come out shorter than the row. A repeat of r units holds r - 1
// of the pairs and costs 1 + unitBytes bytes; every unit outside repeats is sent in a literal,
// which holds at most 128 units behind its own control byte. So with m repeats at least
// units - pairs - m units are literal, and the output is at least
//   unitBytes * (units - pairs - m) + m * (1 + unitBytes) + ceil((units - pairs - m) / 128),
// which grows with m (each repeat adds a byte and saves at most one control byte): m = 0 gives
// the least, and an output of the row's length or more fails.
bool PackBitsCannotWin(DWORD units, DWORD pairs, DWORD unitBytes) {
  const DWORD literal = units - pairs;
  const ULONGLONG least = static_cast<ULONGLONG>(unitBytes) * literal + (literal + kLiteralMax - 1) / kLiteralMax;
  return least >= static_cast<ULONGLONG>(unitBytes) * units;
}

}  // namespace

DWORD PackBitsEncodeRow(DWORD n, const BYTE* row, BYTE* out) {
  if (n == 0 || row == nullptr || out == nullptr) return kRowEncodeFailed;
  // The pairs of the first mapped part are counted from the map, those past it in the row.
  PairMap map(row, n);
  const DWORD mapped = map.end();
  const DWORD pairs = map.Pairs() + (mapped < n ? CountSame(row + mapped, row + mapped + 1, n - 1 - mapped) : 0);
  if (PackBitsCannotWin(n, pairs, 1)) return kRowEncodeFailed;
  PackBitsOut o{out, 0, n, 0, 0};
  bool endsInRepeat = false;
  DWORD i = 0;
  while (i < n) {
    // Each step takes the bytes up to the next pair (differing from both neighbours) into the
    // literal, then the run at the pair. The common step is made without a branch on the bytes:
    // up to 16 such bytes and a run that one window of the map shows whole and that ends before
    // the row does, with the literal staying short of 126 bytes (so that neither the singles nor
    // a joining pair fill it) and the output far from its end. The others take the general step.
    DWORD known;
    const ULONGLONG window = map.Window(i, &known);
    if ((window & kFastSinglesBits) != 0) {  // a pair within 16 bytes
      const DWORD singles = LowestBit(window);
      const DWORD runLast = singles + LowestBit(~(window >> singles));  // its first clear bit
      if ((runLast < known) & (o.literal + singles < kLiteralMax - 2) & (i + kBlock <= n) &
          (o.length + kFastStepRoom < n)) {
        // The singles: a literal opens for them when none is open (its control byte reserved;
        // with none open the control position follows the output, unused until one opens), and
        // they go as one 16-byte store whatever their number.
        o.control = Select(o.literal == 0, o.length, o.control);
        o.length += (singles != 0) & (o.literal == 0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o.length), Load16(row + i));
        o.length += singles;
        o.literal += singles;
        i += singles;
        // The run of at most 56 bytes: a repeat (count, value) unless it is a pair inside the
        // open literal, which joins it (value, value); the same two stores make either.
        const BYTE value = row[i];
        const DWORD run = runLast + 1 - singles;
        i += run;
        const bool repeat = (run >= 3) | (o.literal == 0);
        out[o.length] = static_cast<BYTE>(Select(repeat, 1 - run, value));
        out[o.length + 1] = value;
        o.length += 2;
        // A repeat closes the open literal. Its control byte is stored either way, into the
        // first free output byte (scratch that later output overwrites) when nothing closes.
        out[Select(repeat & (o.literal != 0), o.control, o.length)] = static_cast<BYTE>(o.literal - 1);
        o.literal = Select(repeat, 0, o.literal + 2);
        continue;
      }
    }

    // The general step. Bytes that differ from both neighbours join the literal, which closes at
    // 128 bytes.
    const DWORD pair = map.NextPair(i);
    while (i < pair) {
      if (o.literal == 0) {
        if (!o.Fits(1)) return kRowEncodeFailed;
        o.OpenLiteral();
      }
      DWORD take = pair - i;
      if (take > kLiteralMax - o.literal) take = kLiteralMax - o.literal;
      if (!o.Fits(take)) return kRowEncodeFailed;
      CopyPiece(out + o.length, row + i, take, o.Room(), n - i);
      o.length += take;
      o.literal += take;
      i += take;
      if (o.literal == kLiteralMax) o.CloseLiteral();
    }
    if (i >= n) break;

    // A run of two or more: a literal it would push past 128 closes first; 128-fold repeats
    // take what lies beyond 128 (the 129th byte starting a new run).
    const BYTE value = row[i];
    const DWORD run = map.RunLast(i) + 1 - i;
    i += run;
    if (o.literal != 0 && o.literal + run > kLiteralMax) o.CloseLiteral();
    const DWORD fullRepeats = (run - 1) / kLiteralMax;
    for (DWORD r = 0; r < fullRepeats; ++r) {
      if (!o.Fits(2)) return kRowEncodeFailed;
      out[o.length++] = kRepeatFull;
      out[o.length++] = value;
    }
    const DWORD rest = run - fullRepeats * kLiteralMax;
    const bool atEnd = i == n;
    // Runs of three, and pairs with no literal open or at the row end, are repeats; a pair
    // inside a literal and a single byte join the literal.
    if (rest >= 3 || (rest == 2 && (o.literal == 0 || atEnd))) {
      o.CloseLiteral();
      if (!o.Fits(2)) return kRowEncodeFailed;
      out[o.length++] = static_cast<BYTE>(1 - static_cast<int>(rest));
      out[o.length++] = value;
      endsInRepeat = atEnd;
    } else {
      if (o.literal == 0) {
        if (!o.Fits(1)) return kRowEncodeFailed;
        o.OpenLiteral();
      }
      if (!o.Fits(rest)) return kRowEncodeFailed;
      for (DWORD r = 0; r < rest; ++r) out[o.length++] = value;
      o.literal += rest;
      if (o.literal == kLiteralMax) o.CloseLiteral();
    }
  }
  if (!endsInRepeat) {
    // A row that ends in a literal: close it and add a repeat of two zeros past the row end.
    o.CloseLiteral();
    if (!o.Fits(2)) return kRowEncodeFailed;
    out[o.length++] = 0xFF;
    out[o.length++] = 0x00;
  }
  return o.length;
}

DWORD PackBitsEncodePixels(DWORD n, const BYTE* row, BYTE* out) {
  constexpr DWORD kPixel = 3;
  if (n == 0 || n % kPixel != 0 || row == nullptr || out == nullptr) return kRowEncodeFailed;
  const DWORD pixels = n / kPixel;
  // Two equal pixels are three bytes equal to the byte a pixel on, so a third of those bytes is
  // as many pixel pairs as the row can have.
  if (PackBitsCannotWin(pixels, CountSame(row, row + kPixel, n - kPixel) / kPixel, kPixel)) return kRowEncodeFailed;
  auto samePixel = [row](DWORD a, DWORD b) {
    const BYTE* p = row + a * kPixel;
    const BYTE* q = row + b * kPixel;
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
  };
  PackBitsOut o{out, 0, n, 0, 0};
  bool endsInRepeat = false;
  DWORD i = 0;
  while (i < pixels) {
    DWORD run = 1;
    while (i + run < pixels && samePixel(i, i + run)) ++run;
    const DWORD first = i;
    i += run;
    if (run == 1) {
      if (o.literal == 0) {
        if (!o.Fits(1)) return kRowEncodeFailed;
        o.OpenLiteral();
      }
      if (!o.Fits(kPixel)) return kRowEncodeFailed;
      CopyMemory(out + o.length, row + first * kPixel, kPixel);
      o.length += kPixel;
      if (++o.literal == kLiteralMax) o.CloseLiteral();
      continue;
    }
    if (o.literal != 0 && o.literal + run > kLiteralMax) o.CloseLiteral();
    const DWORD fullRepeats = (run - 1) / kLiteralMax;
    for (DWORD r = 0; r < fullRepeats; ++r) {
      if (!o.Fits(1 + kPixel)) return kRowEncodeFailed;
      out[o.length++] = kRepeatFull;
      CopyMemory(out + o.length, row + first * kPixel, kPixel);
      o.length += kPixel;
    }
    const DWORD rest = run - fullRepeats * kLiteralMax;
    const bool atEnd = i == pixels;
    if (rest >= 3 || (rest == 2 && (o.literal == 0 || atEnd))) {
      o.CloseLiteral();
      if (!o.Fits(1 + kPixel)) return kRowEncodeFailed;
      out[o.length++] = static_cast<BYTE>(1 - static_cast<int>(rest));
      CopyMemory(out + o.length, row + first * kPixel, kPixel);
      o.length += kPixel;
      endsInRepeat = atEnd;
    } else {
      if (o.literal == 0) {
        if (!o.Fits(1)) return kRowEncodeFailed;
        o.OpenLiteral();
      }
      for (DWORD r = 0; r < rest; ++r) {
        if (!o.Fits(kPixel)) return kRowEncodeFailed;
        CopyMemory(out + o.length, row + first * kPixel, kPixel);
        o.length += kPixel;
      }
      o.literal += rest;
      if (o.literal == kLiteralMax) o.CloseLiteral();
    }
  }
  if (!endsInRepeat) {
    o.CloseLiteral();
    if (!o.Fits(2)) return kRowEncodeFailed;
    out[o.length++] = 0xFF;
    out[o.length++] = 0x00;
  }
  return o.length;
}

namespace {

// Least output of c changed bytes: the bytes, and a command byte per 8 of them.
inline DWORD DeltaLeast(DWORD changed) { return changed + (changed + kDeltaGroupMax - 1) / kDeltaGroupMax; }

// True when a delta row cannot come out shorter than `limit`: every changed byte is sent, behind
// a command byte per 8 of them at least. The count stops as soon as the changed bytes seen
// settle it, checked every kCountSpan bytes.
bool DeltaCannotWin(const BYTE* row, const BYTE* seed, DWORD n, DWORD limit) {
  constexpr DWORD kCountSpan = 64;
  for (DWORD at = 0, changed = 0; at < n; at += kCountSpan) {
    const DWORD span = n - at < kCountSpan ? n - at : kCountSpan;
    changed += span - CountSame(row + at, seed + at, span);
    if (DeltaLeast(changed) >= limit) return changed != 0;
  }
  return false;
}

// Delta row with the output limit given: the result fails once the output reaches `limit`, and
// `out` may be written up to limit bytes.
DWORD DeltaRowEncodeWithin(DWORD n, const BYTE* row, const BYTE* seed, BYTE* out, DWORD limit) {
  // Every changed byte is sent, and behind a command byte per 8 of them at least: when that is
  // already `limit` or more, no arrangement of the groups can make the row, so the encoder gives
  // up before writing anything.
  if (DeltaCannotWin(row, seed, n, limit)) return kRowEncodeFailed;

  DWORD length = 0;
  DWORD groupEnd = 0;  // the byte after the previous group
  DWORD i = FirstDifference(row, seed, 0, n);
  while (i < n) {
    const DWORD group = DeltaGroupLength(row, seed, i, n);
    const DWORD offset = i - groupEnd;
    if (i + group == n && offset >= kDeltaLastGroupOffset) return kRowEncodeFailed;
    const DWORD extra = offset >= kDeltaShortOffset ? (offset - kDeltaShortOffset) / 255 + 1 : 0;
    if (length + 1 + extra + group >= limit) return kRowEncodeFailed;
    out[length++] = static_cast<BYTE>(((group - 1) << 5) | (offset < kDeltaShortOffset ? offset : kDeltaShortOffset));
    if (extra != 0) {
      DWORD rest = offset - kDeltaShortOffset;
      for (; rest >= 255; rest -= 255) out[length++] = 255;
      out[length++] = static_cast<BYTE>(rest);
    }
    CopyPiece(out + length, row + i, group, limit - length, n - i);
    length += group;
    groupEnd = i + group;
    i = groupEnd < n && row[groupEnd] != seed[groupEnd] ? groupEnd : FirstDifference(row, seed, groupEnd, n);
  }
  return length;
}

}  // namespace

DWORD DeltaRowEncode(DWORD n, const BYTE* row, const BYTE* seed, BYTE* out) {
  if (n == 0) return 0;
  if (row == nullptr || seed == nullptr || out == nullptr) return kRowEncodeFailed;
  // Output that reaches row length - 1 saves too little to be worth a delta row.
  return DeltaRowEncodeWithin(n, row, seed, out, n - 1);
}

namespace {

// The row buffer of the device that holds `p`, or NULL.
BYTE* RowBufferOf(RenderDevice* device, const BYTE* p) {
  const ULONG_PTR at = reinterpret_cast<ULONG_PTR>(p);
  for (BYTE* buffer : device->rowBuffers) {
    const ULONG_PTR base = reinterpret_cast<ULONG_PTR>(buffer);
    if (buffer != nullptr && at >= base && at < base + device->imageRowBytes) return buffer;
  }
  return nullptr;
}

// After a transfer the printer starts again from zero seeds, for every plane, so the encoder's
// seeds follow. The seed is cleared from the given position to the end of the row buffer it lies
// in (this and the later planes of the previous row), or for a seed of another buffer over its own
// length. The planes of the current row that went out before this one are the seeds of the next
// row's first planes, which the printer will also take against zeros: they are cleared too (they
// are sent already, and the planes from `row` on are not touched).
void ClearSeedAfterTransfer(RenderDevice* device, const BYTE* row, BYTE* seed, DWORD length) {
  BYTE* seedBuffer = RowBufferOf(device, seed);
  BYTE* rowBuffer = RowBufferOf(device, row);
  if (seedBuffer != nullptr && seedBuffer != rowBuffer) {
    ZeroMemory(seed, seedBuffer + device->imageRowBytes - seed);
    if (rowBuffer != nullptr) ZeroMemory(rowBuffer, row - rowBuffer);
  } else {
    ZeroMemory(seed, length);
  }
}

DWORD Room(const RasterBlock& block) { return block.capacity - block.count; }

// Appends one record header and advances the block past it and its data (already in place).
void CommitRecord(RasterBlock& block, BYTE method, DWORD count) {
  block.cur[0] = method;
  block.cur[1] = static_cast<BYTE>(count >> 8);
  block.cur[2] = static_cast<BYTE>(count & 0xFF);
  block.cur += kRowHeaderBytes + count;
  block.count += kRowHeaderBytes + count;
}

}  // namespace

BOOL EncodeAdaptiveRow(const BYTE* row, DWORD length, BYTE* seed, RenderDevice* device, BOOL /*lastPlane*/,
                       LONG bitsPerPixel) {
  if (device == nullptr || row == nullptr || seed == nullptr || length == 0) return FALSE;
  RasterBlock& block = device->rasterBlock;
  if (block.base == nullptr) return FALSE;

  // A row equal to its seed costs nothing now: it is counted into the next duplicate record.
  if (FirstDifference(row, seed, 0, length) == length) {
    ++device->pendingDuplicateRows;
    return TRUE;
  }

  // The duplicate records repeat the row before them, so they must go into the same transfer;
  // every row leaves room for one record behind it (below). Only repeats beyond one record's
  // 65535 rows can find the block too full: it is sent, and the new transfer starts with the
  // repeated row itself, sent whole, followed by the remaining repeats.
  const DWORD pending = device->pendingDuplicateRows;
  if (pending != 0) {
    const DWORD records = (pending + kRowMaxCount - 1) / kRowMaxCount;
    if (records * kRowHeaderBytes > Room(block) && length <= kRowMaxCount) {
      FlushRasterBlock(device);
      if (Room(block) < kRowHeaderBytes + length) return FALSE;
      CopyMemory(block.cur + kRowHeaderBytes, seed, length);
      CommitRecord(block, kRowMethodUnencoded, length);
      device->pendingDuplicateRows = pending - 1;
    }
    FlushDuplicateRows(device);
  }

  // A full block goes out before the row is added; so does a block that could not take the row
  // and one duplicate record behind it, so that the block never overflows.
  if (block.count > kRasterBlockRowLimit || Room(block) < kRowHeaderBytes + length + kRowHeaderBytes) {
    FlushRasterBlock(device);
    ClearSeedAfterTransfer(device, row, seed, length);
    if (Room(block) < kRowHeaderBytes + length) return FALSE;
  }

  // PackBits into the work row (it never writes more than length - 1 bytes), delta straight
  // behind the reserved header.
  DWORD packBits = kRowEncodeFailed;
  if (device->imageRowBuffer != nullptr && length <= device->imageRowBytes) {
    const bool pixels = (device->devmode.Private.DetailFlags & kDetailPixelRunLength) != 0 && bitsPerPixel >= 16 &&
                        bitsPerPixel <= 32;
    packBits = pixels ? PackBitsEncodePixels(length, row, device->imageRowBuffer)
                      : PackBitsEncodeRow(length, row, device->imageRowBuffer);
  }
  // Delta is taken only when it is shorter than PackBits (a tie goes to PackBits), so it gives up
  // as soon as its output reaches PackBits' length: the choice below is the same as with the
  // whole delta row, at a fraction of the work where PackBits is short.
  BYTE* data = block.cur + kRowHeaderBytes;
  const DWORD deltaLimit = packBits < length - 1 ? packBits : length - 1;
  const DWORD delta = DeltaRowEncodeWithin(length, row, seed, data, deltaLimit);

  // The shortest wins; unencoded when neither is shorter, PackBits on a tie with delta.
  BYTE method;
  DWORD count;
  if (length <= packBits && length <= delta) {
    method = kRowMethodUnencoded;
    count = length;
  } else if (packBits > delta) {
    method = kRowMethodDeltaRow;
    count = delta;
  } else {
    method = kRowMethodPackBits;
    count = packBits;
  }
  if (count > kRowMaxCount) return FALSE;
  if (method == kRowMethodUnencoded) CopyMemory(data, row, length);
  if (method == kRowMethodPackBits) CopyMemory(data, device->imageRowBuffer, packBits);
  CommitRecord(block, method, count);
  return TRUE;
}
