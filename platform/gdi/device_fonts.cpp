// Device fonts of printer DCs (device_fonts.h).
#include "gdi/device_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/font_objects.h"
#include "engine/objects.h"
#include "engine/path.h"
#include "engine/text_objects.h"
#include "gdi/fonts.h"
#include "gdi/printer_dc.h"
#include "gdi/printer_draw.h"

namespace platform::gdi {
namespace {

using DrvQueryFontFn = IFIMETRICS*(APIENTRY*)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
using DrvQueryFontTreeFn = PVOID(APIENTRY*)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
using DrvQueryAdvanceWidthsFn = BOOL(APIENTRY*)(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG);
using DrvTextOutFn = BOOL(APIENTRY*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                     POINTL*, MIX);

// Device fonts beyond this many are not asked for (a bad cFonts must not make GDI loop).
constexpr ULONG kMostDeviceFonts = 1024;

// One device font as GDI remembers it. iFace is the driver's own 1-based number and is kept
// because skipped fonts make the position in the list differ from it. glyphs maps characters to
// the driver's glyph handles and stays empty when the driver gives no glyph set.
struct DeviceFont {
  ULONG iFace = 0;
  // Held as 64-bit words so that the IFIMETRICS that Metrics() casts to is suitably aligned. The
  // block is cjThis bytes rounded up to a multiple of 8, so the name strings behind the structure
  // are copied too.
  std::vector<ULONGLONG> ifi;  // a copy of the driver's IFIMETRICS
  std::u16string family, face;
  std::map<WCHAR, HGLYPH> glyphs;
  const IFIMETRICS& Metrics() const { return *reinterpret_cast<const IFIMETRICS*>(ifi.data()); }
};

struct DeviceFontList {
  std::vector<DeviceFont> fonts;
};

// Reads a name stored inside the metrics block at a byte offset from its start. An offset of zero
// or less, or one at or past cjThis, gives an empty name.
std::u16string NameAt(const IFIMETRICS* ifi, PTRDIFF offset) {
  std::u16string name;
  if (offset <= 0 || static_cast<ULONG>(offset) >= ifi->cjThis) return name;
  const auto* p = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + offset);
  // Limits the scan to the block: with cjThis 200 and offset 180 at most 10 characters are read,
  // even if no terminator is found.
  const size_t most = (ifi->cjThis - static_cast<ULONG>(offset)) / sizeof(char16_t);
  for (size_t i = 0; i < most && p[i]; ++i) name += p[i];
  return name;
}

// The device's fonts, asked of the driver once per enabled device (the DC is locked).
const DeviceFontList& FontsOf(PrinterDc& dc) {
  if (dc.pdev.deviceFonts) return *static_cast<const DeviceFontList*>(dc.pdev.deviceFonts.get());
  auto list = std::make_shared<DeviceFontList>();
  // The list is attached before the driver is asked, so a device with no DrvQueryFont or no fonts
  // keeps an empty list and is not queried again.
  dc.pdev.deviceFonts = list;
  DeviceFontList* slot = list.get();
  auto query = dc.driver ? dc.driver->Get<DrvQueryFontFn>(INDEX_DrvQueryFont) : nullptr;
  auto tree = dc.driver ? dc.driver->Get<DrvQueryFontTreeFn>(INDEX_DrvQueryFontTree) : nullptr;
  if (!query) return *slot;
  const ULONG count = std::min(dc.pdev.devInfo.cFonts, kMostDeviceFonts);
  // Driver font numbers start at 1, so the loop runs from 1 to count inclusive.
  for (ULONG iFace = 1; iFace <= count; ++iFace) {
    ULONG_PTR id = 0;
    const IFIMETRICS* ifi = query(dc.pdev.dhpdev, 0, iFace, &id);
    // A font without usable metrics is skipped and the rest are still asked for. Units per em must
    // be positive because Realise divides by it.
    if (!ifi || ifi->cjThis < sizeof(IFIMETRICS) || ifi->fwdUnitsPerEm <= 0) continue;
    DeviceFont font;
    font.iFace = iFace;
    // Rounds up to whole 64-bit words: a cjThis of 196 gives 25 words, 200 bytes, with the tail
    // left zero.
    font.ifi.assign((ifi->cjThis + 7) / 8, 0);
    std::memcpy(font.ifi.data(), ifi, ifi->cjThis);
    font.family = NameAt(ifi, ifi->dpwszFamilyName);
    font.face = NameAt(ifi, ifi->dpwszFaceName);
    if (tree) {
      const auto* set = static_cast<const FD_GLYPHSET*>(tree(dc.pdev.dhpdev, 0, iFace, QFT_GLYPHSET, &id));
      for (ULONG r = 0; set && r < set->cRuns; ++r) {
        // Each run covers cGlyphs consecutive characters from wcLow: wcLow 0x41 with 3 glyphs maps
        // 0x41, 0x42 and 0x43.
        const WCRUN& run = set->awcrun[r];
        for (USHORT i = 0; i < run.cGlyphs; ++i) {
          const WCHAR c = static_cast<WCHAR>(run.wcLow + i);
          // A run without a handle array uses the character code itself as the handle. If runs
          // overlap, the later one wins.
          font.glyphs[c] = run.phg ? run.phg[i] : c;
        }
      }
    }
    slot->fonts.push_back(std::move(font));
  }
  return *slot;
}

// Compares without regard to case, character by character. Both must end together, so a name that
// is only a prefix of the other does not match.
bool SameName(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return i == a.size() && !b[i];
}

// A device font realised at a logical font's height: scale from font units to device pixels.
struct Realised {
  // dc and font are borrowed: font points into the list owned by the DC's pdev, so a Realised must
  // not outlive that list.
  PrinterDc* dc = nullptr;
  const DeviceFont* font = nullptr;
  // The logical font as the application gave it, in logical units. Only scale reflects the mapping
  // mode; later code takes the escapement, underline and strike-out from here.
  LOGFONTW lf{};
  double scale = 1;
};

// Finds the device font that the DC's logical font names and works out its scale. False means the
// DC is not a printer's, has no font, names no face, or names one the driver does not have; the
// Device functions below pass that on so that their caller uses a TrueType face instead.
bool Realise(DeviceContext& any, Realised* out) {
  if (any.dcType != DeviceContext::Type::kPrinter || !any.state.font) return false;
  auto& dc = static_cast<PrinterDc&>(any);
  const LOGFONTW& lf = any.state.font->logfont;
  if (!lf.lfFaceName[0]) return false;
  // The first font whose face or family matches is taken; weight and slant play no part in the
  // choice.
  for (const DeviceFont& f : FontsOf(dc).fonts) {
    if (!SameName(f.face, lf.lfFaceName) && !SameName(f.family, lf.lfFaceName)) continue;
    const IFIMETRICS& m = f.Metrics();
    // At least 1, since a positive height is divided by it.
    const double cell = std::max(1, m.fwdWinAscender + m.fwdWinDescender);
    // A negative height is the em, a positive one the cell; no height is 12 points. The height is
    // in logical units: the DC's mapping mode gives its size on the device.
    const LONG height = TextScaleOf(dc).DeviceFont(lf).lfHeight;
    // With 1000 units per em, ascender 900 and descender 300, the cell is 1200. A height of -100
    // gives em 100, a height of 120 gives 120 * 1000 / 1200 = 100, and no height at 600 dpi gives
    // 12 * 600 / 72 = 100. Each ends as scale 0.1.
    double em = height < 0   ? -height
                : height > 0 ? height * m.fwdUnitsPerEm / cell
                                  : 12.0 * dc.pdev.gdiInfo.ulLogPixelsY / 72.0;
    if (em < 1) em = 1;
    out->dc = &dc;
    out->font = &f;
    out->lf = lf;
    out->scale = em / m.fwdUnitsPerEm;
    return true;
  }
  return false;
}

// Font units to device pixels, rounded to the nearest pixel: 904 units at scale 0.1 give 90.
LONG Scaled(const Realised& r, LONG units) { return static_cast<LONG>(std::lround(units * r.scale)); }

// A FONTOBJ of the device font, known to the engine while it lives.
struct DeviceFontObject {
  FONTOBJ font{};
  engine::Xform xform;
  // The matrix takes font units to device pixels. Its first row is the baseline direction and its
  // second the perpendicular, the same vectors as (ux, uy) and (vx, vy) in DeviceTextOut times the
  // scale. At angle 0 it is the plain scale on both axes.
  explicit DeviceFontObject(const Realised& r, double angle)
      : xform(XFORML{static_cast<FLOATL>(r.scale * std::cos(angle)), static_cast<FLOATL>(-r.scale * std::sin(angle)),
                     static_cast<FLOATL>(r.scale * std::sin(angle)), static_cast<FLOATL>(r.scale * std::cos(angle)), 0, 0}) {
    const IFIMETRICS& m = r.font->Metrics();
    // One identity per face, size and angle.
    font.iUniq = static_cast<ULONG>(r.font->iFace << 20) ^ static_cast<ULONG>(std::lround(r.scale * 4096)) ^
                 static_cast<ULONG>(r.lf.lfEscapement << 8);
    font.iFace = r.font->iFace;
    font.cxMax = static_cast<ULONG>(std::max<LONG>(0, Scaled(r, m.fwdMaxCharInc)));
    font.flFontType = FO_TYPE_DEVICE;
    const ULONG dpi = r.dc->pdev.gdiInfo.ulLogPixelsY;
    font.sizLogResPpi = SIZE{static_cast<LONG>(dpi), static_cast<LONG>(dpi)};
    // The engine is handed the address of font and a pointer to the list's copy of the metrics.
    // The object therefore has to stay where it is until the destructor detaches it, and the font
    // list has to outlive it.
    engine::AttachFontObject(&font, xform.Object(), const_cast<IFIMETRICS*>(&m));
  }
  ~DeviceFontObject() { engine::DetachFontObject(&font); }
};

// The glyph handles and advances (device pixels) of a string.
void Advances(const Realised& r, const WCHAR* text, size_t count, std::vector<HGLYPH>* glyphs, std::vector<LONG>* dx) {
  const IFIMETRICS& m = r.font->Metrics();
  glyphs->resize(count);
  // Every advance starts as the average width, and that value stands if the driver has no
  // DrvQueryAdvanceWidths or the call fails.
  dx->assign(count, Scaled(r, m.fwdAveCharWidth));
  for (size_t i = 0; i < count; ++i) {
    // A character the font lacks takes the default character's glyph; if the glyph map lacks that
    // one as well, the default character's code serves as the handle.
    auto found = r.font->glyphs.find(text[i]);
    (*glyphs)[i] = found != r.font->glyphs.end() ? found->second
                   : r.font->glyphs.count(m.wcDefaultChar) ? r.font->glyphs.at(m.wcDefaultChar)
                                                            : m.wcDefaultChar;
  }
  // The driver pointer is used without a test because a Realised needs a font from the list, and
  // the list is filled only through a driver.
  auto widths = r.dc->driver->Get<DrvQueryAdvanceWidthsFn>(INDEX_DrvQueryAdvanceWidths);
  if (!widths || count == 0) return;
  // Widths are asked for at angle 0, as advances are measured along the baseline whatever the
  // escapement.
  DeviceFontObject object(r, 0);
  std::vector<USHORT> fix(count, 0);
  if (!widths(r.dc->pdev.dhpdev, &object.font, QAW_GETWIDTHS, glyphs->data(), fix.data(), static_cast<ULONG>(count)))
    return;
  // Adding 8 before the shift rounds to nearest: 100 is 6.25 pixels and gives 6, 104 is 6.5 and
  // gives 7.
  for (size_t i = 0; i < count; ++i) (*dx)[i] = (fix[i] + 8) >> 4;  // 28.4 to whole pixels
}

}  // namespace

// Fills the metrics in device pixels; turning them into logical units is left to the caller, as
// GetTextMetricsW and DeviceTextExtent do.
bool DeviceTextMetrics(DeviceContext& dc, TEXTMETRICW* tm) {
  Realised r;
  if (!Realise(dc, &r)) return false;
  const IFIMETRICS& m = r.font->Metrics();
  *tm = TEXTMETRICW{};
  tm->tmAscent = Scaled(r, m.fwdWinAscender);
  tm->tmDescent = Scaled(r, m.fwdWinDescender);
  // The sum of the rounded parts, so that height equals ascent plus descent exactly. At scale 0.1,
  // 904 and 214 units give 90 + 21 = 111, where rounding their sum would give 112.
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  // The part of the cell beyond the em, held at zero for fonts whose cell is smaller than the em.
  tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - Scaled(r, m.fwdUnitsPerEm));
  tm->tmAveCharWidth = Scaled(r, m.fwdAveCharWidth);
  tm->tmMaxCharWidth = Scaled(r, m.fwdMaxCharInc);
  tm->tmWeight = m.usWinWeight;
  tm->tmItalic = (m.fsSelection & FM_SEL_ITALIC) ? 1 : 0;
  tm->tmFirstChar = m.wcFirstChar;
  tm->tmLastChar = m.wcLastChar;
  tm->tmDefaultChar = m.wcDefaultChar;
  tm->tmBreakChar = m.wcBreakChar;
  tm->tmPitchAndFamily = static_cast<BYTE>(m.jWinPitchAndFamily | TMPF_DEVICE);
  tm->tmCharSet = m.jWinCharSet;
  const ULONG dpi = static_cast<PrinterDc&>(dc).pdev.gdiInfo.ulLogPixelsY;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = static_cast<LONG>(dpi);
  return true;
}

// The return value says whether the DC's font is a device font; *result carries the answer of the
// GDI call itself. count must not be negative, which GetTextExtentExPointW checks beforehand.
bool DeviceTextExtent(DeviceContext& dc, const WCHAR* text, int count, int maxExtent, INT* fit, INT* dx, SIZE* size,
                      BOOL* result) {
  Realised r;
  if (!Realise(dc, &r)) return false;
  std::vector<HGLYPH> glyphs;
  std::vector<LONG> advances;
  Advances(r, text, static_cast<size_t>(count), &glyphs, &advances);
  // Measured in device pixels, answered in logical units.
  const TextScale scale = TextScaleOf(dc);
  const LONG extra = scale.ToDeviceX(dc.state.charExtra);
  LONG total = 0;
  int fits = 0;
  for (int i = 0; i < count; ++i) {
    total += advances[static_cast<size_t>(i)] + extra;
    // The running total is converted rather than each advance, so conversion errors do not add up
    // along the string. dx therefore holds distances from the start, not single widths.
    const LONG logical = scale.ToLogicalX(total);
    if (dx) dx[i] = logical;
    // A negative maxExtent means no limit. With totals 10, 20 and 30 and a limit of 25, fits ends
    // at 2, while size still covers the whole string.
    if (maxExtent < 0 || logical <= maxExtent) fits = i + 1;
  }
  if (fit) *fit = fits;
  TEXTMETRICW tm;
  DeviceTextMetrics(dc, &tm);
  size->cx = scale.ToLogicalX(total);
  size->cy = scale.ToLogicalY(tm.tmHeight);
  *result = TRUE;
  return true;
}

// Relies on the caller for first <= last <= 0xFFFF and for room for last - first + 1 widths. The
// character extra is not included.
bool DeviceCharWidths(DeviceContext& dc, UINT first, UINT last, INT* widths, BOOL* result) {
  Realised r;
  if (!Realise(dc, &r)) return false;
  std::vector<WCHAR> chars;
  for (UINT c = first; c <= last; ++c) chars.push_back(static_cast<WCHAR>(c));
  std::vector<HGLYPH> glyphs;
  std::vector<LONG> advances;
  Advances(r, chars.data(), chars.size(), &glyphs, &advances);
  const TextScale scale = TextScaleOf(dc);
  for (size_t i = 0; i < advances.size(); ++i) widths[i] = scale.ToLogicalX(advances[i]);
  *result = TRUE;
  return true;
}

// Lays the string out in device pixels, gathers the rectangles the driver needs, then hands it all
// to DrvTextOut through PrinterTextCall. A return of true means the text was dealt with here, even
// if *result says that the printing failed.
bool DeviceTextOut(DeviceContext& dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                   const INT* lpDx, BOOL* result) {
  Realised r;
  if (!Realise(dc, &r)) return false;
  std::vector<HGLYPH> glyphs;
  std::vector<LONG> advances;
  if (options & ETO_GLYPH_INDEX) {
    glyphs.assign(text, text + count);
    Advances(r, text, 0, &glyphs, &advances);
    advances.assign(count, 0);
  } else {
    Advances(r, text, count, &glyphs, &advances);
  }
  // The caller's advances and the character extra are logical units; the glyphs are placed in device pixels.
  const TextScale scale = TextScaleOf(dc);
  const std::vector<INT> deviceDx = lpDx ? scale.DeviceAdvances(lpDx, static_cast<int>(count)) : std::vector<INT>();
  const LONG charExtra = scale.ToDeviceX(dc.state.charExtra);
  // Advances given by the caller replace the font's own width and the character extra together;
  // without them the extra is added to each glyph.
  for (UINT i = 0; i < count; ++i) advances[i] = lpDx ? deviceDx[i] : advances[i] + charExtra;
  LONG width = 0;
  for (LONG a : advances) width += a;
  TEXTMETRICW tm;
  DeviceTextMetrics(dc, &tm);
  const double angle = r.lf.lfEscapement / 10.0 * M_PI / 180.0;
  // Device y grows downwards, so a positive escapement turns the baseline upwards: at 900 tenths
  // of a degree (ux, uy) is about (0, -1). (vx, vy) points from the baseline towards the descent.
  const double ux = std::cos(angle), uy = -std::sin(angle), vx = -uy, vy = ux;
  const UINT align = dc.state.textAlign;
  // With TA_UPDATECP the arguments x and y are ignored. The position has to be read here, before
  // PlaceRun moves it past the run.
  if (align & TA_UPDATECP) x = dc.state.position.x, y = dc.state.position.y;
  double ox, oy;
  dc.ToDeviceF(x, y, &ox, &oy);
  double bx, by;
  PlaceRun(dc, ox, oy, width, tm, ux, uy, &bx, &by);
  std::vector<GLYPHPOS> placed(count);
  double pen = 0;
  for (UINT i = 0; i < count; ++i) {
    placed[i].hg = glyphs[i];
    // Each position is rounded from the unrounded start plus the whole pen distance, so rounding
    // does not build up from glyph to glyph.
    placed[i].ptl = POINTL{static_cast<LONG>(std::lround(bx + pen * ux)), static_cast<LONG>(std::lround(by + pen * uy))};
    pen += advances[i];
  }
  const double asc = tm.tmAscent, desc = tm.tmDescent;
  // The four corners of the text cell, from ascent to descent over the run's width. For slanted
  // text the background is the upright rectangle around them, rounded outwards.
  double xs[] = {bx - asc * vx, bx - asc * vx + width * ux, bx + desc * vx, bx + desc * vx + width * ux};
  double ys[] = {by - asc * vy, by - asc * vy + width * uy, by + desc * vy, by + desc * vy + width * uy};
  const RECTL background{static_cast<LONG>(std::floor(*std::min_element(xs, xs + 4))),
                         static_cast<LONG>(std::floor(*std::min_element(ys, ys + 4))),
                         static_cast<LONG>(std::ceil(*std::max_element(xs, xs + 4))),
                         static_cast<LONG>(std::ceil(*std::max_element(ys, ys + 4)))};
  // Takes a logical rectangle to the device. The mapping can flip an axis, so the smaller and
  // larger coordinates are sorted into left, top, right and bottom.
  auto deviceRect = [&](const RECT& rc) {
    double ax, ay, cx, cy;
    dc.ToDeviceF(rc.left, rc.top, &ax, &ay);
    dc.ToDeviceF(rc.right, rc.bottom, &cx, &cy);
    return RECTL{static_cast<LONG>(std::lround(std::min(ax, cx))), static_cast<LONG>(std::lround(std::min(ay, cy))),
                 static_cast<LONG>(std::lround(std::max(ax, cx))), static_cast<LONG>(std::lround(std::max(ay, cy)))};
  };
  const bool hasClipRect = (options & ETO_CLIPPED) && rect;
  const RECTL clipRect = hasClipRect ? deviceRect(*rect) : RECTL{};
  bool opaque = false;
  RECTL opaqueRect{};
  // Only one opaque rectangle is passed on: the caller's with ETO_OPAQUE, otherwise the text
  // background when the background mode is OPAQUE.
  if ((options & ETO_OPAQUE) && rect) opaque = true, opaqueRect = deviceRect(*rect);
  else if (dc.state.bkMode == OPAQUE && count > 0) opaque = true, opaqueRect = background;
  // Underline and strike-out of a horizontal string, from the font's metrics.
  std::vector<RECTL> extra;
  if (r.lf.lfEscapement == 0 && count > 0 && (r.lf.lfUnderline || r.lf.lfStrikeOut)) {
    const IFIMETRICS& m = r.font->Metrics();
    const LONG left = static_cast<LONG>(std::lround(bx)), right = static_cast<LONG>(std::lround(bx + width));
    const LONG base = static_cast<LONG>(std::lround(by));
    // Positions are measured upwards from the baseline, so a negative one lands below it: -100
    // units at scale 0.1 put the top 10 pixels under the baseline. A bar is at least 1 pixel
    // thick, so it cannot vanish at small sizes.
    auto bar = [&](FWORD position, FWORD size) {
      const LONG top = base - Scaled(r, position), thick = std::max<LONG>(1, Scaled(r, size));
      extra.push_back(RECTL{left, top, right, top + thick});
    };
    if (r.lf.lfUnderline) bar(m.fwdUnderscorePosition, m.fwdUnderscoreSize);
    if (r.lf.lfStrikeOut) bar(m.fwdStrikeoutPosition, m.fwdStrikeoutSize);
  }
  const std::u16string chars(reinterpret_cast<const char16_t*>(text), (options & ETO_GLYPH_INDEX) ? 0 : count);
  const FLONG accel = (r.lf.lfEscapement == 0 ? SO_HORIZONTAL : 0) | ((options & ETO_GLYPH_INDEX) ? SO_GLYPHINDEX_TEXTOUT : 0);
  const DWORD codePage = GetACP();
  // Bounds must take in everything the call may mark: the text background, the bars and the opaque
  // rectangle.
  RECTL bounds = background;
  for (const RECTL& e : extra) {
    bounds.left = std::min(bounds.left, e.left), bounds.top = std::min(bounds.top, e.top);
    bounds.right = std::max(bounds.right, e.right), bounds.bottom = std::max(bounds.bottom, e.bottom);
  }
  if (opaque) {
    bounds.left = std::min(bounds.left, opaqueRect.left), bounds.top = std::min(bounds.top, opaqueRect.top);
    bounds.right = std::max(bounds.right, opaqueRect.right), bounds.bottom = std::max(bounds.bottom, opaqueRect.bottom);
  }
  PrinterDc& pdc = *r.dc;
  *result = PrinterTextCall(pdc, bounds, opaque, [=, &pdc](TextCallObjects& o, POINTL offset) -> BOOL {
    // Shifts a device rectangle by the offset the callback is given. Glyphs, background, clip,
    // opaque rectangle and bars all need the same shift to stay aligned.
    auto moved = [&](RECTL v) { return RECTL{v.left - offset.x, v.top - offset.y, v.right - offset.x, v.bottom - offset.y}; };
    // Works on a copy, because the shift is applied in place and the array is then moved into the
    // string object; placed keeps the unshifted positions.
    std::vector<GLYPHPOS> here = placed;
    for (GLYPHPOS& g : here) g.ptl.x -= offset.x, g.ptl.y -= offset.y;
    engine::StringObject string(std::move(here), chars, codePage, accel, moved(background));
    DeviceFontObject object(r, angle);
    // Declared outside the block below because clip may point into it until DrvTextOut returns.
    std::unique_ptr<engine::Clip> cut;
    CLIPOBJ* clip = o.clip;
    if (hasClipRect) {
      auto parts = engine::ClipRects(o.clip, moved(clipRect));
      // No parts left after clipping means there is nothing to print, which counts as success
      // below.
      cut = parts.empty() ? nullptr : std::make_unique<engine::Clip>(parts.data(), parts.size());
      clip = cut ? cut->Object() : nullptr;
    }
    if (!clip) return TRUE;
    RECTL opaqueMoved = moved(opaqueRect);
    // The extra rectangles end with an all-zero one.
    std::vector<RECTL> extraMoved;
    for (const RECTL& e : extra) extraMoved.push_back(moved(e));
    if (!extraMoved.empty()) extraMoved.push_back(RECTL{0, 0, 0, 0});
    // Only the driver can print its own fonts.
    auto textOut = pdc.driver->Get<DrvTextOutFn>(INDEX_DrvTextOut);
    return textOut && textOut(o.surface, string.Object(), &object.font, clip, extraMoved.empty() ? nullptr : extraMoved.data(),
                              opaque ? &opaqueMoved : nullptr, o.fore, o.opaque, o.brushOrg, o.mix);
  });
  return true;
}


namespace {

// No logical font, or one with an empty face name, asks for every family.
bool Wanted(const LOGFONTW* asked, const std::u16string& family) {
  return !asked || !asked->lfFaceName[0] || SameName(family, asked->lfFaceName);
}

// Truncates to fit and always terminates. size counts the terminator and must be at least 1: a
// size of 32 keeps up to 31 characters.
void Copy(const std::u16string& from, WCHAR* to, size_t size) {
  const size_t n = std::min(from.size(), size - 1);
  std::copy_n(from.begin(), n, to);
  to[n] = 0;
}

}  // namespace

}  // namespace platform::gdi

// The printer's device fonts first (DEVICE_FONTTYPE, metrics as the driver reports them at its
// own em), then every TrueType family; with a face name in the logical font, only that family.
extern "C" int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                         DWORD dwFlags) {
  using namespace platform::gdi;
  (void)dwFlags;
  auto dc = ReferenceAnyDc(hdc);
  if (!dc || !lpProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  struct Family {
    ENUMLOGFONTEXW elf{};
    NEWTEXTMETRICEXW ntm{};
    DWORD type = 0;
  };
  // Entries are gathered first and reported afterwards, since the DC lock is held only while the
  // printer's list is read.
  std::vector<Family> families;
  {
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    if (dc->dcType == DeviceContext::Type::kPrinter) {
      std::vector<std::u16string> seen;
      for (const DeviceFont& f : FontsOf(static_cast<PrinterDc&>(*dc)).fonts) {
        const std::u16string family = f.family.empty() ? f.face : f.family;
        // Only the first font of each family is reported. Repeats are found by exact spelling,
        // while the name asked for is compared without regard to case.
        if (!Wanted(lpLogfont, family) || std::find(seen.begin(), seen.end(), family) != seen.end()) continue;
        seen.push_back(family);
        const IFIMETRICS& m = f.Metrics();
        Family e;
        e.type = DEVICE_FONTTYPE;
        Copy(family, e.elf.elfLogFont.lfFaceName, LF_FACESIZE);
        Copy(f.face, e.elf.elfFullName, LF_FULLFACESIZE);
        // In font units and positive, so it is a cell height: ascender 900 and descender 300 give
        // 1200. With 1000 units per em, Realise turns 1200 back into an em of 1000, scale 1, where
        // logical units are pixels.
        e.elf.elfLogFont.lfHeight = m.fwdWinAscender + m.fwdWinDescender;
        e.elf.elfLogFont.lfWeight = m.usWinWeight;
        e.elf.elfLogFont.lfCharSet = m.jWinCharSet;
        e.elf.elfLogFont.lfPitchAndFamily = m.jWinPitchAndFamily;
        e.elf.elfLogFont.lfOutPrecision = OUT_DEVICE_PRECIS;
        TEXTMETRICW& tm = e.ntm.ntmTm.tm;
        tm.tmAscent = m.fwdWinAscender;
        tm.tmDescent = m.fwdWinDescender;
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
        tm.tmAveCharWidth = m.fwdAveCharWidth;
        tm.tmMaxCharWidth = m.fwdMaxCharInc;
        tm.tmWeight = m.usWinWeight;
        tm.tmCharSet = m.jWinCharSet;
        tm.tmPitchAndFamily = static_cast<BYTE>(m.jWinPitchAndFamily | TMPF_DEVICE);
        e.ntm.ntmTm.ntmSizeEM = static_cast<UINT>(m.fwdUnitsPerEm);
        e.ntm.ntmTm.ntmCellHeight = static_cast<UINT>(tm.tmHeight);
        e.ntm.ntmTm.ntmAvgWidth = static_cast<UINT>(tm.tmAveCharWidth);
        families.push_back(e);
      }
    }
  }
  for (const std::u16string& family : TrueTypeFamilies()) {
    if (!Wanted(lpLogfont, family)) continue;
    Family e;
    e.type = TRUETYPE_FONTTYPE;
    Copy(family, e.elf.elfLogFont.lfFaceName, LF_FACESIZE);
    Copy(family, e.elf.elfFullName, LF_FULLFACESIZE);
    e.elf.elfLogFont.lfWeight = FW_NORMAL;
    // The character set asked for is echoed back rather than looked up in the font.
    e.elf.elfLogFont.lfCharSet = lpLogfont ? lpLogfont->lfCharSet : DEFAULT_CHARSET;
    e.elf.elfLogFont.lfOutPrecision = OUT_STROKE_PRECIS;
    e.ntm.ntmTm.tm.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR;
    families.push_back(e);
  }
  // The procedure runs without the DC locked, as it may draw on it.
  int last = 1;
  for (const Family& e : families) {
    last = lpProc(&e.elf.elfLogFont, &e.ntm.ntmTm.tm, e.type, lParam);
    // A zero from the procedure ends the enumeration and becomes the result; otherwise the last
    // call's value is returned.
    if (last == 0) break;
  }
  return last;
}
