// Row encoder of PCL adaptive compression (see row_compression.h).
//
// The scans work eight bytes at a time: a row is compared with its seed, and with itself shifted
// by one byte, a 64-bit word per step, and only the word holding the first difference is looked at
// byte by byte. The output is exactly what the byte-by-byte rules give; the length limits are
// tested before each piece is written, which gives the same answer because the output only grows.
#include "raster/row_compression.h"

#include "output/command_encoders.h"
#include "record/render_device.h"

namespace {

constexpr ULONGLONG kLowBits = 0x0101010101010101ull;
constexpr ULONGLONG kHighBits = 0x8080808080808080ull;
constexpr DWORD kLiteralMax = 128;        // bytes (or pixels) of one PackBits literal or repeat
constexpr BYTE kRepeatFull = 0x81;        // PackBits control of a 128-fold repeat
constexpr DWORD kDeltaGroupMax = 8;       // changed bytes of one delta command
constexpr DWORD kDeltaShortOffset = 31;   // offsets from 31 on continue in further bytes
constexpr DWORD kDeltaLastGroupOffset = 1024;  // a group that ends the row must start closer

inline ULONGLONG LoadWord(const BYTE* p) {
  ULONGLONG v;
  CopyMemory(&v, p, sizeof(v));
  return v;
}

// Index of the lowest non-zero byte of a non-zero word (the first in memory on x64).
inline DWORD FirstSetByte(ULONGLONG v) {
#if defined(_MSC_VER) && !defined(__clang__)
  unsigned long bit;
  _BitScanForward64(&bit, v);
  return bit >> 3;
#else
  return static_cast<DWORD>(__builtin_ctzll(v)) >> 3;
#endif
}

// The high bit of each zero byte of v; exact for the lowest zero byte, which is all it is used for.
inline ULONGLONG ZeroBytes(ULONGLONG v) { return (v - kLowBits) & ~v & kHighBits; }

inline void StoreWord(BYTE* p, ULONGLONG v) { CopyMemory(p, &v, sizeof(v)); }

// Copies a short piece without a library call for the common lengths (the pieces of PackBits
// literals and delta groups), never touching a byte outside it.
inline void CopyPiece(BYTE* to, const BYTE* from, DWORD length) {
  if (length >= 8 && length <= 16) {
    const ULONGLONG head = LoadWord(from), tail = LoadWord(from + length - 8);
    StoreWord(to, head);
    StoreWord(to + length - 8, tail);
  } else if (length > 16) {
    CopyMemory(to, from, length);
  } else {
    for (DWORD k = 0; k < length; ++k) to[k] = from[k];
  }
}

// First index from `i` at which a and b differ, or n.
DWORD FirstDifference(const BYTE* a, const BYTE* b, DWORD i, DWORD n) {
  for (; i + 8 <= n; i += 8) {
    const ULONGLONG x = LoadWord(a + i) ^ LoadWord(b + i);
    if (x != 0) return i + FirstSetByte(x);
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return i;
  }
  return n;
}

// Length of the run of row[i]'s value starting at i.
DWORD RunLength(const BYTE* row, DWORD i, DWORD n) {
  const ULONGLONG pattern = row[i] * kLowBits;
  DWORD j = i + 1;
  for (; j + 8 <= n; j += 8) {
    const ULONGLONG x = LoadWord(row + j) ^ pattern;
    if (x != 0) return j + FirstSetByte(x) - i;
  }
  while (j < n && row[j] == row[i]) ++j;
  return j - i;
}

// First index j from `i` at which row[j] == row[j + 1], or n when every byte from i on differs
// from its neighbour.
DWORD FirstPair(const BYTE* row, DWORD i, DWORD n) {
  for (; i + 9 <= n; i += 8) {
    const ULONGLONG z = ZeroBytes(LoadWord(row + i) ^ LoadWord(row + i + 1));
    if (z != 0) return i + FirstSetByte(z);
  }
  for (; i + 1 < n; ++i) {
    if (row[i] == row[i + 1]) return i;
  }
  return n;
}

// Changed bytes from i (which differs) up to the first unchanged one, at most 8.
DWORD DeltaGroupLength(const BYTE* row, const BYTE* seed, DWORD i, DWORD n) {
  if (i + 8 <= n) {
    const ULONGLONG z = ZeroBytes(LoadWord(row + i) ^ LoadWord(seed + i));
    return z != 0 ? FirstSetByte(z) : kDeltaGroupMax;
  }
  DWORD g = 1;
  while (i + g < n && g < kDeltaGroupMax && row[i + g] != seed[i + g]) ++g;
  return g;
}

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
  void OpenLiteral() {
    control = length++;
  }
  void CloseLiteral() {
    if (literal == 0) return;
    out[control] = static_cast<BYTE>(literal - 1);
    literal = 0;
  }
};

}  // namespace

DWORD PackBitsEncodeRow(DWORD n, const BYTE* row, BYTE* out) {
  if (n == 0 || row == nullptr || out == nullptr) return kRowEncodeFailed;
  PackBitsOut o{out, 0, n, 0, 0};
  bool endsInRepeat = false;
  DWORD i = 0;
  while (i < n) {
    // Bytes that differ from both neighbours join the literal, which closes at 128 bytes.
    const DWORD pair = FirstPair(row, i, n);
    while (i < pair) {
      if (o.literal == 0) {
        if (!o.Fits(1)) return kRowEncodeFailed;
        o.OpenLiteral();
      }
      DWORD take = pair - i;
      if (take > kLiteralMax - o.literal) take = kLiteralMax - o.literal;
      if (!o.Fits(take)) return kRowEncodeFailed;
      CopyPiece(out + o.length, row + i, take);
      o.length += take;
      o.literal += take;
      i += take;
      if (o.literal == kLiteralMax) o.CloseLiteral();
    }
    if (i >= n) break;

    // A run of two or more: a literal it would push past 128 closes first; 128-fold repeats
    // take what lies beyond 128 (the 129th byte starting a new run).
    const BYTE value = row[i];
    const DWORD run = RunLength(row, i, n);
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

// Delta row with the output limit given: the result fails once the output reaches `limit`.
DWORD DeltaRowEncodeWithin(DWORD n, const BYTE* row, const BYTE* seed, BYTE* out, DWORD limit) {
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
    CopyPiece(out + length, row + i, group);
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
