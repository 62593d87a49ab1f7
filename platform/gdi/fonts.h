// Internal to the platform: fonts of memory and surface DCs. A LOGFONTW is matched with
// fontconfig to a TrueType file (the dialog faces of Windows map to DejaVu Sans, the core faces to
// Liberation), opened with FreeType and drawn with cairo's FreeType backend. Advances are the
// hinted whole-pixel widths, so what GetTextExtentPoint32W measures is what TextOutW draws.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/dc.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct _cairo_font_face cairo_font_face_t;

namespace platform::gdi {

struct FontFace {
  FT_Face face = nullptr;
  cairo_font_face_t* cairoFace = nullptr;
  double em = 0;            // pixels per em
  double xScale = 1;        // lfWidth stretch
  TEXTMETRICW metrics{};
  std::u16string faceName;  // the family actually used
  LONG underlinePosition = 0, underlineThickness = 1;  // pixels below the baseline
  std::mutex lock;          // FreeType faces are not thread-safe
  std::map<UINT, LONG> advances;  // by glyph, under the lock

  UINT GlyphIndex(WCHAR c);
  // Advance of one glyph in whole pixels.
  LONG Advance(UINT glyph);
};

// The families of the TrueType and OpenType fonts fontconfig knows, sorted, each once.
std::vector<std::u16string> TrueTypeFamilies();

// The realised face for a logical font (shared by every font of the same face, size and style).
std::shared_ptr<FontFace> RealizeFont(const LOGFONTW& lf);

// Glyphs and pen positions of a text line: `glyphs` index the face, `dx` the advance after each
// (the caller's widths when given, else the face's plus the character extra).
struct TextRun {
  std::vector<UINT> glyphs;
  std::vector<LONG> dx;
  LONG width = 0;
};
TextRun ShapeText(FontFace& face, const WCHAR* text, int count, bool glyphIndexes, const INT* lpDx, int charExtra);

// How the DC's mapping mode and world transform scale text: fonts' heights and widths, the advances
// of ExtTextOutW and the character extra are logical units, the faces and runs drawn are device
// pixels. Under MM_TEXT without a world transform both scales are 1 and nothing is converted.
struct TextScale {
  bool plain = true;
  double x = 1, y = 1;  // device pixels per logical unit along each axis

  LONG ToDeviceX(LONG v) const { return plain ? v : static_cast<LONG>(std::lround(v * x)); }
  LONG ToLogicalX(LONG v) const { return plain ? v : static_cast<LONG>(std::lround(v / x)); }
  LONG ToLogicalY(LONG v) const { return plain ? v : static_cast<LONG>(std::lround(v / y)); }
  // A logical font's height and width as the device sees them.
  LOGFONTW DeviceFont(const LOGFONTW& lf) const;
  // Advances given in logical units as device advances, rounded along the line so that each glyph
  // lands where its logical position maps to.
  std::vector<INT> DeviceAdvances(const INT* lpDx, int count) const;
  // Text metrics measured on the device back in logical units.
  void ToLogical(TEXTMETRICW* tm) const;
};
TextScale TextScaleOf(const DeviceContext& dc);

// Where a run of `width` device pixels starts on its baseline, from its reference point (ox, oy) in
// device pixels, the DC's text alignment and the font's ascent and descent (device pixels); (ux, uy)
// runs along the baseline and (-uy, ux) down across it. With TA_UPDATECP the DC's current position
// (logical) moves by the run. The caller takes the reference point from the current position then.
void PlaceRun(DeviceContext& dc, double ox, double oy, LONG width, const TEXTMETRICW& tm, double ux, double uy,
              double* bx, double* by);

// Draws a run on the DC with its text alignment, colours and background mode (ExtTextOutW's
// drawing, the DC locked by the caller). `clip` (logical) limits the glyphs when given; `opaque`
// (logical) is filled with the background colour first.
bool DrawRun(DeviceContext& dc, LONG x, LONG y, const TextRun& run, const RECT* clip, const RECT* opaque);

}  // namespace platform::gdi
