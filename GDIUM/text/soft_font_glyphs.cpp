// Bitmap and outline characters of downloaded soft fonts (see soft_font_glyphs.h).
#include "text/soft_font_glyphs.h"

#include "output/command_writers.h"
#include "output/spool_buffer.h"
#include "record/render_device.h"
#include "text/soft_font_header.h"
#include "text/soft_font_list.h"
#include "text/soft_font_truetype.h"

namespace {

constexpr char kPrefixCharacterData[] = "\x1b(s";  // ESC(s: character data
constexpr char kPrefixFontControl[] = "\x1b*c";    // ESC*c: character code

// Composite glyphs: how deep components may nest and how many glyphs one character may send.
constexpr DWORD kMaxComponentDepth = 8;
constexpr DWORD kMaxGlyphsPerCharacter = 64;
constexpr DWORD kMaxComponentsPerGlyph = 64;

bool PixelSet(const BYTE* row, LONG x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; }

// Appends one run length, a run above 255 as 255, 0 and the rest. False when the buffer is full.
bool PutRun(BYTE* out, DWORD capacity, DWORD* at, LONG run) {
  while (run > 255) {
    if (*at + 2 > capacity) return false;
    out[(*at)++] = 255;
    out[(*at)++] = 0;
    run -= 255;
  }
  if (*at + 1 > capacity) return false;
  out[(*at)++] = static_cast<BYTE>(run);
  return true;
}

// Writes bytes into the output stream.
void Send(RenderDevice* device, const void* bytes, DWORD length) {
  DWORD written = 0;
  if (length != 0) WriteSpoolData(device, bytes, length, &written);
}

// The glyph image of a glyph position: its own, or the font's.
const GLYPHBITS* GlyphBitsOf(FONTOBJ* font, const GLYPHPOS* glyph) {
  if (glyph->pgdf != nullptr && glyph->pgdf->pgb != nullptr) return glyph->pgdf->pgb;
  if (font == nullptr) return nullptr;
  HGLYPH hg = glyph->hg;
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 || data == nullptr)
    return nullptr;
  return data->gdf.pgb;
}

// A glyph and the code it is sent under, in the order they go to the printer.
struct GlyphToSend {
  DWORD index;
  WORD code;
  const BYTE* data;
  DWORD length;
};

// Collects the glyph and, for a composite, its components depth first. False when a glyph is
// missing, refers to a glyph on its own path, nests too deep or the character grows too large.
bool CollectGlyphs(const TrueTypeFontView& font, DWORD index, WORD code, DWORD* path, DWORD depth,
                   GlyphToSend* list, DWORD* count) {
  for (DWORD d = 0; d < depth; ++d) {
    if (path[d] == index) return false;  // a composite that contains itself
  }
  if (depth >= kMaxComponentDepth || *count >= kMaxGlyphsPerCharacter) return false;
  const BYTE* data = nullptr;
  DWORD length = 0;
  if (!LocateTrueTypeGlyph(font, index, &data, &length) || length == 0) return false;
  list[(*count)++] = GlyphToSend{index, code, data, length};
  if (static_cast<SHORT>(ReadBigEndian16(data)) >= 0) return true;
  WORD components[kMaxComponentsPerGlyph];
  DWORD n = 0;
  if (!CompositeComponents(data, length, components, kMaxComponentsPerGlyph, &n)) return false;
  path[depth] = index;
  for (DWORD i = 0; i < n; ++i) {
    if (!CollectGlyphs(font, components[i], kComponentCode, path, depth + 1, list, count)) return false;
  }
  return true;
}

}  // namespace

BYTE CompressGlyphClass2(const BYTE* bits, LONG width, LONG height, LONG stride, BOOL halfSize, BYTE* out,
                         DWORD capacity, DWORD* size) {
  *size = 0;
  const LONG step = halfSize ? 2 : 1;
  const LONG outWidth = (width + step - 1) / step;
  const LONG outHeight = (height + step - 1) / step;
  // Two output rows are the same when every pixel used of them is.
  auto sameRows = [&](LONG a, LONG b) {
    const BYTE* ra = bits + static_cast<SIZE_T>(a * step) * stride;
    const BYTE* rb = bits + static_cast<SIZE_T>(b * step) * stride;
    for (LONG x = 0; x < outWidth; ++x) {
      if (PixelSet(ra, x * step) != PixelSet(rb, x * step)) return false;
    }
    return true;
  };
  DWORD at = 0;
  for (LONG y = 0; y < outHeight;) {
    LONG repeats = 0;
    while (repeats < 255 && y + repeats + 1 < outHeight && sameRows(y, y + repeats + 1)) ++repeats;
    if (at + 1 > capacity) return kBitmapClassUncompressed;
    out[at++] = static_cast<BYTE>(repeats);  // how many rows repeat this one
    // Alternating runs, white first, over the whole row.
    const BYTE* row = bits + static_cast<SIZE_T>(y * step) * stride;
    bool ink = false;
    LONG run = 0;
    for (LONG x = 0; x < outWidth; ++x) {
      if (PixelSet(row, x * step) != ink) {
        if (!PutRun(out, capacity, &at, run)) return kBitmapClassUncompressed;
        ink = !ink;
        run = 0;
      }
      ++run;
    }
    if (!PutRun(out, capacity, &at, run)) return kBitmapClassUncompressed;
    y += repeats + 1;
  }
  *size = at;
  return kBitmapClassCompressed;
}

int DownloadBitmapGlyph(RenderDevice* device, FONTOBJ* font, const GLYPHPOS* glyph) {
  if (device == nullptr || glyph == nullptr) return 0;
  const GLYPHBITS* bits = GlyphBitsOf(font, glyph);
  if (bits == nullptr) return 0;
  const LONG width = bits->sizlBitmap.cx, height = bits->sizlBitmap.cy;
  if (width <= 0 || height <= 0 || width > kMaxBitmapGlyphSide || height > kMaxBitmapGlyphSide) return 0;
  const LONG stride = (width + 7) / 8;
  const BOOL half = SoftFontHalfSizeGlyphs(device);
  const LONG step = half ? 2 : 1;
  const LONG outWidth = (width + step - 1) / step, outHeight = (height + step - 1) / step;
  const LONG outStride = (outWidth + 7) / 8;

  // Room for the descriptor and the data, which is at least the class 1 rows.
  const SIZE_T capacity = static_cast<SIZE_T>((outWidth + 7) & ~7) * static_cast<SIZE_T>(outHeight);
  BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, kBitmapCharDescriptorSize + capacity));
  if (block == nullptr) return 0;
  BYTE* data = block + kBitmapCharDescriptorSize;
  DWORD dataSize = 0;
  BYTE kind = CompressGlyphClass2(bits->aj, width, height, stride, half, data, static_cast<DWORD>(capacity), &dataSize);
  if (kind == kBitmapClassUncompressed) {
    // The rows as they stand (every second row and pixel of them for half-size glyphs).
    ZeroMemory(data, capacity);
    for (LONG y = 0; y < outHeight; ++y) {
      const BYTE* src = bits->aj + static_cast<SIZE_T>(y * step) * stride;
      BYTE* dst = data + static_cast<SIZE_T>(y) * outStride;
      for (LONG x = 0; x < outWidth; ++x) {
        if (PixelSet(src, x * step)) dst[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
      }
    }
    dataSize = static_cast<DWORD>(outStride * outHeight);
  }

  // The descriptor; in the half-size case offsets are halved too, rounding up.
  LONG left = bits->ptlOrigin.x, top = -bits->ptlOrigin.y;
  if (half) left = (left + 1) >> 1, top = (top + 1) >> 1;
  block[0] = kBitmapCharFormat;
  block[1] = 0;  // not a continuation
  block[2] = kBitmapCharDescriptorBytes;
  block[3] = kind;
  WriteBigEndian16(block + kBitmapLeftOffset, static_cast<DWORD>(left));
  WriteBigEndian16(block + kBitmapTopOffset, static_cast<DWORD>(top));
  WriteBigEndian16(block + kBitmapWidth, static_cast<DWORD>(outWidth));
  WriteBigEndian16(block + kBitmapHeight, static_cast<DWORD>(outHeight));

  // The first block carries the descriptor; what does not fit follows in continuation blocks.
  DWORD total = kBitmapCharDescriptorSize + dataSize;
  DWORD first = total < kCharacterBlockMax ? total : kCharacterBlockMax;
  WritePclUnsigned(device, kPrefixCharacterData, 'w', first, TRUE);  // character data of `first` bytes
  Send(device, block, first);
  DWORD sent = first;
  while (sent < total) {
    const DWORD part = total - sent < kCharacterBlockMax - kContinuationHeadSize ? total - sent
                                                                                  : kCharacterBlockMax - kContinuationHeadSize;
    const BYTE head[kContinuationHeadSize] = {kBitmapCharFormat, 1};
    WritePclUnsigned(device, kPrefixCharacterData, 'w', part + kContinuationHeadSize, TRUE);  // continuation block
    Send(device, head, kContinuationHeadSize);
    Send(device, block + sent, part);
    sent += part;
  }
  GlobalFree(block);
  return (device->jobFlags & kJobWriteFailed) == 0 ? 1 : 0;
}

int SendOutlineCharacter(RenderDevice* device, const BYTE* data, DWORD size, WORD index, WORD code) {
  if (size + kOutlineCharOverhead > kCharacterBlockMax) return 0;
  if (code == kComponentCode) WritePclUnsigned(device, kPrefixFontControl, 'e', kComponentCode, TRUE);  // component code
  BYTE head[8] = {kOutlineCharFormat, 0, kOutlineCharDescriptorBytes, kOutlineCharClass};
  WriteBigEndian16(head + 4, size + 4);  // character data size: size, index and glyph data
  WriteBigEndian16(head + 6, index);
  BYTE sum = 0;
  for (DWORD i = 4; i < 8; ++i) sum = static_cast<BYTE>(sum + head[i]);
  for (DWORD i = 0; i < size; ++i) sum = static_cast<BYTE>(sum + data[i]);
  const BYTE tail[2] = {0, static_cast<BYTE>(0x100 - sum)};  // reserved, checksum
  WritePclUnsigned(device, kPrefixCharacterData, 'w', size + kOutlineCharOverhead, TRUE);  // character data follows
  Send(device, head, sizeof(head));
  Send(device, data, size);
  Send(device, tail, sizeof(tail));
  return (device->jobFlags & kJobWriteFailed) == 0 ? 1 : 0;
}

int SendTrueTypeGlyph(RenderDevice* device, DownloadedFont* record, DWORD index, WORD code) {
  if (device == nullptr || record == nullptr) return 0;
  GlyphToSend list[kMaxGlyphsPerCharacter];
  DWORD path[kMaxComponentDepth];
  DWORD count = 0;
  if (!CollectGlyphs(record->font, index, code, path, 0, list, &count)) return 0;
  for (DWORD i = 0; i < count; ++i) {
    if (list[i].length + kOutlineCharOverhead > kCharacterBlockMax) return 0;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (!SendOutlineCharacter(device, list[i].data, list[i].length, static_cast<WORD>(list[i].index), list[i].code))
      return 0;
  }
  return 1;
}

int DownloadOutlineGlyph(RenderDevice* device, FONTOBJ* font, DownloadedFont* record, WORD code, WCHAR character,
                         BOOL glyphIndexText, HGLYPH glyphHandle) {
  if (device == nullptr || record == nullptr) return 0;
  DWORD index = glyphIndexText ? glyphHandle : TrueTypeGlyphIndex(record->font, character, code);
  if (index > 0xFFFF) return 0;
  if (record->verticalTable != nullptr && SoftFontFaceName(font)[0] == '@')
    index = VerticalSubstitute(record->verticalTable, static_cast<WORD>(index));
  return SendTrueTypeGlyph(device, record, index, code);
}
