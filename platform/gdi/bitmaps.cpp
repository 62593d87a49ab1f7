// Bitmaps and device-independent bitmaps: creation, DIB reading and writing, and the blits
// between DCs (BitBlt, StretchBlt, PatBlt, StretchDIBits, SetDIBitsToDevice) with GDI's colour
// conversion rules and raster operations (raster.h).
#include <algorithm>
#include <cstring>

#include "gdi/printer_draw.h"
#include "gdi/raster.h"

namespace platform::gdi {

namespace {

// The most negative LONG has no positive counterpart, which is why ReadDibLayout rejects that
// height before calling this.
LONG Abs(LONG v) { return v < 0 ? -v : v; }

}  // namespace

// Turns a header into sizes that the other functions rely on without checking again. `out` is
// written only on success. The size of the caller's buffer is not known here, so checking it
// against these numbers is left to a caller that has it, as BitmapFromPackedDib does.
bool ReadDibLayout(const BITMAPINFOHEADER* h, UINT usage, DibLayout* out) {
  if (!h || h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > 1024) return false;
  DibLayout d;
  d.headerSize = h->biSize;
  d.width = h->biWidth;
  d.height = h->biHeight;
  if (d.width <= 0 || d.height == 0 || d.height == INT32_MIN || h->biPlanes != 1) return false;
  d.topDown = d.height < 0;
  d.height = Abs(d.height);
  d.bpp = h->biBitCount;
  if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 16 && d.bpp != 24 && d.bpp != 32) return false;
  d.compression = h->biCompression;
  // Run-length and embedded JPEG or PNG data are refused, so pixel rows have a fixed stride. Bit
  // fields are accepted at 16 and 32 bits only.
  if (d.compression != BI_RGB && !(d.compression == BI_BITFIELDS && (d.bpp == 16 || d.bpp == 32))) return false;
  if (d.bpp <= 8) {
    // A count of 0 means the full table. At 4 bits that is 16 colours, taking 64 bytes as RGBQUADs
    // or 32 bytes as 16-bit palette indexes. A count above the depth's maximum is rejected, which
    // keeps ReadTable inside the table it allocates.
    d.colorCount = h->biClrUsed ? h->biClrUsed : (1u << d.bpp);
    if (d.colorCount > (1u << d.bpp)) return false;
    d.tableBytes = d.colorCount * (usage == DIB_PAL_COLORS ? 2 : 4);
  } else {
    d.colorCount = 0;
    // After a 40-byte header the three masks are extra data in front of the pixels. A larger
    // header already contains them, and counting them again would move the pixels 12 bytes too
    // far.
    d.tableBytes = (d.compression == BI_BITFIELDS && d.headerSize == sizeof(BITMAPINFOHEADER)) ? 12 : 0;
  }
  // The product is 64 bits wide because 32768 rows of 32768 pixels at 32 bits come to 4 GiB, which
  // a 32-bit value cannot hold. The limit is 512 MiB.
  const uint64_t bytes = static_cast<uint64_t>(DibStride(d.width, d.bpp)) * static_cast<uint64_t>(d.height);
  if (d.width > 32768 || d.height > 32768 || bytes > (uint64_t{512} << 20)) return false;
  d.imageBytes = static_cast<size_t>(bytes);
  *out = d;
  return true;
}

namespace {

// The colour table and masks of a DIB whose header is `info`.
void ReadTable(const BITMAPINFO* info, const DibLayout& d, UINT usage, const DeviceContext* dc, Bitmap* b) {
  const BYTE* table = reinterpret_cast<const BYTE*>(info) + d.headerSize;
  if (d.bpp <= 8) {
    // The table gets its full size whatever the DIB supplies, with the rest black. An 8-bit DIB
    // with 10 colours therefore has 256 entries, and a pixel value of 200 still finds one.
    b->colors.assign(size_t{1} << d.bpp, RGBQUAD{0, 0, 0, 0});
    for (DWORD i = 0; i < d.colorCount; ++i) {
      if (usage == DIB_PAL_COLORS) {
        WORD index;
        // Copied bytewise because nothing guarantees that the table is aligned for a WORD.
        std::memcpy(&index, table + 2 * i, 2);
        // Palette indexes are resolved to colours now, so later changes to the DC's palette do not
        // affect the bitmap. Without a DC they all become black.
        const COLORREF c = dc ? ResolveColor(*dc, PALETTEINDEX(index)) : 0;
        b->colors[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
      } else {
        std::memcpy(&b->colors[i], table + 4 * i, 4);
        b->colors[i].rgbReserved = 0;
      }
    }
  } else if (d.compression == BI_BITFIELDS) {
    // Masks after a 40-byte header, or inside a larger (V4/V5) header at the same place.
    std::memcpy(b->masks, reinterpret_cast<const BYTE*>(info) + sizeof(BITMAPINFOHEADER), 12);
    b->compression = BI_BITFIELDS;
  }
}

}  // namespace

// Failure gives null without setting the last error; callers that report one do so themselves.
// `bits` must hold the full image size computed from the header.
std::shared_ptr<Bitmap> BitmapFromDib(const BITMAPINFO* info, UINT usage, const void* bits, const DeviceContext* dc) {
  DibLayout d;
  if (!info || !bits || !ReadDibLayout(&info->bmiHeader, usage, &d)) return nullptr;
  // Every byte of the pixels is copied from the DIB below.
  auto b = Bitmap::CreateUncleared(d.width, d.height, d.bpp, d.topDown);
  if (!b) return nullptr;
  // This flag makes SourceConverter read a 1-bit image through its own colour table instead of the
  // DC's text and background colours.
  b->dibSection = true;
  ReadTable(info, d, usage, dc, b.get());
  // One copy is enough because the bitmap was created with the DIB's size, depth and row order, so
  // no row has to be flipped.
  std::memcpy(b->bits, bits, d.imageBytes);
  return b;
}

std::shared_ptr<Bitmap> BitmapFromPackedDib(const BYTE* dib, size_t size) {
  if (!dib || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, sizeof h);
  DibLayout d;
  // The header's own size is checked against the block first, since the header and table are
  // copied from the block by that size below.
  if (h.biSize > size || !ReadDibLayout(&h, DIB_RGB_COLORS, &d)) return nullptr;
  const size_t offset = static_cast<size_t>(d.headerSize) + d.tableBytes;
  // The first test keeps the subtraction from wrapping. For a 32 x 2 DIB at 1 bit the offset is 40
  // + 8 = 48 and the image takes 8 bytes, so a block under 56 bytes is refused.
  if (offset > size || size - offset < d.imageBytes) return nullptr;
  // The block may not be aligned for BITMAPINFO: copy the header and table.
  std::vector<BYTE> head(dib, dib + offset);
  // Only the header and table come from the aligned copy. The pixels are read from the original
  // block, where alignment does not matter to a byte copy.
  return BitmapFromDib(reinterpret_cast<const BITMAPINFO*>(head.data()), DIB_RGB_COLORS, dib + offset, nullptr);
}

// ---- blits ----

// How source pixel values become destination pixel values: the same format copies, a monochrome
// device bitmap takes the destination DC's text colour (0) and background colour (1), a colour
// source into a monochrome destination gives 1 where it has the source DC's background colour,
// and everything else goes through RGB.
class SourceConverter {
 public:
  // Decides once per blit how pixels convert, so that the call per pixel is usually a table
  // lookup. References to both bitmaps are kept, so they must outlive the converter.
  SourceConverter(const Bitmap& src, const DeviceContext* srcDc, const Bitmap& dst, const DeviceContext& dstDc)
      : src_(src), dst_(dst) {
    // Above 8 bits the masks and the compression must match; at 8 bits and below the colour tables
    // must match, leaving out the reserved byte. Equal depth alone is not enough, because the same
    // index could stand for another colour.
    same_ = src.bpp == dst.bpp &&
            (src.bpp > 8 ? std::memcmp(src.masks, dst.masks, sizeof src.masks) == 0 &&
                               src.compression == dst.compression
                         : src.colors.size() == dst.colors.size() &&
                               std::equal(src.colors.begin(), src.colors.end(), dst.colors.begin(),
                                          [](const RGBQUAD& a, const RGBQUAD& b) {
                                            return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
                                          }));
    if (same_) return;
    if (src.Monochrome() && !src.dibSection && !dst.Monochrome()) {
      // Slot 0 is the text colour and slot 1 the background colour, both already in the
      // destination's format.
      table_ = {dst.FromRgb(ResolveColor(dstDc, dstDc.state.textColor)), dst.FromRgb(ResolveColor(dstDc, dstDc.state.bkColor))};
    } else if (dst.Monochrome() && !src.Monochrome()) {
      toMono_ = true;
      // DIB sources come without a DC, and white then serves as the background colour.
      srcBk_ = srcDc ? ResolveColor(*srcDc, srcDc->state.bkColor) : RGB(255, 255, 255);
      // A DIB section's two table entries can be in either order, so the values for white and
      // black are looked up. In a device bitmap they are fixed at 1 and 0.
      monoOn_ = dst.dibSection ? dst.FromRgb(RGB(255, 255, 255)) : 1;
      monoOff_ = dst.dibSection ? dst.FromRgb(RGB(0, 0, 0)) : 0;
      if (src.bpp <= 8)
        for (size_t i = 0; i < src.colors.size(); ++i)
          table_.push_back(src.ToRgb(static_cast<uint32_t>(i)) == srcBk_ ? monoOn_ : monoOff_);
    } else if (src.bpp <= 8) {
      // Two monochrome bitmaps with different colour tables also end up here and are matched by
      // colour, not by bit value.
      for (size_t i = 0; i < src.colors.size(); ++i) table_.push_back(dst.FromRgb(src.ToRgb(static_cast<uint32_t>(i))));
    }
  }
  uint32_t operator()(uint32_t v) const {
    if (same_) return v;
    // An index past the table gives 0. The table is tried before toMono_, because an indexed
    // source going to monochrome has its answers stored in it.
    if (!table_.empty()) return v < table_.size() ? table_[v] : 0;
    // Reached for sources deeper than 8 bits, whose values are too many to tabulate.
    if (toMono_) return src_.ToRgb(v) == srcBk_ ? monoOn_ : monoOff_;
    return dst_.FromRgb(src_.ToRgb(v));
  }

 private:
  const Bitmap& src_;
  const Bitmap& dst_;
  bool same_ = false;
  bool toMono_ = false;
  COLORREF srcBk_ = 0;
  uint32_t monoOn_ = 1, monoOff_ = 0;
  std::vector<uint32_t> table_;
};

// Copies (and stretches, nearest pixel) source rectangle (sx, sy, sw, sh) of `src` onto device
// rectangle (x, y, w, h) of `dst` with `rop` (a ROP code; bits 16..23 the ROP3). Negative extents
// mirror. Pixels whose source lies outside the source bitmap are left alone.
bool Blit(DeviceContext& dst, LONG x, LONG y, LONG w, LONG h, const std::shared_ptr<Bitmap>& srcBitmap,
          const DeviceContext* srcDc, LONG sx, LONG sy, LONG sw, LONG sh, DWORD rop) {
  // A printer DC hands the blit to its driver.
  if (dst.dcType == DeviceContext::Type::kPrinter) return PrinterBlit(dst, x, y, w, h, srcBitmap, sx, sy, sw, sh, rop);
  // The canvas holds the target bitmap, the offset from device coordinates to its pixels, and the
  // visible rectangles that limit drawing.
  Canvas canvas;
  if (!MakeCanvas(dst, &canvas)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  const uint32_t rop3 = (rop >> 16) & 0xFF;
  // A mapping mode or world transform scales the destination too: its corners in device pixels
  // (a mapping that turns an axis mirrors the image, as on Windows).
  const bool mapped = !dst.PlainMapping();
  if (mapped) {
    // Both corners are mapped and the extents are taken as their difference, so an axis that runs
    // the other way gives a negative extent, which the next step turns into mirroring.
    const POINT a = dst.ToDevice(x, y), b = dst.ToDevice(x + w, y + h);
    x = a.x, y = a.y, w = b.x - a.x, h = b.y - a.y;
  }
  bool mirrorX = false, mirrorY = false;
  // Negative extents are made positive by moving the origin: x = 10, w = -4 becomes x = 6, w = 4,
  // mirrored. The flags toggle instead of being set, so a negative source and a negative
  // destination cancel out. This has to follow the mapping, which can itself produce negative
  // extents.
  if (w < 0) x += w, w = -w, mirrorX = !mirrorX;
  if (h < 0) y += h, h = -h, mirrorY = !mirrorY;
  if (sw < 0) sx += sw, sw = -sw, mirrorX = !mirrorX;
  if (sh < 0) sy += sh, sh = -sh, mirrorY = !mirrorY;
  // An empty destination is a success with nothing drawn, and it also keeps zero out of the
  // divisors in the sampling below.
  if (w == 0 || h == 0) return true;
  const PatternSource pattern(dst, dst.state.brush.get(), *canvas.target);
  if (RopUsesPattern(rop3) && pattern.Empty()) return true;  // a null brush draws nothing
  // With a mapping the corner was converted above, and converting it again would apply the mapping
  // twice.
  const POINT o = mapped ? POINT{x, y} : dst.ToDevice(x, y);
  const RECT area{o.x + canvas.origin.x, o.y + canvas.origin.y, o.x + canvas.origin.x + w, o.y + canvas.origin.y + h};
  Bitmap& t = *canvas.target;

  const bool useSource = RopUsesSource(rop3);
  std::shared_ptr<Bitmap> src = srcBitmap;
  if (useSource) {
    // A missing or empty source matters only to a raster operation that reads one, which is why
    // PatBlt can pass none.
    if (!src || sw == 0 || sh == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    // Blitting a bitmap onto itself reads the pixels as they were before.
    if (src.get() == &t) {
      auto copy = Bitmap::Create(t.width, t.height, t.bpp, t.topDown, t.colors);
      if (!copy) return false;
      // The copy takes over the format fields as well as the pixels, so the converter sees two
      // equal formats and passes values through unchanged.
      copy->compression = t.compression;
      copy->dibSection = t.dibSection;
      std::memcpy(copy->masks, t.masks, sizeof t.masks);
      std::memcpy(copy->bits, t.bits, t.ImageSize());
      src = copy;
    }
  }
  std::unique_ptr<SourceConverter> convert;
  // Built after the self-copy, since the converter keeps a reference to the final source bitmap.
  if (useSource) convert = std::make_unique<SourceConverter>(*src, srcDc, t, dst);
  for (const RECT& v : canvas.visible) {
    // Drawing is limited to the overlap of the destination with each visible rectangle, while
    // sampling below still counts from the uncut area, so clipping does not shift the image.
    const RECT a{std::max(area.left, v.left), std::max(area.top, v.top), std::min(area.right, v.right),
                 std::min(area.bottom, v.bottom)};
    if (a.left >= a.right || a.top >= a.bottom) continue;
    for (LONG py = a.top; py < a.bottom; ++py) {
      LONG srcY = 0;
      if (useSource) {
        LONG k = py - area.top;
        // A mirrored axis counts from the far edge: of 4 rows, row 0 takes the place of row 3.
        if (mirrorY) k = h - 1 - k;
        // Samples at the centre of each destination pixel. Stretching 2 rows to 4 picks rows 0, 0,
        // 1, 1; shrinking 4 to 2 picks rows 1 and 3; equal heights give k itself. The 64-bit
        // product avoids overflow with large extents.
        srcY = sy + static_cast<LONG>((static_cast<int64_t>(k) * 2 + 1) * sh / (2 * static_cast<int64_t>(h)));
        if (srcY < 0 || srcY >= src->height) continue;
      }
      for (LONG px = a.left; px < a.right; ++px) {
        uint32_t p = 0, s = 0;
        // Where the pattern yields no value the destination pixel stays as it is.
        if (RopUsesPattern(rop3) && !pattern.At(px, py, &p)) continue;
        if (useSource) {
          LONG k = px - area.left;
          if (mirrorX) k = w - 1 - k;
          const LONG srcX = sx + static_cast<LONG>((static_cast<int64_t>(k) * 2 + 1) * sw / (2 * static_cast<int64_t>(w)));
          if (srcX < 0 || srcX >= src->width) continue;
          s = (*convert)(src->Get(srcX, srcY));
        }
        // Pattern, source and destination are all pixel values in the target's format at this
        // point, so the raster operation works on stored bits and not on RGB colours.
        t.Set(px, py, Rop3(rop3, p, s, t.Get(px, py)));
      }
    }
  }
  return true;
}

// The source of a DC blit: the memory DC's bitmap, or the surface of a surface DC (with the
// source origin moved to where the DC's (0, 0) lies on it).
std::shared_ptr<Bitmap> SourceOf(DeviceContext& src, LONG* x, LONG* y) {
  // The source origin goes through the source DC's own mapping before it is used as a bitmap
  // position.
  const POINT o = src.ToDevice(*x, *y);
  *x = o.x, *y = o.y;
  if (src.dcType == DeviceContext::Type::kMemory) return src.state.bitmap;
  if (src.dcType == DeviceContext::Type::kSurface) {
    *x += src.surfaceOrigin.x, *y += src.surfaceOrigin.y;
    return src.surface;
  }
  // Other kinds of DC have no readable pixels here; BitBlt and StretchBlt turn the null into
  // ERROR_NOT_SUPPORTED.
  return nullptr;
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

// Runs `body` with the destination DC and, for ROPs that read one, the source DC, both locked.
template <class F>
BOOL WithBlitDcs(HDC hdcDest, HDC hdcSrc, DWORD rop, F body) {
  // The shared pointers keep both DCs alive for the whole blit, even if a handle is deleted
  // meanwhile.
  auto dst = ReferenceAnyDc(hdcDest);
  if (!dst) return FALSE;
  std::shared_ptr<DeviceContext> src;
  // The ROP3 code is in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC, which reads a source. For
  // a code that does not, hdcSrc is not looked at and the body receives a null source.
  if (RopUsesSource((rop >> 16) & 0xFF)) {
    src = ReferenceAnyDc(hdcSrc);
    if (!src) return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(dst->lock);
  // When both handles name the same DC its lock is already held, so the body runs under that one
  // lock.
  if (src && src != dst) {
    std::lock_guard<std::recursive_mutex> g2(src->lock);
    return body(*dst, src.get());
  }
  return body(*dst, src.get());
}

}  // namespace

extern "C" HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const VOID* lpBits) {
  if (nPlanes != 1 || nWidth < 0 || nHeight < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A zero size becomes a 1 x 1 monochrome bitmap, and the caller's bits are ignored because they
  // no longer describe it.
  if (nWidth == 0 || nHeight == 0) nWidth = nHeight = 1, nBitCount = 1, lpBits = nullptr;
  int bpp = static_cast<int>(nBitCount);
  if (bpp == 2) bpp = 4;
  auto b = Bitmap::Create(nWidth, nHeight, bpp, true);
  if (!b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (lpBits) {
    // The bits of a device bitmap come top-down with rows padded to 16 bits.
    const size_t rowBytes = static_cast<size_t>((nWidth * bpp + 15) / 16 * 2);
    const BYTE* in = static_cast<const BYTE*>(lpBits);
    // Input rows and stored rows can differ in padding: 10 pixels at 1 bit take 2 bytes in the
    // input. The smaller length is copied, so neither row is overrun.
    const size_t copy = std::min(rowBytes, static_cast<size_t>(b->stride));
    for (LONG y = 0; y < b->height; ++y) std::memcpy(b->Row(y), in + rowBytes * static_cast<size_t>(y), copy);
  }
  return static_cast<HBITMAP>(PublishObject(b));
}

extern "C" HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return nullptr;
  // An empty or negative size also gives a 1 x 1 monochrome bitmap and not a failure.
  if (cx <= 0 || cy <= 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  int bpp = 32;
  {
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    // A memory DC gives bitmaps like the one selected into it (monochrome for a new DC).
    if (dc->dcType == DeviceContext::Type::kMemory && dc->state.bitmap) bpp = dc->state.bitmap->bpp;
  }
  auto b = Bitmap::Create(cx, cy, bpp, true, {});
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // An indexed bitmap takes the colour table of the selected one, so the same pixel value means
  // the same colour in both and blits between them can copy values directly.
  if (bpp <= 8 && dc->state.bitmap) b->colors = dc->state.bitmap->colors;
  return static_cast<HBITMAP>(PublishObject(b));
}

extern "C" HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits,
                                          HANDLE hSection, DWORD offset) {
  (void)offset;
  // Cleared first, so that each later failure leaves the caller with a null pointer.
  if (ppvBits) *ppvBits = nullptr;
  DibLayout d;
  // File-mapping sections are refused; the pixels are always in memory that the bitmap allocates.
  if (!pbmi || hSection || !ReadDibLayout(&pbmi->bmiHeader, usage, &d)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<DeviceContext> dc;
  // A DC is needed only when the colour table holds palette indexes, so any other usage works with
  // a null hdc.
  if (usage == DIB_PAL_COLORS) {
    dc = ReferenceAnyDc(hdc);
    if (!dc) return nullptr;
  }
  auto b = Bitmap::Create(d.width, d.height, d.bpp, d.topDown);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  b->dibSection = true;
  // The flag and the colour table are complete before the handle is published, because from then
  // on other code can find the bitmap.
  ReadTable(pbmi, d, usage, dc.get(), b.get());
  HBITMAP h = static_cast<HBITMAP>(PublishObject(b));
  // The caller gets the bitmap's own storage, so writes through it change the image directly and
  // the pointer lasts as long as the bitmap.
  if (h && ppvBits) *ppvBits = b->bits;
  return h;
}

extern "C" int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits,
                               const BITMAPINFO* lpbmi, UINT ColorUse) {
  auto b = ReferenceBitmap(hbm);
  if (!b) return 0;
  DibLayout d;
  if (!lpBits || !lpbmi || !ReadDibLayout(&lpbmi->bmiHeader, ColorUse, &d)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<DeviceContext> dc = hdc ? ReferenceAnyDc(hdc) : nullptr;
  // The lines given are rows start .. start + cLines - 1 counted from the DIB's first stored row.
  if (start >= static_cast<UINT>(d.height)) return 0;
  cLines = std::min<UINT>(cLines, static_cast<UINT>(d.height) - start);
  // The temporary bitmap has the size of the whole DIB even when few lines are given, so rows and
  // offsets keep the numbering of the full image.
  auto temp = Bitmap::Create(d.width, d.height, d.bpp, d.topDown);
  if (!temp) return 0;
  temp->dibSection = true;
  ReadTable(lpbmi, d, ColorUse, dc.get(), temp.get());
  const size_t stride = static_cast<size_t>(temp->stride);
  std::memcpy(temp->bits + stride * start, lpBits, stride * cLines);
  DeviceContext scratch(DeviceContext::Type::kMemory);
  // Without a DC a fresh memory DC stands in, as the converter needs one for the text and
  // background colours.
  SourceConverter convert(*temp, nullptr, *b, dc ? *dc : scratch);
  for (UINT i = 0; i < cLines; ++i) {
    const LONG stored = static_cast<LONG>(start + i);
    // In a bottom-up DIB of 10 rows, stored rows 0, 1 and 2 are image rows 9, 8 and 7. Only the
    // rows that were supplied are written; the others in the target keep their content.
    const LONG y = d.topDown ? stored : d.height - 1 - stored;  // in top-down terms
    if (y >= b->height) continue;
    for (LONG x = 0; x < std::min(d.width, b->width); ++x) b->Set(x, y, convert(temp->Get(x, y)));
  }
  // Counts the lines taken from the input, including those that fall below the target bitmap.
  return static_cast<int>(cLines);
}

// Works in three ways: a zero bit count without a buffer asks for the bitmap's description, a
// filled header without a buffer asks for the colour table and image size, and a buffer receives
// converted rows. A bitmap selected into a DC is read like any other.
extern "C" int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                               UINT usage) {
  auto b = ReferenceBitmap(hbm);
  if (!b || !lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  (void)hdc;
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (!lpvBits && h.biBitCount == 0) {
    // Only the description of the bitmap.
    h.biWidth = b->width;
    // A negative height tells the caller that a DIB section's rows are stored top-down.
    h.biHeight = b->topDown && b->dibSection ? -b->height : b->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(b->bpp);
    h.biCompression = b->compression;
    h.biSizeImage = static_cast<DWORD>(DibStride(b->width, b->bpp) * b->height);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return 1;
  }
  DibLayout d;
  if (!ReadDibLayout(&h, DIB_RGB_COLORS, &d) || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto out = Bitmap::Create(d.width, d.height, d.bpp, d.topDown);
  if (!out) return 0;
  out->dibSection = true;
  if (d.bpp <= 8) {
    // The answer's colour table: the bitmap's own for the same depth, else the default one.
    if (b->bpp == d.bpp) out->colors = b->colors;
    // Up to two to the power of the bit count entries are written, so the caller's BITMAPINFO must
    // have room for the full table: 256 colours at 8 bits.
    for (size_t i = 0; i < out->colors.size() && i < (size_t{1} << d.bpp); ++i) lpbmi->bmiColors[i] = out->colors[i];
  } else if (d.compression == BI_BITFIELDS) {
    // The masks are input here: the caller chooses the channel layout and the pixels are converted
    // into it.
    std::memcpy(out->masks, reinterpret_cast<BYTE*>(lpbmi) + sizeof(BITMAPINFOHEADER), 12);
    out->compression = BI_BITFIELDS;
  }
  h.biSizeImage = static_cast<DWORD>(d.imageBytes);
  // The table and the image size have been filled in by now, so a caller can allocate its buffer
  // from biSizeImage and call again.
  if (!lpvBits) return static_cast<int>(d.height);
  if (start >= static_cast<UINT>(d.height)) return 0;
  cLines = std::min<UINT>(cLines, static_cast<UINT>(d.height) - start);
  DeviceContext scratch(DeviceContext::Type::kMemory);
  // The converter takes its text and background colours from the scratch DC, so a monochrome
  // device bitmap is read with a new DC's settings and not with those of hdc.
  SourceConverter convert(*b, nullptr, *out, scratch);
  for (LONG y = 0; y < std::min(d.height, b->height); ++y)
    for (LONG x = 0; x < std::min(d.width, b->width); ++x) out->Set(x, y, convert(b->Get(x, y)));
  const size_t stride = static_cast<size_t>(out->stride);
  std::memcpy(lpvBits, out->bits + stride * start, stride * cLines);
  return static_cast<int>(cLines);
}

extern "C" HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const VOID* pjBits,
                                        const BITMAPINFO* pbmi, UINT iUsage) {
  if (!pbmih) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const LONG height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
  // With a DC the bitmap follows that DC's format; without one it is monochrome. The header
  // supplies the size only, not the depth.
  HBITMAP h = hdc ? CreateCompatibleBitmap(hdc, pbmih->biWidth, height) : CreateBitmap(pbmih->biWidth, height, 1, 1, nullptr);
  if (!h) return nullptr;
  // Filling is optional and needs the flag, the bits and their description together. SetDIBits
  // converts from the DIB's format to the one chosen above.
  if ((flInit & CBM_INIT) && pjBits && pbmi) SetDIBits(hdc, h, 0, static_cast<UINT>(height), pjBits, pbmi, iUsage);
  return h;
}

extern "C" BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  // Refused before any DC is locked, because a raster operation that reads a source has none to
  // read here.
  if (RopUsesSource((rop >> 16) & 0xFF)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithBlitDcs(hdc, nullptr, rop, [&](DeviceContext& dst, DeviceContext*) -> BOOL {
    return Blit(dst, x, y, w, h, nullptr, nullptr, 0, 0, 0, 0, rop);
  });
}

extern "C" BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return WithBlitDcs(hdc, hdcSrc, rop, [&](DeviceContext& dst, DeviceContext* src) -> BOOL {
    LONG sx = x1, sy = y1;
    std::shared_ptr<Bitmap> bitmap = src ? SourceOf(*src, &sx, &sy) : nullptr;
    if (src && !bitmap) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    // Source and destination share one extent, so without a mapping each pixel is copied one to
    // one, and a negative size mirrors neither side because the two flips cancel.
    return Blit(dst, x, y, cx, cy, bitmap, src, sx, sy, cx, cy, rop);
  });
}

extern "C" BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                 int ySrc, int wSrc, int hSrc, DWORD rop) {
  return WithBlitDcs(hdcDest, hdcSrc, rop, [&](DeviceContext& dst, DeviceContext* src) -> BOOL {
    LONG sx = xSrc, sy = ySrc;
    std::shared_ptr<Bitmap> bitmap = src ? SourceOf(*src, &sx, &sy) : nullptr;
    if (src && !bitmap) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    // The source and destination extents are independent here. Their ratio sets the scale, and a
    // sign that differs between them mirrors that axis.
    return Blit(dst, xDest, yDest, wDest, hDest, bitmap, src, sx, sy, wSrc, hSrc, rop);
  });
}

// ySrc counts from the bottom row of a bottom-up DIB, as on Windows; the answer is the number of
// scan lines drawn.
extern "C" int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                   int SrcWidth, int SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi,
                                   UINT iUsage, DWORD rop) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return 0;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  // The DC is passed so that palette indexes in the colour table can be resolved, which is why its
  // lock is taken first.
  auto src = BitmapFromDib(lpbmi, iUsage, lpBits, dc.get());
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Turns a distance from the bottom into one from the top: with 100 rows, ySrc = 10 and SrcHeight
  // = 20 the result is 70, so rows 70 to 89 are used.
  const LONG top = src->topDown ? ySrc : src->height - ySrc - SrcHeight;
  if (!Blit(*dc, xDest, yDest, DestWidth, DestHeight, src, nullptr, xSrc, top, SrcWidth, SrcHeight, rop)) return 0;
  // A negative source height mirrors the image, yet the number of lines reported stays positive.
  return Abs(SrcHeight);
}

extern "C" int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                       UINT StartScan, UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi,
                                       UINT ColorUse) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return 0;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  DibLayout d;
  // A first scan line beyond the image is an invalid parameter here, and the check also keeps the
  // subtraction that follows from wrapping.
  if (!lpbmi || !lpvBits || !ReadDibLayout(&lpbmi->bmiHeader, ColorUse, &d) || StartScan >= static_cast<UINT>(d.height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The bits hold scan lines StartScan .. StartScan + cLines - 1 of the whole DIB.
  cLines = std::min<UINT>(cLines, static_cast<UINT>(d.height) - StartScan);
  auto src = Bitmap::Create(d.width, d.height, d.bpp, d.topDown);
  if (!src) return 0;
  src->dibSection = true;
  ReadTable(lpbmi, d, ColorUse, dc.get(), src.get());
  const size_t stride = static_cast<size_t>(src->stride);
  // The supplied lines go to their stored place in a bitmap of full size, so xSrc and ySrc can be
  // used as positions in the whole DIB.
  std::memcpy(src->bits + stride * StartScan, lpvBits, stride * cLines);
  // The same change from bottom to top as in StretchDIBits; the extents on both sides are equal,
  // so the image is not stretched unless the DC has a mapping.
  const LONG top = d.topDown ? ySrc : d.height - ySrc - static_cast<LONG>(h);
  if (!Blit(*dc, xDest, yDest, static_cast<LONG>(w), static_cast<LONG>(h), src, nullptr, xSrc, top, static_cast<LONG>(w),
            static_cast<LONG>(h), SRCCOPY))
    return 0;
  // Reports the lines taken from the input, which can differ from the height of the rectangle
  // drawn.
  return static_cast<int>(cLines);
}

extern "C" COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return CLR_INVALID;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  Canvas canvas;
  if (!MakeCanvas(*dc, &canvas)) return CLR_INVALID;
  const POINT p = dc->ToDevice(x, y);
  // Visible rectangles and pixels are in the target bitmap's coordinates, so the canvas origin is
  // added to the device position before the test.
  const LONG px = p.x + canvas.origin.x, py = p.y + canvas.origin.y;
  const uint32_t v = canvas.target->FromRgb(ResolveColor(*dc, color));
  for (const RECT& r : canvas.visible)
    if (px >= r.left && px < r.right && py >= r.top && py < r.bottom) {
      canvas.target->Set(px, py, v);
      // The answer is the colour as stored, which may differ from the one asked for when the
      // format cannot represent it. A clipped pixel gives CLR_INVALID.
      return canvas.target->ToRgb(v);
    }
  return CLR_INVALID;
}

extern "C" COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return CLR_INVALID;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  Canvas canvas;
  if (!MakeCanvas(*dc, &canvas)) return CLR_INVALID;
  // Uses the same mapping and visibility test as SetPixel, so a point that is clipped away gives
  // CLR_INVALID even if the bitmap has a pixel there.
  const POINT p = dc->ToDevice(x, y);
  const LONG px = p.x + canvas.origin.x, py = p.y + canvas.origin.y;
  for (const RECT& r : canvas.visible)
    if (px >= r.left && px < r.right && py >= r.top && py < r.bottom) return canvas.target->ToRgb(canvas.target->Get(px, py));
  return CLR_INVALID;
}
