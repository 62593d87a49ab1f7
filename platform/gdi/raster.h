// Internal to the platform: the pixels GDI draws into, and GDI's own raster rules.
//
// A Bitmap keeps its pixels in the layout of a device-independent bitmap (rows padded to 32 bits,
// bottom-up unless it was made top-down), at 1, 4, 8, 16, 24 or 32 bits per pixel, so that a DIB
// section hands the application its real pixels. Drawing works on pixel values of the target's
// own format: raster operations combine pattern, source and destination values bit by bit, as
// GDI does (on an 8-bit bitmap they combine palette indexes, not colours). Shapes and glyphs are
// rasterised by cairo into coverage masks (pixel-exact, no anti-aliasing, for shapes; grey levels
// for text); the raster code here applies each mask through the clip and the raster operation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gdi/dc.h"

namespace platform::gdi {

class Bitmap final : public GdiObject {
 public:
  Bitmap() : GdiObject(OBJ_BITMAP) {}
  ~Bitmap() override;

  // A bitmap with zeroed pixels; `colors` is the colour table of a 1/4/8-bit bitmap (filled with
  // a default table when empty). Null when the size is out of bounds or memory runs out.
  static std::shared_ptr<Bitmap> Create(LONG width, LONG height, int bpp, bool topDown,
                                        const std::vector<RGBQUAD>& colors = {});
  // The same with its pixels left as they are, for a caller that writes every byte of them (a
  // copy of a DIB): a photo's tens of megabytes are not cleared only to be overwritten.
  static std::shared_ptr<Bitmap> CreateUncleared(LONG width, LONG height, int bpp, bool topDown);
  // A top-down 32-bit bitmap over pixels someone else owns (a window surface).
  static std::shared_ptr<Bitmap> Wrap(BYTE* bits, LONG width, LONG height, LONG stride);

  LONG width = 0, height = 0;
  int bpp = 1;
  bool topDown = false;
  bool dibSection = false;       // made by CreateDIBSection (or a resource DIB): colours from its table
  DWORD compression = BI_RGB;    // BI_BITFIELDS for 16/32-bit with masks
  DWORD masks[3] = {0, 0, 0};    // red, green, blue of 16/32-bit pixels
  std::vector<RGBQUAD> colors;   // 1/4/8 bits: the colour table
  LONG stride = 0;
  BYTE* bits = nullptr;
  std::weak_ptr<DeviceContext> selectedIn;  // the memory DC it is selected into

  bool Monochrome() const { return bpp == 1; }
  BYTE* Row(LONG y) const { return bits + static_cast<ptrdiff_t>(topDown ? y : height - 1 - y) * stride; }
  uint32_t Get(LONG x, LONG y) const;
  void Set(LONG x, LONG y, uint32_t value);
  // A colour as a pixel value of this format (the nearest entry of the colour table).
  uint32_t FromRgb(COLORREF color) const;
  COLORREF ToRgb(uint32_t value) const;
  size_t ImageSize() const { return static_cast<size_t>(stride) * static_cast<size_t>(height); }

 private:
  static std::shared_ptr<Bitmap> Make(LONG width, LONG height, int bpp, bool topDown, const std::vector<RGBQUAD>& colors,
                                      bool clear);
  std::unique_ptr<BYTE[]> owned_;
};

// The bytes of one row of `width` pixels at `bpp` bits, padded to 32 bits.
LONG DibStride(LONG width, int bpp);

// The result of ternary raster operation `rop3` (the index, bits 16..23 of a ROP code) for
// pattern p, source s and destination d, bit by bit.
inline uint32_t Rop3(uint32_t rop3, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(rop3 & (1u << i))) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out;
}
// The ROP3 index of a binary raster operation (R2_*), which uses pattern and destination only.
uint32_t Rop2ToRop3(int rop2);
// Whether a ROP3 reads the source (s) or the pattern (p).
inline bool RopUsesSource(uint32_t rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }
inline bool RopUsesPattern(uint32_t rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }

// Where a DC's drawing lands: its pixels and, in their coordinates, the DC's origin and the
// rectangles that may be touched (the surface bounds cut by the DC's clip region).
struct Canvas {
  std::shared_ptr<Bitmap> target;
  POINT origin{0, 0};          // device (0, 0) in target pixels
  std::vector<RECT> visible;   // in target pixels
  RECT Bounds() const;
};
// False (nothing to draw on) for a printer DC or a memory DC without pixels.
bool MakeCanvas(const DeviceContext& dc, Canvas* out);

// The pattern of a DC's brush as target pixel values; `Transparent` tells pixels a hatch leaves
// alone (TRANSPARENT background mode).
class PatternSource {
 public:
  PatternSource() = default;
  PatternSource(const DeviceContext& dc, const Brush* brush, const Bitmap& target);
  static PatternSource Solid(uint32_t value);
  bool Empty() const { return empty_; }
  // The value at target pixel (x, y) (pattern aligned to the brush origin); false: leave it.
  bool At(LONG x, LONG y, uint32_t* value) const;

 private:
  bool empty_ = true;
  bool solid_ = true;
  uint32_t value_ = 0;
  POINT origin_{0, 0};
  int w_ = 8, h_ = 8;
  std::vector<uint32_t> cells_;
  std::vector<bool> opaque_;
};

// Applies `rop3` with the pattern to every target pixel of rectangle `r` (target pixels) that
// the canvas lets through.
void FillRectPixels(Canvas& canvas, RECT r, const PatternSource& pattern, uint32_t rop3);

// A coverage mask over a rectangle of target pixels: one byte per pixel, 0 none .. 255 full.
struct Mask {
  RECT area{0, 0, 0, 0};
  std::vector<uint8_t> coverage;
  LONG Width() const { return area.right - area.left; }
  LONG Height() const { return area.bottom - area.top; }
  uint8_t At(LONG x, LONG y) const {
    return coverage[static_cast<size_t>(y - area.top) * static_cast<size_t>(Width()) + (x - area.left)];
  }
};
// Applies `rop3` with the pattern where the mask covers at least half a pixel.
void ApplyMask(Canvas& canvas, const Mask& mask, const PatternSource& pattern, uint32_t rop3);
// Blends `color` into the target by coverage (text); palette bitmaps take it where half covered.
void BlendMask(Canvas& canvas, const Mask& mask, COLORREF color);

// Pixel writer for lines drawn pixel by pixel (1-pixel pens): applies the ROP at (x, y) in
// target pixels when the canvas lets it through.
void PlotPixel(Canvas& canvas, LONG x, LONG y, uint32_t value, uint32_t rop3);

}  // namespace platform::gdi

namespace platform::gdi {

// The 1 x 1 monochrome bitmap every new memory DC holds.
std::shared_ptr<Bitmap> DefaultMemoryBitmap();

// A DIB described by `info` (BITMAPINFOHEADER or a later header, then masks or colour table) with
// its pixels at `bits`: the pixels are read for `lines` rows from row `start` of the DIB (all rows
// when `lines` is the height). DIB_PAL_COLORS tables index the palette of `dc`. Null when the
// header is malformed or the format is not one we draw (BI_RGB and BI_BITFIELDS only).
std::shared_ptr<Bitmap> BitmapFromDib(const BITMAPINFO* info, UINT usage, const void* bits,
                                      const DeviceContext* dc);
// The same for a packed DIB of `size` bytes (header, table, pixels), every length checked.
std::shared_ptr<Bitmap> BitmapFromPackedDib(const BYTE* dib, size_t size);
// The header fields a DIB needs, checked: width, height (negative: top-down), bit count,
// compression, colour count of the table and its byte size after the header.
struct DibLayout {
  LONG width = 0, height = 0;
  bool topDown = false;
  int bpp = 0;
  DWORD compression = BI_RGB;
  DWORD headerSize = 0;
  DWORD colorCount = 0;   // entries of the colour table
  DWORD tableBytes = 0;   // masks or colour table after the header
  size_t imageBytes = 0;  // rows padded to 32 bits
};
bool ReadDibLayout(const BITMAPINFOHEADER* header, UINT usage, DibLayout* out);

}  // namespace platform::gdi

typedef struct _cairo cairo_t;

namespace platform::gdi {

// Rasterises the path that `path` builds (in target pixels) into a coverage mask over `bounds`,
// without anti-aliasing, filled with the winding or the even-odd rule; or, with `strokeWidth`
// above 0, stroked with that width (round caps and joins). False when there is nothing to cover.
bool PathMask(const RECT& bounds, const std::function<void(cairo_t*)>& path, bool winding,
              double strokeWidth, Mask* out);

// Region arithmetic on band-sorted rectangle lists (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF).
std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode);
// The rows of a mask as rectangles (covered pixels), band-sorted.
std::vector<RECT> MaskToRects(const Mask& mask);

}  // namespace platform::gdi
