// Fonts and text of memory and surface DCs: CreateFontIndirectW, metrics and extents, TextOutW
// and ExtTextOutW (fonts.h).
#include "gdi/fonts.h"
#include "gdi/device_fonts.h"
#include "gdi/printer_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/path.h"
#include "gdi/printer_draw.h"
#include "gdi/raster.h"

namespace platform::gdi {

namespace {

// Guards g_library and g_faces. RealizeFont holds it for the whole lookup and construction, so two
// threads cannot build the same face twice.
std::mutex g_fontLock;
FT_Library g_library = nullptr;
// Realised faces by family, height, width, bold, italic and fixed pitch. Fonts with equal keys
// share one FontFace, which is why each face has a lock of its own.
std::map<std::string, std::shared_ptr<FontFace>> g_faces;

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Windows face names and the families that stand in for them here.
struct FaceAlias {
  const char* windows;
  const char* family;
};
// Searched from the top without regard to case; the first match wins. The empty name in the first
// row gives a font without a face name its default family.
constexpr FaceAlias kFaceAliases[] = {
    {"", "DejaVu Sans"},
    {"MS Shell Dlg", "DejaVu Sans"},
    {"MS Shell Dlg 2", "DejaVu Sans"},
    {"MS Sans Serif", "DejaVu Sans"},
    {"Microsoft Sans Serif", "DejaVu Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"System", "DejaVu Sans"},
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};

// Gives the family to ask fontconfig for. "@Arial" loses its '@' and becomes "Liberation Sans"; a
// name not in the table is passed on unchanged.
std::string FamilyFor(std::string face) {
  if (!face.empty() && face[0] == '@') face.erase(0, 1);  // vertical faces are drawn horizontally here
  for (const FaceAlias& a : kFaceAliases)
    if (strcasecmp(a.windows, face.c_str()) == 0) return a.family;
  return face;
}

// Our own fontconfig configuration (loaded once, freed when the process ends), so that no
// library-wide default configuration is left behind.
FcConfig* Fontconfig() {
  static FcConfig* config = [] {
    FcConfig* c = FcInitLoadConfigAndFonts();
    // atexit takes a plain function, so the lambda cannot capture c. It calls Fontconfig() again,
    // which by then returns the stored pointer; a failed load leaves it null and nothing is
    // destroyed.
    std::atexit([] {
      if (FcConfig* p = Fontconfig()) FcConfigDestroy(p);
    });
    return c;
  }();
  return config;
}

}  // namespace

// Lists the installed families once each, in sorted order, for EnumFontFamiliesExW.
std::vector<std::u16string> TrueTypeFamilies() {
  std::vector<std::u16string> out;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(Fontconfig(), pattern, fields);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    FcChar8* format = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
    // Skips a font only if its format is known and is neither TrueType nor CFF; one that reports
    // no format is kept.
    if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch &&
        strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 &&
        strcmp(reinterpret_cast<const char*>(format), "CFF") != 0)
      continue;
    // family points into the font set, so it is copied before the set is destroyed below.
    const std::string name(reinterpret_cast<const char*>(family));
    std::u16string wide;
    for (unsigned char c : name) wide += static_cast<char16_t>(c);  // family names of the stand-in faces are ASCII
    out.push_back(wide);
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(pattern);
  // A family can come back more than once, for instance under both formats. unique removes only
  // neighbouring repeats, so the sort has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

namespace {

// The font file and face index fontconfig chooses for a family, weight and slant.
bool MatchFile(const std::string& family, int weight, bool italic, bool fixedPitch, std::string* file, int* index,
               std::string* matchedFamily) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (fixedPitch) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  // Only two weights are asked for: 600 and above is bold, anything lower regular. RealizeFont
  // uses the same limit in its cache key.
  FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must be applied to the pattern before FcFontMatch, which expects a
  // completed pattern.
  FcConfigSubstitute(Fontconfig(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  // fontconfig answers with the nearest font, not necessarily the family asked for, so the family
  // actually found is returned as well.
  FcPattern* match = FcFontMatch(Fontconfig(), pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  FcChar8* fam = nullptr;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (ok) {
    *file = reinterpret_cast<const char*>(path);
    int i = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &i);
    *index = i;
    if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam) *matchedFamily = reinterpret_cast<const char*>(fam);
  }
  // path and fam belong to match; they have been copied into the caller's strings by now.
  FcPatternDestroy(match);
  return ok;
}

// Rounds to nearest, with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }

}  // namespace

// Returns 0, the missing-glyph index, for a character the face does not map. The caller holds the
// face's lock.
UINT FontFace::GlyphIndex(WCHAR c) { return FT_Get_Char_Index(face, c); }

// The glyph's width in pixels, loaded once and then remembered. The caller must hold the face's
// lock, since both the FreeType face and the advances map are changed here.
LONG FontFace::Advance(UINT glyph) {
  if (auto it = advances.find(glyph); it != advances.end()) return it->second;
  // cairo sets its own size and transform on the shared face when it draws: set ours again.
  FT_Set_Transform(face, nullptr, nullptr);
  // FreeType sizes are in 1/64 point, and at 72 dpi a point is a pixel: an em of 16 is passed as
  // 1024.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
  LONG advance = 0;
  // The advance is in 1/64 pixel as well: 600 is 9.375 and gives 9 at xScale 1. If the glyph
  // cannot be loaded, 0 is kept and remembered.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) advance = Round(face->glyph->advance.x / 64.0 * xScale);
  advances[glyph] = advance;
  return advance;
}

// Finds or builds the face for a logical font whose height and width are already in device pixels.
// Null means that FreeType or the font file could not be opened or no font matched.
std::shared_ptr<FontFace> RealizeFont(const LOGFONTW& lf) {
  LOGFONTW key = lf;
  key.lfFaceName[LF_FACESIZE - 1] = 0;
  const std::string face = Narrow(std::u16string(key.lfFaceName));
  const std::string family = FamilyFor(face);
  const int weight = key.lfWeight == FW_DONTCARE ? FW_NORMAL : key.lfWeight;
  const bool italic = key.lfItalic != 0;
  const bool fixedPitch = (key.lfPitchAndFamily & 3) == FIXED_PITCH;
  char id[256];
  // Escapement is left out of the key because faces are measured unrotated; DrawRun and
  // AddRunToPath apply the angle. At most 31 one-byte characters come from the face name, so the
  // buffer is ample.
  snprintf(id, sizeof id, "%s|%d|%d|%d|%d|%d", family.c_str(), static_cast<int>(key.lfHeight), static_cast<int>(key.lfWidth),
           weight >= 600, italic, fixedPitch);
  std::lock_guard<std::mutex> g(g_fontLock);
  if (auto it = g_faces.find(id); it != g_faces.end()) return it->second;
  if (!g_library && FT_Init_FreeType(&g_library) != 0) return nullptr;
  std::string file, matched;
  int index = 0;
  // The second try drops the fixed-pitch request and names the default family, for when the first
  // finds no file at all.
  if (!MatchFile(family, weight, italic, fixedPitch, &file, &index, &matched) &&
      !MatchFile("DejaVu Sans", weight, italic, false, &file, &index, &matched))
    return nullptr;
  auto f = std::make_shared<FontFace>();
  if (FT_New_Face(g_library, file.c_str(), index, &f->face) != 0) return nullptr;
  FT_Face ft = f->face;
  const double upem = ft->units_per_EM ? ft->units_per_EM : 2048;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
  const double winAscent = os2 ? os2->usWinAscent : ft->ascender;
  // FreeType's descender is negative below the baseline, so it is negated to match usWinDescent,
  // which is positive.
  const double winDescent = os2 ? os2->usWinDescent : -ft->descender;
  // A negative height is the em size, a positive one the cell height, 0 a default cell of 16.
  LONG height = key.lfHeight == 0 ? 16 : key.lfHeight;
  // With 2048 units per em, ascent 1854 and descent 434, a height of 16 gives 16 * 2048 / 2288,
  // about 14.3 pixels of em, while -16 gives exactly 16.
  f->em = height < 0 ? -height : height * upem / (winAscent + winDescent);
  // The em is clamped to 1 to 4000 pixels before px is derived from it, so the metrics below
  // describe the clamped size.
  if (f->em < 1) f->em = 1;
  if (f->em > 4000) f->em = 4000;
  FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(f->em * 64)), 72, 72);  // em in pixels
  const double px = f->em / upem;
  // Falls back to half the em when the font states no average width.
  const LONG avg = os2 && os2->xAvgCharWidth ? Round(os2->xAvgCharWidth * px) : Round(f->em / 2);
  // A requested width stretches the glyphs horizontally: 10 against an average of 8 gives 1.25.
  // Zero or a negative width keeps the natural proportions.
  if (key.lfWidth > 0 && avg > 0) f->xScale = static_cast<double>(key.lfWidth) / avg;
  TEXTMETRICW& tm = f->metrics;
  tm.tmAscent = Round(winAscent * px);
  tm.tmDescent = Round(winDescent * px);
  // Added up from the rounded parts, so height is always ascent plus descent.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - Round(f->em));
  if (hhea) {
    // The line gap less whatever the Windows cell already adds over the hhea height. With a gap of
    // 67, a cell of 2288 and hhea values 1854 and -434, nothing is taken off and all 67 units
    // remain.
    const double lineGap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
    tm.tmExternalLeading = std::max<LONG>(0, Round(lineGap * px));
  }
  tm.tmAveCharWidth = key.lfWidth > 0 ? key.lfWidth : avg;
  tm.tmMaxCharWidth = Round((ft->bbox.xMax - ft->bbox.xMin) * px * f->xScale);
  tm.tmWeight = weight;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = key.lfItalic;
  tm.tmUnderlined = key.lfUnderline;
  tm.tmStruckOut = key.lfStrikeOut;
  // TMPF_FIXED_PITCH (1) is set for variable-pitch fonts; 6 = vector and TrueType.
  const bool mono = FT_IS_FIXED_WIDTH(ft);
  tm.tmPitchAndFamily = static_cast<BYTE>((mono ? 0 : 1) | 6 | (mono ? FF_MODERN : FF_SWISS));
  tm.tmCharSet = key.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : key.lfCharSet;
  // FreeType gives the underline position as negative below the baseline; here it becomes a
  // distance downwards. Position and thickness are at least 1 pixel, so the line stays visible and
  // off the baseline.
  f->underlinePosition = std::max<LONG>(1, Round(-ft->underline_position * px));
  f->underlineThickness = std::max<LONG>(1, Round(ft->underline_thickness * px));
  for (char c : matched) f->faceName.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  // Hinting off for drawing keeps the outlines smooth at dialog sizes; metrics stay hinted.
  f->cairoFace = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
  // Stored only once it is complete. A failure above stores nothing, so the next request tries
  // again.
  g_faces[id] = f;
  return f;
}

// Realises the font on first use and keeps the face. RealizeFont takes g_fontLock while lock_ is
// held, so the two must be taken in that order everywhere. A null result is not kept as final: the
// next call tries again.
std::shared_ptr<FontFace> Font::Face() {
  std::lock_guard<std::mutex> g(lock_);
  if (!face_) face_ = RealizeFont(logfont);
  return face_;
}

// Turns text into glyphs and pixel advances, with their sum as the run's width. It takes the
// face's lock itself, and that mutex is not recursive, so callers must not hold it.
TextRun ShapeText(FontFace& face, const WCHAR* text, int count, bool glyphIndexes, const INT* lpDx, int charExtra) {
  TextRun run;
  std::lock_guard<std::mutex> g(face.lock);
  for (int i = 0; i < count; ++i) {
    const UINT glyph = glyphIndexes ? text[i] : face.GlyphIndex(text[i]);
    // Advances from the caller stand alone; charExtra is added only to the face's own widths.
    const LONG advance = lpDx ? lpDx[i] : face.Advance(glyph) + charExtra;
    run.glyphs.push_back(glyph);
    run.dx.push_back(advance);
    run.width += advance;
  }
  return run;
}

// Measures how many device pixels one logical unit covers along each axis. The default TextScale,
// for plain mappings, leaves sizes alone.
TextScale TextScaleOf(const DeviceContext& dc) {
  TextScale scale;
  if (dc.PlainMapping()) return scale;
  double ox, oy, xx, xy, yx, yy;
  // Maps the origin and one unit along each axis. Subtracting the origin removes any shift, and
  // the length of the difference still holds when the axes are turned or flipped.
  dc.ToDeviceF(0, 0, &ox, &oy);
  dc.ToDeviceF(1, 0, &xx, &xy);
  dc.ToDeviceF(0, 1, &yx, &yy);
  const double x = std::hypot(xx - ox, xy - oy), y = std::hypot(yx - ox, yy - oy);
  if (!(x > 0) || !(y > 0)) return scale;  // a degenerate mapping: measure as MM_TEXT
  scale.plain = false;
  scale.x = x;
  scale.y = y;
  return scale;
}

// Gives the logical font at its device size. The sign of the height survives, because it tells an
// em height from a cell height.
LOGFONTW TextScale::DeviceFont(const LOGFONTW& lf) const {
  LOGFONTW d = lf;
  if (plain) return d;
  // A height or width asked for stays one on the device, however small.
  auto scaled = [](LONG v, double by) {
    // Zero means a default size, not a small one, so it must stay zero.
    if (v == 0) return v;
    const LONG s = static_cast<LONG>(std::lround(std::fabs(static_cast<double>(v)) * by));
    // At a scale of 0.02 a height of -12 comes to 0.24, which rounds to 0; it is raised to 1 and
    // returned as -1.
    return (v < 0 ? -1 : 1) * std::max<LONG>(1, s);
  };
  d.lfHeight = scaled(lf.lfHeight, y);
  d.lfWidth = scaled(lf.lfWidth, x);
  return d;
}

// Converts advances by rounding the running position and taking differences, so the total stays
// right. At 0.5 pixels per unit, advances 3, 3, 3 end at 2, 3 and 5 and become 2, 1, 2; rounding
// each alone would give 6 in all.
std::vector<INT> TextScale::DeviceAdvances(const INT* lpDx, int count) const {
  std::vector<INT> out(lpDx, lpDx + std::max(0, count));
  if (plain) return out;
  double logical = 0;
  LONG placed = 0;
  for (int i = 0; i < count; ++i) {
    logical += lpDx[i];
    const LONG device = static_cast<LONG>(std::lround(logical * x));
    out[static_cast<size_t>(i)] = static_cast<INT>(device - placed);
    placed = device;
  }
  return out;
}

// Converts the size fields in place, heights by the vertical scale and widths by the horizontal.
// Fields that are not sizes, such as the weight and the characters, are left as they are.
void TextScale::ToLogical(TEXTMETRICW* tm) const {
  if (plain) return;
  tm->tmHeight = ToLogicalY(tm->tmHeight);
  tm->tmAscent = ToLogicalY(tm->tmAscent);
  tm->tmDescent = ToLogicalY(tm->tmDescent);
  tm->tmInternalLeading = ToLogicalY(tm->tmInternalLeading);
  tm->tmExternalLeading = ToLogicalY(tm->tmExternalLeading);
  tm->tmAveCharWidth = ToLogicalX(tm->tmAveCharWidth);
  tm->tmMaxCharWidth = ToLogicalX(tm->tmMaxCharWidth);
  tm->tmOverhang = ToLogicalX(tm->tmOverhang);
}

namespace {

// The face the DC's font is drawn in: under a mapping mode other than MM_TEXT the logical font's
// height and width are logical units, realised at their size on the device.
std::shared_ptr<FontFace> FaceOf(DeviceContext& dc) {
  if (!dc.state.font) return nullptr;
  const TextScale scale = TextScaleOf(dc);
  // The Font object can keep only its unscaled face. A scaled one depends on the DC's mapping, so
  // it goes through RealizeFont and its shared cache each time.
  if (scale.plain) return dc.state.font->Face();
  return RealizeFont(scale.DeviceFont(dc.state.font->logfont));
}

}  // namespace

void PlaceRun(DeviceContext& dc, double ox, double oy, LONG width, const TEXTMETRICW& tm, double ux, double uy,
              double* bx, double* by) {
  // (ux, uy) is the unit vector along the baseline; this is its perpendicular, pointing towards
  // the descent.
  const double vx = -uy, vy = ux;
  const UINT align = dc.state.textAlign;
  double along = 0, down = 0;  // offset of the baseline start from the reference point
  // The alignment values share bits, so the whole group is masked and compared instead of testing
  // single flags.
  switch (align & (TA_LEFT | TA_RIGHT | TA_CENTER)) {
    // For a run 200 pixels wide, right alignment starts it 200 pixels before the reference point
    // and centring 100 before.
    case TA_RIGHT: along = -width; break;
    case TA_CENTER: along = -width / 2.0; break;
    default: break;
  }
  switch (align & (TA_TOP | TA_BOTTOM | TA_BASELINE)) {
    case TA_BOTTOM: down = -tm.tmDescent; break;
    case TA_BASELINE: down = 0; break;
    // Top alignment: the reference point is the top of the cell, so the baseline lies one ascent
    // further down.
    default: down = tm.tmAscent; break;
  }
  *bx = ox + along * ux + down * vx;
  *by = oy + along * uy + down * vy;
  // A side effect callers depend on: the current position moves by the run's width, forwards for
  // left and backwards for right alignment, and stays put when centred. It must therefore be
  // called once per output, after the old position has been read.
  if (align & TA_UPDATECP) {
    const LONG advance = TextScaleOf(dc).ToLogicalX(width);  // the current position is logical
    if ((align & (TA_LEFT | TA_RIGHT | TA_CENTER)) == TA_LEFT) dc.state.position.x += advance;
    else if ((align & (TA_LEFT | TA_RIGHT | TA_CENTER)) == TA_RIGHT) dc.state.position.x -= advance;
  }
}

// Draws in layers: opaque rectangle, text background, then glyphs and bars blended through a
// coverage mask. False means that there is no canvas or no face; text that falls wholly outside
// the visible area is a success.
bool DrawRun(DeviceContext& dc, LONG x, LONG y, const TextRun& run, const RECT* clip, const RECT* opaque) {
  Canvas canvas;
  if (!MakeCanvas(dc, &canvas)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  auto face = FaceOf(dc);
  if (!face) return false;
  const TEXTMETRICW& tm = face->metrics;
  const LOGFONTW& lf = dc.state.font->logfont;
  const double angle = lf.lfEscapement / 10.0 * M_PI / 180.0;
  const double ux = std::cos(angle), uy = -std::sin(angle);  // along the baseline, on the screen
  const double vx = -uy, vy = ux;                            // down, perpendicular to it
  const UINT align = dc.state.textAlign;
  if (align & TA_UPDATECP) x = dc.state.position.x, y = dc.state.position.y;
  const POINT ref = dc.ToDevice(x, y);
  // The canvas origin is added to everything, as the DC may start anywhere on its target.
  double ox = ref.x + canvas.origin.x, oy = ref.y + canvas.origin.y;
  double bx, by;
  PlaceRun(dc, ox, oy, run.width, tm, ux, uy, &bx, &by);

  auto toTarget = [&](const RECT& r) {
    const POINT a = dc.ToDevice(r.left, r.top), b = dc.ToDevice(r.right, r.bottom);
    return RECT{std::min(a.x, b.x) + canvas.origin.x, std::min(a.y, b.y) + canvas.origin.y,
                std::max(a.x, b.x) + canvas.origin.x, std::max(a.y, b.y) + canvas.origin.y};
  };
  const uint32_t copy = Rop2ToRop3(R2_COPYPEN);
  const COLORREF bk = ResolveColor(dc, dc.state.bkColor);
  // Filled before the clip narrows canvas.visible. ExtTextOutW passes the same rectangle for both,
  // so the fill stays within the clip.
  if (opaque) FillRectPixels(canvas, toTarget(*opaque), PatternSource::Solid(canvas.target->FromRgb(bk)), copy);
  if (clip) {
    const RECT c = toTarget(*clip);
    std::vector<RECT> kept;
    for (const RECT& v : canvas.visible) {
      // Intersects each visible rectangle with the clip and drops those left empty.
      const RECT a{std::max(v.left, c.left), std::max(v.top, c.top), std::min(v.right, c.right), std::min(v.bottom, c.bottom)};
      if (a.left < a.right && a.top < a.bottom) kept.push_back(a);
    }
    canvas.visible = kept;
  }
  // Tested after PlaceRun, so the current position moves even when nothing is visible.
  if (run.glyphs.empty() || canvas.visible.empty()) return true;

  // The text cell: from the baseline start, ascent up and descent down, over the run's width.
  const double cellCorners[4][2] = {{0, -static_cast<double>(tm.tmAscent)}, {static_cast<double>(run.width), -static_cast<double>(tm.tmAscent)},
                                    {static_cast<double>(run.width), static_cast<double>(tm.tmDescent)}, {0, static_cast<double>(tm.tmDescent)}};
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  double corners[4][2];
  for (int i = 0; i < 4; ++i) {
    // Turns each cell corner from baseline coordinates into target pixels, while the smallest and
    // largest values are gathered for the bounding box.
    corners[i][0] = bx + cellCorners[i][0] * ux + cellCorners[i][1] * vx;
    corners[i][1] = by + cellCorners[i][0] * uy + cellCorners[i][1] * vy;
    minX = std::min(minX, corners[i][0]), maxX = std::max(maxX, corners[i][0]);
    minY = std::min(minY, corners[i][1]), maxY = std::max(maxY, corners[i][1]);
  }
  const RECT canvasBounds = canvas.Bounds();
  // Two pixels of margin leave room for smoothed edges and slight overhang, and the canvas bounds
  // limit the size of the mask. Ink further out than this area is not drawn.
  RECT area{std::max<LONG>(static_cast<LONG>(std::floor(minX)) - 2, canvasBounds.left),
            std::max<LONG>(static_cast<LONG>(std::floor(minY)) - 2, canvasBounds.top),
            std::min<LONG>(static_cast<LONG>(std::ceil(maxX)) + 2, canvasBounds.right),
            std::min<LONG>(static_cast<LONG>(std::ceil(maxY)) + 2, canvasBounds.bottom)};
  if (area.left >= area.right || area.top >= area.bottom) return true;

  // Fills the cell's own four-sided shape rather than its bounding box, so slanted text does not
  // paint the corners around it.
  if (dc.state.bkMode == OPAQUE) {
    Mask cell;
    if (PathMask(area, [&](cairo_t* cr) {
          cairo_move_to(cr, corners[0][0], corners[0][1]);
          for (int i = 1; i < 4; ++i) cairo_line_to(cr, corners[i][0], corners[i][1]);
          cairo_close_path(cr);
        }, true, 0, &cell))
      ApplyMask(canvas, cell, PatternSource::Solid(canvas.target->FromRgb(bk)), copy);
  }

  // Glyphs, anti-aliased, into a coverage mask.
  const LONG w = area.right - area.left, h = area.bottom - area.top;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(surface);
  // Moves the area's corner to the surface's origin, so the code below can use target coordinates
  // throughout.
  cairo_translate(cr, -area.left, -area.top);
  cairo_set_font_face(cr, face->cairoFace);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, face->em * face->xScale, face->em);
  cairo_matrix_t rot;
  cairo_matrix_init_rotate(&rot, -angle);
  // Scaling comes first and rotation second, so xScale stretches along the baseline. The angle is
  // negated because cairo's positive rotation runs clockwise where y grows downwards.
  cairo_matrix_multiply(&m, &m, &rot);
  cairo_set_font_matrix(cr, &m);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  std::vector<cairo_glyph_t> glyphs;
  double pen = 0;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    glyphs.push_back(cairo_glyph_t{run.glyphs[i], bx + pen * ux, by + pen * uy});
    pen += run.dx[i];
  }
  {
    // cairo works on the FreeType face that Advance and AddRunToPath also use, so drawing needs
    // the same lock.
    std::lock_guard<std::mutex> g(face->lock);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    // Underline and strike-out as bars along the baseline.
    auto bar = [&](double offset, double thickness) {
      cairo_move_to(cr, bx + offset * vx, by + offset * vy);
      cairo_line_to(cr, bx + run.width * ux + offset * vx, by + run.width * uy + offset * vy);
      cairo_set_line_width(cr, thickness);
      cairo_stroke(cr);
    };
    // cairo centres a stroke on its line, so half the thickness is added: position 2 and thickness
    // 1 give a centre of 2.5, covering 2 to 3 pixels below the baseline.
    if (lf.lfUnderline) bar(face->underlinePosition + face->underlineThickness / 2.0, face->underlineThickness);
    if (lf.lfStrikeOut) bar(-tm.tmAscent / 3.0, face->underlineThickness);
  }
  cairo_destroy(cr);
  // Pending drawing must be finished before the surface's memory is read.
  cairo_surface_flush(surface);
  Mask mask;
  mask.area = area;
  mask.coverage.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Copied row by row because cairo pads its rows and the mask has none: an area 10 pixels wide
  // has a stride of 12.
  for (LONG row = 0; row < h; ++row)
    std::memcpy(&mask.coverage[static_cast<size_t>(row) * static_cast<size_t>(w)], data + static_cast<ptrdiff_t>(row) * stride,
                static_cast<size_t>(w));
  cairo_surface_destroy(surface);
  BlendMask(canvas, mask, ResolveColor(dc, dc.state.textColor));
  return true;
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

std::shared_ptr<FontFace> DcFace(DeviceContext& dc) { return FaceOf(dc); }

// A count of zero or more is taken as given; a negative one means the string runs to its
// terminator. A null string then counts as empty.
int Length(LPCWSTR s, int c) {
  if (c >= 0) return c;
  int n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

}  // namespace

extern "C" HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<Font>();
  f->logfont = *lplf;
  // Forces a terminator, since the caller's array may be full. No font file is opened here; that
  // waits until the face is first needed.
  f->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(PublishObject(f));
}

extern "C" HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                   DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                   DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                                   LPCWSTR pszFaceName) {
  // Starts zeroed, which supplies the terminator after the at most 31 characters copied below.
  LOGFONTW lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = static_cast<BYTE>(bItalic);
  lf.lfUnderline = static_cast<BYTE>(bUnderline);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  if (pszFaceName)
    for (int i = 0; i < LF_FACESIZE - 1 && pszFaceName[i]; ++i) lf.lfFaceName[i] = pszFaceName[i];
  return CreateFontIndirectW(&lf);
}

extern "C" BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc || !lptm) return FALSE;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  // Device fonts get the first chance; both ways fill the structure in device pixels, so one
  // conversion serves both.
  if (!DeviceTextMetrics(*dc, lptm)) {
    auto face = DcFace(*dc);
    if (!face) return FALSE;
    *lptm = face->metrics;
  }
  TextScaleOf(*dc).ToLogical(lptm);  // measured on the device, answered in logical units
  return TRUE;
}

extern "C" BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                            LPINT lpnDx, LPSIZE lpSize) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc || !lpSize || cchString < 0 || (cchString > 0 && !lpszString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  BOOL measured = FALSE;
  if (DeviceTextExtent(*dc, lpszString, cchString, nMaxExtent, lpnFit, lpnDx, lpSize, &measured)) return measured;
  auto face = DcFace(*dc);
  if (!face) return FALSE;
  const TextScale scale = TextScaleOf(*dc);
  // The character extra is brought to device pixels first, to match the advances it is added to.
  const TextRun run = ShapeText(*face, lpszString, cchString, false, nullptr, scale.ToDeviceX(dc->state.charExtra));
  LONG total = 0;
  int fit = 0;
  for (int i = 0; i < cchString; ++i) {
    total += run.dx[static_cast<size_t>(i)];
    // Converts the running total, so rounding does not build up. With totals 10, 20, 30 and a
    // limit of 25, fit is 2, lpnDx gets all three totals and cx is 30.
    const LONG logical = scale.ToLogicalX(total);
    if (lpnDx) lpnDx[i] = logical;
    if (nMaxExtent < 0 || logical <= nMaxExtent) fit = i + 1;
  }
  if (lpnFit) *lpnFit = fit;
  lpSize->cx = scale.ToLogicalX(run.width);
  lpSize->cy = scale.ToLogicalY(face->metrics.tmHeight);
  return TRUE;
}

extern "C" BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  // A limit of -1 means none, so only the size is measured.
  return GetTextExtentExPointW(hdc, lpString, c, -1, nullptr, nullptr, psizl);
}

extern "C" BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpsz) {
  return GetTextExtentPoint32W(hdc, lpString, c, lpsz);
}

extern "C" BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  auto dc = ReferenceAnyDc(hdc);
  // The upper limit keeps characters within a WCHAR and also lets the loops end: with the largest
  // UINT as iLast, ch <= iLast would hold for ever. DeviceCharWidths relies on this test.
  if (!dc || !lpBuffer || iLast < iFirst || iLast > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  BOOL answered = FALSE;
  if (DeviceCharWidths(*dc, iFirst, iLast, lpBuffer, &answered)) return answered;
  auto face = DcFace(*dc);
  if (!face) return FALSE;
  const TextScale scale = TextScaleOf(*dc);
  // GlyphIndex and Advance take no lock themselves.
  std::lock_guard<std::mutex> fl(face->lock);
  for (UINT ch = iFirst; ch <= iLast; ++ch)
    lpBuffer[ch - iFirst] = scale.ToLogicalX(face->Advance(face->GlyphIndex(static_cast<WCHAR>(ch))));
  return TRUE;
}

extern "C" BOOL WINAPI GetCharWidthW(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return GetCharWidth32W(hdc, iFirst, iLast, lpBuffer);
}

extern "C" int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return 0;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  if (!dc->state.font) return 0;
  // The face name the application asked for, as Windows answers it.
  const std::u16string name(dc->state.font->logfont.lfFaceName);
  // Without a buffer the answer is the room needed, terminator included: 6 for "Arial". With one,
  // it is the number of characters copied without the terminator: a buffer of 5 gets "Aria" and
  // returns 4.
  if (!lpName) return static_cast<int>(name.size()) + 1;
  if (c <= 0) return 0;
  const int n = std::min(c - 1, static_cast<int>(name.size()));
  std::copy_n(name.begin(), n, lpName);
  lpName[n] = 0;
  return n;
}

// Glyph indexes and advances of a string (no reordering or shaping beyond one glyph per character).
extern "C" DWORD WINAPI GetCharacterPlacementW(HDC hdc, LPCWSTR lpString, int nCount, int nMexExtent,
                                              LPGCP_RESULTSW lpResults, DWORD dwFlags) {
  (void)nMexExtent;
  (void)dwFlags;
  auto dc = ReferenceAnyDc(hdc);
  if (!dc || !lpString || nCount < 0) return 0;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  auto face = DcFace(*dc);
  if (!face) return 0;
  const TextScale scale = TextScaleOf(*dc);
  const TextRun run = ShapeText(*face, lpString, nCount, false, nullptr, scale.ToDeviceX(dc->state.charExtra));
  if (lpResults) {
    // Fills no more entries than the caller's arrays hold, as given in nGlyphs on entry; the count
    // actually filled is written back below.
    const UINT n = std::min<UINT>(static_cast<UINT>(nCount), lpResults->nGlyphs);
    LONG device = 0, logical = 0;
    for (UINT i = 0; i < n; ++i) {
      if (lpResults->lpGlyphs) lpResults->lpGlyphs[i] = static_cast<WCHAR>(run.glyphs[i]);
      device += run.dx[i];
      const LONG next = scale.ToLogicalX(device);
      // Differences between converted totals: totals of 7, 13 and 20 give advances 7, 6 and 7.
      if (lpResults->lpDx) lpResults->lpDx[i] = next - logical;  // logical advances, summing to the extent
      logical = next;
      if (lpResults->lpOrder) lpResults->lpOrder[i] = i;
      if (lpResults->lpOutString) lpResults->lpOutString[i] = lpString[i];
    }
    lpResults->nGlyphs = n;
    lpResults->nMaxFit = static_cast<int>(n);
  }
  // Height in the high word, width in the low: 16 and 100 give 0x00100064. The width is that of
  // the whole string, even if fewer glyphs were returned.
  return static_cast<DWORD>((scale.ToLogicalY(face->metrics.tmHeight) & 0xFFFF) << 16) |
         static_cast<DWORD>(scale.ToLogicalX(run.width) & 0xFFFF);
}

namespace {

// While a path is recorded, text adds the outlines of its glyphs to it (in device units), placed
// as DrawRun places them: from the reference point by the text alignment, along the escapement.
// Windows does the same for TrueType fonts; nothing is drawn.
bool AddRunToPath(DeviceContext& dc, LONG x, LONG y, const TextRun& run) {
  auto face = FaceOf(dc);
  if (!face || !dc.path || !dc.path->path) return false;
  const TEXTMETRICW& tm = face->metrics;
  const LOGFONTW& lf = dc.state.font->logfont;
  const double angle = lf.lfEscapement / 10.0 * M_PI / 180.0;
  const double ux = std::cos(angle), uy = -std::sin(angle);
  const double vx = -uy, vy = ux;
  const UINT align = dc.state.textAlign;
  const POINT ref = dc.ToDevice(x, y);
  double along = 0, down = 0;
  switch (align & (TA_LEFT | TA_RIGHT | TA_CENTER)) {
    case TA_RIGHT: along = -run.width; break;
    case TA_CENTER: along = -run.width / 2.0; break;
    default: break;
  }
  switch (align & (TA_TOP | TA_BOTTOM | TA_BASELINE)) {
    case TA_BOTTOM: down = -tm.tmDescent; break;
    case TA_BASELINE: down = 0; break;
    default: down = tm.tmAscent; break;
  }
  // What the FreeType callbacks carry along: the path, the glyph's origin in device pixels, the
  // two baseline directions and the last point in untransformed glyph units.
  struct Sink {
    platform::engine::Path* path;
    double px, py, ux, uy, vx, vy, xScale;
    FT_Vector last;
    // Scales 1/64 pixel units down, flips y, turns the point along the baseline and returns it in
    // 1/16 pixels. For horizontal text at xScale 1 with the origin at x 10, a glyph x of 128 is 2
    // pixels, so 12, stored as 192.
    POINTFIX Map(const FT_Vector* v) const {
      const double gx = v->x / 64.0 * xScale, gy = -v->y / 64.0;  // glyph units: y up
      const double dx = px + gx * ux + gy * vx, dy = py + gx * uy + gy * vy;
      return POINTFIX{static_cast<FIX>(std::lround(dx * 16)), static_cast<FIX>(std::lround(dy * 16))};
    }
  };
  // Zeroed, so that FreeType applies no shift or offset to the coordinates.
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* user) -> int {
    Sink* s = static_cast<Sink*>(user);
    // FreeType reports no end of a contour, so the start of the next one closes the one before.
    if (s->path->Open()) s->path->CloseFigure();
    s->path->MoveTo(s->Map(to));
    s->last = *to;
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* user) -> int {
    Sink* s = static_cast<Sink*>(user);
    s->path->LineTo(s->Map(to));
    s->last = *to;
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) -> int {
    Sink* s = static_cast<Sink*>(user);
    // The quadratic curve as the cubic through the same points.
    const FT_Vector c1{s->last.x + 2 * (control->x - s->last.x) / 3, s->last.y + 2 * (control->y - s->last.y) / 3};
    // Each control point lies two thirds of the way from its end point to the quadratic control
    // point. On one axis, 0, 30 and 60 give control points 20 and 40.
    const FT_Vector c2{to->x + 2 * (control->x - to->x) / 3, to->y + 2 * (control->y - to->y) / 3};
    s->path->BezierTo(s->Map(&c1), s->Map(&c2), s->Map(to));
    s->last = *to;
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) -> int {
    Sink* s = static_cast<Sink*>(user);
    s->path->BezierTo(s->Map(c1), s->Map(c2), s->Map(to));
    s->last = *to;
    return 0;
  };
  std::lock_guard<std::mutex> g(face->lock);
  FT_Face ft = face->face;
  // Drawing through cairo may have left another size and transform on the shared face.
  FT_Set_Transform(ft, nullptr, nullptr);
  FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(face->em * 64)), 72, 72);
  double pen = along;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    // A glyph that cannot be loaded or has no outline adds nothing, but the pen still moves on by
    // its advance.
    if (FT_Load_Glyph(ft, run.glyphs[i], FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0 &&
        ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      Sink sink{dc.path->path.get(), ref.x + pen * ux + down * vx, ref.y + pen * uy + down * vy, ux, uy, vx, vy,
                face->xScale, {0, 0}};
      FT_Outline_Decompose(&ft->glyph->outline, &funcs, &sink);
      // Closes the glyph's last contour, which no later move_to would close before the next glyph.
      if (sink.path->Open()) sink.path->CloseFigure();
    }
    pen += i < run.dx.size() ? run.dx[i] : 0;
  }
  return true;
}

}  // namespace

extern "C" BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                                  const INT* lpDx) {
  auto dc = ReferenceAnyDc(hdc);
  if (!dc) return FALSE;
  if (c > 0 && !lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  BOOL printed = FALSE;
  // The order of the attempts matters: device fonts first, then path recording, then printer
  // output, and drawing into pixels last. Each stage is reached only when the earlier ones
  // declined.
  if (DeviceTextOut(*dc, x, y, options, lprect, lpString, c, lpDx, &printed)) return printed;
  auto face = DcFace(*dc);
  if (!face) return FALSE;
  // The caller's advances and the character extra are logical units; the run is laid out in device pixels.
  const TextScale scale = TextScaleOf(*dc);
  const std::vector<INT> deviceDx = lpDx ? scale.DeviceAdvances(lpDx, static_cast<int>(c)) : std::vector<INT>();
  const TextRun run = ShapeText(*face, lpString, static_cast<int>(c), (options & ETO_GLYPH_INDEX) != 0,
                                lpDx ? deviceDx.data() : nullptr, scale.ToDeviceX(dc->state.charExtra));
  // Comes before both output calls, so text recorded into a path is not drawn or printed as well.
  if (dc->path && dc->path->recording) return AddRunToPath(*dc, x, y, run) ? TRUE : FALSE;
  if (PrinterTextOut(*dc, x, y, options, lprect, lpString, c, run, face, &printed)) return printed;
  const RECT* clip = (options & ETO_CLIPPED) ? lprect : nullptr;
  const RECT* opaque = (options & ETO_OPAQUE) ? lprect : nullptr;
  return DrawRun(*dc, x, y, run, clip, opaque) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // Length resolves a negative count here, because ExtTextOutW takes the count as unsigned.
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(Length(lpString, c)), nullptr);
}
