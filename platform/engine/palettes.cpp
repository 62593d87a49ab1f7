// Engine palettes: EngCreatePalette and EngDeletePalette, kept for the colour translation of the
// drawing calls.
#include <algorithm>
#include <new>

#include "engine/engine.h"

namespace platform::engine {

namespace {

class Palette final : public KernelObject {
 public:
  Palette() : KernelObject(HandleKind::kEnginePalette) {}
  PaletteInfo info;
};

}  // namespace

bool GetPalette(HPALETTE hpal, PaletteInfo* info) {
  if (!hpal) return false;
  DWORD saved = GetLastError();
  auto palette = ReferenceHandleAs<Palette>(reinterpret_cast<HANDLE>(hpal), HandleKind::kEnginePalette);
  SetLastError(saved);
  if (!palette) return false;
  if (info) *info = palette->info;
  return true;
}

}  // namespace platform::engine

// PAL_INDEXED takes cColors entries (zeros when pulColors is NULL); PAL_BITFIELDS takes the three
// masks, none of them empty; PAL_RGB (red in the low byte), PAL_BGR (blue in the low byte) and
// PAL_CMYK take nothing more. Exactly one mode is allowed.
extern "C" HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors,
                                              FLONG flRed, FLONG flGreen, FLONG flBlue) {
  using platform::engine::PaletteInfo;
  auto palette = std::make_shared<platform::engine::Palette>();
  PaletteInfo& info = palette->info;
  info.mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      if (cColors == 0) break;
      try {
        info.colors.assign(cColors, 0);
      } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      if (pulColors) std::copy(pulColors, pulColors + cColors, info.colors.begin());
      return reinterpret_cast<HPALETTE>(platform::AllocateHandle(std::move(palette)));
    case PAL_BITFIELDS:
      if (!flRed || !flGreen || !flBlue) break;
      info.red = flRed;
      info.green = flGreen;
      info.blue = flBlue;
      return reinterpret_cast<HPALETTE>(platform::AllocateHandle(std::move(palette)));
    case PAL_RGB:
      info.red = 0x0000FF;
      info.green = 0x00FF00;
      info.blue = 0xFF0000;
      return reinterpret_cast<HPALETTE>(platform::AllocateHandle(std::move(palette)));
    case PAL_BGR:
      info.red = 0xFF0000;
      info.green = 0x00FF00;
      info.blue = 0x0000FF;
      return reinterpret_cast<HPALETTE>(platform::AllocateHandle(std::move(palette)));
    case PAL_CMYK:
      return reinterpret_cast<HPALETTE>(platform::AllocateHandle(std::move(palette)));
    default:
      break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

extern "C" BOOL APIENTRY EngDeletePalette(HPALETTE hpal) {
  if (!hpal) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return platform::CloseHandleOfKind(reinterpret_cast<HANDLE>(hpal),
                                     platform::HandleKind::kEnginePalette);
}
