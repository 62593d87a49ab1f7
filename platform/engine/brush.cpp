// Brush objects: the engine's solid and pattern brushes, their realisation by the driver
// (BRUSHOBJ_pvGetRbrush calls the target driver's DrvRealizeBrush, which takes its memory from
// BRUSHOBJ_pvAllocRbrush), and BRUSHOBJ_ulGetBrushColor.
#include <stdlib.h>

#include <mutex>
#include <unordered_map>

#include "engine/objects.h"

namespace platform::engine {

namespace {

// Maps the BRUSHOBJ address a driver holds back to the engine brush that embeds it. Brushes join
// the map on construction and leave it on destruction. A request for a realisation finds the brush
// here and calls the driver's hook, whose nested allocation call sets pvRbrush; later requests
// return that pointer directly. The lock guards the map alone, so a brush found in it must be kept
// alive by its owner.
struct BrushRegistry {
  std::mutex lock;
  std::unordered_map<const BRUSHOBJ*, Brush*> live;
};

// Never freed, so a brush destroyed during process exit still finds the map and its lock.
BrushRegistry& Brushes() {
  static BrushRegistry* registry = new BrushRegistry;
  return *registry;
}

using DrvRealizeBrushFn = BOOL(APIENTRY*)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                          SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);

// Realisations larger than this are refused: no brush of a printer needs them.
constexpr ULONG kMaxRealization = 64u << 20;

}  // namespace

Brush::Brush() {
  std::lock_guard<std::mutex> guard(Brushes().lock);
  Brushes().live[&object_] = this;
}

Brush::~Brush() {
  {
    // Unregistering comes first, so no lookup can return a brush whose blocks and surfaces are
    // already being released.
    std::lock_guard<std::mutex> guard(Brushes().lock);
    Brushes().live.erase(&object_);
  }
  for (void* block : blocks_) free(block);
  if (pattern_) EngUnlockSurface(pattern_);
  if (mask_) EngUnlockSurface(mask_);
}

std::unique_ptr<Brush> Brush::Solid(ULONG pixel, ULONG rgb, bool dither) {
  std::unique_ptr<Brush> brush(new Brush);
  brush->object_.iSolidColor = pixel;
  brush->rgb_ = rgb & 0xFFFFFF;
  brush->dither_ = dither;
  return brush;
}

std::unique_ptr<Brush> Brush::Pattern(HSURF pattern, HSURF mask, XLATEOBJ* xlate, ULONG hatch) {
  SURFOBJ* patternObject = EngLockSurface(pattern);
  if (!patternObject) return nullptr;
  std::unique_ptr<Brush> brush(new Brush);
  // Stored at once, so that the destructor unlocks the surfaces on the failing return below.
  brush->pattern_ = patternObject;
  if (mask) {
    brush->mask_ = EngLockSurface(mask);
    if (!brush->mask_ || brush->mask_->iBitmapFormat != BMF_1BPP) return nullptr;
  }
  brush->object_.iSolidColor = 0xFFFFFFFF;
  brush->xlate_ = xlate;
  brush->hatch_ = hatch;
  return brush;
}

PVOID Brush::Realize() {
  if (object_.pvRbrush) return object_.pvRbrush;
  // If the hook asks for this brush's realisation before allocating one, realizing_ makes that
  // nested request return null instead of recursing.
  if (realizing_ || !target_) return nullptr;
  if (!pattern_ && !dither_) return nullptr;  // a solid colour needs no realisation
  auto surface = SurfaceFromObject(target_);
  if (!surface) return nullptr;
  auto realize = reinterpret_cast<DrvRealizeBrushFn>(
      reinterpret_cast<void (*)()>(DeviceDriverFunction(surface->Device(), INDEX_DrvRealizeBrush)));
  if (!realize) return nullptr;
  // The colour fills the low 24 bits beside the flag: rgb 0xFF8040 is passed as 0x80FF8040.
  const ULONG hatch = pattern_ ? hatch_ : (RB_DITHERCOLOR | rgb_);
  realizing_ = true;
  const BOOL ok = realize(&object_, target_, pattern_, mask_, xlate_, hatch);
  realizing_ = false;
  // Clearing the pointer lets a later request try again; a block the hook already allocated stays
  // in blocks_ until destruction.
  if (!ok) {
    object_.pvRbrush = nullptr;
    return nullptr;
  }
  return object_.pvRbrush;
}

PVOID Brush::AllocRealization(ULONG cj) {
  if (cj == 0 || cj > kMaxRealization) return nullptr;
  void* block = calloc(1, cj);
  if (!block) return nullptr;
  // A second allocation replaces pvRbrush but leaves the earlier block valid, since blocks are
  // freed only with the brush.
  blocks_.push_back(block);
  object_.pvRbrush = block;
  return block;
}

Brush* BrushFromObject(const BRUSHOBJ* pbo) {
  if (!pbo) return nullptr;
  std::lock_guard<std::mutex> guard(Brushes().lock);
  auto it = Brushes().live.find(pbo);
  return it == Brushes().live.end() ? nullptr : it->second;
}

}  // namespace platform::engine

extern "C" PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (!pbo) return nullptr;
  if (pbo->pvRbrush) return pbo->pvRbrush;
  platform::engine::Brush* brush = platform::engine::BrushFromObject(pbo);
  return brush ? brush->Realize() : nullptr;
}

extern "C" PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  platform::engine::Brush* brush = platform::engine::BrushFromObject(pbo);
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PVOID block = brush->AllocRealization(cj);
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

extern "C" ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
  if (!pbo) return 0xFFFFFFFF;
  // A solid engine brush answers with its RGB, not the device pixel in iSolidColor; only an
  // unregistered brush falls back to that field.
  if (const platform::engine::Brush* brush = platform::engine::BrushFromObject(pbo))
    return brush->PatternObject() ? 0xFFFFFFFF : brush->Rgb();
  return pbo->iSolidColor;
}
