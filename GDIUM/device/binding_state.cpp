// The binding gutter (see binding_state.h).
#include "device/binding_state.h"

#include "device/render_layout.h"
#include "record/render_device.h"

namespace {


}  // namespace

SHORT ComputeBindingState(RenderDevice* device) {
  if (device == nullptr) return 0;
  const DEVMODEW& pub = device->devmode.Public;
  const PrivateDevmode& priv = device->devmode.Private;
  // S: the side is printed as a front side.
  const bool s = pub.dmDuplex == DMDUP_SIMPLEX || ManualDuplexInProgress(priv) ||
                 (priv.PageSetupWord & kPageSetupBackFirst) == 0;
  const LONG edge = priv.BindingEdge & kBindingEdgeBits;
  LONG state = kBindNone;
  if (edge >= kBindLeft && edge <= kBindBottom) {
    if (device->pageRotated == 0) {
      static const LONG kAcross[5] = {0, kBindRight, kBindBottom, kBindLeft, kBindTop};
      state = ((priv.PortDirect != 0) == s) ? kAcross[edge] : edge;
    } else {
      static const LONG kTurnedOn[5] = {0, kBindTop, kBindRight, kBindBottom, kBindLeft};
      static const LONG kTurnedBack[5] = {0, kBindBottom, kBindLeft, kBindTop, kBindRight};
      state = ((priv.LandDirect != 0) == s) ? kTurnedOn[edge] : kTurnedBack[edge];
    }
  }
  device->bindingState = state;
  if ((priv.BindingEdge & kBindingOn) == 0) return 0;
  LONGLONG gutter = static_cast<LONGLONG>(priv.BindingMargin) * device->resolution;
  if (IsBookletLayout(device)) gutter *= 2;
  return static_cast<SHORT>(gutter / 254);
}
