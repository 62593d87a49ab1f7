// The text bitmap of bitmap text: its life, the glyphs ORed into it and the rectangles cleared
// in it (see bitmap_text.h).
#include "text/bitmap_text.h"

#include "record/render_device.h"

namespace {

// The pixels of the text bitmap, clipped to it, in *out; FALSE when nothing is left.
BOOL InsideSurface(const SURFOBJ* textSurface, const RECTL* rect, RECTL* out) {
  out->left = rect->left > 0 ? rect->left : 0;
  out->top = rect->top > 0 ? rect->top : 0;
  out->right = rect->right < textSurface->sizlBitmap.cx ? rect->right : textSurface->sizlBitmap.cx;
  out->bottom = rect->bottom < textSurface->sizlBitmap.cy ? rect->bottom : textSurface->sizlBitmap.cy;
  return out->left < out->right && out->top < out->bottom;
}

// The eight bits of `row` (a row of `bits` pixels) from bit `first` on, most significant first;
// pixels before the row's start or past its end read as 0.
BYTE EightBitsAt(const BYTE* row, LONG bits, LONG first) {
  if (first >= 0 && first + 8 <= bits) {
    // All eight inside the row: one byte, or the ends of two.
    const LONG at = first >> 3, offset = first & 7;
    if (offset == 0) return row[at];
    return static_cast<BYTE>((row[at] << offset) | (row[at + 1] >> (8 - offset)));
  }
  BYTE value = 0;
  for (LONG i = 0; i < 8; ++i) {
    const LONG p = first + i;
    if (p >= 0 && p < bits && (row[p >> 3] & (0x80 >> (p & 7))) != 0) value |= static_cast<BYTE>(0x80 >> i);
  }
  return value;
}

}  // namespace

BOOL CreateTextSurface(RenderDevice* device, const SIZEL& size) {
  if (!IsValidRenderDevice(device)) return FALSE;
  if (device->textSurface != NULL) return TRUE;
  if (size.cx <= 0 || size.cy <= 0) return FALSE;
  // Rows in whole 32-bit words: the engine's own row length of a one-bit bitmap. A row of
  // (width / 8) rounded up to 4 bytes is a byte short whenever the width is not a multiple of 8
  // and width / 8 is a multiple of 4, and such a bitmap cannot hold its last pixels.
  const LONG rowBytes = TextBitmapRowBytes(size.cx);
  const ULONGLONG total = static_cast<ULONGLONG>(rowBytes) * static_cast<ULONGLONG>(size.cy);
  if (total == 0 || total > 0xFFFFFFFFull) return FALSE;
  device->textBits = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(total)));
  if (device->textBits != NULL) {
    device->textBitmap =
        reinterpret_cast<HSURF>(EngCreateBitmap(size, rowBytes, BMF_1BPP, BMF_TOPDOWN, device->textBits));
  }
  if (device->textBitmap != NULL) device->textSurface = EngLockSurface(device->textBitmap);
  if (device->textSurface == NULL) {
    FreeTextSurface(device);
    return FALSE;
  }
  device->textSurface->dhpdev = reinterpret_cast<DHPDEV>(device);
  return TRUE;
}

int FreeTextSurface(RenderDevice* device) {
  if (device == NULL) return 1;
  if (device->textSurface != NULL) EngUnlockSurface(device->textSurface);
  device->textSurface = NULL;
  if (device->textBitmap != NULL) EngDeleteSurface(device->textBitmap);
  device->textBitmap = NULL;
  if (device->textBits != NULL) GlobalFree(device->textBits);
  device->textBits = NULL;
  return 1;
}

int OrGlyphIntoTextSurface(const GLYPHBITS* glyph, const RECTL* target, SURFOBJ* textSurface,
                           const RECTL* glyphRect) {
  if (glyph == NULL || target == NULL || textSurface == NULL || glyphRect == NULL || textSurface->pvScan0 == NULL)
    return 1;
  const LONG glyphWidth = glyph->sizlBitmap.cx, glyphHeight = glyph->sizlBitmap.cy;
  if (glyphWidth <= 0 || glyphHeight <= 0) return 1;
  // The part of the target that lies in the bitmap and in the glyph itself.
  RECTL part;
  if (!InsideSurface(textSurface, target, &part)) return 1;
  if (part.left < glyphRect->left) part.left = glyphRect->left;
  if (part.top < glyphRect->top) part.top = glyphRect->top;
  if (part.right > glyphRect->left + glyphWidth) part.right = glyphRect->left + glyphWidth;
  if (part.bottom > glyphRect->top + glyphHeight) part.bottom = glyphRect->top + glyphHeight;
  if (part.left >= part.right || part.top >= part.bottom) return 1;

  const LONG sourceStride = (glyphWidth + 7) / 8;
  const LONG firstByte = part.left >> 3, lastByte = (part.right - 1) >> 3;
  const BYTE leftMask = static_cast<BYTE>(0xFF >> (part.left & 7));
  const BYTE rightMask = static_cast<BYTE>(0xFF << (7 - ((part.right - 1) & 7)));
  // Source pixel of target pixel x: x - glyphRect->left.
  const LONG shift = glyphRect->left;
  for (LONG y = part.top; y < part.bottom; ++y) {
    const BYTE* source = glyph->aj + static_cast<SIZE_T>(y - glyphRect->top) * static_cast<SIZE_T>(sourceStride);
    BYTE* row = static_cast<BYTE*>(textSurface->pvScan0) + static_cast<LONGLONG>(y) * textSurface->lDelta;
    for (LONG b = firstByte; b <= lastByte; ++b) {
      BYTE bits = EightBitsAt(source, glyphWidth, b * 8 - shift);
      if (b == firstByte) bits &= leftMask;
      if (b == lastByte) bits &= rightMask;
      row[b] |= bits;
    }
  }
  return 1;
}

int ClearTextSurfaceRect(SURFOBJ* textSurface, const RECTL* rect) {
  if (textSurface == NULL || rect == NULL || textSurface->pvScan0 == NULL) return 1;
  RECTL part;
  if (!InsideSurface(textSurface, rect, &part)) return 1;
  // Every byte that holds a pixel of the rectangle: glyph bits left in a partly covered byte at
  // either edge would be sent again with the next glyph's image.
  const LONG first = part.left >> 3, end = (part.right + 7) >> 3;
  for (LONG y = part.top; y < part.bottom; ++y) {
    BYTE* row = static_cast<BYTE*>(textSurface->pvScan0) + static_cast<LONGLONG>(y) * textSurface->lDelta;
    ZeroMemory(row + first, static_cast<SIZE_T>(end - first));
  }
  return 1;
}
