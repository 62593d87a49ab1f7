// GDI objects: handles, stock objects, pens, brushes, palettes, SelectObject, DeleteObject and
// GetObjectW (dc.h). Fonts are made in fonts.cpp, bitmaps in bitmaps.cpp, regions in regions.cpp.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "gdi/dc.h"
#include "gdi/raster.h"
#include "kernel/resources.h"

namespace platform::gdi {

namespace {

// Makes GDI objects, hands them out by handle, selects them into DCs and describes or deletes
// them. A creator fills an object and PublishObject enters it in the handle table; ReferenceObject
// later turns the handle back into a shared reference. Stock objects are made on first use and
// kept in g_stock, while bitmaps of the resource loader are converted on first reference and kept
// in g_adopted under their old handle. A DC's state holds references of its own, so a selected pen
// or brush outlives the closing of its handle. Bitmaps are stricter: selectedIn ties each one that
// is not stock to a single DC.
std::mutex g_stockLock;
// Indexed by stock number, DC_PEN being the highest. A slot is empty until Stock fills it under
// g_stockLock, and then keeps its object.
std::shared_ptr<GdiObject> g_stock[DC_PEN + 1];

// Bitmaps of LoadBitmapW / LoadImageW adopted as GDI bitmaps, by their handle.
std::mutex g_adoptedLock;
// One Bitmap per loader handle, so that every lookup sees the same pixels and the same selectedIn.
// DeleteObject removes the entry.
std::map<HBITMAP, std::shared_ptr<Bitmap>> g_adopted;

// Builds the object only; Stock marks and publishes it. A number that names no stock object gives
// null.
std::shared_ptr<GdiObject> MakeStock(int i) {
  auto solid = [](COLORREF c) {
    auto b = std::make_shared<Brush>();
    b->color = c;
    return b;
  };
  auto pen = [](COLORREF c, DWORD style) {
    auto p = std::make_shared<Pen>();
    p->color = c;
    p->style = style;
    return p;
  };
  auto font = [](const char16_t* face, LONG height, LONG weight, BYTE pitch) {
    auto f = std::make_shared<Font>();
    f->logfont.lfHeight = height;
    f->logfont.lfWeight = weight;
    f->logfont.lfPitchAndFamily = pitch;
    std::u16string name(face);
    // The copy checks no length and writes no terminator, so a name must be shorter than
    // lfFaceName and the array must start out zeroed. The longest name here takes 16 characters.
    std::copy(name.begin(), name.end(), f->logfont.lfFaceName);
    return f;
  };
  switch (i) {
    case WHITE_BRUSH: return solid(RGB(255, 255, 255));
    case LTGRAY_BRUSH: return solid(RGB(192, 192, 192));
    case GRAY_BRUSH: return solid(RGB(128, 128, 128));
    case DKGRAY_BRUSH: return solid(RGB(64, 64, 64));
    case BLACK_BRUSH: return solid(RGB(0, 0, 0));
    case NULL_BRUSH: {
      auto b = std::make_shared<Brush>();
      b->style = BS_NULL;
      return b;
    }
    case WHITE_PEN: return pen(RGB(255, 255, 255), PS_SOLID);
    case BLACK_PEN: return pen(RGB(0, 0, 0), PS_SOLID);
    case NULL_PEN: return pen(RGB(0, 0, 0), PS_NULL);
    // The fixed fonts are DejaVu Sans Mono; the system and dialog fonts DejaVu Sans.
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    // A negative lfHeight asks for a character height and not a cell height, here 13 pixels.
    case SYSTEM_FIXED_FONT: return font(u"DejaVu Sans Mono", -13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT: return font(u"DejaVu Sans", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return font(u"DejaVu Sans", -13, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    case DEFAULT_PALETTE: {
      auto p = std::make_shared<Palette>();
      // The 20 static colours of the system palette.
      static const BYTE colours[20][3] = {
          {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
          {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
          {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
          {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      for (auto& c : colours) p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
      return p;
    }
    case DC_BRUSH: {
      auto b = solid(RGB(255, 255, 255));
      // The flag sets this brush apart from WHITE_BRUSH, which has the same colour.
      // SetDCBrushColor writes to a DC's state, so this object, shared by all DCs, never changes.
      b->dcBrush = true;
      return b;
    }
    case DC_PEN: {
      auto p = pen(RGB(0, 0, 0), PS_SOLID);
      p->dcPen = true;
      return p;
    }
    default: return nullptr;
  }
}

// The lock is held while the object is made, so two threads asking first at the same time get the
// same object and handle.
std::shared_ptr<GdiObject> Stock(int i) {
  if (i < 0 || i > DC_PEN) return nullptr;
  std::lock_guard<std::mutex> g(g_stockLock);
  if (!g_stock[i]) {
    auto object = MakeStock(i);
    if (!object) return nullptr;
    // The mark is set before publishing, so that no one can reach the object by its handle and
    // delete it while it still looks ordinary.
    object->stock = true;
    // When no handle is to be had the slot stays empty, and the next call tries again.
    if (!PublishObject(object)) return nullptr;
    g_stock[i] = object;
  }
  return g_stock[i];
}

// The 1 x 1 monochrome bitmap a new memory DC holds (a stock object of its own).
std::shared_ptr<Bitmap> StockBitmap() {
  // A function's static is initialised once, even with several threads. Every new memory DC shares
  // this one bitmap, which is why the one-DC rule leaves stock bitmaps out.
  static std::shared_ptr<Bitmap> bitmap = [] {
    auto b = Bitmap::Create(1, 1, 1, false);
    b->stock = true;
    PublishObject(b);
    return b;
  }();
  return bitmap;
}

}  // namespace

// The object records its own handle, so that calls such as SelectObject can name it later from the
// pointer alone. If no handle can be allocated, the object's handle is null and so is the result.
HGDIOBJ PublishObject(const std::shared_ptr<GdiObject>& object) {
  if (!object) return nullptr;
  HANDLE h = AllocateHandle(object);
  object->handle = h;
  return h;
}

// Looks in the handle table first and then among the resource loader's bitmaps. Null and unknown
// handles set ERROR_INVALID_HANDLE.
std::shared_ptr<GdiObject> ReferenceObject(HGDIOBJ h) {
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A failed table lookup may change the last error. It is put back when the handle turns out to
  // be a loader bitmap, so that a successful call leaves no error behind.
  const DWORD saved = GetLastError();
  // The table also holds device contexts, so the kind is checked before the cast.
  if (auto object = ReferenceHandle(h); object && object->kind() == kGdiObjectKind)
    return std::static_pointer_cast<GdiObject>(object);
  // A bitmap of the resource loader: a GDI bitmap from now on.
  HBITMAP hbm = static_cast<HBITMAP>(h);
  if (const ResourceBitmap* rb = ResourceBitmapFromHandle(hbm)) {
    // Held through the conversion as well as the search, so that two threads cannot adopt the same
    // handle twice and end up with separate copies.
    std::lock_guard<std::mutex> g(g_adoptedLock);
    auto it = g_adopted.find(hbm);
    if (it != g_adopted.end()) {
      SetLastError(saved);
      return it->second;
    }
    auto b = BitmapFromPackedDib(rb->dib.data(), rb->dib.size());
    if (b) {
      // The bitmap keeps the loader's handle and gets none of its own, so SelectObject and
      // GetCurrentObject give back the handle the application knows.
      b->handle = h;
      g_adopted[hbm] = b;
      SetLastError(saved);
      return b;
    }
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

std::shared_ptr<Bitmap> ReferenceBitmap(HBITMAP h) { return ReferenceObjectAs<Bitmap>(h, OBJ_BITMAP); }

// A high byte of 1 makes the low 16 bits a palette index: with the default palette, 0x01000002 is
// entry 2, RGB(0, 128, 0), and index 20 is past the end and gives black. In other values the high
// byte is dropped, so 0x02C0C0C0 becomes 0x00C0C0C0. The DC's palette is read without taking its
// lock.
COLORREF ResolveColor(const DeviceContext& dc, COLORREF color) {
  if ((color >> 24) == 0x01) {
    const auto& palette = dc.state.palette;
    const size_t i = color & 0xFFFF;
    if (palette && i < palette->entries.size()) {
      const PALETTEENTRY& e = palette->entries[i];
      return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return RGB(0, 0, 0);
  }
  return color & 0x00FFFFFF;
}

// Sets no bitmap, since only memory DCs hold one; CreateCompatibleDC adds it afterwards.
void SelectDefaults(DcState* state) {
  state->pen = std::static_pointer_cast<Pen>(Stock(BLACK_PEN));
  state->brush = std::static_pointer_cast<Brush>(Stock(WHITE_BRUSH));
  state->font = std::static_pointer_cast<Font>(Stock(SYSTEM_FONT));
  state->palette = std::static_pointer_cast<Palette>(Stock(DEFAULT_PALETTE));
}

std::shared_ptr<Bitmap> DefaultMemoryBitmap() { return StockBitmap(); }

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" HGDIOBJ WINAPI GetStockObject(int i) {
  auto object = Stock(i);
  return object ? object->handle : nullptr;
}

extern "C" int WINAPI GetObjectType(HGDIOBJ h) {
  // DCs are tried first because ReferenceObject turns down handles of their kind.
  if (auto dc = ReferenceAnyDc(static_cast<HDC>(h)))
    return dc->dcType == DeviceContext::Type::kMemory ? OBJ_MEMDC : OBJ_DC;
  auto object = ReferenceObject(h);
  return object ? object->type : 0;
}

// Returns the handle selected before, which the caller normally selects again when done. The
// object is looked up before the DC is locked, so the lookup's own locks are not taken inside the
// DC's.
extern "C" HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return nullptr;
  auto object = ReferenceObject(h);
  if (!object) return nullptr;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  DcState& s = dc->state;
  switch (object->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: {
      HGDIOBJ old = s.pen ? s.pen->handle : nullptr;
      // Both kinds of pen share one slot, so selecting either replaces the other.
      s.pen = std::static_pointer_cast<Pen>(object);
      return old;
    }
    case OBJ_BRUSH: {
      HGDIOBJ old = s.brush ? s.brush->handle : nullptr;
      s.brush = std::static_pointer_cast<Brush>(object);
      return old;
    }
    case OBJ_FONT: {
      HGDIOBJ old = s.font ? s.font->handle : nullptr;
      s.font = std::static_pointer_cast<Font>(object);
      return old;
    }
    case OBJ_REGION: {
      // Selecting a region sets the clip region; the answer is the kind of region.
      const int kind = SelectClipRgn(hdc, static_cast<HRGN>(h));
      return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(kind));
    }
    case OBJ_BITMAP: {
      // Only memory DCs hold bitmaps, one DC per bitmap; a monochrome or a compatible bitmap
      // both go into any memory DC.
      if (dc->dcType != DeviceContext::Type::kMemory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      auto bitmap = std::static_pointer_cast<Bitmap>(object);
      // Selecting the bitmap already held changes nothing. Leaving here also keeps the steps below
      // from clearing its selectedIn.
      if (bitmap == s.bitmap) return bitmap->handle;
      if (!bitmap->stock) {
        // selectedIn does not keep its DC alive: once that DC is gone, lock() gives null and the
        // bitmap is free again.
        auto holder = bitmap->selectedIn.lock();
        if (holder && holder != dc) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
      }
      HGDIOBJ old = s.bitmap ? s.bitmap->handle : nullptr;
      // The outgoing bitmap is released before the new one takes its place; without this it could
      // be neither deleted nor selected into another DC.
      if (s.bitmap) s.bitmap->selectedIn.reset();
      s.bitmap = bitmap;
      if (!bitmap->stock) bitmap->selectedIn = dc;
      // A new bitmap has no clip of its own: the application's clip region stays.
      return old;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// Adopted loader bitmaps are tried first, then the handle table, then loader bitmaps that were
// never adopted. Their handles are not in the table, so each group needs its own way out.
extern "C" BOOL WINAPI DeleteObject(HGDIOBJ h) {
  if (!h) return FALSE;
  // A bitmap of the resource loader (adopted or not).
  HBITMAP hbm = static_cast<HBITMAP>(h);
  {
    std::lock_guard<std::mutex> g(g_adoptedLock);
    auto it = g_adopted.find(hbm);
    if (it != g_adopted.end()) {
      // Still selected in a living DC, so both the entry and the loader's bitmap stay.
      if (it->second->selectedIn.lock()) return FALSE;
      g_adopted.erase(it);
      platform::DeleteResourceBitmap(hbm);
      return TRUE;
    }
  }
  const DWORD saved = GetLastError();
  auto object = platform::ReferenceHandle(h);
  if (!object || object->kind() != kGdiObjectKind) {
    // The failed table lookup may have set an error, which is wiped out again when the loader
    // knows the handle.
    if (platform::DeleteResourceBitmap(hbm)) {
      SetLastError(saved);
      return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto gdi = std::static_pointer_cast<GdiObject>(object);
  if (gdi->stock) return TRUE;  // stock objects stay
  // Only bitmaps are refused while selected. For a pen, brush or font the handle is closed, and
  // the object itself lasts until the DC's state and saved levels let go of it.
  if (gdi->type == OBJ_BITMAP && std::static_pointer_cast<Bitmap>(gdi)->selectedIn.lock()) return FALSE;
  return platform::CloseHandleOfKind(h, kGdiObjectKind);
}

extern "C" int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  auto object = ReferenceObject(h);
  if (!object) return 0;
  // A null buffer asks for the size needed. Otherwise at most c bytes are copied, so a short
  // buffer gets the start of the record, and a count of zero or less gives 0.
  auto answer = [&](const void* record, int size) {
    if (!pv) return size;
    const int n = std::min(c, size);
    if (n <= 0) return 0;
    std::memcpy(pv, record, static_cast<size_t>(n));
    return n;
  };
  switch (object->type) {
    case OBJ_PEN: {
      auto p = std::static_pointer_cast<Pen>(object);
      // The width goes into x of lopnWidth; y has no use and is zero.
      LOGPEN lp{p->style & PS_STYLE_MASK, POINT{p->width, 0}, p->color};
      return answer(&lp, sizeof lp);
    }
    case OBJ_EXTPEN: {
      auto p = std::static_pointer_cast<Pen>(object);
      EXTLOGPEN ep{};
      ep.elpPenStyle = p->style;
      ep.elpWidth = static_cast<DWORD>(p->width);
      ep.elpBrushStyle = BS_SOLID;
      ep.elpColor = p->color;
      // The size stops short of elpStyleEntry, as no dash lengths are written to the record.
      return answer(&ep, static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry)));
    }
    case OBJ_BRUSH: {
      auto b = std::static_pointer_cast<Brush>(object);
      LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
      return answer(&lb, sizeof lb);
    }
    case OBJ_FONT: {
      auto f = std::static_pointer_cast<Font>(object);
      return answer(&f->logfont, sizeof f->logfont);
    }
    case OBJ_PAL: {
      auto p = std::static_pointer_cast<Palette>(object);
      // For a palette the record is only the number of entries; GetPaletteEntries gives the
      // colours.
      const WORD n = static_cast<WORD>(p->entries.size());
      return answer(&n, sizeof n);
    }
    case OBJ_BITMAP: {
      auto b = std::static_pointer_cast<Bitmap>(object);
      DIBSECTION ds{};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = b->width;
      ds.dsBm.bmHeight = b->height;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bpp);
      if (b->dibSection) {
        ds.dsBm.bmWidthBytes = b->stride;
        ds.dsBm.bmBits = b->bits;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = b->width;
        // A negative height is how a BITMAPINFOHEADER says that the top row comes first.
        ds.dsBmih.biHeight = b->topDown ? -b->height : b->height;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = static_cast<WORD>(b->bpp);
        ds.dsBmih.biCompression = b->compression;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(b->ImageSize());
        ds.dsBmih.biClrUsed = b->bpp <= 8 ? static_cast<DWORD>(b->colors.size()) : 0;
        std::memcpy(ds.dsBitfields, b->masks, sizeof ds.dsBitfields);
        // The long record goes only to callers with room for all of it. A smaller count, or a size
        // query with c = 0, falls through to the plain BITMAP, which starts the same structure.
        if (c >= static_cast<int>(sizeof(DIBSECTION))) return answer(&ds, sizeof ds);
      } else {
        // Device bitmaps report rows padded to 16 bits and no pixels.
        ds.dsBm.bmWidthBytes = ((b->width * b->bpp + 15) / 16) * 2;
      }
      return answer(&ds.dsBm, sizeof ds.dsBm);
    }
    case OBJ_REGION:
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

extern "C" HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  auto p = std::make_shared<Pen>();
  p->style = static_cast<DWORD>(iStyle);
  // A negative width becomes 0. The style rule below only touches widths above 1, so a dotted pen
  // of width 3 turns solid while one of width 0 or 1 stays dotted.
  p->width = std::max(0, cWidth);
  p->color = color;
  // Styled lines are one pixel wide; a wider pen draws solid, as on Windows.
  if (p->width > 1 && p->LineStyle() >= PS_DASH && p->LineStyle() <= PS_DASHDOTDOT) p->style = PS_SOLID;
  return static_cast<HPEN>(PublishObject(p));
}

extern "C" HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
  if (!plpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

extern "C" HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                                   const DWORD* pstyle) {
  if (!plbrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A cosmetic pen is one pixel wide whatever the width asked.
  if ((iPenStyle & PS_TYPE_MASK) == PS_COSMETIC && cWidth != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Pen>(OBJ_EXTPEN);
  p->style = iPenStyle;
  // Capped while still unsigned: a huge DWORD would otherwise turn negative as an int.
  p->width = static_cast<int>(std::min<DWORD>(cWidth, 10000));
  p->color = plbrush->lbStyle == BS_NULL ? 0 : plbrush->lbColor;
  // A pen made from a null brush draws nothing, so its line style is replaced by PS_NULL; the
  // other style bits stay.
  if (plbrush->lbStyle == BS_NULL) p->style = (p->style & ~PS_STYLE_MASK) | PS_NULL;
  p->brushStyle = plbrush->lbStyle;
  // A user style names its dash and gap lengths (at most 16, as on Windows).
  if ((iPenStyle & PS_STYLE_MASK) == PS_USERSTYLE) {
    if (!pstyle || cStyle == 0 || cStyle > 16) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // The lengths are copied, so the caller's array is not needed after the call.
    p->userStyle.assign(pstyle, pstyle + cStyle);
  }
  return static_cast<HPEN>(PublishObject(p));
}

extern "C" HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<Brush>();
  b->color = color;
  return static_cast<HBRUSH>(PublishObject(b));
}

extern "C" HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<Brush>();
  b->style = BS_HATCHED;
  b->hatch = iHatch;
  b->color = color;
  return static_cast<HBRUSH>(PublishObject(b));
}

extern "C" HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  auto source = ReferenceBitmap(hbm);
  if (!source) return nullptr;
  // The brush keeps its own copy: the bitmap may be changed or deleted afterwards.
  auto copy = Bitmap::Create(source->width, source->height, source->bpp, source->topDown, source->colors);
  if (!copy) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  copy->dibSection = source->dibSection;
  copy->compression = source->compression;
  std::memcpy(copy->masks, source->masks, sizeof copy->masks);
  // Each row is copied whole, padding included, at the source's stride. This relies on both
  // bitmaps having the same stride, which equal width and depth should give.
  for (LONG y = 0; y < source->height; ++y) std::memcpy(copy->Row(y), source->Row(y), static_cast<size_t>(source->stride));
  auto b = std::make_shared<Brush>();
  b->style = BS_PATTERN;
  b->pattern = copy;
  return static_cast<HBRUSH>(PublishObject(b));
}

extern "C" HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (!plbrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The style decides what lbHatch means: a hatch number for BS_HATCHED, a bitmap handle for
  // BS_PATTERN. It is not read for the other two.
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    case BS_NULL: {
      // A new object and not the stock NULL_BRUSH, so DeleteObject really closes this handle.
      auto b = std::make_shared<Brush>();
      b->style = BS_NULL;
      return static_cast<HBRUSH>(PublishObject(b));
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

extern "C" HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
  // Besides null, an empty palette and any version but 0x300 are refused, so a palette made here
  // has at least one entry.
  if (!plpal || plpal->palNumEntries == 0 || plpal->palVersion != 0x300) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Palette>();
  p->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return static_cast<HPALETTE>(PublishObject(p));
}

// Palettes enter a DC by this call alone: SelectObject sends OBJ_PAL to its default case and
// refuses it.
extern "C" HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
  (void)bForceBkgd;
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return nullptr;
  auto palette = ReferenceObjectAs<Palette>(hPal, OBJ_PAL);
  if (!palette) return nullptr;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  HPALETTE old = dc->state.palette ? static_cast<HPALETTE>(dc->state.palette->handle) : nullptr;
  dc->state.palette = palette;
  return old;
}

// A true-colour display: realising maps no entries.
extern "C" UINT WINAPI RealizePalette(HDC hdc) {
  // Zero is the count of entries mapped and so a success; only an unknown DC gives GDI_ERROR.
  return ReferenceAnyDc(hdc) ? 0 : GDI_ERROR;
}

extern "C" UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  auto palette = ReferenceObjectAs<Palette>(hpal, OBJ_PAL);
  if (!palette) return 0;
  const UINT count = static_cast<UINT>(palette->entries.size());
  // Without a buffer the answer is the size of the whole palette, whatever iStart and cEntries
  // say.
  if (!pPalEntries) return count;
  if (iStart >= count) return 0;
  // The check above keeps the subtraction from wrapping, and iStart + cEntries, which could
  // overflow, is never formed. With 20 entries, asking for 5 from 18 gives 2.
  const UINT n = std::min(cEntries, count - iStart);
  std::copy_n(palette->entries.begin() + iStart, n, pPalEntries);
  return n;
}
