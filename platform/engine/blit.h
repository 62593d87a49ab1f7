// Internal to the engine: the one drawing core behind EngBitBlt, EngCopyBits, EngStretchBlt and
// EngStretchBltROP. A blit maps the source rectangle onto the destination rectangle (the same size
// for a bit-block transfer), translates source pixels into the destination's format, takes the
// pattern from the brush and applies the foreground or background ROP3 of the ROP4 pixel by pixel,
// as the mask chooses, inside the clip.
#pragma once

#include "engine/objects.h"

namespace platform::engine {

struct BlitRequest {
  SURFOBJ* destination = nullptr;
  SURFOBJ* source = nullptr;     // may be null when no ROP3 reads the source
  SURFOBJ* mask = nullptr;       // 1 bpp; may be null
  CLIPOBJ* clip = nullptr;
  XLATEOBJ* xlate = nullptr;     // source pixels to destination pixels; null keeps the values
  BRUSHOBJ* brush = nullptr;     // may be null when no ROP3 reads the pattern
  RECTL destinationRect{};       // a stretch may give either rectangle inverted, to mirror
  RECTL sourceRect{};            // a bit-block transfer: the source point and the destination's size
  POINTL maskOrigin{};           // the mask pixel of the source rectangle's top-left corner
  POINTL brushOrigin{};
  ULONG rop4 = 0xCCCC;
  ULONG mode = COLORONCOLOR;     // stretch mode; only matters where the rectangles differ in size
};

// Draws the blit. False (with the last error set) for arguments the engine cannot draw: a missing
// operand that the ROP4 reads, a bitmap format it does not know, a mask that is not 1 bpp, or a
// device surface whose driver cannot copy its pixels to and from an engine bitmap.
bool RunBlit(const BlitRequest& request);

}  // namespace platform::engine
