// Internal to the platform: the one object model of device contexts and GDI objects.
//
// Every HDC is a DeviceContext in the process's handle table: a printer DC (printer_dc.h), a
// memory DC that draws into the bitmap selected into it, or a surface DC that draws into a pixel
// buffer the window layer owns (window_dc.h). All of them keep the same drawing state (selected
// objects, colours, modes, origins, clip region, the SaveDC stack), so a call that only sets
// state works on any DC. Drawing reaches pixels only through a DC's Canvas (raster.h); a printer
// DC has none here, its drawing goes to its driver.
//
// GDI objects (pens, brushes, fonts, bitmaps, regions, palettes) are GdiObjects in the same table.
// A DC holds the objects selected into it by reference, so deleting a selected pen or brush does
// not pull it from under the DC; a bitmap can be selected into one DC at a time and cannot be
// deleted while it is (as on Windows).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/handles.h"
#include "windows.h"

namespace platform::gdi {

// The handle kinds of device contexts and of GDI objects.
constexpr HandleKind kDeviceContextKind =
    static_cast<HandleKind>(static_cast<uint32_t>(HandleKind::kOther) + 1);
constexpr HandleKind kGdiObjectKind =
    static_cast<HandleKind>(static_cast<uint32_t>(HandleKind::kOther) + 2);

class Bitmap;
struct FontFace;

class GdiObject : public KernelObject {
 public:
  explicit GdiObject(int type) : KernelObject(kGdiObjectKind), type(type) {}
  const int type;          // OBJ_PEN, OBJ_EXTPEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION, OBJ_PAL
  bool stock = false;      // stock objects are never deleted
  HGDIOBJ handle = nullptr;
};

class Pen final : public GdiObject {
 public:
  Pen() : GdiObject(OBJ_PEN) {}
  explicit Pen(int type) : GdiObject(type) {}
  DWORD style = PS_SOLID;  // the whole style word (type, end cap, join and line style)
  int width = 0;           // 0 and 1 draw one pixel wide
  COLORREF color = 0;
  bool dcPen = false;      // the DC_PEN stock object: takes the DC's pen colour
  std::vector<DWORD> userStyle;  // PS_USERSTYLE: dash and gap lengths (ExtCreatePen)
  UINT brushStyle = BS_SOLID;    // the LOGBRUSH of ExtCreatePen (BS_SOLID, BS_HATCHED, ...)
  int LineStyle() const { return static_cast<int>(style & PS_STYLE_MASK); }
};

class Brush final : public GdiObject {
 public:
  Brush() : GdiObject(OBJ_BRUSH) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<Bitmap> pattern;  // BS_PATTERN / BS_DIBPATTERN: a copy taken at creation
  bool dcBrush = false;             // the DC_BRUSH stock object: takes the DC's brush colour
};

class Font final : public GdiObject {
 public:
  Font() : GdiObject(OBJ_FONT) {}
  LOGFONTW logfont{};
  // The realised face (fonts.cpp), made at the first use.
  std::shared_ptr<FontFace> Face();

 private:
  std::mutex lock_;
  std::shared_ptr<FontFace> face_;
};

// A region: non-overlapping rectangles sorted in bands (top to bottom, left to right), the
// form every region operation produces.
class Region final : public GdiObject {
 public:
  Region() : GdiObject(OBJ_REGION) {}
  std::vector<RECT> rects;
};

class Palette final : public GdiObject {
 public:
  Palette() : GdiObject(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};

// The drawing state of a DC, as SaveDC keeps it.
struct DcState {
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Palette> palette;
  std::shared_ptr<Bitmap> bitmap;  // memory DCs: the selected bitmap
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int mapMode = MM_TEXT;
  int graphicsMode = GM_COMPATIBLE;
  int charExtra = 0;
  POINT viewportOrg{0, 0};
  POINT windowOrg{0, 0};
  SIZE viewportExt{1, 1};
  SIZE windowExt{1, 1};
  XFORM world{1, 0, 0, 1, 0, 0};  // GM_ADVANCED: world to page coordinates
  POINT brushOrg{0, 0};
  POINT position{0, 0};
  // The clip region in device coordinates; none means the whole surface.
  bool hasClip = false;
  std::vector<RECT> clip;
};

class DeviceContext : public KernelObject {
 public:
  enum class Type { kPrinter, kMemory, kSurface };
  explicit DeviceContext(Type type) : KernelObject(kDeviceContextKind), dcType(type) {}
  ~DeviceContext() override;

  const Type dcType;
  std::recursive_mutex lock;
  HDC hdc = nullptr;
  DcState state;
  std::vector<DcState> saved;  // the SaveDC stack

  // Surface DCs: the pixels drawn into, where the DC's (0, 0) lies on them and the part of them
  // the DC may draw into (both in the surface's pixels).
  std::shared_ptr<Bitmap> surface;
  POINT surfaceOrigin{0, 0};
  RECT surfaceBounds{0, 0, 0, 0};
  std::shared_ptr<void> surfaceOwner;  // keeps a foreign surface (cairo) alive while the DC lives
  // Bits per pixel a compatible bitmap gets (memory DCs of the screen and surface DCs: 32).
  int compatibleBits = 32;

  // The path being recorded between BeginPath and EndPath, or the one EndPath closed (printer_draw).
  std::shared_ptr<struct DcPath> path;

  // Whether logical coordinates map to device ones by the origins alone (MM_TEXT, no world transform).
  bool PlainMapping() const {
    const XFORM& w = state.world;
    return state.mapMode == MM_TEXT &&
           (state.graphicsMode != GM_ADVANCED ||
            (w.eM11 == 1 && w.eM12 == 0 && w.eM21 == 0 && w.eM22 == 1 && w.eDx == 0 && w.eDy == 0));
  }
  // Logical to device coordinates: the world transform (GM_ADVANCED), then window to viewport.
  void ToDeviceF(double x, double y, double* dx, double* dy) const {
    const XFORM& w = state.world;
    double px = x, py = y;
    if (state.graphicsMode == GM_ADVANCED) {
      px = x * w.eM11 + y * w.eM21 + w.eDx;
      py = x * w.eM12 + y * w.eM22 + w.eDy;
    }
    double sx = 1, sy = 1;
    if (state.mapMode != MM_TEXT && state.windowExt.cx != 0 && state.windowExt.cy != 0) {
      sx = static_cast<double>(state.viewportExt.cx) / state.windowExt.cx;
      sy = static_cast<double>(state.viewportExt.cy) / state.windowExt.cy;
    }
    *dx = (px - state.windowOrg.x) * sx + state.viewportOrg.x;
    *dy = (py - state.windowOrg.y) * sy + state.viewportOrg.y;
  }
  POINT ToDevice(LONG x, LONG y) const {
    if (PlainMapping())
      return POINT{x - state.windowOrg.x + state.viewportOrg.x, y - state.windowOrg.y + state.viewportOrg.y};
    double dx, dy;
    ToDeviceF(x, y, &dx, &dy);
    return POINT{static_cast<LONG>(dx < 0 ? dx - 0.5 : dx + 0.5), static_cast<LONG>(dy < 0 ? dy - 0.5 : dy + 0.5)};
  }
  RECT ToDevice(const RECT& r) const {
    const POINT a = ToDevice(r.left, r.top), b = ToDevice(r.right, r.bottom);
    return RECT{a.x, a.y, b.x, b.y};
  }
};

// The DC behind a handle (any kind), or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<DeviceContext> ReferenceAnyDc(HDC hdc);
// Enters a new DC in the handle table; its HDC, or NULL.
HDC PublishDc(const std::shared_ptr<DeviceContext>& dc);
// Frees a memory or surface DC (DeleteDC of those kinds).
BOOL DeleteDrawingDc(HDC hdc);
// GetDeviceCaps of a memory or surface DC: a 96-dpi display.
int DrawingDcCaps(DeviceContext& dc, int index);

// The GDI object behind a handle, or null (ERROR_INVALID_HANDLE). Bitmaps loaded from resources
// (LoadBitmapW, LoadImageW) become GDI bitmaps here at their first use.
std::shared_ptr<GdiObject> ReferenceObject(HGDIOBJ h);
template <class T>
std::shared_ptr<T> ReferenceObjectAs(HGDIOBJ h, int type) {
  auto object = ReferenceObject(h);
  if (!object || object->type != type) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(object);
}
std::shared_ptr<Bitmap> ReferenceBitmap(HBITMAP h);
// Enters a new object in the handle table; its handle, or NULL.
HGDIOBJ PublishObject(const std::shared_ptr<GdiObject>& object);

// Colour of a COLORREF as the DC sees it: PALETTEINDEX through the selected palette.
COLORREF ResolveColor(const DeviceContext& dc, COLORREF color);

// The stock objects every new DC starts with.
void SelectDefaults(DcState* state);

}  // namespace platform::gdi
