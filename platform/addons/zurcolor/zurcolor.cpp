// ZURCOLOR.DLL: colour separation and ordered dithering of RGB rows (see zurcolor.h).
//
// Ink amounts run from 0 (none) to 255 (full). A pixel's cyan, magenta and yellow amounts are
// 255 minus its red, green and blue values, lightened in the middle tones by the tone curve
// against the dot gain of a laser printer. Each amount is compared with one threshold of a
// 16 x 16 dispersed-dot screen (thresholds 0..254), the dot set where the amount is larger: no
// ink never prints a dot and full ink always does. All planes share one screen, so the dots of
// the inks that a colour shares fall on each other; a grey is therefore printed as composite
// black dots only, and four-plane output can move exactly those dots to the black plane.
#include "zurcolor.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr DWORD kStateMagic = 0x4244435A;  // "ZCDB"
constexpr int kScreenSize = ZC_PATTERN_SIZE;
constexpr int kScreenMask = kScreenSize - 1;
constexpr LONG kMaxDotGain = 8;
constexpr LONG kMaxBlackStart = 254;
constexpr LONG kMaxUcr = 2;

// The dither buffer.
struct DitherState {
  DWORD magic;
  DWORD size;
  SHORT params[ZC_PARAM_COUNT];
  DWORD row;                               // screen row of the next MakeDDBitmap call
  BYTE ink[256];                           // toned ink amount for a channel value (255: none)
  BYTE black[256];                         // black generated from a shared ink amount
  BYTE removal[256];                       // ink removed from C, M and Y under that black
  BYTE below[256];                         // the channel values below which the toned ink
                                           // exceeds a threshold t: ink[v] > t exactly when
                                           // v < below[t] (the tone curve only falls with v)
  BYTE screen[kScreenSize][kScreenSize];   // thresholds 0..254, row by row
};

// Checks the parameter block; TRUE when the library can work with it.
bool UsableParams(const SHORT* p) {
  if (p == nullptr) return false;
  if (p[ZC_PARAM_PLANES] != 3 && p[ZC_PARAM_PLANES] != 4) return false;
  if (p[ZC_PARAM_CYAN_BITS] != 1 || p[ZC_PARAM_MAGENTA_BITS] != 1 || p[ZC_PARAM_YELLOW_BITS] != 1) return false;
  if (p[ZC_PARAM_X_DPI] <= 0 || p[ZC_PARAM_Y_DPI] <= 0) return false;
  if (p[ZC_PARAM_SCREEN] != 1) return false;
  if (p[ZC_PARAM_DOT_GAIN] < 0 || p[ZC_PARAM_DOT_GAIN] > kMaxDotGain) return false;
  if (p[ZC_PARAM_BLACK_START] < 0 || p[ZC_PARAM_BLACK_START] > kMaxBlackStart) return false;
  if (p[ZC_PARAM_UCR] < 0 || p[ZC_PARAM_UCR] > kMaxUcr) return false;
  if (p[ZC_PARAM_CHANNELS] != 3) return false;
  return true;
}

// Rank 0..255 of a cell of the 16 x 16 Bayer screen: the bits of (x xor y) and y interleaved and
// reversed, so that every power-of-two sub-square is filled evenly before the next level starts.
int BayerRank(int x, int y) {
  int v = 0;
  const int a = x ^ y;
  for (int bit = 0; bit < 4; ++bit) {
    v = (v << 1) | ((a >> bit) & 1);
    v = (v << 1) | ((y >> bit) & 1);
  }
  return v;
}

void BuildState(DitherState* s, const SHORT* p) {
  memset(s, 0, sizeof(*s));
  s->magic = kStateMagic;
  s->size = sizeof(DitherState);
  memcpy(s->params, p, sizeof(s->params));

  // Tone curve: amount a becomes a - g * a * (255 - a) / (8 * 255), monotone for g up to 8 and
  // fixed at both ends.
  const LONG gain = p[ZC_PARAM_DOT_GAIN];
  for (int v = 0; v < 256; ++v) {
    const LONG a = 255 - v;
    const LONG toned = a - (gain * a * (255 - a) + 1020) / 2040;
    s->ink[v] = static_cast<BYTE>(toned < 0 ? 0 : toned);
  }

  // Black generation: none up to the start level, then rising linearly to full black at full
  // shared ink; it never exceeds the shared amount, so the inks can always give it up.
  const LONG start = p[ZC_PARAM_BLACK_START];
  const LONG ucr = p[ZC_PARAM_UCR];
  for (int k = 0; k < 256; ++k) {
    LONG b = 0;
    if (k > start) b = k - start * (255 - k) / (255 - start);
    if (b > k) b = k;
    s->black[k] = static_cast<BYTE>(b);
    s->removal[k] = static_cast<BYTE>(b * ucr / kMaxUcr);
  }

  for (int y = 0; y < kScreenSize; ++y)
    for (int x = 0; x < kScreenSize; ++x)
      s->screen[y][x] = static_cast<BYTE>(BayerRank(x, y) * 255 / 256);

  for (int t = 0; t < 256; ++t) {
    int v = 0;
    while (v < 255 && s->ink[v] > t) ++v;
    s->below[t] = static_cast<BYTE>(v);
  }
}

const DitherState* StateOf(LPVOID buffer) {
  const DitherState* s = static_cast<const DitherState*>(buffer);
  if (s == nullptr || s->magic != kStateMagic || s->size != sizeof(DitherState)) return nullptr;
  return s;
}

// One screen row turned so that entry j is the threshold of the row's j-th pixel modulo 16.
void ScreenRow(const DitherState* s, DWORD row, LONG startX, BYTE out[kScreenSize]) {
  const BYTE* r = s->screen[row & kScreenMask];
  for (int j = 0; j < kScreenSize; ++j) out[j] = r[(static_cast<DWORD>(startX) + j) & kScreenMask];
}

inline bool AllWhite(const BYTE* p, size_t n) {
  // Eight 24-bit pixels are 24 bytes: three 64-bit words.
  ULONGLONG w[4];
  memcpy(w, p, n);
  ULONGLONG all = ~0ull;
  for (size_t i = 0; i < n / 8; ++i) all &= w[i];
  return all == ~0ull;
}

inline BYTE GreyOf(unsigned r, unsigned g, unsigned b) {
  return static_cast<BYTE>((77 * r + 151 * g + 28 * b) >> 8);
}

// The fast path: 24- and 32-bit rows into three composite planes. Eight pixels make one byte of
// each plane; eight white pixels (the bulk of most pages) cost one comparison. The thresholds are
// taken back through the tone curve into channel values, so a dot is one byte comparison.
template <int kBytesPerPixel, bool kGrey>
void CompositeDirect(const DitherState* s, const BYTE* src, LONG bytes, const BYTE th[kScreenSize], BYTE* c,
                     BYTE* m, BYTE* y) {
  BYTE limit[kScreenSize];
  for (int j = 0; j < kScreenSize; ++j) limit[j] = s->below[th[j]];
  for (LONG i = 0; i < bytes; ++i, src += 8 * kBytesPerPixel) {
    if (AllWhite(src, 8 * kBytesPerPixel)) {
      c[i] = m[i] = y[i] = 0;
      continue;
    }
    const BYTE* t = limit + ((i & 1) << 3);
    unsigned cb = 0, mb = 0, yb = 0;
    for (int k = 0; k < 8; ++k) {
      const BYTE* px = src + k * kBytesPerPixel;
      unsigned r = px[0], g = px[1], b = px[2];
      if (kGrey) r = g = b = GreyOf(r, g, b);
      const unsigned tk = t[k];
      cb = (cb << 1) | (r < tk);
      mb = (mb << 1) | (g < tk);
      yb = (yb << 1) | (b < tk);
    }
    c[i] = static_cast<BYTE>(cb);
    m[i] = static_cast<BYTE>(mb);
    y[i] = static_cast<BYTE>(yb);
  }
}

#if defined(__SSE2__)
// The table that splits the comparison bits of 4 pixels (red, green, blue bits of pixel 0 lowest)
// into three nibbles, pixel 0 in the high bit of each: yellow in bits 0-3, magenta 4-7, cyan 8-11.
struct SplitTable {
  WORD entry[1 << 12];
  SplitTable() {
    for (unsigned m = 0; m < (1u << 12); ++m) {
      unsigned y = 0, g = 0, c = 0;
      for (unsigned p = 0; p < 4; ++p) {
        c |= ((m >> (3 * p)) & 1) << (3 - p);
        g |= ((m >> (3 * p + 1)) & 1) << (3 - p);
        y |= ((m >> (3 * p + 2)) & 1) << (3 - p);
      }
      entry[m] = static_cast<WORD>(y | (g << 4) | (c << 8));
    }
  }
};
const SplitTable g_split;

// 24-bit rows, 16 pixels (48 bytes) a step: each byte is compared with its pixel's channel
// threshold in one instruction, the comparison bits are gathered by byte mask and split into the
// planes through the table.
void Composite24Sse2(const DitherState* s, const BYTE* src, LONG bytes, const BYTE th[kScreenSize], BYTE* c,
                     BYTE* m, BYTE* y) {
  BYTE limit[48];
  for (int k = 0; k < 48; ++k) limit[k] = s->below[th[k / 3]];
  const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(limit));
  const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(limit + 16));
  const __m128i t2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(limit + 32));
  const __m128i ones = _mm_set1_epi8(-1);
  const __m128i zero = _mm_setzero_si128();
  LONG i = 0;
  for (; i + 2 <= bytes; i += 2, src += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(_mm_and_si128(a, b), d), ones)) == 0xFFFF) {
      c[i] = c[i + 1] = m[i] = m[i + 1] = y[i] = y[i + 1] = 0;
      continue;
    }
    // value < threshold exactly when threshold - value (saturating) is not 0.
    const unsigned ma = ~_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(t0, a), zero)) & 0xFFFF;
    const unsigned mb = ~_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(t1, b), zero)) & 0xFFFF;
    const unsigned md = ~_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(t2, d), zero)) & 0xFFFF;
    const ULONGLONG bits = ma | (static_cast<ULONGLONG>(mb) << 16) | (static_cast<ULONGLONG>(md) << 32);
    const unsigned q0 = g_split.entry[bits & 0xFFF];
    const unsigned q1 = g_split.entry[(bits >> 12) & 0xFFF];
    const unsigned q2 = g_split.entry[(bits >> 24) & 0xFFF];
    const unsigned q3 = g_split.entry[(bits >> 36) & 0xFFF];
    y[i] = static_cast<BYTE>(((q0 & 0xF) << 4) | (q1 & 0xF));
    m[i] = static_cast<BYTE>((q0 & 0xF0) | ((q1 >> 4) & 0xF));
    c[i] = static_cast<BYTE>(((q0 >> 4) & 0xF0) | ((q1 >> 8) & 0xF));
    y[i + 1] = static_cast<BYTE>(((q2 & 0xF) << 4) | (q3 & 0xF));
    m[i + 1] = static_cast<BYTE>((q2 & 0xF0) | ((q3 >> 4) & 0xF));
    c[i + 1] = static_cast<BYTE>(((q2 >> 4) & 0xF0) | ((q3 >> 8) & 0xF));
  }
  // A last group of 8 pixels lies in the first half of the screen row.
  if (i < bytes) CompositeDirect<3, false>(s, src, bytes - i, th, c + i, m + i, y + i);
}
#endif

// Any depth: the red, green and blue of pixel x.
struct PixelReader {
  const BYTE* src;
  const DWORD* palette;
  LONG bpp;

  void Read(LONG x, unsigned* r, unsigned* g, unsigned* b) const {
    switch (bpp) {
      case 24:
      case 32: {
        const BYTE* p = src + static_cast<size_t>(x) * (bpp / 8);
        *r = p[0];
        *g = p[1];
        *b = p[2];
        return;
      }
      case 16: {
        const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
        const unsigned r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
        *r = (r5 << 3) | (r5 >> 2);
        *g = (g5 << 3) | (g5 >> 2);
        *b = (b5 << 3) | (b5 >> 2);
        return;
      }
      default:
        break;
    }
    unsigned index = 0, top = 0;
    if (bpp == 8) {
      index = src[x];
      top = 255;
    } else if (bpp == 4) {
      index = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
      top = 15;
    } else {
      index = (src[x >> 3] >> (7 - (x & 7))) & 1;
      top = 1;
    }
    if (palette != nullptr) {
      const DWORD e = palette[index];
      *r = (e >> 16) & 0xFF;
      *g = (e >> 8) & 0xFF;
      *b = e & 0xFF;
    } else {
      *r = *g = *b = index * 255 / top;
    }
  }
};

// The general path: every depth, composite or four-plane output.
void ConvertAny(const DitherState* s, const PixelReader& in, LONG bytes, const BYTE th[kScreenSize], BYTE* c,
                BYTE* m, BYTE* y, BYTE* k, bool grey) {
  for (LONG i = 0; i < bytes; ++i) {
    const BYTE* t = th + ((i & 1) << 3);
    unsigned cb = 0, mb = 0, yb = 0, kb = 0;
    for (int j = 0; j < 8; ++j) {
      unsigned r, g, b;
      in.Read(i * 8 + j, &r, &g, &b);
      if (grey) r = g = b = GreyOf(r, g, b);
      const unsigned tk = t[j];
      const unsigned ci = s->ink[r], mi = s->ink[g], yi = s->ink[b];
      if (k == nullptr) {
        cb = (cb << 1) | (ci > tk);
        mb = (mb << 1) | (mi > tk);
        yb = (yb << 1) | (yi > tk);
        continue;
      }
      // Black dots where the generated black reaches the threshold. An ink keeps its dots outside
      // the black, and inside it only below the part of the black that it did not give up
      // (blackAmount - removed), so each plane keeps exactly its amount after the removal.
      unsigned shared = ci < mi ? ci : mi;
      if (yi < shared) shared = yi;
      const unsigned blackAmount = s->black[shared];
      const unsigned kept = blackAmount - s->removal[shared];
      const unsigned blackDot = blackAmount > tk;
      const unsigned keptDot = kept > tk;
      kb = (kb << 1) | blackDot;
      cb = (cb << 1) | (((ci > tk) & !blackDot) | keptDot);
      mb = (mb << 1) | (((mi > tk) & !blackDot) | keptDot);
      yb = (yb << 1) | (((yi > tk) & !blackDot) | keptDot);
    }
    c[i] = static_cast<BYTE>(cb);
    m[i] = static_cast<BYTE>(mb);
    y[i] = static_cast<BYTE>(yb);
    if (k != nullptr) k[i] = static_cast<BYTE>(kb);
  }
}

}  // namespace

ZURCOLOR_API DWORD WINAPI InitDitherMode(LPVOID ditherBuffer, const SHORT* params) {
  if (!UsableParams(params)) return 0;
  if (ditherBuffer != nullptr) BuildState(static_cast<DitherState*>(ditherBuffer), params);
  return sizeof(DitherState);
}

ZURCOLOR_API DWORD WINAPI MakeDitherPatternTable(LPVOID ditherBuffer, LONG plane, LONG level, LPBYTE pattern,
                                                 DWORD patternBytes) {
  const DitherState* s = StateOf(ditherBuffer);
  if (s == nullptr || plane < ZC_PLANE_CYAN || plane > ZC_PLANE_BLACK || level < 0 || level > 255) return 0;
  if (pattern == nullptr || patternBytes < ZC_PATTERN_BYTES) return ZC_PATTERN_BYTES;
  // The toned amount of a flat colour with that much ink, and for black the black generated from
  // a grey of that shared amount.
  unsigned amount = s->ink[255 - level];
  if (plane == ZC_PLANE_BLACK) amount = s->black[amount];
  for (int row = 0; row < kScreenSize; ++row) {
    unsigned bits = 0;
    for (int x = 0; x < kScreenSize; ++x) bits = (bits << 1) | (amount > s->screen[row][x]);
    pattern[2 * row] = static_cast<BYTE>(bits >> 8);
    pattern[2 * row + 1] = static_cast<BYTE>(bits);
  }
  return ZC_PATTERN_BYTES;
}

ZURCOLOR_API DWORD WINAPI MakeDDBitmap(LPBYTE yellow, LPBYTE magenta, LPBYTE cyan, LPBYTE black, LONG startX,
                                       LONG startY, const BYTE* source, const DWORD* palette, LONG width,
                                       LONG bitsPerPixel, LONG rowAdvance, DWORD flags, LPVOID ditherBuffer) {
  DitherState* s = const_cast<DitherState*>(StateOf(ditherBuffer));
  if (s == nullptr || yellow == nullptr || magenta == nullptr || cyan == nullptr || source == nullptr ||
      width <= 0)
    return 0;
  switch (bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return 0;
  }
  if (flags & ZC_RESTART_ROWS) s->row = 0;
  const LONG bytes = width / 8;
  BYTE th[kScreenSize];
  ScreenRow(s, s->row + static_cast<DWORD>(startY), startX, th);

  const bool grey = (s->params[ZC_PARAM_OPTIONS] & ZC_OPTION_GREY) != 0;
  BYTE* k = s->params[ZC_PARAM_PLANES] == 4 ? black : nullptr;
  if (k == nullptr && bitsPerPixel == 24) {
    if (grey) {
      CompositeDirect<3, true>(s, source, bytes, th, cyan, magenta, yellow);
    } else {
#if defined(__SSE2__)
      Composite24Sse2(s, source, bytes, th, cyan, magenta, yellow);
#else
      CompositeDirect<3, false>(s, source, bytes, th, cyan, magenta, yellow);
#endif
    }
  } else if (k == nullptr && bitsPerPixel == 32) {
    if (grey) CompositeDirect<4, true>(s, source, bytes, th, cyan, magenta, yellow);
    else CompositeDirect<4, false>(s, source, bytes, th, cyan, magenta, yellow);
  } else {
    ConvertAny(s, PixelReader{source, palette, bitsPerPixel}, bytes, th, cyan, magenta, yellow, k, grey);
  }
  s->row += static_cast<DWORD>(rowAdvance);
  return static_cast<DWORD>(bytes);
}

#ifndef ZURCOLOR_WITHOUT_BLACK_PLANE  // the tests' copy that lacks one export (CMakeLists.txt)
ZURCOLOR_API DWORD WINAPI ExtractBlackPlane(LPBYTE yellow, LPBYTE magenta, LPBYTE cyan, LPBYTE black, LONG width) {
  if (yellow == nullptr || magenta == nullptr || cyan == nullptr || black == nullptr || width <= 0) return 0;
  const LONG bytes = width / 8;
  for (LONG i = 0; i < bytes; ++i) {
    const BYTE k = static_cast<BYTE>(cyan[i] & magenta[i] & yellow[i]);
    black[i] = k;
    cyan[i] = static_cast<BYTE>(cyan[i] & ~k);
    magenta[i] = static_cast<BYTE>(magenta[i] & ~k);
    yellow[i] = static_cast<BYTE>(yellow[i] & ~k);
  }
  return static_cast<DWORD>(bytes);
}
#endif
