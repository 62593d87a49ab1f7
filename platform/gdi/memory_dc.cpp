// Device contexts of every kind: the handle of a DC, memory DCs, SaveDC/RestoreDC and the state
// calls (colours, modes, origins) that work on any DC (dc.h).
#include <algorithm>
#include <cmath>
#include <utility>

#include "gdi/dc.h"
#include "gdi/raster.h"

namespace platform::gdi {

// Creates, saves, restores and deletes device contexts and answers the calls that read or change
// their state. A handle is turned into a shared reference by ReferenceAnyDc, and the state calls
// then go through WithDc, which runs their work under the DC's own lock. SaveDC pushes a copy of
// the whole state and RestoreDC brings one back, keeping each bitmap's note of the DC that holds
// it in step. The mapping calls store origins and extents, which LPtoDP and DPtoLP then use to
// convert points.
DeviceContext::~DeviceContext() = default;

std::shared_ptr<DeviceContext> ReferenceAnyDc(HDC hdc) {
  return ReferenceHandleAs<DeviceContext>(reinterpret_cast<HANDLE>(hdc), kDeviceContextKind);
}

// The DC should be fully set up before it comes here, since its handle works as soon as it is
// allocated. On failure hdc stays unset and the caller gets null.
HDC PublishDc(const std::shared_ptr<DeviceContext>& dc) {
  HANDLE h = AllocateHandle(dc);
  if (!h) return nullptr;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  dc->hdc = reinterpret_cast<HDC>(h);
  return dc->hdc;
}

// Printer DCs are refused. The state is emptied here and not left to the destructor, because
// another thread may still hold a reference; pens, fonts and bitmaps are let go at once either
// way.
BOOL DeleteDrawingDc(HDC hdc) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc || dc->dcType == DeviceContext::Type::kPrinter) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    // The bitmap leaves the DC, so that it can be selected elsewhere or deleted.
    if (dc->state.bitmap) dc->state.bitmap->selectedIn.reset();
    // This must come after the bitmap's selectedIn is cleared, as it drops the DC's only direct
    // pointer to that bitmap. The saved levels go too, and with them the references they hold.
    dc->state = DcState{};
    dc->saved.clear();
    dc->surface.reset();
  }
  return platform::CloseHandleOfKind(reinterpret_cast<HANDLE>(hdc), kDeviceContextKind);
}

// Sizes in millimetres follow from pixels at 96 dpi: w * 25.4 / 96, written in integers as w * 254
// / 960. A width of 1024 gives 270 and a height of 768 gives 203, both rounded down.
int DrawingDcCaps(DeviceContext& dc, int index) {
  // A 96-dpi true-colour display of the size of the DC's pixels.
  LONG w = 1024, h = 768;
  // Only a surface DC reports its real size; a memory DC answers 1024 x 768 whatever bitmap it
  // holds.
  if (dc.dcType == DeviceContext::Type::kSurface && dc.surface) w = dc.surface->width, h = dc.surface->height;
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return w;
    case VERTRES: return h;
    case HORZSIZE: return static_cast<int>(w * 254 / 960);
    case VERTSIZE: return static_cast<int>(h * 254 / 960);
    // A memory DC takes its depth from the selected bitmap, so a new one reports 1 until a deeper
    // bitmap is selected.
    case BITSPIXEL: return dc.dcType == DeviceContext::Type::kMemory && dc.state.bitmap ? dc.state.bitmap->bpp : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of the two aspects above: the square root of 36² + 36² is about 51.
    case ASPECTXY: return 51;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case CLIPCAPS: return CP_RECTANGLE;
    case SIZEPALETTE: return 0;
    case COLORRES: return 24;
    case CURVECAPS: return 0x1FF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return TC_OP_CHARACTER | TC_CR_ANY | TC_SA_CONTIN | TC_UA_ABLE | TC_SO_ABLE;
    case DESKTOPHORZRES: return w;
    case DESKTOPVERTRES: return h;
    default: return 0;
  }
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

// Runs `body` on the DC's state under its lock; `failure` for an unknown DC.
template <class R, class F>
R WithDc(HDC hdc, R failure, F body) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return failure;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  return body(*dc, dc->state);
}

}  // namespace

// A null hdc asks for a DC like the screen, at 32 bits. The model DC is only read for its depth,
// and its lock is released before the new DC is built.
extern "C" HDC WINAPI CreateCompatibleDC(HDC hdc) {
  int bits = 32;
  if (hdc) {
    auto like = ReferenceAnyDc(hdc);
    if (!like) return nullptr;
    std::lock_guard<std::recursive_mutex> g(like->lock);
    // The model's bitmap sets the depth, so an 8-bit bitmap gives 8; max keeps a depth of 0 from
    // getting through.
    if (like->dcType == DeviceContext::Type::kMemory && like->state.bitmap) bits = std::max(like->state.bitmap->bpp, 1);
    if (like->dcType == DeviceContext::Type::kPrinter) bits = 24;
  }
  auto dc = std::make_shared<DeviceContext>(DeviceContext::Type::kMemory);
  SelectDefaults(&dc->state);
  dc->state.bitmap = DefaultMemoryBitmap();
  // One bit usually means that the model still holds the default 1 x 1 bitmap, so it counts as 32
  // and not as a wish for monochrome.
  dc->compatibleBits = bits == 1 ? 32 : bits;
  HDC out = PublishDc(dc);
  if (!out) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return out;
}

// Returns the new depth, which is also the level's number for RestoreDC: the first save gives 1,
// so 0 is free to mean failure. The copy shares the selected objects, which therefore live on
// while the level exists.
extern "C" int WINAPI SaveDC(HDC hdc) {
  return WithDc(hdc, 0, [](DeviceContext& dc, DcState& s) {
    dc.saved.push_back(s);
    return static_cast<int>(dc.saved.size());
  });
}

// nSavedDC > 0 restores that level (and drops the later ones); a negative value counts back from
// the newest. A bitmap selected since is given up for the one selected then.
extern "C" BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  return WithDc(hdc, FALSE, [&](DeviceContext& dc, DcState& s) -> BOOL {
    const int depth = static_cast<int>(dc.saved.size());
    // With three levels saved, -1 gives 3 and -3 gives 1. Zero and -4 fall outside 1 to depth and
    // are refused with nothing changed.
    const int level = nSavedDC < 0 ? depth + nSavedDC + 1 : nSavedDC;
    if (level < 1 || level > depth) return FALSE;
    DcState restored = dc.saved[static_cast<size_t>(level - 1)];
    if (restored.bitmap != s.bitmap) {
      // A saved level does not keep its bitmap reserved, so another DC may have selected it since.
      // The restore is then refused before any state is touched, which keeps one DC per bitmap.
      // Stock bitmaps are shared and need no such check.
      if (restored.bitmap && !restored.bitmap->stock) {
        auto holder = restored.bitmap->selectedIn.lock();
        if (holder && holder.get() != &dc) return FALSE;
      }
      if (s.bitmap) s.bitmap->selectedIn.reset();
      // selectedIn needs shared ownership to point at, and only a plain reference to the DC is at
      // hand, so the DC is looked up again by its handle.
      if (restored.bitmap && !restored.bitmap->stock && dc.hdc)
        restored.bitmap->selectedIn = ReferenceAnyDc(dc.hdc);
    }
    s = std::move(restored);
    // The restored level is used up as well: restoring level 2 of 3 leaves one level.
    dc.saved.resize(static_cast<size_t>(level - 1));
    return TRUE;
  });
}

// The handle returned is the one the object was published or adopted under; no ownership passes to
// the caller. Pens of both kinds answer to OBJ_PEN, since they share one field.
extern "C" HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  return WithDc(hdc, static_cast<HGDIOBJ>(nullptr), [&](DeviceContext&, DcState& s) -> HGDIOBJ {
    switch (type) {
      case OBJ_PEN: return s.pen ? s.pen->handle : nullptr;
      case OBJ_BRUSH: return s.brush ? s.brush->handle : nullptr;
      case OBJ_FONT: return s.font ? s.font->handle : nullptr;
      case OBJ_PAL: return s.palette ? s.palette->handle : nullptr;
      case OBJ_BITMAP: return s.bitmap ? s.bitmap->handle : nullptr;
      default: return nullptr;
    }
  });
}

// Defines a call that stores the value unchecked and returns the one before it. `failure` is the
// answer for an unknown DC, and is chosen apart from ordinary values: black is colour 0, so the
// colours use CLR_INVALID.
#define STATE_SETTER(Name, Type, field, failure)                                             \
  extern "C" Type WINAPI Name(HDC hdc, Type value) {                                         \
    return WithDc(hdc, static_cast<Type>(failure), [&](DeviceContext&, DcState& s) {         \
      Type old = static_cast<Type>(s.field);                                                 \
      s.field = value;                                                                       \
      return old;                                                                            \
    });                                                                                      \
  }
#define STATE_GETTER(Name, Type, field, failure)                                             \
  extern "C" Type WINAPI Name(HDC hdc) {                                                     \
    return WithDc(hdc, static_cast<Type>(failure), [](DeviceContext&, DcState& s) { return static_cast<Type>(s.field); }); \
  }

STATE_SETTER(SetTextColor, COLORREF, textColor, CLR_INVALID)
STATE_GETTER(GetTextColor, COLORREF, textColor, CLR_INVALID)
STATE_SETTER(SetBkColor, COLORREF, bkColor, CLR_INVALID)
STATE_GETTER(GetBkColor, COLORREF, bkColor, CLR_INVALID)
STATE_SETTER(SetDCBrushColor, COLORREF, dcBrushColor, CLR_INVALID)
STATE_SETTER(SetDCPenColor, COLORREF, dcPenColor, CLR_INVALID)
STATE_GETTER(GetBkMode, int, bkMode, 0)
STATE_GETTER(GetROP2, int, rop2, 0)
STATE_GETTER(GetStretchBltMode, int, stretchMode, 0)
STATE_GETTER(GetTextAlign, UINT, textAlign, GDI_ERROR)
STATE_SETTER(SetTextAlign, UINT, textAlign, GDI_ERROR)
STATE_GETTER(GetMapMode, int, mapMode, 0)

// The modes below refuse values outside their range, keeping the old one.
extern "C" int WINAPI SetBkMode(HDC hdc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return WithDc(hdc, 0, [&](DeviceContext&, DcState& s) { return std::exchange(s.bkMode, mode); });
}
extern "C" int WINAPI SetROP2(HDC hdc, int rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  return WithDc(hdc, 0, [&](DeviceContext&, DcState& s) { return std::exchange(s.rop2, rop2); });
}
extern "C" int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return WithDc(hdc, 0, [&](DeviceContext&, DcState& s) { return std::exchange(s.polyFillMode, mode); });
}
extern "C" int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return WithDc(hdc, 0, [&](DeviceContext&, DcState& s) { return std::exchange(s.stretchMode, mode); });
}
// The metric and English modes fix both extents from the device's resolution (y grows upwards);
// MM_ISOTROPIC and MM_ANISOTROPIC keep the extents in force until the application sets them.
extern "C" int WINAPI SetMapMode(HDC hdc, int iMode) {
  if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC) return 0;
  // The resolution is asked for before WithDc takes the lock, and through the public call, so that
  // a DC of another kind can answer with its own.
  const int dpiX = GetDeviceCaps(hdc, LOGPIXELSX), dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
  return WithDc(hdc, 0, [&](DeviceContext&, DcState& s) {
    static const struct {
      int mode;
      LONG units;  // logical units per inch
    } kMetric[] = {{MM_LOMETRIC, 254}, {MM_HIMETRIC, 2540}, {MM_LOENGLISH, 100}, {MM_HIENGLISH, 1000}, {MM_TWIPS, 1440}};
    for (const auto& m : kMetric)
      if (m.mode == iMode) {
        // One inch of logical units is set against one inch of pixels. In MM_TWIPS at 96 dpi, 1440
        // units span 96 pixels, so 15 units make one pixel; the negative height turns the y axis
        // upwards.
        s.windowExt = SIZE{m.units, m.units};
        s.viewportExt = SIZE{dpiX > 0 ? dpiX : 96, -(dpiY > 0 ? dpiY : 96)};
      }
    // One unit per pixel, y downwards. This undoes whatever extents an earlier mode left; the
    // origins are not touched.
    if (iMode == MM_TEXT) s.windowExt = s.viewportExt = SIZE{1, 1};
    return std::exchange(s.mapMode, iMode);
  });
}
extern "C" int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
  if (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED) return 0;
  return WithDc(hdc, 0, [&](DeviceContext&, DcState& s) { return std::exchange(s.graphicsMode, iMode); });
}
extern "C" int WINAPI SetTextCharacterExtra(HDC hdc, int extra) {
  // Zero and negative spacings are ordinary values, so failure is the smallest int instead.
  return WithDc(hdc, static_cast<int>(0x80000000), [&](DeviceContext&, DcState& s) { return std::exchange(s.charExtra, extra); });
}

namespace {
// Shared by the calls that move an origin; `field` picks which one. The old point is handed out
// before the change, so a caller can put it back later, and `offset` adds to the old point where
// the plain form replaces it.
BOOL SetPoint(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT old, bool offset) {
  return WithDc(hdc, FALSE, [&](DeviceContext&, DcState& s) {
    POINT& p = s.*field;
    if (old) *old = p;
    p = offset ? POINT{p.x + x, p.y + y} : POINT{x, y};
    return TRUE;
  });
}
BOOL GetPoint(HDC hdc, POINT DcState::*field, LPPOINT out) {
  if (!out) return FALSE;
  return WithDc(hdc, FALSE, [&](DeviceContext&, DcState& s) {
    *out = s.*field;
    return TRUE;
  });
}
// `old` is filled in even when the mode ignores the new extent or a zero is refused. Zero is
// refused because the window extent is a divisor below.
BOOL SetExtent(HDC hdc, SIZE DcState::*field, int x, int y, LPSIZE old) {
  return WithDc(hdc, FALSE, [&](DeviceContext&, DcState& s) -> BOOL {
    if (old) *old = s.*field;
    // Only MM_ISOTROPIC and MM_ANISOTROPIC take extents; the others ignore them, as Windows does.
    if (s.mapMode != MM_ISOTROPIC && s.mapMode != MM_ANISOTROPIC) return TRUE;
    if (x == 0 || y == 0) return FALSE;
    s.*field = SIZE{x, y};
    // Setting either extent adjusts the viewport. With a window of 100 x 100 and a viewport of 200
    // x 400 the scales are 2 and 4; the smaller wins and the viewport becomes 200 x 200. Each axis
    // keeps its own sign, so a flipped y axis stays flipped.
    if (s.mapMode == MM_ISOTROPIC) {
      // One scale in both directions: the viewport extent that would stretch more is reduced.
      const double sx = static_cast<double>(s.viewportExt.cx) / s.windowExt.cx;
      const double sy = static_cast<double>(s.viewportExt.cy) / s.windowExt.cy;
      const double scale = std::min(std::abs(sx), std::abs(sy));
      s.viewportExt.cx = static_cast<LONG>(std::lround((sx < 0 ? -scale : scale) * s.windowExt.cx));
      s.viewportExt.cy = static_cast<LONG>(std::lround((sy < 0 ? -scale : scale) * s.windowExt.cy));
    }
    return TRUE;
  });
}
}  // namespace

extern "C" BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetPoint(hdc, &DcState::viewportOrg, x, y, lppt, false); }
extern "C" BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetPoint(hdc, &DcState::viewportOrg, x, y, lppt, true); }
extern "C" BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) { return GetPoint(hdc, &DcState::viewportOrg, lppoint); }
extern "C" BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetPoint(hdc, &DcState::windowOrg, x, y, lppt, false); }
extern "C" BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) { return GetPoint(hdc, &DcState::windowOrg, lppoint); }
extern "C" BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetPoint(hdc, &DcState::brushOrg, x, y, lppt, false); }
extern "C" BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) { return GetPoint(hdc, &DcState::position, lppt); }
extern "C" BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) { return SetExtent(hdc, &DcState::viewportExt, x, y, lpsz); }
extern "C" BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) { return SetExtent(hdc, &DcState::windowExt, x, y, lpsz); }
extern "C" BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize) {
  if (!lpsize) return FALSE;
  return WithDc(hdc, FALSE, [&](DeviceContext&, DcState& s) { *lpsize = s.viewportExt; return TRUE; });
}
extern "C" BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize) {
  if (!lpsize) return FALSE;
  return WithDc(hdc, FALSE, [&](DeviceContext&, DcState& s) { *lpsize = s.windowExt; return TRUE; });
}

// Converts in place, so the caller's logical points are overwritten. A count of zero or less
// converts nothing and succeeds, even with a null array.
extern "C" BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  if (!lppt && c > 0) return FALSE;
  return WithDc(hdc, FALSE, [&](DeviceContext& dc, DcState&) {
    for (int i = 0; i < c; ++i) lppt[i] = dc.ToDevice(lppt[i].x, lppt[i].y);
    return TRUE;
  });
}
extern "C" BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  if (!lppt && c > 0) return FALSE;
  return WithDc(hdc, FALSE, [&](DeviceContext& dc, DcState& s) -> BOOL {
    // Here the mapping is only a shift, undone exactly in integers: with a viewport origin of 10
    // and a window origin of 100, device x 15 becomes 105.
    if (dc.PlainMapping()) {
      for (int i = 0; i < c; ++i)
        lppt[i] = POINT{lppt[i].x - s.viewportOrg.x + s.windowOrg.x, lppt[i].y - s.viewportOrg.y + s.windowOrg.y};
      return TRUE;
    }
    // The inverse of the whole mapping, from the images of three points.
    double ox, oy, ax, ay, bx, by;
    dc.ToDeviceF(0, 0, &ox, &oy);
    dc.ToDeviceF(1, 0, &ax, &ay);
    dc.ToDeviceF(0, 1, &bx, &by);
    // The images of (1,0) and (0,1), less that of the origin, are the rows of the mapping's
    // matrix; the origin's image is its shift.
    const double m11 = ax - ox, m12 = ay - oy, m21 = bx - ox, m22 = by - oy;
    const double det = m11 * m22 - m12 * m21;
    // The mapping flattens the plane and cannot be undone. This is found before the loop, so the
    // points stay as they were.
    if (det == 0) return FALSE;
    for (int i = 0; i < c; ++i) {
      const double x = lppt[i].x - ox, y = lppt[i].y - oy;
      // Solves the two linear equations for the logical point. With m11 = 2, m22 = -2, no cross
      // terms and a shift of (5, 7), device (15, 3) gives x = 10, y = -4, det = -4, and so the
      // logical point (5, 2).
      lppt[i] = POINT{static_cast<LONG>(std::lround((x * m22 - y * m21) / det)),
                      static_cast<LONG>(std::lround((y * m11 - x * m12) / det))};
    }
    return TRUE;
  });
}
