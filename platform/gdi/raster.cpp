// Pixels of GDI bitmaps, raster operations and the application of masks through the clip
// (raster.h).
#include "gdi/raster.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace platform::gdi {

namespace {

// Largest bitmap we make: 32768 pixels a side and 512 MiB of pixels.
constexpr LONG kMaxSide = 32768;
// The side limit alone would still allow 4 GiB. A 32768-pixel square at 4 bits is exactly 512 MiB
// and passes, while the same square at 8 bits is refused.
constexpr size_t kMaxBytes = size_t{512} << 20;

// The default colour tables of palette bitmaps: black and white; the 16 VGA colours; for 8 bits
// the 16 VGA colours followed by a 6x6x6 cube and greys.
std::vector<RGBQUAD> DefaultColors(int bpp) {
  static const BYTE vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                  {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                  {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                  {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  std::vector<RGBQUAD> out;
  auto add = [&](BYTE r, BYTE g, BYTE b) { out.push_back(RGBQUAD{b, g, r, 0}); };
  if (bpp == 1) {
    add(0, 0, 0);
    add(255, 255, 255);
  } else if (bpp == 4 || bpp == 8) {
    for (auto& c : vga) add(c[0], c[1], c[2]);
    if (bpp == 8) {
      // Six levels per channel in steps of 51 reach from 0 to 255. A colour lands at index 16 +
      // 36r + 6g + b, so pure red (r = 5) is entry 196.
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b) add(static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51));
      // 16 + 216 colours leave entries 232 to 255 for the greys, which run from 8 to 238 in steps
      // of 10.
      while (out.size() < 256) {
        const BYTE v = static_cast<BYTE>((out.size() - 232) * 10 + 8);
        add(v, v, v);
      }
    }
  }
  return out;
}

int MaskShift(DWORD mask) {
  // Without this test the loop below would never end on an empty mask. For 0x03E0 the result is 5.
  if (!mask) return 0;
  int s = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
int MaskBits(DWORD mask) {
  int n = 0;
  // Each turn clears the lowest set bit, so the loop runs once per set bit.
  for (; mask; mask &= mask - 1) ++n;
  return n;
}
// Fits an 8-bit channel into a masked field by dropping its low bits: 200 in the 5-bit mask 0x03E0
// becomes 25, stored as 0x320. A field wider than 8 bits gets zeros below instead. The mask's bits
// are taken to be contiguous.
uint32_t ToField(BYTE v, DWORD mask) {
  const int bits = MaskBits(mask);
  if (!bits) return 0;
  const uint32_t scaled = bits >= 8 ? (static_cast<uint32_t>(v) << (bits - 8)) : (v >> (8 - bits));
  return (scaled << MaskShift(mask)) & mask;
}
// The reverse of ToField, but not an exact one: a 5-bit 25 reads back as 206, though it may have
// come from 200. A field of 8 bits or more gives its top 8 bits, and an empty mask gives 0.
BYTE FromField(uint32_t value, DWORD mask) {
  const int bits = MaskBits(mask);
  if (!bits) return 0;
  uint32_t v = (value & mask) >> MaskShift(mask);
  if (bits >= 8) return static_cast<BYTE>(v >> (bits - 8));
  // Scale so that a full field gives 255 (5 bits: 31 -> 255).
  return static_cast<BYTE>((v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

// Rectangles are half-open, so two that only share an edge do not meet. *out is written even when
// the result is false and may then be inverted; callers must not use it in that case.
bool Intersect(const RECT& a, const RECT& b, RECT* out) {
  out->left = std::max(a.left, b.left);
  out->top = std::max(a.top, b.top);
  out->right = std::min(a.right, b.right);
  out->bottom = std::min(a.bottom, b.bottom);
  return out->left < out->right && out->top < out->bottom;
}

}  // namespace

LONG DibStride(LONG width, int bpp) {
  // DIB rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, stored in 32 bytes. The
  // product is formed in 64 bits so that a large width cannot overflow it.
  return static_cast<LONG>(((static_cast<int64_t>(width) * bpp + 31) / 32) * 4);
}

Bitmap::~Bitmap() = default;

std::shared_ptr<Bitmap> Bitmap::Create(LONG width, LONG height, int bpp, bool topDown,
                                       const std::vector<RGBQUAD>& colors) {
  return Make(width, height, bpp, topDown, colors, true);
}

std::shared_ptr<Bitmap> Bitmap::CreateUncleared(LONG width, LONG height, int bpp, bool topDown) {
  // The pixels start out indeterminate, so the caller has to write them before anything reads
  // them.
  return Make(width, height, bpp, topDown, {}, false);
}

std::shared_ptr<Bitmap> Bitmap::Make(LONG width, LONG height, int bpp, bool topDown, const std::vector<RGBQUAD>& colors,
                                     bool clear) {
  // Bad sizes, unsupported depths, too many bytes and a failed allocation all end in a null
  // pointer, so callers have one result to test.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
  const LONG stride = DibStride(width, bpp);
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  if (bytes > kMaxBytes) return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->width = width;
  b->height = height;
  b->bpp = bpp;
  b->topDown = topDown;
  b->stride = stride;
  // The trailing parentheses zero the array, and the plain form leaves it as it is. The nothrow
  // form turns lack of memory into the null result below instead of an exception.
  b->owned_.reset(clear ? new (std::nothrow) BYTE[bytes]() : new (std::nothrow) BYTE[bytes]);
  if (!b->owned_) return nullptr;
  b->bits = b->owned_.get();
  if (bpp <= 8) {
    b->colors = colors.empty() ? DefaultColors(bpp) : colors;
    // The table is made exactly 2^bpp long: a short one is filled up with black and a long one is
    // cut. Each index a pixel can hold therefore has an entry at this point.
    b->colors.resize(size_t{1} << bpp, RGBQUAD{0, 0, 0, 0});
  } else if (bpp == 16) {
    // The 16-bit default is 5 bits per channel, with red on top and the highest bit unused.
    b->masks[0] = 0x7C00, b->masks[1] = 0x03E0, b->masks[2] = 0x001F;
  } else {
    b->masks[0] = 0xFF0000, b->masks[1] = 0x00FF00, b->masks[2] = 0x0000FF;
  }
  return b;
}

// Puts a bitmap over the caller's 32-bit top-down pixels. Nothing is copied and owned_ is not set,
// so the memory must outlive the bitmap and is not freed with it. The stride is in bytes and must
// hold at least width * 4.
std::shared_ptr<Bitmap> Bitmap::Wrap(BYTE* bits, LONG width, LONG height, LONG stride) {
  if (!bits || width <= 0 || height <= 0 || stride < width * 4) return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->width = width;
  b->height = height;
  b->bpp = 32;
  b->topDown = true;
  b->stride = stride;
  b->bits = bits;
  b->masks[0] = 0xFF0000, b->masks[1] = 0x00FF00, b->masks[2] = 0x0000FF;
  return b;
}

// Returns the raw pixel: a palette index up to 8 bits, a packed colour above. Coordinates are not
// checked and must lie inside the bitmap. The leftmost pixel is in the highest bits, so at 1 bit x
// = 10 is bit 5 of byte 1.
uint32_t Bitmap::Get(LONG x, LONG y) const {
  const BYTE* row = Row(y);
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return static_cast<uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
    case 24: return static_cast<uint32_t>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    default: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
}

void Bitmap::Set(LONG x, LONG y, uint32_t value) {
  BYTE* row = Row(y);
  switch (bpp) {
    case 1: {
      const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      // Pixels below 8 bits share a byte, so the neighbours' bits are read and put back.
      row[x >> 3] = (value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case 4: {
      BYTE& b = row[x >> 1];
      b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (value & 0xF)) : static_cast<BYTE>((b & 0x0F) | ((value & 0xF) << 4));
      break;
    }
    case 8: row[x] = static_cast<BYTE>(value); break;
    case 16:
      row[2 * x] = static_cast<BYTE>(value);
      row[2 * x + 1] = static_cast<BYTE>(value >> 8);
      break;
    case 24:
      row[3 * x] = static_cast<BYTE>(value);
      row[3 * x + 1] = static_cast<BYTE>(value >> 8);
      row[3 * x + 2] = static_cast<BYTE>(value >> 16);
      break;
    default: {
      // 32-bit pixels keep their unused top byte at 0 (what cairo's RGB24 expects too).
      const uint32_t v = (compression == BI_BITFIELDS) ? value : (value & 0x00FFFFFF);
      std::memcpy(row + 4 * x, &v, 4);
      break;
    }
  }
}

uint32_t Bitmap::FromRgb(COLORREF color) const {
  const BYTE r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  if (bpp <= 8) {
    // Finds the nearest palette entry by squared RGB distance. On a tie the lower index wins, and
    // an exact match ends the search. With the 16 default colours, (200, 200, 200) gives index 7,
    // the light grey.
    uint32_t best = 0;
    long bestDistance = LONG_MAX;
    for (size_t i = 0; i < colors.size(); ++i) {
      const long dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
      const long d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<uint32_t>(i);
        if (d == 0) break;
      }
    }
    return best;
  }
  // A COLORREF has red in its low byte, but these pixels have blue there, so the channels are
  // reordered: RGB(1, 2, 3) becomes 0x010203. Other formats go through the masks.
  if (bpp == 24 || (bpp == 32 && compression != BI_BITFIELDS)) return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
  return ToField(r, masks[0]) | ToField(g, masks[1]) | ToField(b, masks[2]);
}

COLORREF Bitmap::ToRgb(uint32_t value) const {
  if (bpp <= 8) {
    // An index beyond the table reads as black.
    if (value >= colors.size()) return 0;
    const RGBQUAD& q = colors[value];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  if (bpp == 24 || (bpp == 32 && compression != BI_BITFIELDS))
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return RGB(FromField(value, masks[0]), FromField(value, masks[1]), FromField(value, masks[2]));
}

// An unknown mode is treated as R2_COPYPEN. That mode is 13, so t is binary 1100, true where P is
// 1, and the result is 0xF0. R2_XORPEN (7) gives t = 0110 and 0x5A.
uint32_t Rop2ToRop3(int rop2) {
  // R2_* n (1..16) is the 4-bit table (n - 1) over (P, D); the ROP3 repeats it for S = 0 and 1.
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) rop2 = R2_COPYPEN;
  const uint32_t t = static_cast<uint32_t>(rop2 - 1);
  uint32_t rop3 = 0;
  for (int i = 0; i < 8; ++i) {
    const int p = (i >> 2) & 1, d = i & 1;
    if ((t >> (p * 2 + d)) & 1) rop3 |= 1u << i;
  }
  return rop3;
}

// This is only the enclosing box; with several visible rectangles it can contain pixels that must
// not be drawn.
RECT Canvas::Bounds() const {
  if (visible.empty()) return RECT{0, 0, 0, 0};
  RECT b = visible.front();
  for (const RECT& r : visible) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// Collects the bitmap, the offset from DC to bitmap pixels, and the drawable rectangles already
// cut to the bitmap. The drawing functions below rely on that cut, as Get and Set do not check
// coordinates. On false *out is untouched.
bool MakeCanvas(const DeviceContext& dc, Canvas* out) {
  Canvas c;
  RECT bounds;
  if (dc.dcType == DeviceContext::Type::kMemory) {
    c.target = dc.state.bitmap;
    if (!c.target) return false;
    bounds = RECT{0, 0, c.target->width, c.target->height};
  } else if (dc.dcType == DeviceContext::Type::kSurface) {
    c.target = dc.surface;
    if (!c.target) return false;
    c.origin = dc.surfaceOrigin;
    RECT whole{0, 0, c.target->width, c.target->height};
    // A failed intersection can leave inverted limits in bounds, so they are replaced by an empty
    // rectangle.
    if (!Intersect(whole, dc.surfaceBounds, &bounds)) bounds = RECT{0, 0, 0, 0};
  } else {
    return false;
  }
  if (dc.state.hasClip) {
    // Clip rectangles are in DC coordinates and are moved by the origin: 10 to 20 with an origin
    // of 100 becomes 110 to 120. A clip with no rectangles leaves visible empty, yet the canvas is
    // still valid and drawing on it does nothing.
    for (const RECT& r : dc.state.clip) {
      RECT t{r.left + c.origin.x, r.top + c.origin.y, r.right + c.origin.x, r.bottom + c.origin.y}, v;
      if (Intersect(t, bounds, &v)) c.visible.push_back(v);
    }
  } else if (bounds.left < bounds.right && bounds.top < bounds.bottom) {
    c.visible.push_back(bounds);
  }
  *out = std::move(c);
  return true;
}

PatternSource PatternSource::Solid(uint32_t value) {
  PatternSource p;
  p.empty_ = false;
  p.solid_ = true;
  p.value_ = value;
  return p;
}

// Converts the brush to pixel values of the target once, so At only has to look them up. The
// result therefore fits only bitmaps with the target's format and palette. A missing or BS_NULL
// brush returns before empty_ is cleared.
PatternSource::PatternSource(const DeviceContext& dc, const Brush* brush, const Bitmap& target) {
  if (!brush || brush->style == BS_NULL) return;
  empty_ = false;
  const COLORREF text = ResolveColor(dc, dc.state.textColor), bk = ResolveColor(dc, dc.state.bkColor);
  if (brush->style == BS_SOLID) {
    value_ = target.FromRgb(ResolveColor(dc, brush->dcBrush ? dc.state.dcBrushColor : brush->color));
    return;
  }
  solid_ = false;
  origin_ = dc.state.brushOrg;
  if (brush->style == BS_HATCHED) {
    // Hatch lines in the brush colour; the gaps in the background colour when the mode is
    // OPAQUE, left alone when it is TRANSPARENT.
    const uint32_t line = target.FromRgb(ResolveColor(dc, brush->color)), gap = target.FromRgb(bk);
    const bool opaqueGaps = dc.state.bkMode == OPAQUE;
    cells_.assign(64, gap);
    opaque_.assign(64, opaqueGaps);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        bool on = false;
        switch (brush->hatch) {
          case HS_HORIZONTAL: on = y == 4; break;
          case HS_VERTICAL: on = x == 4; break;
          case HS_FDIAGONAL: on = x == y; break;
          case HS_BDIAGONAL: on = x == 7 - y; break;
          case HS_CROSS: on = y == 4 || x == 4; break;
          case HS_DIAGCROSS: on = x == y || x == 7 - y; break;
          default: break;
        }
        // A line pixel is opaque in either background mode; only the gaps depend on it.
        if (on) cells_[y * 8 + x] = line, opaque_[y * 8 + x] = true;
      }
    return;
  }
  // Pattern brushes: a monochrome pattern takes the DC's text colour for 0 bits and the
  // background colour for 1 bits; a colour pattern keeps its colours.
  const Bitmap* pattern = brush->pattern.get();
  // A pattern brush without a usable bitmap paints solid in the text colour.
  if (!pattern || pattern->width <= 0 || pattern->height <= 0) {
    solid_ = true;
    value_ = target.FromRgb(text);
    return;
  }
  // At most the top-left 64 by 64 pixels of the pattern are kept, and a larger pattern repeats at
  // that size.
  w_ = std::min<LONG>(pattern->width, 64);
  h_ = std::min<LONG>(pattern->height, 64);
  cells_.resize(static_cast<size_t>(w_ * h_));
  opaque_.assign(cells_.size(), true);
  // A monochrome DIB section has colours of its own, so it goes through its colour table instead
  // of the DC's colours.
  const bool monoDdb = pattern->Monochrome() && !pattern->dibSection;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const uint32_t v = pattern->Get(x, y);
      COLORREF c = monoDdb ? (v ? bk : text) : pattern->ToRgb(v);
      cells_[y * w_ + x] = target.FromRgb(c);
    }
}

// False means that the pixel must be left alone: a null brush or a transparent hatch gap.
bool PatternSource::At(LONG x, LONG y, uint32_t* value) const {
  if (empty_) return false;
  if (solid_) {
    *value = value_;
    return true;
  }
  int px = static_cast<int>((x - origin_.x) % w_), py = static_cast<int>((y - origin_.y) % h_);
  // In C++ the remainder takes the sign of the dividend. Three pixels left of the origin with a
  // width of 8 gives -3, which becomes column 5.
  if (px < 0) px += w_;
  if (py < 0) py += h_;
  const size_t i = static_cast<size_t>(py * w_ + px);
  *value = cells_[i];
  return opaque_[i];
}

void FillRectPixels(Canvas& canvas, RECT r, const PatternSource& pattern, uint32_t rop3) {
  Bitmap& t = *canvas.target;
  const bool needsPattern = RopUsesPattern(rop3);
  // A null brush stops only operations that use the pattern; one such as BLACKNESS still draws.
  // The source operand is passed as 0 below, so rop3 should not depend on a source.
  if (needsPattern && pattern.Empty()) return;
  for (const RECT& v : canvas.visible) {
    RECT a;
    if (!Intersect(r, v, &a)) continue;
    for (LONG y = a.top; y < a.bottom; ++y)
      for (LONG x = a.left; x < a.right; ++x) {
        uint32_t p = 0;
        if (needsPattern && !pattern.At(x, y, &p)) continue;
        // The target pixel is read back and combined, so the visible rectangles must not overlap:
        // an XOR applied twice would cancel itself.
        t.Set(x, y, Rop3(rop3, p, 0, t.Get(x, y)));
      }
  }
}

void ApplyMask(Canvas& canvas, const Mask& mask, const PatternSource& pattern, uint32_t rop3) {
  Bitmap& t = *canvas.target;
  const bool needsPattern = RopUsesPattern(rop3);
  if (needsPattern && pattern.Empty()) return;
  for (const RECT& v : canvas.visible) {
    RECT a;
    if (!Intersect(mask.area, v, &a)) continue;
    for (LONG y = a.top; y < a.bottom; ++y)
      for (LONG x = a.left; x < a.right; ++x) {
        // Coverage is cut at half: 127 leaves the pixel alone and 128 applies the whole operation,
        // so the edges are not blended.
        if (mask.At(x, y) < 128) continue;
        uint32_t p = 0;
        if (needsPattern && !pattern.At(x, y, &p)) continue;
        t.Set(x, y, Rop3(rop3, p, 0, t.Get(x, y)));
      }
  }
}

void BlendMask(Canvas& canvas, const Mask& mask, COLORREF color) {
  Bitmap& t = *canvas.target;
  const uint32_t solid = t.FromRgb(color);
  for (const RECT& v : canvas.visible) {
    RECT a;
    if (!Intersect(mask.area, v, &a)) continue;
    for (LONG y = a.top; y < a.bottom; ++y)
      for (LONG x = a.left; x < a.right; ++x) {
        const unsigned c = mask.At(x, y);
        if (c == 0) continue;
        // Palette bitmaps have no in-between colours to blend to, so they use the half-coverage
        // test; full coverage takes the same path and skips the arithmetic.
        if (c == 255 || t.bpp <= 8) {
          if (c >= 128) t.Set(x, y, solid);
          continue;
        }
        const COLORREF d = t.ToRgb(t.Get(x, y));
        // A rounded weighted mean: from 200 to 100 at coverage 64 gives (38200 + 6400 + 127) / 255
        // = 175.
        auto mix = [c](unsigned from, unsigned to) { return static_cast<BYTE>((from * (255 - c) + to * c + 127) / 255); };
        t.Set(x, y, t.FromRgb(RGB(mix(GetRValue(d), GetRValue(color)), mix(GetGValue(d), GetGValue(color)),
                                  mix(GetBValue(d), GetBValue(color)))));
      }
  }
}

void PlotPixel(Canvas& canvas, LONG x, LONG y, uint32_t value, uint32_t rop3) {
  for (const RECT& v : canvas.visible) {
    if (x >= v.left && x < v.right && y >= v.top && y < v.bottom) {
      Bitmap& t = *canvas.target;
      t.Set(x, y, Rop3(rop3, value, 0, t.Get(x, y)));
      // Returning after the first hit combines the pixel once only. A point outside the visible
      // rectangles is silently dropped.
      return;
    }
  }
}

}  // namespace platform::gdi
