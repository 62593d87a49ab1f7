// The engine's drawing core for blits (blit.h): every ROP4 over engine bitmaps of 1, 4, 8, 16, 24
// and 32 bits per pixel, top-down or bottom-up with any row stride, with colour translation, brush
// patterns, masks, clipping and GDI's stretch modes. Device surfaces are reached as Windows' engine
// reaches them: their pixels are copied into an engine bitmap with the driver's DrvCopyBits, drawn
// there, and copied back.
#include "engine/blit.h"

#include <string.h>

#include <algorithm>

namespace platform::engine {

namespace {

// A read view of bitmap rows: a bitmap's own rows, or a copy of some of them (a blit whose source
// is its destination reads the rows as they were before it began).
struct Bits {
  const BYTE* base = nullptr;
  ptrdiff_t delta = 0;
  LONG firstRow = 0;
  LONG rows = 0;
  LONG width = 0;
  ULONG bpp = 0;
  const BYTE* Row(LONG y) const {
    if (!base || y < firstRow || y >= firstRow + rows) return nullptr;
    return base + static_cast<ptrdiff_t>(y - firstRow) * delta;
  }
};

Bits BitsOf(const Surface& s) {
  Bits b;
  b.base = s.Row(0);
  b.delta = s.Delta();
  b.rows = s.Size().cy;
  b.width = s.Size().cx;
  b.bpp = BitsPerPixel(s.Format());
  return b;
}

inline ULONG ReadPixel(const BYTE* row, LONG x, ULONG bpp) {
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: {
      const BYTE* p = row + static_cast<ptrdiff_t>(x) * 2;
      return p[0] | static_cast<ULONG>(p[1]) << 8;
    }
    case 24: {
      const BYTE* p = row + static_cast<ptrdiff_t>(x) * 3;
      return p[0] | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16;
    }
    default: {
      const BYTE* p = row + static_cast<ptrdiff_t>(x) * 4;
      return p[0] | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 | static_cast<ULONG>(p[3]) << 24;
    }
  }
}

inline void WritePixel(BYTE* row, LONG x, ULONG bpp, ULONG v) {
  switch (bpp) {
    case 1: {
      BYTE& b = row[x >> 3];
      const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      b = static_cast<BYTE>((v & 1) ? (b | bit) : (b & ~bit));
      return;
    }
    case 4: {
      BYTE& b = row[x >> 1];
      b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (v & 0xF)) : static_cast<BYTE>((b & 0x0F) | ((v & 0xF) << 4));
      return;
    }
    case 8: row[x] = static_cast<BYTE>(v); return;
    case 16: {
      BYTE* p = row + static_cast<ptrdiff_t>(x) * 2;
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
      return;
    }
    case 24: {
      BYTE* p = row + static_cast<ptrdiff_t>(x) * 3;
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
      p[2] = static_cast<BYTE>(v >> 16);
      return;
    }
    default: {
      BYTE* p = row + static_cast<ptrdiff_t>(x) * 4;
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
      p[2] = static_cast<BYTE>(v >> 16);
      p[3] = static_cast<BYTE>(v >> 24);
      return;
    }
  }
}

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

RECTL Normalized(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

RECTL Intersect(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

RECTL Offset(const RECTL& r, LONG dx, LONG dy) { return RECTL{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Which source pixels one destination pixel of an axis stands for: the span [lo, hi) of the source
// pixels it covers (one pixel when enlarging) and the pixel under its centre. Computed in 64 bits:
// a page-sized stretch multiplies two page extents.
struct AxisMap {
  std::vector<LONG> lo, hi, centre;
  void Build(LONG visible0, LONG visible1, LONG d0, LONG d1, LONG s0, LONG s1, bool flip) {
    const int64_t D = static_cast<int64_t>(d1) - d0, S = static_cast<int64_t>(s1) - s0;
    const size_t n = static_cast<size_t>(std::max<LONG>(visible1 - visible0, 0));
    lo.resize(n);
    hi.resize(n);
    centre.resize(n);
    for (size_t k = 0; k < n; ++k) {
      const int64_t i = static_cast<int64_t>(visible0) + static_cast<int64_t>(k) - d0;
      const int64_t j = flip ? D - 1 - i : i;
      int64_t a = j * S / D, b = (j + 1) * S / D;
      if (b <= a) b = a + 1;
      lo[k] = static_cast<LONG>(s0 + a);
      hi[k] = static_cast<LONG>(s0 + b);
      centre[k] = static_cast<LONG>(s0 + (2 * j + 1) * S / (2 * D));
    }
  }
};

// The brush as the core draws it: one pixel value, or a pattern already translated into the
// destination's format, with the brush's own mask when it has one.
struct PatternView {
  bool present = false;
  bool solid = false;
  ULONG color = 0;
  LONG width = 0, height = 0;
  std::vector<ULONG> values;  // width x height
  LONG maskWidth = 0, maskHeight = 0;
  std::vector<BYTE> mask;     // maskWidth x maskHeight, one byte per pixel
  ULONG At(LONG x, LONG y, const POINTL& origin) const {
    if (solid) return color;
    LONG px = static_cast<LONG>((static_cast<int64_t>(x) - origin.x) % width), py = static_cast<LONG>((static_cast<int64_t>(y) - origin.y) % height);
    if (px < 0) px += width;
    if (py < 0) py += height;
    return values[static_cast<size_t>(py) * width + px];
  }
  bool HasMask() const { return !mask.empty(); }
  bool MaskAt(LONG x, LONG y, const POINTL& origin) const {
    LONG px = static_cast<LONG>((static_cast<int64_t>(x) - origin.x) % maskWidth), py = static_cast<LONG>((static_cast<int64_t>(y) - origin.y) % maskHeight);
    if (px < 0) px += maskWidth;
    if (py < 0) py += maskHeight;
    return mask[static_cast<size_t>(py) * maskWidth + px] != 0;
  }
};

// A translation object resolved once per blit: the engine's own translation is called directly, so a
// photo does not look its translation up again for every pixel.
struct Translator {
  explicit Translator(const XLATEOBJ* x) : object(x), engine(XlateFromObject(x)) {}
  ULONG operator()(ULONG v) const {
    if (!object || (object->flXlate & XO_TRIVIAL)) return v;
    if (engine) return engine->Translate(v);
    if ((object->flXlate & XO_TABLE) && object->pulXlate) return v < object->cEntries ? object->pulXlate[v] : 0;
    return v;
  }
  const XLATEOBJ* object;
  const Xlate* engine;
};

// The ROP3s that blits use most, without the general evaluation.
inline ULONG ApplyRop3(ULONG rop3, ULONG p, ULONG s, ULONG d) {
  switch (rop3) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFF;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x55: return ~d;
    case 0x5A: return p ^ d;
    default: return Rop3(rop3, p, s, d);
  }
}

bool ResolveBrush(BRUSHOBJ* pbo, PatternView* view) {
  if (!pbo) return true;
  const Brush* brush = BrushFromObject(pbo);
  if (!brush || !brush->PatternObject()) {
    if (pbo->iSolidColor == 0xFFFFFFFF) return true;  // a pattern the engine cannot see
    view->present = view->solid = true;
    view->color = pbo->iSolidColor;
    return true;
  }
  auto pattern = SurfaceFromObject(brush->PatternObject());
  if (!pattern || !pattern->IsBitmap() || !pattern->Row(0)) return false;
  const Bits bits = BitsOf(*pattern);
  const Translator translate(brush->PatternXlate());
  view->present = true;
  view->width = bits.width;
  view->height = bits.rows;
  view->values.resize(static_cast<size_t>(bits.width) * bits.rows);
  for (LONG y = 0; y < bits.rows; ++y) {
    const BYTE* row = bits.Row(y);
    for (LONG x = 0; x < bits.width; ++x)
      view->values[static_cast<size_t>(y) * bits.width + x] = translate(ReadPixel(row, x, bits.bpp));
  }
  if (brush->MaskObject()) {
    auto mask = SurfaceFromObject(brush->MaskObject());
    if (!mask || !mask->IsBitmap() || mask->Format() != BMF_1BPP) return false;
    const Bits m = BitsOf(*mask);
    view->maskWidth = m.width;
    view->maskHeight = m.rows;
    view->mask.resize(static_cast<size_t>(m.width) * m.rows);
    for (LONG y = 0; y < m.rows; ++y)
      for (LONG x = 0; x < m.width; ++x)
        view->mask[static_cast<size_t>(y) * m.width + x] = static_cast<BYTE>(ReadPixel(m.Row(y), x, 1));
  }
  return true;
}

// An engine bitmap for the length of one call: the stand-in for a device surface's pixels.
struct TempBitmap {
  TempBitmap(LONG cx, LONG cy, ULONG format)
      : hsurf(reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, format, BMF_TOPDOWN, nullptr))),
        so(hsurf ? EngLockSurface(hsurf) : nullptr) {}
  ~TempBitmap() {
    if (so) EngUnlockSurface(so);
    if (hsurf) EngDeleteSurface(hsurf);
  }
  HSURF hsurf;
  SURFOBJ* so;
};

using DrvCopyBitsFn = BOOL(APIENTRY*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                      RECTL* prclDest, POINTL* pptlSrc);

DrvCopyBitsFn CopyBitsOf(const Surface& device) {
  return reinterpret_cast<DrvCopyBitsFn>(
      reinterpret_cast<void (*)()>(DeviceDriverFunction(device.Device(), INDEX_DrvCopyBits)));
}

// A driver may answer a copy from its device surface with a call that comes back here; a few
// levels are real drawing, more would be a loop.
thread_local int deviceTrips = 0;
constexpr int kMaxDeviceTrips = 4;

struct TripGuard {
  TripGuard() { ++deviceTrips; }
  ~TripGuard() { --deviceTrips; }
};

bool DrawOnBitmaps(const BlitRequest& rq, Surface& dst, std::shared_ptr<Surface> src);

// The destination is a device surface: its pixels under the blit go through an engine bitmap.
bool DrawOnDevice(const BlitRequest& rq, Surface& dst, bool readsDestination) {
  DrvCopyBitsFn copy = CopyBitsOf(dst);
  if (!copy || deviceTrips >= kMaxDeviceTrips) return Fail(ERROR_NOT_SUPPORTED);
  TripGuard trip;
  const SIZEL size = dst.Size();
  RECTL bounds = Intersect(Normalized(rq.destinationRect), RECTL{0, 0, size.cx, size.cy});
  if (rq.clip && rq.clip->iDComplexity != DC_TRIVIAL) bounds = Intersect(bounds, rq.clip->rclBounds);
  if (Empty(bounds)) return true;
  const std::vector<RECTL> parts = ClipRects(rq.clip, bounds);
  if (parts.empty()) return true;

  TempBitmap temp(bounds.right - bounds.left, bounds.bottom - bounds.top, dst.Format());
  if (!temp.so) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  RECTL whole{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
  POINTL corner{bounds.left, bounds.top};
  if (readsDestination && !copy(temp.so, rq.destination, nullptr, nullptr, &whole, &corner))
    return Fail(ERROR_NOT_SUPPORTED);

  std::vector<RECTL> shifted;
  for (const RECTL& r : parts) shifted.push_back(Offset(r, -bounds.left, -bounds.top));
  Clip clip(shifted.data(), shifted.size());
  BlitRequest inner = rq;
  inner.destination = temp.so;
  inner.destinationRect = Offset(rq.destinationRect, -bounds.left, -bounds.top);
  inner.clip = clip.Object();
  inner.brushOrigin = POINTL{rq.brushOrigin.x - bounds.left, rq.brushOrigin.y - bounds.top};
  if (!RunBlit(inner)) return false;

  POINTL origin{0, 0};
  if (!copy(rq.destination, temp.so, rq.clip, nullptr, &bounds, &origin)) return Fail(ERROR_NOT_SUPPORTED);
  return true;
}

// The source is a device surface: the part of it the blit reads is copied into an engine bitmap.
bool ReadFromDevice(const BlitRequest& rq, Surface& dst, Surface& src) {
  DrvCopyBitsFn copy = CopyBitsOf(src);
  if (!copy || deviceTrips >= kMaxDeviceTrips) return Fail(ERROR_NOT_SUPPORTED);
  TripGuard trip;
  const SIZEL size = src.Size();
  const RECTL area = Intersect(Normalized(rq.sourceRect), RECTL{0, 0, size.cx, size.cy});
  if (Empty(area)) return true;
  TempBitmap temp(area.right - area.left, area.bottom - area.top, src.Format());
  if (!temp.so) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  RECTL whole{0, 0, area.right - area.left, area.bottom - area.top};
  POINTL corner{area.left, area.top};
  if (!copy(temp.so, rq.source, nullptr, nullptr, &whole, &corner)) return Fail(ERROR_NOT_SUPPORTED);
  BlitRequest inner = rq;
  inner.source = temp.so;
  inner.sourceRect = Offset(rq.sourceRect, -area.left, -area.top);
  return DrawOnBitmaps(inner, dst, SurfaceFromObject(temp.so));
}

enum class Combine { kNearest, kAnd, kOr, kAverage };

// How the three bytes of a 24-bit source pixel land in a 24-bit destination pixel: in the same
// order, reversed (blue, green, red into red, green, blue), or otherwise.
enum class PixelOrder { kSame, kReversed, kOther };

// Moves `count` pixels to `out` (three bytes each), pixel i from `from` + offsets[i] (SIZE_MAX:
// none, the destination pixel stays). Each pixel goes in one four-byte load and store whose fourth
// byte the next pixel overwrites; the last pixel of the row or before a gap, and a pixel at the
// end of its source row (`sourceRowBytes`), move only their three bytes.
template <PixelOrder kOrder>
void MovePixels(BYTE* out, const BYTE* from, const size_t* offsets, size_t count, size_t sourceRowBytes) {
  for (size_t i = 0; i < count; ++i, out += 3) {
    const size_t at = offsets[i];
    if (at == SIZE_MAX) continue;
    const BYTE* p = from + at;
    if (i + 1 < count && offsets[i + 1] != SIZE_MAX && at + 4 <= sourceRowBytes) {
      uint32_t v;
      memcpy(&v, p, 4);
      if (kOrder == PixelOrder::kReversed) v = __builtin_bswap32(v) >> 8;
      memcpy(out, &v, 4);
    } else if (kOrder == PixelOrder::kReversed) {
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
    } else {
      memcpy(out, p, 3);
    }
  }
}

bool DrawOnBitmaps(const BlitRequest& rq, Surface& dst, std::shared_ptr<Surface> src) {
  const ULONG fg = rq.rop4 & 0xFF, bg = (rq.rop4 >> 8) & 0xFF;
  const bool readsSource = RopUsesSource(fg) || RopUsesSource(bg);
  const bool readsPattern = RopUsesPattern(fg) || RopUsesPattern(bg);
  const bool masked = fg != bg;
  const ULONG dbpp = BitsPerPixel(dst.Format());
  if (!dst.Row(0) || dbpp == 0) return Fail(ERROR_INVALID_PARAMETER);
  const ULONG valueMask = dbpp == 32 ? 0xFFFFFFFFu : (1u << dbpp) - 1;

  const RECTL d = Normalized(rq.destinationRect);
  const RECTL s = Normalized(rq.sourceRect);
  if (Empty(d) || Empty(s)) return true;
  const bool flipX = (rq.destinationRect.right < rq.destinationRect.left) != (rq.sourceRect.right < rq.sourceRect.left);
  const bool flipY = (rq.destinationRect.bottom < rq.destinationRect.top) != (rq.sourceRect.bottom < rq.sourceRect.top);
  const bool sameSize = d.right - d.left == s.right - s.left && d.bottom - d.top == s.bottom - s.top;
  const bool identity = sameSize && !flipX && !flipY;

  const SIZEL size = dst.Size();
  const RECTL visible = Intersect(d, RECTL{0, 0, size.cx, size.cy});
  if (Empty(visible)) return true;
  const std::vector<RECTL> parts = ClipRects(rq.clip, visible);
  if (parts.empty()) return true;

  PatternView pattern;
  if (readsPattern || (masked && !rq.mask)) {
    if (!ResolveBrush(rq.brush, &pattern)) return Fail(ERROR_INVALID_PARAMETER);
    if (readsPattern && !pattern.present) return Fail(ERROR_INVALID_PARAMETER);
  }

  // The source rows, copied first when the blit reads and writes the same bitmap.
  Bits source;
  std::vector<BYTE> snapshot;
  if (readsSource) {
    if (!src || !src->IsBitmap() || !src->Row(0)) return Fail(ERROR_INVALID_PARAMETER);
    source = BitsOf(*src);
    if (source.bpp == 0) return Fail(ERROR_INVALID_PARAMETER);
    if (src.get() == &dst) {
      const LONG top = std::max<LONG>(s.top, 0), bottom = std::min<LONG>(s.bottom, source.rows);
      if (top >= bottom) return true;
      const size_t rowBytes = src->RowBytes();
      snapshot.resize(rowBytes * static_cast<size_t>(bottom - top));
      for (LONG y = top; y < bottom; ++y) memcpy(&snapshot[rowBytes * (y - top)], src->Row(y), rowBytes);
      source.base = snapshot.data();
      source.delta = static_cast<ptrdiff_t>(rowBytes);
      source.firstRow = top;
      source.rows = bottom - top;
    }
  }
  Bits mask;
  if (rq.mask) {
    auto m = SurfaceFromObject(rq.mask);
    if (!m || !m->IsBitmap() || m->Format() != BMF_1BPP || !m->Row(0)) return Fail(ERROR_INVALID_PARAMETER);
    mask = BitsOf(*m);
  }

  // Fast paths of the commonest fall-backs: a solid fill, and a copy between equal formats.
  if (fg == 0xF0 && bg == 0xF0 && pattern.solid) {
    for (const RECTL& r : parts) FillRect(dst, r, pattern.color & valueMask);
    return true;
  }
  const bool trivialXlate = !rq.xlate || (rq.xlate->flXlate & XO_TRIVIAL);
  if (fg == 0xCC && bg == 0xCC && identity && trivialXlate && source.bpp == dbpp && dbpp >= 8) {
    const size_t bytes = dbpp / 8;
    for (const RECTL& r : parts) {
      const LONG dx = s.left - d.left, dy = s.top - d.top;
      const LONG x0 = std::max(r.left, -dx), x1 = std::min(r.right, source.width - dx);
      if (x0 >= x1) continue;
      for (LONG y = r.top; y < r.bottom; ++y) {
        const BYTE* from = source.Row(y + dy);
        if (!from) continue;
        memmove(dst.Row(y) + x0 * bytes, from + static_cast<size_t>(x0 + dx) * bytes, static_cast<size_t>(x1 - x0) * bytes);
      }
    }
    dst.Touch();
    return true;
  }

  Combine combine = Combine::kNearest;
  if (!sameSize) {
    if (rq.mode == BLACKONWHITE) combine = Combine::kAnd;
    else if (rq.mode == WHITEONBLACK) combine = Combine::kOr;
    else if (rq.mode == HALFTONE && dbpp >= 24) combine = Combine::kAverage;
  }

  AxisMap xs, ys;
  xs.Build(visible.left, visible.right, d.left, d.right, s.left, s.right, flipX);
  ys.Build(visible.top, visible.bottom, d.top, d.bottom, s.top, s.bottom, flipY);
  // A destination pixel that stands for one source pixel on both axes (an enlargement) merges
  // nothing: every mode keeps the pixel under its centre.
  if (combine != Combine::kNearest && s.right - s.left <= d.right - d.left && s.bottom - s.top <= d.bottom - d.top)
    combine = Combine::kNearest;

  // Translation of one source pixel, remembering the last one: images come in runs.
  const Translator translator(rq.xlate);
  ULONG lastRaw = 0, lastValue = translator(0);
  auto translate = [&](ULONG raw) {
    if (raw != lastRaw) {
      lastRaw = raw;
      lastValue = translator(raw);
    }
    return lastValue;
  };

  // The source value of one destination pixel; false where the blit has no source pixel for it.
  auto sourceValue = [&](size_t ix, size_t iy, ULONG* out) -> bool {
    LONG x0 = xs.lo[ix], x1 = xs.hi[ix], y0 = ys.lo[iy], y1 = ys.hi[iy];
    if (combine == Combine::kNearest || (x1 - x0 == 1 && y1 - y0 == 1)) {
      const LONG cx = xs.centre[ix];
      const BYTE* row = source.Row(ys.centre[iy]);
      if (!row || cx < 0 || cx >= source.width) return false;
      *out = translate(ReadPixel(row, cx, source.bpp));
      return true;
    }
    x0 = std::max<LONG>(x0, 0);
    x1 = std::min(x1, source.width);
    y0 = std::max(y0, source.firstRow);
    y1 = std::min(y1, source.firstRow + source.rows);
    if (x0 >= x1 || y0 >= y1) return false;
    if (combine == Combine::kAverage) {
      uint64_t sum[4] = {0, 0, 0, 0};
      for (LONG y = y0; y < y1; ++y) {
        const BYTE* row = source.Row(y);
        for (LONG x = x0; x < x1; ++x) {
          const ULONG v = translate(ReadPixel(row, x, source.bpp));
          for (int c = 0; c < 4; ++c) sum[c] += (v >> (8 * c)) & 0xFF;
        }
      }
      const uint64_t n = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
      ULONG v = 0;
      for (int c = 0; c < 4; ++c) v |= static_cast<ULONG>((sum[c] + n / 2) / n) << (8 * c);
      *out = v;
      return true;
    }
    ULONG raw = combine == Combine::kAnd ? 0xFFFFFFFFu : 0;
    for (LONG y = y0; y < y1; ++y) {
      const BYTE* row = source.Row(y);
      for (LONG x = x0; x < x1; ++x) {
        const ULONG v = ReadPixel(row, x, source.bpp);
        raw = combine == Combine::kAnd ? (raw & v) : (raw | v);
      }
    }
    *out = translate(raw);
    return true;
  };

  // The stretched image of a page, 24 or 32 bits into 24 under a translation that moves bytes:
  // each pixel's three bytes moved to their places, and a row that repeats the source row of the
  // row above it copied from that row.
  int fromByte[3], toByte[3];
  const Xlate* engineXlate = rq.xlate ? XlateFromObject(rq.xlate) : nullptr;
  const bool byteMoves = !rq.xlate || (rq.xlate->flXlate & XO_TRIVIAL)
                             ? (fromByte[0] = toByte[0] = 0, fromByte[1] = toByte[1] = 1, fromByte[2] = toByte[2] = 2, true)
                             : engineXlate && engineXlate->ByteMoves(fromByte, toByte);
  if (fg == 0xCC && bg == 0xCC && combine == Combine::kNearest && dbpp == 24 && (source.bpp == 24 || source.bpp == 32) &&
      byteMoves) {
    const size_t step = source.bpp / 8;
    const PixelOrder order = step != 3 || ((1 << fromByte[0]) | (1 << fromByte[1]) | (1 << fromByte[2])) != 7
                                 ? PixelOrder::kOther
                             : fromByte[0] == toByte[0] && fromByte[1] == toByte[1] && fromByte[2] == toByte[2]
                                 ? PixelOrder::kSame
                             : fromByte[0] == 2 - toByte[0] && fromByte[1] == 2 - toByte[1] && fromByte[2] == 2 - toByte[2]
                                 ? PixelOrder::kReversed
                                 : PixelOrder::kOther;
    const size_t sourceRowBytes = static_cast<size_t>(source.width) * 3;
    for (const RECTL& r : parts) {
      // The part's columns that have a source pixel, with the byte offset of each one's pixel.
      const LONG* centres = xs.centre.data() + (r.left - visible.left);
      std::vector<size_t> offsets;
      offsets.reserve(static_cast<size_t>(r.right - r.left));
      LONG first = r.right, last = r.left;
      for (LONG x = r.left; x < r.right; ++x) {
        const LONG cx = centres[x - r.left];
        if (cx < 0 || cx >= source.width) continue;
        if (first == r.right) first = x;
        last = x + 1;
      }
      if (first >= last) continue;
      for (LONG x = first; x < last; ++x) {
        const LONG cx = centres[x - r.left];
        offsets.push_back(cx < 0 || cx >= source.width ? SIZE_MAX : static_cast<size_t>(cx) * step);
      }
      const BYTE* previousFrom = nullptr;
      BYTE* previousRow = nullptr;
      for (LONG y = r.top; y < r.bottom; ++y) {
        const BYTE* from = source.Row(ys.centre[static_cast<size_t>(y - visible.top)]);
        BYTE* row = dst.Row(y);
        if (!from) {
          previousFrom = nullptr;
          continue;
        }
        BYTE* out = row + static_cast<size_t>(first) * 3;
        if (from == previousFrom) {
          memcpy(out, previousRow + static_cast<size_t>(first) * 3, static_cast<size_t>(last - first) * 3);
        } else if (order == PixelOrder::kSame) {
          MovePixels<PixelOrder::kSame>(out, from, offsets.data(), offsets.size(), sourceRowBytes);
        } else if (order == PixelOrder::kReversed) {
          MovePixels<PixelOrder::kReversed>(out, from, offsets.data(), offsets.size(), sourceRowBytes);
        } else {
          for (size_t i = 0; i < offsets.size(); ++i, out += 3) {
            if (offsets[i] == SIZE_MAX) continue;
            const BYTE* p = from + offsets[i];
            out[toByte[0]] = p[fromByte[0]];
            out[toByte[1]] = p[fromByte[1]];
            out[toByte[2]] = p[fromByte[2]];
          }
        }
        previousFrom = from;
        previousRow = row;
      }
    }
    dst.Touch();
    return true;
  }

  // A plain copy of the pixel under each destination pixel's centre (the stretched image of a page),
  // without the general operand handling.
  if (fg == 0xCC && bg == 0xCC && combine == Combine::kNearest) {
    for (const RECTL& r : parts) {
      for (LONG y = r.top; y < r.bottom; ++y) {
        const BYTE* from = source.Row(ys.centre[static_cast<size_t>(y - visible.top)]);
        if (!from) continue;
        BYTE* row = dst.Row(y);
        const LONG* centres = xs.centre.data() + (r.left - visible.left);
        for (LONG x = r.left; x < r.right; ++x) {
          const LONG cx = *centres++;
          if (cx < 0 || cx >= source.width) continue;
          WritePixel(row, x, dbpp, translate(ReadPixel(from, cx, source.bpp)) & valueMask);
        }
      }
    }
    dst.Touch();
    return true;
  }

  for (const RECTL& r : parts) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      BYTE* row = dst.Row(y);
      const size_t iy = static_cast<size_t>(y - visible.top);
      for (LONG x = r.left; x < r.right; ++x) {
        const size_t ix = static_cast<size_t>(x - visible.left);
        ULONG sv = 0;
        if (readsSource && !sourceValue(ix, iy, &sv)) continue;
        ULONG rop = fg;
        if (masked) {
          bool bit = true;  // no mask at all: the foreground everywhere
          if (rq.mask) {
            const LONG mx = rq.maskOrigin.x + (xs.centre[ix] - s.left), my = rq.maskOrigin.y + (ys.centre[iy] - s.top);
            const BYTE* mrow = mask.Row(my);
            bit = mrow && mx >= 0 && mx < mask.width && ReadPixel(mrow, mx, 1) != 0;
          } else if (pattern.HasMask()) {
            bit = pattern.MaskAt(x, y, rq.brushOrigin);
          }
          rop = bit ? fg : bg;
        }
        if (rop == 0xAA) continue;  // the destination stays
        const ULONG pv = readsPattern ? pattern.At(x, y, rq.brushOrigin) : 0;
        const ULONG dv = RopUsesDestination(rop) ? ReadPixel(row, x, dbpp) : 0;
        WritePixel(row, x, dbpp, ApplyRop3(rop, pv, sv, dv) & valueMask);
      }
    }
  }
  dst.Touch();
  return true;
}

}  // namespace

bool RunBlit(const BlitRequest& rq) {
  const ULONG fg = rq.rop4 & 0xFF, bg = (rq.rop4 >> 8) & 0xFF;
  const bool readsSource = RopUsesSource(fg) || RopUsesSource(bg);
  const bool readsDestination = RopUsesDestination(fg) || RopUsesDestination(bg) || fg != bg;
  auto dst = SurfaceFromObject(rq.destination);
  if (!dst) return Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<Surface> src;
  if (readsSource) {
    src = SurfaceFromObject(rq.source);
    if (!src) return Fail(ERROR_INVALID_PARAMETER);
  }
  if (!dst->IsBitmap()) return DrawOnDevice(rq, *dst, readsDestination);
  if (src && !src->IsBitmap()) return ReadFromDevice(rq, *dst, *src);
  return DrawOnBitmaps(rq, *dst, std::move(src));
}

}  // namespace platform::engine

using platform::engine::BlitRequest;

extern "C" BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                   XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                                   BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (!psoTrg || !prclTrg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BlitRequest rq;
  rq.destination = psoTrg;
  rq.source = psoSrc;
  rq.mask = psoMask;
  rq.clip = pco;
  rq.xlate = pxlo;
  rq.brush = pbo;
  rq.rop4 = rop4 & 0xFFFF;
  // A bit-block transfer's rectangle is well ordered; the source is the same size at pptlSrc.
  const RECTL d = platform::engine::Normalized(*prclTrg);
  rq.destinationRect = d;
  const POINTL from = pptlSrc ? *pptlSrc : POINTL{0, 0};
  rq.sourceRect = RECTL{from.x, from.y, from.x + (d.right - d.left), from.y + (d.bottom - d.top)};
  if (pptlMask) rq.maskOrigin = *pptlMask;
  if (pptlBrush) rq.brushOrigin = *pptlBrush;
  if (psoSrc && !pptlSrc && platform::engine::RopUsesSource(rq.rop4 & 0xFF)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return platform::engine::RunBlit(rq) ? TRUE : FALSE;
}

extern "C" BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                     RECTL* prclDest, POINTL* pptlSrc) {
  if (!psoSrc || !pptlSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}
