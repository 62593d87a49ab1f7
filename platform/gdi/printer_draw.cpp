// Drawing on printer DCs through the driver's DDI hooks with Windows' fall-backs, and the DC path
// of every DC (printer_draw.h).
#include "gdi/printer_draw.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

#include "engine/engine.h"
#include "engine/objects.h"
#include "engine/path.h"
#include "gdi/printer_dc.h"
#include "gdi/raster.h"

namespace platform::gdi {

// A DcPath starts with an empty Path rather than a null one. The pointer becomes null when UsePath
// moves the path out, and UsePath drops the whole DcPath right after that.
DcPath::DcPath() : path(std::make_unique<engine::Path>()) {}
DcPath::~DcPath() = default;

namespace {

using engine::Path;

// The DDI drawing entries GDI calls, with their x64 signatures.
using DrvStrokePathFn = BOOL(APIENTRY*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
using DrvFillPathFn = BOOL(APIENTRY*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
using DrvStrokeAndFillPathFn = BOOL(APIENTRY*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*,
                                               BRUSHOBJ*, POINTL*, MIX, FLONG);
using DrvPaintFn = BOOL(APIENTRY*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);
using DrvBitBltFn = BOOL(APIENTRY*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                                    BRUSHOBJ*, POINTL*, ROP4);
using DrvCopyBitsFn = BOOL(APIENTRY*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
using DrvStretchBltFn = BOOL(APIENTRY*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                                        POINTL*, RECTL*, RECTL*, POINTL*, ULONG);
using DrvStretchBltROPFn = BOOL(APIENTRY*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                                           POINTL*, RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD);

// Cosmetic line styles in style units (a twenty-fifth of an inch on a printer) and geometric ones
// in pen widths.
struct StyleRow {
  // One pen style with its alternating lengths, a drawn stretch first and then a gap, so {3, 1} is
  // three units of line and one of space.
  int style;
  std::vector<LONG> steps;
};
const StyleRow kStyles[] = {
    {PS_DASH, {3, 1}}, {PS_DOT, {1, 1}}, {PS_DASHDOT, {3, 1, 1, 1}}, {PS_DASHDOTDOT, {3, 1, 1, 1, 1, 1}}};
// Returns null for a style without a table row, such as a solid one, and LineOf then leaves the
// line unstyled.
const std::vector<LONG>* StepsOf(int style) {
  for (const StyleRow& r : kStyles)
    if (r.style == style) return &r.steps;
  return nullptr;
}

// What one drawing call needs of the DC: its state then and its logical-to-device mapping.
struct DrawState {
  DcState s;
  XFORML toDevice{1, 0, 0, 1, 0, 0};
};

// Finds the matrix by mapping the origin and the two unit points and subtracting the mapped
// origin. With a mapping that doubles x and shifts by (10, 20), the origin gives (10, 20) and (1,
// 0) gives (12, 20), so eM11 is 2, eM12 is 0 and eDx is 10.
DrawState Capture(const DeviceContext& dc) {
  DrawState d;
  d.s = dc.state;
  double ox, oy, ax, ay, bx, by;
  dc.ToDeviceF(0, 0, &ox, &oy);
  dc.ToDeviceF(1, 0, &ax, &ay);
  dc.ToDeviceF(0, 1, &bx, &by);
  d.toDevice = XFORML{static_cast<FLOATL>(ax - ox), static_cast<FLOATL>(ay - oy), static_cast<FLOATL>(bx - ox),
                      static_cast<FLOATL>(by - oy), static_cast<FLOATL>(ox), static_cast<FLOATL>(oy)};
  return d;
}

// Maps a logical point to device space in 28.4 fixed point, sixteen steps to a pixel, which is the
// unit of the paths here. A device x of 2.5 becomes 40; rounding instead of truncating keeps
// negative and positive coordinates symmetric.
POINTFIX Fix(const DeviceContext& dc, double x, double y) {
  double dx, dy;
  dc.ToDeviceF(x, y, &dx, &dy);
  return POINTFIX{static_cast<FIX>(std::lround(dx * 16)), static_cast<FIX>(std::lround(dy * 16))};
}

// ---- objects of one call ----

engine::PaletteInfo DevicePalette(PrinterDc& dc) {
  engine::PaletteInfo info;
  if (dc.pdev.devInfo.hpalDefault && engine::GetPalette(dc.pdev.devInfo.hpalDefault, &info)) return info;
  info.mode = PAL_BGR;
  info.red = 0xFF0000, info.green = 0x00FF00, info.blue = 0x0000FF;
  return info;
}

// Drops the high byte of a COLORREF, which carries palette flags and not colour.
ULONG Rgb(COLORREF c) { return c & 0xFFFFFF; }

engine::PaletteInfo PaletteOfBitmap(const Bitmap& b) {
  engine::PaletteInfo p;
  if (b.bpp <= 8) {
    p.mode = PAL_INDEXED;
    // Palette entries hold red in the low byte, the reverse of RGBQUAD's memory order: red 0x12,
    // green 0x34 and blue 0x56 become 0x563412.
    for (const RGBQUAD& q : b.colors)
      p.colors.push_back(q.rgbRed | static_cast<ULONG>(q.rgbGreen) << 8 | static_cast<ULONG>(q.rgbBlue) << 16);
    // A colour table may be shorter than the pixel depth allows. Filling it up with black, to 16
    // entries at 4 bits for instance, gives each possible pixel value an entry.
    p.colors.resize(size_t{1} << b.bpp, 0);
  } else if (b.compression == BI_BITFIELDS && b.masks[0] && b.masks[1] && b.masks[2]) {
    // The masks count only when all three are set; otherwise the depth decides below.
    p.mode = PAL_BITFIELDS;
    p.red = b.masks[0], p.green = b.masks[1], p.blue = b.masks[2];
  } else if (b.bpp == 16) {
    // Sixteen bits without masks means five bits for each colour, the default layout of a DIB.
    p.mode = PAL_BITFIELDS;
    p.red = 0x7C00, p.green = 0x03E0, p.blue = 0x001F;
  } else {
    p.mode = PAL_BGR;
    p.red = 0xFF0000, p.green = 0x00FF00, p.blue = 0x0000FF;
  }
  return p;
}

ULONG FormatOf(int bpp) {
  switch (bpp) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    default: return BMF_32BPP;
  }
}

// An engine bitmap over a GDI bitmap's own pixels, locked for one call.
struct EngineBitmap {
  HSURF handle = nullptr;
  SURFOBJ* object = nullptr;
  EngineBitmap() = default;
  explicit EngineBitmap(const Bitmap& b) {
    handle = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{b.width, b.height}, b.stride, FormatOf(b.bpp),
                                                     b.topDown ? BMF_TOPDOWN : 0, b.bits));
    if (handle) object = EngLockSurface(handle);
  }
  // The lock has to go before the surface it holds is deleted.
  ~EngineBitmap() {
    if (object) EngUnlockSurface(object);
    if (handle) EngDeleteSurface(handle);
  }
  // A copy would unlock and delete the same surface a second time.
  EngineBitmap(const EngineBitmap&) = delete;
  EngineBitmap& operator=(const EngineBitmap&) = delete;
};

// A brush as the driver sees it, with what it refers to.
struct CallBrush {
  std::unique_ptr<engine::Brush> brush;
  std::shared_ptr<Bitmap> pattern;     // the pixels of a pattern or hatch
  std::unique_ptr<EngineBitmap> surface;
  std::unique_ptr<engine::Xlate> xlate;
  BRUSHOBJ* Object() { return brush ? brush->Object() : nullptr; }
};

// The 8 x 8 hatch patterns: a 0 bit is the hatch colour, a 1 bit the background.
bool HatchBit(int hatch, int x, int y) {
  switch (hatch) {
    case HS_HORIZONTAL: return y == 4;
    case HS_VERTICAL: return x == 4;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 4 || y == 4;
    default: return x == y || x + y == 7;  // HS_DIAGCROSS
  }
}

// A solid colour brush (pens) or the DC's brush; false for no brush at all (BS_NULL).
bool MakeSolid(PrinterDc& dc, COLORREF color, CallBrush* out) {
  const ULONG rgb = Rgb(color);
  // The brush gets both the device's pixel value and the plain RGB colour, since an indexed device
  // palette makes the two differ.
  out->brush = engine::Brush::Solid(engine::PixelOfColor(DevicePalette(dc), rgb), rgb);
  if (out->brush) out->brush->SetTarget(dc.pdev.surface);
  return out->brush != nullptr;
}

// Builds a solid brush directly, and a hatched or pattern brush as a bitmap surface plus a colour
// translation to the device palette. False also means that a bitmap, surface or brush could not be
// made; the shape code then leaves out the fill.
bool MakeBrush(PrinterDc& dc, const DcState& s, const Brush* b, CallBrush* out) {
  if (!b || b->style == BS_NULL || b->style == BS_HOLLOW) return false;
  if (b->style == BS_SOLID) return MakeSolid(dc, ResolveColor(dc, b->dcBrush ? s.dcBrushColor : b->color), out);
  const engine::PaletteInfo device = DevicePalette(dc);
  engine::PaletteInfo source;
  // All bits set marks a brush that is no standard hatch; a hatched brush replaces it with its own
  // hatch number, so that a driver can use its built-in pattern.
  ULONG hatch = 0xFFFFFFFF;
  if (b->style == BS_HATCHED) {
    hatch = static_cast<ULONG>(b->hatch);
    out->pattern = Bitmap::Create(8, 8, 1, true,
                                  {RGBQUAD{}, RGBQUAD{}});
    if (!out->pattern) return false;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) out->pattern->Set(x, y, HatchBit(b->hatch, x, y) ? 0 : 1);
    source.mode = PAL_INDEXED;
    // Index 0 is the hatch colour and index 1 the background, matching the bits written just
    // above.
    source.colors = {Rgb(ResolveColor(dc, b->color)), Rgb(ResolveColor(dc, s.bkColor))};
  } else if (b->pattern) {
    out->pattern = b->pattern;
    source = PaletteOfBitmap(*b->pattern);
    // A monochrome bitmap that is not a DIB section has no colours of its own: its 0 bits take the
    // DC's text colour and its 1 bits the background colour.
    if (b->pattern->bpp == 1 && !b->pattern->dibSection)
      source.colors = {Rgb(ResolveColor(dc, s.textColor)), Rgb(ResolveColor(dc, s.bkColor))};
  } else {
    return false;
  }
  out->surface = std::make_unique<EngineBitmap>(*out->pattern);
  if (!out->surface->object) return false;
  out->xlate = std::make_unique<engine::Xlate>(source, device);
  out->brush = engine::Brush::Pattern(out->surface->handle, nullptr, out->xlate->Object(), hatch);
  if (out->brush) out->brush->SetTarget(dc.pdev.surface);
  return out->brush != nullptr;
}

// The pen of a call as LINEATTRS.
struct CallLine {
  LINEATTRS la{};
  std::vector<FLOAT_LONG> style;
  bool none = false;
  bool geometric = false;
  double deviceWidth = 1;  // pixels
  COLORREF color = 0;
};

// Turns the pen into either a geometric line, whose width and steps are floats in logical units,
// or a cosmetic one, whose width and steps are integers. The FLOAT_LONG unions must be filled with
// the member that matches LA_GEOMETRIC.
CallLine LineOf(const DeviceContext& dc, const DrawState& d) {
  CallLine l;
  const Pen* pen = d.s.pen.get();
  if (!pen || pen->LineStyle() == PS_NULL) {
    l.none = true;
    return l;
  }
  l.color = ResolveColor(dc, pen->dcPen ? d.s.dcPenColor : pen->color);
  const bool ext = pen->type == OBJ_EXTPEN;
  // An extended pen states its kind in its style bits. A plain pen is geometric from width 2
  // upwards; widths 0 and 1 give a one-pixel cosmetic line.
  l.geometric = ext ? (pen->style & PS_TYPE_MASK) == PS_GEOMETRIC : pen->width > 1;
  const int lineStyle = pen->LineStyle();
  if (l.geometric) {
    l.la.fl = LA_GEOMETRIC;
    // Plain pens cannot choose caps or joins, so a wide one gets round ones.
    const DWORD cap = ext ? pen->style & PS_ENDCAP_MASK : PS_ENDCAP_ROUND;
    const DWORD join = ext ? pen->style & PS_JOIN_MASK : PS_JOIN_ROUND;
    l.la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
    l.la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
    l.la.eMiterLimit = 10.0f;
    l.la.elWidth.e = static_cast<FLOATL>(std::max(1, pen->width));
    const XFORML& m = d.toDevice;
    // The square root of the determinant is the mean scale of the mapping, so this holds under
    // rotation and uneven scaling too. A width of 3 with scales of 2 across and 8 down gives 3 *
    // sqrt(16) = 12 pixels.
    l.deviceWidth = l.la.elWidth.e * std::sqrt(std::fabs(static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21));
    if (lineStyle == PS_USERSTYLE) {
      // User lengths are taken as they are in logical units, while the table's steps are multiples
      // of the pen width: PS_DASH at width 5 becomes 15 on and 5 off.
      for (DWORD v : pen->userStyle) l.style.push_back(FLOAT_LONG{.e = static_cast<FLOATL>(v)});
    } else if (const auto* steps = StepsOf(lineStyle); steps && ext) {
      for (LONG v : *steps) l.style.push_back(FLOAT_LONG{.e = static_cast<FLOATL>(v) * l.la.elWidth.e});
    }
  } else {
    l.la.elWidth.l = 1;
    if (lineStyle == PS_ALTERNATE) {
      // Alternate pixels are asked for by the flag and need no style array.
      l.la.fl |= LA_ALTERNATE;
    } else if (lineStyle == PS_USERSTYLE) {
      for (DWORD v : pen->userStyle) l.style.push_back(FLOAT_LONG{.l = static_cast<LONG>(v)});
    } else if (const auto* steps = StepsOf(lineStyle)) {
      for (LONG v : *steps) l.style.push_back(FLOAT_LONG{.l = v});
    }
  }
  // An empty style stays a solid line, with neither the flag nor the array set.
  if (!l.style.empty()) {
    l.la.fl |= LA_STYLED;
    l.la.cstyle = static_cast<ULONG>(l.style.size());
    l.la.pstyle = l.style.data();
  }
  return l;
}

// The DC's clip for a call whose drawing covers `bounds` (device pixels): DC_TRIVIAL when the DC
// has no clip region and the drawing lies inside the surface, else the region cut to the surface.
struct CallClip {
  std::unique_ptr<engine::Clip> clip;
  bool empty = false;
  CLIPOBJ* Object() { return clip->Object(); }
};

// The bounds are already relative to the band, while the DC's clip region is in page pixels, so
// only the region is moved by the offset. With a band at y = 1000 on a surface 1000 high, a clip
// from 900 to 1100 moves to -100 to 100 and is cut to 0 to 100.
CallClip ClipOf(PrinterDc& dc, const DcState& s, RECTL bounds, POINTL offset) {
  CallClip c;
  const SIZEL size = dc.pdev.surface->sizlBitmap;
  const RECT surface{0, 0, size.cx, size.cy};
  auto moved = [&](RECT r) {
    return RECTL{r.left - offset.x, r.top - offset.y, r.right - offset.x, r.bottom - offset.y};
  };
  // Right and bottom are exclusive, so a drawing that ends exactly at the surface's edge still
  // needs no clipping.
  if (!s.hasClip && bounds.left >= 0 && bounds.top >= 0 && bounds.right <= size.cx && bounds.bottom <= size.cy) {
    c.clip = std::make_unique<engine::Clip>();
    return c;
  }
  std::vector<RECTL> rects;
  // Without a clip region the surface itself serves as one. It is placed at the offset so that
  // moving it below brings it back to (0, 0).
  std::vector<RECT> region = s.hasClip ? s.clip : std::vector<RECT>{RECT{offset.x, offset.y, offset.x + size.cx, offset.y + size.cy}};
  for (const RECT& r : region) {
    RECTL m = moved(r);
    m.left = std::max(m.left, surface.left), m.top = std::max(m.top, surface.top);
    m.right = std::min(m.right, surface.right), m.bottom = std::min(m.bottom, surface.bottom);
    // Rectangles that fall wholly outside the surface vanish here, which is how a clip elsewhere
    // on the page yields an empty band.
    if (m.left < m.right && m.top < m.bottom) rects.push_back(m);
  }
  if (rects.empty()) {
    c.empty = true;
    c.clip = std::make_unique<engine::Clip>();
    return c;
  }
  c.clip = std::make_unique<engine::Clip>(rects.data(), rects.size());
  const RECTL& cb = c.clip->Object()->rclBounds;
  // Both boxes are half-open, so boxes that merely touch share no pixel and the call can be
  // dropped.
  if (bounds.right <= cb.left || bounds.left >= cb.right || bounds.bottom <= cb.top || bounds.top >= cb.bottom)
    c.empty = true;
  return c;
}

// Rounds the 28.4 bounds outwards to whole pixels and adds one for the exclusive edge. A right
// edge of 40, or 2.5 pixels, gives (55 >> 4) + 1 = 4. The margin is the full line width: 5 pixels
// widen the box by 3 on each side.
RECTL PixelBounds(const Path& path, double margin) {
  const RECTFX b = path.Bounds();
  // A line reaches half its width beyond its points; a one-pixel line only its own pixels.
  const LONG m = margin > 1 ? static_cast<LONG>(std::ceil(margin / 2)) : 0;
  return RECTL{(b.xLeft >> 4) - m, (b.yTop >> 4) - m, ((b.xRight + 15) >> 4) + 1 + m, ((b.yBottom + 15) >> 4) + 1 + m};
}

// A MIX holds the foreground operation in its low byte and the background one in the next; the
// DC's ROP2 serves for both, so R2_COPYPEN (13) gives 0x0D0D.
MIX MixOf(const DcState& s) { return static_cast<MIX>(s.rop2 | (s.rop2 << 8)); }

// ---- the DDI calls with their fall-backs ----

struct Device {
  PrinterDc& dc;
  FLONG hooks = 0;
  FLONG caps = 0;
  SURFOBJ* so = nullptr;
  explicit Device(PrinterDc& d) : dc(d) {
    so = d.pdev.surface;
    auto surface = so ? engine::SurfaceFromObject(so) : nullptr;
    hooks = surface ? surface->Hooks() : 0;
    caps = d.pdev.devInfo.flGraphicsCaps;
    // Cosmetic style steps are a twenty-fifth of an inch, as printers count them.
    engine::SetCosmeticStyleUnit(d.pdev.hdev, std::max<double>(1.0, d.pdev.gdiInfo.ulLogPixelsY / 25.0));
  }
  template <class Fn>
  Fn Hook(FLONG hook, ULONG index) const {
    // A driver may export an entry without hooking it for this surface, so the hook bit is tested
    // before the function is looked up.
    return (hooks & hook) ? dc.driver->Get<Fn>(index) : nullptr;
  }
};

// Tries the driver first, then the driver with a flattened path, then the engine. A FALSE from the
// driver counts as a refusal and leads on to the next step, so it must not have drawn anything by
// then.
BOOL FillDevicePath(Device& dev, Path& path, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix, FLONG options) {
  std::unique_ptr<Path> flat;
  Path* use = &path;
  // The flat pointer owns the flattened path and use only refers to it, so flat has to live until
  // the last call below.
  if (path.HasCurves() && !(dev.caps & GCAPS_BEZIERS)) use = (flat = path.Flattened()).get();
  if (auto fill = dev.Hook<DrvFillPathFn>(HOOK_FILLPATH, INDEX_DrvFillPath)) {
    if (fill(dev.so, use->Object(), pco, pbo, org, mix, options)) return TRUE;
    // A driver that claims Bezier support may still refuse one particular path, so it gets a
    // second try with lines only.
    if (use->HasCurves()) {
      use = (flat = path.Flattened()).get();
      if (fill(dev.so, use->Object(), pco, pbo, org, mix, options)) return TRUE;
    }
  }
  return EngFillPath(dev.so, use->Object(), pco, pbo, org, mix, options);
}

// Strokes through the driver where it can, and otherwise turns a wide line into an outline and
// fills that through FillDevicePath, with that function's own fall-backs.
BOOL StrokeDevicePath(Device& dev, Path& path, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* org,
                      CallLine& line, MIX mix) {
  std::unique_ptr<Path> flat;
  Path* use = &path;
  // Reads use when it is called, not when it is defined, so it widens the flattened path once
  // there is one. The width is multiplied by 16 because the path is in sixteenths of a pixel.
  // Winding mode keeps the places where the outline overlaps itself filled.
  auto widen = [&]() {
    auto wide = use->Widened(line.deviceWidth * 16, line.la.iEndCap, line.la.iJoin, line.la.eMiterLimit);
    return FillDevicePath(dev, *wide, pco, pbo, org, mix, FP_WINDINGMODE);
  };
  const bool wide = line.geometric && line.deviceWidth > 1;
  // A driver without wide line support is not asked to stroke one at all.
  if (wide && !(dev.caps & GCAPS_GEOMETRICWIDE)) return widen();
  if (path.HasCurves() && !(dev.caps & GCAPS_BEZIERS)) use = (flat = path.Flattened()).get();
  if (auto stroke = dev.Hook<DrvStrokePathFn>(HOOK_STROKEPATH, INDEX_DrvStrokePath)) {
    if (stroke(dev.so, use->Object(), pco, pxo, pbo, org, &line.la, mix)) return TRUE;
    if (use->HasCurves()) {
      use = (flat = path.Flattened()).get();
      if (stroke(dev.so, use->Object(), pco, pxo, pbo, org, &line.la, mix)) return TRUE;
    }
    // A refused wide line becomes a fill; thin and cosmetic lines go on to the engine's stroke.
    if (wide) return widen();
  }
  return EngStrokePath(dev.so, use->Object(), pco, pxo, pbo, org, &line.la, mix);
}

// One shape on the device: its fill with the DC's brush, its outline with the pen, or both.
BOOL DrawOnDevice(PrinterDc& dc, const DrawState& d, Path& path, bool fill, bool stroke, POINTL offset) {
  if (!dc.pdev.surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Device dev(dc);
  // Path coordinates are in sixteenths of a pixel, hence the factor of 16.
  if (offset.x || offset.y) path.Offset(-offset.x * 16, -offset.y * 16);
  CallLine line = LineOf(dc, d);
  if (line.none) stroke = false;
  CallBrush fillBrush, penBrush;
  if (fill && !MakeBrush(dc, d.s, d.s.brush.get(), &fillBrush)) fill = false;
  if (stroke && !MakeSolid(dc, line.color, &penBrush)) stroke = false;
  if ((!fill && !stroke) || path.Empty()) return TRUE;
  CallClip clip = ClipOf(dc, d.s, PixelBounds(path, stroke ? line.deviceWidth : 0), offset);
  if (clip.empty) return TRUE;
  engine::Xform xform(d.toDevice);
  // The width of a geometric line is in logical units, so the driver needs the mapping to scale
  // it; a cosmetic line is already in pixels and gets none.
  XFORMOBJ* pxo = line.geometric ? xform.Object() : nullptr;
  // The pattern origin moves with the band, so that a pattern runs on without a seam from one band
  // to the next.
  POINTL org{d.s.brushOrg.x - offset.x, d.s.brushOrg.y - offset.y};
  const MIX mix = MixOf(d.s);
  const FLONG options = d.s.polyFillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  if (fill && stroke) {
    // The combined entry is used only when the driver could take both the line and the curves as
    // they are. Otherwise the fill and the stroke go separately, since each has its own way to
    // simplify the path.
    const bool simpleLine = !line.geometric || line.deviceWidth <= 1 || (dev.caps & GCAPS_GEOMETRICWIDE);
    const bool curvesOk = !path.HasCurves() || (dev.caps & GCAPS_BEZIERS);
    if (auto both = dev.Hook<DrvStrokeAndFillPathFn>(HOOK_STROKEANDFILLPATH, INDEX_DrvStrokeAndFillPath);
        both && simpleLine && curvesOk &&
        both(dev.so, path.Object(), clip.Object(), pxo, penBrush.Object(), &line.la, fillBrush.Object(), &org, mix, options))
      return TRUE;
    // Refused or not hooked: a fill, then a stroke.
    const BOOL filled = FillDevicePath(dev, path, clip.Object(), fillBrush.Object(), &org, mix, options);
    // The stroke stands on the left of && so that the outline is drawn even when the fill failed.
    return StrokeDevicePath(dev, path, clip.Object(), pxo, penBrush.Object(), &org, line, mix) && filled;
  }
  if (fill) return FillDevicePath(dev, path, clip.Object(), fillBrush.Object(), &org, mix, options);
  return StrokeDevicePath(dev, path, clip.Object(), pxo, penBrush.Object(), &org, line, mix);
}

// ---- banding: the page recorded ----

std::mutex& RecordLock() {
  static std::mutex m;
  return m;
}
// The recorded calls of the current page for each banding DC, in drawing order. The key and the
// calls hold the DC's bare address, so DropPageRecord has to run before the DC is destroyed.
std::map<const PrinterDc*, std::vector<std::function<void(POINTL)>>>& Records() {
  static std::map<const PrinterDc*, std::vector<std::function<void(POINTL)>>> r;
  return r;
}
void Record(const PrinterDc& dc, std::function<void(POINTL)> op) {
  std::lock_guard<std::mutex> g(RecordLock());
  Records()[&dc].push_back(std::move(op));
}

// On a banding DC nothing is drawn yet: TRUE only means that the call was recorded, and the
// results of the replays are not reported.
BOOL DrawShape(PrinterDc& dc, std::unique_ptr<Path> path, bool fill, bool stroke) {
  DrawState d = Capture(dc);
  if (dc.pdev.banding) {
    // std::function needs a copyable callable, and a lambda that holds a unique_ptr is not one, so
    // the path moves into a shared_ptr.
    std::shared_ptr<Path> kept(std::move(path));
    PrinterDc* target = &dc;
    Record(dc, [target, d, kept, fill, stroke](POINTL origin) {
      // DrawOnDevice shifts its path by the band's origin, so each replay works on a fresh copy
      // and the kept path stays in page coordinates.
      Path copy;
      copy.Append(*kept);
      DrawOnDevice(*target, d, copy, fill, stroke, origin);
    });
    return TRUE;
  }
  return DrawOnDevice(dc, d, *path, fill, stroke, POINTL{0, 0});
}

// ---- memory DCs: a path drawn into the DC's pixels ----

BOOL DrawOnCanvas(DeviceContext& dc, const Path& path, bool fill, bool stroke) {
  Canvas canvas;
  if (!MakeCanvas(dc, &canvas)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  auto trace = [&](cairo_t* cr) {
    for (const Path::Figure& f : path.Figures()) {
      if (f.points.empty()) continue;
      // Converts sixteenths of a pixel to cairo's units and adds half a pixel, because cairo's
      // whole coordinates lie on pixel edges while GDI's name pixel centres. A value of 40 gives
      // 3.0 before the canvas origin is added.
      auto X = [&](FIX v) { return v / 16.0 + 0.5 + canvas.origin.x; };
      auto Y = [&](FIX v) { return v / 16.0 + 0.5 + canvas.origin.y; };
      cairo_move_to(cr, X(f.points[0].x), Y(f.points[0].y));
      for (size_t i = 1; i < f.points.size();) {
        // The flag at i - 1 belongs to point i, as the first point of a figure has none. A curve
        // takes two control points and its end point; the bounds test keeps an incomplete one from
        // reading past the end.
        if (f.curve[i - 1] && i + 2 < f.points.size()) {
          cairo_curve_to(cr, X(f.points[i].x), Y(f.points[i].y), X(f.points[i + 1].x), Y(f.points[i + 1].y),
                         X(f.points[i + 2].x), Y(f.points[i + 2].y));
          i += 3;
        } else {
          cairo_line_to(cr, X(f.points[i].x), Y(f.points[i].y));
          ++i;
        }
      }
      if (f.closed) cairo_close_path(cr);
    }
  };
  const RECTFX b = path.Bounds();
  const Pen* pen = dc.state.pen.get();
  const int width = pen ? std::max(1, pen->width) : 1;
  // The box around the path, with room for the pen and a small margin, cut to the canvas below so
  // that the masks cover no more than can change.
  RECT area{(b.xLeft >> 4) - width - 2 + canvas.origin.x, (b.yTop >> 4) - width - 2 + canvas.origin.y,
            (b.xRight >> 4) + width + 3 + canvas.origin.x, (b.yBottom >> 4) + width + 3 + canvas.origin.y};
  const RECT cb = canvas.Bounds();
  area.left = std::max(area.left, cb.left), area.top = std::max(area.top, cb.top);
  area.right = std::min(area.right, cb.right), area.bottom = std::min(area.bottom, cb.bottom);
  if (area.left >= area.right || area.top >= area.bottom) return TRUE;
  const uint32_t rop3 = Rop2ToRop3(dc.state.rop2);
  Mask m;
  if (fill && dc.state.brush && dc.state.brush->style != BS_NULL &&
      PathMask(area, trace, dc.state.polyFillMode == WINDING, 0, &m))
    ApplyMask(canvas, m, PatternSource(dc, dc.state.brush.get(), *canvas.target), rop3);
  if (stroke && pen && pen->LineStyle() != PS_NULL && PathMask(area, trace, true, width, &m)) {
    const COLORREF color = ResolveColor(dc, pen->dcPen ? dc.state.dcPenColor : pen->color);
    ApplyMask(canvas, m, PatternSource::Solid(canvas.target->FromRgb(color)), rop3);
  }
  return TRUE;
}

// A shape built in device units: into the DC's path while one is recorded, else drawn.
BOOL Shape(DeviceContext& dc, std::unique_ptr<Path> path, bool fill, bool stroke) {
  if (dc.path && dc.path->recording) {
    dc.path->path->Append(*path);
    return TRUE;
  }
  if (dc.dcType == DeviceContext::Type::kPrinter)
    return DrawShape(static_cast<PrinterDc&>(dc), std::move(path), fill, stroke);
  return DrawOnCanvas(dc, *path, fill, stroke);
}

// The path figure that continues from the current position (lines and curves from it).
Path& Continuing(DeviceContext& dc, Path& path) {
  if (!path.Open()) {
    const POINT p = dc.state.position;
    path.MoveTo(Fix(dc, p.x, p.y));
  }
  return path;
}

// A figure of lines from the current position: into the recorded path (continuing its figure) or
// drawn as a path of its own.
BOOL LinesFromPosition(DeviceContext& dc, const std::function<void(Path&)>& add) {
  if (dc.path && dc.path->recording) {
    add(Continuing(dc, *dc.path->path));
    return TRUE;
  }
  auto path = std::make_unique<Path>();
  const POINT p = dc.state.position;
  path->MoveTo(Fix(dc, p.x, p.y));
  add(*path);
  return Shape(dc, std::move(path), false, true);
}

// The box of a shape in device units, made inclusive (GM_COMPATIBLE leaves out the right and
// bottom edges of the rectangle given).
struct Box {
  double l, t, r, b;
};
// Accepts corners in either order. A box from 10 to 20 ends at 19 in the compatible mode with a
// plain mapping, and stays at 20 in the advanced mode.
Box BoxOf(const DeviceContext& dc, int left, int top, int right, int bottom) {
  Box box{static_cast<double>(std::min(left, right)), static_cast<double>(std::min(top, bottom)),
          static_cast<double>(std::max(left, right)), static_cast<double>(std::max(top, bottom))};
  if (dc.state.graphicsMode != GM_ADVANCED && dc.PlainMapping()) box.r -= 1, box.b -= 1;
  return box;
}

constexpr double kKappa = 0.5522847498;

// A quarter-or-less elliptic arc from angle a0 to a1 (radians, counter-clockwise on the page, y down)
// as one curve around centre (cx, cy) with radii rx, ry in logical units.
void ArcCurve(const DeviceContext& dc, Path& path, double cx, double cy, double rx, double ry, double a0, double a1) {
  // The standard length of the control arms for an arc of this angle. A quarter turn gives 4/3 *
  // tan(22.5 degrees), about 0.5523 of the radius.
  const double k = 4.0 / 3.0 * std::tan((a1 - a0) / 4);
  auto pt = [&](double a) { return std::pair<double, double>{cx + rx * std::cos(a), cy - ry * std::sin(a)}; };
  const auto [x0, y0] = pt(a0);
  const auto [x3, y3] = pt(a1);
  // The control points lie along the tangents at the two ends. All four points are mapped after
  // the curve is built, which stays exact under rotation and shear because a Bezier curve follows
  // an affine mapping of its points.
  const double x1 = x0 - k * rx * std::sin(a0), y1 = y0 - k * ry * std::cos(a0);
  const double x2 = x3 + k * rx * std::sin(a1), y2 = y3 + k * ry * std::cos(a1);
  path.BezierTo(Fix(dc, x1, y1), Fix(dc, x2, y2), Fix(dc, x3, y3));
}

// An elliptic arc from a0 counter-clockwise to a1, in curves of at most a quarter turn.
void AddArc(const DeviceContext& dc, Path& path, const Box& box, double a0, double a1, bool moveFirst) {
  const double cx = (box.l + box.r) / 2, cy = (box.t + box.b) / 2, rx = (box.r - box.l) / 2, ry = (box.b - box.t) / 2;
  while (a1 <= a0) a1 += 2 * M_PI;
  const POINTFIX start = Fix(dc, cx + rx * std::cos(a0), cy - ry * std::sin(a0));
  if (moveFirst) path.MoveTo(start);
  else path.LineTo(start);
  // The small allowance keeps rounding from adding a part: exactly a quarter turn stays one curve,
  // and 270 degrees gives three.
  const int parts = std::max(1, static_cast<int>(std::ceil((a1 - a0) / (M_PI / 2) - 1e-9)));
  for (int i = 0; i < parts; ++i)
    ArcCurve(dc, path, cx, cy, rx, ry, a0 + (a1 - a0) * i / parts, a0 + (a1 - a0) * (i + 1) / parts);
}

// Divides by the radii first, so the result is the ellipse's own parameter that AddArc expects,
// not the angle seen on the page. With radii 20 and 10, the point 20 right of and 10 above the
// centre gives 45 degrees. The tiny minimum radius prevents a division by zero.
double AngleOf(const Box& box, int x, int y) {
  const double cx = (box.l + box.r) / 2, cy = (box.t + box.b) / 2;
  const double rx = std::max(1e-9, (box.r - box.l) / 2), ry = std::max(1e-9, (box.b - box.t) / 2);
  return std::atan2(-(y - cy) / ry, (x - cx) / rx);
}

DcPath& PathOf(DeviceContext& dc) {
  if (!dc.path) dc.path = std::make_shared<DcPath>();
  return *dc.path;
}

template <class F>
BOOL WithDc(HDC hdc, F body) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  return body(*dc);
}

}  // namespace

// Printer DCs take every shape as a path; other DCs do so only between BeginPath and EndPath.
bool TakesPathCalls(const DeviceContext& dc) {
  return dc.dcType == DeviceContext::Type::kPrinter || (dc.path && dc.path->recording);
}

void PathMoveTo(DeviceContext& dc, int x, int y) {
  // Outside a recorded path there is nothing to do, as lines then start from dc.state.position,
  // which this function does not set.
  if (dc.path && dc.path->recording) dc.path->path->MoveTo(Fix(dc, x, y));
}

BOOL PathLineTo(DeviceContext& dc, int x, int y) {
  const BOOL ok = LinesFromPosition(dc, [&](Path& p) { p.LineTo(Fix(dc, x, y)); });
  // Moved after the line is built, because the line's start is read from the old position.
  dc.state.position = POINT{x, y};
  return ok;
}

// Reads apt[0] without a check, so cpt must be at least 1. The current position is neither used
// nor changed.
BOOL PathPolyline(DeviceContext& dc, const POINT* apt, int cpt) {
  auto path = std::make_unique<Path>();
  path->MoveTo(Fix(dc, apt[0].x, apt[0].y));
  for (int i = 1; i < cpt; ++i) path->LineTo(Fix(dc, apt[i].x, apt[i].y));
  return Shape(dc, std::move(path), false, true);
}

// Puts all polygons into one path, so that the DC's fill mode decides where they overlap. The
// points follow each other in apt: sizes of 3 and 4 use points 0 to 2 and then 3 to 6. Each size
// must be at least 1.
BOOL PathPolyPolygon(DeviceContext& dc, const POINT* apt, const INT* asz, int csz) {
  auto path = std::make_unique<Path>();
  for (int i = 0; i < csz; ++i) {
    path->MoveTo(Fix(dc, apt[0].x, apt[0].y));
    for (int k = 1; k < asz[i]; ++k) path->LineTo(Fix(dc, apt[k].x, apt[k].y));
    path->CloseFigure();
    apt += asz[i];
  }
  return Shape(dc, std::move(path), true, true);
}

BOOL PathRectangle(DeviceContext& dc, int left, int top, int right, int bottom) {
  const Box b = BoxOf(dc, left, top, right, bottom);
  // A box of one unit stays drawable: 10 to 11 shrinks to 10 to 10 in the compatible mode, while
  // 10 to 10 shrinks to 10 to 9 and draws nothing.
  if (b.r < b.l || b.b < b.t) return TRUE;
  auto path = std::make_unique<Path>();
  path->MoveTo(Fix(dc, b.l, b.t));
  path->LineTo(Fix(dc, b.r, b.t));
  path->LineTo(Fix(dc, b.r, b.b));
  path->LineTo(Fix(dc, b.l, b.b));
  path->CloseFigure();
  return Shape(dc, std::move(path), true, true);
}

BOOL PathEllipse(DeviceContext& dc, int left, int top, int right, int bottom) {
  const Box b = BoxOf(dc, left, top, right, bottom);
  // Stricter than the rectangle's test, since an ellipse without width or height has no arc to
  // draw.
  if (b.r <= b.l || b.b <= b.t) return TRUE;
  auto path = std::make_unique<Path>();
  AddArc(dc, *path, b, 0, 2 * M_PI, true);
  path->CloseFigure();
  path->MarkEllipse();
  return Shape(dc, std::move(path), true, true);
}

BOOL PathRoundRect(DeviceContext& dc, int left, int top, int right, int bottom, int width, int height) {
  const Box b = BoxOf(dc, left, top, right, bottom);
  if (b.r <= b.l || b.b <= b.t) return TRUE;
  const double rx = std::min(std::abs(width) / 2.0, (b.r - b.l) / 2), ry = std::min(std::abs(height) / 2.0, (b.b - b.t) / 2);
  // Square corners need no arcs. The original coordinates are passed on, because PathRectangle
  // shrinks the box itself and would otherwise do it twice.
  if (rx <= 0 || ry <= 0) return PathRectangle(dc, left, top, right, bottom);
  auto path = std::make_unique<Path>();
  auto corner = [&](double cx, double cy, double a0) {
    const Box c{cx - rx, cy - ry, cx + rx, cy + ry};
    AddArc(dc, *path, c, a0, a0 + M_PI / 2, false);
  };
  // Runs counter-clockwise from the right end of the top edge. Each corner begins with a line to
  // its arc's start, and those lines form the straight edges; the last arc ends where the figure
  // began.
  path->MoveTo(Fix(dc, b.r - rx, b.t));
  corner(b.l + rx, b.t + ry, M_PI / 2);
  corner(b.l + rx, b.b - ry, M_PI);
  corner(b.r - rx, b.b - ry, 3 * M_PI / 2);
  corner(b.r - rx, b.t + ry, 0);
  path->CloseFigure();
  return Shape(dc, std::move(path), true, true);
}

// Fills the rectangles with the given brush in plain copy mode, whatever ROP2 the DC has. A
// missing surface or brush counts as success with nothing painted.
BOOL PrinterPaintRects(DeviceContext& any, const std::vector<RECT>& rects, const std::shared_ptr<Brush>& brush) {
  auto& dc = static_cast<PrinterDc&>(any);
  if (rects.empty() || !dc.pdev.surface) return TRUE;
  DrawState d = Capture(dc);
  std::vector<RECT> device;
  for (const RECT& r : rects) device.push_back(dc.ToDevice(r));
  auto paint = [&dc, d, device, brush](POINTL offset) -> BOOL {
    Device dev(dc);
    CallBrush b;
    if (!MakeBrush(dc, d.s, brush.get(), &b)) return TRUE;
    // The region cut by the DC's clip region.
    std::vector<RECT> area = device;
    // Both lists are in page pixels here, so they are combined before the band's offset is taken
    // off.
    if (d.s.hasClip) area = CombineRects(area, d.s.clip, RGN_AND);
    std::vector<RECTL> rl;
    const SIZEL size = dc.pdev.surface->sizlBitmap;
    for (const RECT& r : area) {
      RECTL m{std::max<LONG>(r.left - offset.x, 0), std::max<LONG>(r.top - offset.y, 0), std::min<LONG>(r.right - offset.x, size.cx),
              std::min<LONG>(r.bottom - offset.y, size.cy)};
      if (m.left < m.right && m.top < m.bottom) rl.push_back(m);
    }
    if (rl.empty()) return TRUE;
    engine::Clip clip(rl.data(), rl.size());
    POINTL org{d.s.brushOrg.x - offset.x, d.s.brushOrg.y - offset.y};
    const MIX mix = R2_COPYPEN | (R2_COPYPEN << 8);
    if (auto paintFn = dev.Hook<DrvPaintFn>(HOOK_PAINT, INDEX_DrvPaint);
        paintFn && paintFn(dev.so, clip.Object(), b.Object(), &org, mix))
      return TRUE;
    return EngPaint(dev.so, clip.Object(), b.Object(), &org, mix);
  };
  if (dc.pdev.banding) {
    Record(dc, [paint](POINTL origin) { paint(origin); });
    return TRUE;
  }
  return paint(POINTL{0, 0});
}

// Sends a blit to the narrowest driver entry that fits it, with the engine's counterpart as the
// fall-back. A null src means a blit of pattern and destination alone. When banding, the record
// shares src rather than copying it, so its pixels must stay unchanged until the page's last
// replay.
bool PrinterBlit(DeviceContext& any, LONG x, LONG y, LONG w, LONG h, const std::shared_ptr<Bitmap>& src, LONG sx,
                 LONG sy, LONG sw, LONG sh, DWORD rop) {
  auto& dc = static_cast<PrinterDc&>(any);
  if (!dc.pdev.surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // The destination in device pixels (mirrored when the mapping turns it).
  const POINT a = dc.ToDevice(x, y), b = dc.ToDevice(x + w, y + h);
  const RECTL dst{a.x, a.y, b.x, b.y};
  const DrawState d = Capture(dc);
  auto blit = [&dc, d, dst, src, sx, sy, sw, sh, rop](POINTL offset) -> bool {
    Device dev(dc);
    RECTL target{dst.left - offset.x, dst.top - offset.y, dst.right - offset.x, dst.bottom - offset.y};
    // Clipping needs ordered edges, whereas target keeps its direction because that tells the
    // driver to mirror the image.
    const RECTL ordered{std::min(target.left, target.right), std::min(target.top, target.bottom),
                        std::max(target.left, target.right), std::max(target.top, target.bottom)};
    if (ordered.left == ordered.right || ordered.top == ordered.bottom) return true;
    CallClip clip = ClipOf(dc, d.s, ordered, POINTL{offset.x, offset.y});
    if (clip.empty) return true;
    // The operation's table is in the third byte of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
    // Repeating it for foreground and background makes the ROP4 0xCCCC.
    const ULONG rop3 = (rop >> 16) & 0xFF;
    const ROP4 rop4 = rop3 | (rop3 << 8);
    CallBrush brush;
    // The pattern is the top bit of the table's index, so it matters only when the two halves
    // differ: 0xCC has equal halves and needs no brush, while 0xF0 (PATCOPY) does.
    const bool usesPattern = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
    if (usesPattern && !MakeBrush(dc, d.s, d.s.brush.get(), &brush)) {
      // No brush: the pattern is empty, as GDI treats a null brush in a pattern blit.
      if (rop3 == 0xF0) return true;
    }
    POINTL org{d.s.brushOrg.x - offset.x, d.s.brushOrg.y - offset.y};
    if (!src) {
      if (auto bitblt = dev.Hook<DrvBitBltFn>(HOOK_BITBLT, INDEX_DrvBitBlt);
          bitblt && bitblt(dev.so, nullptr, nullptr, clip.Object(), nullptr, &target, nullptr, nullptr, brush.Object(), &org, rop4))
        return true;
      return EngBitBlt(dev.so, nullptr, nullptr, clip.Object(), nullptr, &target, nullptr, nullptr, brush.Object(), &org, rop4) != FALSE;
    }
    EngineBitmap source(*src);
    if (!source.object) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    engine::PaletteInfo from = PaletteOfBitmap(*src);
    if (src->bpp == 1 && !src->dibSection)
      from.colors = {Rgb(ResolveColor(dc, d.s.textColor)), Rgb(ResolveColor(dc, d.s.bkColor))};
    engine::Xlate xlate(from, DevicePalette(dc));
    RECTL source_{sx, sy, sx + sw, sy + sh};
    // The differences keep their sign, so a mirrored target, say -100 wide for a source of 100,
    // does not match and takes the stretching path.
    const bool sameSize = target.right - target.left == sw && target.bottom - target.top == sh;
    if (sameSize) {
      POINTL at{sx, sy};
      // A plain copy is first offered to DrvCopyBits, the simplest entry; if that refuses or is
      // not hooked, DrvBitBlt is next.
      if (rop4 == 0xCCCC)
        if (auto copy = dev.Hook<DrvCopyBitsFn>(HOOK_COPYBITS, INDEX_DrvCopyBits);
            copy && copy(dev.so, source.object, clip.Object(), xlate.Object(), &target, &at))
          return true;
      if (auto bitblt = dev.Hook<DrvBitBltFn>(HOOK_BITBLT, INDEX_DrvBitBlt);
          bitblt && bitblt(dev.so, source.object, nullptr, clip.Object(), xlate.Object(), &target, &at, nullptr,
                           brush.Object(), &org, rop4))
        return true;
      return EngBitBlt(dev.so, source.object, nullptr, clip.Object(), xlate.Object(), &target, &at, nullptr,
                       brush.Object(), &org, rop4) != FALSE;
    }
    POINTL htOrigin{0, 0};
    const ULONG mode = static_cast<ULONG>(d.s.stretchMode);
    // The plain stretch entry takes no raster operation, so other operations go to the ROP variant
    // below.
    if (rop4 == 0xCCCC) {
      if (auto stretch = dev.Hook<DrvStretchBltFn>(HOOK_STRETCHBLT, INDEX_DrvStretchBlt);
          stretch && stretch(dev.so, source.object, nullptr, clip.Object(), xlate.Object(), nullptr, &htOrigin, &target,
                             &source_, nullptr, mode))
        return true;
      return EngStretchBlt(dev.so, source.object, nullptr, clip.Object(), xlate.Object(), nullptr, &htOrigin, &target,
                           &source_, nullptr, mode) != FALSE;
    }
    if (auto stretch = dev.Hook<DrvStretchBltROPFn>(HOOK_STRETCHBLTROP, INDEX_DrvStretchBltROP);
        stretch && stretch(dev.so, source.object, nullptr, clip.Object(), xlate.Object(), nullptr, &htOrigin, &target,
                           &source_, nullptr, mode, brush.Object(), rop4))
      return true;
    return EngStretchBltROP(dev.so, source.object, nullptr, clip.Object(), xlate.Object(), nullptr, &htOrigin, &target,
                            &source_, nullptr, mode, brush.Object(), rop4) != FALSE;
  };
  if (dc.pdev.banding) {
    Record(dc, [blit](POINTL origin) { blit(origin); });
    return true;
  }
  return blit(POINTL{0, 0});
}

// Draws the recorded page once more with the band's origin subtracted. The record is kept, so the
// same page can be replayed for each further band until DropPageRecord.
void ReplayBand(PrinterDc& dc, POINTL origin) {
  std::vector<std::function<void(POINTL)>> ops;
  {
    std::lock_guard<std::mutex> g(RecordLock());
    auto found = Records().find(&dc);
    if (found == Records().end()) return;
    // The calls are copied and run without the lock, so that drawing does not block other DCs and
    // may itself use the records.
    ops = found->second;
  }
  for (auto& op : ops) op(origin);
}

void DropPageRecord(PrinterDc& dc) {
  std::lock_guard<std::mutex> g(RecordLock());
  Records().erase(&dc);
}

// Prepares clip and brushes for a text call and hands them to draw, now or at each band's replay.
// The draw callable also gets the offset, as its own positions are not moved here, and it is kept
// in the record, so what it refers to must last until then.
BOOL PrinterTextCall(PrinterDc& dc, RECTL bounds, bool opaque, TextCall draw) {
  if (!dc.pdev.surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const DrawState d = Capture(dc);
  PrinterDc* target = &dc;
  auto call = [target, d, bounds, opaque, draw](POINTL offset) -> BOOL {
    PrinterDc& pdc = *target;
    CallBrush fore, back;
    if (!MakeSolid(pdc, ResolveColor(pdc, d.s.textColor), &fore)) return FALSE;
    if (opaque && !MakeSolid(pdc, ResolveColor(pdc, d.s.bkColor), &back)) return FALSE;
    const RECTL moved{bounds.left - offset.x, bounds.top - offset.y, bounds.right - offset.x, bounds.bottom - offset.y};
    CallClip clip = ClipOf(pdc, d.s, moved, offset);
    if (clip.empty) return TRUE;
    POINTL org{d.s.brushOrg.x - offset.x, d.s.brushOrg.y - offset.y};
    // These pointers refer to locals of this call, so draw must not keep them after it returns.
    TextCallObjects objects{pdc.pdev.surface, clip.Object(), fore.Object(), opaque ? back.Object() : nullptr, &org,
                            static_cast<MIX>(R2_COPYPEN | (R2_COPYPEN << 8))};
    return draw(objects, offset);
  };
  if (dc.pdev.banding) {
    Record(dc, [call](POINTL origin) { call(origin); });
    return TRUE;
  }
  return call(POINTL{0, 0});
}

}  // namespace platform::gdi

using namespace platform::gdi;
using platform::engine::Path;

extern "C" int WINAPI GetGraphicsMode(HDC hdc) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return 0;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  return dc->state.graphicsMode;
}

// The world transform works only in GM_ADVANCED, as on Windows.
extern "C" BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf) {
  if (!lpxf) return FALSE;
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    // A matrix with a zero determinant flattens the page to a line or a point and cannot be
    // inverted, so it is refused and the old transform stays.
    if (dc.state.graphicsMode != GM_ADVANCED || lpxf->eM11 * lpxf->eM22 - lpxf->eM12 * lpxf->eM21 == 0) return FALSE;
    dc.state.world = *lpxf;
    return TRUE;
  });
}

extern "C" BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf) {
  if (!lpxf) return FALSE;
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    *lpxf = dc.state.world;
    return TRUE;
  });
}

extern "C" BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode) {
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    if (dc.state.graphicsMode != GM_ADVANCED) return FALSE;
    // Checked before the pointer, since resetting to identity needs no matrix.
    if (mode == MWT_IDENTITY) {
      dc.state.world = XFORM{1, 0, 0, 1, 0, 0};
      return TRUE;
    }
    if (!lpxf || (mode != MWT_LEFTMULTIPLY && mode != MWT_RIGHTMULTIPLY)) return FALSE;
    // In the product a is applied first and b second. With a world shift of 10 and a given scale
    // of 2, a left multiply takes x = 3 to 6 and then 16; a right multiply takes it to 13 and then
    // 26.
    const XFORM& a = mode == MWT_LEFTMULTIPLY ? *lpxf : dc.state.world;
    const XFORM& b = mode == MWT_LEFTMULTIPLY ? dc.state.world : *lpxf;
    // Built in a separate variable because a or b refers to the world transform itself, which must
    // not change halfway through.
    const XFORM r{a.eM11 * b.eM11 + a.eM12 * b.eM21, a.eM11 * b.eM12 + a.eM12 * b.eM22,
                  a.eM21 * b.eM11 + a.eM22 * b.eM21, a.eM21 * b.eM12 + a.eM22 * b.eM22,
                  a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
    if (r.eM11 * r.eM22 - r.eM12 * r.eM21 == 0) return FALSE;
    dc.state.world = r;
    return TRUE;
  });
}

extern "C" BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
  if (xd == 0 || yd == 0) return FALSE;
  SIZE old{};
  if (!GetViewportExtEx(hdc, &old)) return FALSE;
  if (lpsz) *lpsz = old;
  // Multiplying before dividing keeps the fraction: 100 * 3 / 2 is 150, whereas 3 / 2 alone would
  // be cut to 1.
  return SetViewportExtEx(hdc, old.cx * xn / xd, old.cy * yn / yd, nullptr);
}

extern "C" BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
  if (!apt || cpt == 0) return FALSE;
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    const BOOL ok = LinesFromPosition(dc, [&](Path& p) {
      for (DWORD i = 0; i < cpt; ++i) p.LineTo(Fix(dc, apt[i].x, apt[i].y));
    });
    dc.state.position = apt[cpt - 1];
    return ok;
  });
}

// One start point, then three points a curve.
extern "C" BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
  // Valid counts are 4, 7, 10 and so on. The current position is left alone, unlike in
  // PolyBezierTo.
  if (!apt || cpt < 4 || (cpt - 1) % 3 != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    auto path = std::make_unique<Path>();
    path->MoveTo(Fix(dc, apt[0].x, apt[0].y));
    for (DWORD i = 1; i + 2 < cpt; i += 3)
      path->BezierTo(Fix(dc, apt[i].x, apt[i].y), Fix(dc, apt[i + 1].x, apt[i + 1].y), Fix(dc, apt[i + 2].x, apt[i + 2].y));
    return Shape(dc, std::move(path), false, true);
  });
}

extern "C" BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
  // The current position is the first start point, so the count is a plain multiple of three.
  if (!apt || cpt < 3 || cpt % 3 != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    const BOOL ok = LinesFromPosition(dc, [&](Path& p) {
      for (DWORD i = 0; i + 2 < cpt; i += 3)
        p.BezierTo(Fix(dc, apt[i].x, apt[i].y), Fix(dc, apt[i + 1].x, apt[i + 1].y), Fix(dc, apt[i + 2].x, apt[i + 2].y));
    });
    dc.state.position = apt[cpt - 1];
    return ok;
  });
}

namespace {
enum class ArcKind { kArc, kPie, kChord };
// The first two points give the ellipse's box, the other two the directions from its centre where
// the arc begins and ends; they need not lie on the ellipse.
BOOL ArcShape(HDC hdc, ArcKind kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    Box b{static_cast<double>(std::min(x1, x2)), static_cast<double>(std::min(y1, y2)),
          static_cast<double>(std::max(x1, x2)), static_cast<double>(std::max(y1, y2))};
    if (dc.state.graphicsMode != GM_ADVANCED && dc.PlainMapping()) b.r -= 1, b.b -= 1;
    if (b.r <= b.l || b.b <= b.t) return TRUE;
    const double a0 = AngleOf(b, x3, y3), a1 = AngleOf(b, x4, y4);
    auto path = std::make_unique<Path>();
    if (kind == ArcKind::kPie) {
      // Starting at the centre makes AddArc draw the first radius as a line, and closing the
      // figure draws the second. A chord closes straight from the arc's end to its start.
      path->MoveTo(Fix(dc, (b.l + b.r) / 2, (b.t + b.b) / 2));
      AddArc(dc, *path, b, a0, a1, false);
    } else {
      AddArc(dc, *path, b, a0, a1, true);
    }
    if (kind != ArcKind::kArc) path->CloseFigure();
    return Shape(dc, std::move(path), kind != ArcKind::kArc, true);
  });
}
}  // namespace

extern "C" BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ArcShape(hdc, ArcKind::kArc, x1, y1, x2, y2, x3, y3, x4, y4);
}
extern "C" BOOL WINAPI Pie(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ArcShape(hdc, ArcKind::kPie, x1, y1, x2, y2, x3, y3, x4, y4);
}
extern "C" BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ArcShape(hdc, ArcKind::kChord, x1, y1, x2, y2, x3, y3, x4, y4);
}

// ---- the DC path ----

extern "C" BOOL WINAPI BeginPath(HDC hdc) {
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    DcPath& p = PathOf(dc);
    // Throws away any earlier path, whether it was finished or still being recorded.
    p.path = std::make_unique<Path>();
    p.recording = true;
    return TRUE;
  });
}

extern "C" BOOL WINAPI EndPath(HDC hdc) {
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    if (!dc.path || !dc.path->recording) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The path stays on the DC for the call that strokes or fills it.
    dc.path->recording = false;
    return TRUE;
  });
}

extern "C" BOOL WINAPI AbortPath(HDC hdc) {
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    // Succeeds even when there is no path, and also ends a recording that is still running.
    dc.path.reset();
    return TRUE;
  });
}

extern "C" BOOL WINAPI CloseFigure(HDC hdc) {
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    if (!dc.path || !dc.path->recording) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    dc.path->path->CloseFigure();
    return TRUE;
  });
}

namespace {
// Draws the path EndPath closed and discards it (StrokePath, FillPath, StrokeAndFillPath). A
// fill closes every open figure.
BOOL UsePath(HDC hdc, bool fill, bool stroke) {
  return WithDc(hdc, [&](DeviceContext& dc) -> BOOL {
    if (!dc.path || dc.path->recording) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The path leaves the DC before anything is drawn, so it is used up even if the drawing fails.
    std::unique_ptr<Path> path = std::move(dc.path->path);
    dc.path.reset();
    if (!path) return FALSE;
    if (fill) {
      // Rebuilds the path with each non-empty figure closed and its curves kept. With
      // StrokeAndFillPath the added closing edges are therefore stroked too, while StrokePath
      // leaves open figures open.
      auto closed = std::make_unique<Path>();
      for (const Path::Figure& f : path->Figures()) {
        if (f.points.empty()) continue;
        closed->MoveTo(f.points[0]);
        for (size_t i = 1; i < f.points.size();) {
          if (f.curve[i - 1] && i + 2 < f.points.size()) {
            closed->BezierTo(f.points[i], f.points[i + 1], f.points[i + 2]);
            i += 3;
          } else {
            closed->LineTo(f.points[i++]);
          }
        }
        closed->CloseFigure();
      }
      path = std::move(closed);
    }
    if (dc.dcType == DeviceContext::Type::kPrinter)
      return DrawShape(static_cast<PrinterDc&>(dc), std::move(path), fill, stroke);
    return DrawOnCanvas(dc, *path, fill, stroke);
  });
}
}  // namespace

extern "C" BOOL WINAPI StrokePath(HDC hdc) { return UsePath(hdc, false, true); }
extern "C" BOOL WINAPI FillPath(HDC hdc) { return UsePath(hdc, true, false); }
extern "C" BOOL WINAPI StrokeAndFillPath(HDC hdc) { return UsePath(hdc, true, true); }
