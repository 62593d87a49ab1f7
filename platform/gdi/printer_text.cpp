// Text on printer DCs: ExtTextOutW → DrvTextOut, or EngTextOut (printer_text.h).
#include "gdi/printer_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/font_objects.h"
#include "engine/objects.h"
#include "engine/path.h"
#include "engine/text_objects.h"
#include "gdi/printer_dc.h"
#include "gdi/printer_draw.h"

namespace platform::gdi {
namespace {

using DrvTextOutFn = BOOL(APIENTRY*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                     POINTL*, MIX);

// A font object's identity: the same face at the same angle keeps its iUniq, as a realisation does.
ULONG UniqueOf(const FontFace* face, LONG escapement) {
  // The map and the counter are shared by the whole process, hence the mutex. Numbers start at 1:
  // a first face at escapement 0 gets 1, the same face at 900 gets 2, and asking again at 0 gives
  // 1 back.
  static std::mutex lock;
  static std::map<std::pair<const FontFace*, LONG>, ULONG> ids;
  static ULONG next = 1;
  std::lock_guard<std::mutex> g(lock);
  // emplace leaves an existing entry alone, so the counter moves on only when the pair is new.
  auto [it, added] = ids.emplace(std::make_pair(face, escapement), next);
  if (added) ++next;
  return it->second;
}

// The character set a logical font is realised in: the one it asks for, but a font that asks for
// none (DEFAULT_CHARSET) on a system whose ANSI code page is a double-byte one is realised in that
// code page's character set when the face covers the code page (its OS/2 code-page bits), as
// Windows realises it.
BYTE RealisedCharset(FT_Face ft, BYTE asked) {
  if (asked != DEFAULT_CHARSET || ft == nullptr) return asked;
  struct DoubleByteSet {
    UINT codePage;
    int rangeBit;  // bit of ulCodePageRange1
    BYTE charset;
  };
  // Each row ties an ANSI code page to its bit in the OS/2 table. On code page 932 the test is bit
  // 17, mask 0x20000; a face without that bit keeps the character set it asked for.
  static constexpr DoubleByteSet kSets[] = {{932, 17, SHIFTJIS_CHARSET},
                                            {936, 18, GB2312_CHARSET},
                                            {949, 19, HANGEUL_CHARSET},
                                            {950, 20, CHINESEBIG5_CHARSET}};
  // FreeType gives null here for a face that has no OS/2 table; its coverage is then unknown and
  // the asked character set stands.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  if (os2 == nullptr) return asked;
  const UINT acp = GetACP();
  for (const DoubleByteSet& set : kSets)
    if (set.codePage == acp && (os2->ulCodePageRange1 & (1ul << set.rangeBit)) != 0) return set.charset;
  return asked;
}

// The IFIMETRICS of a TrueType face, its names after the record. The face names the logical font
// asked for (the platform's stand-in faces answer for the Windows faces they replace).
std::vector<ULONGLONG> MetricsOf(FontFace& face, const LOGFONTW& lf) {
  std::u16string name(lf.lfFaceName);
  if (name.empty()) name = face.faceName;
  // The count includes the terminating null, which the copies from c_str() below bring along.
  const size_t nameBytes = (name.size() + 1) * sizeof(WCHAR);
  const size_t total = sizeof(IFIMETRICS) + 2 * nameBytes;
  // ULONGLONG elements give the record 8-byte alignment, which a BYTE vector would not promise.
  // The size is rounded up (210 bytes need 27 elements), and the zero fill leaves the fields not
  // set below at 0.
  std::vector<ULONGLONG> block((total + 7) / 8, 0);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(block.data());
  BYTE* base = reinterpret_cast<BYTE*>(block.data());
  ifi->cjThis = static_cast<ULONG>(total);
  // The dpwsz fields are byte offsets from the start of the block, not pointers, so the block
  // stays valid when the vector is moved. The style and unique names share the face name's offset.
  ifi->dpwszFamilyName = sizeof(IFIMETRICS);
  ifi->dpwszFaceName = static_cast<PTRDIFF>(sizeof(IFIMETRICS) + nameBytes);
  ifi->dpwszStyleName = ifi->dpwszUniqueName = ifi->dpwszFaceName;
  std::memcpy(base + ifi->dpwszFamilyName, name.c_str(), nameBytes);
  std::memcpy(base + ifi->dpwszFaceName, name.c_str(), nameBytes);
  FT_Face ft = face.face;
  const double upem = ft->units_per_EM ? ft->units_per_EM : 2048;
  // Turns device pixels into the font's design units. With 2048 units and an em of 100 pixels the
  // factor is 20.48, so an ascent of 90 pixels becomes 1843. The lower limit of 1.0 prevents a
  // division by zero.
  const double toUnits = upem / std::max(1.0, face.em);
  const TEXTMETRICW& tm = face.metrics;
  ifi->jWinCharSet = RealisedCharset(ft, lf.lfCharSet);
  ifi->jWinPitchAndFamily = tm.tmPitchAndFamily;
  ifi->usWinWeight = static_cast<USHORT>(tm.tmWeight);
  ifi->flInfo = FM_INFO_TECH_TRUETYPE;
  ifi->fsSelection = static_cast<USHORT>((tm.tmItalic ? FM_SEL_ITALIC : 0) | (tm.tmWeight >= FW_BOLD ? FM_SEL_BOLD : 0));
  ifi->fwdUnitsPerEm = static_cast<FWORD>(upem);
  ifi->fwdWinAscender = static_cast<FWORD>(std::lround(tm.tmAscent * toUnits));
  ifi->fwdWinDescender = static_cast<FWORD>(std::lround(tm.tmDescent * toUnits));
  ifi->fwdAveCharWidth = static_cast<FWORD>(std::lround(tm.tmAveCharWidth * toUnits));
  // FreeType already keeps the underline values and the bounding box in design units, so unlike
  // the text metrics they are not scaled.
  ifi->fwdUnderscoreSize = static_cast<FWORD>(ft->underline_thickness);
  ifi->fwdUnderscorePosition = static_cast<FWORD>(ft->underline_position);
  ifi->fwdMaxCharInc = static_cast<FWORD>(std::lround(tm.tmMaxCharWidth * toUnits));
  ifi->wcFirstChar = tm.tmFirstChar;
  ifi->wcLastChar = tm.tmLastChar;
  ifi->wcDefaultChar = tm.tmDefaultChar;
  ifi->wcBreakChar = tm.tmBreakChar;
  ifi->rclFontBox = RECTL{static_cast<LONG>(ft->bbox.xMin), static_cast<LONG>(ft->bbox.yMax),
                          static_cast<LONG>(ft->bbox.xMax), static_cast<LONG>(ft->bbox.yMin)};
  ifi->ptlBaseline = POINTL{1, 0};
  ifi->ptlAspect = POINTL{1, 1};
  ifi->ptlCaret = POINTL{0, 1};
  return block;
}

// Renders one glyph of the face as a 1-bit image turned by `angle` (radians, counter-clockwise).
bool RenderGlyph(const std::shared_ptr<FontFace>& face, double angle, HGLYPH hg, engine::GlyphImage* out) {
  // The transform and the glyph slot belong to the shared FT_Face. The lock is held until the
  // bitmap is copied, because another load on the same face would overwrite the slot.
  std::lock_guard<std::mutex> g(face->lock);
  FT_Face ft = face->face;
  // The matrix is in 16.16 fixed point, in the order xx, xy, yx, yy, with y pointing up. At 90
  // degrees it is 0, -65536, 65536, 0.
  FT_Matrix turn{static_cast<FT_Fixed>(std::lround(std::cos(angle) * 65536.0)),
                 static_cast<FT_Fixed>(std::lround(-std::sin(angle) * 65536.0)),
                 static_cast<FT_Fixed>(std::lround(std::sin(angle) * 65536.0)),
                 static_cast<FT_Fixed>(std::lround(std::cos(angle) * 65536.0))};
  FT_Set_Transform(ft, angle != 0 ? &turn : nullptr, nullptr);
  const FT_Error err = FT_Load_Glyph(ft, static_cast<FT_UInt>(hg), FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO);
  // The transform stays set on the face until it is replaced, so it is cleared before the error
  // check; otherwise a failed load would leave later users of the face with turned glyphs.
  FT_Set_Transform(ft, nullptr, nullptr);
  if (err) return false;
  const FT_Bitmap& bm = ft->glyph->bitmap;
  const LONG w = static_cast<LONG>(bm.width), h = static_cast<LONG>(bm.rows);
  // Output rows are packed to whole bytes: 10 pixels take 2 bytes. FreeType's own pitch can be
  // larger, which is why the rows are copied one at a time.
  const LONG stride = (w + 7) / 8;
  // bitmap_top counts upwards from the baseline to the top row, while device y grows downwards,
  // hence the minus sign.
  out->origin = POINTL{ft->glyph->bitmap_left, -ft->glyph->bitmap_top};
  out->size = SIZEL{w, h};
  out->rows.assign(static_cast<size_t>(stride * h), 0);
  if (bm.pixel_mode == FT_PIXEL_MODE_MONO && bm.buffer) {
    for (LONG y = 0; y < h; ++y) {
      // With a negative pitch the top row lies last in memory. For 3 rows and a pitch of -4, y = 0
      // reads at offset 8 and y = 2 at offset 0. A glyph without a buffer, such as a space, keeps
      // its zeroed rows.
      const unsigned char* src = bm.buffer + (bm.pitch >= 0 ? y : (y - h + 1)) * bm.pitch;
      std::memcpy(out->rows.data() + y * stride, src, static_cast<size_t>(stride));
    }
  }
  const LONG advance = face->Advance(static_cast<UINT>(hg));
  // The fx fields are 28.4 fixed point, so whole pixels are multiplied by 16.
  out->data.fxD = advance * 16;
  out->data.fxA = ft->glyph->bitmap_left * 16;
  out->data.fxAB = (ft->glyph->bitmap_left + w) * 16;
  out->data.fxInkTop = ft->glyph->bitmap_top * 16;
  out->data.fxInkBottom = (ft->glyph->bitmap_top - h) * 16;
  out->data.rclInk = RECTL{out->origin.x, out->origin.y, out->origin.x + w, out->origin.y + h};
  // The advance vector is 32.32 fixed point, with y negated for the page's downward axis: 10
  // pixels at 90 degrees give x near 0 and y = -10 * 2^32.
  out->data.ptqD.x.QuadPart = static_cast<LONGLONG>(std::llround(advance * std::cos(angle) * 4294967296.0));
  out->data.ptqD.y.QuadPart = static_cast<LONGLONG>(std::llround(-advance * std::sin(angle) * 4294967296.0));
  return true;
}

// The whole font file of a TrueType face.
std::vector<BYTE> FileOf(const std::shared_ptr<FontFace>& face) {
  std::lock_guard<std::mutex> g(face->lock);
  FT_ULong length = 0;
  // Tag 0 means the whole file to FreeType, and a null buffer with length 0 asks only for its
  // size; the second call then reads the bytes. A face that is not SFNT, or a failed read, gives
  // an empty vector.
  if (!FT_IS_SFNT(face->face) || FT_Load_Sfnt_Table(face->face, 0, 0, nullptr, &length) || length == 0) return {};
  std::vector<BYTE> file(length);
  if (FT_Load_Sfnt_Table(face->face, 0, 0, file.data(), &length)) return {};
  return file;
}

RECTL BoxOf(const std::vector<std::pair<double, double>>& points) {
  double l = points[0].first, r = l, t = points[0].second, b = t;
  for (const auto& [px, py] : points) l = std::min(l, px), r = std::max(r, px), t = std::min(t, py), b = std::max(b, py);
  return RECTL{static_cast<LONG>(std::floor(l)), static_cast<LONG>(std::floor(t)), static_cast<LONG>(std::ceil(r)),
               static_cast<LONG>(std::ceil(b))};
}

// Subtracts the offset, taking page pixels to band pixels: y = 1000 in a band whose origin is at
// 800 becomes 200.
RECTL Moved(RECTL r, POINTL by) { return RECTL{r.left - by.x, r.top - by.y, r.right - by.x, r.bottom - by.y}; }

}  // namespace

// Works out the whole layout at once in page pixels, then hands PrinterTextCall a closure that
// builds the DDI objects and draws. The return value only says whether the DC was a printer DC;
// whether drawing succeeded is in *result.
bool PrinterTextOut(DeviceContext& any, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                    const TextRun& run, const std::shared_ptr<FontFace>& face, BOOL* result) {
  if (any.dcType != DeviceContext::Type::kPrinter) return false;
  auto& dc = static_cast<PrinterDc&>(any);
  const TEXTMETRICW& tm = face->metrics;
  const LOGFONTW lf = dc.state.font->logfont;
  // Escapement is in tenths of a degree, counter-clockwise. At 900 the baseline direction (ux, uy)
  // is (0, -1), up the page, and the descent direction (vx, vy) is (1, 0).
  const double angle = lf.lfEscapement / 10.0 * M_PI / 180.0;
  const double ux = std::cos(angle), uy = -std::sin(angle);  // along the baseline, on the page
  const double vx = -uy, vy = ux;                            // down, across it
  const UINT align = dc.state.textAlign;
  // With TA_UPDATECP the string starts at the DC's current position and the caller's x and y are
  // ignored.
  if (align & TA_UPDATECP) x = dc.state.position.x, y = dc.state.position.y;
  double ox, oy;
  dc.ToDeviceF(x, y, &ox, &oy);
  double bx, by;
  PlaceRun(dc, ox, oy, run.width, tm, ux, uy, &bx, &by);

  // Glyph positions on the baseline, in device pixels.
  std::vector<GLYPHPOS> glyphs(run.glyphs.size());
  // The pen keeps the unrounded sum and each position is rounded by itself, so errors do not build
  // up: after ten advances of 10 at 45 degrees x has moved 71 pixels, where adding rounded steps
  // of 7 would give 70. run.dx needs an entry for each glyph.
  double pen = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    glyphs[i].hg = run.glyphs[i];
    glyphs[i].ptl = POINTL{static_cast<LONG>(std::lround(bx + pen * ux)), static_cast<LONG>(std::lround(by + pen * uy))};
    pen += run.dx[i];
  }
  const double asc = tm.tmAscent, desc = tm.tmDescent, w = run.width;
  // The four corners lie an ascent above and a descent below both ends of the baseline. For a
  // start at (10, 100), width 60, ascent 20 and descent 5, a horizontal string gives (10, 80, 70,
  // 105).
  const RECTL background = BoxOf({{bx - asc * vx, by - asc * vy},
                                  {bx - asc * vx + w * ux, by - asc * vy + w * uy},
                                  {bx + desc * vx, by + desc * vy},
                                  {bx + desc * vx + w * ux, by + desc * vy + w * uy}});
  // The mapping can flip an axis, so the corners are sorted after conversion; an inverted
  // rectangle would otherwise count as empty.
  auto deviceRect = [&](const RECT& r) {
    double ax, ay, cx, cy;
    dc.ToDeviceF(r.left, r.top, &ax, &ay);
    dc.ToDeviceF(r.right, r.bottom, &cx, &cy);
    return RECTL{static_cast<LONG>(std::lround(std::min(ax, cx))), static_cast<LONG>(std::lround(std::min(ay, cy))),
                 static_cast<LONG>(std::lround(std::max(ax, cx))), static_cast<LONG>(std::lround(std::max(ay, cy)))};
  };
  const bool hasClipRect = (options & ETO_CLIPPED) && rect;
  const RECTL clipRect = hasClipRect ? deviceRect(*rect) : RECTL{};
  // The opaque box: the caller's rectangle, or with an opaque background mode the string's box.
  bool opaque = false;
  RECTL opaqueRect{};
  // The caller's rectangle takes precedence over the string's box and is painted even when count
  // is 0, whereas the background mode paints nothing for an empty string.
  if ((options & ETO_OPAQUE) && rect) opaque = true, opaqueRect = deviceRect(*rect);
  else if (dc.state.bkMode == OPAQUE && count > 0) opaque = true, opaqueRect = background;
  // Underline and strike-out of a horizontal string.
  std::vector<RECTL> extra;
  if (lf.lfEscapement == 0 && count > 0) {
    const LONG left = static_cast<LONG>(std::lround(bx)), right = static_cast<LONG>(std::lround(bx + w));
    const LONG base = static_cast<LONG>(std::lround(by));
    const LONG thick = std::max<LONG>(1, face->underlineThickness);
    if (lf.lfUnderline) extra.push_back(RECTL{left, base + face->underlinePosition, right, base + face->underlinePosition + thick});
    if (lf.lfStrikeOut) {
      // The line sits a third of the ascent above the baseline: with the baseline at 100 and an
      // ascent of 30 it starts at 90.
      const LONG mid = base - tm.tmAscent / 3;
      extra.push_back(RECTL{left, mid, right, mid + thick});
    }
  }
  RECTL bounds = background;
  if (opaque) {
    bounds.left = std::min(bounds.left, opaqueRect.left), bounds.top = std::min(bounds.top, opaqueRect.top);
    bounds.right = std::max(bounds.right, opaqueRect.right), bounds.bottom = std::max(bounds.bottom, opaqueRect.bottom);
  }

  // With ETO_GLYPH_INDEX the caller's array holds glyph indices, not characters, so the string
  // object is given no characters.
  const std::u16string chars(reinterpret_cast<const char16_t*>(text), (options & ETO_GLYPH_INDEX) ? 0 : count);
  const FLONG accel = (lf.lfEscapement == 0 ? SO_HORIZONTAL : 0) | ((options & ETO_GLYPH_INDEX) ? SO_GLYPHINDEX_TEXTOUT : 0);
  const DWORD codePage = GetACP();
  // The closure may run only at the end of the page, so it holds its own reference to the face and
  // copies of the other values. The DC is captured by reference and must outlive a recorded call.
  std::shared_ptr<FontFace> kept = face;
  const ULONG uniq = UniqueOf(face.get(), lf.lfEscapement);
  const ULONG dpi = dc.pdev.gdiInfo.ulLogPixelsY;
  const LONG escapement = lf.lfEscapement;

  *result = PrinterTextCall(dc, bounds, opaque, [=, &dc](TextCallObjects& o, POINTL offset) -> BOOL {
    // The closure can run once per band. Each run shifts a fresh copy, so the page positions stay
    // intact for the next band.
    std::vector<GLYPHPOS> placed = glyphs;
    for (GLYPHPOS& g : placed) g.ptl.x -= offset.x, g.ptl.y -= offset.y;
    engine::StringObject string(std::move(placed), chars, codePage, accel, Moved(background, offset));
    // The font: notional units to device pixels, turned by the escapement.
    std::vector<ULONGLONG> ifi = MetricsOf(*kept, lf);
    const double upem = kept->face->units_per_EM ? kept->face->units_per_EM : 2048;
    const double s = kept->em / upem;
    const double a = escapement / 10.0 * M_PI / 180.0;
    engine::Xform xform(XFORML{static_cast<FLOATL>(s * std::cos(a)), static_cast<FLOATL>(-s * std::sin(a)),
                               static_cast<FLOATL>(s * std::sin(a)), static_cast<FLOATL>(s * std::cos(a)), 0, 0});
    FONTOBJ font{};
    font.iUniq = uniq;
    font.iFace = 0;
    font.cxMax = static_cast<ULONG>(std::max<LONG>(0, kept->metrics.tmMaxCharWidth));
    font.flFontType = FO_TYPE_TRUETYPE;
    font.iTTUniq = uniq;
    font.sizLogResPpi = SIZE{static_cast<LONG>(dpi), static_cast<LONG>(dpi)};
    engine::AttachFontObject(&font, xform.Object(), reinterpret_cast<IFIMETRICS*>(ifi.data()));
    engine::AttachGlyphSource(
        &font, [kept, a](HGLYPH hg, engine::GlyphImage* out) { return RenderGlyph(kept, a, hg, out); },
        [kept]() { return FileOf(kept); });
    engine::SetGlyphHandleCount(&font, static_cast<ULONG>(std::max<FT_Long>(0, kept->face->num_glyphs)));
    // ETO_CLIPPED: the DC's clip cut to the caller's rectangle.
    std::unique_ptr<engine::Clip> cut;
    CLIPOBJ* clip = o.clip;
    if (hasClipRect) {
      auto parts = engine::ClipRects(o.clip, Moved(clipRect, offset));
      // When the rectangle and the clip do not meet, clip becomes null, the drawing is skipped and
      // done stays TRUE: a fully clipped string counts as success.
      cut = parts.empty() ? nullptr : std::make_unique<engine::Clip>(parts.data(), parts.size());
      clip = cut ? cut->Object() : nullptr;
    }
    BOOL done = TRUE;
    if (clip) {
      RECTL opaqueMoved = Moved(opaqueRect, offset);
      std::vector<RECTL> extraMoved;
      for (const RECTL& r : extra) extraMoved.push_back(Moved(r, offset));
      // The DDI expects the extra rectangles to end with an empty one; without it the driver would
      // read past the array.
      if (!extraMoved.empty()) extraMoved.push_back(RECTL{0, 0, 0, 0});
      RECTL* pExtra = extraMoved.empty() ? nullptr : extraMoved.data();
      RECTL* pOpaque = opaque ? &opaqueMoved : nullptr;
      auto surface = engine::SurfaceFromObject(o.surface);
      const FLONG hooks = surface ? surface->Hooks() : 0;
      auto textOut = (hooks & HOOK_TEXTOUT) ? dc.driver->Get<DrvTextOutFn>(INDEX_DrvTextOut) : nullptr;
      done = textOut && textOut(o.surface, string.Object(), &font, clip, pExtra, pOpaque, o.fore, o.opaque, o.brushOrg, o.mix);
      if (!done) done = EngTextOut(o.surface, string.Object(), &font, clip, pExtra, pOpaque, o.fore, o.opaque, o.brushOrg, o.mix);
    }
    // The attachments refer to locals of this call, so they are removed before those go out of
    // scope, whether or not drawing succeeded.
    engine::DetachGlyphSource(&font);
    engine::DetachFontObject(&font);
    return done;
  });
  return true;
}

}  // namespace platform::gdi
