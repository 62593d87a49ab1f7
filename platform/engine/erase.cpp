// Filling a rectangle of an engine bitmap with one pixel value: EngEraseSurface, and the solid
// fills of the engine's later drawing calls.
//
// Pixel layouts are those of Windows bitmaps: 1 bpp with the leftmost pixel in the high bit, 4 bpp
// with the leftmost pixel in the high nibble, 16 and 32 bpp little-endian words, 24 bpp three bytes
// with the low byte of the value first.
#include <string.h>

#include <algorithm>

#include "engine/engine.h"

namespace platform::engine {

namespace {

// Sets the pixels [x0, x1) of a row of 1 or 4 bits per pixel.
void FillSubByteRow(BYTE* row, LONG x0, LONG x1, ULONG bpp, ULONG color) {
  const ULONG perByte = 8 / bpp;
  const BYTE valueMask = static_cast<BYTE>((1u << bpp) - 1);
  const BYTE value = static_cast<BYTE>(color & valueMask);
  BYTE full = 0;
  for (ULONG i = 0; i < perByte; ++i) full = static_cast<BYTE>(full | (value << (i * bpp)));

  LONG x = x0;
  // Leading pixels up to a byte boundary, and the whole row when it ends inside that byte.
  while (x < x1 && x % static_cast<LONG>(perByte) != 0) {
    ULONG shift = 8 - bpp * (static_cast<ULONG>(x) % perByte + 1);
    BYTE& b = row[x / perByte];
    b = static_cast<BYTE>((b & ~(valueMask << shift)) | (value << shift));
    ++x;
  }
  LONG wholeBytes = (x1 - x) / static_cast<LONG>(perByte);
  if (wholeBytes > 0) {
    memset(row + x / perByte, full, static_cast<size_t>(wholeBytes));
    x += wholeBytes * static_cast<LONG>(perByte);
  }
  for (; x < x1; ++x) {
    ULONG shift = 8 - bpp * (static_cast<ULONG>(x) % perByte + 1);
    BYTE& b = row[x / perByte];
    b = static_cast<BYTE>((b & ~(valueMask << shift)) | (value << shift));
  }
}

// Sets the pixels [x0, x1) of a row of whole bytes per pixel.
void FillByteRow(BYTE* row, LONG x0, LONG x1, ULONG bytesPerPixel, ULONG color) {
  BYTE pixel[4] = {static_cast<BYTE>(color), static_cast<BYTE>(color >> 8),
                   static_cast<BYTE>(color >> 16), static_cast<BYTE>(color >> 24)};
  BYTE* p = row + static_cast<size_t>(x0) * bytesPerPixel;
  size_t n = static_cast<size_t>(x1 - x0);
  if (bytesPerPixel == 1) {
    memset(p, pixel[0], n);
    return;
  }
  // Write one pixel, then double the written run until the span is full.
  memcpy(p, pixel, bytesPerPixel);
  size_t done = bytesPerPixel, total = n * bytesPerPixel;
  while (done < total) {
    size_t chunk = std::min(done, total - done);
    memcpy(p + done, p, chunk);
    done += chunk;
  }
}

}  // namespace

bool FillRect(Surface& surface, const RECTL& rect, ULONG color) {
  if (!surface.IsBitmap() || !surface.Row(0)) return false;
  SIZEL size = surface.Size();
  LONG left = std::max<LONG>(rect.left, 0);
  LONG top = std::max<LONG>(rect.top, 0);
  LONG right = std::min<LONG>(rect.right, size.cx);
  LONG bottom = std::min<LONG>(rect.bottom, size.cy);
  if (left >= right || top >= bottom) return true;  // nothing of the rectangle is on the bitmap

  ULONG bpp = BitsPerPixel(surface.Format());
  // Whole rows without padding, in a value whose bytes are all alike (white or black, as a band is
  // erased): one fill of the block, which a page-sized band needs, instead of a copy per row.
  if (bpp >= 8 && left == 0 && right == size.cx) {
    const size_t bytes = bpp / 8, rowBytes = static_cast<size_t>(size.cx) * bytes;
    const BYTE b0 = static_cast<BYTE>(color);
    bool alike = true;
    for (size_t i = 1; i < bytes; ++i) alike = alike && static_cast<BYTE>(color >> (8 * i)) == b0;
    const LONG delta = surface.Delta();
    if (alike && static_cast<size_t>(delta < 0 ? -static_cast<int64_t>(delta) : delta) == rowBytes) {
      BYTE* start = delta > 0 ? surface.Row(top) : surface.Row(bottom - 1);
      memset(start, b0, rowBytes * static_cast<size_t>(bottom - top));
      surface.Touch();
      return true;
    }
  }
  BYTE* first = surface.Row(top);
  if (bpp < 8)
    FillSubByteRow(first, left, right, bpp, color);
  else
    FillByteRow(first, left, right, bpp / 8, color);

  // The other rows are copies of the first one over the same span; sub-byte rows keep the
  // neighbouring pixels of their edge bytes, so those are written pixel by pixel again.
  for (LONG y = top + 1; y < bottom; ++y) {
    BYTE* row = surface.Row(y);
    if (bpp < 8) {
      FillSubByteRow(row, left, right, bpp, color);
    } else {
      size_t bytes = bpp / 8;
      memcpy(row + static_cast<size_t>(left) * bytes, first + static_cast<size_t>(left) * bytes,
             static_cast<size_t>(right - left) * bytes);
    }
  }
  surface.Touch();
  return true;
}

}  // namespace platform::engine
