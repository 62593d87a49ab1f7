// Internal to the platform: the engine's drawing objects behind the CLIPOBJ, XLATEOBJ and BRUSHOBJ
// records a driver sees. The GDI layer (and the tests) make them for one drawing call and hand the
// record inside to the driver or to the Eng* blits; the engine finds its own object again from the
// record's address, so a record the driver made itself (a plain 24-byte CLIPOBJ block, say) is
// recognised as not the engine's and read only through its public fields.
#pragma once

#include <memory>
#include <vector>

#include "engine/engine.h"

namespace platform::engine {

// ---- clip objects ----
// A clip region kept as Windows keeps regions: rectangles in bands from top to bottom, each band's
// rectangles from left to right, none overlapping. One rectangle is a DC_RECT clip, more are
// DC_COMPLEX, none is DC_TRIVIAL (Clip() only).
class Clip final {
 public:
  Clip();                                      // DC_TRIVIAL
  Clip(const RECTL* rects, size_t count);      // the union of the rectangles (empty ones dropped)
  ~Clip();
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  CLIPOBJ* Object() { return &object_; }
  const std::vector<RECTL>& Rects() const { return rects_; }

  // CLIPOBJ_cEnumStart / CLIPOBJ_bEnum.
  ULONG StartEnum(ULONG direction, ULONG limit);
  BOOL Enum(ULONG cj, ULONG* pul);

 private:
  CLIPOBJ object_{};
  std::vector<RECTL> rects_;
  std::vector<RECTL> order_;  // the rectangles in the order of the running enumeration
  size_t next_ = 0;
};

// The engine clip whose CLIPOBJ this is, or null.
Clip* ClipFromObject(const CLIPOBJ* pco);

// The rectangles of `area` a drawing call may change under the clip: `area` itself for no clip or a
// trivial one, else `area` cut by the clip's bounds and, for an engine DC_COMPLEX clip, by each of
// its rectangles. Empty parts are left out.
std::vector<RECTL> ClipRects(const CLIPOBJ* pco, const RECTL& area);

// ---- colour translation ----
// RGB colour (red in the low byte) of a pixel value under a palette, and the pixel value of a colour
// (the nearest entry of an indexed palette; the channels scaled into the masks otherwise).
ULONG ColorOfPixel(const PaletteInfo& palette, ULONG pixel);
ULONG PixelOfColor(const PaletteInfo& palette, ULONG rgb);

// Translates pixel values of a source palette into those of a destination palette. An indexed source
// gets a table (XO_TABLE); equal palettes are XO_TRIVIAL. With a monochrome background colour given
// and a two-entry destination, the translation is GDI's colour-to-monochrome rule (XO_TO_MONO): the
// background colour becomes index 1, every other colour index 0.
class Xlate final {
 public:
  static constexpr ULONG kNoBackground = 0xFFFFFFFF;
  Xlate(const PaletteInfo& source, const PaletteInfo& destination, ULONG monoBackground = kNoBackground);
  ~Xlate();
  Xlate(const Xlate&) = delete;
  Xlate& operator=(const Xlate&) = delete;

  XLATEOBJ* Object() { return &object_; }
  ULONG Translate(ULONG pixel) const;
  // For a translation that only moves whole bytes (or none): the byte of each destination
  // channel (red, green, blue) that holds it in the source pixel and in the destination pixel,
  // counted from the pixel's lowest byte. False for any other translation.
  bool ByteMoves(int sourceByte[3], int destinationByte[3]) const;
  const PaletteInfo& Source() const { return source_; }
  const PaletteInfo& Destination() const { return destination_; }

 private:
  XLATEOBJ object_{};
  PaletteInfo source_, destination_;
  ULONG background_;
  std::vector<ULONG> table_;
  // Both palettes hold whole bytes per channel: a translation is a move of bytes (shifts of the
  // red, green and blue bytes in the source and in the destination), or none when unset.
  bool byteChannels_ = false;
  int sourceShift_[3] = {}, destinationShift_[3] = {};
};

// The engine translation whose XLATEOBJ this is, or null.
Xlate* XlateFromObject(const XLATEOBJ* pxlo);
// What every engine call does with a translation object: the object's own answer for an engine one,
// the table of a foreign XO_TABLE object (0 past its end), the value itself otherwise.
ULONG TranslatePixel(const XLATEOBJ* pxlo, ULONG pixel);

// ---- brush objects ----
// A brush as GDI hands it to a drawing call: a solid pixel value of the target's format, or a pattern
// bitmap (with an optional 1-bpp mask) whose pixels `xlate` translates into the target's format.
// The driver's realisation is made on demand by BRUSHOBJ_pvGetRbrush through the DrvRealizeBrush of
// the target surface's driver, in memory the brush owns.
class Brush final {
 public:
  // `pixel` in the target's format; `rgb` the colour asked for (red in the low byte). With `dither`
  // the driver is asked to realise the colour as a dither (DrvRealizeBrush with RB_DITHERCOLOR).
  static std::unique_ptr<Brush> Solid(ULONG pixel, ULONG rgb, bool dither = false);
  // `pattern` and `mask` are engine bitmaps the brush keeps locked for its life; `xlate` (may be
  // null) must outlive the brush. `hatch` is the HS_* style of a hatch brush, else above HS_DDI_MAX.
  static std::unique_ptr<Brush> Pattern(HSURF pattern, HSURF mask, XLATEOBJ* xlate, ULONG hatch = 0xFFFFFFFF);
  ~Brush();
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;

  BRUSHOBJ* Object() { return &object_; }
  // The surface the brush is about to be drawn on: its driver realises the brush.
  void SetTarget(SURFOBJ* target) { target_ = target; }
  SURFOBJ* Target() const { return target_; }
  SURFOBJ* PatternObject() const { return pattern_; }
  SURFOBJ* MaskObject() const { return mask_; }
  XLATEOBJ* PatternXlate() const { return xlate_; }
  ULONG Hatch() const { return hatch_; }
  ULONG Rgb() const { return rgb_; }
  bool Dither() const { return dither_; }

  PVOID Realize();
  PVOID AllocRealization(ULONG cj);

 private:
  Brush();
  BRUSHOBJ object_{};
  SURFOBJ* target_ = nullptr;
  SURFOBJ* pattern_ = nullptr;  // locked
  SURFOBJ* mask_ = nullptr;     // locked
  XLATEOBJ* xlate_ = nullptr;
  ULONG hatch_ = 0xFFFFFFFF;
  ULONG rgb_ = 0xFFFFFFFF;
  bool dither_ = false;
  bool realizing_ = false;
  std::vector<void*> blocks_;   // realisation memory
};

// The engine brush whose BRUSHOBJ this is, or null.
Brush* BrushFromObject(const BRUSHOBJ* pbo);

// ---- raster operations ----
// A ternary raster operation on pattern, source and destination bits: bit i of rop3 is the result
// for pattern bit (i >> 2) & 1, source bit (i >> 1) & 1 and destination bit i & 1, applied to every
// bit of the words at once.
inline ULONG Rop3(ULONG rop3, ULONG p, ULONG s, ULONG d) {
  ULONG result = 0;
  for (ULONG i = 0; i < 8; ++i) {
    if (!(rop3 & (1u << i))) continue;
    result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return result;
}
// Which operands a ROP3 reads.
inline bool RopUsesPattern(ULONG rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }
inline bool RopUsesSource(ULONG rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
inline bool RopUsesDestination(ULONG rop3) { return (((rop3 >> 1) ^ rop3) & 0x55) != 0; }

}  // namespace platform::engine
