// Line attributes of vector strokes (see line_attributes.h).
#include "vector/line_attributes.h"

#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "record/render_device.h"

namespace {

// HP-GL/2 line-end and line-join codes of LA kinds 1 and 2.
constexpr DWORD kLineEndButt = 1, kLineEndSquare = 2, kLineEndRound = 4;
constexpr DWORD kLineJoinMiter = 1, kLineJoinRound = 4, kLineJoinBevel = 5;

// Style steps of cosmetic lines: a twenty-fifth of an inch.
constexpr LONG kStyleStepsPerInch = 25;

DWORD FloatBits(FLOAT f) {
  FLOAT_LONG v;
  v.e = f;
  return static_cast<DWORD>(v.l);
}

void SendPenWidth(RenderDevice* device, FLOAT width) {
  LONG value = ComputePenWidth(device, width, device->devmode.Public.dmYResolution);
  if ((device->devmode.Private.DetailFlags & kDetailPenAdjust) != 0 && value < kAdjustedMinimumPenWidth)
    value = kAdjustedMinimumPenWidth;
  HpglPrintf(device, "PW%f", value);  // pen width in millimetres
}

}  // namespace

LONG ComputePenWidth(const RenderDevice* device, FLOAT width, LONG resolution) {
  if (device == NULL || resolution <= 0) return 0;
  const bool zoomed = (device->devmode.Private.DetailFlags & kDetailPageZoom) != 0;
  double v = static_cast<double>(width) * 25.4;
  if (zoomed) v *= device->zoom;
  v /= resolution;
  if (zoomed) v /= 1000;
  return static_cast<LONG>(v * 256);
}

int IsUnitTransform(RenderDevice* device, XFORMOBJ* transform) {
  XFORML m = {1, 0, 0, 1, 0, 0};
  const ULONG kind = XFORMOBJ_iGetXform(transform, &m);
  FLOAT* scratch = device->commandState.transformScratch;
  scratch[0] = m.eM11;
  scratch[1] = m.eM12;
  scratch[2] = m.eM21;
  scratch[3] = m.eM22;
  scratch[4] = m.eDx;
  scratch[5] = m.eDy;
  if (kind == GX_IDENTITY) return 1;
  if (m.eM11 != 1.0f) return 0;
  if (kind == GX_SCALE) return m.eM22 == 1.0f ? 1 : 0;
  return (m.eM12 == 0.0f && m.eM21 == 0.0f && m.eM22 == 1.0f) ? 1 : 0;
}

int SetLineAttributes(RenderDevice* device, const LINEATTRS* attributes, XFORMOBJ*) {
  if (device == NULL || attributes == NULL) return 0;
  SetHpglMode(device, kHpglContext);
  CommandState& s = device->commandState;
  if ((attributes->fl & LA_GEOMETRIC) == 0) {
    LONG w = attributes->elWidth.l;
    if (w == 0) w = 1;
    if (s.penWidthKind != kPenWidthCosmetic || static_cast<DWORD>(w) != s.penWidth) {
      SendPenWidth(device, static_cast<FLOAT>(w));
      s.penWidth = static_cast<DWORD>(w);
      s.penWidthKind = kPenWidthCosmetic;
    }
    if ((attributes->fl & LA_ALTERNATE) != 0) {
      HpglPrintf(device, "UL1,1,1;");  // user line type 1: one on, one off
      SetLineType(device, 1, 256, 1);
      return 1;
    }
    if (attributes->cstyle != 0 && attributes->pstyle != NULL) {
      const LONG step = device->resolution / kStyleStepsPerInch;
      HpglPrintf(device, "UL1");  // user line type 1: dash and gap lengths follow
      LONGLONG sum = 0;
      for (ULONG i = 0; i < attributes->cstyle; ++i) {
        const LONG value = static_cast<LONG>(static_cast<LONGLONG>(attributes->pstyle[i].l) * step);
        HpglPrintf(device, ",%d", value);  // one dash or gap of the pattern
        sum += value;
      }
      HpglPrintf(device, ";");  // end of the dash pattern
      const LONGLONG resolution = device->devmode.Public.dmYResolution;
      const LONGLONG millimetres = resolution > 0 ? (sum * 2540 / resolution) / 100 : 0;
      SetLineType(device, 1, static_cast<DWORD>(millimetres << 8), 1);
      return 1;
    }
    SetLineType(device, 0, 0, 0);
    return 1;
  }
  DWORD end = kLineEndButt;
  if (attributes->iEndCap == ENDCAP_ROUND) end = kLineEndRound;
  else if (attributes->iEndCap == ENDCAP_SQUARE) end = kLineEndSquare;
  DWORD join = kLineJoinMiter;
  if (attributes->iJoin == JOIN_ROUND) join = kLineJoinRound;
  else if (attributes->iJoin == JOIN_BEVEL) join = kLineJoinBevel;
  FLOAT miter = attributes->eMiterLimit;
  if (!(miter >= 1.0f)) miter = 1.0f;
  if (end != s.lineCap || join != s.lineJoin || miter != s.miterLimit) {
    s.lineCap = end;
    s.lineJoin = join;
    s.miterLimit = miter;
    HpglPrintf(device, "LA1,%d,2,%d,3,%f", static_cast<LONG>(end), static_cast<LONG>(join),
               static_cast<LONG>(miter * 256));  // line ends, joins and miter limit
  }
  FLOAT w = attributes->elWidth.e;
  if (w == 0.0f) w = 1.0f;
  if (s.penWidthKind != kPenWidthGeometric || FloatBits(w) != s.penWidth) {
    s.penWidth = FloatBits(w);
    s.penWidthKind = kPenWidthGeometric;
    SendPenWidth(device, w);
  }
  if (attributes->elStyleState.l != 0) return 0;
  SetLineType(device, 0, 0, 0);
  return 1;
}
