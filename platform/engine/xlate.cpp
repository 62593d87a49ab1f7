// Colour translation: the engine's XLATEOBJs between two palettes, XLATEOBJ_iXlate,
// XLATEOBJ_piVector and XLATEOBJ_cGetPalette, and the colour of a pixel under a palette.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "engine/objects.h"

namespace platform::engine {

namespace {

// Finds the Xlate behind an XLATEOBJ pointer. An Xlate enters the map at the end of its
// constructor and leaves it in its destructor, so a pointer that is not found here belongs to a
// record made elsewhere, which TranslatePixel then handles from its public fields alone.
struct XlateRegistry {
  std::mutex lock;
  std::unordered_map<const XLATEOBJ*, Xlate*> live;
};

// The registry is never deleted, so an Xlate destroyed late in process exit can still lock it and
// remove itself.
XlateRegistry& Xlates() {
  static XlateRegistry* registry = new XlateRegistry;
  return *registry;
}

// A mask of zero in one channel is enough to say no; such a palette has its pixels taken as
// colours directly.
bool HasMasks(const PaletteInfo& p) {
  return (p.mode == PAL_RGB || p.mode == PAL_BGR || p.mode == PAL_BITFIELDS) && p.red && p.green && p.blue;
}

// A channel of a pixel scaled to 0..255, and a 0..255 level scaled into a mask.
ULONG Channel(ULONG pixel, ULONG mask) {
  // Counting the trailing zeros of 0 is undefined, and the maximum below would be a zero divisor,
  // so an empty mask leaves here.
  if (!mask) return 0;
  const int shift = __builtin_ctz(mask);
  const ULONG max = mask >> shift;
  const ULONG v = (pixel & mask) >> shift;
  // Adding half of the maximum rounds to nearest. With mask 0xF800 the maximum is 31; pixel 0x8000
  // gives v = 16 and (16 * 255 + 15) / 31 = 132. The product is 64 bits wide because a wide mask
  // would overflow 32.
  return static_cast<ULONG>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
}

ULONG IntoMask(ULONG level, ULONG mask) {
  if (!mask) return 0;
  const int shift = __builtin_ctz(mask);
  const ULONG max = mask >> shift;
  // The reverse of Channel, also rounded to nearest: level 132 into mask 0xF800 gives (132 * 31 +
  // 127) / 255 = 16, shifted back to 0x8000, the pixel that Channel turned into 132.
  const ULONG v = static_cast<ULONG>((static_cast<uint64_t>(level) * max + 127) / 255);
  return (v << shift) & mask;
}

// Different modes are never the same palette, even if their masks agree; such pairs can still take
// the byte-moving path in Xlate.
bool SamePalette(const PaletteInfo& a, const PaletteInfo& b) {
  if (a.mode != b.mode) return false;
  if (a.mode == PAL_INDEXED) return a.colors == b.colors;
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

ULONG ColorOfPixel(const PaletteInfo& palette, ULONG pixel) {
  // Colours carry red in the low byte, then green and blue. An index past the end of the table
  // gives black.
  if (palette.mode == PAL_INDEXED)
    return pixel < palette.colors.size() ? palette.colors[pixel] & 0xFFFFFF : 0;
  if (HasMasks(palette))
    return Channel(pixel, palette.red) | Channel(pixel, palette.green) << 8 | Channel(pixel, palette.blue) << 16;
  return pixel;  // no palette: the value is taken as the colour
}

ULONG PixelOfColor(const PaletteInfo& palette, ULONG rgb) {
  const ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  if (palette.mode == PAL_INDEXED) {
    // The nearest entry; the first of equally near ones.
    ULONG best = 0;
    uint64_t bestDistance = ~uint64_t{0};
    for (size_t i = 0; i < palette.colors.size(); ++i) {
      const ULONG c = palette.colors[i];
      const int64_t dr = static_cast<int64_t>(c & 0xFF) - r, dg = static_cast<int64_t>((c >> 8) & 0xFF) - g,
                    db = static_cast<int64_t>((c >> 16) & 0xFF) - b;
      // Squared distance over the three channels. For grey 0x808080 between black and white, black
      // is 3 * 128 * 128 = 49152 away and white 3 * 127 * 127 = 48387, so white wins. An empty
      // table leaves the answer at 0.
      const uint64_t distance = static_cast<uint64_t>(dr * dr + dg * dg + db * db);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = static_cast<ULONG>(i);
        if (distance == 0) break;
      }
    }
    return best;
  }
  if (HasMasks(palette))
    return IntoMask(r, palette.red) | IntoMask(g, palette.green) | IntoMask(b, palette.blue);
  return rgb;
}

Xlate::Xlate(const PaletteInfo& source, const PaletteInfo& destination, ULONG monoBackground)
    : source_(source), destination_(destination), background_(kNoBackground) {
  // The monochrome rule needs a two-entry destination and a source that is not indexed, so a
  // translation never has both a background and a table.
  if (monoBackground != kNoBackground && destination.mode == PAL_INDEXED && destination.colors.size() == 2 &&
      source.mode != PAL_INDEXED) {
    background_ = monoBackground & 0xFFFFFF;
    object_.flXlate |= XO_TO_MONO;
  }
  if (source.mode == PAL_INDEXED && !source.colors.empty()) {
    table_.resize(source.colors.size());
    // Equal palettes are not enough for a trivial translation. With two identical entries the
    // second maps to the first index, since PixelOfColor takes the first match, and the table then
    // has to be applied.
    bool identity = SamePalette(source, destination);
    for (size_t i = 0; i < table_.size(); ++i) {
      table_[i] = PixelOfColor(destination, ColorOfPixel(source, static_cast<ULONG>(i)));
      identity = identity && table_[i] == i;
    }
    // The table is published even when it is trivial, so a driver that reads pulXlate directly
    // still finds it. The pointer leads into table_, which must not be resized after this.
    object_.flXlate |= XO_TABLE | (identity ? XO_TRIVIAL : 0);
    object_.cEntries = static_cast<ULONG>(table_.size());
    object_.pulXlate = table_.data();
  } else if (background_ == kNoBackground && SamePalette(source, destination)) {
    object_.flXlate |= XO_TRIVIAL;
  }
  // Byte-channel palettes (BGR, RGB, 8-8-8 bit fields) translate by moving bytes.
  auto byteShift = [](ULONG mask) { return mask == 0xFFu ? 0 : mask == 0xFF00u ? 8 : mask == 0xFF0000u ? 16 : mask == 0xFF000000u ? 24 : -1; };
  // All three channels must be whole bytes in both palettes. One 5-bit or 6-bit channel gives a
  // shift of -1, which turns byteChannels_ off and sends pixels through the rounding conversion.
  if (background_ == kNoBackground && HasMasks(source) && HasMasks(destination)) {
    const ULONG sm[3] = {source.red, source.green, source.blue}, dm[3] = {destination.red, destination.green, destination.blue};
    byteChannels_ = true;
    for (int c = 0; c < 3; ++c) {
      sourceShift_[c] = byteShift(sm[c]);
      destinationShift_[c] = byteShift(dm[c]);
      byteChannels_ = byteChannels_ && sourceShift_[c] >= 0 && destinationShift_[c] >= 0;
    }
  }
  object_.iUniq = 0;  // translations are made per call; none is worth caching
  std::lock_guard<std::mutex> guard(Xlates().lock);
  // Registration is the last step, so a lookup cannot reach an object whose table and flags are
  // still being filled.
  Xlates().live[&object_] = this;
}

Xlate::~Xlate() {
  std::lock_guard<std::mutex> guard(Xlates().lock);
  Xlates().live.erase(&object_);
}

ULONG Xlate::Translate(ULONG pixel) const {
  // A table comes before the other ways, and an index beyond it gives 0.
  if (!table_.empty()) return pixel < table_.size() ? table_[pixel] : 0;
  if (object_.flXlate & XO_TRIVIAL) return pixel;
  // A monochrome result is 1 where the source colour equals the background and 0 elsewhere.
  if (background_ != kNoBackground) return ColorOfPixel(source_, pixel) == background_ ? 1 : 0;
  // Shifts stand in for the full conversion. From red 0xFF0000 and blue 0xFF to the opposite
  // order, 0x112233 becomes 0x332211. Bits outside the three channels are dropped.
  if (byteChannels_)
    return ((pixel >> sourceShift_[0]) & 0xFF) << destinationShift_[0] |
           ((pixel >> sourceShift_[1]) & 0xFF) << destinationShift_[1] |
           ((pixel >> sourceShift_[2]) & 0xFF) << destinationShift_[2];
  return PixelOfColor(destination_, ColorOfPixel(source_, pixel));
}

// Lets a caller copy bytes rather than translate each pixel. The arrays are meaningful only when
// the result is true, as a late failure can leave them partly filled.
bool Xlate::ByteMoves(int sourceByte[3], int destinationByte[3]) const {
  if (!table_.empty() || background_ != kNoBackground) return false;
  if (object_.flXlate & XO_TRIVIAL) {
    // Nothing changes place here, so the entries are plain byte positions 0 to 2 rather than red,
    // green and blue.
    for (int c = 0; c < 3; ++c) sourceByte[c] = destinationByte[c] = c;
    return true;
  }
  if (!byteChannels_) return false;
  for (int c = 0; c < 3; ++c) {
    if (sourceShift_[c] > 16 || destinationShift_[c] > 16) return false;  // a channel in the fourth byte
    sourceByte[c] = sourceShift_[c] / 8;
    destinationByte[c] = destinationShift_[c] / 8;
  }
  return true;
}

// The lock is released before the caller uses the result, so the Xlate has to outlive that use.
Xlate* XlateFromObject(const XLATEOBJ* pxlo) {
  if (!pxlo) return nullptr;
  std::lock_guard<std::mutex> guard(Xlates().lock);
  auto it = Xlates().live.find(pxlo);
  return it == Xlates().live.end() ? nullptr : it->second;
}

ULONG TranslatePixel(const XLATEOBJ* pxlo, ULONG pixel) {
  // The trivial flag is read from the record itself, which spares unchanged pixels the lock and
  // the lookup.
  if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return pixel;
  if (const Xlate* x = XlateFromObject(pxlo)) return x->Translate(pixel);
  // A record that is not registered can only be translated through its own table; without one the
  // pixel passes unchanged.
  if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate) return pixel < pxlo->cEntries ? pxlo->pulXlate[pixel] : 0;
  return pixel;
}

}  // namespace platform::engine

extern "C" ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  return platform::engine::TranslatePixel(pxlo, iColor);
}

extern "C" ULONG* APIENTRY XLATEOBJ_piVector(XLATEOBJ* pxlo) {
  // The array still belongs to the translation and lasts no longer than it does.
  return pxlo && (pxlo->flXlate & XO_TABLE) ? pxlo->pulXlate : nullptr;
}

extern "C" ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  using platform::engine::PaletteInfo;
  const platform::engine::Xlate* x = platform::engine::XlateFromObject(pxlo);
  if (!x) return 0;
  const bool source = iPal == XO_SRCPALETTE || iPal == XO_SRCBITFIELDS;
  if (!source && iPal != XO_DESTPALETTE && iPal != XO_DESTBITFIELDS) return 0;
  const PaletteInfo& p = source ? x->Source() : x->Destination();
  std::vector<ULONG> entries;
  if (iPal == XO_SRCPALETTE || iPal == XO_DESTPALETTE) {
    // The palette requests need an indexed palette and the bit-field requests need masks; asking
    // for the kind a side does not have gives 0.
    if (p.mode != PAL_INDEXED) return 0;
    entries = p.colors;
  } else {
    if (!platform::engine::HasMasks(p)) return 0;
    entries = {p.red, p.green, p.blue};
  }
  // A null buffer asks for the number of entries, which is 3 for masks. Otherwise at most cPal
  // entries are written and the number written is returned.
  if (!pPal) return static_cast<ULONG>(entries.size());
  const ULONG n = std::min<ULONG>(cPal, static_cast<ULONG>(entries.size()));
  std::copy(entries.begin(), entries.begin() + n, pPal);
  return n;
}
